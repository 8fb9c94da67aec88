#pragma once

#include "schema/Schema.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace kx {

class Database;

// What a database that comes from outside this station's folder (a transfer
// file, another station's folder) may hold. Its views and triggers run on
// our connection, its tables' columns may be computed on every read, and its
// constraints, indexes and foreign keys act on our writes, so the ones this
// version knows are taken only as it writes them (or as an earlier release
// did); any other table may be there, only as plain data.
struct ExpectedSchema {
    struct Object {
        QString type;  // "table", "view" or "trigger"
        QString sql;   // blanks folded; compared for views and triggers
        // A table's columns and constraints, each in a canonical form, and
        // what follows them; compared when not empty.
        QStringList items;
        QString tail;
        QStringList mayLack;      // columns (lower case) earlier releases lacked
        QStringList earlierSql;   // a view's earlier forms, blanks folded
        // The texts as the program writes them: `sql` and each of `earlierSql`.
        QString text;
        QStringList earlierText;
        // A table's columns as the engine reads them, hidden and computed
        // ones included: each one's description by its lower-case name.
        QHash<QString, QString> columns;
    };
    QHash<QString, Object> objects;  // by lower-case name
    // Indexes by lower-case name: the table's lower-case name, then the
    // text's tokens; an index the engine makes for a constraint has none.
    QHash<QString, QString> indexes;
    QStringList required;            // tables that must be there

    bool hasTriggers() const;
    bool hasViews() const;

    // This version's schema of one of the program's databases. The tables
    // that older releases lacked (and still open with this program) are not
    // required.
    static const ExpectedSchema& of(DatabaseKind kind);
    // A file with no views or triggers at all, only tables, `required` among them.
    static ExpectedSchema tablesOnly(const QStringList& required);
};

// Bounds on any one statement over such a file: it is stopped past
// `statementMilliseconds`, and no text or blob may be longer than `valueBytes`.
// A file that other stations share (a peer's database) is read as it
// changes; any other is read as a copy that nothing changes meanwhile, so
// nothing is written beside it (no lock or index file of a WAL database).
// Nor may one statement's rows, as they are read, take more than `readBytes`
// of memory.
struct OutsideLimits {
    int statementMilliseconds = 30000;
    int valueBytes = 1000000;
    bool shared = false;
    qint64 readBytes = qint64(128) << 20;
};
// A peer's statements may be long ones over a slow share (a contest
// deleted, a file compacted): its bound only ends what would never end.
constexpr int kPeerStatementMilliseconds = 120000;

// Refuses a file whose schema runs what this version would not (a view, a
// trigger or an index not this version's, bar a plain index another build
// added over columns of a known table, a known table defined otherwise,
// a table that is a view or a view that is a table, a computed column, a
// virtual table, an object under the engine's reserved names) or lacks a
// required table; then checks its pages. `schema` is the file's name on the
// connection (an attached one's alias). Throws DbError naming what is wrong.
// `checkValues`: with the pages, every value is looked at for one longer
// than a reading takes; a caller that reads every table it uses whole
// leaves that to its reads, telling what the engine refuses to load by
// valueTooLong().
void checkOutsideFile(const Database& db, const ExpectedSchema& expected, bool checkPages,
                      const QString& schema = QStringLiteral("main"), bool checkValues = true);
// Table `table` of a file from outside holds a value longer than the
// `bound` bytes a reading takes.
DbError valueTooLong(const QString& table, int bound);

// The program's own text of each view the file holds, in the form of the
// release the file's text is: what is read in their place on a connection
// where the file's own never run. Throws DbError naming one that is not the
// program's.
QStringList ownViewsOf(const Database& db, const ExpectedSchema& expected);

// The file's identity and its last change, as the system tells them; ""
// when it cannot be read. An equal stamp later: the same file, unwritten.
QString fileStamp(const QString& path);

// The journal a database left beside it when its writer stopped with it open
// or in the middle of a write: its "-wal" log or its hot "-journal"; "" when
// there is none. A connection that opens the file as immutable never reads it.
QString pendingJournalOf(const QString& path);

// Copies a database with its pending journal into `copy` and brings the copy
// to its last committed state (the log folded in, a half write rolled back),
// with the journal in the file. The original is only read. Throws DbError
// naming the file.
void copySettled(const QString& path, const QString& copy);

// A CREATE TABLE text split into its columns and constraints, each with
// names unquoted and in lower case and blanks and comments folded, and what
// follows the closing parenthesis. Empty items when it cannot be read.
struct TableDefinition {
    QStringList items;
    QString tail;
};
TableDefinition canonicalTable(const QString& sql);

}  // namespace kx
