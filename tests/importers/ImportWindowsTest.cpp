/*
 * Drives the import windows the way a user would. The import tests lay files in a temporary
 * folder, hand it to a window, send synthetic mouse and key events to child widgets found by
 * object name, and then check the recorded messages and the rows in Contest.mdb.
 * RecordingMessageSink gathers what the windows say in `shown`, so an index there counts from the
 * sink's creation or its last clear. Windows and tests share the program-wide state(): its
 * language is set before a window is built, its current contest and list are read after an import.
 * The later tests place the windows inside a MainWindow to check toolbar, placement and logos.
 */
#include "DbaseBuilder.h"
#include "TccFixture.h"
#include "importers/ImportWindows.h"
#include "schema/Database.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QGuiApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace kx;

namespace {

using kx::test::writeFile;

// Sends the press and the release straight to the widget with sendEvent, so its handlers have run
// when this returns and the caller can assert at once. The widget must exist, since its size is
// read first. Qt drops mouse events for a disabled widget, so a click on a disabled button does
// nothing and reports nothing; hence the isEnabled checks before the presses that matter.
void click(QWidget* w)
{
    // The centre in the widget's own coordinates: a button of 75 by 25 is hit at (37.5, 12.5).
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// Delivers the key to `w` whether or not it has the focus, and returns once it is handled. Qt does
// not work out the text from the key code, so a key that types a character needs it passed as
// well, as Space does below; the arrow keys go without.
void key(QWidget* w, Qt::Key k, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

}  // namespace

// One sound contest and one with a damaged record lie side by side. The first import must take the
// sound one, name the file of the other and still end in success; a second import with just the
// damaged one ticked must not.
TEST(TacImportWindow, ImportsTheTickedContestsAndSkipsDamagedOnesNamingTheFile)
{
    // Must outlive the rest although nothing below names it: the database is opened by a bare file
    // name, and being declared first this object is destroyed last.
    test::ProgramFolderFixture folder;
    QTemporaryDir root;
    const QByteArray settings = "OWNCALL=EA3XX\r\nOWNWWL=JN11CK\r\nQSOUSED=1\r\nQSOCALCMETHOD=2\r\nQSOPOINTSMULTIPLIER=1\r\n";
    const QByteArray record = "20040501;1405;F5AB;2;599;001;579;002;;JN03AA;;;;;;;;;\r\n";
    writeFile(root.filePath("TL_C_144/TL040501/TL040501.DAT"), settings + "[QSORECORDS]\r\n" + record);
    writeFile(root.filePath("TL_C_144/TL040501/TL040501.SSI"), "PCONTESTNAME=Primavera\r\n");
    // Three fields where the record above has nineteen. The settings are the same as in the sound
    // log, so the record alone is what gets this contest refused.
    writeFile(root.filePath("TL_C_144/TL040612/TL040612.DAT"), settings + "[QSORECORDS]\r\n20040612;99;F5AB\r\n");
    writeFile(root.filePath("TL_C_144/TL040612/TL040612.SSI"), "PCONTESTNAME=Estiu\r\n");

    TacImportWindow w;
    w.show();
    w.setFolder(root.path());
    auto* list = w.findChild<QListWidget*>("List1");
    auto* importButton = w.findChild<QPushButton*>("Command3");
    // The damaged contest is listed as well: its record is held against it at import, not when the
    // folder is read.
    ASSERT_EQ(list->count(), 2);
    // The June contest stands above the May one, so row 0 is the damaged contest, which the second
    // half of the test relies on.
    EXPECT_TRUE(list->item(0)->text().startsWith("2004 JUN 12    Estiu - EA3XX en 144 Mhz."));
    EXPECT_FALSE(importButton->isEnabled());

    // Command1 ticks the whole list and Command2 clears it. In this window the import button
    // follows the ticks both ways, while in the TCC and URELOC windows it stays on once enabled.
    click(w.findChild<QPushButton*>("Command1"));
    ASSERT_TRUE(importButton->isEnabled());
    RecordingMessageSink messages;
    click(importButton);

    const Database db = Database::open("Contest.mdb");
    // The TACLog import stores its contests under the predefined code 999, so one row here means
    // that the damaged contest left none behind.
    const auto contests = db.select("SELECT [DENOMINACIO], [NUM CONTEST] FROM [Dades generals] WHERE [CODI PREDEFINIT] = 999");
    ASSERT_EQ(contests.size(), 1);
    // The name comes from PCONTESTNAME and the date from the log's folder: TL040501 reads as year
    // 04, month 05, day 01.
    EXPECT_EQ(contests[0].value(0).toString(), "Primavera (TACLog) - 01/05/2004");
    EXPECT_EQ(state().ConcursActual, contests[0].value(1).toInt());
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_TRUE(messages.shown[0].box.text.contains("TL040612.DAT")) << messages.shown[0].box.text.toStdString();
    EXPECT_EQ(messages.shown[1].box.text, "Importación finalizada correctamente");

    // Nothing imported: no word of success.
    click(w.findChild<QPushButton*>("Command2"));
    EXPECT_FALSE(importButton->isEnabled());
    list->setCurrentRow(0);
    list->setFocus();
    key(list, Qt::Key_Space, " ");
    ASSERT_EQ(list->item(0)->checkState(), Qt::Checked);
    click(importButton);
    ASSERT_EQ(messages.shown.size(), 3);
    // A single message is added, the one for the damaged contest. The other two windows follow
    // such a message with "No se importó ningún concurso"; this one does not.
    EXPECT_NE(messages.shown[2].box.text, "Importación finalizada correctamente");
}

namespace {

// The participant file of the society's "Tacita de Plata" in `dir`, and a
// VHF QSO file of its fields with a QSO with each of `calls`.
test::DbaseBuilder ureFolder(const QTemporaryDir& dir, const QList<QByteArray>& calls)
{
    // Just the participant file is written here. The QSO file goes back as a builder, so that a
    // caller can cut or patch its bytes before saving them.
    test::DbaseBuilder part;
    part.field("INDICATIVO", 'C', 10).field("FECHA", 'D', 8).field("LOCATOR", 'C', 6).record({"EA7XX", "20050507", "IM76AA"});
    writeFile(dir.filePath("tacpart.dbf"), part.bytes());
    test::DbaseBuilder qsos;
    qsos.field("C_FECHA", 'D', 8).field("C_HORA", 'N', 4).field("C_INDI", 'C', 10).field("C_CONT_ENV", 'C', 3)
        .field("C_NUM_ENV", 'N', 4).field("C_CONT_REC", 'C', 3).field("C_NUM_REC", 'N', 4).field("C_MODO", 'C', 3)
        .field("C_LOCATOR", 'C', 6).field("C_CONTROL", 'C', 1);
    // The QSOs differ in nothing but the callsign, which is why the tests can tell by callsign
    // which records were read.
    for (const QByteArray& call : calls)
        qsos.record({"20050507", "1500", call, "59", "1", "59", "1", "SSB", "IM77AA", ""});
    return qsos;
}

// Every contest of `dir` chosen in the URELOC window and imported, the
// program in `idioma`; `messages` holds what the import said.
void importEveryUreContest(const QTemporaryDir& dir, int idioma, RecordingMessageSink& messages)
{
    // 0 is Spanish and 1 Catalan. The language belongs to the whole program, so it is set before
    // the window is built and put back to 0 at the end; otherwise the next test would get Catalan
    // messages.
    state().Idioma = idioma;
    UreImportWindow w;
    w.show();
    w.setFolder(dir.path());
    click(w.findChild<QPushButton*>("Command6"));
    // Cleared so that index 0 is the first message of the import itself, whatever was said while
    // the folder was read or the entries were chosen.
    messages.shown.clear();
    click(w.findChild<QPushButton*>("Command3"));
    state().Idioma = 0;
}

}  // namespace

// Takes one contest through the URELOC window from folder to database, then repeats the import
// with the QSO file cut short, keeping the same window and message sink.
TEST(UreImportWindow, ImportsTheTickedContestOfTheFolder)
{
    test::ProgramFolderFixture folder;
    QTemporaryDir dir;
    const test::DbaseBuilder qsos = ureFolder(dir, {"EA7ZZ"});
    writeFile(dir.filePath("TacVhfFo.DBF"), qsos.bytes());

    UreImportWindow w;
    w.show();
    w.setFolder(dir.path());
    auto* list = w.findChild<QListWidget*>("List1");
    ASSERT_EQ(list->count(), 1);
    // One participant record makes one entry of contest name, callsign and date, with FECHA
    // 20050507 shown as 07/05/2005.
    EXPECT_EQ(list->item(0)->text(), "Tacita de Plata - EA7XX - 07/05/2005");
    click(w.findChild<QPushButton*>("Command6"));
    RecordingMessageSink messages;
    click(w.findChild<QPushButton*>("Command3"));
    const Database db = Database::open("Contest.mdb");
    // The joins climb from the QSO to its list and on to its contest, so a count of 1 shows that
    // the three rows exist and are tied together under the predefined code 3.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [QSO] q JOIN [Llistes] l ON l.[ID LLISTA] = q.[ID LLISTA] "
                        "JOIN [Dades generals] g ON g.[NUM CONTEST] = l.[NUM CONTEST] WHERE g.[CODI PREDEFINIT] = 3").toInt(), 1);
    // The program keeps one callsign per contest: the user is told to check them.
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_TRUE(messages.shown[0].beeped);
    EXPECT_TRUE(messages.shown[0].box.text.startsWith("¡ATENCION!\n\nSi es un grupo multioperador"));
    EXPECT_TRUE(messages.shown[0].box.text.contains("\nVERIFIQUE LOS INDICATIVOS que se han importado"));
    EXPECT_EQ(messages.shown[0].box.title, "Verifique indicativos importados");
    EXPECT_EQ(messages.shown[0].box.icon, MsgIcon::Information);
    EXPECT_EQ(messages.shown[1].box.text, "Proceso de importación finalizado");
    EXPECT_EQ(messages.shown[1].box.title, "Fin proceso");

    // A damaged QSO file: the file named, then nothing imported.
    writeFile(dir.filePath("TacVhfFo.DBF"), qsos.bytes().left(60));
    // The sixty bytes left break off inside the first field's descriptor, because a dBASE header
    // takes 32 bytes and each descriptor 32 more. Choosing all again frees this second import from
    // whatever the first one left selected.
    click(w.findChild<QPushButton*>("Command6"));
    click(w.findChild<QPushButton*>("Command3"));
    // Two messages from the first import and two from this one; the file's name comes before the
    // closing message.
    ASSERT_EQ(messages.shown.size(), 4);
    EXPECT_TRUE(messages.shown[2].box.text.contains("TacVhfFo.DBF")) << messages.shown[2].box.text.toStdString();
    EXPECT_EQ(messages.shown[3].box.text, "No se importó ningún concurso");
    EXPECT_EQ(messages.shown[3].box.title, "!!!!!!!");
    EXPECT_EQ(messages.shown[3].box.icon, MsgIcon::Exclamation);
    EXPECT_FALSE(messages.shown[3].beeped);
}

// A QSO file whose header counts fewer records than it holds: the counted
// QSOs come, and the operator is told, in his language, which file holds
// how many more.
TEST(UreImportWindow, RecordsPastTheHeadersCountAreToldNamingTheFile)
{
    test::ProgramFolderFixture folder;
    QTemporaryDir dir;
    QByteArray bytes = ureFolder(dir, {"EA7ZZ", "EA7YY", "EA7WW"}).bytes();
    // In a dBASE header bytes 4 to 7 hold the record count, lowest byte first. Changing byte 4
    // turns 3 into 1 while the three records stay in the file.
    bytes[4] = 1;   // the header counts one of the three
    writeFile(dir.filePath("TacVhfFo.DBF"), bytes);
    for (const int idioma : {0, 1}) {
        SCOPED_TRACE(idioma);
        RecordingMessageSink messages;
        importEveryUreContest(dir, idioma, messages);
        ASSERT_EQ(messages.shown.size(), 3);
        // The warning comes ahead of the closing messages and gives both figures: 1 counted by the
        // header, and 3 - 1 = 2 beyond it.
        EXPECT_EQ(messages.shown[0].box.text,
                  idioma == 0 ? "El fichero TacVhfFo.DBF tiene 2 registros más de los que cuenta su cabecera (1): se "
                                "han leído solo los que cuenta."
                              : "El fitxer TacVhfFo.DBF té 2 registres més dels que compta la seva capçalera (1): només "
                                "s'han llegit els que compta.");
        EXPECT_EQ(messages.shown[0].box.icon, MsgIcon::Exclamation);
    }
    const Database db = Database::open("Contest.mdb");
    // One EA7ZZ for each language's run. A repeated import adds a contest of its own instead of
    // replacing the first, and EA7YY and EA7WW, lying past the count, are in neither.
    EXPECT_EQ(db.scalar("SELECT group_concat([INDICATIU]) FROM [QSO]").toString(), "EA7ZZ,EA7ZZ");
}

// The folder holds a participant file and no QSO file. That still counts as an imported contest,
// so the usual closing messages appear, here in Catalan, and not the one saying that nothing came
// in.
TEST(UreImportWindow, ClosingMessagesFollowTheLanguage)
{
    test::ProgramFolderFixture folder;
    QTemporaryDir dir;
    test::DbaseBuilder part;
    part.field("INDICATIVO", 'C', 10).field("FECHA", 'D', 8).field("LOCATOR", 'C', 6).record({"EA7XX", "20050507", "IM76AA"});
    // Upper case here, lower case in ureFolder(): both spellings must be found.
    writeFile(dir.filePath("TACPART.DBF"), part.bytes());
    RecordingMessageSink messages;
    importEveryUreContest(dir, 1, messages);
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_TRUE(messages.shown[0].box.text.startsWith("ATENCIO!!\n\nSi és un grup multioperador"));
    EXPECT_EQ(messages.shown[0].box.title, "Verifiqui indicatius importats");
    EXPECT_EQ(messages.shown[1].box.text, "Procés d'importació finalitzat");
    EXPECT_EQ(messages.shown[1].box.title, "Fi procés");
}

namespace {

// Five contests, each with one QSO; the key and name carry the record's number.
test::TccFolder fiveContests()
{
    test::TccFolder t;
    for (int i = 1; i <= 5; ++i) {
        const QByteArray n = QByteArray::number(i);
        t.contest({{"CLOG1", "K" + n}, {"CLOG2", "Concurs " + n}, {"CLOG4", "JN11CK"}, {"CLOG12", "EA3X" + n},
                   {"CLOG14", "1"}, {"CLOG19", "2"}});
        // The key ties the three tables together: "K4" stands in the contest, in its dates and in
        // its QSO, so each contest gets exactly one QSO.
        t.dlog.record({"K" + n, "20040501", "14.00", "20040502", "14.00"});
        // The field made of `n` and "0" is the QSO's points: contest 4 gets 40, which the test
        // below finds again in SUMAPUNTS.
        t.log.record({"20040501", "15.3", "EA5A" + n, "59", "001", "59", "1", "JN01AA", "SSB", n + "0", "1", "K" + n, "10"});
    }
    return t;
}

}  // namespace

// Opens the window through the chooser, selects two of five contests by keyboard, and checks rows,
// current contest and message. Then the QSO table is removed and the import is tried once more.
TEST(TccImportWindow, ImportsTheSelectedRowsAndLeavesTheLastCurrent)
{
    test::ProgramFolderFixture folder;
    QTemporaryDir dir;
    fiveContests().save(dir.path());

    MainWindow main;
    main.show();
    registerImportWindows();
    ImportChooser chooser;
    chooser.show();
    chooser.button("TCC")->trigger();
    auto* w = qobject_cast<TccImportWindow*>(main.openWindow(TccImportWindow::Name));
    ASSERT_NE(w, nullptr);
    chooser.button("TCC")->trigger();
    // A second press on the button must bring back the window already open, not make another.
    EXPECT_EQ(main.openWindow(TccImportWindow::Name), w);
    EXPECT_EQ(w->windowTitle(), "Importar desde el programa TCC");
    EXPECT_EQ(w->findChild<QLabel*>("Label2")->text(), "Importar ficheros TCC");

    w->setFolder(dir.path());
    auto* list = w->findChild<QListWidget*>("List1");
    auto* importButton = w->findChild<QPushButton*>("Command3");
    ASSERT_EQ(list->count(), 5);
    EXPECT_EQ(list->item(3)->text(), "Concurs 4 - EA3X4");
    EXPECT_FALSE(importButton->isEnabled());

    // Rows 2 and 4, by the keyboard.
    list->setFocus();
    // NoUpdate makes row 0 current without selecting it. One Down then reaches row 1 and two more
    // reach row 3; the arrows move without selecting and Space selects, so contests 2 and 4 are
    // chosen and 3 is passed over.
    list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    key(list, Qt::Key_Down);
    key(list, Qt::Key_Space, " ");
    key(list, Qt::Key_Down);
    key(list, Qt::Key_Down);
    key(list, Qt::Key_Space, " ");
    ASSERT_TRUE(importButton->isEnabled());
    RecordingMessageSink messages;
    click(importButton);

    const Database db = Database::open("Contest.mdb");
    const auto made = db.select("SELECT g.[NUM CONTEST], g.[DENOMINACIO], l.[ID LLISTA], l.[SUMAPUNTS], "
                                "l.[PUNTUACIO FINAL] FROM [Dades generals] g JOIN [Llistes] l "
                                "ON l.[NUM CONTEST] = g.[NUM CONTEST] WHERE g.[CODI PREDEFINIT] = 10 "
                                "ORDER BY g.[NUM CONTEST]");
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(made[0].value(1).toString(), "Concurs 2");
    EXPECT_EQ(made[1].value(1).toString(), "Concurs 4");
    EXPECT_EQ(made[1].value(3).toInt(), 40);
    EXPECT_EQ(made[1].value(4).toInt(), 80);
    // Contest 4 was imported last, so its contest and its list become the program's current ones.
    // The query sorts by contest number, which puts it at made[1].
    EXPECT_EQ(state().ConcursActual, made[1].value(0).toInt());
    EXPECT_EQ(state().LlistaActual, made[1].value(2).toInt());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].box.text, "Importación finalizada correctamente");
    EXPECT_EQ(messages.shown[0].box.title, "Ok");
    EXPECT_EQ(messages.shown[0].box.icon, MsgIcon::Information);
    EXPECT_FALSE(list->item(1)->isSelected());

    // The QSO table gone: the contest is skipped naming it, and nothing was imported.
    QFile::remove(QDir(dir.path()).filePath("LOG.DBF"));
    click(w->findChild<QPushButton*>("Command1"));
    click(importButton);
    // All five contests are chosen now, yet the missing table is told once, followed by the
    // closing message: 1 + 2 = 3.
    ASSERT_EQ(messages.shown.size(), 3);
    EXPECT_TRUE(messages.shown[1].box.text.contains("LOG.DBF")) << messages.shown[1].box.text.toStdString();
    EXPECT_EQ(messages.shown[2].box.text, "No se importó ningún concurso");
    EXPECT_EQ(messages.shown[2].box.title, "!!!!!!!");
    EXPECT_EQ(messages.shown[2].box.icon, MsgIcon::Exclamation);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [Dades generals] WHERE [CODI PREDEFINIT] = 10").toInt(), 2);
}

// In the TCC and URELOC windows contests are chosen by selecting entries of
// a plain list; "Importar" comes on with the first choice and stays on.
TEST(ImportFolderWindows, SelectingEntriesEnablesImportForGood)
{
    test::ProgramFolderFixture folder;
    QTemporaryDir tcc;
    fiveContests().save(tcc.path());
    QTemporaryDir ure;
    test::DbaseBuilder part;
    part.field("INDICATIVO", 'C', 10).field("FECHA", 'D', 8).field("LOCATOR", 'C', 6).record({"EA7XX", "20050507", "IM76AA"});
    writeFile(QDir(ure.path()).filePath("TACPART.DBF"), part.bytes());
    QTemporaryDir empty;
    // Both windows go through the same steps and differ in their buttons: Command1 and Command2
    // choose all and none in the TCC window, Command6 and Command5 in the URELOC one.
    const struct {
        const char* window;
        std::function<std::unique_ptr<QWidget>()> make;
        QString folder;
        const char* all;
        const char* none;
    } cases[] = {
        {"ImportTCC", [] { return std::make_unique<TccImportWindow>(); }, tcc.path(), "Command1", "Command2"},
        {"ImportURELOC", [] { return std::make_unique<UreImportWindow>(); }, ure.path(), "Command6", "Command5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        std::unique_ptr<QWidget> w = c.make();
        // The table hands out plain QWidgets so that one loop serves both windows. The cast is
        // unchecked, so a window added to the table must derive from ImportFolderWindow.
        auto* window = static_cast<ImportFolderWindow*>(w.get());
        w->show();
        auto* list = w->findChild<QListWidget*>("List1");
        auto* importButton = w->findChild<QPushButton*>("Command3");
        EXPECT_EQ(w->findChild<QWidget*>("ProgressBar1"), nullptr);

        window->setFolder(empty.path());
        // Choosing all of an empty list selects nothing, so this press must not count as the first
        // choice.
        click(w->findChild<QPushButton*>(c.all));
        EXPECT_FALSE(importButton->isEnabled());

        window->setFolder(c.folder);
        ASSERT_GT(list->count(), 0);
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::MultiSelection);
        EXPECT_FALSE(list->item(0)->data(Qt::CheckStateRole).isValid());  // no tick box
        EXPECT_FALSE(importButton->isEnabled());
        click(w->findChild<QPushButton*>(c.all));
        for (int i = 0; i < list->count(); ++i)
            EXPECT_TRUE(list->item(i)->isSelected()) << i;
        EXPECT_TRUE(importButton->isEnabled());
        click(w->findChild<QPushButton*>(c.none));
        EXPECT_TRUE(list->selectedItems().isEmpty());
        EXPECT_TRUE(importButton->isEnabled());
        // A folder without contests leaves it on too.
        window->setFolder(empty.path());
        EXPECT_TRUE(importButton->isEnabled());
        RecordingMessageSink messages;
        click(importButton);
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].box.text, "No se importó ningún concurso");
    }
}

// The main toolbar is disabled while the chooser is open. After SALIR it must work again, which is
// proved by a press that really opens a window and not just by its enabled flag.
TEST(ImportChooser, SalirGivesTheMainToolbarBack)
{
    test::ProgramFolderFixture folder;
    RecordingMessageSink messages;
    MainWindow main;
    main.startUp();
    installMainCommands(main);
    registerImportWindows();
    // What OBRIR opens stands in here: the test asks only whether the press reaches it.
    MainWindow::registerWindow(QStringLiteral("SelContest"), [] {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("SelContest"));
        return w;
    });
    main.resize(1000, 700);
    main.show();
    QApplication::processEvents();
    QToolBar* toolbar = main.mainToolBar();
    // A failed ASSERT leaves this lambda and not the test, and it compiles because the lambda
    // returns nothing. The events are processed after the click so that work queued by the command
    // is done before the next check.
    const auto press = [&](QToolBar* bar, const char* key) {
        QWidget* button = bar->widgetForAction(MainWindow::button(bar, QString::fromLatin1(key)));
        ASSERT_NE(button, nullptr) << key;
        click(button);
        QApplication::processEvents();
    };

    press(toolbar, "IMPORTAR");
    auto* chooser = qobject_cast<ImportChooser*>(main.openWindow(ImportChooser::Name));
    ASSERT_NE(chooser, nullptr);
    EXPECT_FALSE(toolbar->isEnabled());
    press(chooser->findChild<QToolBar*>("Toolbar1"), "SALIR");
    // Objects given to deleteLater() are destroyed when their DeferredDelete event is delivered.
    // No event loop is running here to do that, so it is asked for by hand before looking for the
    // chooser.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main.openWindow(ImportChooser::Name), nullptr);
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_TRUE(toolbar->isEnabled());
    press(toolbar, "OBRIR");
    EXPECT_NE(main.openWindow(QStringLiteral("SelContest")), nullptr);
    main.mdiArea()->closeAllSubWindows();
}

// Each folder import window shows its program's logo when the program folder
// holds it, and on a screen of 12500 twips or less opens maximised.
TEST(ImportFolderWindows, ShowTheirLogoAndOpenMaximisedOnASmallScreen)
{
    const struct {
        const char* window;
        const char* logo;
        const char* format;
    } windows[] = {
        {"ImportTCC", "XQ5BNL.BMP", "BMP"},
        {"ImportURELOC", "URELOGO.BMP", "BMP"},
        {"ImportTAC", "TACLOG.ICO", "ICO"},
    };
    // A pixel is 15 twips at 96 dots per inch, so the limit is 833 pixels: a screen of 800 gives
    // 12000 and fits. On a wider one the windows need not maximise, so the test stops here.
    ASSERT_LE(QGuiApplication::primaryScreen()->geometry().width() * 15, 12500);
    for (const bool present : {true, false}) {
        for (const auto& w : windows) {
            SCOPED_TRACE(std::string(w.window) + (present ? " with its logo" : " without"));
            test::ProgramFolderFixture folder;
            RecordingMessageSink messages;
            if (present) {
                // Sides of different length, so that the size check below recognises this very
                // picture and would notice swapped or scaled sides.
                QImage logo(32, 24, QImage::Format_RGB32);
                logo.fill(Qt::red);
                // Names in the folder are matched without regard to case.
                ASSERT_TRUE(logo.save(folder.file(QString::fromLatin1(w.logo).toLower()), w.format));
            }
            MainWindow main;
            registerImportWindows();
            main.resize(1000, 700);
            main.show();
            QWidget* window = main.showWindow(QString::fromLatin1(w.window));
            ASSERT_NE(window, nullptr);
            QApplication::processEvents();
            auto* image1 = window->findChild<QLabel*>(QStringLiteral("Image1"));
            ASSERT_NE(image1, nullptr);
            // A label without a picture gives a null pixmap, whose size is 0 by 0; a missing logo
            // must leave the window usable and the label present.
            EXPECT_EQ(image1->pixmap().size(), present ? QSize(32, 24) : QSize(0, 0));
            auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
            ASSERT_NE(sub, nullptr);
            EXPECT_TRUE(sub->isMaximized());
            main.mdiArea()->closeAllSubWindows();
        }
    }
}

// The chooser opens centred and hides the main window's picture, which stays
// hidden after it closes.
TEST(ImportChooser, OpensCentredAndHidesTheBackgroundPicture)
{
    test::ProgramFolderFixture folder;
    RecordingMessageSink messages;
    MainWindow main;
    registerImportWindows();
    main.resize(1000, 700);
    main.show();
    // Shown by hand first, and with the main window already visible; otherwise the check that the
    // chooser hid it would pass without the chooser doing anything.
    main.background()->show();
    QWidget* chooser = main.showWindow(ImportChooser::Name);
    ASSERT_NE(chooser, nullptr);
    QApplication::processEvents();
    EXPECT_FALSE(main.background()->isVisible());
    auto* sub = qobject_cast<QMdiSubWindow*>(chooser->parentWidget());
    ASSERT_NE(sub, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QSize size = sub->size();
    // Centred on the screen, not on the main window, and then raised by the screen's height
    // divided by 8.75. A chooser of 400 by 300 on a screen of 800 by 600 goes to x = 200 and y =
    // 150 - 68.57, rounded to 81.
    const QPoint expected(qRound((screen.width() - size.width()) / 2.0),
                          qRound((screen.height() - size.height()) / 2.0 - screen.height() / 8.75));
    EXPECT_EQ(sub->pos(), expected);
    main.mdiArea()->closeAllSubWindows();
    EXPECT_FALSE(main.background()->isVisible());
}
