#include "log/SerialHolds.h"

#include "log/StationTables.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::List;
using kx::test::Qso;

namespace {

// Stations A and B are logging (each has its presence row); G held a number
// and is gone. The list holds QSOs 1 and 2.
class SerialHoldsTest : public ::testing::Test {
protected:
    SerialHoldsTest()
    {
        list = contest.list(List().band(144));
        other = contest.list(List().band(432));
        contest.qso(list, Qso().call("EA3AAA").serial(1).sent("001"));
        contest.qso(list, Qso().call("EA3BBB").serial(2).sent("002"));
        station::registerOperator(QStringLiteral("A"), list);
        station::registerOperator(QStringLiteral("B"), list);
    }

    std::optional<qint64> hold(const QString& usuari, int on)
    {
        std::optional<qint64> n;
        db().transaction([&] { n = serialholds::hold(db(), on, usuari); });
        return n;
    }
    qint64 take(const QString& usuari, int on, qint64 number)
    {
        qint64 n = 0;
        db().transaction([&] { n = serialholds::take(db(), on, usuari, number); });
        return n;
    }
    Database db() const { return contest.db(); }
    // A new list holding QSOs 1 and 2.
    int listOfTwo()
    {
        const int l = contest.list(List().band(1296));
        contest.qso(l, Qso().call("EA3AAA").serial(1).sent("001"));
        contest.qso(l, Qso().call("EA3BBB").serial(2).sent("002"));
        return l;
    }

    test::ProgramFolderFixture folder;
    ContestBuilder contest;
    int list = 0;
    int other = 0;
};

TEST_F(SerialHoldsTest, EachStationHoldsANumberOfItsOwnUntilItGoes)
{
    // G's hold is the highest until G is found gone: then it is given again.
    ASSERT_EQ(hold("G", list), 3);
    EXPECT_EQ(hold("A", list), 3);
    EXPECT_EQ(hold("A", list), 3) << "holding again keeps the number";
    EXPECT_EQ(hold("B", list), 4);
    EXPECT_EQ(serialholds::held(db(), list, "B"), 4);
    EXPECT_EQ(serialholds::nextFree(db(), list), 5);

    // A station moving to another list lets go of the first one's number.
    EXPECT_EQ(hold("B", other), 1);
    EXPECT_EQ(serialholds::held(db(), list, "B"), std::nullopt);
    EXPECT_EQ(serialholds::nextFree(db(), list), 4);

    // A station that left (its presence row deleted) holds nothing.
    station::leave(QStringLiteral("A"), std::nullopt);
    EXPECT_EQ(serialholds::nextFree(db(), list), 3);
}

TEST_F(SerialHoldsTest, AQsoKeepsItsNumberOnlyWhileNobodyElseHasIt)
{
    struct Case {
        const char* what;
        qint64 number;     // what the row was given
        qint64 stored;     // what it is stored with
        qint64 heldAfter;  // what A holds afterwards
    };
    // A holds 3 and B 4; a station of an earlier release stored 5 unaware of them.
    const std::vector<Case> cases = {
        {"A's own number", 3, 3, 6},
        {"a number nobody has: A keeps its own", 7, 7, 3},
        {"a number B holds: A's own instead", 4, 3, 6},
        {"a number a QSO has: A's own instead", 5, 3, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int l = listOfTwo();
        ASSERT_EQ(hold("A", l), 3);
        ASSERT_EQ(hold("B", l), 4);
        contest.qso(l, Qso().call("EA3OLD").serial(5).sent("005"));
        EXPECT_EQ(take("A", l, c.number), c.stored);
        EXPECT_EQ(serialholds::held(db(), l, "A"), c.heldAfter);
        EXPECT_EQ(serialholds::held(db(), l, "B"), 4);
    }
    // A's own number taken by such a QSO: the list's next free one.
    ASSERT_EQ(hold("A", list), 3);
    contest.qso(list, Qso().call("EA3OLD").serial(3).sent("003"));
    EXPECT_EQ(take("A", list, 3), 4);
    EXPECT_EQ(serialholds::held(db(), list, "A"), 5);
}

// A new list's first QSO, written blank for the first station to open it:
// its number is what that station shows and logs into, and nobody else's.
TEST_F(SerialHoldsTest, TheBlankFirstQsoIsTheNextQsoOfItsHolderAlone)
{
    const int l = contest.list(List().band(1296));
    const qint64 first = contest.qso(l, Qso().call("").locator("").serial(1).sent("001"));
    struct Shown {
        const char* usuari;
        std::optional<qint64> shown, held;  // held: a new row's number
    };
    const auto expectShown = [&](const std::vector<Shown>& rows) {
        for (const Shown& r : rows) {
            SCOPED_TRACE(r.usuari);
            EXPECT_EQ(serialholds::shown(db(), l, r.usuari), r.shown);
            EXPECT_EQ(serialholds::held(db(), l, r.usuari), r.held);
        }
    };

    ASSERT_EQ(hold("A", l), 1);
    EXPECT_EQ(hold("B", l), 2) << "the first QSO is A's";
    EXPECT_EQ(hold("A", l), 1) << "holding again keeps it";
    expectShown({{"A", 1, std::nullopt}, {"B", 2, 2}});
    EXPECT_EQ(serialholds::nextFree(db(), l), 3);

    // Once A logs into it, A holds the next free number, B keeps its own.
    db().exec(QStringLiteral("UPDATE [QSO] SET [INDICATIU] = 'EA3ZZZ' WHERE [ID] = ?"), {first});
    expectShown({{"A", std::nullopt, std::nullopt}, {"B", 2, 2}});
    EXPECT_EQ(hold("A", l), 3);

    // Left blank by a station gone, it is the next QSO of whoever holds next.
    const int m = contest.list(List().band(2320));
    contest.qso(m, Qso().call("").locator("").serial(1).sent("001"));
    station::registerOperator(QStringLiteral("G"), m);
    ASSERT_EQ(hold("G", m), 1);
    ASSERT_EQ(hold("A", m), 2);
    station::leave(QStringLiteral("G"), std::nullopt);
    EXPECT_EQ(hold("B", m), 1);
    EXPECT_EQ(hold("A", m), 2) << "A keeps its own";
}

TEST_F(SerialHoldsTest, AFolderOfAnEarlierReleaseNumbersFromItsQsosAlone)
{
    db().exec(QStringLiteral("DROP TABLE [SerialHolds]"));  // the earlier release's shape
    EXPECT_FALSE(serialholds::available(db()));
    EXPECT_EQ(hold("A", list), std::nullopt);
    EXPECT_EQ(serialholds::held(db(), list, "A"), std::nullopt);
    EXPECT_EQ(serialholds::nextFree(db(), list), 3);
    EXPECT_EQ(take("A", list, 3), 3);
    EXPECT_EQ(take("A", list, 2), 3);
}

// A first QSO with its callsign, its received exchange or its locator is
// worked: nobody stands on it, and the first station on the list holds the
// number after it. Only one with none of them is its holder's next QSO.
TEST_F(SerialHoldsTest, AFirstQsoWithAnyOfItsDataIsNotBlank)
{
    struct Case {
        const char* what;
        Qso first;
        qint64 held;
    };
    const std::vector<Case> cases = {
        {"blank", Qso().call("").locator(""), 1},
        {"a callsign", Qso().call("EA3AAA").locator(""), 2},
        {"a received exchange", Qso().call("").locator("").received("005"), 2},
        {"a locator", Qso().call("").locator("JN01AB"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int l = contest.list(List().band(1296));
        contest.qso(l, Qso(c.first).serial(1).sent("001"));
        EXPECT_EQ(hold("A", l), c.held);
        EXPECT_EQ(serialholds::shown(db(), l, "A"), c.held);
    }
}

// A station deleting a QSO brings its hold back to just after the QSOs
// left and the other stations' holds, never onto a number another has.
TEST_F(SerialHoldsTest, AHoldFollowsADeleteDownToTheNextFreeNumber)
{
    struct Case {
        const char* what;
        qint64 deleted;   // of QSOs 1 to 4, A holding 5
        qint64 bHolds;    // 0: B holds nothing in the list
        qint64 heldAfter;
        bool blankFirst = false;  // QSO 1 still blank, A holding it instead
        // The highest number A's operator was shown for a line typed behind
        // a held file and not yet stored.
        qint64 shownWaiting = 0;
    };
    const std::vector<Case> cases = {
        {"its highest, alone", 4, 0, 4},
        {"one below its highest", 3, 0, 5},
        {"its highest, B holding above", 4, 6, 5},
        {"the highest, A holding the list's blank first QSO", 4, 0, 1, true},
        {"its highest, lines shown 5 and 6 still to be stored", 4, 0, 5, false, 6},
        {"its highest, a line shown 4 still to be stored", 4, 0, 5, false, 4},
        {"its highest, a line shown 3 still to be stored", 4, 0, 4, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int l = contest.list(List().band(1296));
        qint64 gone = 0;
        for (int n = 1; n <= 4; ++n) {
            Qso q = Qso().call(QStringLiteral("EA3AA%1").arg(n)).serial(n).sent(n);
            if (c.blankFirst && n == 1)
                q = Qso().call("").locator("").set("INDICATIU", QVariant()).serial(n).sent(n);
            const qint64 id = contest.qso(l, q);
            if (n == c.deleted)
                gone = id;
        }
        if (c.bHolds > 0)
            db().exec(QStringLiteral("INSERT INTO [SerialHolds] VALUES (?, 'B', ?)"), {l, c.bHolds});
        ASSERT_EQ(hold("A", l), c.blankFirst ? 1 : c.bHolds > 4 ? c.bHolds + 1 : 5);
        if (c.bHolds > 4)
            db().exec(QStringLiteral("UPDATE [SerialHolds] SET [NUM QSO] = 5 WHERE [Usuari] = 'A'"));
        db().exec(QStringLiteral("DELETE FROM [QSO] WHERE [ID] = ?"), {gone});
        std::optional<qint64> after;
        db().transaction([&] { after = serialholds::afterDelete(db(), l, "A", c.shownWaiting); });
        EXPECT_EQ(after, c.heldAfter);
        // A QSO has the number of the blank first QSO: A shows it, as its own.
        EXPECT_EQ((c.blankFirst ? serialholds::shown : serialholds::held)(db(), l, "A"), c.heldAfter);
    }
}

// A line typed at a box keeps the number A showed as it was typed; the
// lines typed after it take the numbers after it, and the line takes its
// own whenever it comes back. Let go unstored, its number comes back to A
// as a deleted QSO's does. No other station ever has it meanwhile.
TEST_F(SerialHoldsTest, ALineTypedAtABoxKeepsTheNumberShownAsItWasTyped)
{
    const auto reserve = [&](int on) {
        std::optional<qint64> n;
        db().transaction([&] { n = serialholds::reserve(db(), on, "A"); });
        return n;
    };
    const auto unreserve = [&](int on, qint64 number) {
        db().transaction([&] { serialholds::unreserve(db(), on, "A", number); });
    };
    // B, coming while the line waits, never has its number, even when given it.
    ASSERT_EQ(hold("A", list), 3);
    ASSERT_EQ(reserve(list), 3);
    EXPECT_EQ(serialholds::shown(db(), list, "A"), 4);
    EXPECT_TRUE(serialholds::heldByAnother(db(), list, 3, "B"));
    EXPECT_FALSE(serialholds::heldByAnother(db(), list, 3, "A"));
    EXPECT_EQ(hold("B", list), 5);
    EXPECT_EQ(take("B", list, 3), 5);
    EXPECT_EQ(serialholds::held(db(), list, "B"), 6);

    enum Step { NextLineStored, LineStored, LineLetGo, StoredByAnEarlierRelease };
    struct Case {
        const char* what;
        std::vector<Step> steps;  // A alone, after the line kept 3 and A showed 4
        qint64 lineStored;        // what the line is stored with; 0: not stored
        qint64 heldAfter;
    };
    const std::vector<Case> cases = {
        {"stored after the line typed behind it", {NextLineStored, LineStored}, 3, 5},
        {"stored before", {LineStored, NextLineStored}, 3, 5},
        {"let go, nothing stored after it", {LineLetGo}, 0, 3},
        {"let go after the line behind it", {NextLineStored, LineLetGo}, 0, 5},
        {"its number stored by an earlier release", {StoredByAnEarlierRelease, LineStored}, 4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int l = listOfTwo();
        ASSERT_EQ(hold("A", l), 3);
        ASSERT_EQ(reserve(l), 3);
        ASSERT_EQ(serialholds::shown(db(), l, "A"), 4);
        qint64 stored = 0;
        for (const Step step : c.steps) {
            switch (step) {
            case NextLineStored:
                EXPECT_EQ(take("A", l, 4), 4);
                contest.qso(l, Qso().call("EA3NXT").serial(4).sent("004"));
                break;
            case LineStored:
                stored = take("A", l, 3);
                contest.qso(l, Qso().call("EA3LIN").serial(int(stored)).sent(int(stored)));
                break;
            case LineLetGo:
                unreserve(l, 3);
                break;
            case StoredByAnEarlierRelease:
                contest.qso(l, Qso().call("EA3OLD").serial(3).sent("003"));
                break;
            }
        }
        EXPECT_EQ(stored, c.lineStored);
        EXPECT_EQ(serialholds::shown(db(), l, "A"), c.heldAfter);
        EXPECT_EQ(serialholds::nextFree(db(), l), c.heldAfter + 1);
    }
}

// A line whose write failed was typed for the list's blank first QSO: it
// keeps that number, the station shows the next one and stands on it, and
// the line's QSO, once stored, takes the blank row's place; let go unstored
// instead, the blank first QSO is the station's next again.
TEST_F(SerialHoldsTest, ALineTypedForTheBlankFirstQsoKeepsItsNumber)
{
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "stored" : "let go");
        const int fresh = contest.list(List().band(2320 + int(stored)));
        const qint64 blank = contest.qso(fresh, Qso().call("").locator("").serial(1).sent("001"));
        ASSERT_EQ(hold("A", fresh), 1);
        std::optional<qint64> kept;
        db().transaction([&] { kept = serialholds::reserve(db(), fresh, "A"); });
        EXPECT_EQ(kept, 1);
        EXPECT_EQ(serialholds::shown(db(), fresh, "A"), 2);
        EXPECT_EQ(hold("A", fresh), 2) << "the line's number stays the line's";
        EXPECT_EQ(hold("B", fresh), 3) << "nobody stands on the first QSO kept for the line";
        if (stored) {
            EXPECT_EQ(take("A", fresh, 1), 1);
            EXPECT_TRUE(db().scalar("SELECT 1 FROM [QSO] WHERE [ID] = ?", {blank}).isNull());
        } else {
            db().transaction([&] { kept = serialholds::unreserve(db(), fresh, "A", 1); });
            EXPECT_EQ(kept, 1);
            EXPECT_EQ(serialholds::shown(db(), fresh, "A"), 1);
        }
    }
}

// A number A let go unused, by going to another list, by closing its log or
// by being judged gone, is given again to the next station taking a new
// one (here A itself, coming back) while it is above every QSO of the list.
// Once B stored a QSO above it, it stays a gap. Stored meanwhile by a
// station of an earlier release, it is the list's highest QSO's: given
// again, the serial would be there twice.
TEST_F(SerialHoldsTest, ANumberLetGoIsGivenAgainOnlyAboveEveryQso)
{
    enum class Goes { ToAnotherList, Closed, JudgedGone };
    struct Case {
        const char* what;
        Goes goes;
        bool storedMeanwhile;  // a station of an earlier release stored 3
        bool bStores;          // B stores 4 and 5, its own numbers, above 3
        qint64 back;           // what A holds coming back
    };
    const std::vector<Case> cases = {
        {"to another list", Goes::ToAnotherList, false, false, 3},
        {"to another list, B storing above it", Goes::ToAnotherList, false, true, 7},
        {"closed", Goes::Closed, false, false, 3},
        {"closed, B storing above it", Goes::Closed, false, true, 7},
        {"judged gone", Goes::JudgedGone, false, false, 3},
        {"judged gone, its number stored meanwhile", Goes::JudgedGone, true, true, 7},
        {"to another list, its number the highest stored meanwhile", Goes::ToAnotherList, true, false, 5},
        {"closed, its number the highest stored meanwhile", Goes::Closed, true, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int l = listOfTwo();
        station::registerOperator(QStringLiteral("A"), l);
        ASSERT_EQ(hold("A", l), 3);
        ASSERT_EQ(hold("B", l), 4);
        switch (c.goes) {
        case Goes::ToAnotherList:
            ASSERT_EQ(hold("A", other), 1);
            break;
        case Goes::Closed:
            db().transaction([&] { serialholds::release(db(), "A"); });
            break;
        case Goes::JudgedGone:
            station::leave(QStringLiteral("A"), std::nullopt);
            break;
        }
        if (c.storedMeanwhile)
            contest.qso(l, Qso().call("EA3OLD").serial(3).sent("003"));
        const qint64 bHolds = c.bStores ? 6 : 4;
        for (int n = 4; c.bStores && n <= 5; ++n) {
            ASSERT_EQ(take("B", l, n), n);
            contest.qso(l, Qso().call(QStringLiteral("EA3BB%1").arg(n)).serial(n).sent(n));
        }
        EXPECT_EQ(serialholds::held(db(), l, "B"), bHolds);
        station::registerOperator(QStringLiteral("A"), l);
        EXPECT_EQ(hold("A", l), c.back);
        EXPECT_EQ(hold("B", l), bHolds);
        // Given once, or never: the next station to come gets the next free number.
        EXPECT_EQ(serialholds::nextFree(db(), l), std::max(c.back, bHolds) + 1);
    }
}

// A is killed while a line typed at a box kept 3 and B came meanwhile:
// what A held stays in the table, as no log closed. A's log opening again
// starts afresh: 3, whose line went with the run, is A's next again, and 4,
// which A showed, goes to the next station that takes a number.
TEST_F(SerialHoldsTest, ALogOpeningAgainAfterAKillGivesWhatTheKilledRunHeld)
{
    const int l = listOfTwo();
    station::registerOperator(QStringLiteral("C"), l);
    ASSERT_EQ(hold("A", l), 3);
    std::optional<qint64> kept;
    db().transaction([&] { kept = serialholds::reserve(db(), l, "A"); });
    ASSERT_EQ(kept, 3);
    ASSERT_EQ(hold("B", l), 5);
    ASSERT_EQ(serialholds::shown(db(), l, "A"), 4);

    std::optional<qint64> opened;
    db().transaction([&] { opened = serialholds::holdOnOpening(db(), l, "A"); });
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(serialholds::shown(db(), l, "A"), 3);
    EXPECT_EQ(hold("C", l), 4);
    EXPECT_EQ(serialholds::nextFree(db(), l), 6);
    EXPECT_EQ(take("A", l, 3), 3);
    EXPECT_EQ(serialholds::shown(db(), l, "A"), 6);
}


// Behind a held file: the first line waiting takes the station's hold, the
// next ones the numbers after it that nobody had at the last read, one
// each, after the lines before them; a number shown is never shown again.
TEST(ExpectedNumbersTest, LinesWaitingBehindAHeldFileTakeTheNumbersNobodyHad)
{
    struct Case {
        const char* what;
        serialholds::Outlook seen;
        std::vector<qint64> given;
        int count;
        std::vector<qint64> expected;
    };
    const std::vector<Case> cases = {
        {"alone, nothing waiting yet", {1, 5, {}}, {}, 3, {5, 6, 7}},
        {"the line sent first took the hold", {1, 5, {}}, {5}, 2, {6, 7}},
        {"a line shown no number takes the hold", {1, 5, {}}, {0}, 1, {6}},
        {"another station's hold passed over", {1, 5, {6}}, {5}, 2, {7, 8}},
        {"holds and QSOs of others passed over", {1, 5, {6, 7, 9}}, {}, 3, {5, 8, 10}},
        {"after the lines numbered before", {1, 5, {6}}, {5, 7}, 2, {8, 9}},
        {"a line kept below the hold leaves the hold first", {1, 5, {}}, {3}, 2, {5, 6}},
        {"nothing asked", {1, 5, {6}}, {5}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(serialholds::expectedNumbers(c.seen, c.given, c.count), c.expected);
    }
}

// What a station reads for those lines: its hold, and above it the numbers
// of the QSOs and of every other hold, a number let go or its own aside.
TEST_F(SerialHoldsTest, TheOutlookNamesEveryNumberAboveTheHoldThatIsTaken)
{
    ASSERT_EQ(hold("A", list), 3);
    ASSERT_EQ(hold("B", list), 4);
    contest.qso(list, Qso().call("EA3CCC").serial(6).sent("006"));
    EXPECT_EQ(serialholds::outlook(db(), list, "A"), (serialholds::Outlook{list, 3, {4, 6}}));
    EXPECT_EQ(serialholds::outlook(db(), list, "B"), (serialholds::Outlook{list, 4, {6}}));
    // B leaves: its 4 is let go, anybody's again.
    serialholds::release(db(), "B");
    EXPECT_EQ(serialholds::outlook(db(), list, "A"), (serialholds::Outlook{list, 3, {6}}));
    EXPECT_EQ(serialholds::outlook(db(), list, "Z"), std::nullopt) << "a station holding nothing";
}

}  // namespace
