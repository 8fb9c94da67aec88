/*
 * Builds and runs both selector windows from one class, with `kind_` deciding captions, widths and
 * what the main button does. The constructor makes the widgets, connects them and ends with
 * load(), which fills the list. A selection goes through choose(), which enables the button;
 * button, double click and Enter all go through act(), which opens or deletes. The contest's
 * number travels as data on its list item, and reaches the wizard through the shared program
 * state.
 */
#include "contest/ContestSelectorWindow.h"

#include "contest/WizardWindow.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"
#include "shell/WindowRoutines.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

namespace kx {

ContestSelectorWindow::ContestSelectorWindow(Kind kind, QWidget* parent)
    : QWidget(parent), kind_(kind), nameWidth_(kind == Kind::Open ? 60 : 59)
{
    const bool open = kind == Kind::Open;
    setObjectName(open ? QStringLiteral("SelContest") : QStringLiteral("BorraContest"));
    setWindowTitle(QStringLiteral("Selección de concurso"));
    setAttribute(Qt::WA_DeleteOnClose);
    // These directions make the first click sort names from A to Z and dates newest first. The
    // deletion window starts with empty texts, which lead to the same first results.
    if (open) {
        nameDirection_ = QStringLiteral("D");
        dateDirection_ = QStringLiteral("A");
    }

    auto* g = new QGridLayout(this);
    auto* label1 = new QLabel(open ? QStringLiteral("Seleccione concurso") : QStringLiteral("Seleccione concurso a eliminar"));
    label1->setObjectName(QStringLiteral("Label1"));
    g->addWidget(label1, 0, 0, 1, 2);

    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // In a fixed font one character's width serves for all, so the headings and the list can be
    // sized in characters to match the padded lines.
    const int charWidth = QFontMetrics(fixed).horizontalAdvance('M');
    auto* command1 = new QPushButton(QStringLiteral("Nombre del concurso"));
    command1->setObjectName(QStringLiteral("Command1"));
    auto* command2 = new QPushButton(QStringLiteral("Fecha"));
    command2->setObjectName(QStringLiteral("Command2"));
    if (open) {
        command1->setToolTip(QStringLiteral("\"Click\" para ordenar por nombre"));
        command2->setToolTip(QStringLiteral("\"Click\" para ordenar por fecha"));
    }
    // The buttons are the column headings, as wide as their columns.
    command1->setFixedWidth(charWidth * nameWidth_ + 6);
    command2->setMinimumWidth(charWidth * 9);
    auto* heads = new QHBoxLayout;
    heads->setSpacing(0);
    heads->addWidget(command1);
    heads->addWidget(command2, 1);
    g->addLayout(heads, 1, 0, 1, 2);

    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("List1"));
    list_->setFont(fixed);
    // Lets eventFilter() see Enter before the list does.
    list_->installEventFilter(this);
    list_->setMinimumWidth(charWidth * (nameWidth_ + 9) + 30);
    list_->setMinimumHeight(QFontMetrics(fixed).height() * 14);
    g->addWidget(list_, 2, 0, 1, 2);

    command3_ = new QPushButton(open ? QStringLiteral("Ok") : QStringLiteral("Borrar"));
    command3_->setObjectName(QStringLiteral("Command3"));
    // Stays off until choose() finds a selected row; fill() turns it off again.
    command3_->setEnabled(false);
    auto* command5 = new QPushButton(QStringLiteral("Salir"));
    command5->setObjectName(QStringLiteral("Command5"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(command3_);
    buttons->addWidget(command5);
    g->addLayout(buttons, 3, 0, 1, 2);

    connect(command1, &QPushButton::clicked, this, [this] { fill(clickSortByName(nameDirection_), true); });
    connect(command2, &QPushButton::clicked, this, [this] { fill(clickSortByDate(dateDirection_), true); });
    // A row is chosen by a click, by the arrow keys or by Space.
    connect(list_, &QListWidget::itemSelectionChanged, this, &ContestSelectorWindow::choose);
    connect(list_, &QListWidget::itemDoubleClicked, this, &ContestSelectorWindow::act);
    connect(command3_, &QPushButton::clicked, this, &ContestSelectorWindow::act);
    connect(command5, &QPushButton::clicked, this, [this] { MainWindow::closeChild(this); });
    // Escape presses "Salir", so both ways out run the same code.
    onEscape(this, [command5] { command5->click(); });
    // Comes after the widgets are made, because it fills list_, sets command3_ and hands the whole
    // form to the caption routines.
    load();
    opensOnList(list_);
}

ContestSelectorWindow::~ContestSelectorWindow() = default;

void ContestSelectorWindow::load()
{
    // The toolbar is turned off for the opening window alone, and closeEvent() turns it on under
    // the same condition; the two must stay paired.
    if (kind_ == Kind::Open) {
        enableMainToolbar(false);
        if (MainWindow* m = MainWindow::instance()) {
            m->closeWindow(QStringLiteral("BorraContest"));
            m->closeWindow(QStringLiteral("SelPre"));
        }
    }
    OmplirList();
    const ProgramState& s = state();
    if (s.GravarRetols)
        RegistrarRetols(this);
    // Language 0 keeps the Spanish captions set in the constructor.
    if (s.Idioma != 0)
        TraduirFormulari(this);
}

void ContestSelectorWindow::OmplirList()
{
    fill(ContestOrder::NewestFirst, false);
}

void ContestSelectorWindow::fill(ContestOrder order, bool keepWhenEmpty)
{
    // The query runs again on each fill, so a sort click also brings in contests added or removed
    // since the last one.
    const QList<ContestEntry> entries = listContests(Database::open(QStringLiteral("Contest.mdb")), order);
    // A sort click that finds no contests leaves the old rows and the selection standing; the
    // first fill passes false.
    if (entries.isEmpty() && keepWhenEmpty)
        return;
    list_->clear();
    // Clearing the list drops the selection, so the button must not stay enabled without a chosen
    // row.
    command3_->setEnabled(false);
    for (const ContestEntry& e : entries) {
        // Given the list as parent, the item adds itself to it and is owned by it. The number is
        // stored with it because the visible name may be cut or shared by two contests.
        auto* item = new QListWidgetItem(contestLine(e, nameWidth_), list_);
        item->setData(Qt::UserRole, e.numContest);
    }
}

QListWidgetItem* ContestSelectorWindow::chosen() const
{
    // Gives null when nothing is selected or the row's text is empty; callers must test for it
    // before using the item.
    const QList<QListWidgetItem*> items = list_->selectedItems();
    return items.isEmpty() || items.first()->text().isEmpty() ? nullptr : items.first();
}

void ContestSelectorWindow::choose()
{
    command3_->setEnabled(chosen() != nullptr);
}

void ContestSelectorWindow::act()
{
    // Enter can arrive with no row selected. This test is also what allows openChosen() and
    // deleteChosen() to use chosen() without one of their own.
    if (!chosen())
        return;
    if (kind_ == Kind::Open)
        openChosen();
    else
        deleteChosen();
}

void ContestSelectorWindow::openChosen()
{
    ProgramState& s = state();
    s.ModeConcurs = QStringLiteral("MODIF");
    // Read before closeChild(), because the window has WA_DeleteOnClose and its list goes with it.
    // Mode and number are both set before the wizard opens.
    s.ConcursActual = chosen()->data(Qt::UserRole).toInt();
    MainWindow::closeChild(this);
    openWizard();
}

void ContestSelectorWindow::deleteChosen()
{
    const QListWidgetItem* item = chosen();
    const QString name = deletionName(item->text());
    // Any answer that makes ask() return false ends here, with the database and the program state
    // untouched.
    if (!ask(this, QStringLiteral("¿ Seguro de borrar el concurso '") + name + QStringLiteral("' ?"),
             QStringLiteral("Segur d'esborrar el concurs '") + name + QStringLiteral("' ?"),
             QStringLiteral("¿Borrar concurso?"), QStringLiteral("Esborrar concurs?"), MsgAnswer::No))
        return;
    ProgramState& s = state();
    s.ConcursActual = item->data(Qt::UserRole).toInt();
    // Gone meanwhile (another station shares the database): nothing to say.
    if (!deleteContest(Database::open(QStringLiteral("Contest.mdb")), s.ConcursActual))
        return;
    say(this, MsgIcon::Information, QStringLiteral("Se ha borrado el concurso '") + name + QStringLiteral("'."),
        QStringLiteral("S'ha esborrat el concurs '") + name + QStringLiteral("'."), QStringLiteral("Concurso borrado"),
        QStringLiteral("Concurso esborrat"));
    MainWindow::closeChild(this);
}

void ContestSelectorWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Centred on the first showing only, so a window that was moved, hidden and shown again is not
    // centred anew.
    if (!centred_)
        centreWhenShown(this);
    centred_ = true;
}

void ContestSelectorWindow::closeEvent(QCloseEvent* event)
{
    if (kind_ == Kind::Open)
        enableMainToolbar(true);
    event->accept();
}

bool ContestSelectorWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Enter opens in the selector; in the deletion window it deletes nothing.
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (kind_ == Kind::Open)
                act();
            // The key counts as handled in both windows, so it never reaches the list's own
            // handling.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Registers functions that make the windows, not the windows themselves: a selector deletes itself
// on closing, so a later opening needs a new one. The two selector names equal the object names
// set in the constructor.
void registerContestWindows()
{
    MainWindow::registerWindow(QStringLiteral("SelContest"),
                               [] { return new ContestSelectorWindow(ContestSelectorWindow::Kind::Open); });
    MainWindow::registerWindow(QStringLiteral("BorraContest"),
                               [] { return new ContestSelectorWindow(ContestSelectorWindow::Kind::Delete); });
    MainWindow::registerWindow(QStringLiteral("DGen"), []() -> QWidget* { return makeWizard(); });
}

}  // namespace kx
