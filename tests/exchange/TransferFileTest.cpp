#include "exchange/TransferFile.h"

#include "ExchangeFixture.h"
#include "exchange/JetTransfer.h"
#include "schema/JetFile.h"
#include "schema/ProgramFolder.h"
#include "schema/Schema.h"
#include "support/JetWriter.h"
#include "support/NotAFile.h"
#include "support/OtherMachines.h"
#include "support/StatementLog.h"
#include "support/Waiting.h"

#include <QDirIterator>

#include <functional>
#include <future>
#include <optional>
#include <vector>

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace kx {
namespace {

using test::FixtureContest;
using test::ProgramFolderFixture;
using test::contestRows;

TEST(TransferFile, WrittenContestComesBackAsANewContestWithTheSameRows)
{
    FixtureContest f;
    f.b.special("EA3SPC", true, 10);
    f.b.mode("SSB", "S");
    const Database db = f.b.db();
    const ExportOutcome o = writeTransferFile(db, f.base("KXprova"), {f.b.contest()}, {});
    ASSERT_EQ(o.written, QStringList{f.base("KXprova") + ".Mdb"});
    const QByteArray written = test::readBytes(o.written.first());

    // The file keeps the writer's keys, without any index or key of its own.
    const Database file = Database::openReadOnly(o.written.first());
    EXPECT_EQ(file.tables().size(), 8);
    EXPECT_EQ(file.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'index'").toInt(), 0);
    EXPECT_EQ(file.scalar("SELECT DISTINCT [NUM CONTEST] FROM [Llistes]").toInt(), f.b.contest());
    EXPECT_EQ(file.scalar("SELECT count(*) FROM [QSO] WHERE [ID LLISTA] = ?", {f.l144}).toInt(), 5);
    EXPECT_EQ(file.fields("QSO"), db.fields("QSO"));

    const TransferListing listing = readTransferContests(o.written.first());
    ASSERT_EQ(listing.status, TransferListing::Contests);
    ASSERT_EQ(listing.contests.size(), 1);
    EXPECT_EQ(listing.contests.first().denominacio, "Concurso de Prueba V-UHF");

    QList<int> copies;
    QList<QPair<int, int>> progress;
    for (int n = 0; n < 2; ++n)
        copies << importTransferContest(db, listing.contests.first(),
                                        [&progress](int done, int total) { progress << qMakePair(done, total); });
    EXPECT_NE(copies.at(0), copies.at(1));
    // The QSOs copied are told, up to every QSO of the file.
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), qMakePair(7, 7));
    for (const int copy : copies) {
        SCOPED_TRACE(copy);
        EXPECT_NE(copy, f.b.contest());
        EXPECT_EQ(contestRows(db, copy), contestRows(db, f.b.contest()));
        // Every part and QSO refers to a list of its own contest.
        EXPECT_EQ(db.scalar("SELECT count(*) FROM [QSO] q JOIN [Llistes] l ON q.[ID LLISTA] = l.[ID LLISTA] "
                            "WHERE l.[NUM CONTEST] = ?", {copy}).toInt(), 7);
        EXPECT_EQ(db.scalar("SELECT count(*) FROM [Periodes] p JOIN [Llistes] l ON p.[NUM LLISTA] = l.[ID LLISTA] "
                            "WHERE l.[NUM CONTEST] = ? AND p.[NUM CONTEST] = ?", {copy, copy}).toInt(), 4);
    }
    // Read only: the file is as it was written.
    EXPECT_EQ(test::readBytes(o.written.first()), written);
}

TEST(TransferFile, KeepsAnExistingFileUnlessTheUserAgrees)
{
    FixtureContest f;
    const QString path = f.base("KXold") + ".Mdb";
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    const ExportOutcome no = writeTransferFile(f.b.db(), f.base("KXold"), {f.b.contest()}, [](const QString&) { return false; });
    EXPECT_TRUE(no.refused);
    EXPECT_EQ(test::readBytes(path), QByteArray("old"));
    const ExportOutcome yes = writeTransferFile(f.b.db(), f.base("KXold"), {f.b.contest()}, [](const QString&) { return true; });
    EXPECT_EQ(yes.written, QStringList{path});
    EXPECT_EQ(readTransferContests(path).contests.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(path + ".part"));
}

TEST(TransferFile, MatchesFieldsByNameAndBindsEveryValue)
{
    ProgramFolderFixture folder;
    QTemporaryDir dir;
    const QString path = dir.filePath("KXother.Mdb");
    {
        // Another installation's file: fields in another order and case, one
        // field this database lacks, one it has missing.
        const Database other = Database::create(path);
        other.execScript(
            "CREATE TABLE [DADES GENERALS] ([denominacio] TEXT, [NUM CONTEST] INTEGER, [Extra] TEXT, [CODI PREDEFINIT] INTEGER);"
            "CREATE TABLE [Llistes] ([ID LLISTA] INTEGER, [NUM CONTEST] INTEGER, [TITOL DE LA LLISTA] TEXT, [BANDA] INTEGER);"
            "CREATE TABLE [QSO] ([ID] INTEGER, [hora] TEXT, [ID LLISTA] INTEGER, [INDICATIU] TEXT, [PUNTS] INTEGER, [Data] TEXT);"
            "CREATE TABLE [Periodes] ([NUM CONTEST] INTEGER, [NUM LLISTA] INTEGER, [NUM PERIODE] INTEGER);"
            "CREATE TABLE [Altres operadors] ([NUM CONTEST] INTEGER, [INDICATIU] TEXT);"
            "CREATE TABLE [Estacions especials] ([NUM CONTEST] INTEGER, [INDICATIU] TEXT);"
            "CREATE TABLE [Modes per concurs] ([NUM CONTEST] INTEGER, [MODE] TEXT);");
        other.exec("INSERT INTO [DADES GENERALS] VALUES (?, 77, 'x', 5)", {"x'); DROP TABLE [QSO]; --"});
        other.exec("INSERT INTO [Llistes] VALUES (900, 77, 'EA3XYZ - 144', 144)");
        other.exec("INSERT INTO [QSO] VALUES (1, '15:00:00', 900, 'F6ABC', 12, '2026-07-04'), "
                   "(2, '15:01:00', 900, 'I1XYZ', 40, '2026-07-04')");
        other.exec("INSERT INTO [Periodes] VALUES (77, 900, 1)");
        other.exec("INSERT INTO [Altres operadors] VALUES (77, 'EA3AAB')");
        Database::closeFile(path);
    }
    const TransferListing listing = readTransferContests(path);
    ASSERT_EQ(listing.contests.size(), 1);
    EXPECT_EQ(listing.contests.first().numContest, 77);
    const Database db = Database::open("Contest.mdb");
    const int c = importTransferContest(db, listing.contests.first());
    EXPECT_EQ(db.scalar("SELECT [DENOMINACIO] FROM [Dades generals] WHERE [NUM CONTEST] = ?", {c}).toString(),
              "x'); DROP TABLE [QSO]; --");
    EXPECT_EQ(db.scalar("SELECT [CODI PREDEFINIT] FROM [Dades generals] WHERE [NUM CONTEST] = ?", {c}).toInt(), 5);
    const int list = db.scalar("SELECT [ID LLISTA] FROM [Llistes] WHERE [NUM CONTEST] = ?", {c}).toInt();
    EXPECT_NE(list, 900);
    EXPECT_EQ(db.scalar("SELECT sum([PUNTS]) FROM [QSO] WHERE [ID LLISTA] = ?", {list}).toInt(), 52);
    EXPECT_EQ(db.scalar("SELECT [ACTIVA] FROM [Llistes] WHERE [ID LLISTA] = ?", {list}).toInt(), 0);  // the default
    EXPECT_EQ(db.scalar("SELECT [NUM CONTEST] FROM [Periodes] WHERE [NUM LLISTA] = ?", {list}).toInt(), c);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM [Altres operadors] WHERE [NUM CONTEST] = ?", {c}).toInt(), 1);

    const TransferLogs logs = readTransferLogs(path);
    EXPECT_EQ(logs.codiPredefinit, 5);
    EXPECT_EQ(logs.lists, QStringList{"EA3XYZ - 144"});
}

TEST(TransferFile, RefusesFilesThatAreNoTransferFilesOrAreDamaged)
{
    ProgramFolderFixture folder;
    FixtureContest f;
    const QString sound = writeTransferFile(f.b.db(), f.base("KXsound"), {f.b.contest()}, {}).written.first();
    const QByteArray bytes = test::readBytes(sound);
    QTemporaryDir dir;
    const auto put = [&dir](const QString& name, const QByteArray& b) {
        const QString p = dir.filePath(name);
        QFile out(p);
        out.open(QIODevice::WriteOnly);
        out.write(b);
        return p;
    };
    QString noContests = dir.filePath("KXnone.Mdb");
    {
        const Database d = Database::create(noContests);
        d.exec("CREATE TABLE [dades generals] ([NUM CONTEST] INTEGER, [DENOMINACIO] TEXT)");
        Database::closeFile(noContests);
    }
    const int before = f.b.db().scalar("SELECT count(*) FROM [Dades generals]").toInt();
    // The engine's file with a page count far past its end, told as still valid.
    QByteArray huge = bytes;
    huge.replace(28, 4, QByteArray("\x00\xff\xff\xff", 4));
    huge.replace(92, 4, huge.mid(24, 4));
    const struct {
        QString path;
        std::optional<TransferListing::Status> status;  // none: refused as damaged, the file named
    } cases[] = {
        {put("KXempty.Mdb", {}), TransferListing::NotTransfer},
        {put("KXtext.Mdb", "not a database at all\r\n"), TransferListing::NotTransfer},
        {put("KXrandom.Mdb", QByteArray(5000, '\x5a')), TransferListing::NotTransfer},
        {put("KXtruncated.Mdb", bytes.left(bytes.size() / 3)), std::nullopt},
        {put("KXheader.Mdb", bytes.left(100)), std::nullopt},
        {put("KXhuge.Mdb", huge), std::nullopt},
        {noContests, TransferListing::NoContests},
        {sound, TransferListing::Contests},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Its bytes already read are taken or refused as the file is.
        const QByteArray image = test::readBytes(c.path);
        const QString name = QFileInfo(c.path).fileName();
        for (const auto& read : std::vector<std::function<TransferListing::Status()>>{
                 [&] { return readTransferContests(c.path).status; }, [&] { return readTransferLogs(c.path).status; },
                 [&] { return readTransferContests(name, image).status; },
                 [&] { return readTransferLogs(name, image).status; }}) {
            try {
                EXPECT_EQ(std::optional(read()), c.status);
            } catch (const ImportError& e) {
                EXPECT_FALSE(c.status) << e.message().toStdString();
                EXPECT_TRUE(e.message().startsWith(QFileInfo(c.path).fileName() + ": el fichero está dañado"))
                    << e.message().toStdString();
            }
        }
    }
    // A contest listed from the bytes is imported from them, whatever the
    // file of that name holds by then.
    const QString moved = put("KXmoved.Mdb", bytes);
    const TransferContest fromImage = readTransferContests(moved, bytes).contests.value(0);
    QFile::remove(moved);
    const int copied = importTransferContest(f.b.db(), fromImage);
    EXPECT_EQ(contestRows(f.b.db(), copied), contestRows(f.b.db(), f.b.contest()));
    f.b.db().exec("DELETE FROM [Dades generals] WHERE [NUM CONTEST] = ?", {copied});
    // A contest whose file went bad between listing and import leaves nothing behind.
    TransferContest gone = readTransferContests(sound).contests.first();
    gone.path = put("KXgone.Mdb", bytes.left(bytes.size() / 2));
    EXPECT_THROW(importTransferContest(f.b.db(), gone), ImportError);
    EXPECT_EQ(f.b.db().scalar("SELECT count(*) FROM [Dades generals]").toInt(), before);
}

// A file another writer laid out without one of the tables it has no rows
// for is imported with nothing from that table.
TEST(TransferFile, ATableTheFileLacksIsReadAsOneWithoutRows)
{
    FixtureContest f;
    const Database db = f.b.db();
    const QList<std::pair<const char*, int>> cases = {
        {"Altres operadors", 7}, {"Estacions especials", 7}, {"Modes per concurs", 7},
        {"Periodes", 7},         {"QSO", 0},
    };
    for (const auto& [table, qsos] : cases) {
        SCOPED_TRACE(table);
        const QString path =
            writeTransferFile(db, f.base(QStringLiteral("KXno%1").arg(QString::fromLatin1(table).remove(' '))), {f.b.contest()}, {})
                .written.first();
        {
            const Database file = Database::open(path);
            file.exec(QStringLiteral("DROP TABLE %1").arg(bracket(QString::fromLatin1(table))));
            Database::closeFile(path);
        }
        const TransferListing listing = readTransferContests(path);
        ASSERT_EQ(listing.status, TransferListing::Contests);
        const int copy = importTransferContest(db, listing.contests.first());
        if (QString::fromLatin1(table) != QLatin1String("QSO")) {
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE [NUM CONTEST] = ?")
                                    .arg(bracket(QString::fromLatin1(table))),
                                {copy})
                          .toInt(),
                      0);
        }
        EXPECT_EQ(db.scalar("SELECT count(*) FROM [QSO] q JOIN [Llistes] l ON l.[ID LLISTA] = q.[ID LLISTA] "
                            "WHERE l.[NUM CONTEST] = ?",
                            {copy})
                      .toInt(),
                  qsos);
    }
}

// Another station's logging database changed by another process after this
// station connected: its QSOs made a view, a column made computed (behind
// the schema's counter, or plainly), a value longer than a value may be.
// The export reads that file as this station's connection does: it refuses,
// with the file named, rather than run what the file says or take the value.
TEST(TransferFile, AnotherStationsLogChangedAfterConnectingIsNotExported)
{
    const QByteArray grid = (test::gridMadeComputed() + " PRAGMA schema_version = %1;").toUtf8();
    const struct {
        const char* what;
        const char* script;  // %1: the schema's counter this station saw
    } cases[] = {
        {"the QSOs made a view",
         "PRAGMA foreign_keys=OFF; DROP TABLE [QSO]; CREATE VIEW [QSO] AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
         "SELECT i + 1 FROM n WHERE i < 100000) SELECT i AS [ID], (SELECT min([ID LLISTA]) FROM [Llistes]) AS [ID LLISTA] "
         "FROM n;"},
        {"a column made computed behind the counter", grid.constData()},
        {"a computed column added", "ALTER TABLE [QSO] ADD COLUMN [zz] TEXT AS (printf('%.*c', 200000, 'x'));"},
        {"a value too long", "UPDATE [QSO] SET [GRID] = printf('%.*c', 1500000, 'x');"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolderFixture own;
        QTemporaryDir share;
        Schema::layOut(share.path());
        const QString path = ProgramFolder::fileIn(share.path(), "Contest.mdb");
        int contest = 0;
        {
            test::ContestBuilder b(Database::openFile(path));
            b.qso(b.list(test::List()), test::Qso().call("EA3AAA"));
            contest = b.contest();
        }
        Database::closeAll();
        ProgramFolder::connectTo(share.path());
        {
            const Database db = Database::open("Contest.mdb");
            QString script = QString::fromUtf8(c.script);
            if (script.contains("%1"))
                script = script.arg(db.scalar("PRAGMA schema_version").toInt());
            test::alterElsewhere(path, script);
            QTemporaryDir out;
            const QString base = QDir(out.path()).filePath("KXpeer");
            try {
                writeTransferFile(db, base, {contest}, {});
                ADD_FAILURE() << "exported";
            } catch (const DbError& e) {
                EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
            }
            EXPECT_FALSE(QFileInfo::exists(base + ".Mdb"));
        }
        Database::closeAll();
        ProgramFolder::connectTo({});
    }
}

// A pipe, a device or a folder given as the transfer file is refused with
// its name, never waited on: the listing, the gathering, the import and the
// Jet reader each ask what stands at the name before reading it.
TEST(TransferFile, WhatIsNotAFileIsRefusedWithoutWaitingOnIt)
{
    FixtureContest f;
    state().Idioma = 0;
    for (const test::NotAFileCase& c : test::notAFileCases()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("KXnot.Mdb");
        test::placeNotAFile(path, c.kind);
        TransferContest contest;
        contest.path = path;
        contest.numContest = 1;
        const std::vector<std::pair<const char*, std::function<void()>>> reads = {
            {"listing", [&] { EXPECT_NE(readTransferContests(path).status, TransferListing::Contests); }},
            {"gathering", [&] { EXPECT_NE(readTransferLogs(path).status, TransferListing::Contests); }},
            {"import", [&] { importTransferContest(f.b.db(), contest); }},
            {"Jet reader", [&] { EXPECT_FALSE(jet::isJetFile(path)); }},
            {"Jet copy", [&] { EXPECT_EQ(readableTransferFile(path), path); }},
        };
        for (const auto& [what, read] : reads) {
            SCOPED_TRACE(what);
            auto done = std::async(std::launch::async, [&read] {
                try {
                    read();
                } catch (const ImportError& e) {
                    return e.message();
                }
                return QString();
            });
            // A reader held on a pipe is let go by a writer that comes and goes.
            const bool held = !test::waitFor([&] { return done.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
                                               10000);
            EXPECT_FALSE(held) << "still reading";
            while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
                const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
            const QString refusal = done.get();
            if (!refusal.isEmpty() && c.kind != test::NotAFile::TooLarge) {
                EXPECT_EQ(refusal, "KXnot.Mdb: no es un fichero normal (es una carpeta, un dispositivo o una tubería)");
            }
        }
    }
}

// The export never writes a file its import would refuse: a value longer
// than the import reads, or a log whose values take more than one read of
// the import may. Nothing is left under the file's name.
TEST(TransferFile, TheExportKeepsTheImportsBounds)
{
    const struct {
        const char* what;
        int values;
        int chars;
        const char* told;
        QChar fill = QChar('x');
    } cases[] = {
        {"one value too long", 1, 1200000, "[QSO] tiene un dato de más de 1000000 bytes"},
        {"70 values just short of it", 70, 990000, "[QSO] tiene más de 128 MB de datos"},
        // Bytes are counted, not characters: three to each of these.
        {"one value of fewer characters but too many bytes", 1, 400000, "[QSO] tiene un dato de más de 1000000 bytes",
         QChar(0x20ac)},
        // Held as the import reads them, two bytes a character: well within.
        {"70 values of three bytes a character just short of it", 70, 330000, nullptr, QChar(0x20ac)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureContest f;
        const Database db = f.b.db();
        for (int i = 0; i < c.values; ++i)
            f.b.qso(f.l144, test::Qso().call(QStringLiteral("EA3B%1").arg(i)).set("GRID", QString(c.chars, c.fill)));
        // Another contest's values are not the file's.
        test::ContestBuilder other(db);
        other.qso(other.list(test::List().band(144)),
                  test::Qso().call(QStringLiteral("EA3OTHER")).set("GRID", QString(1200000, 'y')));
        try {
            writeTransferFile(db, f.base("KXgran"), {f.b.contest()}, {});
            EXPECT_FALSE(c.told) << "written";
        } catch (const DbError& e) {
            EXPECT_TRUE(c.told) << e.message().toStdString();
            EXPECT_TRUE(c.told && e.message().contains(QString::fromUtf8(c.told))) << e.message().toStdString();
        }
        if (!c.told) {
            EXPECT_TRUE(QFileInfo::exists(f.base("KXgran") + ".Mdb"));
            continue;
        }
        EXPECT_FALSE(QFileInfo::exists(f.base("KXgran") + ".Mdb"));
        EXPECT_FALSE(QFileInfo::exists(f.base("KXgran") + ".Mdb.part"));
    }
}

// A Jet file larger than Jet can address (sparse here, as a damaged copy
// or a growing file may be) is refused at once, with its name and why,
// before any of it is read: nothing hashes or copies it first.
TEST(TransferFile, AJetFileLargerThanJetHoldsIsRefusedUnread)
{
    FixtureContest f;
    state().Idioma = 0;
    QTemporaryDir dir;
    const QString path = dir.filePath("KXhuge.Mdb");
    test::writeJetFile(path, test::JetVersion::Jet4,
                       {test::JetTable{"Dades generals", {{"NUM CONTEST", test::JetType::Long}}, {{1}}}});
    {
        QFile grown(path);
        ASSERT_TRUE(grown.open(QIODevice::ReadWrite));
        ASSERT_TRUE(grown.resize(qint64(20) << 30));
    }
    auto done = std::async(std::launch::async, [&] {
        try {
            readableTransferFile(path);
        } catch (const DbError& e) {
            return e.message();
        }
        return QString();
    });
    EXPECT_TRUE(test::waitFor([&] { return done.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
                              10000))
        << "still reading";
    const QString refusal = done.get();
    EXPECT_TRUE(refusal.startsWith("KXhuge.Mdb: ")) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains("pasa de 2 GB, más de lo que cabe en una base de datos Jet")) << refusal.toStdString();
    try {
        EXPECT_NE(readTransferContests(path).status, TransferListing::Contests);
    } catch (const ImportError& e) {
        EXPECT_TRUE(e.message().contains("pasa de 2 GB")) << e.message().toStdString();
    }
}

// The first contest of the file is refused with the file named and `told`,
// and nothing of it is stored.
void expectRefused(const Database& db, const QString& path, const QString& told)
{
    const int before = db.scalar("SELECT count(*) FROM [Dades generals]").toInt();
    const int qsosBefore = db.scalar("SELECT count(*) FROM [QSO]").toInt();
    try {
        importTransferContest(db, readTransferContests(path).contests.first());
        ADD_FAILURE() << "imported";
    } catch (const ImportError& e) {
        EXPECT_TRUE(e.message().startsWith(QFileInfo(path).fileName() + ": ")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(told)) << e.message().toStdString();
    }
    EXPECT_EQ(db.scalar("SELECT count(*) FROM [Dades generals]").toInt(), before);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM [QSO]").toInt(), qsosBefore);
}

// QSOs whose list the file lacks belong to none of its contests: the
// contest comes without them and the report names the file and how many, as
// the carry of an installation does. The contest's parts that name no list
// (older databases left it empty) come naming none; another contest's stay.
TEST(TransferFile, QsosOfAListTheFileLacksAreLeftOutAndPartsOfNoListCome)
{
    FixtureContest f;
    const Database db = f.b.db();
    const struct {
        const char* file;
        const char* which;  // the 144 MHz list's QSOs that name a list not in the file
        int count;
    } cases[] = {{"KXorphans", "[NUM QSO] > 2", 3}, {"KXorphan", "[NUM QSO] = 3", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString name = QString::fromLatin1(c.file);
        const QString path = writeTransferFile(db, f.base(name), {f.b.contest()}, {}).written.first();
        int qsos = 0;
        {
            const Database file = Database::open(path);
            file.exec(QStringLiteral("UPDATE [QSO] SET [ID LLISTA] = 99999 WHERE [ID LLISTA] = ? AND %1")
                          .arg(QString::fromLatin1(c.which)),
                      {f.l144});
            for (const int contest : {f.b.contest(), f.b.contest() + 1})
                file.exec("INSERT INTO [Periodes] ([NUM CONTEST], [NUM LLISTA], [NUM PERIODE], [NOM QTH]) "
                          "VALUES (?, NULL, 1, ?)",
                          {contest, QStringLiteral("Sense llista %1").arg(contest)});
            qsos = file.scalar("SELECT count(*) FROM [QSO]").toInt();
            Database::closeFile(path);
        }
        QStringList report;
        const int copy = importTransferContest(db, readTransferContests(path).contests.first(), {},
                                               kTransferImportSeconds, &report);
        EXPECT_EQ(report, QStringList{QStringLiteral("%1.Mdb: %2 QSO no se han importado: su lista no está en el fichero")
                                          .arg(name)
                                          .arg(c.count)});
        EXPECT_EQ(db.scalar("SELECT count(*) FROM [QSO] q JOIN [Llistes] l ON q.[ID LLISTA] = l.[ID LLISTA] "
                            "WHERE l.[NUM CONTEST] = ?", {copy}).toInt(),
                  qsos - c.count);
        EXPECT_EQ(db.scalar("SELECT group_concat([NOM QTH]) FROM [Periodes] WHERE [NUM CONTEST] = ? AND [NUM LLISTA] IS NULL",
                            {copy}).toString(),
                  QStringLiteral("Sense llista %1").arg(f.b.contest()));
    }
}

// A part naming no list is the contest's own: it goes into the transfer file
// and comes back in.
TEST(TransferFile, PartsOfNoListMakeTheRoundTrip)
{
    FixtureContest f;
    const Database db = f.b.db();
    db.exec("INSERT INTO [Periodes] ([NUM CONTEST], [NUM LLISTA], [NUM PERIODE], [NOM QTH]) VALUES (?, NULL, 9, ?)",
            {f.b.contest(), QStringLiteral("Sense llista %1").arg(f.b.contest())});
    const QString path = writeTransferFile(db, f.base(QStringLiteral("KXparts")), {f.b.contest()}, {}).written.first();
    {
        const Database file = Database::open(path);
        EXPECT_EQ(file.scalar("SELECT group_concat([NOM QTH]) FROM [Periodes] WHERE [NUM LLISTA] IS NULL").toString(),
                  QStringLiteral("Sense llista %1").arg(f.b.contest()));
        Database::closeFile(path);
    }
    const int copy = importTransferContest(db, readTransferContests(path).contests.first(), {});
    EXPECT_EQ(db.scalar("SELECT group_concat([NOM QTH]) FROM [Periodes] WHERE [NUM CONTEST] = ? AND [NUM LLISTA] IS NULL",
                        {copy}).toString(),
              QStringLiteral("Sense llista %1").arg(f.b.contest()));
}

// Each QSO of the file is stored as its values would be bound: of their
// kind where the log's field keeps it so, in the file's order, and counted
// in its list's figures.
TEST(TransferFile, ImportedQsosKeepTheirValuesOrderAndTheirListsFigures)
{
    FixtureContest f;
    const Database db = f.b.db();
    const QString path = writeTransferFile(db, f.base(QStringLiteral("KXkinds")), {f.b.contest()}, {}).written.first();
    const auto onSecond = QStringLiteral(" WHERE [ID LLISTA] = %1 AND [NUM QSO] = 2").arg(f.l144);
    {
        const Database file = Database::open(path);
        ASSERT_EQ(file.exec("UPDATE [QSO] SET [CONTROL ENVIAT] = '007', [MODE] = '', [GRID] = NULL, [PUNTS] = '40', "
                            "[QRB] = 12.5, [ENVIO QSL] = 12" + onSecond),
                  1);
        Database::closeFile(path);
    }
    const int copy = importTransferContest(db, readTransferContests(path).contests.first(), {});
    ASSERT_GT(copy, 0);
    const int list = db.scalar("SELECT [ID LLISTA] FROM [Llistes] WHERE [NUM CONTEST] = ? AND [BANDA] = 144", {copy}).toInt();
    const auto kinds = [&](int l, const QString& where) {
        return db.scalar("SELECT group_concat(typeof([CONTROL ENVIAT]) || ':' || quote([CONTROL ENVIAT]) || ' ' || "
                         "typeof([MODE]) || ':' || quote([MODE]) || ' ' || typeof([GRID]) || ' ' || typeof([PUNTS]) || ':' || "
                         "[PUNTS] || ' ' || typeof([QRB]) || ':' || [QRB] || ' ' || typeof([ENVIO QSL]) || ':' || [ENVIO QSL]) "
                         "FROM [QSO] WHERE [ID LLISTA] = ? " + where,
                         {l})
            .toString();
    };
    EXPECT_EQ(kinds(list, "AND [NUM QSO] = 2"), "text:'007' text:'' null integer:40 real:12.5 text:12");
    // Every other QSO as it stands in the contest exported, in its order.
    const auto rows = [&](int l) {
        QStringList out;
        for (const QSqlRecord& r :
             db.select("SELECT * FROM [QSO] WHERE [ID LLISTA] = ? AND [NUM QSO] <> 2 ORDER BY [ID]", {l})) {
            QStringList values;
            for (int i = 2; i < r.count(); ++i)
                values << QString::fromLatin1(r.value(i).typeName()) + ":" + r.value(i).toString();
            out << values.join('|');
        }
        return out;
    };
    EXPECT_EQ(rows(list), rows(f.l144));
    EXPECT_FALSE(rows(list).isEmpty());
    // The list's figures are those a whole count of its QSOs gives.
    for (const QSqlRecord& l : db.select("SELECT [ID LLISTA] FROM [Llistes] WHERE [NUM CONTEST] = ?", {copy})) {
        SCOPED_TRACE(l.value(0).toInt());
        EXPECT_TRUE(db.listFigures(l.value(0).toInt(), {QString()}) == db.countListFigures(l.value(0).toInt()));
    }
}

// The QSOs and parts of a contest go from the file to their tables each in
// one statement, as the file stores them: no copy of them is gathered first
// and written again, and the rows are those of the contest exported.
TEST(TransferFile, EachTableOfAContestIsStoredByOneStatementStraightFromTheFile)
{
    FixtureContest f;
    const Database db = f.b.db();
    const QString path = writeTransferFile(db, f.base(QStringLiteral("KXstraight")), {f.b.contest()}, {}).written.first();
    const TransferContest contest = readTransferContests(path).contests.first();
    QStringList writes;
    int copy = 0;
    {
        const test::StatementLog log(db);
        copy = importTransferContest(db, contest, {});
        for (const QString& s : log.started())
            if (s.contains(QLatin1String("INSERT")) || s.contains(QLatin1String("[temp]"), Qt::CaseInsensitive))
                writes << s.section(QLatin1Char('('), 0, 0).simplified();
    }
    ASSERT_GT(copy, 0);
    EXPECT_EQ(writes.count(QStringLiteral("INSERT INTO [main].[QSO]")), 1) << writes.join('\n').toStdString();
    EXPECT_EQ(writes.count(QStringLiteral("INSERT INTO [main].[Periodes]")), 1) << writes.join('\n').toStdString();
    EXPECT_EQ(writes.filter(QStringLiteral("[temp]"), Qt::CaseInsensitive), QStringList());
    EXPECT_EQ(contestRows(db, copy), contestRows(db, f.b.contest()));
}

// A contest the log refuses only as its QSOs are stored, after every one was
// read and checked, leaves nothing behind: the next import comes whole.
TEST(TransferFile, AContestRefusedAsItsQsosAreStoredLeavesNothingForTheNext)
{
    FixtureContest f;
    const Database db = f.b.db();
    const QString good = writeTransferFile(db, f.base(QStringLiteral("KXgood")), {f.b.contest()}, {}).written.first();
    const QString bad = writeTransferFile(db, f.base(QStringLiteral("KXnul")), {f.b.contest()}, {}).written.first();
    {
        const Database file = Database::open(bad);
        ASSERT_EQ(file.exec("UPDATE [QSO] SET [NUL] = NULL WHERE [ID] = (SELECT max([ID]) FROM [QSO])"), 1);
        Database::closeFile(bad);
    }
    state().Idioma = 0;
    expectRefused(db, bad, "QSO.NUL");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM [temp].[sqlite_master]").toInt(), 0);
    const int copy = importTransferContest(db, readTransferContests(good).contests.first(), {});
    EXPECT_EQ(contestRows(db, copy), contestRows(db, f.b.contest()));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM [temp].[sqlite_master]").toInt(), 0);
}

// A QSO of the file that the log cannot hold refuses its contest, with the
// file and the QSO named; nothing of the contest is stored.
TEST(TransferFile, AQsoTheLogCannotHoldRefusesItsContest)
{
    FixtureContest f;
    const Database db = f.b.db();
    state().Idioma = 0;
    const struct {
        const char* what;
        const char* change;  // on the 144 MHz list's second QSO, or the table
        const char* told;
    } cases[] = {
        {"no call", "UPDATE [QSO] SET [INDICATIU] = NULL WHERE %1", "no tiene indicativo"},
        {"a blank call", "UPDATE [QSO] SET [INDICATIU] = '   ' WHERE %1", "no tiene indicativo"},
        {"a call holding NUL", "UPDATE [QSO] SET [INDICATIU] = 'EA3' || char(0) || 'X' WHERE %1",
         "INDICATIU contiene un carácter nulo"},
        {"a call holding a control character", "UPDATE [QSO] SET [INDICATIU] = 'EA3' || char(27) || 'X' WHERE %1",
         "caracteres de control"},
        {"an empty date", "UPDATE [QSO] SET [DATA] = '' WHERE %1", "la fecha no es válida ()"},
        {"a time of text", "UPDATE [QSO] SET [HORA] = 'noon' WHERE %1", "la hora no es válida (noon)"},
        // Format characters hide in a call that looks right: a duplicate unseen.
        {"a call holding a zero-width space", "UPDATE [QSO] SET [INDICATIU] = 'EA3' || char(8203) || 'X' WHERE %1",
         "caracteres de control"},
        {"a call holding a right-to-left mark", "UPDATE [QSO] SET [INDICATIU] = 'EA3X' || char(8207) WHERE %1",
         "caracteres de control"},
        {"a call holding a soft hyphen", "UPDATE [QSO] SET [INDICATIU] = 'EA3' || char(173) || 'X' WHERE %1",
         "caracteres de control"},
        {"a call after a byte order mark", "UPDATE [QSO] SET [INDICATIU] = char(65279) || 'EA3X' WHERE %1",
         "caracteres de control"},
        {"a date that is none", "UPDATE [QSO] SET [DATA] = '2026-13-45' WHERE %1", "la fecha no es válida (2026-13-45)"},
        {"a blob date", "UPDATE [QSO] SET [DATA] = CAST('2026-07-04' AS BLOB) WHERE %1",
         "DATA no es un texto ni un número"},
        {"a time that is none", "UPDATE [QSO] SET [HORA] = '25:61:00' WHERE %1", "la hora no es válida (25:61:00)"},
        // Written in the log's own form, yet none.
        {"a date past its month's end", "UPDATE [QSO] SET [DATA] = '2026-02-30' WHERE %1", "la fecha no es válida (2026-02-30)"},
        {"the hour 24", "UPDATE [QSO] SET [HORA] = '24:00:00' WHERE %1", "la hora no es válida (24:00:00)"},
        {"a call ending in DEL", "UPDATE [QSO] SET [INDICATIU] = 'EA3X' || char(127) WHERE %1", "caracteres de control"},
        {"a call holding a tab", "UPDATE [QSO] SET [INDICATIU] = 'EA3' || char(9) || 'X' WHERE %1", "caracteres de control"},
        {"points that are no number", "UPDATE [QSO] SET [PUNTS] = 'many' WHERE %1", "PUNTS no es un número (many)"},
        {"no date field", "ALTER TABLE [QSO] DROP COLUMN [DATA]", "la tabla QSO no tiene el campo DATA"},
        {"no call field", "ALTER TABLE [QSO] DROP COLUMN [INDICATIU]", "la tabla QSO no tiene el campo INDICATIU"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("KXbad%1").arg(++n);
        const QString path = writeTransferFile(db, f.base(name), {f.b.contest()}, {}).written.first();
        {
            const Database file = Database::open(path);
            QString change = QString::fromUtf8(c.change);
            change.replace("%1", QStringLiteral("[ID LLISTA] = %1 AND [NUM QSO] = 2").arg(f.l144));
            ASSERT_GT(file.exec(change) + change.startsWith("ALTER"), 0);
            Database::closeFile(path);
        }
        expectRefused(db, path, QString::fromUtf8(c.told));
    }
}

// A QSO the check lets through only on a closer look (a call beyond
// ASCII), among QSOs taken as the file stores them, comes over with its
// values and leaves its neighbours' alone.
TEST(TransferFile, AQsoPassingTheCloserCheckComesWithTheValuesOfItsOwnRow)
{
    FixtureContest f;
    const Database db = f.b.db();
    const struct {
        const char* what;
        const char* change;  // made in the log before the export
    } cases[] = {
        {"two QSOs among others", "UPDATE [QSO] SET [INDICATIU] = 'EA3Ñ' || [INDICATIU] "
                                  "WHERE [ID LLISTA] = %1 AND [NUM QSO] IN (2, 4)"},
        {"the first QSO of a list", "UPDATE [QSO] SET [INDICATIU] = 'EA3Ñ' WHERE [ID LLISTA] = %1 AND [NUM QSO] = 1"},
        {"every QSO of a list", "UPDATE [QSO] SET [INDICATIU] = 'EA3Ñ' || [NUM QSO] WHERE [ID LLISTA] = %2"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(db.exec(QString::fromUtf8(c.change).replace("%1", QString::number(f.l144))
                              .replace("%2", QString::number(f.l432))),
                  0);
        const QStringList expected = contestRows(db, f.b.contest());
        const QString path = writeTransferFile(db, f.base(QStringLiteral("KXcloser%1").arg(++n)), {f.b.contest()}, {})
                                 .written.first();
        const TransferListing listing = readTransferContests(path);
        ASSERT_EQ(listing.contests.size(), 1);
        EXPECT_EQ(contestRows(db, importTransferContest(db, listing.contests.first())), expected);
    }
}

// A value of the file longer than a reading takes is never loaded: the
// file is refused with the table that holds it named, in the interface
// language, and nothing of the contest is stored.
TEST(TransferFile, AValueLongerThanAReadingTakesRefusesTheFileNamingItsTable)
{
    FixtureContest f;
    const Database db = f.b.db();
    const struct {
        const char* table;
        const char* change;
        int idioma;
    } cases[] = {
        {"QSO", "UPDATE [QSO] SET [GRID] = printf('%.*c', 2000000, 'x') WHERE [NUM QSO] = 2", 0},
        {"QSO", "UPDATE [QSO] SET [GRID] = zeroblob(2000000) WHERE [NUM QSO] = 3", 1},
        {"Periodes", "UPDATE [Periodes] SET [NOM QTH] = printf('%.*c', 2000000, 'x')", 0},
        {"Llistes", "UPDATE [Llistes] SET [TITOL DE LA LLISTA] = printf('%.*c', 2000000, 'x')", 0},
        {"Dades generals", "UPDATE [Dades generals] SET [DENOMINACIO] = printf('%.*c', 2000000, 'x')", 1},
        {"Altres operadors", "INSERT INTO [Altres operadors] ([NUM CONTEST], [INDICATIU]) "
                             "SELECT [NUM CONTEST], printf('%.*c', 2000000, 'x') FROM [Dades generals]", 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        state().Idioma = c.idioma;
        const QString path = writeTransferFile(db, f.base(QStringLiteral("KXlong%1").arg(++n)), {f.b.contest()}, {})
                                 .written.first();
        {
            const Database file = Database::open(path);
            ASSERT_GT(file.exec(QString::fromUtf8(c.change)), 0);
            Database::closeFile(path);
        }
        expectRefused(db, path,
                      QString::fromUtf8(c.idioma ? "la taula [%1] té una dada de més de 1000000 bytes"
                                                 : "la tabla [%1] tiene un dato de más de 1000000 bytes")
                          .arg(QString::fromUtf8(c.table)));
    }
    state().Idioma = 0;
}

// A QSO without a date or a time, as a log carried from the other platform
// may hold, comes over as it is: the rest of its contest with it.
TEST(TransferFile, AQsoWithoutDateOrTimeComesWithItsContest)
{
    FixtureContest f;
    const Database db = f.b.db();
    const QString path = writeTransferFile(db, f.base("KXnulls"), {f.b.contest()}, {}).written.first();
    {
        const Database file = Database::open(path);
        file.exec("UPDATE [QSO] SET [DATA] = NULL WHERE [ID LLISTA] = ? AND [NUM QSO] = 2", {f.l144});
        file.exec("UPDATE [QSO] SET [HORA] = NULL WHERE [ID LLISTA] = ? AND [NUM QSO] = 3", {f.l144});
        Database::closeFile(path);
    }
    const int copy = importTransferContest(db, readTransferContests(path).contests.first());
    const QString inCopy = "SELECT %1 FROM [QSO] q JOIN [Llistes] l ON l.[ID LLISTA] = q.[ID LLISTA] "
                           "WHERE l.[NUM CONTEST] = ? AND q.[NUM QSO] = ? AND l.[BANDA] = "
                           "(SELECT [BANDA] FROM [Llistes] WHERE [ID LLISTA] = ?)";
    const auto at = [&](const char* what, int serial) {
        return db.scalar(inCopy.arg(QString::fromLatin1(what)), {copy, serial, f.l144});
    };
    EXPECT_TRUE(at("q.[DATA]", 2).isNull());
    EXPECT_FALSE(at("q.[HORA]", 2).isNull());
    EXPECT_TRUE(at("q.[HORA]", 3).isNull());
    EXPECT_FALSE(at("q.[DATA]", 3).isNull());
    EXPECT_EQ(contestRows(db, copy).size(), contestRows(db, f.b.contest()).size());
}

// Reading a transfer file writes nothing beside it, nor in it, whatever its
// journal; and its pages are checked before any of it is read.
TEST(TransferFile, IsReadAsItIsAndItsPagesAreChecked)
{
    FixtureContest f;
    const QString path = writeTransferFile(f.b.db(), f.base("KXwal"), {f.b.contest()}, {}).written.first();
    Database::openFile(path).exec("PRAGMA journal_mode=WAL");
    Database::closeFile(path);
    const QDir folder = QFileInfo(path).dir();
    const QStringList before = folder.entryList(QDir::Files);
    const QByteArray bytes = test::readBytes(path);
    const TransferListing listing = readTransferContests(path);
    ASSERT_EQ(listing.contests.size(), 1);
    EXPECT_EQ(readTransferLogs(path).lists.size(), 4);
    importTransferContest(f.b.db(), listing.contests.first());
    EXPECT_EQ(folder.entryList(QDir::Files), before);
    EXPECT_EQ(test::readBytes(path), bytes);

    // A page of the QSOs overwritten: the file is refused by name before
    // anything is read from it.
    const QString damagedPath = writeTransferFile(f.b.db(), f.base("KXpages"), {f.b.contest()}, {}).written.first();
    int qsoPage = 0;
    {
        const Database d = Database::openFile(damagedPath);
        qsoPage = d.scalar("SELECT rootpage FROM sqlite_master WHERE name = 'QSO'").toInt();
        Database::closeFile(damagedPath);
    }
    QFile file(damagedPath);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(qint64(qsoPage - 1) * 4096 + 8));
    file.write(QByteArray(64, '\xff'));
    file.close();
    try {
        readTransferContests(damagedPath);
        ADD_FAILURE() << "read";
    } catch (const ImportError& e) {
        EXPECT_TRUE(e.message().startsWith("KXpages.Mdb: ")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("tiene páginas dañadas")) << e.message().toStdString();
    }
}

// A transfer file whose writer stopped with it open, copied with the journal
// beside it: what the journal holds decides the rows, as the engine would
// read the file in its own folder; the file and its journal stay as they were.
TEST(TransferFile, AFileLeftWithItsJournalIsReadAsLastCommitted)
{
    FixtureContest f;
    const Database db = f.b.db();
    const QStringList before = contestRows(db, f.b.contest());
    const QString first = writeTransferFile(db, f.base("KXfirst"), {f.b.contest()}, {}).written.first();
    f.b.qso(f.l432, test::Qso().call("OE3ABC/p").locator("JN88EE").at("2026-07-04", "23:59:59").sent("003")
                        .received("Ñandú €"));
    const QStringList after = contestRows(db, f.b.contest());
    const QString later = writeTransferFile(db, f.base("KXlater"), {f.b.contest()}, {}).written.first();
    ASSERT_NE(before, after);

    const auto run = [](sqlite3* h, const std::string& sql) {
        char* error = nullptr;
        const int rc = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &error);
        EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " " << sql;
        sqlite3_free(error);
    };
    // The rows of `later`, written over those of the file.
    QStringList rewrite{"ATTACH DATABASE '" + later + "' AS later"};
    for (const QString& t : transferTables())
        rewrite << QStringLiteral("DELETE FROM main.%1; INSERT INTO main.%1 SELECT * FROM later.%1").arg(bracket(t));
    const struct {
        const char* what;
        const char* journal;
        std::function<void(const QString&)> leave;
        const QStringList& expected;
    } cases[] = {
        // A write-ahead log holding committed transactions not yet in the file.
        {"log", "-wal", [&](const QString& path) { test::writeIntoPendingLog(path, rewrite.join("; ")); }, after},
        // A write stopped half way: pages already in the file, the old ones in the journal.
        {"hot journal", "-journal",
         [&](const QString& path) {
             const QString stopped = path + QStringLiteral(".stopped");
             QFile::copy(path, stopped);
             sqlite3* h = nullptr;
             ASSERT_EQ(sqlite3_open(QFile::encodeName(stopped).constData(), &h), SQLITE_OK);
             run(h, "PRAGMA cache_size=10");
             run(h, "BEGIN");
             for (const QString& step : rewrite)
                 run(h, step.toStdString());
             // Enough pages after the rewrite that the engine writes those of
             // the rewrite into the file before the end.
             run(h, "CREATE TABLE [filler] (x)");
             for (int i = 0; i < 400; ++i)
                 run(h, "INSERT INTO [filler] VALUES (printf('%.3000c', 'x'))");
             // What a writer that died here leaves: the file and its journal.
             QFile::remove(path);
             ASSERT_TRUE(QFile::copy(stopped, path));
             ASSERT_TRUE(QFile::copy(stopped + "-journal", path + "-journal"));
             ASSERT_NE(test::readBytes(path), test::readBytes(first)) << "nothing of the write reached the file";
             run(h, "ROLLBACK");
             sqlite3_close(h);
         },
         before},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = f.base(QStringLiteral("KXleft%1").arg(++n)) + ".Mdb";
        ASSERT_TRUE(QFile::copy(first, path));
        c.leave(path);
        const QString journal = path + QLatin1String(c.journal);
        ASSERT_GT(QFileInfo(journal).size(), 0);
        const QDir folder = QFileInfo(path).dir();
        const QStringList files = folder.entryList(QDir::Files);
        const QByteArray bytes = test::readBytes(path);
        const QByteArray journalBytes = test::readBytes(journal);

        const TransferListing listing = readTransferContests(path);
        ASSERT_EQ(listing.contests.size(), 1);
        EXPECT_EQ(readTransferLogs(path).lists.size(), 4);
        EXPECT_EQ(contestRows(db, importTransferContest(db, listing.contests.first())), c.expected);
        EXPECT_EQ(folder.entryList(QDir::Files), files);
        EXPECT_EQ(test::readBytes(path), bytes);
        EXPECT_EQ(test::readBytes(journal), journalBytes);
    }
}

// Files laid out otherwise than this program's (another text encoding,
// another page size), a log as well as a transfer file: each contest goes
// out and comes back whole.
TEST(TransferFile, FilesLaidOutByAnotherProgramGoAndComeWhole)
{
    FixtureContest f;
    f.b.qso(f.l144, test::Qso().call("ea3/dl1abc/p").locator("JN11CK").at("2026-07-04", "19:00:00")
                        .received("Ñ€ç").set("CONTROL ENVIAT", ""));
    const QStringList expected = contestRows(f.b.db(), f.b.contest());
    const QString written = writeTransferFile(f.b.db(), f.base("KXhere"), {f.b.contest()}, {}).written.first();
    const QString log = f.b.db().path();
    const struct {
        const char* pragma;
        bool ofTheLog;  // else of the transfer file
    } cases[] = {
        {"PRAGMA encoding = 'UTF-16le'", true},   {"PRAGMA encoding = 'UTF-16be'", true},
        {"PRAGMA encoding = 'UTF-16le'", false},  {"PRAGMA encoding = 'UTF-16be'", false},
        {"PRAGMA page_size = 1024", false},       {"PRAGMA page_size = 65536", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pragma) + (c.ofTheLog ? " log" : " transfer file"));
        const QString name = QStringLiteral("KXlaid%1").arg(++n);
        QString transfer = f.base(name) + ".Mdb";
        std::optional<Database> db;
        if (c.ofTheLog) {
            const QString other = f.out.filePath(name + "-Contest.mdb");
            test::copyLaidOut(log, other, c.pragma);
            db = Database::openFile(other);
            ASSERT_EQ(db->scalar("PRAGMA encoding").toString(), QString(c.pragma).section('\'', 1, 1));
            try {
                transfer = writeTransferFile(*db, f.base(name), {f.b.contest()}, {}).written.first();
            } catch (const DbError& e) {
                ADD_FAILURE() << e.message().toStdString();
                continue;
            }
        } else {
            test::copyLaidOut(written, transfer, c.pragma);
            db = f.b.db();
        }
        const TransferListing listing = readTransferContests(transfer);
        ASSERT_EQ(listing.contests.size(), 1);
        EXPECT_EQ(contestRows(*db, importTransferContest(*db, listing.contests.first())), expected);
    }
}

// How many times a file is opened, by anyone, while the watch lasts.
class OpenCount {
public:
    explicit OpenCount(const QString& path) : fd_(inotify_init1(IN_NONBLOCK))
    {
        inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~OpenCount() { close(fd_); }
    OpenCount(const OpenCount&) = delete;
    OpenCount& operator=(const OpenCount&) = delete;

    // The opens since the last call.
    int take() const
    {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                opens += (e->mask & IN_OPEN) ? 1 : 0;
                at += ssize_t(sizeof(inotify_event)) + e->len;
            }
        return opens;
    }

private:
    int fd_;
};

// The contests of a listing are imported through the connection that
// listed them, checked once; a file changed since is opened and checked
// again, never read through what was checked before.
TEST(TransferFile, AListedFileIsReadForItsImportsAsItWasCheckedUnlessItChanged)
{
    FixtureContest f;
    const Database db = f.b.db();
    const QString path = writeTransferFile(db, f.base("KXonce"), {f.b.contest()}, {}).written.first();
    const TransferListing listing = readTransferContests(path);
    ASSERT_EQ(listing.contests.size(), 1);
    {
        const OpenCount opens(path);
        for (int n = 0; n < 2; ++n)
            EXPECT_EQ(contestRows(db, importTransferContest(db, listing.contests.first())),
                      contestRows(db, f.b.contest()));
        EXPECT_EQ(opens.take(), 0);
    }

    // A file that now holds a view: written over in place, or another file
    // put in its place.
    const QString withView = writeTransferFile(db, f.base("KXview"), {f.b.contest()}, {}).written.first();
    Database::openFile(withView).exec("CREATE VIEW [v] AS SELECT 1");
    Database::closeFile(withView);
    const QByteArray changed = test::readBytes(withView);
    const std::vector<std::pair<const char*, std::function<void(const QString&)>>> changes = {
        {"written over", [&](const QString& p) {
             QFile out(p);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
             out.write(changed);
         }},
        {"replaced", [&](const QString& p) {
             ASSERT_TRUE(QFile::remove(p));
             ASSERT_TRUE(QFile::copy(withView, p));
         }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        const QString listed = writeTransferFile(db, f.base(QStringLiteral("KX%1").arg(what).remove(' ')), {f.b.contest()}, {})
                                   .written.first();
        const TransferContest contest = readTransferContests(listed).contests.first();
        change(listed);
        const int before = db.scalar("SELECT count(*) FROM [Dades generals]").toInt();
        try {
            importTransferContest(db, contest);
            ADD_FAILURE() << "imported";
        } catch (const ImportError& e) {
            EXPECT_TRUE(e.message().contains("[v] (vista) no es de esta versión")) << e.message().toStdString();
        }
        EXPECT_EQ(db.scalar("SELECT count(*) FROM [Dades generals]").toInt(), before);
    }
}

TEST(TransferFile, EveryFileOfTheDamagedCorpusIsReadWithoutHarm)
{
    ProgramFolderFixture folder;
    const QString corpus = QFileInfo(test::goldenPath("x")).dir().filePath("../corpus/transfer");
    QDirIterator it(corpus, QDir::Files);
    int files = 0;
    const Database db = Database::open("Contest.mdb");
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        ++files;
        try {
            readTransferLogs(path);
            for (const TransferContest& c : readTransferContests(path).contests)
                importTransferContest(db, c);
        } catch (const ImportError& e) {
            EXPECT_TRUE(e.message().startsWith(QFileInfo(path).fileName())) << e.message().toStdString();
        }
    }
    EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace kx
