// Windows that centre themselves open centred, whatever the MDI area's own
// placing would do, opened from the contest hub as the operator does. Run on
// a 1600×1000 screen (tests/CMakeLists.txt): on the offscreen platform's own
// 800×600 these windows open maximised.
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
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <gtest/gtest.h>

#include <cmath>

namespace kx {
namespace {

using kx::test::settle;

TEST(WindowPlacementTest, WindowsOpenedFromTheHubOpenCentred)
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
    if (screen.width() * 15 <= 12500)
        GTEST_SKIP() << "a screen of 12500 twips or less opens these windows maximised";
    main.setGeometry(screen);
    main.show();
    QWidget* hub = openContestHub(&main);
    ASSERT_NE(hub, nullptr);
    settle();
    const auto button = [&](const char* key) {
        return hub->findChild<QAction*>(QString::fromLatin1(key));
    };
    // The log open too, as during a contest: the MDI area's own rule puts a
    // new window where the ones open leave room.
    button("LOGS")->trigger();
    settle();
    ASSERT_NE(main.openWindow(LogWindow::Name), nullptr);

    const struct {
        const char* key;
        QString window;
    } cases[] = {{"DOSSIER", DossierWindow::Name}, {"ETIS", LabelWindow::Name}, {"EXPORTAR", ExportChooser::Name}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_NE(button(c.key), nullptr);
        button(c.key)->trigger();
        settle();
        QWidget* w = main.openWindow(c.window);
        ASSERT_NE(w, nullptr);
        auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        ASSERT_NE(frame, nullptr);
        // Across the middle of the screen, its middle an 8.75th of the
        // screen's height above it.
        const double left = (screen.width() - frame->width()) / 2.0;
        const double top = (screen.height() - frame->height()) / 2.0 - screen.height() / 8.75;
        EXPECT_NEAR(frame->x(), left, 1.0);
        EXPECT_NEAR(frame->y(), top, 1.0);
        test::pictureForAPerson(&main, QStringLiteral("placed-%1").arg(c.window));
        main.closeWindow(c.window);
        settle();
    }
    main.mdiArea()->closeAllSubWindows();
    settle();
}

}  // namespace
}  // namespace kx
