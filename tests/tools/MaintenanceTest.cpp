/*
 * Runs the compaction and backup of the contest database, and the two windows that start them,
 * against a temporary program folder. The fixture fills that folder with a small contest and
 * writes a made-up device tree and mount table, so that no test depends on the machine's real
 * disks. Some tests call the functions directly with fixed dates; others click the windows'
 * buttons and then read the recorded messages, the Dates table and the files left behind. One test
 * starts child processes that go on storing QSOs while this process compacts the same file.
 */
#include "log/LogSession.h"
#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "log/StationTables.h"
#include "schema/ProgramFolder.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "support/ContestBuilder.h"
#include "results/Driving.h"
#include "support/TempFolder.h"
#include "tools/Backup.h"
#include "tools/Compaction.h"
#include "tools/DatabaseCopies.h"
#include "tools/MaintenanceWindows.h"
#include "tools/ProgramClock.h"
#include "support/ChildProcess.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace kx {
namespace {

using kx::test::writeFile;

using test::ContestBuilder;
using test::List;
using test::Qso;

// Reads the QSOs in [ID] order, so that a list taken before a compaction or backup can be compared
// directly with one taken after it, whatever order the rows have in the file.
QList<QVariantList> qsoRows(const Database& db)
{
    QList<QVariantList> out;
    for (const QSqlRecord& r : db.select("SELECT [ID], [INDICATIU], [QTH LOCATOR], [DATA], [HORA] FROM [QSO] ORDER BY [ID]")) {
        QVariantList row;
        for (int i = 0; i < r.count(); ++i)
            row << r.value(i);
        out << row;
    }
    return out;
}

// The one member of a zip archive, extracted to a file; its name and method.
struct Member {
    int entries = 0;
    QString name;
    int method = -1;
    QByteArray data;
};
// An archive that cannot be opened gives the default Member, with 0 entries and method -1, so the
// caller's expectations fail instead of the helper. Only the first entry is read; `entries` tells
// whether there were more.
Member readZip(const QString& archive)
{
    Member m;
    int error = 0;
    // ZIP_CHECKCONS makes libzip check the archive's structure on opening, so a damaged archive
    // counts as one that does not open.
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_CHECKCONS | ZIP_RDONLY, &error);
    if (!za)
        return m;
    m.entries = int(zip_get_num_entries(za, 0));
    zip_stat_t st;
    if (m.entries > 0 && zip_stat_index(za, 0, 0, &st) == 0) {
        m.name = QString::fromUtf8(st.name);
        m.method = st.comp_method;
        // zip_fread writes straight into this buffer, so it must have the uncompressed size before
        // the read.
        m.data.resize(qsizetype(st.size));
        zip_file_t* f = zip_fopen_index(za, 0, 0);
        if (f) {
            zip_fread(f, m.data.data(), st.size);
            zip_fclose(f);
        }
    }
    // Frees the handle without writing anything back. The name in `st` belongs to the archive,
    // which is why it was copied into a QString before this point.
    zip_discard(za);
    return m;
}

// Members are built in the order declared and destroyed in reverse, so the program folder exists
// before the contest builder and outlives it.
class MaintenanceTest : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
    RecordingMessageSink messages;
    ContestBuilder contest;
    QTemporaryDir system;  // stands for /sys and /proc/self/mountinfo
    QTemporaryDir stick;   // the mounted removable volume

    // Each test starts in Spanish, as the local user, with QSOs EA3A0 to EA3A39 in one list, of
    // which those with an even [ID] are then deleted.
    MaintenanceTest()
    {
        state().Idioma = 0;
        state().DatesPresents = true;
        state().UsuariXarxa = QStringLiteral("Local");
        const int list = contest.list(List().band(144));
        for (int i = 0; i < 40; ++i)
            contest.qso(list, Qso().call(QStringLiteral("EA3A%1").arg(i)));
        // Deleted rows leave free pages for the compaction to drop.
        contest.db().exec("DELETE FROM [QSO] WHERE [ID] % 2 = 0");
        // The flags belong to whole disks while the mount lines name partitions, so the code
        // tested has to get from sdb1 to sdb and from mmcblk0p1 to mmcblk0.
        writeFile(system.filePath("block/sda/removable"), "0\n");
        writeFile(system.filePath("block/sdb/removable"), "1\n");
        writeFile(system.filePath("block/mmcblk0/removable"), "1\n");
    }
    // The language is shared by the whole process. Resetting it here keeps a Catalan test from
    // changing the texts later tests expect, even when an ASSERT returned early.
    ~MaintenanceTest() override { state().Idioma = 0; }

    // Each string begins at the mount point, and the fields before it are added here: "/run rw -
    // tmpfs tmpfs rw" as first entry becomes "20 1 8:1 / /run rw - tmpfs tmpfs rw". Every line
    // gets the same 8:1, so removable volumes can be told apart only by the device name after the
    // dash. Calls write to the same path, so a test has one mount table at a time.
    QString mountInfo(const QStringList& mounts)
    {
        QByteArray text;
        int id = 20;
        for (const QString& m : mounts)
            text += QByteArray::number(id++) + " 1 8:1 / " + m.toUtf8() + "\n";
        writeFile(system.filePath("mountinfo"), text);
        return system.filePath("mountinfo");
    }
    // One removable volume mounted at `where`.
    QString stickMounted(const QString& where)
    {
        // The fixed root disk is listed too, so a window that offers exactly one volume has
        // filtered the table and not just copied it.
        return mountInfo({"/ rw,relatime shared:1 - ext4 /dev/sda1 rw", where + " rw,nosuid - vfat /dev/sdb1 rw"});
    }
    // Reads the stored value rather than a window's label. The field names contain spaces, as in
    // DATA BACKUP, hence the bracketing.
    QVariant datesField(const char* field)
    {
        return Database::open("Contest.mdb").scalar("SELECT " + bracket(QString::fromLatin1(field)) + " FROM [Dates]");
    }
};

// The result keeps the order of the table and lists a mount point once: the second MY STICK line
// adds nothing, while /mnt/again stays although it is the same sdb1. The escape \040 must come
// back as a space. tmpfs drops out for having no disk behind it, sda1 and sda2 for lying on a disk
// whose flag is 0.
TEST_F(MaintenanceTest, RemovableVolumesComeFromTheSystemsDevicesAndMounts)
{
    const QString info = mountInfo({
        "/ rw,relatime shared:1 - ext4 /dev/sda1 rw",
        "/media/ea3/MY\\040STICK rw,nosuid shared:5 - vfat /dev/sdb1 rw",
        "/run rw - tmpfs tmpfs rw",
        "/media/ea3/CARD rw - exfat /dev/mmcblk0p1 rw",
        "/mnt/again rw - vfat /dev/sdb1 rw",
        "/media/ea3/MY\\040STICK rw - vfat /dev/sdb1 rw",
        "/home rw - ext4 /dev/sda2 rw",
    });
    QStringList points;
    for (const RemovableVolume& v : removableVolumes(system.path(), info))
        points << v.mountPoint;
    EXPECT_EQ(points, QStringList({"/media/ea3/MY STICK", "/media/ea3/CARD", "/mnt/again"}));
    // A mount table that cannot be read means no volumes, not an error.
    EXPECT_TRUE(removableVolumes(system.path(), system.filePath("none")).isEmpty());
}

// Compares the rows, the file size and the free page count from before and after, then runs a
// second compaction with the stamp turned off.
TEST_F(MaintenanceTest, CompactionGivesAValidSmallerDatabaseAndStampsTheDate)
{
    const QString file = ProgramFolder::file("Contest.mdb");
    const QList<QVariantList> before = qsoRows(contest.db());
    // Pages freed by a dropped table stay in the file until it is compacted.
    contest.db().exec("CREATE TABLE [scratch] AS SELECT randomblob(200000) AS [b]");
    contest.db().exec("DROP TABLE [scratch]");
    // Checks the premise: without free pages there would be nothing to drop, and the smaller size
    // expected below would prove nothing. A blob of 200000 bytes is larger than SQLite's largest
    // page, 65536 bytes, so it takes up several.
    ASSERT_GT(contest.db().scalar("PRAGMA freelist_count").toInt(), 0);
    const qint64 sizeBefore = QFileInfo(file).size();
    writeFile(folder.file("Compact.mdb"), "left over");  // from an earlier run

    compactDatabase(file, true, QDate(2007, 3, 5));
    // Drops the connections opened before the compaction, so that the checks below go through one
    // that has read the new file from disk.
    Database::closeAll();
    const Database db = Database::openFile(file);
    EXPECT_EQ(db.scalar("PRAGMA integrity_check").toString(), "ok");
    EXPECT_EQ(qsoRows(db), before);
    EXPECT_LT(QFileInfo(file).size(), sizeBefore);
    EXPECT_EQ(db.scalar("PRAGMA freelist_count").toInt(), 0);
    EXPECT_FALSE(QFileInfo::exists(folder.file("Compact.mdb")));
    EXPECT_EQ(datesField("DATA OPTIMITZACIO").toString(), "2007-03-05");
    // This text gives the year two digits, 05/03/07, whereas the backup window writes 05/03/2007
    // for the same stored date.
    EXPECT_EQ(lastCompactionText(db, 0), "Ultima optimización realizada el 05/03/07");
    EXPECT_EQ(lastCompactionText(db, 1), "Ultima optimizació feta el 05/03/07");

    // After the database was emptied by the hidden command, no date is stamped.
    compactDatabase(file, false, QDate(2008, 1, 1));
    EXPECT_EQ(datesField("DATA OPTIMITZACIO").toString(), "2007-03-05");
}

// A compaction that cannot get the file must throw a ToolFailure with its text in both languages
// and change neither the file nor the date.
TEST_F(MaintenanceTest, AFailedCompactionLeavesTheDatabaseAndItsDate)
{
    const QString file = ProgramFolder::file("Contest.mdb");
    // Keeps the whole file, not just its rows, so that even a partial rewrite would show in the
    // comparison at the end.
    const QByteArray before = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // Another connection in the middle of reading keeps the file from being
    // rewritten; the compaction waits for it a while, then gives up.
    const Database shared = Database::openFile(file);
    // The value is in milliseconds and SQLite keeps it per connection, so it shortens the
    // compaction's wait only as far as the compaction works through this same connection.
    shared.scalar("PRAGMA busy_timeout = 100");
    const Database reader = Database::openReadOnly(file);
    // A plain BEGIN takes no lock in SQLite. It is the SELECT after it that takes the read lock,
    // which then lasts until the ROLLBACK.
    reader.exec("BEGIN");
    reader.scalar("SELECT count(*) FROM [QSO]");
    // Written as try and catch instead of EXPECT_THROW because both texts of the exception are
    // examined. Getting past the call is itself a failure.
    try {
        compactDatabase(file, true, QDate(2007, 3, 5));
        ADD_FAILURE() << "compacted under a reader";
    } catch (const ToolFailure& f) {
        EXPECT_EQ(f.es, "Otro puesto está usando la base de datos; inténtelo más tarde.");
        EXPECT_EQ(f.ca, "Un altre lloc està fent servir la base de dades; torneu-ho a provar més tard.");
    }
    reader.exec("ROLLBACK");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_TRUE(datesField("DATA OPTIMITZACIO").isNull());
}

// A database never compacted has no date, and the window puts this into words. One click must then
// compact, stamp today's date, show one message and end the window.
TEST_F(MaintenanceTest, CompactionWindowCompactsAndEnds)
{
    CompactionWindow w;
    w.show();
    EXPECT_EQ(w.findChild<QLabel*>("Label3")->text(), "Nunca ha optimizado la base de datos");
    // isVisibleTo asks whether the label would be seen once its window is, so the answer does not
    // depend on the window really being on screen.
    EXPECT_FALSE(w.findChild<QLabel*>("Label1")->isVisibleTo(&w));
    test::clickAt(w.findChild<QPushButton*>("Command2"));
    EXPECT_TRUE(w.ended());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.at(0).box.title, "Ok");
    EXPECT_EQ(messages.shown.at(0).box.text, "Fin del proceso de optimización\n\nAhora deberá reiniciar Kestrelog.");
    EXPECT_EQ(dateFromDb(datesField("DATA OPTIMITZACIO")), QDate::currentDate());
    EXPECT_FALSE(QFileInfo::exists(folder.file("Compact.mdb")));
}

// Another operator's recent row in the station table must hold the compaction back. The cases
// close in on the purge age from both sides: four minutes old still refuses, six minutes old no
// longer does. A row stamped an hour ahead counts as present, and the station's own row never
// blocks it.
TEST_F(MaintenanceTest, CompactionWaitsForTheOtherOperatorsAtWork)
{
    const int list = contest.db().scalar("SELECT min([ID LLISTA]) FROM [Llistes]").toInt();
    // Free pages, which a compaction would drop.
    contest.db().exec("CREATE TABLE [scratch] AS SELECT randomblob(200000) AS [b]");
    contest.db().exec("DROP TABLE [scratch]");
    const QString es = "Otros operadores están trabajando en esta base de datos (EA3XYZ). Optimícela cuando hayan "
                       "cerrado su log.";
    const QString ca = "Altres operadors estan treballant en aquesta base de dades (EA3XYZ). Optimitzi-la quan hagin "
                       "tancat el seu log.";
    const QString done = "Fin del proceso de optimización\n\nAhora deberá reiniciar Kestrelog.";
    struct Case {
        const char* who;
        qint64 clockMs;  // how far the registering station's clock is from this one's
        int idioma;
        QString shown;
    };
    // Refusals first: they must leave the database as it was.
    const Case cases[] = {
        {"EA3XYZ", 0, 0, es},                // heartbeat just now
        {"EA3XYZ", -4 * 60000, 1, ca},       // four minutes ago: still within the purge age
        {"EA3XYZ", 3600000, 0, es},          // a clock ahead of this one
        {"EA3XYZ", -6 * 60000, 0, done},     // six minutes ago: a station gone
        {"Local", 0, 0, done},               // this station's own row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.who) + " " + std::to_string(c.clockMs));
        // The correction is in force only while the operator is registered, so the row gets the
        // shifted time and the window then judges it by the unshifted clock. With -4 * 60000 the
        // row looks 240 seconds old.
        ProgramClock::setServerCorrection(c.clockMs);
        station::registerOperator(QString::fromLatin1(c.who), list);
        ProgramClock::setServerCorrection(0);
        state().Idioma = c.idioma;
        messages.shown.clear();
        {
            CompactionWindow w;
            w.show();
            test::clickAt(w.findChild<QPushButton*>("Command2"));
            EXPECT_EQ(w.ended(), c.shown == done);
        }
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown.at(0).box.text, c.shown);
        if (c.shown != done) {
            EXPECT_TRUE(datesField("DATA OPTIMITZACIO").isNull());
            // Free pages still present show that no compaction ran, and the null date above that
            // none was recorded. Both hold only until the first case that succeeds, which is why
            // the order of the table matters.
            EXPECT_GT(Database::open("Contest.mdb").scalar("PRAGMA freelist_count").toInt(), 0);
        }
        // Signs the operator off, so that the next case is not decided by this one's row.
        station::leave(QString::fromLatin1(c.who), std::nullopt);
    }
}

// Used by the test that sets the variable and by the child that reads it. The other KX_COMPACT_
// names are spelled out in both places and must be changed together.
const char* const kCompactFolder = "KX_COMPACT_FOLDER";

// One station logging into the folder through the data layer as fast as it
// can, until the stop file appears; it prints every QSO it was told was stored.
KX_CHILD(::testing::Test, CompactionStation)
{
    const QString where = qEnvironmentVariable(kCompactFolder);
    // Connections are closed before the path changes, so that opening by file name afterwards
    // reaches the parent's folder and not the one this process started with.
    Database::closeAll();
    ProgramFolder::setPath(where);
    const QString name = qEnvironmentVariable("KX_COMPACT_NAME");
    const QString stop = qEnvironmentVariable("KX_COMPACT_STOP");
    LogSession session(qEnvironmentVariableIntValue("KX_COMPACT_CONTEST"),
                       qEnvironmentVariableIntValue("KX_COMPACT_LIST"));
    QsoGridModel qsos;
    qsos.setSource(session.db(), session.logSql(), session.logParams(), false);
    QElapsedTimer running;
    running.start();
    // The limit of 120 seconds ends the child even if the parent dies before it writes the stop
    // file.
    for (int i = 0; !QFileInfo::exists(stop) && running.elapsed() < 120000; ++i) {
        QVariantMap values = session.firstQsoValues();
        // The counter also moves on after a failed insert, so a call such as OP0-17 is tried once
        // and can stand for one particular QSO in the parent's comparison.
        const QString call = QStringLiteral("%1-%2").arg(name).arg(i);
        values.insert(QStringLiteral("INDICATIU"), call);
        try {
            // STORED is printed only after transaction() has returned without an exception, so
            // each such line is a promise the database has to keep.
            session.db().transaction([&] { qsos.addRecord(values); });
            std::printf("STORED %s\n", qPrintable(call));
        } catch (const DbError& e) {
            // simplified() turns line breaks in the error text into spaces, so the parent, which
            // splits the output by lines, sees each failure as one line.
            std::printf("FAILED %s %s\n", qPrintable(call), qPrintable(e.message().simplified()));
        }
        // Output to a pipe is buffered in blocks. Without the flush the parent would not see the
        // QSOs as they are stored, and its wait for 20 more would lag behind.
        std::fflush(stdout);
        // Leaves a short gap between transactions in which another connection can get its lock.
        QThread::msleep(2);
    }
}

// Two child processes log into lists of their own while this process compacts five times. At the
// end the QSOs each child reported must be exactly those found in its list.
TEST_F(MaintenanceTest, CompactionWhileStationsLogKeepsEveryQsoTheyStored)
{
    constexpr int kStations = 2;
    constexpr int kRounds = 5;
    QList<int> lists;
    for (int i = 0; i < kStations; ++i)
        lists << contest.list(List().band(432));
    const QString stop = folder.file("stop");
    Database::closeAll();

    // QProcess can be neither copied nor moved, hence the pointer. `out` gathers all the child has
    // printed so far, and the counts are taken from it afresh each time.
    struct Station {
        std::unique_ptr<QProcess> p;
        QByteArray out;
        int stored() const { return int(out.count("STORED ")); }
        // A child that never started or ended early also counts as failing, so that no wait goes
        // on for output that cannot come.
        bool failing() const { return out.contains("FAILED ") || p->state() == QProcess::NotRunning; }
    };
    std::vector<Station> stations(kStations);
    for (int i = 0; i < kStations; ++i) {
        Station& s = stations[i];
        s.p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kCompactFolder), folder.path());
        env.insert("KX_COMPACT_NAME", QStringLiteral("OP%1").arg(i));
        env.insert("KX_COMPACT_STOP", stop);
        env.insert("KX_COMPACT_CONTEST", QString::number(contest.contest()));
        env.insert("KX_COMPACT_LIST", QString::number(lists[i]));
        // Lets the child start its Qt application without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        test::startChild(*s.p, QStringLiteral("CompactionStation"), env);
    }
    // Gives each child up to 10 ms to deliver output and appends what has come. Without a running
    // event loop it is this wait that moves the data out of the pipe.
    const auto drain = [&] {
        for (Station& s : stations) {
            s.p->waitForReadyRead(10);
            s.out += s.p->readAllStandardOutput();
        }
    };
    // Until every station has stored `more` QSOs since now, or one fails.
    const auto logging = [&](int more) {
        // Counts from the present state, so that 20 means 20 new QSOs from each station since the
        // last compaction and not 20 in all.
        std::vector<int> from;
        for (const Station& s : stations)
            from.push_back(s.stored());
        QElapsedTimer t;
        t.start();
        // A failing station counts as done, and the wait ends after 60 seconds in any case. What
        // went wrong is left to the checks on exit codes and FAILED lines at the end.
        for (bool all = false; !all && t.elapsed() < 60000;) {
            drain();
            all = true;
            for (int i = 0; i < kStations; ++i)
                all = all && (stations[i].stored() >= from[i] + more || stations[i].failing());
        }
    };

    // Waiting for new QSOs before each click makes sure that both stations are in full work when
    // the compaction starts, and that they got going again after the last one.
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        logging(20);
        messages.shown.clear();
        // A fresh window is needed each round, since a successful compaction ends it. The children
        // never call registerOperator, so the done text is expected here and not the refusal.
        CompactionWindow w;
        w.show();
        test::clickAt(w.findChild<QPushButton*>("Command2"));
        EXPECT_TRUE(w.ended());
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown.at(0).box.text, "Fin del proceso de optimización\n\nAhora deberá reiniciar Kestrelog.");
    }
    // One more batch after the last compaction shows that the stations can still store. With the
    // five before, this makes (5 + 1) * 20 = 120 QSOs as the least each must report.
    logging(20);
    writeFile(stop, "");
    for (Station& s : stations) {
        // The child sees the stop file at its next turn of the loop. What it printed until then is
        // collected only after it has finished, so that no STORED line is missed.
        EXPECT_TRUE(s.p->waitForFinished(60000));
        s.out += s.p->readAllStandardOutput();
        EXPECT_EQ(s.p->exitCode(), 0) << s.out.right(2000).toStdString();
    }

    const Database db = Database::open("Contest.mdb");
    EXPECT_EQ(db.scalar("PRAGMA integrity_check").toString(), "ok");
    for (int i = 0; i < kStations; ++i) {
        SCOPED_TRACE(i);
        // Sets are compared for equality, which catches both errors: a QSO reported but lost, and
        // one found in the file that was never reported.
        QSet<QString> told;
        // "STORED " is 7 characters long, so mid(7) leaves just the call.
        for (const QByteArray& line : stations[i].out.split('\n')) {
            if (line.startsWith("STORED "))
                told.insert(QString::fromUtf8(line.mid(7)));
            EXPECT_FALSE(line.startsWith("FAILED ")) << line.toStdString();
        }
        EXPECT_GE(told.size(), (kRounds + 1) * 20);
        QSet<QString> found;
        // Selecting by the station's own list keeps out the other child's QSOs and those the
        // fixture made.
        for (const QSqlRecord& r : db.select("SELECT [INDICATIU] FROM [QSO] WHERE [ID LLISTA] = ?", {lists[i]}))
            found.insert(r.value(0).toString());
        EXPECT_EQ(found, told);
    }
}

// The windows are only constructed here, never shown or clicked, so the row must already be there
// once the constructor has run. The count must be 1 for both, with the table emptied anew before
// each.
TEST_F(MaintenanceTest, AnEmptyDatesTableGetsItsRowWhenAWindowOpens)
{
    for (int window = 0; window < 2; ++window) {
        SCOPED_TRACE(window);
        Database::open("Contest.mdb").exec("DELETE FROM [Dates]");
        std::unique_ptr<QWidget> w;
        if (window == 0)
            w = std::make_unique<CompactionWindow>();
        else
            w = std::make_unique<BackupWindow>(nullptr, system.path(), stickMounted(stick.path()));
        EXPECT_EQ(Database::open("Contest.mdb").scalar("SELECT count(*) FROM [Dates]").toInt(), 1);
    }
}

// The language is set before the window is built, and the fixture's destructor puts it back.
TEST_F(MaintenanceTest, CompactionWindowInCatalan)
{
    state().Idioma = 1;
    CompactionWindow w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Optimització fitxers");
    EXPECT_EQ(w.findChild<QPushButton*>("Command2")->text(), "Optimitzar");
    EXPECT_EQ(w.findChild<QPushButton*>("Command5")->text(), "Sortir");
    EXPECT_EQ(w.findChild<QLabel*>("Label3")->text(), "Mai ha optimitzat la base de dades");
}

// The fixture sets UsuariXarxa to "Local". With a call in its place the click must give one
// message, leave the window open and record no date.
TEST_F(MaintenanceTest, CompactionIsRefusedOnAnotherStationsFolder)
{
    state().UsuariXarxa = QStringLiteral("EA3XYZ");
    CompactionWindow w;
    w.show();
    test::clickAt(w.findChild<QPushButton*>("Command2"));
    EXPECT_FALSE(w.ended());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.at(0).box.text, "Sólo se puede optimizar la base de datos de este ordenador.");
    EXPECT_TRUE(datesField("DATA OPTIMITZACIO").isNull());
}

// An open log window in the main window blocks the compaction even for the local user. The window
// type has to be registered, and the current contest and list set, before the log can be asked
// for.
TEST_F(MaintenanceTest, CompactionIsRefusedWhileALogWindowIsOpen)
{
    MainWindow main;
    main.startUp();
    registerLogWindow();
    state().ConcursActual = contest.contest();
    state().LlistaActual = contest.db().scalar("SELECT min([ID LLISTA]) FROM [Llistes]").toInt();
    ASSERT_NE(main.showWindow(LogWindow::Name), nullptr);
    ASSERT_NE(main.openWindow(LogWindow::Name), nullptr);
    messages.shown.clear();
    CompactionWindow w;
    w.show();
    test::clickAt(w.findChild<QPushButton*>("Command2"));
    EXPECT_FALSE(w.ended());
    // Only the last message is compared, so others shown before it do not matter.
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().box.text, "Cierre la ventana del log antes de optimizar la base de datos.");
    EXPECT_TRUE(datesField("DATA OPTIMITZACIO").isNull());
    // A refused compaction must leave the main window's Timer2 running.
    EXPECT_TRUE(main.findChild<QTimer*>("Timer2")->isActive());
    main.mdiArea()->closeAllSubWindows();
}

// Commands and window types have to be installed before a menu item can open anything, so this
// test does both itself.
TEST_F(MaintenanceTest, TheFileMenuOpensBothWindowsOverTheHiddenPicture)
{
    MainWindow main;
    main.startUp();
    installMainCommands(main);
    registerMaintenanceWindows();
    main.show();
    const struct {
        const char* item;
        const char* window;
    } cases[] = {{"M_Optimizar", "Optimi"}, {"M_CopiaSeg", "CopiaSeg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // Opening a window hides the background picture, so it is shown again for each case;
        // otherwise the second case would pass on the effect of the first.
        main.background()->show();
        main.menuItem(QString::fromLatin1(c.item))->trigger();
        QWidget* w = main.openWindow(QString::fromLatin1(c.window));
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(main.background()->isVisible());
        // A QPointer turns null when its widget is destroyed, so it can still be asked after the
        // window has closed.
        const QPointer<QWidget> guard(w);
        test::clickAt(w->findChild<QPushButton*>("Command5"));
        // deleteLater() takes effect only when the event loop handles it, and no loop runs here,
        // so the pending deletions are carried out by hand.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull() || !guard->isVisible());
    }
    main.mdiArea()->closeAllSubWindows();
}

// Starts with an older file under the archive's name, which must be replaced. The archive is then
// unpacked and opened as a database, since a readable zip alone would not prove that the contents
// can be used.
TEST_F(MaintenanceTest, BackupWritesOneMemberArchiveFromTheDatabase)
{
    const QList<QVariantList> rows = qsoRows(contest.db());
    writeFile(stick.filePath(BackupFileName), "an older backup");
    backUpDatabase(ProgramFolder::file("Contest.mdb"), stick.path());
    // The .part name is for the unfinished archive and must be gone once the backup has succeeded.
    EXPECT_FALSE(QFileInfo::exists(stick.filePath(BackupFileName + ".part")));
    const Member m = readZip(stick.filePath(BackupFileName));
    EXPECT_EQ(m.entries, 1);
    EXPECT_EQ(m.name, "Contest.mdb");
    EXPECT_EQ(m.method, ZIP_CM_DEFLATE);
    QTemporaryDir out;
    writeFile(out.filePath("Contest.mdb"), m.data);
    const Database copy = Database::openFile(out.filePath("Contest.mdb"));
    EXPECT_EQ(copy.scalar("PRAGMA integrity_check").toString(), "ok");
    EXPECT_EQ(qsoRows(copy), rows);
    // The file lies in a temporary folder that is removed at the end of this test, so its
    // connection is closed first.
    Database::closeFile(out.filePath("Contest.mdb"));
}

// Two failures are tried: a target folder that does not exist, and a temporary name that cannot be
// written. After the second, the earlier archive must still have its old contents.
TEST_F(MaintenanceTest, BackupFailuresLeaveTheEarlierArchive)
{
    EXPECT_THROW(backUpDatabase(ProgramFolder::file("Contest.mdb"), stick.filePath("gone")), ToolFailure);
    writeFile(stick.filePath(BackupFileName), "an older backup");
    // The temporary name taken by a folder: the archive cannot be written.
    QDir(stick.path()).mkdir(BackupFileName + ".part");
    // A folder with something in it cannot be removed by a plain delete, so the name stays blocked
    // even if the backup tries to clear it first.
    writeFile(stick.filePath(BackupFileName + ".part/x"), "x");
    EXPECT_THROW(backUpDatabase(ProgramFolder::file("Contest.mdb"), stick.path()), ToolFailure);
    QFile f(stick.filePath(BackupFileName));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "an older backup");
}

// The whole way through the window: the stick is found, offered and written to, the date is stored
// and the window ends.
TEST_F(MaintenanceTest, BackupWindowSavesToTheStickAndEnds)
{
    BackupWindow w(nullptr, system.path(), stickMounted(stick.path()));
    w.show();
    auto* combo = w.findChild<QComboBox*>("Combo1");
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->currentText(), stick.path());
    EXPECT_EQ(w.findChild<QLabel*>("Label3")->text(), "No se ha hecho ninguna copia de seguridad");
    test::clickAt(w.findChild<QPushButton*>("Command2"));
    EXPECT_TRUE(w.ended());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.at(0).box.title, "Copia Ok");
    EXPECT_EQ(messages.shown.at(0).box.text, "Copia de seguridad finalizada.\n\nDebe reiniciar Kestrelog");
    EXPECT_EQ(dateFromDb(datesField("DATA BACKUP")), QDate::currentDate());
    EXPECT_EQ(readZip(stick.filePath(BackupFileName)).name, "Contest.mdb");
}

// A failed backup must not look like a done one: the window stays open, and both the stored date
// and the label keep the earlier backup.
TEST_F(MaintenanceTest, BackupWindowTellsAFailureAndKeepsTheDate)
{
    Database::open("Contest.mdb").exec("UPDATE [Dates] SET [DATA BACKUP] = '2007-03-05'");
    BackupWindow w(nullptr, system.path(), stickMounted(stick.path()));
    w.show();
    EXPECT_EQ(w.findChild<QLabel*>("Label3")->text(), "Ultima copia de seguridad realizada el 05/03/2007");
    // The stick was pulled out after the window opened.
    w.findChild<QComboBox*>("Combo1")->setEditText(stick.filePath("pulled"));
    test::clickAt(w.findChild<QPushButton*>("Command2"));
    EXPECT_FALSE(w.ended());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.at(0).box.title, "Error");
    // Only the opening sentence is compared, which leaves the rest of the text free to vary.
    EXPECT_TRUE(messages.shown.at(0).box.text.startsWith("No se ha podido hacer la copia de seguridad."));
    EXPECT_EQ(datesField("DATA BACKUP").toString(), "2007-03-05");
    EXPECT_EQ(w.findChild<QLabel*>("Label3")->text(), "Ultima copia de seguridad realizada el 05/03/2007");
}

// With nothing but a fixed disk mounted, the message comes without a click, and the start button
// is disabled so that no backup can be tried.
TEST_F(MaintenanceTest, BackupWindowWithoutRemovableVolume)
{
    BackupWindow w(nullptr, system.path(), mountInfo({"/ rw - ext4 /dev/sda1 rw"}));
    w.show();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown.at(0).beeped);
    EXPECT_EQ(messages.shown.at(0).box.title, "No se puede hacer copia");
    EXPECT_EQ(messages.shown.at(0).box.text, "No tiene ninguna unidad de diskette o extraible");
    EXPECT_FALSE(w.findChild<QPushButton*>("Command2")->isEnabled());
}

// Label3 is checked without an earlier backup, so this covers the Catalan text for a null date.
TEST_F(MaintenanceTest, BackupWindowInCatalan)
{
    state().Idioma = 1;
    BackupWindow w(nullptr, system.path(), stickMounted(stick.path()));
    w.show();
    EXPECT_EQ(w.windowTitle(), "Còpia de seguretat");
    EXPECT_EQ(w.findChild<QPushButton*>("Command2")->text(), "Iniciar còpia");
    EXPECT_EQ(w.findChild<QLabel*>("Label2")->text(), "Seleccioni unitat per a la còpia");
    EXPECT_EQ(w.findChild<QLabel*>("Label3")->text(), "No s'ha fet cap còpia de seguretat");
}

}  // namespace
}  // namespace kx
