/*
 * Shows a modal dialog of figures about the QSOs picked by the current filter, with lists that
 * open onto the QSOs behind each line. The constructor builds the widgets and arms a short
 * one-shot timer; compute() then creates `stats_`, and until it exists the drill-down, sorting and
 * district code returns without doing anything. The lists keep only display text, so the key of a
 * chosen line is cut back out of it by its column widths. Sorting refills a list through the same
 * functions as the first fill, which select the first line and load its grid.
 */
#include "results/StatisticsWindow.h"

#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "results/QsoTable.h"
#include "shell/Formats.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"
#include "shell/WindowRoutines.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace kx {

const QString StatisticsWindow::Name = QStringLiteral("Estadis");

namespace {

const QString kSortTag = QStringLiteral("Tag");

// One list serves both QSO grids, for making their models and for filling them, so the two steps
// agree on the order of the columns.
const QList<QsoColumn>& qsoColumns()
{
    static const QList<QsoColumn> columns = {
        {QStringLiteral("Fecha"), QStringLiteral("DATA"), QsoColumn::Date},
        {QStringLiteral("Hora"), QStringLiteral("HORA"), QsoColumn::Time},
        {QStringLiteral("Indicativo"), QStringLiteral("INDICATIU")},
        {QStringLiteral("Banda"), QStringLiteral("BANDA")},
        {QStringLiteral("Modo"), QStringLiteral("MODE")},
        {QStringLiteral("QTH Locator"), QStringLiteral("QTH LOCATOR")},
        {QStringLiteral("Kms"), QStringLiteral("QRB"), QsoColumn::Kms},
    };
    return columns;
}

// Database::open() gives back the connection already open on the file while anything still holds
// it, so asking again for each grid does not open the file anew. Throws DbError when the file is
// missing or unreadable.
Database contestDb()
{
    return Database::open(QStringLiteral("Contest.mdb"));
}

QListWidget* makeList(const QString& name, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    // The lines are built from fixed-width fields.
    list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    outlinedWhileFocused(list);
    return list;
}

// The log window's own count: the rows it shows, whatever its view.
std::optional<qint64> shownByLog()
{
    // No main window, no log window or no model in it all give nullopt, and compute() then uses
    // its own count.
    MainWindow* m = MainWindow::instance();
    auto* log = m ? qobject_cast<LogWindow*>(m->openWindow(LogWindow::Name)) : nullptr;
    if (!log || !log->qsos())
        return std::nullopt;
    return log->qsos()->count();
}

}  // namespace

StatisticsWindow::StatisticsWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Resumen estadístico"));
    setModal(true);
    build();
    // After build(), so that the child widgets exist by the time their texts are set.
    applyWindowTexts(this);
    ssTab1_->setCurrentIndex(0);
    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setSingleShot(true);
    // Leaving the counting to a timer lets the constructor return and exec() start its event loop
    // before the queries block the thread.
    timer1_->setInterval(5);
    connect(timer1_, &QTimer::timeout, this, [this] {
        // An exception must not travel through Qt's event loop, so the timer's run reports it
        // here; a direct call of compute() passes it to its caller.
        try {
            compute();
        } catch (const DbError& e) {
            sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
        }
    });
    timer1_->start();
}

// Language 0 is Spanish and every other value gives the Catalan text. Both are read as UTF-8 for
// their accents.
QString StatisticsWindow::caption(const char* es, const char* ca) const
{
    return QString::fromUtf8(state().Idioma == 0 ? es : ca);
}

void StatisticsWindow::build()
{
    resize(760, 520);
    auto* top = new QVBoxLayout(this);

    // `n` is both the slot in `labels_` and the number in the object name. Slots 1 to 10 are
    // filled across the tabs and slot 0 stays null.
    const auto label = [this](int n, const QString& text, QWidget* parent) {
        labels_[n] = new QLabel(text, parent);
        labels_[n]->setObjectName(QStringLiteral("Label%1").arg(n));
        return labels_[n];
    };
    auto* summary = new QHBoxLayout;
    auto* figures = new QVBoxLayout;
    // Titles take labels 1 to 3 and their values labels 5 to 7: the mean's title is Label2 and its
    // figure Label6, which compute() writes.
    const char* titles[] = {"Número de QSOs...:", "Media Kms / QSO...:", "Mejor DX..:"};
    for (int i = 0; i < 3; ++i) {
        auto* line = new QHBoxLayout;
        line->addWidget(label(i + 1, QString::fromUtf8(titles[i]), this));
        QLabel* value = label(i + 5, QString(), this);
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
        line->addWidget(value, 1);
        figures->addLayout(line);
    }
    summary->addLayout(figures, 1);
    auto* command4 = new QPushButton(QStringLiteral("Salir"), this);
    command4->setObjectName(QStringLiteral("Command4"));
    // Buttons in a dialog are auto-default unless told otherwise, and Enter would then press one
    // of them.
    command4->setAutoDefault(false);
    connect(command4, &QPushButton::clicked, this, &QDialog::reject);
    summary->addWidget(command4, 0, Qt::AlignTop);
    top->addLayout(summary);

    ssTab1_ = new QTabWidget(this);
    ssTab1_->setObjectName(QStringLiteral("SSTab1"));
    ctrlTabTurnsPages(ssTab1_);
    top->addWidget(ssTab1_, 1);

    // Numbers follow the object names: Command4 is the exit button, so slots 0 and 4 of `sort_`
    // stay null.
    const auto sortButton = [this](int n, const QString& text, const QString& tip, QWidget* parent) {
        sort_[n] = new QPushButton(text, parent);
        sort_[n]->setObjectName(QStringLiteral("Command%1").arg(n));
        sort_[n]->setToolTip(tip);
        sort_[n]->setAutoDefault(false);
        // An empty Tag makes the first click sort in descending order; see sortBy().
        sort_[n]->setProperty("Tag", QString());
        return sort_[n];
    };

    // Tab 0: squares.
    auto* squares = new QWidget(ssTab1_);
    auto* squaresLayout = new QHBoxLayout(squares);
    auto* squaresLeft = new QVBoxLayout;
    auto* squareSorts = new QHBoxLayout;
    squareSorts->addWidget(sortButton(1, QStringLiteral("QTH"), QStringLiteral("Ordenar por QTH"), squares));
    squareSorts->addWidget(sortButton(2, QStringLiteral("QSOs"), QStringLiteral("Ordenar cantidad de QSOs"), squares));
    squaresLeft->addLayout(squareSorts);
    list1_ = makeList(QStringLiteral("List1"), squares);
    squaresLeft->addWidget(list1_, 1);
    squaresLeft->addWidget(label(8, QString(), squares));
    squaresLayout->addLayout(squaresLeft);
    auto* squaresRight = new QVBoxLayout;
    squaresRight->addWidget(label(4, QStringLiteral("Procesando..."), squares));
    gridCaption1_ = new QLabel(squares);
    squaresRight->addWidget(gridCaption1_);
    qsos1_ = makeQsoTable(qsoColumns(), this);
    grids_[1] = makeQsoGrid(QStringLiteral("DBGrid1"), qsos1_, squares);
    squaresRight->addWidget(grids_[1], 1);
    squaresLayout->addLayout(squaresRight, 1);
    ssTab1_->addTab(squares, QStringLiteral("QTHs"));

    // Tab 1: distance bands.
    auto* kms = new QWidget(ssTab1_);
    auto* kmsLayout = new QVBoxLayout(kms);
    bands_ = new QStandardItemModel(0, 2, this);
    bands_->setHeaderData(0, Qt::Horizontal, QStringLiteral("Kms"), Qt::DisplayRole);
    // The header keeps the field's name in a role of its own, apart from the caption shown.
    bands_->setHeaderData(0, Qt::Horizontal, QStringLiteral("Mensa"), FieldNameRole);
    bands_->setHeaderData(1, Qt::Horizontal, QStringLiteral("#"), Qt::DisplayRole);
    bands_->setHeaderData(1, Qt::Horizontal, QStringLiteral("Quants"), FieldNameRole);
    grids_[2] = makeQsoGrid(QStringLiteral("DBGrid2"), bands_, kms);
    kmsLayout->addWidget(grids_[2]);
    ssTab1_->addTab(kms, QStringLiteral("Kms"));

    // Tab 2: entities.
    auto* dxcc = new QWidget(ssTab1_);
    auto* dxccLayout = new QHBoxLayout(dxcc);
    auto* dxccLeft = new QVBoxLayout;
    auto* dxccSorts = new QHBoxLayout;
    dxccSorts->addWidget(sortButton(3, QStringLiteral("DXCC"), QStringLiteral("Ordenar por DXCC"), dxcc));
    dxccSorts->addWidget(sortButton(5, QStringLiteral("QSOs"), QStringLiteral("Ordenar cantidad de QSOs"), dxcc));
    dxccLeft->addLayout(dxccSorts);
    list2_ = makeList(QStringLiteral("List2"), dxcc);
    dxccLeft->addWidget(list2_, 1);
    dxccLeft->addWidget(label(10, QString(), dxcc));
    dxccLayout->addLayout(dxccLeft);
    auto* dxccRight = new QVBoxLayout;
    gridCaption3_ = new QLabel(dxcc);
    dxccRight->addWidget(gridCaption3_);
    qsos3_ = makeQsoTable(qsoColumns(), this);
    grids_[3] = makeQsoGrid(QStringLiteral("DBGrid3"), qsos3_, dxcc);
    dxccRight->addWidget(grids_[3], 1);
    dxccLayout->addLayout(dxccRight, 1);
    ssTab1_->addTab(dxcc, QStringLiteral("DXCC"));

    // Tab 3: call districts.
    auto* districts = new QWidget(ssTab1_);
    auto* districtsLayout = new QVBoxLayout(districts);
    districtsLayout->addWidget(label(9, QStringLiteral("Procesando..."), districts));
    // Shown only while countDistricts() works.
    labels_[9]->hide();
    list3_ = makeList(QStringLiteral("List3"), districts);
    districtsLayout->addWidget(list3_, 1);
    ssTab1_->addTab(districts, QStringLiteral("Distritos EA"));

    connect(list1_, &QListWidget::currentRowChanged, this, [this] { showSquare(); });
    connect(list2_, &QListWidget::currentRowChanged, this, [this] { showEntity(); });
    connect(sort_[1], &QPushButton::clicked, this, [this] { sortBy(sort_[1], list1_, StatOrder::ByKey); });
    connect(sort_[2], &QPushButton::clicked, this, [this] { sortBy(sort_[2], list1_, StatOrder::ByCount); });
    connect(sort_[3], &QPushButton::clicked, this, [this] { sortBy(sort_[3], list2_, StatOrder::ByKey); });
    connect(sort_[5], &QPushButton::clicked, this, [this] { sortBy(sort_[5], list2_, StatOrder::ByCount); });
    // An empty list is what marks the districts as not yet counted. A visit before compute() has
    // run leaves it empty, so a later visit counts them.
    connect(ssTab1_, &QTabWidget::currentChanged, this, [this](int tab) {
        if (tab == 3 && list3_->count() == 0)
            countDistricts();
    });
}

void StatisticsWindow::compute()
{
    // The timer and a direct call can both arrive here, and a second run would append the distance
    // bands twice.
    if (computed_)
        return;
    // Set before the work, so a run that fails is not started again.
    computed_ = true;
    timer1_->stop();
    stats_.emplace(contestDb(), state().FiltreQSOs);
    // The log window's count is preferred, since its view may show other rows than the filter
    // alone selects.
    const qint64 count = shownByLog().value_or(stats_->qsoCount());
    if (count == 0) {
        labels_[8]->setText(caption("0 cuadrículas", "0 cuadrícules"));
        labels_[10]->setText(QStringLiteral("0 DXCC"));
    } else {
        labels_[5]->setText(formatNumber(double(count), u"#,##0"));
        labels_[6]->setText(stats_->meanDistanceText());
        // repaint() draws at once, without waiting for the event loop, so this figure is visible
        // while the next queries hold the thread.
        labels_[6]->repaint();
        labels_[7]->setText(stats_->bestDx());
        labels_[7]->repaint();
        fillSquares(stats_->squares());
        fillEntities(stats_->entities());
    }
    labels_[4]->hide();
    for (const DistanceBand& band : stats_->distanceBands()) {
        auto* mensa = new QStandardItem(band.mensa);
        auto* quants = new QStandardItem(QString::number(band.quants));
        mensa->setEditable(false);
        quants->setEditable(false);
        quants->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        bands_->appendRow({mensa, quants});
    }
}

// Replaces the lines of the squares list, then selects the first one and loads its QSOs.
void StatisticsWindow::fillSquares(const StatList& list)
{
    // Clearing the list and choosing a row would each emit currentRowChanged and query the grid;
    // with signals held back, showSquare() runs just once, by the call below.
    const QSignalBlocker quiet(list1_);
    list1_->clear();
    for (const StatLine& line : list.lines)
        list1_->addItem(line.text);
    labels_[8]->setText(QString::number(list.total) + caption(" cuadrículas", " cuadrícules"));
    if (list1_->count() > 0) {
        list1_->setCurrentRow(0);
        showSquare();
    }
}

// Works as fillSquares() does, for the entities: signals are held back and showEntity() is called
// once for the first line.
void StatisticsWindow::fillEntities(const StatList& list)
{
    const QSignalBlocker quiet(list2_);
    list2_->clear();
    for (const StatLine& line : list.lines)
        list2_->addItem(line.text);
    labels_[10]->setText(QString::number(list.total) + QStringLiteral(" DXCC"));
    if (list2_->count() > 0) {
        list2_->setCurrentRow(0);
        showEntity();
    }
}

void StatisticsWindow::showSquare()
{
    QListWidgetItem* item = list1_->currentItem();
    if (!stats_ || !item)
        return;
    const QString key = item->text().left(4);
    const QsoFilter qsos = stats_->squareQsos(key);
    // The statement and its bound values must come from the same filter.
    fillQsoTable(qsos1_, qsoColumns(), contestDb(), Statistics::qsosSql(qsos), qsos.params);
    gridCaption1_->setText(caption("QSOs con ", "QSOs amb ") + key);
}

void StatisticsWindow::showEntity()
{
    QListWidgetItem* item = list2_->currentItem();
    if (!stats_ || !item)
        return;
    // The code fills five places and two blanks follow, so six characters hold all of it and none
    // of the count: "EA6" padded to six trims back to "EA6".
    const QString code = item->text().left(6).trimmed();
    QString name;
    if (code != Statistics::NoKey)
        name = Database::open(QStringLiteral("Extres.mdb"))
                   .scalar(QStringLiteral("SELECT [NomPais] FROM [DXCC] WHERE [PREFIX] = ?"), {code})
                   .toString();
    const QString with = caption("QSOs con ", "QSOs amb ");
    gridCaption3_->setText(name.isEmpty() ? with + QStringLiteral("DXCC")
                                          : with + code + QStringLiteral(" (") + name + QStringLiteral(")"));
    const QsoFilter qsos = stats_->entityQsos(code);
    fillQsoTable(qsos3_, qsoColumns(), contestDb(), Statistics::qsosSql(qsos), qsos.params);
}

// Each button remembers its own direction in its Tag, so using another button does not reset it.
void StatisticsWindow::sortBy(QPushButton* button, QListWidget* list, StatOrder order)
{
    if (!stats_)
        return;
    // An empty Tag sorts descending and becomes "DESC", and "DESC" sorts ascending and becomes
    // empty: the first click on a count button puts the largest counts on top, the second the
    // smallest.
    const bool descending = button->property("Tag").toString().isEmpty();
    button->setProperty("Tag", descending ? QStringLiteral("DESC") : QString());
    try {
        // Any list but the squares' is taken for the entities', so button, list and order must be
        // paired as in build().
        if (list == list1_)
            fillSquares(stats_->squares(order, descending));
        else
            fillEntities(stats_->entities(order, descending));
    } catch (const DbError& e) {
        sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
    }
}

// Lines are appended without clearing, so this is meant for an empty list, as the tab's handler
// makes sure. It adds nine lines, or none when the selection has no Spanish QSO.
void StatisticsWindow::countDistricts()
{
    if (!stats_)
        return;
    labels_[9]->show();
    try {
        for (const StatLine& line : stats_->districts())
            list3_->addItem(line.text);
    } catch (const DbError& e) {
        sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
    }
    labels_[9]->hide();
}

void registerStatisticsWindow()
{
    // The window lives only while exec() runs, so each opening computes its figures afresh.
    registerDialog(StatisticsWindow::Name, [](QWidget* owner) {
        StatisticsWindow window(owner);
        window.exec();
    });
}

}  // namespace kx
