/*
 * Checks the statistics window against a stored selection of five QSOs, one of them annulled. The
 * fixture writes the QSOs and selects their list before a test makes the window; the test then
 * calls compute() itself, so the figures are ready without waiting for the window to do it. The
 * helpers read labels, list lines and grid cells by object name, so the checks compare what the
 * window holds with expected texts. Some tests also look for texts cut off on screen, and one runs
 * in both interface languages.
 */
#include "results/StatisticsWindow.h"

#include "results/Selection.h"
#include "shell/Messages.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"
#include "results/Driving.h"
#include "support/WindowCheck.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::Qso;

namespace {

class StatisticsWindowTest : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
    RecordingMessageSink messages;
    ContestBuilder contest;
    int list = contest.list();

    StatisticsWindowTest()
    {
        // The expected texts are in the language of index 0, and the state is shared, so the
        // language is set before each test.
        state().Idioma = 0;
        contest.qso(list, Qso().call("EA3AAA").locator("JN11AA").qrb(120).dxcc("EA"));
        contest.qso(list, Qso().call("EA3BBB").locator("JN11CC").qrb(130).dxcc("EA"));
        contest.qso(list, Qso().call("F6CCC").locator("JN12AA").qrb(250).dxcc("F"));
        // Annulled, with a distance of 400 km above all the others, so it would be seen at once in
        // the mean or the best DX.
        contest.qso(list, Qso().call("EB5DDD").locator("IM99AA").qrb(400).dxcc("EA").annulled());
        contest.qso(list, Qso().call("EA6EEE").locator("JM19AA").qrb(260).dxcc("EA6"));
        // Selected before the window exists: compute() works on the selection held in the program
        // state.
        selection::selectList(state(), list);
    }
    // The selection points at a list of this test's contest, so it must not outlive the test.
    ~StatisticsWindowTest() override { selection::clear(state()); }

    template <class T>
    static T* find(const QWidget& w, const char* name)
    {
        return w.findChild<T*>(QString::fromLatin1(name));
    }
    // Uses the label found without checking it for null, as lines() and column() do with their
    // widgets, so the object name must exist in the window.
    static QString text(const QWidget& w, const char* label) { return find<QLabel>(w, label)->text(); }
    static QStringList lines(const QWidget& w, const char* list)
    {
        QStringList out;
        auto* l = find<QListWidget>(w, list);
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
        return out;
    }
    // Reads one column through the grid's model, so rows scrolled out of sight are included.
    static QStringList column(const QWidget& w, const char* grid, int c)
    {
        QStringList out;
        QAbstractItemModel* m = find<QTableView>(w, grid)->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, c).data().toString();
        return out;
    }
};

TEST_F(StatisticsWindowTest, ShowsTheFiguresOfTheSelectionOnceItAppears)
{
    StatisticsWindow w;
    w.show();
    w.compute();
    // Counts the annulled QSO too, unlike the mean on the next line.
    EXPECT_EQ(text(w, "Label5"), "5");
    EXPECT_EQ(text(w, "Label6"), "190");  // (120 + 130 + 250 + 260) / 4
    EXPECT_EQ(text(w, "Label7"), "EA6EEE en JM19AA, 260 Kms.");
    // JM19 comes first in key order, which makes EA6EEE the QSO shown in the grid below; the
    // annulled IM99 has no line.
    EXPECT_EQ(lines(w, "List1"), (QStringList{"JM19       1", "JN11       2", "JN12       1"}));
    EXPECT_EQ(text(w, "Label8"), "3 cuadrículas");
    EXPECT_EQ(lines(w, "List2"), (QStringList{"EA         2", "EA6        1", "F          1"}));
    EXPECT_EQ(text(w, "Label10"), "3 DXCC");
    // The first square's QSOs are listed at once.
    EXPECT_EQ(column(w, "DBGrid1", 2), QStringList{"EA6EEE"});
    // The bands include the annulled QSO, so 400 - 500 is there with a count of 1.
    EXPECT_EQ(column(w, "DBGrid2", 0), (QStringList{"100 - 200 Kms.", "200 - 300 Kms.", "400 - 500 Kms."}));
    EXPECT_EQ(column(w, "DBGrid2", 1), (QStringList{"2", "2", "1"}));
    EXPECT_TRUE(find<QLabel>(w, "Label4")->isHidden());
}

TEST_F(StatisticsWindowTest, TheQsoGridsShowDatesAndTimesWholeAtTheDesignedSize)
{
    StatisticsWindow w;
    w.show();
    w.compute();
    // Pending layout and paint work is run before the texts are measured; the same is done after
    // each change of tab.
    QApplication::processEvents();
    auto* tabs = find<QTabWidget>(w, "SSTab1");
    // Tabs 0 and 2 are the ones with a grid of QSOs, DBGrid1 and DBGrid3.
    for (int tab : {0, 2}) {
        tabs->setCurrentIndex(tab);
        QApplication::processEvents();
        const QStringList clipped = test::clippedTexts(&w);
        EXPECT_TRUE(clipped.isEmpty()) << "tab " << tab << ": " << clipped.join("\n").toStdString();
    }
}

// With more QSOs than a grid shows, its scroll bar takes room from the last
// column: the distances must still show whole, in both languages.
TEST_F(StatisticsWindowTest, AGridWithAScrollBarShowsItsDistancesWhole)
{
    // Forty more QSOs with distinct calls: the letter runs from A to Z and the number tells the
    // rounds apart, so i = 0 gives EA3ZA0 and i = 26 gives EA3ZA1. The distances, 930 to 969, have
    // three digits.
    for (int i = 0; i < 40; ++i)
        contest.qso(list, Qso().call(QStringLiteral("EA3Z%1").arg(QChar(u'A' + i % 26)) + QString::number(i / 26))
                              .locator("JN11AA")
                              .qrb(930 + i)
                              .dxcc("EA"));
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        state().Idioma = language;
        StatisticsWindow w;
        w.show();
        w.compute();
        QApplication::processEvents();
        auto* tabs = find<QTabWidget>(w, "SSTab1");
        for (int tab : {0, 2}) {
            // Moves along the tab bar with the keyboard, at most four steps; the bound ends the
            // loop if the key has no effect, and the assertion after it reports that.
            for (int guard = 0; tabs->currentIndex() != tab && guard < 4; ++guard)
                test::pressKey(tabs->tabBar(), Qt::Key_Right);
            ASSERT_EQ(tabs->currentIndex(), tab);
            auto* lines = find<QListWidget>(w, tab == 0 ? "List1" : "List2");
            lines->setFocus();
            test::pressKey(lines, Qt::Key_Home);
            // The space after EA keeps the search from stopping at the EA6 line.
            const QString wanted = tab == 0 ? QStringLiteral("JN11") : QStringLiteral("EA ");
            for (int guard = 0; !lines->currentItem()->text().startsWith(wanted) && guard < 5; ++guard)
                test::pressKey(lines, Qt::Key_Down);
            ASSERT_TRUE(lines->currentItem()->text().startsWith(wanted));
            QApplication::processEvents();
            QApplication::processEvents();  // the grid refits once its scroll bar is in
            auto* grid = find<QTableView>(w, tab == 0 ? "DBGrid1" : "DBGrid3");
            // Without a visible scroll bar the check that follows would pass without testing the
            // case.
            ASSERT_TRUE(grid->verticalScrollBar()->isVisible());
            const QStringList clipped = test::clippedTexts(&w);
            EXPECT_TRUE(clipped.isEmpty()) << "tab " << tab << ": " << clipped.join("\n").toStdString();
        }
    }
    // Puts the language back for tests of other fixtures; this fixture sets it again in its own
    // constructor.
    state().Idioma = 0;
}

TEST_F(StatisticsWindowTest, ChoosingALineListsItsQsosAndSortButtonsFlip)
{
    StatisticsWindow w;
    w.show();
    w.compute();
    auto* list1 = find<QListWidget>(w, "List1");
    // Row 1 is JN11, the square with two QSOs, so the grid must be filled again from the first
    // line's single QSO.
    list1->setCurrentRow(1);
    EXPECT_EQ(column(w, "DBGrid1", 2), (QStringList{"EA3AAA", "EA3BBB"}));
    EXPECT_EQ(column(w, "DBGrid1", 6), (QStringList{"120", "130"}));

    auto* byCount = find<QPushButton>(w, "Command2");
    test::clickAt(byCount);
    EXPECT_EQ(lines(w, "List1").value(0), "JN11       2");  // first press: descending
    test::clickAt(byCount);
    EXPECT_EQ(lines(w, "List1").value(2), "JN11       2");  // second press: ascending
    // The first press on the key button sorts descending. The grid then shows F6CCC, so the new
    // first line, JN12, has been chosen again after sorting.
    test::clickAt(find<QPushButton>(w, "Command1"));
    EXPECT_EQ(lines(w, "List1"), (QStringList{"JN12       1", "JN11       2", "JM19       1"}));
    EXPECT_EQ(column(w, "DBGrid1", 2), QStringList{"F6CCC"});

    auto* list2 = find<QListWidget>(w, "List2");
    // Row 2 of the entities is F; its QSOs go to DBGrid3, the grid that belongs to the second
    // list.
    list2->setCurrentRow(2);
    EXPECT_EQ(column(w, "DBGrid3", 2), QStringList{"F6CCC"});
}

TEST_F(StatisticsWindowTest, TheDistrictsAreCountedOnTheFirstVisitOfTheirTab)
{
    StatisticsWindow w;
    w.show();
    w.compute();
    // Empty after compute(): the districts are filled in when tab 3 is first shown.
    EXPECT_TRUE(lines(w, "List3").isEmpty());
    find<QTabWidget>(w, "SSTab1")->setCurrentIndex(3);
    // value() gives an empty text when the row does not exist, so a list left unfilled fails the
    // check instead of reading past the end.
    EXPECT_EQ(lines(w, "List3").value(2), "EA3        2");
    EXPECT_EQ(lines(w, "List3").value(5), "EA6        1");
    EXPECT_EQ(lines(w, "List3").size(), 9);
}

TEST_F(StatisticsWindowTest, AnEmptySelectionShowsZeroTotalsInTheInterfaceLanguage)
{
    state().Idioma = 1;
    selection::selectList(state(), contest.list());
    StatisticsWindow w;
    // The window is not shown here; compute() must fill the labels all the same.
    w.compute();
    EXPECT_EQ(text(w, "Label8"), "0 cuadrícules");
    EXPECT_EQ(text(w, "Label10"), "0 DXCC");
    EXPECT_TRUE(lines(w, "List1").isEmpty());
    // The language is shared state and is put back by hand at the end of the test.
    state().Idioma = 0;
}

TEST_F(StatisticsWindowTest, EscapeClosesTheWindow)
{
    StatisticsWindow w;
    w.show();
    test::pressKey(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

}  // namespace
