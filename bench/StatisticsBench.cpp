// What the statistics, the search and the hourly chart cost on a large log: one
// list of 20,000 QSOs in two parts over a whole logbook of two such lists.
#include "results/ActivityByHour.h"
#include "results/QsoSearch.h"
#include "results/Selection.h"
#include "results/Statistics.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"

#include <QTime>
#include <benchmark/benchmark.h>

#include <memory>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::Part;
using kx::test::Qso;

namespace {

constexpr int kQsos = 20'000;

struct Logbook {
    test::ProgramFolderFixture folder;
    std::unique_ptr<ContestBuilder> builder;
    int list = 0;

    Logbook()
    {
        builder = std::make_unique<ContestBuilder>();
        ContestBuilder& b = *builder;
        b.part(Part(1).from("2026-07-04", "14:00:00").to("2026-07-05", "14:00:00"));
        b.part(Part(2).from("2026-07-05", "14:00:00").to("2026-07-06", "14:00:00"));
        static const char* entities[] = {"EA", "EA6", "F", "I", "DL", "EA8", "CT"};
        b.db().transaction([&] {
            for (int l = 0; l < 2; ++l) {
                const int id = b.list();
                if (l == 0)
                    list = id;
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
    static Logbook& get()
    {
        static Logbook l;
        return l;
    }
};

void BM_StatisticsOfOneList(benchmark::State& state)
{
    Logbook& l = Logbook::get();
    for (auto _ : state) {
        const Statistics s(l.builder->db(), selection::listFilter(l.list));
        benchmark::DoNotOptimize(s.qsoCount());
        benchmark::DoNotOptimize(s.meanDistance());
        benchmark::DoNotOptimize(s.bestDx());
        benchmark::DoNotOptimize(s.squares());
        benchmark::DoNotOptimize(s.entities());
        benchmark::DoNotOptimize(s.distanceBands());
        benchmark::DoNotOptimize(s.districts());
    }
    state.counters["QSOs"] = kQsos;
}
BENCHMARK(BM_StatisticsOfOneList)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SearchStatisticsAcrossTheLogbook(benchmark::State& state)
{
    Logbook& l = Logbook::get();
    SearchCriteria c;
    c.first = QDate(2026, 1, 1);
    c.last = QDate(2026, 12, 31);
    c.callPart = QStringLiteral("B1");
    const QsoFilter filter = buildSearch(c).filter;
    for (auto _ : state) {
        const Statistics s(l.builder->db(), filter);
        benchmark::DoNotOptimize(s.qsoCount());
        benchmark::DoNotOptimize(s.squares());
    }
    state.counters["QSOs"] = 2 * kQsos;
}
BENCHMARK(BM_SearchStatisticsAcrossTheLogbook)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ActivityByHour(benchmark::State& state)
{
    Logbook& l = Logbook::get();
    for (auto _ : state)
        benchmark::DoNotOptimize(activityByHour(l.builder->db(), l.list));
    state.counters["QSOs"] = kQsos;
}
BENCHMARK(BM_ActivityByHour)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
