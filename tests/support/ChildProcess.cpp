#include "support/ChildProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

QHash<QString, Child>& children()
{
    static QHash<QString, Child> all;
    return all;
}

}  // namespace

bool registerChild(const char* name, std::function<::testing::Test*()> make, const char* file, int line)
{
    children().insert(QString::fromLatin1(name), Child{std::move(make), file, line});
    return true;
}

void startChild(QProcess& p, const QString& name, QProcessEnvironment env)
{
    EXPECT_TRUE(children().contains(name)) << "no child " << name.toStdString();
    for (const char* v : kRunnerVariables)
        env.remove(QString::fromLatin1(v));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QCoreApplication::applicationDirPath());
    p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildFlag) + name});
}

bool hear(QProcess& p, QByteArray& said, const std::function<bool(const QByteArray&)>& heard, int capMs)
{
    const QDeadlineTimer deadline(capMs);
    said += p.readAllStandardOutput();
    while (!heard(said) && !deadline.hasExpired() && p.state() != QProcess::NotRunning) {
        // Short waits: the cap, not a silence, ends the wait.
        p.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 1000)));
        said += p.readAllStandardOutput();
    }
    return heard(said);
}

bool hear(QProcess& p, QByteArray& said, const QByteArray& word, int capMs)
{
    return hear(p, said, [&word](const QByteArray& s) { return s.contains(word); }, capMs);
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
            std::exit(2);
        }
        for (const char* v : kRunnerVariables)
            unsetenv(v);
        const std::string test = name.toStdString();
        const Child child = *it;
        ::testing::RegisterTest(kSuite, test.c_str(), nullptr, nullptr, child.file, child.line,
                                [make = child.make]() -> ::testing::Test* { return make(); });
        GTEST_FLAG_SET(filter, std::string(kSuite) + "." + test);
        return;
    }
}

}  // namespace kx::test
