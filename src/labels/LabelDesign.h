#pragma once

#include "schema/Database.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace kx {

// Twips of the designer's surface per millimetre of the printed label.
inline constexpr double TwipsPerMm = 53.19;

// The label sheet: one row of `Etiqueta Usuari`. Lengths in millimetres.
struct LabelSheet {
    int codi = 1;
    double amplada = 70;       // label width
    double altura = 37;        // label height
    int costat = 3;            // labels across
    int sobre = 8;             // labels down
    double espaiCostat = 0;    // gap to the label beside
    double espaiSobre = 0;     // gap to the label below
    double marge = 0;          // top margin (an empty one reads as 0)
    bool margeBuit = false;    // the stored top margin is empty
    int numQsos = 1;           // QSOs per label
    int cells() const { return costat * sobre; }
};

// No sheet holds more labels across or down: a count typed or stored beyond
// it would build a cell for each of millions of labels, or overflow an int.
inline constexpr int MostLabelsAcrossOrDown = 100;

// A count of labels across or down as the sheet can take it.
inline int labelCount(double n)
{
    return n >= MostLabelsAcrossOrDown ? MostLabelsAcrossOrDown : n > 0 ? int(n) : 0;
}

enum class LabelKind { Caption, Field, Box };

struct LabelFont {
    QString name = QStringLiteral("Arial");
    double size = 9.75;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    qint64 colour = 0;  // the stored colour code: red in the low byte
};

// One element of the design, in surface twips from the label's top left.
struct LabelElement {
    LabelKind kind = LabelKind::Caption;
    QString text;   // caption text; for a field the sample value shown
    QString field;  // `CAMP` of a data field
    int slot = 1;   // QSO slot of a data field
    double x = 0, y = 0;
    double width = 0, height = 0;  // a box's size; captions and fields size to their text
    LabelFont font;
    // A field's binding: field name, "*", slot.
    QString binding() const { return field + QLatin1Char('*') + QString::number(slot); }
};

// The fourteen QSO data fields a label can show, in the order of the
// designer's check boxes: stored name and captions.
struct LabelField {
    QString camp;
    QString es;
    QString ca;
};
const QList<LabelField>& labelFields();

// A field's value as a label shows it: dates "DD/MM/YY", times "HH:MM",
// anything else as stored; an empty value gives "".
QString labelValue(const QString& camp, const QVariant& value);

// The stored colour code as a colour; system colour references print black.
QColor labelColour(qint64 code);
qint64 labelColourCode(const QColor& colour);

// The number at the start of a typed text (after blanks; "." is the decimal
// separator; 0 when the text does not start with one): "12ab" 12, "2,5" 2.
double typedNumber(const QString& text);

// Reading and writing the design tables, each in one transaction.
namespace labeldesign {
LabelSheet readSheet(const Database& db);
// The geometry row as the sheet size window stores it (NumQSOs included).
void writeSheet(const Database& db, const LabelSheet& sheet);
void writeNumQsos(const Database& db, int numQsos);
// Stores 0 into an empty top margin.
void fillEmptyMargin(const Database& db);
// The elements of design `codi` in the order of the table (or by top edge);
// lines and unknown kinds are left out.
QList<LabelElement> readElements(const Database& db, int codi = 1, bool byTop = false);
// Replaces every content row by the elements on the surface: captions with
// `currentSlot`, then data fields, then boxes (a box 15 twips wide or high is
// stored as a line).
void save(const Database& db, const QList<LabelElement>& captions, const QList<LabelElement>& fields,
          const QList<LabelElement>& boxes, int currentSlot);
// Removes the stored elements of QSO slots above `numQsos`; a number below 1
// removes nothing (the design is never wiped through it).
void pruneSlots(const Database& db, int numQsos);
// Copies the factory design over the user's: geometry (empty columns as 0,
// NumQSOs 1) and content rows.
void restoreFactory(const Database& db);
}  // namespace labeldesign

// The arithmetic of the designer's surface and of the printed sheet.
namespace labelgeometry {
// Width of the designer's A4 reference, in twips.
inline constexpr double SheetReference = 11670;
// The surface for a label: width 11670 * AMPLADA / 222, height 5 % taller
// than the label's proportions.
QSizeF surfaceSize(double amplada, double altura);
// Where cell n (1-based, across then down) lies on a sheet map of the given
// size in its own units; gaps between labels are not drawn.
QRectF mapCell(const LabelSheet& sheet, int n, double mapWidth, double mapHeight);
// Row and column (1-based) of cell n.
int cellRow(const LabelSheet& sheet, int n);
int cellColumn(const LabelSheet& sheet, int n);
// Position on paper, in mm, of an element at surface twips (x, y) on the
// label at row, column; negative values become 0.
QPointF printPosition(const LabelSheet& sheet, int row, int column, double x, double y);
// The label at row, column on paper, in mm, raised as printPosition raises
// its elements; what is printed for it stays inside.
QRectF labelOnPaper(const LabelSheet& sheet, int row, int column);
// Width and height, in mm from the paper's top-left corner, that a sheet of
// labels takes; it fits a paper at least that large.
QSizeF sheetExtent(const LabelSheet& sheet);
bool sheetFits(const LabelSheet& sheet, const QSizeF& paper);
// The greatest multiple of 50 not above v.
double snap(double v);
}  // namespace labelgeometry

}  // namespace kx
