/*
 * Checks the lookups that place a moment in one of a list's parts and give the earliest start day
 * and latest end day of those parts. The table cases each build a list of their own through
 * listWith, then ask about it by its id on the fixture's database. Lists made earlier in a test
 * are not removed, so the lookups also have to keep to the id they are given.
 */
#include "log/Parts.h"

#include "support/ContestBuilder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::Part;

namespace {

class PartsTest : public ::testing::Test {
protected:
    // Declared before contest, so it is constructed first and destroyed last.
    test::ProgramFolderFixture folder;
    ContestBuilder contest;

    // A list holding exactly these parts.
    int listWith(const QList<Part>& parts)
    {
        const int id = contest.list();
        // Clears whatever parts the list already has, so that an empty argument really gives a
        // list without parts.
        contest.db().exec(QStringLiteral("DELETE FROM [Periodes] WHERE [NUM LLISTA] = ?"), {id});
        for (const Part& p : parts)
            contest.addPart(id, p);
        return id;
    }
};

QDate day(const char* text)
{
    // Text that is not an ISO date gives an invalid QDate rather than an error.
    return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
}

QTime at(const char* text)
{
    // The seconds are required: "08:00" would give an invalid QTime.
    return QTime::fromString(QString::fromLatin1(text), QStringLiteral("HH:mm:ss"));
}

// The part with the latest start at or before the moment is chosen first, and only then is its end
// checked, the end itself still counting as inside. With wide (10:00 to 14:00) and inner (12:00 to
// 13:00), 13:30 picks inner, which has ended, so the answer is 0 although wide is still running.
TEST_F(PartsTest, QuinPeriodeFindsThePartWithTheLatestStartThatHasNotEnded)
{
    const Part first = Part(1).from("2026-07-04", "08:00:00").to("2026-07-04", "12:00:00");
    const Part second = Part(2).from("2026-07-04", "14:00:00").to("2026-07-04", "20:00:00");
    // Starts at the very second first ends, so 12:00:00 lies in both and the later start wins.
    const Part adjoining = Part(2).from("2026-07-04", "12:00:00").to("2026-07-04", "18:00:00");
    const Part wide = Part(1).from("2026-07-04", "10:00:00").to("2026-07-04", "14:00:00");
    const Part inner = Part(2).from("2026-07-04", "12:00:00").to("2026-07-04", "13:00:00");
    // Ends at the same time of day as it starts, so date and time must be compared together: 09:00
    // on the second day is inside although it is earlier than 14:00.
    const Part overnight = Part(1).from("2026-07-04", "14:00:00").to("2026-07-05", "14:00:00");
    const Part openEnded = Part(1).from("2026-07-04", "08:00:00").set("DATA FINAL", QVariant());
    const Part unnumbered = Part(1).from("2026-07-04", "08:00:00").to("2026-07-04", "12:00:00").set("NUM PERIODE", QVariant());

    struct Case {
        const char* name;
        QList<Part> parts;
        const char* date;
        const char* time;
        // 0 means that no part holds the moment, which is a different answer from an empty
        // optional.
        std::optional<int> expected;  // nothing: the part found has no number
    };
    const std::vector<Case> cases = {
        {"at the start", {first, second}, "2026-07-04", "08:00:00", 1},
        {"at the end", {first, second}, "2026-07-04", "12:00:00", 1},
        {"a minute after the end, before the next", {first, second}, "2026-07-04", "12:01:00", 0},
        {"inside the second part", {first, second}, "2026-07-04", "19:59:59", 2},
        {"before the first start", {first, second}, "2026-07-04", "07:59:59", 0},
        {"after the last end", {first, second}, "2026-07-04", "20:00:01", 0},
        {"end of one is start of the next", {first, adjoining}, "2026-07-04", "12:00:00", 2},
        {"overlap: the latest start has ended", {wide, inner}, "2026-07-04", "13:30:00", 0},
        {"overlap: inside the latest start", {wide, inner}, "2026-07-04", "12:30:00", 2},
        {"second day before the start time", {overnight}, "2026-07-05", "09:00:00", 1},
        {"second day after the end time", {overnight}, "2026-07-05", "14:00:01", 0},
        {"no end date holds nothing", {openEnded}, "2026-07-04", "09:00:00", 0},
        {"list without parts", {}, "2026-07-04", "09:00:00", 0},
        {"a part without a number is no outside", {unnumbered}, "2026-07-04", "09:00:00", std::nullopt},
        {"outside a part without a number", {unnumbered}, "2026-07-04", "13:00:00", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh list for each case keeps the parts of earlier rows out of the answer.
        const int list = listWith(c.parts);
        EXPECT_EQ(QuinPeriode(contest.db(), list, day(c.date), at(c.time)), c.expected);
    }
}

TEST_F(PartsTest, QuinPeriodeLooksOnlyAtTheListItIsGiven)
{
    const int covered = listWith({Part(1).from("2026-07-04", "08:00:00").to("2026-07-05", "08:00:00")});
    const int bare = listWith({});
    // Starts at 16:00, so 10:00 is outside it even though the first list covers that moment.
    const int later = listWith({Part(1).from("2026-07-04", "16:00:00").to("2026-07-05", "08:00:00")});

    EXPECT_EQ(QuinPeriode(contest.db(), covered, day("2026-07-04"), at("10:00:00")), 1);
    EXPECT_EQ(QuinPeriode(contest.db(), bare, day("2026-07-04"), at("10:00:00")), 0);
    EXPECT_EQ(QuinPeriode(contest.db(), later, day("2026-07-04"), at("10:00:00")), 0);
    // An invalid date falls in no part, even on the list that has one.
    EXPECT_EQ(QuinPeriode(contest.db(), covered, QDate(), at("10:00:00")), 0);
}

// Start and end are sought independently, so they may come from different parts, in whatever order
// these were added. With no parts the results are the far limits 2900-01-01 and 1900-01-01, a
// start later than the end, which callers must not take for real contest days.
TEST_F(PartsTest, EarliestStartAndLatestEndOfTheParts)
{
    struct Case {
        const char* name;
        QList<Part> parts;
        QDate earliestStart;
        QDate latestEnd;
    };
    const std::vector<Case> cases = {
        {"two days",
         {Part(1).from("2026-06-12", "14:00:00").to("2026-06-12", "20:00:00"),
          Part(2).from("2026-06-11", "14:00:00").to("2026-06-11", "20:00:00")},
         QDate(2026, 6, 11),
         QDate(2026, 6, 12)},
        {"empty dates are skipped",
         {Part(1).from("2026-06-12", "14:00:00").to("2026-06-13", "14:00:00"),
          Part(2).set("DATA INICI", QVariant()).set("DATA FINAL", QString())},
         QDate(2026, 6, 12),
         QDate(2026, 6, 13)},
        {"same end day, times play no part",
         {Part(1).from("2026-06-12", "08:00:00").to("2026-06-13", "08:00:00"),
          Part(2).from("2026-06-12", "14:00:00").to("2026-06-13", "23:00:00")},
         QDate(2026, 6, 12),
         QDate(2026, 6, 13)},
        {"no parts", {}, QDate(2900, 1, 1), QDate(1900, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int list = listWith(c.parts);
        EXPECT_EQ(DataIniciMinima(contest.db(), list), c.earliestStart);
        EXPECT_EQ(DataFinalMaxima(contest.db(), list), c.latestEnd);
    }
}

}  // namespace
