#pragma once

#include "schema/Database.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <optional>

namespace kx {

// The program's own clock: the computer's clock (in UTC) less the offset
// `DIF` of table Dates, a signed span in days. The operator sets the offset
// in the clock window, so a contest can be logged in UTC (or any other
// reference) without touching the computer's clock. Whatever stamps or shows
// a time reads it here.
class ProgramClock {
public:
    // `DIF`, or nothing when no offset is stored (the computer's clock holds).
    static std::optional<double> offset(const Database& contest);
    // Writes `DIF` into the one row of Dates (nothing stores Null).
    static void setOffset(const Database& contest, std::optional<double> days);

    // The computer's clock, in UTC, to the whole second, corrected to the
    // server's clock while the station works on another station's folder.
    static QDateTime computerNow();
    // The server's clock less this computer's, in milliseconds (0: none).
    static void setServerCorrection(qint64 msecs);
    // The program clock at the moment the computer reads `computer`.
    static QDateTime at(const QDateTime& computer, std::optional<double> offsetDays);
    // The program clock now, by the offset of Contest.mdb of the program
    // folder; the computer's clock when that database is out of reach.
    static QDateTime now();

    // The offset that makes the program clock read `date` at `time` (hours
    // and minutes) at the moment `computer`; the seconds stay the computer's,
    // so the clock goes on in step with it.
    static double offsetFor(const QDateTime& computer, const QDate& date, const QTime& time);
    // What "Ok" of the clock window stores: the boxes were shown `shown`
    // (the program clock by the offset `read` as the window opened); where
    // they hold that date, hour and minute still, the offset as it was
    // (none read gives none: zero), however long the window stood open. Else
    // the offset that makes the clock read what they hold at `computer`.
    static double offsetToStore(std::optional<double> read, const QDateTime& shown, const QDateTime& computer,
                                const QDate& date, const QTime& time);
};

}  // namespace kx
