// What a recount of a whole contest costs: 10 lists of 5,000 QSOs each,
// every QSO's distance, points and multiplier credit and every list's
// totals; and the same after a list of changes that rebuilds the parts,
// serials and keys first.
#include "contest/ChangeList.h"
#include "scoring/Recount.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"

#include <QTime>
#include <benchmark/benchmark.h>

#include <memory>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::List;
using kx::test::Part;
using kx::test::Qso;

namespace {

constexpr int kLists = 10;
constexpr int kQsosPerList = 5'000;

// A locator somewhere in Europe, one of about 400 squares.
QString locatorOf(int n)
{
    const QChar field1 = QChar(u'I' + (n % 3));
    const QChar field2 = QChar(u'M' + ((n / 3) % 3));
    const int square = (n / 9) % 45;
    return QStringLiteral("%1%2%3%4").arg(field1).arg(field2).arg(square, 2, 10, QChar(u'0')).arg(QStringLiteral("LL"));
}

struct Contest {
    test::ProgramFolderFixture folder;
    std::unique_ptr<ContestBuilder> builder;

    Contest()
    {
        builder = std::make_unique<ContestBuilder>();
        ContestBuilder& b = *builder;
        b.method(1).pointsPerKm(1.0).multipliers(1).repeatMultipliers(1).repeatModeMultipliers(1).repeatQsos(true);
        b.mode("SSB", "S", 1.0).mode("CW", "C", 2.0, 10).mode("FM", "F", 1.0, 5);
        b.special("EA3SPC", true, 0, 2.0).special("EA5SPC", true, 100, 0);
        b.part(Part(1).from("2026-07-04", "00:00:00").to("2026-07-04", "11:59:59"));
        b.part(Part(2).from("2026-07-04", "12:00:00").to("2026-07-04", "23:59:59"));
        static const QString modes[] = {QStringLiteral("SSB"), QStringLiteral("CW"), QStringLiteral("FM")};
        b.db().transaction([&] {
            for (int l = 0; l < kLists; ++l) {
                const int list = b.list(List().band(144 + l).factor(l % 2 ? 2.0 : 1.0));
                for (int i = 0; i < kQsosPerList; ++i) {
                    const QString locator = locatorOf(i * 7 + l);
                    const int seconds = (i * 17) % 86400;
                    const int part = seconds < 43200 ? 1 : 2;
                    const QString call = i % 500 == 0 ? QStringLiteral("EA3SPC")
                                                      : QStringLiteral("EA%1B%2").arg(i % 10).arg(i % 3000, 4, 10, QChar(u'0'));
                    b.qso(list, Qso()
                                    .call(call)
                                    .locator(locator)
                                    .at(QStringLiteral("2026-07-04"), QTime(0, 0).addSecs(seconds).toString("HH:mm:ss"))
                                    .mode(modes[i % 3])
                                    .part(part)
                                    .received(QStringLiteral("B"))
                                    .key(locator.left(4) + QStringLiteral("*%1").arg(part))
                                    .annulled(i % 211 == 0));
                }
            }
        });
    }

    static Contest& get()
    {
        static Contest c;
        return c;
    }
};

void BM_RecountContest(benchmark::State& state)
{
    Contest& c = Contest::get();
    for (auto _ : state)
        benchmark::DoNotOptimize(RecalcularConcurs(c.builder->db(), c.builder->contest()));
    state.counters["QSOs"] = kLists * kQsosPerList;
}
BENCHMARK(BM_RecountContest)->Unit(benchmark::kMillisecond)->Iterations(3);

// The heaviest list of changes: new parts, serials, duplicate and
// multiplier keys, then the recount.
void BM_ApplyEveryChange(benchmark::State& state)
{
    Contest& c = Contest::get();
    const ChangeList changes(c.builder->db(), c.builder->contest(), {10, 14, 17, 19});
    for (auto _ : state)
        benchmark::DoNotOptimize(changes.apply());
    state.counters["QSOs"] = kLists * kQsosPerList;
}
BENCHMARK(BM_ApplyEveryChange)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
