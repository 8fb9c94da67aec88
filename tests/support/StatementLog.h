#pragma once

// What a connection runs while it is watched: each statement as it starts,
// in order, and the rows each gives, read through the engine's own trace.
#include "schema/Database.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

struct sqlite3;

namespace kx::test {

class StatementLog {
public:
    explicit StatementLog(const Database& db);
    ~StatementLog();
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    // Every statement started, repeats included.
    QStringList started() const { return started_; }
    // Each text once, in the order first started.
    QStringList distinct() const;
    // The rows all the statements gave.
    int rows() const { return rows_; }
    // The engine's steps all the statements ended took: what they went through.
    qint64 steps() const { return steps_; }
    // The plan lines of each statement that reads rows.
    QList<std::pair<QString, QStringList>> plans() const;

private:
    static int seen(unsigned what, void* self, void* statement, void*);
    sqlite3* handle_;
    QStringList started_;
    int rows_ = 0;
    qint64 steps_ = 0;
};

}  // namespace kx::test
