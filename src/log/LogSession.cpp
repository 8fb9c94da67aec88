/*
 * Loads a list's rules, record, title and band once, in the constructor, and answers later
 * questions by querying the open contest file with the list's id. The methods that change a serial
 * hold each run one serialholds call inside a transaction, under the operator name taken at
 * construction. Score panels go through two stages, a joint read and then a write of the record,
 * and the written totals are the ones just read. The log's order comes from logOrder both for the
 * full log and for its last rows, so the two agree.
 */
#include "log/LogSession.h"

#include "log/NewQso.h"
#include "log/Parts.h"
#include "log/SerialHolds.h"
#include "scoring/Recount.h"
#include "scoring/RegionalPanels.h"
#include "shell/Formats.h"

#include <QSqlRecord>

namespace kx {

namespace {

const QString kContestFile = QStringLiteral("Contest.mdb");
const QString kContestRow = QStringLiteral("SELECT [DENOMINACIO] FROM [Dades generals] WHERE [NUM CONTEST] = ?");
const QString kListRow =
    QStringLiteral("SELECT [TITOL DE LA LLISTA], [BANDA] FROM [Llistes] WHERE [ID LLISTA] = ?");
// %1 takes the column list from logOrder, while the list id stays a bound parameter.
const QString kLog = QStringLiteral("SELECT * FROM [LLIBRE] WHERE [ID LLISTA] = ? ORDER BY %1");
const QString kSearch =
    QStringLiteral("SELECT * FROM [LLIBRE CONSULTA] AS [QSO] WHERE %1 ORDER BY [DATA], [HORA]");
// Parts without a start date are passed over, so a list whose parts all lack one gives no row
// here, like a list without parts.
const QString kEarliestPart = QStringLiteral(
    "SELECT [DATA INICI], [HORA INICI], [NUM PERIODE] FROM [Periodes] WHERE [NUM LLISTA] = ? "
    "AND [DATA INICI] IS NOT NULL ORDER BY [DATA INICI], [HORA INICI] LIMIT 1");
const QString kPartCount = QStringLiteral("SELECT count(*) FROM [Periodes] WHERE [NUM LLISTA] = ?");
const QString kTemplateGroup = QStringLiteral("SELECT [CODI GRUP] FROM [Predefinits] WHERE [CODI] = ?");

// Without Extres.mdb the station network is silent; the log works on.
Database extresIfAny()
{
    try {
        return Database::open(QStringLiteral("Extres.mdb"));
    } catch (const DbError&) {
        // A default Database stands in for the file that could not be opened, so the constructor
        // goes on.
        return {};
    }
}

}  // namespace

// Members are built in the order the header declares them, whatever the order here: db_ has to
// come before contest_ and list_, and totals_ after all it is given. Moving a declaration in the
// header can break this.
LogSession::LogSession(int numContest, int idLlista)
    : db_(Database::open(kContestFile)),
      // Opened before the regional look-up, which then finds it open
      // instead of opening and closing a connection of its own.
      extres_(extresIfAny()),
      contest_(ContestRules::load(db_, numContest)),
      list_(ListRecord::load(db_, idLlista)),
      usuari_(state().UsuariXarxa),
      estacioCatalana_(EstacioCatalana(contest_.matricula)),
      totals_(db_, contest_, list_, estacioCatalana_)
{
    denominacio_ = db_.scalar(kContestRow, {numContest}).toString();
    const QList<QSqlRecord> rows = db_.select(kListRow, {idLlista});
    if (!rows.isEmpty()) {
        titol_ = rows.first().value(0).toString();
        banda_ = rows.first().value(1).toLongLong();
    }
}

std::optional<qint64> LogSession::heldSerial() const
{
    return serialholds::shown(db_, list_.idLlista, usuari_);
}

void LogSession::keepHolding() const
{
    // A hold already there is left as it is, so calling this after every write does not change the
    // number shown.
    if (serialholds::available(db_) && !heldSerial())
        holdSerial();
}

void LogSession::afterDelete(qint64 shownWaiting) const
{
    db_.transaction([&] { serialholds::afterDelete(db_, list_.idLlista, usuari_, shownWaiting); });
}

std::optional<qint64> LogSession::reserveSerial(qint64 shown) const
{
    std::optional<qint64> kept;
    // The lambda fills the outer variable, so the number outlives the transaction and is returned
    // only after it has ended.
    db_.transaction([&] { kept = serialholds::reserve(db_, list_.idLlista, usuari_, shown); });
    return kept;
}

void LogSession::unreserveSerial(qint64 number) const
{
    db_.transaction([&] { serialholds::unreserve(db_, list_.idLlista, usuari_, number); });
}

void LogSession::holdSerial() const
{
    db_.transaction([&] { serialholds::hold(db_, list_.idLlista, usuari_); });
}

void LogSession::holdSerialOnOpening() const
{
    db_.transaction([&] { serialholds::holdOnOpening(db_, list_.idLlista, usuari_); });
}

QString LogSession::logSql() const
{
    return kLog.arg(logOrder(contest_));
}

std::vector<qint64> LogSession::lastNumbers(int idLlista, int count) const
{
    // The log's order turned round, the last rows first.
    QStringList order = logOrder(contest_).split(QStringLiteral(", "));
    // Each column needs its own DESC, since SQL applies it to one term only. This relies on
    // logOrder separating columns with exactly a comma and a space, and giving no direction
    // itself.
    for (QString& column : order)
        column += QStringLiteral(" DESC");
    const QList<QSqlRecord> rows =
        db_.select(QStringLiteral("SELECT [NUM QSO] FROM [LLIBRE] WHERE [ID LLISTA] = ? ORDER BY %1 LIMIT ?")
                       .arg(order.join(QStringLiteral(", "))),
                   {idLlista, count});
    // Walking the rows backwards restores the log's order: for QSOs 1 to 10 and a count of 3 the
    // query yields 10, 9, 8 and the result is 8, 9, 10.
    std::vector<qint64> numbers;
    for (auto r = rows.crbegin(); r != rows.crend(); ++r)
        numbers.push_back(r->value(0).toLongLong());
    return numbers;
}

QString LogSession::searchSql(const QsoFilter& filter)
{
    // An empty filter becomes the condition 1, true for every row, because WHERE cannot stand
    // without an expression.
    return kSearch.arg(filter.isEmpty() ? QStringLiteral("1") : filter.where);
}

std::optional<QString> LogSession::nextSerial(const QVariant& controlEnviat)
{
    // Only the leading digits count: "012 ABC" gives 12, and so "013" next. Text that starts with
    // anything else leaves an empty string, whose conversion fails, as does a number too large for
    // 64 bits; both return nothing.
    const QString text = controlEnviat.toString().trimmed();
    qsizetype end = 0;
    while (end < text.size() && text.at(end).isDigit())
        ++end;
    bool ok = false;
    const qint64 n = text.left(end).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return nextSentSerial(n);
}

QVariantMap LogSession::firstQsoValues() const
{
    QVariantMap v;
    v.insert(QStringLiteral("ID LLISTA"), list_.idLlista);
    // The list's own earliest part: another band's parts may start elsewhere.
    const QList<QSqlRecord> earliest = db_.select(kEarliestPart, {list_.idLlista});
    // The default goes in first; a part number found below replaces it, as insert overwrites an
    // existing key. A dated part with a null number keeps the 1 but still gives its date and time.
    v.insert(QStringLiteral("PERIODE"), 1);
    if (!earliest.isEmpty()) {
        v.insert(QStringLiteral("DATA"), earliest.first().value(0));
        v.insert(QStringLiteral("HORA"), earliest.first().value(1));
        if (!earliest.first().value(2).isNull())
            v.insert(QStringLiteral("PERIODE"), earliest.first().value(2));
    }
    v.insert(QStringLiteral("NUM QSO"), 1);
    v.insert(QStringLiteral("RST ENVIAT"), QStringLiteral("59"));
    v.insert(QStringLiteral("RST REBUT"), QStringLiteral("59"));
    v.insert(QStringLiteral("MODE"), defaultMode());
    // With any other control type the map has no CONTROL ENVIAT key at all.
    if (contest_.tipusDeControls == 1)
        v.insert(QStringLiteral("CONTROL ENVIAT"), QStringLiteral("001"));
    else if (contest_.tipusDeControls == 2)
        v.insert(QStringLiteral("CONTROL ENVIAT"), contest_.matricula);
    v.insert(QStringLiteral("BANDA"), banda_);
    return v;
}

LiveTotals LogSession::openingTotals()
{
    // Without panels from the record, a two-part list falls through to the count below like any
    // other.
    if (contest_.isTwoPartList(list_.mode)) {
        if (const std::optional<TwoPartPanels> p = PosarSSadurniFM(list_)) {
            LiveTotals t;
            t.qsos = totals_.sums().qsos;
            t.main = {p->sumaPunts, p->multiplicadors, p->puntuacioFinal};
            t.second = ScorePanel{p->sumaPunts2, p->multiplicadors2, p->puntuacioFinal2};
            // totals_ is handed the same figures, as refresh() is not run on this path.
            totals_.setShown(t);
            return t;
        }
    }
    return totals_.refresh();
}

std::optional<LogSession::Panels> LogSession::refreshPanels()
{
    std::optional<Panels> read = readPanels();
    if (read)
        storePanels(*read);
    return read;
}

std::optional<LogSession::Panels> LogSession::readPanels() const
{
    std::optional<Panels> read;
    db_.readTogether([&] {
        const std::optional<Database::ListFigureSet> kept = totals_.keptFigures();
        if (!kept)
            return;
        read.emplace(Panels{totals_.fromFigures(*kept), figures(*kept)});
        read->held = totals_.recordHolds(read->totals);
        // The result is not used here; the call stands inside the joint read so that what it looks
        // up matches the totals read above.
        read->figures.MillorDX();
    });
    return read;
}

void LogSession::storePanels(Panels& read)
{
    // A failed write does not reach the caller as an exception: the totals read remain usable and
    // only the flag tells of it.
    try {
        totals_.show(read.totals, read.held);
    } catch (const DbError&) {
        read.stored = false;
    }
}

bool LogSession::clearAutomaticMultipliers()
{
    // For type 3 the && stops before the clearing call, so credits entered by hand stay and the
    // answer is false.
    return contest_.tipusMultiplicadors != 3 && clearMultiplierCredits(db_, list_.idLlista);
}

std::optional<LogSession::Title> LogSession::title(const QVariant& periode) const
{
    // A null or non-numeric part fails the conversion and gives no title, instead of being looked
    // up as part 0.
    bool ok = false;
    const int part = periode.toInt(&ok);
    if (!ok)
        return std::nullopt;
    const std::optional<PartRow> row = rules::part(db_, contest_.numContest, list_.idLlista, part);
    if (!row)
        return std::nullopt;
    Title t;
    t.text = denominacio_ + QStringLiteral(" - Log de ") + titol_ + QStringLiteral(" - ") + row->qthLocator;
    t.band = bandCaption(banda_);
    // The first four characters are the square: "JN01AB" gives "JN01".
    t.gridPropi = row->qthLocator.left(4);
    return t;
}

LogSession::Title LogSession::listTitle() const
{
    // With no dated part firstQsoValues gives part 1, which is still looked up; only when that
    // fails too does the title go without locator, leaving gridPropi empty.
    if (const std::optional<Title> t = title(firstQsoValues().value(QStringLiteral("PERIODE"))))
        return *t;
    Title t;
    t.text = denominacio_ + QStringLiteral(" - Log de ") + titol_;
    t.band = bandCaption(banda_);
    return t;
}

QString LogSession::bandCaption(qint64 banda)
{
    // Bands are in MHz: 2300 becomes "2.3 GHz" with one decimal, 10368 becomes "10 GHz" with none,
    // and 144 stays "144 MHz.".
    if (banda > 1500 && banda < 9000)
        return formatNumber(double(banda) / 1000.0, u"#,##0.0") + QStringLiteral(" GHz");
    if (banda > 9000)
        return formatNumber(double(banda) / 1000.0, u"#,##0") + QStringLiteral(" GHz");
    return QString::number(banda) + QStringLiteral(" MHz.");
}

int LogSession::partCount() const
{
    return db_.scalar(kPartCount, {list_.idLlista}).toInt();
}

QDate LogSession::firstDay() const
{
    return DataIniciMinima(db_, list_.idLlista);
}

QDate LogSession::lastDay() const
{
    return DataFinalMaxima(db_, list_.idLlista);
}

std::optional<int> LogSession::templateGroup() const
{
    // The template file is opened for this one query, and the rows remain usable after the
    // temporary connection object is gone.
    const QList<QSqlRecord> rows =
        Database::open(QStringLiteral("Predefinidos.mdb")).select(kTemplateGroup, {contest_.codiPredefinit});
    // A null group counts as none; toInt would otherwise turn it into group 0.
    if (rows.isEmpty() || rows.first().value(0).isNull())
        return std::nullopt;
    return rows.first().value(0).toInt();
}

}  // namespace kx
