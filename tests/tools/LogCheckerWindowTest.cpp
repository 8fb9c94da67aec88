/*
 * Drives the contest chooser and the log checker window inside a real main window, over
 * Contest.mdb and Extres.mdb in a program folder made for the test. The fixture stores an earlier
 * contest for the checker to compare with. A test adds its own contest, makes it the current one
 * through state(), opens the window by name and waits for the check that starts by itself. What is
 * then compared is the marks kept in Contest.mdb, the steps kept in Extres.mdb and what the
 * widgets show. Waiting has to cover both the stored steps and the end of the check, because
 * opening returns before either.
 */
#include "tools/LogCheckerWindow.h"

#include "schema/ProgramFolder.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "support/ContestBuilder.h"
#include "support/Controls.h"
#include "support/OtherMachines.h"
#include "support/TempFolder.h"
#include "support/WindowCheck.h"
#include "tools/LogChecker.h"
#include "tools/UserInput.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QSqlDriver>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kx;
using namespace kx::test;
using kx::test::ContestBuilder;
using kx::test::List;
using kx::test::Part;
using kx::test::Qso;

namespace {

class LogCheckerWindowTest : public ::testing::Test {
protected:
    // Declared first, so the folder exists before the databases below are opened by bare file
    // name, and is destroyed after them.
    test::ProgramFolderFixture folder;
    // Keeps the messages in shown, where tests count and read them.
    RecordingMessageSink messages;
    MainWindow main;
    Database contest = Database::open(QStringLiteral("Contest.mdb"));
    Database extres = Database::open(QStringLiteral("Extres.mdb"));

    LogCheckerWindowTest()
    {
        // state() lives outside the fixture, so what an earlier test left in it is overwritten
        // before the window is built.
        state().Idioma = 0;
        state().LlistaActual = 0;
        registerLogCheckerWindows();
        main.resize(1400, 1000);
        main.show();
        // Earlier contests: EA3AAA worked at two locators, F6KOB at one.
        ContestBuilder past;
        // The oldest date of all the contests here, which puts it last when the chooser sorts
        // newest first.
        past.set(QStringLiteral("DENOMINACIO"), QStringLiteral("Pasado")).part(Part(1).from("2020-07-04", "14:00:00"));
        const int p = past.list();
        // Three QSOs at one locator against one at the other, so the counts beside the two
        // locators differ and their order can be tested.
        for (int i = 0; i < 3; ++i)
            past.qso(p, Qso().call("EA3AAA").locator("JN11CK"));
        past.qso(p, Qso().call("EA3AAA").locator("JN01AA"));
        // The one known locator of F6KOB. Tests log it at JN18DQ instead to get a doubtful QSO.
        past.qso(p, Qso().call("F6KOB").locator("JN19DQ"));
    }

    QWidget* open(const QString& name) { return main.showWindow(name); }
    static QStringList calls(const QTableView* grid)
    {
        // Reads the callsign column in the order of the model's rows, so both the sorting and the
        // filter in force show up in the result.
        QStringList out;
        const QAbstractItemModel* m = grid->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 3).data().toString();
        return out;
    }
    // The rows of the last check belong to QSOs of the list.
    bool checked(int idLlista) const
    {
        // The step gives only the QSO's id and the list is known in the other database, hence one
        // query for each step. One match is enough. With no steps stored the answer is false.
        for (const CheckerStep& step : LogChecker::steps(extres))
            if (contest.scalar(QStringLiteral("SELECT [ID LLISTA] FROM [QSO] WHERE [ID] = ?"), {step.idQso}).toInt()
                == idLlista)
                return true;
        return false;
    }
    qint64 marca(qint64 id) const
    {
        // 1 is a QSO the check found right and 0 a doubtful one. A null also reads as 0, so 0
        // alone does not prove that the QSO was checked.
        return contest.scalar(QStringLiteral("SELECT [Marca] FROM [QSO] WHERE [ID] = ?"), {id}).toLongLong();
    }
};

// The chooser hides the background picture; it stays hidden once the
// operator leaves it, by "Salir" or through the checker, as after the other
// tools.
TEST_F(LogCheckerWindowTest, TheBackgroundPictureStaysHiddenOnceTheCheckerIsLeft)
{
    // The picture is written before startUp so that the background is there to be hidden. The
    // assertion on its visibility guards that premise.
    QImage picture(584, 349, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(ProgramFolder::file(QStringLiteral("KXFondo.jpg")), "JPG"));
    main.startUp();
    registerLogCheckerWindows();
    ASSERT_TRUE(main.background()->isVisible());
    for (const bool checked : {false, true}) {
        SCOPED_TRACE(checked ? "through the checker" : "Salir");
        QWidget* chooser = open(QStringLiteral("SelCorrector"));
        ASSERT_NE(chooser, nullptr);
        EXPECT_FALSE(main.background()->isVisible());
        if (checked) {
            // The fixture's contest is the only one, so row 0 is it. The row has to be chosen
            // before the click, because Command3 is disabled without a choice.
            clickRow(child<QListWidget>(chooser, "List1"), 0);
            clickAt(child<QPushButton>(chooser, "Command3"));
            settle();
            ASSERT_NE(main.openWindow(QStringLiteral("Corrector")), nullptr);
            main.closeWindow(QStringLiteral("Corrector"));
        } else {
            clickAt(child<QPushButton>(chooser, "Command5"));
        }
        settle();
        EXPECT_EQ(main.openWindow(QStringLiteral("SelCorrector")), nullptr);
        EXPECT_FALSE(main.background()->isVisible());
        // Shown again by hand, or the second round would start with the picture already hidden and
        // prove nothing.
        main.background()->show();
    }
}

TEST_F(LogCheckerWindowTest, TheChooserListsContestsAndOpensTheCheckerOnTheOneTaken)
{
    ContestBuilder older;
    // Names and dates are picked so that the orders differ: by date Pasado, Alfa, Bravo and by
    // name Alfa, Bravo, Pasado. Each of the two orders and its reverse is then a distinct
    // sequence.
    older.set(QStringLiteral("DENOMINACIO"), QStringLiteral("Alfa")).part(Part(1).from("2024-05-04", "14:00:00"));
    // The contest has a list, but an inactive one, which is what brings the error message at the
    // end of the test.
    older.list(List().active(false));
    ContestBuilder newer;
    newer.set(QStringLiteral("DENOMINACIO"), QStringLiteral("Bravo")).part(Part(1).from("2025-09-06", "14:00:00"));
    newer.list();

    MainWindow::button(main.mainToolBar(), QStringLiteral("CORRECT"))->trigger();
    QWidget* chooser = main.openWindow(QStringLiteral("SelCorrector"));
    ASSERT_NE(chooser, nullptr);
    EXPECT_FALSE(main.mainToolBar()->isEnabled());
    EXPECT_FALSE(main.background()->isVisible());
    auto* list = child<QListWidget>(chooser, "List1");
    auto* ok = child<QPushButton>(chooser, "Command3");
    // An item is the name padded to 60 characters followed by the date, so the first 60 without
    // the padding give the name back.
    const auto names = [list] {
        QStringList n;
        for (int i = 0; i < list->count(); ++i)
            n << list->item(i)->text().left(60).trimmed();
        return n;
    };
    EXPECT_EQ(names(), QStringList({"Bravo", "Alfa", "Pasado"}));
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Bravo").leftJustified(60) + "06/09/25");
    // The window opens on its first contest, none chosen; Space chooses it.
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_FALSE(ok->isEnabled());
    pressKey(list, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(list->item(0)->isSelected());

    // The first click on Command2 keeps newest first, the order the window opened in, and the
    // second turns it round. Command1 does the same by name, ascending on the first click.
    clickAt(child<QPushButton>(chooser, "Command2"));
    EXPECT_EQ(names(), QStringList({"Bravo", "Alfa", "Pasado"}));
    clickAt(child<QPushButton>(chooser, "Command2"));
    EXPECT_EQ(names(), QStringList({"Pasado", "Alfa", "Bravo"}));
    clickAt(child<QPushButton>(chooser, "Command1"));
    EXPECT_EQ(names(), QStringList({"Alfa", "Bravo", "Pasado"}));
    clickAt(child<QPushButton>(chooser, "Command1"));
    EXPECT_EQ(names(), QStringList({"Pasado", "Bravo", "Alfa"}));

    // Enter without a row chosen does nothing.
    list->setFocus();
    pressKey(list, Qt::Key_Return);
    EXPECT_NE(main.openWindow(QStringLiteral("SelCorrector")), nullptr);
    // Bravo was chosen with Space before the sorting, so a disabled button here also shows that
    // sorting drops the choice.
    EXPECT_FALSE(ok->isEnabled());

    // The last order is Pasado, Bravo, Alfa, so row 2 is Alfa, the contest without an active list.
    clickRow(list, 2);
    EXPECT_TRUE(ok->isEnabled());
    pressKey(list, Qt::Key_Return);
    settle();
    EXPECT_EQ(main.openWindow(QStringLiteral("SelCorrector")), nullptr);
    EXPECT_EQ(state().ConcursActual, older.contest());
    EXPECT_TRUE(main.mainToolBar()->isEnabled());
    // Leaving the chooser gives the toolbar back but not the picture.
    EXPECT_FALSE(main.background()->isVisible());

    // Alfa has no active list: the checker says so and stays empty.
    QWidget* checker = main.openWindow(QStringLiteral("Corrector"));
    ASSERT_NE(checker, nullptr);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.at(0).box.text, "Este concurso no tiene ninguna lista introducida");
    EXPECT_EQ(messages.shown.at(0).box.title, "Error");
    EXPECT_EQ(messages.shown.at(0).box.icon, MsgIcon::Exclamation);
    EXPECT_EQ(state().LlistaActual, 0);
    EXPECT_EQ(child<QComboBox>(checker, "DBCombo1")->count(), 0);
    // Its picture and line, as decoration.
    const auto* image1 = checker->findChild<QLabel*>(QStringLiteral("Image1"));
    const auto* line1 = checker->findChild<QFrame*>(QStringLiteral("Line1"));
    ASSERT_NE(image1, nullptr);
    ASSERT_NE(line1, nullptr);
    EXPECT_FALSE(image1->pixmap().isNull());
    EXPECT_EQ(line1->frameShape(), QFrame::HLine);
}

TEST_F(LogCheckerWindowTest, ChecksTheFirstListThenTheOnePickedAndShowsTheSteps)
{
    ContestBuilder now;
    // Makes the exchange a serial number, which decides the order of the grid.
    now.exchange(1);
    const int first = now.list(List().title(QStringLiteral("144 MHz")));
    const int second = now.list(List().band(432).title(QStringLiteral("432 MHz")));
    // Entered with serials 2, 1 and 3, so serial order (F6KOB, EA3AAA, ZZ9ZZ) cannot be mistaken
    // for the order of entry.
    const qint64 good = now.qso(first, Qso().call("EA3AAA").locator("JN11CK").serial(2));
    // The earlier contest has this callsign at JN19DQ, so the check leaves it unmarked.
    const qint64 badLocator = now.qso(first, Qso().call("F6KOB").locator("JN18DQ").serial(1));
    // A callsign found nowhere else in the log, doubtful for that reason and not for its locator.
    const qint64 newCall = now.qso(first, Qso().call("ZZ9ZZ").locator("JN11AA").serial(3));
    const qint64 other = now.qso(second, Qso().call("EA3AAA").locator("JN01AA"));
    state().ConcursActual = now.contest();

    QWidget* w = open(QStringLiteral("Corrector"));
    auto* checker = qobject_cast<LogCheckerWindow*>(w);
    ASSERT_NE(checker, nullptr);
    // The fixture set this to 0, so the window itself has taken the contest's first list.
    EXPECT_EQ(state().LlistaActual, first);
    auto* grid = checker->qsoGrid();
    // Serial-number exchange: the grid is in serial order.
    EXPECT_EQ(calls(grid), QStringList({"F6KOB", "EA3AAA", "ZZ9ZZ"}));
    // The check runs some time after opening. Both conditions are needed: checking() alone is also
    // false before the check begins.
    ASSERT_TRUE(waitFor([&] { return checked(first) && !checker->checking(); }));
    EXPECT_EQ(marca(good), 1);
    EXPECT_EQ(marca(badLocator), 0);
    EXPECT_EQ(marca(newCall), 0);
    EXPECT_FALSE(checked(second));
    EXPECT_TRUE(checker->criteriaGrid()->isVisible());
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_TRUE(child<QLabel>(w, "Label3")->text().isEmpty());

    // The cursor on the good QSO: its step and the other locators of its callsign.
    pressKey(grid, Qt::Key_Down);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(child<QLabel>(w, "Label6")->text(), "Criterios seguidos para verificar el QSO con EA3AAA");
    // The pointer is kept while the cursor moves on to ZZ9ZZ below, so the test relies on the
    // window refilling this same model rather than putting in another.
    const QAbstractItemModel* steps = checker->criteriaGrid()->model();
    ASSERT_EQ(steps->rowCount(), 1);
    EXPECT_EQ(steps->index(0, 2).data().toString(), "El QSO parece ser correcto");
    EXPECT_EQ(child<QLabel>(w, "Label8")->text(), " Información complementaria de EA3AAA");
    // The QSO under the cursor is not counted. JN11CK has the three of the earlier contest, and
    // JN01AA has one from there plus the one in the second list.
    EXPECT_EQ(child<QLabel>(w, "Label9")->text(), "QTHs de EA3AAA: JN11CK (3), JN01AA (2)");
    pressKey(grid, Qt::Key_Down);
    EXPECT_EQ(steps->rowCount(), 2);
    EXPECT_EQ(steps->index(1, 2).data().toString(), "Puede ser que ZZ9ZZ no sea correcto");
    EXPECT_TRUE(child<QLabel>(w, "Label9")->text().isEmpty());

    // The filters only change the view.
    clickAt(child<QRadioButton>(w, "Option2"));
    // Option2 leaves the rows marked 1, Option3 those marked 0 and Option1 brings all of them
    // back.
    EXPECT_EQ(calls(grid), QStringList({"EA3AAA"}));
    EXPECT_TRUE(grid->hasFocus());
    clickAt(child<QRadioButton>(w, "Option3"));
    EXPECT_EQ(calls(grid), QStringList({"F6KOB", "ZZ9ZZ"}));
    clickAt(child<QRadioButton>(w, "Option1"));
    EXPECT_EQ(calls(grid), QStringList({"F6KOB", "EA3AAA", "ZZ9ZZ"}));
    EXPECT_FALSE(checked(second));

    // Picking the second list checks it at once; the first keeps its marks.
    auto* combo = child<QComboBox>(w, "DBCombo1");
    EXPECT_EQ(combo->currentText(), "144 MHz");
    combo->setFocus();
    // Unlike on opening, the check is over when the key press returns, so nothing is waited for
    // before the assertions.
    pressKey(combo, Qt::Key_Down);
    EXPECT_EQ(state().LlistaActual, second);
    EXPECT_TRUE(checked(second));
    // A check replaces the stored steps of the one before, while marks belong to each QSO and
    // outlast it.
    EXPECT_FALSE(checked(first));
    EXPECT_EQ(marca(good), 1);
    EXPECT_EQ(marca(other), 1);
    EXPECT_EQ(calls(grid), QStringList({"EA3AAA"}));
    EXPECT_TRUE(child<QRadioButton>(w, "Option1")->isChecked());
}

// The criteria, the heading and the other locators are the first QSO's from
// the moment the window opens, and again once the check is over: never the
// steps of several QSOs under the design's callsign.
// Its grids, which nothing is typed into, let Tab go on at once.
TEST_F(LogCheckerWindowTest, TabLeavesTheGrids)
{
    ContestBuilder now;
    const int first = now.list(List().title(QStringLiteral("144 MHz")));
    now.qso(first, Qso().call("EA3AAA").locator("JN11CK"));
    now.qso(first, Qso().call("F6KOB").locator("JN18DQ"));
    state().ConcursActual = now.contest();
    auto* checker = qobject_cast<LogCheckerWindow*>(open(QStringLiteral("Corrector")));
    ASSERT_NE(checker, nullptr);
    // The end of a check puts the cursor back on the first row, so it is waited out before focus
    // and cursor are set by hand.
    ASSERT_TRUE(waitFor([&] { return checked(first) && !checker->checking(); }));
    const struct {
        const char* grid;
        int key;
        Qt::KeyboardModifiers mods;
    } cases[] = {{"DBGrid1", Qt::Key_Tab, Qt::NoModifier},
                 {"DBGrid1", Qt::Key_Backtab, Qt::ShiftModifier},
                 {"DBGrid2", Qt::Key_Tab, Qt::NoModifier},
                 {"DBGrid2", Qt::Key_Tab, Qt::ControlModifier}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.grid) + " " + std::to_string(c.key) + " " + std::to_string(int(c.mods)));
        auto* grid = child<QTableView>(checker, c.grid);
        grid->setFocus(Qt::TabFocusReason);
        // With a current cell, a table view that uses Tab for moving between cells would keep the
        // key to itself, which is the case to rule out.
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QApplication::processEvents();
        pressFocused(c.key, c.mods);
        QApplication::processEvents();
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        // The focus may not be on a child of the grid either, such as its viewport or a cell
        // editor.
        EXPECT_TRUE(now != grid && !grid->isAncestorOf(now)) << now->objectName().toStdString();
        // Tab must also stay within the checker window and not wander into the main window around
        // it.
        EXPECT_TRUE(checker->isAncestorOf(now));
    }
}

TEST_F(LogCheckerWindowTest, OpensOnTheFirstQsoAndComesBackToItAfterTheCheck)
{
    ContestBuilder now;
    now.exchange(1);
    const int list = now.list();
    // Entered first but with serial 2, so the top row is EA3AAA, the QSO entered second.
    now.qso(list, Qso().call("ZZ9ZZ").locator("JN11AA").serial(2));
    const qint64 first = now.qso(list, Qso().call("EA3AAA").locator("JN11CK").serial(1));
    state().ConcursActual = now.contest();
    // A check of another list left its steps behind.
    ContestBuilder before;
    const int old = before.list();
    before.qso(old, Qso().call("F6KOB").locator("JN18DQ"));
    before.qso(old, Qso().call("EA3AAA").locator("JN11CK"));
    // Run without a window, to fill Extres.mdb with steps of QSOs that are not in the list about
    // to be opened.
    LogChecker(contest, extres, 0).checkList(old, checkerOrder(contest, before.contest()));
    ASSERT_GE(LogChecker::steps(extres).size(), 2);

    auto* checker = qobject_cast<LogCheckerWindow*>(open(QStringLiteral("Corrector")));
    ASSERT_NE(checker, nullptr);
    const auto onFirst = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(checker->qsoGrid()->currentIndex().row(), 0);
        EXPECT_EQ(child<QLabel>(checker, "Label6")->text(), "Criterios seguidos para verificar el QSO con EA3AAA");
        EXPECT_EQ(child<QLabel>(checker, "Label8")->text(), " Información complementaria de EA3AAA");
        // JN11CK is three from the fixture's contest plus one from the contest just checked. The
        // QSO under the cursor is again left out.
        EXPECT_EQ(child<QLabel>(checker, "Label9")->text(), "QTHs de EA3AAA: JN11CK (4), JN01AA (1)");
        // Asked for this QSO alone, so the steps left by the other list must not appear in the
        // grid even before the new check has run.
        EXPECT_EQ(checker->criteriaGrid()->model()->rowCount(), LogChecker::steps(extres, first).size());
    };
    onFirst("opened");
    ASSERT_TRUE(waitFor([&] { return checked(list) && !checker->checking(); }));
    onFirst("checked");
    EXPECT_EQ(checker->criteriaGrid()->model()->rowCount(), 1);
}

TEST_F(LogCheckerWindowTest, TheWindowIsKeptFromCheckingTwiceAtOnce)
{
    ContestBuilder now;
    const int first = now.list(List().title(QStringLiteral("144 MHz")));
    const int second = now.list(List().band(432).title(QStringLiteral("432 MHz")));
    QList<qint64> ids;
    // Enough QSOs for the check to let events through while it is still busy, which the timer
    // below depends on.
    for (int i = 0; i < 40; ++i)
        ids << now.qso(first, Qso().call("EA3AAA").locator("JN11CK"));
    now.qso(second, Qso().call("EA3AAA").locator("JN11CK"));
    state().ConcursActual = now.contest();
    auto* checker = qobject_cast<LogCheckerWindow*>(open(QStringLiteral("Corrector")));
    ASSERT_NE(checker, nullptr);
    auto* combo = child<QComboBox>(checker, "DBCombo1");
    auto* grid = checker->qsoGrid();

    // While the first check runs the user picks the other list, a filter,
    // and moves in the grid: the check goes on with the list it began.
    int tries = 0;
    QTimer poke;
    // An interval of 0 fires on each pass of the event loop, so the poking gets in whenever the
    // check processes events.
    poke.setInterval(0);
    QObject::connect(&poke, &QTimer::timeout, [&] {
        // Outside a check these same actions would be obeyed and would really change the list and
        // the filter.
        if (!checker->checking())
            return;
        ++tries;
        combo->setFocus();
        pressKey(combo, Qt::Key_Down);
        clickAt(child<QRadioButton>(checker, "Option3"));
        // A direct call in the middle of a check must be turned away as well, not only the ones
        // made through the widgets.
        checker->CorregirLLista();
    });
    poke.start();
    ASSERT_TRUE(waitFor([&] { return checked(first) && !checker->checking(); }));
    poke.stop();
    // Proves that the user did act during the check; otherwise the assertions below would hold for
    // nothing.
    EXPECT_GT(tries, 0);
    EXPECT_EQ(state().LlistaActual, first);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_FALSE(checked(second));
    EXPECT_TRUE(child<QRadioButton>(checker, "Option1")->isChecked());
    EXPECT_EQ(grid->model()->rowCount(), 40);
    // A right QSO leaves one step, so 40 QSOs give 40. A second check mixed in would change the
    // number.
    EXPECT_EQ(LogChecker::steps(extres).size(), 40);
    for (qint64 id : ids)
        EXPECT_EQ(marca(id), 1);

    // Closing in the middle of a check waits for the QSO in hand.
    clickAt(child<QRadioButton>(checker, "Option1"));
    // Becomes null when the window is deleted, so the end of the window can be awaited without
    // touching a dead pointer.
    QPointer<LogCheckerWindow> guard(checker);
    // All 40 QSOs are right, so a finished check would leave 40 marks, and so would one that never
    // began. Fewer than 40 at the end therefore means a check that had started and was cut short.
    contest.exec(QStringLiteral("UPDATE [QSO] SET [Marca] = 1"));
    bool closedDuring = false;
    // Posted before the call below, so it can only run when the check itself processes events.
    // closedDuring confirms that it did.
    QTimer::singleShot(0, checker, [&] {
        closedDuring = checker->checking();
        clickAt(child<QPushButton>(checker, "Command5"));
    });
    checker->CorregirLLista();
    EXPECT_TRUE(closedDuring);
    ASSERT_TRUE(waitFor([&] { return guard.isNull(); }));
    int marked = 0;
    for (qint64 id : ids)
        marked += int(marca(id));
    EXPECT_LT(marked, 40);
}

// The marks go into Contest.mdb and the steps into Extres.mdb. When the
// logging file cannot be committed (another station keeps reading it), the
// check changes neither: the window goes on showing the last check's steps
// beside that check's marks.
TEST_F(LogCheckerWindowTest, ACheckThatCannotBeStoredLeavesBothFilesAsTheyWere)
{
    ContestBuilder now;
    const int first = now.list(List().title(QStringLiteral("144 MHz")));
    const int second = now.list(List().band(432).title(QStringLiteral("432 MHz")));
    const qint64 good = now.qso(first, Qso().call("EA3AAA").locator("JN11CK"));
    const qint64 bad = now.qso(first, Qso().call("F6KOB").locator("JN18DQ"));
    // Its locator is known from the earlier contest, so a stored check would mark it 1. It starts
    // at 0, which makes a check that leaked through visible.
    const qint64 other = now.qso(second, Qso().call("EA3AAA").locator("JN01AA"));
    state().ConcursActual = now.contest();
    auto* checker = qobject_cast<LogCheckerWindow*>(open(QStringLiteral("Corrector")));
    ASSERT_NE(checker, nullptr);
    ASSERT_TRUE(waitFor([&] { return checked(first) && !checker->checking(); }));
    const QList<CheckerStep> steps = LogChecker::steps(extres);
    ASSERT_EQ(steps.size(), 2);
    const QList<qint64> marks = {marca(good), marca(bad), marca(other)};
    EXPECT_EQ(marks, QList<qint64>({1, 0, 0}));

    sqlite3* station = nullptr;
    ASSERT_EQ(sqlite3_open(folder.file(QStringLiteral("Contest.mdb")).toUtf8().constData(), &station), SQLITE_OK);
    // In SQLite a plain BEGIN takes no lock. The SELECT takes the read lock, and the open
    // transaction holds it until the COMMIT below.
    ASSERT_EQ(sqlite3_exec(station, "BEGIN; SELECT count(*) FROM [QSO]", nullptr, nullptr, nullptr), SQLITE_OK);
    // Waiting the other station out is not what is tried here: give up soon.
    sqlite3_busy_timeout(*static_cast<sqlite3* const*>(contest.qt().driver()->handle().constData()), 50);
    const qsizetype shownBefore = messages.shown.size();
    auto* combo = child<QComboBox>(checker, "DBCombo1");
    combo->setFocus();
    // The check runs and fails inside this key press, so the other station can let go right after
    // it.
    pressKey(combo, Qt::Key_Down);
    sqlite3_exec(station, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(station);

    // The choice of list stands although its check was not stored.
    EXPECT_EQ(state().LlistaActual, second);
    ASSERT_EQ(messages.shown.size(), shownBefore + 1);
    EXPECT_EQ(messages.shown.last().box.icon, MsgIcon::Critical);
    EXPECT_EQ(messages.shown.last().box.text, "Otro puesto está usando la base de datos Contest.mdb.");
    // The steps are still those of the first list, matching the marks compared next.
    EXPECT_EQ(LogChecker::steps(extres), steps);
    EXPECT_EQ(QList<qint64>({marca(good), marca(bad), marca(other)}), marks);
    EXPECT_FALSE(checked(second));
}

// A log another program laid out in UTF-16, beside this program's Extres.mdb,
// is checked on opening as any other: no message, the verdicts stored.
TEST_F(LogCheckerWindowTest, ALogInUtf16IsCheckedWithoutAMessage)
{
    ContestBuilder now;
    const int list = now.list();
    const qint64 good = now.qso(list, Qso().call("EA3AAA").locator("JN11CK"));
    const qint64 bad = now.qso(list, Qso().call("F6KOB").locator("JN18DQ"));
    state().ConcursActual = now.contest();
    const QString log = folder.file(QStringLiteral("Contest.mdb"));
    // SQLite fixes the encoding when a database is created, so an existing log cannot be switched
    // and is copied into a new one.
    copyLaidOut(log, log + ".utf16", QStringLiteral("PRAGMA encoding = 'UTF-16le'"));
    // The connections are closed before the file is swapped, so that none goes on using the file
    // that is removed.
    Database::closeAll();
    ASSERT_TRUE(QFile::remove(log));
    ASSERT_TRUE(QFile::rename(log + ".utf16", log));
    // The fixture's handle is opened anew on the replaced file, since marca() and checked() read
    // through it.
    contest = Database::open(QStringLiteral("Contest.mdb"));
    ASSERT_EQ(contest.scalar(QStringLiteral("PRAGMA encoding")).toString(), "UTF-16le");

    auto* checker = qobject_cast<LogCheckerWindow*>(open(QStringLiteral("Corrector")));
    ASSERT_NE(checker, nullptr);
    ASSERT_TRUE(waitFor([&] { return checked(list) && !checker->checking(); }));
    EXPECT_EQ(messages.shown.size(), 0);
    EXPECT_EQ(marca(good), 1);
    EXPECT_EQ(marca(bad), 0);
    EXPECT_EQ(checker->criteriaGrid()->model()->rowCount(), LogChecker::steps(extres, good).size());
}

// Closed with its delayed check already due: the check must not start in a
// window that is going away (it crashed when the timer won the race).
TEST_F(LogCheckerWindowTest, ClosedAsItsCheckFallsDueItClosesWithoutChecking)
{
    ContestBuilder now;
    const int list = now.list();
    for (int i = 0; i < 20; ++i)
        now.qso(list, Qso().call("EA3AAA").locator("JN11CK"));
    state().ConcursActual = now.contest();
    // Repeated because which of the two events, the close or the check, comes first may vary from
    // one round to the next.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        auto* checker = qobject_cast<LogCheckerWindow*>(open(QStringLiteral("Corrector")));
        ASSERT_NE(checker, nullptr);
        QPointer<LogCheckerWindow> guard(checker);
        auto* timer = checker->findChild<QTimer*>(QStringLiteral("Timer1"));
        ASSERT_NE(timer, nullptr);
        // The timer falls due, its event not yet run: no event runs meanwhile.
        while (timer->isActive() && timer->remainingTime() > 0)
            QThread::msleep(1);
        // The sleep above runs no events, so the timer's overdue event and the closing are both
        // pending when waitFor lets events run again.
        MainWindow::closeChild(checker);
        EXPECT_TRUE(test::waitFor([&] { return guard.isNull(); }));
        EXPECT_EQ(main.openWindow(LogCheckerWindow::Name), nullptr);
    }
}

TEST_F(LogCheckerWindowTest, InCatalanTheWindowAndTheStepsAre)
{
    // Set before the window opens, so that its title, options and headings are built in Catalan.
    state().Idioma = 1;
    ContestBuilder now;
    const int l = now.list();
    now.qso(l, Qso().call("EA3AAA").locator("JN11CK"));
    state().ConcursActual = now.contest();
    auto* checker = qobject_cast<LogCheckerWindow*>(open(QStringLiteral("Corrector")));
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(checker->windowTitle(), "Corrector / detector de possibles errors");
    EXPECT_EQ(child<QRadioButton>(checker, "Option3")->text(), "QSOs \"sospitosos\"");
    EXPECT_EQ(checker->qsoGrid()->model()->headerData(11, Qt::Horizontal).toString(), "Punts");
    EXPECT_EQ(checker->criteriaGrid()->model()->headerData(2, Qt::Horizontal).toString(), "Conclusió");
    ASSERT_TRUE(waitFor([&] { return checked(l) && !checker->checking(); }));
    // Read only after the wait, since the text of the step comes from the check and not from the
    // window's design.
    EXPECT_EQ(checker->criteriaGrid()->model()->index(0, 2).data().toString(), "El QSO sembla correcte");
    state().Idioma = 0;
}

// At the size it opens with, in both languages and with more QSOs than the
// grid shows, the steps of a doubtful QSO show whole.
TEST_F(LogCheckerWindowTest, TheStepsShowWholeAtTheStartingSize)
{
    for (int language : {0, 1}) {
        SCOPED_TRACE(language ? "Catalan" : "Spanish");
        state().Idioma = language;
        ContestBuilder now;
        const int l = now.list();
        // The two doubtful QSOs are entered first, so they are rows 0 and 1, the ones visited
        // below. The 40 after them only make the grid longer than its view.
        now.qso(l, Qso().call("F6KOB").locator("JN18DQ"));
        now.qso(l, Qso().call("ZZ9ZZ").locator("JN11AA"));
        for (int i = 0; i < 40; ++i)
            now.qso(l, Qso().call(QStringLiteral("EA3Q%1").arg(i)).locator("JN11CK"));
        state().ConcursActual = now.contest();
        auto* checker = qobject_cast<LogCheckerWindow*>(open(QStringLiteral("Corrector")));
        ASSERT_NE(checker, nullptr);
        ASSERT_TRUE(waitFor([&] { return checked(l) && !checker->checking(); }));
        for (int row : {0, 1}) {
            checker->qsoGrid()->setFocus();
            // Moving the cursor is what fills the criteria grid with the steps of that row's QSO.
            checker->qsoGrid()->setCurrentIndex(checker->qsoGrid()->model()->index(row, 3));
            QApplication::processEvents();
            ASSERT_GT(checker->criteriaGrid()->model()->rowCount(), 0);
            // Joined into one string so that a failure prints the very texts that were cut.
            EXPECT_EQ(clippedTexts(checker).join(u'\n').toStdString(), "") << row;
        }
        main.closeChild(checker);
        QApplication::processEvents();
        // processEvents does not carry out deferred deletions, so they are forced here. The next
        // language then gets a newly built window and not the old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state().Idioma = 0;
}

}  // namespace
