#include "log/LogMap.h"

#include "schema/Database.h"
#include "scoring/ListFigures.h"

#include <QPainter>
#include <QSqlRecord>

namespace kx::logmap {

namespace {

// It asks for a column no index holds: asked for nothing, the engine goes
// through a wider index of the list that covers the query instead of seeking
// the square on the list's squares index, on every QSO entered.
const QString kSquareWorked = QStringLiteral(
    "SELECT [INDICATIU] FROM [QSO] WHERE [ID LLISTA] = ? AND [GRID] = ? AND [REPETIT] = 0 AND [NUL] = 0 LIMIT 1");

}  // namespace

std::optional<QPoint> squareCorner(const QString& grid)
{
    if (grid.size() != 4)
        return std::nullopt;
    const QString g = grid.toUpper();
    const int a = g.at(0).unicode() - 72;
    const int b = 81 - g.at(1).unicode();
    const int c = g.at(2).digitValue();
    const int d = g.at(3).digitValue();
    return QPoint(60 + 200 * (a - 1) + 20 * c, 3 + 110 * b - 11 * (d - 1));
}

void Marcar(QImage& shown, const QImage& clean, const QString& grid, const QString& mode)
{
    const std::optional<QPoint> at = squareCorner(grid);
    if (!at || shown.isNull())
        return;
    const QRect box(*at, QSize(kSquareWidth, kSquareHeight));
    QPainter p(&shown);
    if (mode == QLatin1String("M")) {
        p.setPen(QColor(255, 0, 0));
        p.drawLine(box.topLeft(), box.topLeft() + QPoint(kSquareWidth, kSquareHeight));
        p.drawLine(box.topLeft() + QPoint(0, kSquareHeight), box.topLeft() + QPoint(kSquareWidth, 0));
        p.drawRect(QRect(box.topLeft(), QSize(kSquareWidth, kSquareHeight)));
    } else if (mode == QLatin1String("E") && !clean.isNull()) {
        const QRect area(*at, QSize(kSquareWidth + 1, kSquareHeight));
        p.drawImage(area.topLeft(), clean, area);
    }
}

QStringList workedSquares(const Database& db, int idLlista)
{
    // The squares of the list's valid QSOs are among the figures every
    // write keeps: read as kept, at any size of the list.
    QStringList out;
    const Database::ListFigureSet kept = db.listFigures(idLlista, {figure::kSquares});
    for (const auto& [square, qsos] : kept.values.value(figure::kSquares))
        if (qsos > 0)
            out << square.toUpper();
    out.sort();
    return out;
}

void MarcarGrids(QImage& shown, const QImage& clean, const Database& db, int idLlista)
{
    for (const QString& square : workedSquares(db, idLlista))
        Marcar(shown, clean, square, QStringLiteral("M"));
}

bool squareWorked(const Database& db, int idLlista, const QString& grid)
{
    return db.cursor(kSquareWorked, {idLlista, grid}).next();
}

}  // namespace kx::logmap
