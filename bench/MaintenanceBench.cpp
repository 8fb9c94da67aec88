// What the database upkeep costs on a large logging database: the country
// fill of an upgrade over 50,000 QSOs (one lookup and one write per QSO, in
// one transaction), and a compaction and a backup of the same database.
#include "schema/ProgramFolder.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"
#include "tools/Backup.h"
#include "tools/Compaction.h"
#include "upgrader/SchemaSteps.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::List;
using kx::test::Qso;

namespace {

constexpr int kQsos = 50'000;

struct BigLog {
    test::ProgramFolderFixture folder;
    BigLog()
    {
        static const char* calls[] = {"EA3ABC", "F6XYZ/P", "DL1AA", "G4ABC/P1", "EA6AB", "OE3XYZ", "I2ABC/5", "HB9ZZ"};
        ContestBuilder b;
        b.db().transaction([&] {
            const int list = b.list(List());
            for (int i = 0; i < kQsos; ++i)
                b.qso(list, Qso().call(QString::fromLatin1(calls[i % 8])));
        });
    }
};

void BM_UpgradeCountryFill(benchmark::State& state)
{
    BigLog log;
    const Database contest = Database::open("Contest.mdb");
    const Database extres = Database::open("Extres.mdb");
    for (auto _ : state)
        contest.transaction([&] { upgrade::addCountries(contest, extres, {}, {}); });
    state.counters["qsos"] = kQsos;
}
BENCHMARK(BM_UpgradeCountryFill)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Compaction(benchmark::State& state)
{
    BigLog log;
    for (auto _ : state)
        compactDatabase(ProgramFolder::file("Contest.mdb"), true, QDate(2026, 12, 12));
}
BENCHMARK(BM_Compaction)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Backup(benchmark::State& state)
{
    BigLog log;
    QTemporaryDir stick;
    for (auto _ : state)
        backUpDatabase(ProgramFolder::file("Contest.mdb"), stick.path());
}
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
