// What a file from outside costs before its rows: another station's logging
// database opened while its folder is connected, its schema checked as it
// is at every opening, and checked whole after another station changed it;
// and a transfer file of four small contests listed, then each of them
// imported, as the import window does.
#include "exchange/TransferFile.h"
#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "schema/Schema.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace kx;
using namespace kx::test;

namespace {

void BM_PeerDatabaseOpened(benchmark::State& state)
{
    const ProgramFolderFixture own;
    const QTemporaryDir share;
    Schema::layOut(share.path());
    ProgramFolder::connectTo(share.path());
    for (auto _ : state) {
        // Closed again as the handle goes: the next opening checks anew.
        const Database db = Database::open(QStringLiteral("Contest.mdb"));
        benchmark::DoNotOptimize(db.scalar(QStringLiteral("SELECT count(*) FROM [QSO]")));
    }
    ProgramFolder::connectTo({});
}
BENCHMARK(BM_PeerDatabaseOpened)->Unit(benchmark::kMicrosecond);

void BM_PeerDatabaseOpenedAfterAChange(benchmark::State& state)
{
    const ProgramFolderFixture own;
    const QTemporaryDir share;
    Schema::layOut(share.path());
    ProgramFolder::connectTo(share.path());
    sqlite3* other = nullptr;
    sqlite3_open_v2(QFile::encodeName(ProgramFolder::fileIn(share.path(), QStringLiteral("Contest.mdb"))).constData(),
                    &other, SQLITE_OPEN_READWRITE, nullptr);
    int n = 0;
    for (auto _ : state) {
        // Another station's index, new each time: a schema text never seen,
        // with every table this version's.
        state.PauseTiming();
        const QByteArray change = QStringLiteral("DROP INDEX IF EXISTS [bench%1]; CREATE INDEX [bench%2] ON [QSO] ([ID]);")
                                      .arg(n)
                                      .arg(n + 1)
                                      .toUtf8();
        ++n;
        sqlite3_exec(other, change.constData(), nullptr, nullptr, nullptr);
        state.ResumeTiming();
        const Database db = Database::open(QStringLiteral("Contest.mdb"));
        benchmark::DoNotOptimize(db.scalar(QStringLiteral("SELECT count(*) FROM [QSO]")));
    }
    sqlite3_close(other);
    ProgramFolder::connectTo({});
}
BENCHMARK(BM_PeerDatabaseOpenedAfterAChange)->Unit(benchmark::kMicrosecond);

// One QSO written into another station's logging database, which reads and
// checks the schema again under the write's lock; beside it the same write
// into this station's own.
void BM_QsoWritten(benchmark::State& state)
{
    const ProgramFolderFixture own;
    const QTemporaryDir share;
    Schema::layOut(share.path());
    const bool peer = state.range(0) != 0;
    if (peer)
        ProgramFolder::connectTo(share.path());
    const Database db = Database::open(QStringLiteral("Contest.mdb"));
    db.exec(QStringLiteral("INSERT INTO [Dades generals] ([DENOMINACIO]) VALUES ('Bench')"));
    db.exec(QStringLiteral("INSERT INTO [Llistes] ([NUM CONTEST], [BANDA]) VALUES (?, 144)"), {db.lastInsertId()});
    const qint64 list = db.lastInsertId();
    int n = 0;
    for (auto _ : state)
        db.exec(QStringLiteral("INSERT INTO [QSO] ([ID LLISTA], [NUM QSO], [INDICATIU]) VALUES (?, ?, 'EA3X')"),
                {list, ++n});
    ProgramFolder::connectTo({});
}
BENCHMARK(BM_QsoWritten)->ArgName("peer")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_TransferListedAndImported(benchmark::State& state)
{
    const ProgramFolderFixture folder;
    const Database db = Database::open(QStringLiteral("Contest.mdb"));
    QList<int> contests;
    for (int c = 0; c < 4; ++c) {
        ContestBuilder b(db);
        const int list = b.list(List().band(144));
        for (int q = 0; q < 10; ++q)
            b.qso(list, Qso().call(QStringLiteral("EA3A%1").arg(QChar(u'A' + q))));
        contests << b.contest();
    }
    const QTemporaryDir out;
    const QString path =
        writeTransferFile(db, QDir(out.path()).filePath(QStringLiteral("KXfour")), contests, {}).written.value(0);
    for (auto _ : state) {
        for (const TransferContest& c : readTransferContests(path).contests)
            importTransferContest(db, c);
    }
    state.counters["contests"] = 4;
}
BENCHMARK(BM_TransferListedAndImported)->Unit(benchmark::kMillisecond);

}  // namespace
