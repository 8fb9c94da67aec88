// What one QSO costs when it is typed through the quick-entry line: the new
// row's defaults, then each of the line's four values validated as the
// window does it (duplicate groups, country and multiplier keys, distance,
// points, the list's totals and record, the row written), the whole line in
// one transaction, on a list of 5,000 QSOs and one of 50,000. One QSO in
// ten repeats a station already in the log. Beside it, the same reads and
// writes made straight through SQLite with prepared statements: what the
// line costs at the least.
#include "PlainSqlite.h"
#include "QuickLine.h"
#include "shell/ProgramState.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"

#include <QHash>
#include <QTime>
#include <benchmark/benchmark.h>

#include <memory>

using namespace kx;
using namespace kx::bench;
using kx::test::ContestBuilder;
using kx::test::List;
using kx::test::Qso;

namespace {

// A locator in one of some 300 squares of south-western Europe.
QString locatorOf(int n)
{
    static const char* const fields[] = {"IN", "IM", "JN", "JM", "JO", "IO"};
    return QString::fromLatin1(fields[n % 6]) + QStringLiteral("%1AB").arg((n / 6) % 50 + 10);
}

QString callOf(int n)
{
    return QStringLiteral("EA%1B%2").arg(n % 10).arg(n, 5, 10, QChar(u'0'));
}

// Two lists of a serial contest scored by distance, with squares as
// multipliers: one of 5,000 QSOs and one of 50,000.
struct Lists {
    test::ProgramFolderFixture folder;
    std::unique_ptr<ContestBuilder> contest;
    QHash<int, int> bySize;

    Lists() : contest(std::make_unique<ContestBuilder>())
    {
        contest->exchange(1).method(1).pointsPerKm(1.0).multipliers(1).repeatMultipliers(2);
        contest->mode("SSB", "S", 1.0).mode("CW", "C", 2.0);
        contest->part(kx::test::Part(1).from("2026-07-04", "14:00:00").to("2026-07-06", "14:00:00"));
        for (const int size : {5'000, 50'000}) {
            const int list = contest->list(List().band(size == 5'000 ? 144 : 432));
            bySize.insert(size, list);
            contest->db().transaction([&] {
                for (int i = 0; i < size; ++i) {
                    const QString loc = locatorOf(i + list);
                    const QString serial = QString::number(i + 1).rightJustified(3, u'0');
                    contest->qso(list, Qso().call(callOf(i)).locator(loc).sent(serial).received(serial)
                                           .at("2026-07-04", QTime(14, 0).addSecs(i % 80'000).toString("HH:mm:ss"))
                                           .qrb(300).points(300).key(loc.left(4)).dxcc("EA"));
                }
            });
        }
    }
};

Lists& sharedLists()
{
    static Lists lists;
    return lists;
}

QString lineCall(int n)
{
    // Every tenth QSO is a station worked before: a duplicate.
    return n % 10 == 0 ? callOf(n * 37 % 5'000) : QStringLiteral("DL%1XQ").arg(n);
}

void BM_QuickEntryQso(benchmark::State& state)
{
    Lists& lists = sharedLists();
    const int list = lists.bySize.value(int(state.range(0)));
    kx::state().ConcursActual = lists.contest->contest();
    kx::state().LlistaActual = list;
    Entry entry(lists.contest->contest(), list);
    entry.session.totals().refresh();
    int n = 0;
    for (auto _ : state) {
        ++n;
        const QString call = lineCall(n);
        entry.typeLine(call + QStringLiteral(" 59%1 ").arg(n % 900 + 1, 3, 10, QChar(u'0')) + locatorOf(n));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QuickEntryQso)->Arg(5'000)->Arg(50'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QuickEntryPlainSqlite(benchmark::State& state)
{
    Lists& lists = sharedLists();
    const int list = lists.bySize.value(int(state.range(0)));
    bench::PlainStatements plain(lists.contest->db(), kPlainQso);
    int n = 100'000;
    for (auto _ : state) {
        ++n;
        plain.run({list, lineCall(n), QStringLiteral("%1").arg(n % 900 + 1, 3, 10, QChar(u'0')), locatorOf(n), n});
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QuickEntryPlainSqlite)->Arg(5'000)->Arg(50'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
