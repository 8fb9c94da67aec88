// The virtual X servers the real-key tests start end with the test program,
// however it ends: a run cut short leaves no Xvfb or openbox behind.
#include "support/ChildProcess.h"
#include "support/Waiting.h"
#include "support/XServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <csignal>
#include <unistd.h>

namespace kx::test {
namespace {

// The state letter of process `pid` ("" when there is none).
QString stateOf(const QString& pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    return QString::fromLatin1(line.mid(line.lastIndexOf(')') + 2, 1));
}

// The processes this one started: their ids.
QStringList children()
{
    QStringList out;
    const QString self = QString::number(getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!pid.at(0).isDigit() || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        if (line.mid(line.lastIndexOf(')') + 2).split(' ').value(1) == self.toLatin1())
            out << pid;
    }
    return out;
}

// A test program holding a server with its window manager: it tells the
// display and the processes it started for them, then waits to be ended.
KX_CHILD(::testing::Test, ServerHolder)
{
    XServer x(true);
    ASSERT_TRUE(x.running()) << x.error().toStdString();
    answerParent([&](const QByteArray&) {
        return QStringLiteral("DISPLAY ") + x.display() + u' ' + children().join(u' ');
    });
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
        const QStringList words = said.mid(8).trimmed().split(u' ');
        const QString display = words.first();
        const QStringList started = words.mid(1);
        ASSERT_EQ(started.size(), 2) << "Xvfb and openbox: " << said.toStdString();
        ASSERT_TRUE(takesConnections(display));
        ::kill(pid_t(holder.processId()), signal);
        ASSERT_TRUE(holder.waitForFinished(30000));
        EXPECT_TRUE(waitFor([&] { return !takesConnections(display); })) << display.toStdString() << " still up";
        // Gone, or ended and not yet reaped by whoever took them in.
        for (const QString& pid : started)
            EXPECT_TRUE(waitFor([&] { return stateOf(pid).isEmpty() || stateOf(pid) == u"Z"; }))
                << pid.toStdString() << " still runs";
    }
}

}  // namespace
}  // namespace kx::test
