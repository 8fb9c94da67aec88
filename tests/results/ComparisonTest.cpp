#include "results/ComparisonSelector.h"
#include "results/ComparisonWindow.h"

#include "results/Driving.h"
#include "results/Selection.h"
#include "results/Statistics.h"
#include "schema/Database.h"
#include "shell/Formats.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/Translation.h"
#include "support/ContestBuilder.h"
#include "support/QtPrinting.h"
#include "support/StatLines.h"
#include "support/TempFolder.h"
#include "support/WindowCheck.h"
#include "support/Waiting.h"

#include <QApplication>
#include <utility>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::List;
using kx::test::Part;
using kx::test::Qso;

// Lets googletest print a failed list comparison as readable text. It finds the function through
// the namespace of the argument's type, so this has to stay in the global namespace; inside the
// unnamed one below it would not be found.
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '{';
    for (const QString& s : l)
        *os << '"' << s.toStdString() << "\", ";
    *os << '}';
}

namespace {

using kx::test::settle;
using kx::test::texts;

// Returns the row texts from top to bottom with their padding untouched, so comparisons check
// order and column alignment as well as content.
QStringList lines(const QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

// A contest named `name`, dated by its one part, with its lists made by `lists`.
struct Contest {
    ContestBuilder b;
    // IDs of the active lists in the order they were made, added by the fixture itself. Inactive
    // lists are left out, because the tests compare this with what the choosers offer.
    QList<int> lists;
    Contest(const QString& name, const QString& date)
    {
        b.set("DENOMINACIO", name);
        b.part(Part(1).from(date, "14:00:00").to(date, "20:00:00"));
    }
};

// Common ground of both fixtures: an empty program folder, a recorder for message boxes and a
// shown main window. As the last member, the main window is destroyed first, while the recorder
// and the folder still exist.
class ComparisonTest : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
    RecordingMessageSink messages;
    MainWindow main;

    ComparisonTest()
    {
        state().Idioma = 0;
        state().ConcursosComparats.clear();
        registerComparisonWindows();
        main.resize(1280, 900);
        main.show();
    }
    ~ComparisonTest() override
    {
        // A test may end with either window open, or with neither, so both names are closed here.
        for (const QString& name : {ComparisonSelector::Name, ComparisonWindow::Name})
            main.closeWindow(name);
        // Lets the closing finish while the main window and the folder are still alive; members
        // are destroyed only after this body ends.
        settle();
    }

    // Finds element `k` of a group of like-named controls, where `k` is the column of the
    // comparison. A column that does not exist gives null, which is how a test shows that there is
    // no fourth one.
    template <class T>
    static T* at(const QWidget* w, const char* array, int k)
    {
        return arrayMember<T>(w, QString::fromLatin1(array), k);
    }
};

// ---------------------------------------------------------------- selector

class ComparisonSelectorTest : public ComparisonTest {
protected:
    // Five contests, newest first in the list: E, D, C, B, A.
    QList<int> numbers;  // in list order
    QString passed;       // what the comparison window was given
    // Kept apart from `passed`, since an empty string there could mean either that no window was
    // opened or that one was opened with nothing to compare.
    bool comparisonShown = false;

    ComparisonSelectorTest()
    {
        const char* names[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo"};
        for (int i = 0; i < 5; ++i) {
            ContestBuilder b;
            b.set("DENOMINACIO", QString::fromLatin1(names[i]));
            b.part(Part(1).from(QStringLiteral("2026-0%1-10").arg(i + 1), "14:00:00")
                       .to(QStringLiteral("2026-0%1-10").arg(i + 1), "20:00:00"));
            b.list();
            // Contests are made oldest first, Alpha on 10 January up to Echo on 10 May, while the
            // list shows the newest on top. Prepending makes numbers[row] the contest of that row,
            // so numbers[0] is Echo's.
            numbers.prepend(b.contest());
        }
        // Stands in for the comparison window, to see what it is given.
        MainWindow::registerWindow(ComparisonWindow::Name, [this] {
            // Taken at the moment the window is created, the point by which the selector must
            // already have written its choice.
            passed = state().ConcursosComparats;
            comparisonShown = true;
            auto* w = new QWidget;
            w->setObjectName(ComparisonWindow::Name);
            return w;
        });
    }

    ComparisonSelector* open() { return static_cast<ComparisonSelector*>(main.showWindow(ComparisonSelector::Name)); }
    static QListWidget* list(QWidget* s) { return s->findChild<QListWidget*>("List1"); }
    static QPushButton* button(QWidget* s, const char* name) { return s->findChild<QPushButton*>(name); }
    // Clicks the middle of the row as a user would, in the coordinates of the viewport, which
    // visualItemRect also uses. The row has to be in view. A second click on the same row takes it
    // out of the selection again.
    static void clickRow(QWidget* s, int row)
    {
        QListWidget* l = list(s);
        test::clickAt(l->viewport(), l->visualItemRect(l->item(row)).center());
    }
    // Goes through the whole sequence of a real double click: press, release, double click,
    // release. The first click selects the row, so a row that was already selected would be
    // unselected by it.
    static void doubleClickRow(QWidget* s, int row)
    {
        QListWidget* l = list(s);
        const QPoint p = l->visualItemRect(l->item(row)).center();
        test::clickAt(l->viewport(), p);
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(p), QPointF(l->viewport()->mapToGlobal(p)),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(l->viewport(), &dbl);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(p), QPointF(l->viewport()->mapToGlobal(p)),
                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(l->viewport(), &up);
    }
};

TEST_F(ComparisonSelectorTest, ListsEveryContestNewestFirstWithItsDate)
{
    ComparisonSelector* s = open();
    ASSERT_TRUE(s);
    const QStringList shown = lines(list(s));
    ASSERT_EQ(shown.size(), 5);
    // The name fills sixty columns and the date follows as day, month and two-digit year, so
    // Echo's 10 May 2026 reads 10/05/26.
    EXPECT_EQ(shown[0], QStringLiteral("Echo").leftJustified(60) + "10/05/26");
    EXPECT_EQ(shown[4], QStringLiteral("Alpha").leftJustified(60) + "10/01/26");
    EXPECT_FALSE(button(s, "Command3")->isEnabled());
    EXPECT_FALSE(main.mainToolBar()->isEnabled());
    EXPECT_TRUE(main.background()->isHidden());
}

TEST_F(ComparisonSelectorTest, OpensFromTheToolbarButtonAndTheMenu)
{
    // Both ways in are tried on the same main window. The selector is closed and settled after
    // each, or the second pass would find the first one still open and prove nothing.
    for (const char* from : {"COMPARA", "M_Compara"}) {
        SCOPED_TRACE(from);
        if (QString(from) == "COMPARA")
            MainWindow::button(main.mainToolBar(), from)->trigger();
        else
            main.menuItem(from)->trigger();
        settle();
        EXPECT_TRUE(main.openWindow(ComparisonSelector::Name));
        EXPECT_TRUE(messages.shown.isEmpty());
        main.closeWindow(ComparisonSelector::Name);
        settle();
    }
}

TEST_F(ComparisonSelectorTest, EveryWayOfConfirmingPassesTheChosenContestsTopToBottom)
{
    struct Case {
        const char* way;
        std::function<void(ComparisonSelector*)> confirm;
    };
    const std::vector<Case> cases = {
        {"Ok", [](ComparisonSelector* s) { test::clickAt(button(s, "Command3")); }},
        {"Enter on Ok",
         [](ComparisonSelector* s) {
             // Focus sits on the button here, whereas the plain "Enter" case sends the key to the
             // list, so the two reach the confirmation by different routes.
             button(s, "Command3")->setFocus(Qt::TabFocusReason);
             test::pressFocused(Qt::Key_Return);
         }},
        {"Enter", [](ComparisonSelector* s) { test::pressKey(list(s), Qt::Key_Return); }},
        {"double click", [](ComparisonSelector* s) { doubleClickRow(s, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        passed.clear();
        comparisonShown = false;
        ComparisonSelector* s = open();
        // Clicked out of order; the double click's own click selects row 1.
        for (int row : {3, 0})
            clickRow(s, row);
        // Row 1 is left to the double click itself, because clicking it here as well would let
        // that click unselect it. Rows 3 and 0 already make two, enough for Ok to be enabled at
        // the check below.
        if (QString(c.way) != "double click")
            clickRow(s, 1);
        EXPECT_TRUE(button(s, "Command3")->isEnabled());
        c.confirm(s);
        settle();
        EXPECT_TRUE(comparisonShown);
        // Clicked as 3, 0, 1 but passed as rows 0, 1, 3: Echo, Delta and Bravo. The string follows
        // the list, not the order of the clicks.
        EXPECT_EQ(passed, QStringLiteral("%1*%2*%3").arg(numbers[0]).arg(numbers[1]).arg(numbers[3]));
        EXPECT_FALSE(main.openWindow(ComparisonSelector::Name));
        EXPECT_TRUE(main.mainToolBar()->isEnabled());
        EXPECT_TRUE(main.background()->isHidden());
        main.closeWindow(ComparisonWindow::Name);
        settle();
    }
}

TEST_F(ComparisonSelectorTest, FewerThanTwoOrMoreThanFourAreRefused)
{
    struct Case {
        const char* name;
        QList<int> clicks;  // rows clicked, in order (a second click unselects)
        const char* message;
    };
    // "none" clicks row 2 twice instead of not clicking at all. The selection ends empty, but the
    // row becomes the current one, which the double click below needs to know where to land.
    const std::vector<Case> cases = {
        {"none", {2, 2}, "Seleccione concursos a comparar (mínimo 2, máximo 4)"},
        {"one", {2}, "Seleccione concursos a comparar (mínimo 2, máximo 4)"},
        {"five", {0, 1, 2, 3, 4}, "Como máximo se pueden seleccionar 4 concursos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* way : {"Ok", "Enter", "double click"}) {
            SCOPED_TRACE(way);
            // A marker value, so that a refusal which cleared or rewrote the string would show up
            // as well as one which passed a choice on.
            state().ConcursosComparats = "untouched";
            comparisonShown = false;
            ComparisonSelector* s = open();
            for (int row : c.clicks)
                clickRow(s, row);
            // The recorder keeps its messages across all nine passes, so each pass compares with
            // the count it started from.
            const int before = static_cast<int>(messages.shown.size());
            const QString w(way);
            if (w == "Ok") {
                // Ok itself is only enabled from two to four.
                EXPECT_EQ(button(s, "Command3")->isEnabled(), c.clicks.size() == 5);
                // A disabled button ignores the click, so it is switched on by hand to reach the
                // check that runs on confirming.
                button(s, "Command3")->setEnabled(true);
                test::clickAt(button(s, "Command3"));
            } else if (w == "Enter") {
                test::pressKey(list(s), Qt::Key_Return);
            } else {
                // A double click on the current row keeps the selection as it is.
                QListWidget* l = list(s);
                const QPoint p = l->visualItemRect(l->currentItem()).center();
                // Sent without the press and release that doubleClickRow puts first; those would
                // toggle the row and change the number of contests under test.
                QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(p), QPointF(l->viewport()->mapToGlobal(p)),
                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(l->viewport(), &dbl);
            }
            settle();
            // Exactly one message per refusal. It is an ASSERT because the lines below read the
            // last message, which must exist and belong to this pass.
            ASSERT_EQ(messages.shown.size(), before + 1);
            EXPECT_EQ(messages.shown.last().box.text, QString::fromUtf8(c.message));
            EXPECT_EQ(messages.shown.last().box.title, "Atención");
            EXPECT_EQ(messages.shown.last().box.icon, MsgIcon::Exclamation);
            EXPECT_TRUE(messages.shown.last().beeped);
            EXPECT_EQ(state().ConcursosComparats, "untouched");
            EXPECT_FALSE(comparisonShown);
            EXPECT_EQ(main.openWindow(ComparisonSelector::Name), s);
            // A refusal leaves the selection alone: five rows stay five, one stays one, and the
            // pair of clicks on row 2 leaves none.
            EXPECT_EQ(list(s)->selectedItems().size(), c.clicks.size() == 5 ? 5 : c.clicks.size() == 1 ? 1 : 0);
            main.closeWindow(ComparisonSelector::Name);
            settle();
        }
    }
    state().ConcursosComparats.clear();
}

TEST_F(ComparisonSelectorTest, SpeaksCatalanInCatalan)
{
    state().Idioma = 1;
    // The language is set before opening, so the captions checked are those the selector is built
    // with.
    ComparisonSelector* s = open();
    EXPECT_EQ(s->windowTitle(), "Selecció de concursos a comparar");
    EXPECT_EQ(s->findChild<QLabel*>("Label1")->text(), "Seleccioni concursos a comparar (mínim 2, màxim 4)");
    EXPECT_EQ(button(s, "Command5")->text(), "Sortir");
    for (int row : {0, 1, 2, 3, 4})
        clickRow(s, row);
    test::clickAt(button(s, "Command3"));
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().box.text, "Com a màxim es poden seleccionar 4 concursos");
    EXPECT_EQ(messages.shown.last().box.title, "Atenció!");
    state().Idioma = 0;
}

TEST_F(ComparisonSelectorTest, TheColumnHeadsSortAndClearTheSelection)
{
    ComparisonSelector* s = open();
    // Keeps the sixty columns of the name and drops the date, which is enough to tell the order of
    // the rows.
    const auto firstNames = [s] {
        QStringList out;
        for (const QString& l : lines(list(s)))
            out << l.left(60).trimmed();
        return out;
    };
    clickRow(s, 0);
    clickRow(s, 1);
    // The list opens newest first and the first click on the date head keeps that order; the
    // second one turns it round. The name head likewise starts ascending and flips from then on.
    test::clickAt(button(s, "Command2"));  // newest first still
    EXPECT_EQ(firstNames(), (QStringList{"Echo", "Delta", "Charlie", "Bravo", "Alpha"}));
    // Sorting drops the two rows chosen above, and with nothing chosen Ok goes back to disabled.
    EXPECT_TRUE(list(s)->selectedItems().isEmpty());
    EXPECT_FALSE(button(s, "Command3")->isEnabled());
    test::clickAt(button(s, "Command2"));
    EXPECT_EQ(firstNames(), (QStringList{"Alpha", "Bravo", "Charlie", "Delta", "Echo"}));
    // The names were given in the order of their dates, so sorting by name gives the same rows as
    // oldest first. Only the next click, which reverses them, shows that this head took over.
    test::clickAt(button(s, "Command1"));
    EXPECT_EQ(firstNames(), (QStringList{"Alpha", "Bravo", "Charlie", "Delta", "Echo"}));
    test::clickAt(button(s, "Command1"));
    EXPECT_EQ(firstNames(), (QStringList{"Echo", "Delta", "Charlie", "Bravo", "Alpha"}));
    test::clickAt(button(s, "Command1"));
    EXPECT_EQ(firstNames().first(), "Alpha");
}

TEST_F(ComparisonSelectorTest, ClosesTheOtherContestSelectorsAndSalirEnablesTheToolbar)
{
    MainWindow::registerWindow("BorraContest", [] {
        auto* w = new QWidget;
        w->setObjectName("BorraContest");
        return w;
    });
    main.showWindow("BorraContest");
    ComparisonSelector* s = open();
    settle();
    EXPECT_FALSE(main.openWindow("BorraContest"));
    // The selector that closed must not switch the toolbar back on while this one is open; that
    // happens only when this one is left.
    EXPECT_FALSE(main.mainToolBar()->isEnabled());
    test::clickAt(button(s, "Command5"));
    settle();
    EXPECT_FALSE(main.openWindow(ComparisonSelector::Name));
    EXPECT_TRUE(main.mainToolBar()->isEnabled());
    EXPECT_TRUE(main.background()->isHidden());
}

// Leaving the selector, by its button or by Esc, takes its frame along:
// no empty window stays behind in the main window.
TEST_F(ComparisonSelectorTest, LeavingItLeavesNoEmptyFrame)
{
    const struct {
        const char* name;
        std::function<void(ComparisonSelector*)> leave;
    } cases[] = {
        {"Sortir", [](ComparisonSelector* s) { test::clickAt(button(s, "Command5")); }},
        {"Esc", [](ComparisonSelector* s) { test::pressKey(list(s), Qt::Key_Escape); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComparisonSelector* s = open();
        settle();
        list(s)->setFocus();
        c.leave(s);
        settle();
        EXPECT_FALSE(main.openWindow(ComparisonSelector::Name));
        // openWindow looks for the window by name and would not notice a frame whose content has
        // gone, so the frames of the main window are counted too.
        QStringList frames;
        for (const QMdiSubWindow* sub : main.mdiArea()->subWindowList())
            frames << sub->windowTitle();
        EXPECT_TRUE(frames.isEmpty()) << frames.join(" | ").toStdString();
    }
}

TEST_F(ComparisonSelectorTest, ALongNamePushesItsDateRight)
{
    ContestBuilder b;
    // Ten characters more than the column holds. The name is not cut, so the date follows it
    // directly with no space between.
    const QString name = QString(70, 'Z');
    b.set("DENOMINACIO", name);
    b.part(Part(1).from("2026-09-01", "14:00:00").to("2026-09-01", "20:00:00"));
    b.list();
    ComparisonSelector* s = open();
    // September is later than Echo's May, so the new contest is the first row.
    EXPECT_EQ(lines(list(s)).first(), name + "01/09/26");
}

// ---------------------------------------------------------------- window

class ComparisonWindowTest : public ComparisonTest {
protected:
    // Held by pointer, so growing the vector moves only the pointers and the contests themselves
    // stay where they are.
    std::vector<std::unique_ptr<Contest>> contests;

    ComparisonWindowTest()
    {
        // First contest: an inactive list first, then two active ones.
        auto a = std::make_unique<Contest>("Campeonato A", "2026-03-07");
        // Inactive and first, with a QSO of 900, farther than the counted ones of the next list.
        // If the column started from this list, its best DX would give that away.
        const int inactive = a->b.list(List().title("Apagada").active(false));
        a->b.qso(inactive, Qso().call("EA3ZZZ").locator("JN11AA").qrb(900).dxcc("EA"));
        const int a1 = a->b.list(List().title("EA3TST 144").set("TX/RX", "IC-9700").set("ANTENA", "4 x 17 el.")
                                     .set("QSOS", 6).set("PUNTUACIO FINAL", 12345));
        a->b.qso(a1, Qso().call("EA3AAA").locator("JN11AA").qrb(120).dxcc("EA"));
        a->b.qso(a1, Qso().call("EA5/EA3BBB").locator("JN11CC").qrb(130).dxcc("EA"));
        a->b.qso(a1, Qso().call("F6CCC").locator("JN12AA").qrb(250).dxcc("F"));
        // The farthest QSO of this list at 990, but annulled: it must be missing from the best DX,
        // the mean, the squares and the entities.
        a->b.qso(a1, Qso().call("EB5DDD").locator("IM99AA").qrb(990).dxcc("EA").annulled());
        // A duplicate, and at 260 the farthest of those not annulled. It is the expected best DX,
        // which proves that duplicates are counted.
        a->b.qso(a1, Qso().call("EA6EEE").locator("JM19AA").qrb(260).dxcc("EA6").duplicate());
        a->b.qso(a1, Qso().call("EA1FFF").set("QTH LOCATOR", QVariant()).set("GRID", QVariant()).qrb(QVariant()));
        a->b.qso(a1, Qso().call("EA3GGG").locator("JN11DD").qrb(210).dxcc("EA"));
        a->lists << a1 << a->b.list(List().title("EA3TST 432"));
        a->b.qso(a->lists[1], Qso().call("DL1AAA").locator("JO50AA").qrb(1100).dxcc("DL"));
        a->b.qso(a->lists[1], Qso().call("F5XXX").locator("JN12AA").qrb(300).dxcc("F"));
        contests.push_back(std::move(a));

        // Second contest: one active list, its farthest QSO annulled.
        auto b = std::make_unique<Contest>("Concurso B", "2026-05-02");
        const int b1 = b->b.list(List().title("EA3TST/P").set("QSOS", 3).set("PUNTUACIO FINAL", 800));
        b->b.qso(b1, Qso().call("EA2AAA").locator("IN83AA").qrb(420).dxcc("EA"));
        b->b.qso(b1, Qso().call("EA2BBB").locator("IN83BB").qrb(410).dxcc("EA"));
        b->b.qso(b1, Qso().call("G4CCC").locator("IO91AA").qrb(1000).dxcc("G").annulled());
        b->lists << b1;
        contests.push_back(std::move(b));

        // Third contest: no QSOs at all.
        auto c = std::make_unique<Contest>("Concurso C", "2026-06-06");
        c->lists << c->b.list(List().title("Vacia"));
        contests.push_back(std::move(c));
    }

    // The string has to be written before the window is shown, because the window takes its
    // contests from it on opening.
    ComparisonWindow* open(const QString& numbers)
    {
        state().ConcursosComparats = numbers;
        return static_cast<ComparisonWindow*>(main.showWindow(ComparisonWindow::Name));
    }
    QString allThree() const
    {
        return QStringLiteral("%1*%2*%3")
            .arg(contests[0]->b.contest())
            .arg(contests[1]->b.contest())
            .arg(contests[2]->b.contest());
    }

    // What column k must show, from the statistics of the same list.
    void expectColumn(ComparisonWindow* w, int k, int list)
    {
        SCOPED_TRACE(k);
        const Database db = Database::open("Contest.mdb");
        const Statistics s(db, selection::listFilter(list));
        // Used for the distance bands alone; the other statistics below are read from `s`, made
        // with the plain filter of the list.
        const Statistics valid(db, Statistics::withoutAnnulled(selection::listFilter(list)));
        EXPECT_EQ(at<QLabel>(w, "L0", k)->text(),
                  db.scalar("SELECT [QSOS] FROM [Llistes] WHERE [ID LLISTA] = ?", {list}).toString());
        EXPECT_EQ(at<QLabel>(w, "L5", k)->text(), s.meanDistanceText());
        // Empty when the list holds no QSO to choose from, as in the third contest; the three
        // labels must then be blank.
        const std::optional<BestDxQso> best = s.bestDxQso();
        EXPECT_EQ(at<QLabel>(w, "L2", k)->text(), best ? best->indicatiu : QString());
        EXPECT_EQ(at<QLabel>(w, "L3", k)->text(), best ? best->locator : QString());
        EXPECT_EQ(at<QLabel>(w, "L4", k)->text(), best ? formatNumber(best->qrb, u"#,##0") + " Kms." : QString());

        const StatList squares = s.squares(StatOrder::ByKey, false);
        QStringList squareLines;
        for (const StatLine& l : squares.lines)
            squareLines << l.text;
        EXPECT_EQ(lines(at<QListWidget>(w, "List1", k)), squareLines);
        EXPECT_EQ(at<QLineEdit>(w, "Text1", k)->text(), QString::number(squares.total) + " cuadrículas");

        QStringList bandLines;
        // Sixteen columns for the name of the band and four for the count, both aligned to the
        // right: "  100 - 200 Kms." followed by "   2".
        for (const DistanceBand& b : valid.distanceBands())
            bandLines << formatText(b.mensa, u"@@@@@@@@@@@@@@@@") + formatText(QString::number(b.quants), u"@@@@");
        EXPECT_EQ(lines(at<QListWidget>(w, "List11", k)), bandLines);

        const StatList entities = s.entities(StatOrder::ByKey, false);
        QStringList codes;
        // Cuts the code out of the first ten columns, so this part compares which entities are
        // shown and in what order, not their counts.
        for (const QString& l : lines(at<QListWidget>(w, "List33", k)))
            codes << l.left(10).trimmed();
        QStringList expectedCodes;
        // QSOs without an entity share a line under the key NoKey, which the window shows with a
        // blank code.
        for (const StatLine& l : entities.lines)
            expectedCodes << (l.key == Statistics::NoKey ? QString() : l.key);
        EXPECT_EQ(codes, expectedCodes);
        EXPECT_EQ(at<QLineEdit>(w, "Text33", k)->text(), QString::number(entities.lines.size()) + " DXCCs");

        EXPECT_EQ(lines(at<QListWidget>(w, "List44", k)), texts(s.districts()));
    }
};

TEST_F(ComparisonWindowTest, EachColumnShowsTheStatisticsOfItsContestsFirstActiveList)
{
    ComparisonWindow* w = open(allThree());
    ASSERT_TRUE(w);
    // The window empties the string once it has read it, so a later opening does not start from an
    // old choice.
    EXPECT_EQ(state().ConcursosComparats, "");
    EXPECT_EQ(w->columnCount(), 3);
    EXPECT_EQ(w->findChild<QTabWidget*>("SSTab1")->currentIndex(), 0);
    EXPECT_FALSE(at<QLabel>(w, "Label55", 3));
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // The name of the contest is repeated on the pages under different label names, and each
        // page likewise has its own chooser, so all five of both are checked for the column.
        for (const char* name : {"Label55", "Label2", "Label11", "Label33", "Label44"})
            EXPECT_EQ(at<QLabel>(w, name, k)->text(), QString::fromUtf8(k == 0 ? "Campeonato A" : k == 1 ? "Concurso B" : "Concurso C"));
        for (const char* chooser : {"Combo55", "Combo1", "Combo11", "Combo33", "Combo44"}) {
            const QComboBox* c = at<QComboBox>(w, chooser, k);
            EXPECT_EQ(c->count(), static_cast<int>(contests[k]->lists.size()));
            EXPECT_EQ(c->currentIndex(), 0);
            // The chooser keeps the ID of the list as the data of each entry; titles alone could
            // not tell two lists of the same name apart.
            EXPECT_EQ(c->currentData().toInt(), contests[k]->lists[0]);
        }
        expectColumn(w, k, contests[k]->lists[0]);
    }

    // The figures themselves, for the first contest: annulled QSOs left out,
    // duplicates counted.
    EXPECT_EQ(at<QComboBox>(w, "Combo1", 0)->itemText(1), "EA3TST 432");
    EXPECT_EQ(at<QLabel>(w, "Label0", 0)->text(), "JN11CK");
    EXPECT_EQ(at<QLabel>(w, "Label00", 0)->text(), "IC-9700");
    EXPECT_EQ(at<QLabel>(w, "Label000", 0)->text(), "4 x 17 el.");
    EXPECT_EQ(at<QLabel>(w, "L0", 0)->text(), "6");
    EXPECT_EQ(at<QLabel>(w, "L1", 0)->text(), "12,345");
    EXPECT_EQ(at<QLabel>(w, "L2", 0)->text(), "EA6EEE");
    EXPECT_EQ(at<QLabel>(w, "L3", 0)->text(), "JM19AA");
    EXPECT_EQ(at<QLabel>(w, "L4", 0)->text(), "260 Kms.");
    // The sum is 970 over five QSOs. EA1FFF has no distance and is left out of the divisor too;
    // with it the mean would be about 162.
    EXPECT_EQ(at<QLabel>(w, "L5", 0)->text(), "194");  // (120 + 130 + 250 + 260 + 210) / 5
    // JN11 holds EA3AAA, EA5/EA3BBB and EA3GGG. IM99 is missing because its one QSO is annulled.
    EXPECT_EQ(lines(at<QListWidget>(w, "List1", 0)),
              (QStringList{"<?\?>       1", "JM19       1", "JN11       3", "JN12       1"}));
    // Four rows but three squares: the line for QSOs without a locator is shown and not counted.
    EXPECT_EQ(at<QLineEdit>(w, "Text1", 0)->text(), "3 cuadrículas");
    EXPECT_EQ(at<QListWidget>(w, "List1", 0)->currentRow(), 0);
    // The first row is skipped here. Of the rest, 120 and 130 fall in the first band, and 250, 260
    // and 210 in the second.
    EXPECT_EQ(lines(at<QListWidget>(w, "List11", 0)).mid(1),
              (QStringList{"  100 - 200 Kms.   2", "  200 - 300 Kms.   3"}));
    EXPECT_EQ(lines(at<QListWidget>(w, "List33", 0)),
              (QStringList{"             1", "EA           3", "EA6          1", "F            1"}));
    // Unlike the squares, this total is the number of lines, so the one with the blank code counts
    // as well.
    EXPECT_EQ(at<QLineEdit>(w, "Text33", 0)->text(), "4 DXCCs");
    // The three are EA3AAA, EA3GGG and EA5/EA3BBB; the last one counts for EA3 in spite of its
    // prefix EA5.
    EXPECT_EQ(lines(at<QListWidget>(w, "List44", 0)).value(2), "EA3        3");
    // Second contest: its farthest QSO is annulled.
    EXPECT_EQ(at<QLabel>(w, "L2", 1)->text(), "EA2AAA");
    // This list was given no equipment, and the summary shows question marks for it.
    EXPECT_EQ(at<QLabel>(w, "Label00", 1)->text(), "???");
    // Third: no QSOs.
    EXPECT_EQ(at<QLineEdit>(w, "Text1", 2)->text(), "0 cuadrículas");
    EXPECT_EQ(at<QLineEdit>(w, "Text33", 2)->text(), "0 DXCCs");
    EXPECT_TRUE(lines(at<QListWidget>(w, "List44", 2)).isEmpty());
    EXPECT_EQ(at<QLabel>(w, "L2", 2)->text(), "");
}

TEST_F(ComparisonWindowTest, ChoosingAnotherListChangesOnlyThatColumnOnThatTab)
{
    ComparisonWindow* w = open(allThree());
    auto* tabs = w->findChild<QTabWidget*>("SSTab1");
    const QStringList otherColumn = lines(at<QListWidget>(w, "List1", 1));
    const QStringList otherTab = lines(at<QListWidget>(w, "List33", 0));
    // The page has to be in front first, since a chooser on a hidden page could not take the
    // focus.
    tabs->setCurrentIndex(1);
    QComboBox* combo = at<QComboBox>(w, "Combo1", 0);
    combo->setFocus();
    test::pressKey(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentIndex(), 1);
    // The second list has F5XXX in JN12 and DL1AAA in JO50, one QSO each.
    EXPECT_EQ(lines(at<QListWidget>(w, "List1", 0)), (QStringList{"JN12       1", "JO50       1"}));
    EXPECT_EQ(lines(at<QListWidget>(w, "List1", 1)), otherColumn);
    // Same column, another page: the entities still belong to the first list, as each page follows
    // its own chooser.
    EXPECT_EQ(lines(at<QListWidget>(w, "List33", 0)), otherTab);

    // The summary's chooser shows the other list's figures.
    tabs->setCurrentIndex(0);
    QComboBox* summary = at<QComboBox>(w, "Combo55", 0);
    test::pressKey(summary, Qt::Key_Down);
    EXPECT_EQ(at<QLabel>(w, "L2", 0)->text(), "DL1AAA");
    // 1100 is the first distance here long enough to show the thousands separator.
    EXPECT_EQ(at<QLabel>(w, "L4", 0)->text(), "1,100 Kms.");
    EXPECT_EQ(at<QLabel>(w, "Label00", 0)->text(), "???");
}

TEST_F(ComparisonWindowTest, SortButtonsFlipTheirOrderAndChoicesFlipTheEntities)
{
    ComparisonWindow* w = open(allThree());
    w->findChild<QTabWidget*>("SSTab1")->setCurrentIndex(1);
    const auto squares = [w] { return lines(at<QListWidget>(w, "List1", 0)); };
    // The squares open in ascending order, so the first click already turns them to descending.
    test::clickAt(at<QPushButton>(w, "Command1", 0));
    EXPECT_EQ(squares(), (QStringList{"JN12       1", "JN11       3", "JM19       1", "<?\?>       1"}));
    test::clickAt(at<QPushButton>(w, "Command2", 0));
    // The other button sorts by count, largest first, and its second click puts the largest, JN11
    // with 3, at the end.
    EXPECT_EQ(squares().first(), "JN11       3");
    test::clickAt(at<QPushButton>(w, "Command2", 0));
    EXPECT_EQ(squares().last(), "JN11       3");
    // A newly chosen list is ascending by square again.
    QComboBox* combo = at<QComboBox>(w, "Combo1", 0);
    // Down and Up again come back to the same list, but each step reloads it and so resets the
    // order the buttons had left.
    test::pressKey(combo, Qt::Key_Down);
    test::pressKey(combo, Qt::Key_Up);
    EXPECT_EQ(squares().first(), "<?\?>       1");

    w->findChild<QTabWidget*>("SSTab1")->setCurrentIndex(3);
    const auto codes = [w] {
        QStringList out;
        for (const QString& l : lines(at<QListWidget>(w, "List33", 0)))
            out << l.left(10).trimmed();
        return out;
    };
    test::clickAt(at<QPushButton>(w, "Command333", 0));
    EXPECT_EQ(codes().first(), "EA");  // largest count first
    test::clickAt(at<QPushButton>(w, "Command33", 0));
    // The codes opened ascending, so this first click on their head gives descending and the next
    // one ascending again. Sorting by count in between does not use up a flip.
    EXPECT_EQ(codes(), (QStringList{"F", "EA6", "EA", ""}));
    test::clickAt(at<QPushButton>(w, "Command33", 0));
    EXPECT_EQ(codes(), (QStringList{"", "EA", "EA6", "F"}));
    // Each choice flips the order of the codes once more.
    QComboBox* entities = at<QComboBox>(w, "Combo33", 0);
    test::pressKey(entities, Qt::Key_Down);
    EXPECT_EQ(codes(), (QStringList{"F", "DL"}));
    // Back to ascending, because this is the second choice. The entities keep their turn from one
    // list to the next, where the squares above start over.
    test::pressKey(entities, Qt::Key_Up);
    EXPECT_EQ(codes(), (QStringList{"", "EA", "EA6", "F"}));
}

TEST_F(ComparisonWindowTest, AContestWithoutActiveListsShowsOnlyItsName)
{
    // Its one list is inactive, so there is nothing to choose and no figures to fill in, yet the
    // contest keeps its column.
    Contest off("Sin listas", "2026-08-08");
    off.b.list(List().title("Apagada").active(false));
    ComparisonWindow* w = open(QStringLiteral("%1*%2").arg(off.b.contest()).arg(contests[1]->b.contest()));
    EXPECT_EQ(at<QLabel>(w, "Label44", 0)->text(), "Sin listas");
    EXPECT_EQ(at<QComboBox>(w, "Combo55", 0)->count(), 0);
    // The button still exists in a column without a list; pressing it must leave the list empty
    // and do no harm.
    test::clickAt(at<QPushButton>(w, "Command1", 0));  // nothing to sort
    EXPECT_EQ(at<QListWidget>(w, "List1", 0)->count(), 0);
    EXPECT_EQ(at<QLabel>(w, "L0", 1)->text(), "3");
}

TEST_F(ComparisonWindowTest, ShowingItAgainKeepsTheOpenColumnsAndTheExitButtonCloses)
{
    ComparisonWindow* w = open(allThree());
    // The second opening names one contest, but the window already open is brought back as it is,
    // with its three columns.
    EXPECT_EQ(open(QString::number(contests[0]->b.contest())), w);
    EXPECT_EQ(w->columnCount(), 3);
    // state() outlives this test, so the string written for the second opening is not left behind.
    state().ConcursosComparats.clear();
    test::clickAt(w->findChild<QPushButton*>("Command3"));
    settle();
    EXPECT_FALSE(main.openWindow(ComparisonWindow::Name));
}

// Its captions stay as designed in Catalan too; only the squares' total speaks the language.
TEST_F(ComparisonWindowTest, KeepsItsSpanishCaptionsInCatalan)
{
    state().Idioma = 1;
    // Recording of captions is switched on for this test and its former value kept, since the
    // setting is shared by later tests.
    const bool recording = std::exchange(state().GravarRetols, true);
    ComparisonWindow* w = open(allThree());
    EXPECT_EQ(w->windowTitle(), "Comparativa de concursos");
    EXPECT_EQ(w->findChild<QTabWidget*>("SSTab1")->tabText(4), "Distritos EA");
    EXPECT_EQ(at<QLabel>(w, "LL1", 2)->text(), "Puntuación");
    EXPECT_EQ(at<QPushButton>(w, "Command2", 1)->toolTip(), "Ordenar cantidad de QSOs");
    EXPECT_EQ(at<QLineEdit>(w, "Text1", 0)->text(), "3 cuadrícules");
    // With recording on, opening the window must still leave no rows for it in the captions table.
    EXPECT_TRUE(Database::open("Extres.mdb")
                    .select("SELECT * FROM [Retols] WHERE [FORMULARI] = 'Compara'")
                    .isEmpty());
    state().GravarRetols = recording;
    state().Idioma = 0;
}

// Pictures for a person to look at: KX_SHOTS names a folder.
// By keyboard alone: Tab reaches the exit, where Enter leaves; Esc leaves
// from anywhere.
TEST_F(ComparisonWindowTest, TabReachesTheExitAndEnterOrEscLeaves)
{
    const std::vector<std::pair<const char*, int>> ways = {{"Command3", Qt::Key_Return}, {"SSTab1", Qt::Key_Escape}};
    // Inside this loop `at` is the name of a control and hides the fixture's at<T>() helper, so
    // controls are looked up with findChild here.
    for (const auto& [at, key] : ways) {
        SCOPED_TRACE(at);
        ComparisonWindow* w = open(allThree());
        ASSERT_NE(w, nullptr);
        settle();
        QWidget* tabBar = w->findChild<QTabWidget*>("SSTab1")->tabBar();
        EXPECT_EQ(test::buttonsTabMisses(w, tabBar), QStringList());
        // SSTab1 names the whole tab widget, but the keyboard focus rests on its bar, so the bar
        // stands for it.
        QWidget* from = QString(at) == "SSTab1" ? tabBar : w->findChild<QWidget*>(at);
        ASSERT_TRUE(test::tabStops(w, tabBar).contains(from) || from == tabBar);
        from->setFocus(Qt::TabFocusReason);
        test::pressFocused(key);
        settle();
        EXPECT_EQ(main.openWindow(ComparisonWindow::Name), nullptr);
    }
}

// Four contests fit their columns on every page; with KX_SHOTS naming a
// folder, the pictures are left there for a person to look at.
TEST_F(ComparisonWindowTest, PictureOfFourContests)
{
    Contest d("Trofeo D con un nombre bastante largo", "2026-10-10");
    const int list = d.b.list(List().title("EA3TST 1296"));
    // The remainders by 3 and by 4 pair up differently in all twelve rounds, which gives twelve
    // different squares, from distances of 15 to 895. That fills the lists of this column far more
    // than the other contests do.
    for (int i = 0; i < 12; ++i)
        d.b.qso(list, Qso().call(QStringLiteral("EA%1X%2").arg(i % 9 + 1).arg(QChar('A' + i)))
                          .locator(QStringLiteral("JN%1%2AA").arg(i % 3).arg(i % 4)).qrb(80 * i + 15).dxcc("EA"));
    ComparisonWindow* w = open(allThree() + "*" + QString::number(d.b.contest()));
    settle();
    auto* tabs = w->findChild<QTabWidget*>("SSTab1");
    // Each page is brought to the front and settled before it is checked, because a hidden page
    // may not have been laid out at its real size.
    for (int t = 0; t < tabs->count(); ++t) {
        tabs->setCurrentIndex(t);
        settle();
        test::pictureForAPerson(w, QStringLiteral("compare-%1").arg(t));
        EXPECT_EQ(test::clippedTexts(w), QStringList());
    }
    // The comparison is closed first, so the selector is pictured and checked for cut texts by
    // itself.
    main.closeWindow(ComparisonWindow::Name);
    ComparisonSelector* s = static_cast<ComparisonSelector*>(main.showWindow(ComparisonSelector::Name));
    settle();
    test::pictureForAPerson(s, "compare-selector");
    EXPECT_EQ(test::clippedTexts(s), QStringList());
}

}  // namespace
