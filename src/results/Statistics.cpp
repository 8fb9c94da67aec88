/*
 * Computes figures over one selection of QSOs by querying the search view. Each query is put
 * together from the filter given at construction, with its params bound in the same order. The
 * mean, best distance, squares, entities and districts leave annulled QSOs out through kValid;
 * qsoCount() and distanceBands() count the selection as it stands. squareQsos() and entityQsos()
 * turn a group's key back into a filter, from which qsosSql() can make the listing.
 */
#include "results/Statistics.h"

#include "results/Selection.h"
#include "shell/Formats.h"

#include <QSqlRecord>

namespace kx {

// The backslash keeps the two question marks and the bracket from being read as a trigraph.
// grouped() shows this text for a missing key and withKey() recognises it.
const QString Statistics::NoKey = QStringLiteral("<?\?>");

namespace {

const QString kView = QStringLiteral("[LLIBRE CONSULTA]");
const QString kValid = QStringLiteral("[QSO].[NUL] = 0");
const QString kSpanish = QStringLiteral("[QSO].[DXCC] IN ('EA', 'EA6', 'EA8', 'EA9')");
const char* const kDistrictPrefixes[] = {"EA", "EB", "EE", "ED", "EH", "EG", "AM", "AN"};

}  // namespace

Statistics::Statistics(Database contest, QsoFilter filter) : db_(std::move(contest)), filter_(std::move(filter)) {}

QString Statistics::sql(const QString& columns, const QString& tail) const
{
    return selection::selectSql(kView, filter_, columns) + tail;
}

qint64 Statistics::qsoCount() const
{
    return db_.scalar(sql(QStringLiteral("count(*)")), filter_.params).toLongLong();
}

std::optional<double> Statistics::meanDistance() const
{
    const QsoFilter valid = selection::narrowed(filter_, kValid);
    const QVariant mean =
        db_.scalar(selection::selectSql(kView, valid, QStringLiteral("avg([QSO].[QRB])")), valid.params);
    // avg skips missing distances and gives null when none is left, so having no value stays
    // distinct from a mean of 0.
    if (mean.isNull())
        return std::nullopt;
    return mean.toDouble();
}

QString Statistics::meanDistanceText() const
{
    const std::optional<double> mean = meanDistance();
    return mean ? formatNumber(*mean, u"#,##0") : QString();
}

std::optional<BestDxQso> Statistics::bestDxQso() const
{
    const QsoFilter valid = selection::narrowed(filter_, kValid);
    // Nulls last, as Jet sorts them descending; equal distances in log order.
    const QList<QSqlRecord> rows = db_.select(
        selection::selectSql(kView, valid,
                             QStringLiteral("[QSO].[INDICATIU], [QSO].[QTH LOCATOR], [QSO].[QRB]"))
            + QStringLiteral(" ORDER BY [QSO].[QRB] IS NULL, [QSO].[QRB] DESC, [QSO].[DATA], [QSO].[HORA], [QSO].[ID]"
                             " LIMIT 1"),
        valid.params);
    if (rows.isEmpty())
        return std::nullopt;
    const QSqlRecord& r = rows.first();
    const double qrb = r.value(2).toDouble();
    // With nulls sorted last, a null here means that no valid QSO has a distance; a best of 0
    // counts as none too.
    if (r.value(2).isNull() || qrb == 0)
        return std::nullopt;
    return BestDxQso{r.value(0).toString(), r.value(1).toString(), qrb};
}

QString Statistics::bestDx() const
{
    const std::optional<BestDxQso> best = bestDxQso();
    if (!best)
        return {};
    return best->indicatiu + QStringLiteral(" en ") + best->locator + QStringLiteral(", ")
        + formatNumber(best->qrb, u"#,##0") + QStringLiteral(" Kms.");
}

// GROUP BY 1 and ORDER BY 1 or 2 name the key and the count by position, so the column order of
// the SELECT must hold. descending has no effect on StatOrder::Grouped, and equal counts follow
// the key. The column name goes into the SQL as text, so it must be a fixed name such as GRID.
StatList Statistics::grouped(const QString& column, StatOrder order, bool descending, QStringView countMask,
                             QStringView keyMask) const
{
    // An empty and a missing key are one group: both mean "none".
    const QString key = QStringLiteral("coalesce([QSO].[%1], '')").arg(column);
    const QsoFilter valid = selection::narrowed(filter_, kValid);
    const QString direction = descending ? QStringLiteral(" DESC") : QString();
    QString orderBy;
    switch (order) {
    case StatOrder::Grouped:
        orderBy = QStringLiteral(" ORDER BY 1");
        break;
    case StatOrder::ByKey:
        orderBy = QStringLiteral(" ORDER BY 1") + direction;
        break;
    case StatOrder::ByCount:
        orderBy = QStringLiteral(" ORDER BY 2") + direction + QStringLiteral(", 1");
        break;
    }
    const QList<QSqlRecord> rows = db_.select(
        selection::selectSql(kView, valid, key + QStringLiteral(", count([QSO].[ID])"))
            + QStringLiteral(" GROUP BY 1") + orderBy,
        valid.params);
    StatList list;
    for (const QSqlRecord& r : rows) {
        StatLine line;
        line.key = r.value(0).toString().trimmed();
        line.quants = r.value(1).toLongLong();
        // total counts the real keys, not the QSOs: groups JN01, JN02 and an empty one give three
        // lines and raise total by 2.
        if (line.key.isEmpty())
            line.key = NoKey;
        else
            ++list.total;
        line.text = formatText(line.key, keyMask) + QStringLiteral("  ")
            + formatText(QString::number(line.quants), countMask);
        list.lines.append(line);
    }
    return list;
}

StatList Statistics::squares(StatOrder order, bool descending) const
{
    return grouped(QStringLiteral("GRID"), order, descending, u"@@@@@@", u"!@@@@");
}

StatList Statistics::entities(StatOrder order, bool descending) const
{
    return grouped(QStringLiteral("DXCC"), order, descending, u"@@@@@", u"!@@@@@");
}

// The cast drops the fraction: a QRB of 250 gives 2 and the text 200 - 300 Kms., while 300 starts
// the next band. Only bands that hold QSOs come back.
QList<DistanceBand> Statistics::distanceBands() const
{
    const QList<QSqlRecord> rows = db_.select(
        sql(QStringLiteral("CAST([QSO].[QRB] / 100 AS INTEGER), count([QSO].[ID])"),
            QStringLiteral(" GROUP BY 1 ORDER BY 1")),
        filter_.params);
    QList<DistanceBand> bands;
    for (const QSqlRecord& r : rows) {
        DistanceBand band;
        band.pK = r.value(0);
        band.quants = r.value(1).toLongLong();
        // A QSO without a distance has no band: its bounds stay empty.
        const QString low = band.pK.isNull() ? QString() : QString::number(band.pK.toLongLong() * 100);
        const QString high = band.pK.isNull() ? QString() : QString::number((band.pK.toLongLong() + 1) * 100);
        band.mensa = low + QStringLiteral(" - ") + high + QStringLiteral(" Kms.");
        bands.append(band);
    }
    return bands;
}

// The prefix may stand anywhere in the call, so F/EA3ABC gives 3. With several matches the lowest
// digit wins, as the digits form the outer loop; a call without any needle gives 0.
int Statistics::district(const QString& indicatiu)
{
    // Each prefix with each district's digit, in the order they are tried,
    // made once rather than for every call looked at.
    static const QList<std::pair<QString, int>> needles = [] {
        QList<std::pair<QString, int>> out;
        for (int d = 1; d <= 9; ++d)
            for (const char* prefix : kDistrictPrefixes)
                out.append({QLatin1String(prefix) + QString::number(d), d});
        return out;
    }();
    for (const auto& [needle, d] : needles)
        if (indicatiu.contains(needle, Qt::CaseSensitive))
            return d;
    return 0;
}

QList<StatLine> Statistics::districts() const
{
    const QsoFilter spanish = selection::narrowed(selection::narrowed(filter_, kValid), kSpanish);
    qint64 counts[10] = {};
    bool any = false;
    for (Cursor c = db_.cursor(selection::selectSql(kView, spanish, QStringLiteral("[QSO].[INDICATIU]")), spanish.params);
         c.next();) {
        any = true;
        // Slot 0 gathers the calls without a recognised district; they are not listed, so the
        // lines can add up to less than the Spanish QSOs.
        ++counts[district(c.text(0))];
    }
    // No Spanish QSO gives no lines at all; otherwise all nine come back, with an empty count in
    // place of a zero.
    if (!any)
        return {};
    QList<StatLine> lines;
    for (int d = 1; d <= 9; ++d) {
        StatLine line;
        line.key = QStringLiteral("EA") + QString::number(d);
        line.quants = counts[d];
        line.text = formatText(line.key, u"!@@@@@@@@")
            + formatText(counts[d] ? QString::number(counts[d]) : QString(), u"@@@@");
        lines.append(line);
    }
    return lines;
}

QsoFilter Statistics::withKey(const QString& column, const QString& key) const
{
    // NoKey is display text, not a stored value, so it becomes the same coalesce test that formed
    // the group.
    if (key == NoKey)
        return selection::narrowed(filter_, QStringLiteral("coalesce([QSO].[%1], '') = ''").arg(column));
    return selection::narrowed(filter_, QStringLiteral("[QSO].[%1] = ?").arg(column), {key});
}

QsoFilter Statistics::squareQsos(const QString& key) const
{
    return withKey(QStringLiteral("GRID"), key);
}

QsoFilter Statistics::entityQsos(const QString& code) const
{
    return withKey(QStringLiteral("DXCC"), code);
}

// grouped() leaves annulled QSOs out but withKey() does not, so a listing needs this step to match
// the count shown.
QsoFilter Statistics::withoutAnnulled(const QsoFilter& filter)
{
    return selection::narrowed(filter, kValid);
}

QString Statistics::qsosSql(const QsoFilter& filter)
{
    return selection::selectSql(kView, filter) + QStringLiteral(" ORDER BY [QSO].[DATA], [QSO].[HORA]");
}

}  // namespace kx
