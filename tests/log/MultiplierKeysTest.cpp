/*
 * Feeds small hand-made contest rules to the mkeys functions and compares the Keys each returns
 * with a written-out expectation. A helper fills in the rule fields the rows vary, a table calls
 * the functions as it is built, and one loop then compares the results. Rows share no state, so
 * they can be added or reordered freely.
 */
#include "log/MultiplierKeys.h"

#include <gtest/gtest.h>

using namespace kx;
using mkeys::Keys;

namespace {

// With type 1 the rows expect keys from squares, with type 2 from the exchange. Repeat 1 adds the
// part: JN11 in part 2 gives JN11 with repeat 2 but JN11*2 with repeat 1. Country keys carry the
// part even with repeat 2, as F*2 shows.
ContestRules rules(int code, int type, int repeat, const char* category = "MONO")
{
    ContestRules c;
    c.codiPredefinit = code;
    c.tipusMultiplicadors = type;
    c.repetirMultiplicadors = repeat;
    c.categoria = QString::fromUtf8(category);
    return c;
}

// Marks a key expected as an empty string; {} in a row leaves that field, or the whole Keys, at
// its default.
const QString E("");

TEST(MultiplierKeysTest, EachRuleGivesTheKeysOfItsEdit)
{
    struct Case {
        const char* name;
        Keys actual;
        Keys expected;
    };
    // The last argument of exchange() is a marker: F in contest 22 must hand back its F*2, while
    // EA9 and EA6 must not let X through.
    const std::vector<Case> cases = {
        {"K1 six hours", mkeys::sixHourAnnulment(), {E, E, E}},
        {"K2 square once", mkeys::revalidation(rules(0, 1, 2), "JN11", "B", 2), {QString("JN11"), {}, {}}},
        {"K2 exchange per part", mkeys::revalidation(rules(0, 2, 1), "JN11", "B", 2), {QString("B*2"), {}, {}}},
        {"K2 by hand", mkeys::revalidation(rules(0, 3, 1), "JN11", "B", 2), {E, {}, {}}},
        {"K3 foreign in 22", mkeys::country(rules(22, 2, 2), "F", 2), {QString("F*2"), {}, {}}},
        {"K3 foreign in 80", mkeys::country(rules(80, 2, 2), "DL", 1), {QString("DL*1"), {}, {}}},
        {"K3 EA8 in 105", mkeys::country(rules(105, 2, 2), "EA8", 2), {}},
        {"K3 EA6 in 106", mkeys::country(rules(106, 2, 2), "EA6", 2), {}},
        {"K3 unknown country", mkeys::country(rules(22, 2, 2), "", 2), {}},
        {"K3 other contest", mkeys::country(rules(0, 2, 2), "F", 2), {}},
        {"K4 exchange", mkeys::exchange(rules(0, 2, 2), "BCN", "EA", 1, "X"), {QString("BCN"), {}, {}}},
        {"K4 exchange per part", mkeys::exchange(rules(0, 2, 1), "BCN", "EA", 2, "X"), {QString("BCN*2"), {}, {}}},
        {"K4 cleared", mkeys::exchange(rules(0, 2, 1), "", "EA", 2, "X"), {E, E, E}},
        {"K4 foreign in 22 keeps its country",
         mkeys::exchange(rules(22, 2, 2), "", "F", 2, "F*2"), {QString("F*2"), {}, {}}},
        {"K4 EA9 in 22 is Spanish", mkeys::exchange(rules(22, 2, 2), "", "EA9", 2, "X"), {E, E, E}},
        {"K4 EA6 in 22 is Spanish", mkeys::exchange(rules(22, 2, 2), "", "EA6", 2, "X"), {E, E, E}},
        {"K4 squares contest", mkeys::exchange(rules(0, 1, 2), "BCN", "EA", 2, "X"), {}},
        {"K5 three characters", mkeys::threeCharExchange(rules(105, 2, 2, "EA"), "BCN", 2),
         {QString("EA3*2"), E, E}},
        {"K5 two characters", mkeys::threeCharExchange(rules(106, 2, 2, "EA"), "BC", 2), {}},
        {"K5 other category", mkeys::threeCharExchange(rules(105, 2, 2, "DX"), "BCN", 2), {}},
        {"K6 square", mkeys::square(rules(0, 1, 2), "JN11", 2), {QString("JN11"), {}, {}}},
        {"K6 square per part", mkeys::square(rules(0, 1, 1), "JN11", 2), {QString("JN11*2"), {}, {}}},
        {"K6 no square", mkeys::square(rules(0, 1, 1), "", 2), {E, {}, {}}},
        {"K6 exchange contest", mkeys::square(rules(0, 2, 1), "JN11", 2), {}},
        {"K7 full locator", mkeys::fullLocator(rules(16, 2, 1), "JN11LL", 1), {{}, QString("JN11LL*1"), {}}},
        {"K7 no locator", mkeys::fullLocator(rules(16, 2, 2), "", 1), {{}, E, {}}},
        {"K7 squares counted", mkeys::fullLocator(rules(16, 1, 2), "JN11AB", 1), {}},
    };
    for (const Case& c : cases) {
        // The calls ran while the table was built, so the trace names the row whose result is
        // wrong.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
}

}  // namespace
