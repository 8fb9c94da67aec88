// What the log window itself costs, on the contest's one list of 5,000,
// 50,000 or 200,000 QSOs: opening it, from the click to the grid shown with
// its totals, figures and next serial; and the processor time of one QSO
// typed on the quick-entry line, key by key (Down to the new QSO, some 25
// keys, Enter) until the QSO is stored and the window is idle. Beside them,
// a lean opening (the screens of rows, the kept totals and the next serial
// read by their indexes) and a plain insert with its duplicate look-up. The
// first opening of a list whose figures are not kept, beside the same lean one.
// And the processor time the open window takes left idle, per minute.
#include "BenchContest.h"
#include "log/LogToolbar.h"
#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "log/TypedJournal.h"
#include "shell/KeySender.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "support/HeldFile.h"
#include "support/Keys.h"
#include "support/LogState.h"
#include "support/Waiting.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QEventLoop>
#include <QTimer>
#include <QStandardItemModel>
#include <QTableView>
#include <QWindow>

#include <ctime>
#include <sys/stat.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace kx;
using namespace kx::bench;

namespace {

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The main window and a log window on the contest's one list, opened as the
// contest hub opens it, boxes answered and keys sent recorded.
struct OpenWindow {
    RecordingMessageSink messages;
    RecordingKeySink keys;
    MainWindow main;
    QPointer<LogWindow> log;

    // The main window shown, the log not yet opened: the hub opens it from a
    // main window already standing.
    enum Log { Opened, Later };
    explicit OpenWindow(const SizedContest& c, Log opening = Opened)
    {
        test::freshLogState();
        ProgramState& s = state();
        s.ConcursActual = c.contest;
        s.LlistaActual = c.openedList;
        static const bool registered = [] {
            registerLogWindow();
            return true;
        }();
        (void)registered;
        main.show();
        test::settle();
        if (opening == Opened)
            openLog();
    }
    // Out of line, so that a profiler can count the opening alone
    // (valgrind --tool=callgrind --toggle-collect='*OpenWindow::openLog*').
    [[gnu::noinline]] void openLog()
    {
        log = openLogWindow();
        test::waitFor([this] { return !log || log->ready(); });
        test::settle();
    }
    ~OpenWindow()
    {
        if (log)
            MainWindow::closeChild(log);
        test::settle();
        state().ModeTACLog = false;
        Database::closeAll();
    }
};

void BM_OpenLogWindow(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), true, 1);
    { const OpenWindow warm(w.contest); }
    std::optional<OpenWindow> open;
    for (auto _ : state) {
        // The main window stands before the click, as it does under the hub.
        state.PauseTiming();
        open.emplace(w.contest, OpenWindow::Later);
        state.ResumeTiming();
        open->openLog();
        state.PauseTiming();
        open.reset();
        state.ResumeTiming();
    }
    state.counters["QSOs"] = w.contest.qsosPerList();
    state.counters["per_operation"] = 1;  // one opening, whatever its size
}

// The least an opening does: the file opened, the first and the last screen
// of rows in the log's order, the list's kept totals and the next serial
// read by their indexes, and shown in a plain window of a grid and labels
// until painted, as the log window is.
void BM_OpenLogWindow_Baseline(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), true, 1);
    const std::string screen = std::to_string(kScreenRows);
    const std::vector<std::string> reads = {
        "SELECT * FROM [QSO] WHERE [ID LLISTA] = ?1 ORDER BY [NUM QSO], [ID] LIMIT " + screen,
        "SELECT * FROM [QSO] WHERE [ID LLISTA] = ?1 ORDER BY [NUM QSO] DESC, [ID] DESC LIMIT " + screen,
        "SELECT [QSOS], [SUMAPUNTS], [MULTIPLICADORS], [PUNTUACIO FINAL] FROM [Llistes] WHERE [ID LLISTA] = ?1",
        "SELECT max([NUM QSO]) FROM [QSO] WHERE [ID LLISTA] = ?1",
    };
    std::optional<QWidget> window;
    for (auto _ : state) {
        const Sqlite db(w.file(QStringLiteral("Contest.mdb")));
        window.emplace();
        window->resize(1008, 740);
        auto* rows = new QStandardItemModel(&*window);
        auto* grid = new QTableView(&*window);
        grid->setGeometry(8, 30, 992, 350);
        grid->setModel(rows);
        auto* figures = new QHBoxLayout;
        for (const std::string& sql : reads) {
            Statement st(db, sql);
            st.bind(1, std::int64_t(w.contest.openedList));
            const int columns = st.columns();
            rows->setColumnCount(qMax(rows->columnCount(), columns));
            while (st.step()) {
                QList<QStandardItem*> row;
                for (int c = 0; c < columns; ++c)
                    row << new QStandardItem(QString::fromUtf8(st.text(c)));
                if (columns > 4)
                    rows->appendRow(row);
                else
                    for (QStandardItem* figure : std::as_const(row)) {
                        figures->addWidget(new QLabel(figure->text()));
                        delete figure;
                    }
            }
        }
        auto* panel = new QWidget(&*window);
        panel->setGeometry(8, 390, 992, 40);
        panel->setLayout(figures);
        window->show();
        test::waitFor([&] { return window->windowHandle() && window->windowHandle()->isExposed(); });
        test::settle();
        state.PauseTiming();
        window.reset();
        test::settle();
        state.ResumeTiming();
    }
    state.counters["QSOs"] = w.contest.qsosPerList();
    state.counters["per_operation"] = 1;
}

void pressKey(QWidget* to, int key, const QString& text = {})
{
    test::press(to, key, Qt::NoModifier, text);
    QApplication::processEvents();
}

// A character of a line as the keyboard types it.
void typeChar(QWidget* to, QChar c)
{
    pressKey(to, c == u' ' ? int(Qt::Key_Space) : int(c.toUpper().unicode()), QString(c));
}

void typeLine(QWidget* to, const QString& line)
{
    for (const QChar c : line)
        typeChar(to, c);
}

QString lineOf(int n)
{
    // A station not in the log, so that no box stops the line.
    return QStringLiteral("ZZ%1XQ 59%2 JN%3AB").arg(n).arg(n % 900 + 1, 3, 10, QChar(u'0')).arg(n % 90 + 10);
}

// The open log switched to quick entry: its line, or null (the run skipped).
QLineEdit* inQuickEntry(const OpenWindow& open, benchmark::State& state)
{
    if (!open.log) {
        state.SkipWithError("the log did not open");
        return nullptr;
    }
    if (auto* toolbar = open.log->findChild<LogToolbar*>())
        toolbar->quickEntry(true);
    test::settle();
    return open.log->findChild<QLineEdit*>(QStringLiteral("Text3"));
}

// Enter on the line typed, until its QSO is stored and the window idle:
// false (the run skipped) where no QSO was stored.
bool enterStores(QLineEdit* text3, const QsoGridModel& qsos, benchmark::State& state)
{
    const int before = qsos.count();
    pressKey(text3, Qt::Key_Return);
    test::waitFor([&] { return qsos.count() != before; });
    test::settle();
    if (qsos.count() != before)
        return true;
    state.SkipWithError("the line stored no QSO");
    return false;
}

void BM_QuickEntryLineCpu(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), true, 1);
    OpenWindow open(w.contest);
    QLineEdit* text3 = inQuickEntry(open, state);
    if (!text3)
        return;
    QsoGridModel* qsos = open.log->qsos();
    // The file was filled by SQL, so its first opening counts the list's
    // figures behind the open window: an opening's cost (timed as such
    // above), not a line's, and charged to the keys typed meanwhile.
    test::waitFor([&open] { return !open.log || !open.log->label(2)->text().endsWith(QStringLiteral("…")); });
    int n = 0;
    // Each run opens a fresh program folder, whose reference tables (the
    // country prefixes) the first line reads: a user pays that once per
    // folder, not once per ten lines. That line is not timed.
    pressKey(text3, Qt::Key_Down);
    typeLine(text3, lineOf(++n));
    if (!enterStores(text3, *qsos, state))
        return;
    double keys = 0;
    double enterToDisk = 0;
    double keysCpu = 0;
    double enterCpu = 0;
    const qint64 syncs = TypedJournal::syncs();
    for (auto _ : state) {
        const QString line = lineOf(++n);
        const double start = cpuSeconds();
        pressKey(text3, Qt::Key_Down);
        typeLine(text3, line);
        const double typed = cpuSeconds();
        keysCpu += typed - start;
        QElapsedTimer wall;
        wall.start();
        const bool stored = enterStores(text3, *qsos, state);
        enterToDisk += double(wall.nsecsElapsed()) / 1e6;
        enterCpu += cpuSeconds() - typed;
        state.SetIterationTime(cpuSeconds() - start);
        keys += line.size() + 2;
        if (!stored)
            break;
    }
    const double lines = double(std::max<std::int64_t>(1, state.iterations()));
    state.counters["QSOs"] = w.contest.qsosPerList();
    state.counters["per_operation"] = 1;
    state.counters["keys_per_line"] = keys / lines;
    // Where a line's processor time goes: each key up to Enter, and Enter until stored.
    state.counters["key_cpu_ms"] = keysCpu * 1000 / keys;
    state.counters["enter_cpu_ms"] = enterCpu * 1000 / lines;
    // Enter to disk, in wall time: until the QSO is stored and the typed-line
    // journal done with it; and how often that journal was synced to the
    // disk meanwhile (on a disk folder milliseconds each, on /dev/shm nothing).
    state.counters["enter_to_disk_ms"] = enterToDisk / lines;
    state.counters["journal_syncs_per_line"] = double(TypedJournal::syncs() - syncs) / lines;
}

// The keys of a line typed while another station holds the file, the line
// before it sent and waiting: what each costs in wall time, the typed-line
// journal's writes among it, and how often that journal was written while
// the line was typed.
void BM_TypingBehindAHeldFile(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), true, 1);
    OpenWindow open(w.contest);
    QLineEdit* text3 = inQuickEntry(open, state);
    if (!text3)
        return;
    QsoGridModel* qsos = open.log->qsos();
    const QByteArray journal = QFile::encodeName(w.file(QStringLiteral("Pendents.txt")));
    // Each write replaces the file whole: a new inode.
    const auto inode = [&journal]() -> ino_t {
        struct stat st{};
        return ::stat(journal.constData(), &st) == 0 ? st.st_ino : 0;
    };
    int n = 0;
    double keys = 0;
    double writes = 0;
    for (auto _ : state) {
        const int before = qsos->count();
        std::optional<test::HeldFile> other(std::in_place, w.file(QStringLiteral("Contest.mdb")));
        pressKey(text3, Qt::Key_Down);
        typeLine(text3, lineOf(++n));
        pressKey(text3, Qt::Key_Return);
        const QString line = lineOf(++n);
        pressKey(text3, Qt::Key_Down);
        QElapsedTimer t;
        t.start();
        ino_t lastInode = inode();
        for (const QChar c : line) {
            typeChar(text3, c);
            if (const ino_t now = inode(); now != lastInode) {
                ++writes;
                lastInode = now;
            }
        }
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9 / double(line.size()));
        keys += line.size();
        pressKey(text3, Qt::Key_Return);
        other.reset();
        test::waitFor([&] { return qsos->count() >= before + 2; });
        test::settle();
        if (qsos->count() < before + 2) {
            state.SkipWithError("the lines were not stored");
            break;
        }
    }
    state.counters["QSOs"] = w.contest.qsosPerList();
    state.counters["journal_writes_per_line"] = writes / double(std::max<std::int64_t>(1, state.iterations()));
}

// An open log window left alone, nothing changing in its list: the
// processor time its timers take, per minute of idling.
void BM_IdleWindowCpu(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), true, 1);
    OpenWindow open(w.contest);
    if (!open.log) {
        state.SkipWithError("the log did not open");
        return;
    }
    constexpr int kIdleMs = 10'000;
    const auto idleFor = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    // The opening's own work in the background (the check of the kept
    // figures against a whole count) is over before the idling is timed:
    // a second with next to no processor time. What it took is told apart.
    const double opened = cpuSeconds();
    idleFor(3000);  // the check starts two seconds after the opening
    for (int second = 0; second < 120; ++second) {
        const double before = cpuSeconds();
        idleFor(1000);
        if (cpuSeconds() - before < 0.02)
            break;
    }
    state.counters["opening_check_cpu_ms"] = (cpuSeconds() - opened) * 1000;
    for (auto _ : state) {
        const double start = cpuSeconds();
        QElapsedTimer idle;
        idle.start();
        idleFor(kIdleMs);
        state.SetIterationTime((cpuSeconds() - start) * 60'000.0 / double(idle.elapsed()));
    }
    state.counters["QSOs"] = w.contest.qsosPerList();
    state.counters["per_operation"] = 1;
}

// A plain insert with its duplicate look-up, committed, in processor time.
void BM_QuickEntryLineCpu_Baseline(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), true, 1);
    const Sqlite db(w.file(QStringLiteral("Contest.mdb")));
    // Sought on the call's index: ordered by number, the engine would rather
    // go through the whole list in that order.
    Statement look(db, "SELECT [ID], [REPETIT], [NUM QSO] FROM [QSO] INDEXED BY [QSO.ix_list_call] "
                       "WHERE [ID LLISTA] = ?1 AND [INDICATIU NET] = ?2 ORDER BY [NUM QSO]");
    Statement insert(db, "INSERT INTO [QSO] ([ID LLISTA], [INDICATIU], [INDICATIU NET], [ID REPETICIO], [DATA], "
                         "[HORA], [PERIODE], [MODE], [RST ENVIAT], [RST REBUT], [CONTROL REBUT], [QTH LOCATOR], "
                         "[NUM QSO], [NUL], [REPETIT]) "
                         "VALUES (?1, ?2, ?2, ?2, '2026-07-05', '13:59:00', 2, 'SSB', '59', '59', ?3, ?4, ?5, 0, 0)");
    int n = 0;
    for (auto _ : state) {
        ++n;
        const std::string call = "ZZ" + std::to_string(n) + "XQ";
        const double start = cpuSeconds();
        db.exec("BEGIN IMMEDIATE");
        look.bind(1, std::int64_t(w.contest.openedList)).bind(2, call);
        while (look.step())
            benchmark::DoNotOptimize(look.integer(0));
        insert.bind(1, std::int64_t(w.contest.openedList))
            .bind(2, call)
            .bind(3, std::to_string(n % 900 + 1))
            .bind(4, "JN" + std::to_string(n % 90 + 10) + "AB")
            .bind(5, std::int64_t(w.contest.qsosPerList() + n))
            .run();
        db.exec("COMMIT");
        state.SetIterationTime(cpuSeconds() - start);
    }
    state.counters["QSOs"] = w.contest.qsosPerList();
    state.counters["per_operation"] = 1;
}

// The first opening of a list whose figures the file does not keep (filled
// by plain SQL, or last written by a build that keeps none), timed as above
// from the click to the window ready. "figures_ms" is the click to the
// panels showing the counted totals. Beside it, the same lean opening.
void BM_FirstOpenLogWindow(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), true, 1);
    { const OpenWindow warm(w.contest); }
    std::optional<OpenWindow> open;
    QElapsedTimer clock;
    double figuresMs = 0;
    const auto counted = [&open] {
        return !open->log || !open->log->label(2)->text().endsWith(QStringLiteral("…"));
    };
    for (auto _ : state) {
        state.PauseTiming();
        {
            const Sqlite db(w.file(QStringLiteral("Contest.mdb")));
            for (const char* sql : {"DELETE FROM [ListFigures] WHERE [ID LLISTA] = ?1",
                                    "DELETE FROM [ListValues] WHERE [ID LLISTA] = ?1"})
                Statement(db, sql).bind(1, std::int64_t(w.contest.openedList)).run();
        }
        open.emplace(w.contest, OpenWindow::Later);
        state.ResumeTiming();
        clock.start();
        open->openLog();
        state.PauseTiming();
        test::waitFor(counted);
        figuresMs += double(clock.nsecsElapsed()) / 1e6;
        open.reset();
        state.ResumeTiming();
    }
    state.counters["QSOs"] = w.contest.qsosPerList();
    state.counters["per_operation"] = 1;
    state.counters["figures_ms"] = figuresMs / double(state.iterations());
}

void BM_FirstOpenLogWindow_Baseline(benchmark::State& state)
{
    BM_OpenLogWindow_Baseline(state);
}

// Ten lines a size, each line's processor time.
void linesAtSizes(benchmark::internal::Benchmark* b)
{
    for (const int qsos : {5'000, 50'000, 200'000})
        b->Arg(qsos);
    b->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_OpenLogWindow)->Apply(atSizes);
BENCHMARK(BM_OpenLogWindow_Baseline)->Apply(atSizes);
BENCHMARK(BM_FirstOpenLogWindow)->Apply(atSizes);
BENCHMARK(BM_FirstOpenLogWindow_Baseline)->Apply(atSizes);
BENCHMARK(BM_QuickEntryLineCpu)->Apply(linesAtSizes);
BENCHMARK(BM_QuickEntryLineCpu_Baseline)->Apply(linesAtSizes);
BENCHMARK(BM_IdleWindowCpu)->Arg(5'000)->Arg(200'000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypingBehindAHeldFile)->Arg(5'000)->Iterations(10)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
