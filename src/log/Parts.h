#pragma once

#include <QDate>
#include <QList>
#include <QSqlRecord>
#include <QTime>

#include <optional>

namespace kx {

class Database;

// The part of list `idLlista` that holds a QSO's date and time, or 0 when
// none does. Only the part with the latest start at or before the moment is
// looked at; it holds the QSO unless it has ended by then (its end moment
// still belongs to it). A part without an end date or time holds nothing.
// A part found without a number gives no value: the QSO is not outside
// every part, its part is just unknown.
std::optional<int> QuinPeriode(const Database& db, int idLlista, const QDate& data, const QTime& hora);

// The earliest start date and the latest end date of a selection of rows of
// [Periodes]; empty dates are skipped and times play no part. With no date
// at all they give 2900-01-01 and 1900-01-01, so no day lies between them.
QDate DataIniciMinima(const QList<QSqlRecord>& periodes);
QDate DataFinalMaxima(const QList<QSqlRecord>& periodes);

// The same over the parts of one list.
QDate DataIniciMinima(const Database& db, int idLlista);
QDate DataFinalMaxima(const Database& db, int idLlista);

}  // namespace kx
