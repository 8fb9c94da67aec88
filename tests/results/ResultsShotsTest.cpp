// The search, statistics, chart, earlier-QSOs and map windows in both
// languages show their whole texts on every page, over a list of eight QSOs.
// With KX_SHOTS naming a folder, their pictures are left there for a person
// to look at (under a real X server they show as on a screen):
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
#include "support/WindowCheck.h"
#include "support/Waiting.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMdiArea>
#include <gtest/gtest.h>

namespace kx {
namespace {

using kx::test::settle;

// What the picture shows fits, and is left for a person when asked for.
void shoot(QWidget* w, const QString& name, QWidget* checked = nullptr)
{
    settle();
    EXPECT_EQ(test::clippedOnEveryPage(checked ? checked : w), QStringList()) << name.toStdString();
    test::pictureForAPerson(w, name);
}

TEST(ResultsShots, EveryWindowInBothLanguages)
{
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
        // Enough QSOs of one entity for its grid to scroll, some of them far.
        for (int i = 0; i < 30; ++i)
            contest.qso(list, test::Qso()
                                  .call(QStringLiteral("EA%1Z%2").arg(i % 9 + 1).arg(QChar('A' + i % 26)))
                                  .locator(QStringLiteral("IN%1%2AA").arg(70 + i % 10).arg(i % 10))
                                  .qrb(930)
                                  .dxcc("EA")
                                  .at("2026-07-04", QStringLiteral("19:%1:00").arg(i, 2, 10, QChar('0'))));
        MainWindow main;
        main.startUp();
        main.setGeometry(0, 0, 1280, 1000);
        main.show();
        const QString lang = language == 0 ? QStringLiteral("es") : QStringLiteral("ca");

        QWidget* search = main.showWindow(SearchWindow::Name);
        shoot(main.window(), "search-" + lang, search);
        MainWindow::closeChild(search);
        settle();

        selection::selectList(state(), list);
        state().LlistaActual = list;
        state().GridPropi = QStringLiteral("JN11");
        {
            StatisticsWindow w(&main);
            w.show();
            w.compute();
            shoot(&w, "statistics-" + lang);
        }
        {
            ActivityChartWindow w(&main);
            w.show();
            shoot(&w, "chart-" + lang);
        }
        {
            EarlierQsosWindow w("EA3AAA", QVariant(), &main);
            w.show();
            shoot(&w, "earlier-" + lang);
        }
        for (const char* name : {"EUROPA.gif", "SPAIN.GIF"})
            QFile::copy(QStringLiteral(":/kx/shipped/") + name, folder.file(name));
        auto* map = qobject_cast<MapWindow*>(main.showWindow(MapWindow::Name));
        ASSERT_NE(map, nullptr);
        shoot(main.window(), "map-europe-" + lang, map);
        MainWindow::button(main.mapToolBar(), "SPAIN")->trigger();
        shoot(main.window(), "map-spain-" + lang, map);
        main.mdiArea()->closeAllSubWindows();
        settle();
        selection::clear(state());
        state().Idioma = 0;
    }
}

}  // namespace
}  // namespace kx
