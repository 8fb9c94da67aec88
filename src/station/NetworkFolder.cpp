/*
 * Decides whether another station's program folder can be shared, and measures how far that
 * server's clock is from this computer's. checkFolder judges the contents: the three database
 * files, their format, their schemas and the recorded version. lockRefusal judges the file system:
 * it finds the folder's mount with mountOf, classifies it with lockingOf and falls back on
 * lockProbe when the type tells nothing. serverClockOffset and lockProbe both write a short-lived
 * scratch file in the folder, so they need write access there. The functions keep no state between
 * calls.
 */
#include "station/NetworkFolder.h"

#include "schema/Database.h"
#include "schema/JetFile.h"
#include "schema/OutsideFiles.h"
#include "schema/ProgramFolder.h"
#include "schema/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlRecord>
#include <QStringList>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::network {

namespace {

const QString kHolders = QStringLiteral("SELECT DISTINCT [Usuari] FROM [SerialHolds]");
const QString kRegistered = QStringLiteral("SELECT [Usuari] FROM [Usuaris]");

const QStringList kDatabases = {QStringLiteral("Contest.mdb"), QStringLiteral("Predefinidos.mdb"),
                                QStringLiteral("Extres.mdb")};

// Reads digits up to the first other character, so "4b" gives 4, and a text that is empty or
// starts with a non-digit gives 0.
int leadingNumber(const QString& text)
{
    int n = 0;
    for (const QChar c : text) {
        if (!c.isDigit())
            break;
        n = n * 10 + c.digitValue();
    }
    return n;
}

// Mountinfo escapes blanks and backslashes of paths as octal (\040).
QString unescape(const QString& field)
{
    QString out;
    for (int i = 0; i < field.size(); ++i) {
        // The bound asks for three characters after the backslash. With "/mnt/my\040share" the
        // digits 040 are octal for 32, a blank, and the result is "/mnt/my share". A backslash not
        // followed by a valid octal number is copied as it stands.
        if (field[i] == QLatin1Char('\\') && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += QChar(code);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool below(const QString& path, const QString& mountPoint)
{
    // The root needs its own case: adding a slash to it would give "//", which no ordinary path
    // starts with.
    if (mountPoint == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    // The slash is part of the comparison so that a mount at "/mnt/log" does not claim
    // "/mnt/logs".
    return path == mountPoint || path.startsWith(mountPoint + QLatin1Char('/'));
}

// The random identifier keeps stations that test the same folder at once from meeting on one name.
QString scratchName(const QString& folder, const char* what)
{
    return QDir(folder).filePath(QStringLiteral(".kestrelog-%1-%2")
                                     .arg(QLatin1String(what), QUuid::createUuid().toString(QUuid::Id128)));
}

}  // namespace

int versionNumber(const QString& versio)
{
    // The second part is taken by position, from the third character, which suits a whole part of
    // one digit. An empty text gives 0 and so counts as older than any networked release.
    return leadingNumber(versio) * 100 + leadingNumber(versio.mid(2, 2));
}

FolderCheck checkFolder(const QString& folder)
{
    // The verdict starts as NotHere, so the early return below needs to set nothing.
    FolderCheck check;
    for (const QString& name : kDatabases) {
        if (!QFileInfo(ProgramFolder::fileIn(folder, name)).isFile())
            return check;
    }
    // A folder of the other platform's release, copied as it was: its files
    // are carried by the upgrader, never shared as they are.
    for (const QString& name : kDatabases) {
        // This runs before any file is opened as a database, so a Jet file gets the message about
        // converting it rather than a failure to open.
        const QString file = ProgramFolder::fileIn(folder, name);
        if (jet::isJetFile(file))
            throw DbError(QStringLiteral("%1: es una base de datos Jet de la versión para Windows. Pásela a esta versión "
                                         "con Schemalift antes de conectarse a esa carpeta")
                              .arg(QDir::toNativeSeparators(file)),
                          QStringLiteral("%1: és una base de dades Jet de la versió per a Windows. Passeu-la a aquesta "
                                         "versió amb Schemalift abans de connectar-vos a aquesta carpeta")
                              .arg(QDir::toNativeSeparators(file)));
    }
    // Their schemas run on this station's connections: each file is read
    // only once it holds nothing this version would not write.
    QList<QSqlRecord> rows;
    QSet<QString> holders;  // in upper case, as names are compared
    // Contest has to come before Extres: the second pass compares the registered operators with
    // the holders gathered in the first.
    for (const DatabaseKind kind : {DatabaseKind::Contest, DatabaseKind::Predefinidos, DatabaseKind::Extres}) {
        const QString file = ProgramFolder::fileIn(folder, Schema::fileName(kind));
        const Database db =
            Database::openOutside(file, {kPeerStatementMilliseconds, OutsideLimits{}.valueBytes, true});
        try {
            checkOutsideFile(db, ExpectedSchema::of(kind), true);
        } catch (const DbError& e) {
            // The path is put before both language versions of the message, since the inner error
            // need not say which of the three files it concerns.
            throw DbError(file + QStringLiteral(": ") + e.message(0), file + QStringLiteral(": ") + e.message(1));
        }
        if (kind == DatabaseKind::Contest) {
            rows = db.select(QStringLiteral("SELECT [Versio] FROM [Versio] LIMIT 1"));
            // Without this table the query for holders would fail, so it is asked only when the
            // table exists, and the comparison in the Extres pass is skipped too.
            check.withoutSerialHolds = !db.hasTable(QStringLiteral("SerialHolds"));
            if (!check.withoutSerialHolds)
                for (const QSqlRecord& r : db.select(kHolders))
                    holders.insert(r.value(0).toString().toUpper());
        }
        // A log of this release holds a number as soon as it has registered;
        // an earlier release's never does.
        if (kind == DatabaseKind::Extres && !check.withoutSerialHolds)
            for (const QSqlRecord& r : db.select(kRegistered))
                check.peerWithoutSerialHolds =
                    check.peerWithoutSerialHolds || !holders.contains(r.value(0).toString().toUpper());
    }
    if (rows.isEmpty()) {
        check.verdict = FolderVerdict::NoVersion;
        return check;
    }
    check.remoteVersion = rows.first().value(0).toString();
    // A recorded "2.6" becomes 206, below 207, and is TooOld; "2.17" becomes 217 and is Usable.
    check.verdict = versionNumber(check.remoteVersion) < kOldestNetworked ? FolderVerdict::TooOld
                                                                          : FolderVerdict::Usable;
    return check;
}

std::optional<Mount> mountOf(const QString& path, const QString& mountinfo)
{
    std::optional<Mount> best;
    for (const QString& line : mountinfo.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char(' '));
        const int dash = f.indexOf(QStringLiteral("-"));
        // The number of optional fields before the lone "-" varies, so the type is found relative
        // to the dash. A missing dash gives -1 and is dropped here, as is a line too short to hold
        // a type and a source.
        if (dash < 6 || dash + 2 >= f.size())
            continue;
        const QString point = unescape(f[4]);
        if (!below(path, point))
            continue;
        // The comparison is strict, so a later line with the same mount point replaces the earlier
        // one, as it hides it in the system.
        if (best && point.size() < best->mountPoint.size())
            continue;
        const QString super = dash + 3 < f.size() ? f[dash + 3] : QString();
        // Both option lists are joined because lockingOf looks for its words in either; nobrl or
        // nolock may stand in the superblock's part.
        best = Mount{point, f[dash + 1], f[5] + QLatin1Char(',') + super};
    }
    return best;
}

Locking lockingOf(const Mount& mount)
{
    const QStringList options = mount.options.split(QLatin1Char(','));
    const QString& type = mount.fsType;
    if (type == QLatin1String("fuse") || type.startsWith(QLatin1String("fuse.")))
        return Locking::NotCarried;  // sshfs and kin keep locks on this computer
    // With nobrl the CIFS client does not send byte-range locks to the server, and those are the
    // locks SQLite relies on.
    if (type == QLatin1String("cifs") || type == QLatin1String("smb3"))
        return options.contains(QStringLiteral("nobrl")) ? Locking::NotCarried : Locking::Carried;
    if (type == QLatin1String("nfs") || type == QLatin1String("nfs4")) {
        if (options.contains(QStringLiteral("nolock")) || options.contains(QStringLiteral("local_lock=all"))
            || options.contains(QStringLiteral("local_lock=posix")))
            return Locking::NotCarried;
        return Locking::Carried;
    }
    static const QStringList local = {"ext2", "ext3", "ext4", "xfs", "btrfs", "tmpfs", "overlay", "zfs", "f2fs"};
    if (local.contains(type))
        return Locking::Carried;  // every station runs on this computer then
    // An unlisted type is left open, and lockRefusal then settles it with a real lock.
    return Locking::Unknown;
}

bool lockProbe(const QString& folder)
{
    const QString name = scratchName(folder, "lock");
    const QByteArray path = QFile::encodeName(name);
    // O_EXCL makes sure the file is a new one, and write access is needed because a write lock
    // requires it. A folder that cannot be written therefore fails the probe.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return false;
    // Zeroed start and length make the lock cover the whole file. F_SETLK returns at once instead
    // of waiting.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool locked = ::fcntl(fd, F_SETLK, &lock) == 0;
    if (locked) {
        lock.l_type = F_UNLCK;
        ::fcntl(fd, F_SETLK, &lock);
    }
    ::close(fd);
    ::unlink(path.constData());
    return locked;
}

QString lockRefusal(const QString& folder, int idioma)
{
    QFile info(QStringLiteral("/proc/self/mountinfo"));
    std::optional<Mount> mount;
    // The canonical path follows symbolic links, so the mount found is the one that really holds
    // the files. If the path cannot be resolved it is empty, no mount matches and the probe
    // decides.
    if (info.open(QIODevice::ReadOnly))
        mount = mountOf(QFileInfo(folder).canonicalFilePath(), QString::fromUtf8(info.readAll()));
    Locking locking = mount ? lockingOf(*mount) : Locking::Unknown;
    // The probe is only for unknown types. On a mount known to keep locks local it would succeed
    // and prove nothing about other stations.
    if (locking == Locking::Unknown)
        locking = lockProbe(folder) ? Locking::Carried : Locking::NotCarried;
    if (locking == Locking::Carried)
        return {};
    const QString how = mount ? mount->fsType : QStringLiteral("?");
    return idioma == 0
        ? QStringLiteral("La carpeta %1 está en un sistema de archivos (%2) que no lleva los bloqueos "
                         "al servidor: varias estaciones dañarían las bases de datos. Móntela con "
                         "bloqueos (CIFS sin nobrl, NFS sin nolock).")
              .arg(folder, how)
        : QStringLiteral("La carpeta %1 és en un sistema de fitxers (%2) que no porta els blocatges "
                         "al servidor: diverses estacions espatllarien les bases de dades. Munteu-la "
                         "amb blocatges (CIFS sense nobrl, NFS sense nolock).")
              .arg(folder, how);
}

std::optional<qint64> serverClockOffset(const QString& folder)
{
    const QString name = scratchName(folder, "clock");
    QFile file(name);
    const QDateTime before = QDateTime::currentDateTimeUtc();
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return std::nullopt;
    // Writing and syncing push the data out before the second clock reading, so the stamp falls
    // between the two readings.
    file.write("clock");
    file.flush();
    ::fsync(file.handle());
    file.close();
    const QDateTime after = QDateTime::currentDateTimeUtc();
    // The server stamps the file; stat asks it again rather than a cache.
    struct stat st {};
    const QByteArray path = QFile::encodeName(name);
    const bool stamped = ::stat(path.constData(), &st) == 0;
    // Removed before the result is looked at, so the scratch file goes whether or not stat
    // succeeded.
    QFile::remove(name);
    if (!stamped)
        return std::nullopt;
    const qint64 server = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    // The midpoint of both readings stands for the moment of the stamp. With readings at 10000 and
    // 10200 ms and a stamp of 15100 ms, the offset is 15100 - 10100 = 5000 ms, the server being
    // ahead.
    const qint64 local = (before.toMSecsSinceEpoch() + after.toMSecsSinceEpoch()) / 2;
    return server - local;
}

}  // namespace kx::network
