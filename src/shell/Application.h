#pragma once

namespace kx {

// Starts the main program: the application object, the program folder and
// the main window; returns the exit code.
int runKestrelog(int argc, char** argv);

class MainWindow;

// The program's start on its main window, before it is shown: a second run
// from the program folder is refused, the folder is laid out and the window
// started. False when the program is to end, the user told why.
bool startProgram(MainWindow& window);

// For a test that calls the program's main() for its window registrations
// alone: while set, runKestrelog returns 0 at once.
void setRegistrationsOnly(bool on);

}  // namespace kx
