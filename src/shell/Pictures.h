#pragma once

#include <QString>

namespace kx {

// Converts a bitmap file into a JPEG file of quality 75, for the dossier's
// map and chart. 1-bit pictures are widened to 8 bits, 16 bits and more are
// taken as 24. A missing or unreadable bitmap is reported in a message box
// titled "Error encountered!" ("Cannot find file", "Not enough memory",
// "Cannot load file", in English in both languages) and writes nothing.
// A failed JPEG write shows nothing; the result tells whether it was written.
bool BmpAJpg(const QString& FitxerBMP, const QString& FitxerJPG);

}  // namespace kx
