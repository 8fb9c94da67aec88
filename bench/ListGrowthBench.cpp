// What the log costs per QSO as its list grows, at 5,000, 50,000 and
// 200,000 QSOs in the one list: a QSO typed on the quick-entry line with
// what the window reads after it (the serial shown for the next QSO and the
// statistics panel), and a listening station's refresh after another
// station logged one QSO (the grid's rows, the totals, the statistics).
// Beside each, the same reads and writes through plain SQLite prepared
// statements on a copy of the same file. Each figure is the time of one QSO:
// bench-table shows how it grows from 5,000 QSOs beside the baseline's own
// growth. A lean logger that keeps its figures (and reads no pass over the
// list after a QSO) is measured beside both, on its own connection.
#include "BenchContest.h"
#include "log/RowChange.h"
#include "PlainSqlite.h"
#include "QuickLine.h"
#include "scoring/ListTotals.h"

#include <QFile>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kx;
using namespace kx::bench;

namespace {

constexpr int kQsosTimed = 20;

void perQso(benchmark::internal::Benchmark* b)
{
    for (const int qsos : {5'000, 50'000, 200'000})
        b->Arg(qsos);
    b->Iterations(kQsosTimed)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime()->Unit(
        benchmark::kMillisecond);
}

QString newCall(int n)
{
    return QStringLiteral("DL%1XQ").arg(n);
}

QString newLocator(int n)
{
    static const char* const fields[] = {"IN", "IM", "JN", "JM", "JO", "IO"};
    return QString::fromLatin1(fields[n % 6]) + QStringLiteral("%1AB").arg((n / 6) % 50 + 10);
}

void BM_LogQso(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), true, 1);
    Entry entry(w.contest.contest, w.contest.openedList);
    entry.session.totals().refresh();
    int n = 0;
    for (auto _ : state) {
        ++n;
        entry.typeLine(newCall(n) + QStringLiteral(" 59%1 ").arg(n % 900 + 1, 3, 10, QChar(u'0')) + newLocator(n));
        benchmark::DoNotOptimize(rowchange::nextSerial(entry.session.db(), entry.session.idLlista(),
                                                       entry.session.heldSerial(), true));
        readFigures(entry.session);
    }
    state.counters["per_operation"] = 1;
}
BENCHMARK(BM_LogQso)->Apply(perQso);

void BM_LogQso_Baseline(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), true, 1);
    QStringList statements = kPlainQso;
    statements << QStringLiteral("SELECT max(CAST([CONTROL ENVIAT] AS INTEGER)) FROM [QSO] WHERE [ID LLISTA] = ?1")
               << kPlainFigures;
    PlainStatements plain(Database::open(QStringLiteral("Contest.mdb")), statements);
    int n = 0;
    for (auto _ : state) {
        ++n;
        plain.run({w.contest.openedList, newCall(n), QStringLiteral("%1").arg(n % 900 + 1, 3, 10, QChar(u'0')),
                   newLocator(n), w.contest.qsos + n});
    }
    state.counters["per_operation"] = 1;
}
BENCHMARK(BM_LogQso_Baseline)->Apply(perQso);

// The plain statements of a QSO less the two that pass over the list; the
// square worked is sought on the list's squares.
QStringList leanQso()
{
    QStringList statements;
    for (QString sql : kPlainQso)
        if (!sql.startsWith(QLatin1String("SELECT count(")))
            statements << sql.replace(QStringLiteral("SELECT 1 FROM [QSO] WHERE [ID LLISTA] = ?1 AND [GRID]"),
                                      QStringLiteral("SELECT 1 FROM [QSO] INDEXED BY [QSO.ix_list_grid] "
                                                     "WHERE [ID LLISTA] = ?1 AND [GRID]"));
    return statements;
}

void makeLean(const Sqlite& db)
{
    db.exec("BEGIN");
    for (const QString& sql : kLeanTables)
        db.exec(sql.toUtf8().constData());
    db.exec("COMMIT");
}

// All the lean logger runs for a QSO: the QSO, its figures kept, the next
// serial and the figures read back.
QStringList leanStatements()
{
    QStringList statements = leanQso();
    // The highest serial sent sought at the end of its index, not a max() over the list.
    statements << leanKeeping()
               << QStringLiteral("SELECT CAST([CONTROL ENVIAT] AS INTEGER) FROM [QSO] WHERE [ID LLISTA] = ?1 "
                                 "AND [CONTROL ENVIAT] IS NOT NULL "
                                 "ORDER BY CAST([CONTROL ENVIAT] AS INTEGER) DESC LIMIT 1")
               << kLeanFigures;
    return statements;
}

void BM_LogQso_Lean(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), true, 1);
    const Sqlite db(w.file(QStringLiteral("Contest.mdb")));
    makeLean(db);
    PlainStatements lean(db.handle(), leanStatements());
    int n = 0;
    for (auto _ : state) {
        ++n;
        lean.run({w.contest.openedList, newCall(n), QStringLiteral("%1").arg(n % 900 + 1, 3, 10, QChar(u'0')),
                  newLocator(n), w.contest.qsosPerList() + n});
    }
    state.counters["per_operation"] = 1;
}
BENCHMARK(BM_LogQso_Lean)->Apply(perQso);

// Another station's QSO, written on a connection of its own.
const char* const kOtherStationQso =
    "INSERT INTO [QSO] ([ID LLISTA], [NUM QSO], [DATA], [HORA], [PERIODE], [INDICATIU], [INDICATIU NET], "
    "[RST ENVIAT], [CONTROL ENVIAT], [RST REBUT], [CONTROL REBUT], [QTH LOCATOR], [GRID], [MODE], [BANDA], [QRB], "
    "[PUNTS], [NUL], [REPETIT], [ID REPETICIO], [ID MULTIPLICADOR], [Multiplicadors], [DXCC]) "
    "VALUES (?1, ?2, '2026-07-05', '13:59:00', 2, ?3, ?3, '59', ?4, '59', '001', 'JN12AB', 'JN12', 'SSB', 144, "
    "300, 300, 0, 0, ?3, 'JN12', 0, 'EA')";

// Another station of the program: its QSO written through the data layer on
// a connection of its own (the file under a second name, which this
// program's connections do not share), keeping the list's figures.
class OtherProgramStation {
public:
    explicit OtherProgramStation(const Workspace& w) : list_(w.contest.openedList), first_(w.contest.qsosPerList())
    {
        const QString file = w.file(QStringLiteral("Contest.mdb"));
        const QString link = w.outFile(QStringLiteral("Contest.mdb"));
        if (::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()) != 0)
            throw DbError(QStringLiteral("Cannot link %1").arg(file));
        db_ = Database::openFile(link);
    }
    // Its window then stores the list's totals.
    void logOne(ListTotals& itsTotals)
    {
        ++n_;
        db_.transaction([&] {
            db_.exec(QString::fromLatin1(kOtherStationQso),
                     {list_, first_ + n_, QStringLiteral("OK%1ZZ").arg(n_), QString::number(first_ + n_)});
            itsTotals.refresh();
        });
    }
    ListTotals totals(const LogSession& s) const
    {
        return ListTotals(db_, s.contest(), s.list(), s.estacioCatalana());
    }

private:
    Database db_;
    int list_;
    int first_;
    int n_ = 0;
};

class OtherStation {
public:
    explicit OtherStation(const Workspace& w)
        : db_(w.file(QStringLiteral("Contest.mdb"))), insert_(db_, kOtherStationQso), list_(w.contest.openedList),
          first_(w.contest.qsosPerList())
    {
    }
    void logOne()
    {
        ++n_;
        const std::string call = "OK" + std::to_string(n_) + "ZZ";
        const std::string sent = std::to_string(first_ + n_);
        insert_.bind(1, list_).bind(2, first_ + n_).bind(3, call).bind(4, sent);
        insert_.run();
    }
    // Its window then stores the list's totals, as the listening station
    // counts them.
    void logOne(ListTotals& itsTotals)
    {
        logOne();
        itsTotals.refresh();
    }

private:
    Sqlite db_;
    Statement insert_;
    int list_;
    int first_;
    int n_ = 0;
};

// Two more stations logging at once beside the one timed, each on a thread
// and a connection of its own, a QSO every few milliseconds until the
// timed station is done: what a QSO costs with three stations on the file.
class TwoMoreStations {
public:
    // `station(n)` makes, on its own thread, what logs that station's QSOs.
    explicit TwoMoreStations(const std::function<std::function<void(int)>(int)>& station)
    {
        for (int n = 1; n <= 2; ++n)
            threads_.emplace_back([this, n, station] {
                const std::function<void(int)> logOne = station(n);
                for (int qso = 1; !stop_; ++qso) {
                    logOne(qso);
                    ++logged_;
                    std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
                }
            });
        // Timed only once both log.
        while (logged_ < 4)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TwoMoreStations()
    {
        stop_ = true;
        for (std::thread& t : threads_)
            t.join();
    }
    TwoMoreStations(const TwoMoreStations&) = delete;
    TwoMoreStations& operator=(const TwoMoreStations&) = delete;
    int logged() const { return logged_; }
    // The timed station's operator between two QSOs: the others' turn at
    // the file (a station writing without a pause would have it every time
    // before their waits end).
    static void pause(benchmark::State& state)
    {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
        state.ResumeTiming();
    }

private:
    static constexpr int kPauseMs = 2;
    std::atomic<bool> stop_{false};
    std::atomic<int> logged_{0};
    std::vector<std::thread> threads_;
};

// Station `n`'s QSO `qso`: its own calls and numbers, far from the timed station's.
QVariantList otherQso(const Workspace& w, int n, int qso)
{
    const int number = 1'000'000 * n + qso;
    return {w.contest.openedList, number, QStringLiteral("OK%1Z%2").arg(qso).arg(n), QString::number(number)};
}

void BM_LogQsoThreeStations(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), true, 1);
    Entry entry(w.contest.contest, w.contest.openedList);
    entry.session.totals().refresh();
    // The program's other stations write through the data layer, keeping
    // the list's figures, on the file under names of their own.
    QStringList links;
    for (int n = 1; n <= 2; ++n) {
        links << w.outFile(QStringLiteral("Contest%1.mdb").arg(n));
        if (::link(QFile::encodeName(w.file(QStringLiteral("Contest.mdb"))).constData(),
                   QFile::encodeName(links.last()).constData()) != 0)
            throw DbError(QStringLiteral("Cannot link %1").arg(links.last()));
    }
    int refused = 0;
    {
        const TwoMoreStations others([&](int n) -> std::function<void(int)> {
            Database db = Database::openAlone(links.at(n - 1), false);
            return [db, &w, n](int qso) {
                try {
                    db.transaction([&] { db.exec(QString::fromLatin1(kOtherStationQso), otherQso(w, n, qso)); });
                } catch (const DbError&) {
                    // Held past the waits: that station's operator types it again.
                }
            };
        });
        int n = 0;
        for (auto _ : state) {
            ++n;
            TwoMoreStations::pause(state);
            try {
                entry.typeLine(newCall(n) + QStringLiteral(" 59%1 ").arg(n % 900 + 1, 3, 10, QChar(u'0'))
                               + newLocator(n));
                benchmark::DoNotOptimize(rowchange::nextSerial(entry.session.db(), entry.session.idLlista(),
                                                               entry.session.heldSerial(), true));
                readFigures(entry.session);
            } catch (const DbError&) {
                ++refused;
            }
        }
        state.counters["others_logged"] = others.logged();
    }
    state.counters["refused"] = refused;
    state.counters["per_operation"] = 1;
}
BENCHMARK(BM_LogQsoThreeStations)->Apply(perQso);

void BM_LogQsoThreeStations_Lean(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), true, 1);
    const Sqlite db(w.file(QStringLiteral("Contest.mdb")));
    makeLean(db);
    PlainStatements lean(db.handle(), leanStatements());
    const TwoMoreStations others([&](int n) -> std::function<void(int)> {
        auto own = std::make_shared<Sqlite>(w.file(QStringLiteral("Contest.mdb")));
        auto statements = std::make_shared<PlainStatements>(own->handle(), leanStatements());
        return [own, statements, &w, n](int qso) {
            const QVariantList q = otherQso(w, n, qso);
            statements->run({q.at(0), q.at(2), QStringLiteral("%1").arg(qso % 900 + 1, 3, 10, QChar(u'0')),
                             newLocator(qso), q.at(1)});
        };
    });
    int n = 0;
    for (auto _ : state) {
        ++n;
        TwoMoreStations::pause(state);
        lean.run({w.contest.openedList, newCall(n), QStringLiteral("%1").arg(n % 900 + 1, 3, 10, QChar(u'0')),
                  newLocator(n), w.contest.qsosPerList() + n});
    }
    state.counters["others_logged"] = others.logged();
    state.counters["per_operation"] = 1;
}
BENCHMARK(BM_LogQsoThreeStations_Lean)->Apply(perQso);

void BM_ListeningRefresh(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), true, 1);
    OtherProgramStation other(w);
    LogSession session(w.contest.contest, w.contest.openedList);
    ListTotals othersTotals = other.totals(session);
    QsoGridModel model;
    model.setSource(session.db(), session.logSql(), session.logParams(), false);
    session.totals().refresh();
    const auto refresh = [&] {
        // As the chat panel's poll: the panels read under the rows' lock.
        std::optional<LogSession::Panels> panels;
        model.readChanges([&] { panels = session.readPanels(); });
        const int rows = model.rowCount();
        for (int r = qMax(0, rows - kScreenRows); r < rows; ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                benchmark::DoNotOptimize(model.data(model.index(r, c)));
        readPanels(session, std::move(panels));
    };
    // The file was filled outside the program, whose commits no station
    // recorded: the first refresh after this station's own first write
    // reads the list whole, once. The refreshes timed are those after it.
    other.logOne(othersTotals);
    refresh();
    int wholeReads = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++wholeReads; });
    for (auto _ : state) {
        state.PauseTiming();
        other.logOne(othersTotals);
        state.ResumeTiming();
        refresh();
    }
    state.counters["whole_reads"] = wholeReads;
    state.counters["per_operation"] = 1;
}
BENCHMARK(BM_ListeningRefresh)->Apply(perQso);

void BM_ListeningRefresh_Baseline(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), true, 1);
    OtherStation other(w);
    const LogSession session(w.contest.contest, w.contest.openedList);
    const QString order = logOrder(session.contest());
    QString descending = order;
    descending.replace(QStringLiteral(", "), QStringLiteral(" DESC, ")) += QStringLiteral(" DESC");
    QStringList statements = {
        "SELECT [ID] FROM [LLIBRE] WHERE [ID LLISTA] = ?1 ORDER BY " + order,
        "SELECT * FROM [LLIBRE] WHERE [ID LLISTA] = ?1 ORDER BY " + descending + " LIMIT 40",
        "SELECT count(*), sum([PUNTS]) FROM [QSO] WHERE [ID LLISTA] = ?1",
        "SELECT count(DISTINCT [ID MULTIPLICADOR]) FROM [QSO] WHERE [ID LLISTA] = ?1 AND [NUL] = 0 "
        "AND [REPETIT] = 0 AND [ID MULTIPLICADOR] <> ''",
    };
    statements << kPlainFigures;
    PlainStatements plain(session.db(), statements);
    ListTotals othersTotals(session.db(), session.contest(), session.list(), session.estacioCatalana());
    for (auto _ : state) {
        state.PauseTiming();
        other.logOne(othersTotals);
        state.ResumeTiming();
        plain.run({w.contest.openedList});
    }
    state.counters["per_operation"] = 1;
}
BENCHMARK(BM_ListeningRefresh_Baseline)->Apply(perQso);

void BM_ListeningRefresh_Lean(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), true, 1);
    const int list = w.contest.openedList;
    const Sqlite listener(w.file(QStringLiteral("Contest.mdb")));
    makeLean(listener);
    const Sqlite otherDb(w.file(QStringLiteral("Contest.mdb")));
    QStringList others = {QString::fromLatin1(kOtherStationQso)};
    // The other station's QSO: 300 points and km in JN12, from 'EA'.
    for (QString sql : leanKeeping())
        others << sql.replace(QStringLiteral("substr(?4, 1, 4)"), QStringLiteral("'JN12'"))
                      .replace(QStringLiteral("'DL'"), QStringLiteral("'EA'"));
    PlainStatements other(otherDb.handle(), others);
    // The rows added since the last read, sought from the highest key read.
    QStringList reads = {
        "SELECT * FROM [LLIBRE] WHERE [ID LLISTA] = ?1 AND [ID] > ?2",
        "SELECT * FROM [LLIBRE] WHERE [ID LLISTA] = ?1 ORDER BY [NUM QSO] DESC, [ID] DESC LIMIT 40",
    };
    reads << kLeanFigures;
    PlainStatements lean(listener.handle(), reads);
    qint64 last = listener.integer("SELECT max([ID]) FROM [QSO]");
    const int first = w.contest.qsosPerList();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++n;
        other.run({list, first + n, QStringLiteral("OK%1ZZ").arg(n), QString::number(first + n)});
        state.ResumeTiming();
        lean.run({list, last});
        last += 1;
    }
    state.counters["per_operation"] = 1;
}
BENCHMARK(BM_ListeningRefresh_Lean)->Apply(perQso);

}  // namespace
