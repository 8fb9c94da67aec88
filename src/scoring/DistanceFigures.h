#pragma once

#include "schema/Database.h"

#include <QString>

#include <optional>

namespace kx {

// The longest QSO of a list.
struct BestDx {
    QString indicatiu;   // "<??>" when the QSO has no callsign at all
    QString qthLocator;
    qint64 qrb = 0;      // km
    bool operator==(const BestDx&) const = default;
};

// The statistics panel of a list, over its valid QSOs only (neither
// annulled nor duplicate), whatever part they were logged in. The average
// and the counts come from the list's kept figures, read once per object,
// as is the best DX.
class DistanceFigures {
public:
    DistanceFigures(Database db, int idLlista);
    // The same over the list's figures read already.
    DistanceFigures(Database db, int idLlista, Database::ListFigureSet figures);

    // `MillorDX`: absent when no valid QSO has a distance.
    std::optional<BestDx> MillorDX() const;
    // `MitjaQSO`: the average distance in km of the valid QSOs that have
    // one; 0 when none has.
    double MitjaQSO() const;
    // The same average, absent when no valid QSO has a distance: the one
    // figure of the log's panel and the printed dossier's summary.
    std::optional<double> meanDistance() const;
    // `QuinsQTHs`: distinct locator squares.
    int QuinsQTHs() const;
    // `QuinsDXCC`: distinct countries.
    int QuinsDXCC() const;
    // Distinct received exchanges.
    int distinctExchanges() const;

private:
    const Database::ListFigureSet& figures() const;

    Database db_;
    int idLlista_;
    mutable std::optional<Database::ListFigureSet> figures_;
    mutable std::optional<std::optional<BestDx>> best_;
};

}  // namespace kx
