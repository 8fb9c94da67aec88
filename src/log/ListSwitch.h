#pragma once

namespace kx {

class LogWindow;

// The main window's log chooser `Combo1` switches the open log window to
// another list of its contest without closing it.
namespace listswitch {

// Connects the chooser to switchList() for the log view of `log`.
void install(LogWindow& log);

// `Combo1_Click`: stores the totals of the list being left (both sets,
// counted afresh), makes `idLlista` current, binds the grid to its QSOs and
// shows its totals, figures, title, part column and map, leaving the cursor
// on the new-QSO line; this operator's presence row then names the list.
// False, with nothing changed, for the list already open or in the search
// view. Throws DbError, with nothing changed, for a list that is not there.
bool switchList(LogWindow& log, int idLlista);

}  // namespace listswitch
}  // namespace kx
