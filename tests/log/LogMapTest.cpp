#include "log/LogMap.h"

#include "schema/ProgramFolder.h"
#include "schema/Schema.h"

#include "support/ContestBuilder.h"
#include "support/StatementLog.h"
#include "support/TempFolder.h"

#include <QColor>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::Qso;

namespace {

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kClean = qRgb(240, 240, 200);

QImage cleanMap()
{
    QImage map(774, 508, QImage::Format_RGB32);
    map.fill(kClean);
    return map;
}

TEST(LogMapTest, SquaresArePlacedByTheirLettersAndDigits)
{
    struct Case {
        const char* grid;
        std::optional<QPoint> expected;
    };
    const std::vector<Case> cases = {
        {"JN01", QPoint(260, 333)}, {"jn01", QPoint(260, 333)}, {"IN80", QPoint(220, 344)},
        {"JO65", QPoint(380, 179)}, {"", std::nullopt},        {"JN01AA", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid);
        EXPECT_EQ(logmap::squareCorner(QString::fromUtf8(c.grid)), c.expected);
    }
}

TEST(LogMapTest, MarkingDrawsACrossedBoxAndErasingRestoresTheMap)
{
    const QImage clean = cleanMap();
    QImage shown = clean;
    logmap::Marcar(shown, clean, "JN01", "M");
    const QPoint at(260, 333);
    for (const QPoint& p : {at, at + QPoint(20, 11), at + QPoint(20, 0), at + QPoint(0, 11), at + QPoint(10, 5)})
        EXPECT_EQ(shown.pixel(p), kRed) << p.x() << "," << p.y();
    EXPECT_EQ(shown.pixel(at + QPoint(5, 1)), kClean);
    const QImage marked = shown;
    logmap::Marcar(shown, clean, "JN01", "M");
    EXPECT_EQ(shown, marked);  // twice is the same

    for (const char* nothing : {"X", ""}) {
        QImage again = marked;
        logmap::Marcar(again, clean, "JN01", QString::fromUtf8(nothing));
        EXPECT_EQ(again, marked);
    }
    QImage again = marked;
    logmap::Marcar(again, clean, QString(), "M");
    EXPECT_EQ(again, marked);

    logmap::Marcar(shown, clean, "JN01", "E");
    // 21 by 11 pixels come back; the box's bottom edge lies below them.
    for (int x = 0; x <= 20; ++x)
        for (int y = 0; y <= 10; ++y)
            EXPECT_EQ(shown.pixel(at + QPoint(x, y)), kClean);
    EXPECT_EQ(shown.pixel(at + QPoint(0, 11)), kRed);
}

TEST(LogMapTest, OnlyValidQsosKeepASquareWorked)
{
    test::ProgramFolderFixture folder;
    ContestBuilder contest;
    const int list = contest.list();
    const int other = contest.list();
    contest.qso(list, Qso().call("EA3AAA").locator("JN01AA"));
    contest.qso(list, Qso().call("EA3BBB").locator("JN11AA").annulled());
    contest.qso(list, Qso().call("EA3CCC").locator("JN12AA").duplicate());
    contest.qso(list, Qso().call("EA3DDD").locator("JN01BB"));
    contest.qso(list, Qso().call("EA3EEE").locator(""));
    contest.qso(other, Qso().call("EA3FFF").locator("IN80AA"));
    // A square whose first QSO is a duplicate is worked by its next one, and
    // one square in two spellings is one square.
    contest.qso(list, Qso().call("EA3GGG").locator("JN20AA").duplicate());
    contest.qso(list, Qso().call("EA3HHH").locator("JN20BB"));
    contest.qso(list, Qso().call("EA3III").set("GRID", "jn01"));

    EXPECT_EQ(logmap::workedSquares(contest.db(), list), (QStringList{"JN01", "JN20"}));
    const QImage clean = cleanMap();
    QImage shown = clean;
    logmap::MarcarGrids(shown, clean, contest.db(), list);
    // The middle of a square lies on the cross of its mark.
    const QPoint middle(10, 5);
    EXPECT_EQ(shown.pixel(*logmap::squareCorner("JN01") + middle), kRed);
    EXPECT_EQ(shown.pixel(*logmap::squareCorner("JN11") + middle), kClean);  // annulled
    EXPECT_EQ(shown.pixel(*logmap::squareCorner("JN12") + middle), kClean);  // a duplicate

    struct Case {
        const char* grid;
        bool worked;
    };
    for (const Case& c : std::vector<Case>{{"JN01", true}, {"jn01", true}, {"JN11", false}, {"JN12", false},
                                           {"IN80", false}}) {
        SCOPED_TRACE(c.grid);
        EXPECT_EQ(logmap::squareWorked(contest.db(), list, QString::fromUtf8(c.grid)), c.worked);
    }
}

// The map's squares at opening come from the figures every write keeps:
// the list's QSOs are not read for them, whatever the size of the list.
TEST(LogMapTest, TheSquaresWorkedAreReadWithoutReadingTheListsQsos)
{
    test::ProgramFolderFixture folder;
    ContestBuilder contest;
    const int list = contest.list();
    for (int n = 0; n < 40; ++n)
        contest.qso(list, Qso().call(QStringLiteral("EA3A%1").arg(n)).locator(n % 2 ? "JN01AA" : "JN11AA"));
    contest.db().listFigures(list);
    const test::StatementLog log(contest.db());
    EXPECT_EQ(logmap::workedSquares(contest.db(), list), (QStringList{"JN01", "JN11"}));
    for (const QString& sql : log.started())
        EXPECT_FALSE(sql.contains(QLatin1String("[QSO]"))) << sql.toStdString();
}

// The squares are read through a query the engine reports as a view's: on a
// station connected to another's folder, where only known code may run, it
// still runs.
TEST(LogMapTest, TheSquaresOfAListInAnotherStationsFolderAreRead)
{
    test::ProgramFolderFixture own;
    QTemporaryDir share;
    Schema::layOut(share.path());
    int list = 0;
    {
        ContestBuilder contest(Database::openFile(ProgramFolder::fileIn(share.path(), "Contest.mdb")));
        list = contest.list();
        contest.qso(list, Qso().call("EA3AAA").locator("JN01AA"));
        contest.qso(list, Qso().call("EA3BBB").locator("JN11AA"));
    }
    Database::closeAll();
    ProgramFolder::connectTo(share.path());
    EXPECT_EQ(logmap::workedSquares(Database::open("Contest.mdb"), list), (QStringList{"JN01", "JN11"}));
    Database::closeAll();
    ProgramFolder::connectTo({});
}

}  // namespace
