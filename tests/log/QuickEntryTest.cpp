/*
 * Checks how a typed quick-entry line is taken apart, with strings in and values out and no
 * station or window involved. One function puts the blank back between a report and a serial typed
 * together, another turns the tokens of a line into column names and values, and two small ones
 * read numbers. Each test runs a table of cases through one loop, so a new rule is usually one
 * more row.
 */
#include "log/QuickEntry.h"

#include <gtest/gtest.h>

using namespace kx;

namespace {

TEST(QuickEntryTest, AGluedReportAndSerialAreSplit)
{
    struct Case {
        const char* line;
        const char* expected;
    };
    // 599001 gets an R with its blank because a bare 599 is classified as a serial, as the next
    // test shows; 59 needs no such mark.
    const std::vector<Case> cases = {
        {"ea3xyz 59001 jn11ab", "ea3xyz 59 001 jn11ab"},
        {"591234", "59 1234"},
        {"599001", "599R 001"},
        {"59.001", "59.001"},    // a dot keeps it whole
        {"5900", "5900"},        // four digits are a serial
        {"5900123", "5900123"},  // seven too
        {"EA3X  59", "EA3X  59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(unglueReportAndSerial(QString::fromUtf8(c.line)), QString::fromUtf8(c.expected));
    }
}

TEST(QuickEntryTest, EachTokenIsRecognisedByItsShape)
{
    using V = QList<QuickValue>;
    struct Case {
        const char* line;
        // In the order typed, a column repeated if two tokens match it; empty when no token is
        // recognised.
        V expected;
    };
    // 20040612 is read as year, month, day and comes out as 12/06/04, while the same date typed
    // with slashes is taken for a callsign. In 9.5 the dot parts hours from minutes: 09:05, not
    // half past nine.
    const std::vector<Case> cases = {
        {"CALL1 59 001 JN11AB",
         V{{"INDICATIU", "CALL1"}, {"RST REBUT", "59"}, {"CONTROL REBUT", "001"}, {"QTH LOCATOR", "JN11AB"}}},
        {"ea3xyz 59 001 jn11ab",
         V{{"INDICATIU", "EA3XYZ"}, {"RST REBUT", "59"}, {"CONTROL REBUT", "001"}, {"QTH LOCATOR", "JN11AB"}}},
        {"599", V{{"CONTROL REBUT", "599"}}},  // a serial, not a report
        {"599R", V{{"RST REBUT", "599"}}},
        {"599S", V{{"RST ENVIAT", "599"}}},
        {"59S 57R", V{{"RST ENVIAT", "59"}, {"RST REBUT", "57"}}},
        {"39S", V{{"RST REBUT", "39S"}}},      // no sent report, but its value 39 reads as one received
        {"59", V{{"RST REBUT", "59"}}},
        {"12", V{}},
        {"1", V{}},
        {"1234", V{{"CONTROL REBUT", "1234"}}},
        {"0012", V{}},                          // neither a serial nor a report
        {"20040612", V{{"DATA", "12/06/04"}}},
        {"20041312", V{}},                      // month 13: dropped
        {"12/06/04", V{{"INDICATIU", "12/06/04"}}},
        {"9.5", V{{"HORA", "09:05"}}},
        {"9:5", V{{"HORA", "09:05"}}},
        {"23:59", V{{"HORA", "23:59"}}},
        {"25.10", V{}},
        {"12:60", V{}},
        {"12.06.04", V{{"RST REBUT", "12.06.04"}}},  // three pieces: its value 12.06 is a report
        {"G.4QQ", V{{"INDICATIU", "G.4QQ"}}},  // pieces that are no numbers make no time
        {"9.", V{}},
        {"AB:CD", V{{"INDICATIU", "AB:CD"}}},
        {"ea4zz in80zz", V{{"INDICATIU", "EA4ZZ"}, {"QTH LOCATOR", "IN80ZZ"}}},  // a mistyped locator stays one
        {"JN1AAB", V{{"INDICATIU", "JN1AAB"}}},
        {"59  001 ", V{{"RST REBUT", "59"}, {"CONTROL REBUT", "001"}}},
        {"EA3AAA EA3BBB", V{{"INDICATIU", "EA3AAA"}, {"INDICATIU", "EA3BBB"}}},
        {"jn11ay", V{{"QTH LOCATOR", "JN11AY"}}},   // a wrong locator, for its validation to refuse
        {"JN11", V{{"INDICATIU", "JN11"}}},
        {"EA", V{}},
        {"EA3'X;Ñ", V{{"INDICATIU", "EA3'X;Ñ"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The Ñ case is two bytes in UTF-8, so decoding the line as Latin-1 would break it.
        EXPECT_EQ(classifyQuickLine(QString::fromUtf8(c.line)), c.expected);
    }
}

TEST(QuickEntryTest, NumbersAndValuesReadLikeTheOperatorMeansThem)
{
    struct Case {
        const char* token;
        bool number;
        double value;
    };
    // The two results are independent: 12.06.04 is no number yet leads with 12.06. 3E1AA gives 3,
    // not 30, as the E starts no exponent.
    const std::vector<Case> cases = {
        {"59", true, 59}, {"59ABC", false, 59}, {"ABC", false, 0}, {"12.06.04", false, 12.06},
        {"-5", true, -5}, {"1.", true, 1},      {"", false, 0},    {"3E1AA", false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(isNumberToken(QString::fromUtf8(c.token)), c.number);
        EXPECT_DOUBLE_EQ(leadingValue(QString::fromUtf8(c.token)), c.value);
    }
}

}  // namespace
