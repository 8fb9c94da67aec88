/*
 * Tests the map of worked locator squares at two levels. The first two tests call the mapdrawing
 * functions directly, on locator texts and a blank picture, with no window. The fixture tests then
 * drive the window, usually inside a shown MainWindow, through its toolbar and menu actions, and
 * read pixels back from its picture. The window takes its QSOs from the selection in the shared
 * state(), so a list is selected before a window opens and cleared after the windows close.
 * Printing goes to a temporary PDF folder, where the file is read back.
 */
#include "results/MapDrawing.h"
#include "results/MapWindow.h"

#include "log/LogWindow.h"

#include "printing/MmPrinter.h"
#include "results/Driving.h"
#include "results/Selection.h"
#include "schema/ProgramFolder.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "support/ContestBuilder.h"
#include "support/PdfText.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::Qso;

namespace {

TEST(MapDrawingRules, SquaresLieWhereTheMapsPlaceThem)
{
    struct Case {
        const char* grid;
        std::optional<QPoint> europe;
        std::optional<QPoint> spain;
    };
    // A square is 20 by 11 pixels on the Europe map and 95 by 47 on the Spain map, and y falls
    // towards the north. IN53 is five squares west of JN01, 260 - 5 * 20 = 160, and two north of
    // JN11, 333 - 2 * 11 = 311. On the Spain map the same steps give 550 - 5 * 95 = 75 and 92 - 2
    // * 47 = -2, so a corner just above the picture still counts as a place.
    const std::vector<Case> cases = {
        {"JN11", QPoint(280, 333), QPoint(645, 92)},
        {"jn11", QPoint(280, 333), QPoint(645, 92)},
        {"IN53", QPoint(160, 311), QPoint(75, -2)},
        {"JN01", QPoint(260, 333), QPoint(550, 92)},
        {"IN43", QPoint(140, 311), std::nullopt},  // left of the Spain map
        {"JM05", QPoint(260, 399), std::nullopt},  // under the Canary inset
        {"JM15", QPoint(280, 399), std::nullopt},
        {"IN45", QPoint(140, 289), std::nullopt},  // north of 44
        {"KN05", QPoint(460, 289), std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid);
        EXPECT_EQ(mapdrawing::europeSquare(QString::fromLatin1(c.grid)), c.europe);
        EXPECT_EQ(mapdrawing::spainSquare(QString::fromLatin1(c.grid)), c.spain);
    }
}

TEST(MapDrawingRules, TheSquareGridLeavesTheFieldLinesToTheFieldGrid)
{
    const QRgb black = qRgb(0, 0, 0);
    const QRgb light = qRgb(160, 160, 160);
    for (bool fieldGrid : {true, false}) {
        SCOPED_TRACE(fieldGrid);
        QImage map(774, 508, QImage::Format_RGB32);
        map.fill(Qt::white);
        if (fieldGrid)
            mapdrawing::GridsGrans(map);
        // The field grid is already on the picture, so this call has to pass over x 60 and y 135,
        // which are field borders, or they would turn grey. With the flag off it draws them
        // itself.
        mapdrawing::GridsPetits(map, fieldGrid);
        EXPECT_EQ(map.pixel(60, 10), fieldGrid ? black : light);
        EXPECT_EQ(map.pixel(10, 135), fieldGrid ? black : light);
        // The lines at 60 + 20 = 80 and 135 - 11 * 11 = 14 belong to squares only, so they are
        // grey in both cases, while (10, 8) lies between lines and stays white.
        EXPECT_EQ(map.pixel(80, 10), light);
        EXPECT_EQ(map.pixel(10, 14), light);
        EXPECT_EQ(map.pixel(10, 8), qRgb(255, 255, 255));
    }
}

// Members are built in the order they are declared, so the temporary program folder exists before
// the main window and the contest, and outlives them.
class MapWindowTest : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
    RecordingMessageSink messages;
    MainWindow main;
    ContestBuilder contest;
    // Needs contest to be built already, so it must stay declared below it.
    int list = contest.list();

    MapWindowTest()
    {
        // Language 0 is Spanish, which the expected print message relies on.
        state().Idioma = 0;
        for (const char* name : {"EUROPA.gif", "SPAIN.GIF"})
            QFile::copy(QStringLiteral(":/kx/shipped/") + name, folder.file(name));
        contest.qso(list, Qso().call("EA3AAA").locator("JN11AA"));
        contest.qso(list, Qso().call("EA3BBB").locator("JN01AA"));
        contest.qso(list, Qso().call("EA8CCC").locator("IL28AA"));
        contest.qso(list, Qso().call("F6DDD").locator("JN12AA").annulled());
        // Neither this QSO nor the annulled one above may mark its square as worked. The corner of
        // IM98 is at 60 + 9 * 20 = 240 and 399 - 3 * 11 = 366, the point a test looks at.
        contest.qso(list, Qso().call("EA5EEE").locator("IM98AA").duplicate());
        // The marks come from this selection, so it has to be made before a test opens the map.
        selection::selectList(state(), list);
        // The own square is the one with the annulled QSO, so a red mark there would show that
        // annulled QSOs are counted.
        state().GridPropi = QStringLiteral("JN12");
        registerMapWindow();
        main.resize(1200, 900);
        main.show();
    }
    ~MapWindowTest() override
    {
        // state() is shared by the tests and outlives the fixture. The windows go first, so none
        // is open while its selection is cleared, and the next test inherits neither the selection
        // nor the own square.
        main.mdiArea()->closeAllSubWindows();
        selection::clear(state());
        state().GridPropi.clear();
    }
    MapWindow* open()
    {
        // The cast gives null if the window is missing or of another class, and the events are run
        // so that showing and layout are done before a test looks at the result.
        auto* w = qobject_cast<MapWindow*>(main.showWindow(MapWindow::Name));
        QApplication::processEvents();
        return w;
    }
    QAction* button(const char* key) const { return MainWindow::button(main.mapToolBar(), key); }
    // Reads the window's picture and not the screen, so points are picture coordinates and
    // scrolling does not shift them.
    static QRgb at(const MapWindow* w, QPoint p) { return w->image().pixel(p); }
};

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kYellow = qRgb(255, 255, 0);
const QRgb kBlue = qRgb(0, 0, 128);

TEST_F(MapWindowTest, OpensOnTheEuropeMapWithTheWorkedSquaresMarked)
{
    MapWindow* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(main.mapToolBar()->isVisible());
    EXPECT_FALSE(main.logToolBar()->isVisible());
    EXPECT_EQ(w->image().size(), QSize(774, 508));
    // JN11: a red cross in a red box from (280, 333).
    EXPECT_EQ(at(w, {280, 333}), kRed);
    // With squares of 20 by 11 pixels, (290, 338) is the middle, where the strokes of the cross
    // meet, and (300, 344) is the corner opposite (280, 333).
    EXPECT_EQ(at(w, {290, 338}), kRed);
    EXPECT_EQ(at(w, {300, 344}), kRed);
    // The own square JN12, worked only by an annulled QSO: yellow, outlined in blue.
    EXPECT_EQ(at(w, {285, 325}), kYellow);
    // JN12 is one square north of JN11, so its corner is at y 333 - 11 = 322.
    EXPECT_EQ(at(w, {280, 322}), kBlue);
    // IM98 was worked only as a duplicate.
    EXPECT_NE(at(w, {240, 366}), kRed);
    EXPECT_TRUE(button("GRIDGRAN")->isChecked());
    EXPECT_TRUE(button("GRIDPETIT")->isChecked());
    EXPECT_FALSE(button("LLETRA")->isChecked());
    EXPECT_TRUE(main.menuItem("M_GridsGrans")->isChecked());
}

TEST_F(MapWindowTest, TheSpainMapMarksItsSquaresAndTheCanaryInset)
{
    MapWindow* w = open();
    button("SPAIN")->trigger();
    EXPECT_EQ(w->image().size(), QSize(800, 440));
    EXPECT_FALSE(button("GRIDGRAN")->isEnabled());
    EXPECT_TRUE(w->findChild<QScrollBar*>("HScroll1")->isHidden());
    // JN01 at (550, 92): the yellow centre and the white outline.
    EXPECT_EQ(at(w, {550 + 45, 92 + 20}), kYellow);
    // Three pixels in from the left edge of the 95 by 47 square, where the outline runs, whereas
    // the point above is near its centre.
    EXPECT_EQ(at(w, {553, 110}), qRgb(255, 255, 255));
    // The area holds 32 * 15 = 480 pixels. Asking for more than 200 leaves room for the label's
    // ink and the outline, yet fails if the square is not filled.
    int yellow = 0;  // IL28 in the inset, under its label
    for (int x = 586; x <= 617; ++x)
        for (int y = 365; y <= 379; ++y)
            yellow += at(w, {x, y}) == kYellow;
    EXPECT_GT(yellow, 200);
    EXPECT_EQ(at(w, {645 + 45, 92 + 20}), kYellow);  // JN11
    button("EUROPA")->trigger();
    EXPECT_EQ(w->image().size(), QSize(774, 508));
    EXPECT_TRUE(button("GRIDGRAN")->isEnabled());
    EXPECT_EQ(at(w, {280, 333}), kRed);
}

TEST_F(MapWindowTest, GridKeysRedrawTheLayersThatAreOn)
{
    MapWindow* w = open();
    button("GRIDGRAN")->trigger();  // off: the square grid draws every line
    EXPECT_EQ(at(w, {60, 10}), qRgb(160, 160, 160));
    EXPECT_FALSE(main.menuItem("M_GridsGrans")->isChecked());
    EXPECT_EQ(at(w, {280, 333}), kRed);
    // The field grid was switched off above, so finding it on afterwards shows that the square
    // grid's key brings it back.
    button("GRIDPETIT")->trigger();  // off
    button("GRIDPETIT")->trigger();  // on again, and the field grid with it
    EXPECT_TRUE(button("GRIDGRAN")->isChecked());
    EXPECT_EQ(at(w, {60, 10}), qRgb(0, 0, 0));
    // A QImage copy shares its pixels until one side is painted on, so this one keeps the old
    // picture while the window redraws.
    const QImage before = w->image();
    button("LLETRA")->trigger();
    EXPECT_NE(w->image(), before);
    EXPECT_TRUE(main.menuItem("M_LletresGrid")->isChecked());
}

// The map's toolbar is the mouse's: Tab never takes the keyboard onto it
// (where Space or Enter would redraw the map), and a click presses a key
// leaving the keyboard on the map. The map menu has the same commands.
TEST_F(MapWindowTest, TheToolbarIsForTheMouseAndTheKeyboardStaysOnTheMap)
{
    MapWindow* w = open();
    ASSERT_NE(w, nullptr);
    main.activateWindow();
    // focusWidget() answers for the active window, so the window is made active here without
    // waiting for a window manager.
    QApplication::setActiveWindow(&main);
    w->setFocus();
    QApplication::processEvents();
    const QList<QWidget*> stops = test::tabStops(&main, w);
    for (QAction* a : main.mapToolBar()->actions()) {
        // An action may have no widget on the toolbar, hence the null test below.
        QWidget* b = main.mapToolBar()->widgetForAction(a);
        EXPECT_FALSE(b && stops.contains(b)) << a->objectName().toStdString();
    }
    QWidget* spain = main.mapToolBar()->widgetForAction(button("SPAIN"));
    // A real click is needed here, since trigger() would run the command without any chance of
    // moving the focus.
    QTest::mouseClick(spain, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(button("SPAIN")->isChecked());
    EXPECT_FALSE(button("EUROPA")->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), w);
}

TEST_F(MapWindowTest, ADraggedRectangleIsEnlargedAndTheOriginalComesBack)
{
    MapWindow* w = open();
    const QImage whole = w->image();
    button("ZOOMG")->trigger();
    EXPECT_TRUE(mapstate::ZoomMapa());
    QWidget* canvas = w->findChild<QWidget*>("Picture2");
    // Sends the events straight to the canvas. As Qt reports them, a move names no button of its
    // own but lists the held one, and a release no longer lists it as held.
    const auto mouse = [canvas](QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(p), canvas->mapToGlobal(QPointF(p)), b, held, Qt::NoModifier);
        QApplication::sendEvent(canvas, &e);
    };
    mouse(QEvent::MouseButtonPress, {270, 320}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, {310, 340}, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {310, 340}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(button("ZOOMG")->isChecked());
    // The key pops out when the drag ends, but the zoom state stays on while the enlarged part is
    // shown.
    EXPECT_TRUE(mapstate::ZoomMapa());
    // 40 px wide selection: JN11's corner (280, 333) is now at about 10/40 of the width.
    EXPECT_EQ(w->image().size(), whole.size());
    // The height shown follows the picture's proportions, 40 * 508 / 774, about 26 pixels, and not
    // the 20 that were dragged. JN11 starts 333 - 320 = 13 below the top, so its corner lands near
    // (193, 254), and the added 5 and 3 step onto the mark.
    EXPECT_EQ(w->image().pixel(774 * 10 / 40 + 5, 508 * 13 / 26 + 3), kRed);
    button("ZOOMP")->trigger();
    EXPECT_EQ(w->image().pixel(290, 338), kRed);
    EXPECT_EQ(w->image().pixel(100, 250), whole.pixel(100, 250));
    // Without a drag in between, the second press only cancels the first, and the state goes off
    // with it.
    button("ZOOMG")->trigger();  // pressed again, then released
    button("ZOOMG")->trigger();
    EXPECT_FALSE(mapstate::ZoomMapa());
}

TEST_F(MapWindowTest, PrintsTheTitleOverTheMap)
{
    QTemporaryDir pdfs;
    // The folder is a setting shared by the whole program, so it is put back right after printing
    // and before the checks, which may leave the test early.
    PrintOutput::setPdfFolder(pdfs.path());
    open();
    button("IMPRIMIR")->trigger();
    PrintOutput::setPdfFolder(QString());
    const test::PdfText pdf(pdfs.filePath("doc-001.pdf"));
    ASSERT_EQ(pdf.pageCount(), 1);
    EXPECT_TRUE(pdf.page(0).landscape());
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().box.text, "Mapa enviado a impresora");
    EXPECT_EQ(messages.shown.last().box.title, "Imprimir mapa");
}

TEST_F(MapWindowTest, EscapeClosesAndGivesTheLogToolbarBack)
{
    MapWindow* w = open();
    w->setFocus();
    test::pressKey(w, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(main.openWindow(MapWindow::Name), nullptr);
    EXPECT_FALSE(main.mapToolBar()->isVisible());
    EXPECT_TRUE(main.logToolBar()->isVisible());
}

TEST_F(MapWindowTest, TheDossierGetsTheEuropeMapWithDigitsAsAPicture)
{
    selection::selectForDossier(state(), list);
    {
        // The window is neither shown nor asked for anything: building it with a dossier selection
        // is enough to write the picture, which is read after the window is gone.
        MapWindow w;
        EXPECT_FALSE(main.mapToolBar()->isVisible());
    }
    const QImage picture(ProgramFolder::file(MapWindow::PictureFile));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(774, 508));
    EXPECT_FALSE(QFile::exists(ProgramFolder::file("KXMapa.BMP")));
    const QRgb mark = picture.pixel(290, 338);
    EXPECT_GT(qRed(mark), 150);  // red, through the JPEG's blur
    EXPECT_LT(qGreen(mark), 120);
}

}  // namespace

namespace {

TEST_F(MapWindowTest, TheLogToolbarOpensItUnderTheLogsTitleAndItPrintsThatTitleCentred)
{
    registerLogWindow();
    // The log window opens on the current contest and list, so both are set before it.
    state().ConcursActual = contest.contest();
    state().LlistaActual = list;
    LogWindow* log = openLogWindow();
    ASSERT_NE(log, nullptr);
    log->finishOpening();
    MainWindow::button(main.logToolBar(), "MAPA")->trigger();
    QApplication::processEvents();
    auto* map = qobject_cast<MapWindow*>(main.openWindow(MapWindow::Name));
    ASSERT_NE(map, nullptr);
    const QString title = map->findChild<QLabel*>("Label1")->text();
    EXPECT_FALSE(title.isEmpty());
    EXPECT_EQ(title, log->label(1)->text());

    QTemporaryDir pdfs;
    PrintOutput::setPdfFolder(pdfs.path());
    main.menuItem("M_ImpreMap")->trigger();
    PrintOutput::setPdfFolder(QString());
    const test::PdfText pdf(pdfs.filePath("doc-001.pdf"));
    ASSERT_EQ(pdf.pageCount(), 1);
    const auto heading = pdf.page(0).find(title.simplified());
    ASSERT_TRUE(heading.has_value()) << pdf.layoutText().toStdString();
    // The middle of the heading is halfway between its left and right edges, and may be off by 2
    // at most.
    EXPECT_NEAR((heading->x1 + heading->x2) / 2, 140, 2);

    main.menuItem("M_CerrarMapa")->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(map->isVisible());
    // Closing hides the window at once but deletes it later, and processEvents() does not have to
    // deliver that deletion. It is forced here, so map must not be used below this line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main.openWindow(MapWindow::Name), nullptr);
    EXPECT_TRUE(main.logToolBar()->isVisible());
}

}  // namespace
