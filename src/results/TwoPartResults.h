#pragma once

#include "results/ResultsTable.h"

namespace kx {

// `PosarSSadurni` (template 6) and `PosarSSadurniNou` (template 39), one
// display: the list of mode "FM" scores in two parts and shows its two final
// scores and their sum; every other list shows points, multipliers and final
// score; the headings "Puntos" and "Mult." are hidden. The totals row adds
// the QSOs and, by the total-score rule, says that each list scores alone
// (1), multiplies the points and multipliers of all lists and parts (2), or
// adds up the lists' final scores (3 and any other rule).
ResultsTable PosarSSadurni(const QList<HubList>& lists, int tipusPuntuacioTotal, int idioma);
ResultsTable PosarSSadurniNou(const QList<HubList>& lists, int tipusPuntuacioTotal, int idioma);

}  // namespace kx
