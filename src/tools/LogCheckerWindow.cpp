/*
 * Builds two windows: one picks a contest, the other runs the log checker on one of its lists and
 * shows the verdicts. The choice travels through the shared program state: take() stores the
 * contest there before opening the checker, whose load() reads it and offers the active lists. A
 * check runs on the window's own thread inside CorregirLLista, which lets events through between
 * QSOs; corregint_ therefore guards the slots that could change the rows under it. Moving the
 * grid's cursor fills in the steps and the other locators through MostrarCriteris, except during a
 * check.
 */
#include "tools/LogCheckerWindow.h"

#include "contest/WizardWindow.h"
#include "shell/Callsigns.h"
#include "shell/Formats.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/WindowRoutines.h"
#include "tools/DesignedSize.h"
#include "tools/LogChecker.h"
#include "tools/RecordTable.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QStyle>
#include <QTableView>
#include <QTimer>

namespace kx {

const QString LogCheckerWindow::Name = QStringLiteral("Corrector");
const QString CheckerChooserWindow::Name = QStringLiteral("SelCorrector");

namespace {

// Sizes below are divided as integers, dropping the remainder: 14500 / 15 gives 966 pixels and
// 8500 / 15 gives 566.
constexpr int kTwipsPerPixel = 15;

const QString kActiveLists = QStringLiteral(
    "SELECT [ID LLISTA], [TITOL DE LA LLISTA] FROM [Llistes] WHERE [NUM CONTEST] = ? AND [ACTIVA] <> 0 "
    "ORDER BY [ID LLISTA]");

QString byLanguage(const QString& es, const QString& ca)
{
    return state().Idioma == 1 ? ca : es;
}

QString dateCell(const QVariant& v)
{
    return formatDate(dateFromDb(v));
}

QString timeCell(const QVariant& v)
{
    return formatTime(timeFromDb(v));
}

QString pointsCell(const QVariant& v)
{
    return formatNumber(v.toDouble(), u"#,##0");
}

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    return l;
}

// Makes a read-only grid that selects one whole row at a time. setModel runs here, before callers
// connect to selectionModel(), because setting a model gives the view a new selection model and a
// connection to the old one would hear nothing.
QTableView* grid(QWidget* parent, const char* name, RecordTable* model)
{
    auto* g = new QTableView(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setModel(model);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 4);
    tabLeavesGrid(g);
    return g;
}

}  // namespace

// ---------------------------------------------------------------------------

LogCheckerWindow::LogCheckerWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Corrector / detector de posibles errores"));
    build();
    load();
}

void LogCheckerWindow::build()
{
    auto* g = new QGridLayout(this);

    g->addWidget(label(this, "Label4", QStringLiteral("Seleccione lista a corregir / detectar posibles errores")), 0, 0);
    dbCombo1_ = new QComboBox(this);
    dbCombo1_->setObjectName(QStringLiteral("DBCombo1"));
    g->addWidget(dbCombo1_, 1, 0);

    g->addWidget(label(this, "Label1", QStringLiteral("Mostrar...")), 0, 1);
    auto* picture2 = new QWidget(this);
    picture2->setObjectName(QStringLiteral("Picture2"));
    auto* filters = new QHBoxLayout(picture2);
    filters->setContentsMargins(0, 0, 0, 0);
    const char* const names[] = {"Option1", "Option2", "Option3"};
    const QString captions[] = {QStringLiteral("Todos los QSOs"), QStringLiteral("QSOs correctos"),
                                QStringLiteral("QSOs \"sospechosos\"")};
    // Position decides the meaning: 0 shows all QSOs, 1 the correct ones and 2 the suspect ones,
    // which the connections below turn into marks -1, 1 and 0.
    for (int i = 0; i < 3; ++i) {
        option_[i] = new QRadioButton(captions[i], picture2);
        option_[i]->setObjectName(QString::fromLatin1(names[i]));
        filters->addWidget(option_[i]);
    }
    option_[0]->setChecked(true);
    g->addWidget(picture2, 1, 1);

    using C = RecordTable::Column;
    // The order matters beyond display: `widest` below is read by the same positions, and
    // CorregirLLista falls back to column 3, the callsign. MostrarCriteris looks values up by
    // field name instead, so the names must stay as they are.
    qsos_ = new RecordTable({C{QStringLiteral("ID"), QStringLiteral("ID"), {}, true},
                             C{QStringLiteral("DATA"), QStringLiteral("Fecha"), dateCell},
                             C{QStringLiteral("HORA"), QStringLiteral("Hora"), timeCell},
                             C{QStringLiteral("INDICATIU"), QStringLiteral("Indicativo")},
                             C{QStringLiteral("RST ENVIAT"), QStringLiteral("RST env.")},
                             C{QStringLiteral("CONTROL ENVIAT"), QStringLiteral("Control env.")},
                             C{QStringLiteral("RST REBUT"), QStringLiteral("RST rec.")},
                             C{QStringLiteral("CONTROL REBUT"), QStringLiteral("Control rec.")},
                             C{QStringLiteral("MODE"), QStringLiteral("Modo")},
                             C{QStringLiteral("QTH LOCATOR"), QStringLiteral("QTH locator")},
                             C{QStringLiteral("QRB"), QStringLiteral("QRB"), {}, true},
                             C{QStringLiteral("PUNTS"), QStringLiteral("Puntos"), pointsCell, true}},
                            this);
    dbGrid1_ = grid(this, "DBGrid1", qsos_);
    // Columns as wide as their caption or their longest usual value, whichever is wider.
    const char* const widest[] = {"000000", "00/00/00", "00:00", "EA3XXX/P", "599", "000000",
                                  "599",    "000000",   "SSB",   "JN11XX",   "0000", "00,000"};
    // Needs one sample per column, now twelve of each; a column added without its sample would
    // read past the end of the array. The 16 pixels are added to whichever text is wider.
    for (int c = 0; c < qsos_->columnCount(); ++c) {
        const QFontMetrics fm = dbGrid1_->fontMetrics();
        const int caption = dbGrid1_->horizontalHeader()->fontMetrics().horizontalAdvance(
            qsos_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        dbGrid1_->setColumnWidth(c, qMax(caption, fm.horizontalAdvance(QString::fromLatin1(widest[c]))) + 16);
    }
    g->addWidget(dbGrid1_, 2, 0, 1, 2);
    g->setRowStretch(2, 3);

    label6_ = label(this, "Label6", QStringLiteral("Criterios seguidos para la verificación del QSO con ..."));
    g->addWidget(label6_, 3, 0, 1, 2);
    steps_ = new RecordTable({C{QStringLiteral("Proces"), QStringLiteral("Proceso")},
                              C{QStringLiteral("Resultat"), QStringLiteral("Resultado")},
                              C{QStringLiteral("Conclusio"), QStringLiteral("Conclusión")}},
                             this);
    dbGrid2_ = grid(this, "DBGrid2", steps_);
    outlinedWhileFocused(dbGrid2_);
    dbGrid2_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // A step's texts are sentences: a long one goes on under itself.
    dbGrid2_->setWordWrap(true);
    // Replaces the fixed row height that grid() sets, which would cut off wrapped lines.
    dbGrid2_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    g->addWidget(dbGrid2_, 4, 0, 1, 2);
    g->setRowStretch(4, 2);

    auto* picture3 = new QWidget(this);
    picture3->setObjectName(QStringLiteral("Picture3"));
    auto* info = new QVBoxLayout(picture3);
    info->setContentsMargins(0, 0, 0, 0);
    label8_ = label(picture3, "Label8", QStringLiteral("Información complementaria sobre XQ9KZV"));
    label9_ = label(picture3, "Label9", QString());
    info->addWidget(label8_);
    info->addWidget(label9_);
    g->addWidget(picture3, 5, 0, 1, 2);

    label3_ = label(this, "Label3", QString());
    g->addWidget(label3_, 6, 0, 1, 2);
    g->addWidget(label(this, "Label7",
                       QStringLiteral("(*) Los errores que decida corregir deberá hacerlo en la pantalla habitual del "
                                      "log de QSOs")),
                 7, 0, 1, 2);
    g->addWidget(label(this, "Label2",
                       QStringLiteral("El corrector / detector de posibles errores se basa en datos estadísticos de "
                                      "todos los QSOs que tenga introducidos en su Kestrelog. Por ello, cuántos más "
                                      "concursos tenga introducidos en su Kestrelog, más fiable será este proceso")),
                 8, 0, 1, 2);
    auto* line1 = new QFrame(this);
    line1->setObjectName(QStringLiteral("Line1"));
    line1->setFrameShape(QFrame::HLine);
    line1->setFrameShadow(QFrame::Sunken);
    g->addWidget(line1, 9, 0, 1, 2);
    auto* image1 = new QLabel(this);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setPixmap(QIcon::fromTheme(QStringLiteral("edit-find"), style()->standardIcon(QStyle::SP_FileDialogContentsView))
                          .pixmap(32, 32));
    g->addWidget(image1, 10, 0, Qt::AlignLeft);
    auto* command5 = new QPushButton(QStringLiteral("Salir"), this);
    command5->setObjectName(QStringLiteral("Command5"));
    g->addWidget(command5, 10, 1, Qt::AlignRight);

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setSingleShot(true);
    timer1_->setInterval(500);
    connect(timer1_, &QTimer::timeout, this, &LogCheckerWindow::CorregirLLista);

    // activated comes only from the user's own choice, not from setCurrentIndex, so load() and
    // pickList can move the combo box without starting a check.
    connect(dbCombo1_, &QComboBox::activated, this, &LogCheckerWindow::pickList);
    // clicked is not emitted by setChecked, so code that puts the choice back to the first button
    // does not reload the grid through these connections.
    connect(option_[0], &QRadioButton::clicked, this, [this] { showFilter(-1, false); });
    connect(option_[1], &QRadioButton::clicked, this, [this] { showFilter(1, true); });
    connect(option_[2], &QRadioButton::clicked, this, [this] { showFilter(0, true); });
    connect(dbGrid1_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &LogCheckerWindow::MostrarCriteris);
    connect(command5, &QPushButton::clicked, this, [this] { MainWindow::closeChild(this); });
    onEscape(this, [command5] { command5->click(); });
}

// Opens both files, offers the contest's active lists and shows the first one with the results of
// the last check, leaving the new check to the timer.
void LogCheckerWindow::load()
{
    ProgramState& s = state();
    try {
        contest_ = Database::open(QStringLiteral("Contest.mdb"));
        extres_ = Database::open(QStringLiteral("Extres.mdb"));
        order_ = checkerOrder(contest_, s.ConcursActual);
        const QList<QSqlRecord> lists = contest_.select(kActiveLists, {s.ConcursActual});
        if (lists.isEmpty()) {
            say(this, MsgIcon::Exclamation, QStringLiteral("Este concurso no tiene ninguna lista introducida"),
                QStringLiteral("Aquest concurs no té cap llista introduïda"), QStringLiteral("Error"),
                QStringLiteral("Error"));
            return;
        }
        for (const QSqlRecord& r : lists)
            dbCombo1_->addItem(r.value(1).toString(), r.value(0).toInt());
        timer1_->start();
        // showFilter takes the list from the program state, so this must be set before the grid is
        // filled.
        s.LlistaActual = lists.first().value(0).toInt();
        dbCombo1_->setCurrentIndex(0);
        listShown_ = 0;
        applyWindowTexts(this);
        showFilter(-1, false);
        showFirstQso();
    } catch (const DbError& e) {
        report(e);
    }
}

void LogCheckerWindow::report(const DbError& e)
{
    sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
}

void LogCheckerWindow::pickList(int index)
{
    // A check runs to its end; the list it checks stays chosen meanwhile.
    if (corregint_) {
        // The combo box has already changed by the time this slot runs, so it is put back to the
        // last accepted index.
        dbCombo1_->setCurrentIndex(listShown_);
        return;
    }
    listShown_ = index;
    state().LlistaActual = dbCombo1_->itemData(index).toInt();
    option_[0]->setChecked(true);
    showFilter(-1, false);
    CorregirLLista();
}

// `marca` goes straight to checkerQsos: -1 for all, 1 for correct, 0 for suspect. If the query
// fails, the exception comes before setRows and the rows on show stay.
void LogCheckerWindow::showFilter(int marca, bool focusGrid)
{
    if (corregint_) {
        // The check needs every QSO of the list in the grid.
        option_[0]->setChecked(true);
        return;
    }
    try {
        qsos_->setRows(checkerQsos(contest_, state().LlistaActual, order_, marca));
    } catch (const DbError& e) {
        report(e);
    }
    if (focusGrid)
        dbGrid1_->setFocus();
}

// Shows the stored steps of the QSO under the cursor and, looked up afresh, the other locators of
// its callsign. Does nothing during a check, when CorregirLLista moves the cursor and each move
// would cost two queries.
void LogCheckerWindow::MostrarCriteris()
{
    const int row = dbGrid1_->currentIndex().row();
    if (corregint_ || qsos_->rowCount() == 0 || row < 0)
        return;
    // The row is already current, so selecting it does not emit currentRowChanged again and this
    // slot is not re-entered.
    dbGrid1_->selectRow(row);
    const QString indicatiu = qsos_->value(row, QStringLiteral("INDICATIU")).toString();
    const qint64 id = qsos_->value(row, QStringLiteral("ID")).toLongLong();
    label6_->setText(byLanguage(QStringLiteral("Criterios seguidos para verificar el QSO con "),
                                QStringLiteral("Criteris seguits per verificar el QSO amb "))
                     + indicatiu);
    try {
        steps_->setRows(extres_.select(
            QStringLiteral("SELECT * FROM [Corrector] WHERE [IDQSO] = ? ORDER BY rowid"), {id}));
        // otherLocators compares with the cleaned callsign column, so the callsign as shown in the
        // grid has to be cleaned first.
        const QString net = IndicatiuNet(indicatiu, true);
        label8_->setText(byLanguage(QStringLiteral(" Información complementaria de "),
                                    QStringLiteral(" Informació complementària de "))
                         + net);
        label9_->setText(otherLocatorsLine(net, otherLocators(contest_, net, id)));
    } catch (const DbError& e) {
        report(e);
    }
}

void LogCheckerWindow::showFirstQso(int column)
{
    // The criteria and the other locators are those of the QSO under the
    // cursor, never the steps of a whole check.
    if (qsos_->rowCount() == 0)
        return;
    // currentRowChanged fires only when the row really changes. If the cursor is already on row 0,
    // as after checking a single QSO, MostrarCriteris must be called by hand; with no current
    // index, row() is -1 and the signal does it.
    const bool sameRow = dbGrid1_->currentIndex().row() == 0;
    dbGrid1_->setCurrentIndex(qsos_->index(0, column));
    if (sameRow)
        MostrarCriteris();
}

// Loads every QSO of the list into the grid, hands the same rows to LogChecker, then shows the
// first QSO with its fresh steps. Both the timer and pickList start it, and processEvents below
// could let either in again, hence the guard on entry.
void LogCheckerWindow::CorregirLLista()
{
    if (corregint_)
        return;
    // Picking a list before the half second is up starts a check here directly; the pending one
    // would otherwise follow and repeat it.
    timer1_->stop();
    corregint_ = true;
    stop_ = false;
    dbGrid2_->hide();
    option_[0]->setChecked(true);
    try {
        qsos_->setRows(checkerQsos(contest_, state().LlistaActual, order_));
    } catch (const DbError& e) {
        corregint_ = false;
        report(e);
        return;
    }
    if (qsos_->rowCount() == 0) {
        corregint_ = false;
        return;
    }
    label3_->setText(byLanguage(QStringLiteral("Buscando posibles errores..."),
                                QStringLiteral("Buscant possibles errades...")));
    label3_->repaint();

    // Built from the grid's own rows, in their order, so the index the checker reports is also the
    // row to move to.
    QList<CheckedQso> list;
    for (const QSqlRecord& r : qsos_->rows())
        list.append({r.value(QStringLiteral("ID")).toLongLong(), r.value(QStringLiteral("INDICATIU NET")).toString(),
                     r.value(QStringLiteral("QTH LOCATOR")).toString()});
    const int column = dbGrid1_->currentIndex().isValid() ? dbGrid1_->currentIndex().column() : 3;
    // The grid follows the QSO in hand as fast as the eye does; moving it
    // for every QSO would cost more than the check itself.
    QElapsedTimer shown;
    try {
        LogChecker(contest_, extres_, state().Idioma)
            .checkList(state().LlistaActual, list, [this, column, &shown](int index, const CheckedQso&) {
                // Events handled here may set stop_ through closeEvent, which is why it is tested
                // right after. Without this call the window could not react to the user until the
                // check ended. Returning false ends the look-ups, but checkList still writes what
                // was judged.
                QApplication::processEvents();
                if (stop_)
                    return false;
                // The timer is invalid until first started, so the first QSO is always shown;
                // after that the cursor moves at most once every 40 ms and skips the QSOs in
                // between.
                if (!shown.isValid() || shown.elapsed() >= 40) {
                    dbGrid1_->setCurrentIndex(qsos_->index(index, column));
                    label9_->clear();
                    shown.start();
                }
                return true;
            });
    } catch (const DbError& e) {
        report(e);
    }
    label3_->clear();
    label3_->repaint();
    // Must be cleared before showFirstQso, because MostrarCriteris returns at once while it is
    // set; closeEvent would also go on refusing the close asked for below.
    corregint_ = false;
    showFirstQso(column);
    dbGrid2_->show();
    dbGrid1_->setFocus();
    // Posted to the event loop rather than called, so the close begins only after this function
    // has returned and no longer uses the window.
    if (closeAfterCheck_)
        QTimer::singleShot(0, this, [this] { MainWindow::closeChild(this); });
}

void LogCheckerWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!centred_)
        openAtDesignedSize(this, QSize(14500 / kTwipsPerPixel, 8500 / kTwipsPerPixel));
    centred_ = true;
}

void LogCheckerWindow::closeEvent(QCloseEvent* event)
{
    // Closed while checking: the check stops after the QSO in hand, and the
    // window closes once it has written what it judged.
    if (corregint_) {
        stop_ = true;
        closeAfterCheck_ = true;
        event->ignore();
        return;
    }
    // A check falling due now would start in a window about to be deleted.
    timer1_->stop();
    event->accept();
}

// ---------------------------------------------------------------------------

CheckerChooserWindow::CheckerChooserWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    const QString caption = QStringLiteral("Seleccione concurso a corregir / detectar posibles errores");
    setWindowTitle(caption);
    if (MainWindow* m = MainWindow::instance()) {
        m->background()->hide();
        m->closeWindow(QStringLiteral("SelPre"));
        m->closeWindow(QStringLiteral("BorraContest"));
    }
    // Stays off for as long as this window is open; closeEvent turns it on again.
    enableMainToolbar(false);

    auto* g = new QGridLayout(this);
    auto* label1 = new QLabel(caption, this);
    label1->setObjectName(QStringLiteral("Label1"));
    g->addWidget(label1, 0, 0);

    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // In a fixed-pitch font one letter's width serves for all, so widths can be counted in
    // characters. The 60 for the name heading is the same number that fill() passes to
    // contestLine; change them together.
    const int charWidth = QFontMetrics(fixed).horizontalAdvance('M');
    auto* command1 = new QPushButton(QStringLiteral("Nombre del concurso"), this);
    command1->setObjectName(QStringLiteral("Command1"));
    command1->setToolTip(QStringLiteral("\"Click\" para ordenar por nombre"));
    command1->setFixedWidth(charWidth * 60 + 6);
    auto* command2 = new QPushButton(QStringLiteral("Fecha"), this);
    command2->setObjectName(QStringLiteral("Command2"));
    command2->setToolTip(QStringLiteral("\"Click\" para ordenar por fecha"));
    auto* heads = new QHBoxLayout;
    heads->setSpacing(0);
    heads->addWidget(command1);
    heads->addWidget(command2, 1);
    g->addLayout(heads, 1, 0);

    list1_ = new QListWidget(this);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->setFont(fixed);
    list1_->setSelectionMode(QAbstractItemView::SingleSelection);
    list1_->setMinimumWidth(charWidth * 69 + 30);
    list1_->installEventFilter(this);
    g->addWidget(list1_, 2, 0);

    command3_ = new QPushButton(QStringLiteral("Ok"), this);
    command3_->setObjectName(QStringLiteral("Command3"));
    command3_->setEnabled(false);
    auto* command5 = new QPushButton(QStringLiteral("Salir"), this);
    command5->setObjectName(QStringLiteral("Command5"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(command3_);
    buttons->addWidget(command5);
    g->addLayout(buttons, 3, 0);

    // The list already has entries when a heading is clicked, so both connections ask fill() to
    // clear it; the first filling below has nothing to clear.
    connect(command1, &QPushButton::clicked, this, [this] { fill(clickSortByName(nameDirection_), true); });
    connect(command2, &QPushButton::clicked, this, [this] { fill(clickSortByDate(dateDirection_), true); });
    connect(list1_, &QListWidget::itemSelectionChanged, this,
            [this] { command3_->setEnabled(!list1_->selectedItems().isEmpty()); });
    connect(list1_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (item && !item->text().isEmpty())
            take();
    });
    connect(command3_, &QPushButton::clicked, this, &CheckerChooserWindow::take);
    connect(command5, &QPushButton::clicked, this, [this] { MainWindow::closeChild(this); });
    onEscape(this, [command5] { command5->click(); });

    fill(ContestOrder::NewestFirst, false);
    applyWindowTexts(this);
    opensOnList(list1_);
}

// Reads the contests again on every call. Clearing waits until the query has succeeded with at
// least one entry, so a failed reload leaves the old list on show.
void CheckerChooserWindow::fill(ContestOrder order, bool clearFirst)
{
    QList<ContestEntry> entries;
    try {
        entries = listContests(Database::open(QStringLiteral("Contest.mdb")), order);
    } catch (const DbError& e) {
        sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
        return;
    }
    if (entries.isEmpty())
        return;
    if (clearFirst)
        list1_->clear();
    for (const ContestEntry& e : entries) {
        auto* item = new QListWidgetItem(contestLine(e, 60), list1_);
        // take() reads the contest number from here, so it never has to parse the line's text.
        item->setData(Qt::UserRole, e.numContest);
    }
    // Leaves no row chosen, so the user has to pick one before Ok or Return does anything.
    list1_->setCurrentRow(-1);
    list1_->clearSelection();
}

void CheckerChooserWindow::take()
{
    const QList<QListWidgetItem*> chosen = list1_->selectedItems();
    if (chosen.isEmpty())
        return;
    // The order matters: the selection is read while the list still exists, and the number is
    // stored before the checker opens, since its constructor loads the lists of ConcursActual.
    state().ConcursActual = chosen.first()->data(Qt::UserRole).toInt();
    MainWindow::closeChild(this);
    showNamedWindow(LogCheckerWindow::Name);
}

void CheckerChooserWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!centred_)
        openAtDesignedSize(this, QSize(10710 / kTwipsPerPixel, 6105 / kTwipsPerPixel));
    centred_ = true;
}

void CheckerChooserWindow::closeEvent(QCloseEvent* event)
{
    // The background picture stays hidden, as after the other tools.
    enableMainToolbar(true);
    event->accept();
}

bool CheckerChooserWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list1_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both keys are swallowed even when nothing is selected. The isSelected test is needed
        // because a row can be current without being selected.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const QListWidgetItem* item = list1_->currentItem();
            if (item && item->isSelected() && !item->text().isEmpty())
                take();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Gives the main window a factory for each name, so a window is built only when its factory is
// called; take() opens the checker by the same name.
void registerLogCheckerWindows()
{
    MainWindow::registerWindow(CheckerChooserWindow::Name, [] { return new CheckerChooserWindow; });
    MainWindow::registerWindow(LogCheckerWindow::Name, [] { return new LogCheckerWindow; });
}

}  // namespace kx
