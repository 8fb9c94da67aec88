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
#include "scoring/ListFigures.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace kx;
using namespace kx::bench;

namespace {

// An EDI file of `qsos` QSOs on 144 MHz over 24 hours, its stations those of
// the contest of the same size; a few duplicates and first-square marks.
QStringList ediLines(int qsos)
{
    QStringList lines{"[REG1TEST;1]", "TName=Bench", "TDate=20260704;20260705", "PCall=EA3XYZ/P", "PWWLo=JN11CK",
                      "PSect=SINGLE", "PBand=144 MHz", "MOpe1=EA3AAB;EA3CCD", QStringLiteral("[QSORecords;%1]").arg(qsos)};
    // About four QSOs fall to each station: 5,000 QSOs share 1,251 stations.
    const int stations = qsos / 4 + 1;
    for (int i = 0; i < qsos; ++i) {
        // Steps of 31 scatter the stations instead of repeating one in neighbouring QSOs. With
        // 1,251 stations, QSO 41 gives 1271 % 1251, station 20.
        const int station = int((std::int64_t(i) * 31) % stations);
        // Seconds since midnight of the first day, starting at 14:00 and spread evenly over 24
        // hours. With 5,000 QSOs, number 2,500 gives 50400 + 43200 = 93600, which is 02:00 on the
        // second day. The product needs 64 bits: at 200,000 QSOs it passes 17 thousand million.
        const int clock = 14 * 3600 + int(std::int64_t(i) * 86400 / qsos);
        const QString date = clock < 86400 ? QStringLiteral("260704") : QStringLiteral("260705");
        const QString time = QTime(0, 0).addSecs(clock % 86400).toString(QStringLiteral("HHmm"));
        // Fifteen fields, counted from 0 as BM_EdiImport_Baseline reads them: 3 is the mode code,
        // 5 and 7 the numbers sent and received, 9 the locator, 10 the points, 12 the N mark and
        // 14 the D mark. Moving one here means moving it there too. The width of 4 is a minimum,
        // so number 10,000 is written with five digits.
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
    // Static, so the folder and its files last until the process ends and both EDI benchmarks read
    // the very same file for a size.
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

// Times the scan and the import together; making the file, filling the workspace and opening the
// databases happen before the loop and are not counted.
void BM_EdiImport(benchmark::State& state)
{
    const int qsos = int(state.range(0));
    const QString path = ediFile(qsos);
    // Declared before the databases, so it is destroyed after they are closed.
    const Workspace w(qsos, true);
    const Database db = Database::open(QStringLiteral("Contest.mdb"));
    const Database extres = Database::open(QStringLiteral("Extres.mdb"));
    for (auto _ : state) {
        const EdiScan scan = scanEdiFiles({path});
        // Every entry the scan found is imported. The file holds one contest, so any other count
        // than one is reported as an error.
        const EdiImportOutcome out = importEdiContests(db, extres, scan, scan.entries);
        if (out.contests.size() != 1)
            state.SkipWithError("import failed");
    }
    state.counters["QSOs"] = qsos;
}
BENCHMARK(BM_EdiImport)->Apply(atSizes);

// The text of field `n` of a line split at ';'.
struct Fields {
    // The pointers lead into the caller's line and nothing is copied, so they hold only until that
    // buffer is refilled by the next read.
    const char* at[16] = {};
    int size[16] = {};
    int count = 0;
    explicit Fields(const char* line)
    {
        // Walks the line once, closing a field at each ';' and the last one at CR, LF or the final
        // zero. "a;;b" followed by CR LF gives three fields of sizes 1, 0 and 1; an empty line
        // gives one empty field. Fields after the sixteenth are passed over and count stays at 16.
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
    // A field the line does not have reads as empty, so optional trailing fields need no check by
    // the caller. `n` must not be negative.
    std::string text(int n) const { return n < count ? std::string(at[n], size_t(size[n])) : std::string(); }
};

// Works on the same file and the same size of workspace as BM_EdiImport, so the two times can be
// set side by side. Each pass opens the file, reads its header, adds a contest with one list and
// one part, then writes the QSOs and commits, all inside the timed loop.
void BM_EdiImport_Baseline(benchmark::State& state)
{
    const int qsos = int(state.range(0));
    const QString path = ediFile(qsos);
    const Workspace w(qsos, true);
    const Sqlite db(w.file(QStringLiteral("Contest.mdb")));
    // Indexed by the mode code of a QSO line, 0 to 6; code 0 stands for no mode text.
    static const char* const modes[] = {"", "SSB", "CW", "SSB", "CW", "AM", "FM"};
    for (auto _ : state) {
        FILE* f = std::fopen(QFile::encodeName(path).constData(), "rb");
        char line[1024];
        std::string call, locator = "JN11CK";
        // Stops after taking in the [QSORecords line itself, so the next read in the QSO loop
        // below gets the first QSO.
        while (std::fgets(line, sizeof line, f) && std::strncmp(line, "[QSORecords", 11) != 0) {
            // Splitting also cuts off the line end. Both keys looked for are six characters long,
            // and a match means field 0 has at least those six, so substr(6) cannot run past its
            // end.
            const Fields kv(line);
            if (!std::strncmp(line, "PCall=", 6))
                call = kv.text(0).substr(6);
            else if (!std::strncmp(line, "PWWLo=", 6))
                locator = kv.text(0).substr(6);
        }
        // One transaction for the whole file: without it each INSERT would be committed by itself,
        // and those commits would outweigh the work being measured. IMMEDIATE takes the write lock
        // at once rather than at the first INSERT.
        db.exec("BEGIN IMMEDIATE");
        Statement(db, "INSERT INTO [Dades generals] ([CODI PREDEFINIT], [DENOMINACIO], [TIPUS DE CONTROLS]) "
                      "VALUES (999, 'Bench (REG1TEST)', 1)")
            .run();
        // Has to be read before the next INSERT, which replaces the value; the same goes for the
        // list's key below.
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
        // Prepared once and bound again for each QSO. The parameter numbers count the question
        // marks, not the columns: PERIODE and BANDA are fixed in the text, so parameter 4 is NUM
        // QSO, the fifth column.
        Statement insert(db, "INSERT INTO [QSO] ([ID LLISTA], [DATA], [HORA], [PERIODE], [NUM QSO], [INDICATIU], "
                             "[INDICATIU NET], [RST ENVIAT], [CONTROL ENVIAT], [RST REBUT], [CONTROL REBUT], [MODE], "
                             "[QTH LOCATOR], [GRID], [Multiplicadors], [QRB], [PUNTS], [REPETIT], [BANDA], "
                             "[ID REPETICIO], [ID MULTIPLICADOR]) "
                             "VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 144, ?, ?)");
        int n = 0;
        while (std::fgets(line, sizeof line, f)) {
            const Fields q(line);
            // The code below reads fields 0 to 9 directly, so a shorter line is skipped, and takes
            // no QSO number. Fields 10, 12 and 14 go through text(), which copes with their
            // absence.
            if (q.count < 10)
                continue;
            char date[16], time[16];
            // The precision in %.2s takes two characters from the middle of the line, which has no
            // zero byte there: 260704 becomes 2026-07-04, and 1400 below becomes 14:00:00.
            std::snprintf(date, sizeof date, "20%.2s-%.2s-%.2s", q.at[0], q.at[0] + 2, q.at[0] + 4);
            std::snprintf(time, sizeof time, "%.2s:%.2s:00", q.at[1], q.at[1] + 2);
            const std::string worked = q.text(2);
            // The call up to its first '/'. Without one, find gives npos and substr keeps the
            // whole call.
            const std::string net = worked.substr(0, worked.find('/'));
            const std::string loc = q.text(9);
            // Only a single digit from 0 to 6 is taken; anything else becomes 0, which keeps the
            // index inside `modes`.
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
            // Both branches set parameter 19, because SQLite keeps a bound value from one run of a
            // statement to the next: a QSO without the mark would otherwise carry the square of an
            // earlier one.
            if (newSquare)
                insert.bind(19, loc.substr(0, 4));
            else
                insert.bindNull(19);
            insert.run();
        }
        std::fclose(f);
        // Inside the timed loop, so the cost of committing the pass is counted.
        db.exec("COMMIT");
    }
    state.counters["QSOs"] = qsos;
}
BENCHMARK(BM_EdiImport_Baseline)->Apply(atSizes);

// The contest written to a transfer file, read back and imported as a new
// contest of the same logging database, as the export and import windows
// do it in a program that has shown a log's totals (so keeps its lists'
// figures as QSOs are written).
void BM_TransferRoundTrip(benchmark::State& state)
{
    keepListFigures();
    const Workspace w(int(state.range(0)), true);
    const Database db = Database::open(QStringLiteral("Contest.mdb"));
    // Gives each pass a file name of its own, so no pass writes over the file of the one before.
    int n = 0;
    for (auto _ : state) {
        const ExportOutcome o =
            writeTransferFile(db, w.outFile(QStringLiteral("KXround%1").arg(++n)), {w.contest.contest}, {});
        // value(0) gives an empty default when the list has no element, so a failed export arrives
        // at the import's check below instead of reading out of range.
        const TransferListing listing = readTransferContests(o.written.value(0));
        if (importTransferContest(db, listing.contests.value(0)) <= 0)
            state.SkipWithError("import failed");
    }
    state.counters["QSOs"] = w.contest.qsos;
}
BENCHMARK(BM_TransferRoundTrip)->Apply(atSizes);

// The same copy the plain way: the file made by attaching the logging
// database and copying each table in one statement, then attached back and
// copied in with new contest and list keys, one statement a table.
void BM_TransferRoundTrip_Baseline(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), true);
    // The fields of a table of the logging database but `skip`, bracketed.
    const auto fieldsOf = [](const Sqlite& db, const std::string& schema, const std::string& table,
                             const std::vector<std::string>& skip) {
        // Column 1 of table_info is the field's name. Taking the names from the database keeps the
        // copy whole if a table gains a field, and the brackets are needed because many names
        // contain spaces.
        std::vector<std::string> out;
        Statement columns(db, "PRAGMA [" + schema + "].table_info([" + table + "])");
        while (columns.step())
            if (std::find(skip.begin(), skip.end(), columns.text(1)) == skip.end())
                out.push_back(std::string("[") + columns.text(1) + "]");
        return out;
    };
    const auto joined = [](const std::vector<std::string>& names, const std::string& prefix) {
        // Puts `prefix` before each name: [A] and [B] with "[p]." give "[p].[A], [p].[B]". Several
        // callers write a comma just before the result, so for them the list must not be empty.
        std::string out;
        for (const std::string& n : names)
            out += (out.empty() ? "" : ", ") + prefix + n;
        return out;
    };
    int n = 0;
    for (auto _ : state) {
        const QString path = w.outFile(QStringLiteral("KXplain%1.Mdb").arg(++n));
        writePlainTransferFile(w.file(QStringLiteral("Contest.mdb")), w.contest.contest, path);
        // Read back into the logging database as a new contest.
        const Sqlite db(w.file(QStringLiteral("Contest.mdb")));
        // Attached before the transaction begins. The path is bound as a parameter, so a quote in
        // it cannot break the statement.
        Statement attach(db, "ATTACH DATABASE ? AS [kxfile]");
        attach.bind(1, path.toStdString()).run();
        db.exec("BEGIN IMMEDIATE");
        // The contest's key is left out, so the database gives a new one. The same list of names
        // serves INSERT and SELECT, which keeps the fields paired. There is no WHERE: the file is
        // taken to hold just the one contest.
        const std::vector<std::string> general = fieldsOf(db, "main", "Dades generals", {"NUM CONTEST"});
        db.exec(("INSERT INTO [main].[Dades generals] (" + joined(general, "") + ") SELECT " + joined(general, "") +
                 " FROM [kxfile].[Dades generals]")
                    .c_str());
        // Kept as text because it is joined into the statements below, and read now, before
        // further INSERTs change the value.
        const std::string contest = std::to_string(sqlite3_last_insert_rowid(db.handle()));
        for (const char* table : {"Altres operadors", "Estacions especials", "Modes per concurs"}) {
            const std::vector<std::string> f = fieldsOf(db, "main", table, {"NUM CONTEST"});
            db.exec(("INSERT INTO [main].[" + std::string(table) + "] ([NUM CONTEST], " + joined(f, "") + ") SELECT " +
                     contest + ", " + joined(f, "") + " FROM [kxfile].[" + table + "]")
                        .c_str());
        }
        // Pairs each list's key in the file with its new key in the logging database; the parts
        // and QSOs are moved over through it. As a temporary table it stays out of the logging
        // database's own file.
        db.exec("CREATE TEMP TABLE [kxmap] ([old] INTEGER PRIMARY KEY, [new] INTEGER)");
        const std::vector<std::string> list = fieldsOf(db, "main", "Llistes", {"NUM CONTEST", "ID LLISTA"});
        Statement lists(db, "SELECT [ID LLISTA] FROM [kxfile].[Llistes]");
        Statement one(db, "INSERT INTO [main].[Llistes] ([NUM CONTEST], " + joined(list, "") + ") SELECT " + contest +
                              ", " + joined(list, "") + " FROM [kxfile].[Llistes] WHERE [ID LLISTA] = ?1");
        Statement map(db, "INSERT INTO [kxmap] VALUES (?1, ?2)");
        // Lists go one at a time, since each new key must be caught right after its INSERT. It is
        // read as an argument before the INSERT into the map runs, which would change it. If list
        // 7 becomes 52, the pair is (7, 52), and parts and QSOs of list 7 are written under 52.
        while (lists.step()) {
            const std::int64_t old = lists.integer(0);
            one.bind(1, old).run();
            map.bind(1, old).bind(2, std::int64_t(sqlite3_last_insert_rowid(db.handle()))).run();
        }
        // ID is left out as well, so the parts get keys of their own and cannot clash with those
        // already there. The join gives each part the new key of its list.
        const std::vector<std::string> part = fieldsOf(db, "main", "Periodes", {"NUM CONTEST", "NUM LLISTA", "ID"});
        db.exec(("INSERT INTO [main].[Periodes] ([NUM CONTEST], [NUM LLISTA], " + joined(part, "") + ") SELECT " +
                 contest + ", [kxmap].[new], " + joined(part, "[p].") +
                 " FROM [kxfile].[Periodes] AS [p] JOIN [kxmap] ON [kxmap].[old] = [p].[NUM LLISTA]")
                    .c_str());
        // A QSO is tied to its contest only through its list, so the list's key is the one value
        // to replace.
        const std::vector<std::string> qso = fieldsOf(db, "main", "QSO", {"ID", "ID LLISTA"});
        db.exec(("INSERT INTO [main].[QSO] ([ID LLISTA], " + joined(qso, "") + ") SELECT [kxmap].[new], " +
                 joined(qso, "[q].") + " FROM [kxfile].[QSO] AS [q] JOIN [kxmap] ON [kxmap].[old] = [q].[ID LLISTA]")
                    .c_str());
        db.exec("COMMIT");
        db.exec("DROP TABLE [kxmap]");
        // Must follow the COMMIT: SQLite does not detach a database in the middle of a
        // transaction.
        db.exec("DETACH DATABASE [kxfile]");
    }
    state.counters["QSOs"] = w.contest.qsos;
}
BENCHMARK(BM_TransferRoundTrip_Baseline)->Apply(atSizes);

// The contest comes from an EDI import made once before the loop, so only the export, the reading
// back and the copy are timed. Each pass adds one more contest to the database.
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
// The number of passes is fixed, so the database grows by the same three contests in every run.
BENCHMARK(BM_TransferRoundTrip10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A transfer file of one contest of 10,000 lists and 200,000 QSOs, with a
// part per list, imported whole. The import must end well inside this
// bound (its own is far larger): past it the benchmark fails.
constexpr int kTenThousandListsSeconds = 60;

// Exports a contest without QSOs to get a transfer file with the program's own tables, then fills
// that file directly with SQL. Only the import is timed.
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
        // The inner block closes this connection before the file is read as a transfer file.
        const Sqlite file(path);
        file.exec("BEGIN");
        file.exec(("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                   "INSERT INTO [Llistes] ([ID LLISTA], [NUM CONTEST], [ACTIVA], [BANDA], [TITOL DE LA LLISTA]) "
                   "SELECT i, " + std::to_string(contest) + ", 1, 144, 'List ' || i FROM n").c_str());
        // Must come after the lists are in, since it makes one part from each row of [Llistes].
        file.exec(("INSERT INTO [Periodes] ([NUM CONTEST], [NUM LLISTA], [NUM PERIODE], [DATA INICI], [HORA INICI], "
                   "[DATA FINAL], [HORA FINAL]) SELECT " + std::to_string(contest) +
                   ", [ID LLISTA], 1, '2026-07-04', '14:00:00', '2026-07-05', '14:00:00' FROM [Llistes]").c_str());
        // Deals the QSOs out in turn, 20 to a list, so those of one list lie far apart in the
        // file. Row 0 is QSO 1 of list 1 at 14:00, row 10,000 is QSO 2 of list 1 at 14:01, and row
        // 199,999 is QSO 20 of list 10,000 at 14:19. The calls repeat every 234 rows, yet the 20
        // in any one list all differ, in keeping with REPETIT being 0.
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
            // SkipWithError marks the run as failed but does not leave the loop, hence the break.
            state.SkipWithError(e.message().toUtf8().constData());
            break;
        }
    }
    state.counters["QSOs"] = 200'000;
    state.counters["lists"] = 10'000;
}
BENCHMARK(BM_TransferImport10000Lists)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
