/*
 * Makes the zip backup of the logging database in a folder the caller names, and finds the mounted
 * volumes of removable or USB disks. A backup runs in a fixed order: snapshot in a temporary
 * folder, archive under a ".part" name, comparison with the snapshot, flush to disk, rename over
 * the earlier archive. A step that throws ends the run before the rename, so only an archive that
 * has been read back takes the final name. The volume search joins two sources by device name: the
 * disks under the block folder and the lines of the mount table.
 */
#include "tools/Backup.h"

#include "schema/Database.h"
#include "tools/DatabaseCopies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <zip.h>

namespace kx {

namespace {

const char kMember[] = "Contest.mdb";

// Mount points in mountinfo escape blanks and a few other characters as \ooo.
QString unescapeMount(const QString& field)
{
    // Works on bytes, not characters, because each escape stands for one byte; decoding as UTF-8
    // comes last, when multi-byte characters are whole again. "/media/MY\040KEY" holds octal 040,
    // which is 32, a blank, and gives "/media/MY KEY".
    QByteArray out;
    const QByteArray in = field.toUtf8();
    for (qsizetype i = 0; i < in.size(); ++i) {
        // Three characters must follow the backslash. One with fewer after it, or with characters
        // that are not octal, is copied as it stands.
        if (in.at(i) == '\\' && i + 3 < in.size()) {
            bool ok = false;
            const int code = in.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += char(code);
                i += 3;
                continue;
            }
        }
        out += in.at(i);
    }
    return QString::fromUtf8(out);
}

QSet<QString> removableDisks(const QString& sysRoot)
{
    QSet<QString> disks;
    const QDir block(sysRoot + QStringLiteral("/block"));
    for (const QString& name : block.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        QFile flag(block.filePath(name) + QStringLiteral("/removable"));
        // A flag file that cannot be opened counts as not removable; the disk can still qualify by
        // its USB path.
        const bool removable = flag.open(QIODevice::ReadOnly) && flag.readAll().trimmed() == "1";
        // USB disks often do not call themselves removable; their device path tells.
        const bool usb = QFileInfo(block.filePath(name)).canonicalFilePath().contains(QLatin1String("/usb"));
        if (removable || usb)
            disks.insert(name);
    }
    return disks;
}

bool onDisk(const QString& device, const QSet<QString>& disks)
{
    // What follows the disk name must be a partition number, with or without a "p": "sdb1" on
    // "sdb" leaves "1" and "mmcblk0p1" on "mmcblk0" leaves "p1". "sdba1" also starts with "sdb"
    // but leaves "a1", so it is not taken for a partition of that disk.
    static const QRegularExpression partition(QStringLiteral("^p?[0-9]+$"));
    for (const QString& disk : disks) {
        if (device == disk || (device.startsWith(disk) && partition.match(device.mid(disk.size())).hasMatch()))
            return true;
    }
    return false;
}

QString zipError(zip_t* archive)
{
    return QString::fromUtf8(zip_strerror(archive));
}

// Does not return, so callers may use the archive handle after a failure check without another
// test.
[[noreturn]] void failArchive(const QString& archive, const QString& why)
{
    const QString native = QDir::toNativeSeparators(archive);
    // Both values go in with one call to arg, so a percent sign in the path is not taken for a
    // placeholder.
    throw ToolFailure(QStringLiteral("No se ha podido escribir %1:\n%2").arg(native, why),
                      QStringLiteral("No s'ha pogut escriure %1:\n%2").arg(native, why));
}

void writeArchive(const QString& archive, const QString& snapshot)
{
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) {
        // With no archive handle there is nothing to ask for a message, so the text is built from
        // the bare error code.
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        const QString why = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        failArchive(archive, why);
    }
    // libzip reads the source when the archive is closed, not here, so the snapshot must stay in
    // place until zip_close has returned.
    zip_source_t* source = zip_source_file(za, QFile::encodeName(snapshot).constData(), 0, -1);  // to the end of the file
    zip_int64_t index = source ? zip_file_add(za, kMember, source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
        // The message is copied first, since it belongs to the archive that is discarded below.
        // zip_file_add takes over the source only when it succeeds; after a failure it is still
        // ours to free.
        const QString why = zipError(za);
        if (source)
            zip_source_free(source);
        zip_discard(za);
        failArchive(archive, why);
    }
    // zip_close does the actual writing, so a full disk shows up here. When it fails the handle
    // stays open and has to be discarded.
    if (zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 9) != 0 || zip_close(za) != 0) {
        const QString why = zipError(za);
        zip_discard(za);
        failArchive(archive, why);
    }
}

// Reads the archive back: one member of the right name whose every byte
// matches the snapshot (libzip also checks its CRC while reading).
void checkArchive(const QString& archive, const QString& snapshot)
{
    int error = 0;
    // ZIP_CHECKCONS adds consistency checks on the archive's structure, so some damage is already
    // refused on opening.
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_CHECKCONS | ZIP_RDONLY, &error);
    if (!za)
        failArchive(archive, QStringLiteral("zip error %1").arg(error));
    QString why;
    QFile original(snapshot);
    zip_file_t* member = nullptr;
    if (zip_get_num_entries(za, 0) != 1 || QString::fromUtf8(zip_get_name(za, 0, 0)) != QLatin1String(kMember)) {
        why = QStringLiteral("el archivo no contiene sólo %1").arg(QLatin1String(kMember));
    } else if (!original.open(QIODevice::ReadOnly) || !(member = zip_fopen_index(za, 0, 0))) {
        why = zipError(za);
    } else {
        QByteArray buffer(1 << 16, Qt::Uninitialized);
        for (;;) {
            const zip_int64_t n = zip_fread(member, buffer.data(), zip_uint64_t(buffer.size()));
            if (n < 0) {
                why = QString::fromUtf8(zip_error_strerror(zip_file_get_error(member)));
                break;
            }
            // When the member has ended, one more byte is asked of the snapshot: getting one means
            // that the archive is too short. A member longer than the snapshot fails the
            // comparison below, because the snapshot then yields fewer than n bytes.
            const QByteArray expected = original.read(n == 0 ? 1 : n);
            if (n == 0) {
                if (!expected.isEmpty())
                    why = QStringLiteral("el archivo está incompleto");
                break;
            }
            if (expected != QByteArrayView(buffer.constData(), n)) {
                why = QStringLiteral("el archivo no coincide con la base de datos");
                break;
            }
        }
        zip_fclose(member);
    }
    // Nothing was changed, so the archive is let go without writing. This comes before the throw,
    // so the handle is released on failure too.
    zip_discard(za);
    if (!why.isEmpty())
        failArchive(archive, why);
}

}  // namespace

QList<RemovableVolume> removableVolumes(const QString& sysRoot, const QString& mountInfo)
{
    const QSet<QString> disks = removableDisks(sysRoot);
    QList<RemovableVolume> out;
    QFile f(mountInfo);
    if (disks.isEmpty() || !f.open(QIODevice::ReadOnly))
        return out;
    QSet<QString> seen;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        const QStringList fields = QString::fromUtf8(raw).split(' ', Qt::SkipEmptyParts);
        // The number of optional fields varies, so the source is counted from the lone dash. In
        // "36 35 8:17 / /media/KEY rw shared:1 - vfat /dev/sdb1 rw" the dash is field 7 and the
        // source field 9, while the mount point is field 4.
        const qsizetype dash = fields.indexOf(QStringLiteral("-"));
        if (dash < 5 || dash + 2 >= fields.size())
            continue;
        const QString source = fields.at(dash + 2);
        if (!source.startsWith(QLatin1String("/dev/")))
            continue;
        // A source may be a link; its target carries the kernel's name, which is what the block
        // folder lists. If the path does not resolve, the name is used as given.
        const QString resolved = QFileInfo(source).canonicalFilePath();
        const QString device = QFileInfo(resolved.isEmpty() ? source : resolved).fileName();
        const QString mountPoint = unescapeMount(fields.at(4));
        // A mount point listed more than once is reported once, with the first matching device.
        if (!onDisk(device, disks) || seen.contains(mountPoint))
            continue;
        seen.insert(mountPoint);
        out << RemovableVolume{mountPoint, source};
    }
    return out;
}

void backUpDatabase(const QString& database, const QString& folder)
{
    const QFileInfo target(folder);
    const QString native = QDir::toNativeSeparators(folder);
    if (folder.isEmpty() || !target.isDir())
        throw ToolFailure(QStringLiteral("La unidad %1 no está preparada.").arg(native),
                          QStringLiteral("La unitat %1 no està preparada.").arg(native));
    if (!QFileInfo(database).isFile())
        throw ToolFailure(QStringLiteral("No se encuentra la base de datos %1.").arg(QDir::toNativeSeparators(database)),
                          QStringLiteral("No es troba la base de dades %1.").arg(QDir::toNativeSeparators(database)));
    // Removes itself and the snapshot on leaving the function, by an exception too. It must
    // outlive both the writing and the check of the archive.
    QTemporaryDir work;
    if (!work.isValid())
        throw ToolFailure(QStringLiteral("No se puede crear una carpeta temporal."),
                          QStringLiteral("No es pot crear una carpeta temporal."));
    const QString snapshot = work.filePath(QString::fromLatin1(kMember));
    snapshotDatabase(database, snapshot);

    const QDir dir(folder);
    const QString archive = dir.filePath(BackupFileName);
    // Lies in the same folder as the final archive, so that the rename stays within one file
    // system.
    const QString temp = dir.filePath(BackupFileName + QStringLiteral(".part"));
    // An interrupted run may have left its partial file behind.
    QFile::remove(temp);
    try {
        writeArchive(temp, snapshot);
        checkArchive(temp, snapshot);
        // The contents are flushed before the rename, so that the final name is not given to data
        // still waiting in memory.
        syncFile(temp);
        replaceAtomically(temp, archive);
    } catch (...) {
        // Clears the partial file whichever step failed, the rename included, and passes the same
        // exception on.
        QFile::remove(temp);
        throw;
    }
}

QString lastBackupText(const Database& contest, int idioma)
{
    // A null or unreadable date comes back as empty text and is reported as no backup made.
    // Language 1 is Catalan; other values give Spanish.
    const QString date = storedDateText(contest.scalar(QStringLiteral("SELECT [DATA BACKUP] FROM [Dates] LIMIT 1")), true);
    if (date.isEmpty())
        return idioma == 1 ? QStringLiteral("No s'ha fet cap còpia de seguretat")
                           : QStringLiteral("No se ha hecho ninguna copia de seguridad");
    return (idioma == 1 ? QStringLiteral("Ultima còpia de seguretat feta el ")
                        : QStringLiteral("Ultima copia de seguridad realizada el ")) +
           date;
}

}  // namespace kx
