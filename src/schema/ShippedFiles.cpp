/*
 * Copies the resources compiled in under kRoot into a program folder, while leaving alone files
 * whose bytes the program did not lay itself. The decision rests on SHA-256 digests: for each
 * shipped name, layOut() compares the file on disk with the digest recorded in the manifest and
 * with the digest of the shipped bytes. The manifest is read once at the start, updated in memory
 * as files are handled, and saved after the last one. Names are keyed in lower case throughout, so
 * a change of case does not lose a file's record.
 */
#include "schema/ShippedFiles.h"

#include "schema/Database.h"
#include "schema/ProgramFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QSaveFile>

namespace kx {

const QString ShippedFiles::ManifestName = QStringLiteral(".kestrelog-shipped");

namespace {

const QString kRoot = QStringLiteral(":/kx/shipped");

// Files that builds before the manifest laid, by their digest: one of them
// unchanged is the program's to replace, not the user's own.
const QHash<QString, QByteArray> kLaidBeforeManifest = {
    // The locator-square map drawn by those builds, the same bytes in every one.
    {QStringLiteral("qths.gif"), QByteArrayLiteral("8c49d1503c5a67aecbbac9e20643ac786eb6abfc9abb36e31d1d44bbd7f7c9c0")},
};

// Gives 64 lower-case hex digits, the form that the manifest and kLaidBeforeManifest hold, so the
// three can be compared as bytes.
QByteArray digest(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A file that is missing or cannot be opened reads as empty; a folder without a manifest therefore
// starts with no records.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One line a file: its digest as laid, two blanks, its name.
QHash<QString, QByteArray> readManifest(const QString& path)
{
    QHash<QString, QByteArray> laid;
    const QList<QByteArray> lines = readAll(path).split('\n');
    for (const QByteArray& line : lines) {
        const qsizetype gap = line.indexOf("  ");
        // The last line break leaves an empty line after the split, and this test drops it along
        // with any line that has no digest before the blanks.
        if (gap > 0)
            laid.insert(QString::fromUtf8(line.mid(gap + 2)).toLower(), line.left(gap));
    }
    return laid;
}

// QSaveFile writes to a temporary file and puts it in place only at commit(), so a failed write
// leaves the earlier file whole.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw DbError(QStringLiteral("No se puede escribir %1.").arg(path),
                      QStringLiteral("No es pot escriure %1.").arg(path));
}

}  // namespace

QStringList ShippedFiles::names()
{
    QStringList out;
    QDirIterator it(kRoot, QDir::Files);
    while (it.hasNext()) {
        it.next();
        out << it.fileName();
    }
    out.sort(Qt::CaseInsensitive);
    return out;
}

QStringList ShippedFiles::layOut(const QString& folder)
{
    if (!QDir().mkpath(folder))
        throw DbError(QStringLiteral("No se puede crear la carpeta del programa %1.").arg(folder),
                      QStringLiteral("No es pot crear la carpeta del programa %1.").arg(folder));
    const QString manifestPath = ProgramFolder::fileIn(folder, ManifestName);
    QHash<QString, QByteArray> laid = readManifest(manifestPath);
    QStringList written;
    for (const QString& name : names()) {
        const QByteArray shipped = readAll(kRoot + QLatin1Char('/') + name);
        const QByteArray shippedDigest = digest(shipped);
        const QString existing = ProgramFolder::fileIn(folder, name);
        const QString key = name.toLower();
        if (QFile::exists(existing)) {
            const QByteArray current = digest(readAll(existing));
            // With neither a manifest entry nor an older digest, recorded is empty. It can't equal
            // a 64-digit digest, so the file counts as the user's and stays.
            const QByteArray recorded = laid.contains(key) ? laid.value(key) : kLaidBeforeManifest.value(key);
            // The user's own file, or already the shipped one.
            if (current != recorded || current == shippedDigest) {
                // A file that already equals the shipped one is recorded even if it was not laid
                // here, so that a later build may replace it.
                if (current == shippedDigest)
                    laid.insert(key, shippedDigest);
                continue;
            }
        }
        writeFile(existing, shipped);
        laid.insert(key, shippedDigest);
        written << name;
    }
    QStringList keys = laid.keys();
    // QHash has no fixed order; sorting gives equal records equal bytes, which the comparison
    // below relies on to skip a needless write.
    keys.sort();
    QByteArray manifest;
    for (const QString& key : keys)
        manifest += laid.value(key) + "  " + key.toUtf8() + '\n';
    if (manifest != readAll(manifestPath))
        writeFile(manifestPath, manifest);
    return written;
}

}  // namespace kx
