#pragma once

#include <QDate>
#include <QString>

namespace kx {

class Database;

// Compacts the logging database in place: a compacted copy "Compact.mdb"
// is written beside it (a leftover one is removed first) and checked, then
// renamed over it; the database is never changed before the copy is whole.
// A write by anyone else meanwhile stops the compaction. With `stamp` the
// compacted database gets `today` as the date of its last compaction.
// Throws ToolFailure; the database is then as it was.
void compactDatabase(const QString& database, bool stamp, const QDate& today);

// What the compaction window shows about the last compaction.
QString lastCompactionText(const Database& contest, int idioma);

}  // namespace kx
