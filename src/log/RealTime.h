#pragma once

namespace kx {

class LogWindow;

// The log window's two working switches: real-time entry `Check1`, which
// new QSOs and their stamps read, and the callsign history `Check4`.
namespace realtime {

// The program-clock window's registered name.
inline constexpr char ClockWindow[] = "HoraUTC";

// Connects the two check boxes' clicks (by the operator or by program).
void install(LogWindow& log);

// `Check1` clicked. Ticked: in a contest whose template group keeps local
// time a notice says so, the program-clock window opens modally, and the
// history is switched on when it is off. Either way the grid gets the focus.
void realTimeClicked(LogWindow& log);
// `Check4` clicked. Unticked: the three history labels are emptied.
void historyClicked(LogWindow& log);

}  // namespace realtime
}  // namespace kx
