#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Where a longitude and latitude fall on the shipped maps, at the
// projections by which the map window places locator squares.
QPoint europe(double lon, double lat)
{
    return {int(std::floor(60 + (lon + 20) * 10)), int(std::floor(25 + (70 - lat) * 11))};
}

QPoint spain(double lon, double lat)
{
    return {int(std::floor(75 + (lon + 10) * 47.5)), int(std::floor(45 + (43 - lat) * 47))};
}

QPoint canaries(double lon, double lat)
{
    return {int(std::floor(565 + (lon + 18) * 37.5)), int(std::floor(350 + (29 - lat) * 43))};
}

struct Place {
    const char* name;
    QPoint at;
    bool land;
};

void expectGround(const QImage& map, const std::vector<Place>& places, QPoint seaAt, QPoint landAt)
{
    const QRgb sea = map.pixel(seaAt);
    const QRgb land = map.pixel(landAt);
    ASSERT_NE(sea, land);
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(map.pixel(p.at), p.land ? land : sea);
    }
}

TEST(MapPicturesTest, EuropeShowsLandAndSeaWhereTheyAre)
{
    const QImage map(QStringLiteral(":/kx/shipped/EUROPA.gif"));
    ASSERT_FALSE(map.isNull());
    EXPECT_EQ(map.size(), QSize(774, 508));
    // The corner of JN11, where the map window marks it.
    EXPECT_EQ(europe(2, 42), QPoint(280, 333));
    expectGround(map,
                 {{"Madrid", europe(-3.7, 40.4), true},
                  {"Paris", europe(2.35, 48.85), true},
                  {"Bay of Biscay", europe(-5, 45), false},
                  {"Atlantic west of Ireland", europe(-15, 53), false},
                  {"Balearic Sea", europe(2.5, 40.5), false},
                  {"Black Sea", europe(34, 43), false},
                  {"Sicily", europe(14, 37.5), true},
                  {"Baltic", europe(19, 56), false},
                  {"Ireland", europe(-8, 53), true}},
                 europe(-20, 40), europe(10, 50));
}

TEST(MapPicturesTest, SpainAndTheCanaryInsetShowLandAndSeaWhereTheyAre)
{
    const QImage map(QStringLiteral(":/kx/shipped/SPAIN.GIF"));
    ASSERT_FALSE(map.isNull());
    // The corners of IN53 and JN01, where the map window marks them.
    EXPECT_EQ(spain(-10, 44), QPoint(75, -2));
    EXPECT_EQ(spain(0, 42), QPoint(550, 92));
    expectGround(map,
                 {{"Madrid", spain(-3.7, 40.4), true},
                  {"Barcelona hinterland", spain(1.9, 41.6), true},
                  {"Mallorca", spain(2.95, 39.6), true},
                  {"Atlantic off Portugal", spain(-10.5, 39), false},
                  {"Mediterranean off Valencia", spain(1, 39), false},
                  {"Tenerife", canaries(-16.6, 28.25), true},
                  {"Gran Canaria", canaries(-15.6, 27.95), true},
                  {"Sea between the islands", canaries(-16.05, 28.5), false}},
                 spain(-11, 37), spain(-4, 39));
}

// The land outlines are remade from GMT, which leaves its session file in
// the folder it runs in: a stand-in for GMT that does the same shows the
// script keeps it out of the folder it was started from (the source tree).
TEST(MapSources, TheCoastScriptLeavesNoGmtFilesBehind)
{
    QTemporaryDir tools;
    QTemporaryDir work;
    ASSERT_TRUE(tools.isValid() && work.isValid());
    QFile gmt(tools.filePath(QStringLiteral("gmt")));
    ASSERT_TRUE(gmt.open(QIODevice::WriteOnly));
    gmt.write("#!/bin/sh\n"
              "echo '# GMT 6 Session common arguments shelf' > gmt.history\n"
              "case \"$1\" in\n"
              "coast) printf '> Andorra\\n1.4 42.4\\n1.8 42.4\\n1.8 42.7\\n1.4 42.7\\n' ;;\n"
              "simplify) cat ;;\n"
              "esac\n");
    gmt.close();
    gmt.setPermissions(gmt.permissions() | QFile::ExeOwner);

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), tools.path() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(work.path());
    const QString coast = work.filePath(QStringLiteral("coast.txt"));
    run.start(QStringLiteral(KX_PYTHON), {QStringLiteral(KX_SOURCE_DIR "/scripts/make-coast.py"), coast});
    ASSERT_TRUE(run.waitForFinished(60000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

    QFile made(coast);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    EXPECT_TRUE(made.readAll().endsWith("140,4240 180,4240 180,4270 140,4270\n"));
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files), QStringList({QStringLiteral("coast.txt")}));
}

}  // namespace
