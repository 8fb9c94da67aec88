// The virtual X servers the real-key tests start end with the test program,
// however it ends: a run cut short leaves no Xvfb or openbox behind.
#include "support/ChildProcess.h"
#include "support/Waiting.h"
#include "support/XServer.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <csignal>

namespace kx::test {
namespace {

// A test program holding a server with its window manager: it tells the
// display, then waits to be ended.
KX_CHILD(::testing::Test, ServerHolder)
{
    XServer x(true);
    ASSERT_TRUE(x.running()) << x.error().toStdString();
    answerParent([&](const QByteArray&) { return QStringLiteral("DISPLAY ") + x.display(); });
}

bool takesConnections(const QString& display)
{
    Display* d = XOpenDisplay(display.toLatin1().constData());
    if (d)
        XCloseDisplay(d);
    return d != nullptr;
}

TEST(XServerTest, TheServerEndsWithTheTestProgramHoweverItEnds)
{
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGKILL");
        QProcess holder;
        holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        startChild(holder, QStringLiteral("ServerHolder"));
        const QString said = ask(holder, "display", "DISPLAY ", 90000);
        ASSERT_FALSE(said.isEmpty()) << "the holder told no display";
        const QString display = said.mid(8).trimmed();
        ASSERT_TRUE(takesConnections(display));
        ::kill(pid_t(holder.processId()), signal);
        ASSERT_TRUE(holder.waitForFinished(30000));
        EXPECT_TRUE(waitFor([&] { return !takesConnections(display); })) << display.toStdString() << " still up";
    }
}

}  // namespace
}  // namespace kx::test
