#pragma once

namespace kx {

// Makes the print-choice window ("Impresos", from the contest hub) and the
// grid printout ("QueImpre", from the log toolbar) known to the main window.
void registerPrinting();

}  // namespace kx
