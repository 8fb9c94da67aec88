/*
 * Checks the figures worked out from a selection of QSOs: totals, mean and best distance, counts
 * by square, entity, distance band and district, and the filters that list the QSOs behind a line.
 * The fixture stores six QSOs in one list and one in another, among them a duplicate, an annulled
 * one and one without locator or distance, so that each rule of inclusion changes some result.
 * stats() builds a new Statistics on the first list, so a test may add QSOs before calling it.
 */
#include "results/Selection.h"
#include "results/Statistics.h"

#include "support/ContestBuilder.h"
#include "support/StatLines.h"
#include "support/TempFolder.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::Qso;
using kx::test::texts;

namespace {

class StatisticsTest : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
    ContestBuilder contest;
    // Members are initialised in the order declared, so the contest must come before the lists
    // made from it.
    int list = contest.list();
    int other = contest.list();

    StatisticsTest()
    {
        contest.qso(list, Qso().call("EA3AAA").locator("JN11AA").qrb(120).dxcc("EA"));
        // A duplicate still counts in the figures below: at 380 km it is the best distance.
        contest.qso(list, Qso().call("EB5BBB").locator("IM98AA").qrb(380).dxcc("EA").duplicate());
        contest.qso(list, Qso().call("F6CCC").locator("JN12AA").qrb(250).dxcc("F"));
        // Annulled, with the longest distance and a second JN11 locator, so it would show in the
        // mean, the best DX and the squares if it were let in.
        contest.qso(list, Qso().call("EA5/EA3DDD").locator("JN11BB").qrb(900).dxcc("EA").annulled());
        // Both locator fields are set to Null and no distance is given, which makes the unknown
        // line of the squares and the distance band without figures.
        contest.qso(list, Qso().call("EC7EEE").set("QTH LOCATOR", QVariant()).set("GRID", QVariant()).dxcc("EA"));
        contest.qso(list, Qso().call("EA6FFF").locator("JM19AA").qrb(250).dxcc("EA6"));
        contest.qso(other, Qso().call("EA1ZZZ").locator("IN53AA").qrb(700).dxcc("EA"));
    }
    Statistics stats() const { return Statistics(contest.db(), selection::listFilter(list)); }
};

TEST_F(StatisticsTest, SummaryFiguresLeaveAnnulledQsosOutExceptTheCount)
{
    const Statistics s = stats();
    EXPECT_EQ(s.qsoCount(), 6);  // annulled and duplicate included, other list not
    // (120 + 380 + 250 + 250) / 4; the QSO without a distance is not averaged.
    ASSERT_TRUE(s.meanDistance().has_value());
    EXPECT_DOUBLE_EQ(*s.meanDistance(), 250.0);
    EXPECT_EQ(s.meanDistanceText(), "250");
    // The annulled 900 km QSO is not the best DX; the duplicate is.
    EXPECT_EQ(s.bestDx(), "EB5BBB en IM98AA, 380 Kms.");
}

TEST_F(StatisticsTest, SquaresAndEntitiesAreCountedWithTheirUnknownLine)
{
    const StatList squares = stats().squares();
    // The backslash splits what would be a trigraph: two question marks and a closing angle
    // bracket could be read as a brace.
    EXPECT_EQ(texts(squares.lines), (QStringList{"<?\?>       1", "IM98       1", "JM19       1", "JN11       1",
                                                 "JN12       1"}));
    // Four known squares; the line of QSOs without a square is listed but not added to the total.
    EXPECT_EQ(squares.total, 4);
    const StatList entities = stats().entities();
    // EA counts EA3AAA, EB5BBB and EC7EEE; the annulled EA5/EA3DDD is left out.
    EXPECT_EQ(texts(entities.lines), (QStringList{"EA         3", "EA6        1", "F          1"}));
    EXPECT_EQ(entities.total, 3);
}

TEST_F(StatisticsTest, SortingReordersWithoutChangingTheCounts)
{
    // A second QSO in JN12 gives one square a count of 2, so that sorting by count differs from
    // sorting by key. The lines that tie at 1 follow in ascending key order.
    contest.qso(list, Qso().call("EA3GGG").locator("JN12CC").qrb(240).dxcc("EA"));
    struct Case {
        const char* name;
        StatOrder order;
        bool descending;
        QStringList keys;
    };
    const std::vector<Case> cases = {
        {"by square, descending", StatOrder::ByKey, true, {"JN12", "JN11", "JM19", "IM98", "<?\?>"}},
        {"by square, ascending", StatOrder::ByKey, false, {"<?\?>", "IM98", "JM19", "JN11", "JN12"}},
        {"by count, descending", StatOrder::ByCount, true, {"JN12", "<?\?>", "IM98", "JM19", "JN11"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StatList l = stats().squares(c.order, c.descending);
        QStringList keys;
        for (const StatLine& line : l.lines)
            keys << line.key;
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(l.total, 4);
        // Finds JN11 by its expected position, so it also depends on the order checked just above;
        // a wrong index gives an empty line, not a crash.
        EXPECT_EQ(l.lines.value(c.keys.indexOf("JN11")).quants, 1);  // the annulled QSO stays out
    }
}

TEST_F(StatisticsTest, DistanceBandsCountEveryQsoInHundredKilometreSteps)
{
    QStringList shown;
    for (const DistanceBand& b : stats().distanceBands())
        shown << b.mensa + "=" + QString::number(b.quants);
    // The annulled 900 km QSO and the one without a distance are counted here: 1 + 1 + 2 + 1 + 1
    // makes all six. The two at 250 km share the band from 200 to 300.
    EXPECT_EQ(shown, (QStringList{" -  Kms.=1", "100 - 200 Kms.=1", "200 - 300 Kms.=2", "300 - 400 Kms.=1",
                                  "900 - 1000 Kms.=1"}));
}

TEST(StatisticsRules, DistrictIsTheLowestDigitAfterAKnownPrefix)
{
    // With two prefixed calls the lower digit wins: EA5/EA3XYZ gives 3 and EA8/ED4X gives 4.
    // EC7ABC, EF3ABC, lower case and a digit 0 give no district, shown as 0.
    struct Case {
        const char* call;
        int district;
    };
    const std::vector<Case> cases = {
        {"EB5ABC", 5}, {"EA5/EA3XYZ", 3}, {"EC7ABC", 0}, {"EF3ABC", 0}, {"AM1XX", 1},
        {"ea3abc", 0}, {"EA0AA", 0},      {"EH9ZZ", 9},  {"EA8/ED4X", 4}, {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(Statistics::district(QString::fromLatin1(c.call)), c.district);
    }
}

TEST_F(StatisticsTest, DistrictsListNineLinesOfValidSpanishQsos)
{
    // EB5BBB counts for EA5 and EA6FFF for EA6, while EC7EEE leaves EA7 blank and the annulled QSO
    // adds nothing. Districts without QSOs keep their line.
    EXPECT_EQ(texts(stats().districts()), (QStringList{"EA1         ", "EA2         ", "EA3        1",
                                                       "EA4         ", "EA5        1", "EA6        1",
                                                       "EA7         ", "EA8         ", "EA9         "}));
    // With only the French QSO selected, the result is an empty list rather than nine blank lines.
    const Statistics none(contest.db(), selection::narrowed(selection::listFilter(list), "[QSO].[DXCC] = ?", {"F"}));
    EXPECT_TRUE(none.districts().isEmpty());
}

TEST_F(StatisticsTest, DrillDownSelectsALinesQsosWithTheKeyBound)
{
    struct Case {
        const char* name;
        QsoFilter filter;
        QStringList calls;
    };
    const Statistics s = stats();
    // The drill-down for JN11 finds two QSOs although squares() counts one, because it lists the
    // annulled QSO as well. The key with quotes matches nothing, as it is compared as a value.
    const std::vector<Case> cases = {
        {"a square, annulled included", s.squareQsos("JN11"), {"EA3AAA", "EA5/EA3DDD"}},
        {"no square", s.squareQsos(Statistics::NoKey), {"EC7EEE"}},
        {"an entity", s.entityQsos("EA6"), {"EA6FFF"}},
        {"a key that looks like a condition", s.squareQsos("x' OR '1'='1"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList calls;
        for (const QSqlRecord& r : contest.db().select(Statistics::qsosSql(c.filter), c.filter.params))
            calls << r.value("INDICATIU").toString();
        EXPECT_EQ(calls, c.calls);
    }
}

TEST_F(StatisticsTest, AnEmptySelectionHasNoFigures)
{
    // A list just made, without QSOs: the mean has no value rather than zero, and the lists are
    // empty.
    const Statistics s(contest.db(), selection::listFilter(contest.list()));
    EXPECT_EQ(s.qsoCount(), 0);
    EXPECT_FALSE(s.meanDistance().has_value());
    EXPECT_EQ(s.bestDx(), "");
    EXPECT_TRUE(s.squares().lines.isEmpty());
    EXPECT_TRUE(s.distanceBands().isEmpty());
}

}  // namespace
