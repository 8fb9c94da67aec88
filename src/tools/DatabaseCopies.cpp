/*
 * Provides the file steps for copying a database without leaving a half-made result: a checked
 * snapshot, a flush to disk and a rename over the target. Failures of the snapshot and the rename
 * are thrown as ToolFailure, which carries its message in Spanish and Catalan; a flush that fails
 * is passed over in silence.
 */
#include "tools/DatabaseCopies.h"

#include "schema/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

namespace kx {

// what() gives the Spanish text; es and ca keep both for display.
ToolFailure::ToolFailure(const QString& es_, const QString& ca_)
    : std::runtime_error(es_.toStdString()), es(es_), ca(ca_)
{
}

namespace {

void syncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void syncFile(const QString& path)
{
    // fsync accepts a descriptor opened only for reading.
    syncPath(path, O_RDONLY);
}

void snapshotDatabase(const QString& database, const QString& copy)
{
    const QString native = QDir::toNativeSeparators(copy);
    try {
        const Database source = Database::openFile(database);
        // SQLite writes a consistent copy from one read transaction. It refuses a target that
        // already holds data, so the copy must not exist beforehand.
        source.exec(QStringLiteral("VACUUM INTO ?"), {copy});
        {
            const Database made = Database::openFile(copy);
            const QString check = made.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
            // The check answers "ok" or describes the damage; that description becomes the error,
            // and the catch below removes the copy.
            if (check != QLatin1String("ok"))
                throw DbError(check);
        }
        Database::closeFile(copy);
    } catch (const DbError& e) {
        // The copy is closed before its file is deleted.
        Database::closeFile(copy);
        QFile::remove(copy);
        throw ToolFailure(QStringLiteral("No se ha podido copiar la base de datos en %1.\n%2").arg(native, e.message()),
                          QStringLiteral("No s'ha pogut copiar la base de dades a %1.\n%2").arg(native, e.message()));
    }
    syncFile(copy);
}

void replaceAtomically(const QString& temp, const QString& target)
{
    std::error_code ec;
    // Replaces an existing target in one step, but only within one file system; across two it
    // fails and the target stays.
    std::filesystem::rename(QFile::encodeName(temp).toStdString(), QFile::encodeName(target).toStdString(), ec);
    if (ec) {
        const QString why = QString::fromStdString(ec.message());
        const QString native = QDir::toNativeSeparators(target);
        throw ToolFailure(QStringLiteral("No se puede reemplazar %1: %2").arg(native, why),
                          QStringLiteral("No es pot reemplaçar %1: %2").arg(native, why));
    }
    // The new name is an entry of the folder, so the folder is flushed too; otherwise a power cut
    // could undo the rename.
    syncPath(QFileInfo(target).absolutePath(), O_RDONLY | O_DIRECTORY);
}

QString storedDateText(const QVariant& stored, bool fourDigitYear)
{
    // The same day reads "05/03/2024" or "05/03/24" according to the flag; null or unreadable
    // values give an empty text.
    const QDate d = dateFromDb(stored);
    if (stored.isNull() || !d.isValid())
        return {};
    return d.toString(fourDigitYear ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("dd/MM/yy"));
}

}  // namespace kx
