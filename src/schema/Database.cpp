#include "schema/Database.h"

#include "schema/ProgramFolder.h"
#include "schema/Recordset.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include <sqlite3.h>

namespace kx {

DbError::DbError(const QString& message) : std::runtime_error(message.toStdString()) {}

struct TableInfo {
    QString name;
    bool view = false;
    QStringList fields;
    QStringList primaryKey;
    bool integerKey = false;  // one INTEGER key column: the rowid itself

    QString keyField() const { return integerKey ? primaryKey.first() : QStringLiteral("rowid"); }
};

struct Connection {
    QString name;
    QString path;
    int depth = 0;
    QHash<QString, TableInfo> tables;  // by lower-case name
    bool tablesLoaded = false;

    ~Connection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(name, false); }
};

namespace {

QHash<QString, std::weak_ptr<Connection>>& registry()
{
    static QHash<QString, std::weak_ptr<Connection>> r;
    return r;
}

QString keyOfPath(const QString& path)
{
    const QFileInfo fi(path);
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? fi.absoluteFilePath() : canonical;
}

[[noreturn]] void fail(const QString& what, const QSqlError& e, const QString& sql = {})
{
    QString text = what + ": " + e.text();
    if (!sql.isEmpty())
        text += "\n" + sql;
    throw DbError(text);
}

bool changesSchema(const QString& sql)
{
    const QString s = sql.trimmed().left(8).toUpper();
    return s.startsWith("CREATE") || s.startsWith("ALTER") || s.startsWith("DROP");
}

QSqlQuery run(const Connection& c, const QString& sql, const QVariantList& params)
{
    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        fail(QStringLiteral("Cannot prepare statement"), q.lastError(), sql);
    for (const QVariant& p : params)
        q.addBindValue(toDb(p));
    if (!q.exec())
        fail(QStringLiteral("Statement failed"), q.lastError(), sql);
    return q;
}

void loadTables(Connection& c)
{
    if (c.tablesLoaded)
        return;
    c.tables.clear();
    QList<QPair<QString, bool>> names;
    {
        QSqlQuery q(c.db());
        q.exec(QStringLiteral(
            "SELECT name, type FROM sqlite_master WHERE type IN ('table','view') AND name NOT LIKE 'sqlite!_%' ESCAPE '!'"));
        while (q.next())
            names << qMakePair(q.value(0).toString(), q.value(1).toString() == QLatin1String("view"));
    }
    for (const auto& [name, view] : names) {
        TableInfo t;
        t.name = name;
        t.view = view;
        QSqlQuery q(c.db());
        q.exec("PRAGMA table_info(" + bracket(t.name) + ")");
        QList<QPair<int, QString>> pk;
        QString firstKeyType;
        while (q.next()) {
            t.fields << q.value(1).toString();
            if (q.value(5).toInt() > 0)
                pk << qMakePair(q.value(5).toInt(), q.value(1).toString());
            if (q.value(5).toInt() == 1)
                firstKeyType = q.value(2).toString();
        }
        std::sort(pk.begin(), pk.end());
        for (const auto& p : pk)
            t.primaryKey << p.second;
        t.integerKey = !t.view && pk.size() == 1 && firstKeyType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        c.tables.insert(t.name.toLower(), t);
    }
    c.tablesLoaded = true;
}

const TableInfo* info(Connection& c, const QString& name)
{
    loadTables(c);
    auto it = c.tables.constFind(name.toLower());
    return it == c.tables.constEnd() ? nullptr : &it.value();
}

}  // namespace

QVariant toDb(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().isValid() ? QVariant(v.toDate().toString(QStringLiteral("yyyy-MM-dd"))) : QVariant();
    case QMetaType::QTime:
        return v.toTime().isValid() ? QVariant(v.toTime().toString(QStringLiteral("HH:mm:ss"))) : QVariant();
    case QMetaType::QDateTime:
        return v.toDateTime().isValid() ? QVariant(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                        : QVariant();
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        return v;
    }
}

QDate dateFromDb(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

QTime timeFromDb(const QVariant& v)
{
    if (v.typeId() == QMetaType::QTime)
        return v.toTime();
    return QTime::fromString(v.toString().right(8), QStringLiteral("HH:mm:ss"));
}

QString bracket(const QString& name)
{
    return '[' + name + ']';
}

Database Database::connect(const QString& path, bool mustExist)
{
    const QString key = keyOfPath(path);
    if (auto existing = registry().value(key).lock())
        return Database(existing);

    const QFileInfo fi(path);
    if (mustExist) {
        if (!fi.exists())
            throw DbError(QStringLiteral("Database file not found: %1").arg(fi.absoluteFilePath()));
        if (!fi.isFile() || !fi.isReadable())
            throw DbError(QStringLiteral("Database file cannot be read: %1").arg(fi.absoluteFilePath()));
    }

    static int counter = 0;
    auto c = std::make_shared<Connection>();
    c->name = QStringLiteral("kx-db-%1").arg(++counter);
    c->path = fi.absoluteFilePath();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c->name);
        db.setDatabaseName(c->path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            fail(QStringLiteral("Cannot open database %1").arg(c->path), db.lastError());
    }
    // Reading the schema is what tells a database from any other file.
    QSqlQuery probe(c->db());
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        fail(QStringLiteral("Not a database: %1").arg(c->path), probe.lastError());
    probe.finish();
    for (const char* pragma : {"PRAGMA journal_mode=DELETE", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON"}) {
        QSqlQuery q(c->db());
        if (!q.exec(QString::fromLatin1(pragma)))
            fail(QStringLiteral("Cannot set up database %1").arg(c->path), q.lastError());
    }
    registry().insert(keyOfPath(c->path), c);
    return Database(c);
}

Database Database::open(const QString& name)
{
    return connect(ProgramFolder::file(name), true);
}

Database Database::openFile(const QString& path)
{
    return connect(path, true);
}

Database Database::openReadOnly(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.isFile() || !fi.isReadable())
        throw DbError(QStringLiteral("Database file cannot be read: %1").arg(fi.absoluteFilePath()));
    static int counter = 0;
    auto c = std::make_shared<Connection>();
    c->name = QStringLiteral("kx-ro-%1").arg(++counter);
    c->path = fi.absoluteFilePath();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c->name);
        db.setDatabaseName(c->path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            fail(QStringLiteral("Cannot open database %1").arg(c->path), db.lastError());
    }
    QSqlQuery probe(c->db());
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        fail(QStringLiteral("Not a database: %1").arg(c->path), probe.lastError());
    return Database(c);
}

Database Database::create(const QString& path)
{
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("Database file already exists: %1").arg(path));
    return connect(path, false);
}

void Database::closeFile(const QString& path)
{
    registry().remove(keyOfPath(path));
}

void Database::closeAll()
{
    registry().clear();
}

QString Database::path() const
{
    return c_ ? c_->path : QString();
}

QSqlDatabase Database::qt() const
{
    return c_->db();
}

int Database::exec(const QString& sql, const QVariantList& params) const
{
    QSqlQuery q = run(*c_, sql, params);
    const int n = q.numRowsAffected();
    if (changesSchema(sql))
        c_->tablesLoaded = false;
    return n;
}

QList<QSqlRecord> Database::select(const QString& sql, const QVariantList& params) const
{
    QSqlQuery q = run(*c_, sql, params);
    QList<QSqlRecord> rows;
    while (q.next())
        rows << q.record();
    q.finish();
    return rows;
}

QVariant Database::scalar(const QString& sql, const QVariantList& params) const
{
    QSqlQuery q = run(*c_, sql, params);
    QVariant v = q.next() ? q.value(0) : QVariant();
    q.finish();
    return v;
}

qint64 Database::lastInsertId() const
{
    return scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
}

void Database::execScript(const QString& script) const
{
    const QVariant handle = c_->db().driver()->handle();
    sqlite3* h = handle.isValid() ? *static_cast<sqlite3* const*>(handle.constData()) : nullptr;
    if (!h)
        throw DbError(QStringLiteral("No database handle for %1").arg(c_->path));
    char* err = nullptr;
    const QByteArray utf8 = script.toUtf8();
    if (sqlite3_exec(h, utf8.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString text = QString::fromUtf8(err ? err : "unknown error");
        sqlite3_free(err);
        c_->tablesLoaded = false;
        throw DbError(QStringLiteral("Script failed on %1: %2").arg(c_->path, text));
    }
    c_->tablesLoaded = false;
}

namespace {

// Another station may hold the file longer than one busy timeout. Starting
// or committing a transaction is safe to try again: nothing of it is lost.
constexpr int kBusyAttempts = 4;

bool isBusy(const DbError& e)
{
    return e.message().contains(QLatin1String("database is locked"), Qt::CaseInsensitive);
}

template <class F>
void retryWhileBusy(F&& step)
{
    for (int attempt = 1;; ++attempt) {
        try {
            step();
            return;
        } catch (const DbError& e) {
            if (attempt >= kBusyAttempts || !isBusy(e))
                throw;
        }
    }
}

}  // namespace

void Database::begin() const
{
    if (c_->depth == 0)
        retryWhileBusy([&] { exec(QStringLiteral("BEGIN IMMEDIATE")); });
    else
        exec(QStringLiteral("SAVEPOINT kx%1").arg(c_->depth));
    ++c_->depth;
}

void Database::commit() const
{
    if (c_->depth <= 0)
        throw DbError(QStringLiteral("Commit without a transaction"));
    --c_->depth;
    if (c_->depth == 0) {
        try {
            retryWhileBusy([&] { exec(QStringLiteral("COMMIT")); });
        } catch (...) {
            // Still open after the last try: give the caller a clean state to
            // report, rather than a transaction left holding the file.
            try {
                exec(QStringLiteral("ROLLBACK"));
            } catch (const DbError&) {
            }
            c_->tablesLoaded = false;
            throw;
        }
    }
    else
        exec(QStringLiteral("RELEASE kx%1").arg(c_->depth));
}

void Database::rollback() const
{
    if (c_->depth <= 0)
        return;
    --c_->depth;
    if (c_->depth == 0) {
        exec(QStringLiteral("ROLLBACK"));
    } else {
        exec(QStringLiteral("ROLLBACK TO kx%1").arg(c_->depth));
        exec(QStringLiteral("RELEASE kx%1").arg(c_->depth));
    }
    c_->tablesLoaded = false;
}

void Database::vacuum() const
{
    retryWhileBusy([&] { exec(QStringLiteral("VACUUM")); });
    c_->tablesLoaded = false;
}

bool Database::hasTable(const QString& name) const
{
    return info(*c_, name) != nullptr;
}

bool Database::isView(const QString& name) const
{
    const TableInfo* t = info(*c_, name);
    return t && t->view;
}

QStringList Database::tables() const
{
    loadTables(*c_);
    QStringList names;
    for (const TableInfo& t : std::as_const(c_->tables))
        names << t.name;
    names.sort(Qt::CaseInsensitive);
    return names;
}

QStringList Database::fields(const QString& table) const
{
    const TableInfo* t = info(*c_, table);
    if (!t)
        throw DbError(QStringLiteral("No table %1 in %2").arg(table, c_->path));
    return t->fields;
}

QStringList Database::primaryKey(const QString& table) const
{
    const TableInfo* t = info(*c_, table);
    if (!t)
        throw DbError(QStringLiteral("No table %1 in %2").arg(table, c_->path));
    return t->primaryKey;
}

QStringList Database::indexFields(const QString& table, const QString& index) const
{
    const TableInfo* t = info(*c_, table);
    if (!t)
        throw DbError(QStringLiteral("No table %1 in %2").arg(table, c_->path));
    if (index.compare(QLatin1String("PrimaryKey"), Qt::CaseInsensitive) == 0 && !t->primaryKey.isEmpty())
        return t->primaryKey;
    const QVariant found = scalar(
        "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? COLLATE NOCASE "
        "AND (name = ? COLLATE NOCASE OR name = ? COLLATE NOCASE) ORDER BY length(name) DESC",
        {t->name, t->name + '.' + index, index});
    if (found.isNull())
        throw DbError(QStringLiteral("No index %1 on table %2").arg(index, t->name));
    QStringList cols;
    for (const QSqlRecord& r : select("PRAGMA index_info(" + bracket(found.toString()) + ")"))
        cols << r.value(QStringLiteral("name")).toString();
    return cols;
}

Recordset Database::table(const QString& name) const
{
    const TableInfo* t = info(*c_, name);
    if (!t)
        throw DbError(QStringLiteral("No table %1 in %2").arg(name, c_->path));
    Recordset rs;
    rs.db_ = *this;
    rs.base_ = t->name;
    rs.tableMode_ = true;
    rs.editable_ = !t->view;
    rs.keyField_ = t->keyField();
    rs.index_ = QStringLiteral("PrimaryKey");
    return rs;
}

namespace {
// Views that write through to one table, and the key that finds its row.
struct WriteThrough {
    const char* view;
    const char* table;
    const char* key;
};
constexpr WriteThrough kWriteThrough[] = {{"LLIBRE", "QSO", "ID"}};
}  // namespace

Recordset Database::query(const QString& sql, const QVariantList& params) const
{
    Recordset rs;
    rs.db_ = *this;
    rs.params_ = params;
    rs.sql_ = sql;
    // Only "SELECT * FROM <one table or view> ..." is editable, as with a
    // recordset over a single source.
    static const QRegularExpression single(
        QStringLiteral(R"(^\s*SELECT\s+\*\s+FROM\s+(?:\[([^\]]+)\]|([A-Za-z_][A-Za-z0-9_]*))\s*(?:WHERE\b|ORDER\b|;|$))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = single.match(sql);
    if (m.hasMatch()) {
        const QString source = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        if (const TableInfo* t = info(*c_, source)) {
            if (!t->view) {
                rs.base_ = t->name;
                rs.editable_ = true;
                rs.keyField_ = t->keyField();
                if (rs.keyField_ == QLatin1String("rowid"))
                    rs.sql_ = sql.mid(0, m.capturedStart(0)) + "SELECT rowid AS __kx_rowid, "
                        + sql.mid(sql.indexOf('*', m.capturedStart(0)));
            } else {
                for (const WriteThrough& w : kWriteThrough) {
                    if (t->name.compare(QLatin1String(w.view), Qt::CaseInsensitive) == 0) {
                        rs.base_ = QString::fromLatin1(w.table);
                        rs.keyField_ = QString::fromLatin1(w.key);
                        rs.readSource_ = t->name;
                        rs.editable_ = true;
                    }
                }
            }
        }
    }
    rs.rows_ = select(rs.sql_, params);
    rs.loaded_ = true;
    return rs;
}

}  // namespace kx
