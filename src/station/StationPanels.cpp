/*
 * Hooks the station's panels into log windows: registration hands the installer to LogWindow, and
 * the installer builds the panels on the window it is given.
 */
#include "station/StationPanels.h"

#include "log/LogWindow.h"
#include "station/ClusterPanel.h"
#include "station/RecorderPanel.h"
#include "station/VoiceKeyerPanel.h"

#include <QTabWidget>

namespace kx {

namespace {
constexpr int kClusterTab = 1;
constexpr int kRecorderTab = 2;
}  // namespace

void station::installOnLogWindow(LogWindow& log)
{
    new ClusterPanel(log, log.tabs()->widget(kClusterTab));
    new VoiceKeyerPanel(log);
    new RecorderPanel(log, log.tabs()->widget(kRecorderTab));
}

void registerStation()
{
    static bool registered = false;
    // A repeated call adds nothing, so the installer is registered once.
    if (registered)
        return;
    registered = true;
    LogWindow::addExtension(&station::installOnLogWindow);
}

}  // namespace kx
