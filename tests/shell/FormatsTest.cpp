/*
 * Checks how numbers, padded texts, radio bands, dates and times are turned into text, and how
 * dates and times are read back from it. Most tests run a table of inputs and expected results
 * through one function, with a trace naming the row that failed. The functions are called directly
 * and share no fixture. One test changes the default locale of the process and puts it back, since
 * later tests run under the same default.
 */
#include "shell/Formats.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <vector>

namespace kx {
namespace {

TEST(Formats, NumbersByPattern)
{
    struct Case {
        double value;
        QString pattern;
        QString text;
    };
    // Rounding comes before the pattern is filled: 0.4 under "#,###" becomes 0 and then shows as
    // nothing. A 0 in the pattern forces a digit, so 3.14159 under "00.00" gives 03.14, but it
    // does not cut longer numbers.
    const std::vector<Case> cases = {
        {1235, "#,##0", "1,235"},
        {1234567, "#,##0", "1,234,567"},
        {999, "#,##0", "999"},
        {0, "#,##0", "0"},
        {1234.5, "#,##0", "1,235"},    // halves away from zero
        {2.5, "#,##0", "3"},
        {-1234.5, "#,##0", "-1,235"},
        {0, "#,###", ""},              // zero shows as nothing
        {0.4, "#,###", ""},
        {5300, "#,###", "5,300"},
        {2.32, "#,##0.0", "2.3"},
        {5.76, "#,##0.0", "5.8"},
        {1234.56, "#,##0.0", "1,234.6"},
        {2.675, "#,##0.00", "2.68"},   // as the decimal 2.675, not its binary neighbour
        {1.5, "#,##0.00", "1.50"},
        {7, "000", "007"},
        {1234, "000", "1234"},
        {5, "00", "05"},
        {0.6, "0", "1"},
        {3.14159, "00.00", "03.14"},
    };
    for (const Case& c : cases) {
        // QString::number keeps six significant digits, so the row of 1234567 is traced as
        // 1.23457e+06.
        SCOPED_TRACE((QString::number(c.value) + " " + c.pattern).toStdString());
        EXPECT_EQ(formatNumber(c.value, c.pattern), c.text);
    }
}

TEST(Formats, TextsPaddedToAWidth)
{
    struct Case {
        QString text;
        QString pattern;
        QString padded;
    };
    // The count of @ is the least width. Blanks go in front, or behind when the pattern starts
    // with "!": "59" under "!@@@" gets one trailing blank.
    const std::vector<Case> cases = {
        {"12", "@@@@", "  12"},
        {"12", "@@@@@@", "    12"},
        {"EA3", "!@@@@@@@@", "EA3     "},
        {"59", "!@@@", "59 "},
        {"", "@@", "  "},
        {"EA3QQ", "@@@", "EA3QQ"},     // a longer text is shown in full
        {"EA3QQ", "!@@@", "EA3QQ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.text + " " + c.pattern).toStdString());
        EXPECT_EQ(formatText(c.text, c.pattern), c.padded);
    }
}

TEST(Formats, BandsInMegahertzOrGigahertz)
{
    struct Case {
        qint64 mhz;
        QString label;
    };
    // The rows sit on both sides of the two limits. Up to 1499 the label stays in MHz, from 1500
    // it is GHz with one decimal, and from 9000 whole GHz. So 8999 rounds to "9.0 GHz" while 9000
    // gives "9 GHz".
    const std::vector<Case> cases = {
        {50, "50 MHz"},     {144, "144 MHz"},   {432, "432 MHz"},   {1296, "1296 MHz"}, {1499, "1499 MHz"},
        {1500, "1.5 GHz"},  {2320, "2.3 GHz"},  {3400, "3.4 GHz"},  {5760, "5.8 GHz"},  {8999, "9.0 GHz"},
        {9000, "9 GHz"},    {10000, "10 GHz"},  {10368, "10 GHz"},  {24000, "24 GHz"},  {76000, "76 GHz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mhz);
        EXPECT_EQ(bandLabel(c.mhz), c.label);
    }
}

TEST(Formats, IgnoreTheSystemLocale)
{
    const QLocale before;
    // Spanish writes a decimal comma, so a function that followed the default locale would give
    // "2,3 GHz".
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    const QString band = bandLabel(2320);
    const QString score = formatNumber(1235, u"#,##0");
    const QString date = formatDate(QDate(2024, 3, 5));
    QLocale::setDefault(before);
    EXPECT_EQ(band, "2.3 GHz");
    EXPECT_EQ(score, "1,235");
    EXPECT_EQ(date, "05/03/24");
}

TEST(Formats, DatesAndTimes)
{
    EXPECT_EQ(formatDate(QDate(2024, 3, 5)), "05/03/24");
    EXPECT_EQ(formatDate(QDate(1999, 12, 31)), "31/12/99");
    EXPECT_EQ(formatDate(QDate()), "");
    EXPECT_EQ(formatDateLong(QDate(2024, 3, 5)), "05/03/2024");
    // Seconds are cut off, not rounded: 07:05:59 stays 07:05.
    EXPECT_EQ(formatTime(QTime(7, 5, 59)), "07:05");
    EXPECT_EQ(formatTime(QTime(23, 59, 59)), "23:59");
    EXPECT_EQ(formatTime(QTime()), "");
}

TEST(Formats, DatesReadBack)
{
    struct Case {
        QString text;
        QDate date;
    };
    // Two-digit years fall between 1930 and 2029. A null QDate marks a refusal, and null dates
    // compare equal.
    const std::vector<Case> cases = {
        {"05/03/24", QDate(2024, 3, 5)},
        {"01/01/00", QDate(2000, 1, 1)},
        {"31/12/29", QDate(2029, 12, 31)},   // the window's last year
        {"01/01/30", QDate(1930, 1, 1)},     // and its first
        {"31/12/99", QDate(1999, 12, 31)},
        {"5/3/24", QDate(2024, 3, 5)},
        {"05/03/2031", QDate(2031, 3, 5)},   // four digits are taken as written
        {" 05/03/24 ", QDate(2024, 3, 5)},
        {"30/02/24", QDate()},
        {"05-03-24", QDate()},
        {"05/03/024", QDate()},
        {"", QDate()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(parseDate(c.text), c.date);
    }
}

TEST(Formats, TimesReadBack)
{
    struct Case {
        QString text;
        QTime time;
    };
    // Seconds are optional and the hour may have one digit.
    const std::vector<Case> cases = {
        {"14:00", QTime(14, 0)}, {"7:05", QTime(7, 5)}, {"23:59:59", QTime(23, 59, 59)},
        {"24:00", QTime()},      {"14.00", QTime()},    {"", QTime()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(parseTime(c.text), c.time);
    }
}

}  // namespace
}  // namespace kx
