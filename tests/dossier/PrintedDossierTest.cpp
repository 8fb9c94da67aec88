/*
 * Checks the printed dossier by sending it to PDF files in a temporary folder and reading back the
 * text with its positions, along with the date text and the messages of the dossier window. The
 * fixture fills a contest with one list of known QSOs and points the print output at that folder.
 * Tests then call the printing functions directly or work the window as a user would. Where a test
 * reads a PDF back, its printer lives in an inner block, so that it is gone before the file is
 * opened.
 */
#include "dossier/DossierWindow.h"
#include "dossier/PrintedDossier.h"

#include "log/LogWindow.h"

#include "printing/MmPrinter.h"
#include "results/Driving.h"
#include "schema/ProgramFolder.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "support/ContestBuilder.h"
#include "support/PdfText.h"
#include "support/TempFolder.h"

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::dossier;
using kx::test::ContestBuilder;
using kx::test::List;
using kx::test::Part;
using kx::test::PdfText;
using kx::test::Qso;

namespace {

// Member order matters here: the program folder comes before the contest, and the list is made
// from the contest, so moving either down would use something not yet constructed.
class PrintedDossierTest : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
    QTemporaryDir out;
    ContestBuilder contest = [] {
        ContestBuilder c;
        c.set("DENOMINACIO", "Prova");
        c.part(Part(1).from("2005-06-30", "14:00:00").to("2005-07-01", "14:00:00"));
        c.part(Part(2).from("2005-07-02", "08:00:00").to("2005-07-02", "10:00:00"));
        return c;
    }();
    // The stored totals are set by hand and differ from the rows: REPETITS says 2 while the
    // constructor logs one duplicate. The expected "2 duplicados" therefore proves that the
    // summary prints the stored count.
    int list = contest.list(List().title("144 MHz").set("QSOS", 8).set("REPETITS", 2).set("NULS", 1)
                                .set("SUMAPUNTS", 1234).set("MULTIPLICADORS", 2).set("PUNTUACIO FINAL", 2468));
    RecordingMessageSink messages;

    PrintedDossierTest()
    {
        // The characters special to HTML must come out on paper exactly as typed.
        contest.qso(list, Qso().call("EA3<&>").locator("JN11AA").qrb(120).dxcc("EA"));
        contest.qso(list, Qso().call("EB5BBB").locator("IM98AA").qrb(380).dxcc("EA").duplicate());
        contest.qso(list, Qso().call("F6CCC").locator("JN12AA").qrb(1250).dxcc("F"));
        // The longest distance of the list, but annulled, so the best DX has to be F6CCC with
        // 1250.
        contest.qso(list, Qso().call("EA1AAA").locator("IN53BB").qrb(1900).dxcc("EA").annulled());
        // Adds EA2XX to EA5XX at 200 to 203 km, all in JN01. The valid mean is then (120 + 1250 +
        // 806) / 6 = 362.67, printed as 363.
        for (int i = 0; i < 4; ++i)
            contest.qso(list, Qso().call(QStringLiteral("EA%1XX").arg(i + 2)).locator("JN01AA").qrb(200 + i).dxcc("EA"));
        state().ConcursActual = contest.contest();
        PrintOutput::setPdfFolder(out.path());
    }
    // The PDF folder is static and outlives the fixture, so it is cleared before the temporary
    // folder goes; otherwise a later test could print into a removed path.
    ~PrintedDossierTest() override { PrintOutput::setPdfFolder(QString()); }
};

TEST_F(PrintedDossierTest, DatesRunFromTheEarliestStartToTheLatestEnd)
{
    EXPECT_EQ(datesText(contest.db(), list), "Del 30/06/05 (14:00) al 02/07/05 (10:00)");
    const int bare = contest.list();
    // Without rows in Periodes there is no start or end, and the text must be empty, not a
    // sentence with blank dates.
    contest.db().exec(QStringLiteral("DELETE FROM [Periodes] WHERE [NUM LLISTA] = ?"), {bare});
    EXPECT_EQ(datesText(contest.db(), bare), "");
}

TEST_F(PrintedDossierTest, TextPagesMapAndChartPagesAndTheLogPrintInOrder)
{
    const PictureMaker red = [](int, const QString& target, QString*) {
        QImage image(100, 60, QImage::Format_RGB32);
        image.fill(Qt::red);
        return image.save(target, "JPG");
    };
    // Stands for a picture that cannot be made: it gives a reason and leaves no file.
    const PictureMaker fails = [](int, const QString&, QString* why) {
        *why = "no";
        return false;
    };
    Sections all;
    all.log = true;
    bool printed = false;
    {
        MmPrinter p(PrintOutput::ask(nullptr));
        // The red picture serves as the map and the failing one as the chart. The run must still
        // return true, since a failed picture does not stop the pages after it.
        printed = printDossiers(p, contest.db(), contestDossier(contest.db(), contest.contest()), {list}, all, 0, red,
                                fails, nullptr);
    }
    EXPECT_TRUE(printed);
    const QStringList files = QDir(out.path()).entryList({"*.pdf"}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2);  // the text document, then the pictures and the log
    const PdfText text(out.filePath(files[0]));
    ASSERT_EQ(text.pageCount(), 1);
    const test::PdfPage& page = text.page(0);
    const auto title = page.find("Prova - 144 MHz");
    ASSERT_TRUE(title);
    EXPECT_NEAR(title->x2, 200, 1.5);
    EXPECT_TRUE(page.contains("Del 30/06/05 (14:00) al 02/07/05 (10:00)"));
    EXPECT_TRUE(page.contains("Datos generales"));
    EXPECT_TRUE(page.contains("8 QSOs, 2 duplicados, 1 nulos."));
    EXPECT_TRUE(page.contains("Mejor DX : F6CCC, 1,250 Kms. en JN12AA"));
    // Valid QSOs only: the duplicate's IM98 and the annulled EA1 are left out.
    EXPECT_TRUE(page.contains("3 cuadrículas, 2 DXCCs, 363 Kms/QSO.")) << page.lines().join("\n").toStdString();
    EXPECT_TRUE(page.contains("1. F6CCC"));
    EXPECT_TRUE(page.contains("EA3<&>"));
    // Duplicates count here, unlike in the summary: JN11, IM98, JN12 and JN01 make 4, and only the
    // annulled IN53 is left out.
    EXPECT_TRUE(page.lines().contains("Resumen QTHs 4"));
    // EA3<&> and EA3XX.
    EXPECT_TRUE(page.contains("EA3 (2)"));
    // "00" pads only the band from 0 km, which this list has not.
    EXPECT_TRUE(page.lines().contains("100 - 200 Kms. (1) 200 - 300 Kms. (4) 300 - 400 Kms. (1) 1200 - 1300 Kms. (1)"))
        << page.lines().join("\n").toStdString();
    EXPECT_FALSE(page.contains("00100"));
    // Ranks 6 and 7 stand level with ranks 1 and 2, and what follows starts below rank 5.
    const auto one = page.find("1. F6CCC");
    const auto six = page.find("6.");
    ASSERT_TRUE(one && six);
    EXPECT_NEAR(six->y1, one->y1, 0.5);
    EXPECT_GT(six->x1, 100);
    const auto five = page.find("5.");
    const auto squares = page.find("Resumen QTHs");
    ASSERT_TRUE(five && squares);
    // y grows down the page, so the next section starts below the end of rank 5.
    EXPECT_GT(squares->y1, five->y2);

    const PdfText rest(out.filePath(files[1]));
    ASSERT_GE(rest.pageCount(), 3);
    EXPECT_TRUE(rest.page(0).landscape());
    EXPECT_TRUE(rest.page(0).contains("Prova - 144 MHz"));
    EXPECT_TRUE(rest.page(1).landscape());  // the failed chart: the title alone
    EXPECT_TRUE(rest.page(1).contains("Prova - 144 MHz"));
    EXPECT_FALSE(rest.page(2).landscape());
    EXPECT_TRUE(rest.page(2).contains("F6CCC"));
}

TEST_F(PrintedDossierTest, PadsTheBandFromZeroKmAndNoOther)
{
    struct Case {
        QList<qint64> bands;
        QString line;
    };
    const Case cases[] = {
        {{0, 1, 12}, "000 - 100 Kms. (1) 100 - 200 Kms. (1) 1200 - 1300 Kms. (1)"},
        {{1, 12}, "100 - 200 Kms. (1) 1200 - 1300 Kms. (1)"},
        {{11}, "1100 - 1200 Kms. (1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // Built by hand, without the database, so the bands are exactly those of the case: 12
        // becomes "1200 - 1300 Kms.".
        ListDossier l;
        for (qint64 b : c.bands)
            l.bands << DistanceBand{b, QStringLiteral("%1 - %2 Kms.").arg(b * 100).arg((b + 1) * 100), 1};
        // Held outside the block because the names of the files are asked of it once the printer
        // is gone.
        auto output = PrintOutput::ask(nullptr);
        {
            MmPrinter p(output);
            printBands(p, l, 0);
        }
        ASSERT_FALSE(output->files().isEmpty());
        const PdfText text(output->files().last());
        ASSERT_EQ(text.pageCount(), 1);
        EXPECT_TRUE(text.page(0).lines().contains(c.line)) << text.page(0).lines().join("\n").toStdString();
        const auto first = text.page(0).find(c.line.section(' ', 0, 0));
        ASSERT_TRUE(first);
        EXPECT_NEAR(first->x1, 20, 1);  // the first column, padded or not
    }
}

TEST_F(PrintedDossierTest, TheLogCountsTheMultipliersThatOpeningALogTookOff)
{
    const int keyed = contest.list(List().title("Keyed"));
    contest.qso(keyed, Qso().call("EA3AA").key("JN01").points(10).multipliers(1));
    contest.qso(keyed, Qso().call("EA3BB").key("JN02").points(10).multipliers(1));
    // JN01 was already credited to EA3AA, so this QSO brings no multiplier.
    contest.qso(keyed, Qso().call("EA3CC").key("JN01").points(10).multipliers(0));
    state().LlistaActual = keyed;
    {
        LogWindow log;
        log.load();
        log.finishOpening();
        log.close();
    }
    const QString credits = QStringLiteral("SELECT sum([Multiplicadors]) FROM [QSO] WHERE [ID LLISTA] = ?");
    // Guards the premise: with the stored credits at 0, the figures printed below cannot have been
    // read from them.
    ASSERT_EQ(contest.db().scalar(credits, {keyed}).toInt(), 0);  // what opening the log leaves

    // The flags are set by position and only the last, the log, is on; a field added to Sections
    // before it would shift them.
    Sections onlyLog{false, false, false, false, false, false, false, false, true};
    {
        MmPrinter p(PrintOutput::ask(nullptr));
        printDossiers(p, contest.db(), contestDossier(contest.db(), contest.contest()), {keyed}, onlyLog, 0, {}, {},
                      nullptr);
    }
    const QStringList files = QDir(out.path()).entryList({"*.pdf"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    const PdfText text(out.filePath(files.last()));
    ASSERT_GE(text.pageCount(), 1);
    const test::PdfPage& page = text.page(0);
    struct Row {
        QString call, multipliers;
    };
    const Row rows[] = {{"EA3AA", "1"}, {"EA3BB", "1"}, {"EA3CC", "0"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.call.toStdString());
        const auto call = page.find(r.call);
        ASSERT_TRUE(call);
        // The band from 165 to 178 holds the multipliers alone; the total below is read as far as
        // 200 to take in the points too.
        EXPECT_EQ(page.textIn(165, 178, call->y1, 0.5), r.multipliers);
    }
    const auto total = page.find("Total page");
    ASSERT_TRUE(total);
    // Multipliers 1 + 1 + 0 = 2, then points 3 x 10 = 30.
    EXPECT_EQ(page.textIn(165, 200, total->y1, 0.5), QString("2 30"));
}

TEST_F(PrintedDossierTest, TheButtonRefusesWithoutAListAndReportsTheEnd)
{
    DossierWindow w;
    w.show();
    test::clickAt(w.findChild<QPushButton*>("Command1"));
    // The sink keeps earlier messages, so the expected size grows by one with each press of the
    // button.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].box.text, "No ha seleccionado ninguna lista para hacer el dossier");
    EXPECT_TRUE(messages.shown[0].beeped);

    auto* list1 = w.findChild<QListWidget*>("List1");
    test::clickAt(list1->viewport(), list1->visualItemRect(list1->item(0)).center());
    // Space ticks the list that the click made current.
    test::pressKey(list1, Qt::Key_Space, Qt::NoModifier, " ");
    for (int n = 1; n <= 9; ++n) {
        auto* box = w.findChild<QCheckBox*>(QStringLiteral("Check%1").arg(n));
        // A click toggles, so only boxes already ticked are clicked; the list stays chosen and the
        // refusal is about the sections alone.
        if (box->isChecked())
            test::clickAt(box, QPoint(6, box->height() / 2));
    }
    test::clickAt(w.findChild<QPushButton*>("Command1"));
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[1].box.text, "No ha seleccionado nada para imprimir");

    // One section is enough for the run to go through.
    auto* bands = w.findChild<QCheckBox*>("Check9");
    test::clickAt(bands, QPoint(6, bands->height() / 2));
    test::clickAt(w.findChild<QPushButton*>("Command1"));
    ASSERT_EQ(messages.shown.size(), 3);
    EXPECT_EQ(messages.shown[2].box.text, "Datos enviados a impresora");
    EXPECT_EQ(messages.shown[2].box.title, QString::fromUtf8("Fin impresión"));
    // The button must be usable again after a finished run.
    EXPECT_TRUE(w.findChild<QWidget*>("Command1")->isEnabled());
}

}  // namespace
