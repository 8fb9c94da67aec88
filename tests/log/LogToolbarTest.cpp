/*
 * Drives the log window through the buttons of the main window's toolbar and checks what each
 * press leaves in the grid, the database, the score labels, the map and the buttons. A test fills
 * a contest through a builder, sets `list`, opens a LogWindow on it and puts the grid on a row. It
 * then queues the answer to the coming message box and triggers the button. The order matters: the
 * window reads the contest and list from the program-wide state(), and the answer has to be
 * waiting before the press that asks for it.
 */
#include "log/CellValidation.h"
#include "log/LogMap.h"
#include "log/LogToolbar.h"
#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "results/MapWindow.h"

#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "support/ContestBuilder.h"
#include "support/LogState.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QTableView>
#include <QToolBar>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::Qso;

namespace {

// The text expected when a tool button has no dialog registered under its name.
const QString kNotAvailable = QStringLiteral("Esta función aún no está disponible en Kestrelog.");

// Holds what must outlive the log window. The tests keep the window in a local unique_ptr, so it
// is destroyed before the main window and toolbar it works with.
class LogToolbarTest : public ::testing::Test {
protected:
    // Declared first, so the folder is constructed before the members below and destroyed after
    // them.
    test::ProgramFolderFixture folder;
    RecordingMessageSink messages;
    MainWindow main;
    ContestBuilder contest;
    // Each test must set this before open(), which copies it into the program state.
    int list = 0;

    // state() is shared by all tests of the process, so a filter or factor left by another test
    // would change which QSOs are seen and how they are handled. Both are put back to known values
    // here.
    LogToolbarTest()
    {
        test::freshLogState();
        ProgramState& s = state();
        s.FiltreQSOs = QsoFilter();
        s.FactorLlista = 1.0f;
        // Ten points a QSO, one multiplier per square in each part.
        contest.method(2).pointsPerQso(10).multipliers(1).repeatMultipliers(1);
    }
    // The search test installs an asker that captures its local variables by reference. Clearing
    // it here keeps that callable from outliving them.
    ~LogToolbarTest() override { setTextAsker({}); }

    // Opens a log window on `list` without showing it; the caller owns it. The state is set before
    // the window is constructed and loaded, because the window is told of its contest and list in
    // no other way.
    std::unique_ptr<LogWindow> open()
    {
        state().ConcursActual = contest.contest();
        state().LlistaActual = list;
        auto w = std::make_unique<LogWindow>();
        w->load();
        w->finishOpening();
        // Dropped last, so messages raised while opening don't count and a test can expect exactly
        // one box from its own press.
        messages.shown.clear();
        return w;
    }
    QAction* button(const char* key) const { return MainWindow::button(main.logToolBar(), QString::fromLatin1(key)); }
    // trigger() runs the action as a click would. The key must name a button of the log toolbar,
    // since the result is used unchecked.
    void press(const char* key) const { button(key)->trigger(); }
    // Moves the grid's cursor to the callsign column of a row. The delete and annul buttons act on
    // the row under the cursor, so this comes before the press.
    static void goTo(LogWindow& w, int row)
    {
        w.grid()->setCurrentIndex(w.qsos()->index(row, w.qsos()->columnOf(QStringLiteral("INDICATIU"))));
    }
    // Reads the callsigns in grid order, so comparing the result checks the order of the rows as
    // well as which ones remain. The new-QSO line is not part of count(): a log of three QSOs
    // gives three entries.
    static QStringList calls(const LogWindow& w)
    {
        QStringList out;
        for (int r = 0; r < w.qsos()->count(); ++r)
            out << w.qsos()->text(r, QStringLiteral("INDICATIU"));
        return out;
    }
    // Puts a second operator on the same list with the update flag at 0, so a flag read later as
    // true must have been set by the log. OR REPLACE lets a row that clashes on a unique key be
    // overwritten when the helper runs again.
    void addOtherOperator() const
    {
        Database::open(QStringLiteral("Extres.mdb"))
            .exec(QStringLiteral("INSERT OR REPLACE INTO [Usuaris] ([Usuari], [IDLlista], [ActualitzarLlista]) VALUES ('Op2', ?, 0)"),
                  {list});
    }
    static bool otherOperatorFlagged()
    {
        return Database::open(QStringLiteral("Extres.mdb"))
            .scalar(QStringLiteral("SELECT [ActualitzarLlista] FROM [Usuaris] WHERE [Usuari] = 'Op2'"))
            .toBool();
    }
};

// Three QSOs of 10 points make 30, so a deletion must leave 20 and a refusal 30. The grid, the
// database, the label and the list's stored sum are checked separately, as each could fall out of
// step with the others.
TEST_F(LogToolbarTest, DeletingAsksThenRemovesTheQsoAndTheTotalsFollow)
{
    struct Case {
        const char* name;
        int row;
        MsgAnswer answer;
        QStringList left;
        const char* current;  // the callsign of the row the grid is on, "" for the new-QSO line
        const char* points;
    };
    // After a deletion the cursor keeps its row number: removing row 1 brings EA3CCC up into row
    // 1. Removing row 2, the last, leaves the cursor on the new-QSO line, whose callsign is empty.
    const std::vector<Case> cases = {
        {"the middle QSO", 1, MsgAnswer::Yes, {"EA3AAA", "EA3CCC"}, "EA3CCC", "20"},
        {"the last QSO", 2, MsgAnswer::Yes, {"EA3AAA", "EA3BBB"}, "", "20"},
        {"the first QSO", 0, MsgAnswer::Yes, {"EA3BBB", "EA3CCC"}, "EA3BBB", "20"},
        {"answered no", 1, MsgAnswer::No, {"EA3AAA", "EA3BBB", "EA3CCC"}, "EA3BBB", "30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own contest, so a deletion in one can't shift the rows of the next.
        ContestBuilder builder;
        builder.method(2).pointsPerQso(10).multipliers(1).repeatMultipliers(1);
        // QSOs are added through `builder` after this assignment and read back through `contest`,
        // so the test relies on both reaching the same database.
        contest = builder;
        list = builder.list();
        for (const char* call : {"EA3AAA", "EA3BBB", "EA3CCC"})
            builder.qso(list, Qso().call(QString::fromLatin1(call)).points(10).key("JN01*1"));
        addOtherOperator();
        auto w = open();
        goTo(*w, c.row);
        // Read before the press, because a confirmed deletion puts another QSO, or none, in this
        // row.
        const QString call = w->qsos()->text(c.row, QStringLiteral("INDICATIU"));
        messages.answers = {c.answer};
        press("BORRAR");

        // An assertion that ends the test, since first() on an empty list is not allowed.
        ASSERT_EQ(messages.shown.size(), 1);
        const MessageBoxSpec& box = messages.shown.first().box;
        EXPECT_EQ(box.text, QStringLiteral("¿ Desea borrar el QSO con ") + call + " ?");
        EXPECT_EQ(box.title, "¿Borrar QSO?");
        EXPECT_EQ(box.buttons, MsgButtons::YesNo);
        // With No as the default, pressing Enter without reading the question keeps the QSO.
        EXPECT_EQ(box.defaultButton, MsgAnswer::No);
        EXPECT_EQ(calls(*w), c.left);
        EXPECT_EQ(contest.db().scalar(QStringLiteral("SELECT count(*) FROM [QSO] WHERE [ID LLISTA] = ?"), {list}).toInt(),
                  c.left.size());
        EXPECT_EQ(w->qsos()->text(w->currentRow(), QStringLiteral("INDICATIU")), QString::fromLatin1(c.current));
        EXPECT_EQ(w->label(2)->text(), QString::fromLatin1(c.points));
        EXPECT_EQ(contest.listField(list, "SUMAPUNTS").toString(), QString::fromLatin1(c.points));
        // Expected in the refused case too, so this flag does not tell whether a deletion took
        // place.
        EXPECT_TRUE(otherOperatorFlagged());
        w->close();
    }
}

// The boundary case of deletion: no QSO is left to move to or to add up, and the labels must read
// "0" rather than keep the old figures or go blank.
TEST_F(LogToolbarTest, DeletingTheOnlyQsoLeavesAnEmptyLog)
{
    list = contest.list();
    contest.qso(list, Qso().points(10).key("JN01*1"));
    auto w = open();
    goTo(*w, 0);
    messages.answers = {MsgAnswer::Yes};
    press("BORRAR");
    EXPECT_EQ(w->qsos()->count(), 0);
    EXPECT_EQ(w->label(2)->text(), "0");
    EXPECT_EQ(w->label(4)->text(), "0");
}

// Takes one QSO through refusal, annulment, refusal and restoration. Two QSOs in two squares give
// 20 points and 2 multipliers; with one annulled, 10 and 1 remain.
TEST_F(LogToolbarTest, AnnullingAndRestoringRewriteTheQsoAndTheTotals)
{
    list = contest.list();
    // This QSO is never under the cursor. It supplies the 10 points and one multiplier that
    // remain, and shows at the end that its own row was not rewritten.
    const qint64 kept = contest.qso(list, Qso().call("EA3AAA").locator("JN11AA").points(10).key("JN11*1"));
    const qint64 id = contest.qso(list, Qso().call("EA3BBB").locator("JN01AA").points(10).key("JN01*1"));
    auto w = open();
    EXPECT_EQ(w->label(2)->text(), "20");
    EXPECT_EQ(w->label(3)->text(), "2");

    struct Step {
        const char* name;
        bool pressedBefore;  // the button's state before the click
        MsgAnswer answer;
        const char* question;
        const char* title;
        bool nul;
        QVariant points;
        QVariant key;
        bool pressedAfter;
        const char *label2, *label3;
    };
    // The steps depend on their order, as each starts from what the one before left in the
    // database. Restoring brings back the 10 points and the key that annulling had wiped from the
    // row, so they have to be worked out again.
    const std::vector<Step> steps = {
        {"annul, answered no", false, MsgAnswer::No, "¿ Desea anular el QSO con EA3BBB ?", "¿Anular QSO?", false, 10,
         "JN01*1", false, "20", "2"},
        {"annul", false, MsgAnswer::Yes, "¿ Desea anular el QSO con EA3BBB ?", "¿Anular QSO?", true, 0, QVariant(),
         true, "10", "1"},
        {"restore, answered no", true, MsgAnswer::No, "¿ Desea recuperar el QSO con EA3BBB ?", "Recuperar QSO", true,
         0, QVariant(), true, "10", "1"},
        {"restore", true, MsgAnswer::Yes, "¿ Desea recuperar el QSO con EA3BBB ?", "Recuperar QSO", false, 10,
         "JN01*1", false, "20", "2"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        goTo(*w, 1);
        // trigger() flips a checkable action before its handler runs. After a No the button
        // therefore shows the wrong state until the window sets it back, which the check of
        // pressedAfter catches.
        button("ANULAR")->setChecked(s.pressedBefore);
        messages.shown.clear();
        messages.answers = {s.answer};
        press("ANULAR");
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown.first().box.text, QString::fromUtf8(s.question));
        EXPECT_EQ(messages.shown.first().box.title, QString::fromUtf8(s.title));
        EXPECT_EQ(messages.shown.first().box.defaultButton, MsgAnswer::No);
        EXPECT_EQ(contest.qsoField(id, "NUL").toBool(), s.nul);
        EXPECT_EQ(contest.qsoField(id, "PUNTS"), s.points);
        // Compared as text, so a null key and an empty one count as the same.
        EXPECT_EQ(contest.qsoField(id, "ID MULTIPLICADOR").toString(), s.key.toString());
        EXPECT_EQ(button("ANULAR")->isChecked(), s.pressedAfter);
        EXPECT_EQ(w->label(2)->text(), QString::fromLatin1(s.label2));
        EXPECT_EQ(w->label(3)->text(), QString::fromLatin1(s.label3));
        // The final score is points times multipliers: 20 × 2 = 40 with both QSOs valid, 10 × 1 =
        // 10 with one annulled.
        EXPECT_EQ(contest.listField(list, "PUNTUACIO FINAL").toString(), QString::number(w->label(2)->text().toInt()
                                                                            * w->label(3)->text().toInt()));
    }
    EXPECT_FALSE(contest.qsoField(kept, "NUL").toBool());
    EXPECT_EQ(contest.qsoField(kept, "PUNTS").toInt(), 10);
}

TEST_F(LogToolbarTest, TheQsosOwnMarkDecidesWhetherItIsAnnulledOrRestored)
{
    // Pressed from the menu on an annulled QSO while the button showed it
    // valid: the QSO's mark decides, the question says so, and the button
    // ends showing the QSO.
    list = contest.list();
    // Stored with no points and no key, so the 10 points and "JN01*1" expected after restoring
    // can't be old values shown again.
    const qint64 id = contest.qso(list, Qso().call("EA3BBB").points(0).annulled());
    auto w = open();
    // The refusal comes first because it leaves the QSO annulled for the second case; after a Yes
    // there would be nothing to restore.
    const struct {
        MsgAnswer answer;
        bool nul;
        int points;
        const char* key;
    } cases[] = {{MsgAnswer::No, true, 0, ""}, {MsgAnswer::Yes, false, 10, "JN01*1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer == MsgAnswer::Yes ? "yes" : "no");
        goTo(*w, 0);
        // Set against the QSO's own mark on purpose. The press then turns the button on, as if to
        // annul, yet the question must be about recovering.
        button("ANULAR")->setChecked(false);
        messages.shown.clear();
        messages.answers = {c.answer};
        press("ANULAR");
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown.first().box.text, "¿ Desea recuperar el QSO con EA3BBB ?");
        EXPECT_EQ(contest.qsoField(id, "NUL").toBool(), c.nul);
        EXPECT_EQ(contest.qsoField(id, "PUNTS").toInt(), c.points);
        EXPECT_EQ(contest.qsoField(id, "ID MULTIPLICADOR").toString(), c.key);
        EXPECT_EQ(button("ANULAR")->isChecked(), c.nul);
    }
}

// Here a QSO carries two scores and three multiplier keys. All five start with a value, so one
// that annulling forgot would still show.
TEST_F(LogToolbarTest, AnnullingInTheRegionalContestClearsBothScores)
{
    ContestBuilder regional;
    regional.code(10).method(2).pointsPerQso(10).multipliers(2).repeatMultipliers(2);
    contest = regional;
    list = regional.list();
    const qint64 id = regional.qso(list, Qso().points(3).points2(10).received("BN").key("BN").key2("BN").key3("X"));
    auto w = open();
    goTo(*w, 0);
    messages.answers = {MsgAnswer::Yes};
    press("ANULAR");
    EXPECT_TRUE(contest.qsoField(id, "NUL").toBool());
    EXPECT_EQ(contest.qsoField(id, "PUNTS").toInt(), 0);
    EXPECT_EQ(contest.qsoField(id, "PUNTS2").toInt(), 0);
    for (const char* key : {"ID MULTIPLICADOR", "ID MULTIPLICADOR 2", "ID MULTIPLICADOR 3"})
        EXPECT_TRUE(contest.qsoField(id, key).toString().isEmpty()) << key;
    EXPECT_EQ(w->label(2)->text(), "0");
    EXPECT_EQ(w->label(10)->text(), "0");
}

// Three QSOs with one callsign, an hour apart, of which only the first scores. Annulling it leaves
// the second a duplicate and the total at 0; deleting it passes the 10 points on to the second,
// while the third stays a duplicate.
TEST_F(LogToolbarTest, DuplicatesFollowDeletionAnnulmentAndRestoration)
{
    list = contest.list();
    const qint64 first = contest.qso(list, Qso().call("EA3AAA").at("2026-07-04", "15:00:00").points(10).key("JN01*1"));
    const qint64 second =
        contest.qso(list, Qso().call("EA3AAA").at("2026-07-04", "16:00:00").points(0).key("JN01*1").duplicate());
    const qint64 third =
        contest.qso(list, Qso().call("EA3AAA").at("2026-07-04", "17:00:00").points(0).key("JN01*1").duplicate());
    auto w = open();
    EXPECT_EQ(w->label(2)->text(), "10");

    // The first counts whether or not it is annulled.
    goTo(*w, 0);
    messages.answers = {MsgAnswer::Yes};
    press("ANULAR");
    EXPECT_TRUE(contest.qsoField(first, "NUL").toBool());
    EXPECT_TRUE(contest.qsoField(second, "REPETIT").toBool());
    EXPECT_EQ(w->label(2)->text(), "0");

    // Once it is gone, the next one of the group counts, with its points.
    goTo(*w, 0);
    messages.answers = {MsgAnswer::Yes};
    press("BORRAR");
    EXPECT_FALSE(contest.qsoField(second, "REPETIT").toBool());
    EXPECT_EQ(contest.qsoField(second, "PUNTS").toInt(), 10);
    EXPECT_TRUE(contest.qsoField(third, "REPETIT").toBool());
    // Read from the grid's model with no requery by the test, so the window itself must have
    // refreshed the row that moved up to the top.
    EXPECT_EQ(w->qsos()->text(0, QStringLiteral("PUNTS")), "10");
    EXPECT_EQ(w->label(2)->text(), "10");
    EXPECT_EQ(contest.listField(list, "SUMAPUNTS").toInt(), 10);

    // Restoring a duplicate keeps it a duplicate, at no points.
    contest.db().exec(QStringLiteral("UPDATE [QSO] SET [NUL] = 1 WHERE [ID] = ?"), {third});
    // The update above went straight to the database. The model has to read again, or the row
    // would still look valid and the press would annul it.
    w->qsos()->requery();
    // Row 1 is now the third QSO, since the first was deleted.
    goTo(*w, 1);
    button("ANULAR")->setChecked(true);
    messages.answers = {MsgAnswer::Yes};
    press("ANULAR");
    EXPECT_FALSE(contest.qsoField(third, "NUL").toBool());
    EXPECT_TRUE(contest.qsoField(third, "REPETIT").toBool());
    EXPECT_EQ(contest.qsoField(third, "PUNTS").toInt(), 0);
    EXPECT_EQ(w->label(2)->text(), "10");
}

// Deleting a QSO may wipe its square's mark from the map only when no QSO that is not annulled
// remains there. The wiping is judged by comparing pixels with the clean map.
TEST_F(LogToolbarTest, ASquaresMarkGoesWithItsLastQsoThatIsNotAnnulled)
{
    struct Case {
        const char* name;
        std::function<void(ContestBuilder&, int)> others;  // other QSOs of the list
        bool markStays;
    };
    // A duplicate still holds the mark although it scores nothing; an annulled QSO does not. The
    // added QSOs keep the builder's default locator, which the cases rely on being in JN01.
    const std::vector<Case> cases = {
        {"alone in its square", [](ContestBuilder&, int) {}, false},
        {"another valid QSO there", [](ContestBuilder& c, int l) { c.qso(l, Qso().call("EA3BBB")); }, true},
        {"only an annulled one there", [](ContestBuilder& c, int l) { c.qso(l, Qso().call("EA3BBB").annulled()); },
         false},
        {"only a duplicate there", [](ContestBuilder& c, int l) { c.qso(l, Qso().call("EA3AAA").duplicate()); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContestBuilder builder;
        builder.method(2).pointsPerQso(10).multipliers(1).repeatMultipliers(1);
        contest = builder;
        list = builder.list();
        builder.qso(list, Qso().call("EA3AAA").locator("JN01AA").points(10));
        c.others(builder, list);
        auto w = open();
        // Both maps start as the same plain white picture, so a difference between them can only
        // come from a mark.
        QImage blank(1200, 800, QImage::Format_RGB32);
        blank.fill(Qt::white);
        w->cleanMap() = blank;
        w->shownMap() = blank;
        logmap::Marcar(w->shownMap(), w->cleanMap(), QStringLiteral("JN01"), QStringLiteral("M"));
        // Makes sure a mark was drawn. Without this, the cases that expect it gone would pass on a
        // map that never had one.
        ASSERT_NE(w->shownMap(), w->cleanMap());
        goTo(*w, 0);
        messages.answers = {MsgAnswer::Yes};
        press("BORRAR");
        const QRect square(*logmap::squareCorner(QStringLiteral("JN01")),
                           QSize(logmap::kSquareWidth, logmap::kSquareHeight));
        // Only the pixels of JN01 are compared, so drawing elsewhere on the map doesn't affect the
        // result.
        EXPECT_EQ(w->shownMap().copy(square) != w->cleanMap().copy(square), c.markStays);
        w->close();
    }
}

// Restoring must give the same result as typing the QSO did. The expected values are not written
// out here: the cell validation produces them first, then the QSO is annulled and restored and the
// two sets are compared.
TEST_F(LogToolbarTest, RestoringInTheRegionalContestJudgesItsCellsAgain)
{
    ContestBuilder regional;
    regional.code(10).method(2).pointsPerQso(10).multipliers(2).repeatMultipliers(2);
    contest = regional;
    list = regional.list();
    const qint64 id = regional.qso(list, Qso().call("EA3AAA").received("BN"));
    auto w = open();
    // The QSO as the log judges it when its cells are typed.
    CellValidation validation(*w->session(), *w->qsos());
    // Each cell is validated with its own present text as the tag, standing for what was typed.
    for (const char* field : {"INDICATIU", "CONTROL REBUT", "QTH LOCATOR"}) {
        EditContext context;
        context.tag = w->qsos()->text(0, QString::fromLatin1(field));
        validation.ValidarCamp(0, w->qsos()->columnOf(QString::fromLatin1(field)), context);
    }
    // Validation works on the model's row. It is stored first because the values below are read
    // from the database.
    w->qsos()->storeRow();
    // Taken before the annulment, which empties these fields. The restored values are gathered in
    // the same order, so the lists can be compared whole.
    QVariantList judged;
    for (const char* f : {"PUNTS", "PUNTS2", "ID MULTIPLICADOR", "ID MULTIPLICADOR 2", "ID MULTIPLICADOR 3"})
        judged << contest.qsoField(id, f);

    goTo(*w, 0);
    messages.answers = {MsgAnswer::Yes};
    press("ANULAR");
    EXPECT_TRUE(contest.qsoField(id, "ID MULTIPLICADOR").toString().isEmpty());
    button("ANULAR")->setChecked(true);
    messages.answers = {MsgAnswer::Yes};
    press("ANULAR");
    QVariantList restored;
    for (const char* f : {"PUNTS", "PUNTS2", "ID MULTIPLICADOR", "ID MULTIPLICADOR 2", "ID MULTIPLICADOR 3"})
        restored << contest.qsoField(id, f);
    EXPECT_EQ(restored, judged);
    EXPECT_FALSE(contest.qsoField(id, "NUL").toBool());
}

// The typed text is put in capitals but otherwise compared as it is, while logged callsigns are
// compared in cleaned form. "ea3bbb" thus finds EA3BBB/P in row 1 before EA3BBB in row 3, and
// typing "EA3BBB/P" finds nothing.
TEST_F(LogToolbarTest, FindingACallsignMovesTheGridToItsFirstQso)
{
    list = contest.list();
    for (const char* call : {"EA3AAA", "EA3BBB/P", "EA3CCC", "EA3BBB"})
        contest.qso(list, Qso().call(QString::fromLatin1(call)));
    auto w = open();
    struct Case {
        const char* name;
        // No value means the prompt was cancelled, an empty string that it was accepted blank.
        // Both leave the grid alone without a message.
        std::optional<QString> typed;
        int row;            // where the grid ends
        const char* message;  // nullptr: none
    };
    const std::vector<Case> cases = {
        {"typed in lower case", QStringLiteral("ea3bbb"), 1, nullptr},
        {"the cleaned callsign", QStringLiteral("EA3CCC"), 2, nullptr},
        {"not in the log", QStringLiteral("ea3zzz"), 3, "No se ha encontrado a EA3ZZZ"},
        {"not cleaned before comparing", QStringLiteral("EA3BBB/P"), 3, "No se ha encontrado a EA3BBB/P"},
        {"an empty answer", QString(), 3, nullptr},
        {"cancelled", std::nullopt, 3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from the last row shows that the search begins at the top and not at the
        // cursor, and lets a failed search be told from one that moved to row 0.
        goTo(*w, 3);
        QStringList prompts;
        // The asker refers to `prompts` and `c` of this round of the loop, so it has to be
        // installed anew for each case.
        setTextAsker([&](QWidget*, const QString& prompt, const QString& title) {
            prompts << prompt << title;
            return c.typed;
        });
        messages.shown.clear();
        press("BUSCAR");
        // Two entries, prompt and title, also prove that the question was asked just once.
        EXPECT_EQ(prompts, QStringList({"Indicativo a buscar", "Buscar indicativo"}));
        EXPECT_EQ(w->currentRow(), c.row);
        if (c.message) {
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(messages.shown.first().box.text, QString::fromUtf8(c.message));
            EXPECT_EQ(messages.shown.first().box.title, "No encontrado");
            EXPECT_TRUE(messages.shown.first().beeped);
        } else {
            EXPECT_TRUE(messages.shown.isEmpty());
        }
    }
}

TEST_F(LogToolbarTest, ABiggerWindowGivesTheGridTheRoomAndKeepsEverythingElseInSight)
{
    list = contest.list();
    contest.qso(list, Qso());
    auto w = open();
    // Qt holds back resize events for a hidden widget, so the window must be on screen for the
    // sizes below to be laid out.
    w->show();
    EXPECT_EQ(w->size(), QSize(1008, 740));
    // A low screen's window may be lower than designed, never narrower.
    EXPECT_EQ(w->minimumSize().width(), 1008);
    EXPECT_LT(w->minimumSize().height(), 740);
    // The grid's place at the designed size, from which all later sizes are measured.
    const QRect grid = w->grid()->geometry();
    auto* line = w->findChild<QWidget*>("Picture7");
    // Whether a control lies whole inside the window, with its position mapped to window
    // coordinates because it may be nested. A name that isn't found counts as not in sight.
    const auto inSight = [&w](const char* name) {
        auto* c = w->findChild<QWidget*>(QString::fromLatin1(name));
        return c && w->rect().contains(QRect(c->mapTo(w.get(), QPoint(0, 0)), c->size()));
    };

    w->resize(1400, 1000);
    // All the added room goes to the grid: 1400 − 1008 = 392 across and 1000 − 740 = 260 down.
    EXPECT_EQ(w->grid()->size(), grid.size() + QSize(392, 260));
    for (const char* name : {"SSTab1", "Label2", "Label3", "Label4", "Picture4", "Picture3", "Frame2", "Picture8",
                             "Check1", "Label64"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(inSight(name));
    }
    // The entry line stays under the grid, and the grid gets its room back after it.
    press("TACLOG");
    EXPECT_EQ(w->grid()->y() + w->grid()->height() + 2, line->y());
    // Resized while the entry line is on and switched off afterwards: the grid must regain the
    // height that suits the new window, 900 − 740 = 160 more than designed, and not the one it had
    // before the line appeared.
    w->resize(1200, 900);
    press("TACLOG");
    EXPECT_EQ(w->grid()->size(), grid.size() + QSize(192, 160));

    w->resize(1008, 740);
    // Back at the designed size the geometry must match exactly, so repeated resizing can't build
    // up an error.
    EXPECT_EQ(w->grid()->geometry(), grid);

    // At the least height the grid gives up the room and the rest stays in sight.
    w->resize(w->minimumSize());
    EXPECT_EQ(w->grid()->size(), grid.size() - QSize(0, 740 - w->height()));
    for (const char* name : {"SSTab1", "Label2", "Label3", "Label4", "Picture4", "Picture3", "Frame2", "Picture8",
                             "Check1", "Label64"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(inSight(name));
    }
}

// Turns quick entry on and off again. While it is on, the grid can't be edited and shows its
// current row selected; turning it off must undo each of these and give back the grid's height.
TEST_F(LogToolbarTest, QuickEntrySwitchesTheEntryLineAndTheGridsEditing)
{
    list = contest.list();
    contest.qso(list, Qso());
    // Set before opening so that the entry line's caption comes out in Catalan. It is put back to
    // 0 at the end because the state outlasts the test.
    state().Idioma = 1;
    auto w = open();
    auto* line = w->findChild<QWidget*>("Picture7");
    const int height = w->grid()->height();

    press("TACLOG");
    EXPECT_TRUE(button("TACLOG")->isChecked());
    // isHidden() asks about the line itself. The window is never shown here, so isVisible() would
    // be false either way.
    EXPECT_FALSE(line->isHidden());
    EXPECT_EQ(w->label(25)->text(), "QSO nou");
    EXPECT_TRUE(state().ModeTACLog);
    EXPECT_EQ(w->grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_LE(w->grid()->y() + w->grid()->height(), line->y());
    EXPECT_EQ(w->grid()->selectionModel()->selectedRows().size(), 1);

    press("TACLOG");
    EXPECT_FALSE(button("TACLOG")->isChecked());
    EXPECT_TRUE(line->isHidden());
    EXPECT_FALSE(state().ModeTACLog);
    EXPECT_NE(w->grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(w->grid()->height(), height);
    EXPECT_TRUE(w->grid()->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(w->grid()->currentIndex().column(), w->qsos()->columnOf("INDICATIU"));
    state().Idioma = 0;
}

// A tool button looks its dialog up by name at the moment of the press, so the same button reports
// the tool as unavailable before registration and runs it afterwards.
TEST_F(LogToolbarTest, ToolWindowsOpenByTheirRegisteredNames)
{
    list = contest.list();
    contest.qso(list, Qso());
    auto w = open();
    // INFO speaks of the QSO under the cursor; the log opens on the new one.
    w->grid()->setCurrentIndex(w->qsos()->index(0, w->qsos()->columnOf("INDICATIU")));
    struct Case {
        const char* key;
        const char* name;
    };
    const std::vector<Case> cases = {
        {"IMPRE", "QueImpre"}, {"INFO", "Info"},         {"RUMBO", "Rumbo"},
        {"ESTADIS", "Estadis"}, {"GRAFICA", "ActiHores"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        messages.shown.clear();
        // The dialog registry lasts as long as the process, so a name may already be taken. The
        // unavailable message is then not checked for that button.
        if (!hasDialog(QString::fromLatin1(c.name))) {
            press(c.key);
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(messages.shown.first().box.text, kNotAvailable);
        }
        int runs = 0;
        registerDialog(QString::fromLatin1(c.name), [&runs](QWidget*) { ++runs; });
        press(c.key);
        EXPECT_EQ(runs, 1);
        // Replaced by a dialog that does nothing, because the one above holds a reference to
        // `runs`, which ends with this round of the loop.
        registerDialog(QString::fromLatin1(c.name), [](QWidget*) {});
    }
    messages.shown.clear();
    press("QSL");
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().box.text, kNotAvailable);
}

// Without the picture the press gives a critical message. With it, the map window opens and the
// map toolbar's buttons are set to their starting state.
TEST_F(LogToolbarTest, TheMapNeedsItsPictureAndSetsTheMapToolbar)
{
    list = contest.list();
    contest.qso(list, Qso());
    auto w = open();
    press("MAPA");
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().box.text, "No se encuentra Europa.gif");
    EXPECT_EQ(messages.shown.first().box.title, "Atención");
    EXPECT_EQ(messages.shown.first().box.icon, MsgIcon::Critical);
    EXPECT_TRUE(messages.shown.first().beeped);

    // An empty file with different capitals than in the message is enough: the name is matched
    // without regard to case, and the picture isn't decoded before the window opens.
    QFile picture(folder.file(QStringLiteral("europa.GIF")));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.close();
    // Turned on beforehand, so that finding it off later proves the press reset it.
    MainWindow::button(main.mapToolBar(), "LLETRA")->setChecked(true);
    messages.shown.clear();
    // A window of the map's name of its own: which windows an earlier test
    // in this process registered must not matter.
    int opened = 0;
    MainWindow::registerWindow(QStringLiteral("VerMapa"), [&opened] {
        ++opened;
        return new QWidget;
    });
    press("MAPA");
    const struct {
        const char* key;
        bool on;
    } expected[] = {{"GRIDGRAN", true}, {"GRIDPETIT", true}, {"LLETRA", false}, {"EUROPA", true}};
    for (const auto& e : expected)
        EXPECT_EQ(MainWindow::button(main.mapToolBar(), e.key)->isChecked(), e.on) << e.key;
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(messages.shown.isEmpty());
    main.mdiArea()->closeAllSubWindows();
    registerMapWindow();
}

// A duplicate is still a QSO of the log, so the stored totals are 2 QSOs, 1 of them repeated.
TEST_F(LogToolbarTest, LeavingTheLogStoresItsTotalsAndClosesIt)
{
    list = contest.list();
    contest.qso(list, Qso().points(10).key("JN01*1"));
    contest.qso(list, Qso().call("EA3BBB").points(10).key("JN01*1").duplicate());
    // Zeroed before the window opens, so the totals found after leaving must have been written by
    // the window and not by the builder.
    contest.db().exec(QStringLiteral("UPDATE [Llistes] SET [REPETITS] = 0, [QSOS] = 0"));
    auto w = open();
    w->show();
    press("SALIR");
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(contest.listField(list, "QSOS").toInt(), 2);
    EXPECT_EQ(contest.listField(list, "REPETITS").toInt(), 1);
    EXPECT_TRUE(main.logToolBar()->isHidden());
}

}  // namespace
