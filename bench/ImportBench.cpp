// What importing costs: one EDI file of 10,000 QSOs read, checked and
// written as a new contest with its totals; and a contest of 10,000 QSOs
// written to a transfer file and copied back.
#include "exchange/EdiImport.h"
#include "exchange/ExportFiles.h"
#include "exchange/TransferFile.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>
#include <benchmark/benchmark.h>

using namespace kx;

namespace {

constexpr int kQsos = 10'000;

struct EdiFile {
    test::ProgramFolderFixture folder;
    QTemporaryDir out;
    QString path;

    EdiFile()
    {
        QStringList lines{"[REG1TEST;1]", "TName=Bench", "TDate=20260704;20260705", "PCall=EA3XYZ/P", "PWWLo=JN11CK",
                          "PSect=SINGLE", "PBand=144 MHz", "MOpe1=EA3AAB;EA3CCD", QStringLiteral("[QSORecords;%1]").arg(kQsos)};
        for (int i = 0; i < kQsos; ++i) {
            const QString time = QTime(14, 0).addSecs((i * 8) % 86400).toString(QStringLiteral("HHmm"));
            lines << QStringLiteral("260704;%1;EA%2B%3;%4;59;%5;59;%6;;JN%7LL;%8;;%9;;%10")
                         .arg(time)
                         .arg(i % 10)
                         .arg(i, 4, 10, QChar(u'0'))
                         .arg(i % 3 + 1)
                         .arg(i + 1, 4, 10, QChar(u'0'))
                         .arg(i % 900 + 1, 4, 10, QChar(u'0'))
                         .arg(i % 100, 2, 10, QChar(u'0'))
                         .arg(i % 1200)
                         .arg(i < 100 ? "N" : "")
                         .arg(i % 97 == 0 ? "D" : "");
        }
        path = QDir(out.path()).filePath(QStringLiteral("bench.edi"));
        writeLines(path, lines);
    }
};

void BM_ImportEdi10000(benchmark::State& state)
{
    EdiFile f;
    const Database db = Database::open(QStringLiteral("Contest.mdb"));
    const Database extres = Database::open(QStringLiteral("Extres.mdb"));
    for (auto _ : state) {
        const EdiScan scan = scanEdiFiles({f.path});
        const EdiImportOutcome out = importEdiContests(db, extres, scan, scan.entries);
        if (out.contests.size() != 1)
            state.SkipWithError("import failed");
    }
    state.counters["QSOs"] = kQsos;
}
BENCHMARK(BM_ImportEdi10000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TransferRoundTrip10000(benchmark::State& state)
{
    EdiFile f;
    const Database db = Database::open(QStringLiteral("Contest.mdb"));
    const EdiScan scan = scanEdiFiles({f.path});
    const int contest =
        importEdiContests(db, Database::open(QStringLiteral("Extres.mdb")), scan, scan.entries).contests.value(0);
    int n = 0;
    for (auto _ : state) {
        const QString base = QDir(f.out.path()).filePath(QStringLiteral("KXbench%1").arg(++n));
        const ExportOutcome o = writeTransferFile(db, base, {contest}, {});
        const TransferListing listing = readTransferContests(o.written.value(0));
        importTransferContest(db, listing.contests.value(0));
    }
    state.counters["QSOs"] = kQsos;
}
BENCHMARK(BM_TransferRoundTrip10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
