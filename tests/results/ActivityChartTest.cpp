/*
 * Checks the split of a contest part into hour slots, then the chart window that draws QSOs per
 * hour. The window tests read its bar series, row labels and title, press its toolbar actions, and
 * open the picture file and PDF that come out of it. ActivityChartWindow is built without
 * arguments, so the language, current list and dossier selection have to be in the global state()
 * before it is constructed. That state and the icon theme outlive a test, which is why they are
 * reset or put back here.
 */
#include "results/ActivityChartWindow.h"

#include "printing/MmPrinter.h"
#include "results/Driving.h"
#include "results/Selection.h"
#include "schema/ProgramFolder.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "support/ContestBuilder.h"
#include "support/PdfText.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QToolBar>
#include <gtest/gtest.h>

#include <numeric>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::Part;
using kx::test::Qso;

namespace {

QStringList labels(const QList<HourSlot>& hours)
{
    QStringList out;
    for (const HourSlot& s : hours)
        out << s.label;
    return out;
}

// The start is cut down to its whole hour and the end rounded up, so 14:45 to 16:00 gives two
// slots and 14:00 to 20:30 gives seven. An end at or before the start still has to yield one slot,
// never an empty list.
TEST(ActivityRules, HourSlotsRunFromTheStartsWholeHourToTheEnd)
{
    const auto at = [](const char* d, const char* t) {
        return QDateTime(QDate::fromString(d, Qt::ISODate), QTime::fromString(t, "HH:mm"));
    };
    struct Case {
        const char* name;
        QDateTime from, to;
        QStringList labels;
    };
    // Over midnight the last hour of the day reads "23 a 24", not "23 a 00", and the next slot
    // starts again from 00.
    const std::vector<Case> cases = {
        {"14:00 to 20:00", at("2026-07-04", "14:00"), at("2026-07-04", "20:00"),
         {"14 a 15", "15 a 16", "16 a 17", "17 a 18", "18 a 19", "19 a 20"}},
        {"to 20:30 gets a seventh hour", at("2026-07-04", "14:00"), at("2026-07-04", "20:30"),
         {"14 a 15", "15 a 16", "16 a 17", "17 a 18", "18 a 19", "19 a 20", "20 a 21"}},
        {"minutes of the start dropped", at("2026-07-04", "14:45"), at("2026-07-04", "16:00"),
         {"14 a 15", "15 a 16"}},
        {"over midnight", at("2026-07-04", "22:00"), at("2026-07-05", "01:00"), {"22 a 23", "23 a 24", "00 a 01"}},
        {"an end not after the start", at("2026-07-04", "14:00"), at("2026-07-04", "13:00"), {"14 a 15"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(labels(hourSlots(c.from, c.to)), c.labels);
    }
}

// One contest with a part of three hours across midnight and a shorter one of an hour and a half
// the next morning. Members are built in declaration order and destroyed in reverse, so the
// program folder exists before the contest is written and outlives it.
class ActivityChartTest : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
    RecordingMessageSink messages;
    ContestBuilder contest;
    int list = 0;

    ActivityChartTest()
    {
        // With Idioma 0 the captions come out in Spanish, with 1 in Catalan; the tests that switch
        // it set it back to 0.
        state().Idioma = 0;
        selection::clear(state());
        contest.part(Part(1).from("2026-07-04", "22:00:00").to("2026-07-05", "01:00:00"));
        contest.part(Part(2).from("2026-07-05", "08:00:00").to("2026-07-05", "09:30:00"));
        list = contest.list();
        state().LlistaActual = list;
        contest.qso(list, Qso().call("EA3AAA").part(1).at("2026-07-04", "22:10:00"));
        contest.qso(list, Qso().call("EA3BBB").part(1).at("2026-07-04", "22:50:00"));
        contest.qso(list, Qso().call("EA3CCC").part(1).at("2026-07-05", "00:30:00"));
        // Falls in the 00 to 01 slot next to EA3CCC, so a chart that counted annulled QSOs would
        // show 2 there instead of 1.
        contest.qso(list, Qso().call("EA3DDD").part(1).at("2026-07-05", "00:40:00").annulled());
        contest.qso(list, Qso().call("EA3EEE").part(2).at("2026-07-05", "09:15:00"));
        contest.qso(list, Qso().call("EA3FFF").part(2).at("2026-07-05", "11:00:00"));  // after its part
    }
    ~ActivityChartTest() override { selection::clear(state()); }

    // Reads the values of the first series, one inner list per bar set and so per part. A chart
    // without a series, or with one of another type, gives an empty list, and the caller's
    // comparison fails instead of the test crashing.
    static QList<QList<double>> bars(const ActivityChartWindow& w)
    {
        QList<QList<double>> out;
        auto* series = qobject_cast<QBarSeries*>(w.chart()->series().value(0));
        if (!series)
            return out;
        for (QBarSet* set : series->barSets()) {
            QList<double> values;
            for (int i = 0; i < set->count(); ++i)
                values << set->at(i);
            out << values;
        }
        return out;
    }
};

TEST_F(ActivityChartTest, EachPartIsASeriesOfItsHours)
{
    ActivityChartWindow w;
    ASSERT_EQ(w.parts().size(), 2);
    EXPECT_EQ(w.parts()[0].label, "Parte 1");
    // Part 1 has 22:10 and 22:50 in its first hour, nothing from 23:00, and 00:30 in its third.
    // Part 2 has 09:15 in its second hour; its QSO of 11:00 lies outside both slots and is not
    // drawn. Its row is filled with a zero to the length of the longer part.
    EXPECT_EQ(bars(w), (QList<QList<double>>{{2, 0, 1}, {0, 1, 0}}));
    // The shorter part shows no hour beyond its end.
    EXPECT_EQ(w.rowLabels(), (QStringList{"22 a 23\n08 a 09", "23 a 24\n09 a 10", "00 a 01\n"}));
    EXPECT_EQ(w.chart()->title(), "Actividad por horas");
    auto* series = qobject_cast<QBarSeries*>(w.chart()->series().value(0));
    EXPECT_EQ(series->barSets()[1]->label(), "Parte 2");
}

TEST_F(ActivityChartTest, TheBarsOfAPartAddUpToTheQsosItHolds)
{
    // The part ends at 01:00, and a QSO of 01:00 is still one of its QSOs.
    contest.qso(list, Qso().call("EA3GGG").part(1).at("2026-07-05", "01:00:00"));
    ActivityChartWindow w;
    const QList<QList<double>> shown = bars(w);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], (QList<double>{2, 0, 2}));
    // Counted straight from the table, apart from the chart: 22:10, 22:50, 00:30 and 01:00 make 4,
    // the same as 2 + 0 + 2 in the bars.
    const double held = contest.db()
                            .scalar("SELECT count(*) FROM [QSO] WHERE [ID LLISTA] = ? AND [PERIODE] = 1 AND [NUL] = 0",
                                    {list})
                            .toDouble();
    EXPECT_EQ(std::accumulate(shown[0].begin(), shown[0].end(), 0.0), held);
}

TEST_F(ActivityChartTest, TheLegendNamesThePartsInCatalan)
{
    state().Idioma = 1;
    ActivityChartWindow w;
    // Set back before the legend is read, so the names checked are those the window was built
    // with.
    state().Idioma = 0;
    auto* series = qobject_cast<QBarSeries*>(w.chart()->series().value(0));
    ASSERT_NE(series, nullptr);
    QStringList legend;
    for (QBarSet* set : series->barSets())
        legend << set->label();
    EXPECT_EQ(legend, (QStringList{"Part 1", "Part 2"}));
}

TEST_F(ActivityChartTest, TheDossierPictureIsWrittenWithTheSpanishTitle)
{
    state().Idioma = 1;
    // The list has to be chosen for the dossier before the window is built. The inner scope then
    // destroys the window, so the picture is looked for only once the window is finished with it.
    selection::selectForDossier(state(), list);
    {
        ActivityChartWindow w;
        EXPECT_EQ(w.chart()->title(), "Activitat per hores");
    }
    state().Idioma = 0;
    // A missing file and one that cannot be decoded both give a null image, so this one check
    // covers both.
    const QImage picture(ProgramFolder::file(ActivityChartWindow::PictureFile));
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 300);
    EXPECT_FALSE(QFile::exists(ProgramFolder::file("KXGraf.BMP")));
}

TEST_F(ActivityChartTest, PrintsTheContestNameOverTheChartInLandscape)
{
    QTemporaryDir pdfs;
    PrintOutput::setPdfFolder(pdfs.path());
    ActivityChartWindow w;
    w.show();
    MainWindow::button(w.findChild<QToolBar*>("Toolbar1"), "IMPRIMIR")->trigger();
    // Reset before the first ASSERT, because a failing ASSERT leaves the test at once and later
    // tests would still print into this folder.
    PrintOutput::setPdfFolder(QString());
    const test::PdfText pdf(pdfs.filePath("doc-001.pdf"));
    ASSERT_EQ(pdf.pageCount(), 1);
    EXPECT_TRUE(pdf.page(0).landscape());
    const auto title = pdf.page(0).find(contest.db()
                                            .scalar("SELECT [DENOMINACIO] FROM [Dades generals] WHERE [NUM CONTEST] = ?",
                                                    {contest.contest()})
                                            .toString());
    ASSERT_TRUE(title.has_value());
    // The midpoint of the title must lie between 138 and 142 in the page's coordinates, which
    // checks centring whatever the length of the contest name.
    EXPECT_NEAR((title->x1 + title->x2) / 2, 140, 2);
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().box.text, "Gráfico enviado a impresora");
}

TEST_F(ActivityChartTest, EscapeAndSalirClose)
{
    ActivityChartWindow w;
    w.show();
    test::pressKey(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    w.show();
    MainWindow::button(w.findChild<QToolBar*>("Toolbar1"), "SALIR")->trigger();
    EXPECT_FALSE(w.isVisible());
}

// By keyboard alone: Tab reaches the toolbar's buttons, each with its
// picture, and Enter on "Salir" leaves.
TEST_F(ActivityChartTest, TabReachesTheToolbarWhereEnterPressesAButton)
{
    // The theme the program falls back on, whose pictures every button must
    // find, where the desktop keeps its themes.
    const QString theme = QIcon::themeName();
    // Theme name and search paths belong to the whole process, so both are kept here and put back
    // at the end.
    const QStringList paths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths(
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, "icons", QStandardPaths::LocateDirectory));
    QIcon::setThemeName(QStringLiteral("Tango"));
    ActivityChartWindow w;
    test::showActive(&w);
    auto* bar = w.findChild<QToolBar*>("Toolbar1");
    QWidget* chart = w.findChild<QWidget*>("G");
    EXPECT_EQ(test::buttonsTabMisses(&w, chart), QStringList());
    for (QAction* a : bar->actions())
        EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
    QWidget* salir = bar->widgetForAction(MainWindow::button(bar, "SALIR"));
    ASSERT_TRUE(test::tabStops(&w, chart).contains(salir));
    salir->setFocus(Qt::TabFocusReason);
    test::pressFocused(Qt::Key_Return);
    EXPECT_FALSE(w.isVisible());
    QIcon::setThemeName(theme);
    QIcon::setThemeSearchPaths(paths);
}

// A weekend's part of sixty hours, in the window as it opens: the hours
// shown under the bars are read whole, none cut to dots.
TEST(ActivityChartWeekend, TheHoursOfALongPartAreReadWhole)
{
    test::ProgramFolderFixture folder;
    RecordingMessageSink messages;
    ContestBuilder contest;
    selection::clear(state());
    // 16 hours on the first day, 24 on the second and 20 on the third make the sixty slots.
    contest.part(Part(1).from("2026-12-12", "08:00:00").to("2026-12-14", "20:00:00"));
    const int list = contest.list();
    state().LlistaActual = list;
    contest.qso(list, Qso().call("EA3AAA").part(1).at("2026-12-13", "12:40:00"));
    for (const int idioma : {0, 1}) {
        SCOPED_TRACE(idioma);
        state().Idioma = idioma;
        ActivityChartWindow w;
        w.show();
        // Showing and laying out the chart goes through queued events, and one event can queue
        // another; a single round might leave the labels in an unfinished state.
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        QStringList hours;
        QStringList cut;
        for (QGraphicsItem* item : w.chart()->scene()->items()) {
            const auto* text = dynamic_cast<QGraphicsTextItem*>(item);
            if (!text || !item->isVisible())
                continue;
            const QString shown = text->toPlainText();
            // A cut label can end in three full stops or in the single ellipsis character, so both
            // are looked for.
            if (shown.contains(QStringLiteral("...")) || shown.contains(QChar(0x2026)))
                cut << shown;
            else if (shown.contains(QStringLiteral(" a ")))
                hours << shown;
        }
        EXPECT_EQ(cut.join(QStringLiteral(" | ")).toStdString(), "");
        // Where sixty do not fit side by side, every other one or so is shown.
        EXPECT_GE(hours.size(), 15) << hours.join(" | ").toStdString();
    }
    state().Idioma = 0;
    selection::clear(state());
}

}  // namespace

