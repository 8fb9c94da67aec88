#include <QImage>
#include <gtest/gtest.h>

namespace {

// The map drawn at build time, as the program ships it.
QImage builtMap()
{
    return QImage(QStringLiteral(":/kx/shipped/QTHS.GIF"));
}

// The top-left corner of a square on the map, by the log window's arithmetic.
QPoint corner(const char* square)
{
    const int a = square[0] - 72;
    const int b = 81 - square[1];
    const int c = square[2] - '0';
    const int d = square[3] - '0';
    return {60 + 200 * (a - 1) + 20 * c, 3 + 110 * b - 11 * (d - 1)};
}

TEST(MapPictureTest, SquaresLieWhereTheLogWindowPlacesThem)
{
    const QImage map = builtMap();
    ASSERT_FALSE(map.isNull());
    EXPECT_EQ(map.size(), QSize(774, 508));
    // Inside a square lies sea or land (or a coast), never a grid line.
    const QList<QRgb> ground = {map.pixel(corner("IN46") + QPoint(2, 1)), map.pixel(corner("JN25") + QPoint(2, 1))};
    ASSERT_NE(ground[0], ground[1]);

    struct Case {
        const char* square;
        QPoint expected;
    };
    const std::vector<Case> cases = {
        {"JN01", {260, 333}}, {"IN80", {220, 344}}, {"IM98", {240, 366}}, {"JO65", {380, 179}},
        {"KN05", {460, 289}}, {"IL28", {100, 476}}, {"LO45", {740, 179}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.square);
        const QPoint p = corner(c.square);
        EXPECT_EQ(p, c.expected);
        // Borders run through the corner and the square's inside starts clear.
        EXPECT_FALSE(ground.contains(map.pixel(p)));
        EXPECT_FALSE(ground.contains(map.pixel(p + QPoint(20, 11))));
        for (const QPoint inside : {QPoint(2, 1), QPoint(18, 9)})
            EXPECT_NE(map.pixel(p + inside), map.pixel(p + QPoint(inside.x(), 0)));
    }
}

}  // namespace
