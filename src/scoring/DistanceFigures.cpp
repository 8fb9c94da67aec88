#include "scoring/DistanceFigures.h"

#include "scoring/DistinctValues.h"

#include <QSqlRecord>

namespace kx {

namespace {

// Of equal distances the QSO entered first is shown. The longest distance
// is found first, so that only its few QSOs are sorted.
const QString kBest = QStringLiteral(
    "SELECT [INDICATIU], [QTH LOCATOR], [QRB] FROM [QSO] "
    "WHERE [ID LLISTA] = ? AND [NUL] = 0 AND [REPETIT] = 0 AND [QRB] = "
    "(SELECT max([QRB]) FROM [QSO] WHERE [ID LLISTA] = ? AND [NUL] = 0 AND [REPETIT] = 0) "
    "ORDER BY +[ID] LIMIT 1");
const QString kAverage = QStringLiteral(
    "SELECT avg([QRB]) FROM [QSO] WHERE [ID LLISTA] = ? AND [NUL] = 0 AND [REPETIT] = 0");

}  // namespace

DistanceFigures::DistanceFigures(Database db, int idLlista) : db_(std::move(db)), idLlista_(idLlista) {}

std::optional<BestDx> DistanceFigures::MillorDX() const
{
    const QList<QSqlRecord> rows = db_.select(kBest, {idLlista_, idLlista_});
    if (rows.isEmpty() || rows.first().value(2).toLongLong() == 0)
        return std::nullopt;
    const QSqlRecord& r = rows.first();
    const QVariant call = r.value(0);
    return BestDx{call.isNull() ? QStringLiteral("<?\?>") : call.toString(), r.value(1).toString(),
                  r.value(2).toLongLong()};
}

double DistanceFigures::MitjaQSO() const
{
    return meanDistance().value_or(0);
}

std::optional<double> DistanceFigures::meanDistance() const
{
    const QVariant mean = db_.scalar(kAverage, {idLlista_});
    if (mean.isNull())
        return std::nullopt;
    return mean.toDouble();
}

int DistanceFigures::QuinsQTHs() const
{
    return distinctValidValues(db_, idLlista_, QStringLiteral("[GRID]"), QStringLiteral("QSO.ix_list_grid"));
}

int DistanceFigures::QuinsDXCC() const
{
    return distinctValidValues(db_, idLlista_, QStringLiteral("[DXCC]"), QStringLiteral("QSO.ix_list_country"));
}

int DistanceFigures::distinctExchanges() const
{
    return distinctValidValues(db_, idLlista_, QStringLiteral("[CONTROL REBUT]"));
}

}  // namespace kx
