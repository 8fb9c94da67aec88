#pragma once

#include <QEvent>
#include <QEventLoop>
#include <QList>
#include <QPointer>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <memory>

class QMessageBox;
class QProcess;
class QWidget;
class QWindow;

namespace kx::test {

// A key as the keyboard sends it.
struct Key {
    int code = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;
};
// A script as the operator types it: characters, ⏎ (or a line break) for
// Enter, ⇥ for Tab, ⎋ for Esc, ↓ ↑ for the arrows, ⌦ for Shift+F1 (delete
// the QSO), ⊘ for Shift+F2 (annul it), ⇱ for Home, → ← for the right and left arrows, ⌫ for Backspace, ① ② ③ ⑨ ⓪ for Alt+1, Alt+2, Alt+3,
// Alt+9, Alt+0, ⓢ ⓝ for Alt+S and Alt+N (a box's Sí and No), ⏸ for a pause
// (a key of code 0: the operator looks up).
QList<Key> keysOf(const QString& script);

// Hands each key of a script to `to`, pressed and let go, as the window
// system hands keys to the window that has the keyboard, active in Qt's eyes
// or not yet (just after a box), the events of each handled before the next.
void handOver(QWindow* to, const QString& script);

// Types as the window system hands keys over to a program that is busy now
// and then: in bursts of a random length, each key posted and handed, when
// its turn comes, to the window that has the focus then (to a box while one
// is up, also inside the box's own loop), through the window system's own
// key path, shortcuts included.
class BurstTypist : public QObject {
public:
    explicit BurstTypist(quint32 seed) : random_(seed) {}

    // Types a script at `msPerKey`: the keys due are posted at once, so a
    // program that was busy gets a longer burst. Returns once every key is
    // handled, no box is up and a widget has the focus.
    void type(const QString& script, int msPerKey);

    // For an operator who decides as he goes: the length of the next burst
    // (1 to 12 keys), a key on its way, and whether every key posted was handled.
    int burst() { return int(random_.bounded(1, 13)); }
    void post(const Key& key);
    bool caughtUp() const { return handled_ == posted_; }
    // Every key of the script typing now has been posted.
    bool allPosted() const { return toType_.isEmpty(); }

    // The window the operator works in, for the moments between two windows
    // when none has the focus yet: the window system gives it the focus and
    // the key. Without it such a key goes nowhere, and is counted in lost.
    QPointer<QWidget> home;
    int lost = 0;
    bool unanswered = false;  // a box was still up, or no widget took the focus, at the end
    QStringList boxes;        // the boxes that took keys, in order

protected:
    bool event(QEvent* e) override;

private:
    QRandomGenerator random_;
    QEventLoop loop_;
    int posted_ = 0;
    int handled_ = 0;
    QList<Key> toType_;  // the keys of the script still to be posted
    QPointer<QMessageBox> lastBox_;
};

// The text of every box shown while it lives, in order. A burst may hand
// every key over before the box is up, and the window answers the box with
// the keys it held: only its showing tells that it came.
class BoxesShown : public QObject {
public:
    BoxesShown();
    ~BoxesShown() override;
    QStringList texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The seed of a run: KX_TYPING_SEED, else a fixed one.
quint32 seedOfRun();

// Another station holding a database file: in turns, each taking a lock,
// holding it for `heldMs` and then leaving the file free for `freeMs`.
enum class Lock {
    Read,   // a read transaction (a shared lock)
    Write,  // a write transaction (a reserved lock, readers still read)
    Whole,  // the whole file (an exclusive lock)
    Any,    // one of the three at random, each turn
};
// A turn held until the parent lets go of it (letGo()), five minutes at most.
constexpr int kUntilLetGo = -1;
struct LockTurn {
    Lock lock;
    int heldMs;  // or kUntilLetGo
    int freeMs = 0;
};
struct LockHolding {
    QString file;
    QList<LockTurn> turns;
    bool again = false;      // the turns over and over until it is killed (five minutes at most); else once
    quint32 seed = 0;        // chooses the locks of Lock::Any
    int busyTimeoutMs = 0;   // how long it waits for a lock; 0: as the program waits
    QString takeAway;        // held once: a file or folder renamed away before the last lock goes
    bool waitForLock = true; // startLockHolder() returns once it holds its first lock; else at once
};

// Starts the other station in a process of its own; returns once it holds
// its first lock (see waitForLock). It says "FREE" when it has let go of its
// last lock.
std::unique_ptr<QProcess> startLockHolder(const LockHolding& holding);
// Ends the turn the holder holds until let go.
void letGo(QProcess& holder);

}  // namespace kx::test
