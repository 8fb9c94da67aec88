#pragma once

#include <QString>

namespace kx {

class MainWindow;

// The crash marker "Ultim.txt" of the program folder names the list whose
// log window is open; a clean close removes it, so a marker found at the
// start means the last run ended without closing.
//
// The list it names: the number its first line begins with (blanks before
// it skipped), 0 when there is no marker or no number.
int crashMarkerList();

// The start-up timer's one tick: when a marker exists, offers to go back to
// its list. On Yes the marker is removed, the list and its contest become
// current and the contest hub opens, which then opens the log window by
// itself. A marker that names no list is removed too and the main window is
// left as it was. On No the marker stays until the program ends.
void offerCrashRecovery(MainWindow& w);
// Runs the offer about 10 ms after start-up.
void scheduleCrashRecovery(MainWindow& w);

// The main window's closing: with other windows open it beeps and asks
// first (No is the default); then every window closes with its own closing
// steps, any of which may still stop the closing; at last the crash marker
// is removed. Once per window.
void installShutdown(MainWindow& w);

// Closes the program through the same steps, without the question. False
// when a window refused to close.
bool endProgram(MainWindow& w);

}  // namespace kx
