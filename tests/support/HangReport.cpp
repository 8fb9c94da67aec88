/*
 * Writes a report on this process and its descendants, gathered from /proc, gdb and the X tools,
 * either when called or when a test runs long. For the second, watchTestsRunningLong() sets up a
 * detached thread and a gtest listener that share one deadline: the listener sets it as a test
 * starts and clears it as the test ends, and the thread reports once it passes. Reports can thus
 * come from two threads, so the noted displays and the record of reports made are kept under one
 * lock.
 */
#include "support/HangReport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

namespace kx::test {

namespace {

// Guards displays() and the set of reports already made. Built at first use, so it is ready
// however early a caller comes.
std::mutex& guard()
{
    static std::mutex m;
    return m;
}

// To be used only with guard() held.
QStringList& displays()
{
    static QStringList all;
    return all;
}

// Empty when the process has gone or the file cannot be read, which callers must expect: processes
// end while the report is made.
QByteArray procFile(qint64 pid, const char* name)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    // /proc files tell no size: read to the end.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each process's parent, from /proc.
QMap<qint64, qint64> parents()
{
    QMap<qint64, qint64> out;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        // "pid (comm) state ppid …": the name may hold anything but the last ')'.
        const QByteArray stat = procFile(pid, "stat");
        // For "42 (a) b) S 7 ..." this leaves "S 7 ...", so item 1 is the parent, 7. A process
        // gone meanwhile gives an empty text, hence a list too short, and is left out.
        const QList<QByteArray> rest = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1)
            out.insert(pid, rest.at(1).toLongLong());
    }
    return out;
}

// This process and those it started, theirs after them.
QList<qint64> ownProcesses()
{
    const QMap<qint64, qint64> parent = parents();
    QList<qint64> out{qint64(getpid())};
    // The list grows while it is walked, so those found are searched for children too: from 5,
    // with 7 started by 5 and 9 by 7, it becomes 5, 7, 9.
    for (qsizetype i = 0; i < out.size(); ++i)
        for (auto it = parent.cbegin(); it != parent.cend(); ++it)
            if (it.value() == out.at(i))
                out << it.key();
    return out;
}

// What `command` writes within `seconds`, ended after that.
QByteArray run(const QString& command, int seconds)
{
    // The command goes to the shell as it stands, so callers do their own quoting. It is asked to
    // end after `seconds` and killed 5 s later if still there; its error text is kept, so a tool
    // that is not installed shows in the report.
    const QByteArray line = QStringLiteral("timeout -k 5 %1 %2 2>&1").arg(seconds).arg(command).toLocal8Bit();
    QByteArray out;
    if (FILE* p = ::popen(line.constData(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, qsizetype(n));
        // pclose() gives a wait status, with the exit code in the second byte; timeout exits with
        // 124 when the time ran out.
        if (::pclose(p) == 124 << 8)
            out += "(cut off after " + QByteArray::number(seconds) + " s)\n";
    }
    return out;
}

// gdb's stacks without the lines it writes as it attaches.
QByteArray stacksOf(qint64 pid)
{
    QByteArray out;
    // -nx keeps the user's gdb settings out, and without pagination gdb does not stop to wait for
    // a key.
    for (const QByteArray& line :
         run(QStringLiteral("gdb -nx -batch -p %1 -ex 'set pagination off' -ex 'thread apply all bt'").arg(pid), 90)
             .split('\n'))
        if (!line.startsWith("[New LWP") && !line.startsWith("warning:") && !line.startsWith("[Thread debugging")
            && !line.startsWith("Using host libthread_db") && !line.isEmpty())
            out += line + '\n';
    return out;
}

void tell(const QByteArray& text)
{
    // Flushed piece by piece, so a report cut short by the end of the process keeps what it had.
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}

QString currentTest()
{
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    return t ? QStringLiteral("%1.%2").arg(QLatin1String(t->test_suite_name()), QLatin1String(t->name())) : QString();
}

}  // namespace

void noteDisplay(const QString& display)
{
    const std::lock_guard lock(guard());
    displays() << display;
}

// Takes out one entry: a display noted twice must be forgotten twice.
void forgetDisplay(const QString& display)
{
    const std::lock_guard lock(guard());
    displays().removeOne(display);
}

void tellWhatEveryProcessIsDoing(const QString& why)
{
    // Lasts as long as the process, so a test repeated within it is not reported again for the
    // same reason.
    static QSet<QString> told;
    const QString test = currentTest();
    QStringList shown;
    {
        // Held just for the check and the copy: gathering the report is slow, and noteDisplay()
        // and forgetDisplay() must not wait for it. The entry is made before the report, so a
        // second caller returns while the first still writes.
        const std::lock_guard lock(guard());
        if (told.contains(test + why))
            return;
        told.insert(test + why);
        shown = displays();
    }
    tell(QStringLiteral("==== %1 (%2, %3 UTC): what every process is doing\n")
             .arg(why, test, QDateTime::currentDateTimeUtc().toString(QStringLiteral("hh:mm:ss")))
             .toUtf8());
    QFile load(QStringLiteral("/proc/loadavg"));
    tell("load: " + (load.open(QIODevice::ReadOnly) ? load.readAll() : QByteArray("?\n")));
    for (const qint64 pid : ownProcesses()) {
        const QByteArray stat = procFile(pid, "stat");
        const QByteArray state = stat.mid(stat.lastIndexOf(')') + 2, 1);
        QByteArray command = procFile(pid, "cmdline").replace('\0', ' ').trimmed().left(200);
        const QByteArray name = procFile(pid, "comm").trimmed();
        // Gone meanwhile, or the report's own helpers.
        if (name.isEmpty() || name == "timeout" || name == "gdb" || name == "sh" || name == "scrot" || name == "xwininfo")
            continue;
        // The four texts go in with a single arg() call, so a "%1" within a command line is not
        // taken for a placeholder.
        tell(QStringLiteral("---- process %1 (%2), state %3, waiting in %4: %5\n")
                 .arg(pid)
                 .arg(QString::fromLocal8Bit(name), QString::fromLatin1(state),
                      QString::fromLocal8Bit(procFile(pid, "wchan")), QString::fromLocal8Bit(command))
                 .toUtf8());
        tell(stacksOf(pid));
    }
    const QString shots = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("hangs"));
    if (!shown.isEmpty())
        QDir().mkpath(shots);
    for (const QString& d : std::as_const(shown)) {
        tell(QStringLiteral("---- X server %1: the keyboard's window, the active one, the windows\n").arg(d).toUtf8());
        // xdotool chains its commands: the name is that of the window getwindowfocus found.
        tell(run(QStringLiteral("env DISPLAY=%1 xdotool getwindowfocus getwindowname").arg(d), 20));
        tell(run(QStringLiteral("xprop -display %1 -root _NET_ACTIVE_WINDOW").arg(d), 20));
        tell(run(QStringLiteral("xwininfo -display %1 -root -tree").arg(d), 30).left(12000));
        // Parameterized tests have a slash in their names, which would make a folder: Suite.Name/0
        // on :99 in process 42 gives Suite.Name_0-42-99.png.
        const QString shot = QDir(shots).filePath(QStringLiteral("%1-%2-%3.png")
                                                      .arg(QString(test).replace(u'/', u'_'))
                                                      .arg(getpid())
                                                      .arg(QString(d).remove(u':')));
        const QByteArray said = run(QStringLiteral("env DISPLAY=%1 scrot -o '%2'").arg(d, shot), 30);
        tell(QFile::exists(shot) ? "screen: " + shot.toLocal8Bit() + '\n' : "no picture of the screen: " + said);
    }
    tell("==== end of what every process is doing\n");
}

void watchTestsRunningLong(int argc, char** argv)
{
    // The last limit given counts, and text that is no number reads as 0, which turns the watch
    // off. A limit of 90 has the report made after 60 s.
    int limit = 0;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--kx-test-limit=", 16) == 0)
            limit = std::atoi(argv[i] + 16);
    if (limit <= 0)
        return;
    // Told well before the runner's limit: on a loaded machine the stacks
    // take seconds a process.
    const auto after = std::chrono::seconds(limit * 2 / 3);
    // Kept to the process's end, past the runner's own objects: the thread
    // waits on it until then.
    struct Due {
        std::mutex m;
        std::condition_variable wake;
        // Empty while no test runs or once the running one has been reported; the thread then
        // sleeps until notified.
        std::optional<std::chrono::steady_clock::time_point> at;
        // Counts the tests started, so that the thread can tell its own deadline from a later
        // test's.
        int test = 0;
    };
    auto* due = new Due;
    std::thread([due, after] {
        std::unique_lock lock(due->m);
        for (;;) {
            if (!due->at) {
                due->wake.wait(lock);
                continue;
            }
            const int test = due->test;
            due->wake.wait_until(lock, *due->at);
            // Waking does not mean the time is up: the test may have ended, or ended and been
            // followed by another, or the wait may have returned early. If test 4 ends and 5
            // starts before the thread gets the lock, `at` is set again but 5 differs from 4, and
            // the wait begins anew.
            if (test != due->test || !due->at || std::chrono::steady_clock::now() < *due->at)
                continue;
            // One report for each start of a test; without this the passed deadline would fire
            // again at once.
            due->at.reset();
            // Let go during the report, or OnTestStart() and OnTestEnd() would block on it and
            // hold up the tests.
            lock.unlock();
            tellWhatEveryProcessIsDoing(QStringLiteral("the test has run %1 s").arg(after.count()));
            lock.lock();
        }
    }).detach();

    // gtest owns the listener once it is appended, while `due_` is only borrowed.
    class Watch : public ::testing::EmptyTestEventListener {
    public:
        Watch(Due* due, std::chrono::seconds after) : due_(due), after_(after) {}
        void OnTestStart(const ::testing::TestInfo&) override
        {
            const std::lock_guard lock(due_->m);
            due_->at = std::chrono::steady_clock::now() + after_;
            ++due_->test;
            due_->wake.notify_all();
        }
        void OnTestEnd(const ::testing::TestInfo&) override
        {
            const std::lock_guard lock(due_->m);
            due_->at.reset();
            due_->wake.notify_all();
        }

    private:
        Due* due_;
        std::chrono::seconds after_;
    };
    ::testing::UnitTest::GetInstance()->listeners().Append(new Watch(due, after));
}

}  // namespace kx::test
