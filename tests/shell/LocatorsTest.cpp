#include "shell/Locators.h"

#include <gtest/gtest.h>

#include <vector>

namespace kx {
namespace {

// Two locators and the distance or bearing between them.
struct Pair {
    QString from;
    QString to;
    int expected;
};

TEST(LocatorCorrecte, AcceptsSixCharacterLocatorsAndEmptyText)
{
    struct Case {
        QString locator;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"", true},         // not given yet
        {QString(), true},  // no value at all
        {"JN11CK", true},
        {"jn11ck", true},
        {"ZZ99XX", true},   // field letters run to Z
        {"AA00AA", true},
        {"JN11", false},    // four characters are not a locator here
        {"JN11CKL", false},
        {"JN11CY", false},  // sub-square letters stop at X
        {"JN11YC", false},
        {"JN11CZ", false},
        {"JN1ACK", false},
        {"1N11CK", false},
        {"JN11C1", false},
        {"JN 1CK", false},
        {"ÑN11CK", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locator.toStdString());
        EXPECT_EQ(LocatorCorrecte(c.locator), c.valid);
    }
}

TEST(LocatorCorrecte, TurnsTheCallersTextToUpperCase)
{
    QString locator = "jn11ck";
    EXPECT_TRUE(LocatorCorrecte(&locator));
    EXPECT_EQ(locator, "JN11CK");

    QString wrong = "jn11cy";
    EXPECT_FALSE(LocatorCorrecte(&wrong));
    EXPECT_EQ(wrong, "JN11CY");
}

TEST(CalculaQRB, GivesTheWorkedDistances)
{
    const std::vector<Pair> cases = {
        {"JN11CK", "JN12CK", 111},
        {"JN11CK", "JN21CK", 167},
        {"JN11CK", "IN80DK", 509},
        {"IO91WM", "JN18DU", 343},
        {"JN11CK", "JN11CL", 5},   // neighbouring sub-squares north and south at latitude 41
        {"JN11CK", "JN11DK", 7},   // and east and west
        {"JN11CK", "JO11CK", 1111},
        {"JN12CK", "JN11CK", 111},  // either way round
        {"jn11ck", "in80dk", 509},  // letter case does not matter
        {"JN11CK", "IM37XK", 1300},  // 1299 with a precise pi
        {"JN11CK", "IN03XK", 1672},  // 1671 with a precise pi
    };
    for (const Pair& c : cases) {
        SCOPED_TRACE((c.from + " " + c.to).toStdString());
        EXPECT_EQ(CalculaQRB(c.from, c.to), c.expected);
    }
}

TEST(CalculaQRB, GivesOneForEqualAndZeroForMissingOrInvalidLocators)
{
    const std::vector<Pair> cases = {
        {"JN11CK", "JN11CK", 1},
        {"XYZ", "XYZ", 1},           // equal texts, locators or not
        {"JN11CK", "jn11ck", 1},     // the same sub-square in another case
        {"", "JN11CK", 0},
        {"JN11CK", "", 0},
        {QString(), "JN11CK", 0},
        {"JN11CK", QString(), 0},
        {"", "", 0},                 // empty before equal
        {"JN11CK", "JN11", 0},       // four characters are not valid here
        {"JN11", "JN11CK", 0},
        {"JN11CK", "JN11CY", 0},
        {"JN11CK", "XYZ", 0},
    };
    for (const Pair& c : cases) {
        SCOPED_TRACE((c.from + " " + c.to).toStdString());
        EXPECT_EQ(CalculaQRB(c.from, c.to), c.expected);
    }
}

TEST(workedDistance, TakesASquareAsItsCentreSubSquare)
{
    const std::vector<Pair> cases = {
        {"JN11CK", "JN12", CalculaQRB("JN11CK", "JN12LL")},
        {"JN11", "JN12CK", CalculaQRB("JN11LL", "JN12CK")},
        {"JN11CK", "jn12", CalculaQRB("JN11CK", "JN12LL")},
        {"JN11CK", "JN12CK", 111},  // full locators as CalculaQRB gives them
        {"JN12LL", "JN12", 1},
        {"JN11CK", "", 0},
        {"JN11CK", "JN1", 0},
        {"JN11CK", "JN1A", 0},
    };
    for (const Pair& c : cases) {
        SCOPED_TRACE((c.from + " " + c.to).toStdString());
        EXPECT_EQ(workedDistance(c.from, c.to), c.expected);
    }
    EXPECT_GT(workedDistance("JN11CK", "JN12"), 100);
}

TEST(CalculaQRB, StaysFiniteAtTheEndsOfItsRange)
{
    // Exactly opposite sub-square centres, where rounding may push the cosine
    // past -1, and the farthest corners of the grid.
    const std::vector<Pair> cases = {
        {"JN11CK", "AE18CN", 20004},  // opposite
        {"AA00AA", "JR09AX", 20004},  // opposite, next to the poles
        {"RR99XX", "IA90XA", 20004},  // opposite
        {"AA00AA", "RR99XX", 20000},  // the grid's far corners
        {"JJ00AA", "NJ50AA", 10002},  // a quarter of the earth along the equator
        {"AR09AX", "AR09BX", 0},      // neighbours at the pole's edge, a few metres apart
    };
    for (const Pair& c : cases) {
        SCOPED_TRACE((c.from + " " + c.to).toStdString());
        EXPECT_EQ(CalculaQRB(c.from, c.to), c.expected);
    }
}

TEST(CalculaQRB, UpperCasesTheCallersLocatorsWhenItValidatesThem)
{
    QString a = "jn11ck";
    QString b = "jn12ck";
    EXPECT_EQ(CalculaQRB(&a, &b), 111);
    EXPECT_EQ(a, "JN11CK");
    EXPECT_EQ(b, "JN12CK");

    // Equal texts are answered before validation and stay as given.
    QString c = "jn11ck";
    QString d = "jn11ck";
    EXPECT_EQ(CalculaQRB(&c, &d), 1);
    EXPECT_EQ(c, "jn11ck");

    // Both are validated, even when the first fails.
    QString e = "jn11cy";
    QString f = "jn12ck";
    EXPECT_EQ(CalculaQRB(&e, &f), 0);
    EXPECT_EQ(e, "JN11CY");
    EXPECT_EQ(f, "JN12CK");
}

TEST(CalcularRumb, GivesTheWorkedBearings)
{
    const std::vector<Pair> cases = {
        {"JN11CK", "JN12CK", 0},    // due north
        {"JN11CK", "JN11CJ", 180},  // due south
        {"JN11CK", "JN11BK", 270},
        {"JN11CK", "JN21CK", 89},
        {"JN11CK", "IN80DK", 259},
        {"IN80DK", "JN11CK", 75},
        {"IO91WM", "JN18DU", 149},
        {"JN11CK", "JN11", 85},     // completed to JN11LL
        {"JN11CK", "JN17BK", 360},  // just west of north
        {"jn11ck", "jn21ck", 89},
    };
    for (const Pair& c : cases) {
        SCOPED_TRACE((c.from + " " + c.to).toStdString());
        EXPECT_EQ(CalcularRumb(c.from, c.to), c.expected);
    }
}

TEST(CalcularRumb, GivesZeroForEqualMissingOrMalformedLocators)
{
    const std::vector<Pair> cases = {
        {"JN11CK", "JN11CK", 0},
        {"JN11CK", "jn11ck", 0},     // equal once upper case
        {"JN11LL", "JN11", 0},       // equal once completed
        {"", "JN11CK", 0},
        {"JN11CK", "", 0},
        {QString(), "JN11CK", 0},
        {"JN11CK", "JN1", 0},
        {"JN11CK", "JN11CY", 0},
        {"XYZ", "JN11CK", 0},
    };
    for (const Pair& c : cases) {
        SCOPED_TRACE((c.from + " " + c.to).toStdString());
        EXPECT_EQ(CalcularRumb(c.from, c.to), c.expected);
    }
}

TEST(CalcularRumb, GivesADirectionForOppositeAndQuarterEarthPoints)
{
    // Opposite points (every direction leads there) and points a quarter of
    // the earth apart, where the cosine of the central angle is about zero.
    const std::vector<Pair> cases = {
        {"JN11CK", "AE18CN", 270},
        {"AA00AA", "JR09AX", 317},
        {"RR99XX", "IA90XA", 137},
        {"JJ00AA", "NJ50AA", 90},  // due east along the equator
        {"JJ00AA", "JR00AA", 0},   // due north to the pole's edge
    };
    for (const Pair& c : cases) {
        SCOPED_TRACE((c.from + " " + c.to).toStdString());
        EXPECT_EQ(CalcularRumb(c.from, c.to), c.expected);
    }
}

TEST(CalcularRumb, UpperCasesAndCompletesTheCallersLocators)
{
    QString a = "jn11ck";
    QString b = "jn11";
    EXPECT_EQ(CalcularRumb(&a, &b), 85);
    EXPECT_EQ(a, "JN11CK");
    EXPECT_EQ(b, "JN11LL");
}

}  // namespace
}  // namespace kx
