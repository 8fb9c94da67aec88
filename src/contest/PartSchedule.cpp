/*
 * Turns a template code into dated contest parts. scheduleParts() settles month, year and weekend,
 * asks rowFor() for the weekdays and hours of each part, and resolves them against the n-th
 * Saturday and Sunday of the month. The first part that cannot be placed ends the work through
 * refuse(), which drops the parts already dated and returns only the error in both languages.
 */
#include "contest/PartSchedule.h"

#include "shell/Calendar.h"
#include "shell/Formats.h"

#include <QDateTime>

namespace kx {

namespace {

// SatPlus1 is the day after the n-th Saturday, which is not always the n-th Sunday. In a month
// that begins on a Sunday the first Saturday is the 7th, so SatPlus1 is the 8th while the first
// Sunday is the 1st.
enum class Day { Sat, Sun, SatPlus1 };
// Start and StartPlus1 count from the part's own start date; Sun is the n-th Sunday of the month,
// whatever the start.
enum class End { Start, StartPlus1, Sun };

struct Row {
    Day start;
    QTime startTime;
    End end;
    QTime endTime;
};

QTime at(int h, int m = 0, int s = 0)
{
    return QTime(h, m, s);
}

// The row of the template code's table for part p; nothing for a part the
// code leaves undated. Codes are tested in this order.
std::optional<Row> rowFor(int codi, int p, bool fm)
{
    // These codes ignore p, so each part of the list gets the same day and hours.
    if (codi >= 63 && codi <= 70)
        return Row{Day::Sun, at(8), End::Start, at(16)};
    switch (codi) {
    case 45:
        return Row{Day::Sat, at(14), End::Start, at(23)};
    case 46:
        return Row{Day::Sat, at(12), End::Start, at(20)};
    case 47:
        return Row{Day::Sun, at(8), End::Start, at(23, 59, 59)};
    // The one row that ends on End::Sun, and so the one that can end before it starts. With
    // weekend 1 in June 2025 it would run from Saturday 7 to Sunday 1, and scheduleParts() refuses
    // it.
    case 48:
        return Row{Day::Sat, at(12), End::Sun, at(20)};
    case 49:
        return Row{Day::Sat, at(12), End::Start, at(23, 59, 59)};
    case 10:
    case 22:
        if (p == 1)
            return Row{Day::Sat, at(18), End::Start, at(23, 59)};
        if (p == 2)
            return Row{Day::SatPlus1, at(8), End::Start, at(14)};
        // No row from the third part on; the caller then adds an empty part.
        return std::nullopt;
    case 80:
    case 105:
    case 106:
        if (p == 1)
            return Row{Day::Sat, at(14), End::Start, at(20)};
        if (p == 2)
            return Row{Day::SatPlus1, at(6), End::Start, at(12)};
        return std::nullopt;
    // Outside FM this is one part of 24 hours. FM cuts the same stretch at midnight: part 1 ends
    // at 23:59:59 on Saturday and part 2 runs from 0:00 to 14:00 on Sunday.
    case 6:
        if (!fm)
            return Row{Day::Sat, at(14), End::StartPlus1, at(14)};
        if (p == 1)
            return Row{Day::Sat, at(14), End::Start, at(23, 59, 59)};
        return Row{Day::SatPlus1, at(0), End::Start, at(14)};
    case 15:
        if (p == 1)
            return Row{Day::Sat, at(16), End::Start, at(21)};
        if (p == 2)
            return Row{Day::SatPlus1, at(9), End::Start, at(13)};
        return std::nullopt;
    case 16:
        if (p == 1)
            return Row{Day::Sat, at(16), End::Start, at(19)};
        if (p == 2)
            return Row{Day::SatPlus1, at(10), End::Start, at(13)};
        return std::nullopt;
    case 27:
        // Runs 27 hours, from Saturday 18:00 to 21:00 the next day.
        return Row{Day::Sat, at(18), End::StartPlus1, at(21)};
    case 39:
        if (p == 1)
            return Row{Day::Sat, at(14), End::Start, at(23, 59, 59)};
        return Row{Day::SatPlus1, at(0), End::Start, at(14)};
    // Codes without a row of their own get 24 hours from Saturday 14:00, the same for each part.
    default:
        return Row{Day::Sat, at(14), End::StartPlus1, at(14)};
    }
}

// The Spanish text must not be empty, because ok() looks only at error[0].
PartSchedule refuse(const QString& es, const QString& ca)
{
    PartSchedule s;
    s.error[0] = es;
    s.error[1] = ca;
    return s;
}

PartSchedule missingWeekday(bool sunday, int month, int year, int n, int part)
{
    // The month is padded to two digits: a fifth Saturday asked of February 2025 is reported as
    // missing from "02/2025".
    const QString when = QStringLiteral("%1/%2").arg(month, 2, 10, QChar('0')).arg(year);
    return refuse(QStringLiteral("El mes %1 no tiene %2 %3: la parte %4 del concurso no se puede fechar.")
                      .arg(when)
                      .arg(n)
                      .arg(sunday ? QStringLiteral("domingos") : QStringLiteral("sábados"))
                      .arg(part),
                  QStringLiteral("El mes %1 no té %2 %3: la part %4 del concurs no es pot datar.")
                      .arg(when)
                      .arg(n)
                      .arg(sunday ? QStringLiteral("diumenges") : QStringLiteral("dissabtes"))
                      .arg(part));
}

}  // namespace

// With periodes at 0 the loop does not run, and the result is an empty list that still counts as
// ok().
PartSchedule scheduleParts(const ScheduleRequest& r)
{
    if (r.mes < 0 || r.mes > 12)
        return refuse(QStringLiteral("La plantilla indica el mes %1, que no existe.").arg(r.mes),
                      QStringLiteral("La plantilla indica el mes %1, que no existeix.").arg(r.mes));

    const int month = r.mes == 0 ? r.today.month() : r.mes;
    const int year = r.today.year();
    int weekend = r.capDeSetmana;
    if (r.codi == 80 && year == 2016)
        ++weekend;
    // Only an exact "FM" has the FM rows; a list of every mode has one part.
    const bool fm = r.mode == QLatin1String("FM");

    PartSchedule s;
    for (int p = 1; p <= r.periodes; ++p) {
        // The row for code 6 outside FM already covers the whole contest, so further parts would
        // only repeat it.
        if (r.codi == 6 && !fm && p > 1)
            break;
        const std::optional<Row> row = rowFor(r.codi, p, fm);
        if (!row) {
            // The empty part keeps its place, so part p stays at index p - 1.
            s.parts << ScheduledPart{};
        } else {
            // SatPlus1 is counted from the Saturday, so it needs a valid one too.
            const bool needsSat = row->start != Day::Sun;
            const bool needsSun = row->start == Day::Sun || row->end == End::Sun;
            const QDate sat = DissabteDelMes(month, weekend, r.today);
            const QDate sun = DiumengeDelMes(month, weekend, r.today);
            // Only a weekday the row uses can cause a refusal. A month with five Saturdays but
            // four Sundays can still date a Saturday part on weekend 5.
            if (needsSat && !sat.isValid())
                return missingWeekday(false, month, year, weekend, p);
            if (needsSun && !sun.isValid())
                return missingWeekday(true, month, year, weekend, p);

            ScheduledPart part;
            part.numPeriode = p;
            // The added day may leave the month: from Saturday 31 May 2025 it gives 1 June.
            part.dataInici = row->start == Day::Sat ? sat : row->start == Day::Sun ? sun : sat.addDays(1);
            part.horaInici = row->startTime;
            // Reads part.dataInici, so the start date has to be set first.
            part.dataFinal = row->end == End::Start        ? part.dataInici
                             : row->end == End::StartPlus1 ? part.dataInici.addDays(1)
                                                           : sun;
            part.horaFinal = row->endTime;

            // In a month that begins on a Sunday the n-th Sunday comes before
            // the n-th Saturday; such a part would end before it starts.
            if (QDateTime(part.dataFinal, part.horaFinal, Qt::UTC) < QDateTime(part.dataInici, part.horaInici, Qt::UTC))
                return refuse(QStringLiteral("La parte %1 del concurso acabaría el %2 a las %3, antes de empezar "
                                             "el %4 a las %5.")
                                  .arg(p)
                                  .arg(formatDate(part.dataFinal), formatTime(part.horaFinal),
                                       formatDate(part.dataInici), formatTime(part.horaInici)),
                              QStringLiteral("La part %1 del concurs acabaria el %2 a les %3, abans de començar "
                                             "el %4 a les %5.")
                                  .arg(p)
                                  .arg(formatDate(part.dataFinal), formatTime(part.horaFinal),
                                       formatDate(part.dataInici), formatTime(part.horaInici)));
            s.parts << part;
        }
        // Code 1 puts each part on the following weekend.
        if (r.codi == 1)
            ++weekend;
    }
    return s;
}

}  // namespace kx
