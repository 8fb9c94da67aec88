#pragma once

namespace kx {

class LogWindow;

// The station's controls on every log window: the DX-cluster tab, the
// recording tab and the voice keyer. Registered once from main().
void registerStation();

namespace station {
// Puts the station's controls on one log window (what registerStation does
// for each window as it loads).
void installOnLogWindow(LogWindow& log);
}  // namespace station

}  // namespace kx
