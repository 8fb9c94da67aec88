/*
 * Turns locator squares into pixel positions and paints grids, labels and marks straight onto the
 * image it is given. Nothing is remembered between calls, and later drawing covers earlier
 * drawing, so the caller decides the order of the layers. The offsets are tied to the scale of
 * each map picture, and a picture of another scale would need new ones. The squares to mark come
 * from a grouped query over the valid QSOs.
 */
#include "results/MapDrawing.h"

#include "results/Selection.h"

#include <QPainter>
#include <QSqlRecord>

namespace kx::mapdrawing {

namespace {

const QColor kFieldLine(0, 0, 0);
const QColor kLabel(128, 128, 128);
const QColor kSquareLine(160, 160, 160);
const QColor kSpain(68, 68, 68);
const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);
const QColor kBlue(0, 0, 128);
const QColor kWhite(255, 255, 255);

// Anything but a digit counts as 0, so a malformed square still gets a position instead of
// failing.
int digit(QChar c)
{
    return c.isDigit() ? c.digitValue() : 0;
}

QFont arial(double points, bool bold = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// Text with its top-left corner at a point, as the maps print it.
void textAt(QPainter& p, int x, int y, const QString& text)
{
    p.drawText(QRect(x, y, 400, 200), Qt::AlignLeft | Qt::AlignTop, text);
}

}  // namespace

std::optional<QPoint> europeSquare(const QString& grid)
{
    if (grid.isEmpty())
        return std::nullopt;
    const QString g = grid.toUpper();
    const int a = g.at(0).unicode() - 72;
    const int b = g.size() > 1 ? 81 - g.at(1).unicode() : 0;
    const int c = g.size() > 2 ? digit(g.at(2)) : 0;
    const int e = digit(g.at(g.size() - 1));
    return QPoint(60 + 200 * (a - 1) + 20 * c, 3 + 110 * b - 11 * (e - 1));
}

std::optional<QPoint> spainSquare(const QString& grid)
{
    if (grid.isEmpty())
        return std::nullopt;
    const QString g = grid.toUpper();
    if (g == QLatin1String("JM06") || g == QLatin1String("JM05") || g == QLatin1String("JM16")
        || g == QLatin1String("JM15"))
        return std::nullopt;
    // Here the fields count from J and N. IM98 has a = -1, b = 1, c = 9 and e = 8, so x = 550 -
    // 950 + 855 = 455 and y = 139 + 470 - 376 = 233.
    const int a = g.at(0).unicode() - 74;
    const int b = g.size() > 1 ? 78 - g.at(1).unicode() : 0;
    const int c = g.size() > 2 ? digit(g.at(2)) : 0;
    const int e = digit(g.at(g.size() - 1));
    const QPoint at(550 + 950 * a + 95 * c, 139 + 470 * b - 47 * e);
    // The lower limit of -5 for y lets in the top row, which starts at -2 and is cut by the
    // picture's edge; the row above it would start at -49.
    if (at.x() < 0 || at.x() > 800 || at.y() < -5 || at.y() > 800)
        return std::nullopt;
    return at;
}

void GridsGrans(QImage& map)
{
    QPainter p(&map);
    p.setPen(kFieldLine);
    for (int x = 60; x <= 660; x += 200)
        p.drawLine(x, 0, x, map.height());
    for (int y = 25; y <= map.height(); y += 110)
        p.drawLine(0, y, map.width(), y);
    p.setFont(arial(22));
    p.setPen(kLabel);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 4; ++j)
            textAt(p, 143 + 200 * (i - 1), 65 + 110 * (j - 1),
                   QString(QChar(u'H' + i)) + QChar(u'Q' - j));
}

void GridsPetits(QImage& map, bool fieldGridOn)
{
    QPainter p(&map);
    p.setPen(kSquareLine);
    // k counts lines so that it ends in 1 on each field line. It is 8 at x = 0 and 11 at x = 60,
    // where GridsGrans draws its first vertical. The horizontal count starts one higher and
    // reaches 11 at y = 25. It must go up for skipped lines too.
    int k = 7;
    for (int x = 0; x <= 760; x += 20) {
        ++k;
        if (!(fieldGridOn && k % 10 == 1))
            p.drawLine(x, 0, x, map.height());
    }
    k = 8;
    for (int y = 3; y <= map.height(); y += 11) {
        ++k;
        if (!(fieldGridOn && k % 10 == 1))
            p.drawLine(0, y, map.width(), y);
    }
}

void LletresPetites(QImage& map)
{
    QPainter p(&map);
    p.setFont(arial(6));
    p.setPen(kLabel);
    // The picture's left edge lies in the squares with longitude digit 7, so the digit wraps to 0
    // at x = 60, on the field line. Likewise the latitude digit starts at 1 and goes 1, 0, 9
    // downwards, reaching 9 at y = 25.
    int d = 7;
    for (int x = 0; x <= 760; x += 20) {
        int e = 1;
        for (int y = 3; y <= map.height(); y += 11) {
            textAt(p, x + 6, y + 1, QString::number(d) + QString::number(e));
            if (--e < 0)
                e = 9;
        }
        if (++d == 10)
            d = 0;
    }
}

void GridsPetitsEspLines(QImage& map)
{
    QPainter p(&map);
    p.setPen(kSpain);
    // Lines that would run into the inset stop short of it: verticals from x = 600 on end at y =
    // 330, and horizontals from y = 350 on end at x = 550.
    for (int x = 75; x <= 750; x += 95)
        p.drawLine(x, 0, x, x < 600 ? map.height() : 330);
    for (int y = 45; y <= 450; y += 47)
        p.drawLine(0, y, y < 350 ? map.width() : 550, y);
    for (int x : {565, 640, 715})
        p.drawLine(x, 330, x, map.height());
    for (int y : {393, 350})
        p.drawLine(553, y, map.width(), y);
}

void GridsPetitsEspLabels(QImage& map)
{
    QPainter p(&map);
    p.setFont(arial(10, true));
    p.setPen(kSpain);
    for (int i = 1; i <= 8; ++i)
        for (int j = 1; j <= 9; ++j) {
            // Latitude digits fall from 3 to 0 over the first four rows, then go on from 9 in
            // field M. For i = 2 and j = 1 the label is IN53, printed at (108, 13), which is (33,
            // 15) inside its square.
            const int lat = 4 - j < 0 ? 14 - j : 4 - j;
            const QString label = QString(i <= 6 ? u'I' : u'J') + QChar(j <= 4 ? u'N' : u'M')
                + QString::number((i + 3) % 10) + QString::number(lat);
            if (label == QLatin1String("JM06") || label == QLatin1String("JM05") || label == QLatin1String("JM16")
                || label == QLatin1String("JM15"))
                continue;
            textAt(p, 75 + 95 * (i - 2) + 33, 45 + 47 * (j - 2) + 15, label);
        }
    textAt(p, 588, 365, QStringLiteral("IL28"));
    textAt(p, 665, 365, QStringLiteral("IL38"));
}

void Marcar(QImage& map, const QString& grid, bool own)
{
    const std::optional<QPoint> at = europeSquare(grid);
    if (!at)
        return;
    QPainter p(&map);
    const QRect box(at->x(), at->y(), 20, 11);
    if (own) {
        // The own square is filled and hides the map under it, while a worked square is only
        // crossed and leaves it visible.
        p.fillRect(box, kYellow);
        p.setPen(kBlue);
        p.drawRect(box);
        return;
    }
    p.setPen(kRed);
    p.drawLine(box.topLeft(), box.topLeft() + QPoint(20, 11));
    p.drawLine(box.topLeft() + QPoint(0, 11), box.topLeft() + QPoint(20, 0));
    // drawRect reaches one pixel past the width and height, so the box closes on the same corners
    // as the cross.
    p.drawRect(box);
}

void MarcarEsp(QImage& map, const QString& grid)
{
    const QString g = grid.toUpper();
    QRect outline;
    QRect centre;
    // The inset is not at the map's scale, so its two squares have fixed boxes; the formula would
    // put IL28 at x = -210 and return none.
    if (g == QLatin1String("IL28")) {
        outline = QRect(QPoint(567, 352), QPoint(638, 391));
        centre = QRect(QPoint(586, 365), QPoint(617, 379));
    } else if (g == QLatin1String("IL38")) {
        outline = QRect(QPoint(642, 352), QPoint(713, 391));
        centre = QRect(QPoint(661, 365), QPoint(692, 379));
    } else if (const std::optional<QPoint> at = spainSquare(g)) {
        outline = QRect(*at + QPoint(2, 2), *at + QPoint(94, 46));
        // The label printed afterwards starts at (33, 15) in the square, inside this yellow patch.
        centre = QRect(*at + QPoint(30, 13), *at + QPoint(63, 30));
    } else {
        return;
    }
    QPainter p(&map);
    p.setPen(QPen(kWhite, 2));
    p.setBrush(QBrush(kWhite, Qt::DiagCrossPattern));
    p.drawRect(outline);
    p.setPen(QPen(kYellow, 1));
    p.setBrush(kYellow);
    p.drawRect(centre);
}

QStringList workedSquares(const Database& contest, const QString& modeVista, const QsoFilter& filter)
{
    // The condition is added to the caller's filter, whose parameters are still bound below.
    const QsoFilter valid = selection::narrowed(filter, QStringLiteral("[QSO].[NUL] = 0 AND [QSO].[REPETIT] = 0"));
    QStringList squares;
    for (const QSqlRecord& r :
         contest.select(selection::selectSql(selection::viewFor(modeVista), valid, QStringLiteral("[QSO].[GRID]"))
                            + QStringLiteral(" GROUP BY [QSO].[GRID]"),
                        valid.params))
        squares << r.value(0).toString();
    return squares;
}

}  // namespace kx::mapdrawing
