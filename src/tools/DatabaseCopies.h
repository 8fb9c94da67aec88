#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

#include <stdexcept>

namespace kx {

// A failure of compaction or backup, told to the user in both languages.
class ToolFailure : public std::runtime_error {
public:
    ToolFailure(const QString& es, const QString& ca);
    QString es;
    QString ca;
};

// Writes a consistent copy of a database into a new file (which must not
// exist) with SQLite's VACUUM INTO, and checks the copy's integrity. The
// copy is on disk when this returns. Throws ToolFailure.
void snapshotDatabase(const QString& database, const QString& copy);

// Puts `temp` in place of `target` in one step (rename over it) and syncs
// the folder, so a crash leaves either the old file or the new one.
void replaceAtomically(const QString& temp, const QString& target);

// Flushes a file to disk.
void syncFile(const QString& path);

// The date a `Dates` field shows in a window: "DD/MM/YY" or "DD/MM/YYYY";
// "" for an empty field.
QString storedDateText(const QVariant& stored, bool fourDigitYear);

}  // namespace kx
