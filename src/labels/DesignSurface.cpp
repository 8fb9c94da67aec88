/*
 * Shows a DesignModel on screen and feeds it the mouse, and draws the rulers that go with it. The
 * model works in twips, so painters are scaled by TwipsPerPixel and mouse positions are multiplied
 * by it before they are passed on. A press decides whether an element or the bare surface receives
 * the moves and the release that follow. The widget changes the model only through its press, move
 * and release methods; deletion is just signalled, for the owner to carry out.
 */
#include "labels/DesignSurface.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kx {

// The pixel size is given in twips, as painting and measuring both work in that unit: 10 points
// become 200. At least 1 is used because Qt rejects a pixel size of zero or less.
QFont labelFont(const LabelFont& font)
{
    QFont f(font.name);
    f.setPixelSize(std::max(1, int(std::lround(font.size * 20))));  // 20 twips a point
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    return f;
}

QSizeF measureLabel(const LabelElement& e)
{
    const QFontMetricsF m(labelFont(e.font));
    return {m.horizontalAdvance(e.text), m.height()};
}

// Mouse tracking delivers moves with no button held, which the cross cursor of box mode depends
// on. Click focus lets the Delete key arrive here.
DesignSurface::DesignSurface(DesignModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("Picture1"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
}

void DesignSurface::setTwipSize(const QSizeF& size)
{
    twips_ = size;
    showWholeDesign();
}

// Starts from the label's own size, so the surface can grow beyond it for elements that stick out
// but never gets smaller. Must be called again when the model's elements change, or those past the
// old edge are cut off.
void DesignSurface::showWholeDesign()
{
    QRectF all(QPointF(0, 0), twips_);
    for (const LabelElement& b : model_.boxes)
        all |= QRectF(b.x, b.y, b.width + TwipsPerPixel, b.height + TwipsPerPixel);  // the line's own pixel
    for (const QList<LabelElement>* set : {&model_.captions, &model_.fields})
        for (const LabelElement& e : *set)
            all |= QRectF(QPointF(e.x, e.y), measureLabel(e));
    // Rounds to the nearest pixel with halves going down: 100.5 gives 100 and 100.6 gives 101.
    const QSize pixels(int(std::ceil(all.right() / TwipsPerPixel - 0.5)), int(std::ceil(all.bottom() / TwipsPerPixel - 0.5)));
    if (pixels != size())
        resize(pixels);
    update();
}

QPoint DesignSurface::toPixels(const QPointF& twips)
{
    return QPoint(int(std::lround(twips.x() / TwipsPerPixel)), int(std::lround(twips.y() / TwipsPerPixel)));
}

void DesignSurface::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(1 / TwipsPerPixel, 1 / TwipsPerPixel);
    // Past the label's edge the surface is grey, so that what reaches beyond shows as such.
    const QColor beyond(224, 224, 224);
    const double w = width() * TwipsPerPixel, h = height() * TwipsPerPixel;
    // The two strips meet without overlapping: the first takes the full height to the right of the
    // label, the second only the label's width below it. Both come before the elements, which
    // would otherwise be covered.
    p.fillRect(QRectF(twips_.width(), 0, w - twips_.width(), h), beyond);
    p.fillRect(QRectF(0, twips_.height(), twips_.width(), h - twips_.height()), beyond);
    QPen line(Qt::black);
    // A cosmetic pen keeps its width in pixels; otherwise the scaling above would shrink the line
    // to a single twip.
    line.setCosmetic(true);
    p.setPen(line);
    for (const LabelElement& b : model_.boxes)
        p.drawRect(QRectF(b.x, b.y, b.width, b.height));
    auto text = [&](const LabelElement& e) {
        const QFont f = labelFont(e.font);
        p.setFont(f);
        p.setPen(labelColour(e.font.colour));
        // drawText places the baseline at the given point, so the ascent is added to make e.y the
        // top of the text.
        p.drawText(QPointF(e.x, e.y + QFontMetricsF(f).ascent()), e.text);
    };
    for (const LabelElement& e : model_.captions)
        text(e);
    for (const LabelElement& e : model_.fields)
        text(e);
    if (model_.rubberBandShown()) {
        // Drawing the texts has changed the pen to their colours, so the black one is set again.
        p.setPen(line);
        p.drawRect(model_.rubberBand());
    }
    if (model_.frameVisible()) {
        QPen dash(Qt::blue, 1, Qt::DashLine);
        dash.setCosmetic(true);
        p.setPen(dash);
        p.setBrush(Qt::NoBrush);
        p.drawRect(model_.frame());
    }
}

namespace {

int buttonCode(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return DesignModel::Left;
    case Qt::RightButton: return DesignModel::Right;
    case Qt::MiddleButton: return DesignModel::Middle;
    default: return 0;
    }
}

// Gives a mask using the values of DesignModel::Button, so left and right together are 3, which
// the model does not take for Left.
int buttonsCode(Qt::MouseButtons b)
{
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

}  // namespace

void DesignSurface::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    const QPointF t = event->position() * TwipsPerPixel;
    const int button = buttonCode(event->button());
    onElement_ = false;
    // Text elements lie over boxes; while boxes are disabled (box mode) presses on them reach the surface.
    auto hit = [&](const QList<LabelElement>& set, int kind) -> bool {
        // Goes backwards because later elements are painted over earlier ones. The order of the
        // calls below, fields, captions, then boxes, is likewise the reverse of painting, so the
        // topmost element gets the press.
        for (int i = int(set.size()) - 1; i >= 0; --i) {
            const LabelElement& e = set[i];
            const QRectF r(QPointF(e.x, e.y), model_.size(e));
            // The margin of 15 twips gives even an element without width or height an area that
            // can be hit.
            if (r.adjusted(-15, -15, 15, 15).contains(t)) {
                onElement_ = true;
                // The corner is fixed at the press and serves for the whole drag, so the model
                // receives press and moves measured from the same point.
                elementCorner_ = QPointF(e.x, e.y);
                const QPointF local = t - elementCorner_;
                if (kind == 1)
                    model_.pressCaption(i + 1, button, local.x(), local.y());
                else if (kind == 2)
                    model_.pressField(i + 1, button, local.x(), local.y());
                else
                    model_.pressBox(i + 1, button, local.x(), local.y());
                emit elementPressed(kind, i + 1, button);
                return true;
            }
        }
        return false;
    };
    if (!hit(model_.fields, 2) && !hit(model_.captions, 1) && !(!model_.boxMode && hit(model_.boxes, 3))) {
        model_.pressSurface(button, t.x(), t.y());
        if (button == DesignModel::Left)
            emit surfacePressed();
    }
    update();
}

// Moves follow whatever the press hit, even once the pointer has left the element. With no button
// held the mask is 0 and the model ignores the move; only the cursor is updated.
void DesignSurface::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF t = event->position() * TwipsPerPixel;
    const int buttons = buttonsCode(event->buttons());
    if (onElement_) {
        const QPointF local = t - elementCorner_;
        model_.moveOnElement(buttons, local.x(), local.y());
    } else {
        setCursor(model_.boxMode ? Qt::CrossCursor : Qt::ArrowCursor);
        model_.moveOnSurface(buttons, t.x(), t.y());
        if (model_.rubberBandShown())
            emit bandChanged();
    }
    update();
}

// Releasing any button ends an element drag. On the surface, a true result means a box was added
// and box mode is over, so the cursor returns to the arrow.
void DesignSurface::mouseReleaseEvent(QMouseEvent* event)
{
    if (onElement_) {
        model_.releaseOnElement();
        onElement_ = false;
    } else if (model_.releaseOnSurface(buttonCode(event->button()))) {
        setCursor(Qt::ArrowCursor);
        emit boxDrawn();
    }
    update();
}

void DesignSurface::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        emit deletePressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

Ruler::Ruler(bool horizontal, int step, int last, QWidget* parent)
    : QWidget(parent), horizontal_(horizontal), step_(step), last_(last)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(255, 255, 192));
    setPalette(p);
}

// Tries smaller sizes, from 12 points for a horizontal ruler or 14 for a vertical one, until the
// text takes no more than half the strip's height, or the last number fits the width divided by
// 1.75. Falls back to 1 when nothing fits.
int Ruler::fittedSize() const
{
    const double w = width() * TwipsPerPixel;
    const double h = height() * TwipsPerPixel;
    QFont f(QStringLiteral("Verdana"));
    int size = horizontal_ ? 12 : 14;
    for (; size > 1; --size) {
        f.setPixelSize(size * 20);
        const QFontMetricsF m(f);
        if (horizontal_ ? m.height() <= h / 2 : m.horizontalAdvance(QString::number(last_)) <= w / 1.75)
            break;
    }
    return size;
}

void Ruler::setScroll(int twips)
{
    scroll_ = twips;
    update();
}

void Ruler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.scale(1 / TwipsPerPixel, 1 / TwipsPerPixel);
    // Comes after the scaling, so the scroll offset is in twips like the rest of the drawing.
    p.translate(horizontal_ ? -scroll_ : 0, horizontal_ ? 0 : -scroll_);
    const double W = width() * TwipsPerPixel;
    const double H = height() * TwipsPerPixel;
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(fittedSize() * 20);
    p.setFont(f);
    const QFontMetricsF m(f);
    QPen pen(Qt::black);
    pen.setCosmetic(true);
    p.setPen(pen);
    const double S = step_;
    // `from` is the fraction of the strip's thickness where the tick begins; it runs to the bottom
    // edge, or to the right edge of a vertical ruler.
    auto tick = [&](double pos, double from) {
        if (horizontal_)
            p.drawLine(QPointF(pos, from * H), QPointF(pos, H));
        else
            p.drawLine(QPointF(from * W, pos), QPointF(W, pos));
    };
    for (int i = 0; i <= last_; ++i) {
        const QString n = QString::number(i);
        // Centred on its tick, but never over the strip's start, where the "0" would be cut.
        if (horizontal_)
            p.drawText(QPointF(std::max(TwipsPerPixel, S * i - m.horizontalAdvance(n) / 2), m.ascent()), n);
        else
            p.drawText(QPointF(10, std::max(TwipsPerPixel, S * i - m.height() / 2) + m.ascent()), n);
        // Draws the tenths of the unit that ends at i. With a step of 1000 and i = 2 they fall at
        // 1100 to 1400 and 1600 to 1900, the longer half tick at 1500 and the longest at 2000. For
        // i = 0 the tenths and the half lie before the ruler's zero.
        for (int j = 1; j <= 4; ++j) {
            tick(S * (i - 1) + j * S / 10, 0.75);
            tick(S * (i - 1) + S / 2 + j * S / 10, 0.75);
        }
        tick(S * i - S / 2, 1 - 1 / 2.5);
        tick(S * i, 0.5);
    }
}

}  // namespace kx
