/*
 * Watches a connection through SQLite's trace hook. The constructor registers seen with this
 * object as its context, each event then updates the counts and texts, and the destructor takes
 * the hook off, so the connection must stay open for as long as the log lives. Afterwards plans
 * asks the engine how it would run the recorded texts.
 */
#include "support/StatementLog.h"

#include <QSqlDriver>
#include <QVariant>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace kx::test {

namespace {

sqlite3* engineOf(const Database& db)
{
    // With Qt's SQLite driver the variant holds a sqlite3*, so its data is the address of that
    // pointer and needs one more dereference.
    const QVariant handle = db.qt().driver()->handle();
    return *static_cast<sqlite3* const*>(handle.constData());
}

}  // namespace

StatementLog::StatementLog(const Database& db) : handle_(engineOf(db))
{
    // SQLite keeps one trace callback per connection, so a second log on the same connection would
    // replace this one.
    sqlite3_trace_v2(handle_, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW | SQLITE_TRACE_PROFILE, &StatementLog::seen, this);
}

StatementLog::~StatementLog()
{
    sqlite3_trace_v2(handle_, 0, nullptr, nullptr);
}

int StatementLog::seen(unsigned what, void* self, void* statement, void*)
{
    auto* log = static_cast<StatementLog*>(self);
    auto* st = static_cast<sqlite3_stmt*>(statement);
    if (what == SQLITE_TRACE_ROW) {
        ++log->rows_;
    } else if (what == SQLITE_TRACE_PROFILE) {
        // The final 1 zeroes the counter as it is read, so the next run adds only its own steps.
        log->steps_ += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
    } else {
        // A statement kept for reuse counts from its start here.
        sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
        // This text keeps its "?" marks, so runs with different values are one entry in
        // distinct().
        log->started_ << QString::fromUtf8(sqlite3_sql(st));
    }
    return 0;
}

QStringList StatementLog::distinct() const
{
    QStringList once;
    for (const QString& sql : started_)
        if (!once.contains(sql))
            once << sql;
    return once;
}

QList<std::pair<QString, QStringList>> StatementLog::plans() const
{
    QList<std::pair<QString, QStringList>> out;
    for (const QString& sql : distinct()) {
        const QString verb = sql.trimmed().section(u' ', 0, 0).toUpper();
        if (verb != QLatin1String("SELECT") && verb != QLatin1String("UPDATE") && verb != QLatin1String("DELETE"))
            continue;
        sqlite3_stmt* st = nullptr;
        const QByteArray text = ("EXPLAIN QUERY PLAN " + sql).toUtf8();
        // Parameters stay unbound: only the plan is asked for, and the statement itself does not
        // run.
        if (sqlite3_prepare_v2(handle_, text.constData(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(handle_) << ": " << sql.toStdString();
            continue;
        }
        QStringList lines;
        while (sqlite3_step(st) == SQLITE_ROW)
            lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
        sqlite3_finalize(st);
        out.append({sql, lines});
    }
    return out;
}

}  // namespace kx::test
