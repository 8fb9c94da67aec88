#pragma once

#include "results/Statistics.h"
#include "schema/Database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <QVariant>

#include <optional>

namespace kx::dossier {

// One QSO as the dossier names it: the best DX and the ten longest QSOs.
struct DxQso {
    QString indicatiu, locator;
    QVariant qrb;  // whole km, null when unknown
    QDate data;
    QTime hora;
};

// A square, country or call district with its QSO count.
struct Entry {
    QString key;
    qint64 quants = 0;
};

// One row of a list's QSO log.
struct LogRow {
    QDate data;
    QTime hora;
    QString indicatiu, rstEnviat, controlEnviat, rstRebut, controlRebut, locator;
    bool nul = false, repetit = false;
    qint64 punts = 0;
};

// A place of the contest's parts.
struct Location {
    QString locator, nom;
    qint64 altitud = 0;  // 0 when not above 0
    bool operator==(const Location&) const = default;
};

// What the printed, mailed and web dossiers show of one list, computed once.
// A valid QSO is neither duplicate nor annulled (a flag without a value does
// not count as false).
struct ListDossier {
    int idLlista = 0;
    QString titol;
    // The totals scoring stores in the list row, as stored.
    qint64 qsos = 0, repetits = 0, nuls = 0, sumaPunts = 0, multiplicadors = 0, puntuacioFinal = 0;

    qint64 qsoRecords = 0;              // every QSO of the list
    std::optional<DxQso> longest;       // the longest QSO whatever its flags
    std::optional<DxQso> bestDx;        // the longest valid QSO
    int validSquares = 0;               // distinct squares of the valid QSOs
    int validCountries = 0;             // distinct countries of the valid QSOs
    std::optional<double> meanDistance; // over the valid QSOs

    QList<DxQso> top10;                 // the ten longest valid QSOs
    QList<Entry> squares;               // not annulled, "" for QSOs without a square
    QList<Entry> countries;             // not annulled, with a country code
    QList<Entry> districts;             // "EA1".."EA9" with at least one QSO
    QList<DistanceBand> bands;          // every QSO, ascending bands
    QList<LogRow> log;                  // in log order
    QList<Location> places;             // of the list's own parts, as the contest's
};

// What the contest gives every list's dossier.
struct ContestDossier {
    int numContest = 0;
    QString denominacio;
    int tipusDeControls = 0;
    // The places of the contest's parts (every list), in stored order; a
    // place repeated by the next part is given once.
    QList<Location> locations;
};

ContestDossier contestDossier(const Database& db, int numContest);
ListDossier listDossier(const Database& db, int idLlista, int tipusDeControls);

// The active lists of a contest in stored order: id and title.
QList<QPair<int, QString>> activeLists(const Database& db, int numContest);

}  // namespace kx::dossier
