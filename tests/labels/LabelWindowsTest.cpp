/*
 * Drives the label windows as a user would, with clicks, drags and keys, inside a real main
 * window. The fixture sets up a contest of three QSOs, one of them annulled, records the messages
 * instead of showing them and sends print jobs to PDF files in a temporary folder. Tests then
 * compare three places: the widgets, the design model in memory and the database, which the
 * designer writes on Ok. Printed pages are read back to see which cell a QSO landed in. The ruler
 * tests need no fixture; they grab the widget as a picture and look for dark pixels.
 */
#include "labels/DesignSurface.h"
#include "labels/LabelDesigner.h"
#include "labels/LabelWindow.h"
#include "labels/SheetSizeWindow.h"

#include "LabelFields.h"

#include "printing/MmPrinter.h"
#include "results/Driving.h"
#include "schema/Database.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "support/ContestBuilder.h"
#include "support/Controls.h"
#include "support/PdfText.h"
#include "support/TempFolder.h"
#include "support/WindowCheck.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QGuiApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMdiArea>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <cmath>

using namespace kx;
using namespace kx::test;

namespace {

// Sends one mouse event straight to the widget, without going through the window system. As Qt
// expects, button is the one that caused the event (none for a move) and held is the state after
// it, so a release passes no held button.
void mouse(QWidget* on, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(at), QPointF(on->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(on, &e);
}

// A press, moves and a release with the left button.
void drag(QWidget* on, QPoint from, const QList<QPoint>& moves)
{
    // With an empty list of moves the release falls on the pressed point, which makes this a plain
    // click; the tests use that to select an element.
    mouse(on, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    QPoint last = from;
    for (const QPoint& p : moves) {
        mouse(on, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
        last = p;
    }
    mouse(on, QEvent::MouseButtonRelease, last, Qt::LeftButton, Qt::NoButton);
}

// The QSOs are chosen so that order and selection show: EA3CCC is CW at 300 km and logged first,
// EA3AAA is SSB at 100 km, and EA3BBB is annulled and must not be listed.
class LabelWindowsTest : public ::testing::Test {
protected:
    ProgramFolderFixture folder;
    RecordingMessageSink messages;
    MainWindow main;
    ContestBuilder b;
    Database db = b.db();
    int list = 0;

    LabelWindowsTest()
    {
        // The program state is shared between tests, so the language and the view mode are set
        // again here. The message texts compared below are the ones for language 0.
        state().Idioma = 0;
        state().ModeVista.clear();
        registerLabelWindows();
        List l;
        l.title(QStringLiteral("144 MHz")).set(QStringLiteral("INDICATIU"), QStringLiteral("EA3XYZ"));
        list = b.list(l);
        state().ConcursActual = b.contest();
        b.qso(list, Qso().call(QStringLiteral("EA3CCC")).mode(QStringLiteral("CW")).qrb(300).at("2026-07-04", "15:01:00"));
        b.qso(list, Qso().call(QStringLiteral("EA3AAA")).mode(QStringLiteral("SSB")).qrb(100).at("2026-07-04", "15:02:00"));
        b.qso(list, Qso().call(QStringLiteral("EA3BBB")).annulled().at("2026-07-04", "15:03:00"));
        main.resize(1400, 1000);
        main.show();
        // From here on a print job writes a PDF into the folder "printed", where the tests look
        // for it by listing *.pdf.
        PrintOutput::setPdfFolder(folder.file(QStringLiteral("printed")));
    }
    // The PDF folder is a setting outside the fixture object; left alone, it would still point to
    // this test's folder in the next one.
    ~LabelWindowsTest() override { PrintOutput::setPdfFolder(QString()); }

    // Pictures are saved only when KX_SHOTS names a folder, so a normal run writes none.
    void shot(QWidget* w, const QString& name)
    {
        if (!qEnvironmentVariableIsEmpty("KX_SHOTS"))
            saveShot(w, qEnvironmentVariable("KX_SHOTS"), name);
    }
};

TEST_F(LabelWindowsTest, ListsSortsAndPrintsTheSelection)
{
    auto* etis = qobject_cast<LabelWindow*>(main.showWindow(LabelWindow::Name));
    ASSERT_NE(etis, nullptr);
    auto* list1 = child<QListWidget>(etis, QStringLiteral("List1"));
    ASSERT_EQ(list1->count(), 2);  // the annulled QSO is left out
    EXPECT_TRUE(list1->item(0)->text().contains(QStringLiteral("EA3CCC")));

    // The first click on a heading sorts downwards and the next click on the same heading turns
    // the order round, which is why Command12 stands here twice.
    struct Sort {
        const char* button;
        const char* order;
    } sorts[] = {{"Command12", "[MODE] DESC"}, {"Command12", "[MODE]"}, {"Command11", "[QRB] DESC"}};
    for (const Sort& s : sorts) {
        SCOPED_TRACE(s.button);
        clickAt(child<QPushButton>(etis, QString::fromLatin1(s.button)));
        EXPECT_EQ(etis->orderText(), QString::fromLatin1(s.order));
    }
    EXPECT_TRUE(list1->item(0)->text().contains(QStringLiteral("EA3CCC")));  // QRB 300 first

    // The sheet map: 3 x 8 cells, cell 1 chosen; a click on cell 10 chooses it.
    EXPECT_EQ(etis->cellCount(), 24);
    EXPECT_EQ(etis->firstCell(), 1);
    clickAt(child<QWidget>(etis, QStringLiteral("Picture2_10")));
    EXPECT_EQ(etis->firstCell(), 10);

    // Nothing selected: said, nothing printed.
    clickAt(child<QPushButton>(etis, QStringLiteral("Command3")));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].box.text, QStringLiteral("No ha seleccionado ningún QSO"));

    clickAt(child<QPushButton>(etis, QStringLiteral("Command4")));  // select all
    // Printing brings two messages, one before the job and one after it. With the earlier refusal
    // that makes three, so the closing text is at index 2.
    clickAt(child<QPushButton>(etis, QStringLiteral("Command3")));
    ASSERT_EQ(messages.shown.size(), 3);
    EXPECT_EQ(messages.shown[2].box.text, QStringLiteral("Etiquetas enviadas a impresora"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM [QSO] WHERE [ENVIO QSL] IS NOT NULL")).toInt(), 2);
    EXPECT_EQ(list1->count(), 0);  // pending only: the printed QSOs leave the list

    const QStringList pdfs = QDir(folder.file(QStringLiteral("printed"))).entryList({QStringLiteral("*.pdf")});
    ASSERT_EQ(pdfs.size(), 1);
    PdfText pdf(QDir(folder.file(QStringLiteral("printed"))).filePath(pdfs.first()));
    ASSERT_EQ(pdf.pageCount(), 1);
    // Cell 10 is row 4, column 1; EA3AAA comes first.
    const auto a = pdf.page(0).find(QStringLiteral("EA3AAA"));
    ASSERT_TRUE(a.has_value());
    EXPECT_LT(a->x1, 70);
    // Three rows of 37 mm lie above row 4, so the text must start below 111 mm. EA3CCC is first in
    // the list, sorted by QRB, yet EA3AAA gets the first label: the sheet is filled by callsign
    // and not in the list's order.
    EXPECT_GT(a->y1, 3 * 37);
    const QString keep = qEnvironmentVariable("KX_KEEP_PDF");
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        QFile::copy(QDir(folder.file(QStringLiteral("printed"))).filePath(pdfs.first()),
                    QDir(keep).filePath(QStringLiteral("factory-labels.pdf")));
    }

    // "Con QSL enviada" lists them again with their date.
    clickAt(child<QWidget>(etis, QStringLiteral("Option2")));
    // Both QSOs were stamped by the job above, so this choice must find exactly the two that the
    // pending list has just lost.
    ASSERT_EQ(list1->count(), 2);
    EXPECT_TRUE(list1->item(0)->text().trimmed().endsWith(QDate::currentDate().toString(QStringLiteral("dd/MM/yy"))));
    shot(etis, QStringLiteral("Etis"));
}

TEST_F(LabelWindowsTest, DesignerEditsWithTheMouseAndSaves)
{
    main.showWindow(LabelWindow::Name);
    auto* des = qobject_cast<LabelDesigner*>(main.showWindow(LabelDesigner::Name));
    ASSERT_NE(des, nullptr);
    DesignSurface* surface = des->surface();
    // A reference to the designer's live model, so the checks below see each edit at once without
    // fetching it again.
    DesignModel& m = des->model();
    // The factory design: 70 x 37 mm.
    EXPECT_NEAR(surface->twipSize().width(), 3679.7, 0.1);
    ASSERT_EQ(m.captions.size(), 7);
    EXPECT_EQ(m.fields[0].text, QStringLiteral("EA3XYZ"));  // the sample QSO's own callsign
    EXPECT_TRUE(child<QCheckBox>(des, QStringLiteral("Check2_1"))->isChecked());
    EXPECT_TRUE(child<QCheckBox>(des, QStringLiteral("Check2_1"))->text().startsWith(QStringLiteral("Mi indicativo  (EA3XYZ")));

    // "To Radio:" at 372.33, 691.47 is pressed 2 pixels inside and dragged 10 right, 4 down.
    const LabelElement toRadio = m.captions[0];
    ASSERT_EQ(toRadio.text, QStringLiteral("To Radio:"));
    const QPoint press = DesignSurface::toPixels(QPointF(toRadio.x, toRadio.y)) + QPoint(2, 2);
    // A pixel is 15 twips. The caption at 372, 691 is pressed at pixel 27, 48, which is 405, 720
    // twips. The pointer ends at 555, 780; less the 33, 29 that it stands inside the caption this
    // is 522, 751, and the model is expected to hold 520, 750.
    drag(surface, press, {press + QPoint(10, 4)});
    // The selection counts from 1, so 1 means captions[0].
    EXPECT_EQ(m.retolSeleccionat, 1);
    // Frame at the press: 352, 691; pointer 33, 29 into the caption; moved by 150, 60 twips.
    EXPECT_DOUBLE_EQ(m.captions[0].x, 520);
    EXPECT_DOUBLE_EQ(m.captions[0].y, 750);
    EXPECT_EQ(child<QLineEdit>(des, QStringLiteral("Text1"))->text(), QStringLiteral("To Radio:"));

    // Bold through the toolbar, then a box drawn in box mode.
    QToolBar* tools = child<QToolBar>(des, QStringLiteral("Toolbar1"));
    QAction* bold = child<QAction>(des, QStringLiteral("NEGRETA"));
    // The button is usable because a caption is selected at this point; bold acts on that
    // selection.
    EXPECT_TRUE(bold->isEnabled());
    clickAt(tools->widgetForAction(bold));
    EXPECT_TRUE(m.captions[0].font.bold);
    clickAt(tools->widgetForAction(child<QAction>(des, QStringLiteral("QUADRE"))));
    EXPECT_TRUE(m.boxMode);
    const int boxes = int(m.boxes.size());
    // The box spans from the press to the last move: 30 by 20 pixels, so 450 by 300 twips. The
    // point between them must leave no trace in the size.
    drag(surface, QPoint(200, 100), {QPoint(220, 110), QPoint(230, 120)});
    ASSERT_EQ(m.boxes.size(), boxes + 1);
    EXPECT_DOUBLE_EQ(m.boxes.last().width, 450);
    EXPECT_DOUBLE_EQ(m.boxes.last().height, 300);
    // Box mode ends after one box, and the width entry stays disabled, so the new box is not left
    // selected.
    EXPECT_FALSE(m.boxMode);
    EXPECT_FALSE(child<QLineEdit>(des, QStringLiteral("Text2"))->isEnabled());

    // The Delete key removes a selected caption.
    const QPoint date = DesignSurface::toPixels(QPointF(m.captions[1].x, m.captions[1].y)) + QPoint(1, 1);
    // A click without a move selects the second caption. The key goes to the surface, since it is
    // the surface that handles Delete for the selected element.
    drag(surface, date, {});
    ASSERT_EQ(m.retolSeleccionat, 2);
    pressKey(surface, Qt::Key_Delete);
    EXPECT_EQ(m.captions.size(), 6);
    shot(des, QStringLiteral("DesQSL"));

    // Ok stores the design.
    clickAt(child<QPushButton>(des, QStringLiteral("Command1")));
    // The letter in the kind column tells the rows apart: R for captions, Q for boxes and, in the
    // next test, D for fields. Six captions are left of seven, and the boxes are the factory ones
    // plus the one drawn.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM [Contingut Etiqueta Usuari] WHERE [D/R/L/Q] = 'R'")).toInt(), 6);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT [FONTBOLD] FROM [Contingut Etiqueta Usuari] WHERE [RETOL] = 'To Radio:' "
                                       "AND [X] = 520 AND [Y] = 750"))
                  .toInt(),
              1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM [Contingut Etiqueta Usuari] WHERE [D/R/L/Q] = 'Q'")).toInt(),
              boxes + 1);
}

TEST_F(LabelWindowsTest, QsosPerLabelRefusesWhatWouldWipeTheDesign)
{
    auto* des = qobject_cast<LabelDesigner*>(main.showWindow(LabelDesigner::Name));
    ASSERT_NE(des, nullptr);
    const int rows = db.scalar(QStringLiteral("SELECT count(*) FROM [Contingut Etiqueta Usuari]")).toInt();
    auto* text4 = child<QLineEdit>(des, QStringLiteral("Text4"));
    auto* tabs = child<QTabBar>(des, QStringLiteral("TabStrip1"));
    // Neither a text that is no number nor zero may get through: the entry falls back to 1, the
    // tab stays single and the stored rows keep their count. Each refusal brings one message, two
    // in all.
    for (const char* typed : {"abc", "0"}) {
        SCOPED_TRACE(typed);
        text4->setText(QString::fromLatin1(typed));
        pressKey(text4, Qt::Key_Return);
        EXPECT_EQ(text4->text(), QStringLiteral("1"));
        EXPECT_EQ(tabs->count(), 1);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM [Contingut Etiqueta Usuari]")).toInt(), rows);
    }
    EXPECT_EQ(messages.shown.size(), 2);
    text4->setText(QStringLiteral("2"));
    pressKey(text4, Qt::Key_Return);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("2º QSO"));
    // A field of slot 2 goes to the second tab's boxes only.
    clickAt(tabs, tabs->tabRect(1).center());
    EXPECT_EQ(des->model().numQsoActual, 2);
    auto* callBox = child<QCheckBox>(des, QStringLiteral("Check2_2"));
    EXPECT_FALSE(callBox->isChecked());
    clickAt(callBox);
    // The binding joins the field's name and its slot with an asterisk, which is how the same
    // field can stand on a label once for each QSO.
    EXPECT_EQ(des->model().fields.last().binding(), QStringLiteral("Indicatiu*2"));
    clickAt(child<QPushButton>(des, QStringLiteral("Command1")));
    // Both the number of QSOs and the new field reach the database through Ok. The field row
    // carries its slot in NumQSO, and just the one ticked box was added for slot 2.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT [NumQSOs] FROM [Etiqueta Usuari]")).toInt(), 2);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM [Contingut Etiqueta Usuari] WHERE [NumQSO] = 2 AND [D/R/L/Q] = 'D'")).toInt(), 1);
}

// The label window and the designer are open before the sheet changes, so the checks at the end
// show that saving reaches windows that are already on screen.
TEST_F(LabelWindowsTest, SheetSizeRedrawsTheOtherWindows)
{
    auto* etis = qobject_cast<LabelWindow*>(main.showWindow(LabelWindow::Name));
    auto* des = qobject_cast<LabelDesigner*>(main.showWindow(LabelDesigner::Name));
    ASSERT_NE(des, nullptr);
    clickAt(child<QPushButton>(des, QStringLiteral("Command2")));
    auto* size = qobject_cast<SheetSizeWindow*>(main.openWindow(SheetSizeWindow::Name));
    ASSERT_NE(size, nullptr);
    size->box(0)->setText(QStringLiteral("100"));
    size->box(1)->setText(QStringLiteral("50"));
    // The decimal comma is deliberate. The entry takes effect as 2: the sheet ends up two labels
    // across with a gap of 2 mm, 2 x 8 = 16 cells, and the second label starts at 100 + 2 = 102
    // mm.
    size->box(2)->setText(QStringLiteral("2,5"));
    size->box(4)->setText(QStringLiteral("2"));
    const QList<QRectF> rects = size->previewRects();
    ASSERT_EQ(rects.size(), 16);
    EXPECT_DOUBLE_EQ(rects[1].left(), 102);
    shot(size, QStringLiteral("MidaEtis"));
    clickAt(child<QPushButton>(size, QStringLiteral("Command4")));
    const LabelSheet s = labeldesign::readSheet(db);
    EXPECT_DOUBLE_EQ(s.amplada, 100);
    EXPECT_DOUBLE_EQ(s.espaiCostat, 2);
    EXPECT_EQ(etis->cellCount(), 16);
    // 100 mm are 5256.8 twips at the designer's scale, and 5256.8 / 15 rounds to 350 pixels. That
    // scale is a little smaller than the 53.19 twips to the millimetre used for element sizes.
    EXPECT_EQ(des->surface()->width(), int(std::lround(5256.8 / TwipsPerPixel)));
    EXPECT_TRUE(child<QWidget>(des, QStringLiteral("VScroll1"))->isVisibleTo(des));
}

TEST_F(LabelWindowsTest, RestoreAsksFirst)
{
    auto* des = qobject_cast<LabelDesigner*>(main.showWindow(LabelDesigner::Name));
    ASSERT_NE(des, nullptr);
    // The stored design is emptied first, so a count of 0 after No and of 17 after Yes cannot be
    // mistaken for one another.
    labeldesign::save(db, {}, {}, {}, 1);
    // The answers are used up in order, the first click getting No and the second Yes.
    messages.answers = {MsgAnswer::No, MsgAnswer::Yes};
    clickAt(child<QPushButton>(des, QStringLiteral("Command4")));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM [Contingut Etiqueta Usuari]")).toInt(), 0);
    clickAt(child<QPushButton>(des, QStringLiteral("Command4")));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM [Contingut Etiqueta Usuari]")).toInt(), 17);
    EXPECT_EQ(des->model().captions.size(), 7);
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].box.title, QStringLiteral("Reemplazar diseño etiqueta"));
}

TEST_F(LabelWindowsTest, DesignerToolsOnTheSelection)
{
    auto* des = qobject_cast<LabelDesigner*>(main.showWindow(LabelDesigner::Name));
    ASSERT_NE(des, nullptr);
    DesignSurface* surface = des->surface();
    DesignModel& m = des->model();

    // Typing with nothing selected enables "+", which adds the caption at the corner.
    auto* text1 = child<QLineEdit>(des, QStringLiteral("Text1"));
    auto* plus = child<QPushButton>(des, QStringLiteral("Command3"));
    // Typing means two things here: with nothing selected it prepares a new caption, and with a
    // caption selected it edits that caption, which is why "+" is disabled again further down.
    typeText(text1, QStringLiteral("73"));
    EXPECT_TRUE(plus->isEnabled());
    clickAt(plus);
    ASSERT_EQ(m.captions.size(), 8);
    EXPECT_EQ(m.captions.last().text, QStringLiteral("73"));
    EXPECT_TRUE(text1->text().isEmpty());
    EXPECT_FALSE(plus->isEnabled());

    // A selected caption follows the typing; the swatch colours it; an unknown font is refused.
    drag(surface, DesignSurface::toPixels(QPointF(m.captions[0].x, m.captions[0].y)) + QPoint(2, 2), {});
    // The drag without moves is a click on the first caption. The typed "!" then lands at the end
    // of its text, since selecting it had filled the entry with "To Radio:".
    ASSERT_EQ(m.retolSeleccionat, 1);
    typeText(text1, QStringLiteral("!"));
    EXPECT_EQ(m.captions[0].text, QStringLiteral("To Radio:!"));
    EXPECT_FALSE(plus->isEnabled());
    // The chooser is replaced so that no colour dialog opens. Red is stored as 255 because the low
    // byte holds red. An invalid QColor stands for a cancelled dialog and must leave the colour
    // alone.
    const auto before = LabelDesigner::setColourChooser([](QWidget*) { return QColor(255, 0, 0); });
    clickAt(child<QWidget>(des, QStringLiteral("Picture2")));
    EXPECT_EQ(m.captions[0].font.colour, 255);
    LabelDesigner::setColourChooser([](QWidget*) { return QColor(); });  // cancelled
    clickAt(child<QWidget>(des, QStringLiteral("Picture2")));
    EXPECT_EQ(m.captions[0].font.colour, 255);
    // The chooser is not tied to this designer, so the earlier one has to be put back for the
    // tests that follow.
    LabelDesigner::setColourChooser(before);
    auto* fontBox = child<QComboBox>(des, QStringLiteral("Combo1"));
    fontBox->setEditText(QStringLiteral("No Such Font Here"));
    pressKey(fontBox->lineEdit(), Qt::Key_Return);
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().box.text, QStringLiteral("La fuente No Such Font Here no está disponible"));
    EXPECT_EQ(m.captions[0].font.name, QStringLiteral("Arial"));

    // A selected box shows its size in millimetres; the boxes keep their bounds.
    const LabelElement box = m.boxes[0];
    drag(surface, DesignSurface::toPixels(QPointF(box.x, box.y)) + QPoint(1, 1), {});
    ASSERT_EQ(m.quadreSeleccionat, 1);
    auto* width = child<QLineEdit>(des, QStringLiteral("Text2"));
    auto* height = child<QLineEdit>(des, QStringLiteral("Text3"));
    EXPECT_EQ(width->text(), QStringLiteral("64"));  // 3404.16 twips
    // At 53.19 twips to the millimetre the 3404.16 twips above show as 64. A width of 0.5 becomes
    // 1 mm and 53.19 twips, a negative height stops at 0, and 20 mm are 1063.8 twips. The entry
    // must show the corrected value and not the typed one.
    struct Case {
        QLineEdit* box;
        const char* typed;
        const char* shown;
        double twips;
    } cases[] = {{width, "0.5", "1", 53.19}, {height, "-2", "0", 0}, {width, "20", "20", 1063.8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        c.box->setText(QString::fromLatin1(c.typed));
        pressKey(c.box, Qt::Key_Return);
        EXPECT_EQ(c.box->text(), QString::fromLatin1(c.shown));
        EXPECT_NEAR(c.box == width ? m.boxes[0].width : m.boxes[0].height, c.twips, 1e-6);
    }

    // Delete through a field box with the focus; the field box stays ticked.
    drag(surface, DesignSurface::toPixels(QPointF(m.fields[0].x, m.fields[0].y)) + QPoint(1, 1), {});
    ASSERT_EQ(m.campSeleccionat, 1);
    const int fields = int(m.fields.size());
    // The key goes to a check box and not to the surface: the selected field must be deleted
    // wherever in the designer the focus is. The box used belongs to another control than the
    // selection, so the selection decides what goes.
    pressKey(child<QCheckBox>(des, QStringLiteral("Check2_5")), Qt::Key_Delete);
    EXPECT_EQ(m.fields.size(), fields - 1);
}

// "Una etiqueta por corresponsal": ticked, a station's QSOs share its labels;
// unticked, every QSO has a label of its own. Never two stations on one label.
TEST_F(LabelWindowsTest, OneLabelPerStationSwitchesTheSharing)
{
    // A second QSO of EA3AAA, in a design with two slots, gives the check box something to decide:
    // one shared label or two.
    b.qso(list, Qso().call(QStringLiteral("EA3AAA")).mode(QStringLiteral("CW")).at("2026-07-04", "15:05:00"));
    labeldesign::save(db, {}, callAndTimeOfTwoSlots(), {}, 1);
    labeldesign::writeNumQsos(db, 2);

    auto* etis = qobject_cast<LabelWindow*>(main.showWindow(LabelWindow::Name));
    ASSERT_NE(etis, nullptr);
    auto* check1 = child<QCheckBox>(etis, QStringLiteral("Check1"));
    ASSERT_TRUE(check1->isChecked());
    auto* option3 = child<QWidget>(etis, QStringLiteral("Option3"));  // all, printed or not
    // The click goes near the left end, where the button's indicator is; the middle of a wide
    // button may lie outside the part that reacts. Listing all QSOs keeps the stamped ones in the
    // list for the second round.
    clickAt(option3, QPoint(8, option3->height() / 2));
    const QDir printed(folder.file(QStringLiteral("printed")));
    // Prints every QSO listed; the labels' column of each printed time (70 mm a label).
    auto printAll = [&] {
        clickAt(child<QPushButton>(etis, QStringLiteral("Command4")));
        clickAt(child<QPushButton>(etis, QStringLiteral("Command3")));
        QMap<QString, int> columns;
        const QStringList pdfs = printed.entryList({QStringLiteral("*.pdf")});
        // More or fewer files than one returns an empty map, so the comparison in the caller fails
        // too instead of reading a wrong file.
        EXPECT_EQ(pdfs.size(), 1);
        if (pdfs.size() != 1)
            return columns;
        const PdfText pdf(printed.filePath(pdfs.first()));
        // Removed once it has been read, so that the next round finds just its own PDF.
        QFile::remove(printed.filePath(pdfs.first()));
        EXPECT_EQ(pdf.pageCount(), 1);
        // Times are looked for because EA3AAA's two QSOs have the same callsign. A time prints
        // 34.6 mm into its label, so 34.6, 104.6 and 174.6 mm divided by 70 give columns 1, 2 and
        // 3.
        for (const char* time : {"15:01", "15:02", "15:05"})
            if (const auto w = pdf.page(0).find(QString::fromLatin1(time)))
                columns[QString::fromLatin1(time)] = int(w->x1 / 70) + 1;
        return columns;
    };
    struct Case {
        bool ticked;
        QMap<QString, int> columns;
    } cases[] = {
        // EA3AAA's two QSOs on its one label, EA3CCC on the next.
        {true, {{"15:02", 1}, {"15:05", 1}, {"15:01", 2}}},
        {false, {{"15:02", 1}, {"15:05", 2}, {"15:01", 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticked ? "ticked" : "unticked");
        if (check1->isChecked() != c.ticked)
            clickAt(check1);
        ASSERT_EQ(check1->isChecked(), c.ticked);
        EXPECT_EQ(printAll(), c.columns);
    }
}

// The designer's "Command5" ends the whole program at once: no question, the
// design on the surface is not stored, no window runs its closing steps.
TEST_F(LabelWindowsTest, Command5EndsTheProgramStoringNothing)
{
    main.showWindow(LabelWindow::Name);
    QWidget* des = main.showWindow(LabelDesigner::Name);
    ASSERT_NE(des, nullptr);
    const QString contentSql = QStringLiteral("SELECT count(*) FROM [Contingut Etiqueta Usuari]");
    const int stored = db.scalar(contentSql).toInt();
    QCheckBox* field = nullptr;  // a field the design does not show yet
    // Takes the first unticked box of the 14, so that ticking it makes a change on the surface
    // that differs from what is stored.
    for (int i = 1; i <= 14 && !field; ++i)
        if (auto* c = des->findChild<QCheckBox*>(QStringLiteral("Check2_%1").arg(i)); c && !c->isChecked())
            field = c;
    ASSERT_NE(field, nullptr);
    clickAt(field, QPoint(8, field->height() / 2));  // on the surface only, until Ok
    ASSERT_TRUE(field->isChecked());
    auto* command5 = child<QPushButton>(des, QStringLiteral("Command5"));
    ASSERT_NE(command5, nullptr);
    EXPECT_EQ(command5->text(), QStringLiteral("Command5"));
    // Queued and not clicked directly: asking Qt to quit has no effect before the event loop runs,
    // so the click must come from inside exec().
    QTimer::singleShot(0, command5, [command5] { clickAt(command5); });
    // Only a program that did not end meets this.
    QTimer guard;
    // If the click does not end the loop, this does so after 20 seconds with code 1, and the check
    // on exec() fails instead of the run hanging.
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(20000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(db.scalar(contentSql).toInt(), stored);
    // Both windows must still be there: had the program ended by closing them one by one, their
    // closing steps would have run.
    EXPECT_NE(main.openWindow(LabelDesigner::Name), nullptr);
    EXPECT_NE(main.openWindow(LabelWindow::Name), nullptr);
}

// By keys alone: Tab reaches the sheet map, whose arrows choose the first
// label that the printing starts at, and Enter on "Diseño etiqueta" opens the
// designer with the focus in it.
TEST_F(LabelWindowsTest, TheFirstLabelAndTheDesignerByKeys)
{
    // Keys go to the widget with the focus, so the main window has to be the active one before
    // focusWidget() means anything.
    showActive(&main);
    auto* etis = qobject_cast<LabelWindow*>(main.showWindow(LabelWindow::Name));
    ASSERT_NE(etis, nullptr);
    QApplication::processEvents();
    auto* map = child<QWidget>(etis, QStringLiteral("Picture1"));
    auto* command1 = child<QPushButton>(etis, QStringLiteral("Command1"));
    ASSERT_TRUE(etis->isAncestorOf(QApplication::focusWidget()));

    // Tab from the first control goes round to the map, then on to the designer button.
    QWidget* first = QApplication::focusWidget();
    QList<QWidget*> round;
    // Each widget is noted before Tab is pressed. The empty list lets the first pass through
    // although the focus is still on the starting control; 40 steps bound the loop if the focus
    // never comes back round.
    for (int i = 0; i < 40 && (round.isEmpty() || QApplication::focusWidget() != first); ++i) {
        round << QApplication::focusWidget();
        pressFocused(Qt::Key_Tab);
    }
    ASSERT_TRUE(round.contains(map));
    ASSERT_TRUE(round.contains(command1));
    EXPECT_EQ(round.indexOf(command1), round.indexOf(map) + 1);

    // A 3 x 8 sheet: Right, Down and Down go from cell 1 to cell 8; Up to 5;
    // Left past the first column and Up past the first row stay put.
    map->setFocus(Qt::TabFocusReason);
    // Down adds 3 and Up takes 3 away; End and Home jump to cells 24 and 1. The last two moves
    // bring the choice back from cell 1 to cell 5, the cell the printing below starts from.
    const struct {
        int key;
        int cell;
    } moves[] = {{Qt::Key_Right, 2}, {Qt::Key_Down, 5}, {Qt::Key_Down, 8}, {Qt::Key_Up, 5}, {Qt::Key_End, 24},
                 {Qt::Key_Down, 24}, {Qt::Key_Home, 1}, {Qt::Key_Left, 1}, {Qt::Key_Up, 1}, {Qt::Key_Right, 2},
                 {Qt::Key_Down, 5}};
    for (const auto& m : moves) {
        SCOPED_TRACE(m.key);
        pressFocused(m.key);
        EXPECT_EQ(etis->firstCell(), m.cell);
        // An arrow at the edge of the map must be swallowed there, or it would move the focus to a
        // neighbouring control.
        EXPECT_EQ(QApplication::focusWidget(), map);
    }
    // Printed from there: cell 5 is row 2, column 2.
    auto* list1 = child<QListWidget>(etis, QStringLiteral("List1"));
    list1->setFocus(Qt::TabFocusReason);
    pressFocused(Qt::Key_A, Qt::ControlModifier);
    clickAt(child<QPushButton>(etis, QStringLiteral("Command3")));
    const QDir printed(folder.file(QStringLiteral("printed")));
    const QStringList pdfs = printed.entryList({QStringLiteral("*.pdf")});
    ASSERT_EQ(pdfs.size(), 1);
    const PdfText pdf(printed.filePath(pdfs.first()));
    const auto a = pdf.page(0).find(QStringLiteral("EA3AAA"));
    ASSERT_TRUE(a.has_value());
    // Counted from zero here: 1 and 1 are the second column and the second row.
    EXPECT_EQ(int(a->x1 / 70), 1);
    EXPECT_EQ(int(a->y1 / 37), 1);

    command1->setFocus(Qt::TabFocusReason);
    pressFocused(Qt::Key_Return);
    QApplication::processEvents();
    QWidget* des = main.openWindow(LabelDesigner::Name);
    ASSERT_NE(des, nullptr);
    ASSERT_NE(main.mdiArea()->activeSubWindow(), nullptr);
    EXPECT_EQ(main.mdiArea()->activeSubWindow()->widget(), des);
    EXPECT_TRUE(des->isAncestorOf(QApplication::focusWidget()))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "no focus");
}

// On a screen of 12500 twips or less the three label windows open maximised.
TEST_F(LabelWindowsTest, TheLabelWindowsOpenMaximisedOnASmallScreen)
{
    // A precondition and not a result: at 15 twips to the pixel the screen may be at most 833
    // pixels wide. An 800 pixel screen gives 12000 and qualifies.
    ASSERT_LE(QGuiApplication::primaryScreen()->geometry().width() * 15, 12500);
    for (const QString& name : {LabelWindow::Name, LabelDesigner::Name, SheetSizeWindow::Name}) {
        SCOPED_TRACE(name.toStdString());
        QWidget* w = main.showWindow(name);
        ASSERT_NE(w, nullptr);
        QApplication::processEvents();
        // The window itself is not maximised; the MDI frame around it is, so the state is read
        // from its parent.
        auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->isMaximized());
    }
    main.mdiArea()->closeAllSubWindows();
}

TEST_F(LabelWindowsTest, EscIsSalir)
{
    QWidget* etis = main.showWindow(LabelWindow::Name);
    ASSERT_NE(etis, nullptr);
    auto* list1 = child<QListWidget>(etis, QStringLiteral("List1"));
    list1->setFocus();
    pressKey(list1, Qt::Key_Escape);
    QApplication::processEvents();
    // openWindow only looks a window up, where showWindow would open it again, so a null result
    // shows that Esc closed it.
    EXPECT_EQ(main.openWindow(LabelWindow::Name), nullptr);
}

// Esc leaves the designer as its frame's close does, from a box or a button.
TEST_F(LabelWindowsTest, EscLeavesTheDesigner)
{
    // Both windows are shown anew in each round, since Esc has closed the designer in the one
    // before. A text entry and a button are tried because each handles keys in its own way.
    for (const char* from : {"Text4", "Command3"}) {
        SCOPED_TRACE(from);
        main.showWindow(LabelWindow::Name);
        QWidget* des = main.showWindow(LabelDesigner::Name);
        ASSERT_NE(des, nullptr);
        QWidget* at = child<QWidget>(des, QString::fromLatin1(from));
        at->setFocus(Qt::TabFocusReason);
        pressKey(at, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(main.openWindow(LabelDesigner::Name), nullptr);
    }
}

TEST_F(LabelWindowsTest, SearchModeAndAnEmptyDesign)
{
    state().ModeVista = QStringLiteral("Consulta");
    // The filter is an SQL condition with its values kept apart. Only EA3CCC was logged in CW, so
    // the list must hold that one row.
    state().FiltreQSOs = {QStringLiteral("[QSO].[MODE] = ?"), {QStringLiteral("CW")}};
    state().DescripcioFiltre = QStringLiteral("Modo CW");
    auto* etis = qobject_cast<LabelWindow*>(main.showWindow(LabelWindow::Name));
    ASSERT_NE(etis, nullptr);
    EXPECT_TRUE(etis->searchMode());
    EXPECT_FALSE(child<QWidget>(etis, QStringLiteral("Combo1"))->isVisibleTo(etis));
    EXPECT_EQ(child<QLabel>(etis, QStringLiteral("Label1"))->text(), QStringLiteral("Modo CW"));
    EXPECT_EQ(etis->orderText(), QStringLiteral("[INDICATIU],[BANDA],[DATA],[HORA]"));
    EXPECT_FALSE(main.logToolBar()->isEnabled());
    auto* list1 = child<QListWidget>(etis, QStringLiteral("List1"));
    ASSERT_EQ(list1->count(), 1);
    EXPECT_TRUE(list1->item(0)->text().contains(QStringLiteral("EA3CCC")));

    // With no captions, fields or boxes stored there is nothing to print. The refusal comes as the
    // second message, and no QSO may be stamped.
    labeldesign::save(db, {}, {}, {}, 1);
    list1->selectAll();
    clickAt(child<QPushButton>(etis, QStringLiteral("Command3")));
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[1].box.text, QStringLiteral("No tiene nada definido en el contenido de la etiqueta"));
    EXPECT_TRUE(messages.shown[1].beeped);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM [QSO] WHERE [ENVIO QSL] IS NOT NULL")).toInt(), 0);

    // Leaving the window must give the log tool bar back, which search mode had disabled.
    clickAt(child<QPushButton>(etis, QStringLiteral("Command5")));
    EXPECT_TRUE(main.logToolBar()->isEnabled());
    state().ModeVista.clear();
    // The fixture resets the view mode but not the filter, so the filter has to be cleared here.
    state().FiltreQSOs = QsoFilter();
}

TEST_F(LabelWindowsTest, ASheetWiderThanThePaperIsSaidBeforePrinting)
{
    LabelSheet sheet = labeldesign::readSheet(db);
    sheet.costat = 4;  // 4 x 70 mm across an A4 sheet
    labeldesign::writeSheet(db, sheet);
    auto* etis = qobject_cast<LabelWindow*>(main.showWindow(LabelWindow::Name));
    ASSERT_NE(etis, nullptr);
    const QString printed = folder.file(QStringLiteral("printed"));
    const auto stamped = [this] {
        return db.scalar(QStringLiteral("SELECT count(*) FROM [QSO] WHERE [ENVIO QSL] IS NOT NULL")).toInt();
    };

    // No, the default: nothing printed, nothing stamped.
    clickAt(child<QPushButton>(etis, QStringLiteral("Command4")));
    clickAt(child<QPushButton>(etis, QStringLiteral("Command3")));
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[1].box.text,
              QString::fromUtf8("Las etiquetas no caben en el papel elegido: la hoja de etiquetas ocupa 280 x 292 mm y "
                                "el papel mide 210 x 297 mm. Lo que quede fuera del papel no se imprimirá.\n\n"
                                "¿Imprimir de todos modos?"));
    EXPECT_TRUE(messages.shown[1].beeped);
    EXPECT_EQ(stamped(), 0);
    EXPECT_TRUE(QDir(printed).entryList({QStringLiteral("*.pdf")}).isEmpty());

    // Yes: printed, and nothing past the paper's edge.
    messages.answers = {MsgAnswer::Ok, MsgAnswer::Yes};
    clickAt(child<QPushButton>(etis, QStringLiteral("Command3")));
    EXPECT_EQ(messages.shown.last().box.text, QStringLiteral("Etiquetas enviadas a impresora"));
    EXPECT_EQ(stamped(), 2);
    const QStringList pdfs = QDir(printed).entryList({QStringLiteral("*.pdf")});
    ASSERT_EQ(pdfs.size(), 1);
    const PdfText pdf(QDir(printed).filePath(pdfs.first()));
    ASSERT_EQ(pdf.pageCount(), 1);
    for (const PdfWord& w : pdf.page(0).words)
        EXPECT_LE(w.x2, 210) << w.text.toStdString();
}

TEST_F(LabelWindowsTest, HeadingsStandOverTheirColumnsAndTheNameIsPlainText)
{
    // The ampersand and the tags must appear as typed. A label left to guess its format could take
    // the name for rich text and show VHF in bold without the tags.
    b.set(QStringLiteral("DENOMINACIO"), QStringLiteral("Trofeo & <b>VHF</b>"));
    auto* etis = qobject_cast<LabelWindow*>(main.showWindow(LabelWindow::Name));
    ASSERT_NE(etis, nullptr);
    auto* heading = child<QLabel>(etis, QStringLiteral("Label1"));
    EXPECT_EQ(heading->text(), QStringLiteral("Trofeo & <b>VHF</b>"));
    EXPECT_EQ(heading->textFormat(), Qt::PlainText);

    auto* list1 = child<QListWidget>(etis, QStringLiteral("List1"));
    ASSERT_GT(list1->count(), 0);
    // The row's columns, in characters, and the heading over each.
    struct Column {
        const char* heading;
        int start;
    } columns[] = {{"Command7", 0},   {"Command8", 11},  {"Command9", 19}, {"Command10", 38},
                   {"Command11", 49}, {"Command12", 55}, {"Command2", 66}, {"Command13", 73}};
    for (int width : {900, 1300}) {
        SCOPED_TRACE(width);
        // The window sits in an MDI frame that sets its size, so the frame is resized. Two widths
        // show that the headings follow the list.
        etis->parentWidget()->resize(width, 600);
        QApplication::processEvents();
        const QString row = list1->item(0)->text();
        const QFontMetricsF metrics(list1->font());
        // Where the text of a row begins, in the window's coordinates: the left of the first item
        // plus the margin that the style keeps before the text, and one pixel more.
        const int textLeft = list1->viewport()->mapTo(etis, list1->visualItemRect(list1->item(0)).topLeft()).x()
            + list1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list1) + 1;
        // The middle of a column's first character, in the window.
        const auto charMiddle = [&](int chars) {
            return textLeft + metrics.horizontalAdvance(row.left(chars)) + metrics.horizontalAdvance(row.at(chars)) / 2;
        };
        for (size_t i = 0; i < std::size(columns); ++i) {
            SCOPED_TRACE(columns[i].heading);
            auto* b = child<QPushButton>(etis, QString::fromLatin1(columns[i].heading));
            const int left = b->mapTo(etis, QPoint(0, 0)).x();
            // A heading must cover the middle of its column's first character and end before the
            // middle of the next column's first one. Character positions are measured on the row's
            // real text, so the check holds for the font in use.
            EXPECT_LE(left, charMiddle(columns[i].start));
            EXPECT_GE(left + b->width(), charMiddle(columns[i].start));
            if (i + 1 < std::size(columns)) {
                EXPECT_LT(left + b->width(), charMiddle(columns[i + 1].start));
            }
        }
    }
}

// The middles of the runs of dark pixels along one row (or column) of a picture.
QList<double> darkRuns(const QImage& image, int line, bool alongRow)
{
    QList<double> middles;
    const int length = alongRow ? image.width() : image.height();
    int start = -1;
    // Goes one step past the end, where dark is false, so a run touching the edge is closed as
    // well. A run from 10 to 12 ends at i = 13 and gives (10 + 13 - 1) / 2 = 11.
    for (int i = 0; i <= length; ++i) {
        const bool dark = i < length
            && (alongRow ? image.pixelColor(i, line) : image.pixelColor(line, i)).lightness() < 128;
        if (dark && start < 0)
            start = i;
        if (!dark && start >= 0) {
            middles << (start + i - 1) / 2.0;
            start = -1;
        }
    }
    return middles;
}

// Ticks grow from the far edge, so a line across the strip meets fewer of them the nearer it lies
// to the middle. Each case looks along one such line and expects only the ticks long enough to
// reach it.
TEST(Ruler, TicksEveryMillimetreLongerAtHalfAndWholeCentimetres)
{
    const struct {
        const char* name;
        bool horizontal;
        int step;   // twips per centimetre
        int last;   // last centimetre number
        double depth;      // across the strip, as a share of its depth from the near edge
        int tenths;        // ticks every this many tenths of a centimetre
    } cases[] = {
        {"horizontal, far edge: every millimetre", true, 525, 30, 0.97, 1},
        {"horizontal, two thirds: half centimetres", true, 525, 30, 0.67, 5},
        {"horizontal, just past half: whole centimetres", true, 525, 30, 0.55, 10},
        {"vertical, far edge: every millimetre", false, 548, 20, 0.97, 1},
        {"vertical, two thirds: half centimetres", false, 548, 20, 0.67, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int depth = 40;
        // The 10 pixels more leave room for the last tick, which stands exactly at the end of the
        // scale.
        const int length = int(c.step * c.last / TwipsPerPixel) + 10;
        Ruler ruler(c.horizontal, c.step, c.last);
        if (c.horizontal)
            ruler.resize(length, depth);
        else
            ruler.resize(depth, length);
        const QImage image = ruler.grab().toImage();
        const QList<double> ticks = darkRuns(image, int(c.depth * depth), c.horizontal);
        // 525 twips are 35 pixels, so the ticks stand 3.5 pixels apart for millimetres and 17.5
        // for half centimetres. The count includes the tick at zero: 30 cm give 301, 61 or 31.
        const double spacing = c.step / TwipsPerPixel * c.tenths / 10;
        ASSERT_EQ(ticks.size(), c.last * 10 / c.tenths + 1);
        for (int k = 0; k < ticks.size(); ++k)
            EXPECT_NEAR(ticks[k], k * spacing, 1.0) << k;
    }

    // The centimetre numbers stand centred over their ticks, above them.
    Ruler ruler(true, 525, 30);
    ruler.resize(int(525 * 30 / TwipsPerPixel) + 10, 40);
    const QImage image = ruler.grab().toImage();
    for (int cm = 1; cm <= 9; ++cm) {
        SCOPED_TRACE(cm);
        const double at = cm * 525 / TwipsPerPixel;
        // The mean x of the dark pixels is the number's centre. Only the upper 20 of 40 rows are
        // read, where the ticks do not reach, and 15 pixels each way stay clear of the next number
        // 35 pixels on.
        double sum = 0;
        int ink = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = int(at - 15); x <= int(at + 15); ++x)
                if (image.pixelColor(x, y).lightness() < 128) {
                    sum += x;
                    ++ink;
                }
        ASSERT_GT(ink, 5);
        EXPECT_NEAR(sum / ink, at, 2.0);
    }
}

TEST_F(LabelWindowsTest, DesignerShowsTheWholeDesign)
{
    main.showWindow(LabelWindow::Name);
    auto* des = qobject_cast<LabelDesigner*>(main.showWindow(LabelDesigner::Name));
    ASSERT_NE(des, nullptr);
    QApplication::processEvents();
    DesignSurface* surface = des->surface();
    // The factory box runs from 319 to 3723 twips, past the label's 3680 at the designer's scale.
    ASSERT_EQ(des->model().boxes.size(), 1);
    const LabelElement box = des->model().boxes.first();
    const QImage image = surface->grab().toImage();
    const int right = int(std::lround((box.x + box.width) / TwipsPerPixel));
    const int top = int(std::lround(box.y / TwipsPerPixel)), bottom = int(std::lround((box.y + box.height) / TwipsPerPixel));
    ASSERT_LT(right, image.width());
    int ink = 0;
    for (int y = top + 2; y < bottom - 2; ++y)
        for (int x = right - 1; x <= right + 1 && x < image.width(); ++x)
            ink += image.pixelColor(x, y).lightness() < 128;
    // One dark pixel in each row between top + 2 and bottom - 3 gives just this count, so the
    // right side must show for its full height.
    EXPECT_GE(ink, bottom - top - 4);
    // Beyond the label, the surface is grey; on it, white.
    EXPECT_EQ(image.pixelColor(int(3679.7 / TwipsPerPixel) + 1, 2), QColor(224, 224, 224));
    EXPECT_EQ(image.pixelColor(int(3679.7 / TwipsPerPixel) - 2, 2), QColor(Qt::white));
    // The ruler over the surface is as wide as it.
    EXPECT_EQ(des->findChild<QWidget*>(QStringLiteral("Picture6"))->width(), surface->width());
}

// The "0" at each ruler's start shows whole, inside the strip: its ink keeps
// clear of the strip's near edge.
TEST(Ruler, TheFirstNumberShowsWhole)
{
    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        Ruler ruler(horizontal, 525, 10);
        const int depth = 40;
        const int length = int(525 * 10 / TwipsPerPixel) + 10;
        ruler.resize(horizontal ? QSize(length, depth) : QSize(depth, length));
        const QImage image = ruler.grab().toImage();
        // The numbers lie in the first part of the strip's depth, clear of the ticks.
        const int across = int(depth * 0.45);
        const int along = int(525 / TwipsPerPixel / 2);
        int first = along;
        int ink = 0;
        for (int a = 0; a < along; ++a)
            for (int d = 0; d < across; ++d) {
                // a runs along the ruler and d across it, so the two swap places for the vertical
                // one.
                const QPoint at = horizontal ? QPoint(a, d) : QPoint(d, a);
                if (image.pixelColor(at).lightness() < 128) {
                    first = std::min(first, a);
                    ++ink;
                }
            }
        EXPECT_GT(ink, 10);
        // first is the smallest distance from the ruler's start at which ink was found. A value of
        // 0 would mean that the digit touches the edge and may be cut.
        EXPECT_GT(first, 0);
    }
}

}  // namespace
