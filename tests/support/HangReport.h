#pragma once

#include <QString>

namespace kx::test {

// An X server of this test program's, whose windows a report shows.
void noteDisplay(const QString& display);
void forgetDisplay(const QString& display);

// Writes to the error output what this process and every process it started
// (and theirs) is doing: each one's state and every thread's stack (gdb),
// and each X server's windows, where the keyboard goes, and a picture of its
// screen (a file beside the test program, under hangs/). For a test that
// waits on a process that stopped answering: the next hang explains itself.
// Once per `why` and test; what a step cannot do within its own cap it says
// and leaves.
void tellWhatEveryProcessIsDoing(const QString& why);

// Called by main(): a test still running two thirds into its time limit gets
// tellWhatEveryProcessIsDoing(), while it can still be read: the test runner
// ends it without a word at the limit. The limit is given as
// --kx-test-limit=<seconds> (ctest does); without it nothing is watched.
void watchTestsRunningLong(int argc, char** argv);

}  // namespace kx::test
