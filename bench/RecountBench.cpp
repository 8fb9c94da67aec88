// What a recount of a whole contest costs: every QSO's distance, points and
// multiplier credit and every list's totals, at 5,000, 50,000 and 200,000
// QSOs over ten lists. Beside it, the least a recount can cost: one UPDATE
// over the contest's QSOs that writes each one's distance from its part's
// locator and its points. And the heaviest list of changes on the contest
// of 50,000 QSOs: new parts, serials, duplicate and multiplier keys, then
// the recount.
#include "BenchContest.h"
#include "contest/ChangeList.h"
#include "scoring/Recount.h"

using namespace kx;
using namespace kx::bench;

namespace {

void BM_Recount(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), true);
    const Database db = Database::open(QStringLiteral("Contest.mdb"));
    for (auto _ : state)
        benchmark::DoNotOptimize(RecalcularConcurs(db, w.contest.contest));
    state.counters["QSOs"] = w.contest.qsos;
}
BENCHMARK(BM_Recount)->Apply(atSizes);

void BM_Recount_Baseline(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), true);
    const Sqlite db(w.file(QStringLiteral("Contest.mdb")));
    addDistanceFunction(db);
    for (auto _ : state) {
        Statement recount(
            db,
            "UPDATE [QSO] SET [QRB] = d.qrb, "
            "[PUNTS] = CASE WHEN [QSO].[NUL] = 0 AND [QSO].[REPETIT] = 0 THEN CAST(d.qrb * d.factor AS INTEGER) ELSE 0 END "
            "FROM (SELECT q.[ID] AS id, kx_qrb(p.[QTH LOCATOR], q.[QTH LOCATOR]) AS qrb, "
            "l.[FactorMultiplicador] * coalesce(m.[FACTOR MULTIPLICADOR], 1) AS factor "
            "FROM [Llistes] l JOIN [QSO] q ON q.[ID LLISTA] = l.[ID LLISTA] "
            "JOIN [Periodes] p ON p.[NUM LLISTA] = q.[ID LLISTA] AND p.[NUM PERIODE] = q.[PERIODE] "
            "LEFT JOIN [Modes per concurs] m ON m.[NUM CONTEST] = l.[NUM CONTEST] AND m.[MODE] = q.[MODE] "
            "WHERE l.[NUM CONTEST] = ?) AS d WHERE [QSO].[ID] = d.id");
        recount.bind(1, w.contest.contest).run();
    }
    state.counters["QSOs"] = w.contest.qsos;
}
BENCHMARK(BM_Recount_Baseline)->Apply(atSizes);

void BM_ApplyEveryChange(benchmark::State& state)
{
    Workspace w(int(state.range(0)), true);
    for (auto _ : state) {
        state.PauseTiming();
        w.restore();
        const ChangeList changes(Database::open(QStringLiteral("Contest.mdb")), w.contest.contest, {10, 14, 17, 19});
        state.ResumeTiming();
        benchmark::DoNotOptimize(changes.apply());
    }
    state.counters["QSOs"] = w.contest.qsos;
}
BENCHMARK(BM_ApplyEveryChange)->Arg(50'000)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
