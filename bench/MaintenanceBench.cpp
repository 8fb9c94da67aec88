// What the database upkeep costs on the logging database of a contest of
// 5,000, 50,000 and 200,000 QSOs: a compaction beside a plain VACUUM, and a
// backup beside a copy through SQLite's backup API. And the country fill of
// an upgrade over the contest of 50,000 QSOs (one lookup and one write per
// QSO, in one transaction).
#include "BenchContest.h"
#include "schema/ProgramFolder.h"
#include "tools/Backup.h"
#include "tools/Compaction.h"
#include "upgrader/SchemaSteps.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace kx;
using namespace kx::bench;

namespace {

void BM_Compaction(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), true);
    const QString file = w.file(QStringLiteral("Contest.mdb"));
    for (auto _ : state)
        compactDatabase(file, true, QDate(2026, 12, 12));
    state.counters["QSOs"] = w.contest.qsos;
    state.counters["bytes"] = double(QFileInfo(file).size());
}
BENCHMARK(BM_Compaction)->Apply(atSizes);

void BM_Compaction_Baseline(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), true);
    const QString file = w.file(QStringLiteral("Contest.mdb"));
    {
        const Sqlite db(file);
        for (auto _ : state)
            db.exec("VACUUM");
    }
    state.counters["QSOs"] = w.contest.qsos;
    state.counters["bytes"] = double(QFileInfo(file).size());
}
BENCHMARK(BM_Compaction_Baseline)->Apply(atSizes);

void BM_Backup(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), false);
    const QString file = w.file(QStringLiteral("Contest.mdb"));
    for (auto _ : state)
        backUpDatabase(file, w.out());
    state.counters["QSOs"] = w.contest.qsos;
    state.counters["bytes"] = double(folderBytes(w.out()));
}
BENCHMARK(BM_Backup)->Apply(atSizes);

void BM_Backup_Baseline(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), false);
    const Sqlite db(w.file(QStringLiteral("Contest.mdb")));
    const QByteArray target = QDir(w.out()).filePath(QStringLiteral("Contest.mdb")).toUtf8();
    for (auto _ : state) {
        sqlite3* copy = nullptr;
        sqlite3_open(target.constData(), &copy);
        sqlite3_backup* b = sqlite3_backup_init(copy, "main", db.handle(), "main");
        sqlite3_backup_step(b, -1);
        sqlite3_backup_finish(b);
        sqlite3_close(copy);
    }
    state.counters["QSOs"] = w.contest.qsos;
    state.counters["bytes"] = double(folderBytes(w.out()));
}
BENCHMARK(BM_Backup_Baseline)->Apply(atSizes);

void BM_UpgradeCountryFill(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), true);
    const Database contest = Database::open("Contest.mdb");
    const Database extres = Database::open("Extres.mdb");
    for (auto _ : state)
        contest.transaction([&] { upgrade::addCountries(contest, extres, {}, {}); });
    state.counters["QSOs"] = w.contest.qsos;
}
BENCHMARK(BM_UpgradeCountryFill)->Arg(50'000)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
