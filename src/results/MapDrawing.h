#pragma once

#include "schema/Database.h"
#include "shell/ProgramState.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>

namespace kx {

// Drawing on the maps of worked squares, in the pixels of their pictures:
// the Europe map puts longitude 20 W at x = 60 with 10 pixels a degree and
// latitude 70 N at y = 25 with 11 pixels a degree (a square is 20 x 11); the
// Spain map puts 10 W at x = 75 and 43 N at y = 45 (a square is 95 x 47),
// with the Canary squares IL28 and IL38 in an inset at the lower right.
namespace mapdrawing {

// The top-left corner of a square on the Europe map (JN11 gives (280, 333)),
// or none for an empty square. Squares off the picture are placed anyway.
std::optional<QPoint> europeSquare(const QString& grid);
// The top-left corner of a square on the Spain map (IN53 gives (75, -2),
// JN01 (550, 92)); none for an empty square, for the four squares under the
// inset (JM05, JM06, JM15, JM16) and for squares outside the map.
std::optional<QPoint> spainSquare(const QString& grid);

// `GridsGrans`: the field grid and the field letters.
void GridsGrans(QImage& map);
// `GridsPetits`: the square grid, leaving out the field lines when the
// field grid is on.
void GridsPetits(QImage& map, bool fieldGridOn);
// `LletresPetites`: the two digits of every square of the picture.
void LletresPetites(QImage& map);
// `GridsPetitsEsp`, first part: the Spain grid and inset lines.
void GridsPetitsEspLines(QImage& map);
// `GridsPetitsEsp`, last part: the square labels, over the marks.
void GridsPetitsEspLabels(QImage& map);
// `Marcar`: a worked square (a red cross in a red box), or the own square
// (a yellow box with a blue outline), on the Europe map.
void Marcar(QImage& map, const QString& grid, bool own);
// `MarcarEsp`: a worked square on the Spain map (a white hatched box with a
// yellow centre).
void MarcarEsp(QImage& map, const QString& grid);

// The distinct squares of the valid QSOs (neither annulled nor duplicate)
// of a selection, over the view of its mode; "" stands for QSOs without one.
QStringList workedSquares(const Database& contest, const QString& modeVista, const QsoFilter& filter);

}  // namespace mapdrawing
}  // namespace kx
