#pragma once

#include "schema/Database.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace kx::upgrade {

// The changes that releases made to the logging database, each applied to
// an older database only where it is missing, so a step run twice adds
// nothing twice. Callers run them inside the step's transaction.

// Whether a field (or a table) of that name exists, in any letter case.
bool hasField(const Database& db, const QString& table, const QString& field);

// The country of a logged callsign as the country field holds it: the
// shared lookup, with a portable mark carrying a district digit ("/P1") read
// as the plain portable mark "/P". Blank or empty gives "".
QString QuinDXCC(const QString& indicatiu, const Database& extres);

// Called once per QSO of the country fill: done so far, of how many.
using Progress = std::function<void(int done, int total)>;

// 2.4b: QSO.DXCC, added when missing, then written again for every QSO from
// its callsign. Tells `started` before the first QSO when there is any.
void addCountries(const Database& contest, const Database& extres, const std::function<void()>& started,
                  const Progress& progress);
// 2.10: Llistes.FactorMultiplicador, 1 in every list when the step adds it.
void addListFactor(const Database& contest);
// 2.11: NumQSOs of the two label tables and NumQSO of their contents, 1 in
// every row when added; the default value becomes 1 in any case.
void addLabelSlots(const Database& contest);
// 2.12: the station address book, when there is no table of that name.
void addAddressBook(const Database& contest);
// The release this upgrader installs: the tables, indexes and saved queries
// (views and their write triggers) of today's logging database that an
// older one lacks or holds in an older form. Tables and data already there
// are kept; an index whose fields the database lacks is left out.
void bringToCurrentSchema(const Database& contest);

// The statements of a schema script, one by one.
QStringList splitStatements(const QString& script);

}  // namespace kx::upgrade
