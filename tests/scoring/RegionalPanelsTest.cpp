/*
 * Checks regional multiplier counts, the two-part panels and the exchange test against small
 * contests built in a program folder that lasts for one test. A test writes contest rules, lists
 * and QSOs through ContestBuilder, loads them back as ContestRules and ListRecord, and compares
 * the result with a table of cases. The rules must be written before they are loaded, because the
 * functions under test see only the loaded records.
 */
#include "scoring/RegionalPanels.h"

#include "support/ContestBuilder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::List;
using kx::test::Qso;

namespace {

class RegionalPanelsTest : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
};

TEST_F(RegionalPanelsTest, RegionalMultipliers)
{
    // Second keys A, A, B and a third key X; an SSB QSO with points.
    const auto log = [](ContestBuilder& b, int l) {
        // "A" and "a" are one multiplier, so these two QSOs give A and X, and the next line adds
        // B: three keys in all.
        b.qso(l, Qso().key2("A").points(2)), b.qso(l, Qso().key2("a").key3("X").call("EA3SPC"));
        b.qso(l, Qso().key2("B")), b.qso(l, Qso().key2("C").key3("Y").annulled());
        // The duplicate D and the empty and null keys add nothing, nor do C and Y of the annulled
        // QSO above; otherwise every expected count would be higher.
        b.qso(l, Qso().key2("D").duplicate()), b.qso(l, Qso().key2("").key3(QVariant()));
    };
    struct Case {
        const char* name;
        std::function<void(ContestBuilder&)> rules;
        int expected;
    };
    // The first case is 3 keys + 1 special station + 1 mode = 5. Where the special station or the
    // mode does not count, one is lost, and contest code 22 leaves just the 3 keys.
    const std::vector<Case> cases = {
        {"keys, a special station and a mode", [](ContestBuilder& b) { b.code(10).special("EA3SPC", true); }, 5},
        {"modes also for contest 11", [](ContestBuilder& b) { b.code(11).multipliers(2); }, 4},
        {"modes per part", [](ContestBuilder& b) { b.code(10).repeatModeMultipliers(1); }, 4},
        {"no special stations with manual multipliers",
         [](ContestBuilder& b) { b.code(10).multipliers(3).special("EA3SPC", true); }, 4},
        {"no special stations without multipliers",
         [](ContestBuilder& b) { b.code(10).multipliers(4).special("EA3SPC", true); }, 4},
        {"a multiplier station of another contest",
         [](ContestBuilder& b) { ContestBuilder(b.db()).special("EA3SPC", true), b.code(10); }, 4},
        {"keys only for other templates", [](ContestBuilder& b) { b.code(22); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContestBuilder b;
        c.rules(b);
        const int l = b.list();
        log(b, l);
        EXPECT_EQ(MultiplicadorsComunidades(b.db(), ContestRules::load(b.db(), b.contest()),
                                            ListRecord::load(b.db(), l)),
                  c.expected);
    }
}

TEST_F(RegionalPanelsTest, TwoPartPanelsFromTheStoredTotals)
{
    ContestBuilder b;
    b.code(6);
    const int fm = b.list(List().mode("FM"));
    const int stored = b.list(List().mode("FM").set("SUMAPUNTS", 100).set("MULTIPLICADORS", 3)
                                  .set("PUNTUACIO FINAL", 300).set("SUMAPUNTS2", 50).set("MULTIPLICADORS2", 2)
                                  .set("PUNTUACIO FINAL2", 100));
    // SUMAPUNTS is filled here so that the empty result must come from the mode, not from a lack
    // of totals.
    const int ssb = b.list(List().mode("SSB").set("SUMAPUNTS", 100));
    struct Case {
        const char* name;
        int list;
        std::optional<TwoPartPanels> expected;
    };
    // An optional holding zeros and an empty optional are different results: the first shows
    // panels with 0, the second shows none. The six numbers are points, multipliers and final
    // score of part one, then of part two.
    const std::vector<Case> cases = {
        {"FM list without totals shows 0", fm, TwoPartPanels{}},
        {"FM list with totals", stored, TwoPartPanels{100, 3, 300, 50, 2, 100}},
        {"another mode hides the second panel", ssb, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PosarSSadurniFM(ListRecord::load(b.db(), c.list)), c.expected);
    }
}

TEST_F(RegionalPanelsTest, RegionalStationByItsOwnExchange)
{
    struct Case {
        const char* matricula;
        bool expected;
    };
    // Of these values just "A" is refused; the empty exchange is accepted.
    const std::vector<Case> cases = {{"ACA", true}, {"aca", true}, {"A", false}, {"ZZZZ", true}, {"", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.matricula);
        EXPECT_EQ(EstacioCatalana(QString::fromLatin1(c.matricula)), c.expected);
    }
}

}  // namespace
