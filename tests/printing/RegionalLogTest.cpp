/*
 * Checks the regional log in two steps: first the marks that regionalMarks gives to plain QSO
 * records, then the pages that ImprimirLogComarques prints from a contest in the database. A mark
 * holds two numbers, for counties and for communities, which are the log's two scores. The
 * printing tests share a fixture set to template 10 and read cells off a page by the line of a
 * found call, so expected rows show marks and points together.
 */
#include "PrintFixture.h"

#include "printing/RegionalLog.h"
#include "shell/Messages.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

using test::List;
using test::PdfPage;
using test::PdfText;
using test::Qso;
using test::rowsOn;

// An SSB QSO with a point in both scores. Neither its mode nor its call earns anything, so marks
// can come from the keys alone.
MarkedQso q(const char* key1, const char* key2 = "", const char* key3 = "")
{
    MarkedQso m;
    m.key1 = key1;
    m.key2 = key2;
    m.key3 = key3;
    m.cleanCall = "EA3AAA";
    m.mode = "SSB";
    m.part = 1;
    m.points = 1;
    m.points2 = 1;
    return m;
}

// Has no keys, so any mark it gets comes from the count of CW QSOs.
MarkedQso cw(int part, qint64 points, qint64 points2)
{
    MarkedQso m = q("");
    m.mode = "CW";
    m.part = part;
    m.points = points;
    m.points2 = points2;
    return m;
}

// The call in cleanCall earns one mark in both scores on every QSO, on top of what the keys bring:
// the first BCN gives {2, 1}, a repeated one {1, 1}.
MarkedQso special(const char* key1)
{
    MarkedQso m = q(key1);
    m.cleanCall = "XQ5BNL";
    return m;
}

TEST(RegionalMarks, MarkTheFirstQsoOfEachKeyTheSpecialStationAndTheFifthCwQso)
{
    struct Case {
        const char* name;
        QList<MarkedQso> qsos;
        QList<RegionalMark> marks;
    };
    QList<MarkedQso> fiveCw, tenCw, cwSecondScore, lowerCw, laterParts;
    for (int i = 0; i < 10; ++i)
        tenCw << cw(1, 1, 1);
    fiveCw = tenCw.mid(0, 5);
    // The first QSO has no second points, so the second score counts just four and the mark
    // becomes {1, 0}.
    for (int i = 0; i < 5; ++i)
        cwSecondScore << cw(1, 1, i == 0 ? 0 : 1);
    // One lower-case mode among five leaves four that count, one short of a mark.
    for (int i = 0; i < 5; ++i) {
        MarkedQso m = cw(1, 1, 1);
        m.mode = i == 2 ? "cw" : "CW";
        lowerCw << m;
    }
    // Parts 3 and 4 alternate: part 3 has indexes 0, 2, ... 8 and part 4 has 1, 3, ... 9, so their
    // fifth QSOs are at 8 and 9.
    for (int i = 0; i < 5; ++i)
        laterParts << cw(3, 1, 1) << cw(4, 1, 1);
    QList<RegionalMark> laterMarks(10);
    laterMarks[8] = laterMarks[9] = {1, 1};
    QList<RegionalMark> tenMarks(10);
    tenMarks[4] = {1, 1};
    QList<RegionalMark> fiveMarks(5);
    fiveMarks[4] = {1, 1};
    QList<RegionalMark> secondLate(5);
    secondLate[4] = {1, 0};
    // Marks are written {counties, communities}. County keys match in any case and an empty key
    // earns nothing. For communities, CAT with VAL brings 2, the same pair swapped 0, and AND
    // given twice in one QSO 1.
    const Case cases[] = {
        {"first of each county key, any case", {q("BCN"), q("bcn"), q("GIR"), q("")}, {{1, 0}, {0, 0}, {1, 0}, {0, 0}}},
        {"community keys share one set", {q("", "CAT", "VAL"), q("", "VAL", "CAT"), q("", "AND", "AND")},
         {{0, 2}, {0, 0}, {0, 1}}},
        {"special station on every QSO", {special("BCN"), special("BCN"), special("")}, {{2, 1}, {1, 1}, {1, 1}}},
        {"fifth CW QSO with points, not the tenth", tenCw, tenMarks},
        {"exactly five", fiveCw, fiveMarks},
        {"parts numbered above 2 count each on their own", laterParts, laterMarks},
        {"a CW QSO without second points counts only in the first pass", cwSecondScore, secondLate},
        {"lower-case mode does not count", lowerCw, QList<RegionalMark>(5)},
        {"no QSOs", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(regionalMarks(c.qsos), c.marks);
    }
}

TEST(RegionalMarks, KeepThePartZeroCounterForTheSecondScore)
{
    // Three QSOs in each part are too few for a mark within one pass; five can be reached only by
    // carrying a count over.
    QList<MarkedQso> qsos;
    for (int i = 0; i < 3; ++i)
        qsos << cw(0, 1, 1);
    for (int i = 0; i < 3; ++i)
        qsos << cw(1, 1, 1);
    const QList<RegionalMark> marks = regionalMarks(qsos);
    // Part 0 reached 3 in the first pass and goes on from there: its 2nd QSO is the 5th in the second.
    EXPECT_EQ(marks[1].communities, 1);
    EXPECT_EQ(marks[1].counties, 0);
    // Part 1's count isn't carried over. If it were, its second QSO, at index 4, would be the
    // fifth and get a mark.
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(marks[i], RegionalMark{}) << i;
}

class RegionalLogTest : public ::testing::Test {
protected:
    test::PrintFixture f;
    RecordingMessageSink messages;

    void SetUp() override { f.b.code(10); }

    // Both scores multiply out, 1000 x 12 and 900 x 5, and differ from what the tests' QSOs add up
    // to.
    List totals()
    {
        return List()
            .set("SUMAPUNTS", 1000)
            .set("MULTIPLICADORS", 12)
            .set("PUNTUACIO FINAL", 12000)
            .set("SUMAPUNTS2", 900)
            .set("MULTIPLICADORS2", 5)
            .set("PUNTUACIO FINAL2", 4500);
    }

    PdfText printLog(int list, double first, double last)
    {
        const QStringList pdfs = f.print([&](MmPrinter& p) {
            ImprimirLogComarques(p, f.b.db(), f.b.contest(), list, first, last);
        });
        // value(0) gives an empty path when nothing was printed, which the cases without pages
        // expect to count as 0 pages.
        return PdfText(pdfs.value(0));
    }
};

TEST_F(RegionalLogTest, PrintsFortyQsosAPageWithCatalanPageNumbers)
{
    struct Case {
        int qsos;
        double first, last;
        QList<int> pages, rows;
        int pageCount;
    };
    // The same limits as in the other log: 40 rows a page, a range cut at the last page, and no
    // pages when it starts beyond.
    const Case cases[] = {
        {1, 1, 1000, {1}, {1}, 1},
        {40, 1, 1000, {1}, {40}, 1},
        {41, 1, 1000, {1, 2}, {40, 1}, 2},
        {100, 2, 2, {2}, {40}, 3},
        {100, 3, 9, {3}, {20}, 3},
        {100, 4, 5, {}, {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 QSOs, pages %2 to %3").arg(c.qsos).arg(c.first).arg(c.last).toStdString());
        const int list = f.listWith(c.qsos, QString("L%1").arg(c.qsos), totals());
        const PdfText pdf = printLog(list, c.first, c.last);
        ASSERT_EQ(pdf.pageCount(), c.pages.size());
        for (int i = 0; i < pdf.pageCount(); ++i) {
            EXPECT_TRUE(pdf.page(i).contains(QString("Pag %1 de %2").arg(c.pages[i]).arg(c.pageCount)));
            EXPECT_EQ(rowsOn(pdf.page(i)), c.rows[i]);
        }
    }
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(RegionalLogTest, ReportsAnEmptyList)
{
    const int list = f.listWith(0, "1296");
    EXPECT_EQ(printLog(list, 1, 1000).pageCount(), 0);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].box.text, QString("No hay QSOs en la lista 1296"));
}

TEST_F(RegionalLogTest, PlacesTheTwoScoresColumnsAndTheirMarks)
{
    // The three QSOs cover a first county, a repeated county with two new communities, and a
    // duplicate with a new county.
    const int list = f.b.list(totals().title("144").set("INDICATIU", "EA3XYZ"));
    f.b.qso(list, Qso().call("EA3QA").key("BCN").key2("CAT").points(1234).points2(50).sent("001").at("2026-07-04", "15:01:00"));
    f.b.qso(list, Qso().call("EA3QB").key("BCN").key2("VAL").key3("AND").points(20).points2(30).sent("002").at(
                      "2026-07-04", "15:02:00"));
    f.b.qso(list, Qso().call("EA3QC").key("GIR").duplicate().points(5).points2(6).sent("003").at("2026-07-04", "15:03:00"));
    const PdfText pdf = printLog(list, 1, 1);
    ASSERT_EQ(pdf.pageCount(), 1);
    const PdfPage& page = pdf.page(0);
    struct Place {
        const char* text;
        double x, y;
    };
    const Place places[] = {
        {"Indicatiu.:", 5, -1}, {"Banda.:", 60, -1}, {"COMARQUES", 151, 39}, {"AUTONOMÍAS", 175, 39},
        {"Data", 8, 44},        {"Hora", 25.5, 44},  {"Indicatiu", 46, 44},  {"Env.", 79, 44},
        {"Locator", 129, 44},   {"EA3QA", 38, 50},   {"15:01", 24, 50},      {"001", 76, 50},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.text);
        const auto w = page.find(p.text);
        ASSERT_TRUE(w);
        EXPECT_NEAR(w->x1, p.x, 0.6);
        if (p.y >= 0) {
            EXPECT_NEAR(w->y1, p.y, 0.8);
        }
    }
    struct Row {
        const char* call;
        QString cells;  // from x 145 to the right edge
    };
    // Cells run county mark, points, community mark, second points, and a mark of 0 is left blank.
    // EA3QB repeats BCN, so its row starts with its 20 points; EA3QC has no community key and
    // shows Rpt in both points columns.
    const Row rows[] = {
        {"EA3QA", "1 1,234 1 50"},
        {"EA3QB", "20 2 30"},
        {"EA3QC", "1 Rpt Rpt"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.call);
        const auto w = page.find(r.call);
        ASSERT_TRUE(w);
        EXPECT_EQ(page.textIn(145, 200, w->y1, 0.5), r.cells);
    }
    const auto points = page.find("1,234");
    ASSERT_TRUE(points);
    EXPECT_NEAR(points->x2, 170, 0.5);
    // Rows are one line of Arial 10 and 0.4 mm apart.
    EXPECT_NEAR(page.find("EA3QB")->y1 - page.find("EA3QA")->y1, 10 * 1.149 * 25.4 / 72 + 0.4, 0.1);
    const auto pageTotal = page.find("Total pag.");
    ASSERT_TRUE(pageTotal);
    EXPECT_NEAR(pageTotal->x1, 127, 0.5);
    // The duplicate counts here too: 1234 + 20 + 5 = 1,259 and 50 + 30 + 6 = 86, with county marks
    // 1 + 1 and community marks 1 + 2.
    EXPECT_EQ(page.textIn(145, 200, pageTotal->y1, 0.5), QString("2 1,259 3 86"));
    // Takes the TOTAL below the page's line, whatever else on the page reads the same.
    std::optional<test::PdfWord> total;
    for (const auto& w : page.findAll("TOTAL"))
        if (w.y1 > pageTotal->y1)
            total = w;
    ASSERT_TRUE(total);
    EXPECT_EQ(page.textIn(145, 200, total->y1, 0.5), QString("12 1,000 5 900"));
    const auto final = page.find("12,000");
    ASSERT_TRUE(final);
    EXPECT_NEAR(final->x2, 170, 0.5);
    EXPECT_EQ(page.textIn(145, 200, final->y1, 0.5), QString("12,000 4,500"));
}

TEST_F(RegionalLogTest, GivesPartialPrintoutsTheMarksOfTheWholeLog)
{
    const int list = f.b.list(totals().title("144"));
    // QSOs 3 and 41 share the county key; with 40 rows a page they fall on different pages.
    for (int i = 1; i <= 45; ++i)
        f.b.qso(list, Qso().call(QString("EA3Q%1").arg(i)).key(i == 41 || i == 3 ? "BCN" : "").points(1).sent(
                          QString("%1").arg(i, 3, 10, QLatin1Char('0'))));
    // Prints QSOs 41 to 45 alone, but their marks still depend on the 40 before them.
    const PdfText pdf = printLog(list, 2, 2);
    ASSERT_EQ(pdf.pageCount(), 1);
    const auto w = pdf.page(0).find("EA3Q41");
    ASSERT_TRUE(w);
    // BCN was first worked on page 1, so QSO 41 brings nothing new (and it has no second-score points).
    EXPECT_EQ(pdf.page(0).textIn(145, 200, w->y1, 0.5), QString("1 0"));
}

}  // namespace
}  // namespace kx
