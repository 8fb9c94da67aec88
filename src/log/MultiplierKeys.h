#pragma once

#include "scoring/ContestRules.h"

#include <QString>

#include <optional>

namespace kx {

// How a QSO's multiplier keys are formed while it is entered or corrected
// in the log window. Each rule gives the keys it sets; a key it leaves
// alone is absent. Pure: values in, keys out.
namespace mkeys {

// The country ids the country routine gives Spanish stations.
bool isSpanishCountry(const QString& dxcc);

// The three keys of a QSO; absent means "leave it as it is".
struct Keys {
    std::optional<QString> k1, k2, k3;
    bool operator==(const Keys&) const = default;
};

// K1: a QSO annulled by the six-hour rule gives no multiplier.
Keys sixHourAnnulment();
// K2: a QSO brought back inside the six hours gets its first key again,
// from its square or its exchange; the other two stay.
Keys revalidation(const ContestRules& contest, const QString& grid, const QString& controlRebut, int periode);
// K3: a foreign station in the contests that count countries: its country
// and part. Nothing for a Spanish station, for another contest, and for a
// callsign whose country is unknown.
Keys country(const ContestRules& contest, const QString& dxcc, int periode);
// K4: the received exchange in contests whose multipliers are exchanges.
// `currentKey` is the QSO's key before the edit (a foreign station of
// contest 22 keeps its country key when it passes no exchange).
Keys exchange(const ContestRules& contest, const QString& controlRebut, const QString& dxcc, int periode,
              const QString& currentKey);
// K5: a three-character exchange in contests 105 and 106, category "EA".
Keys threeCharExchange(const ContestRules& contest, const QString& controlRebut, int periode);
// K6: the square in contests whose multipliers are squares.
Keys square(const ContestRules& contest, const QString& grid, int periode);
// K7: the full locator as second key in contest 16 (squares not counted).
Keys fullLocator(const ContestRules& contest, const QString& locator, int periode);

// A key counted again in each part carries the part: "*" and its number.
QString withPart(const ContestRules& contest, const QString& key, int periode);

}  // namespace mkeys

}  // namespace kx
