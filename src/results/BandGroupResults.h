#pragma once

#include "results/ResultsTable.h"

#include <QChar>

namespace kx {

// The band group of a list in the multi-band contests (templates 91 to 96):
// 'A' up to 70 MHz, 'B' above 70 and up to 1300 MHz, 'C' above that. A list
// without a band reads as 0 MHz.
QChar bandGroup(const std::optional<qint64>& banda);

// `PosarPuntsMAF2018`: the lists in three band groups, 50/70 MHz, 144 to
// 1296 MHz and the higher bands, each followed by its own total in bold blue
// under a line, and the first two by an empty row; no contest total. Only
// the 144 to 1296 MHz group follows the contest's total-score rule (none
// for 1, the sum of the final scores for 3, else points times
// multipliers); the two others always score points times multipliers.
ResultsTable PosarPuntsMAF2018(const QList<HubList>& lists, int tipusPuntuacioTotal);

}  // namespace kx
