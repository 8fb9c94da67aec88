// What exporting a contest costs, at 5,000, 50,000 and 200,000 QSOs over ten
// lists, beside what the same files cost at the least: the same rows read
// straight through SQLite and written with fprintf. EDI, Cabrillo and text
// write one file per list, ADIF one file for the whole contest; the transfer
// file holds the contest's rows of eight tables.
#include "BenchContest.h"
#include "exchange/AdifWriter.h"
#include "exchange/CabrilloLog.h"
#include "exchange/EdiWriter.h"
#include "exchange/TextExport.h"
#include "exchange/TransferFile.h"

#include <QDir>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

using namespace kx;
using namespace kx::bench;

namespace {

// Answers yes to each overwrite question, so a repeated export to the same name goes through.
const OverwriteQuestion kReplace = [](const QString&) { return true; };

void report(benchmark::State& state, const Workspace& w)
{
    // bytes is the size of everything in the scratch folder after the last pass, so it would add
    // up the files of all passes where each pass writes a new name; atSizes runs a single pass.
    state.counters["QSOs"] = w.contest.qsos;
    state.counters["bytes"] = double(folderBytes(w.out()));
}

// ---------------------------------------------------------------- program

// `run` exports the contest into the workspace's scratch folder.
template <class Export>
void programExport(benchmark::State& state, Export run)
{
    // The workspace has to come first: it makes the contest's folder current, and Database::open
    // is given a bare file name. Workspace, database and source are set up before the loop and so
    // stay out of the timing. No copy is made because an export only reads the contest.
    const Workspace w(int(state.range(0)), false);
    const ExportSource source(Database::open(QStringLiteral("Contest.mdb")), w.contest.contest);
    for (auto _ : state)
        run(source, w);
    report(state, w);
}

void BM_EdiExport(benchmark::State& state)
{
    programExport(state, [](const ExportSource& source, const Workspace& w) {
        benchmark::DoNotOptimize(exportEdi(source, w.outFile(QStringLiteral("bench")), kReplace));
    });
}
BENCHMARK(BM_EdiExport)->Apply(atSizes);

void BM_AdifExport(benchmark::State& state)
{
    programExport(state, [](const ExportSource& source, const Workspace& w) {
        benchmark::DoNotOptimize(
            exportAdif(source, w.outFile(QStringLiteral("bench")), AdifExtendedVersion, false, kReplace));
    });
}
BENCHMARK(BM_AdifExport)->Apply(atSizes);

void BM_CabrilloExport(benchmark::State& state)
{
    programExport(state, [](const ExportSource& source, const Workspace& w) {
        benchmark::DoNotOptimize(writeCabrilloLogs(w.out(), cabrilloLogs(source)));
    });
}
BENCHMARK(BM_CabrilloExport)->Apply(atSizes);

// Every summary line ticked, as the text export window writes each list.
void BM_TextExport(benchmark::State& state)
{
    TextLayout layout;
    layout.header = QList<bool>(textHeaderRows().size(), true);
    programExport(state, [&layout](const ExportSource& source, const Workspace& w) {
        int n = 0;
        for (const QSqlRecord& list : source.activeLists())
            writeLines(w.outFile(QStringLiteral("text%1.txt").arg(n++)), textFile(source, list, layout));
    });
}
BENCHMARK(BM_TextExport)->Apply(atSizes);

// Stands apart from programExport since writeTransferFile takes the database itself instead of an
// ExportSource. The counter gives each pass a file name of its own.
void BM_TransferExport(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), false);
    const Database db = Database::open(QStringLiteral("Contest.mdb"));
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            writeTransferFile(db, w.outFile(QStringLiteral("KXbench%1").arg(++n)), {w.contest.contest}, {}));
    report(state, w);
}
BENCHMARK(BM_TransferExport)->Apply(atSizes);

// --------------------------------------------------------------- baseline

struct General {
    // The contest's own row and its operators, copied into strings because the text SQLite returns
    // lasts only until the next step.
    std::string denominacio, nom, direccio, poblacio, pais, categoria, comments;
    std::vector<std::string> operators;
};

struct ListRow {
    // The totals come from the stored columns of Llistes and are not recounted here. locator,
    // qthName and altitude belong to the list's first period, while firstDay and lastDay span all
    // its periods.
    std::int64_t id = 0, band = 0, qsos = 0, dupes = 0, points = 0, multipliers = 0, score = 0, altitude = 0;
    std::string call, net, mode, title, rig, antenna, locator, qthName, firstDay, lastDay;
};

General readGeneral(const Sqlite& db, int contest)
{
    // A contest that is not found leaves every field empty, and a Null column reads as an empty
    // string. Operators come in rowid order, which matters because the EDI header names the first
    // one as RCall.
    General g;
    Statement st(db,
                 "SELECT [DENOMINACIO], [NOM], [DIRECCIO], [POBLACIO], [PAIS], [CATEGORIA], "
                 "[COMENTARIS FULL RESUM] FROM [Dades generals] WHERE [NUM CONTEST] = ?");
    st.bind(1, contest);
    if (st.step()) {
        g.denominacio = st.text(0);
        g.nom = st.text(1);
        g.direccio = st.text(2);
        g.poblacio = st.text(3);
        g.pais = st.text(4);
        g.categoria = st.text(5);
        g.comments = st.text(6);
        st.reset();
    }
    Statement ops(db, "SELECT [INDICATIU] FROM [Altres operadors] WHERE [NUM CONTEST] = ? ORDER BY rowid");
    ops.bind(1, contest);
    while (ops.step())
        g.operators.emplace_back(ops.text(0));
    return g;
}

std::vector<ListRow> readLists(const Sqlite& db, int contest)
{
    std::vector<ListRow> out;
    // The join picks the period with the lowest rowid, so a list with two periods still yields one
    // row, and the LEFT JOIN keeps a list that has none. The earliest and latest day come from min
    // and max over the text, which sorts right for dates written year first. Lists with ACTIVA 0
    // are left out.
    Statement st(db,
                 "SELECT l.[ID LLISTA], l.[BANDA], l.[QSOS], l.[REPETITS], l.[SUMAPUNTS], l.[MULTIPLICADORS], "
                 "l.[PUNTUACIO FINAL], l.[INDICATIU], l.[INDICATIU NET], l.[MODE], l.[TITOL DE LA LLISTA], "
                 "l.[TX/RX], l.[ANTENA], p.[QTH LOCATOR], p.[NOM QTH], p.[ALTITUD], "
                 "(SELECT min([DATA INICI]) FROM [Periodes] WHERE [NUM LLISTA] = l.[ID LLISTA]), "
                 "(SELECT max([DATA FINAL]) FROM [Periodes] WHERE [NUM LLISTA] = l.[ID LLISTA]) "
                 "FROM [Llistes] l LEFT JOIN [Periodes] p ON p.rowid = "
                 "(SELECT min(rowid) FROM [Periodes] WHERE [NUM LLISTA] = l.[ID LLISTA]) "
                 "WHERE l.[NUM CONTEST] = ? AND l.[ACTIVA] <> 0 ORDER BY l.[ID LLISTA]");
    st.bind(1, contest);
    while (st.step()) {
        // The column numbers follow the order of the SELECT above, 0 to 17, so a column added in
        // the middle shifts the later ones.
        ListRow l;
        l.id = st.integer(0);
        l.band = st.integer(1);
        l.qsos = st.integer(2);
        l.dupes = st.integer(3);
        l.points = st.integer(4);
        l.multipliers = st.integer(5);
        l.score = st.integer(6);
        l.call = st.text(7);
        l.net = st.text(8);
        l.mode = st.text(9);
        l.title = st.text(10);
        l.rig = st.text(11);
        l.antenna = st.text(12);
        l.locator = st.text(13);
        l.qthName = st.text(14);
        l.altitude = st.integer(15);
        l.firstDay = st.text(16);
        l.lastDay = st.text(17);
        out.push_back(l);
    }
    return out;
}

// The QSO fields the writers use, in the exports' order.
enum QsoColumn { Data, Hora, Call, Mode, RstSent, Sent, RstRcvd, Rcvd, Locator, Points, Grid, Dxcc, Dupe, Nul, Band };
// The columns stand in the order of QsoColumn, from Data = 0 to Band = 14; change both together.
// Sorting by the number puts serial 1000 after 999, where plain text order would put it before
// 101; text, date, time and ID then settle ties. Duplicates and annulled QSOs are included.
constexpr const char* kQsos =
    "SELECT [DATA], [HORA], [INDICATIU], [MODE], [RST ENVIAT], [CONTROL ENVIAT], [RST REBUT], [CONTROL REBUT], "
    "[QTH LOCATOR], [PUNTS], [GRID], [DXCC], [REPETIT], [NUL], [BANDA] FROM [QSO] WHERE [ID LLISTA] = ? "
    "ORDER BY CAST([CONTROL ENVIAT] AS INTEGER), [CONTROL ENVIAT], [DATA], [HORA], [ID]";

// A file of CR LF lines.
class Out {
public:
    // Binary mode, so that the CR LF written by the methods below reaches the file unchanged on
    // any platform.
    explicit Out(const QString& path) : f_(std::fopen(QFile::encodeName(path).constData(), "wb")) {}
    // Closing flushes stdio's buffer. As each Out lives inside the timed loop, that last write is
    // part of the measured time.
    ~Out() { std::fclose(f_); }
    FILE* f() const { return f_; }
    void line(const char* text) const { std::fprintf(f_, "%s\r\n", text); }
    void key(const char* k, const std::string& v) const { std::fprintf(f_, "%s=%s\r\n", k, v.c_str()); }
    void labelled(const char* label, const std::string& v) const { std::fprintf(f_, "%s%s\r\n", label, v.c_str()); }

private:
    FILE* f_;
};

std::string ymd(const std::string& day)
{
    // 2026-07-04 becomes 20260704. Anything shorter than ten characters gives an empty string, and
    // characters after the tenth, such as a time, are ignored.
    return day.size() >= 10 ? day.substr(0, 4) + day.substr(5, 2) + day.substr(8, 2) : std::string();
}

std::string joined(const std::vector<std::string>& v, const char* sep)
{
    std::string s;
    for (size_t i = 0; i < v.size(); ++i)
        s += (i ? sep : "") + v[i];
    return s;
}

// A serial as "0000"; other text as it stands.
void ediSerial(char* out, size_t size, const char* text)
{
    // Starts false for empty text, which therefore stays empty and does not turn into 0000. 007
    // becomes 0007, and since 4 is a minimum width, 12345 is kept whole.
    bool digits = *text != 0;
    for (const char* p = text; *p; ++p)
        digits = digits && *p >= '0' && *p <= '9';
    if (digits)
        std::snprintf(out, size, "%04lld", std::atoll(text));
    else
        std::snprintf(out, size, "%s", text);
}

// The frame of a baseline that writes one file per list: the contest's rows
// read, then `write` for each list, its file open and the QSO query ready.
template <class Write>
void perListFiles(benchmark::State& state, const char* extension, Write write)
{
    const Workspace w(int(state.range(0)), false);
    const Sqlite db(w.file(QStringLiteral("Contest.mdb")));
    for (auto _ : state) {
        const General g = readGeneral(db, w.contest.contest);
        // One prepared query serves all lists of a pass. write has to step it to its end, where
        // step resets it, or the bind for the next list would throw.
        Statement qsos(db, kQsos);
        for (const ListRow& l : readLists(db, w.contest.contest)) {
            // o closes its file at the end of each list. The list's ID makes the name, so a later
            // pass writes over the same files.
            const Out o(QDir(w.out()).filePath(QStringLiteral("base-%1.%2").arg(l.id).arg(QLatin1String(extension))));
            write(o, db, g, l, qsos);
        }
    }
    report(state, w);
}

void BM_EdiExport_Baseline(benchmark::State& state)
{
    perListFiles(state, "edi", [](const Out& o, const Sqlite& db, const General& g, const ListRow& l, Statement& qsos) {
        Statement count(db, "SELECT count(*) FROM [QSO] WHERE [ID LLISTA] = ?");
        Statement distinctGrid(db,
                               "SELECT COUNT(DISTINCT [GRID]) FROM [QSO] WHERE [ID LLISTA] = ? AND [NUL] = 0 "
                               "AND [GRID] IS NOT NULL AND [GRID] <> ''");
        Statement distinctDxcc(db,
                               "SELECT COUNT(DISTINCT [DXCC]) FROM [QSO] WHERE [ID LLISTA] = ? AND [NUL] = 0 "
                               "AND [DXCC] IS NOT NULL AND [DXCC] <> ''");
        Statement best(db,
                       "SELECT [INDICATIU], [QTH LOCATOR], [QRB] FROM [QSO] WHERE [ID LLISTA] = ? AND [REPETIT] = 0 "
                       "AND [NUL] = 0 ORDER BY [QRB] DESC, [ID] LIMIT 1");
        o.line("[REG1TEST;1]");
        o.key("TName", g.denominacio);
        o.key("TDate", ymd(l.firstDay) + ";" + ymd(l.lastDay));
        o.key("PCall", l.call);
        o.key("PWWLo", l.locator);
        o.key("PExch", "");
        o.key("PAdr1", l.qthName);
        o.key("PAdr2", "");
        o.key("PSect", g.categoria);
        o.key("PBand", std::to_string(l.band) + " MHz");
        o.key("PClub", "");
        o.key("RName", g.nom);
        o.key("RCall", g.operators.empty() ? l.call : g.operators.front());
        o.key("RAdr1", g.direccio);
        o.key("RAdr2", "");
        o.key("RPoCo", "");
        o.key("RCity", g.poblacio);
        o.key("RCoun", g.pais);
        o.key("RPhon", "");
        o.key("RHBBS", "");
        o.key("MOpe1", joined(g.operators, ";"));
        o.key("MOpe2", "");
        o.key("STXEq", l.rig);
        o.key("SPowe", "");
        o.key("SRXEq", l.rig);
        o.key("SAnte", l.antenna);
        o.key("SAntH", " 10;" + std::to_string(l.altitude));
        o.key("CQSOs", std::to_string(l.qsos) + ";1");
        o.key("CQSOP", std::to_string(l.points));
        distinctGrid.bind(1, l.id);
        distinctGrid.step();
        o.key("CWWLs", std::to_string(distinctGrid.integer(0)) + ";0;1");
        distinctGrid.reset();
        o.key("CWWLB", "0");
        o.key("CExcs", "");
        o.key("CExcB", "0");
        distinctDxcc.bind(1, l.id);
        distinctDxcc.step();
        o.key("CDXCs", std::to_string(distinctDxcc.integer(0)) + ";0;1");
        distinctDxcc.reset();
        o.key("CDXCB", "0");
        o.key("CToSc", std::to_string(l.score));
        // The farthest valid QSO, the lowest ID winning a tie. A list without one gets no CODXC
        // line; step has then reset the statement itself, so only the branch that found a row does
        // it.
        best.bind(1, l.id);
        if (best.step()) {
            o.key("CODXC", std::string(best.text(0)) + ";" + best.text(1) + ";" + std::to_string(best.integer(2)));
            best.reset();
        }
        o.line("[Remarks]");
        // The comment is cut after 70 bytes and the rest goes on a second line, left empty if
        // there is none. The bench contest's 79 characters split into 70 and 9.
        o.line(g.comments.substr(0, 70).c_str());
        o.line(g.comments.size() > 70 ? g.comments.substr(70).c_str() : "");
        // The record count stands ahead of the records, so it is queried beforehand. It filters by
        // list alone, as kQsos does, and so equals the number of lines written below.
        count.bind(1, l.id);
        count.step();
        std::fprintf(o.f(), "[QSORecords;%lld]\r\n", static_cast<long long>(count.integer(0)));
        count.reset();
        // Squares and countries already met, declared per list so that each file marks its own
        // first contacts.
        std::unordered_set<std::string> squares, countries;
        qsos.bind(1, l.id);
        while (qsos.step()) {
            const char* d = qsos.text(Data);
            const char* t = qsos.text(Hora);
            const char* mode = qsos.text(Mode);
            // Mode codes of the EDI format; a mode not named here becomes 0.
            const int code = !std::strcmp(mode, "SSB")  ? 1
                             : !std::strcmp(mode, "CW") ? 2
                             : !std::strcmp(mode, "FM") ? 6
                                                        : 0;
            char sent[24], received[24];
            ediSerial(sent, sizeof sent, qsos.text(Sent));
            ediSerial(received, sizeof received, qsos.text(Rcvd));
            const bool dupe = qsos.integer(Dupe) != 0;
            const bool counts = !dupe && qsos.integer(Nul) == 0;
            // counts is tested first, so a duplicate or annulled QSO does not enter the set, and a
            // later valid QSO in the same square still gets its N. emplace reports true only when
            // the value was not there yet.
            const bool newSquare = counts && *qsos.text(Grid) && squares.emplace(qsos.text(Grid)).second;
            const bool newCountry = counts && *qsos.text(Dxcc) && countries.emplace(qsos.text(Dxcc)).second;
            // The offsets pick digits out of yyyy-mm-dd and hh:mm:ss: 2026-07-04 gives 260704 and
            // 14:05:30 gives 1405. The precisions cap what is printed, 14 characters for a call
            // and 6 for a locator, and empty fields keep their semicolons.
            std::fprintf(o.f(), "%.2s%.2s%.2s;%.2s%.2s;%.14s;%d;%.3s;%s;%.3s;%s;;%.6s;%lld;;%s;%s;%s\r\n", d + 2, d + 5,
                         d + 8, t, t + 3, qsos.text(Call), code, qsos.text(RstSent), sent, qsos.text(RstRcvd), received,
                         qsos.text(Locator), static_cast<long long>(qsos.integer(Points)), newSquare ? "N" : "",
                         newCountry ? "N" : "", dupe ? "D" : "");
        }
    });
}
BENCHMARK(BM_EdiExport_Baseline)->Apply(atSizes);

const char* adifBandName(std::int64_t mhz)
{
    // Covers the ten bands of the bench contests. Another value gives an empty name, which
    // adifField writes with length 0.
    switch (mhz) {
        case 50: return "6M";
        case 70: return "4M";
        case 144: return "2M";
        case 432: return "70CM";
        case 1296: return "23CM";
        case 2300: return "13CM";
        case 3400: return "9CM";
        case 5700: return "6CM";
        case 10000: return "3CM";
        case 24000: return "1.25CM";
        default: return "";
    }
}

void adifField(FILE* f, const char* tag, const char* value)
{
    // The number is the length of the value in bytes, so EA3AAB gets 6; the closing space lies
    // outside it and only separates the fields.
    std::fprintf(f, "<%s:%zu>%s ", tag, std::strlen(value), value);
}

void BM_AdifExport_Baseline(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), false);
    const Sqlite db(w.file(QStringLiteral("Contest.mdb")));
    const int contest = w.contest.contest;
    // Written out here instead of through perListFiles, since all lists share one file and one
    // header.
    for (auto _ : state) {
        const General g = readGeneral(db, contest);
        const std::vector<ListRow> lists = readLists(db, contest);
        const Out o(QDir(w.out()).filePath(QStringLiteral("base.adi")));
        o.line("ADIF Export from Kestrelog by XQ9KZV");
        o.line("<ADIF_VER:3>2.2");
        o.line("");
        o.line("https://kestrelog.example");
        const std::string rule(80, '-');
        o.line(rule.c_str());
        o.labelled("Contest : ", g.denominacio);
        o.labelled("Callsign : ", lists.empty() ? std::string() : lists.front().call);
        o.line("");
        o.labelled("Section : ", g.categoria);
        o.line("");
        o.labelled("Name : ", g.nom);
        o.labelled("Address : ", g.direccio);
        o.labelled("City : ", g.poblacio);
        o.labelled("Country : ", g.pais);
        o.labelled("Operators : ", joined(g.operators, ", "));
        o.line("");
        for (const ListRow& l : lists)
            std::fprintf(o.f(), "Rig of %s : %s - Antenna : %s\r\n", l.title.c_str(), l.rig.c_str(), l.antenna.c_str());
        o.line(rule.c_str());
        o.line("<EOH>");
        Statement qsos(db, kQsos);
        for (const ListRow& l : lists) {
            char freq[32];
            std::snprintf(freq, sizeof freq, "%lld.000", static_cast<long long>(l.band));
            qsos.bind(1, l.id);
            while (qsos.step()) {
                const char* d = qsos.text(Data);
                const char* t = qsos.text(Hora);
                char date[16], hhmm[8];
                // The dashes and the colon are dropped: 2026-07-04 becomes 20260704, and 14:05:30
                // becomes 1405.
                std::snprintf(date, sizeof date, "%.4s%.2s%.2s", d, d + 5, d + 8);
                std::snprintf(hhmm, sizeof hhmm, "%.2s%.2s", t, t + 3);
                FILE* f = o.f();
                adifField(f, "CALL", qsos.text(Call));
                adifField(f, "QSO_DATE", date);
                adifField(f, "TIME_ON", hhmm);
                // A QSO row holds a single time, so start and end are the same.
                adifField(f, "TIME_OFF", hhmm);
                adifField(f, "MODE", qsos.text(Mode));
                std::fputs("\r\n", f);
                adifField(f, "BAND", adifBandName(l.band));
                adifField(f, "FREQ", freq);
                adifField(f, "FREQ_RX", freq);
                adifField(f, "RST_SENT", qsos.text(RstSent));
                adifField(f, "RST_RCVD", qsos.text(RstRcvd));
                adifField(f, "STX", qsos.text(Sent));
                adifField(f, "SRX", qsos.text(Rcvd));
                std::fputs("\r\n", f);
                adifField(f, "GRIDSQUARE", qsos.text(Locator));
                std::fputs("\r\n<QSO_COMPL:3>YES \r\n<RANDOM:1>Y \r\n", f);
                adifField(f, "OPERATOR", l.net.c_str());
                std::fputs("\r\n", f);
                adifField(f, "OWN_GRIDSQ", l.locator.c_str());
                std::fputs("\r\n<EOR>\r\n", f);
            }
        }
    }
    report(state, w);
}
BENCHMARK(BM_AdifExport_Baseline)->Apply(atSizes);

const char* cabrilloMode(const char* mode)
{
    // Each name is padded to three characters because the QSO line puts the date right after it.
    // Anything other than CW and FM, an empty mode included, counts as phone.
    return !std::strcmp(mode, "CW") ? "CW " : !std::strcmp(mode, "FM") ? "FM " : "PH ";
}

void BM_CabrilloExport_Baseline(benchmark::State& state)
{
    perListFiles(state, "log", [](const Out& o, const Sqlite&, const General& g, const ListRow& l, Statement& qsos) {
        o.line("START-OF-LOG: 2.0");
        o.labelled("CONTEST: ", g.denominacio);
        o.labelled("CALLSIGN: ", l.call);
        o.labelled("CATEGORY: ", g.categoria);
        o.labelled("CLAIMED-SCORE: ", std::to_string(l.score));
        o.line("ARRL-SECTION: DX");
        o.labelled("NAME: ", g.nom);
        o.labelled("ADDRESS: ", g.direccio);
        o.labelled("ADDRESS: ", g.poblacio);
        o.labelled("ADDRESS: ", g.pais);
        o.labelled("OPERATORS: ", joined(g.operators, ","));
        // Three SOAPBOX lines are written whatever the length: the bench contest's 79 characters
        // fill 50 and 29 and leave the third empty. Text past 150 is not written. The size test
        // also keeps substr from throwing on a start beyond the end.
        for (size_t i = 0; i < 3; ++i)
            o.labelled("SOAPBOX: ", i * 50 < g.comments.size() ? g.comments.substr(i * 50, 50) : std::string());
        o.line("CREATED-BY: Kestrelog");
        const std::string freq = l.band == 1296 ? "1.2" : std::to_string(l.band);
        qsos.bind(1, l.id);
        while (qsos.step()) {
            const char* d = qsos.text(Data);
            const char* t = qsos.text(Hora);
            // Serials have both a width and a precision of 4, so 007 is padded and a fifth digit
            // is cut. Calls have only a minimum width, so one longer than 13 characters pushes the
            // rest of its line to the right.
            std::fprintf(o.f(), "QSO: %5s %s%.10s %.2s%.2s %-13s %-3s %-4.4s %-6s %-13s %-3s %-4.4s %-6s\r\n",
                         freq.c_str(), cabrilloMode(qsos.text(Mode)), d, t, t + 3, l.call.c_str(), qsos.text(RstSent),
                         qsos.text(Sent), l.locator.c_str(), qsos.text(Call), qsos.text(RstRcvd), qsos.text(Rcvd),
                         qsos.text(Locator));
        }
        o.line("END-OF-LOG:");
    });
}
BENCHMARK(BM_CabrilloExport_Baseline)->Apply(atSizes);

void BM_TextExport_Baseline(benchmark::State& state)
{
    perListFiles(state, "txt", [](const Out& o, const Sqlite&, const General& g, const ListRow& l, Statement& qsos) {
        o.labelled("Callsign : ", l.call);
        o.labelled("Name : ", g.nom);
        o.labelled("Address : ", g.direccio);
        o.labelled("City : ", g.poblacio);
        o.labelled("Country : ", g.pais);
        o.labelled("Section : ", g.categoria);
        o.labelled("OwnQTH : ", l.locator);
        o.labelled("QSOs: ", std::to_string(l.qsos));
        o.labelled("Dupes: ", std::to_string(l.dupes));
        o.labelled("Points QSOs: ", std::to_string(l.points));
        o.labelled("Multipliers: ", std::to_string(l.multipliers));
        o.labelled("Claimed score: ", std::to_string(l.score));
        // One line per 50 bytes, as many as needed and none for an empty comment; 79 characters
        // give two.
        for (size_t i = 0; i < g.comments.size(); i += 50)
            o.labelled("Soapbox: ", g.comments.substr(i, 50));
        qsos.bind(1, l.id);
        while (qsos.step()) {
            const char* d = qsos.text(Data);
            const char* t = qsos.text(Hora);
            // Fields are padded but not separated, so the date runs straight into the time:
            // 2026-07-04 and 14:05:30 open the line as 04/07/2614:05. A value longer than its
            // width shifts what follows.
            std::fprintf(o.f(), "%.2s/%.2s/%.2s%.2s:%.2s%-12s%-3s%-5s%-3s%-5s%-6s%-6s%-6lld\r\n", d + 8, d + 5, d + 2,
                         t, t + 3, qsos.text(Call), qsos.text(RstSent), qsos.text(Sent), qsos.text(RstRcvd),
                         qsos.text(Rcvd), qsos.text(Locator), qsos.text(Mode),
                         static_cast<long long>(qsos.integer(Band)));
        }
    });
}
BENCHMARK(BM_TextExport_Baseline)->Apply(atSizes);

// The same file as the program's: a new database beside the name, the
// logging database attached to it, each of the eight tables made with the
// logging database's columns and types and filled with the contest's rows
// in one statement inside the engine, one transaction, then the file put
// in place under its name.
void BM_TransferExport_Baseline(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), false);
    int n = 0;
    // Each pass opens and closes its own connection inside writePlainTransferFile, and that is
    // timed. ++n makes a new name each time because the closing rename does not replace an
    // existing file.
    for (auto _ : state)
        writePlainTransferFile(w.file(QStringLiteral("Contest.mdb")), w.contest.contest,
                               w.outFile(QStringLiteral("KXplain%1.Mdb").arg(++n)));
    report(state, w);
}
BENCHMARK(BM_TransferExport_Baseline)->Apply(atSizes);

}  // namespace
