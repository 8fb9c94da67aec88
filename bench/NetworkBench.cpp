// How fast several stations log into one shared Contest.mdb: each writer
// has a connection of its own and writes every QSO in a short immediate
// transaction, waiting on the others through SQLite's busy timeout.
#include "schema/Database.h"
#include "schema/Schema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace kx;

namespace {

constexpr int kQsosPerWriter = 200;

// Runs on a thread of its own. The connection and the statement stay inside the call, so the
// writers share just the file and the two atomic counters.
void writeQsos(const QByteArray& path, qint64 list, int writer, std::atomic<int>& failures,
               std::atomic<int>& retries)
{
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error here, not a new empty database.
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        ++failures;
        // SQLite usually hands back a handle even when opening fails, and it must still be closed;
        // closing null does nothing.
        sqlite3_close(db);
        return;
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO [QSO] ([ID LLISTA], [NUM QSO], [INDICATIU], [INDICATIU NET]) VALUES (?1, ?2, ?3, ?3)",
                       -1, &insert, nullptr);
    for (int i = 0; i < kQsosPerWriter; ++i) {
        const QByteArray call = QStringLiteral("W%1-%2").arg(writer).arg(i).toUtf8();
        // A writer that waited the whole busy timeout tries again.
        while (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            ++retries;
        sqlite3_bind_int64(insert, 1, list);
        sqlite3_bind_int(insert, 2, i + 1);
        sqlite3_bind_text(insert, 3, call.constData(), int(call.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            ++failures;
        // The statement is prepared once for the whole loop, and SQLite refuses new bindings on a
        // stepped statement until it is reset.
        sqlite3_reset(insert);
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            ++failures;
            // A COMMIT that fails as busy leaves the transaction open. Without the rollback the
            // next BEGIN would fail each time, and its retry loop would never end.
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    // Finalized first, as sqlite3_close refuses a connection that still has statements.
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

// QSOs per second over all writers; range(0) is the number of writers.
void BM_SharedFolderWriters(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("Contest.mdb"));
    Schema::create(file, DatabaseKind::Contest);
    qint64 list = 0;
    {
        const Database db = Database::openFile(file);
        db.exec(QStringLiteral("INSERT INTO [Dades generals] ([DENOMINACIO]) VALUES ('Bench')"));
        const qint64 contest = db.lastInsertId();
        db.exec(QStringLiteral("INSERT INTO [Llistes] ([NUM CONTEST],[BANDA]) VALUES (?,144)"), {contest});
        list = db.lastInsertId();
    }
    Database::closeAll();
    const QByteArray path = QFile::encodeName(file);
    const int writers = int(state.range(0));
    std::atomic<int> failures{0};
    std::atomic<int> retries{0};
    for (auto _ : state) {
        std::vector<std::thread> threads;
        // std::thread copies its arguments, so the counters need std::ref to be shared; each
        // thread gets its own copy of the path.
        for (int w = 0; w < writers; ++w)
            threads.emplace_back(writeQsos, path, list, w, std::ref(failures), std::ref(retries));
        for (std::thread& t : threads)
            t.join();
    }
    // With 4 writers and one iteration, 1 * 4 * 200 = 800 QSOs.
    state.SetItemsProcessed(state.iterations() * writers * kQsosPerWriter);
    state.counters["failures"] = failures.load();
    state.counters["retries"] = retries.load();
}
// Real time, because the work is done in the writers' threads while the benchmark's own thread
// mostly waits in join.
BENCHMARK(BM_SharedFolderWriters)->Arg(1)->Arg(2)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
