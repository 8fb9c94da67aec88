#pragma once

#include "schema/Database.h"

#include <QSqlDriver>
#include <QStringList>
#include <QVariantList>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <vector>

namespace kx::bench {

// What a piece of work costs at the least: its statements prepared once and
// run straight on the SQLite connection of `db`, in one transaction committed
// to disk. Each statement takes as many of the parameters (?1, ?2...) as it
// names.
class PlainStatements {
public:
    PlainStatements(const Database& db, const QStringList& statements)
        : PlainStatements(*static_cast<sqlite3* const*>(db.qt().driver()->handle().constData()), statements)
    {
    }
    // On a connection of its own.
    PlainStatements(sqlite3* db, const QStringList& statements) : db_(db)
    {
        for (const QString& sql : statements) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
                throw DbError(QString::fromUtf8(sqlite3_errmsg(db_)));
            statements_.push_back(st);
        }
    }
    ~PlainStatements()
    {
        for (sqlite3_stmt* st : statements_)
            sqlite3_finalize(st);
    }
    PlainStatements(const PlainStatements&) = delete;
    PlainStatements& operator=(const PlainStatements&) = delete;

    void run(const QVariantList& params)
    {
        std::vector<QByteArray> texts;
        for (const QVariant& p : params)
            texts.push_back(p.toString().toUtf8());
        sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (sqlite3_stmt* st : statements_) {
            const int count = qMin(sqlite3_bind_parameter_count(st), int(params.size()));
            for (int i = 0; i < count; ++i) {
                if (params.at(i).typeId() == QMetaType::Int)
                    sqlite3_bind_int64(st, i + 1, params.at(i).toLongLong());
                else
                    sqlite3_bind_text(st, i + 1, texts.at(size_t(i)).constData(), int(texts.at(size_t(i)).size()),
                                      SQLITE_STATIC);
            }
            while (sqlite3_step(st) == SQLITE_ROW)
                benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
            sqlite3_reset(st);
        }
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> statements_;
};

}  // namespace kx::bench
