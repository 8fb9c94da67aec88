#pragma once

#include <QWidget>

class QLineEdit;

namespace kx {

// `MidaEtis`, "Tamaño de las etiquetas": the label sheet's geometry (label
// size, gaps, labels across and down, top margin) with a preview of the A4
// sheet. "Salir" stores it and redraws the label window's sheet map and the
// designer's surface.
class SheetSizeWindow : public QWidget {
    Q_OBJECT
public:
    static const QString Name;  // "MidaEtis"

    explicit SheetSizeWindow(QWidget* parent = nullptr);
    QLineEdit* box(int i) const { return text1_[i]; }
    // `Command1_Click`: redraws the preview from the boxes.
    void preview();
    // `Command4_Click`: stores the geometry and closes.
    void store();
    // The label rectangles of the preview, in millimetres of the sheet.
    QList<QRectF> previewRects() const;

private:
    QLineEdit* text1_[7] = {};
    QWidget* picture1_ = nullptr;
};

}  // namespace kx
