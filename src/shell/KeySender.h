#pragma once

#include <QList>
#include <QString>
#include <Qt>

#include <optional>

namespace kx {

// One keystroke: pressed and released with its modifiers held.
struct KeyStroke {
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
    QString text;  // what the key types; empty for keys that type nothing
    bool operator==(const KeyStroke&) const = default;
};

// Reads the keystroke notation the windows send:
//   plain characters type themselves ("/P" is "/" then Shift+P);
//   "+", "^", "%" hold Shift, Ctrl, Alt for the next key or for a group in
//   parentheses ("+(ab)"); with Ctrl or Alt a letter is taken without case;
//   "~", a carriage return (CR LF counts once) or {ENTER} is Enter, a tab
//   character or {TAB} is Tab;
//   named keys in braces, any case, with an optional repeat count:
//   {DOWN}, {f10}, {down 8}, {BS}; a single character in braces is that
//   character typed literally ({+}, {%}, {{}, {}}, {a 3}).
// Names: BACKSPACE BS BKSP BREAK CAPSLOCK DELETE DEL DOWN END ENTER ESC HELP
// HOME INSERT INS LEFT NUMLOCK PGDN PGUP PRTSC RIGHT SCROLLLOCK TAB UP F1..F16
// ADD SUBTRACT MULTIPLY DIVIDE. Returns nothing for a text that breaks the
// notation (unknown name, unclosed brace or parenthesis, a dangling modifier).
std::optional<QList<KeyStroke>> parseKeys(const QString& keys);

// The notation that types `text` as it stands (a cell value sent as keys).
QString literalKeys(const QString& text);

// Sends keystrokes as the system does: each goes to the focus window of the
// moment it is handled, through its shortcuts, open menus and focus widget.
// Without waiting they are queued and handled once the caller is back in the
// event loop, one at a time and in the order sent; with waiting (Esperar),
// the queue and these keys are handled before the call returns. A text that
// breaks the notation sends nothing.
void EnviarTecles(const QString& Tecles, bool Esperar = false);

// Where EnviarTecles goes. A test installs a RecordingKeySink to see what a
// window sent without the keys reaching anything.
class KeySink {
public:
    virtual ~KeySink() = default;
    virtual void send(const QString& keys, bool wait) = 0;
};

// Installs a sink; nullptr puts the real one back. Returns the one before.
KeySink* setKeySink(KeySink* sink);

class RecordingKeySink : public KeySink {
public:
    struct Sent {
        QString keys;
        bool wait = false;
    };
    RecordingKeySink();
    ~RecordingKeySink() override;
    RecordingKeySink(const RecordingKeySink&) = delete;
    RecordingKeySink& operator=(const RecordingKeySink&) = delete;

    QList<Sent> sent;
    void send(const QString& keys, bool wait) override { sent.append({keys, wait}); }

private:
    KeySink* previous_;
};

}  // namespace kx
