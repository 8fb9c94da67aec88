// Windows that centre themselves open centred, whatever the MDI area's own
// placing would do, opened from the contest hub as the operator does. Run on
// a 1600×1000 screen (tests/CMakeLists.txt); on the offscreen platform's own
// 800×600 the windows that fit themselves to the screen open maximised.
#include "dossier/DossierWindow.h"
#include "exchange/ExportWindows.h"
#include "labels/LabelWindow.h"
#include "log/LogWindow.h"
#include "results/ContestHub.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"
#include "support/WindowCheck.h"
#include "support/Waiting.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace kx {
namespace {

using kx::test::settle;

// Opens from the hub, one at a time and with the log open as during a
// contest, each window that places itself, and hands its frame to `check`
// with whether the window fits itself to a small screen.
void eachWindowFromTheHub(const std::function<void(const QRect& screen, QMdiSubWindow* frame, bool fitsScreen)>& check)
{
    test::ProgramFolderFixture folder;
    RecordingMessageSink messages;
    test::ContestBuilder contest;
    contest.part(test::Part(1).from("2026-07-04", "14:00:00").to("2026-07-05", "14:00:00"));
    const int vhf = contest.list(test::List().band(144).title("EA3TST 144"));
    contest.qso(vhf, test::Qso().call("F6XYZ").locator("JN23MK").at("2026-07-04", "14:05:00"));
    ProgramState& s = state();
    s.Idioma = 0;
    s.ModeVista.clear();
    s.LlistaRecuperada = 0;
    s.ModeTACLog = false;
    s.ConcursActual = contest.contest();
    registerContestHub();
    registerLogWindow();
    registerDossierWindow();
    registerLabelWindows();
    registerExportWindows();

    MainWindow main;
    const QRect screen = main.screen()->geometry();
    main.setGeometry(screen);
    main.show();
    QWidget* hub = openContestHub(&main);
    ASSERT_NE(hub, nullptr);
    settle();
    const auto button = [&](const char* key) {
        return hub->findChild<QAction*>(QString::fromLatin1(key));
    };
    // The MDI area's own rule puts a new window where the ones open leave room.
    button("LOGS")->trigger();
    settle();
    ASSERT_NE(main.openWindow(LogWindow::Name), nullptr);

    const struct {
        const char* key;
        QString window;
        bool fitsScreen;
    } cases[] = {{"DOSSIER", DossierWindow::Name, true},
                 {"ETIS", LabelWindow::Name, true},
                 {"EXPORTAR", ExportChooser::Name, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_NE(button(c.key), nullptr);
        button(c.key)->trigger();
        settle();
        QWidget* w = main.openWindow(c.window);
        ASSERT_NE(w, nullptr);
        auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        ASSERT_NE(frame, nullptr);
        check(screen, frame, c.fitsScreen);
        test::pictureForAPerson(&main, QStringLiteral("placed-%1").arg(c.window));
        main.closeWindow(c.window);
        settle();
    }
    main.mdiArea()->closeAllSubWindows();
    settle();
}

bool smallScreen() { return QGuiApplication::primaryScreen()->geometry().width() * 15 <= 12500; }

TEST(WindowPlacementTest, WindowsOpenedFromTheHubOpenCentred)
{
    if (smallScreen())
        GTEST_SKIP() << "a screen of 12500 twips or less opens these windows maximised";
    eachWindowFromTheHub([](const QRect& screen, QMdiSubWindow* frame, bool) {
        EXPECT_FALSE(frame->isMaximized());
        // Across the middle of the screen, its middle an 8.75th of the
        // screen's height above it.
        const double left = (screen.width() - frame->width()) / 2.0;
        const double top = (screen.height() - frame->height()) / 2.0 - screen.height() / 8.75;
        EXPECT_NEAR(frame->x(), left, 1.0);
        EXPECT_NEAR(frame->y(), top, 1.0);
    });
}

TEST(WindowPlacementTest, WindowsOpenedFromTheHubOpenMaximisedOnASmallScreen)
{
    if (!smallScreen())
        GTEST_SKIP() << "a screen wider than 12500 twips opens these windows centred";
    eachWindowFromTheHub([](const QRect&, QMdiSubWindow* frame, bool fitsScreen) {
        if (fitsScreen) {
            EXPECT_TRUE(frame->isMaximized());
        }
    });
}

}  // namespace
}  // namespace kx
