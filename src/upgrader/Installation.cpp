/*
 * Locates an installation on disk, finds free names for kept copies, deletes two leftover files
 * and reads the recorded version. The candidate list is made to be handed to findInstallation, and
 * the folder that returns suits the functions taking an installation. Nothing is remembered
 * between calls: each looks at the disk again.
 */
#include "upgrader/Installation.h"

#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "upgrader/JetInstallation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kx::upgrade {

namespace {

// Resolves symbolic links, so two spellings of one folder compare equal. The canonical path is
// empty for a path that does not exist; the absolute path then stands in, or any two missing
// folders would look the same.
QString sameFolder(const QString& path)
{
    const QFileInfo fi(path);
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? fi.absoluteFilePath() : canonical;
}

}  // namespace

QStringList installationCandidates()
{
    QStringList c;
    const QString env = qEnvironmentVariable("KESTRELOG_HOME");
    if (!env.isEmpty())
        c << env;
    const QString home = QDir::homePath();
    c << home + QStringLiteral("/Kestrelog") << home + QStringLiteral("/kestrelog")
      << home + QStringLiteral("/.local/share/kestrelog") << QStringLiteral("/opt/kestrelog")
      << QStringLiteral("/opt/Kestrelog") << QStringLiteral("/usr/local/kestrelog");
    return c;
}

QString programFileIn(const QString& folder)
{
    const QString f = ProgramFolder::fileIn(folder, ProgramFileName);
    return QFileInfo(f).isFile() ? f : QString();
}

QString findInstallation(const QStringList& candidates, const QString& releaseFolder)
{
    const QString release = sameFolder(releaseFolder);
    for (const QString& folder : candidates) {
        // A folder copied from the other platform holds its program as Kestrelog.exe.
        const bool installed = !programFileIn(folder).isEmpty() ||
                               QFileInfo(ProgramFolder::fileIn(folder, WindowsProgramFileName)).isFile();
        // Compared in resolved form, so a link to the release folder is skipped too and the search
        // goes on.
        if (!installed || sameFolder(folder) == release)
            continue;
        return QDir(folder).absolutePath();
    }
    return {};
}

// The name is only found free, not reserved: until the caller creates the file, a second call
// gives the same one.
QString unusedName(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(name)))
        return dir.filePath(name);
    const QFileInfo fi(name);
    for (int n = 2;; ++n) {
        // With "Contest.jet.mdb" taken, the base is "Contest.jet" and the result
        // "Contest.jet-2.mdb". The pattern in keptNames reads this form back, so the two must
        // change together.
        const QString candidate = QStringLiteral("%1-%2.%3").arg(fi.completeBaseName()).arg(n).arg(fi.suffix());
        if (!QFileInfo::exists(dir.filePath(candidate)))
            return dir.filePath(candidate);
    }
}

void removeLeftovers(const QString& installation)
{
    for (const QString& name : {QStringLiteral("Bckp102.mdb"), QStringLiteral("Pre102.mdb")}) {
        const QString f = ProgramFolder::fileIn(installation, name);
        if (QFileInfo(f).isFile())
            QFile::remove(f);
    }
}

QString recordedVersion(const QString& installation)
{
    const QString file = ProgramFolder::fileIn(installation, QStringLiteral("Contest.mdb"));
    if (!QFileInfo(file).isFile()) {
        // A carry stopped half way is started over from the Jet file it kept aside.
        if (const QString stopped = jetContestOfStoppedCarry(installation); !stopped.isEmpty())
            return jetRecordedVersion(stopped);
        throw DbError(QStringLiteral("No se encuentra Contest.mdb en %1").arg(QDir::toNativeSeparators(installation)));
    }
    // Tested before openFile, which is for SQLite files; a Jet file has its Versio table copied to
    // a temporary SQLite file first.
    if (jet::isJetFile(file))
        return jetRecordedVersion(file);
    const Database db = Database::openFile(file);
    if (!db.hasTable(QStringLiteral("Versio")))
        throw DbError(QStringLiteral("La base de datos %1 no tiene la tabla Versio").arg(file));
    const QVariant v = db.scalar(QStringLiteral("SELECT [VERSIO] FROM [Versio] LIMIT 1"));
    if (v.isNull())
        throw DbError(QStringLiteral("La base de datos %1 no indica su versión").arg(file));
    return v.toString();
}

}  // namespace kx::upgrade
