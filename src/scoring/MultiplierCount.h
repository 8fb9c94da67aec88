#pragma once

#include "scoring/ContestRules.h"

#include <optional>

namespace kx {

// The multipliers of one list while it is logged: distinct keys of the
// valid QSOs, special stations that count as multipliers, modes worked often
// enough, or the numbers entered by hand. Keys, modes and numbers come from
// the list's kept figures (read once, at the first count, unless given);
// special stations are sought at each call.
class MultiplierCount {
public:
    MultiplierCount(Database db, ContestRules contest, ListRecord list, bool estacioCatalana,
                    std::optional<Database::ListFigureSet> figures = std::nullopt);

    // The figures whose values the counts of a contest read (the modes
    // worked, for a contest that counts them by threshold).
    static QStringList valuesNeeded(const ContestRules& contest);

    // `Multiplicadors`: the count of the list. A two-part list (contests 6
    // and 39, mode "FM") gives its first part's; the second part's is
    // MultiplicadorsSSadurni(2).
    int Multiplicadors() const;
    // `MultiplicadorsSSadurni`: the count of one part of the list.
    int MultiplicadorsSSadurni(int part) const;

    // The pieces the counts are made of, also used by the regional count.
    // Distinct non-empty values of a multiplier key (any case) among valid QSOs.
    enum class Key { First, Second, Third };  // ID MULTIPLICADOR, ... 2, ... 3
    int distinctKeys(Key key) const;
    // Special stations worked validly that count as multipliers: once for
    // the list, or once for each part they were worked in.
    int specialStations(bool perPart, std::optional<int> onlyPart = std::nullopt) const;
    // Modes (or parts and modes) with QSOs that score.
    int modesWorked(bool perPart) const;

private:
    int manualSum(std::optional<int> part) const;
    int modeThresholds(bool perPart) const;
    bool specialStationsCount() const;
    const Database::ListFigureSet& figures() const;

    Database db_;
    ContestRules contest_;
    ListRecord list_;
    bool estacioCatalana_;
    mutable std::optional<Database::ListFigureSet> figures_;
};

}  // namespace kx
