/*
 * Carries the tables of a Jet file into a SQLite target in two stages and words the result.
 * copyIntoTarget notes how the target lays out the wanted tables and has the reader make a scratch
 * SQLite copy, which may also store rows straight into the target. carryTables then works from
 * that scratch copy: its [jet stored], [jet refused] and [jet skipped] tables tell what the reader
 * has already done, and the remaining tables are copied inside one outer transaction. reportLines
 * turns the resulting list into text.
 */
#include "schema/JetFile.h"

#include "schema/JetChild.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlRecord>

#include <sqlite3.h>

namespace kx::jet {

namespace {

// The type is the text the table was declared with; the conversions take it for both source and
// target.
struct Field {
    QString name;
    QString type;
};

// The list keeps the table's column order, and carryTables relies on it: a field's index here is
// also its place in a row of SELECT *. An unknown table gives an empty list.
QList<Field> fieldsOf(const Database& db, const QString& table)
{
    QList<Field> out;
    for (const QSqlRecord& r : db.select("PRAGMA table_info(" + bracket(table) + ")"))
        out << Field{r.value(1).toString(), r.value(2).toString()};
    return out;
}

// A table's name as the database spells it; "" where it has none.
QString tableIn(const Database& db, const QString& name)
{
    for (const QString& t : db.tables()) {
        // Qt also folds accented letters, which SQLite's own matching of names does not.
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    }
    return {};
}

// Why the program's table refused a row, for the report: a row whose list or
// contest the file lacks is told so, not by the engine's words about the
// file being built.
QString refusedWhy(const Database& target, const QString& table, const DbError& e)
{
    // This is SQLite's extended code; a plain SQLITE_CONSTRAINT would not match and would get the
    // engine's message.
    if (e.code() != SQLITE_CONSTRAINT_FOREIGNKEY)
        return e.message();
    const QList<QSqlRecord> keys = target.select("PRAGMA foreign_key_list(" + bracket(table) + ")");
    const QString parent = keys.isEmpty() ? QString() : keys.first().value(2).toString();
    if (parent.compare(QLatin1String("Llistes"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("su lista no está en el fichero");
    if (parent.compare(QLatin1String("Dades generals"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("su concurso no está en el fichero");
    return QStringLiteral("la fila a la que remite no está en el fichero");
}

}  // namespace

void copyIntoTarget(const QString& jetPath, const QString& sqlitePath, const QString& targetPath,
                    const QStringList& tables, const ReadLimits& limits)
{
    using namespace detail;
    TypedTarget typed;
    // Absolute, so that the path does not hang on the working directory of whoever opens it.
    typed.path = QFile::encodeName(QFileInfo(targetPath).absoluteFilePath()).toStdString();
    bool attachable = false;
    {
        // The enclosing block ends this handle's life before closeFile is called on the same path.
        const Database target = Database::openFile(targetPath);
        // The reader's copy is in UTF-8, and the engine attaches only a file
        // of the same text encoding: another file's rows go through the copy.
        attachable = target.encoding() == QLatin1String("UTF-8");
        for (const QString& wanted : tables) {
            const QString to = tableIn(target, wanted);
            // A table the target lacks gets no typed entry, but it stays in the list given to
            // readJet, and carryTables reports it with its row count.
            if (to.isEmpty())
                continue;
            TypedTable t{to.toStdString(), {}};
            for (const Field& f : fieldsOf(target, to))
                t.fields.push_back({f.name.toStdString(), momentForm(f.name, f.type)});
            typed.tables.push_back(t);
        }
    }
    // The reader writes the file: no connection of this process may hold it meanwhile.
    Database::closeFile(targetPath);
    readJet(jetPath, sqlitePath, tables, limits, attachable ? &typed : nullptr);
}

// Gives one entry per wanted table, in the order asked. A table missing on either side gets only a
// note; one the reader stored takes over its counts; the others go by a bulk statement or, failing
// that, row by row.
QList<TableCarry> carryTables(const Database& raw, const Database& target, const QStringList& tables, bool replace)
{
    using detail::typedExpression;
    // What the reader stored in the target itself (copyIntoTarget), by the
    // copy's table in lower case.
    QHash<QString, TableCarry> stored;
    // Without this table the hash stays empty, and every table found on both sides is copied here.
    if (raw.hasTable(QStringLiteral("jet stored"))) {
        for (const QSqlRecord& r : raw.select(QStringLiteral("SELECT tbl, rows, stored FROM [jet stored]"))) {
            TableCarry& c = stored[r.value(0).toString().toLower()];
            c.rows = r.value(1).toInt();
            c.carried = r.value(2).toInt();
        }
        for (const QSqlRecord& r :
             raw.select(QStringLiteral("SELECT tbl, code, reason, n FROM [jet refused] ORDER BY n DESC, reason"))) {
            // The error is rebuilt from the stored code and text so that refusedWhy words the
            // reader's refusals just like those met below.
            const DbError e(r.value(1).toInt(), target.path(), r.value(2).toString(), QString());
            stored[r.value(0).toString().toLower()].notes
                << QStringLiteral("%1 filas rechazadas: %2")
                       .arg(r.value(3).toInt())
                       .arg(refusedWhy(target, r.value(0).toString(), e));
        }
    }
    QList<TableCarry> result;
    // The engine attaches only a file of the target's text encoding, and a
    // folder's Extres.mdb may be one another program laid out in UTF-16:
    // its rows then come one by one, the scratch file read on its own.
    const bool attached = target.canAttach(raw);
    const auto carryAll = [&] {
        for (const QString& wanted : tables) {
            TableCarry carry;
            carry.table = wanted;
            const QString from = tableIn(raw, wanted);
            const QString to = tableIn(target, wanted);
            if (from.isEmpty()) {
                carry.notes << QStringLiteral("no está en el fichero Jet");
                result << carry;
                continue;
            }
            if (to.isEmpty()) {
                carry.rows = raw.scalar("SELECT count(*) FROM " + bracket(from)).toInt();
                carry.notes << QStringLiteral("Kestrelog no tiene esta tabla: no se traspasa");
                result << carry;
                continue;
            }
            const QList<Field> source = fieldsOf(raw, from);
            const QList<Field> dest = fieldsOf(target, to);
            // These lists run in parallel, one entry per field both sides have. With source a, b,
            // c and target C, A, names holds A and C, sourceAt holds 0 and 2, and b only gets a
            // note. Target fields without a source are left out of the INSERT and take their
            // defaults.
            QStringList names, marks;
            QList<int> sourceAt;
            QList<Field> destField;
            for (int i = 0; i < source.size(); ++i) {
                bool found = false;
                for (const Field& d : dest) {
                    if (d.name.compare(source[i].name, Qt::CaseInsensitive) == 0) {
                        names << bracket(d.name);
                        marks << QStringLiteral("?");
                        sourceAt << i;
                        destField << d;
                        found = true;
                        break;
                    }
                }
                if (!found)
                    carry.notes << QStringLiteral("campo %1: Kestrelog no lo tiene, no se traspasa").arg(source[i].name);
            }
            for (const QSqlRecord& r :
                 raw.select(QStringLiteral("SELECT col, reason, n FROM [jet skipped] WHERE tbl = ?"), {from})) {
                carry.notes << QStringLiteral("campo %1: %2 en %3 filas, no se traspasa")
                                   .arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString());
            }
            const auto done = stored.constFind(from.toLower());
            // This must come before the DELETE below, which would otherwise wipe the rows the
            // reader has just stored.
            if (done != stored.cend()) {
                carry.rows = done->rows;
                carry.carried = done->carried;
                carry.notes << done->notes;
                result << carry;
                continue;
            }
            // Kept outside the bulk statement's own transaction, so that giving up that statement
            // does not bring the old rows back before the row-by-row pass.
            if (replace)
                target.exec("DELETE FROM " + bracket(to));
            carry.rows = raw.scalar("SELECT count(*) FROM " + bracket(from)).toInt();
            // An INSERT with an empty field list is not valid SQL.
            if (names.isEmpty()) {
                result << carry;
                continue;
            }
            // One statement for the whole table; only when the target refuses
            // some row is the table copied again row by row, to say which and why.
            QStringList expressions;
            for (int k = 0; k < sourceAt.size(); ++k) {
                const Field& f = source[sourceAt[k]];
                // Takes the same four facts as typedValue in the row loop; the two must convert
                // alike, since either path may fill a table.
                expressions << typedExpression("s." + bracket(f.name), f.type, destField[k].name, destField[k].type);
            }
            // One arg call fills all four places at once, so a percent sign in a field name is not
            // taken for a placeholder. The alias s is the prefix the expressions use.
            const QString bulk = QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM [jet].%4 AS s ORDER BY s.rowid")
                                     .arg(bracket(to), names.join(QStringLiteral(", ")),
                                          expressions.join(QStringLiteral(", ")), bracket(from));
            if (attached) {
                try {
                    target.transaction([&] { carry.carried = target.exec(bulk); });
                    result << carry;
                    continue;
                } catch (const DbError&) {
                    // The count may already be set if the failure came at the end of the
                    // transaction; the row loop must start from zero.
                    carry.carried = 0;
                }
            }
            const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(bracket(to), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
            // Counts rows by reason: three rows lacking their list become one note, "3 filas
            // rechazadas: su lista no está en el fichero".
            QHash<QString, int> refused;
            Cursor rows = raw.cursor("SELECT * FROM " + bracket(from) + " ORDER BY rowid");
            while (rows.next()) {
                QVariantList values;
                for (int k = 0; k < sourceAt.size(); ++k) {
                    const int i = sourceAt[k];
                    values << typedValue(rows.value(i), source[i].type, destField[k].name, destField[k].type);
                }
                try {
                    // By default a constraint failure in SQLite undoes only its own statement, so
                    // rows inserted earlier stay and the loop can go on.
                    target.exec(insert, values);
                    ++carry.carried;
                } catch (const DbError& e) {
                    ++refused[refusedWhy(target, to, e)];
                }
            }
            for (auto it = refused.cbegin(); it != refused.cend(); ++it)
                carry.notes << QStringLiteral("%1 filas rechazadas: %2").arg(it.value()).arg(it.key());
            result << carry;
        }
    };
    // The name given here must be the [jet] schema that the bulk statement reads from.
    if (attached)
        target.transactionWith(raw, QStringLiteral("jet"), carryAll);
    else
        target.transaction(carryAll);
    return result;
}

// A table T with 97 of 100 rows carried gives "T: 97 de 100 filas", followed by its notes, each
// indented by four spaces.
QStringList reportLines(const QList<TableCarry>& carried)
{
    QStringList lines;
    for (const TableCarry& c : carried) {
        lines << QStringLiteral("%1: %2 de %3 filas").arg(c.table).arg(c.carried).arg(c.rows);
        for (const QString& n : c.notes)
            lines << QStringLiteral("    ") + n;
    }
    return lines;
}

}  // namespace kx::jet
