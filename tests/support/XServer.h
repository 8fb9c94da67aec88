#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>

typedef struct _XDisplay Display;

namespace kx::test {

// A virtual X server of the test's own (Xvfb) on a display no one else uses,
// so that a program can be given keys through the window system's real road.
class XServer {
public:
    // With `managed`, a window manager (openbox) runs on it, as on an
    // operator's desktop: it maps, stacks and focuses the windows.
    explicit XServer(bool managed = false);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // False when Xvfb could not be started; why is in error().
    bool running() const { return !display_.isEmpty(); }
    QString error() const { return error_; }
    // ":N", for DISPLAY.
    QString display() const { return display_; }
    // The environment of a program shown on this server.
    QProcessEnvironment environment() const;

private:
    bool startManager();

    QTemporaryDir log_;
    QProcess xvfb_;
    QProcess manager_;
    QString display_;
    QString error_;
};

// Keys pressed through the XTest extension, as a keyboard would: each goes
// to whichever window the server gives the focus to at that moment.
//
// A script is written as for the in-process typists: characters (a capital
// with Shift), ⏎ Enter, ⇥ Tab, ⎋ Esc, ↓ ↑ → ← the arrows, ⇱ Home, ⌫ Backspace,
// ⌦ Shift+F1, ⊘ Shift+F2, ① to ⑨ and ⓪ Alt+digit, ⓢ ⓝ Alt+S and Alt+N,
// ⑴ to ⑼ Shift+F1 to Shift+F9, ⇤ Shift+Tab, ⌧ Ctrl+F4, ⒎ F7, ⒑ F10.
class XKeyboard {
public:
    explicit XKeyboard(const QString& display);
    ~XKeyboard();
    XKeyboard(const XKeyboard&) = delete;
    XKeyboard& operator=(const XKeyboard&) = delete;

    bool connected() const { return dpy_ != nullptr; }
    // Types the script at `msPerKey` from one key press to the next,
    // keeping to the pace on average however late one key went out.
    void type(const QString& script, int msPerKey);
    // The same, asking `between` before each key and once after the last for
    // keys to type first (an answer to a box the operator has just read);
    // those keys keep the pace too. Where this thread was held up and types
    // keys back to back to catch up, it is asked once they are on pace again.
    // After the last key it is asked until it has nothing more.
    void type(const QString& script, int msPerKey, const std::function<QString()>& between);
    // Types `keys` (different keys) back to back in one go: the server takes
    // them at once and stamps them in the same millisecond or the next, as a
    // program typing late in a burst hands them over. False where the
    // server cannot be shown to have stamped them `withinMs` apart at most:
    // stopped between two of them by a busy machine, it stamps them further
    // apart, as keys typed at a pace.
    static constexpr int kTogetherMs = 1;
    bool typeTogether(const QString& keys, int withinMs = kTogetherMs);
    // Hands the letters and digits of `text` to `window` as the server hands
    // keys to the window they were typed at, whoever has the focus.
    void typeAt(unsigned long window, const QString& text);
    // Moves the pointer, as the operator's mouse would.
    void pointTo(int x, int y);
    // Moves it there and clicks the left button.
    void click(int x, int y);
    // The server's time, as it stamps keys, just after the last Enter typed
    // (no earlier than that Enter's own); 0 before any.
    unsigned long lastEnterAt() const { return lastEnterAt_; }
    // The window the server sends the keys to now.
    unsigned long focus();
    // The server's time now, as it stamps keys.
    unsigned long serverTime();
    // Returns once the server's clock has reached `at` (wrapping at 32 bits).
    void waitForServerTime(unsigned long at);
    // Each key the server took this long or longer after the key before it
    // (a pause of the test's own, or of a busy machine), with the keys
    // typed before it: "+358 ms ↓ after …13.10⏎".
    static constexpr int kGapMs = 300;
    QStringList gaps() const { return gaps_; }
    // Each key typed, with the server's time just after it took it, how
    // late this thread typed it against its pace (ms), and whether
    // `between` gave it (an answer) rather than the script.
    struct Stamp {
        QChar key;
        unsigned long at = 0;
        bool answer = false;
        int lateMs = 0;
        bool first = false;  // the first of its call: the wait before it is the caller's
    };
    const QList<Stamp>& stamps() const { return stamps_; }

private:
    // Makes clock_ where it is still to be made.
    void ensureClock();
    // `sync`: wait until the server has taken it.
    void stroke(unsigned long keysym, unsigned long modifier, bool sync = true);
    // The same, synced: the server's time just after it took the key.
    unsigned long strokeStamped(unsigned long keysym, unsigned long modifier);
    // The key `c` was just taken by the server.
    void noteGap(QChar c);

    Display* dpy_ = nullptr;
    unsigned long clock_ = 0;  // a window of ours whose property changes tell the time
    unsigned long lastEnterAt_ = 0;
    std::chrono::steady_clock::time_point lastKeyAt_;
    QString lastKeys_;
    QStringList gaps_;
    QList<Stamp> stamps_;
};

}  // namespace kx::test
