#pragma once

#include "tools/Bearing.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kx {

// `Rumbo`, "Rumbo entre dos QTHs": the bearing from one locator to another,
// computed at once when it opens with both known. Modal; Enter moves on to
// the next control, and from the second box also computes; leaving a box for
// the other one or for "Calcular rumbo" checks it, leaving for "Salir" (or
// Escape) does not. A locator typed over clears the bearing shown.
class BearingWindow : public QDialog {
    Q_OBJECT
public:
    static const QString Name;  // "Rumbo"

    explicit BearingWindow(const BearingStart& start, QWidget* parent = nullptr);

    QLineEdit* box(int index) const { return text1_[index]; }  // Text1(0), Text1(1)
    QLabel* result() const { return label4_; }                 // Label4

    // `Command1_Click`.
    void compute();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* text1_[2] = {};
    QLabel* label4_ = nullptr;
    QPushButton* command1_ = nullptr;
};

// Registers the calculator as the modal dialog "Rumbo" of the log toolbar.
void registerBearingWindow();

}  // namespace kx
