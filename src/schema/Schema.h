#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kx {

class Database;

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
    // template databases are created when missing, or replaced when asked; a
    // replaced Extres.mdb keeps the rows its stations wrote (language, keyer
    // settings, operators, messages, checker verdicts). A file that holds
    // nothing (a copy that failed) is laid out as a missing one.
    static void layOut(const QString& folder, bool replaceShipped = false);

    // Adds to a database of the kind, made by an earlier build, the indexes
    // the shipped schema has and it lacks. An index the file cannot take (a
    // field it does not have, rows a unique one refuses) is left out: indexes
    // only speed reading.
    static void addMissingIndexes(const Database& db, DatabaseKind kind);

    // Indexes earlier builds made that this one does not: each one's name
    // and text as those builds wrote it. A station of such a build gives
    // them back to a folder it starts in or joins, so a file holding them
    // is still this version's.
    struct RetiredIndex {
        QString name;
        QString sql;
    };
    static const QList<RetiredIndex>& retiredIndexes(DatabaseKind kind);

    // Drops from a database of the kind, made by an earlier build, the
    // indexes this one no longer makes: each one costs time on every write
    // of its table. Left for the next start when another station holds the
    // file too long.
    static void dropRetiredIndexes(const Database& db, DatabaseKind kind);

    // Gives a logging database made by an earlier build the record of its
    // QSOs' changes, which lets a station read in only what another one
    // changed, and drops the triggers earlier builds kept it with: the
    // program writes it itself, in the transaction of each write, and a
    // station of a build that refuses those triggers still shares the file.
    // Left for the next start when another station holds the file too long.
    static void addChangeLog(const Database& contest);

    // Gives a logging database made by an earlier build the tables that keep
    // each list's figures; a station of such a build shares the file still,
    // and its writes have the figures counted again when next read.
    static void addListFigures(const Database& contest);

    // What earlier builds made in a database of the kind that this one drops
    // (the triggers that kept the record of the QSOs' changes), as those
    // builds wrote it: a file of a station of such a build may hold it.
    static QString retiredObjects(DatabaseKind kind);

    // Gives a reference database made by an earlier build the translated
    // window texts shipped since: a text it lacks, or holds only as a window
    // recorded it untranslated, takes the shipped row; one translated in the
    // file stays as it is.
    static void addShippedTranslations(const Database& extres);

    // The databases of a folder, by file name, that are no database or lack
    // a table this version needs.
    static QStringList damaged(const QString& folder);
};

}  // namespace kx
