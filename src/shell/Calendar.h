#pragma once

#include <QDate>
#include <QTime>

namespace kx {

class Database;

// The n-th Saturday (Sunday) of month `mes` of the year of `today`; a month
// of 0 stands for today's month (callers that need the month used take
// today.month()). An n of 0 gives the first. An invalid date when the month
// has fewer such days, n is negative or the month does not exist.
QDate DissabteDelMes(int mes, int n, const QDate& today = QDate::currentDate());
QDate DiumengeDelMes(int mes, int n, const QDate& today = QDate::currentDate());

// The weekday count on its own, for a year given outright.
QDate nthWeekdayOfMonth(int year, int month, int n, Qt::DayOfWeek weekday);

// True when the moment lies six hours or more (in real elapsed time, either
// way) from the earliest QSO of the list in `contest`, annulled and duplicate
// QSOs included; false for a list without QSOs. QSOs without a date do not
// count as the first. A first QSO whose date or time cannot be read throws
// DbError.
bool HoraPrimerQSO(const Database& contest, int idLlista, const QDate& data, const QTime& hora);

}  // namespace kx
