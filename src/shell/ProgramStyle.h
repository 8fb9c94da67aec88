#pragma once

namespace kx {

// The look every window of the program is drawn with: the platform's own
// style, with a mark on a focused default button, which the common styles
// draw the same with the focus as without it (the operator Tabbing to
// "Exportar" must see that he stands on it). Set once the application
// object exists.
void useProgramStyle();

}  // namespace kx
