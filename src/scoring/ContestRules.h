#pragma once

#include "schema/Database.h"

#include <QList>
#include <QSqlRecord>
#include <QString>

#include <optional>

namespace kx {

// The scoring rules of one contest, as its row of [Dades generals] holds
// them. A rule field without a value reads as 0; the two point rates keep
// their Null, which makes the points Null.
struct ContestRules {
    int numContest = 0;
    int codiPredefinit = 0;
    QString categoria;
    QString matricula;
    int tipusDeControls = 0;               // 1 serial, 2 fixed exchange, 3 none
    bool repetirQsos = false;
    int metodePuntuacio = 0;               // 1 per km, 2 per QSO, 3 by hand
    std::optional<double> puntsKm;
    std::optional<double> puntsQso;
    int tipusPuntuacioTotal = 0;
    int tipusMultiplicadors = 0;           // 1 square, 2 exchange, 3 by hand, 4 none
    int repetirMultiplicadors = 0;         // 1 again in each part, 2 once
    int repetirMultiplicadorsPerMode = 0;  // 1 again in each part, 2 once

    // Throws DbError when the contest does not exist.
    static ContestRules load(const Database& db, int numContest);

    // Lists of mode "FM" in contests 6 and 39 score their first and second
    // part separately.
    bool isTwoPartList(const QString& listMode) const;
    // Contest 10 keeps a regional score beside the main one on every list.
    bool hasRegionalScore() const { return codiPredefinit == 10; }
};

// One row of [Llistes]: what scoring reads of a list, and its stored totals.
struct ListRecord {
    int idLlista = 0;
    int numContest = 0;
    QString mode;
    double factorMultiplicador = 1.0;  // the list's points factor; Null reads as 1
    std::optional<qint64> qsos, repetits, nuls, sumaPunts, multiplicadors, puntuacioFinal;
    std::optional<qint64> qsos2, sumaPunts2, multiplicadors2, puntuacioFinal2;

    // Throws DbError when the list does not exist.
    static ListRecord load(const Database& db, int idLlista);
};

// A part of a list: its interval and the station's own locator in it.
struct PartRow {
    int numLlista = 0;
    int numPeriode = 0;
    QString qthLocator;
};

// A mode of a contest (`Modes per concurs`).
struct ModeRow {
    QString mode;
    QString lletra;
    std::optional<double> factorMultiplicador;
    int qsosPerMultiplicador = 0;  // QSOs of the mode that earn a multiplier; 0 none
};

// A special station of a contest (`Estacions especials`).
struct SpecialStation {
    QString indicatiu;
    bool esMultiplicador = false;
    std::optional<double> punts;
    std::optional<double> factorMultiplicador;
};

// The rule rows a QSO's points are read from, each looked up the way the log
// window seeks them.
namespace rules {

// The contest's whole row of `Dades generals`. Throws DbError when the
// contest does not exist.
QSqlRecord contestRow(const Database& db, int numContest);
// Part `numPeriode` of the list. When the list has no row of that number
// (rows of old databases carry no list) the contest's first one is taken.
std::optional<PartRow> part(const Database& db, int numContest, int idLlista, int numPeriode);
// The contest's mode whose one-letter code is `lletra` (any case).
std::optional<ModeRow> modeByLetter(const Database& db, int numContest, const QString& lletra);
// Every mode of the contest, in the order of their letters.
QList<ModeRow> modes(const Database& db, int numContest);
// The special station with the cleaned callsign `indicatiuNet`.
std::optional<SpecialStation> specialStation(const Database& db, int numContest, const QString& indicatiuNet);

}  // namespace rules

}  // namespace kx
