/*
 * Builds the program's three databases from SQL scripts and CSV files in the Qt resources, and
 * brings existing files up to date. layOut() calls create() for a file that is absent and, when
 * asked, replaces the shipped ones, carrying the stations' own rows across with readOwnRows() and
 * writeOwnRows(). The upgrade steps work on an open Database and first look at what it already
 * has, so they can be run again at each start. Those that add or drop indexes, triggers and tables
 * swallow a DbError from their transaction and try again next time; addShippedTranslations() lets
 * it through. damaged() names the files that cannot be opened or lack a required table.
 */
#include "schema/Schema.h"

#include "schema/Csv.h"
#include "schema/Database.h"
#include "schema/OutsideFiles.h"
#include "schema/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlRecord>

#include <sqlite3.h>

namespace kx {

namespace {

// The name serves twice: for the script under :/kx/sql and for the folder of rows under :/kx/data.
QString resourceName(DatabaseKind kind)
{
    switch (kind) {
    case DatabaseKind::Contest:
        return QStringLiteral("contest");
    case DatabaseKind::Extres:
        return QStringLiteral("extres");
    case DatabaseKind::Predefinidos:
        return QStringLiteral("predefinidos");
    }
    return {};
}

// Throws when the resource is absent, since an empty text would pass for a script without
// statements or a table without rows.
QString readResource(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Missing built-in data %1").arg(path));
    return QString::fromUtf8(f.readAll());
}

// The first CSV row names the columns, so their order in the file need not be that of the table.
void loadRows(const Database& db, const QString& table, const QString& csvText)
{
    const QList<QVariantList> rows = parseCsv(csvText);
    if (rows.isEmpty())
        return;
    QStringList names;
    for (const QVariant& h : rows.first())
        names << bracket(h.toString().trimmed());
    const QStringList marks(names.size(), QStringLiteral("?"));
    const QString sql = "INSERT INTO " + bracket(table) + " (" + names.join(',') + ") VALUES (" + marks.join(',') + ')';
    // Row 0 is the header. The error text counts from 1, so the first data row is reported as row
    // 2.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        QVariantList values = rows.at(i);
        // One INSERT serves the whole file, so a row must have as many values as the header; a
        // shorter or longer one stops the load.
        if (values.size() != names.size())
            throw DbError(QStringLiteral("Row %1 of %2 has %3 fields, not %4")
                              .arg(i + 1)
                              .arg(table)
                              .arg(values.size())
                              .arg(names.size()));
        db.exec(sql, values);
    }
}

// The tables of Extres.mdb that hold what the stations and their operators
// did (the language chosen, the keyer's settings, who works the folder, their
// messages, the log checker's verdicts) rather than rows the program ships.
const QStringList kExtresOwnTables = {QStringLiteral("Quin Idioma"), QStringLiteral("Fitxers so"),
                                      QStringLiteral("Usuaris"), QStringLiteral("Chat"), QStringLiteral("Corrector")};

// Each list in rows has its values in the order of fields; writeOwnRows() relies on the shared
// positions.
struct OwnRows {
    QString table;
    QStringList fields;
    QList<QVariantList> rows;
};

// The rows of those tables in the file a new build's Extres.mdb replaces;
// nothing from a file that cannot be read.
QList<OwnRows> readOwnRows(const QString& path)
{
    QList<OwnRows> out;
    try {
        const Database db = Database::openFile(path);
        for (const QString& table : kExtresOwnTables) {
            // A file lacking one of the tables still yields the others.
            if (!db.hasTable(table))
                continue;
            // The fields are selected by name in this order, so value i of a row belongs to
            // fields[i].
            OwnRows own{table, db.fields(table), {}};
            QStringList names;
            for (const QString& f : own.fields)
                names << bracket(f);
            for (const QSqlRecord& r : db.select("SELECT " + names.join(',') + " FROM " + bracket(table))) {
                QVariantList values;
                for (int i = 0; i < r.count(); ++i)
                    values << r.value(i);
                own.rows << values;
            }
            out << own;
        }
    } catch (const DbError&) {
        // All or nothing: after an error part way, the tables already read are dropped too, and
        // the new file keeps its shipped rows.
        out.clear();
    }
    // Reached with or without an error, and after the Database of the try block has gone out of
    // scope. layOut() deletes this file later, which Windows refuses while it is open.
    Database::closeFile(path);
    return out;
}

// Puts the rows read back in place of the shipped ones, field by field by
// name: a field the new file lacks is left behind, one it added keeps its default.
void writeOwnRows(const QString& path, const QList<OwnRows>& own)
{
    // Also the way out for a kind that has no own rows, as layOut() then passes an empty list.
    if (own.isEmpty())
        return;
    const Database db = Database::openFile(path);
    // One transaction, so the shipped rows do not disappear without the old ones taking their
    // place.
    db.transaction([&] {
        for (const OwnRows& t : own) {
            if (!db.hasTable(t.table))
                continue;
            const QStringList now = db.fields(t.table);
            QStringList names, marks;
            // Positions in the old row of the fields that are kept. With old fields A, B, C and a
            // new table holding c and a, names becomes a, c and at becomes 0, 2, so the row (1, 2,
            // 3) is written as (1, 3).
            QList<int> at;
            for (int i = 0; i < t.fields.size(); ++i) {
                for (const QString& f : now) {
                    if (f.compare(t.fields[i], Qt::CaseInsensitive) == 0) {
                        names << bracket(f);
                        marks << QStringLiteral("?");
                        at << i;
                        break;
                    }
                }
            }
            // Comes before the test on names and does not depend on t.rows: a table the stations
            // had emptied stays empty instead of getting the shipped rows back.
            db.exec("DELETE FROM " + bracket(t.table));
            if (names.isEmpty())
                continue;
            const QString sql =
                "INSERT INTO " + bracket(t.table) + " (" + names.join(',') + ") VALUES (" + marks.join(',') + ')';
            for (const QVariantList& row : t.rows) {
                QVariantList values;
                for (int i : at)
                    values << row.at(i);
                db.exec(sql, values);
            }
        }
    });
    Database::closeFile(path);
}

}  // namespace

// The spelling used for new files. An existing one is looked up through ProgramFolder::fileIn(),
// so it may differ in case.
QString Schema::fileName(DatabaseKind kind)
{
    switch (kind) {
    case DatabaseKind::Contest:
        return QStringLiteral("Contest.mdb");
    case DatabaseKind::Extres:
        return QStringLiteral("Extres.mdb");
    case DatabaseKind::Predefinidos:
        return QStringLiteral("Predefinidos.mdb");
    }
    return {};
}

void Schema::create(const QString& path, DatabaseKind kind)
{
    const QString name = resourceName(kind);
    // Built beside the target and renamed at the end, so a failure never
    // leaves a half-made database under the real name.
    const QString temp = path + QStringLiteral(".new");
    // A run that was cut off may have left this file behind.
    QFile::remove(temp);
    try {
        Database db = Database::create(temp);
        // A temporary file that is thrown away on failure needs no syncing.
        db.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        // The script must run first, as it makes the tables that the rows go into. One transaction
        // also spares a commit for each inserted row.
        db.transaction([&] {
            db.execScript(readResource(":/kx/sql/" + name + ".sql"));
            // The file's base name is the table's name: Retols.csv fills Retols, and so does each
            // CSV file in the folder Retols. Sorting by name keeps the load order the same from
            // run to run.
            const QDir data(":/kx/data/" + name);
            for (const QString& csv : data.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name))
                loadRows(db, QFileInfo(csv).completeBaseName(), readResource(data.filePath(csv)));
            // A folder named after a table holds more of its rows, one file per
            // subsystem, so each subsystem ships its own captions.
            for (const QString& table : data.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
                const QDir part(data.filePath(table));
                for (const QString& csv : part.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name))
                    loadRows(db, table, readResource(part.filePath(csv)));
            }
        });
        // Closed before the rename below, because Windows does not rename a file that is open.
        Database::closeFile(temp);
    } catch (...) {
        // Catches everything, not just DbError, so the temporary file goes whatever went wrong;
        // the error then travels on to the caller.
        Database::closeFile(temp);
        QFile::remove(temp);
        throw;
    }
    // A file already at the path is never overwritten: the new one is dropped and the call fails.
    // A caller that wants to replace a file has to remove it first, as layOut() does.
    if (QFileInfo::exists(path) || !QFile::rename(temp, path)) {
        QFile::remove(temp);
        throw DbError(QStringLiteral("No se puede crear %1.").arg(path),
                      QStringLiteral("No es pot crear %1.").arg(path));
    }
}

void Schema::layOut(const QString& folder, bool replaceShipped)
{
    if (!QDir().mkpath(folder))
        throw DbError(QStringLiteral("No se puede crear la carpeta del programa %1.").arg(folder),
                      QStringLiteral("No es pot crear la carpeta del programa %1.").arg(folder));
    for (DatabaseKind kind : {DatabaseKind::Contest, DatabaseKind::Extres, DatabaseKind::Predefinidos}) {
        // Matching without regard to case means that a CONTEST.MDB counts as present and no second
        // file is made beside it on a case-sensitive system.
        const QString existing = ProgramFolder::fileIn(folder, fileName(kind));
        // Nothing of the user's is in an empty file, and the engine would
        // take it as an empty database with no tables.
        if (QFileInfo(existing).isFile() && QFileInfo(existing).size() == 0) {
            // A connection may still be open on the file, and it has to end before the file is
            // deleted. With the file gone, the code below creates it as on a first start.
            Database::closeFile(existing);
            if (!QFile::remove(existing))
                throw DbError(QStringLiteral("No se puede sustituir %1.").arg(existing),
                              QStringLiteral("No es pot substituir %1.").arg(existing));
        }
        if (QFileInfo::exists(existing)) {
            // The logging database is never replaced once it exists, whatever replaceShipped says;
            // its changes come through the upgrade methods instead.
            if (kind == DatabaseKind::Contest || !replaceShipped)
                continue;
            // Just Extres has rows to carry over; Predefinidos is replaced whole.
            const QList<OwnRows> own =
                kind == DatabaseKind::Extres ? readOwnRows(existing) : QList<OwnRows>();
            Database::closeFile(existing);
            // The replacement is finished under this name before the old file is touched, so an
            // error in create() or writeOwnRows() leaves the old one in use. create() adds its own
            // suffix, working in Extres.mdb.fresh.new.
            const QString fresh = QDir(folder).filePath(fileName(kind) + QStringLiteral(".fresh"));
            // create() refuses a path that exists, so a leftover from an earlier run would block
            // the replacement at each start.
            QFile::remove(fresh);
            create(fresh, kind);
            writeOwnRows(fresh, own);
            // QFile::rename() does not overwrite, so the old file must go first. The new one takes
            // over its name in the spelling found on disk.
            QFile::remove(existing);
            if (!QFile::rename(fresh, existing))
                throw DbError(QStringLiteral("No se puede sustituir %1.").arg(existing),
                              QStringLiteral("No es pot substituir %1.").arg(existing));
            continue;
        }
        create(QDir(folder).filePath(fileName(kind)), kind);
    }
}

void Schema::addMissingIndexes(const Database& db, DatabaseKind kind)
{
    // Captures "UNIQUE " or nothing, the index name, the table name and the rest up to the
    // semicolon. CREATE UNIQUE INDEX [a] ON [t] ([x]); gives "UNIQUE ", "a", "t" and "([x])". An
    // index written in the script without brackets is not seen.
    static const QRegularExpression index(
        QStringLiteral(R"(CREATE\s+(UNIQUE\s+)?INDEX\s+\[([^\]]+)\]\s+ON\s+\[([^\]]+)\]\s*(\([^;]*);)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString script = readResource(":/kx/sql/" + resourceName(kind) + ".sql");
    // Names are compared in lower case, because SQLite does not tell index names apart by case.
    QStringList present;
    for (const QSqlRecord& r : db.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'")))
        present << r.value(0).toString().toLower();
    for (auto it = index.globalMatch(script); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (present.contains(m.captured(2).toLower()) || !db.hasTable(m.captured(3)))
            continue;
        try {
            // A transaction for each index, so one that fails, such as a UNIQUE index over
            // duplicate rows, does not hold back the others.
            db.transaction([&] {
                // The first capture brings its own trailing space, or is empty, so "INDEX" follows
                // it directly.
                db.exec("CREATE " + m.captured(1) + "INDEX IF NOT EXISTS " + bracket(m.captured(2)) + " ON "
                        + bracket(m.captured(3)) + ' ' + m.captured(4));
            });
        } catch (const DbError&) {
            // Left for the next start: the file lacks its field, or another
            // station held it too long.
        }
    }
}

// An index listed here must not stand in the shipped script as well: addMissingIndexes() would
// make again what dropRetiredIndexes() drops. Both lists are static, so the reference stays valid.
const QList<Schema::RetiredIndex>& Schema::retiredIndexes(DatabaseKind kind)
{
    // A prefix of the totals' index, which serves every search it served.
    static const QList<RetiredIndex> contest{
        {QStringLiteral("QSO.ix_list_multiplier"),
         QStringLiteral("CREATE INDEX [QSO.ix_list_multiplier] ON [QSO] ([ID LLISTA], [ID MULTIPLICADOR])")}};
    static const QList<RetiredIndex> none;
    return kind == DatabaseKind::Contest ? contest : none;
}

void Schema::dropRetiredIndexes(const Database& db, DatabaseKind kind)
{
    for (const RetiredIndex& index : retiredIndexes(kind)) {
        // Looking first means that a file with nothing to drop starts no transaction.
        if (db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ? "
                                     "COLLATE NOCASE"),
                      {index.name})
                .toInt()
            == 0)
            continue;
        try {
            db.transaction([&] { db.exec("DROP INDEX IF EXISTS " + bracket(index.name)); });
        } catch (const DbError&) {
            // Left for the next start: another station held the file too long.
        }
    }
}

// addChangeLog() takes the names of the triggers to drop from this text. Kinds other than Contest
// have none and give an empty string.
QString Schema::retiredObjects(DatabaseKind kind)
{
    return kind == DatabaseKind::Contest ? readResource(QStringLiteral(":/kx/sql/contest-retired.sql")) : QString();
}

namespace {

// The statements of the shipped logging database's script that make `table`, in its order.
QString statementsOn(const QString& table)
{
    QString script;
    QString statement;
    for (const QString& line : readResource(QStringLiteral(":/kx/sql/contest.sql")).split(u'\n')) {
        // Lines are gathered until SQLite itself finds the statement complete. Cutting at
        // semicolons would break a CREATE TRIGGER, whose body has semicolons before its END.
        statement += line + u'\n';
        if (!sqlite3_complete(statement.toUtf8().constData()))
            continue;
        // The bracketed name may stand anywhere in the statement, so indexes on the table come
        // along, and so do triggers on other tables that write to it.
        if (statement.contains(bracket(table)))
            script += statement;
        statement.clear();
    }
    return script;
}

}  // namespace

void Schema::addChangeLog(const Database& contest)
{
    static const QString table = QStringLiteral("QSO canvis");
    // A file without the QSO table is not a logging database that can be upgraded, and is left
    // alone.
    if (!contest.hasTable(QStringLiteral("QSO")))
        return;
    static const QRegularExpression trigger(QStringLiteral(R"(CREATE\s+TRIGGER\s+\[([^\]]+)\])"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList retired;
    for (auto it = trigger.globalMatch(retiredObjects(DatabaseKind::Contest)); it.hasNext();)
        retired << it.next().captured(1);
    // A lambda because it is asked twice: once to see whether there is work, and again inside the
    // transaction, when another station may have changed the answer.
    const auto present = [&] {
        QStringList names;
        for (const QString& name : retired)
            if (contest.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name = ? "
                                              "COLLATE NOCASE"),
                               {name})
                    .toInt()
                > 0)
                names << name;
        return names;
    };
    // Both conditions are needed: a file can have the new table and still carry a retired trigger.
    if (contest.hasTable(table) && present().isEmpty())
        return;
    // Read outside the try block, so a missing resource reaches the caller instead of being put
    // off to the next start.
    const QString script = statementsOn(table);
    try {
        contest.transaction([&] {
            // Another station starting at the same moment may have done it.
            if (!contest.hasTable(table))
                contest.execScript(script);
            // Runs after the script, so a trigger that the script makes must not bear a retired
            // name, in any case: it would be dropped at once. Sharing the transaction keeps the
            // file from being left with half the change.
            for (const QString& name : present())
                contest.exec("DROP TRIGGER IF EXISTS " + bracket(name));
        });
    } catch (const DbError&) {
        // Left for the next start: until then a listening station reads
        // the whole list at each refresh.
    }
}

void Schema::addListFigures(const Database& contest)
{
    static const QStringList tables = {QStringLiteral("ListFigures"), QStringLiteral("ListValues")};
    const auto missing = [&] {
        QStringList names;
        for (const QString& t : tables)
            if (!contest.hasTable(t))
                names << t;
        return names;
    };
    // A file of a short-lived build kept them without a rowid, which readers
    // of a whole table cannot order by: made again, their figures are
    // counted in whole when next read.
    const auto withoutRowid = [&] {
        // SQLite keeps the text of each CREATE TABLE in sqlite_master, so the clause can be looked
        // for there.
        QStringList names;
        for (const QString& t : tables)
            if (contest.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {t})
                    .toString()
                    .contains(QStringLiteral("WITHOUT ROWID"), Qt::CaseInsensitive))
                names << t;
        return names;
    };
    if (!contest.hasTable(QStringLiteral("QSO")) || (missing().isEmpty() && withoutRowid().isEmpty()))
        return;
    try {
        contest.transaction([&] {
            // Another station starting at the same moment may have done it.
            for (const QString& table : withoutRowid())
                contest.exec("DROP TABLE " + bracket(table));
            // missing() is evaluated after the drops, so it also names the tables just removed. If
            // ListValues alone was WITHOUT ROWID, it is dropped above, reported missing here and
            // made again.
            for (const QString& table : missing())
                contest.execScript(statementsOn(table));
        });
    } catch (const DbError&) {
        // Left for the next start: until then the figures are counted in whole.
    }
}

// Adds shipped translations that the file lacks, and leaves alone the rows already marked as
// translated.
void Schema::addShippedTranslations(const Database& extres)
{
    static const QStringList key = {QStringLiteral("IDIOMA"), QStringLiteral("FORMULARI"), QStringLiteral("CONTROL"),
                                    QStringLiteral("INDEX"), QStringLiteral("COLUMNA"), QStringLiteral("PROPIETAT")};
    // Builds one string from the six key fields, found by name so that a CSV file may order its
    // columns freely; a column it lacks counts as empty. The zero character between the parts
    // keeps "ab","c" apart from "a","bc", and lower case makes the match ignore case.
    const auto keyOf = [](const QStringList& names, const QVariantList& row) {
        QStringList parts;
        for (const QString& k : key)
            parts << row.value(names.indexOf(k)).toString().toLower();
        return parts.join(QChar(0));
    };
    QStringList columns = key;
    columns << QStringLiteral("traduir");
    QStringList names;
    for (const QString& c : columns)
        names << bracket(c);
    QHash<QString, bool> present;  // translated or not, by key
    for (const QSqlRecord& r : extres.select("SELECT " + names.join(',') + " FROM [Retols]")) {
        QVariantList row;
        for (int i = 0; i < r.count(); ++i)
            row << r.value(i);
        // "traduir" was added after the six key columns, so it is at index 6, which is key.size().
        present.insert(keyOf(columns, row), r.value(key.size()).toInt() != 0);
    }

    // The same files that create() loads into Retols: the main one and those in the folder of that
    // name.
    QStringList texts{QStringLiteral(":/kx/data/extres/Retols.csv")};
    const QDir more(QStringLiteral(":/kx/data/extres/Retols"));
    for (const QString& csv : more.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name))
        texts << more.filePath(csv);
    QList<QPair<QStringList, QVariantList>> wanted;
    for (const QString& text : texts) {
        const QList<QVariantList> rows = parseCsv(readResource(text));
        if (rows.isEmpty())
            continue;
        QStringList header;
        for (const QVariant& h : rows.first())
            header << h.toString().trimmed();
        const qsizetype flag = header.indexOf(QStringLiteral("traduir"));
        for (qsizetype i = 1; i < rows.size(); ++i) {
            // A row not marked as translated has nothing to offer; a file without the "traduir"
            // column is passed over whole.
            if (flag < 0 || rows[i].value(flag).toInt() == 0)
                continue;
            const auto found = present.constFind(keyOf(header, rows[i]));
            // Wanted when the key is absent or its row has "traduir" 0. The header is kept with
            // the row because the files may differ in their columns.
            if (found == present.constEnd() || !found.value())
                wanted.append({header, rows[i]});
        }
    }
    if (wanted.isEmpty())
        return;
    extres.transaction([&] {
        for (const auto& [header, row] : wanted) {
            QStringList fields, marks;
            for (const QString& h : header) {
                fields << bracket(h);
                marks << QStringLiteral("?");
            }
            // OR REPLACE lets the row take the place of one it collides with on a unique key,
            // where a plain INSERT would fail.
            extres.exec("INSERT OR REPLACE INTO [Retols] (" + fields.join(',') + ") VALUES (" + marks.join(',') + ')',
                        row);
        }
    });
}

QStringList Schema::damaged(const QString& folder)
{
    QStringList out;
    for (DatabaseKind kind : {DatabaseKind::Contest, DatabaseKind::Extres, DatabaseKind::Predefinidos}) {
        const QString file = ProgramFolder::fileIn(folder, fileName(kind));
        try {
            const Database db = Database::openFile(file);
            // A file can open without error and still lack tables, so the required ones are
            // checked too.
            for (const QString& table : ExpectedSchema::of(kind).required)
                if (!db.hasTable(table))
                    throw DbError(table);
        } catch (const DbError&) {
            // Closed so that the caller can move or replace the file. Files that pass the check
            // are not closed here.
            Database::closeFile(file);
            out << QFileInfo(file).fileName();
        }
    }
    return out;
}

}  // namespace kx
