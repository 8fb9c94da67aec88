// What the statistics, the search and the hourly chart cost on a large log: one
// list of 20,000 QSOs in two parts over a whole logbook of two such lists;
// and the statistics window's reads of one list of 5,000, 50,000 and 200,000
// QSOs beside the same reads in plain SQLite.
#include "BenchContest.h"
#include "results/ActivityByHour.h"
#include "results/QsoSearch.h"
#include "results/Selection.h"
#include "results/Statistics.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"

#include <QTime>
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

using namespace kx;
using namespace kx::bench;
using kx::test::ContestBuilder;
using kx::test::Part;
using kx::test::Qso;

namespace {

// QSOs in each list of the shared logbook, which has two lists, so the search runs over 40,000.
constexpr int kQsos = 20'000;

struct Logbook {
    // Declared before the builder, so the folder is there before the database is made and is
    // destroyed only after the builder.
    test::ProgramFolderFixture folder;
    std::unique_ptr<ContestBuilder> builder;
    // The id of the first list, the one the single-list benchmarks read; the second list only adds
    // bulk to the logbook.
    int list = 0;

    Logbook()
    {
        builder = std::make_unique<ContestBuilder>();
        ContestBuilder& b = *builder;
        b.part(Part(1).from("2026-07-04", "14:00:00").to("2026-07-05", "14:00:00"));
        b.part(Part(2).from("2026-07-05", "14:00:00").to("2026-07-06", "14:00:00"));
        static const char* entities[] = {"EA", "EA6", "F", "I", "DL", "EA8", "CT"};
        // One transaction for all 40,000 inserts; SQLite would otherwise commit each one by
        // itself.
        b.db().transaction([&] {
            for (int l = 0; l < 2; ++l) {
                const int id = b.list();
                if (l == 0)
                    list = id;
                // Every value comes from i, so each run measures the same rows. For example i = 12
                // gives EA2B00012 in JN12LL, part 1, at 14:01:24 on the first day, 12 km, entity
                // EA8.
                for (int i = 0; i < kQsos; ++i) {
                    const int part = i % 2 + 1;
                    const QString day = part == 1 ? QStringLiteral("2026-07-04") : QStringLiteral("2026-07-05");
                    b.qso(id, Qso()
                                  .call(QStringLiteral("EA%1B%2").arg(i % 10).arg(i, 5, 10, QChar(u'0')))
                                  .locator(QStringLiteral("JN%1LL").arg(i % 100, 2, 10, QChar(u'0')))
                                  .part(part)
                                  .at(day, QTime(14, 0).addSecs((i * 7) % 36000).toString("HH:mm:ss"))
                                  .qrb(i % 1500)
                                  .dxcc(QString::fromLatin1(entities[i % 7]))
                                  .annulled(i % 101 == 0)
                                  .duplicate(i % 97 == 0));
                }
            }
        });
    }
    // Built on the first call and shared from then on. The benchmarks call this before their timed
    // loop, so filling the logbook is not measured; they must only read it, or later ones would
    // measure other rows.
    static Logbook& get()
    {
        static Logbook l;
        return l;
    }
};

// Every figure the window shows, its three tabs opened.
void readEveryFigure(const Statistics& s)
{
    benchmark::DoNotOptimize(s.qsoCount());
    benchmark::DoNotOptimize(s.meanDistanceText());
    benchmark::DoNotOptimize(s.bestDx());
    benchmark::DoNotOptimize(s.squares());
    benchmark::DoNotOptimize(s.entities());
    benchmark::DoNotOptimize(s.distanceBands());
    benchmark::DoNotOptimize(s.districts());
}

void BM_StatisticsOfOneList(benchmark::State& state)
{
    Logbook& l = Logbook::get();
    for (auto _ : state)
        readEveryFigure(Statistics(l.builder->db(), selection::listFilter(l.list)));
    state.counters["QSOs"] = kQsos;
}
BENCHMARK(BM_StatisticsOfOneList)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SearchStatisticsAcrossTheLogbook(benchmark::State& state)
{
    Logbook& l = Logbook::get();
    SearchCriteria c;
    c.first = QDate(2026, 1, 1);
    c.last = QDate(2026, 12, 31);
    // In the calls made above, "B1" occurs from i = 10000 on, as in EA0B10000, which is half of
    // each list.
    c.callPart = QStringLiteral("B1");
    // Worked out once outside the loop: only the reading through the filter is timed, not the
    // building of it.
    const QsoFilter filter = buildSearch(c).filter;
    for (auto _ : state) {
        const Statistics s(l.builder->db(), filter);
        benchmark::DoNotOptimize(s.qsoCount());
        benchmark::DoNotOptimize(s.squares());
    }
    // The size of the logbook searched, not the number of QSOs found.
    state.counters["QSOs"] = 2 * kQsos;
}
BENCHMARK(BM_SearchStatisticsAcrossTheLogbook)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ActivityByHour(benchmark::State& state)
{
    Logbook& l = Logbook::get();
    // The made times fill the hours 14 to 23 on two days, so the list spreads over 20 different
    // hours.
    for (auto _ : state)
        benchmark::DoNotOptimize(activityByHour(l.builder->db(), l.list));
    state.counters["QSOs"] = kQsos;
}
BENCHMARK(BM_ActivityByHour)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Statistics(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), false, 1);
    const Database db = Database::open(QStringLiteral("Contest.mdb"));
    for (auto _ : state)
        readEveryFigure(Statistics(db, selection::listFilter(w.contest.openedList)));
    state.counters["QSOs"] = w.contest.qsos;
}
BENCHMARK(BM_Statistics)->Apply(atSizes);

// The same statements over the same view, prepared once, their rows taken
// as the engine gives them: counts and keys kept, districts counted by the
// same rule on the calls' bytes.
void BM_Statistics_Baseline(benchmark::State& state)
{
    // The same arguments as in BM_Statistics, so that both read a workspace made the same way.
    const Workspace w(int(state.range(0)), false, 1);
    const Sqlite db(w.file(QStringLiteral("Contest.mdb")));
    const std::string from = "FROM [LLIBRE CONSULTA] AS [QSO] WHERE ";
    const std::string list = "[qso].[id] > 0 AND [id llista] = ?1";
    // Leaves out annulled QSOs. The count and the distance bands use the list condition alone and
    // so include them. Every statement is built on the list condition, so each has the one
    // parameter ?1.
    const std::string valid = "(" + list + ") AND ([QSO].[NUL] = 0)";
    Statement count(db, "SELECT count(*) " + from + list);
    Statement mean(db, "SELECT avg([QSO].[QRB]) " + from + valid);
    // Rows without a distance sort last; equal distances go to the earliest date, then time, then
    // lowest ID.
    Statement best(db, "SELECT [QSO].[INDICATIU], [QSO].[QTH LOCATOR], [QSO].[QRB] " + from + valid +
                           " ORDER BY [QSO].[QRB] IS NULL, [QSO].[QRB] DESC, [QSO].[DATA], [QSO].[HORA], [QSO].[ID] LIMIT 1");
    // A missing grid and an empty one fall into the same group, under the empty key.
    Statement squares(db, "SELECT coalesce([QSO].[GRID], ''), count([QSO].[ID]) " + from + valid + " GROUP BY 1 ORDER BY 1");
    Statement entities(db, "SELECT coalesce([QSO].[DXCC], ''), count([QSO].[ID]) " + from + valid + " GROUP BY 1 ORDER BY 1");
    // Bands of 100 with the fraction cut off: 99 falls in band 0, 100 in band 1 and 1499 in band
    // 14.
    Statement bands(db, "SELECT CAST([QSO].[QRB] / 100 AS INTEGER), count([QSO].[ID]) " + from + list +
                            " GROUP BY 1 ORDER BY 1");
    Statement calls(db, "SELECT [QSO].[INDICATIU] " + from + "(" + valid +
                            ") AND ([QSO].[DXCC] IN ('EA', 'EA6', 'EA8', 'EA9'))");
    // Clearing a vector keeps its capacity, so after the first pass the rows seldom cost a new
    // allocation for the list itself.
    const auto keyed = [](Statement& st, std::vector<std::pair<std::string, std::int64_t>>& out) {
        out.clear();
        while (st.step())
            out.emplace_back(st.text(0), st.integer(1));
    };
    std::vector<std::pair<std::string, std::int64_t>> grouped;
    for (auto _ : state) {
        for (Statement* st : {&count, &mean, &best, &squares, &entities, &bands, &calls})
            st->bind(1, std::int64_t(w.contest.openedList));
        count.step();
        benchmark::DoNotOptimize(count.integer(0));
        // Only one row was taken, so the statement is still under way; SQLite refuses to bind a
        // value to it again on the next pass until it is reset.
        count.reset();
        mean.step();
        benchmark::DoNotOptimize(mean.real(0));
        mean.reset();
        if (best.step()) {
            // The texts are joined into a string of its own before the reset, after which SQLite's
            // column texts are no longer valid.
            benchmark::DoNotOptimize(std::string(best.text(0)) + best.text(1));
            best.reset();
        }
        keyed(squares, grouped);
        keyed(entities, grouped);
        keyed(bands, grouped);
        // Each call of keyed empties the vector first, so this is the number of distance bands
        // alone.
        benchmark::DoNotOptimize(grouped.size());
        // Slot 0 takes the calls in which no prefix with a digit from 1 to 9 is found.
        std::array<std::int64_t, 10> districts{};
        while (calls.step()) {
            const char* call = calls.text(0);
            int district = 0;
            // Digits are tried in ascending order and the prefix may stand anywhere in the call,
            // so the lowest district wins, not the leftmost: EA7/EB1A counts for 1. The inner
            // break leaves only the prefix loop; the test on district ends the outer one.
            for (int d = 1; d <= 9 && !district; ++d)
                for (const char* prefix : {"EA", "EB", "EE", "ED", "EH", "EG", "AM", "AN"}) {
                    // Two letters, the digit and the closing zero that strstr needs, such as
                    // "EA3".
                    const char text[4] = {prefix[0], prefix[1], char('0' + d), 0};
                    if (std::strstr(call, text)) {
                        district = d;
                        break;
                    }
                }
            ++districts[size_t(district)];
        }
        benchmark::DoNotOptimize(districts);
    }
    state.counters["QSOs"] = w.contest.qsos;
}
// The same sizes as BM_Statistics, so each result has its counterpart.
BENCHMARK(BM_Statistics_Baseline)->Apply(atSizes);

}  // namespace
