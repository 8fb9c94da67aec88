/*
 * Exercises what happens around a new QSO row: the serial to send, the program's clock, the values
 * a row is prefilled with, the flags set for other operators and the removal of a blank first QSO.
 * Contests are made with ContestBuilder inside a temporary program folder, then read through a
 * LogSession or straight from the database. The prefill test is a table of rules, stored QSOs and
 * input, each run in a contest of its own. The last test also changes the global program state and
 * puts it back.
 */
#include "log/NewQso.h"

#include "log/LogSession.h"
#include "log/SerialHolds.h"
#include "log/StationTables.h"
#include "schema/Database.h"
#include "shell/ProgramState.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::List;
using kx::test::Part;
using kx::test::Qso;

namespace {

class NewQsoTest : public ::testing::Test {
protected:
    // Declared before the contest, so it is constructed first and destroyed last: the contest
    // lives wholly within the folder's lifetime.
    test::ProgramFolderFixture folder;
    ContestBuilder contest;
};

TEST_F(NewQsoTest, TheSerialToSendIsTheNextNumber)
{
    struct Case {
        qint64 highest;
        const char* expected;
    };
    // Three digits are a minimum width, not a limit: 41 gives 042, while 999 goes on to 1000.
    for (const Case& c : std::vector<Case>{{0, "001"}, {41, "042"}, {99, "100"}, {999, "1000"}, {1234, "1235"}}) {
        SCOPED_TRACE(c.highest);
        EXPECT_EQ(nextSentSerial(c.highest), QString::fromUtf8(c.expected));
    }
}

TEST_F(NewQsoTest, TheProgramClockIsUtcLessTheStoredOffset)
{
    const QDateTime now(QDate(2026, 7, 4), QTime(0, 30, 10), Qt::UTC);
    struct Case {
        QVariant dif;
        QDateTime expected;
    };
    // The offset is a fraction of a day and is subtracted. From 00:30:10, 1/24 goes back an hour
    // into the previous day, and -0.5 goes forward to 12:30:10. A null offset leaves the time as
    // it is.
    const std::vector<Case> cases = {
        {QVariant(), now},
        {1.0 / 24, QDateTime(QDate(2026, 7, 3), QTime(23, 30, 10), Qt::UTC)},
        {-0.5, QDateTime(QDate(2026, 7, 4), QTime(12, 30, 10), Qt::UTC)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dif.toString().toStdString());
        // One stored offset at a time, or the row of the case before would still be in the table.
        contest.db().exec(QStringLiteral("DELETE FROM [Dates]"));
        contest.db().exec(QStringLiteral("INSERT INTO [Dates] ([DIF]) VALUES (?)"), {c.dif});
        EXPECT_EQ(programClock(contest.db(), now), c.expected);
    }
    // The stamp drops the seconds: 00:30:10 becomes 00:30.
    const ClockStamp stamp = clockStamp(now);
    EXPECT_EQ(stamp.data, QDate(2026, 7, 4));
    EXPECT_EQ(stamp.hora, QTime(0, 30));
}

TEST_F(NewQsoTest, ANewRowTakesTheLatestQsosValuesAndTheNextSerial)
{
    // Falls in part 2 of the two-part contest below; its 40 seconds must not show in the prefilled
    // time.
    const QDateTime clock(QDate(2026, 7, 5), QTime(10, 15, 40), Qt::UTC);
    const QVariant none;
    struct Case {
        const char* name;
        std::function<void(ContestBuilder&)> rules;
        std::function<void(ContestBuilder&, int)> qsos;
        NewRowInput input;
        QVariantMap expected;  // fields checked; a null value: not prefilled
        std::optional<QString> tag;
        int notices;
    };
    // Part 1 ends on 4 July and part 2 runs to 14:00 on the 5th, so the clock above lies in part
    // 2, and 6 July at 09:00, used by one case, lies in neither.
    const auto twoParts = [](ContestBuilder& c) {
        c.part(Part(1).from("2026-07-04", "14:00:00").to("2026-07-04", "23:59:00"))
            .part(Part(2).from("2026-07-05", "00:00:00").to("2026-07-05", "14:00:00").locator("JN01AA"));
    };
    // Input gives the column the row is begun in, whether real time is on, and the clock. The
    // column is matched whatever its case: "hora" keeps HORA from being prefilled. Beginning in
    // RST ENVIAT or MODE still prefills that column. In real time a move from part 1 to part 2
    // sets the tag to "1", and a clock outside both parts keeps part 1 and gives one notice.
    const std::vector<Case> cases = {
        {"serial contest, history",
         [](ContestBuilder& c) { c.exchange(1); },
         [](ContestBuilder& c, int l) {
             // The highest number and the latest time are on different QSOs on purpose. Date, time
             // and mode must come from number 40 at 16:30, but the next number from 41, giving 42.
             c.qso(l, Qso().serial(41).at("2026-07-04", "15:00:00").mode("CW").part(1));
             c.qso(l, Qso().serial(40).at("2026-07-04", "16:30:00").mode("FM").part(1));
         },
         {"INDICATIU", false, clock},
         {{"DATA", "2026-07-04"}, {"HORA", "16:30:00"}, {"PERIODE", 1}, {"MODE", "FM"}, {"RST ENVIAT", "59"},
          {"RST REBUT", "59"}, {"NUM QSO", 42}, {"CONTROL ENVIAT", "042"}, {"BANDA", 144}, {"ID LLISTA", -1}},
         std::nullopt, 0},
        {"serial 999",
         [](ContestBuilder& c) { c.exchange(1); },
         [](ContestBuilder& c, int l) { c.qso(l, Qso().serial(999)); },
         {"INDICATIU", false, clock},
         {{"NUM QSO", 1000}, {"CONTROL ENVIAT", "1000"}},
         std::nullopt, 0},
        {"typing the time",
         [](ContestBuilder& c) { c.exchange(1); },
         [](ContestBuilder& c, int l) { c.qso(l, Qso().serial(3)); },
         {"hora", false, clock},
         {{"HORA", none}, {"DATA", "2026-07-04"}, {"RST ENVIAT", "59"}, {"NUM QSO", 4}},
         std::nullopt, 0},
        {"typing the sent report",
         [](ContestBuilder& c) { c.exchange(1); },
         [](ContestBuilder& c, int l) { c.qso(l, Qso().serial(3)); },
         {"RST ENVIAT", false, clock},
         {{"RST ENVIAT", "59"}},
         std::nullopt, 0},
        {"fixed exchange",
         [](ContestBuilder& c) { c.exchange(2).matricula("BCN"); },
         [](ContestBuilder& c, int l) { c.qso(l, Qso().serial(7)); },
         {"INDICATIU", false, clock},
         {{"CONTROL ENVIAT", "BCN"}, {"NUM QSO", 8}},
         std::nullopt, 0},
        {"no exchange",
         [](ContestBuilder& c) { c.exchange(3); },
         [](ContestBuilder& c, int l) { c.qso(l, Qso().serial(7)); },
         {"INDICATIU", false, clock},
         {{"CONTROL ENVIAT", none}, {"NUM QSO", 8}},
         std::nullopt, 0},
        // The mode column takes letters, not text: a row begun there has a
        // mode, and a latest QSO without one passes none on.
        {"begun in the mode column",
         [](ContestBuilder& c) { c.exchange(1); },
         [](ContestBuilder& c, int l) { c.qso(l, Qso().serial(3).mode("CW")); },
         {"Mode", false, clock},
         {{"MODE", "CW"}, {"NUM QSO", 4}},
         std::nullopt, 0},
        {"the latest QSO stored without a mode",
         [](ContestBuilder& c) { c.exchange(1); },
         [](ContestBuilder& c, int l) { c.qso(l, Qso().serial(3).mode("")); },
         {"MODE", false, clock},
         {{"MODE", "SSB"}},
         std::nullopt, 0},
        {"an empty list begun in the mode column",
         [](ContestBuilder& c) { c.exchange(1); },
         [](ContestBuilder&, int) {},
         {"MODE", false, clock},
         {{"MODE", "SSB"}, {"NUM QSO", 1}},
         std::nullopt, 0},
        {"real time moves to part 2",
         twoParts,
         [](ContestBuilder& c, int l) { c.qso(l, Qso().at("2026-07-04", "20:00:00").part(1)); },
         {"INDICATIU", true, clock},
         {{"DATA", QDate(2026, 7, 5)}, {"HORA", QTime(10, 15)}, {"PERIODE", 2}},
         QString("1"), 0},
        {"real time out of hours",
         twoParts,
         [](ContestBuilder& c, int l) { c.qso(l, Qso().at("2026-07-04", "20:00:00").part(1)); },
         {"INDICATIU", true, QDateTime(QDate(2026, 7, 6), QTime(9, 0), Qt::UTC)},
         {{"PERIODE", 1}},
         std::nullopt, 1},
        {"six hours, real time, new part",
         [twoParts](ContestBuilder& c) { twoParts(c); c.category("6HORAS"); },
         [](ContestBuilder& c, int l) { c.qso(l, Qso().at("2026-07-04", "20:00:00").part(1)); },
         {"INDICATIU", true, clock},
         {{"PERIODE", 2}, {"NUL", 1}},
         QString("1"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder and contest for each case, so that parts, categories and QSOs of one never
        // reach the next.
        test::ProgramFolderFixture caseFolder;
        ContestBuilder builder;
        c.rules(builder);
        const int list = builder.list();
        c.qsos(builder, list);
        const LogSession session(builder.contest(), list);
        const NewRow row = NovaFila(session, c.input);
        for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            if (it.value().isNull()) {
                // The field must be absent altogether; a null value stored under its name would
                // fail here.
                EXPECT_FALSE(row.values.contains(it.key()));
            } else if (it.value() == QVariant(-1)) {
                // -1 stands for the list's ID, which is not known when the table is written.
                EXPECT_EQ(row.values.value(it.key()).toInt(), list);
            } else {
                // Compared as text, so that a number or date matches whether the row holds it as
                // its own type or as a string.
                EXPECT_EQ(row.values.value(it.key()).toString(), it.value().toString());
            }
        }
        // An empty optional is a result too: the row must carry no tag at all.
        EXPECT_EQ(row.tag, c.tag);
        EXPECT_EQ(row.notices.size(), c.notices);
    }
}

TEST_F(NewQsoTest, TheOtherOperatorsOfTheListAreFlagged)
{
    // flagOtherOperators() is given no database, so the test fills the table and reads the outcome
    // through its own handle on Extres.mdb.
    const Database extres = Database::open(QStringLiteral("Extres.mdb"));
    const QString add = QStringLiteral("INSERT INTO [Usuaris] ([Usuari], [IDLlista]) VALUES (?, ?)");
    extres.exec(add, {"Local", 5});
    extres.exec(add, {"EA3X", 5});
    extres.exec(add, {"EA3Y", 6});
    // Of the three users only EA3X qualifies: Local is the one who made the change, and EA3Y works
    // on list 6.
    flagOtherOperators("Local", 5);
    const QString flag = QStringLiteral("SELECT [ActualitzarLlista] FROM [Usuaris] WHERE [Usuari] = ?");
    EXPECT_EQ(extres.scalar(flag, {"Local"}).toInt(), 0);
    EXPECT_EQ(extres.scalar(flag, {"EA3X"}).toInt(), 1);
    EXPECT_EQ(extres.scalar(flag, {"EA3Y"}).toInt(), 0);
}


// A station leaving a new list drops the blank first QSO it made, its next
// QSO alone; one whose number another station holds is that station's next
// and stays.
TEST_F(NewQsoTest, LeavingAListDropsItsBlankFirstQsoOnlyWhileNobodyElseHoldsIt)
{
    // Each pass makes a list of its own in the same contest, so the QSO dropped or kept in one has
    // no bearing on the other.
    for (const bool othersHold : {false, true}) {
        SCOPED_TRACE(othersHold ? "B holds its number" : "nobody else holds it");
        const int list = contest.list(List().band(144));
        // Blank means no call and no locator; the number and the sent serial are already filled
        // in, as in a row just begun.
        const qint64 first = contest.qso(list, Qso().call("").locator("").serial(1).sent("001"));
        station::registerOperator(QStringLiteral("A"), list);
        station::registerOperator(QStringLiteral("B"), list);
        const Database db = contest.db();
        // Who holds the number is the only thing that differs between the passes.
        db.transaction([&] { serialholds::hold(db, list, othersHold ? QStringLiteral("B") : QStringLiteral("A")); });
        // The session belongs to A from here. This is global state, put back to Local below before
        // the result is checked, so that later tests in the process start as usual.
        state().UsuariXarxa = QStringLiteral("A");
        const LogSession session(contest.contest(), list);
        // The callback answers true to whatever it is asked, leaving the outcome to the hold
        // alone.
        dropOwnFirstQso(session, [](qint64) { return true; });
        state().UsuariXarxa = QStringLiteral("Local");
        EXPECT_EQ(db.select(QStringLiteral("SELECT [ID] FROM [QSO] WHERE [ID] = ?"), {first}).isEmpty(), !othersHold);
    }
}

}  // namespace
