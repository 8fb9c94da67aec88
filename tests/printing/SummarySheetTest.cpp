/*
 * Prints the summary sheet in its two forms, ImprimirFullResum and ImprimirFullResumComarques, and
 * checks the PDF for labels, values and positions in millimetres. SetUp fills in the station's
 * data, the list helper adds lists with stored totals, and english or regional prints the contest
 * as it stands at that moment, so all data must be set before they are called. Labels are found by
 * text, and the values beside them are read from a strip at the same height. Arithmetic in the
 * totals is traced through figures chosen so that the rules give different results.
 */
#include "PrintFixture.h"

#include "printing/SummarySheet.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

using test::List;
using test::Part;
using test::PdfPage;
using test::PdfText;
using test::Qso;

class SummarySheetTest : public ::testing::Test {
protected:
    test::PrintFixture f;

    void SetUp() override
    {
        f.b.set("DENOMINACIO", "Concurso Test")
            .set("NOM", "Joan Garcia")
            .set("DIRECCIO", "Carrer Major 1")
            .set("POBLACIO", "08001 Barcelona")
            .set("PAIS", "Spain")
            .set("E-MAIL", "ea3xyz@example.org")
            .category("MULTI");
    }

    // Stores totals without adding QSOs, so the counts needn't match any rows. Each list gets 2
    // duplicates and 1 null QSO. The fields named here are set after those of more, which is meant
    // for extra ones such as the mode or the second score.
    int list(const QString& title, qint64 qsos, qint64 points, qint64 multipliers, qint64 final,
             const List& more = List())
    {
        List l = more;
        l.title(title)
            .set("QSOS", qsos)
            .set("REPETITS", 2)
            .set("NULS", 1)
            .set("SUMAPUNTS", points)
            .set("MULTIPLICADORS", multipliers)
            .set("PUNTUACIO FINAL", final)
            .set("TX/RX", "IC-9700")
            .set("ANTENA", "2 x 9 el.");
        return f.b.list(l);
    }

    // Returns a PdfText by value. Tests that keep just one page copy it, because the PdfText is
    // gone at the end of the statement.
    PdfText english()
    {
        const QStringList pdfs = f.print([&](MmPrinter& p) { ImprimirFullResum(p, f.b.db(), f.b.contest()); });
        return PdfText(pdfs.value(0));
    }
    PdfText regional()
    {
        const QStringList pdfs =
            f.print([&](MmPrinter& p) { ImprimirFullResumComarques(p, f.b.db(), f.b.contest()); });
        return PdfText(pdfs.value(0));
    }
};

TEST_F(SummarySheetTest, PrintsTheStationBlockWithLabelsEndingAtFortyMillimetres)
{
    // Other operators have a table of their own, tied to the contest by its number, so the row is
    // inserted directly.
    f.b.db().exec("INSERT INTO [Altres operadors] ([NUM CONTEST], [INDICATIU], [NOM]) VALUES (?, ?, ?)",
                  {f.b.contest(), "EA3OP", "Pere"});
    list("144 MHz", 10, 1000, 5, 5000);
    const PdfText pdf = english();
    ASSERT_EQ(pdf.pageCount(), 1);
    const PdfPage& page = pdf.page(0);
    const auto title = page.find("V-U-SHF CONTEST");
    ASSERT_TRUE(title);
    EXPECT_NEAR(title->x1, 75, 0.5);
    EXPECT_NEAR(title->y1, 10, 0.8);
    const auto contest = page.find("Contest :");
    ASSERT_TRUE(contest);
    // Labels are aligned right, so it is their right edge, x2, that stays at 40 whatever their
    // length.
    EXPECT_NEAR(contest->x2, 40, 0.5);
    EXPECT_NEAR(contest->y1, 25, 0.8);
    struct Row {
        const char* label;
        const char* value;
    };
    const Row rows[] = {
        {"Contest :", "Concurso Test"},
        {"Dates :", "From 04/07/26 at 14:00 to 05/07/26 at 14:00"},
        {"Name :", "Joan Garcia"},
        {"E-mail :", "ea3xyz@example.org"},
        {"Section :", "MULTI"},
        {"QTH :", "JN11CK"},
        {"Operators :", "EA3OP - Pere"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        const auto label = page.find(r.label);
        ASSERT_TRUE(label);
        EXPECT_NEAR(label->x2, 40, 0.5);
        // The strip starts at 44, past the label's end at 40, and so holds the value alone.
        EXPECT_EQ(page.textIn(44, 200, label->y1, 0.8), QString(r.value));
    }
    // Address, town and country follow the name, one a line, at 45.
    for (const char* line : {"Carrer Major 1", "08001 Barcelona", "Spain"}) {
        const auto w = page.find(line);
        ASSERT_TRUE(w) << line;
        EXPECT_NEAR(w->x1, 45, 0.5);
    }
    EXPECT_TRUE(page.contains("Log printed with Kestrelog software. Ver. 2.17."));
    const auto certify = page.find("I hereby certify");
    ASSERT_TRUE(certify);
    EXPECT_NEAR(certify->x1, 5, 0.5);
    EXPECT_NEAR(certify->y1, 232, 0.8);
}

TEST_F(SummarySheetTest, NamesEachLegWhenThePartsDiffer)
{
    // The second part differs in times, locator, place name and altitude. The first keeps the
    // builder's defaults, which is why its line below shows a locator and nothing more.
    f.b.part(Part(1)).part(Part(2).from("2026-07-05", "08:00:00").to("2026-07-05", "14:00:00").locator("JN12AB")
                                 .set("NOM QTH", "Montseny").set("ALTITUD", 1200));
    list("144 MHz", 10, 1000, 5, 5000);
    list("432 MHz", 10, 1000, 5, 5000);  // same parts: merged
    const PdfText pdf = english();
    const PdfPage& page = pdf.page(0);
    EXPECT_TRUE(page.contains("1st leg. From 04/07/26 at 14:00 to 05/07/26 at 14:00"));
    EXPECT_TRUE(page.contains("2nd leg. From 05/07/26 at 08:00 to 05/07/26 at 14:00"));
    EXPECT_TRUE(page.contains("1st leg. JN11CK"));
    EXPECT_TRUE(page.contains("2nd leg. JN12AB - Montseny - 1200 m. asl."));
    // One for the dates and one for the QTH. The second list has the same parts and must not add
    // lines of its own.
    EXPECT_EQ(page.findAll("1st leg.").size(), 2);
}

TEST_F(SummarySheetTest, LeavesOutTheCountryWhenNullAndKeepsAnEmptyEmailLabel)
{
    // An empty QVariant stores null. The two fields react differently: the country's line
    // disappears, while the e-mail label stays with nothing beside it.
    f.b.set("PAIS", QVariant()).set("E-MAIL", QVariant());
    list("144 MHz", 10, 1000, 5, 5000);
    const PdfPage page = english().page(0);
    const auto town = page.find("08001 Barcelona");
    const auto email = page.find("E-mail :");
    ASSERT_TRUE(town && email);
    EXPECT_FALSE(page.contains("Spain"));
    EXPECT_EQ(page.textIn(44, 200, email->y1, 0.8), QString());
    // One line of Arial 10 is about 4.05 mm. E-mail directly under the town shows that the missing
    // country leaves no gap.
    EXPECT_NEAR(email->y1 - town->y1, 10 * 1.149 * 25.4 / 72, 0.2);
}

TEST_F(SummarySheetTest, PrintsABlockPerListWithItsBestDx)
{
    const int l = list("144 MHz", 1234, 56789, 12, 681468);
    // The farthest QSO is annulled and so can't be the best DX; of the valid ones 450 km beats 20.
    f.b.qso(l, Qso().call("EA3FAR").locator("IN80AA").qrb(900).annulled());
    f.b.qso(l, Qso().call("EA3DX").locator("JN02AA").qrb(450));
    f.b.qso(l, Qso().call("EA3NEAR").qrb(20));
    const PdfPage page = english().page(0);
    const auto title = page.find("144 MHz");
    ASSERT_TRUE(title);
    EXPECT_NEAR(title->x1, 5, 0.5);
    // The count's digits end one blank right of 85; points, multipliers and score end at 140, 165, 195.
    const auto count = page.find("1234");
    ASSERT_TRUE(count);
    EXPECT_GT(count->x2, 85.3);
    EXPECT_LT(count->x2, 87);
    for (auto [text, right] : {std::pair{"56,789", 140.0}, {"12", 165.0}, {"681,468", 195.0}}) {
        const auto w = page.find(text);
        ASSERT_TRUE(w) << text;
        EXPECT_NEAR(w->x2, right, 0.5) << text;
    }
    const auto best = page.find("Best DX");
    ASSERT_TRUE(best);
    EXPECT_NEAR(best->x1, 67, 0.5);
    EXPECT_EQ(page.textIn(88, 200, best->y1, 0.5), QString("EA3DX, JN02AA, 450 Kms."));
    const auto tx = page.find("TX");
    const auto antenna = page.find("Antenna");
    ASSERT_TRUE(tx && antenna);
    EXPECT_EQ(page.textIn(60, 200, tx->y1, 0.5), QString("TX / RX IC-9700"));
    EXPECT_EQ(page.textIn(60, 200, antenna->y1, 0.5), QString("Antenna 2 x 9 el."));
}

TEST_F(SummarySheetTest, TotalsTheListsByTheContestsRule)
{
    struct Case {
        int rule;
        QString totalRow;  // what stands right of "TOTAL" at x 5; empty: no row
    };
    // Rule 1 prints no total. Rule 2 multiplies the sums, (1000 + 2000) x (5 + 10) = 45,000. Rule
    // 3 adds the lists' final scores, 5000 + 21000 = 26,000, and shows no points or multipliers.
    // Both rows start with 30 QSOs, 4 duplicates and 2 nulls.
    const Case cases[] = {
        {1, QString()},
        {2, "30 4 2 3,000 15 45,000"},
        {3, "30 4 2 26,000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // A contest of its own, since lists left from the case before would be added to the
        // totals.
        test::PrintFixture fx;
        fx.b.totalScore(c.rule);
        // The second final score is 21000, not 2000 x 10, which shows that rule 3 takes the stored
        // scores: recomputed ones would add up to 25,000.
        for (auto [title, qsos, points, mult, final] :
             {std::tuple{"144", 10, 1000, 5, 5000}, std::tuple{"432", 20, 2000, 10, 21000}}) {
            fx.b.list(List()
                          .title(title)
                          .set("QSOS", qsos)
                          .set("REPETITS", 2)
                          .set("NULS", 1)
                          .set("SUMAPUNTS", points)
                          .set("MULTIPLICADORS", mult)
                          .set("PUNTUACIO FINAL", final));
        }
        const QStringList pdfs = fx.print([&](MmPrinter& p) { ImprimirFullResum(p, fx.b.db(), fx.b.contest()); });
        const PdfPage page = PdfText(pdfs.value(0)).page(0);
        // The word may stand elsewhere on the page as well; the row's label is the one that starts
        // left of x 10.
        std::optional<test::PdfWord> total;
        for (const auto& w : page.findAll("TOTAL"))
            if (w.x1 < 10)
                total = w;
        if (c.totalRow.isEmpty()) {
            EXPECT_FALSE(total);
            continue;
        }
        ASSERT_TRUE(total);
        EXPECT_EQ(page.textIn(10, 200, total->y1, 0.8), c.totalRow);
    }
}

TEST_F(SummarySheetTest, PrintsTheCommentsOneLineEachAtTenMillimetres)
{
    // The text is split at CR LF, and each part becomes a line of its own.
    f.b.set("COMENTARIS FULL RESUM", "First line\r\nSecond line\r\n");
    list("144 MHz", 10, 1000, 5, 5000);
    const PdfPage page = english().page(0);
    const auto heading = page.find("Comments");
    const auto first = page.find("First line");
    const auto second = page.find("Second line");
    ASSERT_TRUE(heading && first && second);
    EXPECT_NEAR(heading->x1, 5, 0.5);
    EXPECT_NEAR(first->x1, 10, 0.5);
    EXPECT_NEAR(second->x1, 10, 0.5);
    const double line = 10 * 1.149 * 25.4 / 72;
    // Two line heights, about 8.1 mm: one line stays blank between the heading and the first
    // comment.
    EXPECT_NEAR(first->y1 - heading->y1, 2 * line, 0.2);
    EXPECT_NEAR(second->y1 - first->y1, line, 0.2);
}

TEST_F(SummarySheetTest, AddsTheSecondScoreRowsToTheFmListsOfTemplateSix)
{
    f.b.code(6);
    // The FM list has a second score, 800 x 4 = 3200, besides its first of 5000.
    list("FM", 10, 1000, 5, 5000,
         List().mode("FM").set("SUMAPUNTS2", 800).set("MULTIPLICADORS2", 4).set("PUNTUACIO FINAL2", 3200));
    list("SSB", 10, 1000, 5, 5000, List().mode("SSB"));
    const PdfPage page = english().page(0);
    const auto fm = page.find("Total FM");
    ASSERT_TRUE(fm);
    EXPECT_NEAR(fm->x2, 165, 0.5);
    // The sum of both scores, 5000 + 3200.
    EXPECT_EQ(page.textIn(166, 200, fm->y1, 0.8), QString("8,200"));
    const auto second = page.find("3,200");
    ASSERT_TRUE(second);
    EXPECT_EQ(page.textIn(100, 200, second->y1, 0.5), QString("800 4 3,200"));
    // The SSB list belongs to the same contest but gets no such row.
    EXPECT_EQ(page.findAll("Total FM").size(), 1);
}

TEST_F(SummarySheetTest, PrintsTheRegionalSheetWithTwoBlocksPerList)
{
    // Total rule 2 multiplies the summed points by the summed multipliers; with one list this
    // gives that list's own score.
    f.b.code(10).totalScore(2);
    const int l = list("144 MHz", 10, 1000, 5, 5000,
                       List().set("QSOS2", 9).set("SUMAPUNTS2", 900).set("MULTIPLICADORS2", 3).set("PUNTUACIO FINAL2", 2700));
    // Far but without points in the first score, so the two blocks choose different QSOs as their
    // best.
    f.b.qso(l, Qso().call("EA3FAR").locator("IN80AA").qrb(900).points(0));
    f.b.qso(l, Qso().call("EA3DX").locator("JN02AA").qrb(450).points(450));
    const PdfText pdf = regional();
    ASSERT_EQ(pdf.pageCount(), 1);
    const PdfPage& page = pdf.page(0);
    for (const char* label : {"Nom / Nombre:", "Categoria :", "Operadors :", "Contest :", "Dates :", "E-mail :"}) {
        const auto w = page.find(label);
        ASSERT_TRUE(w) << label;
        EXPECT_NEAR(w->x2, 40, 0.5) << label;
    }
    EXPECT_TRUE(page.contains("Del 04/07/26 a les 14:00 al 05/07/26 a les 14:00"));
    for (const char* head : {"Nuls", "Punts", "Multiplicadors"})
        EXPECT_TRUE(page.contains(head)) << head;
    const auto counties = page.find("(Comarques Catalanes)");
    const auto communities = page.find("(Autonomías)");
    ASSERT_TRUE(counties && communities);
    // The counties block's Top DX has points; the communities block's is the farthest valid QSO.
    EXPECT_EQ(page.textIn(88, 200, counties->y1, 0.5), QString("EA3DX, JN02AA, 450 Kms."));
    EXPECT_EQ(page.textIn(88, 200, communities->y1, 0.5), QString("EA3FAR, IN80AA, 900 Kms."));
    const auto second = page.find("2,700");
    ASSERT_TRUE(second);
    // The second block has its own QSO count, points and multipliers, 900 x 3 = 2,700, but shares
    // the list's 2 duplicates and 1 null.
    EXPECT_EQ(page.textIn(60, 200, second->y1, 0.5), QString("9 2 1 900 3 2,700"));
    // The total row sums the counties scores only: 1000 x 5.
    std::optional<test::PdfWord> total;
    // Keeps the label at the left edge, as in the test of the total rules.
    for (const auto& w : page.findAll("TOTAL"))
        if (w.x1 < 10)
            total = w;
    ASSERT_TRUE(total);
    EXPECT_EQ(page.textIn(10, 200, total->y1, 0.8), QString("10 2 1 1,000 5 5,000"));
    EXPECT_TRUE(page.contains("Comentaris / Comentarios"));
    EXPECT_TRUE(page.contains("Data / Fecha"));
    EXPECT_TRUE(page.contains("Signat / Firmado (1er op.)"));
    EXPECT_TRUE(page.contains("Log printed with Kestrelog software. www.kestrelog.org"));
    EXPECT_FALSE(page.contains("Ver."));
}

TEST_F(SummarySheetTest, CarriesALongRegionalTableOverToAnotherPageAboveTheCertification)
{
    f.b.code(10);
    // Seven lists of two blocks each are too many for one page. Their titles also stay at one
    // digit, so a search for List 1 can't hit List 10.
    for (int i = 1; i <= 7; ++i)
        list(QString("List %1").arg(i), 10, 1000, 5, 5000);
    const PdfText pdf = regional();
    ASSERT_EQ(pdf.pageCount(), 2);
    for (int i = 1; i <= 7; ++i) {
        // Counted over all pages, as the blocks may fall on either side of the page break; a lost
        // or repeated block changes the sum.
        int found = 0;
        for (const PdfPage& page : pdf.pages())
            found += page.findAll(QString("List %1").arg(i)).size();
        EXPECT_EQ(found, 2) << i;  // both blocks of every list
    }
    // The lower edge of list titles and TX lines must stay above 230 on both pages, including the
    // first, which has no certification.
    for (const PdfPage& page : pdf.pages())
        for (const auto& w : page.words)
            if (w.text.startsWith("List") || w.text == "TX") {
                EXPECT_LT(w.y2, 230) << w.text.toStdString();
            }
    // The table's heading starts the second page; the certification ends only the last.
    EXPECT_TRUE(pdf.page(1).contains("Multiplicadors"));
    // The certification comes once, after the last list, and not at the foot of a page that the
    // table runs on from.
    EXPECT_FALSE(pdf.page(0).contains("Certifico"));
    EXPECT_TRUE(pdf.page(1).contains("Certifico"));
}

}  // namespace
}  // namespace kx
