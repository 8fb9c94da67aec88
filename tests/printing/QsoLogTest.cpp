/*
 * Prints contest logs with ImprimirLog into PDFs and reads the pages back to check paging,
 * positions, order and totals. A test fills a list through the fixture's builder, prints a range
 * of pages and looks words up on the parsed page; the y1 of a found word then tells textIn which
 * line to read. Positions are in millimetres. Messages raised while printing are collected in a
 * recording sink, so a test can check both that one came and that none did.
 */
#include "PrintFixture.h"

#include "printing/QsoLog.h"
#include "shell/Messages.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

using test::List;
using test::PdfPage;
using test::PdfText;
using test::Qso;
using test::rowsOn;

// The three figures agree with each other, 12345 x 7 = 86415, but not with the points of
// listWith's QSOs. That tells a total read from the list apart from one summed over printed rows:
// three QSOs add up to 60, while the list's own line must still show 12,345.
List storedTotals()
{
    return List()
        .band(144)
        .set(QStringLiteral("SUMAPUNTS"), 12345)
        .set(QStringLiteral("MULTIPLICADORS"), 7)
        .set(QStringLiteral("PUNTUACIO FINAL"), 86415);
}

class QsoLogTest : public ::testing::Test {
protected:
    test::PrintFixture f;
    RecordingMessageSink messages;

    // Pages are counted from 1, and first and last are both included. If nothing was printed the
    // path is empty, and the cases without pages rely on a page count of 0 for it.
    PdfText printLog(int list, double first, double last)
    {
        const QStringList pdfs = f.print([&](MmPrinter& p) {
            ImprimirLog(p, f.b.db(), f.b.contest(), list, first, last);
        });
        return PdfText(pdfs.isEmpty() ? QString() : pdfs.last());
    }
};

TEST_F(QsoLogTest, PrintsFortyQsosAPageNumberedOverTheWholeLog)
{
    struct Case {
        int qsos;
        double first, last;
        QList<int> pages;       // page numbers printed
        QList<int> rows;        // rows on each printed page
        int pageCount;
    };
    // With 40 rows a page, 41 QSOs need a second page for one row and 100 need three, the last
    // with 20. A last page past the end is cut to the real one (3 to 9 prints page 3), while a
    // range that starts past the end or runs backwards prints nothing. pageCount stays that of the
    // whole log even when one page is printed.
    const Case cases[] = {
        {40, 1, 1000, {1}, {40}, 1},
        {41, 1, 1000, {1, 2}, {40, 1}, 2},
        {80, 1, 2, {1, 2}, {40, 40}, 2},
        {100, 1, 1000, {1, 2, 3}, {40, 40, 20}, 3},
        {100, 2, 2, {2}, {40}, 3},
        {100, 3, 9, {3}, {20}, 3},
        {100, 4, 5, {}, {}, 3},
        {100, 3, 2, {}, {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 QSOs, pages %2 to %3").arg(c.qsos).arg(c.first).arg(c.last).toStdString());
        const int list = f.listWith(c.qsos, QStringLiteral("List %1").arg(c.qsos), storedTotals());
        const PdfText pdf = printLog(list, c.first, c.last);
        // Must stop the test on a mismatch, since the loop below indexes c.pages and c.rows by
        // printed page.
        ASSERT_EQ(pdf.pageCount(), c.pages.size());
        for (int i = 0; i < pdf.pageCount(); ++i) {
            const PdfPage& page = pdf.page(i);
            EXPECT_FALSE(page.landscape());
            EXPECT_TRUE(page.contains(QString("Page %1 of %2").arg(c.pages[i]).arg(c.pageCount)));
            // The station's own call in the heading, EA3XYZ, doesn't start with EA3Q and so isn't
            // counted as a row.
            EXPECT_EQ(rowsOn(page), c.rows[i]);
            // The first row of the page is the QSO at its position in the whole log.
            EXPECT_TRUE(page.contains(QString("EA3Q%1").arg((c.pages[i] - 1) * 40 + 1)));
            EXPECT_TRUE(page.contains(QStringLiteral("Log printed with Kestrelog software. Ver. 2.17.")));
        }
    }
    // Ranges without any page are silent too; a message is for a list without QSOs.
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(QsoLogTest, ReportsAnEmptyListInSpanishAndPrintsNothing)
{
    // With n = 0 the list exists and has its title, which the message quotes, but no QSO is added.
    const int list = f.listWith(0, QStringLiteral("432 MHz"));
    // Goes through print instead of printLog to see that no file was written at all, not just a
    // PDF without pages.
    const QStringList pdfs = f.print([&](MmPrinter& p) { ImprimirLog(p, f.b.db(), f.b.contest(), list, 1, 1000); });
    EXPECT_TRUE(pdfs.isEmpty());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].box.text, QStringLiteral("No hay QSOs en la lista 432 MHz"));
    EXPECT_EQ(messages.shown[0].box.title, QStringLiteral("Atención"));
    EXPECT_EQ(messages.shown[0].box.icon, MsgIcon::Exclamation);
    EXPECT_TRUE(messages.shown[0].beeped);
}

TEST_F(QsoLogTest, PlacesHeadingsColumnsAndRowsInMillimetres)
{
    f.b.set(QStringLiteral("DENOMINACIO"), QStringLiteral("Concurso V-UHF"));
    const int list = f.listWith(3, QStringLiteral("144 MHz"), storedTotals());
    const PdfText pdf = printLog(list, 1, 1);
    ASSERT_EQ(pdf.pageCount(), 1);
    const PdfPage& page = pdf.page(0);
    // A negative y means that the height isn't checked, just the left edge.
    struct Place {
        QString text;
        double x, y;
    };
    // The row values follow from listWith's first QSO: 15:01 is one minute after 15:00, 001 its
    // sent serial and 501 its received one, 500 + 1. Mode and locators are the builder's defaults.
    const Place places[] = {
        {"V-U-SHF Contest Log", 60, 0},
        {"Callsign.:", 5, -1},
        {"EA3XYZ", 25, -1},
        {"144 Mhz.", 75, -1},
        {"JN11CK", 135, -1},
        {"Date", 8, 44},
        {"Time", 25.5, 44},
        {"Callsign", 46, 44},
        {"Send", 85.5, 44},
        {"Rec.", 115.5, 44},
        {"Mode", 130, 44},
        {"QTH Locator", 144, 44},
        {"Mlt.", 169.5, 44},
        {"POINTS", 180.5, 44},
        {"04/07/26", 5, 50},
        {"15:01", 25, 50},
        {"EA3Q1", 40, 50},
        {"001", 85, 50},
        {"501", 115, 50},
        {"SSB", 130, 50},
        {"JN01AA", 145, 50},
        {"Total page", 147, -1},
        {"TOTAL", 150, -1},
        {"Log printed with Kestrelog software.", 5, 262},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.text.toStdString());
        // ASSERT_TRUE has to come before w is dereferenced, as find gives an empty result for a
        // missing text.
        const auto w = page.find(p.text);
        ASSERT_TRUE(w);
        EXPECT_NEAR(w->x1, p.x, 0.6);
        if (p.y >= 0) {
            EXPECT_NEAR(w->y1, p.y, 0.8);
        }
    }
    // The contest name is centred on x 100.
    const auto name = page.find(QStringLiteral("Concurso V-UHF"));
    ASSERT_TRUE(name);
    EXPECT_NEAR((name->x1 + name->x2) / 2, 100, 0.6);
    // Rows follow each other one line of Arial 10 and 0.8 mm apart.
    const auto second = page.find(QStringLiteral("EA3Q2"));
    const auto third = page.find(QStringLiteral("EA3Q3"));
    ASSERT_TRUE(second && third);
    // 10 points x 1.149 line height x 25.4 / 72 is 4.05 mm, so rows are about 4.85 mm apart.
    EXPECT_NEAR(third->y1 - second->y1, 10 * 1.149 * 25.4 / 72 + 0.8, 0.1);
    // Points end at 195, bold; the page's and the list's totals in the box.
    const auto points = page.find(QStringLiteral("30"));
    ASSERT_TRUE(points);
    EXPECT_NEAR(points->x2, 195, 0.5);
    const auto pageTotal = page.find(QStringLiteral("Total page"));
    ASSERT_TRUE(pageTotal);
    // The page's line is summed from its rows: 10 + 20 + 30 = 60 points and no multiplier, since
    // the first one would come with the fifth QSO.
    EXPECT_EQ(page.textIn(165, 200, pageTotal->y1, 0.5), QStringLiteral("0 60"));
    const auto total = page.find(QStringLiteral("TOTAL"));
    EXPECT_EQ(page.textIn(165, 200, total->y1, 0.5), QStringLiteral("7 12,345"));
    EXPECT_TRUE(page.contains(QStringLiteral("86,415")));
}

TEST_F(QsoLogTest, SumsOnlyThePagesOwnQsosInItsTotalLine)
{
    const int list = f.listWith(100, QStringLiteral("144 MHz"), storedTotals());
    // Page 2 alone is printed. Its multipliers are those of QSOs 45, 50, ... 80, and the TOTAL
    // line still shows the list's stored figures.
    const PdfText pdf = printLog(list, 2, 2);
    ASSERT_EQ(pdf.pageCount(), 1);
    const PdfPage& page = pdf.page(0);
    const auto pageTotal = page.find(QStringLiteral("Total page"));
    ASSERT_TRUE(pageTotal);
    // QSOs 41 to 80: 10 * (41 + ... + 80) points, 8 multipliers.
    EXPECT_EQ(page.textIn(165, 200, pageTotal->y1, 0.5), QStringLiteral("8 24,200"));
    const auto total = page.find(QStringLiteral("TOTAL"));
    EXPECT_EQ(page.textIn(165, 200, total->y1, 0.5), QStringLiteral("7 12,345"));
}

TEST_F(QsoLogTest, ShowsNullAndRptInThePointsColumn)
{
    const int list = f.b.list(List().title(QStringLiteral("144")));
    struct Case {
        const char* call;
        bool nul, repetit;
        const char* shown;
    };
    // The last case fixes the precedence: a QSO both annulled and duplicate shows Null, not Rpt.
    const Case cases[] = {
        {"EA1AA", false, false, "1,234"},
        {"EA2BB", true, false, "Null"},
        {"EA3CC", false, true, "Rpt"},
        {"EA4DD", true, true, "Null"},
    };
    int minute = 10;
    for (const Case& c : cases)
        f.b.qso(list, Qso().call(c.call).points(1234).annulled(c.nul).duplicate(c.repetit).sent("001").at(
                          "2026-07-04", QString("15:%1:00").arg(minute++)));
    const PdfText pdf = printLog(list, 1, 1);
    ASSERT_EQ(pdf.pageCount(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const auto call = pdf.page(0).find(c.call);
        ASSERT_TRUE(call);
        // The strip from 185 to 200 on the call's own line holds the points column alone.
        EXPECT_EQ(pdf.page(0).textIn(185, 200, call->y1, 0.5), QString(c.shown));
    }
    // Annulled and duplicate QSOs still count in the page's sum.
    const auto pageTotal = pdf.page(0).find(QStringLiteral("Total page"));
    // Four QSOs of 1234 points make 4,936. Reading from x 180 leaves out the multiplier count,
    // which stands further left on this line.
    EXPECT_EQ(pdf.page(0).textIn(180, 200, pageTotal->y1, 0.5), QStringLiteral("4,936"));
}

TEST_F(QsoLogTest, OrdersBySentSerialOrByTimeAsTheExchangeIs)
{
    struct Case {
        int exchange;
        QStringList order;
    };
    // Serials rise while times fall in the QSOs below, so the two orders are exact opposites and
    // can't be mistaken for each other.
    const Case cases[] = {
        {1, {"EA1S", "EA2S", "EA3S"}},  // by the sent serial
        {2, {"EA3S", "EA2S", "EA1S"}},  // by date and time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exchange);
        f.b.exchange(c.exchange);
        // Each case gets a list of its own in the same contest, so the QSOs of the first case
        // don't show up in the second.
        const int list = f.b.list(List().title(QStringLiteral("L")));
        f.b.qso(list, Qso().call("EA1S").sent("001").at("2026-07-04", "15:30:00"));
        f.b.qso(list, Qso().call("EA2S").sent("002").at("2026-07-04", "15:20:00"));
        f.b.qso(list, Qso().call("EA3S").sent("003").at("2026-07-04", "15:10:00"));
        const PdfText pdf = printLog(list, 1, 1);
        ASSERT_EQ(pdf.pageCount(), 1);
        // Each call must stand lower on the page than the one before it in the expected order.
        double last = 0;
        for (const QString& call : c.order) {
            const auto w = pdf.page(0).find(call);
            ASSERT_TRUE(w);
            EXPECT_GT(w->y1, last) << call.toStdString();
            last = w->y1;
        }
    }
}

TEST_F(QsoLogTest, ShowsEveryPartsLocatorForTemplateOneOnly)
{
    struct Case {
        int code;
        const char* shown;
        const char* absent;
    };
    // Part 1 is given no locator and keeps the builder's JN11CK. A null absent skips the second
    // check.
    const Case cases[] = {
        {1, "JN11CK, JN12AA", nullptr},
        {5, "JN11CK", "JN12AA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // A contest of its own for each case: parts added to the shared one would still be there
        // in the next case.
        test::PrintFixture fx;
        fx.b.code(c.code).part(test::Part(1)).part(test::Part(2).locator("JN12AA"));
        const int list = fx.listWith(1);
        const QStringList pdfs =
            fx.print([&](MmPrinter& p) { ImprimirLog(p, fx.b.db(), fx.b.contest(), list, 1, 1); });
        ASSERT_EQ(pdfs.size(), 1);
        const PdfText pdf(pdfs[0]);
        EXPECT_TRUE(pdf.page(0).contains(c.shown));
        if (c.absent) {
            EXPECT_FALSE(pdf.page(0).contains(c.absent));
        }
    }
}

TEST_F(QsoLogTest, GivesTheFmListsOfTemplateSixTheTwoPartBox)
{
    f.b.code(6);
    // Both halves are consistent, 1500 x 3 = 4500 and 2000 x 4 = 8000, and the box's final score
    // is their sum, 12,500.
    const int fm = f.listWith(2, QStringLiteral("FM"),
                              List()
                                  .mode(QStringLiteral("FM"))
                                  .set(QStringLiteral("SUMAPUNTS"), 1500)
                                  .set(QStringLiteral("MULTIPLICADORS"), 3)
                                  .set(QStringLiteral("PUNTUACIO FINAL"), 4500)
                                  .set(QStringLiteral("SUMAPUNTS2"), 2000)
                                  .set(QStringLiteral("MULTIPLICADORS2"), 4)
                                  .set(QStringLiteral("PUNTUACIO FINAL2"), 8000));
    // Same contest and template but another mode: the list's mode decides which box is printed.
    const int ssb = f.listWith(2, QStringLiteral("SSB"), storedTotals().mode(QStringLiteral("SSB")));
    PdfText pdf = printLog(fm, 1, 1);
    ASSERT_EQ(pdf.pageCount(), 1);
    const PdfPage& page = pdf.page(0);
    EXPECT_FALSE(page.contains(QStringLiteral("Total page")));
    const auto first = page.find(QStringLiteral("1ª part"));
    const auto second = page.find(QStringLiteral("2ª part"));
    const auto final = page.find(QStringLiteral("PUNTUACIÓ FINAL"));
    ASSERT_TRUE(first && second && final);
    EXPECT_NEAR(first->x1, 130, 0.5);
    EXPECT_EQ(page.textIn(140, 200, first->y1, 0.5), QStringLiteral("1,500 3 4,500"));
    EXPECT_EQ(page.textIn(140, 200, second->y1, 0.5), QStringLiteral("2,000 4 8,000"));
    EXPECT_EQ(page.textIn(165, 200, final->y1 + 0.3, 1.0), QStringLiteral("12,500"));
    // The box hangs 10 mm under the grid: below the last row by more than the standard box.
    const auto lastRow = page.find(QStringLiteral("EA3Q2"));
    EXPECT_GT(first->y1 - lastRow->y1, 14);

    // page may refer into the PDF replaced here, so it mustn't be used from this line on.
    pdf = printLog(ssb, 1, 1);
    EXPECT_TRUE(pdf.page(0).contains(QStringLiteral("Total page")));
    EXPECT_FALSE(pdf.page(0).contains(QStringLiteral("1ª part")));
}

}  // namespace
}  // namespace kx
