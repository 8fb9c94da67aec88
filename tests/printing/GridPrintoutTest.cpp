/*
 * Checks the printed QSO list, from the width and cell functions up to a click on the print
 * button. Two tests call listingWidths and listingCell directly. The fixture tests fill a contest,
 * open a LogWindow on one of its lists and a GridPrintoutWindow on that log, then read back the
 * PDF that the click leaves in the fixture's folder. The program state and the PDF folder are
 * process-wide, so SetUp sets them before a log opens. Positions read from a page are in
 * millimetres.
 */
#include "PrintFixture.h"

#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "printing/GridListing.h"
#include "printing/GridPrintoutWindow.h"
#include "results/Driving.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <gtest/gtest.h>

#include <numeric>

namespace kx {
namespace {

using test::clickAt;
using test::List;
using test::PdfPage;
using test::PdfText;
using test::Qso;

// Each column gets a fixed 3 mm gap plus a share of the remaining width in proportion to its grid
// width. With grid widths 100 to 1000 on 190 mm, the first column gets 3 + 160/55 = 5.91 mm and
// the last 3 + 1600/55 = 32.09 mm.
TEST(GridListing, SharesThePaperWidthByTheGridsColumnWidths)
{
    QList<ListingColumn> ten;
    for (int i = 1; i <= 10; ++i)
        ten << ListingColumn{"c", "f", "", double(100 * i), false};
    const QList<double> widths = listingWidths(ten, listingWidth(QPageLayout::Portrait));
    ASSERT_EQ(widths.size(), 10);
    EXPECT_NEAR(std::accumulate(widths.begin(), widths.end(), 0.0), 190, 1e-9);
    // U = 190 - 30 = 160 mm shared 1:2:...:10 (sum 55).
    EXPECT_NEAR(widths[0], 3 + 160.0 / 55, 1e-9);
    EXPECT_NEAR(widths[9], 3 + 1600.0 / 55, 1e-9);
    // With two columns in landscape only the sum is checked: however few columns are ticked, they
    // fill the whole 270 mm.
    const QList<double> turned = listingWidths(ten.mid(0, 2), listingWidth(QPageLayout::Landscape));
    EXPECT_NEAR(turned[0] + turned[1], 270, 1e-9);
}

// The zero padding depends on the field and on the value: an exchange of "7" becomes "007" and "
// 12" loses its blank to become "012", but "0" stays as it is. Letters are not padded, and the ">"
// pattern turns them to upper case. A null value gives an empty cell, and QRB shows that a number
// pattern still groups thousands.
TEST(GridListing, ShowsExchangesStartingWithANumberWithThreeDigits)
{
    struct Case {
        const char* field;
        QVariant value;
        const char* pattern;
        QString shown;
    };
    const Case cases[] = {
        {"CONTROL ENVIAT", "7", "", "007"},
        {"CONTROL REBUT", " 12", "", "012"},
        {"CONTROL ENVIAT", "0", "", "0"},
        {"CONTROL ENVIAT", "B", ">", "B"},
        {"CONTROL REBUT", "bcn", ">", "BCN"},
        {"CONTROL ENVIAT", QVariant(), "", ""},
        {"INDICATIU", "ea3aaa", ">", "EA3AAA"},
        {"QRB", 1234, "#,##0", "1,234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(listingCell(c.value, ListingColumn{"", c.field, c.pattern, 1, false}), c.shown);
    }
}

// Holds one open log on a fresh contest. The log is a pointer because it can be built only after
// the program state names the contest and the list, which each test does through openLog.
class GridPrintoutTest : public ::testing::Test {
protected:
    test::PrintFixture f;
    RecordingMessageSink messages;
    std::unique_ptr<LogWindow> log;

    void SetUp() override
    {
        ProgramState& s = state();
        // View mode, filter and language live in the shared state, so values left by an earlier
        // test would change which columns and QSOs the grid shows.
        s.ModeVista.clear();
        s.FiltreQSOs = QsoFilter();
        s.Idioma = 0;
        PrintOutput::setPdfFolder(f.pdfFolder);
    }
    void TearDown() override
    {
        // The log window goes before the fixture's members are torn down, so it does not outlive
        // the database behind it.
        log.reset();
        PrintOutput::setPdfFolder(QString());
    }

    // The contest and list are put in the state before the LogWindow is built, and load runs
    // before finishOpening. Call it after the QSOs are stored, so that the grid loads them.
    void openLog(int list)
    {
        state().ConcursActual = f.b.contest();
        state().LlistaActual = list;
        log = std::make_unique<LogWindow>();
        log->load();
        log->finishOpening();
    }
    QStringList printed() const { return f.printedInFolder(); }
    // Walks the header by visual position and maps each to its logical column, so the captions
    // come in the order seen on screen even if columns were moved. A column counts only when
    // neither the view hides it nor the model marks it invisible. Box j of the print window
    // belongs to entry j - 1 of this list.
    QStringList visibleCaptions() const
    {
        QStringList captions;
        const QHeaderView* header = log->grid()->horizontalHeader();
        for (int v = 0; v < header->count(); ++v) {
            const int c = header->logicalIndex(v);
            if (!log->grid()->isColumnHidden(c) && log->qsos()->column(c).visible)
                captions << log->qsos()->headerData(c, Qt::Horizontal).toString();
        }
        return captions;
    }
    // Clicks near the left edge, where the indicator sits. A check box does not take clicks beyond
    // its label, so the middle of a wide one could miss.
    static void tick(QCheckBox* box) { clickAt(box, QPoint(8, box->height() / 2)); }
};

TEST_F(GridPrintoutTest, ListsTheTickedGridColumnsOfEveryShownQso)
{
    const int list = f.listWith(3, "144");
    // The sent exchange "7" has to come out as "007" on the paper, which shows that the printout
    // uses the padded cell text.
    f.b.qso(list, Qso().call("EA3SEVEN").sent("7").at("2026-07-04", "16:00:00"));
    openLog(list);
    GridPrintoutWindow w(*log);
    w.show();
    EXPECT_EQ(w.windowTitle(), QString("Impresión listado QSOs"));
    const QStringList captions = visibleCaptions();
    ASSERT_GE(captions.size(), 4);
    for (int j = 1; j <= captions.size(); ++j) {
        ASSERT_TRUE(w.columnBox(j));
        EXPECT_EQ(w.columnBox(j)->text(), captions[j - 1]);
        EXPECT_TRUE(w.columnBox(j)->isChecked());
    }
    // The boxes are numbered from 1, and the number after the last caption gives null: there is no
    // box for a hidden column.
    EXPECT_FALSE(w.columnBox(int(captions.size()) + 1));
    EXPECT_TRUE(w.findChild<QRadioButton*>("Option1")->isChecked());

    clickAt(w.findChild<QRadioButton*>("Option2"));
    // Emptied just before the click, so that the single message counted below comes from printing.
    messages.shown.clear();
    clickAt(w.findChild<QPushButton*>("Command1"));
    const QStringList pdfs = printed();
    ASSERT_EQ(pdfs.size(), 1);
    const PdfText pdf(pdfs[0]);
    ASSERT_EQ(pdf.pageCount(), 1);
    const PdfPage& page = pdf.page(0);
    EXPECT_TRUE(page.landscape());
    // The title is the log's own, centred on the text width.
    EXPECT_TRUE(page.contains(log->label(1)->text()));
    for (const char* call : {"EA3Q1", "EA3Q2", "EA3Q3", "EA3SEVEN"})
        EXPECT_TRUE(page.contains(call)) << call;
    EXPECT_TRUE(page.contains("007"));
    // Headings at 20 mm, the first column at 3 mm.
    const auto first = page.find(captions[0].split(' ').first());
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->y1, 20, 0.8);
    EXPECT_NEAR(first->x1, 3, 0.5);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].box.text, QString("Listado enviado a impresora"));
    EXPECT_TRUE(w.isVisible());
}

// On the narrower portrait page every heading still prints whole, in both
// languages.
TEST_F(GridPrintoutTest, EveryHeadingPrintsWhole)
{
    for (int language : {0, 1}) {
        SCOPED_TRACE(language ? "Catalan" : "Spanish");
        state().Idioma = language;
        const int list = f.listWith(3, language ? "432" : "144");
        openLog(list);
        GridPrintoutWindow w(*log);
        w.show();
        ASSERT_TRUE(w.findChild<QRadioButton*>("Option1")->isChecked());
        const QStringList captions = visibleCaptions();
        const QStringList before = printed();
        clickAt(w.findChild<QPushButton*>("Command1"));
        QStringList pdfs = printed();
        // PDFs from the first language stay in the folder, so the files that were there before the
        // click are taken out to leave the one just printed.
        for (const QString& earlier : before)
            pdfs.removeAll(earlier);
        ASSERT_EQ(pdfs.size(), 1);
        const PdfText pdf(pdfs[0]);
        for (const QString& caption : captions)
            for (const QString& word : caption.split(' ', Qt::SkipEmptyParts))
                // A heading takes its column's format: upper case for the callsign.
                EXPECT_TRUE(pdf.page(0).contains(word) || pdf.page(0).contains(word.toUpper()))
                    << caption.toStdString() << "\n" << pdf.layoutText().toStdString();
        w.close();
        log->close();
        log.reset();
    }
    // TearDown does not put the language back, so the test does it itself.
    state().Idioma = 0;
}

// Prints a short and a long value in the same column, so that left and right alignment give
// different positions.
TEST_F(GridPrintoutTest, RightAlignedGridColumnsPrintFlushRight)
{
    const int list = f.b.list(List().title("144"));
    f.b.qso(list, Qso().call("EA3LONGCALL").points(5).at("2026-07-04", "15:00:00"));
    f.b.qso(list, Qso().call("F6A").points(123456).at("2026-07-04", "15:01:00"));
    openLog(list);
    GridPrintoutWindow w(*log);
    w.show();
    const QStringList captions = visibleCaptions();
    const auto captionOf = [&](const char* field) {
        return log->qsos()->headerData(log->qsos()->columnOf(QString::fromLatin1(field)), Qt::Horizontal).toString();
    };
    const qsizetype call = captions.indexOf(captionOf("INDICATIU"));
    const qsizetype points = captions.indexOf(captionOf("PUNTS"));
    ASSERT_GE(call, 0);
    // Points must stand to the right of the callsign: as the last column printed, its right edge
    // is also the right edge of the listing.
    ASSERT_GT(points, call);
    // The indexes count from 0 and the boxes from 1, hence the + 1. All boxes but the two wanted
    // are unticked.
    for (int j = 1; j <= captions.size(); ++j)
        if (j != call + 1 && j != points + 1)
            tick(w.columnBox(j));
    clickAt(w.findChild<QPushButton*>("Command1"));
    const QStringList pdfs = printed();
    ASSERT_EQ(pdfs.size(), 1);
    // The page is copied out, because the PdfText it comes from is gone at the end of this
    // statement.
    const PdfPage page = PdfText(pdfs[0]).page(0);
    const auto longCall = page.find("EA3LONGCALL");
    const auto shortCall = page.find("F6A");
    ASSERT_TRUE(longCall && shortCall);
    // Finds a word by its exact text on the same line as the given word, within 0.5 mm. A plain
    // search for "5" could hit another line or part of a longer text.
    const auto onLineOf = [&](const test::PdfWord& row, const QString& text) -> std::optional<test::PdfWord> {
        for (const auto& word : page.words)
            if (word.text == text && std::abs(word.y1 - row.y1) < 0.5)
                return word;
        return std::nullopt;
    };
    const auto five = onLineOf(*longCall, "5");
    const auto big = onLineOf(*shortCall, "123,456");
    ASSERT_TRUE(five && big);
    // The callsigns start at their column's left edge; the points end at its right edge, less the 3 mm gap.
    EXPECT_NEAR(longCall->x1, 3, 0.5);
    EXPECT_NEAR(shortCall->x1, 3, 0.5);
    EXPECT_NEAR(five->x2, big->x2, 0.5);
    // Flush left, both numbers would start at the same place; flush right, the single digit starts
    // well to the right of "123,456".
    EXPECT_GT(five->x1, big->x1 + 5);
    // The listing starts at 3 mm and is 190 mm wide, so less the gap the text ends at 3 + 190 - 3
    // = 190 mm.
    EXPECT_NEAR(big->x2, 3 + 190 - 3, 1.0);
}

TEST_F(GridPrintoutTest, PrintsOnlyTheTickedColumnsAndGoesOnOverPages)
{
    const int list = f.listWith(120, "144");
    openLog(list);
    GridPrintoutWindow w(*log);
    w.show();
    const QStringList captions = visibleCaptions();
    const int call = int(captions.indexOf(log->qsos()->headerData(log->qsos()->columnOf("INDICATIU"), Qt::Horizontal)
                                              .toString())) + 1;
    // A missing caption gives indexOf -1 and so a call of 0, which stops the test here before it
    // unticks everything.
    ASSERT_GT(call, 0);
    for (int j = 1; j <= captions.size(); ++j)
        if (j != call)
            tick(w.columnBox(j));
    clickAt(w.findChild<QPushButton*>("Command1"));
    const QStringList pdfs = printed();
    ASSERT_EQ(pdfs.size(), 1);
    const PdfText pdf(pdfs[0]);
    ASSERT_GE(pdf.pageCount(), 2);
    // Rows are summed over all pages. Exactly 120 means that no QSO was lost or printed twice at a
    // page break.
    int rows = 0;
    for (const PdfPage& page : pdf.pages()) {
        EXPECT_FALSE(page.landscape());
        EXPECT_TRUE(page.contains(log->label(1)->text()));
        for (const auto& word : page.words) {
            if (word.text.startsWith("EA3Q")) {
                ++rows;
                EXPECT_NEAR(word.x1, 3, 0.5);
                // No row may start below 275 mm, which keeps the foot of the 297 mm page free.
                EXPECT_LT(word.y1, 275);
            }
            EXPECT_FALSE(word.text == "JN01AA") << "an unticked column was printed";
        }
    }
    EXPECT_EQ(rows, 120);
}

}  // namespace
}  // namespace kx
