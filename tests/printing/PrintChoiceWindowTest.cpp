/*
 * Drives the window that chooses what to print for a contest: a summary sheet plus one log for
 * each active list, with a page range for each log. The tests tick boxes and type page numbers as
 * a user would, press Command1, and then read the PDFs in the fixture's folder and the messages
 * caught by the recording sink. Rows of lists are numbered from 2, in the order the lists were
 * made, and Check1_1 is the sheet. Contest, language and PDF folder are process-wide, so they are
 * set before a window is built.
 */
#include "PrintFixture.h"

#include "printing/PrintChoiceWindow.h"
#include "printing/Printing.h"
#include "results/Driving.h"
#include "shell/MainCommands.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace kx {
namespace {

using test::clickAt;
using test::List;
using test::PdfText;
using test::pressKey;
using test::Qso;
using test::typeText;

// The three list sizes sit around the limit of 40 QSOs to a page: 40 give one page, 41 give two
// and an empty list gives none. A fourth list is inactive.
class PrintChoiceWindowTest : public ::testing::Test {
protected:
    test::PrintFixture f;
    RecordingMessageSink messages;
    int l40 = 0, l41 = 0, empty = 0;

    void SetUp() override
    {
        // With the holder's name and town filled in, the sheet can be printed; the test of missing
        // data blanks them again.
        f.b.set("NOM", "Joan").set("DIRECCIO", "Carrer Major 1").set("POBLACIO", "Barcelona");
        l40 = f.listWith(40, "L40");
        l41 = f.listWith(41, "L41");
        empty = f.listWith(0, "Buida");
        f.b.list(List().title("Off").active(false));
        state().ConcursActual = f.b.contest();
        state().Idioma = 0;
        PrintOutput::setPdfFolder(f.pdfFolder);
    }
    void TearDown() override
    {
        // Folder and language outlive the fixture, so both go back to their defaults for the tests
        // that follow.
        PrintOutput::setPdfFolder(QString());
        state().Idioma = 0;
    }

    QStringList printed() const { return f.printedInFolder(); }
    // Aims at the indicator near the left edge, since a click past the end of the label does not
    // toggle a check box.
    static void tick(QCheckBox* box) { clickAt(box, QPoint(8, box->height() / 2)); }
    static void retype(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        // Selecting everything first makes the typed text replace the old number; otherwise it
        // would be added to it.
        pressKey(edit, Qt::Key_A, Qt::ControlModifier);
        typeText(edit, text);
    }
    static void press(PrintChoiceWindow& w, const char* button)
    {
        clickAt(w.findChild<QPushButton*>(QString::fromLatin1(button)));
    }
};

// The last page offered equals the page count, so as it opens the window would print every list
// whole.
TEST_F(PrintChoiceWindowTest, BuildsARowPerActiveListWithItsPageCount)
{
    PrintChoiceWindow w;
    w.show();
    EXPECT_EQ(w.windowTitle(), QString("Impresión de listas"));
    EXPECT_EQ(w.findChild<QLabel*>("Label3")->text(), QString("Test contest 2026"));
    struct Row {
        int k;
        QString caption, last;
    };
    const Row rows[] = {
        {2, "Log de QSO's de L40 (1 página)", "1"},
        {3, "Log de QSO's de L41 (2 páginas)", "2"},
        {4, "Log de QSO's de Buida (0 páginas)", "0"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.k);
        ASSERT_TRUE(w.listBox(r.k));
        EXPECT_EQ(w.listBox(r.k)->text(), r.caption);
        EXPECT_TRUE(w.listBox(r.k)->isChecked());
        EXPECT_EQ(w.fromPage(r.k)->text(), QString("1"));
        EXPECT_EQ(w.toPage(r.k)->text(), r.last);
    }
    EXPECT_FALSE(w.listBox(5));  // the inactive list has no row

    // Unticking a list disables its page boxes; ticking it again enables them, texts kept.
    tick(w.listBox(3));
    EXPECT_FALSE(w.listBox(3)->isChecked());
    EXPECT_FALSE(w.fromPage(3)->isEnabled());
    EXPECT_FALSE(w.toPage(3)->isEnabled());
    tick(w.listBox(3));
    EXPECT_TRUE(w.fromPage(3)->isEnabled());
    EXPECT_EQ(w.toPage(3)->text(), QString("2"));
}

// One job covers the three cases of a row: L40 is unticked, L41 is cut down to its second page,
// and the empty list is ticked but has nothing to print. That leaves two files, the sheet first
// and then the log of L41.
TEST_F(PrintChoiceWindowTest, PrintsTheSheetAndTheTickedLogsEachAsItsOwnJob)
{
    PrintChoiceWindow w;
    w.show();
    tick(w.listBox(2));
    retype(w.fromPage(3), "2");
    retype(w.toPage(3), "2");
    press(w, "Command1");

    const QStringList pdfs = printed();
    ASSERT_EQ(pdfs.size(), 2);
    const PdfText sheet(pdfs[0]);
    ASSERT_EQ(sheet.pageCount(), 1);
    EXPECT_TRUE(sheet.page(0).contains("V-U-SHF CONTEST"));
    const PdfText log(pdfs[1]);
    ASSERT_EQ(log.pageCount(), 1);
    // The range selects pages but does not renumber them: the single page printed is still page 2
    // of 2, with the 41st QSO on it.
    EXPECT_TRUE(log.page(0).contains("Page 2 of 2"));
    EXPECT_TRUE(log.page(0).contains("EA3Q41"));
    // The empty list is reported, and the closing message still comes.
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].box.text, QString("No hay QSOs en la lista Buida"));
    EXPECT_EQ(messages.shown[1].box.text, QString("Logs enviados a impresora"));
    EXPECT_EQ(messages.shown[1].box.title, QString("Ok"));
    EXPECT_EQ(messages.shown[1].box.icon, MsgIcon::Information);
    // Printing makes each list current in turn, and the last one stays current afterwards, even
    // though it was empty.
    EXPECT_EQ(state().LlistaActual, empty);
    EXPECT_TRUE(w.isVisible());
}

// The name holds an ampersand and tags, which a label could take for markup; they have to show as
// typed.
TEST_F(PrintChoiceWindowTest, TheHeadingShowsTheContestsNameAsItStands)
{
    const QString name = "Prova & <b>VHF</b>";
    f.b.set("DENOMINACIO", name);
    PrintChoiceWindow w;
    w.show();
    EXPECT_TRUE(test::showsAsItStands(w.findChild<QLabel*>("Label3"), name));
}

// Both QSOs are stored with 0 multipliers but have different keys, so a 2 can only come from a
// recount made while printing.
TEST_F(PrintChoiceWindowTest, RecountsAListsMultipliersBeforeItsLog)
{
    const int keyed = f.b.list(List().title("Keyed"));
    f.b.qso(keyed, Qso().call("EA3AA").key("JN01").points(10).multipliers(0));
    f.b.qso(keyed, Qso().call("EA3BB").key("JN02").points(10).multipliers(0));
    PrintChoiceWindow w;
    w.show();
    tick(w.findChild<QCheckBox*>("Check1_1"));
    // The new list gets row 5, so with rows 2 to 4 and the sheet unticked its log is the only job.
    for (int k = 2; k <= 4; ++k)
        tick(w.listBox(k));
    press(w, "Command1");
    EXPECT_EQ(f.b.db().scalar("SELECT [MULTIPLICADORS] FROM [Llistes] WHERE [ID LLISTA] = ?", {keyed}).toInt(), 2);
    const QStringList pdfs = printed();
    ASSERT_EQ(pdfs.size(), 1);
    const auto total = PdfText(pdfs[0]).page(0).find("Total page");
    ASSERT_TRUE(total);
    // Reads the right-hand part of the total line, between 165 and 200 mm: 2 multipliers and 10 +
    // 10 = 20 points.
    EXPECT_EQ(PdfText(pdfs[0]).page(0).textIn(165, 200, total->y1, 0.5), QString("2 20"));
}

TEST_F(PrintChoiceWindowTest, RefusesTheSheetWhileTheHoldersDataAreMissing)
{
    struct Case {
        int idioma;
        QString text;
    };
    const Case cases[] = {
        {0, "No ha introducido estos datos importantes: \r\r- Nombre\r- CP/Población\r\rDebe introducir estos datos "
            "para poder imprimir la hoja resumen"},
        {1, "No ha introduit aquestes dades importants: \r\r- Nom\r- CP/Població\r\rHa d'introduir aquestes dades per "
            "poder imprimir el full resum"},
    };
    // One field is an empty string and the other null; both count as missing.
    f.b.set("NOM", "").set("POBLACIO", QVariant());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idioma);
        state().Idioma = c.idioma;
        messages.shown.clear();
        PrintChoiceWindow w;
        w.show();
        press(w, "Command1");
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].box.text, c.text);
        EXPECT_EQ(messages.shown[0].box.title, QString("!!!!!!!"));
        // The refusal stops the whole job: the logs were still ticked, yet none was printed.
        EXPECT_TRUE(printed().isEmpty());
    }
    // Without the sheet the logs print with no check.
    state().Idioma = 0;
    messages.shown.clear();
    PrintChoiceWindow w;
    w.show();
    tick(w.findChild<QCheckBox*>("Check1_1"));
    press(w, "Command1");
    // Two files for three ticked lists, because the empty one prints nothing.
    EXPECT_EQ(printed().size(), 2);
}

// Template code 10 switches both the sheet and the log to their regional forms. With L41 and the
// empty list unticked, the files are the sheet and the one-page log of L40.
TEST_F(PrintChoiceWindowTest, PrintsTheRegionalDocumentsForTemplateTen)
{
    f.b.code(10);
    PrintChoiceWindow w;
    w.show();
    tick(w.listBox(3));
    tick(w.listBox(4));
    press(w, "Command1");
    const QStringList pdfs = printed();
    ASSERT_EQ(pdfs.size(), 2);
    EXPECT_TRUE(PdfText(pdfs[0]).page(0).contains("Nom / Nombre:"));
    EXPECT_TRUE(PdfText(pdfs[1]).page(0).contains("Pag 1 de 1"));
    EXPECT_TRUE(PdfText(pdfs[1]).page(0).contains("COMARQUES"));
}

TEST_F(PrintChoiceWindowTest, WritesThePageWordInCatalan)
{
    // The language is set before the window is built, as the captions are read without showing it.
    state().Idioma = 1;
    PrintChoiceWindow w;
    EXPECT_EQ(w.listBox(2)->text(), QString("Log de QSO's de L40 (1 pàgina)"));
    EXPECT_EQ(w.listBox(3)->text(), QString("Log de QSO's de L41 (2 pàgines)"));
}

// Esc is "Salir" from any control: the window opened by name goes, nothing printed.
TEST_F(PrintChoiceWindowTest, EscIsSalir)
{
    registerPrinting();
    bool open = false;
    // runDialog does not return until the window closes, so the key press is queued beforehand and
    // runs inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<PrintChoiceWindow*>(QApplication::activeModalWidget());
        open = w != nullptr;
        if (!w)
            return;
        // The focus goes to a text field, to show that Esc still reaches the window from there.
        w->fromPage(2)->setFocus();
        pressKey(w->fromPage(2), Qt::Key_Escape);
        // Still there: closed the hard way, for the test to go on.
        QTimer::singleShot(0, w, [w, &open] {
            if (w->isVisible()) {
                open = false;
                w->done(QDialog::Rejected);
            }
        });
    });
    EXPECT_TRUE(runDialog(PrintChoiceWindow::Name));
    EXPECT_TRUE(open);
    EXPECT_TRUE(printed().isEmpty());
}

// Looks only at the names: after registerPrinting both can be found, and no window is opened.
TEST_F(PrintChoiceWindowTest, OpensFromTheHubsPrintButtonByName)
{
    registerPrinting();
    EXPECT_TRUE(hasDialog("Impresos"));
    EXPECT_TRUE(hasDialog("QueImpre"));
}

}  // namespace
}  // namespace kx
