#pragma once

#include <QString>

namespace kx {

// The three database files of the program folder.
enum class DatabaseKind { Contest, Extres, Predefinidos };

class Schema {
public:
    static QString fileName(DatabaseKind kind);  // "Contest.mdb", "Extres.mdb", "Predefinidos.mdb"

    // A new database file with its tables, indexes and views and the rows it
    // is shipped with, all built from the text sources compiled into the
    // program. Refused when the file exists.
    static void create(const QString& path, DatabaseKind kind);

    // Makes sure a folder holds the three databases: the logging database is
    // created only when missing (it is the user's); the shipped reference and
    // template databases are created when missing, or replaced when asked.
    static void layOut(const QString& folder, bool replaceShipped = false);
};

}  // namespace kx
