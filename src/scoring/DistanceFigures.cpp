#include "scoring/DistanceFigures.h"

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
// The distinct values of a column among the valid QSOs, counted by seeking
// from one value to the next on the list's index of that column: the cost
// follows the number of squares or countries, not of QSOs. A value compares
// by the column's collation, as count(DISTINCT) does, and any value is
// above ''.
const QString kDistinctValid = QStringLiteral(
    "WITH RECURSIVE [v]([x]) AS ("
    "SELECT (SELECT %1 FROM [QSO] WHERE [ID LLISTA] = ?1 AND %1 > '' AND [NUL] = 0 AND [REPETIT] = 0 "
    "ORDER BY %1 LIMIT 1) "
    "UNION ALL SELECT (SELECT %1 FROM [QSO] WHERE [ID LLISTA] = ?1 AND %1 > [v].[x] AND [NUL] = 0 AND [REPETIT] = 0 "
    "ORDER BY %1 LIMIT 1) FROM [v] WHERE [v].[x] IS NOT NULL) "
    "SELECT count([x]) FROM [v]");
const QString kSquares = kDistinctValid.arg(QStringLiteral("[GRID]"));
const QString kCountries = kDistinctValid.arg(QStringLiteral("[DXCC]"));
const QString kExchanges = QStringLiteral(
    "SELECT count(DISTINCT [CONTROL REBUT]) FROM [QSO] "
    "WHERE [ID LLISTA] = ? AND [NUL] = 0 AND [REPETIT] = 0 AND [CONTROL REBUT] <> ''");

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
    return db_.scalar(kSquares, {idLlista_}).toInt();
}

int DistanceFigures::QuinsDXCC() const
{
    return db_.scalar(kCountries, {idLlista_}).toInt();
}

int DistanceFigures::distinctExchanges() const
{
    return db_.scalar(kExchanges, {idLlista_}).toInt();
}

}  // namespace kx
