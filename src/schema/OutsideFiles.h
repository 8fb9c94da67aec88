#pragma once

#include "schema/Schema.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace kx {

class Database;

// What a database that comes from outside this station's folder (a transfer
// file, another station's folder) may hold. Its views and triggers run on
// our connection, so only those this version writes are taken, word for
// word; its tables only hold data, so any other table may be there.
struct ExpectedSchema {
    struct Object {
        QString type;  // "table", "view" or "trigger"
        QString sql;   // blanks folded; compared for views and triggers
    };
    QHash<QString, Object> objects;  // by lower-case name
    QStringList required;            // tables that must be there

    // This version's schema of one of the program's databases. The tables
    // that older releases lacked (and still open with this program) are not
    // required.
    static const ExpectedSchema& of(DatabaseKind kind);
    // A file with no views or triggers at all, only tables, `required` among them.
    static ExpectedSchema tablesOnly(const QStringList& required);
};

// Bounds on any one statement over such a file: it is stopped past
// `statementMilliseconds`, and no text or blob may be longer than `valueBytes`.
struct OutsideLimits {
    int statementMilliseconds = 30000;
    int valueBytes = 1000000;
};

// Refuses a file whose schema runs what this version would not (a view or a
// trigger not this version's, a table that is a view or a view that is a
// table, a computed column, a virtual table) or lacks a required table; then
// checks its pages. Throws DbError naming the file and what is wrong.
void checkOutsideFile(const Database& db, const ExpectedSchema& expected, bool checkPages);

}  // namespace kx
