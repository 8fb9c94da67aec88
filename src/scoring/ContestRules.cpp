/*
 * Reads the rows that scoring depends on from the contest database and turns them into plain
 * structs. Each lookup runs its own query and keeps nothing between calls, so a caller sees the
 * data as it stands at that moment. A contest or list that does not exist throws, since nothing
 * can be scored without it, whereas a part, mode or special station that is not found comes back
 * as an absent value. Fields where Null means something other than zero are held as optionals.
 */
#include "scoring/ContestRules.h"

#include <QSqlRecord>

namespace kx {

namespace {

std::optional<double> realOrNull(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}

std::optional<qint64> wholeOrNull(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

// Reads by position, in the order kModeColumns selects; both mode queries start with that text, so
// one change of columns there has to be followed here.
ModeRow modeOf(const QSqlRecord& r)
{
    ModeRow m;
    m.mode = r.value(0).toString();
    m.lletra = r.value(1).toString();
    m.factorMultiplicador = realOrNull(r.value(2));
    m.qsosPerMultiplicador = r.value(3).toInt();
    return m;
}

const QString kContest = QStringLiteral("SELECT * FROM [Dades generals] WHERE [NUM CONTEST] = ?");
const QString kList = QStringLiteral("SELECT * FROM [Llistes] WHERE [ID LLISTA] = ?");

// Takes its values as contest, part, list: the part comes before the list, unlike the parameters
// of rules::part().
const QString kPartOfList = QStringLiteral(
    "SELECT [NUM LLISTA], [NUM PERIODE], [QTH LOCATOR] FROM [Periodes] "
    "WHERE [NUM CONTEST] = ? AND [NUM PERIODE] = ? AND [NUM LLISTA] = ? LIMIT 1");
// The order by rowid makes the choice repeatable when several lists have a part of this number:
// the row with the lowest rowid wins.
const QString kPartOfContest = QStringLiteral(
    "SELECT [NUM LLISTA], [NUM PERIODE], [QTH LOCATOR] FROM [Periodes] "
    "WHERE [NUM CONTEST] = ? AND [NUM PERIODE] = ? ORDER BY rowid LIMIT 1");

const QString kModeColumns =
    QStringLiteral("SELECT [MODE], [LLETRA], [FACTOR MULTIPLICADOR], [QSOS PER MULTIPLICADOR] FROM [Modes per concurs] ");
// Built from kModeColumns while the program starts. Constants of one source file are initialised
// from top to bottom, so kModeColumns must stay above the two queries that use it.
const QString kModeByLetter = kModeColumns + QStringLiteral("WHERE [NUM CONTEST] = ? AND [LLETRA] = ? ORDER BY rowid LIMIT 1");
const QString kModes = kModeColumns + QStringLiteral("WHERE [NUM CONTEST] = ? ORDER BY [LLETRA], rowid");

const QString kSpecial = QStringLiteral(
    "SELECT [INDICATIU], [ES MULTIPLICADOR], [PUNTS], [FACTOR MULTIPLICADOR] FROM [Estacions especials] "
    "WHERE [NUM CONTEST] = ? AND [INDICATIU] = ?");

}  // namespace

// Fields are taken by column name from a SELECT *, so their order in the table doesn't matter. A
// Null goes through toInt() as 0, which for the yes/no field REPETIR QSOS means no; only the two
// point rates go through realOrNull().
ContestRules ContestRules::load(const Database& db, int numContest)
{
    const QSqlRecord r = rules::contestRow(db, numContest);
    ContestRules c;
    c.numContest = numContest;
    c.codiPredefinit = r.value("CODI PREDEFINIT").toInt();
    c.categoria = r.value("CATEGORIA").toString();
    c.matricula = r.value("MATRICULA").toString();
    c.tipusDeControls = r.value("TIPUS DE CONTROLS").toInt();
    c.repetirQsos = r.value("REPETIR QSOS").toInt() != 0;
    c.metodePuntuacio = r.value("METODE PUNTUACIO").toInt();
    c.puntsKm = realOrNull(r.value("PUNTS/KM"));
    c.puntsQso = realOrNull(r.value("PUNTS/QSO"));
    c.tipusPuntuacioTotal = r.value("TIPUS PUNTUACIO TOTAL").toInt();
    c.tipusMultiplicadors = r.value("TIPUS MULTIPLICADORS").toInt();
    c.repetirMultiplicadors = r.value("REPETIR MULTIPLICADORS").toInt();
    c.repetirMultiplicadorsPerMode = r.value("REPETIR MULTIPLICADORS PER MODE").toInt();
    return c;
}

// The comparison is exact as to case: a list whose mode is stored as "fm" is not a two-part list.
bool ContestRules::isTwoPartList(const QString& listMode) const
{
    return (codiPredefinit == 6 || codiPredefinit == 39) && listMode == QLatin1String("FM");
}

ListRecord ListRecord::load(const Database& db, int idLlista)
{
    const QList<QSqlRecord> rows = db.select(kList, {idLlista});
    if (rows.isEmpty())
        throw DbError(QStringLiteral("List %1 not found").arg(idLlista));
    const QSqlRecord& r = rows.first();
    ListRecord l;
    l.idLlista = idLlista;
    l.numContest = r.value("NUM CONTEST").toInt();
    l.mode = r.value("MODE").toString();
    const QVariant factor = r.value("FactorMultiplicador");
    l.factorMultiplicador = factor.isNull() ? 1.0 : factor.toDouble();
    // The stored totals keep their Null, so a caller can tell a total that has no value from one
    // that is 0.
    l.qsos = wholeOrNull(r.value("QSOS"));
    l.repetits = wholeOrNull(r.value("REPETITS"));
    l.nuls = wholeOrNull(r.value("NULS"));
    l.sumaPunts = wholeOrNull(r.value("SUMAPUNTS"));
    l.multiplicadors = wholeOrNull(r.value("MULTIPLICADORS"));
    l.puntuacioFinal = wholeOrNull(r.value("PUNTUACIO FINAL"));
    l.qsos2 = wholeOrNull(r.value("QSOS2"));
    l.sumaPunts2 = wholeOrNull(r.value("SUMAPUNTS2"));
    l.multiplicadors2 = wholeOrNull(r.value("MULTIPLICADORS2"));
    l.puntuacioFinal2 = wholeOrNull(r.value("PUNTUACIO FINAL2"));
    return l;
}

namespace rules {

QSqlRecord contestRow(const Database& db, int numContest)
{
    const QList<QSqlRecord> rows = db.select(kContest, {numContest});
    if (rows.isEmpty())
        throw DbError(QStringLiteral("Contest %1 not found").arg(numContest));
    return rows.first();
}

// For part 2 of list 7, a row with list 7 is taken if there is one; otherwise the contest's first
// row for part 2 is used. In that case numLlista holds the list of the row found, which need not
// be 7, so callers shouldn't take it for the list they asked about.
std::optional<PartRow> part(const Database& db, int numContest, int idLlista, int numPeriode)
{
    // Lists of one contest may have parts of their own (another site on one
    // band), so the QSO's own list is asked first.
    QList<QSqlRecord> rows = db.select(kPartOfList, {numContest, numPeriode, idLlista});
    if (rows.isEmpty())
        rows = db.select(kPartOfContest, {numContest, numPeriode});
    if (rows.isEmpty())
        return std::nullopt;
    const QSqlRecord& r = rows.first();
    return PartRow{r.value(0).toInt(), r.value(1).toInt(), r.value(2).toString()};
}

// If two modes of the contest share a letter, the one with the lowest rowid is taken, the same one
// that modes() lists first among them.
std::optional<ModeRow> modeByLetter(const Database& db, int numContest, const QString& lletra)
{
    const QList<QSqlRecord> rows = db.select(kModeByLetter, {numContest, lletra});
    if (rows.isEmpty())
        return std::nullopt;
    return modeOf(rows.first());
}

// A contest without modes gives an empty list, not an error, even when the contest itself does not
// exist.
QList<ModeRow> modes(const Database& db, int numContest)
{
    QList<ModeRow> out;
    for (const QSqlRecord& r : db.select(kModes, {numContest}))
        out << modeOf(r);
    return out;
}

std::optional<SpecialStation> specialStation(const Database& db, int numContest, const QString& indicatiuNet)
{
    // In SQL nothing equals Null, so a QSO with no callsign could match no row and the query is
    // spared. An empty callsign that is not null is still looked up.
    if (indicatiuNet.isNull())
        return std::nullopt;
    const QList<QSqlRecord> rows = db.select(kSpecial, {numContest, indicatiuNet});
    if (rows.isEmpty())
        return std::nullopt;
    const QSqlRecord& r = rows.first();
    SpecialStation s;
    s.indicatiu = r.value(0).toString();
    s.esMultiplicador = r.value(1).toInt() != 0;
    // An absent value means the station's row sets no points or factor of its own, which is not
    // the same as a stored 0.
    s.punts = realOrNull(r.value(2));
    s.factorMultiplicador = realOrNull(r.value(3));
    return s;
}

}  // namespace rules

}  // namespace kx
