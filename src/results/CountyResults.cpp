/*
 * Fills a results table from the two stored scores of one list, without reading the database or
 * adding anything up.
 */
#include "results/CountyResults.h"

namespace kx {

ResultsTable PosarComarques(const QList<HubList>& lists, int idioma)
{
    ResultsTable t;
    t.totals = zeroTotals();
    if (lists.isEmpty())
        return t;
    const HubList& l = lists.first();
    t.currentList = l.idLlista;
    t.rows.append(storedTotalsRow(l.indicatiu + QStringLiteral(" - Comarques Catalanes"), l.qsos, l.sumaPunts,
                                  l.multiplicadors, l.puntuacioFinal));
    t.rows.append(storedTotalsRow(l.indicatiu + QStringLiteral(" - Comunidades"), l.qsos2, l.sumaPunts2,
                                  l.multiplicadors2, l.puntuacioFinal2));
    // The two scores are not added together, so the QSO total is hidden and the final score cell
    // holds text instead.
    t.totals.qsos.visible = false;
    t.totals.finalScore.text = eachListScoresAlone(idioma, QStringLiteral("Cada llista puntua per separat"));
    t.totalsNote = true;
    return t;
}

}  // namespace kx
