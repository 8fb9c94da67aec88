#include "schema/OutsideFiles.h"

#include "schema/Database.h"

#include <QFile>
#include <QSet>
#include <QSqlRecord>

#include <sqlite3.h>

#include <memory>

namespace kx {

namespace {

QString scriptOf(DatabaseKind kind)
{
    const QString name = Schema::fileName(kind).section(QLatin1Char('.'), 0, 0).toLower();
    QFile f(QStringLiteral(":/kx/sql/%1.sql").arg(name));
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Missing built-in schema %1").arg(f.fileName()));
    return QString::fromUtf8(f.readAll());
}

// The objects a schema script makes, read back from a database in memory
// that nothing else sees.
ExpectedSchema fromScript(const QString& script, const QStringList& mayLack)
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
    sqlite3_prepare_v2(raw,
                       "SELECT type, name, sql FROM sqlite_master WHERE type IN ('table', 'view', 'trigger') "
                       "AND name NOT LIKE 'sqlite!_%' ESCAPE '!'",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto text = [st](int i) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); };
        const QString type = text(0), name = text(1);
        expected.objects.insert(name.toLower(), {type, text(2).simplified()});
        if (type == QLatin1String("table") && !mayLack.contains(name, Qt::CaseInsensitive))
            expected.required << name;
    }
    sqlite3_finalize(st);
    return expected;
}

}  // namespace

const ExpectedSchema& ExpectedSchema::of(DatabaseKind kind)
{
    // The address book came with 2.12; stations from 2.7 on share a folder.
    static const ExpectedSchema contest = fromScript(scriptOf(DatabaseKind::Contest), {QStringLiteral("Indicatius")});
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
        expected.objects.insert(t.toLower(), {QStringLiteral("table"), {}});
    expected.required = required;
    return expected;
}

void checkOutsideFile(const Database& db, const ExpectedSchema& expected, bool checkPages)
{
    QStringList tables;
    for (const QSqlRecord& r : db.select(QStringLiteral("SELECT type, name, sql FROM sqlite_master"))) {
        const QString type = r.value(0).toString();
        const QString name = r.value(1).toString();
        const QString sql = r.value(2).toString().simplified();
        // The engine's own tables, and indexes, which run nothing on reading.
        if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) || type == QLatin1String("index"))
            continue;
        const auto known = expected.objects.constFind(name.toLower());
        if (known != expected.objects.cend() && known->type != type)
            throw DbError(QStringLiteral("[%1] is a %2, not a %3").arg(name, type, known->type));
        if (type == QLatin1String("table")) {
            if (sql.startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive))
                throw DbError(QStringLiteral("[%1] is a virtual table").arg(name));
            tables << name;
            continue;
        }
        if (known == expected.objects.cend())
            throw DbError(QStringLiteral("unknown %1 [%2]").arg(type, name));
        if (known->sql != sql)
            throw DbError(QStringLiteral("the %1 [%2] is not this version's").arg(type, name));
    }
    for (const QString& t : expected.required)
        if (!tables.contains(t, Qt::CaseInsensitive))
            throw DbError(QStringLiteral("no table [%1]").arg(t));
    // A computed column runs its expression on every read.
    for (const QString& t : std::as_const(tables)) {
        const QVariant computed =
            db.scalar(QStringLiteral("SELECT name FROM pragma_table_xinfo(?) WHERE hidden IN (2, 3)"), {t});
        if (computed.isValid())
            throw DbError(QStringLiteral("[%1].[%2] is a computed column").arg(t, computed.toString()));
    }
    if (checkPages) {
        const QString verdict = db.scalar(QStringLiteral("PRAGMA quick_check(1)")).toString();
        if (verdict != QLatin1String("ok"))
            throw DbError(QStringLiteral("damaged pages (%1)").arg(verdict));
    }
}

}  // namespace kx
