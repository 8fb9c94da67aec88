/*
 * Scores one QSO and puts the result where it is stored. PuntsQSO does the arithmetic on values
 * passed in, while QsoScorer fetches the matching rule rows from the database first and hands them
 * over. The unrounded result then goes through pointFields, which rounds it and picks the column
 * for each score, and PointFields writes it to a record, a recordset or the table. A Null rule
 * value travels as an empty optional and ends as a Null in the field for the full points.
 */
#include "scoring/Points.h"

#include "schema/Recordset.h"
#include "shell/Callsigns.h"
#include "shell/Locators.h"
#include "shell/ProgramState.h"

#include <cmath>

namespace kx {

namespace {

// A Null in a product makes the product Null.
std::optional<double> times(std::optional<double> a, std::optional<double> b)
{
    if (!a || !b)
        return std::nullopt;
    return *a * *b;
}

std::optional<QString> textOrNull(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

// A missing column gives an invalid QVariant, whose isNull() is true, so callers treat it like a
// stored Null.
QVariant field(const QSqlRecord& row, const char* name)
{
    return row.contains(QLatin1String(name)) ? row.value(QLatin1String(name)) : QVariant();
}

int roundHalfEven(double v)
{
    // nearbyint follows the current rounding mode; the default one sends 2.5 to 2 and 3.5 to 4.
    return static_cast<int>(std::nearbyint(v));
}

const QString kStorePoints = QStringLiteral("UPDATE [QSO] SET [PUNTS] = ? WHERE [ID] = ?");
const QString kStoreBoth = QStringLiteral("UPDATE [QSO] SET [PUNTS] = ?, [PUNTS2] = ? WHERE [ID] = ?");

}  // namespace

QsoValues QsoValues::fromRecord(const QSqlRecord& row)
{
    QsoValues q;
    q.id = field(row, "ID").toLongLong();
    q.idLlista = field(row, "ID LLISTA").toInt();
    q.periode = field(row, "PERIODE").toInt();
    // A Null flag converts to 0, so it reads as not set.
    q.repetit = field(row, "REPETIT").toInt() != 0;
    q.nul = field(row, "NUL").toInt() != 0;
    q.qthLocator = field(row, "QTH LOCATOR").toString();
    q.controlEnviat = textOrNull(field(row, "CONTROL ENVIAT"));
    q.controlRebut = textOrNull(field(row, "CONTROL REBUT"));
    const QVariant punts = field(row, "PUNTS");
    if (!punts.isNull())
        q.punts = punts.toDouble();
    q.mode = field(row, "MODE").toString();
    q.indicatiuNet = field(row, "INDICATIU NET").toString();
    return q;
}

QsoPoints PuntsQSO(const ContestRules& contest, const QsoValues& qso, const std::optional<PartRow>& part,
                   const std::optional<ModeRow>& mode, const std::optional<SpecialStation>& special,
                   const RegionalFlags& regional, double factorLlista)
{
    // These exits score a real zero, not Null, and set the second score to 0 whatever the contest.
    if (qso.repetit || qso.nul || !part)
        return {0.0, 0};

    std::optional<double> p = 0.0;  // a method other than 1, 2 or 3 scores nothing
    switch (contest.metodePuntuacio) {
    case 1:
        p = times(contest.puntsKm, workedDistance(part->qthLocator, qso.qthLocator));
        break;
    case 2:
        // Contest 16 gives 1 point when both exchanges are present and equal, else 2. Two empty
        // exchanges are equal and give 1; a Null on either side gives 2.
        if (contest.codiPredefinit == 16)
            p = (qso.controlEnviat && qso.controlRebut && *qso.controlEnviat == *qso.controlRebut) ? 1.0 : 2.0;
        else
            p = contest.puntsQso;
        break;
    case 3:
        p = qso.punts;
        break;
    default:
        break;
    }

    // Without a mode row the points stay as they are, but a row whose factor is Null makes them
    // Null.
    if (mode)
        p = times(p, mode->factorMultiplicador);

    if (special) {
        // Contest 6 gives a station's factor to FM QSOs only; its fixed points
        // replace everything computed so far, the mode factor included.
        const std::optional<double> factor = (contest.codiPredefinit == 6 && qso.mode != QLatin1String("FM"))
                                                 ? std::optional<double>(1.0)
                                                 : special->factorMultiplicador;
        if (special->punts && *special->punts > 0)
            p = special->punts;
        // The test looks at the station's own factor, the product uses the one chosen above. With
        // 10 fixed points and a factor of 2, contest 6 gives 20 in FM and 10 in other modes.
        if (special->factorMultiplicador && *special->factorMultiplicador > 0)
            p = times(p, factor);
    }

    QsoPoints result;
    if (contest.codiPredefinit == 10) {
        // The regional score is taken before the list factor.
        const bool counts = regional.estacioCatalana || (qso.controlRebut && regional.receivedIsCata);
        // Null points count as 0 here. With points of 2.5 and a list factor of 2, a QSO that
        // counts gets a second score of 2 and full points of 5.
        result.punts2 = (counts && p) ? roundHalfEven(*p) : 0;
    }
    result.points = times(p, factorLlista);
    return result;
}

qint64 storedPoints(double points)
{
    return static_cast<qint64>(std::nearbyint(points));
}

PointFields pointFields(const ContestRules& contest, const QsoPoints& points)
{
    const QVariant full = points.points ? QVariant(storedPoints(*points.points)) : QVariant();
    // The two scores change places: a second score of 2 with full points of 5 is stored as PUNTS 2
    // and PUNTS2 5.
    if (contest.hasRegionalScore())
        return {QVariant(points.punts2.value_or(0)), full};
    return {full, std::nullopt};
}

void PointFields::applyTo(QSqlRecord& row) const
{
    row.setValue(QStringLiteral("PUNTS"), punts);
    if (punts2)
        row.setValue(QStringLiteral("PUNTS2"), *punts2);
}

void PointFields::applyTo(Recordset& rs) const
{
    rs.setValue(QStringLiteral("PUNTS"), punts);
    if (punts2)
        rs.setValue(QStringLiteral("PUNTS2"), *punts2);
}

void PointFields::store(const Database& db, qint64 id) const
{
    // Values bind by position, so their order must follow the statement's, with the id last.
    if (punts2)
        db.exec(kStoreBoth, {punts, *punts2, id});
    else
        db.exec(kStorePoints, {punts, id});
}

QsoScorer::QsoScorer(Database db, ContestRules contest, bool estacioCatalana)
    : db_(std::move(db)), contest_(std::move(contest)), estacioCatalana_(estacioCatalana)
{
}

QsoPoints QsoScorer::score(const QsoValues& qso, double factorLlista) const
{
    std::optional<PartRow> part;
    std::optional<ModeRow> mode;
    std::optional<SpecialStation> special;
    RegionalFlags regional{estacioCatalana_, false};
    // The same conditions as PuntsQSO's zero exit: rows it would ignore are not queried.
    if (!qso.repetit && !qso.nul) {
        part = rules::part(db_, contest_.numContest, qso.idLlista, qso.periode);
        if (part) {
            mode = rules::modeByLetter(db_, contest_.numContest, qso.mode.left(1));
            special = rules::specialStation(db_, contest_.numContest, qso.indicatiuNet);
            // The received exchange matters only when the own station is outside the set, since
            // either one is enough to count.
            if (contest_.hasRegionalScore() && !estacioCatalana_ && qso.controlRebut)
                regional.receivedIsCata = EsMultiCata(*qso.controlRebut);
        }
    }
    const QsoPoints points = PuntsQSO(contest_, qso, part, mode, special, regional, factorLlista);
    // When absent, the program-wide value keeps what an earlier QSO left there.
    if (points.punts2)
        state().Punts2QSO = *points.punts2;
    return points;
}

PointFields QsoScorer::fields(const QsoValues& qso, double factorLlista) const
{
    return pointFields(contest_, score(qso, factorLlista));
}

PointFields QsoScorer::scoreAndStore(const QsoValues& qso, double factorLlista) const
{
    const PointFields f = fields(qso, factorLlista);
    f.store(db_, qso.id);
    return f;
}

}  // namespace kx
