#pragma once

#include "results/ResultsTable.h"

namespace kx {

// `PosarComarques` (template 10): the contest's first active list in two
// rows, its score with the Catalan counties as multipliers and its score
// with the communities, which are never combined; the totals row says that
// each list scores alone. The shown list becomes the current one.
ResultsTable PosarComarques(const QList<HubList>& lists, int idioma);

}  // namespace kx
