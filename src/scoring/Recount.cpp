#include "scoring/Recount.h"

#include "scoring/ListTotals.h"
#include "scoring/Points.h"
#include "scoring/RegionalPanels.h"
#include "shell/Calendar.h"
#include "shell/Callsigns.h"
#include "shell/Locators.h"

#include <QHash>
#include <QSqlError>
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
    "SELECT [ID], [ID LLISTA], [PERIODE], [REPETIT], [NUL], [QTH LOCATOR], [CONTROL ENVIAT], [CONTROL REBUT], "
    "[PUNTS], [MODE], [INDICATIU NET], [DATA], [HORA] FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [ID]");
// A QSO outside every part keeps its distance.
const QString kWriteQso = QStringLiteral(
    "UPDATE [QSO] SET [QRB] = coalesce(?, [QRB]), [NUL] = ?, [PUNTS] = ? WHERE [ID] = ?");
const QString kWriteQsoBoth = QStringLiteral(
    "UPDATE [QSO] SET [QRB] = coalesce(?, [QRB]), [NUL] = ?, [PUNTS] = ?, [PUNTS2] = ? WHERE [ID] = ?");

const QString kResetCredits = QStringLiteral("UPDATE [QSO] SET [Multiplicadors] = 0 WHERE [ID LLISTA] = ?");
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

QDate dateOf(const QVariant& v)
{
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

QTime timeOf(const QVariant& v)
{
    return QTime::fromString(v.toString().right(8), Qt::ISODate);
}

void recountList(const Database& db, const ContestRules& contest, const RuleTables& tables, bool estacioCatalana,
                 int idLlista, const RecountProgress& progress)
{
    const ListRecord list = ListRecord::load(db, idLlista);
    const bool regional = contest.hasRegionalScore();
    // The six-hour rule is the main score's; contest 10 has none.
    const bool sixHours = !regional && contest.categoria == QLatin1String("6HORAS");
    BatchStatement write(db, regional ? kWriteQsoBoth : kWriteQso);

    const QList<QSqlRecord> rows = db.select(kQsosOfList, {idLlista});
    const int total = static_cast<int>(rows.size());
    int done = 0;
    for (const QSqlRecord& row : rows) {
        if (progress)
            progress(++done, total);
        QsoValues qso = QsoValues::fromRecord(row);
        const std::optional<PartRow> part = tables.part(idLlista, qso.periode);
        QVariant qrb;
        if (part) {
            qrb = workedDistance(part->qthLocator, qso.qthLocator);
            if (sixHours)
                qso.nul = HoraPrimerQSO(db, idLlista, dateOf(row.value(11)), timeOf(row.value(12)));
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
        QVariantList params{qrb, qso.nul ? 1 : 0, fields.punts};
        if (regional)
            params << fields.punts2.value_or(QVariant());
        params << qso.id;
        write.run(params);
    }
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

BatchStatement::BatchStatement(const Database& db, const QString& sql) : query_(db.qt()), sql_(sql)
{
    if (!query_.prepare(sql))
        throw DbError(QStringLiteral("Cannot prepare statement: %1\n%2").arg(query_.lastError().text(), sql));
}

void BatchStatement::run(const QVariantList& params)
{
    for (int i = 0; i < params.size(); ++i)
        query_.bindValue(i, toDb(params.at(i)));
    if (!query_.exec())
        throw DbError(QStringLiteral("Statement failed: %1\n%2").arg(query_.lastError().text(), sql_));
}

void rewriteQsos(const Database& db, const QList<int>& lists, const QString& select, const QString& update,
                 const RecountProgress& progress, const std::function<QVariantList(const QSqlRecord&, int n)>& row)
{
    db.transaction([&] {
        BatchStatement write(db, update);
        for (int idLlista : lists) {
            const QList<QSqlRecord> rows = db.select(select, {idLlista});
            const int total = static_cast<int>(rows.size());
            int n = 0;
            for (const QSqlRecord& r : rows) {
                ++n;
                if (progress)
                    progress(n, total);
                write.run(row(r, n));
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

void clearMultiplierCredits(const Database& db, int idLlista)
{
    db.exec(kResetCredits, {idLlista});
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
