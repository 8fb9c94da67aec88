#pragma once

namespace kx {

// Registers the search, statistics, chart, earlier-QSOs, map and comparison
// windows with the main window under the names the toolbars open them by.
void registerResultsWindows();

}  // namespace kx
