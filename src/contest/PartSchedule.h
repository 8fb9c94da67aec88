#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>

namespace kx {

// What a template and one of its lists say about the time of the list's parts.
struct ScheduleRequest {
    int codi = 0;          // template code (`CODI`), chooses the times of day
    int mes = 0;           // `MES`; 0 is today's month
    int capDeSetmana = 1;  // `CAP DE SETMANA`, which weekend of the month; 0 is the first
    int periodes = 0;      // `PERIODES`, parts per list
    QString mode;          // the list's `MODE`; "" for a list of every mode
    QDate today = QDate::currentDate();  // its year dates the parts, even a month already past
};

// One part row. A part the template gives no times (the third and later
// parts of two-part templates) carries neither dates nor a number: the user
// fills it in the definition wizard.
struct ScheduledPart {
    std::optional<int> numPeriode;
    QDate dataInici;
    QTime horaInici;
    QDate dataFinal;
    QTime horaFinal;
    bool dated() const { return dataInici.isValid(); }
};

// The parts of one list, in part order, or why the template cannot place
// them this year (Spanish and Catalan), in which case there are no parts.
struct PartSchedule {
    QList<ScheduledPart> parts;
    QString error[2];
    bool ok() const { return error[0].isEmpty(); }
};

// The start and end of every part of a list created from a template.
PartSchedule scheduleParts(const ScheduleRequest& request);

}  // namespace kx
