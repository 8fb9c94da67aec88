/*
 * Checks that the lock-key panels of the main window stay untouched when the platform cannot tell
 * the key states, and follow the keys on an X server. The X11 test has two halves: a run on
 * another platform starts Xvfb and then this same program on it, and that second run presses the
 * keys and looks at the panels. The outer run judges the inner one by its exit code and output.
 */
#include "shell/KeyboardLocks.h"
#include "shell/MainWindow.h"
#include "support/TempFolder.h"
#include "support/Waiting.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kx;
using kx::test::waitFor;

namespace {

TEST(KeyboardLocks, OffscreenTellsNothing)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        GTEST_SKIP() << "runs on the offscreen platform";
    EXPECT_FALSE(makeKeyboardLocks()->read().has_value());
    // The panels keep their designed look.
    test::ProgramFolderFixture folder;
    MainWindow w;
    // An invalid property means that it was never set, which is different from a panel set to
    // false.
    EXPECT_FALSE(w.statusPanel(6)->property("lit").isValid());
    EXPECT_FALSE(w.statusPanel(7)->property("lit").isValid());
}

// The panels on a real X server, its lock keys pressed through XTest: the
// test runs itself again on a private Xvfb, where the second run does the work.
TEST(KeyboardLocks, PanelsFollowTheKeysOnX11)
{
    // True in the second run, whose environment selects xcb. A first run already on xcb does the
    // work directly on its own display.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        auto xdotool = [](const char* key) {
            // Gives the exit code of xdotool, or a negative number if it could not start or
            // crashed, so the asserts for 0 catch a missing tool.
            return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(key)});
        };
        test::ProgramFolderFixture folder;
        MainWindow w;
        w.show();
        QLabel* caps = w.statusPanel(6);
        QLabel* num = w.statusPanel(7);
        auto lit = [](QLabel* p) { return p->property("lit").toBool(); };
        // Wait for the first reading: an unset property also converts to false, and the checks for
        // unlit panels would pass without one.
        ASSERT_TRUE(waitFor([&] { return caps->property("lit").isValid(); }));
        // Taken before any key is pressed, as the reference for both the change and the return of
        // the colour.
        const QColor off = caps->palette().color(QPalette::WindowText);
        EXPECT_FALSE(lit(caps));
        EXPECT_FALSE(lit(num));
        ASSERT_EQ(xdotool("Caps_Lock"), 0);
        EXPECT_TRUE(waitFor([&] { return lit(caps); }));
        EXPECT_FALSE(lit(num));
        EXPECT_NE(caps->palette().color(QPalette::WindowText), off);
        ASSERT_EQ(xdotool("Num_Lock"), 0);
        EXPECT_TRUE(waitFor([&] { return lit(num); }));
        // Lock keys toggle, so a second press switches the lock off again.
        ASSERT_EQ(xdotool("Caps_Lock"), 0);
        EXPECT_TRUE(waitFor([&] { return !lit(caps); }));
        EXPECT_EQ(caps->palette().color(QPalette::WindowText), off);
        EXPECT_TRUE(lit(num));
        ASSERT_EQ(xdotool("Num_Lock"), 0);
        EXPECT_TRUE(waitFor([&] { return !lit(num); }));
        // The num-lock panel still takes its double click when off.
        EXPECT_TRUE(num->isEnabled());
        // Keeps the second run from starting a server and a third run.
        return;
    }
    QProcess xvfb;
    // With -displayfd 1 the server picks a free display and writes its number to standard output,
    // so parallel runs do not clash.
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                         QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                         QStringLiteral("1024x768x24")});
    ASSERT_TRUE(xvfb.waitForStarted());
    QByteArray display;
    ASSERT_TRUE(waitFor([&] {
        display += xvfb.readAllStandardOutput();
        // The number may arrive in pieces; the line end shows that it is complete.
        return display.contains('\n');
    })) << xvfb.readAllStandardError().toStdString();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Output of "7" and a line end becomes ":7".
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display.trimmed()));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The filter limits the second run to this test.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=KeyboardLocks.PanelsFollowTheKeysOnX11")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    xvfb.terminate();
    xvfb.waitForFinished();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // The exit code is also 0 when the test was skipped or the filter matched nothing, so the
    // output must report one passed test.
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("\\[  PASSED  \\] 1 test")))) << out.toStdString();
}

}  // namespace
