#pragma once

#include "labels/DesignModel.h"

#include <QWidget>

namespace kx {

// Twips of the designer per screen pixel.
inline constexpr double TwipsPerPixel = 15;

// The font of a caption or data field in the designer's twips.
QFont labelFont(const LabelFont& font);
// Size in twips of a caption or field with its text.
QSizeF measureLabel(const LabelElement& e);

// `Picture1`: the drawing surface of the designer. It draws the model's
// elements, the selection frame and the rubber band in twips, and passes
// presses, moves and releases on elements or on the empty surface to the model.
class DesignSurface : public QWidget {
    Q_OBJECT
public:
    explicit DesignSurface(DesignModel& model, QWidget* parent = nullptr);
    // The label's size in twips. The widget takes it in pixels, and grows
    // past it where elements reach beyond the label (showWholeDesign).
    void setTwipSize(const QSizeF& size);
    void showWholeDesign();
    QSizeF twipSize() const { return twips_; }
    // Pixel position of a point given in surface twips.
    static QPoint toPixels(const QPointF& twips);

signals:
    // An element was pressed (kind 1 caption, 2 field, 3 box) with a button.
    void elementPressed(int kind, int index, int button);
    void surfacePressed();
    void bandChanged();
    void boxDrawn();
    void deletePressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    DesignModel& model_;
    QSizeF twips_;
    bool onElement_ = false;  // the press went to an element
    QPointF elementCorner_;   // that element's corner when pressed
};

// A millimetre ruler strip: centimetre numbers and centimetre,
// half-centimetre and millimetre ticks, `step` twips per centimetre.
class Ruler : public QWidget {
    Q_OBJECT
public:
    Ruler(bool horizontal, int step, int last, QWidget* parent = nullptr);
    // The font size that fits the strip.
    int fittedSize() const;
    // Scrolls the strip by twips along its length (the vertical ruler follows the surface).
    void setScroll(int twips);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool horizontal_;
    int step_;
    int last_;
    int scroll_ = 0;
};

}  // namespace kx
