#include "scoring/Recount.h"

#include "scoring/ListFigures.h"
#include "scoring/ListTotals.h"
#include "scoring/Points.h"
#include "scoring/RegionalPanels.h"
#include "shell/Calendar.h"
#include "shell/Callsigns.h"
#include "shell/Locators.h"

#include <QHash>
#include <QSqlRecord>

#include <stdexcept>

namespace kx {

namespace {

const QString kLists = QStringLiteral(
    "SELECT [ID LLISTA] FROM [Llistes] WHERE [NUM CONTEST] = ? ORDER BY [BANDA], [ID LLISTA]");

const QString kParts = QStringLiteral(
    "SELECT [NUM LLISTA], [NUM PERIODE], [QTH LOCATOR] FROM [Periodes] WHERE [NUM CONTEST] = ? ORDER BY rowid");
const QString kSpecials = QStringLiteral(
    "SELECT [INDICATIU], [ES MULTIPLICADOR], [PUNTS], [FACTOR MULTIPLICADOR] FROM [Estacions especials] "
    "WHERE [NUM CONTEST] = ?");

const QString kQsosOfList = QStringLiteral(
    "SELECT [ID], [PERIODE], [REPETIT], [NUL], [QTH LOCATOR], [CONTROL ENVIAT], [CONTROL REBUT], [PUNTS], [MODE], "
    "[INDICATIU NET], [DATA], [HORA], [QRB], [PUNTS2] FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [ID]");
// A QSO outside every part keeps its distance. Most recounts change the
// points alone: writing only them spares the distance's index.
const QString kWriteQso = QStringLiteral(
    "UPDATE [QSO] SET [QRB] = coalesce(?, [QRB]), [NUL] = ?, [PUNTS] = ? WHERE [ID] = ?");
const QString kWriteQsoBoth = QStringLiteral(
    "UPDATE [QSO] SET [QRB] = coalesce(?, [QRB]), [NUL] = ?, [PUNTS] = ?, [PUNTS2] = ? WHERE [ID] = ?");
const QString kWritePoints = QStringLiteral("UPDATE [QSO] SET [PUNTS] = ? WHERE [ID] = ?");
const QString kWritePointsBoth = QStringLiteral("UPDATE [QSO] SET [PUNTS] = ?, [PUNTS2] = ? WHERE [ID] = ?");

// Only the rows that hold a credit are written.
const QString kResetCredits =
    QStringLiteral("UPDATE [QSO] SET [Multiplicadors] = 0 WHERE [ID LLISTA] = ? AND [Multiplicadors] IS NOT 0");
const QString kAnyCredit =
    QStringLiteral("SELECT 1 FROM [QSO] WHERE [ID LLISTA] = ? AND [Multiplicadors] IS NOT 0 LIMIT 1");
// Keys group without regard to case, as the column compares.
const QString kCreditKeys = QStringLiteral(
    "UPDATE [QSO] SET [Multiplicadors] = [Multiplicadors] + 1 WHERE [ID] IN "
    "(SELECT min([ID]) FROM [QSO] WHERE [ID LLISTA] = ? AND [NUL] = 0 AND [REPETIT] = 0 AND %1 <> '' "
    "GROUP BY %1)");
const QString kThresholdModes = QStringLiteral(
    "SELECT [MODE], [QSOS PER MULTIPLICADOR] FROM [Modes per concurs] "
    "WHERE [NUM CONTEST] = ? AND [QSOS PER MULTIPLICADOR] > 0 ORDER BY rowid");
const QString kPartsOfList =
    QStringLiteral("SELECT DISTINCT [NUM PERIODE] FROM [Periodes] WHERE [NUM LLISTA] = ? ORDER BY [NUM PERIODE]");
// The N-th valid QSO of a mode in time order; nothing when there are fewer.
const QString kCreditNth = QStringLiteral(
    "UPDATE [QSO] SET [Multiplicadors] = [Multiplicadors] + 1 WHERE [ID] = "
    "(SELECT [ID] FROM [QSO] WHERE [ID LLISTA] = ? AND [MODE] = ? AND [NUL] = 0 AND [REPETIT] = 0%1 "
    "ORDER BY [DATA], [HORA], [ID] LIMIT 1 OFFSET ?)");
const QString kMultiplierStations = QStringLiteral(
    "SELECT [INDICATIU] FROM [Estacions especials] WHERE [NUM CONTEST] = ? AND [ES MULTIPLICADOR] <> 0");
const QString kCreditStation = QStringLiteral(
    "UPDATE [QSO] SET [Multiplicadors] = [Multiplicadors] + 1 "
    "WHERE [ID LLISTA] = ? AND [INDICATIU NET] = ? AND [NUL] = 0 AND [REPETIT] = 0");

std::optional<double> realOrNull(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}

// The rule rows of a contest, read once: the recount scores every QSO of the
// contest against them, and a query per QSO and table would triple its time.
// Each lookup answers what the matching seek of the log window answers.
class RuleTables {
public:
    RuleTables(const Database& db, int numContest)
    {
        for (const QSqlRecord& r : db.select(kParts, {numContest})) {
            const PartRow p{r.value(0).toInt(), r.value(1).toInt(), r.value(2).toString()};
            partsOfList_.insert({p.numLlista, p.numPeriode}, p);  // the first row of each key stays
            if (!partsOfContest_.contains(p.numPeriode))
                partsOfContest_.insert(p.numPeriode, p);
        }
        for (const ModeRow& m : rules::modes(db, numContest)) {
            if (!modes_.contains(m.lletra.toUpper()))
                modes_.insert(m.lletra.toUpper(), m);
        }
        for (const QSqlRecord& r : db.select(kSpecials, {numContest})) {
            SpecialStation s;
            s.indicatiu = r.value(0).toString();
            s.esMultiplicador = r.value(1).toInt() != 0;
            s.punts = realOrNull(r.value(2));
            s.factorMultiplicador = realOrNull(r.value(3));
            specials_.insert(s.indicatiu.toUpper(), s);
        }
    }

    // A list with no row of that part number takes the contest's first one.
    std::optional<PartRow> part(int idLlista, int numPeriode) const
    {
        if (auto it = partsOfList_.constFind({idLlista, numPeriode}); it != partsOfList_.constEnd())
            return *it;
        if (auto it = partsOfContest_.constFind(numPeriode); it != partsOfContest_.constEnd())
            return *it;
        return std::nullopt;
    }

    std::optional<ModeRow> modeOf(const QString& qsoMode) const
    {
        if (auto it = modes_.constFind(qsoMode.left(1).toUpper()); it != modes_.constEnd())
            return *it;
        return std::nullopt;
    }

    std::optional<SpecialStation> special(const QString& indicatiuNet) const
    {
        if (indicatiuNet.isNull())
            return std::nullopt;
        if (auto it = specials_.constFind(indicatiuNet.toUpper()); it != specials_.constEnd())
            return *it;
        return std::nullopt;
    }

private:
    QHash<QPair<int, int>, PartRow> partsOfList_;
    QHash<int, PartRow> partsOfContest_;
    QHash<QString, ModeRow> modes_;
    QHash<QString, SpecialStation> specials_;
};

void creditKeys(const Database& db, int idLlista, const char* field)
{
    db.exec(kCreditKeys.arg(bracket(QString::fromLatin1(field))), {idLlista});
}

void creditModeThresholds(const Database& db, const ContestRules& contest, int idLlista)
{
    const QList<QSqlRecord> modes = db.select(kThresholdModes, {contest.numContest});
    if (modes.isEmpty())
        return;
    const bool perPart = contest.repetirMultiplicadorsPerMode == 1;
    const QList<QSqlRecord> parts = perPart ? db.select(kPartsOfList, {idLlista}) : QList<QSqlRecord>{};
    for (const QSqlRecord& m : modes) {
        const QVariant mode = m.value(0);
        const int nth = m.value(1).toInt();
        if (!perPart) {
            db.exec(kCreditNth.arg(QString()), {idLlista, mode, nth - 1});
            continue;
        }
        for (const QSqlRecord& p : parts)
            db.exec(kCreditNth.arg(QStringLiteral(" AND [PERIODE] = ?")), {idLlista, mode, p.value(0), nth - 1});
    }
}

void creditSpecialStations(const Database& db, const ContestRules& contest, const ListRecord& list)
{
    // Contest 6 counts no special station on its SSB list.
    if (contest.codiPredefinit == 6 && list.mode == QLatin1String("SSB"))
        return;
    for (const QSqlRecord& s : db.select(kMultiplierStations, {contest.numContest}))
        db.exec(kCreditStation, {list.idLlista, IndicatiuNet(s.value(0).toString(), true)});
}

// A QSO as the recount reads it: what scores it, and the figures it holds.
struct StoredQso {
    QsoValues values;
    QString data, hora;  // as stored; the six-hour rule alone reads them
    QVariant qrb, nul, punts2;
    QVariant punts;  // as stored; `values.punts` is the same as a number
};

std::optional<QString> textOrNull(const Cursor& c, int i)
{
    if (c.isNull(i))
        return std::nullopt;
    return c.text(i);
}

QList<StoredQso> storedQsos(const Database& db, int idLlista)
{
    QList<StoredQso> rows;
    Cursor c = db.cursor(kQsosOfList, {idLlista});
    while (c.next()) {
        StoredQso q;
        QsoValues& v = q.values;
        v.id = c.value(0).toLongLong();
        v.idLlista = idLlista;
        v.periode = c.value(1).toInt();
        v.repetit = c.value(2).toInt() != 0;
        q.nul = c.value(3);
        v.nul = q.nul.toInt() != 0;
        v.qthLocator = c.text(4);
        v.controlEnviat = textOrNull(c, 5);
        v.controlRebut = textOrNull(c, 6);
        q.punts = c.value(7);
        if (!q.punts.isNull())
            v.punts = q.punts.toDouble();
        v.mode = c.text(8);
        v.indicatiuNet = c.text(9);
        q.data = c.text(10);
        q.hora = c.text(11);
        q.qrb = c.value(12);
        q.punts2 = c.value(13);
        rows.append(q);
    }
    return rows;
}

// Whether a field already holds the whole number (or the Null) to be written.
bool holds(const QVariant& stored, const QVariant& value)
{
    if (value.isNull())
        return stored.isNull();
    return stored.typeId() == QMetaType::LongLong && stored.toLongLong() == value.toLongLong();
}

// The points of many QSOs written by one statement: when a rule change
// alters every QSO's points, that costs a fifth less than a statement each.
class PointsWriter {
public:
    PointsWriter(const Database& db, bool both) : db_(db), both_(both)
    {
        QStringList rows(kChunk, both ? QStringLiteral("(?, ?, ?)") : QStringLiteral("(?, ?)"));
        chunk_ = QStringLiteral("UPDATE [QSO] SET [PUNTS] = v.column2")
                 + (both ? QStringLiteral(", [PUNTS2] = v.column3") : QString()) + QStringLiteral(" FROM (VALUES ")
                 + rows.join(QStringLiteral(", ")) + QStringLiteral(") AS v WHERE [QSO].[ID] = v.column1");
    }

    void add(qint64 id, const QVariant& punts, const QVariant& punts2)
    {
        params_ << id << punts;
        if (both_)
            params_ << punts2;
        if (params_.size() == kChunk * width()) {
            db_.exec(chunk_, params_);
            params_.clear();
        }
    }

    // The QSOs short of a whole chunk, one by one.
    void flush()
    {
        for (qsizetype i = 0; i < params_.size(); i += width()) {
            if (both_)
                db_.exec(kWritePointsBoth, {params_.at(i + 1), params_.at(i + 2), params_.at(i)});
            else
                db_.exec(kWritePoints, {params_.at(i + 1), params_.at(i)});
        }
        params_.clear();
    }

private:
    static constexpr int kChunk = 50;
    int width() const { return both_ ? 3 : 2; }

    Database db_;
    bool both_;
    QString chunk_;
    QVariantList params_;
};

void recountList(const Database& db, const ContestRules& contest, const RuleTables& tables, bool estacioCatalana,
                 int idLlista, const RecountProgress& progress)
{
    const ListRecord list = ListRecord::load(db, idLlista);
    const bool regional = contest.hasRegionalScore();
    // The six-hour rule is the main score's; contest 10 has none.
    const bool sixHours = !regional && contest.categoria == QLatin1String("6HORAS");

    const QList<StoredQso> rows = storedQsos(db, idLlista);
    PointsWriter points(db, regional);
    const int total = static_cast<int>(rows.size());
    int done = 0;
    for (const StoredQso& row : rows) {
        if (progress)
            progress(++done, total);
        QsoValues qso = row.values;
        const std::optional<PartRow> part = tables.part(idLlista, qso.periode);
        QVariant qrb;
        if (part) {
            qrb = workedDistance(part->qthLocator, qso.qthLocator);
            if (sixHours)
                qso.nul = HoraPrimerQSO(db, idLlista, QDate::fromString(row.data.left(10), Qt::ISODate),
                                        QTime::fromString(row.hora.right(8), Qt::ISODate));
        }
        std::optional<ModeRow> mode;
        std::optional<SpecialStation> special;
        RegionalFlags flags{estacioCatalana, false};
        if (part && !qso.repetit && !qso.nul) {
            mode = tables.modeOf(qso.mode);
            special = tables.special(qso.indicatiuNet);
            if (regional && !estacioCatalana && qso.controlRebut)
                flags.receivedIsCata = EsMultiCata(*qso.controlRebut);
        }
        const PointFields fields = pointFields(
            contest, PuntsQSO(contest, qso, part, mode, special, flags, list.factorMultiplicador));
        const QVariant nul = qso.nul ? 1 : 0;
        const QVariant punts2 = regional ? fields.punts2.value_or(QVariant()) : QVariant();
        // What a QSO already holds is not written again.
        const bool samePoints = holds(row.punts, fields.punts) && (!regional || holds(row.punts2, punts2));
        if ((qrb.isNull() || holds(row.qrb, qrb)) && holds(row.nul, nul)) {
            if (!samePoints)
                points.add(qso.id, fields.punts, punts2);
        } else if (regional) {
            db.exec(kWriteQsoBoth, {qrb, nul, fields.punts, punts2, qso.id});
        } else {
            db.exec(kWriteQso, {qrb, nul, fields.punts, qso.id});
        }
    }
    points.flush();
    // The kept figures followed every write above; a whole count checks them
    // (a station that keeps none may have written the list) before they are stored.
    db.putListFiguresRight(idLlista);
    RecalcularMultiplicadors(db, contest, list, estacioCatalana);
}

}  // namespace

RecountLock::RecountLock() : owns_(!held_)
{
    held_ = true;
}

RecountLock::~RecountLock()
{
    if (owns_)
        held_ = false;
}

void rewriteQsos(const Database& db, const QList<int>& lists, const QString& select, const QString& update,
                 const RecountProgress& progress, const std::function<QVariantList(const QVariantList&, int n)>& row)
{
    db.transaction([&] {
        for (int idLlista : lists) {
            // Read whole before the list's rows are written.
            QList<QVariantList> rows;
            Cursor c = db.cursor(select, {idLlista});
            while (c.next()) {
                QVariantList values;
                values.reserve(c.columnCount());
                for (int i = 0; i < c.columnCount(); ++i)
                    values.append(c.value(i));
                rows.append(values);
            }
            const int total = static_cast<int>(rows.size());
            int n = 0;
            for (const QVariantList& r : rows) {
                ++n;
                if (progress)
                    progress(n, total);
                db.exec(update, row(r, n));
            }
        }
    });
}

QList<int> contestLists(const Database& db, int numContest)
{
    QList<int> ids;
    for (const QSqlRecord& r : db.select(kLists, {numContest}))
        ids << r.value(0).toInt();
    return ids;
}

bool clearMultiplierCredits(const Database& db, int idLlista)
{
    // Every log opening asks: one with nothing to clear only reads, and
    // never makes the other stations' QSOs wait for it.
    return !db.scalar(kAnyCredit, {idLlista}).isNull() && db.exec(kResetCredits, {idLlista}) > 0;
}

void RecalcularMultiplicadors(const Database& db, const ContestRules& contest, const ListRecord& list,
                              bool estacioCatalana)
{
    db.transaction([&] {
        // Counts entered by hand are the operator's; only the totals follow them.
        if (contest.tipusMultiplicadors != 3) {
            clearMultiplierCredits(db, list.idLlista);
            if (contest.tipusMultiplicadors != 4) {
                creditKeys(db, list.idLlista, "ID MULTIPLICADOR");
                if (contest.codiPredefinit == 16)
                    creditKeys(db, list.idLlista, "ID MULTIPLICADOR 2");
            }
            creditModeThresholds(db, contest, list.idLlista);
            creditSpecialStations(db, contest, list);
        }
        ListTotals(db, contest, list, estacioCatalana).store();
    });
}

void RecalcularMultiplicadors(const Database& db, int idLlista)
{
    const ListRecord list = ListRecord::load(db, idLlista);
    const ContestRules contest = ContestRules::load(db, list.numContest);
    RecalcularMultiplicadors(db, contest, list, contest.hasRegionalScore() && EstacioCatalana(contest.matricula));
}

bool RecalcularConcurs(const Database& db, int numContest, const RecountProgress& progress)
{
    const RecountLock lock;
    if (!lock.owns())
        return false;
    RecalcularConcurs(db, numContest, progress, lock);
    return true;
}

void RecalcularConcurs(const Database& db, int numContest, const RecountProgress& progress, const RecountLock& held)
{
    if (!held.owns())
        throw std::logic_error("RecalcularConcurs needs the recount lock");
    keepListFigures();
    // One transaction for the whole contest: a recount cut short (a failure,
    // the program killed) leaves no list recounted beside lists that are not.
    db.transaction([&] {
        const ContestRules contest = ContestRules::load(db, numContest);
        const bool estacioCatalana = contest.hasRegionalScore() && EstacioCatalana(contest.matricula);
        const RuleTables tables(db, numContest);
        for (int idLlista : contestLists(db, numContest))
            recountList(db, contest, tables, estacioCatalana, idLlista, progress);
    });
}

}  // namespace kx
