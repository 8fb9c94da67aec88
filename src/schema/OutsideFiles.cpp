#include "schema/OutsideFiles.h"

#include "schema/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSqlDriver>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

namespace kx {

namespace {

std::optional<QStringList> sqlTokens(const QString& sql);

// A column as pragma_table_xinfo describes it, its name aside: what the
// engine makes of the table's text, whatever way that text is written.
QString columnDescription(const QString& type, qint64 notNull, const QString& byDefault, qint64 key, qint64 hidden)
{
    return QStringLiteral("%1|%2|%3|%4|%5").arg(type.toLower()).arg(notNull).arg(byDefault).arg(key).arg(hidden);
}

// An index's text as compared: its tokens, after the name of its table.
QString indexForm(const QString& table, const QString& sql)
{
    if (sql.isEmpty())
        return table.toLower();
    const std::optional<QStringList> tokens = sqlTokens(sql);
    return table.toLower() + QChar(0) + (tokens ? tokens->join(u' ') : QStringLiteral("?"));
}

QString scriptOf(DatabaseKind kind)
{
    const QString name = Schema::fileName(kind).section(QLatin1Char('.'), 0, 0).toLower();
    QFile f(QStringLiteral(":/kx/sql/%1.sql").arg(name));
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Missing built-in schema %1").arg(f.fileName()));
    return QString::fromUtf8(f.readAll());
}

// The schema's text and the indexes and triggers earlier builds made that
// this one drops: a station of such a build still made them in a folder it
// shares. The triggers never run on a peer's file.
QString withRetiredObjects(DatabaseKind kind)
{
    QString script = scriptOf(kind);
    for (const Schema::RetiredIndex& index : Schema::retiredIndexes(kind))
        script += u'\n' + index.sql + u';';
    return script + u'\n' + Schema::retiredObjects(kind);
}

// What releases before this one lacked or wrote otherwise, as the upgrader
// brings it up to date: a peer still on such a release shares its folder.
struct Earlier {
    QStringList tables;                        // tables added since
    QList<QPair<QString, QString>> columns;    // {table, column} added since
    QList<QPair<QString, QString>> views;      // {view, earlier text}
};

// The objects a schema script makes, read back from a database in memory
// that nothing else sees.
ExpectedSchema fromScript(const QString& script, const Earlier& earlier)
{
    sqlite3* raw = nullptr;
    sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, &sqlite3_close);
    char* err = nullptr;
    if (sqlite3_exec(raw, script.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString text = QString::fromUtf8(err ? err : "out of memory");
        sqlite3_free(err);
        throw DbError(QStringLiteral("Built-in schema refused: %1").arg(text));
    }
    ExpectedSchema expected;
    sqlite3_stmt* st = nullptr;
    sqlite3_stmt* columns = nullptr;
    sqlite3_prepare_v2(raw, "SELECT name, type, \"notnull\", dflt_value, pk, hidden FROM pragma_table_xinfo(?)", -1,
                       &columns, nullptr);
    sqlite3_prepare_v2(raw,
                       "SELECT type, name, sql, tbl_name FROM sqlite_master WHERE type IN ('table', 'view', 'trigger') "
                       "AND name NOT LIKE 'sqlite!_%' ESCAPE '!' OR type = 'index'",
                       -1, &st, nullptr);
    const auto text = [](sqlite3_stmt* s, int i) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
    };
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString type = text(st, 0), name = text(st, 1);
        if (type == QLatin1String("index")) {
            expected.indexes.insert(name.toLower(), indexForm(text(st, 3), text(st, 2)));
            continue;
        }
        ExpectedSchema::Object object{type, text(st, 2).simplified(), {}, {}, {}, {}, text(st, 2), {}, {}};
        if (type == QLatin1String("table")) {
            const TableDefinition definition = canonicalTable(text(st, 2));
            object.items = definition.items;
            object.tail = definition.tail;
            const QByteArray table = name.toUtf8();
            sqlite3_bind_text(columns, 1, table.constData(), int(table.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(columns) == SQLITE_ROW)
                object.columns.insert(text(columns, 0).toLower(),
                                      columnDescription(text(columns, 1), sqlite3_column_int64(columns, 2),
                                                        text(columns, 3), sqlite3_column_int64(columns, 4),
                                                        sqlite3_column_int64(columns, 5)));
            sqlite3_reset(columns);
            for (const auto& [table, column] : earlier.columns) {
                if (table.compare(name, Qt::CaseInsensitive) != 0)
                    continue;
                const QString head = QLatin1Char('"') + column.toLower() + QLatin1Char('"');
                for (const QString& item : std::as_const(object.items))
                    if (item == head || item.startsWith(head + QLatin1Char(' ')))
                        object.mayLack << item;
            }
            if (!earlier.tables.contains(name, Qt::CaseInsensitive))
                expected.required << name;
        }
        for (const auto& [view, sql] : earlier.views)
            if (view.compare(name, Qt::CaseInsensitive) == 0) {
                object.earlierSql << sql.simplified();
                object.earlierText << sql;
            }
        expected.objects.insert(name.toLower(), object);
    }
    sqlite3_finalize(st);
    sqlite3_finalize(columns);
    return expected;
}

// The engine's own tables, as it writes them.
const QHash<QString, QString>& engineTables()
{
    static const QHash<QString, QString> tables{
        {QStringLiteral("sqlite_sequence"), QStringLiteral("CREATE TABLE sqlite_sequence(name,seq)")},
        {QStringLiteral("sqlite_stat1"), QStringLiteral("CREATE TABLE sqlite_stat1(tbl,idx,stat)")},
        {QStringLiteral("sqlite_stat4"), QStringLiteral("CREATE TABLE sqlite_stat4(tbl,idx,neq,nlt,ndlt,sample)")}};
    return tables;
}

bool sameTable(const TableDefinition& got, const ExpectedSchema::Object& want)
{
    if (got.items.isEmpty() || got.tail != want.tail)
        return false;
    for (const QString& item : got.items)
        if (!want.items.contains(item))
            return false;
    for (const QString& item : want.items)
        if (!got.items.contains(item) && !want.mayLack.contains(item))
            return false;
    return got.items.size() == QSet<QString>(got.items.cbegin(), got.items.cend()).size();
}

}  // namespace

const ExpectedSchema& ExpectedSchema::of(DatabaseKind kind)
{
    // Countries came with 2.4b, the list factor with 2.10, the label slots
    // with 2.11 and the address book with 2.12; the saved queries took their
    // present form with 2.17, before which the log was every field of [QSO].
    // The stations' serial holds, the record of the QSOs' changes and the
    // lists' kept figures came with this release.
    static const Earlier contestEarlier{
        {QStringLiteral("Indicatius"), QStringLiteral("SerialHolds"), QStringLiteral("QSO canvis"),
         QStringLiteral("ListFigures"), QStringLiteral("ListValues")},
        {{QStringLiteral("QSO"), QStringLiteral("DXCC")},
         {QStringLiteral("Llistes"), QStringLiteral("FactorMultiplicador")},
         {QStringLiteral("Etiqueta Usuari"), QStringLiteral("NumQSOs")},
         {QStringLiteral("Etiquetes Predefinides"), QStringLiteral("NumQSOs")},
         {QStringLiteral("Contingut Etiqueta Usuari"), QStringLiteral("NumQSO")},
         {QStringLiteral("Contingut Etiquetes Predefinides"), QStringLiteral("NumQSO")}},
        {{QStringLiteral("LLIBRE"), QStringLiteral("CREATE VIEW [LLIBRE] AS SELECT * FROM [QSO]")}}};
    static const ExpectedSchema contest = fromScript(withRetiredObjects(DatabaseKind::Contest), contestEarlier);
    static const ExpectedSchema extres = fromScript(scriptOf(DatabaseKind::Extres), {});
    static const ExpectedSchema predefinidos = fromScript(scriptOf(DatabaseKind::Predefinidos), {});
    switch (kind) {
    case DatabaseKind::Contest:
        return contest;
    case DatabaseKind::Extres:
        return extres;
    case DatabaseKind::Predefinidos:
        break;
    }
    return predefinidos;
}

ExpectedSchema ExpectedSchema::tablesOnly(const QStringList& required)
{
    ExpectedSchema expected;
    for (const QString& t : required)
        expected.objects.insert(t.toLower(), {QStringLiteral("table"), {}, {}, {}, {}, {}, {}, {}, {}});
    expected.required = required;
    return expected;
}

namespace {

struct SchemaRow {
    QString type, name, sql, table;
};

// What the check reads of a schema, as one text, each part after its length.
QString schemaText(const QList<SchemaRow>& rows)
{
    qsizetype size = 0;
    for (const SchemaRow& r : rows)
        size += r.type.size() + r.name.size() + r.sql.size() + r.table.size() + 8;
    QString text;
    text.reserve(size);
    for (const SchemaRow& r : rows)
        for (const QString* part : {&r.type, &r.name, &r.sql, &r.table}) {
            const auto length = quint32(part->size());
            text += QChar(char16_t(length & 0xffff));
            text += QChar(char16_t(length >> 16));
            text += *part;
        }
    return text;
}

// What this version's databases were found to hold, by text: a peer's file
// is checked at every opening and after every change another station
// makes, and most of its schema stays as it was. Each verdict rests on the
// text alone.
struct Accepted {
    QSet<QString> schemas;  // whole schemas
    QSet<QString> tables;   // a table's name and definition
};

Accepted* acceptedFor(const ExpectedSchema& expected)
{
    static Accepted accepted[3];
    const DatabaseKind kinds[] = {DatabaseKind::Contest, DatabaseKind::Extres, DatabaseKind::Predefinidos};
    for (int i = 0; i < 3; ++i)
        if (&expected == &ExpectedSchema::of(kinds[i]))
            return &accepted[i];
    return nullptr;
}

// The verdicts are shared by every connection, a thread's own among them.
QMutex& acceptedLock()
{
    static QMutex lock;
    return lock;
}

bool wasAccepted(const QSet<QString>& texts, const QString& text)
{
    const QMutexLocker locked(&acceptedLock());
    return texts.contains(text);
}

// Kept to a size: a file from outside may hold any number of texts.
void remember(QSet<QString>& texts, const QString& text)
{
    const QMutexLocker locked(&acceptedLock());
    if (texts.size() >= 4096)
        texts.clear();
    texts.insert(text);
}

// An object's kind as the engine names it, in words of the language.
QString kind(const QString& type, int idioma)
{
    static const QHash<QString, std::pair<const char*, const char*>> words = {
        {QStringLiteral("table"), {"tabla", "taula"}},
        {QStringLiteral("index"), {"índice", "índex"}},
        {QStringLiteral("view"), {"vista", "vista"}},
        {QStringLiteral("trigger"), {"disparador", "disparador"}},
    };
    const auto w = words.constFind(type.toLower());
    return w == words.cend() ? type : QString::fromUtf8(idioma == 1 ? w->second : w->first);
}

[[noreturn]] void notThisVersion(const QString& name, const QString& type)
{
    throw DbError(QStringLiteral("[%1] (%2) no es de esta versión").arg(name, kind(type, 0)),
                  QStringLiteral("[%1] (%2) no és d'aquesta versió").arg(name, kind(type, 1)));
}

// The columns of a known table as the engine reads them, compared with the
// program's: one computed, hidden or typed otherwise than its text says
// would never pass here, however the text was written.
bool sameColumns(const Database& db, const QString& table, const QString& schema, const ExpectedSchema::Object& want)
{
    int found = 0;
    for (Cursor c = db.cursor(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk, hidden "
                                             "FROM pragma_table_xinfo(?, ?)"),
                              {table, schema});
         c.next();) {
        const auto column = want.columns.constFind(c.text(0).toLower());
        if (column == want.columns.cend()
            || *column != columnDescription(c.text(1), c.integer(2), c.text(3), c.integer(4), c.integer(5)))
            return false;
        ++found;
    }
    if (found == want.columns.size())
        return true;
    // Only the columns earlier releases lacked may be missing.
    int lacking = 0;
    for (auto column = want.columns.cbegin(); column != want.columns.cend(); ++column) {
        const QString head = QLatin1Char('"') + column.key() + QLatin1Char('"');
        for (const QString& item : want.mayLack)
            if (item == head || item.startsWith(head + QLatin1Char(' '))) {
                ++lacking;
                break;
            }
    }
    return found + lacking >= want.columns.size();
}

// An index another build added that acts on nothing but the speed of a
// search: not unique, without an expression or a condition, over columns
// of a table this version knows, each by its name alone.
bool plainIndexOnKnownColumns(const QString& table, const QString& sql, const ExpectedSchema& expected)
{
    const auto known = expected.objects.constFind(table.toLower());
    if (known == expected.objects.cend() || known->type != QLatin1String("table") || known->columns.isEmpty())
        return false;
    const std::optional<QStringList> read = sqlTokens(sql);
    if (!read)
        return false;
    const QStringList& t = *read;
    const auto name = [](const QString& token) {
        if (token.startsWith(u'"'))
            return token.mid(1, token.size() - 2);
        return token.isEmpty() || !(token.at(0).isLetter() || token.at(0) == u'_') ? QString() : token;
    };
    qsizetype k = 0;
    const auto take = [&](const char* word) {
        if (k < t.size() && t.at(k) == QLatin1String(word)) {
            ++k;
            return true;
        }
        return false;
    };
    if (!take("create") || !take("index"))
        return false;
    if (take("if") && !(take("not") && take("exists")))
        return false;
    if (k >= t.size() || name(t.at(k)).isEmpty())
        return false;
    ++k;
    if (!take("on") || k >= t.size() || name(t.at(k)) != table.toLower())
        return false;
    ++k;
    if (!take("("))
        return false;
    for (;;) {
        if (k >= t.size() || !known->columns.contains(name(t.at(k))))
            return false;
        ++k;
        if (!take("asc"))
            take("desc");
        if (take(")"))
            return k == t.size();
        if (!take(","))
            return false;
    }
}

void checkSchema(const Database& db, const QList<SchemaRow>& rows, const ExpectedSchema& expected, Accepted* accepted,
                 const QString& schema)
{
    QStringList tables;
    // Tables not found to be this version's, whose columns may be computed.
    QStringList unknownTables;
    for (const SchemaRow& r : rows) {
        const QString& type = r.type;
        const QString& name = r.name;
        const QString& rawSql = r.sql;
        const QString sql = rawSql.simplified();
        // An index's expressions, conditions, collations and uniqueness act
        // on every write to its table (and on a compaction): only the
        // program's own are taken, those the engine makes for a table's
        // constraints among them, and a plain one another build added. One
        // an earlier release lacked may be missing: it only speeds reading.
        if (type == QLatin1String("index")) {
            const auto own = expected.indexes.constFind(name.toLower());
            if (own != expected.indexes.cend() && *own == indexForm(r.table, rawSql))
                continue;
            // A constraint's index of a table that only holds data.
            if (rawSql.isEmpty() && name.startsWith(QLatin1String("sqlite_autoindex_"), Qt::CaseInsensitive)
                && !expected.objects.contains(r.table.toLower()))
                continue;
            // Under a name of its own: the program's are only as it writes them.
            if (own == expected.indexes.cend() && plainIndexOnKnownColumns(r.table, rawSql, expected))
                continue;
            notThisVersion(name, type);
        }
        // The engine's own tables, only as the engine makes them: any other
        // object under its reserved names was written behind its back.
        if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) {
            const auto own = engineTables().constFind(name.toLower());
            if (type != QLatin1String("table") || own == engineTables().cend()
                || canonicalTable(rawSql).items != canonicalTable(*own).items
                || canonicalTable(rawSql).tail != canonicalTable(*own).tail)
                throw DbError(QStringLiteral("[%1] (%2) no es del motor de datos").arg(name, kind(type, 0)),
                              QStringLiteral("[%1] (%2) no és del motor de dades").arg(name, kind(type, 1)));
            continue;
        }
        const auto known = expected.objects.constFind(name.toLower());
        if (known != expected.objects.cend() && known->type != type)
            throw DbError(QStringLiteral("[%1] es de tipo %2, no %3").arg(name, kind(type, 0), kind(known->type, 0)),
                          QStringLiteral("[%1] és de tipus %2, no %3").arg(name, kind(type, 1), kind(known->type, 1)));
        if (type == QLatin1String("table")) {
            if (sql.startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive))
                throw DbError(QStringLiteral("[%1] es una tabla virtual").arg(name),
                              QStringLiteral("[%1] és una taula virtual").arg(name));
            if (known != expected.objects.cend() && !known->items.isEmpty()) {
                const QString table = accepted ? known.key() + QChar(0) + rawSql : QString();
                if (!accepted || !wasAccepted(accepted->tables, table)) {
                    if (!sameTable(canonicalTable(rawSql), *known) || !sameColumns(db, name, schema, *known))
                        throw DbError(QStringLiteral("la tabla [%1] no es de esta versión").arg(name),
                                      QStringLiteral("la taula [%1] no és d'aquesta versió").arg(name));
                    if (accepted)
                        remember(accepted->tables, table);
                }
            } else {
                unknownTables << name;
            }
            tables << name;
            continue;
        }
        if (known == expected.objects.cend() || (known->sql != sql && !known->earlierSql.contains(sql)))
            notThisVersion(name, type);
    }
    for (const QString& t : expected.required)
        if (!tables.contains(t, Qt::CaseInsensitive))
            throw DbError(QStringLiteral("falta la tabla [%1]").arg(t), QStringLiteral("falta la taula [%1]").arg(t));
    // A computed column runs its expression on every read. A table found to
    // be this version's has none: a peer's file is asked nothing more.
    for (const QString& table : std::as_const(unknownTables)) {
        const QVariant computed = db.scalar(
            QStringLiteral("SELECT name FROM pragma_table_xinfo(?, ?) WHERE hidden IN (2, 3) LIMIT 1"), {table, schema});
        if (!computed.isNull())
            throw DbError(QStringLiteral("[%1].[%2] es una columna calculada").arg(table, computed.toString()),
                          QStringLiteral("[%1].[%2] és una columna calculada").arg(table, computed.toString()));
    }
    // A foreign key acts on writes to the table it names: one of a table the
    // program does not know would change or refuse the program's own writes
    // (a delete cascading into it, a restriction). Asked of the program's
    // databases only, which a station writes; a transfer file is only read.
    if (!accepted)
        return;
    for (const QString& table : std::as_const(unknownTables)) {
        for (Cursor c = db.cursor(QStringLiteral("SELECT [table] FROM pragma_foreign_key_list(?, ?)"), {table, schema});
             c.next();)
            if (!unknownTables.contains(c.text(0), Qt::CaseInsensitive))
                throw DbError(QStringLiteral("[%1] has a foreign key to [%2]").arg(table, c.text(0)));
    }
}

}  // namespace

namespace {

QList<SchemaRow> schemaRows(const Database& db, const QString& schema)
{
    QList<SchemaRow> rows;
    for (Cursor c = db.cursor(QStringLiteral("SELECT type, name, sql, tbl_name FROM %1.sqlite_master").arg(bracket(schema)));
         c.next();)
        rows << SchemaRow{c.text(0), c.text(1), c.text(2), c.text(3)};
    return rows;
}

// A schema the engine would not read (an expression it does not run from
// a file from outside) checked as its rows stand: with the schema taken as
// writable the engine reads past what it refuses. Only its rows and its
// tables' columns are read.
void checkAsItStands(const Database& db, const ExpectedSchema& expected, const QString& schema)
{
    const QVariant handle = db.qt().driver()->handle();
    sqlite3* h = handle.isValid() ? *static_cast<sqlite3* const*>(handle.constData()) : nullptr;
    if (!h)
        return;
    int defensive = 0;
    sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
    sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
    sqlite3_exec(h, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
    const auto restore = [&] {
        sqlite3_exec(h, "PRAGMA writable_schema=RESET", nullptr, nullptr, nullptr);
        sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, defensive, nullptr);
    };
    try {
        checkSchema(db, schemaRows(db, schema), expected, nullptr, schema);
    } catch (const DbError& e) {
        restore();
        // Only a refusal of the check itself names more than the engine's.
        if (e.code() == 0)
            throw;
        return;
    }
    restore();
}

// A value longer than the connection reads of a file from outside, looked
// for in every table when the file is taken: it is refused now, by its
// name, rather than by whichever read meets the value later. Only lengths
// are compared; the engine refuses to load a text past the bound itself.
void checkValueLengths(const Database& db, const QList<SchemaRow>& rows, const QString& schema)
{
    const QVariant handle = db.qt().driver()->handle();
    sqlite3* h = handle.isValid() ? *static_cast<sqlite3* const*>(handle.constData()) : nullptr;
    if (!h)
        return;
    const int bound = sqlite3_limit(h, SQLITE_LIMIT_LENGTH, -1);
    const auto quoted = [](QString name) { return '"' + name.replace('"', QStringLiteral("\"\"")) + '"'; };
    for (const SchemaRow& r : rows) {
        if (r.type != QLatin1String("table") || r.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            continue;
        QStringList longer;
        for (Cursor c = db.cursor(QStringLiteral("SELECT name FROM pragma_table_info(?, ?)"), {r.name, schema}); c.next();)
            longer << QStringLiteral("length(%1) > ?1").arg(quoted(c.text(0)));
        if (longer.isEmpty())
            continue;
        bool found = false;
        try {
            found = db.scalar(QStringLiteral("SELECT 1 FROM %1.%2 WHERE %3 LIMIT 1")
                                  .arg(quoted(schema), quoted(r.name), longer.join(QStringLiteral(" OR "))),
                              {bound})
                        .isValid();
        } catch (const DbError& e) {
            if ((e.code() & 0xff) != SQLITE_TOOBIG)
                throw;
            found = true;
        }
        if (found)
            throw valueTooLong(r.name, bound);
    }
}

}  // namespace

DbError valueTooLong(const QString& table, int bound)
{
    return DbError(QStringLiteral("la tabla [%1] tiene un dato de más de %2 bytes, más de lo que se lee").arg(table).arg(bound),
                   QStringLiteral("la taula [%1] té una dada de més de %2 bytes, més del que es llegeix").arg(table).arg(bound));
}

void checkOutsideFile(const Database& db, const ExpectedSchema& expected, bool checkPages, const QString& schema,
                      bool checkValues)
{
    QList<SchemaRow> rows;
    try {
        rows = schemaRows(db, schema);
    } catch (const DbError& e) {
        if ((e.code() & 0xff) != SQLITE_CORRUPT)
            throw;
        // What the engine would not read is named, when it is not this version's.
        checkAsItStands(db, expected, schema);
        throw;
    }
    Accepted* accepted = acceptedFor(expected);
    const QString text = accepted ? schemaText(rows) : QString();
    if (!accepted || !wasAccepted(accepted->schemas, text)) {
        checkSchema(db, rows, expected, accepted, schema);
        if (accepted)
            remember(accepted->schemas, text);
    }
    if (checkPages) {
        // The pages only: the check would otherwise run the CHECK expression
        // of every row of a table the file added, an expression of the file.
        db.exec(QStringLiteral("PRAGMA ignore_check_constraints=ON"));
        QString verdict;
        try {
            verdict = db.scalar(QStringLiteral("PRAGMA %1.quick_check(1)").arg(bracket(schema))).toString();
        } catch (...) {
            db.exec(QStringLiteral("PRAGMA ignore_check_constraints=OFF"));
            throw;
        }
        db.exec(QStringLiteral("PRAGMA ignore_check_constraints=OFF"));
        if (verdict != QLatin1String("ok"))
            throw DbError(QStringLiteral("tiene páginas dañadas"), QStringLiteral("té pàgines malmeses"));
        if (checkValues)
            checkValueLengths(db, rows, schema);
    }
}

QStringList ownViewsOf(const Database& db, const ExpectedSchema& expected)
{
    QStringList views;
    for (Cursor c = db.cursor(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'view'")); c.next();) {
        const QString name = c.text(0), sql = c.text(1).simplified();
        const auto known = expected.objects.constFind(name.toLower());
        QString text;
        if (known != expected.objects.cend() && known->type == QLatin1String("view")) {
            const qsizetype earlier = known->earlierSql.indexOf(sql);
            text = known->sql == sql ? known->text : earlier >= 0 ? known->earlierText.at(earlier) : QString();
        }
        if (text.isEmpty())
            throw DbError(QStringLiteral("the view [%1] is not this version's").arg(name));
        views << text;
    }
    return views;
}

bool ExpectedSchema::hasTriggers() const
{
    for (const Object& o : objects)
        if (o.type == QLatin1String("trigger"))
            return true;
    return false;
}

bool ExpectedSchema::hasViews() const
{
    for (const Object& o : objects)
        if (o.type == QLatin1String("view"))
            return true;
    return false;
}

QString pendingJournalOf(const QString& path)
{
    for (const char* suffix : {"-wal", "-journal"}) {
        const QFileInfo journal(path + QLatin1String(suffix));
        if (journal.isFile() && journal.size() > 0)
            return journal.filePath();
    }
    return {};
}

void copySettled(const QString& path, const QString& copy)
{
    const QString journal = pendingJournalOf(path);
    const auto refuse = [&](const char* es, const char* ca) {
        QFile::remove(copy + QStringLiteral("-wal"));
        QFile::remove(copy + QStringLiteral("-journal"));
        QFile::remove(copy + QStringLiteral("-shm"));
        QFile::remove(copy);
        const QString file = QFileInfo(path).fileName();
        throw DbError(file + QStringLiteral(": ") + QString::fromUtf8(es),
                      file + QStringLiteral(": ") + QString::fromUtf8(ca));
    };
    if (!QFile::copy(path, copy) ||
        (!journal.isEmpty() && !QFile::copy(journal, copy + journal.mid(path.size()))))
        refuse("no se puede copiar", "no es pot copiar");
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(copy);
    const bool opened =
        sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK;
    bool settled = false;
    if (opened) {
        int was = 0;
        // Only the engine's own recovery runs: none of the file's code.
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, &was);
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &was);
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, &was);
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &was);
        char* message = nullptr;
        // Reading the schema rolls a hot journal back; the checkpoint folds a log in.
        if (sqlite3_exec(db,
                         "SELECT count(*) FROM sqlite_master; PRAGMA wal_checkpoint(TRUNCATE); "
                         "PRAGMA journal_mode=DELETE",
                         nullptr, nullptr, &message) == SQLITE_OK)
            settled = true;
        sqlite3_free(message);
    }
    sqlite3_close_v2(db);
    if (!opened)
        refuse("no se puede abrir", "no es pot obrir");
    if (!settled)
        refuse("está dañado o no es una base de datos", "està malmès o no és una base de dades");
    QFile::remove(copy + QStringLiteral("-shm"));
}

QString fileStamp(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // Written at once: an import asks it again for every contest it takes.
    char stamp[160];
    std::snprintf(stamp, sizeof stamp, "%llu:%llu:%lld:%lld.%ld:%lld.%ld", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_size),
                  static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec,
                  static_cast<long long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec);
    return QString::fromLatin1(stamp);
}

namespace {

// The tokens of a statement with names in lower case: quoted names keep
// their quotes (one kind for all), so "NUM CONTEST" never reads as two bare
// words. Nothing when a quote is never closed.
std::optional<QStringList> sqlTokens(const QString& sql)
{
    QStringList tokens;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            const qsizetype nl = sql.indexOf(u'\n', i);
            i = nl < 0 ? n : nl + 1;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'[' || c == u'"' || c == u'`' || c == u'\'') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            // Taken a stretch at a time: a peer's file is checked at every
            // opening, and a schema is mostly quoted names.
            QString word;
            qsizetype from = i + 1;
            qsizetype j = from;
            for (;; ++j) {
                if (j >= n)
                    return {};
                if (sql.at(j) == close) {
                    if (close != u']' && j + 1 < n && sql.at(j + 1) == close) {
                        word += QStringView(sql).mid(from, j + 1 - from);  // one of the two
                        ++j;
                        from = j + 1;
                        continue;
                    }
                    break;
                }
            }
            word += QStringView(sql).mid(from, j - from);
            tokens << (c == u'\'' ? QLatin1Char('\'') + word + QLatin1Char('\'')
                                   : QLatin1Char('"') + word.toLower() + QLatin1Char('"'));
            i = j + 1;
        } else if (c.isLetterOrNumber() || c == u'_' || c == u'$') {
            qsizetype j = i;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == u'_' || sql.at(j) == u'$'))
                ++j;
            tokens << sql.mid(i, j - i).toLower();
            i = j;
        } else {
            tokens << QString(c);
            ++i;
        }
    }
    return tokens;
}

}  // namespace

TableDefinition canonicalTable(const QString& sql)
{
    const std::optional<QStringList> read = sqlTokens(sql);
    if (!read)
        return {};
    const QStringList& tokens = *read;
    TableDefinition t;
    int depth = 0;
    QStringList current;
    bool open = false;
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const QString& tok = tokens.at(k);
        if (!open) {
            if (tok == QLatin1String("(")) {
                open = true;
                depth = 1;
            }
            continue;
        }
        if (tok == QLatin1String("(")) {
            ++depth;
        } else if (tok == QLatin1String(")")) {
            if (--depth == 0) {
                t.items << current.join(u' ');
                t.tail = tokens.mid(k + 1).join(u' ');
                return t;
            }
        } else if (tok == QLatin1String(",") && depth == 1) {
            t.items << current.join(u' ');
            current.clear();
            continue;
        }
        current << tok;
    }
    return {};
}

}  // namespace kx
