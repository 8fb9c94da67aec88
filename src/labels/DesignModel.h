#pragma once

#include "labels/LabelDesign.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <functional>

namespace kx {

// The designer's working copy of a label: its captions, data fields and
// boxes in surface twips, the selection and its frame, the current QSO slot,
// box-drawing mode and the drag on the 50-twip grid. Indexes are 1-based as
// the designer numbers elements; 0 means none.
class DesignModel {
public:
    enum Button { Left = 1, Right = 2, Middle = 4 };
    // Size in twips of a caption or data field with its text and font.
    using Measure = std::function<QSizeF(const LabelElement&)>;

    explicit DesignModel(Measure measure = {});

    QList<LabelElement> captions;  // Label1(1..)
    QList<LabelElement> fields;    // Label4(1..)
    QList<LabelElement> boxes;     // Quadre(1..)

    int retolSeleccionat = 0;
    int campSeleccionat = 0;
    int quadreSeleccionat = 0;
    int numQsoActual = 1;
    bool boxMode = false;  // ModeDibuix "Q"

    // Loads the stored elements (captions, fields, boxes) and clears the selection of text elements.
    void load(const QList<LabelElement>& elements);
    QSizeF size(const LabelElement& e) const;

    // The selection frame and whether it shows.
    QRectF frame() const { return frame_; }
    bool frameVisible() const { return frameVisible_; }
    void hideFrame() { frameVisible_ = false; }
    // Places the frame around the selected element (AjustarShape).
    void fitFrame();

    // Mouse on an element; x, y in twips from the element's own corner.
    void pressCaption(int index, int button, double x, double y);
    void pressField(int index, int button, double x, double y);
    void pressBox(int index, int button, double x, double y);
    // Moves and release during a press on an element; buttons held as a mask.
    void moveOnElement(int buttons, double x, double y);
    void releaseOnElement();
    bool dragging() const { return drag_; }

    // Mouse on the empty surface, in surface twips.
    void pressSurface(int button, double x, double y);
    void moveOnSurface(int buttons, double x, double y);
    // True when a box has been drawn (and box mode has ended).
    bool releaseOnSurface(int button);
    // The rubber band while a box is being drawn.
    bool rubberBandShown() const { return band_; }
    QRectF rubberBand() const { return bandRect_; }

    // The Delete key: removes the selected element, the last one taking its number.
    void deleteSelected();

    // The field check boxes: adds field camp of the current slot at the
    // surface's corner, or removes the first one bound to it.
    void addField(const QString& camp, const QString& text);
    bool removeField(const QString& camp);
    // Whether the current slot has a field of camp.
    bool hasField(const QString& camp) const;
    void addCaption(const QString& text);

    LabelElement* selectedText();  // the selected caption or field, or nullptr

private:
    void startDrag(double x, double y);
    void pressText(int kind, int index, double x, double y);
    Measure measure_;
    QRectF frame_;
    bool frameVisible_ = false;
    bool drag_ = false;
    int dragKind_ = 0;  // 1 caption, 2 field, 3 box
    int dragIndex_ = 0;
    double xInicial_ = 0, yInicial_ = 0, marcXInicial_ = 0, marcYInicial_ = 0;
    bool band_ = false;
    QRectF bandRect_;
};

}  // namespace kx
