#pragma once

namespace kx {

// Starts the main program: the application object, the program folder and
// the main window; returns the exit code.
int runKestrelog(int argc, char** argv);

}  // namespace kx
