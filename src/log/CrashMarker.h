#pragma once

#include "shell/CrashRecovery.h"

#include <optional>

namespace kx {

// "Ultim.txt" of this station's own program folder: the list whose log
// window is open, so that the next start can offer to reopen it after a
// crash. It exists while a log of one list is open and is deleted when that
// log closes cleanly.
class CrashMarker {
public:
    // Rewrites the marker with the list id: " 12 " and CR LF; a station
    // logging into another station's folder adds a line with that folder and
    // one with its network name, and one logging in quick entry a fourth
    // line "TACLOG" (the two before it blank in its own folder). The marker
    // is in this station's own folder.
    // A folder that cannot be written gives false and nothing else: the log
    // goes on.
    static bool write(int idLlista);
    // The list the marker names (the number its first line starts with, blanks
    // skipped), or nothing when there is no marker or no number in it.
    static std::optional<int> read();
    static bool exists();
    // Deletes the marker, whatever the case of its name; false when there was none.
    static bool remove();
    // The lines typed and not yet stored that the last run kept, told in
    // the recovery question: how many, and their callsigns.
    static KeptTyping keptTyping();
};

}  // namespace kx
