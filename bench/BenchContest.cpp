/*
 * Builds benchmark contests of a chosen size in temporary program folders, and holds the plain
 * SQLite wrappers, distance function and transfer writer used as baselines. SizedContest::of
 * builds a contest on first request, the rules and lists through the test builder and the QSOs
 * through a raw prepared statement, and keeps it for the rest of the process. Workspace makes that
 * folder, or a copy, the current one and puts the contest and list numbers in the shared state.
 * Program folder, state and open databases are process-wide, so workspaces have to follow one
 * another and not overlap.
 */
#include "BenchContest.h"

#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "shell/Callsigns.h"
#include "shell/Locators.h"
#include "shell/ProgramState.h"
#include "shell/StartUp.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kx::bench {

namespace {

using test::ContestBuilder;
using test::List;
using test::Part;

// Indexed by list number, so a contest takes at most kLists lists. With all ten, the third is the
// 144 MHz one; a single list skips this table.
constexpr int kBands[kLists] = {50, 70, 144, 432, 1296, 2300, 3400, 5700, 10000, 24000};
// Read together with kCountries at index station % 16, so both tables must keep the same order: EB
// at index 4 pairs with EA, DK at 9 with DL, HB at 15 with HB9.
constexpr const char* kPrefixes[16] = {"EA", "EA", "EA", "EA", "EB", "EC", "F", "F",
                                       "DL", "DK", "I", "IK", "G", "ON", "OE", "HB"};
constexpr const char* kCountries[16] = {"EA", "EA", "EA", "EA", "EA", "EA", "F", "F",
                                        "DL", "DL", "I", "I", "G", "ON", "OE", "HB9"};
constexpr const char* kModes[5] = {"SSB", "SSB", "CW", "SSB", "FM"};
const QString kOwnLocator = QStringLiteral("JN11CK");

void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// QFile::copy refuses to overwrite, hence the removal first. Only files directly in the folder are
// copied, and a file found in the target alone stays there.
void copyFiles(const QString& from, const QString& to)
{
    const QDir source(from);
    for (const QString& f : source.entryList(QDir::Files)) {
        const QString target = QDir(to).filePath(f);
        QFile::remove(target);
        if (!QFile::copy(source.filePath(f), target))
            throw std::runtime_error("cannot copy " + f.toStdString());
    }
}

// The rules, lists and parts through the test builder; the QSOs straight
// through one prepared statement in one transaction, which takes seconds
// where a row at a time through the data layer takes minutes.
void build(SizedContest& c, const QTemporaryDir& dir)
{
    const test::ProgramFolderFixture fresh;
    copyFiles(fresh.path(), dir.path());
    ProgramFolder::setPath(dir.path());
    {
        ContestBuilder b;
        b.method(1).pointsPerKm(1.0).multipliers(1).repeatMultipliers(2).repeatModeMultipliers(2);
        b.set("NOM", QStringLiteral("Radio Club Bench"))
            .set("DIRECCIO", QStringLiteral("Carrer Major 1"))
            .set("POBLACIO", QStringLiteral("08001 Barcelona"))
            .set("PAIS", QStringLiteral("Spain"))
            .set("CATEGORIA", QStringLiteral("MULTI"))
            .set("COMENTARIS FULL RESUM",
                 QStringLiteral("Buenas condiciones durante todo el concurso, con aperturas de tropo el domingo."));
        b.mode("SSB", "S", 1.0).mode("CW", "C", 2.0, 10).mode("FM", "F", 1.0, 5);
        b.special("EA3SPC", true, 0, 2.0);
        b.part(Part(1).from("2026-07-04", "14:00:00").to("2026-07-04", "23:59:59").locator(kOwnLocator));
        b.part(Part(2).from("2026-07-05", "00:00:00").to("2026-07-05", "14:00:00").locator(kOwnLocator));
        for (const char* op : {"EA3AAB", "EA3CCD"})
            b.db().exec(QStringLiteral("INSERT INTO [Altres operadors] ([NUM CONTEST], [INDICATIU]) VALUES (?, ?)"),
                        {b.contest(), QString::fromLatin1(op)});
        c.contest = b.contest();
        for (int l = 0; l < c.lists; ++l) {
            const int band = c.lists == 1 ? 144 : kBands[l];
            const int list = b.list(List()
                                        .band(band)
                                        .title(QStringLiteral("EA3XYZ/P %1").arg(band))
                                        .set("INDICATIU", "EA3XYZ/P")
                                        .set("INDICATIU NET", "EA3XYZ")
                                        .set("TX/RX", "IC-9700")
                                        .set("ANTENA", "4 x 17 el."));
            c.listIds << list;
            if (band == 144)
                c.openedList = list;
        }
    }
    // The builder is already gone with its block, so the file is released before a second,
    // independent connection writes to it.
    Database::closeAll();

    const Sqlite db(QDir(dir.path()).filePath(QStringLiteral("Contest.mdb")));
    // Multiplicadors is a literal 0, so the 22nd parameter fills the 23rd column, DXCC.
    Statement insert(db,
                     "INSERT INTO [QSO] ([ID LLISTA], [NUM QSO], [DATA], [HORA], [PERIODE], [INDICATIU], "
                     "[INDICATIU NET], [RST ENVIAT], [CONTROL ENVIAT], [RST REBUT], [CONTROL REBUT], [QTH LOCATOR], "
                     "[GRID], [MODE], [BANDA], [QRB], [PUNTS], [NUL], [REPETIT], [ID REPETICIO], "
                     "[ID MULTIPLICADOR], [Multiplicadors], [DXCC]) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)");
    // Stations: a quarter as many as QSOs, so each is worked on about four bands.
    const int perList = c.qsosPerList();
    const int stations = c.qsos / 4 + 1;
    QHash<QString, QString> netOf;
    db.exec("BEGIN IMMEDIATE");
    for (int l = 0; l < c.lists; ++l) {
        const int band = c.lists == 1 ? 144 : kBands[l];
        for (int i = 0; i < perList; ++i) {
            const bool duplicate = i % 97 == 50;
            const bool annulled = i % 211 == 100;
            // A duplicate takes the station of the QSO before it: with 1,251 stations, i = 50 in
            // list 0 uses 49 * 31 = 1519, which is station 268, just as i = 49 does. Stepping by
            // 31 scatters neighbours over the stations, and l * 97 starts each list elsewhere.
            const int station = (int((std::int64_t(duplicate ? i - 1 : i) * 31) % stations) + l * 97) % stations;
            std::string call = stationCall(station);
            std::string locator = stationLocator(station);
            if (i % 25 == 3)
                locator[3] = char('0' + (locator[3] - '0' + 1) % 10);  // a square off
            else if (i % 25 == 7) {
                const size_t digit = call.find_first_of("0123456789");
                call[digit] = char('0' + (call[digit] - '0' + 3) % 10);  // a wrong digit
            }
            const QString qcall = QString::fromStdString(call);
            QString& net = netOf[qcall];
            if (net.isEmpty())
                net = IndicatiuNet(qcall, true);
            // QSOs are spread evenly over 24 hours. The 64-bit product is needed because i * 86400
            // passes the int range from i = 24,856.
            const int second = int(std::int64_t(i) * 86400 / perList);
            // The clock starts at 14:00 and runs past midnight, matching the two parts. With 500
            // QSOs in a list, i = 208 falls on 23:59:02 of the 4th in part 1, and i = 209 on
            // 00:01:55 of the 5th in part 2.
            const int clock = 14 * 3600 + second;
            const bool firstDay = clock < 86400;
            char date[16], time[16], sent[16], received[16];
            std::snprintf(date, sizeof date, "2026-07-%02d", firstDay ? 4 : 5);
            std::snprintf(time, sizeof time, "%02d:%02d:%02d", clock / 3600 % 24, clock / 60 % 60, clock % 60);
            std::snprintf(sent, sizeof sent, "%03d", i + 1);
            std::snprintf(received, sizeof received, "%03d", station % 900 + 1);
            const char* mode = kModes[i % 5];
            const bool cw = mode[0] == 'C';
            const int qrb = CalculaQRB(kOwnLocator, QString::fromStdString(locator));
            const std::string grid = locator.substr(0, 4);
            const std::string netText = net.toStdString();
            // Points are the distance, doubled for CW to match the 2.0 given to that mode above,
            // and zero for duplicates and annulled QSOs: 300 km makes 600 in CW and 300 in SSB.
            insert.bind(1, c.listIds.at(l))
                .bind(2, i + 1)
                .bind(3, date)
                .bind(4, time)
                .bind(5, firstDay ? 1 : 2)
                .bind(6, call)
                .bind(7, netText)
                .bind(8, cw ? "599" : "59")
                .bind(9, sent)
                .bind(10, cw ? "599" : "59")
                .bind(11, received)
                .bind(12, locator)
                .bind(13, grid)
                .bind(14, mode)
                .bind(15, band)
                .bind(16, qrb)
                .bind(17, duplicate || annulled ? 0 : qrb * (cw ? 2 : 1))
                .bind(18, annulled ? 1 : 0)
                .bind(19, duplicate ? 1 : 0)
                .bind(20, netText)
                .bind(21, grid)
                .bind(22, kCountries[station % 16]);
            insert.run();
        }
    }
    // The lists' totals as the log would show them.
    db.exec("UPDATE [Llistes] SET "
            "[QSOS] = (SELECT count(*) FROM [QSO] q WHERE q.[ID LLISTA] = [Llistes].[ID LLISTA] "
            "AND q.[NUL] = 0 AND q.[REPETIT] = 0), "
            "[REPETITS] = (SELECT count(*) FROM [QSO] q WHERE q.[ID LLISTA] = [Llistes].[ID LLISTA] AND q.[REPETIT] <> 0), "
            "[NULS] = (SELECT count(*) FROM [QSO] q WHERE q.[ID LLISTA] = [Llistes].[ID LLISTA] AND q.[NUL] <> 0), "
            "[SUMAPUNTS] = (SELECT total(q.[PUNTS]) FROM [QSO] q WHERE q.[ID LLISTA] = [Llistes].[ID LLISTA]), "
            "[MULTIPLICADORS] = (SELECT count(DISTINCT q.[GRID]) FROM [QSO] q WHERE q.[ID LLISTA] = [Llistes].[ID LLISTA] "
            "AND q.[NUL] = 0 AND q.[REPETIT] = 0)");
    // A second statement because an UPDATE computes its right-hand sides from the row's old
    // values; joined to the first, it would multiply the sums from before.
    db.exec("UPDATE [Llistes] SET [PUNTUACIO FINAL] = [SUMAPUNTS] * [MULTIPLICADORS]");
    db.exec("COMMIT");
}

}  // namespace

void atSizes(benchmark::internal::Benchmark* b)
{
    for (const int qsos : {5'000, 50'000, 200'000})
        b->Arg(qsos);
    b->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMillisecond);
}

// A std::map does not move its entries, so the returned reference stays good as other sizes are
// added. The entry also owns the temporary folder. It is added only after build returns, so a
// build that throws leaves nothing cached and the next request starts afresh.
const SizedContest& SizedContest::of(int qsos, int lists)
{
    static std::map<std::pair<int, int>, std::pair<std::unique_ptr<QTemporaryDir>, SizedContest>> built;
    auto it = built.find({qsos, lists});
    if (it == built.end()) {
        auto dir = std::make_unique<QTemporaryDir>();
        SizedContest c;
        c.qsos = qsos;
        c.lists = lists;
        c.folder = dir->path();
        startup::buildBandTables(state());
        build(c, *dir);
        Database::closeAll();
        ProgramFolder::setPath({});
        it = built.emplace(std::make_pair(qsos, lists), std::make_pair(std::move(dir), c)).first;
    }
    return it->second.second;
}

// contest is initialised first and may build the whole contest, which clears the current folder;
// the path and the current contest and list are therefore set afterwards.
Workspace::Workspace(int qsos, bool copy, int lists) : contest(SizedContest::of(qsos, lists))
{
    if (copy) {
        copy_ = std::make_unique<QTemporaryDir>();
        folder_ = copy_->path();
        copyFiles(contest.folder, folder_);
    } else {
        folder_ = contest.folder;
    }
    ProgramFolder::setPath(folder_);
    state().ConcursActual = contest.contest;
    state().LlistaActual = contest.openedList;
}

// The body runs before the members are destroyed, so the connections are closed by the time copy_
// deletes its folder.
Workspace::~Workspace()
{
    Database::closeAll();
    ProgramFolder::setPath({});
}

QString Workspace::file(const QString& name) const
{
    return QDir(folder_).filePath(name);
}

void Workspace::restore()
{
    // Without a copy the folder is the shared contest itself, which has to stay unchanged.
    // closeAll covers Database connections only; a Sqlite object on these files has to be gone
    // before the call.
    if (!copy_)
        return;
    Database::closeAll();
    copyFiles(contest.folder, folder_);
}

Sqlite::Sqlite(const QString& path)
{
    // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new empty database.
    // SQLite can hand back a handle even when opening fails, and no destructor runs after a
    // throwing constructor, so it is closed here.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db_);
        throw std::runtime_error("cannot open " + path.toStdString());
    }
    sqlite3_busy_timeout(db_, 5000);
    exec("PRAGMA journal_mode=DELETE");
    exec("PRAGMA synchronous=FULL");
    exec("PRAGMA foreign_keys=ON");
}

Sqlite::~Sqlite()
{
    sqlite3_close_v2(db_);
}

void Sqlite::exec(const char* sql) const
{
    check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), db_, sql);
}

std::int64_t Sqlite::integer(const char* sql) const
{
    Statement st(*this, sql);
    return st.step() ? st.integer(0) : 0;
}

Statement::Statement(const Sqlite& db, const char* sql) : db_(db.handle())
{
    check(sqlite3_prepare_v2(db_, sql, -1, &st_, nullptr), db_, sql);
}

Statement::~Statement()
{
    sqlite3_finalize(st_);
}

Statement& Statement::bind(int i, std::int64_t v)
{
    // Parameters count from 1, result columns from 0. Binding to a statement that has been stepped
    // but not reset is an error in SQLite and throws here; values already bound survive a reset.
    check(sqlite3_bind_int64(st_, i, v), db_, "bind");
    return *this;
}

Statement& Statement::bind(int i, const char* text, int size)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so callers may pass local buffers and
    // temporaries.
    check(sqlite3_bind_text(st_, i, text, size, SQLITE_TRANSIENT), db_, "bind");
    return *this;
}

Statement& Statement::bindNull(int i)
{
    check(sqlite3_bind_null(st_, i), db_, "bind");
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW)
        return true;
    // The reset comes before the check, so the statement can be bound again even if the check
    // throws; rc still holds the result of the step.
    sqlite3_reset(st_);
    check(rc, db_, sqlite3_sql(st_));
    return false;
}

void Statement::run()
{
    while (step()) {
    }
}

void Statement::reset()
{
    sqlite3_reset(st_);
}

const char* Statement::text(int c) const
{
    // The pointer belongs to SQLite and lasts until the next step or reset, so text kept longer
    // has to be copied.
    const unsigned char* t = sqlite3_column_text(st_, c);
    return t ? reinterpret_cast<const char*>(t) : "";
}

int plainDistance(const char* a, const char* b)
{
    const auto point = [](const char* l, double& lat, double& lon) {
        char full[7];
        const size_t n = std::strlen(l);
        if (n != 6 && n != 4)
            return false;
        std::memcpy(full, l, 4);
        full[4] = n == 6 ? l[4] : 'L';
        full[5] = n == 6 ? l[5] : 'L';
        full[6] = 0;
        for (int i : {0, 1, 4, 5})
            full[i] = char(std::toupper(static_cast<unsigned char>(full[i])));
        if (full[0] < 'A' || full[0] > 'R' || full[1] < 'A' || full[1] > 'R' || full[2] < '0' || full[2] > '9' ||
            full[3] < '0' || full[3] > '9' || full[4] < 'A' || full[4] > 'X' || full[5] < 'A' || full[5] > 'X')
            return false;
        // Degrees of the subsquare's centre, east and north positive. For JN11CK the longitude is
        // 180 - 180 + 2 + 2.5 / 12 = 2.208 and the latitude 130 - 90 + 1 + 10.5 / 24 = 41.4375.
        lon = (20 * (full[0] - 'A') - 180) + 2 * (full[2] - '0') + (full[4] - 'A' + 0.5) / 12;
        lat = (10 * (full[1] - 'A') - 90) + (full[3] - '0') + (full[5] - 'A' + 0.5) / 24;
        return true;
    };
    if (!a || !b)
        return 0;
    double lat1, lon1, lat2, lon2;
    if (!point(a, lat1, lon1) || !point(b, lat2, lon2))
        return 0;
    // Two stations in the same subsquare count 1 km, which keeps 0 for a locator that is missing
    // or malformed.
    if (lat1 == lat2 && lon1 == lon2)
        return 1;
    constexpr double kRad = 3.14159265358979 / 180;
    // Cosine of the angle between the points on a sphere. Rounding can carry it just past 1, where
    // acos gives NaN, hence the clamp below. One degree of arc is 40009 / 360, about 111 km.
    const double c = std::sin(lat1 * kRad) * std::sin(lat2 * kRad) +
                     std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * std::cos((lon2 - lon1) * kRad);
    return int(std::lround(std::acos(std::clamp(c, -1.0, 1.0)) * 40009.0 / (2 * 3.14159265358979)));
}

void addDistanceFunction(const Sqlite& db)
{
    const auto qrb = [](sqlite3_context* ctx, int, sqlite3_value** v) {
        sqlite3_result_int(ctx, plainDistance(reinterpret_cast<const char*>(sqlite3_value_text(v[0])),
                                              reinterpret_cast<const char*>(sqlite3_value_text(v[1]))));
    };
    check(sqlite3_create_function(db.handle(), "kx_qrb", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, qrb,
                                  nullptr, nullptr),
          db.handle(), "kx_qrb");
}

std::int64_t heapInUse()
{
    // Large blocks are mapped on their own and counted apart.
    const struct mallinfo2 m = mallinfo2();
    return std::int64_t(m.uordblks + m.hblkhd);
}

std::string stationCall(int n)
{
    // n is split into a prefix (n % 16), a digit (n / 16 % 10) and a three-letter suffix counting
    // up from AAA. For n = 2500 these are EB, 6 and the suffix for 15, giving EB6AAP.
    const int x = n / 160;
    std::string call = kPrefixes[n % 16];
    call += char('0' + (n / 16) % 10);
    call += char('A' + x / 676 % 26);
    call += char('A' + x / 26 % 26);
    call += char('A' + x % 26);
    if (n % 11 == 0)
        call += "/P";
    return call;
}

std::string stationLocator(int n)
{
    std::string l(6, ' ');
    l[0] = char('I' + n % 3);
    l[1] = char('M' + (n / 3) % 3);
    l[2] = char('0' + (n / 9) % 10);
    l[3] = char('0' + (n / 90) % 10);
    l[4] = char('A' + (n / 7) % 24);
    l[5] = char('A' + (n / 11) % 24);
    return l;
}

std::int64_t folderBytes(const QString& folder)
{
    std::int64_t total = 0;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files))
        total += f.size();
    return total;
}

void writePlainTransferFile(const QString& source, int contest, const QString& path)
{
    // Each condition uses ?1, so the same bind serves all eight copies. Versio has its always-true
    // test for that reason: binding to a statement without parameters would fail.
    const std::string lists = "(SELECT [ID LLISTA] FROM [kxsource].[Llistes] WHERE [NUM CONTEST] = ?1)";
    const std::vector<std::pair<std::string, std::string>> tables = {
        {"Altres operadors", "[NUM CONTEST] = ?1"},
        {"Dades generals", "[NUM CONTEST] = ?1"},
        {"Estacions especials", "[NUM CONTEST] = ?1"},
        {"Llistes", "[NUM CONTEST] = ?1"},
        {"Modes per concurs", "[NUM CONTEST] = ?1"},
        {"Periodes", "[NUM LLISTA] IN " + lists + " OR ([NUM LLISTA] IS NULL AND [NUM CONTEST] = ?1)"},
        {"QSO", "[ID LLISTA] IN " + lists},
        {"Versio", "?1 IS NOT NULL"}};
    const QString partial = path + QStringLiteral(".part");
    QFile(partial).open(QIODevice::WriteOnly);  // an empty file is an empty database
    {
        const Sqlite out(partial);
        Statement attach(out, "ATTACH DATABASE ? AS [kxsource]");
        attach.bind(1, source.toStdString()).run();
        out.exec("BEGIN");
        for (const auto& [table, where] : tables) {
            // table_info gives the name in column 1 and the declared type in column 2. Keys,
            // defaults and constraints are left behind, and the column order is kept, which the
            // SELECT * below relies on.
            Statement columns(out, "PRAGMA [kxsource].table_info([" + table + "])");
            std::string fields;
            while (columns.step())
                fields += std::string(fields.empty() ? "" : ", ") + "[" + columns.text(1) + "] " + columns.text(2);
            out.exec(("CREATE TABLE [main].[" + table + "] (" + fields + ")").c_str());
        }
        for (const auto& [table, where] : tables) {
            Statement copy(out, "INSERT INTO [main].[" + table + "] SELECT * FROM [kxsource].[" + table + "] WHERE " + where);
            copy.bind(1, std::int64_t(contest)).run();
        }
        out.exec("COMMIT");
        out.exec("DETACH DATABASE [kxsource]");
    }
    // The connection closes with the block above before the rename. QFile::rename does not replace
    // an existing file, so path has to be a new name.
    QFile::rename(partial, path);
}

}  // namespace kx::bench
