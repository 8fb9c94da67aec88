/*
 * Applies the structural changes of the releases to the logging database, and finally compares it
 * with the built-in script of the current schema. Each change first looks at what the database
 * already holds, so values the user has set are not reset by a repeated step. SQLite has no
 * statement for changing a column's default, so setDefault() takes the stored CREATE text apart,
 * edits one column and writes the text back. bringToCurrentSchema() relies on splitStatements()
 * for whole statements with no comment in front.
 */
#include "upgrader/SchemaSteps.h"

#include "shell/Callsigns.h"
#include "shell/StartUp.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlRecord>

#include <sqlite3.h>

namespace kx::upgrade {

namespace {

const QString kContestScript = QStringLiteral(":/kx/sql/contest.sql");

struct LabelSlot {
    const char* table;
    const char* field;
};
const LabelSlot kLabelSlots[] = {{"Etiqueta Usuari", "NumQSOs"},
                                 {"Etiquetes Predefinides", "NumQSOs"},
                                 {"Contingut Etiqueta Usuari", "NumQSO"},
                                 {"Contingut Etiquetes Predefinides", "NumQSO"}};

// The top-level pieces of a CREATE TABLE text: what comes before the
// opening parenthesis, each column or constraint, and what follows the
// closing one. Quoted names may hold any character.
struct TableText {
    // Ends with the opening parenthesis, as `tail` begins with the closing one, so head, items
    // joined by commas and tail give back the original text.
    QString head;
    QStringList items;
    QString tail;
};

// For "CREATE TABLE [A] ([X] TEXT, [Y] REAL DEFAULT (1))" the head is "CREATE TABLE [A] (", the
// items are "[X] TEXT" and " [Y] REAL DEFAULT (1)", and the tail is ")". Items keep their blanks.
TableText splitTableText(const QString& sql)
{
    TableText t;
    int depth = 0;
    QChar quote;
    QString current;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        // Inside quotes, commas and parentheses are plain characters. A doubled quote closes and
        // at once reopens the quoted text, so nothing is lost.
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == '[' || c == '"' || c == '`' || c == '\'') {
            quote = c == '[' ? QChar(']') : c;
            current += c;
            continue;
        }
        if (c == '(') {
            // Only the outermost parenthesis ends the head; deeper ones fall through and stay in
            // the item.
            if (depth++ == 0) {
                t.head = current + c;
                current.clear();
                continue;
            }
        } else if (c == ')') {
            if (--depth == 0) {
                t.items << current;
                t.tail = sql.mid(i);
                return t;
            }
        } else if (c == ',' && depth == 1) {
            // Depth 1 means between columns. The comma of a type such as DECIMAL(10,2) is at depth
            // 2 and stays in its item.
            t.items << current;
            current.clear();
            continue;
        }
        current += c;
    }
    // Reached when the text ends before the outer parenthesis closes. setDefault() has written
    // nothing by then.
    throw DbError(QStringLiteral("Unreadable table definition: %1").arg(sql));
}

// Gives the column name of an item without its quotes: both "[NumQSO] INTEGER" and "NumQSO
// INTEGER" yield "NumQSO". For a table constraint it yields the leading keyword.
QString firstToken(const QString& item)
{
    const QString s = item.trimmed();
    if (s.isEmpty())
        return {};
    const QChar open = s.at(0);
    if (open == '[' || open == '"' || open == '`') {
        const QChar close = open == '[' ? QChar(']') : open;
        const qsizetype end = s.indexOf(close, 1);
        return end > 0 ? s.mid(1, end - 1) : s.mid(1);
    }
    qsizetype end = 0;
    while (end < s.size() && !s.at(end).isSpace())
        ++end;
    return s.left(end);
}

// Changes the default value of one field. SQLite keeps a field's default
// only in the table's CREATE text, and changing it there is the documented
// way that leaves the stored rows as they are.
void setDefault(const Database& db, const QString& table, const QString& field, const QString& value)
{
    // In table_info, value 1 is the column name and value 4 its default as SQL text. When the
    // default is already right, the schema is not touched.
    for (const QSqlRecord& r : db.select("PRAGMA table_info(" + bracket(table) + ")")) {
        if (r.value(1).toString().compare(field, Qt::CaseInsensitive) == 0 && r.value(4).toString() == value)
            return;
    }
    // The name is matched in any letter case, but the stored spelling is read back, because the
    // UPDATE below compares it exactly.
    const QList<QSqlRecord> found = db.select(
        QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"), {table});
    if (found.isEmpty())
        throw DbError(QStringLiteral("No table %1").arg(table));
    TableText t = splitTableText(found.first().value(1).toString());
    // Matches a default in parentheses, a quoted text with doubled quotes inside, or a bare number
    // or word with an optional sign.
    static const QRegularExpression defaultClause(
        QStringLiteral(R"(\s+DEFAULT\s+(\([^()]*\)|'(?:[^']|'')*'|[-+]?[^\s,()]+))"),
        QRegularExpression::CaseInsensitiveOption);
    bool changed = false;
    for (QString& item : t.items) {
        if (firstToken(item).compare(field, Qt::CaseInsensitive) != 0)
            continue;
        // The old clause goes first, so the column never has two: "[NumQSO] INTEGER DEFAULT 0"
        // becomes "[NumQSO] INTEGER" and then "[NumQSO] INTEGER DEFAULT 1".
        item.remove(defaultClause);
        // Keep the item's own line break or blanks after the new clause.
        qsizetype end = item.size();
        while (end > 0 && item.at(end - 1).isSpace())
            --end;
        item.insert(end, " DEFAULT " + value);
        changed = true;
    }
    if (!changed)
        throw DbError(QStringLiteral("No field %1 in table %2").arg(field, table));
    const QString sql = t.head + t.items.join(',') + t.tail;
    // Editing sqlite_master directly does not raise the schema version. Raising it by hand at the
    // end makes connections drop their cached schema and read the new text.
    const int version = db.scalar(QStringLiteral("PRAGMA schema_version")).toInt();
    db.exec(QStringLiteral("PRAGMA writable_schema = ON"));
    try {
        db.exec(QStringLiteral("UPDATE sqlite_master SET sql = ? WHERE type = 'table' AND name = ?"),
                {sql, found.first().value(0)});
    } catch (...) {
        // The switch is turned off on the failing path too, so the connection does not go on with
        // a writable schema.
        db.exec(QStringLiteral("PRAGMA writable_schema = OFF"));
        throw;
    }
    db.exec(QStringLiteral("PRAGMA writable_schema = OFF"));
    db.exec(QStringLiteral("PRAGMA schema_version = %1").arg(version + 1));
}

// Drops whole "--" lines and blanks ahead of a statement. Text made only of such comments comes
// back empty.
QString stripLeadingComments(QString s)
{
    for (;;) {
        s = s.trimmed();
        if (s.startsWith(QLatin1String("--"))) {
            const qsizetype nl = s.indexOf('\n');
            s = nl < 0 ? QString() : s.mid(nl + 1);
        } else {
            return s;
        }
    }
}

bool hasIndex(const Database& db, const QString& name)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ? COLLATE NOCASE"),
                     {name})
               .toInt() > 0;
}

}  // namespace

bool hasField(const Database& db, const QString& table, const QString& field)
{
    for (const QString& f : db.fields(table)) {
        if (f.compare(field, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString QuinDXCC(const QString& indicatiu, const Database& extres)
{
    if (indicatiu.trimmed().isEmpty())
        return {};
    // "XX9XXX/P3" has parts of 6 and 2 characters, so the second is the suffix and the lookup gets
    // "XX9XXX/P". With one part, or with more than three, no suffix is chosen and the callsign
    // goes on unchanged.
    QStringList parts = indicatiu.split('/');
    // The suffix is the shorter of two parts (the second when equal), or the third of three.
    qsizetype suffix = -1;
    if (parts.size() == 2)
        suffix = parts.at(0).size() >= parts.at(1).size() ? 1 : 0;
    else if (parts.size() == 3)
        suffix = 2;
    // Only a capital P and exactly one digit match, so suffixes such as "P" or "P12" stay as they
    // are.
    static const QRegularExpression portableDistrict(QStringLiteral("^P[0-9]$"));
    if (suffix >= 0 && portableDistrict.match(parts.at(suffix)).hasMatch())
        parts[suffix] = QStringLiteral("P");
    return QuinPais(parts.join('/'), extres);
}

void addCountries(const Database& contest, const Database& extres, const std::function<void()>& started,
                  const Progress& progress)
{
    if (!hasField(contest, QStringLiteral("QSO"), QStringLiteral("DXCC")))
        contest.exec(QStringLiteral("ALTER TABLE [QSO] ADD COLUMN [DXCC] TEXT COLLATE NOCASE"));
    // Text fields of SQLite always take the empty text: nothing to allow.
    const QList<QSqlRecord> qsos = contest.select(QStringLiteral("SELECT rowid, [INDICATIU] FROM [QSO]"));
    if (qsos.isEmpty())
        return;
    if (started)
        started();
    const int total = int(qsos.size());
    int done = 0;
    // The rows were all read into a list beforehand, so the updates do not disturb a running
    // query. The rowid identifies each QSO without relying on a key of the table.
    for (const QSqlRecord& q : qsos) {
        const QVariant call = q.value(1);
        const QString country = call.isNull() ? QString() : QuinDXCC(call.toString(), extres);
        contest.exec(QStringLiteral("UPDATE [QSO] SET [DXCC] = ? WHERE rowid = ?"), {country, q.value(0)});
        if (progress)
            progress(++done, total);
    }
}

void addListFactor(const Database& contest)
{
    // Returning here keeps the factors of a database that already has the field.
    if (hasField(contest, QStringLiteral("Llistes"), QStringLiteral("FactorMultiplicador")))
        return;
    contest.exec(QStringLiteral("ALTER TABLE [Llistes] ADD COLUMN [FactorMultiplicador] REAL DEFAULT 1"));
    contest.exec(QStringLiteral("UPDATE Llistes SET FactorMultiplicador = 1"));
}

void addLabelSlots(const Database& contest)
{
    for (const LabelSlot& s : kLabelSlots) {
        const QString table = QString::fromLatin1(s.table);
        const QString field = QString::fromLatin1(s.field);
        // Rows are filled only when the column is new. The default is checked either way, and
        // right after an addition setDefault() finds it in place and returns.
        if (!hasField(contest, table, field)) {
            contest.exec("ALTER TABLE " + bracket(table) + " ADD COLUMN " + bracket(field) + " INTEGER DEFAULT 1");
            contest.exec("UPDATE " + bracket(table) + " SET " + bracket(field) + " = 1");
        }
        setDefault(contest, table, field, QStringLiteral("1"));
    }
}

void addAddressBook(const Database& contest)
{
    startup::ensureAddressBook(contest);
}

QStringList splitStatements(const QString& script)
{
    QStringList out;
    QString current;
    for (const QString& line : script.split('\n')) {
        current += line + '\n';
        // sqlite3_complete() ignores semicolons inside texts and comments and waits for the END of
        // a trigger, so trigger bodies stay whole. The check comes once per line, so statements
        // sharing a line come out as one entry.
        if (sqlite3_complete(current.toUtf8().constData())) {
            const QString s = stripLeadingComments(current);
            if (!s.isEmpty())
                out << s;
            current.clear();
        }
    }
    // A last statement without a semicolon still counts; a closing comment does not.
    const QString rest = stripLeadingComments(current);
    if (!rest.isEmpty())
        out << rest;
    return out;
}

void bringToCurrentSchema(const Database& contest)
{
    QFile f(kContestScript);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Missing built-in schema %1").arg(kContestScript));
    // Group 1 is the kind, group 2 a name in brackets and group 3 a bare one: "CREATE UNIQUE INDEX
    // [By Date] ON ..." gives INDEX and "By Date". Statements of other kinds are skipped below.
    static const QRegularExpression create(
        QStringLiteral(R"(^CREATE\s+(?:UNIQUE\s+)?(TABLE|INDEX|VIEW|TRIGGER)\s+(?:\[([^\]]+)\]|(\S+)))"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString& statement : splitStatements(QString::fromUtf8(f.readAll()))) {
        const QRegularExpressionMatch m = create.match(statement);
        if (!m.hasMatch())
            continue;
        const QString kind = m.captured(1).toUpper();
        const QString name = m.captured(2).isEmpty() ? m.captured(3) : m.captured(2);
        if (kind == QLatin1String("TABLE")) {
            // A table already there is left alone, even if it has fewer columns than the script;
            // adding columns is the work of the other functions here.
            if (!contest.hasTable(name))
                contest.exec(statement);
        } else if (kind == QLatin1String("INDEX")) {
            if (hasIndex(contest, name))
                continue;
            try {
                contest.transaction([&] { contest.exec(statement); });
            } catch (const DbError&) {
                // A field the old database never had: the index only speeds reading.
            }
        } else {
            // Views and their write triggers name every field, so an older
            // form would drop the fields added since.
            contest.exec("DROP " + kind + " IF EXISTS " + bracket(name));
            // SQLite drops a view's triggers together with the view, so the script has to create
            // each view ahead of its triggers.
            contest.exec(statement);
        }
    }
}

}  // namespace kx::upgrade
