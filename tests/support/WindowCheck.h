#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace kx::test {

// The texts of a window that do not fit the room they have, measured with
// the widgets' own font metrics and style: labels, buttons, check and option
// boxes, group titles, tabs, grid headings, the cells of grids and the lines
// of lists in sight, text boxes and drop-down lists, each described as
// "Class name: 'text' needs N px, has M px"; and chart texts shortened with
// "...". Also reports visible controls that stick out of the widget they sit
// in, and plain scroll areas showing a horizontal scroll bar. Hidden widgets
// (other tabs) are not measured.
QStringList clippedTexts(QWidget* window);

// The words a window shows as its own, not as data: its title, labels,
// buttons, group titles, tabs, grid headings and chart texts (titles, axes,
// legend). Hidden widgets are left out.
QStringList shownWords(QWidget* window);

// Places where Tab moves against the eye: between two controls of the same
// panel (group box, tab page or window), to one above and not to the right,
// or to one on the left on the same row. Only visible, enabled controls that
// take Tab are followed.
QStringList tabOrderFaults(QWidget* window);

// The controls of a window that Tab never reaches: every visible, enabled
// button (toolbar buttons too, whatever their focus policy) and every other
// control that takes the focus by Tab, each as "Class name: 'caption' cannot
// be reached by Tab". Real Tab keys go to the focused widget, from the
// window's own first focus, until the focus comes round again; a grid is
// walked cell by cell until it lets Tab go, and a box that refuses its text
// gets a second Tab. A control that keeps Tab for itself is named too
// ("... keeps Tab"), as everything after it is lost, and so is a window a Tab
// opens ("Tab opens 'title'"), which is closed. One
// option of a group reached stands for the group; buttons inside a grid's
// cells, a tab bar's arrows and a text box's own buttons go with their control.
// The controls of `around` in sight (the frame's toolbars a window shows)
// are the window's too.
QStringList unreachableByTab(QWidget* window, const QList<QWidget*>& around = {});

// The controls Tab stops at that look the same with the focus as without:
// the operator cannot see where his keys go. Each as "Class name: 'caption'
// shows no mark when Tab brings the focus to it". Grids and lists with a
// current cell go by (the cell is their mark), and so do boxes that take
// text (their cursor is).
QStringList tabStopsWithoutMark(QWidget* window);

// Whether Esc leaves the window: pressed where the window has its focus, it
// closes the window, or asks the window's exit question in a real box, where
// No (its button's Alt+letter) keeps the window and, after Esc once more, Yes
// closes it. Empty when it does; else what went wrong.
QString escapeFault(QWidget* window);

// Saves a picture of the window (with its frame inside the main window) to
// `folder`/`name`.png; the folder is made when missing.
void saveShot(QWidget* window, const QString& folder, const QString& name);

// Leaves a picture of the window for a person to look at, in the folder that
// KX_SHOTS names; with none named, nothing.
void pictureForAPerson(QWidget* window, const QString& name);

// clippedTexts of the window on each of its tab pages in turn, the page
// named before each text; the pages are left as they were.
QStringList clippedOnEveryPage(QWidget* window);

}  // namespace kx::test
