#include "results/ComparisonWindow.h"

#include "results/ComparisonSelector.h"
#include "results/Selection.h"
#include "results/Statistics.h"
#include "shell/Formats.h"
#include "shell/MainWindow.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"
#include "shell/WindowRoutines.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlRecord>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <type_traits>

namespace kx {

const QString ComparisonWindow::Name = QStringLiteral("Compara");

namespace {

constexpr int kColumnWidth = 205;  // 3075 twips
const char* const kPages[] = {"Picture5", "Picture1", "Picture2", "Picture3", "Picture4"};
const char* const kTabs[] = {"Resumen", "QTHs", "Kms", "DXCC", "Distritos EA"};
const char* const kNames[] = {"Label55", "Label2", "Label11", "Label33", "Label44"};
const char* const kChoosers[] = {"Combo55", "Combo1", "Combo11", "Combo33", "Combo44"};
const char* const kPanels[] = {"Shape55", "Shape1", "Shape11", "Shape33", "Shape44"};

Database contestDb()
{
    return Database::open(QStringLiteral("Contest.mdb"));
}

template <class T>
T* member(T* w, const char* array, int k)
{
    setArrayMember(w, QString::fromLatin1(array), k);
    if constexpr (std::is_same_v<T, QLabel>)
        w->setTextFormat(Qt::PlainText);  // contests' names and figures as they stand
    return w;
}

QLabel* framedLabel(const char* array, int k, Qt::Alignment align, const QString& style = {})
{
    auto* l = member(new QLabel, array, k);
    l->setFrameShape(QFrame::Box);
    l->setAlignment(align | Qt::AlignVCenter);
    if (!style.isEmpty())
        l->setStyleSheet(style);
    return l;
}

QListWidget* statList(const char* array, int k)
{
    auto* l = member(new QListWidget, array, k);
    l->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    l->setMinimumHeight(287);  // 4305 twips
    outlinedWhileFocused(l);
    return l;
}

QPushButton* sortButton(const char* array, int k, const QString& caption, const QString& tip)
{
    auto* b = member(new QPushButton(caption), array, k);
    b->setToolTip(tip);
    b->setFixedHeight(b->fontMetrics().height() + 6);
    return b;
}

QLineEdit* totalBox(const char* array, int k)
{
    auto* t = member(new QLineEdit, array, k);
    t->setReadOnly(true);
    t->setAlignment(Qt::AlignCenter);
    t->setStyleSheet(QStringLiteral("QLineEdit { font-weight: bold; background: #FFFF80; }"));
    return t;
}

// Flips a sort marker ("DESC" and "") and says whether the new order is
// descending.
bool flip(QString& marker)
{
    marker = marker == QLatin1String("DESC") ? QString() : QStringLiteral("DESC");
    return !marker.isEmpty();
}

void setLines(QListWidget* list, const QStringList& lines)
{
    list->clear();
    list->addItems(lines);
}

}  // namespace

ComparisonWindow::ComparisonWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Comparativa de concursos"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* top = new QVBoxLayout(this);
    ssTab1_ = new QTabWidget(this);
    ssTab1_->setObjectName(QStringLiteral("SSTab1"));
    ctrlTabTurnsPages(ssTab1_);
    top->addWidget(ssTab1_);
    for (int p = 0; p < PageCount; ++p) {
        pages_[p] = new QWidget;
        pages_[p]->setObjectName(QString::fromLatin1(kPages[p]));
        auto* row = new QHBoxLayout(pages_[p]);
        row->setSpacing(15);  // 225 twips between columns
        // Room for four columns whatever the number compared.
        const QMargins m = row->contentsMargins();
        pages_[p]->setMinimumWidth(MaxColumns * kColumnWidth + (MaxColumns - 1) * 15 + m.left() + m.right());
        row->addStretch();
        ssTab1_->addTab(pages_[p], QString::fromLatin1(kTabs[p]));
    }
    auto* command3 = new QPushButton(this);
    command3->setObjectName(QStringLiteral("Command3"));
    command3->setIcon(QIcon::fromTheme(QStringLiteral("application-exit"),
                                       style()->standardIcon(QStyle::SP_ArrowLeft)));
    command3->setIconSize(QSize(32, 32));
    command3->setFixedSize(37, 25 + 8);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(command3);
    top->addLayout(bottom);
    connect(command3, &QPushButton::clicked, this, [this] { MainWindow::closeChild(this); });
    onEscape(this, [command3] { command3->click(); });

    ProgramState& s = state();
    QStringList numbers = s.ConcursosComparats.split(QLatin1Char('*'), Qt::SkipEmptyParts);
    s.ConcursosComparats.clear();
    // The layout has room for four columns, the most the selector passes.
    numbers = numbers.mid(0, MaxColumns);
    // The first column is there even when nothing is compared.
    columns_ = static_cast<int>(numbers.size());
    for (int k = 0; k < std::max(1, columns_); ++k)
        buildColumn(k);
    for (int k = 0; k < columns_; ++k)
        fillColumn(k, numbers[k].toInt());
    ssTab1_->setCurrentIndex(Resumen);
    // Its captions stay as designed, in Spanish, in both languages.
    resize(std::max(sizeHint().width(), 966), std::max(sizeHint().height(), 577));
    CentrarForm(this);
}

void ComparisonWindow::buildColumn(int k)
{
    Column& c = col_[k];
    const QString nameStyle = QStringLiteral("QLabel { font-weight: bold; background: #FFE0C0; }");
    for (int p = 0; p < PageCount; ++p) {
        auto* column = new QVBoxLayout;
        c.name[p] = framedLabel(kNames[p], k, Qt::AlignHCenter, nameStyle);
        c.name[p]->setWordWrap(true);
        c.name[p]->setFixedHeight(34);
        column->addWidget(c.name[p]);
        c.chooser[p] = member(new QComboBox, kChoosers[p], k);
        c.chooser[p]->setStyleSheet(QStringLiteral("QComboBox { font-weight: bold; background: #C0FFC0; }"));
        column->addWidget(c.chooser[p]);
        auto* panel = member(new QFrame, kPanels[p], k);
        panel->setAutoFillBackground(true);
        panel->setStyleSheet(QStringLiteral("QFrame#%1 { background: #FFFF80; }").arg(panel->objectName()));
        panel->setFixedWidth(kColumnWidth);
        column->addWidget(panel, 1);
        auto* in = new QVBoxLayout(panel);
        const auto pair = [&](QWidget* a, QWidget* b) {
            auto* h = new QHBoxLayout;
            h->setSpacing(0);
            h->addWidget(a);
            h->addWidget(b);
            in->addLayout(h);
        };
        switch (p) {
        case Resumen: {
            c.label0 = framedLabel("Label0", k, Qt::AlignHCenter);
            c.label00 = framedLabel("Label00", k, Qt::AlignHCenter);
            c.label000 = framedLabel("Label000", k, Qt::AlignHCenter);
            for (QLabel* l : {c.label0, c.label00, c.label000})
                in->addWidget(l);
            if (k == 0) {
                auto* line1 = new QFrame;
                line1->setObjectName(QStringLiteral("Line1"));
                line1->setFrameShape(QFrame::HLine);
                in->addWidget(line1);
            } else {
                in->addSpacing(in->spacing() + 3);
            }
            auto* g = new QGridLayout;
            const char* captions[] = {"QSOs", "Puntuación", "Mejor DX", nullptr, nullptr, "Kms./QSO"};
            const char* captionNames[] = {"LL0", "LL1", "LL2", nullptr, nullptr, "LL5"};
            for (int i = 0; i < 6; ++i) {
                // The best DX stands apart from the list's totals.
                const Qt::Alignment align = i == 2 ? Qt::AlignBottom : Qt::AlignVCenter;
                if (captions[i])
                    g->addWidget(member(new QLabel(QString::fromUtf8(captions[i])), captionNames[i], k), i, 0, align);
                c.l[i] = framedLabel(QByteArray("L" + QByteArray::number(i)).constData(), k, Qt::AlignRight);
                c.l[i]->setFixedSize(100, c.l[i]->fontMetrics().height() + 4);
                g->addWidget(c.l[i], i, 1, align);
            }
            c.l[1]->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
            g->setVerticalSpacing(4);
            g->setRowMinimumHeight(2, c.l[2]->height() + 12);
            in->addLayout(g);
            in->addStretch();
            break;
        }
        case Qths:
            c.byGrid = sortButton("Command1", k, QStringLiteral("QTH"), QStringLiteral("Ordenar por QTH"));
            c.byGridCount = sortButton("Command2", k, QStringLiteral("QSOs"), QStringLiteral("Ordenar cantidad de QSOs"));
            pair(c.byGrid, c.byGridCount);
            c.squares = statList("List1", k);
            in->addWidget(c.squares, 1);
            c.squaresTotal = totalBox("Text1", k);
            in->addWidget(c.squaresTotal);
            connect(c.byGrid, &QPushButton::clicked, this, [this, k] { showSquares(k, false); });
            connect(c.byGridCount, &QPushButton::clicked, this, [this, k] { showSquares(k, true); });
            break;
        case Kms: {
            const QString head = QStringLiteral("QLabel { font-weight: bold; background: #FFFFC0; }");
            auto* kms = framedLabel("Label111", k, Qt::AlignHCenter, head);
            kms->setText(QStringLiteral("Kms."));
            auto* qsos = framedLabel("Label1111", k, Qt::AlignHCenter, head);
            qsos->setText(QStringLiteral("QSOs"));
            qsos->setFixedWidth(46);
            pair(kms, qsos);
            c.bands = statList("List11", k);
            in->addWidget(c.bands, 1);
            break;
        }
        case Dxcc:
            c.byEntity = sortButton("Command33", k, QStringLiteral("DXCC"), QStringLiteral("Ordenar por QTH"));
            c.byEntityCount =
                sortButton("Command333", k, QStringLiteral("QSOs"), QStringLiteral("Ordenar cantidad de QSOs"));
            pair(c.byEntity, c.byEntityCount);
            c.entities = statList("List33", k);
            in->addWidget(c.entities, 1);
            c.entitiesTotal = totalBox("Text33", k);
            in->addWidget(c.entitiesTotal);
            connect(c.byEntity, &QPushButton::clicked, this, [this, k] { showEntities(k, false); });
            connect(c.byEntityCount, &QPushButton::clicked, this, [this, k] { showEntities(k, true); });
            break;
        case Districtes:
            c.districts = statList("List44", k);
            in->addWidget(c.districts, 1);
            break;
        }
        connect(c.chooser[p], &QComboBox::activated, this, [this, k, p] { chosen(k, static_cast<Page>(p)); });
        // Before the closing stretch: columns stay in order, packed left.
        auto* row = static_cast<QHBoxLayout*>(pages_[p]->layout());
        row->insertLayout(row->count() - 1, column);
    }
}

void ComparisonWindow::fillColumn(int k, int numContest)
{
    Column& c = col_[k];
    const Database db = contestDb();
    const QString name =
        db.scalar(QStringLiteral("SELECT [DENOMINACIO] FROM [Dades generals] WHERE [NUM CONTEST] = ?"), {numContest})
            .toString();
    for (QLabel* l : c.name)
        l->setText(name);
    const QList<QSqlRecord> lists = db.select(
        QStringLiteral("SELECT [ID LLISTA], [TITOL DE LA LLISTA] FROM [Llistes] WHERE [NUM CONTEST] = ? AND [ACTIVA] <> 0"
                       " ORDER BY [ID LLISTA]"),
        {numContest});
    for (const QSqlRecord& r : lists) {
        for (int p : {Qths, Kms, Dxcc, Districtes, Resumen}) {
            c.chooser[p]->addItem(r.value(1).toString(), r.value(0).toInt());
            // The first active list is analysed at once on every tab.
            if (c.chooser[p]->count() == 1) {
                c.chooser[p]->setCurrentIndex(0);
                chosen(k, static_cast<Page>(p));
            }
        }
    }
}

std::optional<int> ComparisonWindow::chosenList(int k, Page page) const
{
    const QComboBox* chooser = col_[k].chooser[page];
    if (chooser->currentIndex() < 0)
        return std::nullopt;
    return chooser->currentData().toInt();
}

void ComparisonWindow::chosen(int k, Page page)
{
    Column& c = col_[k];
    switch (page) {
    case Resumen:
        showSummary(k);
        break;
    case Qths:
        // A newly chosen list shows its squares ascending.
        c.gridMarker = QStringLiteral("DESC");
        showSquares(k, false);
        break;
    case Kms:
        showBands(k);
        break;
    case Dxcc:
        // Each choice flips the entity order, as a press of "DXCC" does.
        showEntities(k, false);
        break;
    case Districtes:
        showDistricts(k);
        break;
    default:
        break;
    }
}

void ComparisonWindow::showSummary(int k)
{
    const std::optional<int> list = chosenList(k, Resumen);
    if (!list)
        return;
    Column& c = col_[k];
    const Database db = contestDb();
    const QList<QSqlRecord> parts = db.select(
        QStringLiteral("SELECT [QTH LOCATOR] FROM [Periodes] WHERE [NUM LLISTA] = ? ORDER BY [NUM PERIODE]"), {*list});
    c.label0->setText(parts.isEmpty() ? QString() : parts.first().value(0).toString());

    const QList<QSqlRecord> rows = db.select(
        QStringLiteral("SELECT [TX/RX], [ANTENA], [QSOS], [PUNTUACIO FINAL] FROM [Llistes] WHERE [ID LLISTA] = ?"),
        {*list});
    if (rows.isEmpty()) {
        for (QLabel* l : {c.label00, c.label000, c.l[0], c.l[1]})
            l->clear();
    } else {
        const QSqlRecord& r = rows.first();
        const auto orUnknown = [](const QVariant& v) {
            return v.isNull() || v.toString().isEmpty() ? QStringLiteral("???") : v.toString();
        };
        c.label00->setText(orUnknown(r.value(0)));
        c.label000->setText(orUnknown(r.value(1)));
        c.l[0]->setText(r.value(2).isNull() ? QString() : r.value(2).toString());
        c.l[1]->setText(r.value(3).isNull() ? QString() : formatNumber(r.value(3).toDouble(), u"#,##0"));
    }

    const Statistics stats(db, selection::listFilter(*list));
    c.l[5]->setText(stats.meanDistanceText());
    const std::optional<BestDxQso> best = stats.bestDxQso();
    c.l[2]->setText(best ? best->indicatiu : QString());
    c.l[3]->setText(best ? best->locator : QString());
    c.l[4]->setText(best ? formatNumber(best->qrb, u"#,##0") + QStringLiteral(" Kms.") : QString());
}

void ComparisonWindow::showSquares(int k, bool byCount)
{
    const std::optional<int> list = chosenList(k, Qths);
    if (!list)
        return;  // a contest without active lists has nothing to sort
    Column& c = col_[k];
    const bool descending = flip(byCount ? c.gridCountMarker : c.gridMarker);
    const StatList squares = Statistics(contestDb(), selection::listFilter(*list))
                                 .squares(byCount ? StatOrder::ByCount : StatOrder::ByKey, descending);
    QStringList lines;
    for (const StatLine& line : squares.lines)
        lines << line.text;
    setLines(c.squares, lines);
    if (c.squares->count() > 0)
        c.squares->setCurrentRow(0);
    c.squaresTotal->setText(QString::number(squares.total)
                            + (state().Idioma == 0 ? QStringLiteral(" cuadrículas") : QStringLiteral(" cuadrícules")));
}

void ComparisonWindow::showBands(int k)
{
    const std::optional<int> list = chosenList(k, Kms);
    if (!list)
        return;
    const QList<DistanceBand> bands =
        Statistics(contestDb(), Statistics::withoutAnnulled(selection::listFilter(*list))).distanceBands();
    QStringList lines;
    for (const DistanceBand& band : bands)
        lines << formatText(band.mensa, u"@@@@@@@@@@@@@@@@") + formatText(QString::number(band.quants), u"@@@@");
    setLines(col_[k].bands, lines);
}

void ComparisonWindow::showEntities(int k, bool byCount)
{
    const std::optional<int> list = chosenList(k, Dxcc);
    if (!list)
        return;
    Column& c = col_[k];
    const bool descending = flip(byCount ? c.entityCountMarker : c.entityMarker);
    const StatList entities = Statistics(contestDb(), selection::listFilter(*list))
                                  .entities(byCount ? StatOrder::ByCount : StatOrder::ByKey, descending);
    // Wider code field and no "<??>": QSOs without an entity show a blank code.
    QStringList lines;
    for (const StatLine& line : entities.lines)
        lines << formatText(line.key == Statistics::NoKey ? QString() : line.key, u"!@@@@@@@@@@")
                + formatText(QString::number(line.quants), u"@@@@");
    setLines(c.entities, lines);
    c.entitiesTotal->setText(QString::number(lines.size()) + QStringLiteral(" DXCCs"));
}

void ComparisonWindow::showDistricts(int k)
{
    const std::optional<int> list = chosenList(k, Districtes);
    if (!list)
        return;
    QStringList lines;
    for (const StatLine& line : Statistics(contestDb(), selection::listFilter(*list)).districts())
        lines << line.text;
    setLines(col_[k].districts, lines);
}

void registerComparisonWindows()
{
    MainWindow::registerWindow(ComparisonSelector::Name, [] { return new ComparisonSelector; });
    MainWindow::registerWindow(ComparisonWindow::Name, [] { return new ComparisonWindow; });
}

}  // namespace kx
