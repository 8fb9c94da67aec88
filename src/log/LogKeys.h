#pragma once

#include "log/ColumnLayout.h"
#include "scoring/ContestRules.h"

#include <QList>
#include <QString>
#include <Qt>

#include <functional>
#include <optional>

namespace kx {

// The log window's keyboard: what a key does, decided from the key and the
// little the window tells about where it was pressed. The window carries
// the action out.
namespace logkeys {

// Keys of the window as a whole, seen before the focused control.
struct WindowKey {
    enum class Action { None, SwitchList, LogMenu, LeaveLog, VoiceKeyer, Swallow };
    Action action = Action::None;
    int listIndex = -1;  // SwitchList: the chooser's entry
    QString menuItem;    // LogMenu, LeaveLog: the entry of the main window's Log menu to run
    bool operator==(const WindowKey&) const = default;
};
// Alt+1 to Alt+9 choose one of the first nine lists of the chooser (`chooserEntries` of them),
// and Alt with any other digit or a letter no shortcut took does nothing (it
// must not type the character);
// Shift+F1 to Shift+F9 run the Log menu's first nine entries; Shift+F12
// leaves the log (after asking). Each key names its entry: walking the menu
// by position would land elsewhere while the row disables some entries; F10 calls or stops the voice keyer while
// its button is enabled.
WindowKey windowKey(int key, Qt::KeyboardModifiers modifiers, int chooserEntries, bool keyerEnabled);

// A key that edits the line being typed or moves along it (the arrows
// included), without text of its own.
bool editsOrMoves(int key);

// Text typed into the line: a printable key with no command modifier.
bool typesText(Qt::KeyboardModifiers modifiers, const QString& text);

// Whether a key may change what stands in the line, or send it: text, the
// keys that edit it or move along it, Enter, the arrows, and what goes with
// Control (a paste). Shift or Alt pressed for the next key, Tab on to the
// tab bar, Esc, a function key or an Alt command leave it as it stands.
bool touchesTheLine(int key, Qt::KeyboardModifiers modifiers, const QString& text);

// A key typed while one of the window's boxes is up. Only Enter, Esc and
// Alt with a letter answer it; what edits a line is kept for after it; the
// rest (Tab, commands typed without seeing the box) is dropped. At a box
// whose keys go on as typed (`typedThrough`) Tab is kept too: it moves
// between the cells typed blind.
enum class BoxKey { Answer, Keep, Drop };
BoxKey boxKey(int key, Qt::KeyboardModifiers modifiers, const QString& text, bool typedThrough = false);

// A key that only moves within a box, from button to button: Tab,
// Shift+Tab, Left and Right, alone. Typed at a question the operator has
// read, it is the question's, and never goes on to the window behind it.
// Up and Down are not: a question is answered by Enter, Esc or its letters,
// while they move the log from QSO to QSO, so the log takes them after it
// (dropped, the next line would land on the QSO they left).
bool movesWithinBox(int key, Qt::KeyboardModifiers modifiers);

// A key that takes what stands in the grid's cell and moves on from it:
// Tab, Shift+Tab and Enter. Typed blind behind cells still to come back
// from a box, it takes them, so it goes on right behind them.
bool takesTheCell(int key, Qt::KeyboardModifiers modifiers);

// Keys of the QSO grid.
enum class GridKey {
    None,
    DeleteAsBackspace,  // swallowed; a Backspace goes instead
    NextRowFromPoints,  // to the next row, at the column to type next
    LastRecord,
    FirstRecord,
    PortableSuffix,     // swallowed; "/P" is typed into the callsign
    Swallow,
    ModeLetter,         // swallowed; the letter picks the QSO's mode
};
// `field` is the current column's data field (any case); `noDate` is true
// while the current row has no date (the new-row line).
GridKey gridKeyDown(int key, Qt::KeyboardModifiers modifiers, const QString& field, bool noDate);
GridKey gridKeyPress(const QString& text, const QString& field, bool noDate, bool searchView);
// Up and Down refresh the title when the contest has several parts; the
// parts are asked for only then, as reading them costs a read of the file.
bool refreshesTitle(int key, const std::function<int()>& contestParts);

// The column Enter in the points column lands in on the next row: the
// callsign's in real time, the time's otherwise, as the layout codes place
// them; nothing when the layout gives no such column.
std::optional<int> columnAfterPoints(const ColumnCodes& codes, bool realTime);

// F7 in the quick-entry line: the letter of the mode after `current` among
// the contest's modes (the first after the last); nothing when `current`
// is none of them.
std::optional<QString> nextModeLetter(const QList<ModeRow>& modes, const QString& current);

}  // namespace logkeys

}  // namespace kx
