/*
 * Turns the stored QSO counts per date and hour into rows of one-hour slots for each part of a
 * list. activityByHour reads the parts, has hourSlots lay out their empty slots, then adds each
 * count to the slot with the same UTC start. hourRows gives the length of the longest part, which
 * sets the chart's rows.
 */
#include "results/ActivityByHour.h"

#include <QSqlRecord>

#include <algorithm>

namespace kx {

namespace {

const QString kParts = QStringLiteral(
    "SELECT [NUM PERIODE], [DATA INICI], [HORA INICI], [DATA FINAL], [HORA FINAL] FROM [PERIODES] "
    "WHERE [NUM LLISTA] = ? ORDER BY [DATA INICI], [HORA INICI], [NUM PERIODE]");
const QString kCounts = QStringLiteral(
    "SELECT [DATA], [H], [QUANTS] FROM [QSOS PER HORA] WHERE [PERIODE] = ? AND [ID LLISTA] = ?");

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

}  // namespace

QList<HourSlot> hourSlots(const QDateTime& from, const QDateTime& to)
{
    QList<HourSlot> hours;
    // Contest times are UTC: every day has 24 hours.
    QDateTime start(from.date(), QTime(from.time().hour(), 0), Qt::UTC);
    const QDateTime end(to.date(), to.time(), Qt::UTC);
    // The body runs before the test, so a part whose end equals or precedes its start still gets
    // one slot, and activityByHour can call last() on the list. A part from 14:30 to 16:00 gives
    // slots at 14 and 15; an end at 16:05 adds one at 16.
    do {
        const int h = start.time().hour();
        // The upper bound is not wrapped, so the last hour of a day reads "23 a 24".
        hours.append({start, twoDigits(h) + QStringLiteral(" a ") + twoDigits(h + 1), 0});
        start = start.addSecs(3600);
    } while (start.isValid() && start < end);
    return hours;
}

QList<PartActivity> activityByHour(const Database& contest, int idLlista)
{
    QList<PartActivity> parts;
    for (const QSqlRecord& p : contest.select(kParts, {idLlista})) {
        PartActivity part;
        part.numPeriode = p.value(0).toInt();
        part.label = QStringLiteral("Parte ") + QString::number(part.numPeriode);
        const QDateTime from(dateFromDb(p.value(1)), timeFromDb(p.value(2)));
        const QDateTime to(dateFromDb(p.value(3)), timeFromDb(p.value(4)));
        part.hours = hourSlots(from, to);
        // The part's last minute belongs to it (a part to 14:00 holds the
        // QSOs of 14:00), so the hour its end falls in counts in its last hour.
        const QDateTime endHour(to.date(), QTime(to.time().hour(), 0), Qt::UTC);
        for (const QSqlRecord& c : contest.select(kCounts, {part.numPeriode, idLlista})) {
            const QDateTime at(dateFromDb(c.value(0)), QTime(c.value(1).toInt(), 0), Qt::UTC);
            const auto slot = std::find_if(part.hours.begin(), part.hours.end(),
                                           [&at](const HourSlot& h) { return h.start == at; });
            if (slot != part.hours.end())
                slot->quants += c.value(2).toLongLong();
            else if (at == endHour)
                part.hours.last().quants += c.value(2).toLongLong();
        }
        parts.append(part);
    }
    return parts;
}

int hourRows(const QList<PartActivity>& parts)
{
    // Stays 0 for a list without parts.
    int rows = 0;
    for (const PartActivity& p : parts)
        rows = std::max(rows, int(p.hours.size()));
    return rows;
}

}  // namespace kx
