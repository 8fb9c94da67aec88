/*
 * Exercises the XARXA button, which moves a running program onto another station's folder. The
 * fixture starts a main window on a local folder, copies its databases to a second one, and
 * answers the folder and name questions with functions it installs. A test shapes the remote
 * databases, presses the button, and compares the program folder, the network name, the caption
 * and the messages shown. A refusal has to leave the station on its own folder, while a connection
 * changes state shared by the whole process. That state is put back by the destructor, or between
 * cases where one test connects several times.
 */
#include "StationTestKit.h"
#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/WindowRoutines.h"
#include "station/NetworkConnection.h"
#include "support/RealBoxes.h"
#include "support/TempFolder.h"
#include "tools/ProgramClock.h"

#include <QAction>
#include <QDir>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <vector>

namespace kx::test {
namespace {

// A started main window on a local program folder, and a second station's
// folder beside it.
class NetworkConnectionTest : public ::testing::Test {
protected:
    ProgramFolderFixture local;
    QTemporaryDir remote;
    std::unique_ptr<MainWindow> w;
    // Answers for the name question, taken from the front. An exhausted list stands for a
    // cancelled box, which is not the same as an empty QString, an answer with no text.
    QStringList names;

    NetworkConnectionTest()
    {
        registerNetwork();
        // Name and language are process-wide, so they are set before the window starts and reads
        // them.
        state().UsuariXarxa = QStringLiteral("Local");
        state().Idioma = 0;
        w = std::make_unique<MainWindow>();
        w->startUp();
        // Copied after startUp(), so the second folder starts from the databases as this version
        // leaves them once it has started.
        local.copyDatabasesTo(remote.path());
        setTextAsker([this](QWidget*, const QString&, const QString&) -> std::optional<QString> {
            if (names.isEmpty())
                return std::nullopt;
            return names.takeFirst();
        });
    }
    ~NetworkConnectionTest() override
    {
        // The installed function holds a pointer to this fixture, so it must not outlive it.
        setTextAsker({});
        state().Idioma = 0;
        setFolderChooser({});
        // A connection may set a clock correction from the other computer, which would otherwise
        // carry over into later tests.
        ProgramClock::setServerCorrection(0);
        state().UsuariXarxa = QStringLiteral("Local");
        // The window goes first, then the connections, and only then does the path return to the
        // local folder. The two temporary folders are members, so they are removed after all of
        // this.
        w.reset();
        Database::closeAll();
        ProgramFolder::setPath(local.path());
    }
    // No text: the table loses its row.
    void setRemoteVersion(const QString& versio)
    {
        // Opened by its full path, because a bare name would mean the file in the current program
        // folder.
        const QString file = remote.filePath(QStringLiteral("Contest.mdb"));
        const Database db = Database::openFile(file);
        // Makes sure there is a row for the UPDATE below to change. After a case that emptied the
        // table, the UPDATE alone would match nothing and leave it empty.
        if (db.scalar(QStringLiteral("SELECT count(*) FROM [Versio]")).toInt() == 0)
            db.exec(QStringLiteral("INSERT INTO [Versio] ([Versio]) VALUES ('2.17')"));
        if (versio.isEmpty())
            db.exec(QStringLiteral("DELETE FROM [Versio]"));
        else
            db.exec(QStringLiteral("UPDATE [Versio] SET [Versio] = ?"), {versio});
        // Leaves no connection open on a file that the tests go on to rename, compare or connect
        // to.
        Database::closeFile(file);
    }
    void pressXarxa(const QString& chosen)
    {
        // The path is captured by value, since the installed chooser outlives this call. An empty
        // path plays the operator cancelling.
        setFolderChooser([chosen](const QString&) { return chosen; });
        // trigger() runs the connected slots before it returns, so callers can check the outcome
        // on the next line.
        MainWindow::button(w->mainToolBar(), QStringLiteral("XARXA"))->trigger();
    }
};

TEST_F(NetworkConnectionTest, ARefusedFolderLeavesTheStationAsItWas)
{
    // Version 2.6 is refused here, while other tests connect to 2.10. The parts are thus compared
    // as numbers, 6 below 10; as text or as a decimal fraction, 2.10 would come before 2.6.
    const struct {
        const char* why;
        const char* versio;
        bool dropExtres;
        bool chosen;
        const char* message;  // empty: none
        // Spanish unless a case says otherwise; 1 selects Catalan.
        int idioma = 0;
    } cases[] = {{"cancelled", "2.17", false, false, ""},
                 {"incomplete", "2.17", true, true, "En esta ubicación no está Kestrelog o no está completo"},
                 {"too old", "2.6", false, true, "El Kestrelog remoto no admite conexiones de red. Debe actualizarse"},
                 {"2.4b", "2.4b", false, true, "El Kestrelog remoto no admite conexiones de red. Debe actualizarse"},
                 {"no version", "", false, true, "Contest.mdb: la tabla Versio está vacía"},
                 {"no version, in Catalan", "", false, true, "Contest.mdb: la taula Versio és buida", 1}};
    // Taken before the first attempt; each refusal must leave exactly this caption.
    const QString caption = w->windowTitle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        state().Idioma = c.idioma;
        RecordingMessageSink messages;
        setRemoteVersion(QString::fromLatin1(c.versio));
        const QString extres = remote.filePath(QStringLiteral("Extres.mdb"));
        // The file is moved aside rather than deleted, so that the following cases find the folder
        // complete again.
        if (c.dropExtres)
            QFile::rename(extres, extres + QStringLiteral(".away"));
        // Set anew for each case, as a refusal may leave the answer unused. With a name at hand, a
        // refusal can't be due to a missing one.
        names = {QStringLiteral("Ann")};
        pressXarxa(c.chosen ? remote.path() : QString());
        if (c.dropExtres)
            QFile::rename(extres + QStringLiteral(".away"), extres);
        QStringList shown;
        for (const auto& s : messages.shown)
            shown << s.box.text;
        // An empty message text means that no box at all may appear, as when the choice of folder
        // is cancelled.
        EXPECT_EQ(shown, c.message[0] ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        EXPECT_EQ(ProgramFolder::path(), local.path());
        EXPECT_EQ(state().UsuariXarxa, QStringLiteral("Local"));
        EXPECT_EQ(w->windowTitle(), caption);
    }
}

TEST_F(NetworkConnectionTest, AConnectionMovesTheDataAndShowsItInTheCaption)
{
    RecordingMessageSink messages;
    setRemoteVersion(QStringLiteral("2.11.2"));
    // The two empty answers are not accepted and the question is put again. The third is taken as
    // typed, including its trailing blank.
    names = {QString(), QString(), QStringLiteral("Ann Smith ")};
    pressXarxa(remote.path());

    // Canonical paths, because a temporary folder may be reached through a symbolic link and then
    // have two spellings.
    EXPECT_EQ(QDir(ProgramFolder::path()).canonicalPath(), QDir(remote.path()).canonicalPath());
    // The working directory of the process moves along with the program folder.
    EXPECT_EQ(QDir::current().canonicalPath(), QDir(remote.path()).canonicalPath());
    EXPECT_EQ(state().UsuariXarxa, QStringLiteral("Ann Smith "));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Kestrelog de XQ9KZV. Ver. 2.17 - Conectado a ") + remote.path());
    QStringList shown;
    for (const auto& s : messages.shown)
        shown << s.box.text;
    // Stops here on a different count, before the entries are read by index.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0], QStringLiteral("Este Kestrelog es versión 2.17 mientras que el Kestrelog remoto es versión 2.11.2\r\n"
                                       "Puede haber problemas de funcionamiento"));
    // A local folder stamps its files: the server's clock was read.
    EXPECT_EQ(shown[1], QStringLiteral("Su reloj se ha sincronizado con el reloj del ordenador remoto"));
    EXPECT_EQ(shown[2], QStringLiteral("Se ha conectado con el Kestrelog remoto"));
    // A bare file name now leads to the remote folder, so everything opened from here on works on
    // the other station's data.
    EXPECT_EQ(Database::open(QStringLiteral("Contest.mdb")).path(),
              QDir(remote.path()).filePath(QStringLiteral("Contest.mdb")));
}

// A station still on an earlier release, its logging database in that
// release's shape, is connected to after the versions-differ notice, and
// its file takes the indexes this release's logs seek by.
TEST_F(NetworkConnectionTest, AStationOfAnEarlierReleaseIsConnectedAfterTheNotice)
{
    // Lists each index with its definition. Rows without SQL are the indexes SQLite makes for its
    // own constraints. The IF NOT EXISTS clause is cut out, so that two equal indexes compare
    // equal however they were created.
    const auto indexes = [](const Database& db) {
        QStringList out;
        for (const QSqlRecord& r : db.select(QStringLiteral(
                 "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name")))
            out << r.value(0).toString() + QStringLiteral(": ")
                       + r.value(1).toString().replace(QStringLiteral("IF NOT EXISTS "), QString());
        return out;
    };
    // Read while the bare name still means the local file; after the connection the same call
    // reads the remote one.
    const QStringList ownIndexes = indexes(Database::open(QStringLiteral("Contest.mdb")));
    {
        const Database db = Database::openFile(remote.filePath(QStringLiteral("Contest.mdb")));
        // Foreign keys are off because SQLite otherwise deletes a table's rows before dropping it,
        // with the checks and cascades that brings.
        db.execScript(QStringLiteral(
            "PRAGMA foreign_keys=OFF;"
            "DROP TRIGGER [LLIBRE.insert]; DROP TRIGGER [LLIBRE.update]; DROP TRIGGER [LLIBRE.delete];"
            "DROP VIEW [LLIBRE]; CREATE VIEW [LLIBRE] AS SELECT * FROM [QSO];"
            "ALTER TABLE [Contingut Etiqueta Usuari] DROP COLUMN [NumQSO]; DROP TABLE [Indicatius];"
            "DROP INDEX [QSO.ix_list_sent]; DROP INDEX [QSO.ix_list_credited]; DROP INDEX [QSO.ix_list_country];"));
        Database::closeAll();
    }
    setRemoteVersion(QStringLiteral("2.10"));
    RecordingMessageSink messages;
    names = {QStringLiteral("Ann")};
    pressXarxa(remote.path());
    EXPECT_EQ(QDir(ProgramFolder::path()).canonicalPath(), QDir(remote.path()).canonicalPath());
    EXPECT_EQ(state().UsuariXarxa, QStringLiteral("Ann"));
    // first() needs a non-empty list, so the test stops here if nothing was shown.
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.first().box.text,
              QStringLiteral("Este Kestrelog es versión 2.17 mientras que el Kestrelog remoto es versión 2.10\r\n"
                             "Puede haber problemas de funcionamiento"));
    // The three indexes dropped above must be back, with the same definitions as in this station's
    // own file.
    EXPECT_EQ(indexes(Database::open(QStringLiteral("Contest.mdb"))), ownIndexes);
}

// A folder an earlier build made, joined before its own program has started
// there again: the joining station gives it what that program gives it as
// it starts, the serial holds and the indexes added since.
TEST_F(NetworkConnectionTest, JoiningAFolderOfAnEarlierBuildGivesItWhatStartingThereGives)
{
    test::layOutEarlierBuild(remote.path());
    // The recorded version equals this one's, so no difference in number can prompt the additions;
    // they have to come from what the file lacks.
    setRemoteVersion(QStringLiteral("2.17"));
    const auto indexes = [](const QString& folder, const char* file) {
        QStringList names;
        for (const QSqlRecord& r : Database::openFile(QDir(folder).filePath(QString::fromLatin1(file)))
                                       .select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                                              "AND sql IS NOT NULL ORDER BY name")))
            names << r.value(0).toString();
        return names;
    };
    const QString contest = remote.filePath(QStringLiteral("Contest.mdb"));
    // Both conditions are checked first: if the laid-out folder already had the table and the
    // indexes, the checks after the connection would pass without proving anything.
    ASSERT_FALSE(Database::openFile(contest).hasTable(QStringLiteral("SerialHolds")));
    ASSERT_NE(indexes(remote.path(), "Contest.mdb"), indexes(local.path(), "Contest.mdb"));
    RecordingMessageSink messages;
    names = {QStringLiteral("Ann")};
    pressXarxa(remote.path());
    ASSERT_EQ(QDir(ProgramFolder::path()).canonicalPath(), QDir(remote.path()).canonicalPath());
    EXPECT_TRUE(Database::openFile(contest).hasTable(QStringLiteral("SerialHolds")));
    // Indexes are compared by name in both databases, remote against local, so one missing from
    // either side fails the test.
    for (const char* file : {"Contest.mdb", "Extres.mdb"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(indexes(remote.path(), file), indexes(local.path(), file));
    }
}

// Another station's databases run their schema on this station's
// connections: a folder whose file holds what this version never writes is
// refused, naming the file and what is wrong, and the file is left as it was.
TEST_F(NetworkConnectionTest, AFolderWhoseDatabasesWouldRunTheirOwnSqlIsRefusedByName)
{
    struct Case {
        const char* file;
        const char* script;
        const char* what;
    };
    // Each script departs from the expected schema in one way: a table replaced by a view whose
    // recursion never ends, a trigger whose RAISE(IGNORE) silently skips every insert into QSO, a
    // missing table, and an added view that builds a blob of 100 million bytes. The last text is
    // the part of the message that names the fault.
    const std::vector<Case> cases = {
        {"Extres.mdb",
         "DROP TABLE [Usuaris]; CREATE VIEW [Usuaris] AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
         "FROM n) SELECT i AS [Usuari], '' AS [HoraConnexio], '' AS [Control], 0 AS [IDLlista], "
         "0 AS [ActualitzarLlista] FROM n;",
         "[Usuaris] es de tipo vista, no tabla"},
        {"Contest.mdb", "CREATE TRIGGER [keep.out] BEFORE INSERT ON [QSO] BEGIN SELECT RAISE(IGNORE); END;",
         "[keep.out] (disparador) no es de esta versión"},
        {"Contest.mdb", "DROP TABLE [Periodes];", "falta la tabla [Periodes]"},
        {"Predefinidos.mdb", "CREATE VIEW [Big] AS SELECT zeroblob(100000000);", "[Big] (vista) no es de esta versión"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = remote.filePath(QString::fromLatin1(c.file));
        // The untouched copy comes back at the end of the round, so each case starts from a good
        // file.
        QFile::copy(file, file + ".kept");
        Database::openFile(file).execScript("PRAGMA foreign_keys=OFF;" + QString::fromUtf8(c.script));
        Database::closeFile(file);
        // Read after the script has run and the file is closed, so the later comparison shows only
        // what the connection attempt itself wrote.
        const QByteArray bytes = readBytes(file);
        names = {QStringLiteral("Ann")};
        // Collects the texts of the boxes really put up, instead of catching the messages in a
        // RecordingMessageSink.
        const QStringList boxes = realBoxes([&] { pressXarxa(remote.path()); });
        ASSERT_EQ(boxes.size(), 1) << boxes.join(" | ").toStdString();
        // The message has to start with the full path, since three different files can be the
        // cause.
        EXPECT_TRUE(boxes.first().startsWith(file + ": ")) << boxes.first().toStdString();
        EXPECT_TRUE(boxes.first().contains(QString::fromUtf8(c.what))) << boxes.first().toStdString();
        EXPECT_EQ(ProgramFolder::path(), local.path());
        EXPECT_EQ(state().UsuariXarxa, QStringLiteral("Local"));
        // Compared inside EXPECT_TRUE so that a failure prints this sentence and not the contents
        // of two databases.
        EXPECT_TRUE(readBytes(file) == bytes) << "the other station's file was written";
        // Connections are closed before the file is replaced. The altered file has to be removed
        // first, because QFile::rename does not overwrite an existing one.
        Database::closeAll();
        QFile::remove(file);
        QFile::rename(file + ".kept", file);
    }
    // The same folder, as this version wrote it, is taken.
    names = {QStringLiteral("Ann")};
    RecordingMessageSink messages;
    pressXarxa(remote.path());
    EXPECT_EQ(QDir(ProgramFolder::path()).canonicalPath(), QDir(remote.path()).canonicalPath());
    // Connecting alone registers nobody: the operators' table is still empty at this point.
    EXPECT_EQ(Database::open(QStringLiteral("Extres.mdb")).scalar(QStringLiteral("SELECT count(*) FROM [Usuaris]")).toInt(),
              0);
}

TEST_F(NetworkConnectionTest, TheNameBoxShowsItsWholeTitleInEitherLanguage)
{
    // Takes away the fixture's ready answers, so that the real input box opens.
    setTextAsker({});
    const struct {
        int idioma;
        const char* title;
        const char* prompt;
    } cases[] = {{0, "Identificación de red", "Usuario para red Kestrelog"},
                 {1, "Identificació de xarxa", "Usuari per xarxa Kestrelog"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        RecordingMessageSink messages;
        state().Idioma = c.idioma;
        QString title;
        QString prompt;
        int width = 0;
        // Answers the box as the operator does, once it is up.
        QTimer watch;
        // pressXarxa() does not return while the modal box is open, so the answer has to come from
        // a timer that fires inside the box's own event loop.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            // The box may not be up at the first ticks; the timer simply tries again 10 ms later.
            if (!box)
                return;
            // Stopped before typing, so that events handled while typing can't start a second
            // answer.
            watch.stop();
            // Title, prompt and width are copied now, as the box is gone by the time they are
            // checked.
            title = box->windowTitle();
            prompt = box->labelText();
            width = box->width();
            auto* line = box->findChild<QLineEdit*>();
            typeText(line, QStringLiteral("Ann"));
            // Return accepts the box, which lets pressXarxa() carry on with the connection.
            press(line, Qt::Key_Return);
        });
        watch.start(10);
        pressXarxa(remote.path());
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        EXPECT_EQ(prompt, QString::fromUtf8(c.prompt));
        // The title in the application font plus 100 pixels is the least width accepted, so a
        // longer title calls for a wider box.
        EXPECT_GE(width, QFontMetrics(QApplication::font()).horizontalAdvance(title) + 100);
        EXPECT_EQ(state().UsuariXarxa, QStringLiteral("Ann"));
        // Back to the local folder and name, so that the Catalan round is a fresh connection too.
        ProgramFolder::setPath(local.path());
        state().UsuariXarxa = QStringLiteral("Local");
    }
}


// A folder whose own program numbers each QSO only as it stores it (an
// earlier release, which may record this one's version) lacks the serial
// holds; a station of an earlier release logging on a folder of this one
// holds no number there. Either way the operator is told once, in the
// versions notice, that the serial shown may change.
TEST_F(NetworkConnectionTest, AFolderOrAStationWithoutSerialHoldsIsToldInTheVersionsNotice)
{
    const QString serials = QStringLiteral(
        "El Kestrelog remoto no reserva los números de serie: el número que se muestra puede cambiar al guardar el QSO");
    const QString station = QStringLiteral("Una estación conectada a esta carpeta no reserva los números de serie: el "
                                           "número que se muestra puede cambiar al guardar el QSO");
    // The cases run in order on one remote folder. When the folder itself lacks the holds, its own
    // notice is the only one expected, even with stations there that hold nothing, as in the last
    // case.
    const struct {
        const char* what;
        const char* versio;
        bool holds;
        QStringList holding, notHolding;  // stations registered on the folder
        QString notice;                   // empty: none
    } cases[] = {
        {"same version, holds", "2.17", true, {}, {}, {}},
        {"a station holding its number", "2.17", true, {"Bea"}, {}, {}},
        {"a station of an earlier release", "2.17", true, {"Bea"}, {"old timer"}, station},
        // The table goes for good from here on.
        {"same version, no holds", "2.17", false, {}, {}, serials},
        {"earlier version, no holds", "2.11.2", false, {}, {},
         QStringLiteral("Este Kestrelog es versión 2.17 mientras que el Kestrelog remoto es versión 2.11.2\r\n"
                        "Puede haber problemas de funcionamiento\r\n")
             + serials},
        {"earlier stations on a folder without holds", "2.17", false, {}, {"old timer", "Carl"}, serials},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setRemoteVersion(QString::fromLatin1(c.versio));
        {
            const Database db = Database::openFile(remote.filePath(QStringLiteral("Contest.mdb")));
            if (c.holds) {
                // Holds of a list the folder's copy lacks: only who holds counts.
                db.scalar(QStringLiteral("PRAGMA foreign_keys = OFF"));
                db.exec(QStringLiteral("DELETE FROM [SerialHolds]"));
                // Holds are stored under the name in capitals while the operators' table keeps it
                // as typed: "Bea" holds number 2 as "BEA". The case expects no notice, so the two
                // must be matched without regard to case.
                for (int i = 0; i < c.holding.size(); ++i)
                    db.exec(QStringLiteral("INSERT INTO [SerialHolds] VALUES (1, ?, ?)"), {c.holding.at(i).toUpper(), i + 2});
            } else {
                // IF EXISTS, because the later cases come here with the table already dropped.
                db.exec(QStringLiteral("DROP TABLE IF EXISTS [SerialHolds]"));
            }
            const Database extres = Database::openFile(remote.filePath(QStringLiteral("Extres.mdb")));
            extres.exec(QStringLiteral("DELETE FROM [Usuaris]"));
            // Both groups are registered as operators; they differ only in whether a hold was
            // written above.
            for (const QString& name : c.holding + c.notHolding)
                extres.exec(QStringLiteral("INSERT INTO [Usuaris] ([Usuari], [HoraConnexio], [Control], [IDLlista]) "
                                           "VALUES (?, '2026-07-04 14:00:00', '2026-07-04 14:00:00', 1)"),
                            {name});
            Database::closeAll();
        }
        RecordingMessageSink messages;
        names = {QStringLiteral("Ann")};
        pressXarxa(remote.path());
        QStringList notices;
        // Keeps the versions and serial notices and leaves out others, such as the one confirming
        // the connection. Comparing whole lists also shows that a notice comes once and not twice.
        for (const auto& m : messages.shown)
            if (m.box.text.contains(QStringLiteral("versión")) || m.box.text.contains(QStringLiteral("serie")))
                notices << m.box.text;
        EXPECT_EQ(notices, c.notice.isEmpty() ? QStringList{} : QStringList{c.notice});
        // Ends the connection before the next case, which prepares the remote databases again by
        // their full paths.
        ProgramFolder::connectTo({});
        Database::closeAll();
    }
}

}  // namespace
}  // namespace kx::test
