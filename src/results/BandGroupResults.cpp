/*
 * Builds the result rows of a multi-band contest, grouped by band. PosarPuntsMAF2018 goes through
 * the lists once per group, letting bandGroup decide which belong, so rows come out in the order
 * of kGroups and, within a group, in the order received. Sums start again at zero for each group.
 */
#include "results/BandGroupResults.h"

#include "shell/Formats.h"

namespace kx {

namespace {

QString grouped(qint64 v)
{
    return formatNumber(double(v), u"#,##0");
}

struct Group {
    QChar key;
    const char* caption;
};

const Group kGroups[] = {
    {QLatin1Char('A'), "Total 50/70 MHz"},
    {QLatin1Char('B'), "Total 144/432/1296 MHz"},
    {QLatin1Char('C'), "Total BANDAS ALTAS"},
};

}  // namespace

QChar bandGroup(const std::optional<qint64>& banda)
{
    const qint64 mhz = banda.value_or(0);
    if (mhz <= 70)
        return QLatin1Char('A');
    // No band lies between 1300 and 2000 MHz; one typed there goes with the
    // higher bands rather than nowhere.
    return mhz <= 1300 ? QLatin1Char('B') : QLatin1Char('C');
}

ResultsTable PosarPuntsMAF2018(const QList<HubList>& lists, int tipusPuntuacioTotal)
{
    ResultsTable t;
    t.totals = zeroTotals();
    // The contest's total cells and their line are turned off: totals appear only as rows of the
    // groups.
    for (ResultCell* c : {&t.totals.title, &t.totals.qsos, &t.totals.points, &t.totals.multipliers,
                          &t.totals.finalScore})
        c->visible = false;
    t.totalsLine = false;

    for (const Group& g : kGroups) {
        const bool a = g.key == QLatin1Char('A');
        const bool b = g.key == QLatin1Char('B');
        int shown = 0;
        qint64 qsos = 0, points = 0, multipliers = 0, finals = 0;
        for (const HubList& l : lists) {
            if (bandGroup(l.banda) != g.key)
                continue;
            const qint64 q = l.qsos.value_or(0), p = l.sumaPunts.value_or(0), m = l.multiplicadors.value_or(0),
                         f = l.puntuacioFinal.value_or(0);
            ResultRow row;
            row.title = {l.titol};
            row.qsos = {grouped(q)};
            row.points = {grouped(p)};
            // The first group's multipliers are left without thousands formatting: 1234 stays
            // 1234.
            row.multipliers = {a ? QString::number(m) : grouped(m)};
            row.finalScore = {grouped(f)};
            t.rows.append(row);
            ++shown;
            qsos += q;
            points += p;
            multipliers += m;
            finals += f;
        }
        // Skips the blank row too: under rule 1 the middle group's lists are followed directly by
        // those of the next group.
        if (shown == 0 || (b && tipusPuntuacioTotal == 1))
            continue;

        ResultRow total;
        total.style = ResultRow::Style::GroupTotal;
        total.title = {QString::fromLatin1(g.caption)};
        if (a) {
            total.qsos = {grouped(qsos)};
            total.points = {grouped(points)};
            total.multipliers = {QString::number(multipliers)};
            // The group's sums are multiplied, not the lists' products added: lists of 100 x 2 and
            // 50 x 3 give 150 x 5 = 750, not 350.
            total.finalScore = {grouped(points * multipliers)};
        } else if (b) {
            // Under rule 3 the stored finals are added instead, say 200 + 150 = 350. Points and
            // multipliers do not lead to that figure, so their cells get false as second value.
            const bool sumOfFinals = tipusPuntuacioTotal == 3;
            total.qsos = {QString::number(qsos)};
            total.points = {grouped(points), !sumOfFinals};
            total.multipliers = {grouped(multipliers), !sumOfFinals};
            total.finalScore = {grouped(sumOfFinals ? finals : points * multipliers)};
        } else {
            total.qsos = {grouped(qsos)};
            total.points = {grouped(points)};
            total.multipliers = {QString::number(multipliers)};
            total.finalScore = {grouped(points * multipliers)};
        }
        t.rows.append(total);
        if (a || b) {
            ResultRow blank;
            blank.style = ResultRow::Style::Blank;
            t.rows.append(blank);
        }
    }
    return t;
}

}  // namespace kx
