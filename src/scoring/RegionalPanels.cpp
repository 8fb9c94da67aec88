/*
 * Supplies the regional side of a contest's scoring: whether the own station belongs to the
 * regional set, the count of regional multipliers, and the figures for a two-part display. The
 * first reads Extres.mdb, the second adds up counts made by MultiplierCount, and the last only
 * copies totals already held in the list record.
 */
#include "scoring/RegionalPanels.h"

#include "scoring/MultiplierCount.h"

namespace kx {

namespace {

const QString kRegionalSet =
    QStringLiteral("SELECT [ID Multiplicador 3] FROM [Multiplicadors Comunidades] WHERE [MATRICULA] = ?");

}  // namespace

bool EstacioCatalana(const QString& matricula)
{
    const QList<QSqlRecord> rows = Database::open(QStringLiteral("Extres.mdb")).select(kRegionalSet, {matricula});
    // A matricula with no row counts as regional too; with several rows the first decides.
    return rows.isEmpty() || rows.first().value(0).toString() == QLatin1String("CATA");
}

int MultiplicadorsComunidades(const Database& db, const ContestRules& contest, const ListRecord& list,
                              std::optional<Database::ListFigureSet> figures)
{
    // The regional-station flag only matters to the main count.
    const MultiplierCount count(db, contest, list, false, std::move(figures));
    int result = count.distinctKeys(MultiplierCount::Key::Second) + count.distinctKeys(MultiplierCount::Key::Third);
    // Types above 2 get no special stations in this sum.
    if (contest.tipusMultiplicadors <= 2)
        result += count.specialStations(contest.repetirMultiplicadors == 1);
    if (contest.codiPredefinit == 10 || contest.codiPredefinit == 11)
        result += count.modesWorked(contest.repetirMultiplicadorsPerMode == 1);
    return result;
}

std::optional<TwoPartPanels> PosarSSadurniFM(const ListRecord& list)
{
    if (list.mode != QLatin1String("FM"))
        return std::nullopt;
    TwoPartPanels p;
    // The six figures are taken as the record holds them, with a Null shown as 0; nothing is
    // recounted.
    p.sumaPunts = list.sumaPunts.value_or(0);
    p.multiplicadors = list.multiplicadors.value_or(0);
    p.puntuacioFinal = list.puntuacioFinal.value_or(0);
    p.sumaPunts2 = list.sumaPunts2.value_or(0);
    p.multiplicadors2 = list.multiplicadors2.value_or(0);
    p.puntuacioFinal2 = list.puntuacioFinal2.value_or(0);
    return p;
}

}  // namespace kx
