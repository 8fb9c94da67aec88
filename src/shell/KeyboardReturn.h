#pragma once

namespace kx {

// Whenever a window of its own (a dialog, a message box, a window outside
// the frame) closes while it has the keyboard, the keyboard goes back to
// the window the operator came from: the modal window still up, else the
// window that was active when the closed one opened, else the one it
// belongs to, else the main window. Under X11 the X server's focus is moved
// too: a window manager may hand the keyboard to no window, or to one that
// is already gone. Installs itself once for the whole program.
void returnKeyboardOnClose();

}  // namespace kx
