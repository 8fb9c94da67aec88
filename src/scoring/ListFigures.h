#pragma once

#include "schema/Database.h"

#include <QString>

namespace kx {

// What a list's QSOs add up to, kept in the file by every write of a QSO
// (see Database::listFigures) by the one rule here: which figure each field
// of a QSO adds to. Counted by values, a figure's amount is the number of
// its distinct values.
namespace figure {

inline const QString kQsos = QStringLiteral("qsos");            // every QSO of the list
inline const QString kPunts = QStringLiteral("punts");          // sum of PUNTS
inline const QString kPunts2 = QStringLiteral("punts2");        // sum of PUNTS2
inline const QString kRegionalQsos = QStringLiteral("regional");  // valid QSOs that score, duplicate or annulled at 0
inline const QString kNuls = QStringLiteral("nuls");
inline const QString kRepetits = QStringLiteral("repetits");
// Of valid QSOs only (neither annulled nor duplicate):
inline const QString kDistance = QStringLiteral("qrb");         // sum of QRB
inline const QString kDistances = QStringLiteral("qrbs");       // QSOs with a QRB
inline const QString kSquares = QStringLiteral("grid");         // by value
inline const QString kCountries = QStringLiteral("dxcc");       // by value
inline const QString kExchanges = QStringLiteral("exchange");   // by value: CONTROL REBUT
inline const QString kKey1 = QStringLiteral("mult1");           // by value: ID MULTIPLICADOR
inline const QString kKey2 = QStringLiteral("mult2");
inline const QString kKey3 = QStringLiteral("mult3");
inline const QString kManual = QStringLiteral("manual");        // sum of Multiplicadors
// Of QSOs that score (PUNTS above 0), by value: MODE.
inline const QString kModes = QStringLiteral("mode");

// The same figure of one part: `punts@1`, and of every QSO of the part,
// annulled and duplicate ones too, `mult1@1`; `manual@1` and `mode@1` as
// above. A name ending in "@" asks Database::listFigures for every part's.
QString ofPart(const QString& figure, int part);
QString ofEveryPart(const QString& figure);

}  // namespace figure

// Gives the data layer the rule, once for the program: from then on every
// write of a QSO keeps its list's figures. Called by the first use of the
// scoring rules and at start-up.
void keepListFigures();

}  // namespace kx
