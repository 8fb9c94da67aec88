#include "exchange/TransferFile.h"

#include "exchange/JetTransfer.h"
#include "schema/JetFile.h"
#include "schema/OutsideFiles.h"
#include "shell/ProgramState.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlField>
#include <QSqlRecord>

#include <new>
#include <optional>

namespace kx {

namespace {

const QString kContestTables[] = {QStringLiteral("Dades generals"), QStringLiteral("Altres operadors"),
                                  QStringLiteral("Estacions especials"), QStringLiteral("Llistes"),
                                  QStringLiteral("Modes per concurs")};

[[noreturn]] void damaged(const QString& path, const QString& detail)
{
    const bool catalan = state().Idioma == 1;
    throw ImportError(QFileInfo(path).fileName() + QStringLiteral(": ") +
                      (catalan ? QStringLiteral("el fitxer està malmès (%1)") : QStringLiteral("el fichero está dañado (%1)"))
                          .arg(detail));
}

// A file too large for the memory left is told apart from a damaged one
// only by this detail; either way the program goes on.
const QString kOutOfMemory = QStringLiteral("out of memory");

// QSOs whose list the file does not hold belong to no contest the file
// knows: their contest would come in without them.
const QString kQsosWithoutList = QStringLiteral(
    "SELECT count(*) FROM [QSO] AS q WHERE NOT EXISTS "
    "(SELECT 1 FROM [Llistes] AS l WHERE l.[ID LLISTA] = q.[ID LLISTA])");

// Appends rows to one table, every field matched by position.
void appendRows(const Database& out, const QString& table, const QList<QSqlRecord>& rows)
{
    if (rows.isEmpty())
        return;
    QStringList marks;
    for (int i = 0; i < rows.first().count(); ++i)
        marks << QStringLiteral("?");
    const QString insert = QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(bracket(table), marks.join(", "));
    for (const QSqlRecord& r : rows) {
        QVariantList values;
        for (int i = 0; i < r.count(); ++i)
            values << r.value(i);
        out.exec(insert, values);
    }
}

// Copies rows of the transfer file into a table of the logging database.
// Only the destination's own field names reach the statement; a field of
// the file that the destination lacks is left out, `skip` fields get their
// value from the database and `set` fields the value given.
class RowCopy {
public:
    RowCopy(const Database& db, const QString& table, const QSqlRecord& sample, const QStringList& skip,
            const QHash<QString, QVariant>& set)
        : db_(db), set_(set)
    {
        QStringList names, marks;
        for (const QString& field : db.fields(table)) {
            const QString upper = field.toUpper();
            if (skip.contains(upper))
                continue;
            if (set.contains(upper)) {
                names << bracket(field);
                marks << QStringLiteral("?");
                order_ << Source{-1, upper};
                continue;
            }
            for (int i = 0; i < sample.count(); ++i) {
                if (sample.fieldName(i).toUpper() == upper) {
                    names << bracket(field);
                    marks << QStringLiteral("?");
                    order_ << Source{i, {}};
                    break;
                }
            }
        }
        insert_ = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(bracket(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }

    void copy(const QSqlRecord& r)
    {
        QVariantList values;
        for (const Source& s : order_)
            values << (s.index < 0 ? set_.value(s.field) : r.value(s.index));
        db_.exec(insert_, values);
    }

private:
    struct Source {
        int index;
        QString field;
    };
    Database db_;
    QHash<QString, QVariant> set_;
    QList<Source> order_;
    QString insert_;
};

void copyAll(const Database& db, const QString& table, const QList<QSqlRecord>& rows, const QStringList& skip,
             const QHash<QString, QVariant>& set)
{
    if (rows.isEmpty())
        return;
    RowCopy copy(db, table, rows.first(), skip, set);
    for (const QSqlRecord& r : rows)
        copy.copy(r);
}

// The file opened read-only and checked for its contest table; nullopt when
// it is no transfer file at all. A file that holds what a transfer file never
// does (views, triggers, computed columns) or has damaged pages is refused
// before any of it is read.
std::optional<Database> openTransfer(const QString& path)
{
    Database f;
    QString readable;
    try {
        readable = readableTransferFile(path);
    } catch (const jet::JetError& e) {
        damaged(path, e.reason());
    } catch (const DbError& e) {
        damaged(path, e.message());
    }
    try {
        f = Database::openOutside(readable);
    } catch (const DbError&) {
        return std::nullopt;
    }
    try {
        ExpectedSchema expected = ExpectedSchema::tablesOnly(transferTables());
        expected.required.clear();  // a file without contests is told apart below
        checkOutsideFile(f, expected, true);
    } catch (const DbError& e) {
        damaged(path, e.message());
    }
    for (const QString& t : f.tables()) {
        if (t.toUpper() == QLatin1String("DADES GENERALS"))
            return f;
    }
    return std::nullopt;
    return f;
}

}  // namespace

const QStringList& transferTables()
{
    static const QStringList tables{"Altres operadors", "Dades generals", "Estacions especials", "Llistes",
                                    "Modes per concurs", "Periodes", "QSO", "Versio"};
    return tables;
}

ExportOutcome writeTransferFile(const Database& db, const QString& basePath, const QList<int>& contests,
                                const OverwriteQuestion& ask)
{
    ExportOutcome outcome;
    const QString path = basePath + QStringLiteral(".Mdb");
    if (pathTaken(path) && ask && !ask(path)) {
        outcome.refused = true;
        return outcome;
    }
    // Written aside and renamed at the end, so that a file of this name is
    // always complete and a refused write leaves the old one alone.
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    try {
        const Database out = Database::create(partial);
        out.transaction([&] {
            for (const QString& table : transferTables()) {
                QStringList fields;
                for (const QSqlRecord& f : db.select(QStringLiteral("PRAGMA table_info(%1)").arg(bracket(table))))
                    fields << bracket(f.value(1).toString()) + QLatin1Char(' ') + f.value(2).toString();
                out.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(bracket(table), fields.join(QStringLiteral(", "))));
            }
            for (const int contest : contests) {
                QList<int> lists;
                for (const QString& table : kContestTables) {
                    const QList<QSqlRecord> rows =
                        db.select(QStringLiteral("SELECT * FROM %1 WHERE [NUM CONTEST] = ?").arg(bracket(table)), {contest});
                    if (table == QLatin1String("Llistes")) {
                        for (const QSqlRecord& r : rows)
                            lists << r.value(QStringLiteral("ID LLISTA")).toInt();
                    }
                    appendRows(out, table, rows);
                }
                for (const int list : lists) {
                    appendRows(out, QStringLiteral("Periodes"),
                               db.select(QStringLiteral("SELECT * FROM [Periodes] WHERE [NUM LLISTA] = ?"), {list}));
                    appendRows(out, QStringLiteral("QSO"),
                               db.select(QStringLiteral("SELECT * FROM [QSO] WHERE [ID LLISTA] = ?"), {list}));
                }
                appendRows(out, QStringLiteral("Versio"), db.select(QStringLiteral("SELECT * FROM [Versio]")));
            }
        });
    } catch (...) {
        Database::closeFile(partial);
        QFile::remove(partial);
        throw;
    }
    Database::closeFile(partial);
    // A link goes itself (a rename onto it would copy into its target).
    if (!clearPath(path)) {
        QFile::remove(partial);
        throw ExportError(QStringLiteral("%1: cannot be replaced").arg(path));
    }
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        throw ExportError(QStringLiteral("%1: cannot be written").arg(path));
    }
    outcome.written << path;
    return outcome;
}

TransferListing readTransferContests(const QString& path)
{
    TransferListing listing;
    const std::optional<Database> f = openTransfer(path);
    if (!f)
        return listing;
    try {
        for (const QSqlRecord& r : f->select(QStringLiteral("SELECT * FROM [Dades generals]"))) {
            TransferContest c;
            c.path = path;
            c.numContest = r.value(QStringLiteral("NUM CONTEST")).toInt();
            c.denominacio = r.value(QStringLiteral("DENOMINACIO")).toString();
            c.codiPredefinit = r.value(QStringLiteral("CODI PREDEFINIT")).toInt();
            listing.contests << c;
        }
    } catch (const DbError& e) {
        damaged(path, e.message());
    } catch (const std::bad_alloc&) {
        damaged(path, kOutOfMemory);
    }
    listing.status = listing.contests.isEmpty() ? TransferListing::NoContests : TransferListing::Contests;
    return listing;
}

int importTransferContest(const Database& db, const TransferContest& contest)
{
    const std::optional<Database> f = openTransfer(contest.path);
    if (!f)
        damaged(contest.path, QStringLiteral("no \"Dades generals\""));
    int newContest = 0;
    try {
        if (const int orphans = f->scalar(kQsosWithoutList).toInt(); orphans > 0) {
            const bool catalan = state().Idioma == 1;
            throw ImportError(
                QFileInfo(contest.path).fileName() + QStringLiteral(": ") +
                (catalan ? QStringLiteral("el fitxer té %1 QSO de llistes que no hi són; no s'ha importat el concurs")
                         : QStringLiteral("el fichero tiene %1 QSO de listas que no están en él; no se ha importado el concurso"))
                    .arg(orphans));
        }
        const auto rowsOf = [&](const QString& table, const QString& key, int value) {
            return f->select(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(bracket(table), bracket(key)), {value});
        };
        db.transaction([&] {
            const QList<QSqlRecord> general = rowsOf(QStringLiteral("Dades generals"), QStringLiteral("NUM CONTEST"),
                                                     contest.numContest);
            if (general.isEmpty())
                throw DbError(QStringLiteral("contest %1 is missing").arg(contest.numContest));
            copyAll(db, QStringLiteral("Dades generals"), {general.first()}, {QStringLiteral("NUM CONTEST")}, {});
            newContest = int(db.lastInsertId());
            const QHash<QString, QVariant> inContest{{QStringLiteral("NUM CONTEST"), newContest}};
            for (const QString& table : {QStringLiteral("Altres operadors"), QStringLiteral("Estacions especials"),
                                         QStringLiteral("Modes per concurs")})
                copyAll(db, table, rowsOf(table, QStringLiteral("NUM CONTEST"), contest.numContest), {}, inContest);
            for (const QSqlRecord& list :
                 rowsOf(QStringLiteral("Llistes"), QStringLiteral("NUM CONTEST"), contest.numContest)) {
                copyAll(db, QStringLiteral("Llistes"), {list}, {QStringLiteral("ID LLISTA")}, inContest);
                const int newList = int(db.lastInsertId());
                const int oldList = list.value(QStringLiteral("ID LLISTA")).toInt();
                QHash<QString, QVariant> inList = inContest;
                inList.insert(QStringLiteral("NUM LLISTA"), newList);
                inList.insert(QStringLiteral("ID LLISTA"), newList);
                copyAll(db, QStringLiteral("Periodes"), rowsOf(QStringLiteral("Periodes"), QStringLiteral("NUM LLISTA"), oldList),
                        {}, inList);
                copyAll(db, QStringLiteral("QSO"), rowsOf(QStringLiteral("QSO"), QStringLiteral("ID LLISTA"), oldList),
                        {QStringLiteral("ID")}, inList);
            }
        });
    } catch (const DbError& e) {
        damaged(contest.path, e.message());
    } catch (const std::bad_alloc&) {
        damaged(contest.path, kOutOfMemory);
    }
    return newContest;
}

TransferLogs readTransferLogs(const QString& path)
{
    TransferLogs logs;
    const std::optional<Database> f = openTransfer(path);
    if (!f)
        return logs;
    try {
        const QList<QSqlRecord> general = f->select(QStringLiteral("SELECT * FROM [Dades generals] LIMIT 1"));
        if (general.isEmpty()) {
            logs.status = TransferListing::NoContests;
            return logs;
        }
        logs.status = TransferListing::Contests;
        logs.denominacio = general.first().value(QStringLiteral("DENOMINACIO")).toString();
        logs.codiPredefinit = general.first().value(QStringLiteral("CODI PREDEFINIT")).toInt();
        // Only the lists of the contest the file is named by.
        for (const QSqlRecord& r : f->select(QStringLiteral("SELECT * FROM [Llistes] WHERE [NUM CONTEST] = ?"),
                                             {general.first().value(QStringLiteral("NUM CONTEST"))}))
            logs.lists << r.value(QStringLiteral("TITOL DE LA LLISTA")).toString();
    } catch (const DbError& e) {
        damaged(path, e.message());
    } catch (const std::bad_alloc&) {
        damaged(path, kOutOfMemory);
    }
    return logs;
}

}  // namespace kx
