/*
 * Offers the templates of one group at a time and creates a contest from the chosen one. The first
 * show event runs load(), which reads the groups and lists the first; chooseGroup() later swaps
 * the list through showTemplates(). Mouse and key picks all end in chooseTemplate(), which stores
 * the row in chosen_ and turns "Ok" on. create() then maps that row to a template code, lets
 * ContestCreation work from the template database into Contest.mdb, opens "DGen" and closes this
 * window. Rows of the list widget and of templates_ must stay in step, since chosen_ indexes both.
 */
#include "contest/NewContestWindow.h"

#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/WindowRoutines.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace kx {

namespace {

// Opened anew on each call. Callers make the call inside a try block that catches DbError.
Database templatesDb()
{
    return Database::open(QStringLiteral("Predefinidos.mdb"));
}

// Qt reports the main Enter key as Key_Return and the keypad one as Key_Enter; both count.
bool isEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

}  // namespace

NewContestWindow::NewContestWindow(QWidget* parent)
    : QWidget(parent), today_([] { return QDate::currentDate(); })
{
    setObjectName(QStringLiteral("SelPre"));
    setWindowTitle(QStringLiteral("Concurso nuevo"));
    setAttribute(Qt::WA_DeleteOnClose);

    frame1_ = new QGroupBox(this);
    frame1_->setObjectName(QStringLiteral("Frame1"));
    label1_ = new QLabel(QStringLiteral("Seleccione concurso"), frame1_);
    label1_->setObjectName(QStringLiteral("Label1"));
    dbList1_ = new QListWidget(frame1_);
    dbList1_->setObjectName(QStringLiteral("DBList1"));
    // The filter sees a key before the list does, so the pick is stored by the time the key
    // reaches the window.
    dbList1_->installEventFilter(this);
    label2_ = new QLabel(QStringLiteral("Tipo de concurso"), frame1_);
    label2_->setObjectName(QStringLiteral("Label2"));
    dbCombo1_ = new QComboBox(frame1_);
    dbCombo1_->setObjectName(QStringLiteral("DBCombo1"));
    // The width follows the 24 characters set below instead of the longest group name, which could
    // stretch the window.
    dbCombo1_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    dbCombo1_->setMinimumContentsLength(24);
    label1_->setBuddy(dbList1_);
    label2_->setBuddy(dbCombo1_);
    command3_ = new QPushButton(QStringLiteral("Ok"), this);
    command3_->setObjectName(QStringLiteral("Command3"));
    command3_->setEnabled(false);
    command5_ = new QPushButton(QStringLiteral("Salir"), this);
    command5_->setObjectName(QStringLiteral("Command5"));
    // Enter on either button presses it, as Space does.
    command3_->setAutoDefault(true);
    command5_->setAutoDefault(true);

    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(label2_);
    groupRow->addWidget(dbCombo1_, 1);
    auto* inFrame = new QVBoxLayout(frame1_);
    inFrame->addWidget(label1_);
    inFrame->addWidget(dbList1_, 1);
    inFrame->addLayout(groupRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(command3_);
    buttons->addWidget(command5_);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(frame1_, 1);
    outer->addLayout(buttons);
    resize(480, 440);

    // activated fires only for a choice by the user, so the setCurrentIndex() in load() does not
    // list the first group a second time.
    connect(dbCombo1_, &QComboBox::activated, this, &NewContestWindow::chooseGroup);
    connect(dbList1_, &QListWidget::currentRowChanged, this, &NewContestWindow::chooseTemplate);
    // currentRowChanged stays silent when the clicked row already has the cursor, as the first row
    // does after loading. Without this connection a click there would not turn "Ok" on.
    connect(dbList1_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        chooseTemplate(dbList1_->row(item));
    });
    // The row is chosen first because create() returns at once while "Ok" is off.
    connect(dbList1_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        chooseTemplate(dbList1_->row(item));
        create();
    });
    // Space picks the template under the cursor, as a click does.
    connect(dbList1_, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> picked = dbList1_->selectedItems();
        if (!picked.isEmpty())
            chooseTemplate(dbList1_->row(picked.first()));
    });
    connect(command3_, &QPushButton::clicked, this, &NewContestWindow::create);
    connect(command5_, &QPushButton::clicked, this, [this] { MainWindow::closeChild(this); });
    onEscape(this, [this] { command5_->click(); });
}

bool NewContestWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the template list picks the template under the cursor, then
    // goes on to the window as "Ok".
    if (watched == dbList1_ && event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(event)))
        chooseTemplate(dbList1_->currentRow());
    // The list still gets the key, as this class filters nothing out.
    return QWidget::eventFilter(watched, event);
}

void NewContestWindow::keyPressEvent(QKeyEvent* event)
{
    // Enter that no control took is "Ok".
    if (isEnter(event)) {
        if (command3_->isEnabled())
            command3_->click();
        // Enter is consumed even while "Ok" is off, so it does not travel on to a parent widget.
        return;
    }
    QWidget::keyPressEvent(event);
}

// The range check covers both -1 and an empty list. create() takes the 0 as nothing to create.
int NewContestWindow::chosenTemplate() const
{
    return chosen_ >= 0 && chosen_ < templates_.size() ? templates_.at(chosen_).codi : 0;
}

void NewContestWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The flag is set before load() runs, so a later show, or one that arrives while load() has a
    // message open, does not add the groups twice.
    if (!loaded_) {
        loaded_ = true;
        load();
    }
}

// Switches the main toolbar off for as long as this window is open; closeEvent() switches it on
// again. A database error is reported and leaves the window open with whatever was filled in by
// then.
void NewContestWindow::load()
{
    CentrarForm(this);
    if (MainWindow* menu = MainWindow::instance()) {
        menu->background()->hide();
        menu->mainToolBar()->setEnabled(false);
        menu->closeWindow(QStringLiteral("SelContest"));
        menu->closeWindow(QStringLiteral("BorraContest"));
    }
    try {
        groups_ = templateGroups(templatesDb());
        for (const TemplateGroup& g : groups_)
            dbCombo1_->addItem(g.denominacio, g.codiGrup);
        if (!groups_.isEmpty()) {
            dbCombo1_->setCurrentIndex(0);
            showTemplates(groups_.first().codiGrup, false);
        }
    } catch (const DbError& e) {
        sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
    }
    applyWindowTexts(this);
}

// Replaces the list with the templates of one group. A DbError passes to the caller, and as the
// query comes before anything is cleared, the old list and templates_ then stay as they were.
void NewContestWindow::showTemplates(int group, bool leaveOut99)
{
    templates_ = groupTemplates(templatesDb(), group, leaveOut99);
    // Blocked until the function returns. Otherwise clearing the list or setting its row would
    // reach chooseTemplate() and count as a pick by the user.
    const QSignalBlocker quiet(dbList1_);
    dbList1_->clear();
    for (const TemplateEntry& t : templates_)
        dbList1_->addItem(t.denominacio);
    // The first template is the chosen one until the user picks another. It
    // shows as picked only once "Ok" is on; before, the list's cursor stands
    // on it, for the keys to start from.
    chosen_ = templates_.isEmpty() ? -1 : 0;
    // templateClicked_ is not reset on a change of group: after one pick, "Ok" stays on for later
    // groups and stands for their first template, unless the group is empty.
    command3_->setEnabled(templateClicked_ && !templates_.isEmpty());
    if (chosen_ < 0)
        return;
    if (command3_->isEnabled())
        dbList1_->setCurrentRow(chosen_);
    else
        dbList1_->selectionModel()->setCurrentIndex(dbList1_->model()->index(chosen_, 0), QItemSelectionModel::NoUpdate);
}

void NewContestWindow::chooseGroup(int index)
{
    if (index < 0 || index >= groups_.size())
        return;
    try {
        showTemplates(groups_.at(index).codiGrup, true);
    } catch (const DbError& e) {
        sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
    }
}

// Emptying or leaving the list can give row -1, which keeps the earlier choice.
void NewContestWindow::chooseTemplate(int row)
{
    if (row < 0 || row >= templates_.size())
        return;
    chosen_ = row;
    templateClicked_ = true;
    command3_->setEnabled(true);
}

// Reached from the button and straight from a double click, hence its own check that "Ok" is on.
// The window stays open after a failure, so the user can pick again.
void NewContestWindow::create()
{
    const int codi = chosenTemplate();
    if (!command3_->isEnabled() || codi == 0)
        return;
    // Read once, so the warning and the creation work with the same day even across midnight.
    const QDate today = today_();
    // The warning only informs; the contest is created all the same.
    if (ContestCreation::warnsNoFm(codi, today)) {
        beep();
        say(this, MsgIcon::Information,
            QStringLiteral("¡Atención!\r\rEste año el concurso de la QSL sólo es en SSB/CW. No hay concurso en FM"),
            QStringLiteral("Atenció!\r\rAquest any el concurs de la QSL només és en SSB/CW. No hi ha concurs en FM"),
            QStringLiteral("!!!!!!!"), QStringLiteral("!!!!!!!"));
    }
    CreationResult result;
    try {
        // Lives only inside the try block, so it is gone before either error message appears.
        const BusyCursor busy;
        const ContestCreation creation(Database::open(QStringLiteral("Contest.mdb")), templatesDb());
        result = creation.create(codi, today, readDefaultHolder(ProgramFolder::file(QStringLiteral("Default.txt"))));
    } catch (const DbError& e) {
        say(this, MsgIcon::Critical, QStringLiteral("No se ha podido crear el concurso:\r\r") + e.message(),
            QStringLiteral("No s'ha pogut crear el concurs:\r\r") + e.message(), QStringLiteral("Error"),
            QStringLiteral("Error"));
        return;
    }
    // A refusal comes back as a Spanish and Catalan text in the result, unlike a database failure,
    // which throws.
    if (!result.ok()) {
        say(this, MsgIcon::Exclamation, result.error[0], result.error[1], QStringLiteral("Error"),
            QStringLiteral("Error"));
        return;
    }
    if (MainWindow* menu = MainWindow::instance())
        menu->showWindow(QStringLiteral("DGen"));
    MainWindow::closeChild(this);
}

// Undoes the toolbar lock of load() whichever way the window is closed.
void NewContestWindow::closeEvent(QCloseEvent* event)
{
    if (MainWindow* menu = MainWindow::instance())
        menu->mainToolBar()->setEnabled(true);
    event->accept();
}

// Only a factory is registered; the window itself is built when the factory is called.
void registerNewContestWindow()
{
    MainWindow::registerWindow(QStringLiteral("SelPre"), [] { return new NewContestWindow; });
}

}  // namespace kx
