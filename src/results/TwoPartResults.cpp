/*
 * Turns the scored lists into display rows and one totals row, giving the "FM" list a two-part
 * layout. Sums build up while the rows are made, and the total-score rule then decides which of
 * them are shown.
 */
#include "results/TwoPartResults.h"

#include "shell/Formats.h"

namespace kx {

namespace {

QString grouped(qint64 v)
{
    return formatNumber(double(v), u"#,##0");
}

}  // namespace

ResultsTable PosarSSadurni(const QList<HubList>& lists, int tipusPuntuacioTotal, int idioma)
{
    ResultsTable t;
    t.pointsHeadings = false;
    // Without lists the caller gets these zero totals and no rows, whatever the rule.
    t.totals = zeroTotals();
    if (lists.isEmpty())
        return t;
    qint64 qsos = 0, points = 0, multipliers = 0, finals = 0;
    for (const HubList& l : lists) {
        ResultRow row;
        row.title = {l.titol};
        // A figure not present counts as 0, here and in the sums below.
        row.qsos = {QString::number(l.qsos.value_or(0))};
        qsos += l.qsos.value_or(0);
        const qint64 f1 = l.puntuacioFinal.value_or(0);
        if (l.mode == QLatin1String("FM")) {
            const qint64 f2 = l.puntuacioFinal2.value_or(0);
            // The points and multipliers cells carry the two final scores instead: 1200 and 300
            // show as "1,200 (1ª) +", "300 (2ª)" and "1,500".
            row.points = {grouped(f1) + QStringLiteral(" (1ª) +")};
            row.multipliers = {grouped(f2) + QStringLiteral(" (2ª)")};
            row.finalScore = {grouped(f1 + f2)};
            points += l.sumaPunts.value_or(0) + l.sumaPunts2.value_or(0);
            multipliers += l.multiplicadors.value_or(0) + l.multiplicadors2.value_or(0);
            finals += f1 + f2;
        } else {
            row.points = {grouped(l.sumaPunts.value_or(0)) + QStringLiteral(" x")};
            row.multipliers = {QString::number(l.multiplicadors.value_or(0))};
            row.finalScore = {grouped(f1)};
            points += l.sumaPunts.value_or(0);
            multipliers += l.multiplicadors.value_or(0);
            finals += f1;
        }
        t.rows.append(row);
    }
    t.totals.qsos.text = QString::number(qsos);
    switch (tipusPuntuacioTotal) {
    case 1:
        t.totals.finalScore.text = eachListScoresAlone(idioma, QStringLiteral("Cada llista puntua por separat"));
        t.totalsNote = true;
        break;
    case 2:
        // Both parts of the FM list count as the lists they stand for.
        t.totals.points = {grouped(points)};
        t.totals.multipliers = {QString::number(multipliers)};
        // Sums are multiplied, not each list's product added: points 100 and 50 with multipliers
        // 10 and 5 give 150 x 15 = 2,250, not 1,250.
        t.totals.finalScore.text = grouped(points * multipliers);
        break;
    default:
        t.totals.points.visible = false;
        t.totals.finalScore.text = grouped(finals);
        break;
    }
    return t;
}

ResultsTable PosarSSadurniNou(const QList<HubList>& lists, int tipusPuntuacioTotal, int idioma)
{
    return PosarSSadurni(lists, tipusPuntuacioTotal, idioma);
}

}  // namespace kx
