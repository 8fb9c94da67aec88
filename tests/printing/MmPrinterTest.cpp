/*
 * Checks the millimetre-based printer by writing PDFs into a temporary folder and reading them
 * back as text, as a font list or as a rendered picture. A PrintOutput decides which file each
 * document goes to, and an MmPrinter draws on it, ending one document and starting the next on
 * demand. The file is complete only once the document has ended, through endDocument or the
 * printer's destruction, so the drawing sits in an inner scope and the PDF is opened after it.
 */
#include "printing/MmPrinter.h"
#include "support/PdfText.h"

#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kx {
namespace {

using test::PdfText;

// The temporary folder is removed with the fixture, so each test starts with an empty one and may
// use any file name.
class MmPrinterTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file(const QString& name) const { return dir.filePath(name); }

    // Two documents printed into the run's PDF folder "out"; the files written.
    QStringList printTwoIntoTheFolder() const
    {
        // With a folder set, ask hands back an output with no dialog, which is why a null parent
        // will do. The folder can be cleared again before anything is printed, since the output
        // keeps the one it was made with.
        PrintOutput::setPdfFolder(file("out"));
        auto output = PrintOutput::ask(nullptr);
        PrintOutput::setPdfFolder(QString());
        if (!output)
            return {};
        MmPrinter p(output);
        p.printAt(10, "one");
        p.endDocument();
        p.printAt(10, "two");
        p.endDocument();
        return output->files();
    }
};

// Covers the position before and after printing as well as the place on paper: print moves x on by
// the text's width and leaves y alone, while printLine returns x to 0 and moves y down.
TEST_F(MmPrinterTest, PlacesTextWithItsTopAtThePositionInMillimetres)
{
    const QString pdf = file("a.pdf");
    {
        MmPrinter p(PrintOutput::pdf(pdf));
        p.setFont("Arial", 12);
        p.moveTo(50, 100);
        p.print("Hello");
        EXPECT_NEAR(p.x(), 50 + p.textWidth("Hello"), 1e-6);
        EXPECT_DOUBLE_EQ(p.y(), 100);
        p.printRight(150, "Right");
        p.printLine();
        EXPECT_DOUBLE_EQ(p.x(), 0);
        // A 12 pt font is 12 × 25.4 / 72 = 4.23 mm high, so one line down from 100 lies beyond
        // 104.
        EXPECT_GT(p.y(), 104);
        p.endDocument();
    }
    PdfText text(pdf);
    ASSERT_EQ(text.pageCount(), 1);
    EXPECT_NEAR(text.page(0).width, 210, 0.5);
    EXPECT_NEAR(text.page(0).height, 297, 0.5);
    const auto hello = text.page(0).find("Hello");
    ASSERT_TRUE(hello);
    EXPECT_NEAR(hello->x1, 50, 0.5);
    EXPECT_NEAR(hello->y1, 100, 0.8);
    const auto right = text.page(0).find("Right");
    ASSERT_TRUE(right);
    // printRight takes the position where the text ends, so the right edge of the word is compared
    // here.
    EXPECT_NEAR(right->x2, 150, 0.5);
}

// The widths tell the fonts apart while printing, and the font list of the finished PDF then names
// them. Measuring puts nothing on the page, so both fonts looked for below are also printed with.
TEST_F(MmPrinterTest, MapsWindowsFontNamesToMetricCompatibleFonts)
{
    const QString pdf = file("fonts.pdf");
    {
        MmPrinter p(PrintOutput::pdf(pdf));
        p.setFont("Arial", 10, MmPrinter::Bold);
        const double arialBold = p.textWidth("Contest Log 1234");
        p.setFont("Arial", 10);
        const double arial = p.textWidth("Contest Log 1234");
        EXPECT_GT(arialBold, arial);
        p.setFont("Times New Roman", 10);
        EXPECT_LT(p.textWidth("Contest Log 1234"), arial);
        p.printAt(10, "Serif", true);
        p.setFont("Arial", 10, MmPrinter::Bold | MmPrinter::Italic);
        p.printAt(10, "Sans", true);
    }
    QProcess fonts;
    // This runs the external pdffonts program; if it cannot be started, waitForFinished returns
    // false and the test stops here.
    fonts.start("pdffonts", {pdf});
    ASSERT_TRUE(fonts.waitForFinished());
    const QString out = QString::fromUtf8(fonts.readAllStandardOutput());
    EXPECT_TRUE(out.contains("LiberationSerif")) << out.toStdString();
    EXPECT_TRUE(out.contains("LiberationSans-BoldItalic")) << out.toStdString();
}

// A new page is only a request until something is printed on it. Three texts with a break between
// them and one more at the end give three pages, not four.
TEST_F(MmPrinterTest, MakesAPageBreakOnlyWhenSomethingFollows)
{
    struct Case {
        const char* name;
        int texts;            // one text per page asked for
        bool breakAtEnd;      // a new page right before the end
        int pages;
    };
    const Case cases[] = {
        {"nothing printed", 0, false, 0},
        {"one page", 1, false, 1},
        {"break before the end", 1, true, 1},
        {"three pages", 3, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = file(QString("%1.pdf").arg(c.name));
        {
            MmPrinter p(PrintOutput::pdf(pdf));
            for (int i = 0; i < c.texts; ++i) {
                if (i > 0)
                    p.newPage();
                p.moveTo(10, 10);
                p.print(QString("page%1").arg(i + 1));
                EXPECT_EQ(p.pageCount(), i + 1);
            }
            if (c.breakAtEnd)
                p.newPage();
            p.endDocument();
        }
        if (c.pages == 0) {
            // A document with nothing printed leaves no file at all, so there is no PDF to open
            // for this case.
            EXPECT_FALSE(QFileInfo::exists(pdf));
            continue;
        }
        PdfText text(pdf);
        ASSERT_EQ(text.pageCount(), c.pages);
        for (int i = 0; i < c.pages; ++i)
            EXPECT_TRUE(text.page(i).contains(QString("page%1").arg(i + 1)));
    }
}

// An orientation set before the first text holds for the first page, and one set right after
// newPage turns only the pages from there on.
TEST_F(MmPrinterTest, TurnsThePaperPerJobAndBetweenPages)
{
    const QString pdf = file("turn.pdf");
    {
        MmPrinter p(PrintOutput::pdf(pdf));
        p.setOrientation(QPageLayout::Landscape);
        EXPECT_NEAR(p.pageWidth(), 297, 0.5);
        EXPECT_NEAR(p.pageHeight(), 210, 0.5);
        // At 280 mm the text fits only on the 297 mm side; on upright paper, 210 mm wide, it would
        // fall off the page.
        p.printAt(280, "wide");
        p.newPage();
        p.setOrientation(QPageLayout::Portrait);
        p.printAt(10, "tall");
    }
    PdfText text(pdf);
    ASSERT_EQ(text.pageCount(), 2);
    EXPECT_TRUE(text.page(0).landscape());
    EXPECT_TRUE(text.page(0).contains("wide"));
    EXPECT_FALSE(text.page(1).landscape());
    EXPECT_TRUE(text.page(1).contains("tall"));
}

// The first document takes the name as given and the later ones get -2 and -3 before the
// extension, so none overwrites another.
TEST_F(MmPrinterTest, WritesEachDocumentOfOneOutputToItsOwnFile)
{
    auto output = PrintOutput::pdf(file("log.pdf"));
    MmPrinter p(output);
    for (const char* doc : {"first", "second", "third"}) {
        p.printAt(10, doc);
        p.endDocument();
    }
    ASSERT_EQ(output->files().size(), 3);
    EXPECT_EQ(output->files()[0], file("log.pdf"));
    EXPECT_EQ(output->files()[1], file("log-2.pdf"));
    EXPECT_EQ(output->files()[2], file("log-3.pdf"));
    EXPECT_TRUE(PdfText(file("log-3.pdf")).page(0).contains("third"));
}

// Numbering starts at 001 in the folder, and the output reports its files in the order they were
// printed.
TEST_F(MmPrinterTest, PrintsIntoTheRunsPdfFolderWithoutAsking)
{
    const QStringList files = printTwoIntoTheFolder();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0], file("out/doc-001.pdf"));
    EXPECT_EQ(files[1], file("out/doc-002.pdf"));
}

// A link among the numbered documents, to nothing or to a file elsewhere, is
// a name taken: no document is printed through it.
TEST_F(MmPrinterTest, PrintingIntoTheFolderPassesOverLinks)
{
    // The folder has to exist before links can be made in it; the printer would otherwise be the
    // first to need it.
    QDir().mkpath(file("out"));
    QTemporaryDir elsewhere;
    // Both links lead to nothing, a case in which a plain existence test says the name is free.
    // Writing through one would create its target. With 001 and 003 taken, the two documents go to
    // 002 and 004.
    ASSERT_TRUE(QFile::link(elsewhere.filePath("nothing.pdf"), file("out/doc-001.pdf")));
    ASSERT_TRUE(QFile::link(elsewhere.filePath("nothing-either.pdf"), file("out/doc-003.pdf")));
    EXPECT_EQ(printTwoIntoTheFolder(), (QStringList{file("out/doc-002.pdf"), file("out/doc-004.pdf")}));
    // Still empty, so neither link was followed.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST_F(MmPrinterTest, DrawsLinesBoxesFillsAndPictures)
{
    // The picture is 2:1, the same shape as its 40 by 20 mm place on the page, so it fills that
    // place with or without keeping its proportions.
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(file("pic.png")));
    const QString pdf = file("draw.pdf");
    {
        MmPrinter p(PrintOutput::pdf(pdf));
        // The fill comes before the frame of the same rectangle; the other way round it would
        // paint over the inner half of the frame.
        p.fill(10, 10, 100, 30, QColor(200, 200, 200));
        p.setPenWidth(10);
        p.box(10, 10, 100, 30);
        p.line(10, 50, 120, 60);
        // A line leaves the position at its end point.
        EXPECT_DOUBLE_EQ(p.x(), 120);
        EXPECT_DOUBLE_EQ(p.y(), 60);
        EXPECT_TRUE(p.picture(file("pic.png"), 10, 100, 50, 120));
        EXPECT_FALSE(p.picture(file("missing.png"), 10, 100, 50, 120));
    }
    // The rendered page shows the grey fill, the black frame and the red picture where they were put.
    const QString png = PdfText(pdf).renderPng(1, file("draw"), 72);
    const QImage page(png);
    ASSERT_FALSE(page.isNull());
    // At 72 dots per inch one millimetre is 72 / 25.4 = 2.83 pixels, so the point at 50, 20 mm is
    // pixel 141, 56.
    const double k = 72 / 25.4;
    EXPECT_EQ(QColor(page.pixel(int(50 * k), int(20 * k))), QColor(200, 200, 200));
    // The point lies on the top edge of the frame, at 10 mm. An HSV value of 0 means pure black.
    EXPECT_EQ(QColor(page.pixel(int(50 * k), int(10 * k))).value(), 0);
    // The middle of the picture; the limits leave some room for colour changes on the way through
    // PDF and PNG.
    const QColor picture(page.pixel(int(30 * k), int(110 * k)));
    EXPECT_GT(picture.red(), 240);
    EXPECT_LT(picture.green(), 16);
    EXPECT_EQ(QColor(page.pixel(int(150 * k), int(200 * k))), QColor(Qt::white));
}

}  // namespace
}  // namespace kx
