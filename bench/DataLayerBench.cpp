// What the data layer costs on the paths a contest weekend leans on.
#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "schema/Recordset.h"
#include "schema/Schema.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kx;

namespace {

// A throwaway folder with one contest and one 144 MHz list. dir is declared first so that it is
// destroyed last, after db.
struct Folder {
    QTemporaryDir dir;
    Database db;
    qint64 list = 0;
    Folder()
    {
        Schema::create(QDir(dir.path()).filePath("Contest.mdb"), DatabaseKind::Contest);
        db = Database::openFile(QDir(dir.path()).filePath("Contest.mdb"));
        db.exec("INSERT INTO [Dades generals] ([DENOMINACIO]) VALUES ('Bench')");
        const qint64 contest = db.lastInsertId();
        db.exec("INSERT INTO [Llistes] ([NUM CONTEST],[BANDA]) VALUES (?,144)", {contest});
        list = db.lastInsertId();
    }
    ~Folder()
    {
        // db lets go of its connection before closeAll, and both happen before dir deletes the
        // files.
        db = Database();
        Database::closeAll();
    }
    void addQso(int n) const
    {
        // Only n changes from QSO to QSO: the time moves on a second each and wraps after a day,
        // and the call wraps after 10,000, so QSO 10001 is EA1XY again.
        Recordset rs = db.table("QSO");
        rs.addNew();
        rs.setValue("ID LLISTA", list);
        rs.setValue("NUM QSO", n);
        rs.setValue("DATA", QDate(2026, 9, 5));
        rs.setValue("HORA", QTime(14, 0).addSecs(n % 86400));
        rs.setValue("INDICATIU", QStringLiteral("EA%1XY").arg(n % 10000));
        rs.setValue("INDICATIU NET", QStringLiteral("EA%1XY").arg(n % 10000));
        rs.setValue("QTH LOCATOR", QStringLiteral("JN11CK"));
        rs.setValue("GRID", QStringLiteral("JN11"));
        rs.update();
    }
    void fill(int n) const
    {
        // One transaction for the whole fill; numbers start at 1.
        db.transaction([&] {
            for (int i = 1; i <= n; ++i)
                addQso(i);
        });
    }
};

// Each QSO in a transaction of its own, synced to disk, as the log writes it:
// the last 5,000 of a list of 50,000 (the first 45,000 written at once, so
// that the whole benchmark run stays short).
void BM_WriteQsoOwnTransaction(benchmark::State& state)
{
    // Setup ahead of the loop is not timed. The first timed QSO is number 45,001, and 5,000
    // iterations end at 50,000.
    Folder f;
    int n = 45'000;
    f.fill(n);
    for (auto _ : state)
        f.db.transaction([&] { f.addQso(++n); });
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteQsoOwnTransaction)->Iterations(5'000)->Unit(benchmark::kMicrosecond);

void BM_ReadListWhole(benchmark::State& state)
{
    Folder f;
    f.fill(5000);
    for (auto _ : state) {
        Recordset rs = f.db.query("SELECT * FROM [LLIBRE] WHERE [ID LLISTA] = ? ORDER BY [DATA],[HORA],[NUM QSO]", {f.list});
        benchmark::DoNotOptimize(rs.count());
    }
}
BENCHMARK(BM_ReadListWhole)->Unit(benchmark::kMillisecond);

void BM_DuplicateLookup(benchmark::State& state)
{
    Folder f;
    f.fill(5000);
    int n = 0;
    for (auto _ : state) {
        // ++n % 5000 runs through 1 to 4999 and then 0. fill wrote the calls 1 to 5000 once each,
        // so a look-up finds one row, except that EA0XY finds none.
        const QVariant hits = f.db.scalar(
            "SELECT count(*) FROM [QSO] WHERE [ID LLISTA] = ? AND [INDICATIU NET] = ?",
            {f.list, QStringLiteral("EA%1XY").arg(++n % 5000)});
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_DuplicateLookup)->Unit(benchmark::kMicrosecond);

}  // namespace
