#pragma once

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
