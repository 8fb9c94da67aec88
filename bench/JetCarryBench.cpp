// What bringing an installation from the other platform costs: a Jet 4
// logging database of 200,000 QSOs (four lists of one contest) carried into
// a new SQLite one with today's schema, its rows read in a child process and
// typed for each field. Beside it, the same rows read by mdb-export, the
// tool that ships with libmdb, with its output thrown away, alone and in
// alternating pairs with the carry.
#include "schema/Database.h"
#include "schema/JetFile.h"
#include "support/JetSchema.h"
#include "support/JetWriter.h"
#include "upgrader/JetInstallation.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <random>
#include <vector>

using namespace kx;
using namespace kx::test;

namespace {

constexpr int kQsos = 200000;

JetTable table(const QString& name)
{
    return JetTable{name, jetColumnsOf(DatabaseKind::Contest, name), {}};
}

// A value for each field by its type; fixed seed.
QVariantList rowOf(const JetTable& t, std::mt19937& rng, const QHash<QString, QVariant>& given)
{
    QVariantList row;
    for (const JetColumn& c : t.columns) {
        const auto it = given.constFind(c.name);
        if (it != given.cend()) {
            row << it.value();
            continue;
        }
        switch (c.type) {
        case JetType::Bool:
            row << (rng() % 50 == 0);
            break;
        case JetType::Int:
            row << int(rng() % 3);
            break;
        case JetType::Long:
            row << qint64(rng() % 1000);
            break;
        case JetType::Single:
        case JetType::Double:
            row << 1.0;
            break;
        case JetType::DateTime:
            row << (c.name.startsWith(QLatin1String("HORA")) ? QVariant(QTime(0, 0).addSecs(int(rng() % 86400)))
                                                              : QVariant(QDate(2026, 7, 4)));
            break;
        default:
            row << QStringLiteral("EA%1XYZ").arg(rng() % 10);
            break;
        }
    }
    return row;
}

// The installation, written once per process; each run works on a copy.
QString jetInstallation()
{
    static QTemporaryDir dir;
    static bool written = false;
    if (!written) {
        {
            std::mt19937 rng(50);
            JetTable general = table("Dades generals"), llistes = table("Llistes"), qso = table("QSO"),
                     versio = table("Versio");
            general.rows << rowOf(general, rng, {{"NUM CONTEST", 1}, {"DENOMINACIO", "Bench"}});
            for (int l = 1; l <= 4; ++l)
                llistes.rows << rowOf(llistes, rng, {{"ID LLISTA", l}, {"NUM CONTEST", 1}});
            for (int i = 1; i <= kQsos; ++i)
                qso.rows << rowOf(qso, rng, {{"ID", i}, {"ID LLISTA", 1 + i % 4}, {"NUM QSO", i}});
            versio.rows << QVariantList{"2.16"};
            writeJetFile(QDir(dir.path()).filePath("Contest.mdb"), JetVersion::Jet4, {general, llistes, qso, versio});
        }
        // The rows above, freed, leave the heap in some hundred thousand
        // small blocks: handed back now, or the first carry of the process
        // pays to gather them (0.12 s, its pair's ratio up by a tenth), which
        // the program, holding no such heap when it carries, does not.
        malloc_trim(0);
        written = true;
    }
    return dir.path();
}

// One carry of a fresh copy of the installation, in milliseconds; the copy
// and the closing of the connections are not counted.
double carryOnce(const QString& source)
{
    QTemporaryDir run;
    QFile::copy(source, QDir(run.path()).filePath("Contest.mdb"));
    QElapsedTimer timer;
    timer.start();
    upgrade::CarryReport report;
    upgrade::carryJetContest(run.path(), report);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    Database::closeAll();
    return ms;
}

// mdb-export reading every table of the file, its output thrown away, in
// milliseconds; negative where it failed.
double mdbExportOnce(const QString& source)
{
    QElapsedTimer timer;
    timer.start();
    for (const char* t : {"Dades generals", "Llistes", "QSO", "Versio"}) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("mdb-export"), {source, QString::fromLatin1(t)});
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            return -1;
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_JetCarry(benchmark::State& state)
{
    const QString source = QDir(jetInstallation()).filePath("Contest.mdb");
    for (auto _ : state)
        state.SetIterationTime(carryOnce(source) / 1000);
    state.counters["QSOs"] = kQsos;
}
BENCHMARK(BM_JetCarry)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

// The child's part alone: the Jet rows into an untyped SQLite copy.
void BM_JetCarry_ReadOnly(benchmark::State& state)
{
    const QString source = QDir(jetInstallation()).filePath("Contest.mdb");
    for (auto _ : state) {
        QTemporaryDir run;
        jet::copyToSqlite(source, QDir(run.path()).filePath("raw.sqlite"));
    }
    state.counters["QSOs"] = kQsos;
}
BENCHMARK(BM_JetCarry_ReadOnly)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_JetCarry_MdbExport(benchmark::State& state)
{
    const QString source = QDir(jetInstallation()).filePath("Contest.mdb");
    for (auto _ : state) {
        const double ms = mdbExportOnce(source);
        if (ms < 0)
            state.SkipWithError("mdb-export failed");
        state.SetIterationTime(ms / 1000);
    }
    state.counters["QSOs"] = kQsos;
}
BENCHMARK(BM_JetCarry_MdbExport)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

// The carry against mdb-export in alternating pairs, the one that goes first
// taking turns, so a machine that slows down or speeds up weighs on both
// alike. Each pair's times and ratio go to the standard error; the counters
// are the median and the worst ratio. Its time is the carry's.
void BM_JetCarry_Pairs(benchmark::State& state)
{
    const QString source = QDir(jetInstallation()).filePath("Contest.mdb");
    std::vector<double> ratios;
    for (auto _ : state) {
        const bool carryFirst = ratios.size() % 2 == 0;
        double carry = carryFirst ? carryOnce(source) : 0;
        const double mdb = mdbExportOnce(source);
        if (!carryFirst)
            carry = carryOnce(source);
        if (mdb <= 0) {
            state.SkipWithError("mdb-export failed");
            break;
        }
        state.SetIterationTime(carry / 1000);
        ratios.push_back(carry / mdb);
        std::fprintf(stderr, "pair %2zu: carry %6.0f ms, mdb-export %6.0f ms, %.2fx\n", ratios.size(), carry, mdb,
                     ratios.back());
    }
    if (ratios.empty())
        return;
    std::sort(ratios.begin(), ratios.end());
    const size_t n = ratios.size();
    state.counters["ratio_median"] = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
    state.counters["ratio_worst"] = ratios.back();
}
BENCHMARK(BM_JetCarry_Pairs)->Unit(benchmark::kMillisecond)->Iterations(8)->UseManualTime();

}  // namespace
