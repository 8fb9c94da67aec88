#pragma once

#include <QList>
#include <QString>

namespace kx {

class Database;

// A mounted volume of a removable block device: a memory stick, a card, a
// USB disk.
struct RemovableVolume {
    QString mountPoint;
    QString device;  // e.g. "/dev/sdb1"
};

// The mounted volumes of removable devices, in the order the system lists
// its mounts, from the system's own information: the block devices marked
// removable (or attached by USB) under `sysRoot`/block, and the mounts of
// /proc/self/mountinfo. Tests point both elsewhere.
QList<RemovableVolume> removableVolumes(const QString& sysRoot = QStringLiteral("/sys"),
                                        const QString& mountInfo = QStringLiteral("/proc/self/mountinfo"));

inline const QString BackupFileName = QStringLiteral("KXBackup.zip");

// Writes "KXBackup.zip" into `folder`: one member "Contest.mdb" at
// compression level 9, taken from a consistent snapshot of `database`. The
// archive is written under a temporary name, read back and checked, then
// renamed over any earlier one. Throws ToolFailure; an earlier archive
// then stays as it was.
void backUpDatabase(const QString& database, const QString& folder);

// What the backup window shows about the last backup.
QString lastBackupText(const Database& contest, int idioma);

}  // namespace kx
