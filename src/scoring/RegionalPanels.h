#pragma once

#include "scoring/ContestRules.h"

namespace kx {

// Whether the station's own fixed exchange (`MATRICULA`) puts it in the
// regional classification of contest 10: true when the exchange is in the
// Catalan set of `Multiplicadors Comunidades` (Extres.mdb of the program
// folder), and also when the table does not know it.
bool EstacioCatalana(const QString& matricula);

// `MultiplicadorsComunidades`: the multipliers of the regional score of
// contest 10, the distinct second and third keys of the list's valid QSOs,
// plus special stations (square and exchange multipliers only) and, for
// contests 10 and 11, one for each mode (or part and mode) worked. From the
// list's kept figures, read here unless given.
int MultiplicadorsComunidades(const Database& db, const ContestRules& contest, const ListRecord& list,
                              std::optional<Database::ListFigureSet> figures = std::nullopt);

// The two score panels of a two-part list as its record stores them; Null
// totals show 0.
struct TwoPartPanels {
    qint64 sumaPunts = 0, multiplicadors = 0, puntuacioFinal = 0;     // first part
    qint64 sumaPunts2 = 0, multiplicadors2 = 0, puntuacioFinal2 = 0;  // second part
    bool operator==(const TwoPartPanels&) const = default;
};

// `PosarSSadurniFM`: the panels of a list of mode "FM", which shows the
// second panel and the part column; absent for any other list, which hides
// them. Callers ask only for contests 6 and 39.
std::optional<TwoPartPanels> PosarSSadurniFM(const ListRecord& list);

}  // namespace kx
