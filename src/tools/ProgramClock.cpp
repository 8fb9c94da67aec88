/*
 * Derives the program's time in two steps: the computer's UTC clock plus a correction held for the
 * whole process, then less the offset stored in Dates. The other functions work the opposite way
 * and find the offset that makes the clock show a wanted date and time.
 */
#include "tools/ProgramClock.h"

#include "shell/StartUp.h"

#include <cmath>

namespace kx {

namespace {

constexpr double kMsecsPerDay = 86400000.0;

qint64 serverCorrection = 0;

const QString kStoreOffset = QStringLiteral("UPDATE [Dates] SET [DIF] = ?");

}  // namespace

std::optional<double> ProgramClock::offset(const Database& contest)
{
    const QVariant dif = startup::clockOffset(contest);
    // Null stays distinct from a stored zero.
    if (dif.isNull() || !dif.isValid())
        return std::nullopt;
    return dif.toDouble();
}

void ProgramClock::setOffset(const Database& contest, std::optional<double> days)
{
    // The UPDATE has no WHERE, so without a row it would store nothing and report no error.
    startup::ensureDatesRow(contest);
    contest.exec(kStoreOffset, {days ? QVariant(*days) : QVariant()});
}

QDateTime ProgramClock::computerNow()
{
    QDateTime now = QDateTime::currentDateTimeUtc().addMSecs(serverCorrection);
    // Rebuilding the time from its parts drops the milliseconds.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now;
}

void ProgramClock::setServerCorrection(qint64 msecs)
{
    serverCorrection = msecs;
}

QDateTime ProgramClock::at(const QDateTime& computer, std::optional<double> offsetDays)
{
    if (!offsetDays)
        return computer;
    // A positive offset sets the clock back: 0.5 days is 43,200,000 ms, so 12:00 reads 00:00.
    return computer.addMSecs(-std::llround(*offsetDays * kMsecsPerDay));
}

QDateTime ProgramClock::now()
{
    std::optional<double> dif;
    try {
        dif = offset(Database::open(QStringLiteral("Contest.mdb")));
    } catch (const DbError&) {
        // A network folder gone: the computer's own clock is the best left.
    }
    return at(computerNow(), dif);
}

double ProgramClock::offsetFor(const QDateTime& computer, const QDate& date, const QTime& time)
{
    QDateTime n = computer;
    n.setTime(QTime(computer.time().hour(), computer.time().minute(), computer.time().second()));
    QDateTime t = n;
    t.setDate(date);
    t.setTime(QTime(time.hour(), time.minute(), n.time().second()));
    // With the computer at 14:30:20 and 12:30 wanted, t is 12:30:20 and the result 7,200,000 /
    // 86,400,000, about 0.083 days.
    return double(t.msecsTo(n)) / kMsecsPerDay;
}

double ProgramClock::offsetToStore(std::optional<double> read, const QDateTime& shown, const QDateTime& computer,
                                   const QDate& date, const QTime& time)
{
    // Confirmed a minute later, the values shown would set the clock back
    // by that minute, and every real-time QSO with it.
    if (date == shown.date() && time.hour() == shown.time().hour() && time.minute() == shown.time().minute())
        return read.value_or(0.0);
    return offsetFor(computer, date, time);
}

}  // namespace kx
