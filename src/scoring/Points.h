#pragma once

#include "scoring/ContestRules.h"

#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <optional>

namespace kx {

class Recordset;

// What the points of a QSO are computed from: its row as it stands, the
// values being edited included.
struct QsoValues {
    qint64 id = 0;
    int idLlista = 0;
    int periode = 0;
    bool repetit = false;
    bool nul = false;
    QString qthLocator;
    std::optional<QString> controlEnviat;  // Null differs from "" for contest 16
    std::optional<QString> controlRebut;
    std::optional<double> punts;           // points entered by hand (method 3)
    QString mode;
    QString indicatiuNet;                  // Null: no special station can match

    // From a row of [QSO] or [LLIBRE]; absent fields read as Null.
    static QsoValues fromRecord(const QSqlRecord& row);
};

// What decides the regional score of contest 10 beside the QSO itself.
struct RegionalFlags {
    bool estacioCatalana = false;  // the own exchange is in the Catalan set
    bool receivedIsCata = false;   // the QSO's received exchange is (EsMultiCata)
};

// The points of one QSO. `points` is not rounded (distances and factors
// multiply in floating point) and is Null when a rule value it needs is.
// `punts2` is the second score (`Punts2QSO`): set for contest 10 and on the
// zero exits, absent where the rules leave it as it was.
struct QsoPoints {
    std::optional<double> points;
    std::optional<int> punts2;
    bool operator==(const QsoPoints&) const = default;
};

// `PuntsQSO`: the points of a QSO from the contest's rules, the QSO's part
// (absent: the QSO lies outside every part), the mode row of its mode's
// letter, the special station it was made with, and the list's points
// factor. No database, no program-wide state.
QsoPoints PuntsQSO(const ContestRules& contest, const QsoValues& qso, const std::optional<PartRow>& part,
                   const std::optional<ModeRow>& mode, const std::optional<SpecialStation>& special,
                   const RegionalFlags& regional, double factorLlista);

// Where a QSO's points are stored. Contest 10 keeps the regional score in
// PUNTS and the full points in PUNTS2; every other contest keeps the points
// in PUNTS and leaves PUNTS2 alone. Stored points are whole numbers, rounded
// as the database engine rounded them (a half to the even neighbour).
struct PointFields {
    QVariant punts;                   // a whole number, or Null
    std::optional<QVariant> punts2;   // absent: PUNTS2 is not written

    void applyTo(QSqlRecord& row) const;
    void applyTo(Recordset& rs) const;  // a recordset in edit or add mode
    // Writes the fields of QSO `id` at once.
    void store(const Database& db, qint64 id) const;
    bool operator==(const PointFields&) const = default;
};

// The one place that decides which field gets which value, for every writer
// (cell edits, mode key, duplicates, annul and restore, recount).
PointFields pointFields(const ContestRules& contest, const QsoPoints& points);

// The whole number a point value is stored as: the nearest, a half to the
// even neighbour.
qint64 storedPoints(double points);

// Scores the QSOs of one contest from its database: finds the QSO's part in
// its own list, its mode, its special station and, for contest 10, whether
// its received exchange is regional (Extres.mdb of the program folder).
class QsoScorer {
public:
    QsoScorer(Database db, ContestRules contest, bool estacioCatalana);

    const ContestRules& contest() const { return contest_; }

    // Also leaves the second score in state().Punts2QSO when it is set.
    QsoPoints score(const QsoValues& qso, double factorLlista) const;
    PointFields fields(const QsoValues& qso, double factorLlista) const;
    // Scores QSO `qso.id` and writes its points; returns what was written.
    PointFields scoreAndStore(const QsoValues& qso, double factorLlista) const;

private:
    Database db_;
    ContestRules contest_;
    bool estacioCatalana_;
};

}  // namespace kx
