#pragma once

namespace kx {

// Starts the main program: the application object, the program folder and
// the main window; returns the exit code.
int runKestrelog(int argc, char** argv);

// For a test that calls the program's main() for its window registrations
// alone: while set, runKestrelog returns 0 at once.
void setRegistrationsOnly(bool on);

}  // namespace kx
