/*
 * Exercises the checks made before a station works in another station's folder, using real files
 * in temporary folders. checkFolder returns a verdict for a folder that is usable, too old,
 * incomplete or without a version, and throws DbError for a database it cannot read or whose
 * schema is foreign. Tests that go on to read shared data redirect Database::open with
 * connectTo(share) and return with connectTo({}). Connections stay open until closeFile or
 * closeAll, hence those calls between altering a folder and looking at it afresh. The last tests
 * cover mounts, locks and the server clock, and need no database.
 */
#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "station/NetworkFolder.h"
#include "support/ContestBuilder.h"
#include "support/JetWriter.h"
#include "support/OtherMachines.h"
#include "support/TempFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace kx::test {
namespace {

using network::Locking;

TEST(NetworkFolder, VersionNumbersReadTheLeadingNumbers)
{
    // The number is the first part times 100 plus the second, so 2.10 (210) ranks above 2.7 (207),
    // which a comparison as text or as a decimal would reverse. A third part or a trailing letter
    // is ignored, and text without a leading number gives 0.
    const struct {
        const char* text;
        int number;
    } cases[] = {{"2.17", 217}, {"2.7", 207}, {"2.10", 210}, {"2.11.2", 211},
                 {"2.4b", 204}, {"2.0", 200}, {"2.6", 206}, {"beta", 0}, {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(network::versionNumber(QString::fromLatin1(c.text)), c.number);
    }
}

void setRemoteVersion(const QString& folder, const QString& versio)
{
    // The file is addressed by its full path, not through the connected program folder, so this
    // works on a folder the station has not joined.
    const QString contest = ProgramFolder::fileIn(folder, QStringLiteral("Contest.mdb"));
    Database::openFile(contest).exec(QStringLiteral("UPDATE [Versio] SET [Versio] = ?"), {versio});
    // Closing ends this helper's hold on the file, so the check that follows does not depend on a
    // connection left over from here.
    Database::closeFile(contest);
}

TEST(NetworkFolder, AFolderIsUsableWithTheThreeDatabasesOfARecentProgram)
{
    // One folder serves the four cases, since each overwrites the version set by the one before.
    // The limit lies between 206, too old, and 207, usable.
    ProgramFolderFixture remote;
    const struct {
        const char* versio;
        network::FolderVerdict verdict;
    } cases[] = {{"2.7", network::FolderVerdict::Usable},
                 {"2.11.2", network::FolderVerdict::Usable},
                 {"2.6", network::FolderVerdict::TooOld},
                 {"2.4b", network::FolderVerdict::TooOld}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.versio);
        setRemoteVersion(remote.path(), QString::fromLatin1(c.versio));
        const network::FolderCheck check = network::checkFolder(remote.path());
        EXPECT_EQ(check.verdict, c.verdict);
        EXPECT_EQ(check.remoteVersion, QString::fromLatin1(c.versio));
    }
}

// A peer of an earlier release shares its folder (the versions-differ notice
// is the window's); a schema that is neither this version's nor an earlier
// one's is refused.
TEST(NetworkFolder, APeerOfAnEarlierReleaseIsTakenAndAnyOtherSchemaRefused)
{
    // Takes a current Contest.mdb back to the layout of 2.10. Foreign keys are off because SQLite
    // otherwise runs an implicit DELETE on a table before dropping it, which the references to it
    // could block.
    const char* earlier210 =
        "PRAGMA foreign_keys=OFF;"
        "DROP TRIGGER [LLIBRE.insert]; DROP TRIGGER [LLIBRE.update]; DROP TRIGGER [LLIBRE.delete];"
        "DROP VIEW [LLIBRE]; DROP VIEW [QSO PER PERIODE]; CREATE VIEW [LLIBRE] AS SELECT * FROM [QSO];"
        "ALTER TABLE [Etiqueta Usuari] DROP COLUMN [NumQSOs];"
        "ALTER TABLE [Contingut Etiqueta Usuari] DROP COLUMN [NumQSO];"
        "DROP TABLE [Indicatius]; DROP TABLE [SerialHolds]; UPDATE [Versio] SET [Versio] = '2.10';";
    // A version number alone does not decide: the case with an extra column in QSO keeps its
    // current number and must still be refused for its schema.
    const struct {
        const char* what;
        const char* script;
        bool taken;
    } cases[] = {
        {"2.10", earlier210, true},
        {"2.9, without the list factor",
         "ALTER TABLE [Llistes] DROP COLUMN [FactorMultiplicador]; UPDATE [Versio] SET [Versio] = '2.9';", true},
        {"2.17 with a column of its own", "ALTER TABLE [QSO] ADD COLUMN [x] TEXT;", false},
        {"2.10 with a log of its own", "DROP VIEW [LLIBRE]; CREATE VIEW [LLIBRE] AS SELECT * FROM [QSO], [QSO];",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both folders are new in each case, so that the schema changes of one script cannot pile
        // up on those of the next.
        ProgramFolderFixture own;
        QTemporaryDir share;
        for (const char* name : {"Contest.mdb", "Extres.mdb", "Predefinidos.mdb"})
            QFile::copy(own.file(QString::fromLatin1(name)), QDir(share.path()).filePath(QString::fromLatin1(name)));
        const QString contest = QDir(share.path()).filePath("Contest.mdb");
        Database::openFile(contest).execScript(QString::fromUtf8(c.script));
        // The script's connection must be gone before the check, which has to judge the file as a
        // station coming to it would find it.
        Database::closeAll();
        if (c.taken) {
            EXPECT_EQ(network::checkFolder(share.path()).verdict, network::FolderVerdict::Usable);
            // A usable verdict is not enough: the log must also be readable through the ordinary
            // connection, although the earlier LLIBRE is a plain view of QSO.
            ProgramFolder::connectTo(share.path());
            EXPECT_NO_THROW(Database::open("Contest.mdb").scalar("SELECT count(*) FROM [LLIBRE]"));
            // The connected folder outlasts the case, so it is reset before the temporary share is
            // deleted.
            ProgramFolder::connectTo({});
        } else {
            // A foreign schema is reported by an exception, unlike a version that is too old,
            // which comes back as a verdict.
            EXPECT_THROW(network::checkFolder(share.path()), DbError);
        }
        Database::closeAll();
    }
}

TEST(NetworkFolder, AMissingDatabaseMeansNoProgramIsThere)
{
    for (const char* missing : {"Contest.mdb", "Predefinidos.mdb", "Extres.mdb"}) {
        SCOPED_TRACE(missing);
        ProgramFolderFixture remote;
        // The complete folder has to pass first; otherwise NotHere below could have a cause other
        // than the removed file.
        ASSERT_EQ(network::checkFolder(remote.path()).verdict, network::FolderVerdict::Usable);
        // On Linux a deleted file stays readable through a handle that is still open, so a
        // connection kept from the first check could hide the removal.
        Database::closeAll();
        ASSERT_TRUE(QFile::remove(remote.file(QString::fromLatin1(missing))));
        EXPECT_EQ(network::checkFolder(remote.path()).verdict, network::FolderVerdict::NotHere);
    }
}

TEST(NetworkFolder, AContestDatabaseWithoutVersionIsRefusedAndAnUnreadableOneIsAnError)
{
    ProgramFolderFixture remote;
    const QString contest = remote.file(QStringLiteral("Contest.mdb"));
    // The table stays and only its rows go, which separates a missing version from a missing or
    // altered table.
    Database::openFile(contest).exec(QStringLiteral("DELETE FROM [Versio]"));
    Database::closeFile(contest);
    EXPECT_EQ(network::checkFolder(remote.path()).verdict, network::FolderVerdict::NoVersion);

    Database::closeAll();
    QFile damaged(contest);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file still exists but does not start with the SQLite header, so the result must be an
    // error and not the NotHere verdict.
    damaged.write(QByteArray(4096, 'x'));
    damaged.close();
    EXPECT_THROW(network::checkFolder(remote.path()), DbError);
}

// A station's folder that another machine or program left otherwise than
// this one would (names in upper case, another text encoding or page size,
// rows still in a write-ahead log) is taken, and every QSO reads as stored.
TEST(NetworkFolder, AFolderLaidOutByAnotherMachineIsSharedWithEveryQso)
{
    // The databases of `own` into `share`, spelled in upper case or not, but `except`.
    const auto copyFiles = [](const QString& own, const QString& share, bool upper, const QString& except = {}) {
        // The name left out by `except` is for the caller to create in its own layout; the
        // upper-case spelling applies to the target only, as the source must be found under its
        // real name.
        for (const QString name : {"Contest.mdb", "Extres.mdb", "Predefinidos.mdb"})
            if (name != except)
                QFile::copy(QDir(own).filePath(name), QDir(share).filePath(upper ? name.toUpper() : name));
    };
    const struct {
        const char* what;
        std::function<void(const QString& own, const QString& share)> lay;
    } cases[] = {
        {"names in upper case", [&](const QString& own, const QString& share) { copyFiles(own, share, true); }},
        {"UTF-16",
         [&](const QString& own, const QString& share) {
             copyFiles(own, share, false, "Contest.mdb");
             copyLaidOut(QDir(own).filePath("Contest.mdb"), QDir(share).filePath("Contest.mdb"),
                         "PRAGMA encoding = 'UTF-16le'");
         }},
        {"pages of 1024 bytes",
         [&](const QString& own, const QString& share) {
             copyFiles(own, share, false, "Contest.mdb");
             copyLaidOut(QDir(own).filePath("Contest.mdb"), QDir(share).filePath("Contest.mdb"),
                         "PRAGMA page_size = 1024");
         }},
        {"the last QSOs still in a write-ahead log",
         [&](const QString& own, const QString& share) {
             // The plain copy comes first because the pending update needs a database to work on.
             // It changes the share alone, so a reader that ignored the log would see calls
             // without "/wal".
             copyFiles(own, share, false);
             writeIntoPendingLog(QDir(share).filePath("Contest.mdb"), "UPDATE [QSO] SET [INDICATIU] = [INDICATIU] || '/wal'");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolderFixture own;
        QStringList stored;
        {
            // The block ends the builder before closeAll, so nothing still uses the database when
            // its files are copied.
            ContestBuilder b;
            const int l = b.list(List().band(1296));
            b.qso(l, Qso().call("EA3AAA").at("2026-07-04", "23:59:59"));
            // Accented letters and the euro sign test the change of encoding, and the null here
            // against the empty text in the next QSO tests that the two are not confused.
            b.qso(l, Qso().call("ea3/DL1ABC/p").received("Ñandú €").sent(QVariant()));
            b.qso(l, Qso().call("F6ABC").set("ENVIO QSL", ""));
            // The label of the case decides whether the expected calls get the suffix, so "log"
            // must stay in that one label and out of the others. EA3AAA is then expected as
            // EA3AAA/wal.
            const bool inLog = QString(c.what).contains("log");
            for (const QSqlRecord& r : b.db().select("SELECT * FROM [QSO] ORDER BY [ID]")) {
                QStringList fields;
                for (int i = 0; i < r.count(); ++i) {
                    // Null gets a visible mark because toString() would turn it into the same
                    // empty text as an empty field.
                    const QString value = r.value(i).isNull() ? "<null>" : r.value(i).toString();
                    fields << (inLog && r.fieldName(i) == "INDICATIU" ? value + "/wal" : value);
                }
                stored << fields.join('|');
            }
        }
        Database::closeAll();
        QTemporaryDir share;
        c.lay(own.path(), share.path());
        EXPECT_EQ(network::checkFolder(share.path()).verdict, network::FolderVerdict::Usable);
        ProgramFolder::connectTo(share.path());
        QStringList read;
        for (const QSqlRecord& r : Database::open("Contest.mdb").select("SELECT * FROM [QSO] ORDER BY [ID]")) {
            QStringList fields;
            for (int i = 0; i < r.count(); ++i)
                fields << (r.value(i).isNull() ? "<null>" : r.value(i).toString());
            read << fields.join('|');
        }
        // Going back before the comparison keeps a failed case from leaving the next one connected
        // to a deleted share.
        ProgramFolder::connectTo({});
        EXPECT_EQ(read, stored);
        Database::closeAll();
    }
}

// A station's folder copied from a computer of the Windows release holds Jet
// files, in whatever case: the connection is refused in the interface
// language with what to do, and nothing of the folder changes.
TEST(NetworkFolder, AFolderOfTheWindowsReleaseIsRefusedWithWhatToDo)
{
    ProgramFolderFixture own;
    for (const bool upper : {false, true}) {
        SCOPED_TRACE(upper ? "CONTEST.MDB" : "Contest.mdb");
        QTemporaryDir share;
        // 2.16 is above the oldest version accepted, so the refusal can only come from the file
        // format.
        const JetTable versio{"Versio", {{"VERSIO", JetType::Text, 10}}, {{QStringLiteral("2.16")}}};
        for (const char* name : {"Contest.mdb", "Extres.mdb", "Predefinidos.mdb"}) {
            const QString spelled = QString::fromLatin1(name);
            writeCheckedJetFile(QDir(share.path()).filePath(upper ? spelled.toUpper() : spelled), JetVersion::Jet4,
                                {versio});
        }
        // The listing is taken before the first check, so that a converted copy or a side file
        // left by any of the attempts would show.
        const QStringList files = QDir(share.path()).entryList(QDir::Files);
        // The check is repeated for both languages, which also shows that a first refusal does not
        // let the second attempt through.
        for (const int idioma : {0, 1}) {
            try {
                network::checkFolder(share.path());
                ADD_FAILURE() << "taken";
            } catch (const DbError& e) {
                const QString told = e.message(idioma);
                EXPECT_TRUE(told.contains(idioma == 0 ? "base de datos Jet" : "base de dades Jet")) << told.toStdString();
                EXPECT_TRUE(told.contains("Schemalift")) << told.toStdString();
            }
        }
        EXPECT_EQ(QDir(share.path()).entryList(QDir::Files), files);
        Database::closeAll();
    }
}

// The fifth field of a line is the mount point; the type, source and server options follow the
// lone dash. A blank in a path is written \040 and must be decoded before paths are compared.
const QString kMountinfo = QStringLiteral(
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "30 22 0:40 / /mnt/ssh rw,nosuid - fuse.sshfs k@host:/x rw,user_id=1000\n"
    "31 22 0:41 / /mnt/smb rw - cifs //host/share rw,vers=3.0,nobrl\n"
    "32 22 0:42 / /mnt/smb2 rw - cifs //host/share2 rw,vers=3.0\n"
    "33 22 0:43 / /mnt/nfs rw - nfs host:/x rw,vers=3,nolock\n"
    "34 22 0:44 / /mnt/nfs2 rw - nfs4 host:/y rw,vers=4.2\n"
    "35 22 0:45 / /mnt/with\\040blank rw - 9p share rw\n"
    "36 32 0:46 / /mnt/smb2/inner rw - fuse.rclone x rw\n");

TEST(NetworkFolder, TheMountOfAFolderTellsWhetherLocksReachTheServer)
{
    // The deepest mount holding the path wins, compared by whole names: /mnt/smb2/inner/log
    // belongs to the inner mount, while /mnt/smb20 is not under /mnt/smb2 and falls back to the
    // root. Options count as well as the type, as nobrl turns cifs from Carried to NotCarried.
    const struct {
        const char* path;
        const char* type;
        Locking locking;
    } cases[] = {{"/home/k/log", "ext4", Locking::Carried},
                 {"/mnt/ssh/log", "fuse.sshfs", Locking::NotCarried},
                 {"/mnt/smb", "cifs", Locking::NotCarried},
                 {"/mnt/smb2/log", "cifs", Locking::Carried},
                 {"/mnt/smb2/inner/log", "fuse.rclone", Locking::NotCarried},
                 {"/mnt/smb20", "ext4", Locking::Carried},
                 {"/mnt/nfs/log", "nfs", Locking::NotCarried},
                 {"/mnt/nfs2/log", "nfs4", Locking::Carried},
                 {"/mnt/with blank/log", "9p", Locking::Unknown}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto mount = network::mountOf(QString::fromUtf8(c.path), kMountinfo);
        ASSERT_TRUE(mount.has_value());
        EXPECT_EQ(mount->fsType, QString::fromLatin1(c.type));
        EXPECT_EQ(network::lockingOf(*mount), c.locking);
    }
}

TEST(NetworkFolder, ALocalFolderTakesARealLockAndIsNotRefused)
{
    QTemporaryDir dir;
    EXPECT_TRUE(network::lockProbe(dir.path()));
    EXPECT_TRUE(network::lockRefusal(dir.path(), 0).isEmpty());
    // Hidden files are listed too, so a probe file left behind under a dotted name would also fail
    // the test.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(NetworkFolder, AFolderThatCannotBeWrittenIsRefused)
{
    // The kernel allows no new files in /proc even to root, so this holds whatever user runs the
    // tests.
    EXPECT_FALSE(network::lockProbe(QStringLiteral("/proc")));
    EXPECT_FALSE(network::serverClockOffset(QStringLiteral("/proc")).has_value());
}

TEST(NetworkFolder, TheServerClockOfALocalFolderIsThisComputersClock)
{
    QTemporaryDir dir;
    // The offset may have either sign, hence the absolute value below; an empty result would mean
    // that it could not be measured, which differs from an offset of 0.
    const auto offset = network::serverClockOffset(dir.path());
    ASSERT_TRUE(offset.has_value());
    // A local file system stamps with this computer's clock, to its granularity.
    EXPECT_LT(std::abs(*offset), 2000);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace
}  // namespace kx::test
