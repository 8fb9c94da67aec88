#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>

namespace kx {

class Database;

// The log window's map of locator squares: a fixed picture on which each
// square's place follows from its letters and digits. Coordinates are map
// pixels; a field is 200 pixels wide and 110 high, a square 20 by 11.
namespace logmap {

constexpr int kSquareWidth = 20;
constexpr int kSquareHeight = 11;

// The top left corner of a square ("JN01": 260, 333); nothing for a text
// that is not four characters.
std::optional<QPoint> squareCorner(const QString& grid);

// `Marcar`: "M" draws a red crossed box on the shown map, "E" copies the
// square's area (21 by 11 pixels) back from the clean map; anything else,
// and an empty square, does nothing. Drawing is clipped to the picture.
void Marcar(QImage& shown, const QImage& clean, const QString& grid, const QString& mode);

// The squares of the valid QSOs of a list.
QStringList workedSquares(const Database& db, int idLlista);
// `MarcarGrids`: marks every square of the list's valid QSOs on the shown
// map (it does not reset the map first).
void MarcarGrids(QImage& shown, const QImage& clean, const Database& db, int idLlista);
// Whether a valid QSO of the list lies in the square (its mark stays).
bool squareWorked(const Database& db, int idLlista, const QString& grid);

}  // namespace logmap

}  // namespace kx
