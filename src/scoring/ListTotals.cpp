/*
 * Works out a list's points, multipliers and final scores from its kept figures and stores them in
 * the list's record. sumsOf() reduces the figures to sums, and fromFigures() joins these with the
 * multiplier counts. refresh() passes the result to show(), which compares it with the totals
 * shown last and writes on a change; GravarPuntsLlista() and store() also write the duplicate and
 * annulled counts. Writing goes through recordOf() and holds(), so a record that has the values
 * already isn't touched. The other functions read numbers back from shown text and delete a last
 * QSO left empty.
 */
#include "scoring/ListTotals.h"

#include "scoring/ListFigures.h"
#include "scoring/MultiplierCount.h"
#include "scoring/RegionalPanels.h"

#include <QSqlRecord>

#include <cmath>

namespace kx {

namespace {

// The record's fields each panel stores.
const QStringList kMainTotals = {QStringLiteral("[QSOS]"), QStringLiteral("[SUMAPUNTS]"),
                                 QStringLiteral("[MULTIPLICADORS]"), QStringLiteral("[PUNTUACIO FINAL]")};
// These names pair by position with the values recordOf() appends, so a change of order must be
// made in both places.
const QStringList kSecondTotals = {QStringLiteral("[SUMAPUNTS2]"), QStringLiteral("[MULTIPLICADORS2]"),
                                   QStringLiteral("[PUNTUACIO FINAL2]")};
const QString kSecondQsos = QStringLiteral("[QSOS2]");
const QStringList kCounts = {QStringLiteral("[NULS]"), QStringLiteral("[REPETITS]")};

const QString kLastQso = QStringLiteral("SELECT [ID] FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY %1 DESC LIMIT 1");
// Only while nothing of a QSO is in it yet: another station sharing the
// folder may have logged into it since it was read.
const QString kDeleteEmptyQso = QStringLiteral(
    "DELETE FROM [QSO] WHERE [ID] = ? AND trim(coalesce([INDICATIU], '')) = '' "
    "AND trim(coalesce([CONTROL REBUT], '')) = '' AND trim(coalesce([QTH LOCATOR], '')) = ''");

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

QString dropAll(QString text, QChar separator)
{
    for (qsizetype at = text.indexOf(separator); at >= 0; at = text.indexOf(separator))
        text = text.left(at) + text.mid(at + 1, 50);
    return text;
}

}  // namespace

double ValorNumeric(const QString& text)
{
    // "1.234,5" loses both separators and reads as 12345.
    const QString t = dropAll(dropAll(text, u'.'), u',');
    // No "." is left to be a decimal point.
    QString number;
    for (QChar c : t) {
        if (isBlank(c))
            continue;
        // A sign is taken only before the first digit: "12-3" stops at 12, while "-1 2" gives -12
        // because the blank is skipped.
        if ((c == u'-' || c == u'+') && number.isEmpty())
            number += c;
        else if (c >= u'0' && c <= u'9')
            number += c;
        else
            break;
    }
    // An empty text or a lone sign doesn't convert and gives 0.
    bool ok = false;
    const double v = number.toDouble(&ok);
    return ok ? v : 0.0;
}

qint64 shownWhole(double value)
{
    return std::llround(value);
}

qint64 finalScore(qint64 points, qint64 multipliers, int tipusMultiplicadors)
{
    if (multipliers == 0 && tipusMultiplicadors == 4)
        return points;
    return multipliers * points;
}

qint64 secondFinalScore(qint64 points, qint64 multipliers)
{
    return multipliers == 0 ? points : multipliers * points;
}

ListTotals::ListTotals(Database db, ContestRules contest, ListRecord list, bool estacioCatalana)
    : db_(std::move(db)), contest_(std::move(contest)), list_(std::move(list)), estacioCatalana_(estacioCatalana)
{
    keepListFigures();
}

ListSums sumsOf(const Database::ListFigureSet& f)
{
    ListSums s;
    s.qsos = qint64(f.amount(figure::kQsos));
    s.punts = f.amount(figure::kPunts);
    s.punts2 = f.amount(figure::kPunts2);
    s.puntsPart1 = f.amount(figure::ofPart(figure::kPunts, 1));
    s.puntsPart2 = f.amount(figure::ofPart(figure::kPunts, 2));
    s.regionalQsos = qint64(f.amount(figure::kRegionalQsos));
    s.nuls = qint64(f.amount(figure::kNuls));
    s.repetits = qint64(f.amount(figure::kRepetits));
    return s;
}

Database::ListFigureSet ListTotals::figures() const
{
    // The multiplier count walks the values of some figures, not just their amounts, so those are
    // asked for in the same read.
    return db_.listFigures(list_.idLlista, MultiplierCount::valuesNeeded(contest_));
}

std::optional<Database::ListFigureSet> ListTotals::keptFigures() const
{
    return db_.keptListFigures(list_.idLlista, MultiplierCount::valuesNeeded(contest_));
}

ListSums ListTotals::sums() const
{
    return sumsOf(figures());
}

double ListTotals::SumaPunts() const
{
    if (contest_.isTwoPartList(list_.mode))
        return SumaPuntsSSadurni(1);
    return sums().punts;
}

double ListTotals::SumaPuntsSSadurni(int part) const
{
    return figures().amount(figure::ofPart(figure::kPunts, part));
}

double ListTotals::SumaPunts2() const
{
    return sums().punts2;
}

LiveTotals ListTotals::compute() const
{
    return fromFigures(figures());
}

LiveTotals ListTotals::fromFigures(const Database::ListFigureSet& f) const
{
    const ListSums s = sumsOf(f);
    // Given the same figures as the sums, so points and multipliers from them describe one state
    // of the list; without them the count would make a read of its own.
    const MultiplierCount multipliers(db_, contest_, list_, estacioCatalana_, f);
    LiveTotals t;
    t.qsos = s.qsos;
    if (contest_.isTwoPartList(list_.mode)) {
        t.main.points = shownWhole(s.puntsPart1);
        t.main.multipliers = multipliers.MultiplicadorsSSadurni(1);
        ScorePanel second;
        second.points = shownWhole(s.puntsPart2);
        second.multipliers = multipliers.MultiplicadorsSSadurni(2);
        t.second = second;
    } else {
        t.main.points = shownWhole(s.punts);
        t.main.multipliers = multipliers.Multiplicadors();
        if (contest_.hasRegionalScore()) {
            ScorePanel second;
            second.points = shownWhole(s.punts2);
            second.multipliers = MultiplicadorsComunidades(db_, contest_, list_, f);
            t.second = second;
            // With a regional score, the main count becomes the scoring QSOs and the full count
            // moves to qsos2. Elsewhere qsos2 stays empty, which keeps [QSOS2] out of the record's
            // update.
            t.qsos = s.regionalQsos;
            t.qsos2 = s.qsos;
        }
    }
    // The points are rounded already, so the score matches the panel: 10.5 points show as 11, and
    // with 3 multipliers give 33, not 31.5.
    t.main.finalScore = finalScore(t.main.points, t.main.multipliers, contest_.tipusMultiplicadors);
    if (t.second)
        t.second->finalScore = secondFinalScore(t.second->points, t.second->multipliers);
    return t;
}

LiveTotals ListTotals::refresh()
{
    return refresh(figures());
}

LiveTotals ListTotals::refresh(const Database::ListFigureSet& figures)
{
    const LiveTotals t = fromFigures(figures);
    show(t, false);
    return t;
}

void ListTotals::show(const LiveTotals& t, bool foundInRecord)
{
    // A QSO that scores nothing (a duplicate) still changes the count the
    // record keeps.
    const bool changed = !shown_ || shown_->main.finalScore != t.main.finalScore || shown_->qsos != t.qsos ||
                         shown_->qsos2 != t.qsos2 ||
                         (t.second && (!shown_->second || shown_->second->finalScore != t.second->finalScore));
    if (changed && !foundInRecord)
        write(t, nullptr);
    // Kept even when nothing was written, as the base for the next comparison.
    shown_ = t;
}

void ListTotals::GravarPuntsLlista(const std::function<bool(qint64)>& mayDrop)
{
    // Done before the figures are read, so the counts stored below no longer include a dropped
    // row.
    dropEmptyLastQso(db_, contest_, list_.idLlista, mayDrop);
    const Database::ListFigureSet f = figures();
    const ListSums s = sumsOf(f);
    LiveTotals t = shown_ ? *shown_ : fromFigures(f);
    // The counts follow the rows as they are now, the scores as shown.
    if (contest_.hasRegionalScore()) {
        t.qsos = s.regionalQsos;
        t.qsos2 = s.qsos;
    } else {
        t.qsos = s.qsos;
    }
    // Only the copy has the new counts; shown_ keeps the old ones. The next refresh() may
    // therefore see a change and call write() again, where holds() finds nothing to do if the
    // scores are the same.
    write(t, &s);
}

LiveTotals ListTotals::store()
{
    const Database::ListFigureSet f = figures();
    const ListSums s = sumsOf(f);
    shown_ = fromFigures(f);
    write(*shown_, &s);
    return *shown_;
}

// Without a second panel, qsos2 or counts, their columns are left out, so they are neither
// compared nor changed.
std::pair<QStringList, QVariantList> ListTotals::recordOf(const LiveTotals& t, const ListSums* counts)
{
    QStringList fields = kMainTotals;
    QVariantList values{t.qsos, t.main.points, t.main.multipliers, t.main.finalScore};
    if (t.second) {
        fields << kSecondTotals;
        values << t.second->points << t.second->multipliers << t.second->finalScore;
    }
    if (t.qsos2) {
        fields << kSecondQsos;
        values << *t.qsos2;
    }
    if (counts) {
        fields << kCounts;
        values << counts->nuls << counts->repetits;
    }
    return {fields, values};
}

bool ListTotals::recordHolds(const LiveTotals& totals) const
{
    const auto [fields, values] = recordOf(totals, nullptr);
    return holds(fields, values);
}

// Looks for the list's row with some field that differs; finding none means the record holds the
// values. IS NOT treats Null as a value, where <> would give Null and hide a field never filled. A
// list without a record also answers true, and write() would have no row to update then.
bool ListTotals::holds(const QStringList& fields, const QVariantList& values) const
{
    QStringList differs;
    for (const QString& f : fields)
        differs << f + QStringLiteral(" IS NOT ?");
    return db_
        .scalar("SELECT 1 FROM [Llistes] WHERE [ID LLISTA] = ? AND (" + differs.join(QStringLiteral(" OR ")) + ')',
                QVariantList{list_.idLlista} + values)
        .isNull();
}

void ListTotals::write(const LiveTotals& t, const ListSums* counts) const
{
    const auto [fields, values] = recordOf(t, counts);
    QStringList sets;
    for (const QString& f : fields)
        sets << f + QStringLiteral(" = ?");
    // Every station logging the list counts the same totals after a QSO:
    // the record another one stored already is left alone, so a listening
    // station neither waits for the file nor holds it.
    if (holds(fields, values))
        return;
    // The SET placeholders come before the WHERE one, so the values precede the key, the reverse
    // of holds().
    const QVariantList key{list_.idLlista};
    db_.exec("UPDATE [Llistes] SET " + sets.join(QStringLiteral(", ")) + " WHERE [ID LLISTA] = ?", values + key);
}

QString logOrder(const ContestRules& contest)
{
    return contest.tipusDeControls == 1 ? QStringLiteral("[NUM QSO], [ID]")
                                        : QStringLiteral("[DATA], [HORA], [NUM QSO], [ID]");
}

bool dropEmptyLastQso(const Database& db, const ContestRules& contest, int idLlista,
                      const std::function<bool(qint64)>& mayDrop)
{
    QString order = logOrder(contest);
    // Each field but the last gets its DESC here, and the last takes the one in kLastQso: "[NUM
    // QSO] DESC, [ID] DESC". Otherwise only [ID] would be reversed.
    order.replace(QStringLiteral(", "), QStringLiteral(" DESC, "));
    const QList<QSqlRecord> rows = db.select(kLastQso.arg(order), {idLlista});
    // Only the last row is tried: when it is refused or filled in, no earlier empty row is looked
    // for.
    if (rows.isEmpty() || (mayDrop && !mayDrop(rows.first().value(0).toLongLong())))
        return false;
    return dropIfEmpty(db, rows.first().value(0).toLongLong());
}

bool dropIfEmpty(const Database& db, qint64 id)
{
    return db.exec(kDeleteEmptyQso, {id}) > 0;
}

}  // namespace kx
