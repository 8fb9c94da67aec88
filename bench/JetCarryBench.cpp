// What bringing an installation from the other platform costs: a Jet 4
// logging database of 200,000 QSOs (four lists of one contest) carried into
// a new SQLite one with today's schema, its rows read in a child process and
// typed for each field. Beside it, the same rows read by mdb-export, the
// tool that ships with libmdb, with its output thrown away.
#include "schema/Database.h"
#include "schema/JetFile.h"
#include "support/JetSchema.h"
#include "support/JetWriter.h"
#include "upgrader/JetInstallation.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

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
        std::mt19937 rng(50);
        JetTable general = table("Dades generals"), llistes = table("Llistes"), qso = table("QSO"), versio = table("Versio");
        general.rows << rowOf(general, rng, {{"NUM CONTEST", 1}, {"DENOMINACIO", "Bench"}});
        for (int l = 1; l <= 4; ++l)
            llistes.rows << rowOf(llistes, rng, {{"ID LLISTA", l}, {"NUM CONTEST", 1}});
        for (int i = 1; i <= kQsos; ++i)
            qso.rows << rowOf(qso, rng, {{"ID", i}, {"ID LLISTA", 1 + i % 4}, {"NUM QSO", i}});
        versio.rows << QVariantList{"2.16"};
        writeJetFile(QDir(dir.path()).filePath("Contest.mdb"), JetVersion::Jet4, {general, llistes, qso, versio});
        written = true;
    }
    return dir.path();
}

void BM_JetCarry(benchmark::State& state)
{
    const QString source = QDir(jetInstallation()).filePath("Contest.mdb");
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir run;
        QFile::copy(source, QDir(run.path()).filePath("Contest.mdb"));
        state.ResumeTiming();
        upgrade::CarryReport report;
        upgrade::carryJetContest(run.path(), report);
        state.PauseTiming();
        Database::closeAll();
        state.ResumeTiming();
    }
    state.counters["QSOs"] = kQsos;
}
BENCHMARK(BM_JetCarry)->Unit(benchmark::kMillisecond)->Iterations(2);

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
        for (const char* t : {"Dades generals", "Llistes", "QSO", "Versio"}) {
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            p.start(QStringLiteral("mdb-export"), {source, QString::fromLatin1(t)});
            if (!p.waitForFinished(-1) || p.exitCode() != 0)
                state.SkipWithError("mdb-export failed");
        }
    }
    state.counters["QSOs"] = kQsos;
}
BENCHMARK(BM_JetCarry_MdbExport)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
