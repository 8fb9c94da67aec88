#pragma once

#include "scoring/Recount.h"

#include <optional>

namespace kx {

// The part a key counts again in: "*" and the part number.
QString partSuffix(int periode);

// The duplicate key of a QSO: its cleaned callsign, with the part suffix
// when a station may be worked again in each part.
QString duplicateKey(const QString& indicatiuNet, int periode, bool repetirQsos);

// The first multiplier key of a valid QSO by the contest's multiplier type:
// the square (1) or the received exchange (2), with the part suffix when
// multipliers count again in each part; empty for types 3 and 4, and for an
// empty square or exchange, which is no multiplier. Absent for any other
// type: the key stays as it is.
std::optional<QString> multiplierKey(const ContestRules& contest, const QString& grid, const QString& controlRebut,
                                     int periode);

// A key that carries part `from` carries part `to` instead; any other key is
// returned as it is.
QString movedToPart(const QString& key, int from, int to);

// Which QSO of a duplicate group was made first, as an ORDER BY of table
// QSO: by date and time; at equal moments, by serial, or in serial-number
// contests in the order stored. A serial there is the number its station
// held when the operator began the QSO, which may be given long after
// other stations' higher ones: it tells nothing of which came first.
QString duplicateOrder(const ContestRules& contest);

// `PosarIDsRepeticio`: every QSO of the lists gets its duplicate key under
// the contest's rule; of each group of equal non-empty keys the first made
// (duplicateOrder) counts and the later ones are marked as duplicates, as
// the log window marks them. All the lists in one transaction: a failure
// leaves none of them changed.
void PosarIDsRepeticio(const Database& db, const ContestRules& contest, const QList<int>& lists,
                       const RecountProgress& progress = {});

// `PosarMs`: every valid QSO of the lists gets its first multiplier key
// under the contest's rules; duplicate and annulled QSOs get none, and the
// second and third keys are emptied. With hand-entered multipliers (type 3)
// every list's multiplier total and final score start again from 0. All in
// one transaction.
void PosarMs(const Database& db, const ContestRules& contest, const QList<int>& lists,
             const RecountProgress& progress = {});

}  // namespace kx
