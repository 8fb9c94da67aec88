/*
 * Checks label design from its geometry through mouse editing to its storage. The geometry tests
 * call pure functions with tables of cases, in millimetres for paper and in smaller surface units
 * for the design. The DesignModel tests need no window: they feed press, move and release calls in
 * the order a mouse would, then read the element lists and the selection. The LabelTables tests
 * save and read designs and sheets through a real database, including the bounds put on stored
 * counts.
 */
#include "labels/DesignModel.h"
#include "labels/LabelDesign.h"

#include "support/TempFolder.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace kx;

namespace {

TEST(LabelGeometry, SurfaceSize)
{
    // The two axes have different scales: 5256.8 / 100 is about 52.57 units per millimetre across,
    // and 2759.8 / 50 about 55.2 down. The second case confirms both, as 37 x 55.196 gives 2042.2.
    struct Case {
        double w, h, width, height;
    } cases[] = {{100, 50, 5256.8, 2759.8}, {70, 37, 3679.7, 2042.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        const QSizeF s = labelgeometry::surfaceSize(c.w, c.h);
        EXPECT_NEAR(s.width(), c.width, 0.1);
        EXPECT_NEAR(s.height(), c.height, 0.1);
    }
}

TEST(LabelGeometry, PrintPositions)
{
    LabelSheet sheet;  // 70 x 37, 3 x 8, margin 0
    // Columns step by the label width, 7 + 2 x 70 = 147. Rows step by 36.5, not by the height of
    // 37: 16.5 + 36.5 = 53 for row 2 and 16.5 + 7 x 36.5 = 272 for row 8. The margin moves y
    // alone, 16.5 + 10 = 26.5.
    struct Case {
        int row, column;
        double x, y;
        double marge;
        double px, py;
    } cases[] = {
        {1, 1, 532, 1064, 0, 7.00, 16.50},
        {2, 3, 532, 1064, 0, 147.00, 53.00},
        {8, 1, 532, 1064, 0, 7.00, 272.00},
        {1, 1, 532, 1064, 10, 7.00, 26.50},
        {1, 1, 0, 0, 0, 0, 0},  // left of and above the page: at 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.row).arg(c.column).toStdString());
        sheet.marge = c.marge;
        const QPointF p = labelgeometry::printPosition(sheet, c.row, c.column, c.x, c.y);
        EXPECT_NEAR(p.x(), c.px, 0.005);
        EXPECT_NEAR(p.y(), c.py, 0.005);
    }
}

TEST(LabelGeometry, SheetsAgainstThePaper)
{
    const QSizeF a4(210, 297), letter(215.9, 279.4), a5(148, 210);
    // A sheet fits when columns x width and margin + rows x height both stay within the paper. The
    // shipped one needs 210 x 296, which A4 just holds and Letter, 279.4 high, does not. A margin
    // of 10 makes it 306 against 297, and the last case needs 210 x 296 again, 2 + 7 x 42.
    struct Case {
        const char* name;
        int across, down;
        double width, height, margin;
        QSizeF paper;
        bool fits;
    } cases[] = {
        {"the shipped sheet on A4", 3, 8, 70, 37, 0, a4, true},
        {"the shipped sheet on Letter: too tall", 3, 8, 70, 37, 0, letter, false},
        {"the shipped sheet on A5", 3, 8, 70, 37, 0, a5, false},
        {"four across on A4", 4, 8, 70, 37, 0, a4, false},
        {"a top margin that pushes the last row off", 3, 8, 70, 37, 10, a4, false},
        {"2 x 7 of 105 x 42 with a margin", 2, 7, 105, 42, 2, a4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LabelSheet sheet;
        sheet.costat = c.across;
        sheet.sobre = c.down;
        sheet.amplada = c.width;
        sheet.altura = c.height;
        sheet.marge = c.margin;
        EXPECT_EQ(labelgeometry::sheetFits(sheet, c.paper), c.fits);
        // Every label stays inside the sheet's extent, and the labels of a row touch without overlapping.
        const QSizeF extent = labelgeometry::sheetExtent(sheet);
        for (int row = 1; row <= c.down; ++row)
            for (int column = 1; column <= c.across; ++column) {
                const QRectF cell = labelgeometry::labelOnPaper(sheet, row, column);
                EXPECT_GE(cell.left(), 0);
                EXPECT_GE(cell.top(), 0);
                // The tiny tolerance absorbs rounding in the sums, since the last column and row
                // end exactly on the extent.
                EXPECT_LE(cell.right(), extent.width() + 1e-9);
                EXPECT_LE(cell.bottom(), extent.height() + 1e-9);
                if (column > 1) {
                    EXPECT_DOUBLE_EQ(labelgeometry::labelOnPaper(sheet, row, column - 1).right(), cell.left());
                }
            }
    }
}

TEST(LabelGeometry, SheetMapCells)
{
    LabelSheet sheet;  // 3 x 8
    EXPECT_EQ(sheet.cells(), 24);
    // Cells are numbered from 1, along a row first: with three across, cell 4 opens row 2 and cell
    // 24 closes row 8.
    EXPECT_EQ(labelgeometry::cellRow(sheet, 4), 2);
    EXPECT_EQ(labelgeometry::cellColumn(sheet, 4), 1);
    EXPECT_EQ(labelgeometry::cellColumn(sheet, 24), 3);
    // The map is as large as A4 in millimetres, so its scale is 1 and the cell positions can be
    // read as paper positions: cell 4 starts one label height down, at 37.
    const QRectF c4 = labelgeometry::mapCell(sheet, 4, 210, 297);  // a map in millimetres
    EXPECT_NEAR(c4.left(), 0, 1e-9);
    EXPECT_NEAR(c4.top(), 37, 1e-9);
    sheet.marge = 10;
    const QRectF c2 = labelgeometry::mapCell(sheet, 2, 210, 297);
    EXPECT_NEAR(c2.left(), 70, 1e-9);
    EXPECT_NEAR(c2.top(), 10, 1e-9);
    EXPECT_NEAR(c2.width(), 70, 1e-9);
}

TEST(LabelGeometry, LeadingNumber)
{
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"70", 70}, {"2.5", 2.5}, {"2,5", 2}, {"abc", 0}, {"  12ab", 12}, {"", 0}, {"-2", -2}, {".5", 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(typedNumber(QString::fromLatin1(c.text)), c.value);
    }
}

TEST(LabelGeometry, LabelValues)
{
    // The column name picks the format: dates turn to day/month/two-digit year, times lose their
    // seconds and a whole distance shows no decimals. A null value gives empty text.
    EXPECT_EQ(labelValue(QStringLiteral("data"), QStringLiteral("2026-07-04")), QStringLiteral("04/07/26"));
    EXPECT_EQ(labelValue(QStringLiteral("Hora"), QStringLiteral("15:07:00")), QStringLiteral("15:07"));
    EXPECT_EQ(labelValue(QStringLiteral("QRB"), 250.0), QStringLiteral("250"));
    EXPECT_EQ(labelValue(QStringLiteral("Indicatiu"), QVariant()), QString());
}

// Captions 100 x 200 twips, whatever their text.
DesignModel model()
{
    // The model asks this function for the size of a caption, so a fixed answer keeps the tests
    // free of real fonts.
    return DesignModel([](const LabelElement&) { return QSizeF(100, 200); });
}

LabelElement caption(double x, double y, const QString& text = QStringLiteral("C"))
{
    LabelElement e;
    e.text = text;
    e.x = x;
    e.y = y;
    return e;
}

LabelElement box(double x, double y, double w, double h)
{
    LabelElement e;
    e.kind = LabelKind::Box;
    e.x = x;
    e.y = y;
    e.width = w;
    e.height = h;
    return e;
}

TEST(DesignModel, DragsOnTheGrid)
{
    struct Case {
        const char* name;
        bool isBox;
        double left, top;
        double pressX, pressY;
        // An empty list means a press and release without a move between them.
        QList<QPointF> moves;  // pointer positions, element coordinates
        double frameLeft, frameTop;
        // The frame stands 20 outside a caption's left edge and 80 outside a box on both axes. A
        // move snaps the frame, not the element, down to a multiple of 50. The moved caption goes
        // 1234 - 20 + 100 = 1314, snapped to 1300, and ends at 1320; the box goes 1000 - 80 + 10 =
        // 930, snapped to 900, and ends at 980. Rounding is downward below zero too: -30 becomes
        // -50.
        double endLeft, endTop;
    } cases[] = {
        {"caption moved", false, 1234, 517, 10, 5, {{110, 35}}, 1300, 500, 1320, 500},
        {"box moved", true, 1000, 1000, 0, 0, {{10, 10}}, 900, 900, 980, 980},
        {"no move", false, 1234, 517, 10, 5, {}, 1214, 517, 1234, 517},
        {"move in place snaps", false, 1234, 517, 10, 5, {{10, 5}}, 1200, 500, 1220, 500},
        {"past the left edge", false, 30, 0, 0, 0, {{-40, 0}}, -50, 0, -30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesignModel m = model();
        if (c.isBox) {
            m.boxes << box(c.left, c.top, 500, 500);
            m.pressBox(1, DesignModel::Left, c.pressX, c.pressY);
        } else {
            m.captions << caption(c.left, c.top);
            m.pressCaption(1, DesignModel::Left, c.pressX, c.pressY);
        }
        for (const QPointF& p : c.moves)
            m.moveOnElement(DesignModel::Left, p.x(), p.y());
        // The frame is read before the release, which is what carries its position over to the
        // element.
        EXPECT_DOUBLE_EQ(m.frame().left(), c.frameLeft);
        EXPECT_DOUBLE_EQ(m.frame().top(), c.frameTop);
        m.releaseOnElement();
        const LabelElement& e = c.isBox ? m.boxes[0] : m.captions[0];
        EXPECT_DOUBLE_EQ(e.x, c.endLeft);
        EXPECT_DOUBLE_EQ(e.y, c.endTop);
    }
}

TEST(DesignModel, PressesThatDoNotDrag)
{
    DesignModel m = model();
    m.captions << caption(1000, 1000);
    m.boxes << box(2000, 2000, 300, 300);
    // A right press on a caption selects it; on a box it does nothing.
    m.pressCaption(1, DesignModel::Right, 0, 0);
    EXPECT_EQ(m.retolSeleccionat, 1);
    m.releaseOnElement();
    m.pressBox(1, DesignModel::Right, 0, 0);
    EXPECT_EQ(m.quadreSeleccionat, 0);
    // The right press started no drag, so this move with the left button has nothing to carry and
    // the box stays at 2000.
    m.moveOnElement(DesignModel::Left, 500, 500);
    m.releaseOnElement();
    EXPECT_DOUBLE_EQ(m.boxes[0].x, 2000);
    // In box mode a press on a caption selects nothing.
    m.pressSurface(DesignModel::Left, 10, 10);
    m.boxMode = true;
    m.pressCaption(1, DesignModel::Left, 0, 0);
    EXPECT_EQ(m.retolSeleccionat, 0);
    m.releaseOnElement();
    EXPECT_DOUBLE_EQ(m.captions[0].x, 1000);
}

TEST(DesignModel, DrawsBoxes)
{
    DesignModel m = model();
    m.boxMode = true;
    m.pressSurface(DesignModel::Left, 2000, 1500);
    // The pointer ends left of the starting point, where the width stops at 0 instead of turning
    // negative; downwards it grows to 2500 - 1500 = 1000.
    m.moveOnSurface(DesignModel::Left, 1800, 2500);
    EXPECT_DOUBLE_EQ(m.rubberBand().width(), 0);
    EXPECT_DOUBLE_EQ(m.rubberBand().height(), 1000);
    EXPECT_TRUE(m.releaseOnSurface(DesignModel::Left));
    ASSERT_EQ(m.boxes.size(), 1);
    EXPECT_DOUBLE_EQ(m.boxes[0].x, 2000);
    EXPECT_DOUBLE_EQ(m.boxes[0].y, 1500);
    EXPECT_DOUBLE_EQ(m.boxes[0].height, 1000);
    EXPECT_FALSE(m.boxMode);
    // A press and release at one point adds a box 0 x 0.
    m.boxMode = true;
    m.pressSurface(DesignModel::Left, 100, 100);
    EXPECT_TRUE(m.releaseOnSurface(DesignModel::Left));
    EXPECT_EQ(m.boxes.size(), 2);
    EXPECT_DOUBLE_EQ(m.boxes[1].width, 0);
}

TEST(DesignModel, DeleteKeepsNumbersWithoutGaps)
{
    DesignModel m = model();
    for (int i = 1; i <= 5; ++i)
        m.captions << caption(100 * i, 50 * i, QStringLiteral("C%1").arg(i));
    // Presses count elements from 1 while the lists count from 0, so this selects C2.
    m.pressCaption(2, DesignModel::Left, 0, 0);
    m.releaseOnElement();
    m.deleteSelected();
    ASSERT_EQ(m.captions.size(), 4);
    // The last caption takes the freed place, giving C1, C5, C3, C4; the others keep their
    // numbers. Code holding a caption's number must expect the last one to change.
    EXPECT_EQ(m.captions[1].text, QStringLiteral("C5"));
    EXPECT_DOUBLE_EQ(m.captions[1].x, 500);
    EXPECT_EQ(m.retolSeleccionat, 0);
    m.deleteSelected();  // nothing selected: nothing happens
    EXPECT_EQ(m.captions.size(), 4);
    // Number 4 is now C4, the last one, so its removal moves nothing and C3 ends the list.
    m.pressCaption(4, DesignModel::Left, 0, 0);
    m.releaseOnElement();
    m.deleteSelected();
    EXPECT_EQ(m.captions.size(), 3);
    EXPECT_EQ(m.captions[2].text, QStringLiteral("C3"));
}

TEST(DesignModel, FieldsOfSlots)
{
    DesignModel m = model();
    m.addField(QStringLiteral("Data"), QStringLiteral("04/07/26"));
    EXPECT_EQ(m.fields[0].binding(), QStringLiteral("Data*1"));
    // Fields belong to the current QSO slot. With slot 2 current, the Data field of slot 1 is
    // neither found nor removed, and new fields are bound to slot 2.
    m.numQsoActual = 2;
    EXPECT_FALSE(m.hasField(QStringLiteral("Data")));
    EXPECT_FALSE(m.removeField(QStringLiteral("Data")));
    m.addField(QStringLiteral("Indicatiu"), QStringLiteral("EA3AAA"));
    m.addField(QStringLiteral("Hora"), QStringLiteral("15:00"));
    EXPECT_TRUE(m.removeField(QStringLiteral("Indicatiu")));
    ASSERT_EQ(m.fields.size(), 2);
    EXPECT_EQ(m.fields[1].binding(), QStringLiteral("Hora*2"));
}

// The folder is declared before the database because members are built in that order and destroyed
// in reverse: it is in place before Contest.mdb is opened and is removed after the database object
// has gone.
class LabelTables : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
    Database db = Database::open(QStringLiteral("Contest.mdb"));
};

TEST_F(LabelTables, SaveWritesEveryKind)
{
    LabelElement c = caption(10, 20, QStringLiteral("To Radio"));
    c.font.underline = true;
    LabelElement f;
    f.kind = LabelKind::Field;
    f.field = QStringLiteral("Indicatiu");
    f.slot = 2;
    f.x = 30;
    f.y = 40;
    // The last argument is the number of QSOs on the label. It goes into the caption's row, while
    // the field's row keeps its own slot, 2. The box sizes sit around the limit of 15: a side of
    // 15 collapses to a line, one of 16 stays.
    labeldesign::save(db, {c}, {f}, {box(100, 100, 15, 300), box(100, 100, 16, 15)}, 3);
    // The order of insertion is what the indexes below rely on: the caption, then the field, then
    // the boxes.
    const QList<QSqlRecord> rows = db.select(QStringLiteral("SELECT * FROM [Contingut Etiqueta Usuari] ORDER BY rowid"));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].value(QStringLiteral("D/R/L/Q")).toString(), QStringLiteral("R"));
    EXPECT_EQ(rows[0].value(QStringLiteral("NumQSO")).toInt(), 3);
    EXPECT_EQ(rows[0].value(QStringLiteral("FONTUNDERLINE")).toInt(), 1);
    EXPECT_EQ(rows[1].value(QStringLiteral("CAMP")).toString(), QStringLiteral("Indicatiu"));
    EXPECT_EQ(rows[1].value(QStringLiteral("NumQSO")).toInt(), 2);
    EXPECT_DOUBLE_EQ(rows[2].value(QStringLiteral("x2")).toDouble(), 100);  // vertical line
    EXPECT_DOUBLE_EQ(rows[2].value(QStringLiteral("y2")).toDouble(), 400);
    EXPECT_DOUBLE_EQ(rows[3].value(QStringLiteral("x2")).toDouble(), 116);
    EXPECT_DOUBLE_EQ(rows[3].value(QStringLiteral("y2")).toDouble(), 100);  // horizontal line
    EXPECT_EQ(rows[3].value(QStringLiteral("NumQSO")).toInt(), 1);          // the column's default
    const QList<LabelElement> back = labeldesign::readElements(db);
    ASSERT_EQ(back.size(), 4);
    EXPECT_TRUE(back[0].font.underline);
    EXPECT_EQ(back[1].binding(), QStringLiteral("Indicatiu*2"));
    // An empty surface leaves the table empty.
    labeldesign::save(db, {}, {}, {}, 1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM [Contingut Etiqueta Usuari]")).toInt(), 0);
}

TEST_F(LabelTables, PruneNeverWipesTheDesign)
{
    // Puts one row in slot 3, so that pruning to two slots has exactly one row to delete.
    db.exec(QStringLiteral("UPDATE [Contingut Etiqueta Usuari] SET [NumQSO] = 3 WHERE rowid = "
                           "(SELECT min(rowid) FROM [Contingut Etiqueta Usuari])"));
    const int before = db.scalar(QStringLiteral("SELECT count(*) FROM [Contingut Etiqueta Usuari]")).toInt();
    // With a single row, the later prune would leave an empty table and prove nothing about the
    // rows that must survive.
    ASSERT_GT(before, 1);
    // A count of 0 would put all slots out of range, so it must delete nothing.
    labeldesign::pruneSlots(db, 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM [Contingut Etiqueta Usuari]")).toInt(), before);
    labeldesign::pruneSlots(db, 2);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM [Contingut Etiqueta Usuari]")).toInt(), before - 1);
}

TEST_F(LabelTables, RestoreFactory)
{
    labeldesign::save(db, {caption(1, 2)}, {}, {}, 1);
    // The factory row is given a count of 4 and no margin, yet the restored sheet must have a
    // count of 1 and a margin that is set. Neither value may simply be copied from that row.
    db.exec(QStringLiteral("UPDATE [Etiquetes Predefinides] SET [NumQSOs] = 4, [MARGE SUPERIOR] = NULL"));
    LabelSheet s = labeldesign::readSheet(db);
    s.amplada = 99;
    s.numQsos = 3;
    labeldesign::writeSheet(db, s);
    labeldesign::restoreFactory(db);
    const LabelSheet back = labeldesign::readSheet(db);
    EXPECT_DOUBLE_EQ(back.amplada, 70);
    EXPECT_EQ(back.numQsos, 1);
    EXPECT_FALSE(back.margeBuit);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM [Contingut Etiqueta Usuari]")).toInt(),
              db.scalar(QStringLiteral("SELECT count(*) FROM [Contingut Etiquetes Predefinides]")).toInt());
    // An empty factory content leaves the user's content empty.
    db.exec(QStringLiteral("DELETE FROM [Contingut Etiquetes Predefinides]"));
    labeldesign::restoreFactory(db);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM [Contingut Etiqueta Usuari]")).toInt(), 0);
}

TEST_F(LabelTables, CountsAcrossAndDownAreBoundedWhereverTheyComeFrom)
{
    // A sheet of 82022 x 27556 overflowed the count of cells; 1000 x 1000
    // built a million cells in the label window.
    const struct {
        // The column is filled with doubles, so 1e12 tests a value no int can hold. Reading limits
        // it to the range 0 to 100 instead of letting the conversion overflow.
        double stored;
        int read;
    } cases[] = {{3, 3}, {100, 100}, {101, 100}, {1000, 100}, {82022, 100}, {1e12, 100}, {0, 0}, {-5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        db.exec(QStringLiteral("UPDATE [Etiqueta Usuari] SET [ETIQUETES DE COSTAT] = ?, [ETIQUETES UN SOBRE ALTRA] = ?"),
                {c.stored, c.stored});
        LabelSheet s = labeldesign::readSheet(db);
        EXPECT_EQ(s.costat, c.read);
        EXPECT_EQ(s.sobre, c.read);
        // With both counts at most 100 the product stays at 10000 cells, whereas 82022 x 27556 is
        // about 2.26 thousand million, above the int limit of some 2.15 thousand million.
        EXPECT_EQ(s.cells(), c.read * c.read);
        // The raw value goes through labelCount, so the write path is tested on the unbounded
        // number too and not on the one readSheet has already limited.
        s.costat = labelCount(c.stored);
        labeldesign::writeSheet(db, s);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT [ETIQUETES DE COSTAT] FROM [Etiqueta Usuari]")).toInt(), c.read);
    }
}

}  // namespace
