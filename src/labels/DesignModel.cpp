/*
 * Holds the state of a label being edited and turns mouse presses, moves and releases into changes
 * of it, without drawing anything. A press on an element selects it, fits the frame around it and
 * starts a drag; moves shift only the frame, and the release copies the frame's place back to the
 * element. In box mode, presses on the surface stretch a rubber band that becomes a new box on
 * release. Selection numbers are list positions plus one, so whatever removes an element has to
 * deal with them.
 */
#include "labels/DesignModel.h"

#include <cmath>

namespace kx {

DesignModel::DesignModel(Measure measure) : measure_(std::move(measure)) {}

// Any kind other than caption or field is stored as a box. An unfinished drag or band is dropped,
// so a later move or release cannot apply it to the new lists.
void DesignModel::load(const QList<LabelElement>& elements)
{
    captions.clear();
    fields.clear();
    boxes.clear();
    for (const LabelElement& e : elements) {
        if (e.kind == LabelKind::Caption)
            captions << e;
        else if (e.kind == LabelKind::Field)
            fields << e;
        else
            boxes << e;
    }
    retolSeleccionat = 0;
    campSeleccionat = 0;
    drag_ = false;
    band_ = false;
}

QSizeF DesignModel::size(const LabelElement& e) const
{
    if (e.kind == LabelKind::Box)
        return {e.width, e.height};
    return measure_ ? measure_(e) : QSizeF(0, 0);
}

// Text gets a margin of 20 twips left, right and below but none above; a box gets 80 on each side.
// releaseOnElement takes off the same offsets, so the two must change together. With nothing
// selected the frame stays as it was.
void DesignModel::fitFrame()
{
    auto textFrame = [this](const LabelElement& e) {
        const QSizeF s = size(e);
        frame_ = QRectF(e.x - 20, e.y, s.width() + 40, s.height() + 20);
    };
    if (retolSeleccionat > 0 && retolSeleccionat <= captions.size())
        textFrame(captions[retolSeleccionat - 1]);
    if (campSeleccionat > 0 && campSeleccionat <= fields.size())
        textFrame(fields[campSeleccionat - 1]);
    if (quadreSeleccionat > 0 && quadreSeleccionat <= boxes.size()) {
        const LabelElement& b = boxes[quadreSeleccionat - 1];
        frame_ = QRectF(b.x - 80, b.y - 80, b.width + 160, b.height + 160);
    }
}

// Remembers the pointer and the frame's corner at the press. It must run after fitFrame, because
// the corner is read from the frame.
void DesignModel::startDrag(double x, double y)
{
    yInicial_ = std::round(y);
    marcYInicial_ = std::round(frame_.top());
    xInicial_ = std::round(x);
    marcXInicial_ = std::round(frame_.left());
    drag_ = true;
}

// Does not look at the button: a right press also selects the text and starts a drag, but
// moveOnElement follows only the left button.
void DesignModel::pressText(int kind, int index, double x, double y)
{
    if (boxMode)
        return;
    retolSeleccionat = kind == 1 ? index : 0;
    campSeleccionat = kind == 2 ? index : 0;
    quadreSeleccionat = 0;
    fitFrame();
    frameVisible_ = true;
    dragKind_ = kind;
    dragIndex_ = index;
    startDrag(x, y);
}

void DesignModel::pressCaption(int index, int, double x, double y) { pressText(1, index, x, y); }
void DesignModel::pressField(int index, int, double x, double y) { pressText(2, index, x, y); }

void DesignModel::pressBox(int index, int button, double x, double y)
{
    if (boxMode || button != Left)
        return;
    campSeleccionat = 0;
    retolSeleccionat = 0;
    quadreSeleccionat = index;
    fitFrame();
    dragKind_ = 3;
    dragIndex_ = index;
    startDrag(x, y);
    frameVisible_ = true;
}

// The position is worked out from the values stored at the press, not from the previous move, so
// snapping errors do not add up. The mask must be exactly Left; a second button held down stops
// the movement.
void DesignModel::moveOnElement(int buttons, double x, double y)
{
    if (!drag_ || buttons != Left)
        return;
    frame_.moveTop(labelgeometry::snap(marcYInicial_ + y - yInicial_));
    frame_.moveLeft(labelgeometry::snap(marcXInicial_ + x - xInicial_));
}

// Reverses the offsets of fitFrame: a text frame with its left edge at 980 puts the text at x
// 1000. After a press without a move the frame is still unsnapped, so the element keeps its place.
// The size checks stop an index beyond a list that has since shrunk.
void DesignModel::releaseOnElement()
{
    if (!drag_)
        return;
    drag_ = false;
    if (dragKind_ == 1 && dragIndex_ <= captions.size()) {
        captions[dragIndex_ - 1].y = frame_.top();
        captions[dragIndex_ - 1].x = frame_.left() + 20;
    } else if (dragKind_ == 2 && dragIndex_ <= fields.size()) {
        fields[dragIndex_ - 1].y = frame_.top();
        fields[dragIndex_ - 1].x = frame_.left() + 20;
    } else if (dragKind_ == 3 && dragIndex_ <= boxes.size()) {
        boxes[dragIndex_ - 1].y = frame_.top() + 80;
        boxes[dragIndex_ - 1].x = frame_.left() + 80;
    }
}

void DesignModel::pressSurface(int button, double x, double y)
{
    if (button != Left)
        return;
    if (!boxMode) {
        frameVisible_ = false;
        retolSeleccionat = 0;
        campSeleccionat = 0;
        quadreSeleccionat = 0;
        return;
    }
    bandRect_ = QRectF(x, y, 0, 0);
    band_ = true;
}

void DesignModel::moveOnSurface(int buttons, double x, double y)
{
    if (!boxMode || !band_ || buttons != Left)
        return;
    // The band grows only right and down from the press: started at (500, 500) and moved to (400,
    // 900), it is 0 wide and 400 high.
    bandRect_.setWidth(x - bandRect_.left() > 0 ? x - bandRect_.left() : 0);
    bandRect_.setHeight(y - bandRect_.top() > 0 ? y - bandRect_.top() : 0);
}

bool DesignModel::releaseOnSurface(int button)
{
    if (button != Left || !boxMode || !band_)
        return false;
    band_ = false;
    LabelElement box;
    box.kind = LabelKind::Box;
    box.x = bandRect_.left();
    box.y = bandRect_.top();
    box.width = bandRect_.width();
    box.height = bandRect_.height();
    boxes << box;
    boxMode = false;
    return true;
}

// Moving the last element into the gap keeps the other numbers valid, but changes the stacking
// order, as later elements are drawn on top. Lists whose selection is 0 are left alone.
void DesignModel::deleteSelected()
{
    auto remove = [this](QList<LabelElement>& set, int& s) {
        if (s <= 0 || s > set.size())
            return;
        // The last element takes the number of the deleted one.
        if (s < set.size())
            set[s - 1] = set.last();
        set.removeLast();
        frameVisible_ = false;
        s = 0;
    };
    remove(captions, retolSeleccionat);
    remove(fields, campSeleccionat);
    remove(boxes, quadreSeleccionat);
}

void DesignModel::addField(const QString& camp, const QString& text)
{
    LabelElement e;
    e.kind = LabelKind::Field;
    e.field = camp;
    e.slot = numQsoActual;
    e.text = text;
    e.font.bold = false;
    fields << e;
}

// The selection is dropped first, since the removal may give the last field another number.
// Returns false when no field has this binding, written as the name, an asterisk and the slot, for
// example CALL*2.
bool DesignModel::removeField(const QString& camp)
{
    frameVisible_ = false;
    campSeleccionat = 0;
    const QString binding = camp + QLatin1Char('*') + QString::number(numQsoActual);
    for (int k = 0; k < fields.size(); ++k) {
        if (fields[k].binding() == binding) {
            if (k < fields.size() - 1)
                fields[k] = fields.last();
            fields.removeLast();
            return true;
        }
    }
    return false;
}

// Compares in upper case, so the letter case of the name does not matter here.
bool DesignModel::hasField(const QString& camp) const
{
    const QString binding = (camp + QLatin1Char('*') + QString::number(numQsoActual)).toUpper();
    for (const LabelElement& f : fields)
        if (f.binding().toUpper() == binding)
            return true;
    return false;
}

void DesignModel::addCaption(const QString& text)
{
    if (text.isEmpty())
        return;
    LabelElement e;
    e.kind = LabelKind::Caption;
    e.text = text;
    e.font.bold = true;
    captions << e;
}

// The pointer leads into the list itself and is valid only until that list next changes. A caption
// takes precedence over a field.
LabelElement* DesignModel::selectedText()
{
    if (retolSeleccionat > 0 && retolSeleccionat <= captions.size())
        return &captions[retolSeleccionat - 1];
    if (campSeleccionat > 0 && campSeleccionat <= fields.size())
        return &fields[campSeleccionat - 1];
    return nullptr;
}

}  // namespace kx
