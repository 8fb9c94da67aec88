#pragma once

#include "schema/Database.h"
#include "shell/ProgramState.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace kx {

// One line of a statistics list: its key (a square, an entity code, a
// district, "<??>" for QSOs without one), its QSO count and the line as
// shown, built from fixed-width fields for a fixed-pitch font.
struct StatLine {
    QString key;
    qint64 quants = 0;
    QString text;
};

// A list of lines and how many of them name a real square or entity.
struct StatList {
    QList<StatLine> lines;
    int total = 0;
};

// A 100-km distance band: its number (distance / 100, null for QSOs
// without a distance), its label ("300 - 400 Kms.") and its QSO count.
struct DistanceBand {
    QVariant pK;
    QString mensa;
    qint64 quants = 0;
};

// The farthest valid QSO: its callsign as logged, the worked locator and
// the distance in km.
struct BestDxQso {
    QString indicatiu;
    QString locator;
    double qrb = 0;
};

// How a square or entity list is ordered: as grouped (by key, ascending),
// or by key or by count in the direction asked.
enum class StatOrder { Grouped, ByKey, ByCount };

// The statistics of a selection of QSOs: a condition over [LLIBRE CONSULTA]
// (read as [QSO]) with its values bound, such as one list's or a search's.
// Annulled QSOs are left out of every figure except the QSO count and the
// distance bands; duplicates always count. Plain rules over the logging
// database, usable per list without a window.
class Statistics {
public:
    Statistics(Database contest, QsoFilter filter);

    // Every QSO of the selection, annulled and duplicate ones included.
    qint64 qsoCount() const;
    // The mean distance of the valid QSOs; none when no valid QSO has one.
    std::optional<double> meanDistance() const;
    // "#,##0" kilometres, or "" when there is no mean.
    QString meanDistanceText() const;
    // The farthest valid QSO: "EA3XYZ en JN11AB, 1,234 Kms.", or "" when
    // there is none or its distance is 0 or unknown. The first of equal
    // distances (in log order) wins.
    QString bestDx() const;
    // The same QSO as its three fields; none where bestDx() gives "".
    std::optional<BestDxQso> bestDxQso() const;

    // Worked squares: "JN11" + two blanks + the count right-aligned in 6.
    StatList squares(StatOrder order = StatOrder::Grouped, bool descending = false) const;
    // DXCC entities: the code left-aligned in 5, two blanks, the count
    // right-aligned in 5.
    StatList entities(StatOrder order = StatOrder::Grouped, bool descending = false) const;
    // QSOs per 100-km band, ascending; annulled QSOs count here.
    QList<DistanceBand> distanceBands() const;
    // The valid Spanish QSOs (entities EA, EA6, EA8, EA9) per call district:
    // nine lines "EA1" to "EA9" left-aligned in 8 with the count
    // right-aligned in 4 (no number for a district without QSOs). Empty
    // when the selection holds no such QSO.
    QList<StatLine> districts() const;

    // The selection narrowed to one line's QSOs (annulled included), for
    // the drill-down grids; "<??>" selects the QSOs without one.
    QsoFilter squareQsos(const QString& key) const;
    QsoFilter entityQsos(const QString& code) const;
    // The QSOs of a selection as a statement over [LLIBRE CONSULTA], in log
    // order; bind `filter.params`.
    static QString qsosSql(const QsoFilter& filter);
    // `filter` without its annulled QSOs, for figures that leave them out
    // everywhere (the distance bands included).
    static QsoFilter withoutAnnulled(const QsoFilter& filter);

    // The district (1 to 9) of a callsign as logged, 0 for none: the lowest
    // digit d for which one of EA, EB, EE, ED, EH, EG, AM, AN followed by d
    // appears anywhere in it (case-sensitive).
    static int district(const QString& indicatiu);

    // The line key meaning "no square" or "no entity".
    static const QString NoKey;  // "<??>"

private:
    StatList grouped(const QString& column, StatOrder order, bool descending, QStringView countMask,
                     QStringView keyMask) const;
    QString sql(const QString& columns, const QString& tail = {}) const;
    QsoFilter withKey(const QString& column, const QString& key) const;

    Database db_;
    QsoFilter filter_;
};

}  // namespace kx
