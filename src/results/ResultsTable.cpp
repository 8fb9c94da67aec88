/*
 * Reads a contest and its lists from the database and turns their stored totals into rows for
 * display, with a totals row beneath. The contest's predefined code picks the routine that lays
 * out the table, and its total-score type decides how the totals row is worked out and which of
 * its cells are seen. Scores are taken as stored here, not computed from QSOs; null totals stay
 * distinct from 0 until a row is made.
 */
#include "results/ResultsTable.h"

#include "results/BandGroupResults.h"
#include "results/CountyResults.h"
#include "results/TwoPartResults.h"
#include "shell/Formats.h"

#include <QSqlRecord>

#include <cmath>

namespace kx {

namespace {

const QString kContest = QStringLiteral(
    "SELECT [DENOMINACIO], [CODI PREDEFINIT], [TIPUS PUNTUACIO TOTAL] FROM [Dades generals] "
    "WHERE [NUM CONTEST] = ?");
// Shared by both list queries so that each returns all the fields fromRecord asks for. It must be
// defined before them, as constants in a file are initialised in order, and its trailing space
// separates the WHERE.
const QString kListColumns = QStringLiteral(
    "SELECT [ID LLISTA], [INDICATIU], [BANDA], [MODE], [TITOL DE LA LLISTA], [FactorMultiplicador], "
    "[QSOS], [SUMAPUNTS], [MULTIPLICADORS], [PUNTUACIO FINAL], "
    "[QSOS2], [SUMAPUNTS2], [MULTIPLICADORS2], [PUNTUACIO FINAL2] FROM [Llistes] ");
const QString kActive = kListColumns + QStringLiteral("WHERE [NUM CONTEST] = ? AND [ACTIVA] <> 0 ORDER BY [ID LLISTA]");
const QString kOne = kListColumns + QStringLiteral("WHERE [ID LLISTA] = ?");

// Keeps null as an empty optional, so that a total never written can be told from a real 0.
std::optional<qint64> optionalInt(const QSqlRecord& r, const char* field)
{
    const QVariant v = r.value(QString::fromLatin1(field));
    if (v.isNull())
        return std::nullopt;
    // Totals are whole numbers; an old database may hold them as reals.
    return qint64(std::llround(v.toDouble()));
}

HubList fromRecord(const QSqlRecord& r)
{
    HubList l;
    l.idLlista = r.value(QStringLiteral("ID LLISTA")).toInt();
    l.indicatiu = r.value(QStringLiteral("INDICATIU")).toString();
    l.banda = optionalInt(r, "BANDA");
    l.mode = r.value(QStringLiteral("MODE")).toString();
    l.titol = r.value(QStringLiteral("TITOL DE LA LLISTA")).toString();
    const QVariant factor = r.value(QStringLiteral("FactorMultiplicador"));
    l.factorMultiplicador = factor.isNull() ? 1.0 : factor.toDouble();
    l.qsos = optionalInt(r, "QSOS");
    l.sumaPunts = optionalInt(r, "SUMAPUNTS");
    l.multiplicadors = optionalInt(r, "MULTIPLICADORS");
    l.puntuacioFinal = optionalInt(r, "PUNTUACIO FINAL");
    l.qsos2 = optionalInt(r, "QSOS2");
    l.sumaPunts2 = optionalInt(r, "SUMAPUNTS2");
    l.multiplicadors2 = optionalInt(r, "MULTIPLICADORS2");
    l.puntuacioFinal2 = optionalInt(r, "PUNTUACIO FINAL2");
    return l;
}

QString whole(qint64 v)
{
    return formatNumber(double(v), u"#,##0");
}

}  // namespace

// Throws DbError when the contest does not exist, so a returned value always stands for a real
// row. Fields are read by position and must follow the column order in kContest. A null score type
// reads as 0, which PosarPunts handles in its default branch.
HubContest HubContest::load(const Database& db, int numContest)
{
    const QList<QSqlRecord> rows = db.select(kContest, {numContest});
    if (rows.isEmpty())
        throw DbError(QStringLiteral("No existe el concurso %1.").arg(numContest));
    HubContest c;
    c.numContest = numContest;
    c.denominacio = rows.first().value(0).toString();
    c.codiPredefinit = rows.first().value(1).toInt();
    c.tipusPuntuacioTotal = rows.first().value(2).toInt();
    return c;
}

QList<HubList> activeLists(const Database& db, int numContest)
{
    QList<HubList> out;
    for (const QSqlRecord& r : db.select(kActive, {numContest}))
        out.append(fromRecord(r));
    return out;
}

// Fetches fresh totals by list id, keeping the caller's order. A list deleted meanwhile is left
// out, so the result can be shorter than the input and positions need not match. ACTIVA is not
// tested: a list deactivated since the first reading still comes back.
QList<HubList> readAgain(const Database& db, const QList<HubList>& lists)
{
    QList<HubList> out;
    for (const HubList& l : lists) {
        const QList<QSqlRecord> rows = db.select(kOne, {l.idLlista});
        if (!rows.isEmpty())
            out.append(fromRecord(rows.first()));
    }
    return out;
}

ResultsDisplay displayFor(int codiPredefinit)
{
    switch (codiPredefinit) {
    case 10:
        return ResultsDisplay::Counties;
    case 6:
    case 39:
        return ResultsDisplay::TwoPart;
    case 91:
    case 92:
    case 93:
    case 94:
    case 95:
    case 96:
        return ResultsDisplay::BandGroups;
    default:
        return ResultsDisplay::Generic;
    }
}

// The multipliers cell starts hidden, and PosarPunts shows it for score type 2.
ResultRow zeroTotals()
{
    ResultRow t;
    t.title = {QStringLiteral("TOTAL")};
    t.qsos = {QStringLiteral("0")};
    t.points = {QStringLiteral("0")};
    t.multipliers = {QStringLiteral("0"), false};
    t.finalScore = {QStringLiteral("0")};
    return t;
}

// Points and final score go through the "#,##0" format, while QSOs and multipliers are plain
// digits. Missing values show as 0.
ResultRow storedTotalsRow(const QString& title, const std::optional<qint64>& qsos, const std::optional<qint64>& points,
                          const std::optional<qint64>& multipliers, const std::optional<qint64>& finalScore)
{
    ResultRow row;
    row.title = {title};
    row.qsos = {QString::number(qsos.value_or(0))};
    row.points = {whole(points.value_or(0))};
    row.multipliers = {QString::number(multipliers.value_or(0))};
    row.finalScore = {whole(finalScore.value_or(0))};
    return row;
}

// Language 0 gets the Spanish text; for any other the caller's own wording is returned, so it can
// differ between callers.
QString eachListScoresAlone(int idioma, const QString& catalan)
{
    return idioma == 0 ? QStringLiteral("Cada lista puntúa por separado") : catalan;
}

ResultsTable PosarPunts(const QList<HubList>& lists, int tipusPuntuacioTotal)
{
    ResultsTable t;
    t.totals = zeroTotals();
    // With no lists the zero row is returned before the score type is looked at, so its hiding
    // rules do not apply.
    if (lists.isEmpty())
        return t;
    qint64 qsos = 0, points = 0, multipliers = 0, finals = 0;
    for (const HubList& l : lists) {
        // A total the scoring never wrote shows, and adds, as 0.
        const qint64 q = l.qsos.value_or(0), p = l.sumaPunts.value_or(0), m = l.multiplicadors.value_or(0),
                     f = l.puntuacioFinal.value_or(0);
        t.rows.append(storedTotalsRow(l.titol, q, p, m, f));
        qsos += q;
        points += p;
        multipliers += m;
        finals += f;
    }
    t.totals.qsos.text = QString::number(qsos);
    t.totals.points.text = whole(points);
    t.totals.multipliers.text = QString::number(multipliers);
    t.totals.finalScore.text = whole(finals);
    // The type changes the totals row alone, never the list rows. Type 1 hides all of it, and type
    // 3 hides points and multipliers but keeps the sum of the final scores.
    switch (tipusPuntuacioTotal) {
    case 1:
        for (ResultCell* c : {&t.totals.title, &t.totals.qsos, &t.totals.points, &t.totals.multipliers,
                              &t.totals.finalScore})
            c->visible = false;
        break;
    case 2:
        // Replaces the sum of the lists' scores with total points times total multipliers. Lists
        // of 100 points by 5 and 200 by 10 score 500 and 2000: other types add them to 2500, this
        // one gives 300 × 15 = 4500.
        t.totals.finalScore.text = whole(points * multipliers);
        t.totals.points.visible = true;
        t.totals.multipliers.visible = true;
        break;
    case 3:
        t.totals.points.visible = false;
        t.totals.multipliers.visible = false;
        break;
    default:
        break;
    }
    return t;
}

ResultsTable contestResults(const HubContest& contest, const QList<HubList>& lists, int idioma)
{
    switch (displayFor(contest.codiPredefinit)) {
    case ResultsDisplay::Counties:
        return PosarComarques(lists, idioma);
    case ResultsDisplay::TwoPart:
        // Codes 6 and 39 share one display but are laid out by different routines, so a code added
        // to TwoPart in displayFor would land in PosarSSadurni unless it is told apart here.
        return contest.codiPredefinit == 39 ? PosarSSadurniNou(lists, contest.tipusPuntuacioTotal, idioma)
                                            : PosarSSadurni(lists, contest.tipusPuntuacioTotal, idioma);
    case ResultsDisplay::BandGroups:
        return PosarPuntsMAF2018(lists, contest.tipusPuntuacioTotal);
    case ResultsDisplay::Generic:
        break;
    }
    // Reached by the generic display, which also takes in codes that displayFor does not know.
    return PosarPunts(lists, contest.tipusPuntuacioTotal);
}

}  // namespace kx
