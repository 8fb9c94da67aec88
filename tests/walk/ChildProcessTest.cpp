// A child is heard over the whole wait, however long it stays quiet before
// it speaks, as a station slow to start on a loaded machine; a child that
// ends without the word is not waited for.
#include "support/ChildProcess.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>

namespace kx::test {
namespace {

const char* const kQuietMs = "KX_SPEAKER_QUIET_MS";
const char* const kSays = "KX_SPEAKER_SAYS";

// Stays quiet as long as asked, says its line and ends.
KX_CHILD(::testing::Test, SlowSpeaker)
{
    QThread::msleep(qEnvironmentVariableIntValue(kQuietMs));
    std::printf("%s\n", qPrintable(qEnvironmentVariable(kSays)));
    std::fflush(stdout);
}

TEST(ChildProcess, AChildIsHeardOverTheWholeWaitAndAnEndedOneNotWaitedFor)
{
    const struct {
        const char* what;
        int quietMs;
        const char* says;
        bool heard;
    } cases[] = {
        {"at once", 0, "READY", true},
        // Longer than any one read's wait of the loops this stands for.
        {"after seconds of silence", 2500, "READY", true},
        {"something else, then ends", 0, "GONE", false},
    };
    constexpr int kCapMs = 60000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kQuietMs), QString::number(c.quietMs));
        env.insert(QString::fromLatin1(kSays), QString::fromLatin1(c.says));
        startChild(child, QStringLiteral("SlowSpeaker"), env);
        QElapsedTimer waited;
        waited.start();
        QByteArray said;
        EXPECT_EQ(hear(child, said, "READY"), c.heard) << said.toStdString();
        EXPECT_LT(waited.elapsed(), kCapMs);
        if (child.state() != QProcess::NotRunning) {
            EXPECT_TRUE(child.waitForFinished(kCapMs));
        }
    }
}

}  // namespace
}  // namespace kx::test
