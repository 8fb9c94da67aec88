// What importing costs: one EDI file of 5,000, 50,000 or 200,000 QSOs read,
// checked and written as a new contest with its totals, into the logging
// database of the contest of that size. Beside it, the least it can cost:
// the file's lines read and split, and each QSO written by one prepared
// INSERT, in one transaction. And a contest of 10,000 QSOs written to a
// transfer file and copied back.
#include "BenchContest.h"
#include "exchange/EdiImport.h"
#include "exchange/ExportFiles.h"
#include "exchange/TransferFile.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>

#include <cstdio>
#include <cstring>
#include <map>

using namespace kx;
using namespace kx::bench;

namespace {

// An EDI file of `qsos` QSOs on 144 MHz over 24 hours, its stations those of
// the contest of the same size; a few duplicates and first-square marks.
QStringList ediLines(int qsos)
{
    QStringList lines{"[REG1TEST;1]", "TName=Bench", "TDate=20260704;20260705", "PCall=EA3XYZ/P", "PWWLo=JN11CK",
                      "PSect=SINGLE", "PBand=144 MHz", "MOpe1=EA3AAB;EA3CCD", QStringLiteral("[QSORecords;%1]").arg(qsos)};
    const int stations = qsos / 4 + 1;
    for (int i = 0; i < qsos; ++i) {
        const int station = int((std::int64_t(i) * 31) % stations);
        const int clock = 14 * 3600 + int(std::int64_t(i) * 86400 / qsos);
        const QString date = clock < 86400 ? QStringLiteral("260704") : QStringLiteral("260705");
        const QString time = QTime(0, 0).addSecs(clock % 86400).toString(QStringLiteral("HHmm"));
        lines << QStringLiteral("%1;%2;%3;%4;59;%5;59;%6;;%7;%8;;%9;;%10")
                     .arg(date, time, QString::fromStdString(stationCall(station)))
                     .arg(i % 3 + 1)
                     .arg(i + 1, 4, 10, QChar(u'0'))
                     .arg(station % 900 + 1, 4, 10, QChar(u'0'))
                     .arg(QString::fromStdString(stationLocator(station)))
                     .arg(i % 1200)
                     .arg(i < 100 ? "N" : "")
                     .arg(i % 97 == 50 ? "D" : "");
    }
    return lines;
}

// One file per size, written once per process.
QString ediFile(int qsos)
{
    static QTemporaryDir dir;
    static std::map<int, QString> files;
    auto it = files.find(qsos);
    if (it == files.end()) {
        const QString path = dir.filePath(QStringLiteral("bench%1.edi").arg(qsos));
        writeLines(path, ediLines(qsos));
        it = files.emplace(qsos, path).first;
    }
    return it->second;
}

void BM_EdiImport(benchmark::State& state)
{
    const int qsos = int(state.range(0));
    const QString path = ediFile(qsos);
    const Workspace w(qsos, true);
    const Database db = Database::open(QStringLiteral("Contest.mdb"));
    const Database extres = Database::open(QStringLiteral("Extres.mdb"));
    for (auto _ : state) {
        const EdiScan scan = scanEdiFiles({path});
        const EdiImportOutcome out = importEdiContests(db, extres, scan, scan.entries);
        if (out.contests.size() != 1)
            state.SkipWithError("import failed");
    }
    state.counters["QSOs"] = qsos;
}
BENCHMARK(BM_EdiImport)->Apply(atSizes);

// The text of field `n` of a line split at ';'.
struct Fields {
    const char* at[16] = {};
    int size[16] = {};
    int count = 0;
    explicit Fields(const char* line)
    {
        const char* start = line;
        for (const char* p = line;; ++p) {
            if (*p == ';' || *p == '\r' || *p == '\n' || *p == 0) {
                if (count < 16) {
                    at[count] = start;
                    size[count] = int(p - start);
                    ++count;
                }
                if (*p != ';')
                    break;
                start = p + 1;
            }
        }
    }
    std::string text(int n) const { return n < count ? std::string(at[n], size_t(size[n])) : std::string(); }
};

void BM_EdiImport_Baseline(benchmark::State& state)
{
    const int qsos = int(state.range(0));
    const QString path = ediFile(qsos);
    const Workspace w(qsos, true);
    const Sqlite db(w.file(QStringLiteral("Contest.mdb")));
    static const char* const modes[] = {"", "SSB", "CW", "SSB", "CW", "AM", "FM"};
    for (auto _ : state) {
        FILE* f = std::fopen(QFile::encodeName(path).constData(), "rb");
        char line[1024];
        std::string call, locator = "JN11CK";
        while (std::fgets(line, sizeof line, f) && std::strncmp(line, "[QSORecords", 11) != 0) {
            const Fields kv(line);
            if (!std::strncmp(line, "PCall=", 6))
                call = kv.text(0).substr(6);
            else if (!std::strncmp(line, "PWWLo=", 6))
                locator = kv.text(0).substr(6);
        }
        db.exec("BEGIN IMMEDIATE");
        Statement(db, "INSERT INTO [Dades generals] ([CODI PREDEFINIT], [DENOMINACIO], [TIPUS DE CONTROLS]) "
                      "VALUES (999, 'Bench (REG1TEST)', 1)")
            .run();
        const std::int64_t contest = sqlite3_last_insert_rowid(db.handle());
        Statement(db, "INSERT INTO [Llistes] ([NUM CONTEST], [INDICATIU], [BANDA], [ACTIVA]) VALUES (?, ?, 144, 1)")
            .bind(1, contest)
            .bind(2, call)
            .run();
        const std::int64_t list = sqlite3_last_insert_rowid(db.handle());
        Statement(db, "INSERT INTO [Periodes] ([NUM CONTEST], [NUM LLISTA], [NUM PERIODE], [QTH LOCATOR], [GRID]) "
                      "VALUES (?, ?, 1, ?, ?)")
            .bind(1, contest)
            .bind(2, list)
            .bind(3, locator)
            .bind(4, locator.substr(0, 4))
            .run();
        Statement insert(db, "INSERT INTO [QSO] ([ID LLISTA], [DATA], [HORA], [PERIODE], [NUM QSO], [INDICATIU], "
                             "[INDICATIU NET], [RST ENVIAT], [CONTROL ENVIAT], [RST REBUT], [CONTROL REBUT], [MODE], "
                             "[QTH LOCATOR], [GRID], [Multiplicadors], [QRB], [PUNTS], [REPETIT], [BANDA], "
                             "[ID REPETICIO], [ID MULTIPLICADOR]) "
                             "VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 144, ?, ?)");
        int n = 0;
        while (std::fgets(line, sizeof line, f)) {
            const Fields q(line);
            if (q.count < 10)
                continue;
            char date[16], time[16];
            std::snprintf(date, sizeof date, "20%.2s-%.2s-%.2s", q.at[0], q.at[0] + 2, q.at[0] + 4);
            std::snprintf(time, sizeof time, "%.2s:%.2s:00", q.at[1], q.at[1] + 2);
            const std::string worked = q.text(2);
            const std::string net = worked.substr(0, worked.find('/'));
            const std::string loc = q.text(9);
            const int code = q.size[3] == 1 && q.at[3][0] >= '0' && q.at[3][0] <= '6' ? q.at[3][0] - '0' : 0;
            const bool newSquare = q.text(12) == "N";
            insert.bind(1, list)
                .bind(2, date)
                .bind(3, time)
                .bind(4, ++n)
                .bind(5, worked)
                .bind(6, net)
                .bind(7, q.at[4], q.size[4])
                .bind(8, q.at[5], q.size[5])
                .bind(9, q.at[6], q.size[6])
                .bind(10, q.at[7], q.size[7])
                .bind(11, modes[code])
                .bind(12, loc)
                .bind(13, loc.substr(0, 4))
                .bind(14, newSquare ? 1 : 0)
                .bind(15, plainDistance(locator.c_str(), loc.c_str()))
                .bind(16, std::atoll(q.text(10).c_str()))
                .bind(17, q.text(14) == "D" ? 1 : 0)
                .bind(18, net);
            if (newSquare)
                insert.bind(19, loc.substr(0, 4));
            else
                insert.bindNull(19);
            insert.run();
        }
        std::fclose(f);
        db.exec("COMMIT");
    }
    state.counters["QSOs"] = qsos;
}
BENCHMARK(BM_EdiImport_Baseline)->Apply(atSizes);

void BM_TransferRoundTrip10000(benchmark::State& state)
{
    const test::ProgramFolderFixture folder;
    const QString path = ediFile(10'000);
    const Database db = Database::open(QStringLiteral("Contest.mdb"));
    const EdiScan scan = scanEdiFiles({path});
    const int contest =
        importEdiContests(db, Database::open(QStringLiteral("Extres.mdb")), scan, scan.entries).contests.value(0);
    const QTemporaryDir out;
    int n = 0;
    for (auto _ : state) {
        const QString base = QDir(out.path()).filePath(QStringLiteral("KXbench%1").arg(++n));
        const ExportOutcome o = writeTransferFile(db, base, {contest}, {});
        const TransferListing listing = readTransferContests(o.written.value(0));
        importTransferContest(db, listing.contests.value(0));
    }
    state.counters["QSOs"] = 10'000;
}
BENCHMARK(BM_TransferRoundTrip10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A transfer file of one contest of 10,000 lists and 200,000 QSOs, with a
// part per list, imported whole. The import must end well inside this
// bound (its own is far larger): past it the benchmark fails.
constexpr int kTenThousandListsSeconds = 60;

void BM_TransferImport10000Lists(benchmark::State& state)
{
    const test::ProgramFolderFixture folder;
    const Database db = Database::open(QStringLiteral("Contest.mdb"));
    db.exec(QStringLiteral("INSERT INTO [Dades generals] ([DENOMINACIO]) VALUES ('Bench')"));
    const int contest = int(db.lastInsertId());
    const QTemporaryDir out;
    const QString path = writeTransferFile(db, QDir(out.path()).filePath(QStringLiteral("KXlists")), {contest}, {})
                             .written.value(0);
    {
        const Sqlite file(path);
        file.exec("BEGIN");
        file.exec(("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                   "INSERT INTO [Llistes] ([ID LLISTA], [NUM CONTEST], [ACTIVA], [BANDA], [TITOL DE LA LLISTA]) "
                   "SELECT i, " + std::to_string(contest) + ", 1, 144, 'List ' || i FROM n").c_str());
        file.exec(("INSERT INTO [Periodes] ([NUM CONTEST], [NUM LLISTA], [NUM PERIODE], [DATA INICI], [HORA INICI], "
                   "[DATA FINAL], [HORA FINAL]) SELECT " + std::to_string(contest) +
                   ", [ID LLISTA], 1, '2026-07-04', '14:00:00', '2026-07-05', '14:00:00' FROM [Llistes]").c_str());
        file.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199999) "
                  "INSERT INTO [QSO] ([ID], [ID LLISTA], [NUM QSO], [DATA], [HORA], [PERIODE], [INDICATIU], "
                  "[INDICATIU NET], [QTH LOCATOR], [MODE], [BANDA], [NUL], [REPETIT], [Marca]) "
                  "SELECT i + 1, i % 10000 + 1, i / 10000 + 1, '2026-07-04', "
                  "printf('%02d:%02d:00', 14 + (i / 10000) / 60, (i / 10000) % 60), 1, "
                  "'EA' || (i % 9 + 1) || 'A' || char(65 + i % 26), 'EA' || (i % 9 + 1) || 'A' || char(65 + i % 26), "
                  "'JN11CK', 'SSB', 144, 0, 0, 0 FROM n");
        file.exec("COMMIT");
    }
    const TransferContest c = readTransferContests(path).contests.value(0);
    for (auto _ : state) {
        try {
            importTransferContest(db, c, {}, kTenThousandListsSeconds);
        } catch (const ImportError& e) {
            state.SkipWithError(e.message().toUtf8().constData());
            break;
        }
    }
    state.counters["QSOs"] = 200'000;
    state.counters["lists"] = 10'000;
}
BENCHMARK(BM_TransferImport10000Lists)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
