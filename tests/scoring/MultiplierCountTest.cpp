/*
 * Stores small contests in a test database and checks how many multipliers MultiplierCount finds
 * for one list. A case's build function writes rules, list and QSOs through ContestBuilder and
 * returns the list's id; countOf then loads rules and list back from that database, so a case must
 * have stored everything before the count is made. Three tables go through the shared loop in run
 * and compare Multiplicadors(); the last test loops by itself because it also checks the figure of
 * each part. Where a case sets multipliers(4), keys drop out and stations or modes are seen alone.
 */
#include "scoring/MultiplierCount.h"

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

// Each case builds its own contest and returns the list to count.
struct Case {
    const char* name;
    std::function<int(ContestBuilder&)> build;
    int expected;
    // Last and with a default, so that only the row about a regional station in contest 10 has to
    // give it.
    bool estacioCatalana = false;
};

// Rules and list are read at the moment of the call, so a rule changed afterwards would not reach
// the counter returned here.
MultiplierCount countOf(const ContestBuilder& b, int list, bool estacioCatalana)
{
    return MultiplierCount(b.db(), ContestRules::load(b.db(), b.contest()), ListRecord::load(b.db(), list),
                           estacioCatalana);
}

// A contest of two parts, for the cases that count per part.
int twoParts(ContestBuilder& b, const List& list = List())
{
    // The times only frame the parts: the cases put a QSO in the second part with Qso().part(2),
    // not by its time. Callers chain their rules on b first, since the list is made here.
    b.part(Part(1).from("2026-07-04", "14:00:00").to("2026-07-04", "20:00:00"))
        .part(Part(2).from("2026-07-05", "08:00:00").to("2026-07-05", "14:00:00"));
    return b.list(list);
}

class MultiplierCountTest : public ::testing::Test {
protected:
    // One folder serves all the rows of a test, so a row must not count on an empty database; it
    // makes a contest of its own and counts that contest's list.
    test::ProgramFolderFixture folder;

    void run(const std::vector<Case>& cases, const std::function<int(const MultiplierCount&)>& count)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ContestBuilder b;
            // Has to run before countOf, which reads what build stored and needs the id it
            // returns.
            const int list = c.build(b);
            EXPECT_EQ(count(countOf(b, list, c.estacioCatalana)), c.expected);
        }
    }
};

TEST_F(MultiplierCountTest, KeysAndManualMultipliersOfAList)
{
    const std::vector<Case> cases = {
        {"empty list", [](ContestBuilder& b) { return b.list(); }, 0},
        {"empty list, manual multipliers", [](ContestBuilder& b) { return b.multipliers(3).list(); }, 0},
        {"one key twice, in any case",
         [](ContestBuilder& b) {
             // Case makes no difference between keys: JN11 and jn11 are one, JN12 is the second.
             const int l = b.list();
             b.qso(l, Qso().key("JN11")), b.qso(l, Qso().key("jn11")), b.qso(l, Qso().key("JN12"));
             return l;
         },
         2},
        {"annulled and duplicate QSOs and empty keys add nothing",
         [](ContestBuilder& b) {
             const int l = b.list();
             // B and C occur in no other QSO, so counting either of them would push the result
             // above 1.
             b.qso(l, Qso().key("A")), b.qso(l, Qso().key("B").annulled()), b.qso(l, Qso().key("C").duplicate());
             b.qso(l, Qso().key("")), b.qso(l, Qso().key(QVariant()));
             return l;
         },
         1},
        {"a square in two parts, counted again in each part",
         [](ContestBuilder& b) {
             // With repeatMultipliers(1) the key itself carries the part, which makes JN11*1 and
             // JN11*2 two different keys for one square.
             const int l = twoParts(b.repeatMultipliers(1));
             b.qso(l, Qso().key("JN11*1")), b.qso(l, Qso().key("JN11*2").part(2));
             return l;
         },
         2},
        {"contest 16 adds the second keys",
         [](ContestBuilder& b) {
             const int l = b.code(16).list();
             // First keys give 1 (A) and second keys give 2 (X and Y), together 3. The last QSO
             // has no first key and repeats Y, so it adds nothing.
             b.qso(l, Qso().key("A").key2("X")), b.qso(l, Qso().key("A").key2("Y")), b.qso(l, Qso().key2("Y"));
             return l;
         },
         3},
        {"second keys count only in contest 16",
         [](ContestBuilder& b) {
             const int l = b.list();
             // X and Y differ as in the case before, but without code 16 only the shared A is
             // counted.
             b.qso(l, Qso().key("A").key2("X")), b.qso(l, Qso().key("A").key2("Y"));
             return l;
         },
         1},
        {"no multipliers: keys are not counted",
         [](ContestBuilder& b) {
             const int l = b.multipliers(4).list();
             b.qso(l, Qso().key("A"));
             return l;
         },
         0},
        {"manual: the numbers entered in valid QSOs, no special stations",
         [](ContestBuilder& b) {
             const int l = b.multipliers(3).special("EA3SPC", true).list();
             // Type 3 sums the numbers entered: 2 + 3 = 5. Key A, the annulled QSO's 5 and the
             // special station would each make the sum larger if they were let in.
             b.qso(l, Qso().multipliers(2)), b.qso(l, Qso().multipliers(3).key("A"));
             b.qso(l, Qso().multipliers(5).annulled()), b.qso(l, Qso().call("EA3SPC"));
             return l;
         },
         5},
    };
    run(cases, [](const MultiplierCount& m) { return m.Multiplicadors(); });
}

TEST_F(MultiplierCountTest, SpecialStationsThatCountAsMultipliers)
{
    const std::vector<Case> cases = {
        {"worked in two parts, counted once",
         [](ContestBuilder& b) {
             const int l = twoParts(b.repeatQsos(true).special("EA3SPC", true));
             // Without repeatMultipliers the second part brings nothing new. The next case adds
             // that one rule to the same two QSOs and gets 2.
             b.qso(l, Qso().call("EA3SPC")), b.qso(l, Qso().call("EA3SPC").part(2));
             return l;
         },
         1},
        {"worked in two parts, counted in each part",
         [](ContestBuilder& b) {
             const int l = twoParts(b.repeatQsos(true).repeatMultipliers(1).special("EA3SPC", true));
             b.qso(l, Qso().call("EA3SPC")), b.qso(l, Qso().call("EA3SPC").part(2));
             return l;
         },
         2},
        {"one station however its callsign was typed",
         [](ContestBuilder& b) {
             const int l = twoParts(b.repeatQsos(true).special("EA3SPC", true));
             // Both spellings stand for one station; counting the callsigns as typed would give 2.
             b.qso(l, Qso().call("EA3SPC")), b.qso(l, Qso().call("EA3SPC/P").part(2));
             return l;
         },
         1},
        {"with no multipliers, still counted",
         [](ContestBuilder& b) {
             const int l = b.multipliers(4).special("EA3SPC", true).list();
             b.qso(l, Qso().call("EA3SPC"));
             return l;
         },
         1},
        {"a station that is no multiplier, or worked invalidly",
         [](ContestBuilder& b) {
             const int l = b.special("EA3SPC", false).special("EA3MUL", true).list();
             // Two separate reasons for 0: EA3SPC is listed with its multiplier flag off, while
             // EA3MUL has the flag on but its only QSO is annulled.
             b.qso(l, Qso().call("EA3SPC")), b.qso(l, Qso().call("EA3MUL").annulled());
             return l;
         },
         0},
        {"a multiplier station of another contest",
         [](ContestBuilder& b) {
             // Another contest in the same database lists the same callsign, so a lookup that
             // ignored the contest could find EA3SPC twice.
             ContestBuilder(b.db()).special("EA3SPC", true);
             const int l = b.special("EA3SPC", true).list();
             b.qso(l, Qso().call("EA3SPC"));
             // EA3OTH is a multiplier in a third contest only, so working it here must leave the
             // count at 1.
             ContestBuilder(b.db()).special("EA3OTH", true);
             b.qso(l, Qso().call("EA3OTH"));
             return l;
         },
         1},
        {"contest 6: not on its SSB list",
         [](ContestBuilder& b) {
             const int l = b.code(6).special("EA3SPC", true).list(List().mode("SSB"));
             b.qso(l, Qso().call("EA3SPC"));
             return l;
         },
         0},
    };
    run(cases, [](const MultiplierCount& m) { return m.Multiplicadors(); });
}

TEST_F(MultiplierCountTest, ModesWorkedOftenEnough)
{
    // Three scoring SSB QSOs and two scoring FM QSOs, in part 1 unless moved.
    const auto log = [](ContestBuilder& b, int l, int ssbInPart2 = 0) {
        // The first ssbInPart2 QSOs go to part 2. With 1, QSO 0 lands in part 2 and QSOs 1 and 2
        // stay in part 1.
        for (int i = 0; i < 3; ++i)
            b.qso(l, Qso().mode("SSB").points(10).part(i < ssbInPart2 ? 2 : 1));
        b.qso(l, Qso().mode("FM").points(10)), b.qso(l, Qso().mode("FM").points(10));
        // A third FM QSO, but without points: FM would reach a threshold of 3 if all QSOs counted
        // and misses it because only scoring ones do.
        b.qso(l, Qso().mode("FM").points(0));
    };
    const std::vector<Case> cases = {
        {"contest 22: threshold 3 reached by SSB only",
         [&](ContestBuilder& b) {
             const int l = b.code(22).multipliers(4).mode("SSB", "S", 1.0, 3).mode("FM", "F", 1.0, 3).list();
             log(b, l);
             return l;
         },
         1},
        {"contest 105: threshold 0 never gives one",
         [&](ContestBuilder& b) {
             // FM gives the 1 here, with two scoring QSOs for a threshold of 2. SSB has three and
             // still gives none, since 0 means no multiplier for that mode.
             const int l = b.code(105).multipliers(4).mode("SSB", "S", 1.0, 0).mode("FM", "F", 1.0, 2).list();
             log(b, l);
             return l;
         },
         1},
        {"contest 106: counted again in each part",
         [&](ContestBuilder& b) {
             const int l = twoParts(b.code(106).multipliers(4).repeatModeMultipliers(1).mode("SSB", "S", 1.0, 1));
             // One SSB QSO is enough in a part. Part 2 has one and part 1 has two, so each part
             // gives 1; FM has no mode row in this contest.
             log(b, l, 1);
             return l;
         },
         2},
        {"a template without mode multipliers",
         [&](ContestBuilder& b) {
             const int l = b.multipliers(4).mode("SSB", "S", 1.0, 1).list();
             log(b, l);
             return l;
         },
         0},
        {"contest 10, other station: by threshold",
         [&](ContestBuilder& b) {
             const int l = b.code(10).multipliers(4).mode("SSB", "S", 1.0, 3).mode("FM", "F", 1.0, 3).list();
             log(b, l);
             return l;
         },
         1},
        {"contest 10, regional station: every mode with points",
         [&](ContestBuilder& b) {
             // FM's two scoring QSOs miss the threshold of 3, yet the mode counts for a regional
             // station, which makes 2 with SSB.
             const int l = b.code(10).multipliers(4).mode("SSB", "S", 1.0, 3).mode("FM", "F", 1.0, 3).list();
             log(b, l);
             // CW is worked but brings no points, so it must not become a third mode.
             b.qso(l, Qso().mode("CW").points(0));
             return l;
         },
         2, true},
        {"contest 22 adds squares, special stations and modes",
         [&](ContestBuilder& b) {
             const int l = b.code(22).special("EA3SPC", true).mode("SSB", "S", 1.0, 3).list();
             log(b, l);
             // Type 4 is not set here, so the key counts as well: square JN11, station EA3SPC and
             // mode SSB make 1 + 1 + 1 = 3.
             b.qso(l, Qso().key("JN11").call("EA3SPC"));
             return l;
         },
         3},
    };
    run(cases, [](const MultiplierCount& m) { return m.Multiplicadors(); });
}

TEST_F(MultiplierCountTest, TwoPartListsCountEachPart)
{
    const auto log = [](ContestBuilder& b, int l) {
        // Part 1 gets JN11, JN12, the annulled JN13 and the special station; part 2 gets JN11 and
        // an empty key, which adds nothing.
        b.qso(l, Qso().key("JN11").call("EA3SPC")), b.qso(l, Qso().key("JN12"));
        b.qso(l, Qso().key("JN13").annulled());
        b.qso(l, Qso().key("JN11").part(2)), b.qso(l, Qso().key("").part(2));
    };
    struct PartCase {
        const char* name;
        int code;
        int repeat;
        const char* mode;
        int list, part1, part2;
    };
    // Part 1 of an FM list is 3 keys + 1 station = 4. Part 2 is JN11 plus, when stations count
    // once for the contest, the station too, although it was worked in part 1: 2. With stations
    // counted in each part it is 1. In SSB the list count takes only the valid keys JN11 and JN12,
    // so 2, while part 1 still includes JN13 and gives 3.
    const std::vector<PartCase> cases = {
        // The list count of an FM list is its first part's; annulled keys count.
        {"contest 6, FM, stations once", 6, 2, "FM", 4, 4, 2},
        {"contest 39, FM, stations in each part", 39, 1, "FM", 4, 4, 1},
        {"contest 6, SSB: one list, no stations", 6, 2, "SSB", 2, 3, 1},
    };
    for (const PartCase& c : cases) {
        SCOPED_TRACE(c.name);
        ContestBuilder b;
        const int l = twoParts(b.code(c.code).repeatMultipliers(c.repeat).special("EA3SPC", true),
                               List().mode(c.mode));
        log(b, l);
        const MultiplierCount m = countOf(b, l, false);
        EXPECT_EQ(m.Multiplicadors(), c.list);
        EXPECT_EQ(m.MultiplicadorsSSadurni(1), c.part1);
        EXPECT_EQ(m.MultiplicadorsSSadurni(2), c.part2);
    }
}

}  // namespace
