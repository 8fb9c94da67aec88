#pragma once

#include <functional>

class QBoxLayout;
class QDialog;

namespace kx {

// The printing windows' "Imprimir" (`Command1`, default) and "Salir"
// (`Command5`, closes the window) buttons, added to into.
void addPrintButtons(QDialog* window, QBoxLayout* into, std::function<void()> print);

}  // namespace kx
