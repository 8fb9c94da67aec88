#pragma once

#include "schema/Database.h"

#include <QList>

namespace kx {
class LogWindow;
}

namespace kx::test {

// Recounts the contest after a stress test has logged into it: the totals
// the log kept as it went (the panels the window shows for its list, and
// every list's record) are the ones the recount gives, and the recount
// changes no QSO's distance, annulment, points or multiplier credits.
void expectRecountChangesNothing(const Database& db, int contest, const QList<int>& lists, const LogWindow& shown);

}  // namespace kx::test
