/*
 * Runs named pieces of a test in processes of their own and lets the parent talk to them over
 * standard input and output. registerChild fills a table of names; startChild launches a program
 * with the flag and a name, and in the new process runChildIfAsked looks the name up and turns it
 * into the one GoogleTest test that the filter lets through. While that test runs, answerParent
 * can serve commands sent by ask. The parent reads with hear or lineFrom; both consume the same
 * output, so what one has taken the other no longer sees.
 */
#include "support/ChildProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QProcess>
#include <QSocketNotifier>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace kx::test {

namespace {

const char* const kChildFlag = "--kx-child=";
const char* const kSuite = "Child";
// What the parent's runner may have set that would choose the child's tests.
const char* const kRunnerVariables[] = {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE",
                                        "GTEST_FILTER", "GTEST_OUTPUT", "GTEST_ALSO_RUN_DISABLED_TESTS"};

struct Child {
    std::function<::testing::Test*()> make;
    const char* file;
    int line;
};

// Held inside a function so that it is built on first use: KX_CHILD registers from static
// initialisers, whose order across source files is not fixed.
QHash<QString, Child>& children()
{
    static QHash<QString, Child> all;
    return all;
}

}  // namespace

bool registerChild(const char* name, std::function<::testing::Test*()> make, const char* file, int line)
{
    children().insert(QString::fromLatin1(name), Child{std::move(make), file, line});
    // The value carries no news; it lets KX_CHILD make the call as the initialiser of a static
    // bool.
    return true;
}

void startChild(QProcess& p, const QString& name, QProcessEnvironment env, const QString& program)
{
    // An unknown name fails the test but does not stop here: the process is started all the same.
    // The name is looked up in this program's table even when `program` names another build.
    EXPECT_TRUE(children().contains(name)) << "no child " << name.toStdString();
    for (const char* v : kRunnerVariables)
        env.remove(QString::fromLatin1(v));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QCoreApplication::applicationDirPath());
    p.start(program.isEmpty() ? QCoreApplication::applicationFilePath() : program,
            {QString::fromLatin1(kChildFlag) + name});
}

bool hear(QProcess& p, QByteArray& said, const std::function<bool(const QByteArray&)>& heard, int capMs)
{
    // One deadline covers the whole call, so output that trickles in does not extend it. The first
    // read comes before any wait, so words that had already arrived count at once.
    const QDeadlineTimer deadline(capMs);
    said += p.readAllStandardOutput();
    while (!heard(said) && !deadline.hasExpired() && p.state() != QProcess::NotRunning) {
        // Short waits: the cap, not a silence, ends the wait.
        p.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 1000)));
        said += p.readAllStandardOutput();
    }
    // Asked once more because the loop also ends when the child stops or time runs out, and the
    // last read may have brought the words.
    return heard(said);
}

bool hear(QProcess& p, QByteArray& said, const QByteArray& word, int capMs)
{
    return hear(p, said, [&word](const QByteArray& s) { return s.contains(word); }, capMs);
}

bool startedForAChild(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], kChildFlag, std::strlen(kChildFlag)) == 0)
            return true;
    return false;
}

void runChildIfAsked(int argc, char** argv)
{
    const size_t flag = std::strlen(kChildFlag);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kChildFlag, flag) != 0)
            continue;
        const QString name = QString::fromLatin1(argv[i] + flag);
        const auto it = children().constFind(name);
        if (it == children().constEnd()) {
            std::fprintf(stderr, "no child %s\n", qPrintable(name));
            // Ends the process before any test runs, so a mistyped name cannot pass as an empty,
            // successful run.
            std::exit(2);
        }
        // GoogleTest looks at the shard variables when the tests run, so they must be gone before
        // that; a shard that left out the child's test would run nothing.
        for (const char* v : kRunnerVariables)
            unsetenv(v);
        const std::string test = name.toStdString();
        const Child child = *it;
        ::testing::RegisterTest(kSuite, test.c_str(), nullptr, nullptr, child.file, child.line,
                                [make = child.make]() -> ::testing::Test* { return make(); });
        // For a child named Foo the filter becomes "Child.Foo", which leaves out the program's
        // ordinary tests. It has to be set before the tests are run.
        GTEST_FLAG_SET(filter, std::string(kSuite) + "." + test);
        return;
    }
}

void answerParent(const std::function<QString(const QByteArray& command)>& answer)
{
    QEventLoop loop;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    // Holds bytes between reads, since one read may bring half a command or several. After "a\nb"
    // the command "a" is answered and "b" waits for its newline.
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &loop, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // Zero means the parent closed its end; a read error is treated the same way, so the child
        // does not outlive its parent's interest.
        if (n <= 0) {
            loop.quit();
            return;
        }
        pending.append(buffer, n);
        while (pending.contains('\n')) {
            const QByteArray command = pending.left(pending.indexOf('\n'));
            pending.remove(0, command.size() + 1);
            if (command == "quit") {
                loop.quit();
                return;
            }
            std::printf("%s\n", answer(command).toUtf8().constData());
            // Output to a pipe is held in a buffer, so without the flush the parent would wait for
            // an answer that never left this process.
            std::fflush(stdout);
        }
    });
    loop.exec();
}

QString lineFrom(QProcess& child, const QByteArray& prefix, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        while (child.canReadLine()) {
            // canReadLine has promised a whole line, so the byte cut off is its newline.
            const QByteArray line = child.readLine().chopped(1);
            if (line.startsWith(prefix))
                return QString::fromUtf8(line);
            // The child's own report (its test's failures) goes to the test's.
            std::fprintf(stderr, "child: %s\n", line.constData());
        }
        // Checked after the lines at hand were read, so an answer written just before the child
        // ended is still found.
        if (child.state() == QProcess::NotRunning)
            return {};
        // Waiting in slices of 200 ms lets the loop look at the state and the time again; the call
        // may thus run slightly past timeoutMs.
        if (!child.waitForReadyRead(200) && child.state() == QProcess::Starting)
            child.waitForStarted(200);
    }
    return {};
}

QString ask(QProcess& child, const QByteArray& command, const QByteArray& prefix, int timeoutMs)
{
    // The newline ends the command for answerParent, so `command` must not hold one itself. A line
    // with the same prefix left unread from before would be taken for this answer.
    child.write(command + '\n');
    return lineFrom(child, prefix, timeoutMs);
}

}  // namespace kx::test
