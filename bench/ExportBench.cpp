// What exporting a large contest costs: 10 active lists of 5,000 QSOs each
// (50,000 QSOs) written to every exchange format, files included.
#include "exchange/AdifWriter.h"
#include "exchange/CabrilloLog.h"
#include "exchange/EdiWriter.h"
#include "exchange/TextExport.h"
#include "shell/ProgramState.h"
#include "shell/StartUp.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"

#include <QTemporaryDir>
#include <QTime>
#include <benchmark/benchmark.h>

#include <memory>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::List;
using kx::test::Qso;

namespace {

constexpr int kLists = 10;
constexpr int kQsosPerList = 5'000;

struct Contest {
    test::ProgramFolderFixture folder;
    QTemporaryDir out;
    std::unique_ptr<ContestBuilder> builder;

    Contest()
    {
        startup::buildBandTables(state());
        builder = std::make_unique<ContestBuilder>();
        ContestBuilder& b = *builder;
        b.set("COMENTARIS FULL RESUM", QStringLiteral("Buenas condiciones durante todo el concurso."));
        static const int bands[] = {50, 70, 144, 432, 1296, 2300, 3400, 5700, 10000, 24000};
        static const QString modes[] = {QStringLiteral("SSB"), QStringLiteral("CW"), QStringLiteral("FM")};
        b.db().transaction([&] {
            for (int l = 0; l < kLists; ++l) {
                const int list = b.list(List().band(bands[l]).set("INDICATIU", "EA3XYZ/P").set("INDICATIU NET", "EA3XYZ"));
                for (int i = 0; i < kQsosPerList; ++i) {
                    const QString square = QStringLiteral("JN%1").arg(i % 100, 2, 10, QChar(u'0'));
                    b.qso(list, Qso()
                                    .call(QStringLiteral("EA%1B%2").arg(i % 10).arg(i, 4, 10, QChar(u'0')))
                                    .locator(square + QStringLiteral("LL"))
                                    .at(QStringLiteral("2026-07-04"), QTime(0, 0).addSecs((i * 17) % 86400).toString("HH:mm:ss"))
                                    .mode(modes[i % 3])
                                    .sent(QStringLiteral("%1").arg(i + 1, 3, 10, QChar(u'0')))
                                    .received(QString::number(i % 900 + 1))
                                    .qrb(i % 1200)
                                    .points(i % 1200)
                                    .dxcc(i % 7 ? QStringLiteral("EA") : QStringLiteral("F"))
                                    .duplicate(i % 97 == 0));
                }
            }
        });
    }

    static Contest& get()
    {
        static Contest c;
        return c;
    }
    ExportSource source() const { return ExportSource(builder->db(), builder->contest()); }
};

const OverwriteQuestion kReplace = [](const QString&) { return true; };

void BM_ExportEdi(benchmark::State& state)
{
    Contest& c = Contest::get();
    for (auto _ : state)
        benchmark::DoNotOptimize(exportEdi(c.source(), c.out.filePath("edi"), kReplace));
    state.counters["QSOs"] = kLists * kQsosPerList;
}
BENCHMARK(BM_ExportEdi)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportAdifOneFile(benchmark::State& state)
{
    Contest& c = Contest::get();
    for (auto _ : state)
        benchmark::DoNotOptimize(exportAdif(c.source(), c.out.filePath("adif"), AdifExtendedVersion, false, kReplace));
    state.counters["QSOs"] = kLists * kQsosPerList;
}
BENCHMARK(BM_ExportAdifOneFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportCabrillo(benchmark::State& state)
{
    Contest& c = Contest::get();
    for (auto _ : state)
        benchmark::DoNotOptimize(writeCabrilloLogs(c.out.path(), cabrilloLogs(c.source())));
    state.counters["QSOs"] = kLists * kQsosPerList;
}
BENCHMARK(BM_ExportCabrillo)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportText(benchmark::State& state)
{
    Contest& c = Contest::get();
    TextLayout layout;
    layout.header = QList<bool>(9, true);
    for (auto _ : state) {
        const ExportSource src = c.source();
        int n = 0;
        for (const QSqlRecord& list : src.activeLists())
            writeLines(c.out.filePath(QStringLiteral("text%1.txt").arg(n++)), textFile(src, list, layout));
    }
    state.counters["QSOs"] = kLists * kQsosPerList;
}
BENCHMARK(BM_ExportText)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
