/*
 * Reads a contest and its lists from the database into plain structs for the dossiers. A caller
 * can take the control type from contestDossier and the list ids from activeLists, then pass both
 * to listDossier. That function joins three sources: the totals stored in the list row, statistics
 * counted over a filter, and direct queries on [QSO]. The functions here keep no state between
 * calls, so a later call queries the database again.
 */
#include "dossier/DossierData.h"

#include "results/Selection.h"
#include "scoring/DistanceFigures.h"
#include "schema/Recordset.h"

#include <QSqlRecord>

namespace kx::dossier {

namespace {

// The top-ten query in listDossier spells out this same condition, so the two must change together
// or the valid counts and the best DX would cover different QSOs.
const QString kValid = QStringLiteral("[QSO].[REPETIT] = 0 AND [QSO].[NUL] = 0");
// Longest first; a QSO without a distance after every measured one, equal
// distances in entry order.
const QString kByDistance = QStringLiteral(" ORDER BY [QRB] IS NULL, [QRB] DESC, [ID]");

// Reads the row the recordset stands on, so the caller must position it and rule out the end
// first. The distance stays a QVariant to keep an unknown one apart from 0 km.
DxQso dxQso(const Recordset& r)
{
    DxQso q;
    q.indicatiu = r.text(QStringLiteral("INDICATIU"));
    q.locator = r.text(QStringLiteral("QTH LOCATOR"));
    q.qrb = r.value(QStringLiteral("QRB"));
    q.data = r.date(QStringLiteral("DATA"));
    q.hora = r.time(QStringLiteral("HORA"));
    return q;
}

// Keeps the order of the statistics lines. The line for QSOs without a key becomes an entry with
// an empty key when keepNone is true, and is dropped otherwise.
QList<Entry> entries(const StatList& list, bool keepNone)
{
    QList<Entry> out;
    for (const StatLine& line : list.lines) {
        const bool none = line.key == Statistics::NoKey;
        if (none && !keepNone)
            continue;
        out.append({none ? QString() : line.key, line.quants});
    }
    return out;
}

// The key is bound to the single placeholder in sql, either a contest number or a list id.
QList<Location> locations(const Database& db, const QString& sql, int key)
{
    QList<Location> out;
    Recordset parts = db.query(sql, {key});
    for (parts.moveFirst(); !parts.eof(); parts.moveNext()) {
        Location l{parts.text(QStringLiteral("QTH LOCATOR")), parts.text(QStringLiteral("NOM QTH")),
                   std::max<qint64>(0, parts.integer(QStringLiteral("ALTITUD")))};
        // Compares only with the last place kept, after the altitude is raised to at least 0.
        // Parts at A, A, B, A therefore give A, B, A: a return to an earlier place stays visible.
        if (out.isEmpty() || !(out.last() == l))
            out.append(l);
    }
    return out;
}

}  // namespace

ContestDossier contestDossier(const Database& db, int numContest)
{
    ContestDossier c;
    c.numContest = numContest;
    Recordset gral = db.query(QStringLiteral("SELECT * FROM [Dades generals] WHERE [NUM CONTEST] = ?"), {numContest});
    // An unknown contest leaves the title empty and the control type 0.
    if (!gral.isEmpty()) {
        c.denominacio = gral.text(QStringLiteral("DENOMINACIO"));
        c.tipusDeControls = int(gral.integer(QStringLiteral("TIPUS DE CONTROLS")));
    }
    c.locations = locations(db, QStringLiteral("SELECT * FROM [Periodes] WHERE [NUM CONTEST] = ?"), numContest);
    return c;
}

QList<QPair<int, QString>> activeLists(const Database& db, int numContest)
{
    QList<QPair<int, QString>> out;
    Recordset r = db.query(QStringLiteral("SELECT * FROM [Llistes] WHERE [NUM CONTEST] = ? AND [ACTIVA] <> 0"),
                           {numContest});
    for (r.moveFirst(); !r.eof(); r.moveNext())
        out.append({int(r.integer(QStringLiteral("ID LLISTA"))), r.text(QStringLiteral("TITOL DE LA LLISTA"))});
    return out;
}

ListDossier listDossier(const Database& db, int idLlista, int tipusDeControls)
{
    ListDossier d;
    d.idLlista = idLlista;
    Recordset list = db.query(QStringLiteral("SELECT * FROM [Llistes] WHERE [ID LLISTA] = ?"), {idLlista});
    // Without a list row the stored totals stay 0, but the queries below still run.
    if (!list.isEmpty()) {
        d.titol = list.text(QStringLiteral("TITOL DE LA LLISTA"));
        d.qsos = list.integer(QStringLiteral("QSOS"));
        d.repetits = list.integer(QStringLiteral("REPETITS"));
        d.nuls = list.integer(QStringLiteral("NULS"));
        d.sumaPunts = list.integer(QStringLiteral("SUMAPUNTS"));
        d.multiplicadors = list.integer(QStringLiteral("MULTIPLICADORS"));
        d.puntuacioFinal = list.integer(QStringLiteral("PUNTUACIO FINAL"));
    }

    d.places = locations(db, QStringLiteral("SELECT * FROM [Periodes] WHERE [NUM LLISTA] = ?"), idLlista);

    const QsoFilter all = selection::dossierFilter(idLlista);
    const Statistics stats(db, all);
    // Counted from the QSO records, so it can differ from the stored d.qsos above.
    d.qsoRecords = stats.qsoCount();
    d.squares = entries(stats.squares(), true);
    d.countries = entries(stats.entities(), false);
    for (const StatLine& line : stats.districts())
        if (line.quants > 0)
            d.districts.append({line.key, line.quants});
    d.bands = stats.distanceBands();

    // The summary's figures count only QSOs that are neither duplicate nor annulled.
    const Statistics valid(db, selection::narrowed(all, kValid));
    d.validSquares = valid.squares().total;
    d.validCountries = valid.entities().total;
    // The log's panel shows the same figure.
    d.meanDistance = DistanceFigures(db, idLlista).meanDistance();

    Recordset byDistance =
        db.query(QStringLiteral("SELECT * FROM [QSO] WHERE [ID LLISTA] = ?") + kByDistance, {idLlista});
    byDistance.moveFirst();
    // An empty list, or a first row without a callsign, leaves longest unset; the next row is not
    // tried.
    if (!byDistance.eof() && !byDistance.text(QStringLiteral("INDICATIU")).isEmpty())
        d.longest = dxQso(byDistance);
    // Distances 500, none, 800, 500 with IDs 1 to 4 come out as IDs 3, 1, 4, 2. The ID settles
    // ties, so the cut at ten is repeatable.
    Recordset top = db.query(QStringLiteral("SELECT * FROM [QSO] WHERE [ID LLISTA] = ? AND [REPETIT] = 0 AND [NUL] = 0")
                                 + kByDistance + QStringLiteral(" LIMIT 10"),
                             {idLlista});
    for (top.moveFirst(); !top.eof(); top.moveNext())
        d.top10.append(dxQso(top));
    // The rows are already sorted, so the first is the best; with no valid QSO bestDx stays unset.
    if (!d.top10.isEmpty())
        d.bestDx = d.top10.first();

    // Control type 1 lists the log by sent control, other values by date and time; the ID orders
    // rows that tie.
    const QString order = tipusDeControls == 1 ? QStringLiteral(" ORDER BY [CONTROL ENVIAT], [ID]")
                                               : QStringLiteral(" ORDER BY [DATA], [HORA], [ID]");
    Recordset qsos = db.query(QStringLiteral("SELECT * FROM [QSO] WHERE [ID LLISTA] = ?") + order, {idLlista});
    for (qsos.moveFirst(); !qsos.eof(); qsos.moveNext()) {
        LogRow row;
        row.data = qsos.date(QStringLiteral("DATA"));
        row.hora = qsos.time(QStringLiteral("HORA"));
        row.indicatiu = qsos.text(QStringLiteral("INDICATIU"));
        row.rstEnviat = qsos.text(QStringLiteral("RST ENVIAT"));
        row.controlEnviat = qsos.text(QStringLiteral("CONTROL ENVIAT"));
        row.rstRebut = qsos.text(QStringLiteral("RST REBUT"));
        row.controlRebut = qsos.text(QStringLiteral("CONTROL REBUT"));
        row.locator = qsos.text(QStringLiteral("QTH LOCATOR"));
        row.nul = qsos.flag(QStringLiteral("NUL"));
        row.repetit = qsos.flag(QStringLiteral("REPETIT"));
        row.punts = qsos.integer(QStringLiteral("PUNTS"));
        d.log.append(row);
    }
    return d;
}

}  // namespace kx::dossier
