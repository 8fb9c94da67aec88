#pragma once

#include <functional>

namespace kx::test {

// Runs events, closed windows' deletion included, until `done` holds; true
// when it does. The cap only ends a test that would hang: the machine may
// be loaded, so nothing is judged by how long it took.
bool waitFor(const std::function<bool()>& done, int capMs = 60000);

// Runs what is waiting and what that posts in turn, closed windows' deletion
// included: what a click or a key started is over (timers still to fire are
// not waited for; wait for their result with waitFor).
void settle();

}  // namespace kx::test
