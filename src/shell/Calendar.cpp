#include "shell/Calendar.h"

#include "schema/Database.h"

#include <QDateTime>

#include <cstdlib>

namespace kx {

namespace {

constexpr qint64 kSixHoursMs = 6 * 3600 * 1000;

// The earliest QSO by date and time; rows without a date (a grid row still
// being typed) sort first in SQL and are no QSO in time yet.
const QString kFirstQso = QStringLiteral(
    "SELECT [DATA], [HORA] FROM [QSO] WHERE [ID LLISTA] = ? AND [DATA] IS NOT NULL AND [DATA] <> '' "
    "ORDER BY [DATA], [HORA] LIMIT 1");

}  // namespace

QDate nthWeekdayOfMonth(int year, int month, int n, Qt::DayOfWeek weekday)
{
    if (n < 0 || month < 1 || month > 12)
        return {};
    const int wanted = n == 0 ? 1 : n;
    const QDate first(year, month, 1);
    const int offset = (int(weekday) - first.dayOfWeek() + 7) % 7;
    const QDate found = first.addDays(offset + 7 * (wanted - 1));
    return found.month() == month ? found : QDate();
}

QDate DissabteDelMes(int mes, int n, const QDate& today)
{
    return nthWeekdayOfMonth(today.year(), mes == 0 ? today.month() : mes, n, Qt::Saturday);
}

QDate DiumengeDelMes(int mes, int n, const QDate& today)
{
    return nthWeekdayOfMonth(today.year(), mes == 0 ? today.month() : mes, n, Qt::Sunday);
}

bool HoraPrimerQSO(const Database& contest, int idLlista, const QDate& data, const QTime& hora)
{
    const auto rows = contest.select(kFirstQso, {idLlista});
    if (rows.isEmpty())
        return false;
    const QString dateText = rows.first().value(0).toString();
    const QString timeText = rows.first().value(1).toString();
    const QDate firstDate = QDate::fromString(dateText, Qt::ISODate);
    // A QSO with a date but no time yet is taken at the day's start.
    const QTime firstTime = timeText.isEmpty() ? QTime(0, 0) : QTime::fromString(timeText, Qt::ISODate);
    if (!firstDate.isValid() || !firstTime.isValid())
        throw DbError(QStringLiteral("The first QSO of list %1 has no readable date and time: %2 %3")
                          .arg(idLlista)
                          .arg(dateText, timeText));

    // QSO times are UTC: no daylight-saving step may lengthen or shorten the span.
    const QDateTime first(firstDate, firstTime, Qt::UTC);
    const QDateTime moment(data, hora.isValid() ? hora : QTime(0, 0), Qt::UTC);
    const qint64 elapsedMs = std::llabs(first.msecsTo(moment));
    // Judged to the nearest second, as the times are stored.
    return (elapsedMs + 500) / 1000 * 1000 >= kSixHoursMs;
}

}  // namespace kx
