#pragma once

#include "shell/ProgramState.h"

namespace kx {

class LogWindow;

// The log window's search view: the QSOs a search selected, from any
// contest and list, read-only in date and time order, in the same window,
// grid and log toolbar as the log of one list.
namespace searchview {

// The selection is the search's own condition over [LLIBRE CONSULTA] with
// its values bound, never text a user typed. Well formed: its bound values
// match its placeholders one for one, and it holds no second statement or
// comment outside its quoted texts.
bool wellFormed(const QsoFilter& filter);

// `Consulta`: the main window shows the log toolbar without the commands
// that change QSOs or belong to one list, the serial frame goes, and the
// grid takes the selected QSOs as a read-only snapshot. Throws DbError for a
// selection that is not well formed or that the database refuses.
void Consulta(LogWindow& log);

}  // namespace searchview
}  // namespace kx
