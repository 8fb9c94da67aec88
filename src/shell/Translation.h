#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QToolBar;
class QWidget;

namespace kx {

// Window texts in table Retols of Extres.mdb, one row per language, window,
// control, column and property. Rows are keyed by names, so the names below
// are stored data: keep the window's and controls' names once chosen.
//
// How a window is read (depth first, in the order its objects were created,
// not descending into QMdiSubWindows, dialogs or other top-level windows):
//
// - window: its objectName is FORMULARI, its windowTitle the caption.
// - control name: the objectName, or the array name of a control-array
//   member (below). Objects without a name, or named "qt_...", are skipped.
// - MENU: a QMenu (title) or a QAction (text, "&" kept) that sits in a menu
//   or menu bar; an action that sits only on toolbars belongs to the toolbar.
// - LABEL QLabel; COMMANDBUTTON QPushButton (text, and toolTip as the
//   "TOOLTIPTEXT" property); OPTIONBUTTON QRadioButton; FRAME QGroupBox
//   (title); CHECKBOX QCheckBox.
// - DBGRID: a QTableView. Its model tells each column's bound field through
//   headerData(column, Qt::Horizontal, kx::FieldNameRole); the caption is
//   headerData(..., Qt::DisplayRole) and is set with setHeaderData(...,
//   Qt::DisplayRole), so grid models must accept that. A column whose field
//   name is empty is unbound and has no row.
// - SSTAB: a QTabWidget; COLUMNA is the tab index from 0.
// - TOOLBAR: a QToolBar; each of its actions is a button whose key (COLUMNA)
//   is the action's property "key" (kx::ToolbarKeyProperty) when set, else
//   its objectName; actions without a key are passed over. Separators and
//   widget actions (placeholders) are not recorded. The tool tip is the one
//   set with setToolTip(); Qt's fallback to the button text counts as empty
//   (so does a tool tip set equal to the text with its "&" removed).
//
// Control arrays: Qt has none. A member carries the dynamic properties
// "kxArray" (QString, the array's name, e.g. "Text2") and "kxIndex" (int);
// its objectName is free (setArrayMember names it "Text2_1"). All members
// share the array's rows: recording takes the first member met, applying
// gives every member the text.

inline constexpr int FieldNameRole = Qt::UserRole + 1;
inline constexpr char ArrayProperty[] = "kxArray";
inline constexpr char IndexProperty[] = "kxIndex";
inline constexpr char ToolbarKeyProperty[] = "key";

// Makes o member `index` of control array `array`.
void setArrayMember(QObject* o, const QString& array, int index);
// The index of a control-array member, -1 for a single control.
int arrayIndex(const QObject* o);
// Member `index` of control array `array` among the descendants of root.
QObject* arrayMember(const QObject* root, const QString& array, int index);
template <class T>
T* arrayMember(const QObject* root, const QString& array, int index)
{
    return qobject_cast<T*>(arrayMember(root, array, index));
}
// The name a control is known by in Retols.
QString controlName(const QObject* o);
// The key of a toolbar button.
QString toolbarKey(const QAction* a);
// Adds a button keyed `key` (its objectName too) to a toolbar, with the icon
// of the theme named iconName when one is given.
QAction* addKeyedButton(QToolBar* toolbar, const QString& key, const QString& caption, const QString& iconName = {});

// One text of a window as table Retols keys it: control, column, property.
struct WindowText {
    QString control;
    QString column;
    QString property;
    QString shown;  // what the window shows now
};
// The texts of a window that get rows in Retols, in the order it is read.
QList<WindowText> windowTexts(QWidget* window);

// Adds a row in the current language for every text of the window that has
// none, holding the text the window shows now. Existing rows are never
// changed; a row another station added meanwhile is left as it is.
void RegistrarRetols(QWidget* window);

// Puts the flagged rows of the current language into the window. In Spanish
// it does nothing, except for the log window ("LogQSOs"). Raises
// state().TraduintForm while it works.
void TraduirFormulari(QWidget* window);

// Loads Qt's own texts (standard dialog buttons, file dialogs) for the
// interface language (0 Spanish, 1 Catalan) in place of any loaded before.
// False when the system lacks Qt's translation files.
bool loadQtTranslations(int idioma);

// Both open Extres.mdb of the program folder and let its DbError through.

}  // namespace kx
