// What the shared callsign and locator routines cost per QSO: each runs once
// per edited field and once per QSO of an import or a recount.
#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "schema/Schema.h"
#include "shell/Callsigns.h"
#include "shell/Locators.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kx;

namespace {

const QStringList kLocators = {"JN11CK", "JN12CK", "IN80DK", "IO91WM", "JN18DU", "JO11CK", "JN21CK", "KN04FR"};
const QStringList kTyped = {"ea3qq",    "EA3QQ-P",  "EA3QQ/P3",  "F/EA3QQ", "G/EA3QQ/P",
                            "DL1ABC/P", "S51QQ",    "EA6/EA3QQ", "I2 XYZ",  "on4ab/m"};
const QStringList kCalls = {"EA3QQ",  "DL1ABC",  "F/EA3QQ", "G4QQ/M", "S51QQ/P",  "EA3QQ/8", "OK1XYZ",
                            "IK2ABC", "9A2AA",   "LZ1ZZ",   "YU1AA",  "ON4AB/P",  "HB9XYZ", "OE1ABC",
                            "SP9XX",  "PA3ABC",  "OZ1ABC",  "CT1ABC", "EA6/EA3QQ", "W1AW"};

// A program folder with the shipped reference database and its full prefix table.
struct ReferenceFolder {
    QTemporaryDir dir;
    Database extres;
    ReferenceFolder()
    {
        const QString file = QDir(dir.path()).filePath("Extres.mdb");
        Schema::create(file, DatabaseKind::Extres);
        ProgramFolder::setPath(dir.path());
        extres = Database::openFile(file);
    }
    ~ReferenceFolder()
    {
        extres = Database();
        Database::closeAll();
        forgetReferenceTables();
        ProgramFolder::setPath({});
    }
};

void BM_CalculaQRB(benchmark::State& state)
{
    qsizetype i = 0;
    for (auto _ : state) {
        const QString& a = kLocators[i % kLocators.size()];
        const QString& b = kLocators[(i + 3) % kLocators.size()];
        benchmark::DoNotOptimize(CalculaQRB(a, b));
        ++i;
    }
}
BENCHMARK(BM_CalculaQRB);

void BM_CalcularRumb(benchmark::State& state)
{
    qsizetype i = 0;
    for (auto _ : state) {
        const QString& a = kLocators[i % kLocators.size()];
        const QString& b = kLocators[(i + 3) % kLocators.size()];
        benchmark::DoNotOptimize(CalcularRumb(a, b));
        ++i;
    }
}
BENCHMARK(BM_CalcularRumb);

void BM_IndicatiuNet(benchmark::State& state)
{
    const bool reduce = state.range(0) != 0;
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(IndicatiuNet(kTyped[i % kTyped.size()], reduce));
        ++i;
    }
}
BENCHMARK(BM_IndicatiuNet)->Arg(0)->Arg(1)->ArgName("reduce");

// The table is in memory after the first call; this is the price of every later one.
void BM_QuinPais(benchmark::State& state)
{
    ReferenceFolder folder;
    const bool ofFolder = state.range(0) != 0;
    QuinPais(kCalls.first(), folder.extres);
    qsizetype i = 0;
    for (auto _ : state) {
        const QString& call = kCalls[i % kCalls.size()];
        benchmark::DoNotOptimize(ofFolder ? QuinPais(call) : QuinPais(call, folder.extres));
        ++i;
    }
    state.counters["prefixes"] =
        folder.extres.scalar(QStringLiteral("SELECT count(*) FROM [DXCC]")).toDouble();
}
BENCHMARK(BM_QuinPais)->Arg(0)->Arg(1)->ArgName("program_folder");

// The first call after a change of program folder reads the whole table.
void BM_QuinPaisFirstCall(benchmark::State& state)
{
    ReferenceFolder folder;
    for (auto _ : state) {
        forgetReferenceTables();
        benchmark::DoNotOptimize(QuinPais(QStringLiteral("DL1ABC"), folder.extres));
    }
}
BENCHMARK(BM_QuinPaisFirstCall)->Unit(benchmark::kMillisecond);

}  // namespace
