#pragma once

#include "schema/JetFile.h"
#include "schema/JetValues.h"

#include <sqlite3.h>

#include <cstddef>
#include <string>
#include <vector>

// What the parts of the Jet reader share. All but readJet run in the child
// that reads the file, on libmdb and SQLite's C interface only.

namespace kx::jet::detail {

// A memo longer than this is cut by libmdb; the program's own bound on a
// value from outside files is the same.
constexpr size_t kBindSize = 1000000;

// A table of the program's schema the child fills itself: its name and its
// fields, each with the form a moment takes there.
struct TypedField {
    std::string name;
    MomentForm form;
};
struct TypedTable {
    std::string name;
    std::vector<TypedField> fields;
};
struct TypedTarget {
    std::string path;
    std::vector<TypedTable> tables;
};

// Why the child could not read the file, in Spanish and in Catalan: the
// parent tells it in the interface language.
struct ChildFailure {
    std::string spanish;
    std::string catalan;
};

ChildFailure tableFailure(const std::string& table, const std::string& spanish, const std::string& catalan);
// The copy could not be written: said in plain words where the disk is at
// fault, with the engine's own words otherwise.
ChildFailure copyFailure(sqlite3* db, const std::string& engineText);
// Throws where the engine failed.
void check(sqlite3* db, int rc, const char* what);
void run(sqlite3* db, const std::string& sql);

std::string quoted(const char* name);
bool sameName(const char* a, const std::string& b);
// Names as SQLite compares them in any case, letters beyond ASCII included.
bool sameFieldName(const char* a, const std::string& b);

// Reads the Jet file in a child process bounded in memory and time into the
// SQLite file `sqlitePath`, and where `typed` the tables it names straight
// into the program's file. Throws JetError.
void readJet(const QString& jetPath, const QString& sqlitePath, const QStringList& onlyTables, const ReadLimits& limits,
             const TypedTarget* typed);

}  // namespace kx::jet::detail
