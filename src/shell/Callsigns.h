#pragma once

#include <QString>

namespace kx {

class Database;

// The clean form of a callsign: upper case, "-P" and "/P<digit>" normalised,
// blanks and the separators . - , ; : removed (keeping at most 12 characters
// after each). With `reduir` only the longest "/" part is kept: the bare
// station callsign that duplicates, special stations and searches compare.
// A null text gives "".
QString IndicatiuNet(const QString& indicatiu, bool reduir);
// Same, writing the clean form back into the caller's text (a grid cell
// shows the cleaned callsign at once).
QString IndicatiuNet(QString* indicatiu, bool reduir);

// What QuinPais looks up for a callsign: either a fixed Spanish country id
// ("EA", "EA6", "EA8", "EA9"), or a text whose leading parts are sought in
// the prefix table, longest first. Both empty: there is nothing to seek.
struct CountryLookup {
    QString fixedId;
    QString searchText;
};
CountryLookup countryLookup(const QString& indicatiu);

// The country id (`IDPais` of table `DXCC`) of a callsign in the plain clean
// form (IndicatiuNet without reducing), or "" when none is found.
// The prefix table is read once per database file and kept in memory.
QString QuinPais(const QString& indicatiu);                         // Extres.mdb of the program folder
QString QuinPais(const QString& indicatiu, const Database& extres);

// True when the regional multiplier code belongs to the Catalan set ("CATA")
// of table `Multiplicadors Comunidades`; also read once per database file.
bool EsMultiCata(const QString& clau);                              // Extres.mdb of the program folder
bool EsMultiCata(const QString& clau, const Database& extres);

// Forgets the tables kept in memory, for when Extres.mdb is replaced in place
// (an upgrade); a change of program folder is noticed by itself.
void forgetReferenceTables();

}  // namespace kx
