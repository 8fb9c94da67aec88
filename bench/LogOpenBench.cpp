// What opening a list in the log window costs, up to the grid shown: the
// list's session, the grid's record source, its row count, the cells of
// the first and the last screen of rows (the log opens at its end), the
// totals counted and stored, the multiplier credits sought, the next serial
// and the statistics panel. Beside it, the log's own query stepped through
// SQLite, every column of every row read, and the same totals, credits,
// serial and statistics read plainly. The list opened holds every QSO of its contest, 5,000, 50,000 or
// 200,000 of them, so that its cost per QSO can be compared across sizes;
// the heap the open grid holds is reported per QSO.
#include "BenchContest.h"
#include "log/LogSession.h"
#include "log/QsoGridModel.h"
#include "log/RowChange.h"
#include "QuickLine.h"

#include <optional>

using namespace kx;
using namespace kx::bench;

namespace {

struct OpenLog {
    LogSession session;
    QsoGridModel model;
    OpenLog(int contest, int list) : session(contest, list)
    {
        model.setSource(session.db(), session.logSql(), session.logParams(), false);
        const int rows = model.rowCount();
        const int columns = model.columnCount();
        const auto read = [&](int from, int to) {
            for (int r = qMax(0, from); r < qMin(rows, to); ++r)
                for (int c = 0; c < columns; ++c)
                    benchmark::DoNotOptimize(model.data(model.index(r, c)));
        };
        read(0, kScreenRows);
        read(rows - kScreenRows, rows);
        benchmark::DoNotOptimize(session.openingTotals());
        benchmark::DoNotOptimize(session.clearAutomaticMultipliers());
        benchmark::DoNotOptimize(
            rowchange::nextSerial(session.db(), session.idLlista(), session.heldSerial(), true));
        readFigures(session);
    }
};

void BM_OpenLog(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), true, 1);  // the opening stores the totals
    const int contest = w.contest.contest;
    const int list = w.contest.openedList;
    // Once before: the engine's page cache and the program's own caches are
    // filled, so the heap measured is what the grid itself holds.
    { const OpenLog warm(contest, list); }
    std::optional<OpenLog> log;
    std::int64_t held = 0;
    for (auto _ : state) {
        const std::int64_t before = heapInUse();
        log.emplace(contest, list);
        held = heapInUse() - before;
        state.PauseTiming();
        log.reset();
        state.ResumeTiming();
    }
    state.counters["QSOs"] = w.contest.qsosPerList();
    state.counters["heap_per_QSO"] = double(held) / w.contest.qsosPerList();
}
BENCHMARK(BM_OpenLog)->Apply(atSizes);

// What the opening reads and writes beside the grid, each statement taking
// the list as ?1.
const QStringList kPlainOpening = QStringList{
    "SELECT count(*), sum([PUNTS]) FROM [QSO] WHERE [ID LLISTA] = ?1",
    "SELECT count(DISTINCT [ID MULTIPLICADOR]) FROM [QSO] WHERE [ID LLISTA] = ?1 AND [NUL] = 0 "
    "AND [REPETIT] = 0 AND [ID MULTIPLICADOR] <> ''",
    "UPDATE [Llistes] SET [QSOS] = [QSOS] WHERE [ID LLISTA] = ?1",
    "SELECT 1 FROM [QSO] WHERE [ID LLISTA] = ?1 AND [Multiplicadors] IS NOT 0 LIMIT 1",
    "SELECT max(CAST([CONTROL ENVIAT] AS INTEGER)) FROM [QSO] WHERE [ID LLISTA] = ?1",
} + kPlainFigures;

void BM_OpenLog_Baseline(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), true, 1);  // the opening stores the totals
    const std::string sql = LogSession(w.contest.contest, w.contest.openedList).logSql().toStdString();
    const Sqlite db(w.file(QStringLiteral("Contest.mdb")));
    for (auto _ : state) {
        Statement st(db, sql);
        st.bind(1, w.contest.openedList);
        const int columns = st.columns();
        while (st.step()) {
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(st.handle(), c)) {
                case SQLITE_INTEGER: benchmark::DoNotOptimize(st.integer(c)); break;
                case SQLITE_FLOAT: benchmark::DoNotOptimize(st.real(c)); break;
                case SQLITE_NULL: break;
                default: benchmark::DoNotOptimize(st.text(c)); break;
                }
            }
        }
        for (const QString& sql : kPlainOpening) {
            Statement other(db, sql.toStdString());
            other.bind(1, w.contest.openedList);
            while (other.step())
                benchmark::DoNotOptimize(other.integer(0));
        }
    }
    state.counters["QSOs"] = w.contest.qsosPerList();
    state.counters["heap_per_QSO"] = 0;
}
BENCHMARK(BM_OpenLog_Baseline)->Apply(atSizes);

}  // namespace
