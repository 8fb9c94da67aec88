// What a log check costs: a list of 2,000 QSOs judged against 100,000 QSOs
// of earlier contests, with the usual share of wrong locators and callsigns,
// so that many QSOs run the whole series of candidate look-ups.
#include "tools/LogChecker.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::List;
using kx::test::Qso;

namespace {

constexpr int kStored = 100'000;
constexpr int kChecked = 2'000;
constexpr int kStations = 8'000;

QString locatorOf(int station)
{
    const QChar field1 = QChar(u'I' + (station % 3));
    const QChar field2 = QChar(u'M' + ((station / 3) % 3));
    const int square = (station / 9) % 100;
    const QChar sub1 = QChar(u'A' + (station / 7) % 24);
    const QChar sub2 = QChar(u'A' + (station / 11) % 24);
    return QStringLiteral("%1%2%3%4%5").arg(field1).arg(field2).arg(square, 2, 10, QChar(u'0')).arg(sub1).arg(sub2);
}

QString callOf(int station)
{
    return QStringLiteral("EA%1%2").arg(station % 10).arg(QChar(u'A' + station / 10 % 26))
        + QStringLiteral("%1").arg(station / 260, 2, 10, QChar(u'0')).replace(u'0', u'X');
}

struct Logbook {
    test::ProgramFolderFixture folder;
    int list = 0;
    QString order;

    Logbook()
    {
        ContestBuilder past;
        past.db().transaction([&] {
            const int perList = kStored / 10;
            for (int l = 0; l < 10; ++l) {
                const int id = past.list(List().band(144 + l));
                for (int i = 0; i < perList; ++i) {
                    const int station = (i * 31 + l * 97) % kStations;
                    past.qso(id, Qso().call(callOf(station)).locator(locatorOf(station)));
                }
            }
        });
        ContestBuilder now;
        now.db().transaction([&] {
            list = now.list();
            for (int i = 0; i < kChecked; ++i) {
                const int station = (i * 13) % (kStations + 500);  // some stations never worked before
                QString call = callOf(station);
                QString locator = locatorOf(station);
                if (i % 10 == 3)
                    locator[3] = QChar(u'0' + (locator.at(3).digitValue() + 1) % 10);  // a square one off
                else if (i % 10 == 7)
                    call[2] = QChar(u'0' + (call.at(2).digitValue() + 3) % 10);  // a wrong digit
                now.qso(list, Qso().call(call).locator(locator));
            }
        });
        order = checkerOrder(now.db(), now.contest());
    }
};

void BM_CheckList(benchmark::State& state)
{
    static Logbook book;
    const Database contest = Database::open(QStringLiteral("Contest.mdb"));
    const Database extres = Database::open(QStringLiteral("Extres.mdb"));
    for (auto _ : state)
        benchmark::DoNotOptimize(LogChecker(contest, extres, 0).checkList(book.list, book.order));
    state.counters["QSOs"] = kChecked;
    state.counters["stored"] = kStored + kChecked;
    state.counters["correct"] = contest.scalar(QStringLiteral("SELECT count(*) FROM [QSO] WHERE [ID LLISTA] = ? AND [Marca] <> 0"),
                                               {book.list})
                                    .toDouble();
}
BENCHMARK(BM_CheckList)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
