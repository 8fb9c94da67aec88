/*
 * Lets the user pick QSOs, choose the first free label on a small picture of the sheet, and send
 * the labels to a printer. The constructor builds the widgets, sets order_, then calls
 * Seleccionar() and MostrarEtiqueta(), which read Contest.mdb to fill the QSO list and the sheet
 * map. The radio options, the contest's lists, the column headings and a finished print run lead
 * back to Seleccionar(), which builds its SQL anew. Mouse and keys on the map both end in
 * chooseCell(), which sets the firstCell_ that print() passes on. While ModeVista is "Consulta"
 * the QSOs come from the log's search, and the log window steps aside.
 */
#include "labels/LabelWindow.h"

#include "labels/LabelDesign.h"
#include "labels/LabelPrinting.h"
#include "printing/MmPrinter.h"
#include "schema/Database.h"
#include "shell/Formats.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"
#include "shell/WindowRoutines.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <functional>

namespace kx {

const QString LabelWindow::Name = QStringLiteral("Etis");

namespace {

Database contestDb() { return Database::open(QStringLiteral("Contest.mdb")); }

// Reads the program's mode at the moment of the call, whereas search_ keeps the mode the window
// was built in.
bool inSearch() { return state().ModeVista == QLatin1String("Consulta"); }

// One row of the QSO list, in fixed-width columns.
QString listRow(const QSqlRecord& r)
{
    auto v = [&](const char* name) { return r.value(QString::fromLatin1(name)); };
    // leftJustified() pads but does not cut, so a value longer than its column pushes the rest of
    // that row to the right of its headings. The widths here must stay equal to those in the
    // constructor's sorts table.
    QString row = (QLatin1Char(' ') + formatDate(dateFromDb(v("DATA")))).leftJustified(11);
    row += (QLatin1Char(' ') + formatTime(timeFromDb(v("HORA")))).leftJustified(8);
    row += v("INDICATIU").toString().leftJustified(19);
    row += v("QTH LOCATOR").toString().leftJustified(11);
    row += labelValue(QStringLiteral("QRB"), v("QRB")).rightJustified(6);
    // The four spaces part the right-aligned QRB from the mode and count towards the mode's
    // column: 4 + 7 = 11, the width of the "Modo" heading.
    row += QStringLiteral("    ") + v("MODE").toString().leftJustified(7);
    row += labelValue(QStringLiteral("Banda"), v("Banda")).leftJustified(7);
    row += formatDate(dateFromDb(v("ENVIO QSL"))).leftJustified(8);
    return row;
}

// Gives the widget to hide or show for the log window: its MDI frame when it has one, since hiding
// only the inner widget would leave an empty frame behind. Null when there is no main window or
// openWindow() gives none, so callers test the result.
QWidget* logWindowFrame()
{
    MainWindow* m = MainWindow::instance();
    QWidget* log = m ? m->openWindow(QStringLiteral("LogQSOs")) : nullptr;
    if (!log)
        return nullptr;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(log->parentWidget()))
        return sub;
    return log;
}

void setCellColour(QFrame* cell, const QColor& colour)
{
    // The Window role shows only on a widget that fills its own background, so the map and its
    // cells also set autoFillBackground.
    QPalette p = cell->palette();
    p.setColor(QPalette::Window, colour);
    cell->setPalette(p);
}

// The sheet map takes the focus by Tab, so the first label can be chosen
// without the mouse; `key` moves the choice and says whether it took the key.
class SheetMap : public QFrame {
public:
    using QFrame::QFrame;
    // Both callbacks are optional: an unset one is skipped. A false answer from key hands the
    // event back to QFrame, so that keys the map has no use for keep their usual effect.
    std::function<bool(int key)> key;
    std::function<void()> focusChanged;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // A key with a modifier, such as Shift or Ctrl, goes straight to QFrame and does not move
        // the choice.
        if (event->modifiers() == Qt::NoModifier && key && key(event->key()))
            event->accept();
        else
            QFrame::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override
    {
        // By the time Qt delivers a focus event hasFocus() already gives the new state, which
        // markFirstCell() relies on when this callback runs it.
        QFrame::focusInEvent(event);
        if (focusChanged)
            focusChanged();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QFrame::focusOutEvent(event);
        if (focusChanged)
            focusChanged();
    }
};

}  // namespace

// Order matters here: the widgets come first, then order_, then Seleccionar(), which reads the
// radio options, combo1_, list1_ and order_.
LabelWindow::LabelWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Impresión etiquetas"));
    search_ = inSearch();
    // The log's tool bar is out of use while this window works on the log's search; leave()
    // enables it again.
    if (search_)
        if (MainWindow* m = MainWindow::instance())
            m->logToolBar()->setEnabled(false);

    auto* grid = new QGridLayout(this);
    label1_ = new QLabel(this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setTextFormat(Qt::PlainText);  // a contest's name is data, never markup
    QFont big = label1_->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 3);
    label1_->setFont(big);
    grid->addWidget(label1_, 0, 0, 1, 3);

    auto* top = new QHBoxLayout;
    label3_ = new QLabel(QStringLiteral("Seleccione los QSOs a los que desee mandar QSL de la lista de"), this);
    label3_->setObjectName(QStringLiteral("Label3"));
    label3_->setWordWrap(true);
    combo1_ = new QListWidget(this);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo1_->setSelectionMode(QAbstractItemView::MultiSelection);
    combo1_->setMaximumHeight(60);
    top->addWidget(label3_, 1);
    top->addWidget(combo1_, 2);
    grid->addLayout(top, 1, 0, 1, 2);

    auto* frame2 = new QGroupBox(QStringLiteral("Mostrar QSOs..."), this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    auto* f2 = new QVBoxLayout(frame2);
    // The position in this array is the meaning of option_[i] in Seleccionar(): 0 filters for
    // unsent, 1 for sent, 2 adds no filter.
    const QString options[] = {QStringLiteral("Pendientes de enviar QSL"), QStringLiteral("Con QSL enviada"),
                               QStringLiteral("Todos")};
    for (int i = 0; i < 3; ++i) {
        option_[i] = new QRadioButton(options[i], frame2);
        option_[i]->setObjectName(QStringLiteral("Option%1").arg(i + 1));
        f2->addWidget(option_[i]);
        // clicked comes from the user and not from setChecked(), so ticking the first option below
        // does not run Seleccionar() while list1_ and order_ are still unset.
        connect(option_[i], &QRadioButton::clicked, this, &LabelWindow::Seleccionar);
    }
    option_[0]->setChecked(true);
    grid->addWidget(frame2, 1, 2);

    // Column headings that sort the list, each as wide as its column of the
    // rows (listRow), so that it stands over it.
    struct Sort {
        // asc and desc are pasted as they stand after ORDER BY, so they must be valid SQL column
        // lists. Date and time share one sort, and the descending call sign order turns round only
        // the call sign: a station's QSOs stay in order of time.
        const char* name;
        const char* caption;
        const char* tip;
        const char* asc;
        const char* desc;
        int width;  // characters of the column
    };
    static const Sort sorts[] = {
        {"Command7", "Fecha", "Pulse para ordenar por fecha / hora", "[DATA],[HORA]", "[DATA] DESC,[HORA] DESC", 11},
        {"Command8", "Hora", "Pulse para ordenar por fecha / hora", "[DATA],[HORA]", "[DATA] DESC,[HORA] DESC", 8},
        {"Command9", "Indicativo", "Pulse para ordenar por indicativo", "[INDICATIU],[DATA],[HORA]",
         "[INDICATIU] DESC, [DATA], [HORA]", 19},
        {"Command10", "QTH Locator", "Pulse para ordenar por QTH Locator", "[QTH LOCATOR]", "[QTH LOCATOR] DESC", 11},
        {"Command11", "QRB", "Pulse para ordenar por QRB", "[QRB]", "[QRB] DESC", 6},
        {"Command12", "Modo", "Pulse para ordenar por modo", "[MODE]", "[MODE] DESC", 11},
        {"Command2", "Banda", "Pulse para ordenar por banda", "[Banda]", "[Banda] DESC", 7},
        {"Command13", "Envío QSL", "Pulse para ordenar por fecha de envío", "[ENVIO QSL]", "[ENVIO QSL] DESC", 10},
    };
    auto* listBox = new QVBoxLayout;
    auto* heads = new QHBoxLayout;
    heads->setSpacing(0);
    list1_ = new QListWidget(this);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->setSelectionMode(QAbstractItemView::MultiSelection);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    list1_->setFont(mono);
    // A row's text starts after the list's frame and the style's margin of item text.
    heads->addSpacing(list1_->frameWidth() + style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list1_) + 1);
    const QFontMetricsF metrics(list1_->font());
    // Gives the pixel position of a character column, rounded from the fractional width of one
    // character.
    const auto at = [&metrics](int chars) { return qRound(metrics.horizontalAdvance(QString(chars, QLatin1Char('M')))); };
    int column = 0;
    for (const Sort& s : sorts) {
        auto* b = new QPushButton(QString::fromUtf8(s.caption), this);
        b->setObjectName(QString::fromLatin1(s.name));
        b->setToolTip(QString::fromUtf8(s.tip));
        b->setAutoDefault(false);
        // Taking the difference of two rounded positions keeps rounding errors from adding up
        // along the row. With characters 7.4 pixels wide, the second heading runs from 81 to 141
        // and gets 60 pixels; rounding 8 x 7.4 by itself would give 59 and shift the headings
        // after it.
        const int width = at(column + s.width) - at(column);
        // The last heading has no column after it to cover, so its caption may run longer.
        if (&s == &sorts[std::size(sorts) - 1])
            b->setMinimumWidth(width);
        else
            b->setFixedWidth(width);
        column += s.width;
        heads->addWidget(b);
        const QString asc = QString::fromLatin1(s.asc);
        const QString desc = QString::fromLatin1(s.desc);
        // The two orders are captured by copy because the loop's strings are gone by the time the
        // button is clicked.
        connect(b, &QPushButton::clicked, this, [this, asc, desc] { sortBy(asc, desc); });
    }
    heads->addStretch(1);
    listBox->addLayout(heads);
    listBox->addWidget(list1_, 1);
    auto* selButtons = new QHBoxLayout;
    auto* command4 = new QPushButton(QStringLiteral("Seleccionar todos"), this);
    command4->setObjectName(QStringLiteral("Command4"));
    auto* command6 = new QPushButton(QStringLiteral("Cancelar selección"), this);
    command6->setObjectName(QStringLiteral("Command6"));
    selButtons->addWidget(command4);
    selButtons->addWidget(command6);
    selButtons->addStretch();
    listBox->addLayout(selButtons);
    grid->addLayout(listBox, 2, 0, 2, 2);
    connect(command4, &QPushButton::clicked, list1_, &QListWidget::selectAll);
    connect(command6, &QPushButton::clicked, list1_, &QListWidget::clearSelection);

    auto* side = new QVBoxLayout;
    auto* frame1 = new QGroupBox(this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    auto* f1 = new QVBoxLayout(frame1);
    check1_ = new QCheckBox(QStringLiteral("Una etiqueta por corresponsal"), frame1);
    check1_->setObjectName(QStringLiteral("Check1"));
    // Ticked, a station's QSOs share its labels, as the printing has always done.
    check1_->setChecked(true);
    f1->addWidget(check1_);
    side->addWidget(frame1);
    auto* label2 = new QLabel(QStringLiteral("Etiqueta inicial"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    side->addWidget(label2, 0, Qt::AlignHCenter);
    auto* map = new SheetMap(this);
    map->setFocusPolicy(Qt::StrongFocus);
    // The map knows nothing of labels: it reports keys and focus changes, and this window decides
    // what they do to the choice.
    map->key = [this](int key) { return moveFirstCell(key); };
    map->focusChanged = [this] { markFirstCell(); };
    picture1_ = map;
    picture1_->setObjectName(QStringLiteral("Picture1"));
    // Integer arithmetic from left to right: 1570 / 15 = 104, x 3 / 2 = 156 pixels wide, and 2220
    // / 15 = 148, x 3 / 2 = 222 high. Regrouping the factors can change the result.
    picture1_->setFixedSize(1570 / 15 * 3 / 2, 2220 / 15 * 3 / 2);  // the proportions of A4
    picture1_->setAutoFillBackground(true);
    setCellColour(picture1_, Qt::white);
    picture1_->setFrameShape(QFrame::Box);
    side->addWidget(picture1_, 0, Qt::AlignHCenter);
    side->addStretch();
    auto* command1 = new QPushButton(QStringLiteral("Diseño etiqueta"), this);
    command1->setObjectName(QStringLiteral("Command1"));
    auto* command3 = new QPushButton(QStringLiteral("Imprimir"), this);
    command3->setObjectName(QStringLiteral("Command3"));
    auto* command5 = new QPushButton(QStringLiteral("Salir"), this);
    command5->setObjectName(QStringLiteral("Command5"));
    for (QPushButton* b : {command1, command3, command5}) {
        b->setAutoDefault(false);
        side->addWidget(b);
    }
    grid->addLayout(side, 2, 2, 2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    connect(command1, &QPushButton::clicked, this, [] { showNamedWindow(QStringLiteral("DesQSL")); });
    connect(command3, &QPushButton::clicked, this, &LabelWindow::print);
    connect(command5, &QPushButton::clicked, this, &LabelWindow::leave);
    // Escape clicks the button instead of closing the window directly, so it takes the same way
    // out through leave().
    onEscape(this, [command5] { command5->click(); });

    sizeOrMaximise(this, QSize(820, 520));
    const Database db = contestDb();
    if (!search_) {
        // The starting order is ascending, which matches the initial "A" of direction_.
        order_ = QStringLiteral("[DATA],[HORA]");
        label1_->setText(db.scalar(QStringLiteral("SELECT [DENOMINACIO] FROM [Dades generals] WHERE [NUM CONTEST] = ?"),
                                   {state().ConcursActual})
                             .toString());
        // Only lists marked active are offered, in order of their ID; the first of them is also
        // the one sampleList() returns.
        for (const QSqlRecord& r :
             db.select(QStringLiteral("SELECT [ID LLISTA], [TITOL DE LA LLISTA] FROM [LLISTES] "
                                      "WHERE [NUM CONTEST] = ? AND [ACTIVA] <> 0 ORDER BY [ID LLISTA]"),
                       {state().ConcursActual})) {
            auto* item = new QListWidgetItem(r.value(1).toString(), combo1_);
            // Seleccionar() and sampleList() read the list's ID from this role; the visible text
            // is only its title.
            item->setData(Qt::UserRole, r.value(0));
        }
        // NoUpdate makes the first row current, which gives sampleListTitle() its text, without
        // selecting it. The call to Seleccionar() below then finds nothing selected and selects
        // that row itself.
        if (combo1_->count() > 0)
            combo1_->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    } else {
        label3_->hide();
        combo1_->hide();
        label1_->setText(state().DescripcioFiltre);
        order_ = QStringLiteral("[INDICATIU],[BANDA],[DATA],[HORA]");
    }
    Seleccionar();
    // By the time itemClicked arrives, the click has already switched the row's selection, so
    // Seleccionar() sees the new state. Unselecting the last chosen list makes it select the first
    // one again.
    connect(combo1_, &QListWidget::itemClicked, this, [this] {
        if (combo1_->currentRow() >= 0)
            Seleccionar();
    });
    applyWindowTexts(this);
    MostrarEtiqueta();

    // The search view's log window steps aside a moment after this window shows.
    QTimer::singleShot(100, this, [this] {
        if (!inSearch())
            return;
        if (QWidget* log = logWindowFrame())
            log->hide();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->showNormal();
    });
}

// Puts the query together from three parts: the source of the QSOs, the QSL filter and order_.
// Values travel as bound parameters, so params must keep the order of the question marks. Filling
// the list anew drops the user's selection of QSOs, also after a mere change of order.
void LabelWindow::Seleccionar()
{
    QString filter;
    if (option_[0]->isChecked())
        filter = QStringLiteral(" and [ENVIO QSL] IS NULL");
    else if (option_[1]->isChecked())
        filter = QStringLiteral(" AND [ENVIO QSL] IS NOT NULL");
    QString sql;
    QVariantList params;
    if (!inSearch()) {
        // An empty choice of lists would show nothing, so the first list is selected in its place;
        // the change is visible to the user.
        if (combo1_->count() > 0 && combo1_->selectedItems().isEmpty())
            combo1_->item(0)->setSelected(true);
        QStringList terms;
        for (int i = 0; i < combo1_->count(); ++i)
            if (combo1_->item(i)->isSelected()) {
                // One term and one parameter are added together for each selected list. Lists 3
                // and 7 give "[ID LLista] = ? OR [ID LLista] = ?" with the parameters 3, 7.
                terms << QStringLiteral("[ID LLista] = ?");
                params << combo1_->item(i)->data(Qt::UserRole);
            }
        if (terms.isEmpty())
            terms << QStringLiteral("0 = 1");  // a contest without active lists shows nothing
        // The parentheses are needed because the QSL filter follows with AND, which binds tighter
        // than OR; without them it would apply to the last list only.
        sql = QStringLiteral("SELECT * FROM [DADES ETIQUETA] WHERE (") + terms.join(QStringLiteral(" OR "))
            + QLatin1Char(')');
    } else {
        // The search's condition is over the log's search view; it picks QSOs by their ID.
        const QsoFilter& f = state().FiltreQSOs;
        // The alias QSO belongs to the subquery, where the search's condition is inserted as text.
        // An empty filter becomes "0 = 1" and selects no QSO, rather than the whole log.
        sql = QStringLiteral("SELECT * FROM [DADES ETIQUETA] WHERE [ID] IN (SELECT [QSO].[ID] FROM [LLIBRE CONSULTA] "
                             "AS [QSO] WHERE ")
            + (f.isEmpty() ? QStringLiteral("0 = 1") : f.where) + QLatin1Char(')');
        params = f.params;
    }
    sql += filter + QStringLiteral(" ORDER BY ") + order_;
    list1_->clear();
    for (const QSqlRecord& r : contestDb().select(sql, params)) {
        auto* item = new QListWidgetItem(listRow(r), list1_);
        // print() takes the QSO's ID and call sign from these two roles, not from the padded text
        // of the row.
        item->setData(Qt::UserRole, r.value(QStringLiteral("ID")));
        item->setData(Qt::UserRole + 1, r.value(QStringLiteral("INDICATIU")));
    }
}

// One direction is shared by the headings and flips at each click, whichever heading it is. As it
// starts at "A", the first click sorts descending: "Fecha" first gives the latest QSOs on top, and
// "Indicativo" after it gives call signs from A.
void LabelWindow::sortBy(const QString& ascending, const QString& descending)
{
    if (direction_ == QLatin1String("A")) {
        order_ = descending;
        direction_ = QStringLiteral("D");
    } else {
        order_ = ascending;
        direction_ = QStringLiteral("A");
    }
    Seleccionar();
}

// Runs at start and again when the sheet size window has stored a new geometry. The old cells are
// destroyed, so a pointer to a cell must not be kept across this call, and the choice goes back to
// the first label.
void LabelWindow::MostrarEtiqueta()
{
    qDeleteAll(cells_);
    // qDeleteAll() leaves the dead pointers in the list, so it has to be emptied as well.
    cells_.clear();
    const LabelSheet sheet = labeldesign::readSheet(contestDb());
    // Cells are numbered from 1, but cells_ counts from 0: label n is cells_[n - 1].
    for (int n = 1; n <= sheet.cells(); ++n) {
        const QRectF r = labelgeometry::mapCell(sheet, n, picture1_->width(), picture1_->height());
        auto* cell = new QFrame(picture1_);
        setArrayMember(cell, QStringLiteral("Picture2"), n);
        cell->setFrameShape(QFrame::Box);
        cell->setAutoFillBackground(true);
        cell->setGeometry(r.toRect());
        setCellColour(cell, n == 1 ? QColor(255, 255, 0) : palette().color(QPalette::Base));
        // Sends the cell's mouse presses to eventFilter(), which turns them into a choice.
        cell->installEventFilter(this);
        // Qt does not show a child by itself when it is added to a parent that is already visible,
        // as happens on a rebuild.
        cell->show();
        cells_ << cell;
    }
    // moveFirstCell() steps by this many cells for Up and Down; the floor of 1 keeps a stored
    // count of zero from turning those keys into no step at all.
    columns_ = std::max(1, sheet.costat);
    firstCell_ = 1;
    markFirstCell();
}

// Works out the target first and checks it afterwards. With 3 columns and 24 cells, Down from 2
// goes to 5, while Up from 2 gives -1 and leaves the choice alone. On an empty map End gives 0,
// which fails the same test.
bool LabelWindow::moveFirstCell(int key)
{
    const int last = int(cells_.size());
    int n = firstCell_;
    switch (key) {
    case Qt::Key_Left: n -= 1; break;
    case Qt::Key_Right: n += 1; break;
    case Qt::Key_Up: n -= columns_; break;
    case Qt::Key_Down: n += columns_; break;
    case Qt::Key_Home: n = 1; break;
    case Qt::Key_End: n = last; break;
    default: return false;
    }
    if (n >= 1 && n <= last)
        chooseCell(n);
    // A movement key counts as taken even when the target lies off the sheet, so at the edge it is
    // not passed on to QFrame.
    return true;
}

// The chosen cell, and the map's own border, wear a heavier frame while the
// map has the focus.
void LabelWindow::markFirstCell()
{
    picture1_->setLineWidth(picture1_->hasFocus() ? 2 : 1);
    for (int n = 1; n <= cells_.size(); ++n)
        cells_[n - 1]->setLineWidth(n == firstCell_ && picture1_->hasFocus() ? 3 : 1);
}

// Numbers outside the map are ignored and the former choice stays. The other cells are repainted
// white, so one yellow cell is left.
void LabelWindow::chooseCell(int n)
{
    if (n < 1 || n > cells_.size())
        return;
    for (QFrame* c : cells_)
        setCellColour(c, Qt::white);
    setCellColour(cells_[n - 1], QColor(255, 255, 0));
    firstCell_ = n;
    markFirstCell();
}

bool LabelWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // The pointer is only compared with the cells, not used, so the cast does no harm for
        // another kind of object: indexOf() then gives -1 and the event takes its normal course.
        const int n = int(cells_.indexOf(static_cast<QFrame*>(watched)));
        if (n >= 0) {
            chooseCell(n + 1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Takes the first list offered, whether or not it is selected. In the search view, or when the
// contest has no active list, it falls back to the first row of the whole table of lists, and a
// null result becomes 0.
int LabelWindow::sampleList() const
{
    if (!search_ && combo1_->count() > 0)
        return combo1_->item(0)->data(Qt::UserRole).toInt();
    return contestDb().scalar(QStringLiteral("SELECT [ID LLISTA] FROM [Llistes] ORDER BY rowid LIMIT 1")).toInt();
}

QString LabelWindow::sampleListTitle() const
{
    QListWidgetItem* item = combo1_->currentItem();
    return item && !search_ ? item->text() : QString();
}

// The checks run from cheap to costly and each one returns before anything is printed: selection,
// label design, printer, paper size. Only then does printLabels() get the QSOs.
void LabelWindow::print()
{
    QList<LabelQso> qsos;
    for (int i = 0; i < list1_->count(); ++i)
        if (list1_->item(i)->isSelected())
            qsos << LabelQso{list1_->item(i)->data(Qt::UserRole).toLongLong(),
                             list1_->item(i)->data(Qt::UserRole + 1).toString()};
    if (qsos.isEmpty()) {
        say(this, MsgIcon::Exclamation, QStringLiteral("No ha seleccionado ningún QSO"),
            QStringLiteral("No ha seleccionat cap QSO"), QStringLiteral("!!!"), QStringLiteral("!!!"));
        return;
    }
    say(this, MsgIcon::Information, QStringLiteral("Las etiquetas se imprimirán por orden de indicativo"),
        QStringLiteral("Les etiquetes s'imprimiran ordenades per indicatiu"), QStringLiteral("Info"),
        QStringLiteral("Info"));
    const Database db = contestDb();
    if (!hasLabelDesign(db)) {
        beep();
        say(this, MsgIcon::Exclamation, QStringLiteral("No tiene nada definido en el contenido de la etiqueta"),
            QStringLiteral("No té res definit en el contingut de l'etiqueta"), QStringLiteral("!!!!!!!!!!"),
            QStringLiteral("!!!!!!!!!!"));
        return;
    }
    // A null output ends the run without a message.
    std::shared_ptr<PrintOutput> output = PrintOutput::ask(this);
    if (!output)
        return;
    const LabelPaperFit fit = labelPaperFit(db, *output);
    if (!fit.fits) {
        // Rounds to a tenth of a millimetre and drops a trailing zero: 48.46 is shown as 48.5 and
        // 209.97 as 210.
        const auto mm = [](const QSizeF& s) {
            const auto n = [](double v) { return QString::number(std::round(v * 10) / 10); };
            return n(s.width()) + QStringLiteral(" x ") + n(s.height()) + QStringLiteral(" mm");
        };
        beep();
        if (!ask(this,
                 QStringLiteral("Las etiquetas no caben en el papel elegido: la hoja de etiquetas ocupa ") + mm(fit.sheet)
                     + QStringLiteral(" y el papel mide ") + mm(fit.paper)
                     + QStringLiteral(". Lo que quede fuera del papel no se imprimirá.\n\n¿Imprimir de todos modos?"),
                 QStringLiteral("Les etiquetes no caben al paper triat: el full d'etiquetes ocupa ") + mm(fit.sheet)
                     + QStringLiteral(" i el paper fa ") + mm(fit.paper)
                     + QStringLiteral(". El que quedi fora del paper no s'imprimirà.\n\nVol imprimir igualment?"),
                 QStringLiteral("!!!"), QStringLiteral("!!!"), MsgAnswer::No))
            return;
    }
    // Qt stacks override cursors, so this call needs its one restoreOverrideCursor(); it comes
    // before the result is looked at, so the failure message appears with the normal cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The tick box decides the grouping: by station a call sign's QSOs share labels, otherwise
    // they are grouped by QSO. firstCell_ is the 1-based cell chosen on the map.
    const LabelPrintResult r = printLabels(db, qsos, firstCell_, output, QDate::currentDate(),
                                             check1_->isChecked() ? LabelGrouping::ByStation : LabelGrouping::ByQso);
    QApplication::restoreOverrideCursor();
    if (!r.printed) {
        say(this, MsgIcon::Critical,
            QStringLiteral("No se han podido imprimir las etiquetas; los QSOs no se marcan como enviados.\n") + r.error,
            QStringLiteral("No s'han pogut imprimir les etiquetes; els QSOs no es marquen com a enviats.\n") + r.error,
            QStringLiteral("Error"), QStringLiteral("Error"));
        return;
    }
    say(this, MsgIcon::Information, QStringLiteral("Etiquetas enviadas a impresora"),
        QStringLiteral("Etiquetes enviades a la impressora"), QStringLiteral("Etiquetas enviadas a impresora"),
        QStringLiteral("Etiquetes enviades a la impressora"));
    // Reads the QSL dates anew: with "Pendientes de enviar QSL" chosen, QSOs that now have a date
    // in ENVIO QSL leave the list.
    Seleccionar();
}

void LabelWindow::leave()
{
    // The tool bar is enabled before the window is asked to close, while this object is certain to
    // exist.
    if (inSearch())
        if (MainWindow* m = MainWindow::instance())
            m->logToolBar()->setEnabled(true);
    MainWindow::closeChild(this);
}

void LabelWindow::closeEvent(QCloseEvent* event)
{
    // Brings back the log window that the constructor's timer hid. It is done here and not in
    // leave(), so that closing the window by its frame restores the log too.
    if (inSearch())
        if (QWidget* log = logWindowFrame()) {
            log->showMaximized();
        }
    QWidget::closeEvent(event);
}

}  // namespace kx
