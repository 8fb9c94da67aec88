#pragma once

#include <memory>
#include <optional>

namespace kx {

// Caps Lock and Num Lock as the display server keeps them: under X11 its
// keyboard extension says, for every program alike. Elsewhere (Qt's
// offscreen platform, Wayland) no program is told, and read() has nothing.
class KeyboardLocks {
public:
    struct State {
        bool caps = false;
        bool num = false;
    };
    virtual ~KeyboardLocks() = default;
    virtual std::optional<State> read() = 0;
};

// The reader for the display this program runs on.
std::unique_ptr<KeyboardLocks> makeKeyboardLocks();

}  // namespace kx
