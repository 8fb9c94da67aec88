/*
 * Drives a real dossier window with simulated clicks and key presses, then checks what it mails,
 * writes and reports. The fixture makes a contest with two active lists and one inactive list
 * current in the shared program state before a test builds its window. Mail, the page's file name
 * and messages pass through replaceable hooks, so a test can answer or record them; hooks swapped
 * inside a test are put back before its final checks. Where a real box or dialog opens, a timer
 * queued before the click answers it, because the click does not return while the modal loop runs.
 */
#include "dossier/DossierWindow.h"
#include "dossier/MailBody.h"

#include "results/Driving.h"
#include "schema/ProgramFolder.h"
#include "shell/MailHandoff.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::List;
using kx::test::Qso;

namespace {

// Notes whether the window's controls were usable while the mail client had the message.
class WatchingHandoff : public RecordingMailHandoff {
public:
    // Must point at the window under test before a message is sent, since send() looks the
    // controls up through it. The refusal test leaves it null because no message should get that
    // far.
    QWidget* window = nullptr;
    // Combined with AND over the named controls and over each send, so a single disabled control
    // turns it false and nothing turns it back.
    bool controlsEnabled = true;
    bool send(const MailMessage& message, QString* error) override
    {
        // The lookup goes by Qt object name and uses the result unchecked, so renaming one of
        // these controls in the window means changing this list too.
        for (const char* name : {"List1", "Command1", "Command2", "Command3", "Command5", "Check1", "Option2"})
            controlsEnabled = controlsEnabled && window->findChild<QWidget*>(name)->isEnabled();
        // The controls are sampled before the base class takes the message, so the flag tells
        // their state at the moment of the hand-off, not after it.
        return RecordingMailHandoff::send(message, error);
    }
};

// Members are built in declaration order: the folder first, then the contest, then its lists. Keep
// that order, because the list ids come from calls on the contest.
class DossierWindowTest : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
    ContestBuilder contest = [] {
        ContestBuilder c;
        // The markup characters let the mail test tell a plain subject from an escaped HTML body.
        c.set("DENOMINACIO", "Prova <&>");
        return c;
    }();
    // Added first, so it is row 0 in the window; the second list is row 1. The ids kept here are
    // compared with the item data and with the current list in the state.
    int first = contest.list(List().title("144 MHz").set("REPETITS", 0).set("NULS", 0).set("MULTIPLICADORS", 0)
                                 .set("PUNTUACIO FINAL", 0));
    int second = contest.list(List().title("432 MHz"));
    // Present only to be left out: three lists exist, but the window must show two.
    int inactive = contest.list(List().title("50 MHz").active(false));
    RecordingMessageSink messages;

    DossierWindowTest()
    {
        contest.qso(first, Qso().call("EA3<&>").locator("JN11AA").qrb(120).dxcc("EA").points(120));
        contest.qso(second, Qso().call("F6CCC").locator("JN12AA").qrb(700).dxcc("F"));
        // Runs before a test body starts, so each window is built with this contest already
        // current.
        state().ConcursActual = contest.contest();
    }

    // Ticks an entry of the list box as the operator does: click it, press Space.
    static void tick(DossierWindow& w, int row)
    {
        // The item's rectangle is in viewport coordinates, hence the click on the viewport and not
        // on the list itself. Show the window first, so that the list has been laid out.
        auto* list = w.findChild<QListWidget*>("List1");
        const QRect r = list->visualItemRect(list->item(row));
        test::clickAt(list->viewport(), r.center());
        test::pressKey(list, Qt::Key_Space, Qt::NoModifier, " ");
    }
};

TEST_F(DossierWindowTest, ListsTheActiveListsWithTheDesignedTicks)
{
    DossierWindow w;
    w.show();
    auto* list = w.findChild<QListWidget*>("List1");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "144 MHz");
    // Each row carries its list's id as user data, which ties a row to a list independently of its
    // title.
    EXPECT_EQ(list->item(1)->data(Qt::UserRole).toInt(), second);
    EXPECT_EQ(list->currentRow(), -1);
    // Of Check1 to Check9, only Check3 starts unticked: n = 3 expects false, the other eight
    // expect true.
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(w.findChild<QCheckBox*>(QStringLiteral("Check%1").arg(n))->isChecked(), n != 3);
    }
    EXPECT_TRUE(w.findChild<QRadioButton*>("Option1")->isChecked());
}

// By keyboard alone: Tab reaches every button, and Esc leaves as "Salir"
// does, from the list and from a button.
TEST_F(DossierWindowTest, TabReachesEveryButtonAndEscLeaves)
{
    for (const char* from : {"List1", "Command5"}) {
        SCOPED_TRACE(from);
        // The guarded pointer turns null when the window is destroyed, which is how the test sees
        // that Esc really closed it.
        QPointer<DossierWindow> w = new DossierWindow;  // it goes when closed
        test::showActive(w);
        auto* list = w->findChild<QListWidget*>("List1");
        EXPECT_EQ(test::buttonsTabMisses(w, list), QStringList());
        w->findChild<QWidget*>(from)->setFocus(Qt::TabFocusReason);
        test::pressFocused(Qt::Key_Escape);
        QApplication::processEvents();
        // Deferred deletions are not delivered by processEvents() when no event loop is running,
        // so they are flushed by hand; without this the pointer could still be set.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
        // Does nothing after a successful close, as the pointer is null; it frees the window if
        // Esc failed to.
        delete w;
    }
}

TEST_F(DossierWindowTest, MailWithoutAListIsRefused)
{
    WatchingHandoff mail;
    DossierWindow w;
    w.show();
    test::clickAt(w.findChild<QPushButton*>("Command2"));
    EXPECT_TRUE(mail.sent.isEmpty());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].box.text, "No ha seleccionado ninguna lista");
    EXPECT_TRUE(messages.shown[0].beeped);
}

TEST_F(DossierWindowTest, MailsTheTickedListsWithControlsDisabledMeanwhile)
{
    WatchingHandoff mail;
    DossierWindow w;
    mail.window = &w;
    w.show();
    // Row 1 is the 432 MHz list, so the body must name that one and leave out 144 MHz.
    tick(w, 1);
    test::clickAt(w.findChild<QRadioButton*>("Option2"));
    test::clickAt(w.findChild<QPushButton*>("Command2"));
    ASSERT_EQ(mail.sent.size(), 1);
    EXPECT_FALSE(mail.controlsEnabled);
    // The controls must come back once the hand-off returns.
    EXPECT_TRUE(w.findChild<QWidget*>("Command2")->isEnabled());
    const MailMessage& m = mail.sent[0];
    // The subject keeps the name's characters as typed, while the body below must turn <&> into
    // &lt;&amp;&gt;.
    EXPECT_EQ(m.subject, "Resumen Prova <&>");
    EXPECT_TRUE(m.html);
    EXPECT_TRUE(m.to.isEmpty());
    EXPECT_TRUE(m.body.startsWith("<html><head>"));
    EXPECT_TRUE(m.body.contains("Prova &lt;&amp;&gt;<br>"));
    EXPECT_TRUE(m.body.contains("432 MHz<br>"));
    EXPECT_FALSE(m.body.contains("144 MHz"));
    EXPECT_FALSE(m.body.contains('\n'));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(DossierWindowTest, AFailedHandOffIsReportedAndTheWindowStaysUsable)
{
    WatchingHandoff mail;
    // Makes the hand-off report failure; the error text set next must reach the operator inside
    // the window's message.
    mail.answer = false;
    mail.error = "xdg-email missing";
    DossierWindow w;
    mail.window = &w;
    w.show();
    tick(w, 0);
    test::clickAt(w.findChild<QPushButton*>("Command2"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].box.text.startsWith("No se ha enviado el e-mail"));
    EXPECT_TRUE(messages.shown[0].box.text.contains("xdg-email missing"));
    EXPECT_TRUE(w.findChild<QWidget*>("Command2")->isEnabled());
}

TEST_F(DossierWindowTest, WritesOnePagePerTickedListWithItsPictures)
{
    QTemporaryDir out;
    QStringList titles;
    // Setting an asker returns the one before it, kept for restoring. The lambda holds references
    // to locals of this test, so it must not stay installed after they are gone.
    const dossier::PageAsker before = dossier::setPageAsker([&](QWidget*, const QString& title, const QString&) {
        titles << title;
        // The title is added before the count is tested, so the first question gets an empty name,
        // meaning cancelled, and the second gets a path.
        return titles.size() == 1 ? QString() : out.filePath("Pagina.HTM");
    });
    QFile fondo(ProgramFolder::file("fondo.jpg"));
    ASSERT_TRUE(fondo.open(QIODevice::WriteOnly));
    fondo.write("jpeg");
    fondo.close();
    for (const char* name : {"EUROPA.gif", "SPAIN.GIF"})
        QFile::copy(QStringLiteral(":/kx/shipped/") + name, folder.file(name));
    {
        DossierWindow w;
        w.show();
        tick(w, 0);
        tick(w, 1);
        test::clickAt(w.findChild<QPushButton*>("Command3"));
        EXPECT_EQ(titles, (QStringList{QString::fromUtf8("Guardar página de 144 MHz como..."),
                                       QString::fromUtf8("Guardar página de 432 MHz como...")}));
        // A cancelled list does not stop the run: the first message tells of the skipped 144 MHz
        // page, the second of the page made for 432 MHz.
        ASSERT_EQ(messages.shown.size(), 2);
        EXPECT_EQ(messages.shown[0].box.text, QString::fromUtf8("No se generará página Web para 144 MHz"));
        EXPECT_TRUE(messages.shown[0].beeped);
        EXPECT_EQ(messages.shown[1].box.title, QString::fromUtf8("Página Web creada"));
        // The answer was Pagina.HTM, but the page is written and reported in lower case.
        EXPECT_TRUE(messages.shown[1].box.text.contains(out.filePath("pagina.htm")));
        // The last list processed is left as the current one.
        EXPECT_EQ(state().LlistaActual, second);
        w.close();
    }
    dossier::setPageAsker(before);
    EXPECT_TRUE(state().ModeVista.isEmpty());
    QFile page(out.filePath("pagina.htm"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray html = page.readAll();
    EXPECT_TRUE(html.contains("<td width=20%>F6CCC</td>"));
    // Picture names come from the page's base name plus a number: pagina.htm gives pagina1.jpg and
    // pagina2.jpg.
    EXPECT_TRUE(html.contains("<img src=pagina1.jpg"));
    EXPECT_TRUE(html.contains("<img src=pagina2.jpg"));
    for (const char* picture : {"pagina1.jpg", "pagina2.jpg", "fondo.jpg"}) {
        SCOPED_TRACE(picture);
        EXPECT_GT(QFileInfo(out.filePath(picture)).size(), 0);
    }
    // Neither of these pictures may be left in the program folder after the run.
    EXPECT_FALSE(ProgramFolder::exists("KXMapa.JPG"));
    EXPECT_FALSE(ProgramFolder::exists("KXGraf.JPG"));
}

// The user's own files beside a page, named as the page's pictures and
// background, are replaced only after the same question as the page: a No
// leaves every one of them, and the page, as they were.
TEST_F(DossierWindowTest, FilesBesideThePageAreReplacedOnlyAfterAsking)
{
    for (const char* name : {"EUROPA.gif", "SPAIN.GIF"})
        QFile::copy(QStringLiteral(":/kx/shipped/") + name, folder.file(name));
    QFile fondo(ProgramFolder::file("fondo.jpg"));
    ASSERT_TRUE(fondo.open(QIODevice::WriteOnly));
    fondo.write("jpeg");
    fondo.close();
    const QStringList mine = {"pagina1.jpg", "pagina2.jpg", "fondo.jpg"};
    struct Case {
        QMessageBox::StandardButton answer;
        bool replaced;
    };
    for (const Case& c : {Case{QMessageBox::No, false}, Case{QMessageBox::Yes, true}}) {
        SCOPED_TRACE(c.replaced);
        QTemporaryDir out;
        for (const QString& name : mine) {
            QFile f(out.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("the user's own");
        }
        const dossier::PageAsker before =
            dossier::setPageAsker([&](QWidget*, const QString&, const QString&) { return out.filePath("pagina.htm"); });
        // With no sink installed, messages appear as real boxes, which the timer below has to
        // answer.
        MessageSink* sink = setMessageSink(nullptr);
        QStringList asked, told;
        // Held in a named std::function so it can queue itself again. It polls every 20 ms until a
        // box is up.
        std::function<void()> answer = [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                QTimer::singleShot(20, answer);
                return;
            }
            // A Yes button marks a question; a box without one is the closing notice, which ends
            // the chain. The text is read before the click, since the click closes the box.
            if (box->button(QMessageBox::Yes)) {
                asked << box->text();
                box->button(c.answer)->click();
            } else {
                told << box->windowTitle();
                box->button(QMessageBox::Ok)->click();
                return;
            }
            QTimer::singleShot(0, answer);
        };
        {
            DossierWindow w;
            w.show();
            tick(w, 1);
            QTimer::singleShot(0, answer);
            test::clickAt(w.findChild<QPushButton*>("Command3"));
            w.close();
        }
        setMessageSink(sink);
        dossier::setPageAsker(before);
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_EQ(asked.first(), "Ya existe " + out.filePath("pagina1.jpg") + QString::fromUtf8(". ¿Desea reemplazarlo?"));
        // The first No ends the run after one question. With Yes, each of the three existing files
        // is asked about; the page itself does not exist yet and adds none.
        EXPECT_EQ(asked.size(), c.replaced ? 3 : 1);
        EXPECT_EQ(told, QStringList{c.replaced ? QString::fromUtf8("Página Web creada") : QString("!!!!!!!")});
        for (const QString& name : mine) {
            SCOPED_TRACE(name.toStdString());
            // The user's text is 14 bytes long, so a size of 14 means the file was left alone.
            EXPECT_EQ(QFileInfo(out.filePath(name)).size() != 14, c.replaced);
        }
        EXPECT_EQ(QFile::exists(out.filePath("pagina.htm")), c.replaced);
    }
}

// A link to nothing at the page's name gets the question the dialog gives an
// existing page, and the page never goes through it.
TEST_F(DossierWindowTest, ALinkAtThePagesNameIsAskedAboutAndNeverWrittenThrough)
{
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::Yes);
        QTemporaryDir out, elsewhere;
        const QString page = out.filePath("pagina.htm");
        // The target is never created, so a check that follows the link would find nothing at the
        // page's name.
        ASSERT_TRUE(QFile::link(elsewhere.filePath("victim.htm"), page));
        const dossier::PageAsker before =
            dossier::setPageAsker([&](QWidget*, const QString&, const QString&) { return page; });
        MessageSink* sink = setMessageSink(nullptr);
        QStringList asked;
        std::function<void()> respond = [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                QTimer::singleShot(20, respond);
                return;
            }
            const bool question = box->button(QMessageBox::Yes);
            if (question)
                asked << box->text();
            box->button(question ? answer : QMessageBox::Ok)->click();
            // After Yes a notice still has to be dismissed, so the responder runs again. After No
            // nothing more is expected, and it stops.
            if (question && answer == QMessageBox::Yes)
                QTimer::singleShot(0, respond);
        };
        {
            DossierWindow w;
            w.show();
            tick(w, 1);
            for (const char* picture : {"Check5", "Check7"}) {
                auto* box = w.findChild<QCheckBox*>(picture);
                // A click toggles, so only a ticked box is clicked; the point 6 pixels from the
                // left edge aims at the box's indicator. With these two off, the only question
                // expected is the one about the page.
                if (box->isChecked())
                    test::clickAt(box, QPoint(6, box->height() / 2));
            }
            QTimer::singleShot(0, respond);
            test::clickAt(w.findChild<QPushButton*>("Command3"));
            w.close();
        }
        setMessageSink(sink);
        dossier::setPageAsker(before);
        EXPECT_EQ(asked, QStringList{"Ya existe " + page + QString::fromUtf8(". ¿Desea reemplazarlo?")});
        // Nothing may appear where the link points. After No the link itself remains; after Yes a
        // regular file stands in its place.
        EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
        EXPECT_EQ(QFileInfo(page).isSymLink(), answer == QMessageBox::No);
        EXPECT_EQ(QFileInfo(page).isFile(), answer == QMessageBox::Yes);
    }
}

TEST_F(DossierWindowTest, TheHeadingShowsTheContestsNameAsItStands)
{
    const QString name = "Prova & <b>VHF</b>";
    // Changed before the window is built. A label could take & as a shortcut mark and <b> as
    // formatting, so both must show literally.
    contest.set("DENOMINACIO", name);
    DossierWindow w;
    w.show();
    EXPECT_TRUE(test::showsAsItStands(w.findChild<QLabel*>("Label1"), name));
}

TEST_F(DossierWindowTest, TheSaveDialogSpeaksTheInterfaceLanguageAndABareNameGetsTheExtension)
{
    struct Case {
        int idioma;
        QString typed, filter;
    };
    const Case cases[] = {{0, "resumen", "Fichero HTML (*.htm)"}, {1, "resum", "Fitxer HTML (*.htm)"}};
    // The bare names typed below are expected to land in this folder.
    QDir().mkpath(ProgramFolder::file("Web"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idioma);
        // Set before the window is built, so that it starts in the language of the case: 0 expects
        // Spanish wording, 1 Catalan.
        state().Idioma = c.idioma;
        // The recorder lives as long as the fixture, so the previous case's message is dropped to
        // keep the count at one.
        messages.shown.clear();
        DossierWindow w;
        w.show();
        tick(w, 1);
        for (const char* picture : {"Check5", "Check7"}) {
            auto* box = w.findChild<QCheckBox*>(picture);
            if (box->isChecked())
                test::clickAt(box, QPoint(6, box->height() / 2));
        }
        QStringList filters;
        std::function<void()> answer = [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                QTimer::singleShot(20, answer);
                return;
            }
            filters = dialog->nameFilters();
            // This is the object name of the name field in Qt's own file dialog; a native dialog
            // would have no such child.
            auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_TRUE(edit);
            test::typeText(edit, c.typed);
            test::pressKey(edit, Qt::Key_Return);
        };
        QTimer::singleShot(0, answer);
        test::clickAt(w.findChild<QPushButton*>("Command3"));
        EXPECT_EQ(filters, QStringList{c.filter});
        // Typing resumen must give Web/resumen.htm, so the extension is added to a name that lacks
        // one.
        EXPECT_TRUE(QFile::exists(ProgramFolder::file("Web/" + c.typed + ".htm")));
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].box.text.contains(c.typed + ".htm.")) << messages.shown[0].box.text.toStdString();
        w.close();
    }
    // The language is shared program state, so it is put back for whatever runs next.
    state().Idioma = 0;
}

}  // namespace
