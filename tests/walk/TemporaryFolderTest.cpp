// A test program leaves nothing in the temporary folder: not what it made
// there, nor what a child it killed made, and a folder a killed run left is
// removed by the next run (while one of a run still going stays).
#include "support/ChildProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace kx::test {
namespace {

const char* const kRun = "KX_TEMPORARY_FOLDER_RUN";

// Makes a temporary folder and a file in it, says where, and dies as a kill
// would have it.
KX_CHILD(::testing::Test, KilledWithATemporaryFolder)
{
    QTemporaryDir made;
    QFile f(made.filePath(QStringLiteral("left")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    std::printf("MADE %s\n", qPrintable(made.path()));
    std::fflush(stdout);
    std::raise(SIGKILL);
}

// In the run it starts (kRun set), the test kills a child that made its folder.
TEST(TemporaryFolders, NothingIsLeftInTheTemporaryFolder)
{
    if (!qEnvironmentVariableIsEmpty(kRun)) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        startChild(child, QStringLiteral("KilledWithATemporaryFolder"));
        ASSERT_TRUE(child.waitForFinished(120000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        const QByteArray said = child.readAllStandardOutput();
        const qsizetype made = said.indexOf("MADE ");
        ASSERT_GE(made, 0) << said.toStdString();
        const QByteArray path = said.mid(made + 5, said.indexOf('\n', made) - made - 5);
        EXPECT_TRUE(QFile::exists(QString::fromLocal8Bit(path) + QStringLiteral("/left"))) << path.toStdString();
        return;
    }
    QTemporaryDir base;
    // A pid of a process gone, and one of a process still running (this one).
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForStarted(60000));
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished(60000));
    const QString left = QStringLiteral("kxtest-test_walk-%1-AbCdEf").arg(pid);
    const QString running = QStringLiteral("kxtest-test_walk-%1-GhIjKl").arg(getpid());
    for (const QString& f : {left, running}) {
        ASSERT_TRUE(QDir(base.path()).mkpath(f + QStringLiteral("/test_walk-XyZ123")));
    }
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), base.path());
    env.insert(QString::fromLatin1(kRun), QStringLiteral("1"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=TemporaryFolders.NothingIsLeftInTheTemporaryFolder")});
    ASSERT_TRUE(run.waitForFinished(240000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAll().toStdString();
    EXPECT_EQ(QDir(base.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(" | ").toStdString(),
              running.toStdString());
}

}  // namespace
}  // namespace kx::test
