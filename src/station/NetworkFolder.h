#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace kx::network {

// The program number of a version text: the whole part of its leading
// number times 100 plus the leading number of its third and fourth
// characters ("2.17" 217, "2.7" 207, "2.4b" 204, "2.11.2" 211).
int versionNumber(const QString& versio);
// The oldest program that shares its folder with other stations.
constexpr int kOldestNetworked = 207;

// What a chosen folder holds.
enum class FolderVerdict {
    Usable,    // the three databases, from a program recent enough
    NotHere,   // a database file is missing
    TooOld,    // the program there predates networking
    NoVersion, // its Contest.mdb records no version
};
struct FolderCheck {
    FolderVerdict verdict = FolderVerdict::NotHere;
    QString remoteVersion;  // `Versio` of the folder's Contest.mdb
    // Its Contest.mdb lacks SerialHolds: the folder's own program is of an
    // earlier release, which numbers each QSO only as it stores it.
    bool withoutSerialHolds = false;
    // A station registered on the folder holds no number there: one of an
    // earlier release, which may record this one's version, numbering its
    // QSOs as it stores them.
    bool peerWithoutSerialHolds = false;
};
// Reads the folder without changing the program folder or its files. Throws
// DbError naming the file when a database there is damaged or holds what
// this version would not write (a view in place of a table, a trigger).
FolderCheck checkFolder(const QString& folder);

// Whether a file system carries record locks to the server, so that SQLite's
// own locking keeps several stations from corrupting one file.
enum class Locking { Carried, NotCarried, Unknown };

struct Mount {
    QString mountPoint;
    QString fsType;
    QString options;  // the mount's and the superblock's, comma-separated
};
// The mount that holds `path` according to a mountinfo text (the format of
// /proc/self/mountinfo): the longest mount point above it, the last listed
// winning (a later mount hides an earlier one).
std::optional<Mount> mountOf(const QString& path, const QString& mountinfo);
// What the mount's type and options tell.
Locking lockingOf(const Mount& mount);
// Takes and drops a real write lock on a scratch file in the folder.
bool lockProbe(const QString& folder);
// Empty when the folder may be shared; otherwise why not, in the language
// `idioma` (0 Spanish, other Catalan).
QString lockRefusal(const QString& folder, int idioma);

// The server's clock less this computer's, in milliseconds, read from the
// time stamp the file server gives a scratch file written in the folder;
// nothing when no file can be written or stamped there.
std::optional<qint64> serverClockOffset(const QString& folder);

}  // namespace kx::network
