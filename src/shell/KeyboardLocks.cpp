/*
 * Reads the Caps Lock and Num Lock lights from the X server, or reports nothing where Qt gives no
 * X connection. makeKeyboardLocks picks the reader once, by the platform Qt runs on at the time of
 * the call. The XKB reader settles the extension and both indicator atoms in its constructor, and
 * each read() then asks the server once per indicator and waits for the answer. The connection
 * stays Qt's own, so a reader must not be used after the application object is gone.
 */
#include "shell/KeyboardLocks.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
// The C header names a member "explicit".
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
// Undone right after the include, because the constructor below needs the real keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

#include <cstdlib>
#include <cstring>

namespace kx {

namespace {

class NoKeyboardLocks : public KeyboardLocks {
public:
    std::optional<State> read() override { return std::nullopt; }
};

// The indicators by their XKB names, which keymaps give whatever modifier
// Num Lock is bound to.
class XkbKeyboardLocks : public KeyboardLocks {
public:
    explicit XkbKeyboardLocks(xcb_connection_t* c) : c_(c)
    {
        // The server refuses other XKB requests from a client that has not sent this one first.
        xcb_xkb_use_extension_reply_t* use = xcb_xkb_use_extension_reply(
            c_, xcb_xkb_use_extension(c_, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
        usable_ = use && use->supported;
        std::free(use);
        caps_ = atom("Caps Lock");
        num_ = atom("Num Lock");
    }

    std::optional<State> read() override
    {
        if (!usable_ || caps_ == XCB_ATOM_NONE || num_ == XCB_ATOM_NONE)
            return std::nullopt;
        const std::optional<bool> caps = on(caps_);
        const std::optional<bool> num = on(num_);
        if (!caps || !num)
            return std::nullopt;
        return State{*caps, *num};
    }

private:
    xcb_atom_t atom(const char* name)
    {
        // The 1 means "only if it exists": an unknown name gives XCB_ATOM_NONE instead of a new
        // atom, and read() then has nothing.
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 1, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    std::optional<bool> on(xcb_atom_t indicator)
    {
        xcb_xkb_get_named_indicator_reply_t* r = xcb_xkb_get_named_indicator_reply(
            c_,
            xcb_xkb_get_named_indicator(c_, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_LED_CLASS_DFLT_XI_CLASS,
                                        XCB_XKB_ID_DFLT_XI_ID, indicator),
            nullptr);
        std::optional<bool> state;
        // Without a reply or a match the state stays empty, which differs from an indicator that
        // is off.
        if (r && r->found)
            state = r->on != 0;
        std::free(r);
        return state;
    }

    xcb_connection_t* c_;
    bool usable_ = false;
    xcb_atom_t caps_ = XCB_ATOM_NONE;
    xcb_atom_t num_ = XCB_ATOM_NONE;
};

}  // namespace

std::unique_ptr<KeyboardLocks> makeKeyboardLocks()
{
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (xcb_connection_t* c = x11->connection())
            return std::make_unique<XkbKeyboardLocks>(c);
    }
    return std::make_unique<NoKeyboardLocks>();
}

}  // namespace kx
