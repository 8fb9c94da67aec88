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
#include <sys/resource.h>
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

// Processor time, in milliseconds, of this process's threads (`who`
// RUSAGE_SELF) or of its children ended and waited for (RUSAGE_CHILDREN).
double cpuMs(int who)
{
    rusage u{};
    getrusage(who, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Wall and processor time of one run, in milliseconds.
struct Took {
    double wall = 0;
    double cpu = 0;
};

// One carry of a fresh copy of the installation; the copy and the closing
// of the connections are not counted. Its processor time is this process's
// (the sorting threads among them) and the reader child's.
Took carryOnce(const QString& source)
{
    QTemporaryDir run;
    QFile::copy(source, QDir(run.path()).filePath("Contest.mdb"));
    const double cpu = cpuMs(RUSAGE_SELF) + cpuMs(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    upgrade::CarryReport report;
    upgrade::carryJetContest(run.path(), report);
    const Took took{double(timer.nsecsElapsed()) / 1e6, cpuMs(RUSAGE_SELF) + cpuMs(RUSAGE_CHILDREN) - cpu};
    Database::closeAll();
    return took;
}

// mdb-export reading every table of the file, its output thrown away;
// a negative wall time where it failed.
Took mdbExportOnce(const QString& source)
{
    const double cpu = cpuMs(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    for (const char* t : {"Dades generals", "Llistes", "QSO", "Versio"}) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("mdb-export"), {source, QString::fromLatin1(t)});
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            return {-1, 0};
    }
    return {double(timer.nsecsElapsed()) / 1e6, cpuMs(RUSAGE_CHILDREN) - cpu};
}

void BM_JetCarry(benchmark::State& state)
{
    const QString source = QDir(jetInstallation()).filePath("Contest.mdb");
    for (auto _ : state)
        state.SetIterationTime(carryOnce(source).wall / 1000);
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
        const double ms = mdbExportOnce(source).wall;
        if (ms < 0)
            state.SkipWithError("mdb-export failed");
        state.SetIterationTime(ms / 1000);
    }
    state.counters["QSOs"] = kQsos;
}
BENCHMARK(BM_JetCarry_MdbExport)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

// The carry against mdb-export in alternating pairs, the one that goes first
// taking turns, so a machine that slows down or speeds up weighs on both
// alike. Each pair's times and ratios go to the standard error; the counters
// are the median and the worst ratio of wall times, and the median ratio of
// processor times, which a busy machine sways less. Its time is the carry's.
void BM_JetCarry_Pairs(benchmark::State& state)
{
    const QString source = QDir(jetInstallation()).filePath("Contest.mdb");
    std::vector<double> ratios, cpuRatios;
    for (auto _ : state) {
        const bool carryFirst = ratios.size() % 2 == 0;
        Took carry = carryFirst ? carryOnce(source) : Took{};
        const Took mdb = mdbExportOnce(source);
        if (!carryFirst)
            carry = carryOnce(source);
        if (mdb.wall <= 0) {
            state.SkipWithError("mdb-export failed");
            break;
        }
        state.SetIterationTime(carry.wall / 1000);
        ratios.push_back(carry.wall / mdb.wall);
        cpuRatios.push_back(carry.cpu / std::max(mdb.cpu, 1.0));
        std::fprintf(stderr, "pair %2zu: carry %6.0f ms (cpu %6.0f), mdb-export %6.0f ms (cpu %6.0f), %.2fx (cpu %.2fx)\n",
                     ratios.size(), carry.wall, carry.cpu, mdb.wall, mdb.cpu, ratios.back(), cpuRatios.back());
    }
    if (ratios.empty())
        return;
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    };
    state.counters["ratio_median"] = median(ratios);
    state.counters["ratio_worst"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["cpu_ratio_median"] = median(cpuRatios);
}
BENCHMARK(BM_JetCarry_Pairs)->Unit(benchmark::kMillisecond)->Iterations(8)->UseManualTime();

}  // namespace
