#pragma once

#include <QString>
#include <QStringList>

namespace kx::upgrade {

// The program file of an installation; its name is matched without regard
// to case, as every file name of the program folder.
inline const QString ProgramFileName = QStringLiteral("kestrelog");
// The program file of an installation copied from the other platform.
inline const QString WindowsProgramFileName = QStringLiteral("Kestrelog.exe");

// Where a user installs the program on Linux, searched in this order:
// $KESTRELOG_HOME, ~/Kestrelog, ~/kestrelog, ~/.local/share/kestrelog,
// /opt/kestrelog, /opt/Kestrelog, /usr/local/kestrelog.
QStringList installationCandidates();

// The program file in a folder, or "" when the folder holds none.
QString programFileIn(const QString& folder);

// The first candidate folder that holds the program file (or the other
// platform's Kestrelog.exe), leaving out the
// release folder itself (an upgrade never copies a file onto itself); ""
// when none does.
QString findInstallation(const QStringList& candidates, const QString& releaseFolder);

// A name for a kept copy in `folder`: `name` when free, else "base-2.ext",
// "base-3.ext"..., so a copy never replaces an earlier one.
QString unusedName(const QString& folder, const QString& name);

// Deletes the files an old upgrade left behind: "Bckp102.mdb" and "Pre102.mdb".
void removeLeftovers(const QString& installation);

// The version recorded in the installation's logging database. Throws
// DbError, with a text for the user, when the database is missing or
// records no version.
QString recordedVersion(const QString& installation);

}  // namespace kx::upgrade
