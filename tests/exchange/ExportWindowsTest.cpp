/*
 * Drives the export windows as an operator would, with mouse and key events sent to their widgets,
 * and checks the files on disk, the message boxes and the mails that come out. The fixture sets up
 * the current contest and the Export folder and records messages and mails; a test then opens a
 * dialog or window, gives a file name and clicks Command3. The hub and chooser tests start higher
 * up and meet modal windows, so their answers are queued on a zero timer before the action that
 * blocks. Language, format, remembered folder and transfer writer outlive a test, so they are
 * reset in the fixture's constructor or at a test's end.
 */
#include "exchange/CabrilloWindow.h"
#include "exchange/EdiReader.h"
#include "exchange/ExportWindows.h"
#include "exchange/TextExportWindow.h"
#include "exchange/TransferWindows.h"
#include "results/ContestHub.h"
#include "results/Driving.h"
#include "schema/ProgramFolder.h"
#include "shell/MailHandoff.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/Translation.h"

#include "ExchangeFixture.h"
#include "support/Controls.h"
#include "support/Waiting.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QTreeView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QToolBar>

#include <functional>

namespace kx {
namespace {

using kx::test::settle;

using test::child;
using test::FixtureContest;

// A press and release of the left button at a point of the widget.
void clickAt(QWidget* w, const QPointF& at)
{
    // Qt's second button argument names the buttons still held after the event, so the press
    // carries the left button and the release below carries none.
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
    settle();
}

// A click at the widget's centre.
void click(QWidget* w)
{
    // In a helper, ASSERT returns from the helper alone: the failure is recorded, but the calling
    // test goes on to its next line.
    ASSERT_NE(w, nullptr);
    // Tick boxes and option buttons answer only over their mark and caption.
    const bool mark = qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w);
    // Eight pixels in from the left lies on the mark. The centre of a tick box stretched by its
    // layout may lie past its caption, where the click would do nothing. With a size of 200 by 20,
    // a tick box is clicked at (8, 10) and a push button at (100, 10).
    clickAt(w, mark ? QPointF(8, w->height() / 2.0) : QRectF(w->rect()).center());
}

// Delivers to w itself, focused or not, and does not settle, so callers do that when they need the
// effects. A line edit inserts the event's text, not its key code, so typed characters must pass
// both.
void key(QWidget* w, int k, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent down(QEvent::KeyPress, k, mods, text);
    QKeyEvent up(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(w, &down);
    QApplication::sendEvent(w, &up);
}

// Selects the box's text with Ctrl+A, deletes it and types the new text key by key.
void type(QLineEdit* edit, const QString& text)
{
    ASSERT_NE(edit, nullptr);
    // The box takes the real focus, so a later move to another widget counts as leaving it. The
    // transfer name gets its prefix at that moment.
    edit->setFocus();
    key(edit, Qt::Key_A, {}, Qt::ControlModifier);
    // With an empty new text no further key follows, so the box stays cleared; the empty-name
    // cases depend on this.
    key(edit, Qt::Key_Delete);
    for (const QChar c : text)
        key(edit, c.toUpper().unicode(), QString(c));  // Qt's key codes of ASCII are its upper-case code points
    settle();
}

// Flattens the recorded boxes to "title | text" in the order shown, so one comparison checks the
// number, the order and the wording of the messages together.
QStringList texts(const RecordingMessageSink& sink)
{
    QStringList out;
    for (const auto& s : sink.shown)
        out << s.box.title + " | " + s.box.text;
    return out;
}

// Common ground of the export tests: a contest made current, Spanish captions, an existing Export
// folder, and recorders from which a test reads back the messages and mails. Members are built
// before the constructor's body runs, so the contest is there when the state takes its number.
class ExportWindowsTest : public ::testing::Test {
protected:
    ExportWindowsTest()
    {
        // 0 gives the Spanish texts and 1 the Catalan ones. The state is shared by the whole
        // process, so these fields are set again for each test.
        state().Idioma = 0;
        state().GravarRetols = true;
        state().ConcursActual = f.b.contest();
        state().FitxersGenerats.clear();
        // Windows open their tree on the folder last chosen in another one. Forgetting it here
        // makes a test's first tree open on Export, not on a folder left by the test before.
        FolderChooser::remember({});
        exportFolder = ProgramFolder::file("Export");
        // mkpath also creates missing parents and does not fail when the folder is already there.
        QDir().mkpath(exportFolder);
    }
    // Runs before the members are destroyed, so work still pending from a test's windows is done
    // while the contest and the recorders exist.
    ~ExportWindowsTest() override { settle(); }

    // An export dialog for a format, as the chooser opens it.
    std::unique_ptr<ExportDialog> dialog(const QString& format)
    {
        // The dialog takes no argument for its format but goes by the shared state, so this must
        // be set before it is built.
        state().FormatExport = format;
        auto d = std::make_unique<ExportDialog>();
        // Shown with show() and not exec(), so control comes back here and the test can work the
        // dialog step by step.
        d->show();
        settle();
        return d;
    }

    FixtureContest f;
    // A test reads the boxes from shown and puts its replies to questions into answers beforehand.
    RecordingMessageSink messages;
    RecordingMailHandoff mail;
    QString exportFolder;
};

// One typed name yields a file for each active list: vuhf becomes vuhf-EA3XYZ144.edi,
// vuhf-EA3XYZ432CW.edi and vuhf-EA3XYZ1296.edi.
TEST_F(ExportWindowsTest, EdiDialogWritesIntoTheExportFolderAndMailsTheFiles)
{
    auto d = dialog("EDI");
    EXPECT_EQ(d->windowTitle(), "Exportar a EDI");
    EXPECT_TRUE(child<QCheckBox>(d.get(), "Check1")->isHidden());
    EXPECT_TRUE(child<QWidget>(d.get(), "Picture1")->isHidden());
    // Both sides go through absoluteFilePath, so two spellings of the same folder compare equal.
    EXPECT_EQ(QFileInfo(d->folders()->folder()).absoluteFilePath(), QFileInfo(exportFolder).absoluteFilePath());
    EXPECT_TRUE(child<QLabel>(d.get(), "Label1")->text().endsWith(
        QString::fromUtf8(" EDI y escriba el nombre del archivo con la exportación.")));
    type(child<QLineEdit>(d.get(), "Text1"), "vuhf");
    // Ticks the sending by mail, which the checks on mail.sent below depend on.
    click(child<QCheckBox>(d.get(), "Check2"));
    click(child<QPushButton>(d.get(), "Command3"));

    // The order counts, because the attachments and FitxersGenerats are compared as a whole. It is
    // the order of the lists; sorted by name, 1296 would come before 144.
    const QStringList files = {QDir(exportFolder).filePath("vuhf-EA3XYZ144.edi"),
                               QDir(exportFolder).filePath("vuhf-EA3XYZ432CW.edi"),
                               QDir(exportFolder).filePath("vuhf-EA3XYZ1296.edi")};
    // The file name has the bare EA3XYZ, while the header's PCall must keep the full call with its
    // /P.
    for (const QString& file : files)
        EXPECT_EQ(readEdiFile(file).value("PCall"), "EA3XYZ/P");
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().box.title, "Ok");
    EXPECT_TRUE(messages.shown.first().box.text.startsWith("Se han generado los siguientes ficheros EDI:"));
    ASSERT_EQ(mail.sent.size(), 1);
    EXPECT_EQ(mail.sent.first().attachments, files);
    EXPECT_FALSE(mail.sent.first().html);
    EXPECT_EQ(mail.sent.first().subject, "Logs Concurso de Prueba V-UHF");
    EXPECT_EQ(state().FitxersGenerats, files.join(';'));
}

// Waits until the folder tree shows `folder` as the operator sees it:
// selected, open, its parents open and its row in view.
::testing::AssertionResult treeShows(FolderChooser* chooser, const QString& folder)
{
    QTreeView* tree = chooser->tree();
    const auto* model = qobject_cast<const QFileSystemModel*>(tree->model());
    const QString want = QFileInfo(folder).absoluteFilePath();
    QString seen;
    QString missing;
    QElapsedTimer waited;
    waited.start();
    // QFileSystemModel reads folders in the background, so rows arrive and shift after the tree is
    // up. The loop looks again until all conditions hold in the same round, and after 5000 ms
    // reports what the last round lacked.
    while (waited.elapsed() < 5000) {
        settle();
        const QModelIndex i = tree->currentIndex();
        // Without a current row the index is invalid and seen is empty, which cannot equal the
        // wanted path, so the loop goes round again.
        seen = i.isValid() ? model->filePath(i) : QString();
        // Climbs from the row to the top level, where parent() turns invalid. One closed folder on
        // the way is enough to make this false, since it would hide the row.
        bool parentsOpen = true;
        for (QModelIndex p = i.parent(); p.isValid(); p = p.parent())
            parentsOpen = parentsOpen && tree->isExpanded(p);
        // Emptied in each round, so a failure names just the conditions still unmet at the end.
        missing.clear();
        if (!tree->selectionModel()->isSelected(i))
            missing += QStringLiteral(" selected");
        if (!tree->isExpanded(i))
            missing += QStringLiteral(" open");
        if (!parentsOpen)
            missing += QStringLiteral(" parents-open");
        if (!tree->viewport()->rect().intersects(tree->visualRect(i)))
            missing += QStringLiteral(" in-view");
        // The chooser's own answer is checked besides the tree, so a highlighted row that folder()
        // does not report counts as a failure.
        if (chooser->folder() != want)
            missing += QStringLiteral(" chosen");
        if (seen == want && missing.isEmpty())
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the tree shows " << seen.toStdString() << ", not " << want.toStdString()
                                         << " (not:" << missing.toStdString() << ")";
}

TEST_F(ExportWindowsTest, FolderTreesOpenOnTheExportFolderAndKeepTheLastChosen)
{
    const QString chosen = QDir(exportFolder).filePath("concursos");
    QDir().mkpath(chosen);
    // A crowded folder above: rows read and sorted after the tree first
    // showed the folder must not push it out of view.
    for (int i = 0; i < 300; ++i)
        QDir().mkpath(QDir(exportFolder).filePath(QStringLiteral("../A%1").arg(i, 3, 10, QChar(u'0'))));
    {
        // Each block destroys its window before the next one opens, so the choice can reach the
        // next tree only through what FolderChooser remembers.
        auto d = dialog("EDI");
        // Stops the test on failure, because the click below needs the Export folder open and the
        // rows in their places.
        ASSERT_TRUE(treeShows(d->folders(), exportFolder));
        const auto* model = qobject_cast<const QFileSystemModel*>(d->folders()->tree()->model());
        QTreeView* tree = d->folders()->tree();
        // visualRect is in viewport coordinates, and the viewport is the widget of an item view
        // that takes the mouse, so the click is sent there and not to the tree.
        clickAt(tree->viewport(), QRectF(tree->visualRect(model->index(chosen))).center());
        EXPECT_EQ(d->folders()->folder(), chosen);
        type(child<QLineEdit>(d.get(), "Text1"), "vuhf");
        click(child<QPushButton>(d.get(), "Command3"));
        EXPECT_TRUE(QFileInfo::exists(QDir(chosen).filePath("vuhf-EA3XYZ144.edi")));
    }
    {
        auto d = dialog("ADIF");
        EXPECT_TRUE(treeShows(d->folders(), chosen));
    }
    {
        CabrilloWindow w;
        w.show();
        EXPECT_TRUE(treeShows(w.folders(), chosen));
    }
    // A folder that went away gives the Export folder back.
    QDir(chosen).removeRecursively();
    // Built after the folder is removed: the remembered path still names it, and the window has to
    // notice that it no longer exists.
    CabrilloWindow w;
    w.show();
    EXPECT_TRUE(treeShows(w.folders(), exportFolder));
}

// One dialog serves all the cases, as a refused name leaves it open for another try. The last
// check makes sure that none of the refusals left a file behind.
TEST_F(ExportWindowsTest, NameChecks)
{
    auto d = dialog("EDI");
    // A dot is refused at the end of the name ("log.") as well as inside it ("a.b"); the empty
    // name has a message of its own.
    const struct {
        const char* name;
        const char* message;
    } cases[] = {{"", "!!!!!!! | Introduzca el nombre de archivo"},
                 {"log.", "Error | El nombre de archivo no puede contener puntos"},
                 {"a.b", "Error | El nombre de archivo no puede contener puntos"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder keeps adding up, so it is emptied for each case to compare against a single
        // message.
        messages.shown.clear();
        type(child<QLineEdit>(d.get(), "Text1"), c.name);
        click(child<QPushButton>(d.get(), "Command3"));
        EXPECT_EQ(texts(messages), QStringList{c.message});
        EXPECT_TRUE(messages.shown.first().beeped);
    }
    EXPECT_TRUE(QDir(exportFolder).entryList(QDir::Files).isEmpty());
}

TEST_F(ExportWindowsTest, AnsweringNoKeepsTheFileAndEndsTheExport)
{
    // The second of the three files to be written. The export goes 144, 432 CW, 1296, so a refusal
    // here leaves the first file written and the third never started.
    writeLines(QDir(exportFolder).filePath("x-EA3XYZ432CW.edi"), {"mine"});
    auto d = dialog("EDI");
    type(child<QLineEdit>(d.get(), "Text1"), "x");
    messages.answers = {MsgAnswer::No};
    click(child<QCheckBox>(d.get(), "Check2"));
    click(child<QPushButton>(d.get(), "Command3"));
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown.at(0).box.buttons, MsgButtons::YesNo);
    // No is the default button, so a hasty Enter keeps the operator's file.
    EXPECT_EQ(messages.shown.at(0).box.defaultButton, MsgAnswer::No);
    EXPECT_TRUE(messages.shown.at(0).beeped);
    EXPECT_TRUE(messages.shown.at(0).box.text.endsWith("x-EA3XYZ432CW.edi ya existe, desea sobreescrir ?"));
    EXPECT_EQ(texts(messages).at(1), QString::fromUtf8("!!!!!!!!! | No se ha hecho la exportación"));
    // The line given to writeLines comes back with its CR LF ending and nothing else, so the file
    // was neither emptied nor appended to before the question.
    EXPECT_EQ(test::readBytes(QDir(exportFolder).filePath("x-EA3XYZ432CW.edi")), "mine\r\n");
    EXPECT_FALSE(QFile::exists(QDir(exportFolder).filePath("x-EA3XYZ1296.edi")));
    // The mail carries what was written before the refusal.
    ASSERT_EQ(mail.sent.size(), 1);
    EXPECT_EQ(mail.sent.first().attachments, QStringList{QDir(exportFolder).filePath("x-EA3XYZ144.edi")});
}

// The transfer database asks under titles of its own; the log files under theirs.
TEST_F(ExportWindowsTest, OverwriteQuestionInEachFormatsWords)
{
    // Puts the transfer writer in place. Without one the KESTRELOG export ends in a notice that it
    // is not available, and the overwrite question would not be reached.
    registerTransferWindows();
    const struct {
        const char* format;
        int idioma;
        const char* existing;
        const char* question;  // title | the text after the file's name
        const char* refusal;
    } cases[] = {
        {"KESTRELOG", 0, "KXx.Mdb", "??????? | ya existe, desea sobreescrir ?",
         "No hay exportación | No se ha hecho la exportación"},
        {"KESTRELOG", 1, "KXx.Mdb", "??????? | ja existeix, vol sobreescriure'l ?",
         "No hay exportación | No s'ha fet l'exportació"},
        {"EDI", 0, "KXx-EA3XYZ144.edi", "¿Sobreescribir? | ya existe, desea sobreescrir ?",
         "!!!!!!!!! | No se ha hecho la exportación"},
        {"EDI", 1, "KXx-EA3XYZ144.edi", "Sobreescriure? | ja existeix, vol sobreescrire'l ?",
         "!!!!!!!!! | No s'ha fet l'exportació"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + (c.idioma ? " ca" : " es"));
        const QString existing = QDir(exportFolder).filePath(c.existing);
        writeLines(existing, {"mine"});
        // Set before the dialog is opened, so the whole case runs in one language.
        state().Idioma = c.idioma;
        messages.shown.clear();
        messages.answers = {MsgAnswer::No};
        auto d = dialog(c.format);
        // The name already begins with KX, so the transfer format adds no prefix and meets the
        // KXx.Mdb prepared above.
        type(child<QLineEdit>(d.get(), "Text1"), "KXx");
        click(child<QPushButton>(d.get(), "Command3"));
        ASSERT_EQ(messages.shown.size(), 2) << texts(messages).join('\n').toStdString();
        const QString question = QString::fromUtf8(c.question);
        EXPECT_EQ(messages.shown.at(0).box.title, question.section(" | ", 0, 0));
        EXPECT_EQ(messages.shown.at(0).box.text,
                  QDir::toNativeSeparators(existing) + ' ' + question.section(" | ", 1));
        EXPECT_EQ(texts(messages).at(1), QString::fromUtf8(c.refusal));
        EXPECT_EQ(test::readBytes(existing), "mine\r\n");
        QFile::remove(existing);
    }
    // Takes the writer out again: it would otherwise stay for later tests, one of which expects
    // the notice shown when there is none.
    setTransferWriter({});
}

// Check1 decides between one file for the whole contest, all.adi, and one per list, such as
// band-EA3XYZ144.adi. Option4, the initial choice, gives ADIF 2.2; Option3 gives 1.1 without the
// OWN_GRIDSQ field.
TEST_F(ExportWindowsTest, AdifDialogChoosesTheFileSetAndFieldSet)
{
    auto d = dialog("ADIF");
    EXPECT_EQ(d->windowTitle(), "Exportar a ADIF");
    EXPECT_FALSE(child<QCheckBox>(d.get(), "Check1")->isHidden());
    EXPECT_TRUE(child<QRadioButton>(d.get(), "Option4")->isChecked());
    type(child<QLineEdit>(d.get(), "Text1"), "all");
    click(child<QPushButton>(d.get(), "Command3"));
    EXPECT_EQ(texts(messages), QStringList{"Ok | Se ha generado el fichero all.adi"});
    EXPECT_TRUE(test::readBytes(QDir(exportFolder).filePath("all.adi")).contains("<ADIF_VER:3>2.2\r\n"));

    // The second export uses the same dialog, which stays open after a successful one, so the
    // first message is cleared away.
    messages.shown.clear();
    click(child<QCheckBox>(d.get(), "Check1"));
    click(child<QRadioButton>(d.get(), "Option3"));
    type(child<QLineEdit>(d.get(), "Text1"), "band");
    click(child<QPushButton>(d.get(), "Command3"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().box.text,
              "Se han generado los ficheros: \n\nband-EA3XYZ144.adi\nband-EA3XYZ432CW.adi\nband-EA3XYZ1296.adi\n");
    const QByteArray plain = test::readBytes(QDir(exportFolder).filePath("band-EA3XYZ144.adi"));
    EXPECT_TRUE(plain.contains("<ADIF_VER:3>1.1\r\n"));
    EXPECT_FALSE(plain.contains("OWN_GRIDSQ"));
}

// The real message box that the next step shows: its text, answered with OK.
QString nextBoxText(const std::function<void()>& step)
{
    // With the recorder taken out, the program shows its own QMessageBox. The former sink is kept
    // and put back once the step is over.
    MessageSink* before = setMessageSink(nullptr);
    QString text;
    // The box blocks step() in an event loop of its own, so the reply has to be queued first; the
    // timer fires when that loop starts to run.
    QTimer::singleShot(0, [&text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // With no message box on top the text stays empty, and the caller's comparison reports it.
        if (!box)
            return;
        // Read before the click, since OK ends the box and its text may go with it.
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    step();
    setMessageSink(before);
    settle();
    return text;
}

// Checks the text on the real box and not the recorded one, with both file sets. The names must
// appear as typed, including the capital in Band.
TEST_F(ExportWindowsTest, AdifMessageNamesTheFilesAsWritten)
{
    state().Idioma = 1;
    struct Case {
        const char* name;
        bool perList;
        const char* message;
        const char* file;
    };
    const Case cases[] = {
        {"capsetmana", false, "S'ha generat el fitxer capsetmana.adi", "capsetmana.adi"},
        {"Band", true, "S'han generat els fitxers: \n\nBand-EA3XYZ144.adi\nBand-EA3XYZ432CW.adi\nBand-EA3XYZ1296.adi\n",
         "Band-EA3XYZ144.adi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = dialog("ADIF");
        if (c.perList)
            click(child<QCheckBox>(d.get(), "Check1"));
        type(child<QLineEdit>(d.get(), "Text1"), QString::fromLatin1(c.name));
        const QString shown = nextBoxText([&d] { click(child<QPushButton>(d.get(), "Command3")); });
        EXPECT_EQ(shown, QString::fromLatin1(c.message));
        // Compares against the directory's own listing, which is exact about case. A check by
        // exists() would also pass for "band" on a file system that ignores case.
        EXPECT_TRUE(QDir(exportFolder).entryList(QDir::Files).contains(QString::fromLatin1(c.file)));
    }
}

TEST_F(ExportWindowsTest, ContestWithoutActiveLists)
{
    // The lists stay in the table and are just marked inactive, so the contest has lists but none
    // to export.
    f.b.db().exec("UPDATE Llistes SET ACTIVA = 0");
    auto edi = dialog("EDI");
    type(child<QLineEdit>(edi.get(), "Text1"), "none");
    click(child<QPushButton>(edi.get(), "Command3"));
    EXPECT_EQ(texts(messages), QStringList{"!!!!!!!!! | No hay ninguna lista para exportar"});
    // Ends the EDI dialog before dialog("ADIF") changes the format in the shared state.
    edi.reset();

    // ADIF goes on to its writer, which writes the header alone.
    messages.shown.clear();
    auto adif = dialog("ADIF");
    type(child<QLineEdit>(adif.get(), "Text1"), "none");
    click(child<QPushButton>(adif.get(), "Command3"));
    EXPECT_EQ(texts(messages), QStringList{"Ok | Se ha generado el fichero none.adi"});
    EXPECT_TRUE(test::readBytes(QDir(exportFolder).filePath("none.adi")).endsWith("<EOH>\r\n"));
}

TEST_F(ExportWindowsTest, TransferNameGetsItsPrefixAndWaitsForItsWriter)
{
    auto d = dialog("KESTRELOG");
    EXPECT_EQ(d->windowTitle(), "Exportar a Kestrelog");
    auto* name = child<QLineEdit>(d.get(), "Text1");
    // The prefix is added when the name lacks it: abc becomes KXabc, while kxabc and Kxabc stay as
    // typed. An empty box becomes KX alone.
    const struct {
        const char* typed;
        const char* name;
    } cases[] = {{"abc", "KXabc"}, {"kxabc", "kxabc"}, {"Kxabc", "Kxabc"}, {"", "KX"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        type(name, c.typed);
        // Moves the focus out of the name box, which is what triggers the prefix; typing alone
        // does not.
        child<QPushButton>(d.get(), "Command3")->setFocus();
        settle();
        EXPECT_EQ(name->text(), c.name);
    }
    type(name, "club");
    key(name, Qt::Key_Tab);
    settle();
    EXPECT_EQ(name->text(), "KXclub");
    click(child<QPushButton>(d.get(), "Command3"));
    // No writer is registered at this point, so the export ends in this notice.
    EXPECT_EQ(texts(messages), QStringList{"Kestrelog | Esta función aún no está disponible en Kestrelog."});

    QString got;
    // The writer keeps a reference to the local got, so it has to be taken out before the test
    // ends. It stands in for the real export and just records the base path it was given, which
    // has the prefix but no extension.
    setTransferWriter([&got](QWidget*, const QString& base, int, const OverwriteQuestion&) {
        got = base;
        return ExportOutcome{{base + ".Mdb"}, false};
    });
    click(child<QPushButton>(d.get(), "Command3"));
    EXPECT_EQ(got, QDir(exportFolder).filePath("KXclub"));
    // This format leaves a semicolon after its file, while the EDI export joins its files without
    // one at the end.
    EXPECT_EQ(state().FitxersGenerats, QDir(exportFolder).filePath("KXclub") + ".Mdb;");
    // Enter in the name box exports with the focus still there: the file
    // has its prefix all the same.
    type(name, "trans55");
    // Makes sure the prefix cannot come from a change of focus, so the Return key below is what
    // must bring it.
    ASSERT_TRUE(name->hasFocus());
    key(name, Qt::Key_Return);
    setTransferWriter({});
    EXPECT_EQ(got, QDir(exportFolder).filePath("KXtrans55"));
    EXPECT_EQ(name->text(), "KXtrans55");
}

TEST_F(ExportWindowsTest, HubOpensTheChooserWhichOpensEachFormat)
{
    // Both registrations come before the main window is asked for these windows, the hub through
    // openContestHub and the chooser by its name.
    registerContestHub();
    registerExportWindows();
    MainWindow main;
    main.resize(1200, 900);
    main.show();
    auto* hub = qobject_cast<ContestHub*>(openContestHub(&main));
    ASSERT_NE(hub, nullptr);
    settle();
    // The main window has no export button: the hub's is the way in, and it
    // leaves the main toolbar as it is.
    EXPECT_EQ(MainWindow::button(main.mainToolBar(), QStringLiteral("EXPORTAR")), nullptr);
    EXPECT_FALSE(runCommand(QStringLiteral("EXPORTAR")));
    // openWindow looks up a window that is already open and opens none: null here, the chooser
    // once the hub's button is triggered.
    EXPECT_EQ(main.openWindow(ExportChooser::Name), nullptr);
    const bool toolbarShown = main.mainToolBar()->isVisibleTo(&main);
    hub->button("EXPORTAR")->trigger();
    settle();
    auto* chooser = qobject_cast<ExportChooser*>(main.openWindow(ExportChooser::Name));
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(main.mainToolBar()->isVisibleTo(&main), toolbarShown);
    EXPECT_EQ(child<QLabel>(chooser, "Label1")->text(), "Concurso de Prueba V-UHF");
    EXPECT_TRUE(child<QLabel>(chooser, "Image1")->isHidden());

    // The button's key is not the format's name in each case: REG1TEST stands for EDI and URELOC
    // for CABRILLOURELOC. Three of the formats share Export2 and differ in its title.
    const struct {
        const char* key;
        const char* format;
        const char* window;
        const char* title;
    } cases[] = {{"REG1TEST", "EDI", "Export2", "Exportar a EDI"},
                 {"ADIF", "ADIF", "Export2", "Exportar a ADIF"},
                 {"KESTRELOG", "KESTRELOG", "Export2", "Exportar a Kestrelog"},
                 {"URELOC", "CABRILLOURELOC", "ExportCabrilloURE", "Exportar Cabrillo - URE"},
                 {"ASCII", "ASCII", "ExportASCII", "Exportar a fichero ASCII"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        QString seen, title;
        // The format's window is modal, so trigger() below returns only once it is closed. This
        // timer, queued first, notes its name and title from inside and closes it with Command5.
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            seen = modal->objectName();
            title = modal->windowTitle();
            click(modal->findChild<QPushButton*>("Command5"));
        });
        chooser->button(c.key)->trigger();
        EXPECT_EQ(state().FormatExport, c.format);
        EXPECT_EQ(seen, c.window);
        EXPECT_EQ(title, c.title);
    }
    // Hidden by hand, so the check after SALIR proves that leaving the chooser shows the toolbar
    // again, and not just that it was visible all along.
    main.mainToolBar()->hide();
    chooser->button("SALIR")->trigger();
    settle();
    EXPECT_EQ(main.openWindow(ExportChooser::Name), nullptr);
    EXPECT_TRUE(main.mainToolBar()->isVisibleTo(&main));
    // Closes the hub while the main window and the contest are still there.
    main.mdiArea()->closeAllSubWindows();
    settle();
}

// By keyboard alone: Tab reaches every format's button, Enter on the focused
// one opens its window, Esc leaves as "Salir" does.
TEST_F(ExportWindowsTest, ChooserByKeyboard)
{
    // The hub is not registered here, because the chooser is opened straight from the main window.
    registerExportWindows();
    MainWindow main;
    main.resize(1200, 900);
    // Keyboard focus counts only in the active window, so the window is made active and not merely
    // shown.
    test::showActive(&main);
    struct Case {
        const char* key;  // the focused button
        int pressed;
        const char* opened;  // the format's window, or none when the chooser leaves
    };
    const std::vector<Case> cases = {
        {"ASCII", Qt::Key_Return, "ExportASCII"},
        {"SALIR", Qt::Key_Return, nullptr},
        {"ADIF", Qt::Key_Escape, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        test::showActive(&main);  // the format's dialog took it
        auto* chooser = qobject_cast<ExportChooser*>(main.showWindow(ExportChooser::Name));
        ASSERT_NE(chooser, nullptr);
        settle();
        auto* bar = chooser->findChild<QToolBar*>("Toolbar1");
        QWidget* first = bar->widgetForAction(chooser->button("KESTRELOG"));
        // Names the buttons that Tab did not reach on its way from KESTRELOG's, so an empty list
        // is the good result.
        EXPECT_EQ(test::buttonsTabMisses(chooser, first), QStringList());
        QWidget* at = bar->widgetForAction(chooser->button(c.key));
        at->setFocus(Qt::TabFocusReason);
        QString seen;
        // When the key makes the chooser leave, no modal window comes up and seen stays empty. The
        // settle() after the key lets the timer fire while seen still exists.
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                seen = modal->objectName();
                click(modal->findChild<QPushButton*>("Command5"));
            }
        });
        test::pressFocused(c.pressed);
        settle();
        EXPECT_EQ(seen, c.opened ? c.opened : "");
        // Opening a format leaves the chooser open behind it; Enter on SALIR and Esc close it.
        EXPECT_EQ(main.openWindow(ExportChooser::Name) != nullptr, c.opened != nullptr);
        // After the ASCII case the chooser is still open, so it is closed here and the next case
        // starts with a new one.
        main.closeWindow(ExportChooser::Name);
        settle();
    }
}

// Code 22 changes the caption of the KESTRELOG button, and 80, 105 and 106 that of URELOC; with
// these Image1 is shown. Code 0 keeps the plain caption and hides it.
TEST_F(ExportWindowsTest, ChooserMarksTheContestsOfTheirOwnFormats)
{
    const struct {
        int code;
        const char* key;
        const char* caption;
    } cases[] = {{22, "KESTRELOG", "Exportar a COMARQUES   "}, {80, "URELOC", "Exportar a CABRILLO   "},
                 {105, "URELOC", "Exportar a CABRILLO   "}, {106, "URELOC", "Exportar a CABRILLO   "},
                 {0, "URELOC", "Exportar a Cabrillo - URE  "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Set before the chooser is built, and each case builds a new one, so the captions follow
        // this case's contest. The spaces at the end belong to the captions compared.
        f.b.code(c.code);
        ExportChooser chooser;
        EXPECT_EQ(chooser.button(c.key)->text(), c.caption);
        EXPECT_EQ(child<QLabel>(&chooser, "Image1")->isHidden(), c.code == 0);
    }
}

TEST_F(ExportWindowsTest, CabrilloWindowShowsEveryListAndWritesTheEditedLines)
{
    // Four more lists beside the contest's three give the seven tabs expected below.
    for (int band : {2300, 3400, 5700, 10000})
        f.b.list(test::List().band(band).set("INDICATIU", "EA3XYZ/P"));
    CabrilloWindow w;
    w.show();
    settle();
    ASSERT_EQ(w.tabs()->count(), 7);
    // The slash of EA3XYZ/P cannot stand in a file name, so an underscore takes its place.
    EXPECT_EQ(w.tabs()->tabText(0), "EA3XYZ_P-144.log");
    EXPECT_EQ(w.tabs()->tabText(6), "EA3XYZ_P-10000.log");
    auto* list0 = arrayMember<QListWidget>(&w, "List1", 0);
    ASSERT_NE(list0, nullptr);
    EXPECT_EQ(list0->item(0)->text(), "START-OF-LOG: 2.0");

    auto* name = arrayMember<QLineEdit>(&w, "Text1", 0);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "Radio Club Osona");
    type(name, QString::fromUtf8("Joan Muñoz"));
    // The typed name reaches the log in capitals, and that includes the accented letter: Muñoz
    // becomes MUÑOZ.
    EXPECT_EQ(list0->item(6)->text(), QString::fromUtf8("NAME: JOAN MUÑOZ"));
    EXPECT_EQ(w.lines(1).at(6), "NAME: RADIO CLUB OSONA");  // other tabs keep theirs

    QTemporaryDir out;
    // The files go to a temporary folder of this test, which proves that the window writes where
    // its tree points and not always into Export.
    w.folders()->setFolder(out.path());
    click(child<QCheckBox>(&w, "Check2"));
    // Option2 picks the format of the mail; the html flag is expected to be set at the end.
    click(child<QRadioButton>(&w, "Option2"));
    click(child<QPushButton>(&w, "Command3"));
    const QString first = QDir(out.path()).filePath("EA3XYZ_P-144.log");
    // The file must hold the lines shown in the tab, the edited name among them.
    EXPECT_EQ(test::crlfLines(test::readBytes(first)), w.lines(0));
    // The file is in Latin-1, where Ñ is the single byte D1; in UTF-8 it would be the two bytes C3
    // 91 and this search would fail.
    EXPECT_TRUE(test::readBytes(first).contains(QString::fromUtf8("NAME: JOAN MUÑOZ\r\n").toLatin1()));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown.first().box.text.startsWith("Se han generado los ficheros: \n\n"));
    ASSERT_EQ(mail.sent.size(), 1);
    EXPECT_EQ(mail.sent.first().attachments.size(), 7);
    EXPECT_EQ(mail.sent.first().attachments.first(), first);
    EXPECT_TRUE(mail.sent.first().html);
}

TEST_F(ExportWindowsTest, CabrilloLogsOfTwoModesOnOneBandKeepTheirOwnFiles)
{
    // A second list on 432 beside the contest's CW one. Named by call and band alone, the two logs
    // would end up in one file.
    const int ssb = f.b.list(test::List().band(432).mode("SSB").set("INDICATIU", "EA3XYZ/P"));
    // The call F6SSB occurs only in this list, so finding it in a file tells which log was written
    // there.
    f.b.qso(ssb, test::Qso().call("F6SSB").at("2026-07-04", "15:00:00").mode("SSB"));
    CabrilloWindow w;
    w.show();
    settle();
    QTemporaryDir out;
    w.folders()->setFolder(out.path());
    click(child<QCheckBox>(&w, "Check2"));
    click(child<QPushButton>(&w, "Command3"));

    // The mode in the name keeps the two 432 logs apart. The tabs follow the order of the lists,
    // with the added one last, and the 1296 list goes under 12.
    const QStringList names = {"EA3XYZ_P-144.log", "EA3XYZ_P-432CW.log", "EA3XYZ_P-12.log", "EA3XYZ_P-432SSB.log"};
    QStringList files;
    for (int tab = 0; tab < names.size(); ++tab) {
        SCOPED_TRACE(names[tab].toStdString());
        EXPECT_EQ(w.tabs()->tabText(tab), names[tab]);
        files << QDir(out.path()).filePath(names[tab]);
        EXPECT_EQ(test::crlfLines(test::readBytes(files.last())), w.lines(tab));
    }
    EXPECT_TRUE(test::readBytes(files[3]).contains("F6SSB"));
    EXPECT_FALSE(test::readBytes(files[1]).contains("F6SSB"));
    ASSERT_EQ(messages.shown.size(), 1);
    // Counts each full path in the message: a file left out gives 0 and one named twice gives 2.
    for (const QString& file : files)
        EXPECT_EQ(messages.shown.first().box.text.count(QDir::toNativeSeparators(file)), 1) << file.toStdString();
    ASSERT_EQ(mail.sent.size(), 1);
    EXPECT_EQ(mail.sent.first().attachments, files);
}

TEST_F(ExportWindowsTest, CabrilloWindowWithoutActiveLists)
{
    f.b.db().exec("UPDATE Llistes SET ACTIVA = 0");
    CabrilloWindow w;
    // With nothing to show, one disabled tab titled <Null> remains. Command3 then writes no file
    // and its message has an empty list of names.
    ASSERT_EQ(w.tabs()->count(), 1);
    EXPECT_EQ(w.tabs()->tabText(0), "<Null>");
    EXPECT_FALSE(w.tabs()->widget(0)->isEnabled());
    QTemporaryDir out;
    w.folders()->setFolder(out.path());
    click(child<QPushButton>(&w, "Command3"));
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(texts(messages), QStringList{"Ok | Se han generado los ficheros: \n\n"});
}

class TextExportWindowTest : public ExportWindowsTest {
protected:
    TextExportWindowTest()
    {
        // The asker returns the queued paths in order, and an empty path, which means cancelled,
        // once the queue runs out. The former asker is kept so it can be put back.
        previous = setSaveFileAsker([this](QWidget*, const QString& title, const QString& folder, const QString&) {
            titles << title;
            startFolder = folder;
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
    }
    // The asker holds this object's address, so it is taken out before the members it uses are
    // destroyed.
    ~TextExportWindowTest() override { setSaveFileAsker(previous); }

    // Space on a row of a tick list, as the user ticks it.
    static void toggle(QListWidget* list, int row)
    {
        list->setFocus();
        // Space acts on the current row, so the row is chosen before the key is sent.
        list->setCurrentRow(row);
        key(list, Qt::Key_Space, " ");
        settle();
    }
    static QStringList rows(const QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    SaveFileAsker previous;
    QStringList answers, titles;
    // Holds the folder of the latest request only, while titles keeps one entry for each.
    QString startFolder;
    QTemporaryDir out;
};

TEST_F(TextExportWindowTest, PreviewFollowsTheLayout)
{
    TextExportWindow w;
    w.show();
    settle();
    auto* preview = child<QListWidget>(&w, "List4");
    EXPECT_EQ(child<QLabel>(&w, "Label5")->text(), "Muestra del log de EA3XYZ 144");
    ASSERT_EQ(preview->count(), 5);
    // In the first layout the fields follow each other at fixed widths with nothing between: the
    // date 04/07/26 runs into 14:05, and F6ABC is filled up to 12 characters.
    EXPECT_EQ(preview->item(0)->text(), "04/07/2614:05F6ABC       59 001  57 012  JN23MKSSB   144   ");

    EXPECT_TRUE(child<QRadioButton>(&w, "Option6")->isChecked());
    EXPECT_FALSE(child<QLineEdit>(&w, "Text2")->isEnabled());
    EXPECT_TRUE(child<QRadioButton>(&w, "Option3")->isChecked());
    // Option7 turns on a separator of the user's own and enables Text2; before it the box is
    // disabled and takes no typing.
    click(child<QRadioButton>(&w, "Option7"));
    type(child<QLineEdit>(&w, "Text2"), "|");
    EXPECT_EQ(child<QLineEdit>(&w, "Text2")->text(), "|");
    EXPECT_TRUE(child<QLineEdit>(&w, "Text2")->isEnabled());
    EXPECT_FALSE(child<QRadioButton>(&w, "Option6")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(&w, "Option7")->isChecked());
    toggle(child<QListWidget>(&w, "List1"), 9);  // Banda off
    // With these two choices the date 04/07/26 becomes 20260704 and the time 14:05 becomes 1405.
    // The separator does not replace the padding: F6ABC still fills 12 characters before its bar.
    click(arrayMember<QRadioButton>(&w, "Option1", 4));
    click(arrayMember<QRadioButton>(&w, "Option2", 1));
    EXPECT_EQ(preview->item(0)->text(), "20260704|1405|F6ABC       |59 |001  |57 |012  |JN23MK|SSB   ");

    // The callsign moves to the front; the ticks and the highlight stay
    // where they were.
    auto* fields = child<QListWidget>(&w, "List1");
    // Command1 swaps the current row with the one above. Indicativo goes from row 2 to row 1 and
    // Hora drops to row 2, where the highlight remains, so row 1 must be selected before the
    // second click.
    fields->setCurrentRow(2);
    click(child<QPushButton>(&w, "Command1"));
    EXPECT_EQ(fields->currentRow(), 2);
    EXPECT_EQ(rows(fields).mid(0, 3), QStringList({"Fecha", "Indicativo", "Hora"}));
    fields->setCurrentRow(1);
    click(child<QPushButton>(&w, "Command1"));
    // Checked after the moves: Banda must still be off, since reordering the fields may not reset
    // the ticks.
    EXPECT_EQ(fields->item(9)->checkState(), Qt::Unchecked);
    EXPECT_EQ(rows(fields).first(), "Indicativo");
    EXPECT_EQ(preview->item(0)->text(), "F6ABC       |20260704|1405|59 |001  |57 |012  |JN23MK|SSB   ");

    toggle(child<QListWidget>(&w, "List3"), 1);  // Categoría
    EXPECT_EQ(preview->item(0)->text(), "Section : Multi-operador");

    toggle(child<QListWidget>(&w, "List2"), 0);  // 144 off: the preview moves on
    EXPECT_EQ(child<QLabel>(&w, "Label5")->text(), "Muestra del log de EA3XYZ 432 CW");
    // No complaint yet, as other lists are still ticked. The message comes when the last one is
    // unticked, and the preview is then empty.
    EXPECT_TRUE(messages.shown.isEmpty());
    toggle(child<QListWidget>(&w, "List2"), 1);
    toggle(child<QListWidget>(&w, "List2"), 2);
    EXPECT_EQ(preview->count(), 0);
    EXPECT_EQ(texts(messages), QStringList{"!!!!!!! | No hay seleccionada ninguna lista"});
}

TEST_F(TextExportWindowTest, WritesOneFilePerChosenListAndMailsThem)
{
    TextExportWindow w;
    w.show();
    settle();
    // One answer for each list in turn: a name for 144, a cancel for 432 CW and a name for 1296.
    answers = {out.filePath("a.txt"), QString(), out.filePath("c.txt")};
    click(child<QCheckBox>(&w, "Check2"));
    click(child<QPushButton>(&w, "Command3"));
    EXPECT_EQ(titles, QStringList({"Exportar EA3XYZ 144 en ASCII", "Exportar EA3XYZ 432 CW en ASCII",
                                   "Exportar EA3XYZ 1296 en ASCII"}));
    EXPECT_EQ(QFileInfo(startFolder).absoluteFilePath(), QFileInfo(exportFolder).absoluteFilePath());
    EXPECT_EQ(texts(messages),
              QStringList({QString::fromUtf8("Export | A continuación se le pedirá un nombre fichero para cada lista"),
                           "!!!!!!! | No se ha exportado la lista EA3XYZ 432 CW",
                           QString::fromUtf8("Ok | Fin proceso exportación")}));
    // One line for each QSO of the 144 list, the same five that the preview shows.
    EXPECT_EQ(test::crlfLines(test::readBytes(out.filePath("a.txt"))).size(), 5);
    EXPECT_FALSE(QFile::exists(out.filePath("c.txt")));  // the 1296 list has no QSO
    ASSERT_EQ(mail.sent.size(), 1);
    // Only files really written are mailed and remembered; the cancelled list and the list without
    // QSOs leave no trace.
    EXPECT_EQ(mail.sent.first().attachments, QStringList{out.filePath("a.txt")});
    EXPECT_EQ(state().FitxersGenerats, out.filePath("a.txt"));
}

// Enter on the focused "Exportar" exports, as a click does.
TEST_F(TextExportWindowTest, EnterOnExportarExports)
{
    TextExportWindow w;
    w.show();
    // The button can hold the keyboard focus only in an active window.
    w.activateWindow();
    settle();
    answers = {out.filePath("a.txt"), QString(), QString()};
    auto* exportar = child<QPushButton>(&w, "Command3");
    exportar->setFocus(Qt::TabFocusReason);
    test::pressKey(exportar, Qt::Key_Return);
    settle();
    // The question comes for all three lists even though the second is cancelled: one cancel skips
    // its list and does not end the export.
    EXPECT_EQ(titles.size(), 3);
    EXPECT_EQ(test::crlfLines(test::readBytes(out.filePath("a.txt"))).size(), 5);
}

TEST_F(TextExportWindowTest, CatalanCaptions)
{
    // Set before the window is built, because the captions are checked without the window ever
    // being shown.
    state().Idioma = 1;
    TextExportWindow w;
    EXPECT_EQ(rows(child<QListWidget>(&w, "List1")).at(8), QString::fromUtf8("Mode transmissió"));
    EXPECT_EQ(rows(child<QListWidget>(&w, "List3")).at(0), "Dades personals");
    EXPECT_EQ(child<QLabel>(&w, "Label5")->text(), "Mostra del log de EA3XYZ 144");
    state().Idioma = 0;
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST_F(ExportWindowsTest, CatalanCaptionsOfTheExportWindows)
{
    state().Idioma = 1;
    // The dialog is built here without the fixture's helper, so the format it reads has to be set
    // by hand.
    state().FormatExport = "ADIF";
    {
        ExportDialog d;
        EXPECT_EQ(child<QLabel>(&d, "Label2")->text(), "Desar com...");
        EXPECT_EQ(child<QLabel>(&d, "Label1")->text(),
                  QString::fromUtf8("Seleccioni el directori on vulgui desar els fitxers exportats a ADIF i escrigui el "
                                    "nom de l'arxiu amb l'exportació."));
        EXPECT_EQ(child<QCheckBox>(&d, "Check1")->text(), "Generar un fitxer diferent per cada llista");
    }
    {
        CabrilloWindow w;
        EXPECT_EQ(arrayMember<QLabel>(&w, "Label3", 0)->text(), QString::fromUtf8("Adreça"));
        EXPECT_EQ(child<QLabel>(&w, "Label5")->text(), "Missatge en format");
    }
    {
        ExportChooser c;
        EXPECT_EQ(c.windowTitle(), "Exportar a altres programes");
        EXPECT_TRUE(c.button("SALIR")->text().startsWith("Sortir "));
    }
    state().Idioma = 0;
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST_F(ExportWindowsTest, FromTheHubToEdiFilesOnDisk)
{
    registerContestHub();
    registerExportWindows();
    MainWindow main;
    main.resize(1200, 900);
    main.show();
    auto* hub = qobject_cast<ContestHub*>(openContestHub(&main));
    ASSERT_NE(hub, nullptr);
    hub->button("EXPORTAR")->trigger();
    settle();
    auto* chooser = qobject_cast<ExportChooser*>(main.openWindow(ExportChooser::Name));
    ASSERT_NE(chooser, nullptr);
    // Runs inside the modal dialog that the trigger below opens. Command3 exports and leaves the
    // dialog open; Command5 closes it, and only then does trigger() return. A failed ASSERT leaves
    // just this lambda.
    QTimer::singleShot(0, [] {
        QWidget* d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr);
        type(d->findChild<QLineEdit*>("Text1"), "iaru");
        click(d->findChild<QPushButton*>("Command3"));
        click(d->findChild<QPushButton*>("Command5"));
    });
    chooser->button("REG1TEST")->trigger();
    settle();
    const QStringList written = QDir(exportFolder).entryList(QDir::Files, QDir::Name);
    // Sorted by name here and not in list order, so 1296 comes before 144.
    EXPECT_EQ(written, QStringList({"iaru-EA3XYZ1296.edi", "iaru-EA3XYZ144.edi", "iaru-EA3XYZ432CW.edi"}));
    EXPECT_EQ(readEdiFile(QDir(exportFolder).filePath("iaru-EA3XYZ144.edi")).qsos.size(), 5);
    // A single message, the report of the files written: no overwrite question and no error on the
    // way.
    EXPECT_EQ(texts(messages).size(), 1);
    main.mdiArea()->closeAllSubWindows();
    settle();
}

}  // namespace
}  // namespace kx
