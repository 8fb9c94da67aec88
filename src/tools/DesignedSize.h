#pragma once

#include <QSize>

class QWidget;

namespace kx {

// Gives a window its designed size (never less than its layout needs) and
// centres it, once, when it is first shown; inside the main window the
// frame around it grows to match.
void openAtDesignedSize(QWidget* w, QSize designed);

}  // namespace kx
