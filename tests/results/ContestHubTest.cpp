/*
 * Drives the contest hub window inside a real main window and compares what it shows and opens
 * with contests written to a temporary program folder. Most checks go through one fixture: a
 * builder stores a contest and its lists, open() makes that contest current and opens the hub, and
 * row() and rows() read the cells back as text. Program state, the message sink and the stored
 * data are shared between the hub, the log window and the test, so the order of setting, opening
 * and settling matters. The crash restart is tested without the fixture, because its main window
 * may only be built once the crash marker is on disk.
 */
#include "results/ContestHub.h"

#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "results/Driving.h"
#include "results/Selection.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"
#include "support/ContestBuilder.h"
#include "support/QtPrinting.h"
#include "support/TempFolder.h"
#include "support/Waiting.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace kx {
namespace {
using kx::test::settle;

using test::ContestBuilder;
using test::List;
using test::Qso;

// A list with its stored totals.
List stored(const QString& title, int band, qint64 qsos, qint64 points, qint64 mults, qint64 final)
{
    // The totals are written as given and not worked out from QSOs, so a case can store figures
    // that do not multiply out, such as 900 points, 9 multipliers and a final score of 2500.
    return List()
        .title(title)
        .band(band)
        .set("QSOS", qsos)
        .set("SUMAPUNTS", points)
        .set("MULTIPLICADORS", mults)
        .set("PUNTUACIO FINAL", final);
}

// Gives each test a fresh folder, message sink and main window. Tests store data through a
// ContestBuilder first and call open() afterwards, because the hub reads the current contest as it
// opens.
class ContestHubTest : public ::testing::Test {
protected:
    // Runs after the members are built, so main_ already exists when the state is reset. The reset
    // undoes what an earlier test left in state(), such as a filter or a list to recover, and the
    // windows are registered before anything opens them by name.
    ContestHubTest()
    {
        ProgramState& s = state();
        s.Idioma = 0;
        s.GravarRetols = true;
        s.LlistaRecuperada = 0;
        s.ModeVista.clear();
        s.FiltreQSOs = QsoFilter();
        s.DescripcioFiltre.clear();
        s.ModeTACLog = false;
        registerContestHub();
        registerLogWindow();
        main_.resize(1280, 1000);
        main_.show();
    }
    // Closes the child windows and lets their pending events run while the main window, the sink
    // and the folder still exist.
    ~ContestHubTest() override
    {
        main_.mdiArea()->closeAllSubWindows();
        settle();
    }

    // Returns null when the window opened is not a ContestHub, so callers assert on the result.
    // With the hub already open, the same window comes back, switched to the given contest.
    ContestHub* open(int contest)
    {
        state().ConcursActual = contest;
        auto* hub = qobject_cast<ContestHub*>(openContestHub(&main_));
        settle();
        return hub;
    }
    ContestHub* hub() const { return qobject_cast<ContestHub*>(main_.openWindow(ContestHubName)); }

    // What a row shows: its five cells, "~" for a hidden one.
    static QStringList row(const QWidget* hub, int index)
    {
        QStringList out;
        for (const char* array : {"Label2", "Label9", "Label13", "Label14", "Label15"}) {
            // The five label arrays share one index per row. If a label is missing the whole row
            // comes back empty, which differs from a row of five "~" whose labels exist but are
            // hidden.
            const auto* l = arrayMember<QLabel>(hub, QString::fromLatin1(array), index);
            if (!l)
                return {};
            // isHidden() reports only a label's own hiding, so the result does not depend on
            // whether the windows around it are on screen.
            out << (l->isHidden() ? QStringLiteral("~") : l->text());
        }
        return out;
    }
    // The list rows shown, in order, and the totals row.
    static QList<QStringList> rows(const QWidget* hub)
    {
        QList<QStringList> out;
        // Stops at the first index with a missing or hidden first cell. Index 99 belongs to the
        // totals row and is stepped over: with 120 lists the labels run from 0 to 98 and from 100
        // to 120, so the last list sits at index 120 but is element 119 of the result.
        for (int i = 0;; ++i) {
            if (i == 99)
                continue;
            const auto* l = arrayMember<QLabel>(hub, "Label2", i);
            if (!l || l->isHidden())
                break;
            out << row(hub, i);
        }
        return out;
    }

    // Declared first so that it is destroyed last: main_ goes before the sink and the folder it
    // may still use while closing.
    test::ProgramFolderFixture folder;
    RecordingMessageSink messages;
    MainWindow main_;
};

// Each case stores one contest and states the exact text of its list rows and totals row, with
// thousands grouped by commas.
TEST_F(ContestHubTest, ShowsTheListRecordsByDisplayKind)
{
    // pointsHeadings says whether Label5 and Label6 are shown. They go only in the case whose
    // middle cells hold parts of a formula instead of plain points and multipliers.
    struct Case {
        const char* name;
        std::function<int(ContestBuilder&)> make;  // the contest; its lists stored
        QList<QStringList> rows;
        QStringList totals;
        bool pointsHeadings;
    };
    const std::vector<Case> cases = {
        {"plain contest, points times multipliers",
         [](ContestBuilder& b) {
             // The total multiplies the sums and does not add the lists' scores: 1200 + 800 points
             // times 12 + 8 multipliers gives 40,000, while 14400 + 6400 would give 20,800. The
             // inactive 1296 list counts nowhere, so the QSOs stay at 150.
             b.code(1).totalScore(2);
             b.list(stored("EA3TST 144", 144, 100, 1200, 12, 14400));
             b.list(stored("EA3TST 432", 432, 50, 800, 8, 6400));
             b.list(stored("EA3TST 1296", 1296, 10, 400, 2, 800).active(false));
             return b.contest();
         },
         {{"EA3TST 144", "100", "1,200", "12", "14,400"}, {"EA3TST 432", "50", "800", "8", "6,400"}},
         {"TOTAL", "150", "2,000", "20", "40,000"},
         true},
        {"band groups",
         [](ContestBuilder& b) {
             // Each group of bands ends in its own subtotal, with an empty row between groups and
             // none after the last. The contest has no overall total, so all five cells of the
             // totals row are hidden.
             b.code(93).totalScore(2);
             b.list(stored("EA3TST 50", 50, 10, 100, 2, 200));
             b.list(stored("EA3TST 144", 144, 20, 300, 3, 900));
             b.list(stored("EA3TST 10G", 10000, 1, 500, 1, 500));
             return b.contest();
         },
         {{"EA3TST 50", "10", "100", "2", "200"},
          {"Total 50/70 MHz", "10", "100", "2", "200"},
          {"", "", "", "", ""},
          {"EA3TST 144", "20", "300", "3", "900"},
          {"Total 144/432/1296 MHz", "20", "300", "3", "900"},
          {"", "", "", "", ""},
          {"EA3TST 10G", "1", "500", "1", "500"},
          {"Total BANDAS ALTAS", "1", "500", "1", "500"}},
         {"~", "~", "~", "~", "~"},
         true},
        {"two parts",
         [](ContestBuilder& b) {
             // The list with a second score shows both parts and their sum, 2500 + 1800 = 4,300,
             // in place of its stored 900 points and 9 multipliers. The other keeps points x
             // multipliers. QSOs are still added, 120 + 60 = 180.
             b.code(39).totalScore(1);
             b.list(stored("EA3TST 144 SSB", 144, 120, 1200, 15, 18000).mode("SSB"));
             b.list(stored("EA3TST 144 FM", 144, 60, 900, 9, 2500).mode("FM").set("PUNTUACIO FINAL2", 1800));
             return b.contest();
         },
         {{"EA3TST 144 SSB", "120", "1,200 x", "15", "18,000"},
          {"EA3TST 144 FM", "60", "2,500 (1ª) +", "1,800 (2ª)", "4,300"}},
         {"TOTAL", "180", "0", "~", "Cada lista puntúa por separado"},
         false},
        {"counties and communities",
         [](ContestBuilder& b) {
             // One stored list fills two rows here, the second from the columns ending in 2. Both
             // rows are headed by the list's INDICATIU and not by its title.
             b.code(10);
             b.list(stored("EA3TST 144", 144, 120, 240, 18, 4320)
                        .set("INDICATIU", "EA3TST")
                        .set("QSOS2", 120)
                        .set("SUMAPUNTS2", 240)
                        .set("MULTIPLICADORS2", 5)
                        .set("PUNTUACIO FINAL2", 1200));
             // This second active list must add no row: the expected rows come from the first list
             // alone.
             b.list(stored("EA3TST 432", 432, 1, 1, 1, 1));
             return b.contest();
         },
         {{"EA3TST - Comarques Catalanes", "120", "240", "18", "4,320"},
          {"EA3TST - Comunidades", "120", "240", "5", "1,200"}},
         {"TOTAL", "~", "0", "~", "Cada lista puntúa por separado"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContestBuilder b;
        // The case name doubles as the contest's name, which lets the heading in Label1 be checked
        // against it.
        b.set("DENOMINACIO", QString::fromLatin1(c.name));
        const int contest = c.make(b);
        ContestHub* h = open(contest);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->findChild<QLabel*>("Label1")->text(), QString::fromLatin1(c.name));
        EXPECT_EQ(rows(h), c.rows);
        EXPECT_EQ(row(h, 99), c.totals);
        EXPECT_EQ(!h->findChild<QLabel*>("Label5")->isHidden(), c.pointsHeadings);
        EXPECT_EQ(!h->findChild<QLabel*>("Label6")->isHidden(), c.pointsHeadings);
        // The main toolbar is disabled for as long as the hub is open and comes back once the
        // close has been processed.
        EXPECT_FALSE(main_.mainToolBar()->isEnabled());
        // The hub has to be closed before the next case; otherwise open() would return this same
        // window instead of building a new one.
        MainWindow::closeChild(h);
        settle();
        EXPECT_TRUE(main_.mainToolBar()->isEnabled());
    }
}

// The chooser must hold exactly the active lists, in stored order with their ids as item data, and
// be visible only when there is a choice to make.
TEST_F(ContestHubTest, TheLogChooserHoldsTheActiveLists)
{
    struct Case {
        const char* name;
        QStringList titles;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"one list: hidden", {"EA3TST 144"}, false},
        {"two lists: shown", {"EA3TST 144", "EA3TST 432"}, true},
        {"no list: emptied and hidden", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContestBuilder b;
        QList<int> ids;
        for (const QString& t : c.titles)
            ids << b.list(List().title(t));
        // Added to every case, so an inactive list that slipped in would raise the count, even in
        // the case with no active list.
        b.list(List().title("INACTIVE").active(false));
        // A chooser left from another contest.
        main_.logChooser()->addItem("OLD", 999);
        // Opening the hub must clear the "OLD" entry too, since the count checked below leaves no
        // room for it.
        ContestHub* h = open(b.contest());
        ASSERT_NE(h, nullptr);
        QComboBox* chooser = main_.logChooser();
        // An assertion and not an expectation, because the loop below indexes both the chooser and
        // the ids up to this size.
        ASSERT_EQ(chooser->count(), c.titles.size());
        for (int i = 0; i < c.titles.size(); ++i) {
            EXPECT_EQ(chooser->itemText(i), c.titles.at(i));
            EXPECT_EQ(chooser->itemData(i).toInt(), ids.at(i));
        }
        // A widget inside a hidden toolbar is never visible, so the toolbar is shown first. Only
        // then does isVisible() tell whether the chooser itself was hidden.
        main_.logToolBar()->show();
        settle();
        EXPECT_EQ(chooser->isVisible(), c.shown);
        EXPECT_EQ(main_.logCaption()->isVisible(), c.shown);
        main_.logToolBar()->hide();
        MainWindow::closeChild(h);
        settle();
    }
}

// Another station adds a list to the contest, or takes one away: the log
// chooser offers the lists as they are at its next look, the list chosen
// staying chosen.
TEST_F(ContestHubTest, TheLogChooserFollowsTheListsOfOtherStations)
{
    ContestBuilder b;
    const int vhf = b.list(List().title("EA3TST 144"));
    const int uhf = b.list(List().title("EA3TST 432"));
    ContestHub* h = open(b.contest());
    ASSERT_NE(h, nullptr);
    QComboBox* chooser = main_.logChooser();
    // Chooses the second list on purpose: a refill that fell back to the first entry would then be
    // noticed.
    chooser->setCurrentIndex(chooser->findData(uhf));
    const auto offered = [&] {
        QStringList out;
        for (int i = 0; i < chooser->count(); ++i)
            out << chooser->itemText(i);
        return out.join(" | ").toStdString();
    };
    // Runs events until the chooser offers the expected lists or ten seconds pass, then returns
    // what it offers. On a timeout the failed comparison therefore prints the actual lists.
    const auto waitFor = [&](const std::string& lists) {
        QElapsedTimer t;
        t.start();
        while (offered() != lists && t.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        return offered();
    };
    const int shf = b.list(List().title("EA3TST 1296"));
    EXPECT_EQ(waitFor("EA3TST 144 | EA3TST 432 | EA3TST 1296"), "EA3TST 144 | EA3TST 432 | EA3TST 1296");
    EXPECT_EQ(chooser->currentData().toInt(), uhf);
    // Removing the first list moves the chosen one from index 1 to index 0. The checks after it
    // compare ids, so they hold only if the choice follows the list and not its position.
    b.db().exec("UPDATE [Llistes] SET [ACTIVA] = 0 WHERE [ID LLISTA] = ?", {vhf});
    EXPECT_EQ(waitFor("EA3TST 432 | EA3TST 1296"), "EA3TST 432 | EA3TST 1296");
    EXPECT_EQ(chooser->currentData().toInt(), uhf);
    EXPECT_EQ(chooser->itemData(1).toInt(), shf);
}

// Pressing LOGS must replace the whole selection, not just the list number, so the state is first
// filled with leftovers from a search.
TEST_F(ContestHubTest, LogsOpensTheFirstListInItsOwnSelection)
{
    ContestBuilder b;
    const int first = b.list(List().title("EA3TST 144").factor(2.5));
    b.list(List().title("EA3TST 432").band(432));
    ContestHub* h = open(b.contest());
    ASSERT_NE(h, nullptr);
    // A search had set its own selection before.
    ProgramState& s = state();
    // Leaves a date filter, a description and a view mode behind. Any of them surviving would make
    // the log show something other than the whole list.
    selection::selectSearch(s, selection::dateFilter(QDate(2026, 1, 1), QDate(2026, 12, 31)), "del 01/01/26", "JN01");
    s.ModeTACLog = true;
    s.LlistaActual = 0;
    h->button("LOGS")->trigger();
    settle();
    EXPECT_EQ(s.LlistaActual, first);
    EXPECT_FLOAT_EQ(s.FactorLlista, 2.5f);
    // The list id travels as a bound parameter, so the condition text is the same for any list and
    // the id is checked separately.
    EXPECT_EQ(s.FiltreQSOs.where, "[qso].[id] > 0 AND [id llista] = ?");
    EXPECT_EQ(s.FiltreQSOs.params, QVariantList{first});
    EXPECT_EQ(s.ModeVista, "");
    EXPECT_EQ(s.DescripcioFiltre, "");
    EXPECT_FALSE(s.ModeTACLog);
    auto* log = qobject_cast<LogWindow*>(main_.openWindow(LogWindow::Name));
    ASSERT_NE(log, nullptr);
    ASSERT_NE(log->session(), nullptr);
    EXPECT_EQ(log->session()->idLlista(), first);
    EXPECT_NE(main_.openWindow(ContestHubName), nullptr);  // the hub stays behind
}

// The hub reads the stored totals again each time it is activated. This checks that new figures
// appear and that repeated activation leaves the layout as it was.
TEST_F(ContestHubTest, ReturningToTheHubShowsTheTotalsStoredMeanwhile)
{
    ContestBuilder b;
    b.totalScore(3);
    const int l1 = b.list(stored("A", 144, 1, 10, 1, 10));
    b.list(stored("B", 432, 2, 20, 2, 40));
    b.list(stored("C", 1296, 3, 30, 3, 90));
    ContestHub* h = open(b.contest());
    ASSERT_NE(h, nullptr);
    // Height and position are taken before any refresh, to be compared at the end.
    const int frame = h->findChild<QGroupBox*>("Frame2")->height();
    const int totalsTop = arrayMember<QLabel>(h, "Label2", 99)->y();
    // With this kind of total the points and multipliers cells are hidden and the final scores are
    // added: 10 + 40 + 90 = 140.
    EXPECT_EQ(row(h, 99), (QStringList{"TOTAL", "6", "~", "~", "140"}));

    // The log counts the list afresh and stores its totals: two QSOs, 400 points.
    b.qso(l1, Qso().call("EA3AAA").points(250));
    b.qso(l1, Qso().call("EA3BBB").points(150));
    h->button("LOGS")->trigger();
    settle();
    QWidget* log = main_.openWindow(LogWindow::Name);
    ASSERT_NE(log, nullptr);
    MainWindow::closeChild(log);
    settle();
    h->activate();  // the platform may not hand activation back on its own
    // Confirms that the log really stored its new count. Without this, a wrong row below could be
    // blamed on the hub when the log was at fault.
    ASSERT_EQ(b.db().scalar("SELECT [QSOS] FROM [Llistes] WHERE [ID LLISTA] = ?", {l1}).toInt(), 2);
    // The score depends on the contest's rules, so it is read back and not written out here. It is
    // compared as plain text, which matches the cell only below 1,000, where no comma is added.
    const QString final =
        b.db().scalar("SELECT [PUNTUACIO FINAL] FROM [Llistes] WHERE [ID LLISTA] = ?", {l1}).toString();
    EXPECT_EQ(row(h, 0).mid(0, 3), (QStringList{"A", "2", "400"}));
    EXPECT_EQ(row(h, 0).at(4), final);
    // Changes the table directly, with no log involved, so only activation can bring the figures
    // in. The totals become 5 + 2 + 3 = 10 QSOs and 1000 + 40 + 90 = 1,130.
    b.db().exec("UPDATE [Llistes] SET [QSOS] = 5, [PUNTUACIO FINAL] = 1000 WHERE [ID LLISTA] = ?", {l1});
    h->activate();
    EXPECT_EQ(row(h, 0), (QStringList{"A", "5", "400", "0", "1,000"}));
    EXPECT_EQ(row(h, 99), (QStringList{"TOTAL", "10", "~", "~", "1,130"}));
    // The same lists again: nothing moves, nothing is added, the frame keeps its height.
    for (int i = 0; i < 3; ++i)
        h->activate();
    EXPECT_EQ(rows(h).size(), 3);
    // Three lists use indexes 0 to 2, so a label at 3 would mean that a refresh had added a row.
    EXPECT_EQ(arrayMember<QLabel>(h, "Label2", 3), nullptr);
    EXPECT_EQ(h->findChild<QGroupBox*>("Frame2")->height(), frame);
    EXPECT_EQ(arrayMember<QLabel>(h, "Label2", 99)->y(), totalsTop);
}

// Covers both extremes: more lists than the index reserved for the totals row, and a contest with
// no list at all.
TEST_F(ContestHubTest, NoRowLimitAndNoShrinkingFrame)
{
    ContestBuilder many;
    many.totalScore(3);
    // 120 lists run past index 99. The totals row must keep that index and still count every list.
    for (int i = 0; i < 120; ++i)
        many.list(stored(QStringLiteral("L%1").arg(i), 144, 1, 1, 1, 1));
    ContestHub* h = open(many.contest());
    ASSERT_NE(h, nullptr);
    const QList<QStringList> shown = rows(h);
    ASSERT_EQ(shown.size(), 120);
    EXPECT_EQ(shown.at(119), (QStringList{"L119", "1", "1", "1", "1"}));
    EXPECT_EQ(row(h, 99), (QStringList{"TOTAL", "120", "~", "~", "120"}));
    // The window fits the main window; the table scrolls.
    EXPECT_LE(h->parentWidget()->height(), main_.mdiArea()->viewport()->height());
    MainWindow::closeChild(h);
    settle();

    ContestBuilder none;
    // A contest with band groups but no lists has nothing to lay out, so a height that shrank with
    // each refresh would show here.
    none.code(93);
    h = open(none.contest());
    ASSERT_NE(h, nullptr);
    const int frame = h->findChild<QGroupBox*>("Frame2")->height();
    for (int i = 0; i < 4; ++i)
        h->activate();
    EXPECT_EQ(h->findChild<QGroupBox*>("Frame2")->height(), frame);
    EXPECT_GT(frame, 0);
}

// Runs the hub once without and once with a list to recover; the timer runs out in both, but only
// the second may open the log.
TEST_F(ContestHubTest, TheTimerOpensTheLogOnlyAfterACrash)
{
    for (int waiting : {0, 1}) {
        SCOPED_TRACE(waiting);
        ContestBuilder b;
        const int l = b.list();
        state().LlistaRecuperada = waiting ? l : 0;
        // open() is not used here because it settles, and the timer could fire before the check
        // that no log is open yet.
        state().ConcursActual = b.contest();
        // Looked at before any event runs: the hub's timer may fire as soon
        // as events run, and it is the timer that opens the log.
        auto* h = qobject_cast<ContestHub*>(openContestHub(&main_));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(main_.openWindow(LogWindow::Name), nullptr);
        // Wait for the timer itself, not a fixed time: a loaded machine runs it late.
        auto* timer = h->findChild<QTimer*>(QStringLiteral("Timer1"));
        ASSERT_NE(timer, nullptr);
        EXPECT_TRUE(test::waitFor([&] { return !timer->isActive(); }));
        settle();
        EXPECT_EQ(main_.openWindow(LogWindow::Name) != nullptr, waiting == 1);
        // The list to recover is cleared either way, so a hub opened later does not bring the log
        // up again.
        EXPECT_EQ(state().LlistaRecuperada, 0);
        main_.mdiArea()->closeAllSubWindows();
        settle();
    }
}

// The selector that leads to the hub hides the background picture; the
// hub gives it back as it closes, however it closes, also after the log
// checker's chooser left it hidden.
TEST_F(ContestHubTest, ClosingTheHubShowsTheBackgroundPictureAgain)
{
    QImage picture(584, 349, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // The picture has to be in the program folder before startUp(), after which the background is
    // expected to be visible.
    ASSERT_TRUE(picture.save(folder.file(QStringLiteral("KXFondo.jpg")), "JPG"));
    main_.startUp();
    ASSERT_TRUE(main_.background()->isVisible());
    for (const char* how : {"Esc", "Salir", "the frame"}) {
        SCOPED_TRACE(how);
        ContestBuilder b;
        b.list();
        // Stands in for the selector, which would have hidden the picture on the way to the hub.
        main_.background()->hide();
        ContestHub* h = open(b.contest());
        ASSERT_NE(h, nullptr);
        if (QString::fromLatin1(how) == "Esc") {
            main_.activateWindow();
            h->setFocus();
            // The key goes to whichever widget has the focus, so the test waits until that is the
            // hub or something inside it.
            ASSERT_TRUE(test::waitFor([&] { return QApplication::focusWidget() && h->isAncestorOf(QApplication::focusWidget()); }));
            test::pressFocused(Qt::Key_Escape);
        } else if (QString::fromLatin1(how) == "Salir") {
            h->button("SALIR")->trigger();
        } else {
            main_.closeWindow(ContestHubName);
        }
        settle();
        EXPECT_EQ(main_.openWindow(ContestHubName), nullptr);
        EXPECT_TRUE(main_.background()->isVisible());
    }
}

// Leaving by the button and closing the window from outside must both release the toolbar.
TEST_F(ContestHubTest, SalirAndClosingGiveTheToolbarBack)
{
    for (bool bySalir : {true, false}) {
        SCOPED_TRACE(bySalir);
        ContestBuilder b;
        b.list();
        ContestHub* h = open(b.contest());
        ASSERT_NE(h, nullptr);
        EXPECT_FALSE(main_.mainToolBar()->isEnabled());
        if (bySalir)
            h->button("SALIR")->trigger();
        else
            main_.closeWindow(ContestHubName);
        settle();
        EXPECT_EQ(main_.openWindow(ContestHubName), nullptr);
        EXPECT_TRUE(main_.mainToolBar()->isEnabled());
    }
}

// The main toolbar stays greyed while the hub is behind a log, and is usable
// again once the log is left with the hub gone: by Esc on the hub while the
// log was open, or with the hub still there and left after the log.
TEST_F(ContestHubTest, LeavingTheLogWithNoHubLeftGivesTheToolbarBack)
{
    for (bool hubLeftFirst : {true, false}) {
        SCOPED_TRACE(hubLeftFirst ? "Esc on the hub, then the log left" : "the log left, the hub still open");
        ContestBuilder b;
        b.list(stored("EA3KX 144", 144, 1, 1, 1, 1));
        ContestHub* h = open(b.contest());
        ASSERT_NE(h, nullptr);
        // Kept so that the hub can be brought to the front again once the log lies over it.
        auto* hubFrame = qobject_cast<QMdiSubWindow*>(h->parentWidget());
        ASSERT_NE(hubFrame, nullptr);
        // Opens the log by keyboard: Return on the focused LOGS button.
        h->findChild<QToolBar*>("Toolbar1")->widgetForAction(h->button("LOGS"))->setFocus(Qt::TabFocusReason);
        test::pressFocused(Qt::Key_Return);
        settle();
        auto* log = qobject_cast<LogWindow*>(main_.openWindow(LogWindow::Name));
        ASSERT_NE(log, nullptr);
        log->finishOpening();
        settle();
        if (hubLeftFirst) {
            main_.mdiArea()->setActiveSubWindow(hubFrame);
            h->findChild<QToolBar*>("Toolbar1")->widgetForAction(h->button("LOGS"))->setFocus(Qt::TabFocusReason);
            test::pressFocused(Qt::Key_Escape);
            settle();
            ASSERT_EQ(main_.openWindow(ContestHubName), nullptr);
            // The log is made active again after the hub has gone, so that the next keys reach its
            // grid.
            main_.mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(log->parentWidget()));
        }
        log->grid()->setFocus(Qt::OtherFocusReason);
        settle();
        // Shift+F12 asks before leaving; Yes.
        setMessageSink(nullptr);
        QString asked;
        test::answerNextBox(&asked, Qt::Key_Return, QMessageBox::Yes);
        test::pressFocused(Qt::Key_F12, Qt::ShiftModifier);
        settle();
        // Put back before the assertions, so that a failing one cannot end the test with the sink
        // still removed.
        setMessageSink(&messages);
        EXPECT_FALSE(asked.isEmpty());
        ASSERT_EQ(main_.openWindow(LogWindow::Name), nullptr);
        EXPECT_TRUE(main_.mainToolBar()->isVisible());
        // With the hub gone the toolbar is usable at once. With the hub still open it stays
        // disabled until the hub is closed too.
        EXPECT_EQ(main_.mainToolBar()->isEnabled(), hubLeftFirst);
        main_.closeWindow(ContestHubName);
        settle();
        EXPECT_TRUE(main_.mainToolBar()->isEnabled());
    }
}

// The first half relies on the windows behind the buttons not being registered yet, so the
// registrations come only after the loop.
TEST_F(ContestHubTest, ButtonsOpenTheirWindowsOrSaySoon)
{
    ContestBuilder b;
    ContestHub* h = open(b.contest());
    ASSERT_NE(h, nullptr);
    // No list: "LOGS" has nothing to open.
    h->button("LOGS")->trigger();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.at(0).box.text, "Este concurso no tiene ninguna lista activa.");
    EXPECT_EQ(main_.openWindow(LogWindow::Name), nullptr);

    for (const char* key : {"ETIS", "IMPRIMIR", "DOSSIER", "EXPORTAR"}) {
        SCOPED_TRACE(key);
        messages.shown.clear();
        h->button(key)->trigger();
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown.at(0).box.text, "Esta función aún no está disponible en Kestrelog.");
    }

    QString ran;
    // Records the owner the dialog is given, which must be the hub itself.
    registerDialog("Impresos", [&ran](QWidget* owner) { ran = owner->objectName(); });
    MainWindow::registerWindow("Etis", [] { return new QWidget; });
    messages.shown.clear();
    h->button("IMPRIMIR")->trigger();
    h->button("ETIS")->trigger();
    settle();
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(ran, ContestHubName);
    EXPECT_NE(main_.openWindow("Etis"), nullptr);
}

// By keyboard alone: Tab reaches every button, Enter presses the focused one,
// Esc leaves as "Salir" does.
TEST_F(ContestHubTest, TabReachesEveryButtonEnterPressesItEscLeaves)
{
    // Gives the ETIS button a plain window to open, so that pressing it has a visible result.
    MainWindow::registerWindow("Etis", [] { return new QWidget; });
    struct Case {
        const char* button;  // where the focus is
        int key;
        const char* opened;  // the window then open, or none
    };
    const std::vector<Case> cases = {
        {"ETIS", Qt::Key_Return, "Etis"},
        {"SALIR", Qt::Key_Return, nullptr},
        {"LOGS", Qt::Key_Escape, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + std::to_string(c.key));
        ContestBuilder b;
        b.list(stored("EA3KX 144", 144, 1, 1, 1, 1));
        ContestHub* h = open(b.contest());
        ASSERT_NE(h, nullptr);
        auto* bar = h->findChild<QToolBar*>("Toolbar1");
        QWidget* first = bar->widgetForAction(h->button("LOGS"));
        // An empty list means that Tab, starting from LOGS, reached every button.
        EXPECT_EQ(test::buttonsTabMisses(h, first), QStringList());
        QWidget* at = bar->widgetForAction(h->button(c.button));
        // The starting button is accepted on its own, since the walk begins there and need not
        // list it as a stop.
        EXPECT_TRUE(test::tabStops(h, first).contains(at) || at == first);
        at->setFocus(Qt::TabFocusReason);
        test::pressFocused(c.key);
        settle();
        // The hub stays only in the case that opens another window. "Salir" and Esc close it.
        EXPECT_EQ(main_.openWindow(ContestHubName) != nullptr, c.opened != nullptr);
        if (c.opened) {
            EXPECT_NE(main_.openWindow(c.opened), nullptr);
            main_.closeWindow(c.opened);
        } else {
            EXPECT_TRUE(main_.mainToolBar()->isEnabled());
        }
        main_.closeWindow(ContestHubName);
        settle();
    }
}

// There is one hub window. Opening it for another contest must refill its heading, rows and log
// chooser in place, not create a second window.
TEST_F(ContestHubTest, OpenedOnAnotherContestItFollowsTheCurrentOne)
{
    ContestBuilder one;
    one.set("DENOMINACIO", "One");
    one.list(stored("ONE", 144, 1, 1, 1, 1));
    ContestBuilder two;
    two.set("DENOMINACIO", "Two");
    two.list(stored("TWO", 144, 2, 2, 2, 2));
    ContestHub* h = open(one.contest());
    ASSERT_NE(h, nullptr);
    ContestHub* again = open(two.contest());
    EXPECT_EQ(again, h);
    EXPECT_EQ(h->findChild<QLabel*>("Label1")->text(), "Two");
    EXPECT_EQ(row(h, 0), (QStringList{"TWO", "2", "2", "2", "2"}));
    EXPECT_EQ(main_.logChooser()->itemText(0), "TWO");

    // The wizard's finish on the same contest, a list made active meanwhile.
    two.list(stored("TWO 432", 432, 3, 3, 3, 3));
    EXPECT_EQ(open(two.contest()), h);
    EXPECT_EQ(rows(h).size(), 2);
    EXPECT_EQ(main_.logChooser()->count(), 2);

    // A contest deleted under the hub: said, and the hub goes.
    one.db().exec("DELETE FROM [Dades generals] WHERE [NUM CONTEST] = ?", {two.contest()});
    messages.shown.clear();
    h->activate();
    settle();
    EXPECT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(main_.openWindow(ContestHubName), nullptr);
}

// Runs the hub twice, first recording captions in Spanish and then applying stored ones in
// Catalan. Names the user typed must stay out of both.
TEST_F(ContestHubTest, CaptionsAreRecordedAndTranslatedButNotTheContestName)
{
    kx::test::emptyCaptionTable();
    const Database extres = Database::open("Extres.mdb");
    ContestBuilder b;
    b.set("DENOMINACIO", "Concurs de prova");
    // Code 10 puts a sentence in the last totals cell, which gives the Catalan part a text to
    // check there.
    b.totalScore(1).code(10);
    b.list(stored("EA3TST 144", 144, 1, 1, 1, 1));

    // In Spanish the captions are recorded: the cells' one row from the
    // totals' "TOTAL", never a list's title, and never the contest's name.
    ContestHub* h = open(b.contest());
    ASSERT_NE(h, nullptr);
    // Shared tail of two queries: one counts the rows for the control, the other reads the caption
    // stored.
    const QString label2 = "FROM [Retols] WHERE [FORMULARI] = 'SELLLISTA' AND [CONTROL] = 'Label2' AND [IDIOMA] = 0";
    EXPECT_EQ(extres.scalar("SELECT count(*) " + label2).toInt(), 1);
    EXPECT_EQ(extres.scalar("SELECT [RETOL] " + label2).toString(), "TOTAL");
    EXPECT_EQ(extres.scalar("SELECT count(*) FROM [Retols] WHERE [RETOL] = 'Concurs de prova'").toInt(), 0);
    EXPECT_EQ(extres.scalar("SELECT count(*) FROM [Retols] WHERE [RETOL] LIKE 'EA3TST%'").toInt(), 0);
    MainWindow::closeChild(h);
    settle();

    // In Catalan the flagged rows are applied (shipped ones replaced here,
    // so that the texts seen come from these).
    const QString replace = "INSERT OR REPLACE INTO [Retols] VALUES (1, 'SELLLISTA', ?, -1, ?, 'CAPTION', ?, 1)";
    extres.exec(replace, {"Frame2", "0", "Resultats!"});
    extres.exec(replace, {"Toolbar1", "SALIR", "Surt"});
    // The language is set before the hub is opened again, so the new window is built with the
    // Catalan captions.
    state().Idioma = 1;
    h = open(b.contest());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->findChild<QGroupBox*>("Frame2")->title(), "Resultats!");
    // The three trailing spaces are not in the stored caption; they are added to the button's
    // text.
    EXPECT_EQ(h->button("SALIR")->text(), "Surt   ");
    EXPECT_EQ(h->findChild<QLabel*>("Label1")->text(), "Concurs de prova");
    EXPECT_EQ(row(h, 99).at(4), "Cada llista puntua per separat");
    // Returns the shared state to Spanish for whatever runs next.
    state().Idioma = 0;
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// The whole road after a crash: a log was open on a list when the program
// died; the next start offers it, and on Yes the hub and then the log of
// that same list open by themselves.
TEST(CrashRoad, TheNextStartReopensTheListBeingLogged)
{
    test::ProgramFolderFixture folder;
    RecordingMessageSink messages;
    registerContestHub();
    registerLogWindow();
    ContestBuilder b;
    b.list(List().title("EA3TST 144"));
    // The crashed log is on the second list, so opening the first one by default would fail the
    // checks at the end.
    const int second = b.list(List().title("EA3TST 432").band(432));
    b.qso(second, Qso().call("EA3AAA"));
    {
        // A log open on the second list leaves the marker behind.
        QFile marker(folder.file("Ultim.txt"));
        // The inner block closes the file, which gets the number onto disk before startUp() looks
        // for it.
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        // The number is written with spaces and a line end around it, so the reader has to cope
        // with both.
        marker.write(" " + QByteArray::number(second) + " \r\n");
    }
    // Cleared first, so the recovered list can only come from the marker file.
    state().LlistaRecuperada = 0;
    // The answer is queued ahead because the question is asked as the program starts.
    messages.answers = {MsgAnswer::Yes};

    MainWindow main;
    main.resize(1280, 1000);
    main.startUp();
    main.show();
    // The log opens on the hub's timer: a loaded machine runs it late.
    EXPECT_TRUE(test::waitFor([&] { return main.openWindow(LogWindow::Name) != nullptr; }));
    settle();

    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.at(0).box.title, "Continuar...");
    EXPECT_NE(main.openWindow(ContestHubName), nullptr);
    auto* log = qobject_cast<LogWindow*>(main.openWindow(LogWindow::Name));
    ASSERT_NE(log, nullptr);
    ASSERT_NE(log->session(), nullptr);
    EXPECT_EQ(log->session()->idLlista(), second);
    EXPECT_EQ(state().LlistaActual, second);
    EXPECT_EQ(state().LlistaRecuperada, 0);

    // A clean end leaves no marker for the start after.
    messages.answers = {MsgAnswer::Yes};
    EXPECT_TRUE(main.close());
    // The name filter ignores case by default, so it would also find the marker under the spelling
    // "Ultim.txt".
    EXPECT_TRUE(QDir(folder.path()).entryList({"ultim.txt"}, QDir::Files).isEmpty());
    settle();
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// Changing the language ends the program through the windows' own closing:
// the row being typed in the log is written and the crash marker goes.
TEST_F(ContestHubTest, TheLanguageSwitchWritesTheOpenLogRowFirst)
{
    ContestBuilder b;
    const int l = b.list();
    const qint64 id = b.qso(l, Qso().call("EA3AAA"));
    ContestHub* h = open(b.contest());
    ASSERT_NE(h, nullptr);
    h->button("LOGS")->trigger();
    settle();
    auto* log = qobject_cast<LogWindow*>(main_.openWindow(LogWindow::Name));
    ASSERT_NE(log, nullptr);
    QsoGridModel* qsos = log->qsos();
    const int row = qsos->rowOfId(id);
    ASSERT_GE(row, 0);
    qsos->setValue(row, "INDICATIU", "EA3ZZZ");
    // Proves that the new call is still being edited and not yet saved. The value found in the
    // table later must then have been written by the closing.
    ASSERT_EQ(qsos->editingRow(), row);
    {
        QFile marker(folder.file("Ultim.txt"));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        // Puts a marker in place by hand, so that its absence at the end shows it was removed.
        marker.write(QByteArray::number(l));
    }

    // Switching language stores the choice and closes the main window, and the open log has to
    // write its row on the way out.
    main_.menuItem("M_Catala")->trigger();
    settle();
    EXPECT_EQ(Database::open("Extres.mdb").scalar("SELECT [quinidioma] FROM [Quin Idioma]").toInt(), 1);
    EXPECT_EQ(b.db().scalar("SELECT [INDICATIU] FROM [QSO] WHERE [ID] = ?", {id}).toString(), "EA3ZZZ");
    EXPECT_FALSE(main_.isVisible());
    EXPECT_EQ(main_.openWindow(LogWindow::Name), nullptr);
    EXPECT_TRUE(QDir(folder.path()).entryList({"ultim.txt"}, QDir::Files).isEmpty());
}

}  // namespace
}  // namespace kx
