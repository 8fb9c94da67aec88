/*
 * Runs contest listing, sorting, opening and deletion against a real database file, first through
 * plain functions and then through the selector windows. The fixture stores three contests before
 * each test, and the tests read them back as entries, as list lines or as row counts. The window
 * tests use either a ContestSelectorWindow standing alone or a MainWindow whose menu opens it in
 * an MDI frame. Choosing a contest passes its id to the wizard through state(), which outlives a
 * single test. Messages go to a recording sink that also supplies the answers, except in the one
 * test that answers a real message box.
 */
#include "contest/ContestSelector.h"
#include "contest/ContestSelectorWindow.h"

#include "contest/WizardFixtures.h"
#include "contest/WizardWindow.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "support/TempFolder.h"
#include "support/Waiting.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <functional>

using namespace kx;
using namespace kx::test;

namespace {

using kx::test::settle;

// GoogleTest builds a new fixture object for each test, so the members are ready before SetUp()
// fills the database, and ids or messages from one test don't reach the next.
class ContestSelectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // state() is shared by the whole program and some tests leave ModeConcurs at "FINAL", so
        // both fields are set again here. The captions and questions expected below are the ones
        // shown with Idioma at 0.
        state().Idioma = 0;
        state().ModeConcurs.clear();
        // Three contests, named and dated so that the two orders differ.
        add("Bravo", "2024-05-04");
        add("Alfa", "2025-09-06");
        add("Charlie", "2023-03-04");
    }

    // Stores one contest with a single part starting at 14:00 on the given date, one list and one
    // QSO in it, and returns the contest's id. That part's date is what the date orders are
    // checked against.
    int add(const QString& name, const QString& date)
    {
        ContestBuilder b;
        b.set(QStringLiteral("DENOMINACIO"), name).part(Part(1).from(date, QStringLiteral("14:00:00")));
        const int list = b.list();
        b.qso(list);
        return b.contest();
    }

    static QStringList names(const QList<ContestEntry>& entries)
    {
        QStringList n;
        for (const ContestEntry& e : entries)
            n << e.denominacio;
        return n;
    }

    // Cuts each line to its first 7 characters to drop the padding and the date. "Charlie" is
    // exactly 7 long, so a longer contest name in SetUp() would come back shortened.
    static QStringList lines(const QListWidget* list)
    {
        QStringList l;
        for (int i = 0; i < list->count(); ++i)
            l << list->item(i)->text().left(7).trimmed();
        return l;
    }

    // The order of these members matters: the folder is set up before the database is opened by
    // its bare file name, and on destruction the database goes first.
    ProgramFolderFixture folder;
    Database db = Database::open(QStringLiteral("Contest.mdb"));
    // Tests read the messages from shown and set answers before a question is asked. A test that
    // replaces this sink has to put it back.
    RecordingMessageSink sink;
};

// SetUp() adds Bravo, Alfa, Charlie, which matches none of the expected sequences, so a list left
// in insertion order fails here.
TEST_F(ContestSelectorTest, ListsInEveryOrder)
{
    const QList<std::pair<ContestOrder, QStringList>> rows = {
        {ContestOrder::NewestFirst, {"Alfa", "Bravo", "Charlie"}},
        {ContestOrder::OldestFirst, {"Charlie", "Bravo", "Alfa"}},
        {ContestOrder::NameAToZ, {"Alfa", "Bravo", "Charlie"}},
        {ContestOrder::NameZToA, {"Charlie", "Bravo", "Alfa"}},
    };
    for (const auto& [order, expected] : rows) {
        SCOPED_TRACE(expected.join(' ').toStdString());
        EXPECT_EQ(names(listContests(db, order)), expected);
    }
}

// Each click function returns the order to apply and rewrites the direction passed to it. For
// names, "D" or an empty direction gives A to Z and becomes "A"; the next click gives Z to A and
// becomes "D". For dates, "A" or empty gives newest first and becomes "D".
TEST_F(ContestSelectorTest, SortButtonsToggle)
{
    struct Row {
        QString start;
        bool byName;
        ContestOrder order;
        QString after;
    };
    const QList<Row> rows = {
        {"D", true, ContestOrder::NameAToZ, "A"},    {"A", true, ContestOrder::NameZToA, "D"},
        {"", true, ContestOrder::NameAToZ, "A"},     {"A", false, ContestOrder::NewestFirst, "D"},
        {"D", false, ContestOrder::OldestFirst, "A"}, {"", false, ContestOrder::NewestFirst, "D"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE((row.start + (row.byName ? " name" : " date")).toStdString());
        // A copy, because the call below changes it and the row is const.
        QString direction = row.start;
        EXPECT_EQ(row.byName ? clickSortByName(direction) : clickSortByDate(direction), row.order);
        EXPECT_EQ(direction, row.after);
    }
}

// The name is padded or cut to exactly the given width and the date follows at once. "IARU" at
// width 60 gets 56 spaces, a name of 70 characters keeps 60, and a contest without a date ends
// after the padding.
TEST_F(ContestSelectorTest, LinesKeepTheDatesInOneColumn)
{
    const QString longName = QString(70, 'X');
    struct Row {
        ContestEntry e;
        int width;
        QString line;
    };
    const QList<Row> rows = {
        {{1, "IARU", {2008, 4, 5}}, 60, QStringLiteral("IARU") + QString(56, ' ') + "05/04/08"},
        {{1, "IARU", {2008, 4, 5}}, 59, QStringLiteral("IARU") + QString(55, ' ') + "05/04/08"},
        {{1, longName, {2008, 4, 5}}, 60, QString(60, 'X') + "05/04/08"},
        {{1, "Sense parts", {}}, 60, QStringLiteral("Sense parts") + QString(49, ' ')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line.toStdString());
        EXPECT_EQ(contestLine(row.e, row.width), row.line);
    }
    // deletionName() takes the name back out of a finished line. It keeps at most 48 characters,
    // so the 59 that fit in the line are shortened again, while a short name only loses its
    // padding.
    EXPECT_EQ(deletionName(contestLine({1, longName, {2008, 4, 5}}, 59)), QString(48, 'X'));
    EXPECT_EQ(deletionName(contestLine({1, "IARU", {2008, 4, 5}}, 59)), "IARU");
}

TEST_F(ContestSelectorTest, DeletingAContestRemovesAllItHolds)
{
    const RichContest rc = buildRichContest();
    // Without rows to begin with, the zero expected after the deletion would prove nothing.
    ASSERT_GT(rowsOfContest(db, rc.contest), 0);
    EXPECT_TRUE(deleteContest(db, rc.contest));
    EXPECT_EQ(rowsOfContest(db, rc.contest), 0);
    // QSOs are looked up by list, using list ids kept from before the deletion, so rows left
    // behind without their contest would still be counted.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM [QSO] WHERE [ID LLISTA] IN (?, ?)"),
                        {rc.list144, rc.list432})
                  .toInt(),
              0);
    // The id no longer exists, so a second deletion reports false and the three contests from
    // SetUp() stay.
    EXPECT_FALSE(deleteContest(db, rc.contest));
    EXPECT_EQ(listContests(db, ContestOrder::NewestFirst).size(), 3);
}

TEST_F(ContestSelectorTest, SelectorSortsAndOpensTheChosenContestInTheWizard)
{
    auto* w = new ContestSelectorWindow(ContestSelectorWindow::Kind::Open);
    // The window has no parent and the test never deletes it. The QPointer turns null when the
    // window is destroyed, which is how its disappearance is checked.
    QPointer<ContestSelectorWindow> guard(w);
    w->show();
    auto* list = w->findChild<QListWidget*>("List1");
    auto* ok = w->findChild<QPushButton*>("Command3");
    EXPECT_EQ(lines(list), QStringList({"Alfa", "Bravo", "Charlie"}));
    EXPECT_FALSE(ok->isEnabled());  // the window opens with nothing chosen
    w->findChild<QPushButton*>("Command1")->click();
    EXPECT_EQ(lines(list), QStringList({"Alfa", "Bravo", "Charlie"}));
    w->findChild<QPushButton*>("Command1")->click();
    EXPECT_EQ(lines(list), QStringList({"Charlie", "Bravo", "Alfa"}));
    // The last click on Command1 left the list reversed, yet the first click here puts Alfa on top
    // again: the toggle direction isn't carried over from one button to the other.
    w->findChild<QPushButton*>("Command2")->click();
    EXPECT_EQ(lines(list), QStringList({"Alfa", "Bravo", "Charlie"}));
    w->findChild<QPushButton*>("Command2")->click();
    EXPECT_EQ(lines(list), QStringList({"Charlie", "Bravo", "Alfa"}));
    EXPECT_FALSE(ok->isEnabled());

    list->setCurrentRow(1);
    // setCurrentRow() doesn't emit itemClicked, so the signal is sent by hand to stand for the
    // mouse click.
    emit list->itemClicked(list->item(1));
    EXPECT_TRUE(ok->isEnabled());
    // Read now, because the list is destroyed together with the window once Enter opens the
    // contest.
    const int bravo = list->item(1)->data(Qt::UserRole).toInt();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(list, &enter);
    settle();
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(state().ModeConcurs, "MODIF");
    EXPECT_EQ(state().ConcursActual, bravo);
    WizardWindow* wizard = nullptr;
    // There is no main window in this test, so the wizard is a top-level widget. Hidden ones are
    // listed too, hence the visibility check.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<WizardWindow*>(top); found && found->isVisible())
            wizard = found;
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->windowTitle(), "Datos generales - Bravo");
    state().ModeConcurs = QStringLiteral("FINAL");
    wizard->close();
    settle();
}

// Both selectors open on the list, its first row current and nothing
// chosen, "Ok" or "Borrar" disabled; the arrows and Space choose, and then
// Enter opens (in the selector) or Tab and Enter reach "Borrar".
TEST_F(ContestSelectorTest, ArrowsAndSpaceChooseAContest)
{
    registerContestWindows();
    MainWindow main;
    main.resize(1200, 900);
    main.show();
    // Sends a press and a release to whichever widget has the focus. Both go to the same widget,
    // so it must survive the press, and settle() runs only after the release. The ASSERT leaves
    // just this lambda, not the test.
    const auto key = [](int k) {
        QWidget* at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr);
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, k == Qt::Key_Space ? QStringLiteral(" ") : QString());
        QApplication::sendEvent(at, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QApplication::sendEvent(at, &release);
        settle();
    };
    const struct {
        const char* item;
        const char* window;
    } selectors[] = {{"M_Abrir", "SelContest"}, {"M_Borrar", "BorraContest"}};
    // The first round shows no message, so the sink is still empty when the deletion window opens
    // and the count of 1 below belongs to its question alone.
    for (const auto& sel : selectors) {
        SCOPED_TRACE(sel.window);
        main.menuItem(QString::fromLatin1(sel.item))->trigger();
        settle();
        QWidget* w = main.openWindow(QString::fromLatin1(sel.window));
        ASSERT_NE(w, nullptr);
        auto* list = w->findChild<QListWidget*>("List1");
        auto* command3 = w->findChild<QPushButton*>("Command3");
        EXPECT_EQ(QApplication::focusWidget(), list);
        EXPECT_EQ(list->currentRow(), 0);
        EXPECT_TRUE(list->selectedItems().isEmpty());
        EXPECT_FALSE(command3->isEnabled());
        key(Qt::Key_Return);  // nothing chosen: nothing happens
        EXPECT_EQ(main.openWindow(QString::fromLatin1(sel.window)), w);
        EXPECT_TRUE(sink.shown.isEmpty());

        key(Qt::Key_Space);
        ASSERT_EQ(list->selectedItems().size(), 1);
        EXPECT_EQ(list->selectedItems().first(), list->item(0));
        EXPECT_TRUE(command3->isEnabled());
        key(Qt::Key_Down);
        ASSERT_EQ(list->selectedItems().size(), 1);
        EXPECT_EQ(list->selectedItems().first(), list->item(1));
        EXPECT_TRUE(command3->isEnabled());
        // Row 1 is Bravo because the list opens with the newest contest first: Alfa 2025, Bravo
        // 2024, Charlie 2023.
        const int bravo = list->item(1)->data(Qt::UserRole).toInt();
        if (QString::fromLatin1(sel.window) == QLatin1String("SelContest")) {
            key(Qt::Key_Return);
            EXPECT_EQ(main.openWindow(QStringLiteral("SelContest")), nullptr);
            EXPECT_EQ(state().ConcursActual, bravo);
            ASSERT_NE(main.openWindow(QStringLiteral("DGen")), nullptr);
            state().ModeConcurs = QStringLiteral("FINAL");
            main.closeWindow(QStringLiteral("DGen"));
        } else {
            key(Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), command3);
            sink.answers = {MsgAnswer::No};
            key(Qt::Key_Return);
            ASSERT_EQ(sink.shown.size(), 1);
            EXPECT_EQ(sink.shown.at(0).box.text, "¿ Seguro de borrar el concurso 'Bravo' ?");
            // Answering No leaves the window open, so the test closes it.
            main.closeWindow(QString::fromLatin1(sel.window));
        }
        settle();
    }
}

// "Abrir concurso", a contest, then the wizard's "Cancelar" answered Yes in the
// real question box: the wizard goes with its frame, the definition unchanged.
TEST_F(ContestSelectorTest, CancellingTheWizardOpenedFromTheMainWindowLeavesNoFrame)
{
    registerContestWindows();
    MainWindow main;
    main.resize(1200, 900);
    main.show();
    main.menuItem(QStringLiteral("M_Abrir"))->trigger();
    QWidget* selector = main.openWindow(QStringLiteral("SelContest"));
    ASSERT_NE(selector, nullptr);
    auto* list = selector->findChild<QListWidget*>("List1");
    const int chosen = list->item(0)->data(Qt::UserRole).toInt();
    // Taken before the wizard opens, to compare with the contest's contents after the
    // cancellation.
    const QStringList before = dumpContest(db, chosen);
    list->setCurrentRow(0);
    emit list->itemClicked(list->item(0));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(list, &enter);
    settle();
    auto* wizard = qobject_cast<WizardWindow*>(main.openWindow(QStringLiteral("DGen")));
    ASSERT_NE(wizard, nullptr);
    // One frame only: the selector's has gone and the wizard's has taken its place.
    ASSERT_EQ(main.mdiArea()->subWindowList().size(), 1);

    setMessageSink(nullptr);  // the real box, answered as a user would
    QString asked;
    // Armed before the click, since the box holds up click() until it is answered and the timer
    // fires in the box's own event loop. If no message box is active, asked stays empty and the
    // text check below fails.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        asked = box->text();
        box->button(QMessageBox::Yes)->click();
    });
    wizard->findChild<QPushButton*>("Command8")->click();
    setMessageSink(&sink);
    settle();
    EXPECT_EQ(asked, "¿ Desea abandonar la configuración de este concurso ?");
    EXPECT_EQ(main.openWindow(QStringLiteral("DGen")), nullptr);
    EXPECT_TRUE(main.mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(main.mainToolBar()->isEnabled());
    EXPECT_EQ(dumpContest(db, chosen), before);
}

// "Salir" and Esc close either selector with its frame, from the main window's menu.
TEST_F(ContestSelectorTest, SalirAndEscLeaveNoFrameBehind)
{
    registerContestWindows();
    MainWindow main;
    main.resize(1200, 900);
    main.show();
    const struct {
        const char* item;
        const char* window;
    } selectors[] = {{"M_Abrir", "SelContest"}, {"M_Borrar", "BorraContest"}};
    // The order matters: index 0 is the button and index 1 is Esc, as the trace label below
    // assumes, and the loop's limit of 2 is the length of this array.
    const std::function<void(QWidget*)> ways[] = {
        [](QWidget* w) { w->findChild<QPushButton*>("Command5")->click(); },
        [](QWidget* w) {
            auto* list = w->findChild<QListWidget*>("List1");
            list->setFocus();
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(list, &esc);
        },
    };
    for (const auto& s : selectors) {
        for (int way = 0; way < 2; ++way) {
            SCOPED_TRACE(std::string(s.window) + (way == 0 ? " Salir" : " Esc"));
            main.menuItem(QString::fromLatin1(s.item))->trigger();
            QWidget* w = main.openWindow(QString::fromLatin1(s.window));
            ASSERT_NE(w, nullptr);
            ways[way](w);
            settle();
            EXPECT_EQ(main.openWindow(QString::fromLatin1(s.window)), nullptr);
            EXPECT_TRUE(main.mdiArea()->subWindowList().isEmpty());
            EXPECT_TRUE(main.mainToolBar()->isEnabled());
        }
    }
    // Four closings, two of them from the deletion window, and the three contests are still there.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM [Dades generals]")).toInt(), 3);
}

TEST_F(ContestSelectorTest, DeletionAsksAndRemovesTheContest)
{
    auto* w = new ContestSelectorWindow(ContestSelectorWindow::Kind::Delete);
    QPointer<ContestSelectorWindow> guard(w);
    w->show();
    auto* list = w->findChild<QListWidget*>("List1");
    auto* erase = w->findChild<QPushButton*>("Command3");
    EXPECT_EQ(erase->text(), "Borrar");
    list->setCurrentRow(0);
    emit list->itemClicked(list->item(0));
    // Kept for the checks after the deletion, when the list no longer exists.
    const int alfa = list->item(0)->data(Qt::UserRole).toInt();

    // Enter deletes nothing; No keeps everything.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(list, &enter);
    EXPECT_TRUE(sink.shown.isEmpty());
    sink.answers = {MsgAnswer::No};
    erase->click();
    ASSERT_EQ(sink.shown.size(), 1);
    EXPECT_EQ(sink.shown.at(0).box.text, "¿ Seguro de borrar el concurso 'Alfa' ?");
    EXPECT_EQ(sink.shown.at(0).box.title, "¿Borrar concurso?");
    EXPECT_EQ(sink.shown.at(0).box.defaultButton, MsgAnswer::No);
    // After No the same window stays open with its choice, so the button can be clicked again
    // below.
    EXPECT_FALSE(guard.isNull());
    EXPECT_EQ(listContests(db, ContestOrder::NewestFirst).size(), 3);

    sink.answers = {MsgAnswer::Yes};
    erase->click();
    settle();
    // Three messages in all: the question answered No, the question answered Yes, and the report
    // of the deletion at index 2.
    ASSERT_EQ(sink.shown.size(), 3);
    EXPECT_EQ(sink.shown.at(2).box.text, "Se ha borrado el concurso 'Alfa'.");
    EXPECT_EQ(sink.shown.at(2).box.title, "Concurso borrado");
    EXPECT_TRUE(guard.isNull());
    // ConcursActual keeps the id of the deleted contest, although no rows belong to it any more.
    EXPECT_EQ(state().ConcursActual, alfa);
    EXPECT_EQ(rowsOfContest(db, alfa), 0);
    EXPECT_EQ(names(listContests(db, ContestOrder::NameAToZ)), QStringList({"Bravo", "Charlie"}));
}

}  // namespace
