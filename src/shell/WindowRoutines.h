#pragma once

#include <QSize>
#include <QString>
#include <Qt>

#include <functional>

class QAbstractButton;
class QAbstractItemView;
class QAbstractScrollArea;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolBar;
class QWidget;

namespace kx {

// Places a window across the middle of the screen, its middle raised by an
// 8.75th of the screen height. A window inside the main window (an MDI child
// or any child widget) is placed in its parent's coordinates, measured from
// the top left of the main window's client area; a top-level window on its
// screen. A window taller than about 77 % of the screen gets a negative top.
// A window not shown yet is placed again when it first shows, through the
// frame it has by then.
void CentrarForm(QWidget* F);

// On a screen wider than 12500 twips the window takes its designed size and
// is centred (CentrarForm); on a narrower one it opens maximised, inside the
// frame or on its own.
void sizeOrMaximise(QWidget* window, QSize designed);

// Widens a dialog or message box, as far as the screen allows, so that the
// title bar shows its whole title rather than an elided one.
void roomForTitle(QWidget* window);

// Esc anywhere in the window that no control takes runs `act`: the window's own
// "Salir" or "Cancelar", or its closing where it has no such button. Enter on
// a focused button presses it, as with enterPressesButtons.
void onEscape(QWidget* window, std::function<void()> act);

// Enter on a focused push or tool button of the window presses it: Enter
// moves from field to field, so it is what leads the operator to a button.
void enterPressesButtons(QWidget* window);
// `focused` when it is an enabled push or tool button inside `window` and
// `key` an Enter (no modifier but the keypad's): the button Enter presses.
QAbstractButton* buttonEnterPresses(const QKeyEvent& key, QWidget* focused, const QWidget* window);

// The grid lets the focus go: Tab at its last cell goes on to the next
// control, Shift+Tab at its first cell to the one before, and Ctrl+Tab
// (Ctrl+Shift+Tab) from any cell; a cell being edited is stored first. A grid
// nothing can be typed into lets Tab go from any cell.
void tabLeavesGrid(QAbstractItemView* grid);

// Ctrl+Tab and Ctrl+Shift+Tab anywhere in the window that holds `tabs` (the
// frame's own Ctrl+Tab, which goes from window to window, is not taken)
// show its next and previous page; in a grid Ctrl+Tab leaves the grid, so
// there Ctrl+PageDown and Ctrl+PageUp turn the pages, as they do anywhere in
// the window.
void ctrlTabTurnsPages(QTabWidget* tabs);

// A view the operator Tabs to, to scroll it by keys, outlines itself while
// it has the focus: it has no cursor of its own to show where the keys go
// (a chart, a read-only text, a list or grid with no line yet).
void outlinedWhileFocused(QAbstractScrollArea* view);

// Called as the box takes the focus for `reason`: its text is chosen, to be
// typed over. By the keyboard or as the window comes up that is at once,
// before the first key typed at it; by a click, once the click has placed
// the cursor, and only if no key has edited the box meanwhile.
void selectAllOnceFocused(QLineEdit* box, Qt::FocusReason reason);

// The toolbar's buttons take the focus by Tab, in the toolbar's order, and
// Enter presses the focused one.
void tabReachesToolBar(QToolBar* bar);

// A toolbar of the frame for the mouse alone: no control of it takes the
// focus by Tab, and a click on a button leaves the keyboard where it was. The
// window that shows it keeps its keys (a log's Tab never runs onto the
// toolbar's delete, nor a map's onto its grid keys); the keyboard has the
// window's own keys and the menus for the same commands.
void toolBarForTheMouse(QToolBar* bar);
// The property that marks such a toolbar.
inline constexpr const char* ForTheMouseProperty = "kxForTheMouse";

// A window inside the frame whose buttons are on one of the frame's toolbars:
// Tab from the window's last control goes on to the toolbar, and Tab from the
// toolbar's last control back to the window's first (Shift+Tab the other way
// round), so the toolbar is part of the window's round.
void tabJoinsFrameToolBar(QWidget* window, QToolBar* bar);

// A window whose list stands under sort buttons opens on the list, its
// first row current and nothing chosen: the arrows or Space choose a row,
// and Enter then takes it rather than sorting the list again.
void opensOnList(QAbstractItemView* list);

// A window's heading: label `Label1`, larger and bold, centred, its text
// shown as it stands (never read as markup).
QLabel* headingLabel(QWidget* parent, const QString& text = {});

// Lets the user choose a folder, with `Titol` as the instruction; returns
// its path, or "" when the user cancels.
QString TriarCarpeta(const QString& Titol);

// Where TriarCarpeta asks: a test installs an answer (a function of the
// title); an empty function puts the folder dialog back. Returns the one before.
using FolderAnswer = std::function<QString(const QString& title)>;
FolderAnswer setFolderChooser(FolderAnswer chooser);

// The busy pointer while the operator waits on work, put back on every way out.
struct BusyCursor {
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace kx
