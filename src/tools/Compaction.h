#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kx {

class Database;

// Compacts the logging database in place, under the engine's own locking: a
// station that writes meanwhile waits and then goes on writing into the same
// file, and no other file is ever put in its place. A leftover "Compact.mdb"
// of an earlier way of compacting is removed. With `stamp` the database gets
// `today` as the date of its last compaction. Throws ToolFailure; the
// database is then as it was.
void compactDatabase(const QString& database, bool stamp, const QDate& today);

// The operators of `Usuaris` (in `extres`), other than `usuari`, whose
// station showed a sign of life within the purge age before `now` (or after
// it, by a clock ahead of this one), in table order.
QStringList operatorsAtWork(const Database& extres, const QString& usuari, const QDateTime& now);

// What the compaction window shows about the last compaction.
QString lastCompactionText(const Database& contest, int idioma);

}  // namespace kx
