/*
 * Checks label printing at two levels. The plan tests hand planLabels made-up QSOs and compare the
 * sheet, row, column and slot each one gets, with no database or paper involved. The print tests
 * fill a temporary contest database, run printLabels into a PDF and read that PDF back, as words
 * with positions in millimetres or as a rendered picture. The design must be in the database
 * before printing starts, either stored by the test or left as shipped. Some tests then look at
 * the QSO rows again, because a successful job writes its date into them.
 */
#include "labels/LabelPrinting.h"

#include "LabelFields.h"

#include "printing/MmPrinter.h"
#include "support/ContestBuilder.h"
#include "support/PdfText.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QImage>
#include <QMarginsF>
#include <QPrinter>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

LabelQso qso(qint64 id, const char* call) { return {id, QString::fromLatin1(call)}; }

// Sorting gives EA3A, ea3a/p, EA3B, EA3C. The fourth QSO takes slot 2 of EA3A's label, so neither
// lower case nor the /p suffix makes it another station. EA3C starts a label of its own although
// EA3B's second slot is still free: a free slot is not given to a different station.
TEST(LabelPlan, CallsignOrderAndShares)
{
    LabelSheet sheet;
    sheet.numQsos = 2;
    // Listed on screen as C, A, B, A.
    const QList<LabelPlace> plan = planLabels({qso(1, "EA3C"), qso(2, "EA3A"), qso(3, "EA3B"), qso(4, "ea3a/p")}, sheet, 1);
    ASSERT_EQ(plan.size(), 4);
    // qso is a zero-based index into the list as it was passed in, while column and slot count
    // from 1.
    struct Want {
        int qso, column, slot;
    } want[] = {{1, 1, 1}, {3, 1, 2}, {2, 2, 1}, {0, 3, 1}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plan[i].qso, want[i].qso);
        EXPECT_EQ(plan[i].column, want[i].column);
        EXPECT_EQ(plan[i].slot, want[i].slot);
    }
}

// Cells count from 1 along the rows of a sheet of 3 x 8. From cell 5 the first sheet has 20 cells
// left, so label 25 is the fifth on sheet 2: row 2, column 2. Five QSOs of one station at two a
// label need three labels, the last with only slot 1 filled; ByQso gives the same five a label
// each.
TEST(LabelPlan, CellsAndSheets)
{
    struct Case {
        const char* name;
        int numQsos;
        int qsos;
        bool sameCall;
        int startCell;
        int lastSheet, lastRow, lastColumn, lastSlot;
        LabelGrouping grouping = LabelGrouping::ByStation;
    } cases[] = {
        {"five QSOs of one station, two a label", 2, 5, true, 1, 1, 1, 3, 1},
        {"one QSO a label", 1, 3, true, 1, 1, 1, 3, 1},
        {"25 labels from cell 5", 1, 25, false, 5, 2, 2, 2, 1},
        {"the last cell", 1, 2, false, 24, 2, 1, 1, 1},
        {"five QSOs of one station, unshared", 2, 5, true, 1, 1, 2, 2, 1, LabelGrouping::ByQso},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LabelSheet sheet;
        sheet.numQsos = c.numQsos;
        QList<LabelQso> qsos;
        // Without sameCall the last letter runs from A, up to EA3AY for 25 QSOs, so the calls
        // differ and already stand in sorted order.
        for (int i = 0; i < c.qsos; ++i)
            qsos << LabelQso{i + 1, c.sameCall ? QStringLiteral("EA3A") : QStringLiteral("EA3A%1").arg(QChar('A' + i))};
        const QList<LabelPlace> plan = planLabels(qsos, sheet, c.startCell, c.grouping);
        ASSERT_EQ(plan.size(), c.qsos);
        EXPECT_EQ(plan.first().row, labelgeometry::cellRow(sheet, c.startCell));
        EXPECT_EQ(plan.last().sheet, c.lastSheet);
        EXPECT_EQ(plan.last().row, c.lastRow);
        EXPECT_EQ(plan.last().column, c.lastColumn);
        EXPECT_EQ(plan.last().slot, c.lastSlot);
    }
}

class LabelPrintTest : public ::testing::Test {
protected:
    // Members are built in this order: db is taken from b and pdf from folder, so neither may move
    // above its source.
    ProgramFolderFixture folder;
    ContestBuilder b;
    Database db = b.db();
    QString pdf = folder.file(QStringLiteral("labels.pdf"));
    int list = 0;

    LabelPrintTest()
    {
        List l;
        l.set(QStringLiteral("INDICATIU"), QStringLiteral("EA3XYZ"));
        list = b.list(l);
    }
    qint64 add(const char* call, const char* time)
    {
        return b.qso(list, Qso().call(QString::fromLatin1(call)).at(QStringLiteral("2026-07-04"), QString::fromLatin1(time)));
    }
    // A design with a caption and the callsign and time of two slots.
    void design(int numQsos, qint64 captionColour = 0)
    {
        LabelElement caption;
        caption.font.colour = captionColour;
        caption.text = QStringLiteral("QSL");
        caption.x = 532;
        caption.y = 1064;
        // The fields of both slots are stored whatever numQsos says, so design(1) leaves slot 2
        // fields in a design that has no second slot.
        const QList<LabelElement> fields = callAndTimeOfTwoSlots();
        LabelElement box;
        box.kind = LabelKind::Box;
        box.x = 300;
        box.y = 300;
        box.width = 3000;
        box.height = 1500;
        labeldesign::save(db, {caption}, fields, {box}, 1);
        // The sheet is read, changed in one value and written back whole, which keeps its measures
        // as they were.
        LabelSheet sheet = labeldesign::readSheet(db);
        sheet.numQsos = numQsos;
        labeldesign::writeSheet(db, sheet);
    }
    // A NULL date reads as an empty string, so isEmpty() tells that a QSO has not been stamped.
    QString sent(qint64 id) const
    {
        return db.scalar(QStringLiteral("SELECT [ENVIO QSL] FROM [QSO] WHERE [ID] = ?"), {id}).toString();
    }
};

TEST_F(LabelPrintTest, PrintsInCallsignOrderAtThePositions)
{
    design(2);
    const qint64 c = add("EA3CCC", "15:01:00");
    const qint64 a1 = add("EA3AAA", "15:02:00");
    const qint64 bb = add("EA3BBB", "15:03:00");
    const qint64 a2 = add("EA3AAA", "15:04:00");
    const LabelPrintResult r =
        printLabels(db, {{c, "EA3CCC"}, {a1, "EA3AAA"}, {bb, "EA3BBB"}, {a2, "EA3AAA"}}, 1, PrintOutput::pdf(pdf),
                    QDate(2026, 7, 10));
    ASSERT_TRUE(r.printed) << r.error.toStdString();
    PdfText text(pdf);
    ASSERT_EQ(text.pageCount(), 1);
    const PdfPage& page = text.page(0);
    EXPECT_TRUE(page.landscape() == false);
    // The caption prints on every label: three labels in row 1.
    const QList<PdfWord> captions = page.findAll(QStringLiteral("QSL"));
    ASSERT_GE(captions.size(), 3);  // printed again, in place, for A's second QSO
    // In x, 532 twips at 53.19 to the millimetre are 10 mm, and the print stands 3 mm to the left
    // of that: 7.0. Each further column adds 70 mm, hence 77 and 147 below.
    auto near = [](const PdfWord& w, double x, double y) { return std::abs(w.x1 - x) < 1.0 && std::abs(w.y1 - y) < 1.5; };
    EXPECT_TRUE(near(captions[0], 7.0, 16.5));
    // A's label holds both of A's QSOs in screen order, then B, then C.
    const QList<PdfWord> as = page.findAll(QStringLiteral("EA3AAA"));
    ASSERT_EQ(as.size(), 2);
    EXPECT_LT(std::abs(as[0].x1 - 7.0), 1.0);
    // The time is designed at 2000 twips, which prints at 37.6 - 3 = 34.6 mm on the first label.
    // The strip from 30 to 60 mm therefore holds A's time but not a callsign, and y1 ties the time
    // to its own line.
    EXPECT_EQ(page.textIn(30, 60, as[0].y1), QStringLiteral("15:02"));
    EXPECT_EQ(page.textIn(30, 60, as[1].y1), QStringLiteral("15:04"));
    EXPECT_LT(std::abs(page.find(QStringLiteral("EA3BBB"))->x1 - 77.0), 1.0);
    EXPECT_LT(std::abs(page.find(QStringLiteral("EA3CCC"))->x1 - 147.0), 1.0);
    for (qint64 id : {c, a1, bb, a2})
        EXPECT_EQ(sent(id), QStringLiteral("2026-07-10"));
    // With KX_KEEP_PDF set, the PDF is copied to that folder for a look by eye. QFile::copy does
    // not overwrite, so a labels.pdf already there stays.
    const QString keep = qEnvironmentVariable("KX_KEEP_PDF");
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        QFile::copy(pdf, QDir(keep).filePath(QStringLiteral("labels.pdf")));
    }
}

TEST_F(LabelPrintTest, TheShippedSheetStaysOnThePaperAndEachLabelInItsCell)
{
    // The shipped design, a long contest name, and a printer whose printable
    // area starts inside the paper, as the print dialog proposes one.
    b.set(QStringLiteral("DENOMINACIO"), QStringLiteral("Concurso Internacional de VHF UHF y Microondas Memorial EA3ZZZ"));
    QList<LabelQso> qsos;
    for (const char* call : {"EA3AAA", "EA3BBB", "EA3CCC"})
        qsos << qso(add(call, "15:00:00"), call);
    std::shared_ptr<PrintOutput> output = PrintOutput::pdf(pdf);
    output->printer().setPageMargins(QMarginsF(6.35, 6.35, 6.35, 6.35), QPageLayout::Millimeter);
    EXPECT_TRUE(labelPaperFit(db, *output).fits);
    ASSERT_TRUE(printLabels(db, qsos, 1, output, QDate(2026, 7, 10)).printed);

    PdfText text(pdf);
    ASSERT_EQ(text.pageCount(), 1);
    const PdfPage& page = text.page(0);
    for (const PdfWord& w : page.words) {
        SCOPED_TRACE(w.text.toStdString());
        EXPECT_LE(w.x2, page.width);
        // Every word stays in the label of its column: 70 mm each.
        const int column = int(w.x1 / 70);
        EXPECT_LE(w.x2, 70.0 * (column + 1) + 0.1);
    }
    // Positions are the sheet's, whatever the printer's margins.
    const QList<PdfWord> calls = page.findAll(QStringLiteral("EA3AAA")) + page.findAll(QStringLiteral("EA3BBB"))
        + page.findAll(QStringLiteral("EA3CCC"));
    // The three searches are joined in callsign order, which is also the printing order, so index
    // and column agree. 1329.75 twips are 25 mm, so the calls are expected at 22, 92 and 162 mm.
    ASSERT_EQ(calls.size(), 3);
    for (int column = 0; column < 3; ++column)
        EXPECT_NEAR(calls[column].x1, 1329.75 / TwipsPerMm - 3 + 70 * column, 0.5);
    EXPECT_EQ(page.findAll(QStringLiteral("Concurso")).size(), 3);

    // The third label's frame is whole: its right side stands at 207 mm.
    const QImage image(text.renderPng(1, folder.file(QStringLiteral("page")), 200));
    ASSERT_FALSE(image.isNull());
    const double k = 200 / 25.4;
    const double right = 3723.3 / TwipsPerMm - 3 + 140;
    // The strip searched is 0.8 mm wide and runs from 20 to 26 mm down, 48 pixel rows at 200 dpi.
    // A line one pixel wide along all of it gives 48 dark pixels, above the limit of int(5 * k) =
    // 39.
    int ink = 0;
    for (int y = int(20 * k); y <= int(26 * k); ++y)
        for (int x = int((right - 0.4) * k); x <= int((right + 0.4) * k); ++x)
            ink += image.pixelColor(x, y).lightness() < 128;
    EXPECT_GT(ink, int(5 * k));
}

TEST_F(LabelPrintTest, TextPrintsInItsColourAndBoxesInBlack)
{
    design(1, 0x0000FF);  // red, low byte first
    add("EA3AAA", "15:00:00");
    const qint64 id = db.scalar(QStringLiteral("SELECT MAX([ID]) FROM [QSO]")).toLongLong();
    ASSERT_TRUE(printLabels(db, {qso(id, "EA3AAA")}, 1, PrintOutput::pdf(pdf), QDate(2026, 7, 10)).printed);
    PdfText text(pdf);
    const PdfWord caption = *text.page(0).find(QStringLiteral("QSL"));
    const PdfWord call = *text.page(0).find(QStringLiteral("EA3AAA"));
    const QImage page(text.renderPng(1, folder.file(QStringLiteral("page")), 200));
    ASSERT_FALSE(page.isNull());
    const double k = 200 / 25.4;
    // Counts the red and the black pixels inside a word's bounds. Blended pixels at the edges of
    // letters fall between the limits and count as neither, so a count of exactly 0 can be asked
    // for.
    auto inks = [&](const PdfWord& w) {
        int red = 0, black = 0;
        for (int y = int(w.y1 * k); y <= int(w.y2 * k); ++y)
            for (int x = int(w.x1 * k); x <= int(w.x2 * k); ++x) {
                const QColor c = page.pixelColor(x, y);
                red += c.red() > 180 && c.green() < 90 && c.blue() < 90;
                black += c.red() < 90 && c.green() < 90 && c.blue() < 90;
            }
        return std::pair{red, black};
    };
    EXPECT_GT(inks(caption).first, 10);
    EXPECT_EQ(inks(caption).second, 0);
    EXPECT_EQ(inks(call).first, 0);  // the colour does not leak to the next element
    EXPECT_GT(inks(call).second, 10);
}

TEST_F(LabelPrintTest, SecondSheetAndEmptyMargin)
{
    design(1);
    // The sheet's top margin is emptied on purpose: the job must still print, and the last check
    // wants a value in the column afterwards.
    db.exec(QStringLiteral("UPDATE [Etiqueta Usuari] SET [MARGE SUPERIOR] = NULL"));
    QList<LabelQso> qsos;
    for (int i = 0; i < 25; ++i) {
        const QString call = QStringLiteral("EA3%1").arg(QChar('A' + i)).repeated(1) + QStringLiteral("ZZ");
        qsos << LabelQso{add(call.toLatin1().constData(), "15:00:00"), call};
    }
    ASSERT_TRUE(printLabels(db, qsos, 5, PrintOutput::pdf(pdf), QDate(2026, 7, 10)).printed);
    PdfText text(pdf);
    ASSERT_EQ(text.pageCount(), 2);
    // Starting at cell 5 leaves 20 cells on the first sheet; the other 5 of the 25 labels go to
    // the second. The caption prints once a label here, so it counts labels.
    EXPECT_EQ(text.page(0).findAll(QStringLiteral("QSL")).size(), 20);
    EXPECT_EQ(text.page(1).findAll(QStringLiteral("QSL")).size(), 5);
    EXPECT_FALSE(db.scalar(QStringLiteral("SELECT [MARGE SUPERIOR] FROM [Etiqueta Usuari]")).isNull());
}

// The PDF's folder does not exist, so the output cannot be opened. The job must report an error
// text and leave the send date empty, or the QSO would pass for sent.
TEST_F(LabelPrintTest, AFailedJobStampsNothing)
{
    design(1);
    const qint64 id = add("EA3AAA", "15:00:00");
    const LabelPrintResult r = printLabels(db, {{id, "EA3AAA"}}, 1,
                                           PrintOutput::pdf(folder.file(QStringLiteral("missing/folder/x.pdf"))),
                                           QDate(2026, 7, 10));
    EXPECT_FALSE(r.printed);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_TRUE(sent(id).isEmpty());
}

TEST_F(LabelPrintTest, FieldsOfAMissingSlotNeverPrint)
{
    design(1);  // slot-2 fields stay in the design
    const qint64 a1 = add("EA3AAA", "15:01:00");
    const qint64 a2 = add("EA3AAA", "15:02:00");
    ASSERT_TRUE(printLabels(db, {{a1, "EA3AAA"}, {a2, "EA3AAA"}}, 1, PrintOutput::pdf(pdf), QDate(2026, 7, 10)).printed);
    PdfText text(pdf);
    ASSERT_EQ(text.pageCount(), 1);
    // One QSO a label gives two labels with one callsign each. A slot 2 callsign printed as well
    // would raise the count above 2.
    EXPECT_EQ(text.page(0).findAll(QStringLiteral("EA3AAA")).size(), 2);
    EXPECT_FALSE(text.page(0).contains(QStringLiteral("15:02")) && text.page(0).findAll(QStringLiteral("15:01")).size() > 1);
}

}  // namespace
