/*
 * Leaves SQLite files in states that another program could have produced: a different layout,
 * commits still in the write-ahead log, or a change made by a separate sqlite3 process. The first
 * two use a raw SQLite handle for settings that must be in place before the first write or before
 * closing. Failures are reported through gtest, so the helpers belong inside a running test.
 */
#include "support/OtherMachines.h"

#include "schema/Database.h"

#include <QFile>
#include <QProcess>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantList>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace kx::test {

namespace {

void run(sqlite3* h, const QString& sql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " " << sql.toStdString();
    sqlite3_free(error);
}

}  // namespace

void copyLaidOut(const QString& from, const QString& to, const QString& pragma)
{
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(to).constData(), &h), SQLITE_OK);
        // The layout is fixed by the file's first write.
        run(h, pragma + "; CREATE TABLE [layout] (x); DROP TABLE [layout]");
        sqlite3_close(h);
    }
    const Database source = Database::openReadOnly(from);
    const Database copy = Database::openFile(to);
    // With "=" this gives the tables, with "<>" the indexes, views and triggers. Automatic indexes
    // have no SQL, and names starting with sqlite are reserved, so neither can be created by hand.
    const QString objects = QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type %1 'table' AND sql IS NOT NULL "
                                           "AND name NOT LIKE 'sqlite%' ORDER BY rowid");
    copy.transaction([&] {
        for (const QSqlRecord& t : source.select(objects.arg("="))) {
            copy.exec(t.value(1).toString());
            for (const QSqlRecord& row : source.select("SELECT * FROM " + bracket(t.value(0).toString()))) {
                QStringList marks;
                QVariantList values;
                for (int i = 0; i < row.count(); ++i) {
                    marks << "?";
                    values << row.value(i);
                }
                copy.exec("INSERT INTO " + bracket(t.value(0).toString()) + " VALUES (" + marks.join(", ") + ")", values);
            }
        }
        // These come after the rows, so that no copied trigger fires on the inserts above.
        for (const QSqlRecord& o : source.select(objects.arg("<>")))
            copy.exec(o.value(1).toString());
    });
    Database::closeFile(from);
    Database::closeFile(to);
}

void writeIntoPendingLog(const QString& path, const QString& sql)
{
    Database::closeFile(path);
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &h), SQLITE_OK);
    int was = 0;
    // Closing the last connection normally moves the log into the database and deletes it; this
    // keeps the commit in the log.
    sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &was);
    // Without automatic checkpoints, a large commit is not moved into the main file either.
    run(h, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0");
    run(h, "BEGIN; " + sql + "; COMMIT");
    sqlite3_close(h);
}

void alterElsewhere(const QString& path, const QString& script)
{
    readElsewhere(path, script);
}

QString readElsewhere(const QString& path, const QString& script)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {path});
    const bool started = sqlite.waitForStarted();
    EXPECT_TRUE(started) << "sqlite3 is needed (scripts/setup-deps)";
    // The newline ends a last line in the script that has none, so .quit stands on its own line.
    sqlite.write(script.toUtf8() + "\n.quit\n");
    sqlite.closeWriteChannel();
    // However long a busy machine takes over it: the test's own time limit
    // ends a script that never finishes.
    const bool finished = started && sqlite.waitForFinished(-1);
    EXPECT_TRUE(finished);
    EXPECT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
    return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
}

QString gridMadeComputed()
{
    // The replace matches the column's text exactly, run of blanks included; otherwise the schema
    // stays as it was. The doubled quotes become single ones inside the SQL string, and printf
    // then yields 200000 x's for GRID in each row, computed on reading.
    return QStringLiteral("PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = replace(sql, '[GRID]               "
                          "TEXT COLLATE NOCASE', '[GRID] TEXT AS (printf(''%.*c'', 200000, ''x''))') WHERE name = 'QSO'; "
                          "PRAGMA writable_schema=OFF;");
}

}  // namespace kx::test
