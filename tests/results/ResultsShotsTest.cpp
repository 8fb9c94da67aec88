// Pictures of the search, statistics, chart, earlier-QSOs and map windows in
// both languages, for a person to look at. Runs only when KX_SHOTS names a
// folder, under a real X server:
//   KX_SHOTS=/tmp/shots QT_QPA_PLATFORM=xcb
//   xvfb-run -a -s "-screen 0 1280x1024x24" tests/test_results --gtest_filter='ResultsShots*'
#include "results/ActivityChartWindow.h"
#include "results/EarlierQsosWindow.h"
#include "results/MapWindow.h"
#include "results/ResultsWindows.h"
#include "results/SearchWindow.h"
#include "results/Selection.h"
#include "results/StatisticsWindow.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMdiArea>
#include <gtest/gtest.h>

namespace kx {
namespace {

void settle()
{
    for (int i = 0; i < 30; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

void shoot(QWidget* w, const QString& name)
{
    settle();
    w->grab().save(QDir(qEnvironmentVariable("KX_SHOTS")).filePath(name));
}

TEST(ResultsShots, EveryWindowInBothLanguages)
{
    if (qEnvironmentVariableIsEmpty("KX_SHOTS"))
        GTEST_SKIP() << "KX_SHOTS not set";
    QDir().mkpath(qEnvironmentVariable("KX_SHOTS"));
    QIcon::setFallbackThemeName(QStringLiteral("Tango"));
    registerResultsWindows();
    for (int language : {0, 1}) {
        test::ProgramFolderFixture folder;
        RecordingMessageSink sink;
        Database::open(QStringLiteral("Extres.mdb"))
            .exec(QStringLiteral("UPDATE [Quin Idioma] SET [quinidioma] = ?"), {language});
        test::ContestBuilder contest;
        contest.part(test::Part(1).from("2026-07-04", "14:00:00").to("2026-07-04", "20:00:00"));
        const int list = contest.list();
        const char* calls[] = {"EA3AAA", "EB5BBB", "F6CCC", "EA6DDD", "I1EEE", "EA1FFF", "EA3GGG", "DL1HHH"};
        const char* locators[] = {"JN11AA", "IM98BB", "JN23CC", "JM19DD", "JN45EE", "IN53FF", "JN01GG", "JO50HH"};
        const char* dxcc[] = {"EA", "EA", "F", "EA6", "I", "EA", "EA", "DL"};
        for (int i = 0; i < 8; ++i)
            contest.qso(list, test::Qso()
                                  .call(calls[i])
                                  .locator(locators[i])
                                  .qrb(100 + 97 * i)
                                  .dxcc(dxcc[i])
                                  .at("2026-07-04", QStringLiteral("%1:10:00").arg(14 + i % 5, 2, 10, QChar('0'))));
        MainWindow main;
        main.startUp();
        main.setGeometry(0, 0, 1280, 1000);
        main.show();
        const QString lang = language == 0 ? QStringLiteral("es") : QStringLiteral("ca");

        QWidget* search = main.showWindow(SearchWindow::Name);
        shoot(main.window(), "search-" + lang + ".png");
        MainWindow::closeChild(search);
        settle();

        selection::selectList(state(), list);
        state().LlistaActual = list;
        state().GridPropi = QStringLiteral("JN11");
        {
            StatisticsWindow w(&main);
            w.show();
            w.compute();
            shoot(&w, "statistics-" + lang + ".png");
        }
        {
            ActivityChartWindow w(&main);
            w.show();
            shoot(&w, "chart-" + lang + ".png");
        }
        {
            EarlierQsosWindow w("EA3AAA", QVariant(), &main);
            w.show();
            shoot(&w, "earlier-" + lang + ".png");
        }
        for (const char* name : {"EUROPA.gif", "SPAIN.GIF"})
            QFile::copy(QStringLiteral(":/kx/shipped/") + name, folder.file(name));
        main.showWindow(MapWindow::Name);
        shoot(main.window(), "map-europe-" + lang + ".png");
        MainWindow::button(main.mapToolBar(), "SPAIN")->trigger();
        shoot(main.window(), "map-spain-" + lang + ".png");
        main.mdiArea()->closeAllSubWindows();
        settle();
        selection::clear(state());
        state().Idioma = 0;
    }
}

}  // namespace
}  // namespace kx
