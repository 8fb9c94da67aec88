#pragma once

#include "schema/Database.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kx::jet {

// Databases of the other platform's engine (Jet 3 and Jet 4 ".mdb" files),
// read through libmdb so their rows can come into the program's SQLite files.

enum class Kind { NotJet, Jet3, Jet4, Newer };

// A Jet file refused: the message names the file; `reason` says why alone.
// Both in the interface language.
class JetError : public DbError {
public:
    JetError(const QString& path, const QString& spanish, const QString& catalan);
    QString reason() const;

private:
    QString spanish_, catalan_;
};

// What the first page of a file says it is; nothing else is read.
Kind kindOf(const QString& path);
inline bool isJetFile(const QString& path)
{
    return kindOf(path) != Kind::NotJet;
}

struct ReadLimits {
    // What the reading may take beyond what the program held as it began:
    // a damaged file can make libmdb ask for any amount. A log of 200,000
    // QSOs takes a few megabytes; a long text at most its file's size.
    qint64 memoryBytes = qint64(128) << 20;
    // 0: a minute plus two seconds per megabyte of the file.
    int seconds = 0;
    // Called about ten times a second while the child reads, so a window
    // can keep itself drawn.
    std::function<void()> waiting;
};

// Copies the user tables of a Jet file (all of them, or those named, in any
// case) into a new SQLite file. Every table keeps the Jet file's columns:
// integers and bytes as INTEGER, Yes/No as JETBOOL (0/1), real numbers and
// currency as REAL, texts (of fixed length or not), memos and replication ids
// as TEXT, moments as JETDATE (days since 1899-12-30, as Jet holds them),
// binary columns as BLOB. OLE objects stay Null and are listed in the table
// "jet skipped" (tbl, col, reason, n). The table "jet tables" (name, rows)
// lists every user table of the file, copied or not, with the rows its
// definition counts (Null where that page is not one).
//
// The Jet file is opened read-only and checked before libmdb sees it; libmdb
// then reads it in a child process bounded in memory and time, so a hostile
// file cannot bring the program down. A catalog, or a table copied, whose
// rows cannot all be read refuses the whole file; a table not asked for is
// not read at all. Throws JetError.
void copyToSqlite(const QString& jetPath, const QString& sqlitePath, const QStringList& onlyTables = {},
                  const ReadLimits& limits = {});

// As copyToSqlite with the tables named, but their rows go straight into the
// tables of the same names (in any case) of the SQLite file `target`, each
// emptied first, typed as carryTables types them, in the order named
// (parents first): a row the target refuses is left out and counted. The
// copy keeps those tables without their rows, and carryTables, given the
// copy and the same target, tells what came without copying again. Costs one
// pass over the rows instead of two. No connection may hold `target` while
// it runs; a target not in UTF-8 takes its rows through the copy.
void copyIntoTarget(const QString& jetPath, const QString& sqlitePath, const QString& target,
                    const QStringList& tables, const ReadLimits& limits = {});

// A value of such a copy as a field of the program's schema holds it:
// moments become "YYYY-MM-DD", "HH:MM:SS" or both by the field's name, or
// stay days where the field is a number; Yes/No become 0/1.
QVariant typedValue(const QVariant& raw, const QString& rawType, const QString& field, const QString& fieldType);

// What a copy into the program's database did with one table.
struct TableCarry {
    QString table;
    int rows = 0;     // in the Jet file
    int carried = 0;  // stored
    QStringList notes;  // what did not come, and why
};

// Copies the rows of the tables named from a SQLite copy of a Jet file into
// the tables of the same names (in any case) of `target`, field by field by
// name, each value typed as the target's field. `replace` empties each
// target table first. A row the target refuses is left out and counted in the
// notes with the engine's reason. Runs in one transaction of `target`.
QList<TableCarry> carryTables(const Database& raw, const Database& target, const QStringList& tables, bool replace);

// Lines for a report, one table a line, notes indented.
QStringList reportLines(const QList<TableCarry>& carried);

}  // namespace kx::jet
