#include "log/KeyPath.h"

#include "log/KeyMeaning.h"
#include "log/LogKeys.h"
#include "shell/WindowRoutines.h"

#include <QAbstractButton>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>
#include <QWindow>
#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface_p.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace kx {

namespace {


using Sight = TypedJournal::Sight;
constexpr int kLookUpMs = TypedJournal::kLookUpMs;

bool within(const QWidget& outer, const QWidget* w)
{
    return w && (w == &outer || outer.isAncestorOf(w));
}

// The X connection and the native window of `w`'s top-level window, when
// the program runs on X and that window is shown; nothing otherwise (other
// platforms, offscreen among them, may answer for X11 too).
struct X11Window {
    xcb_connection_t* connection;
    xcb_window_t window;
};
std::optional<X11Window> x11WindowOf(const QWidget* w)
{
    if (!w || QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    const QWindow* top = w->window()->windowHandle();
    if (!c || !top || !top->handle() || !top->isVisible())
        return std::nullopt;
    return X11Window{c, xcb_window_t(top->handle()->winId())};
}

// The X server's time now, as it stamps keys; 0 off X.
unsigned long serverTime(const QWidget* w)
{
    if (!w || QGuiApplication::platformName() != QLatin1String("xcb"))
        return 0;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native ? ulong(quintptr(native->nativeResourceForScreen("gettimestamp", w->screen()))) : 0;
}

// Shift, Control, Alt and the like pressed for the next key.
bool modifierAlone(int key)
{
    return (key >= Qt::Key_Shift && key <= Qt::Key_ScrollLock) || key == Qt::Key_AltGr || key == Qt::Key_Super_L
           || key == Qt::Key_Super_R;
}

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool joinsTheLine(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    return key == Qt::Key_Backspace || logkeys::typesText(modifiers, text);
}

// A printable key typed alone, as text begins.
bool startsText(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    return type == QEvent::KeyPress && key != Qt::Key_Backspace && joinsTheLine(key, modifiers, text);
}

// Whether a key that answers boxes answers this one: Alt with a letter only
// where a button has that letter.
bool answersBox(const QMessageBox& box, int key, Qt::KeyboardModifiers modifiers)
{
    if (!(modifiers & Qt::AltModifier))
        return true;
    const QKeySequence wanted(Qt::ALT | Qt::Key(key));
    const QList<QAbstractButton*> buttons = box.buttons();
    return std::any_of(buttons.begin(), buttons.end(),
                       [&](const QAbstractButton* b) { return QKeySequence::mnemonic(b->text()) == wanted; });
}

// Long enough for a window manager to give the keyboard back after a box.
constexpr int kKeyboardHeldMs = 300;

// Once a box's window unmaps, the X server sends the keys to the root window
// or whatever lies under the pointer until a window manager hands the
// keyboard on (openbox may pass it through a window of its own first): the
// keys typed meanwhile would be lost. The window behind the box holds the
// keyboard for that moment.
void holdKeyboardAfterBox(const QWidget& behind)
{
    const std::optional<X11Window> x = x11WindowOf(&behind);
    if (!x)
        return;
    xcb_connection_t* c = x->connection;
    // Keys for a window of ours still reach it; only the others come here.
    const xcb_grab_keyboard_cookie_t grab =
        xcb_grab_keyboard(c, 1, x->window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    free(xcb_grab_keyboard_reply(c, grab, nullptr));
    // One letting go, from the last box answered.
    static QPointer<QTimer> letGo;
    if (!letGo) {
        letGo = new QTimer(qApp);
        letGo->setSingleShot(true);
        QObject::connect(letGo, &QTimer::timeout, qApp, [c] {
            // A popup shown meanwhile holds the keyboard itself.
            if (QApplication::activePopupWidget())
                return;
            xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
            xcb_flush(c);
        });
    }
    letGo->start(kKeyboardHeldMs);
}

// Keys Qt would throw away before any filter sees them, each sent on in
// its place among the others, and from there down the key path:
// - a key the window system hands to a window a modal box blocks (typed
//   after the Enter that raised a box, before the box had the keyboard
//   focus) goes to the box while a box of a key path is up;
// - a key the X server handed to the window that had the focus when it was
//   typed, reaching us after that window is gone (typed just before the
//   Enter that closed a box took effect), goes to a key path's window; the
//   window it was typed at is kept a while, as it tells an answer typed at
//   a box gone (see KeyPath::typedAtBoxGone).
class KeysQtWouldDrop : public QWindowSystemEventHandler, public QAbstractNativeEventFilter {
public:
    static KeysQtWouldDrop& instance()
    {
        static KeysQtWouldDrop keys;
        return keys;
    }
    void add(KeyPath* path, const QWidget* window)
    {
        if (paths_.isEmpty()) {
            QWindowSystemInterfacePrivate::installWindowSystemEventHandler(this);
            qApp->installNativeEventFilter(this);
        }
        paths_ << path;
        windows_ << window;
    }
    void remove(KeyPath* path)
    {
        windows_.removeAt(paths_.indexOf(path));
        paths_.removeAll(path);
        if (paths_.isEmpty()) {
            qApp->removeNativeEventFilter(this);
            QWindowSystemInterfacePrivate::removeWindowSystemEventhandler(this);
        }
    }

    bool sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* e) override
    {
        if (e->type == QWindowSystemInterfacePrivate::Key) {
            auto* key = static_cast<QWindowSystemInterfacePrivate::KeyEvent*>(e);
            QWindow* to = key->nullWindow() ? QGuiApplication::focusWindow() : key->window.data();
            for (const KeyPath* path : std::as_const(paths_)) {
                const QMessageBox* box = path->boxUp();
                QWindow* boxWindow = box ? box->windowHandle() : nullptr;
                if (!boxWindow || !to || to == boxWindow || boxWindow->isAncestorOf(to, QWindow::IncludeTransients))
                    continue;
                key->window = boxWindow;
                key->flags &= ~QWindowSystemInterfacePrivate::WindowSystemEvent::NullWindow;
                break;
            }
        }
        return QWindowSystemEventHandler::sendEvent(e);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const uint8_t kind = static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f;
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE)
            return false;
        // Press and release share one layout.
        auto* key = static_cast<xcb_key_press_event_t*>(message);
        if (known(key->event))
            return false;
        if (kind == XCB_KEY_PRESS) {
            gone_.append({key->time, key->detail, key->event});
            if (gone_.size() > 16)
                gone_.removeFirst();
        }
        for (const QWidget* window : std::as_const(windows_)) {
            const QWindow* top = window->window()->windowHandle();
            if (top && top->isVisible() && top->handle()) {
                key->event = xcb_window_t(top->handle()->winId());
                key->child = XCB_WINDOW_NONE;
                break;
            }
        }
        return false;
    }

    // The window gone that a key pressed at `time` with key code `code` was
    // typed at; 0 where it was typed at a window still there.
    xcb_window_t goneWindowOf(unsigned long time, quint32 code) const
    {
        for (const GoneKey& k : gone_)
            if (k.time == time && k.code == code)
                return k.window;
        return 0;
    }

private:
    static bool known(xcb_window_t id)
    {
        const QWindowList all = QGuiApplication::allWindows();
        return std::any_of(all.begin(), all.end(), [id](const QWindow* w) {
            return w->handle() && xcb_window_t(w->handle()->winId()) == id;
        });
    }

    QList<const KeyPath*> paths_;
    QList<const QWidget*> windows_;  // the window of each path
    struct GoneKey {
        xcb_timestamp_t time;
        xcb_keycode_t code;
        xcb_window_t window;
    };
    QList<GoneKey> gone_;  // the last keys pressed at windows gone
};

}  // namespace

KeyPath::KeyPath(QWidget& window, TypedJournal& journal, Handler handle, Ready ready)
    : QObject(&window), window_(window), journal_(journal), handle_(std::move(handle)), ready_(std::move(ready))
{
    setObjectName(QStringLiteral("KeyPath"));
    lookUp_ = new QTimer(this);
    lookUp_->setSingleShot(true);
    lookUp_->setInterval(kLookUpMs);
    connect(lookUp_, &QTimer::timeout, this, [this] {
        // The keys the window system handed over meanwhile go first: they
        // were typed before the operator could see anything given back.
        const int seen = received_;
        QMetaObject::invokeMethod(
            this,
            [this, seen] {
                keymeaning::AtLookUp at;
                at.keysSince = seen != received_;
                at.readingSwitchBox = switchedAt_ && switchedAt_ == boxUp();
                at.typingBehindLines = typingBehindLines_;
                at.lastPressedText = journal_.lastWasText();
                const auto lastWaiting = std::find_if(waitingForLines_.crbegin(), waitingForLines_.crend(),
                                                      [](const Stroke& w) { return w.type == QEvent::KeyPress; });
                at.lastWaitingStartsText =
                    lastWaiting != waitingForLines_.crend()
                    && startsText(lastWaiting->type, lastWaiting->key, lastWaiting->modifiers, lastWaiting->text);
                at.behindCell = behindCell_;
                at.grid = enterTakesKept_ && enterTakesKept_();
                at.enterHeld = pendingEnter_.has_value();
                if (pendingEnter_) {
                    at.heldEnter = keyOf(*pendingEnter_);
                    at.heldLine = lineStanding();
                }
                at.keysQueued = !queue_.isEmpty();
                at.boxUp = boxUp() != nullptr;
                const keymeaning::LookUpMeaning meant = keymeaning::atLookUp(at);
                if (meant.looksUp) {
                    typingBehindLines_ = false;
                    enterAtKept_.reset();
                }
                if (meant.queuedBehindLines)
                    for (Stroke& s : queue_)
                        s.behindLines = !s.kept;
                using Does = keymeaning::LookUpMeaning::Does;
                switch (meant.does) {
                case Does::Nothing:
                    return;
                case Does::EnterAnsweredAlone:
                    answeredAlone(*std::exchange(pendingEnter_, std::nullopt));
                    pump();
                    return;
                case Does::EnterEndsLine:
                    enterBefore(*std::exchange(pendingEnter_, std::nullopt));
                    pump();
                    return;
                case Does::GiveBack:
                    settle();
                    resumeAfterLines();
                    return;
                }
            },
            Qt::QueuedConnection);
    });
    qApp->installEventFilter(this);
    KeysQtWouldDrop::instance().add(this, &window_);
}

KeyPath::~KeyPath()
{
    KeysQtWouldDrop::instance().remove(this);
    qApp->removeEventFilter(this);
}

KeyPath::Hold::Hold(KeyPath* path) : path_(path)
{
    if (path)
        ++path->holds_;
}

KeyPath::Hold::Hold(Hold&& other) noexcept : path_(other.path_)
{
    other.path_ = nullptr;
}

KeyPath::Hold& KeyPath::Hold::operator=(Hold&& other) noexcept
{
    if (this != &other) {
        release();
        path_ = other.path_;
        other.path_ = nullptr;
    }
    return *this;
}

KeyPath::Hold::~Hold()
{
    release();
}

void KeyPath::Hold::release()
{
    if (KeyPath* p = path_) {
        path_ = nullptr;
        p->unhold();
    }
}

void KeyPath::unhold()
{
    // The keys go on from the event loop, not from inside whatever let go.
    if (--holds_ == 0)
        QMetaObject::invokeMethod(this, [this] { pump(); }, Qt::QueuedConnection);
}

bool KeyPath::ours(const QObject* o) const
{
    const auto* w = qobject_cast<const QWidget*>(o);
    if (!w)
        return false;
    if (within(window_, w))
        return true;
    const auto* box = qobject_cast<const QMessageBox*>(w->window());
    return box && within(window_, box->parentWidget());
}

QMessageBox* KeyPath::boxUp() const
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() && within(window_, box->parentWidget()) ? box : nullptr;
}

bool KeyPath::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Asked before a key press reaches its widget: a key waiting for its
        // turn must not trigger a shortcut (a box's mnemonic) out of order.
        if (overridePassing_) {
            overridePassing_ = false;
            return false;
        }
        if (!ours(watched))
            return false;
        // With nothing waiting, Alt and a letter may run its shortcut now (a
        // menu of the main window, a check box's underlined letter): no key
        // is passed by it, and the key path never sees a shortcut's key.
        if (static_cast<const QKeyEvent*>(event)->modifiers() == Qt::AltModifier && caughtUp() && !boxUp()
            && typedAtBoxes_.isEmpty() && waitingForLines_.isEmpty())
            return false;
        event->accept();
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        if (event == passing_) {
            overridePassing_ = false;
            // No control of the window took it on its way up: it goes where
            // the operator types, not on to the window's frame.
            if (watched == &window_ && typingPlace_ && event->type() == QEvent::KeyPress) {
                unclaimed_ = true;
                return true;
            }
            return false;
        }
        if (!ours(watched))
            return false;
        const auto* k = static_cast<const QKeyEvent*>(event);
        if (event->type() == QEvent::KeyRelease && answerDropped_ != 0 && k->nativeScanCode() == answerDropped_) {
            answerDropped_ = 0;
            return true;
        }
        const bool answersClosed = answersClosedBox(*k, watched);
        const unsigned long atBoxGone = answersClosed ? 0 : typedAtBoxGone(*k, watched);
        ++received_;
        if (event->type() == QEvent::KeyPress && !modifierAlone(k->key()))
            journal_.pressed(startsText(event->type(), k->key(), k->modifiers(), k->text()));
        if (!typedAtBoxes_.isEmpty() || typingBehindLines_)
            lookUp_->start();
        queue_.append({event->type(), k->key(), k->modifiers(), k->text(), k->isAutoRepeat(),
                       qobject_cast<QWidget*>(watched), QDateTime::currentMSecsSinceEpoch(), 0,
                       QGuiApplication::platformName() == QLatin1String("xcb") ? k->timestamp() : 0});
        queue_.last().received = received_;
        queue_.last().tentative = atBoxGone != 0;
        queue_.last().atBoxGone = atBoxGone;
        if (event->type() == QEvent::KeyPress && !modifierAlone(k->key())) {
            queue_.last().beforeAt = lastPress_.at;
            queue_.last().afterCommand = lastPress_.command;
            queue_.last().afterDown = lastPress_.down;
            pressesAt_.append({received_, queue_.last().xTime});
            forgetPressesJudged();
            const keymeaning::Pressed pressed{
                joinsTheLine(k->key(), k->modifiers(), k->text()), isEnter(k->key()) || k->key() == Qt::Key_Escape,
                (k->modifiers() & Qt::AltModifier) && k->key() >= Qt::Key_A && k->key() <= Qt::Key_Z
                    && logkeys::boxKey(k->key(), k->modifiers(), k->text(), false) == logkeys::BoxKey::Answer};
            lastPress_ = {queue_.last().xTime, keymeaning::leavesNoLine(pressed, lastPress_.command),
                          k->key() == Qt::Key_Down};
        }
        // The list a switch chooses is the one its key named as typed.
        if (event->type() == QEvent::KeyPress && switchesTo_)
            queue_.last().switchesTo = switchesTo_(*k);
        if (answersClosed)
            queue_.removeLast();
        else if ((holds_ > 0 || busy_ > 0) && event->type() == QEvent::KeyPress && typedWhileHeld_)
            typedWhileHeld_();
        pump();
        return true;
    }
    case QEvent::Show:
        if (auto* box = qobject_cast<QMessageBox*>(watched); box && within(window_, box->parentWidget())) {
            // Ahead of the filters the box brings along, which would take
            // the keys typed at it.
            qApp->installEventFilter(this);
            if (switchedAt_ == box)
                switchedAt_ = nullptr;
            if (std::exchange(behindCellBoxNext_, false))
                behindCellAt_ = box;
            if (shown_.box != box) {
                goOnAfterBox();
                shown_ = {box, box->button(QMessageBox::Yes) != nullptr, {}};
                const unsigned long at = serverTime(box);
                shown_.at = at;
                shown_.receivedBy = received_;
                shown_.raisedByKept = deliveringKept_;
                journal_.boxShown(at);
                boxesShown_.append({box, at != 0 ? box->internalWinId() : 0, at, false, shown_.question});
                if (boxesShown_.size() > 8)
                    boxesShown_.removeFirst();
            }
            disconnect(box, &QMessageBox::buttonClicked, this, nullptr);
            connect(box, &QMessageBox::buttonClicked, this, [this, box] {
                // The operator's own answer: a key typed once it could be
                // read, or one he typed for it blind; not the Enter of a line
                // he typed on at it unread, however slow behind its last key.
                keymeaning::BoxClosed closed;
                closed.byKey = answering_.has_value();
                closed.at = answering_ ? answering_->xTime : 0;
                closed.keptHere = typingAt_ == box && !typedAtBoxes_.isEmpty();
                if (closed.keptHere && !typedAtBoxes_.last().isEmpty()) {
                    const QList<Stroke>& kept = typedAtBoxes_.last();
                    closed.keptAt << kept.first().beforeAt;
                    for (const Stroke& k : kept)
                        closed.keptAt << k.xTime;
                }
                for (PastBox& b : boxesShown_)
                    if (b.box == box) {
                        closed.boxAt = b.at;
                        b.goneAt = b.at != 0 ? serverTime(box) : 0;
                        b.answered = keymeaning::closedByHisAnswer(closed);
                        b.closedBlindBy =
                            answering_ && TypedJournal::blind(TypedJournal::sight(answering_->xTime, b.at))
                                ? answering_->xTime
                                : 0;
                    }
                keyboardBackFrom(box);
                afterSwitchAt(box);
                goOnAfterBox(box);
            });
            // Keys that waited for the command showing it answer it.
            QMetaObject::invokeMethod(this, [this] { pump(); }, Qt::QueuedConnection);
        }
        return false;
    default:
        return false;
    }
}

unsigned long KeyPath::typedAtBoxGone(const QKeyEvent& k, const QObject* to)
{
    if (k.type() == QEvent::KeyRelease) {
        if (heldAtBoxGone_.code == 0 || k.nativeScanCode() != heldAtBoxGone_.code)
            return 0;
        return std::exchange(heldAtBoxGone_, {}).window;
    }
    // Alt with a letter typed blind is the answer to a question still to come.
    if (!mayAnswerAlone(k.key(), k.modifiers()))
        return 0;
    PastBox* shown = closedBoxTypedAt(k, to);
    if (!shown || shown->window == 0 || shown->answered || TypedJournal::sight(k.timestamp(), shown->at) != Sight::Read)
        return 0;
    heldAtBoxGone_ = {k.nativeScanCode(), shown->window};
    return shown->window;
}

KeyPath::PastBox* KeyPath::closedBoxTypedAt(const QKeyEvent& k, const QObject* to)
{
    const auto* w = qobject_cast<const QWidget*>(to);
    const QMessageBox* hidden = w ? qobject_cast<const QMessageBox*>(w->window()) : nullptr;
    if (hidden && hidden->isVisible())
        return nullptr;
    const unsigned long gone =
        hidden || QGuiApplication::platformName() != QLatin1String("xcb")
            ? 0
            : KeysQtWouldDrop::instance().goneWindowOf(k.timestamp(), k.nativeScanCode());
    const auto shown = std::find_if(boxesShown_.begin(), boxesShown_.end(), [&](const PastBox& b) {
        return hidden ? b.box == hidden : gone != 0 && b.window == gone;
    });
    return shown == boxesShown_.end() ? nullptr : &*shown;
}

bool KeyPath::answersClosedBox(const QKeyEvent& k, const QObject* to)
{
    if (k.type() != QEvent::KeyPress || !isEnter(k.key()) || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    PastBox* shown = closedBoxTypedAt(k, to);
    if (!shown || !keymeaning::answersClosedBox({.enterAlone = k.modifiers() == Qt::NoModifier,
                                                 .grid = enterTakesKept_ && enterTakesKept_(),
                                                 .question = shown->question,
                                                 .shownAt = shown->at,
                                                 .closedBy = shown->closedBlindBy,
                                                 .at = k.timestamp(),
                                                 .before = lastPress_.at}))
        return false;
    // A box takes one answer.
    shown->closedBlindBy = 0;
    answerDropped_ = k.nativeScanCode();
    return true;
}

bool KeyPath::mayAnswerAlone(int key, Qt::KeyboardModifiers modifiers) const
{
    // Enter or Esc, as a box that only tells is answered. In the grid an
    // Enter moves to the next cell, whose text follows it right after: the
    // key after it cannot tell an answer from a move.
    return (isEnter(key) || key == Qt::Key_Escape) && modifiers == Qt::NoModifier
           && !(enterTakesKept_ && enterTakesKept_());
}

void KeyPath::answeredAlone(const Stroke& s)
{
    for (PastBox& b : boxesShown_)
        if (s.atBoxGone != 0 && b.window == s.atBoxGone)
            b.answered = true;
    // A box takes one answer: the other keys held for it together (waiting
    // behind lines put aside) are the Enters of the lines they end.
    for (QList<Stroke>* held : {&queue_, &waitingForLines_, &shown_.before})
        for (Stroke& k : *held)
            if (keymeaning::heldForTheSameBox(k.tentative && k.type == QEvent::KeyPress, k.atBoxGone, s.atBoxGone)) {
                k.tentative = false;
                k.told = true;
            }
}

void KeyPath::endedLine(Stroke& enter)
{
    enter.told = true;
    journal_.candidateEndedLine(enter.xTime);
    if (enter.atBoxGone == 0)
        return;
    for (PastBox& b : boxesShown_)
        if (b.window == enter.atBoxGone)
            b.answered = false;
}

bool KeyPath::heldAsAnswer(Stroke& s)
{
    keymeaning::KeyOnItsWay k;
    k.press = s.type == QEvent::KeyPress;
    k.tentative = s.tentative;
    k.told = s.told;
    k.mayAnswerAlone = mayAnswerAlone(s.key, s.modifiers);
    k.at = s.xTime;
    k.answerTypedOn = [this, &s] { return journal_.answerTypedOn(keyOf(s)); };
    QList<keymeaning::BoxSeen> seen;
    for (const PastBox& b : std::as_const(boxesShown_))
        seen.append({b.window, b.at, b.answered, b.question, b.box && b.box->isVisible(), b.goneAt});
    const keymeaning::HeldAsAnswer held = keymeaning::heldAsAnswer(k, seen);
    if (!held.held)
        return false;
    if (held.box)
        s.atBoxGone = boxesShown_.at(*held.box).window;
    s.tentative = true;
    return true;
}

unsigned long KeyPath::windowOf(const QMessageBox* box) const
{
    const auto shown =
        std::find_if(boxesShown_.cbegin(), boxesShown_.cend(), [box](const PastBox& b) { return b.box == box; });
    return shown == boxesShown_.cend() ? 0 : shown->window;
}

void KeyPath::pump()
{
    const QPointer<KeyPath> self(this);
    // A box closed other than by a button still lets them go on.
    if (!shown_.before.isEmpty() && !(shown_.box && shown_.box->isVisible()))
        goOnAfterBox();
    while (!queue_.isEmpty()) {
        if (queue_.first().type == QEvent::None) {
            if (!boxUp() && (busy_ > 0 || holds_ > 0))
                return;
            queue_.removeFirst();
            lineAfterBox();
            continue;
        }
        if (QMessageBox* box = boxUp()) {
            // What came back from disk waits for the box (one a command of
            // it raised) to be answered; the operator's keys answer it.
            const qsizetype typed = firstAtBox(box);
            if (typed == queue_.size())
                return;
            Stroke s = queue_.takeAt(typed);
            atBox(box, s);
            if (!self)
                return;
            continue;
        }
        if (busy_ > 0 || holds_ > 0)
            return;
        if (giveBackContinued()) {
            if (!self)
                return;
            continue;
        }
        // Text typed after the operator's pause, while a value whose write
        // failed again stands in its cell with keys waiting behind it, is
        // the next cells typed blind, not an edit of that value: it waits
        // behind it as well. Enter or Tab still takes the value.
        if (const Stroke& next = queue_.first();
            behindCell_ && !typingBehindLines_ && !waitingForLines_.isEmpty()
            && startsText(next.type, next.key, next.modifiers, next.text))
            typingBehindLines_ = true;
        if (goesOnWithKeptLine(queue_.first())) {
            queue_.removeFirst();
            continue;
        }
        // A key typed behind lines still to come back goes on where it was
        // typed for, whatever the lines stored meanwhile left current.
        if (const std::optional<TypedJournal::Target> target = queue_.first().target; target && goToTarget_) {
            const std::optional<bool> there = goToTarget_(*target);
            if (!self)
                return;
            if (!there) {
                if (busy_ > 0 || holds_ > 0)
                    return;
                continue;  // the file was free again at once
            }
            if (!*there) {
                dropKeysOfTarget();
                linesChanged();
                continue;
            }
        }
        if (waitsForLines(queue_.first())) {
            // What a key that joins no line tells of a box answered by a
            // line's Enter, and whether it may be his own answer to one, is
            // told now, in the order typed: let go once the lines are
            // stored, it would come behind keys typed after it (his
            // look-up's Enter), which would have been taken for them first.
            Stroke& next = queue_.first();
            if (const TypedJournal::Key k = keyOf(next);
                next.type == QEvent::KeyPress && journal_.answerPending() && !k.text)
                journal_.joinsAnsweredLine(k);
            heldAsAnswer(next);
            waitingForLines_ << queue_.takeFirst();
            linesChanged();
            continue;
        }
        if (const Stroke& next = queue_.first(); next.type == QEvent::KeyPress && keyWaitsForFile_
            && keyWaitsForFile_(QKeyEvent(next.type, next.key, next.modifiers, next.text, next.autoRepeat))) {
            if (!self || busy_ > 0 || holds_ > 0)
                return;
            continue;
        }
        Stroke s = queue_.takeFirst();
        if (s.type == QEvent::KeyRelease && releaseHeld_ != 0 && s.key == releaseHeld_) {
            releaseHeld_ = 0;
            continue;
        }
        // The operator's own answer to a box that the Enter of the line he
        // typed on at it, or a key typed blind, answered first, typed as he
        // read it: it falls among the keys of the next line, and waits like
        // an Enter typed at a box gone for the key after it to tell.
        if (heldAsAnswer(s))
            releaseHeld_ = s.key;
        if (s.type == QEvent::KeyPress && pendingEnter_) {
            const Stroke enter = *std::exchange(pendingEnter_, std::nullopt);
            if (keymeaning::heldEnterWas(keyOf(enter), keyOf(s), lineStanding(), s.text)
                == keymeaning::HeldEnter::EndsLine) {
                queue_.prepend(s);
                enterBefore(enter);
                continue;
            }
            answeredAlone(enter);
            if (keymeaning::heldForTheSameBox(s.tentative, s.atBoxGone, enter.atBoxGone)) {
                s.tentative = false;
                s.told = true;
            }
        }
        // An Enter that answered a box in the middle of a line, or one typed
        // at a box already gone, waits for the next key to tell whether it
        // also ended that line, or only answered the box.
        if (s.tentative) {
            if (s.type == QEvent::KeyPress) {
                releaseHeld_ = s.key;
                Stroke enter = s;
                enter.tentative = false;
                pendingEnter_ = enter;
                lookUp_->start();
            }
            continue;
        }
        if (s.type == QEvent::KeyPress)
            enterAtKept_.reset();
        // Typed on right after the answer to a box read, the keys of the line
        // typed at it go on with it; anything else leaves it standing.
        // Typed later, only one going on with a token the answer cut.
        const bool answerPending = s.type == QEvent::KeyPress && journal_.answerPending();
        const bool lineWhole = answerPending && keymeaning::endedLineToo(lineStanding(), s.text);
        const bool tokenCut = answerPending && keymeaning::goesOnWithTokenCut(lineStanding(), s.text);
        if (s.type == QEvent::KeyPress && journal_.joinsAnsweredLine(keyOf(s), lineWhole, tokenCut)) {
            givenBack_.clear();
            cutGivenBack_.clear();
            if (lineWhole) {
                // The answer ended that line too: this key begins the next.
                Stroke enter = s;
                enter.key = Qt::Key_Return;
                enter.text = QStringLiteral("\r");
                enter.told = true;
                queue_.prepend(s);
                enterBefore(enter);
                continue;
            }
        }
        ++busy_;
        handlingResumed_ = s.resumed;
        deliveringKept_ = s.kept;
        delivering_ = {s.beforeAt, s.afterDown, s.type == QEvent::KeyPress ? s.key : 0, s.modifiers};
        if (s.type == QEvent::KeyPress)
            ++reached_;
        deliver(s);
        if (!self)
            return;
        deliveringKept_ = false;
        delivering_ = {};
        handlingResumed_ = false;
        --busy_;
        if (s.type == QEvent::KeyPress && keyDone_) {
            keyDone_();
            if (!self)
                return;
        }
        // The last key that waited is handled: none is typed ahead now.
        if (s.resumed && std::none_of(queue_.cbegin(), queue_.cend(), [](const Stroke& q) { return q.resumed; }))
            linesChanged();
        if (s.type == QEvent::KeyPress && logkeys::touchesTheLine(s.key, s.modifiers, s.text)) {
            givenBack_.clear();
            cutGivenBack_.clear();
        }
    }
    if (busy_ == 0 && holds_ == 0) {
        if (giveBackContinued())
            return;
        settleLater();
        resumeAfterLines();
    }
}

qsizetype KeyPath::firstAtBox(const QMessageBox* box) const
{
    bool keptAhead = false;
    for (qsizetype i = 0; i < queue_.size(); ++i) {
        const Stroke& s = queue_.at(i);
        // Only where one of them raised the box, and only keys still to
        // act (a release acts on nothing).
        keptAhead = keptAhead || (shown_.box == box && shown_.raisedByKept && s.kept && s.type == QEvent::KeyPress);
        if (!s.kept
            && keymeaning::handledAtBox({.at = s.xTime,
                                         .boxAt = shown_.box == box ? shown_.at : 0,
                                         .received = s.received,
                                         .receivedByBox = shown_.box == box ? shown_.receivedBy : 0,
                                         .keptAhead = keptAhead}))
            return i;
    }
    return queue_.size();
}

bool KeyPath::giveBackContinued()
{
    if (!backAtOnce_ || boxUp())
        return false;
    backAtOnce_ = false;
    if (typedAtBoxes_.isEmpty() || (ready_ && !ready_()))
        return false;
    if (!resumeAheadOfLine())
        giveBackFirst();
    return true;
}

bool KeyPath::goesOnWithKeptLine(const Stroke& s)
{
    const int line = journal_.keptLineGoingOn();
    if (line == 0)
        return false;
    // Its keys were kept as presses: their releases go with them.
    if (s.type != QEvent::KeyPress)
        return true;
    const auto kept = std::find_if(typedAtBoxes_.begin(), typedAtBoxes_.end(), [line](const QList<Stroke>& typed) {
        return !typed.isEmpty() && typed.first().line == line;
    });
    if (kept == typedAtBoxes_.end()) {
        // Given back meanwhile at his look-up, it stands as it came: a key
        // going on with the token the answer fell in finishes it there.
        if (lineUntouched() == line && keymeaning::goesOnWithTokenCut(lineStanding(), s.text)) {
            givenBack_.clear();
            cutGivenBack_.clear();
        }
        journal_.keptLineOver();
        return false;
    }
    switch (journal_.goesOnWithKeptLine(keyOf(s), keymeaning::goesOnWithTokenCut(typedText(*kept), s.text))) {
    case TypedJournal::KeptLine::No:
        journal_.keptLineOver();
        return false;
    case TypedJournal::KeptLine::Ends:
        // It comes back unsent, as every line typed at a box.
        enterOfKept_ = {line, s.xTime};
        return true;
    case TypedJournal::KeptLine::Joins:
        break;
    }
    // Right behind a whole token the answer ended that line too: this key
    // begins the next one.
    if (keymeaning::endedLineToo(typedText(*kept), s.text)) {
        journal_.keptLineOver();
        return false;
    }
    Stroke k = s;
    k.line = line;
    kept->append(k);
    linesChanged();
    return true;
}

unsigned long KeyPath::lastKeyAt(int line) const
{
    unsigned long at = 0;
    for (const QList<Stroke>& typed : typedAtBoxes_)
        for (const Stroke& s : typed)
            if (s.line == line && s.type == QEvent::KeyPress)
                at = s.xTime;
    // The Enter a box took in its middle, or that ended it unkept, came
    // after the keys kept before it; keys kept after it, after it.
    if (at != 0 && enterOfKept_.line == line && enterOfKept_.at != 0 && TypedJournal::msAfter(enterOfKept_.at, at) > 0)
        at = enterOfKept_.at;
    return at;
}

KeyPath::KeptLineOn KeyPath::keptLineGoesOn() const
{
    KeptLineOn on;
    const int line = journal_.keptLineGoingOn();
    const auto kept = std::find_if(typedAtBoxes_.begin(), typedAtBoxes_.end(), [line](const QList<Stroke>& typed) {
        return line != 0 && !typed.isEmpty() && typed.first().line == line;
    });
    // A box up takes the keys first, as they are handled.
    if (kept == typedAtBoxes_.end() || boxUp())
        return on;
    QList<Stroke> presses;
    std::vector<keymeaning::KeyWaiting> waiting;
    for (const Stroke& s : queue_)
        if (s.type == QEvent::KeyPress) {
            presses << s;
            waiting.push_back({keyOf(s), s.text, s.key == Qt::Key_Backspace});
        }
    const keymeaning::KeptLineTakes takes = keymeaning::keptLineTakes(typedText(*kept), journal_.keptLineLastAt(), waiting);
    on.joined = presses.mid(0, takes.joined);
    on.ended = takes.ended;
    return on;
}

TypedJournal::Key KeyPath::keyOf(const Stroke& s)
{
    return {s.xTime, isEnter(s.key), joinsTheLine(s.key, s.modifiers, s.text), s.beforeAt, s.afterCommand, s.answered};
}

void KeyPath::enterBefore(Stroke enter)
{
    endedLine(enter);
    Stroke release = enter;
    release.type = QEvent::KeyRelease;
    queue_.prepend(release);
    queue_.prepend(enter);
}

void KeyPath::forgetPressesJudged()
{
    // A key is judged by the presses typed before it, however long it waited
    // (behind a held file he types on): only those far behind the oldest key
    // still to be handled are let go.
    int oldest = received_ + 1;
    for (const QList<Stroke>* waiting : {&queue_, &waitingForLines_, &shown_.before})
        for (const Stroke& k : *waiting)
            if (k.received > 0)
                oldest = std::min(oldest, k.received);
    if (pendingEnter_ && pendingEnter_->received > 0)
        oldest = std::min(oldest, pendingEnter_->received);
    constexpr qsizetype kPressesBehind = 256;
    auto behind = qsizetype(std::find_if(pressesAt_.cbegin(), pressesAt_.cend(),
                                         [oldest](const std::pair<int, unsigned long>& p) { return p.first >= oldest; })
                            - pressesAt_.cbegin());
    for (; behind > kPressesBehind; --behind)
        pressesAt_.removeFirst();
    // Bounded whatever stays waiting: no hold lasts this many keys.
    constexpr qsizetype kPressesKept = 16384;
    if (pressesAt_.size() > kPressesKept)
        pressesAt_.remove(0, pressesAt_.size() - kPressesKept);
}

void KeyPath::judge(const Stroke* s)
{
    judgedKeysAt_.clear();
    if (s) {
        const auto at = std::find_if(pressesAt_.crbegin(), pressesAt_.crend(),
                                     [s](const std::pair<int, unsigned long>& p) { return p.first == s->received; });
        for (auto p = at; p != pressesAt_.crend(); ++p)
            judgedKeysAt_.prepend(p->second);
    }
    judgedUnread_ = s && keymeaning::typedBeforeBoxRead(judgedKeysAt_, shown_.at);
}

TypedJournal::Sight KeyPath::sightOf(const Stroke& s) const
{
    // Kept across a crash, it was typed before any box it meets now.
    if (s.again)
        return TypedJournal::Sight::Through;
    return journal_.sightOf(s.xTime);
}

void KeyPath::goOnAfterBox(const QMessageBox* box)
{
    if (box && shown_.box != box)
        return;
    QList<Stroke> again;
    for (Stroke k : std::exchange(shown_.before, {})) {
        again << k;
        k.type = QEvent::KeyRelease;
        again << k;
    }
    // The line they end on goes on once they are through.
    if (!shown_.lineAfter.isEmpty()) {
        lineAfterBox_ = std::exchange(shown_.lineAfter, {});
        lineAfterAnswer_ = std::exchange(shown_.answer, {});
        lineAfterIsNew_ = shown_.lineIsNew;
        again << Stroke{QEvent::None, 0, Qt::NoModifier, {}, false, nullptr};
    }
    queue_ = again + queue_;
    if (!again.isEmpty())
        unreadChanged();
}

void KeyPath::afterSwitchAt(const QMessageBox* box)
{
    keymeaning::SwitchBoxAnswered answered;
    answered.switchedHere = switchedAt_ == box;
    answered.behindCell = behindCellAt_ != nullptr;
    answered.onlyWarns = onlyWarns_ && onlyWarns_();
    answered.typedThrough = typedThrough_ && typedThrough_();
    answered.byEnter = answering_ && isEnter(answering_->key);
    const auto lastPress = std::find_if(waitingForLines_.crbegin(), waitingForLines_.crend(),
                                        [](const Stroke& k) { return k.type == QEvent::KeyPress; });
    answered.lastWaitingIsText =
        lastPress != waitingForLines_.crend() && joinsTheLine(lastPress->key, lastPress->modifiers, lastPress->text);
    answered.linesToComeBack = !typedAtBoxes_.isEmpty();
    const keymeaning::AfterSwitch meant = keymeaning::afterSwitchAnswered(answered);
    if (!meant.acts)
        return;
    if (meant.holdsEnter) {
        Stroke enter = *answering_;
        enter.tentative = true;
        enter.answered = true;
        enter.atBoxGone = windowOf(box);
        waitingForLines_ << enter;
    }
    if (!meant.goesOn) {
        linesChanged();
        return;
    }
    switchedAt_ = nullptr;
    typingBehindLines_ = false;
    rightBehind_ = false;
    queueWaiting();
    linesChanged();
}

void KeyPath::lineAfterBox()
{
    QList<Stroke> line = std::exchange(lineAfterBox_, {});
    const Stroke answer = std::exchange(lineAfterAnswer_, {});
    // Keys typed before it that still wait for the lines before them (an
    // annul behind a line kept at an earlier box) hold it back too, though
    // the operator looked up since: named now it would be numbered and
    // stored ahead of the line typed among them.
    const bool behindWaiting = !waitingForLines_.isEmpty();
    const keymeaning::LineAfterBoxMeaning meant = keymeaning::lineAfterBox(
        {lineAfterIsNew_, boxUp() != nullptr, typingBehindLines_ || behindWaiting, isEnter(answer.key)});
    if (meant.asTyped) {
        if (meant.enterHeld) {
            Stroke enter = answer;
            enter.tentative = true;
            line << enter;
        }
        QList<Stroke> again;
        for (Stroke k : std::as_const(line)) {
            k.behindLines = k.behindLines || behindWaiting;
            again << k;
            k.type = QEvent::KeyRelease;
            again << k;
        }
        queue_ = again + queue_;
        return;
    }
    // Named only now, after the lines before it: it is numbered after them.
    const int id = keepLine(true);
    for (Stroke& k : line)
        k.line = id;
    typedAtBoxes_.prepend(line);
    linesChanged();
    backAtOnce_ = true;
    journal_.answeredOnceRead(answer.xTime);
}

std::optional<TypedJournal::Target> KeyPath::aimOf(const Stroke& s) const
{
    if (!waitsForLines_)
        return std::nullopt;
    return waitsForLines_(QKeyEvent(s.type, s.key, s.modifiers, s.text, s.autoRepeat));
}

void KeyPath::takeAim(Stroke& s, const std::optional<TypedJournal::Target>& aimed)
{
    // Waiting again, it keeps the target it was typed for.
    if (aimed && aimed->from != TypedJournal::Target::From::Follows && !s.target)
        s.target = aimed;
}

bool KeyPath::waitsForLines(Stroke& s)
{
    // Let go ahead of the lines typed after it.
    if (s.aheadOf != 0 && s.resumed)
        return false;
    if (typingBehindLines_ || s.behindLines)
        return true;
    // Keys typed before the operator looked up still wait for the lines: a
    // quick-entry line he begins now on the empty line was typed after them
    // and waits behind them. (Begun over a line that came back, the window
    // tells.)
    if (!waitingForLines_.isEmpty() && s.type == QEvent::KeyPress && !(enterTakesKept_ && enterTakesKept_()) && ready_
        && ready_()) {
        typingBehindLines_ = true;
        return true;
    }
    // A line given back untouched is still to be stored as well.
    if ((typedAtBoxes_.isEmpty() && givenBack_.isEmpty()) || s.type != QEvent::KeyPress)
        return false;
    judge(&s);
    const std::optional<TypedJournal::Target> aimed = aimOf(s);
    judge(nullptr);
    typingBehindLines_ = aimed.has_value();
    takeAim(s, aimed);
    // A key that takes the cell the lines come back into follows them at
    // once, as typed; a move or a command waits until they are stored.
    if (typingBehindLines_ && waitingForLines_.isEmpty()) {
        rightBehind_ = logkeys::takesTheCell(s.key, s.modifiers);
        if (rightBehind_ && enterAtKept_ && TypedJournal::sameBurst(s.typedAt, enterAtKept_->typedAt))
            waitingForLines_ << *enterAtKept_;
    }
    enterAtKept_.reset();
    return typingBehindLines_;
}

void KeyPath::queueWaiting()
{
    QList<Stroke> resumed = std::exchange(waitingForLines_, {});
    for (Stroke& s : resumed) {
        s.resumed = true;
        s.behindLines = false;
    }
    queue_ = resumed + queue_;
}

void KeyPath::resumeAfterLines()
{
    if (typingBehindLines_ || !typedAtBoxes_.isEmpty() || !queue_.isEmpty() || busy_ > 0 || holds_ > 0 || boxUp()
        || (ready_ && !ready_() && !rightBehind_))
        return;
    rightBehind_ = false;
    behindCell_ = false;
    behindCellAt_ = nullptr;
    if (waitingForLines_.isEmpty())
        return;
    queueWaiting();
    linesChanged();
    QMetaObject::invokeMethod(this, [this] { pump(); }, Qt::QueuedConnection);
}

void KeyPath::linesChanged()
{
    if (linesChanged_)
        linesChanged_();
}

void KeyPath::unreadChanged()
{
    if (unreadChanged_)
        unreadChanged_();
}

QString KeyPath::typedText(const QList<Stroke>& typed)
{
    QString line;
    for (const Stroke& s : typed) {
        if (s.key == Qt::Key_Backspace)
            line.chop(1);
        else if (!s.text.isEmpty() && s.text.at(0).isPrint())
            line += s.text;
    }
    return line;
}

QString KeyPath::textOf(const QList<Stroke>& typed)
{
    return typedText(typed).trimmed();
}

QStringList KeyPath::linesToComeBack() const
{
    QStringList lines;
    for (const QList<Stroke>& typed : typedAtBoxes_)
        lines << textOf(typed);
    return lines;
}

QList<KeyPath::LineToComeBack> KeyPath::linesToComeBackNamed() const
{
    QList<LineToComeBack> lines;
    // The keys waiting to go on with a line whose answer fell in its middle
    // are that line's: with no Enter yet it is still being typed.
    const KeptLineOn on = keptLineGoesOn();
    for (const QList<Stroke>& typed : typedAtBoxes_) {
        const int line = typed.isEmpty() ? 0 : typed.first().line;
        if (line != 0 && line == journal_.keptLineGoingOn() && !on.joined.isEmpty())
            lines.append({line, textOf(typed + on.joined), !on.ended});
        else
            lines.append({line, textOf(typed), false});
    }
    // The keys typed at the box up go on with the last list until an Enter
    // answers it.
    if (!lines.isEmpty() && typingAt_ && typingAt_ == boxUp())
        lines.last().open = true;
    return lines;
}

QList<KeyPath::LineToComeBack> KeyPath::linesOwedToDisk() const
{
    QList<LineToComeBack> lines = linesToComeBackNamed();
    if (givingBackWhole_)
        lines.prepend(*givingBackWhole_);
    return lines;
}

std::vector<TypedJournal::KeyTyped> KeyPath::keysTypedUnread() const
{
    std::vector<TypedJournal::KeyTyped> keys;
    for (const QList<Stroke>* typed : {&shown_.before, &shown_.lineAfter, &lineAfterBox_})
        for (const Stroke& s : *typed)
            if (s.type == QEvent::KeyPress)
                keys.push_back({s.key, s.modifiers, s.text, s.switchesTo, s.target});
    return keys;
}

std::vector<TypedJournal::KeyTyped> KeyPath::keysTypedAhead() const
{
    std::vector<TypedJournal::KeyTyped> keys;
    // Those going on with a line kept at a box are listed with it.
    qsizetype keptLines = keptLineGoesOn().presses();
    // The keys received and not yet handled are the operator's as well: a
    // box up in the key before them (its exec) may keep them there long
    // after the window system handed them over, whole lines among them.
    for (const QList<Stroke>* typed : {&waitingForLines_, &queue_}) {
        for (const Stroke& s : *typed) {
            if (s.type != QEvent::KeyPress)
                continue;
            if (typed == &queue_ && keptLines > 0) {
                --keptLines;
                continue;
            }
            keys.push_back({s.key, s.modifiers, s.text, s.switchesTo, s.target, {}, s.aheadOf});
        }
    }
    return keys;
}

void KeyPath::deliver(const Stroke& s)
{
    // Where the focus is now: the key waited while earlier ones moved it.
    // Just after a box the window may not be active again yet.
    QPointer<QWidget> to = QApplication::focusWidget();
    if (!to)
        to = window_.focusWidget();
    if (!to)
        to = s.to;
    if (!to)
        return;
    QKeyEvent e(s.type, s.key, s.modifiers, s.text, s.autoRepeat);
    // Handed on later, it keeps the X server's time it was typed at.
    e.setTimestamp(s.xTime);
    const QPointer<KeyPath> self(this);
    if (handle_ && ours(to) && handle_(&e, to))
        return;
    if (!self || !to)
        return;
    const QKeyEvent* outer = passing_;
    passing_ = &e;
    overridePassing_ = s.type == QEvent::KeyPress;
    unclaimed_ = false;
    QApplication::sendEvent(to, &e);
    if (!self)
        return;
    passing_ = outer;
    overridePassing_ = false;
    if (!std::exchange(unclaimed_, false) || !to)
        return;
    // A button of the window's panels that Tab reached: Enter presses it, as
    // Space does, rather than going on to where the operator types.
    if (QAbstractButton* button = buttonEnterPresses(e, to, &window_)) {
        button->click();
        return;
    }
    QWidget* place = typingPlace_(to);
    if (!place || place == to || place->isAncestorOf(to) || !place->isVisible())
        return;
    place->setFocus(Qt::OtherFocusReason);
    // The window's own focus: just after a box it may not be active again
    // yet, and the application then has no focus widget at all.
    const QWidget* focused = place->window()->focusWidget();
    if (focused == place || place->isAncestorOf(focused))
        deliver(s);
}

QString KeyPath::lineStanding() const
{
    return lineStanding_ ? lineStanding_().value_or(QString()) : QString();
}

qsizetype KeyPath::openLineFrom(const QList<Stroke>& typed)
{
    qsizetype from = typed.size();
    while (from > 0 && joinsTheLine(typed.at(from - 1).key, typed.at(from - 1).modifiers, typed.at(from - 1).text))
        --from;
    return from;
}

QString KeyPath::openLine(const QList<Stroke>& typed)
{
    QString line;
    for (const Stroke& b : typed.mid(openLineFrom(typed)))
        if (b.type != QEvent::KeyPress)
            continue;
        else if (b.key == Qt::Key_Backspace)
            line.chop(1);
        else
            line += b.text;
    return line;
}

QString KeyPath::lineBefore() const
{
    if (!lineStanding_ || !lineStanding_())
        return {};
    // The keys typed at the box since the last that ends or leaves a line...
    if (openLineFrom(shown_.before) > 0)
        return openLine(shown_.before);
    // ...after what stands on the line typed before the box showed.
    return lineStanding() + openLine(shown_.before);
}

void KeyPath::atBox(QMessageBox* box, Stroke s, bool atAGlance)
{
    if (s.type != QEvent::KeyPress)
        return;
    // Typed before this box could be read, and before the operator looked
    // up from the one before it, gone: it may be his answer to that one.
    if (!atAGlance && shown_.box == box && TypedJournal::blind(sightOf(s)))
        heldAsAnswer(s);
    // An Enter held in the middle of a line typed at the box (behind a list
    // switch typed there, for the list chosen): his answer to it where this
    // key goes on with that line, else the line's own Enter.
    QList<Stroke>& typedAt = switchedAt_ == box ? waitingForLines_ : shown_.before;
    if (!atAGlance && !typedAt.isEmpty() && typedAt.last().atAGlance) {
        Stroke enter = typedAt.takeLast();
        enter.atAGlance = false;
        const QString line = &typedAt == &waitingForLines_ ? openLine(waitingForLines_) : lineBefore();
        if (shown_.box == box && keymeaning::answeredAtAGlance(keyOf(enter), keyOf(s), line, s.text)) {
            // This key goes on after the answer, with the line.
            queue_.prepend(s);
            atBox(box, enter, true);
            return;
        }
        typedAt << enter;
    }
    // Still undecided, an Enter that answered the box before is no answer
    // to this one: it goes on after it with the line it may end.
    if (s.tentative) {
        if (switchedAt_ == box) {
            waitingForLines_ << s;
            linesChanged();
        } else {
            shown_.before << s;
        }
        return;
    }
    bool heldEnterEnded = false;
    if (!shown_.before.isEmpty() && shown_.before.last().tentative) {
        const Stroke held = shown_.before.takeLast();
        const QString line = lineBefore();
        shown_.before << held;
        if (keymeaning::heldEnterWas(keyOf(held), keyOf(s), line, s.text) == keymeaning::HeldEnter::EndsLine) {
            shown_.before.last().tentative = false;
            endedLine(shown_.before.last());
            heldEnterEnded = true;
        } else {
            answeredAlone(shown_.before.last());
            shown_.before.removeLast();
        }
    }
    const bool through = typedThrough_ && typedThrough_();
    const logkeys::BoxKey kind = logkeys::boxKey(s.key, s.modifiers, s.text, through);
    keymeaning::KeyAtBox k;
    k.kind = kind;
    k.enter = isEnter(s.key);
    k.movesWithinBox = logkeys::movesWithinBox(s.key, s.modifiers);
    k.answersThisBox = answersBox(*box, s.key, s.modifiers);
    k.mnemonic = kind == logkeys::BoxKey::Answer && (s.modifiers & Qt::AltModifier) && k.answersThisBox;
    k.key = keyOf(s);
    k.sight = sightOf(s);
    k.timed = shown_.box == box && s.xTime != 0 && journal_.boxTimed() && !modifierAlone(s.key);
    k.firstAtBox = journal_.nextKeyedAtBoxFirst();
    k.question = shown_.question;
    k.typedThrough = through;
    k.onlyWarns = onlyWarns_ && onlyWarns_() && !(enterTakesKept_ && enterTakesKept_());
    k.switchedHere = switchedAt_ == box;
    const auto lastWaiting = std::find_if(waitingForLines_.crbegin(), waitingForLines_.crend(),
                                          [](const Stroke& w) { return w.type == QEvent::KeyPress; });
    k.lineOpenBehindSwitch = k.switchedHere && lastWaiting != waitingForLines_.crend() && keyOf(*lastWaiting).text;
    k.behindCellHere = behindCellAt_ == box;
    k.answerAtAGlance = atAGlance;
    k.nothingBefore = shown_.before.isEmpty();
    k.enterBefore =
        std::any_of(shown_.before.cbegin(), shown_.before.cend(), [](const Stroke& b) { return isEnter(b.key); });
    const auto lastPress = std::find_if(shown_.before.crbegin(), shown_.before.crend(),
                                        [](const Stroke& b) { return b.type == QEvent::KeyPress; });
    k.lineOpen = lastPress != shown_.before.crend() && keyOf(*lastPress).text;
    k.inBurstBehindThem =
        !shown_.before.isEmpty() && TypedJournal::sameBurst(s.typedAt, shown_.before.last().typedAt);
    {
        // Only the operator's presses: what the keys kept at the box were.
        QList<const Stroke*> pressed;
        for (const Stroke& b : shown_.before)
            if (b.type == QEvent::KeyPress && !modifierAlone(b.key))
                pressed << &b;
        const auto answersHere = [box](const Stroke& b) {
            return (b.modifiers & Qt::AltModifier) && logkeys::boxKey(b.key, b.modifiers, b.text, false)
                                                          == logkeys::BoxKey::Answer
                   && answersBox(*box, b.key, b.modifiers);
        };
        const auto command = [&answersHere](const Stroke& b) {
            return !joinsTheLine(b.key, b.modifiers, b.text) && !isEnter(b.key) && b.key != Qt::Key_Escape
                   && !logkeys::editsOrMoves(b.key) && !answersHere(b);
        };
        if (!pressed.isEmpty() && command(*pressed.last())) {
            const Stroke& last = *pressed.last();
            k.commandRightBefore = last.xTime != 0 && s.xTime != 0 ? TypedJournal::rightAfter(s.xTime, last.xTime)
                                                                   : k.inBurstBehindThem;
            // An Enter answers the question where no line stood open for it
            // to end.
            for (qsizetype i = 0; i + 1 < pressed.size() && !k.answeredBeforeCommand; ++i) {
                const Stroke& b = *pressed.at(i);
                const bool lineOpen = i > 0 && joinsTheLine(pressed.at(i - 1)->key, pressed.at(i - 1)->modifiers,
                                                            pressed.at(i - 1)->text);
                k.answeredBeforeCommand =
                    b.key == Qt::Key_Escape || answersHere(b) || (isEnter(b.key) && !lineOpen);
            }
        }
    }
    k.forQuestionAhead = s.forQuestionAhead;
    k.waitsForLines = [this, &s] { return aimOf(s).has_value(); };
    k.heldEnterEnded = heldEnterEnded;
    k.keptLineOpen = shown_.before.size() == 1 && typingAt_ == box && !typedAtBoxes_.isEmpty()
                     && !typedAtBoxes_.last().isEmpty() && keyOf(typedAtBoxes_.last().last()).text;
    const keymeaning::AtBoxMeaning meant = keymeaning::atBox(k);
    if (meant.keyed)
        journal_.keyedAtBox();
    if (meant.endsKeptLine) {
        // Its Enter came: the line is whole, and what is kept from here on
        // makes a line of its own.
        enterOfKept_ = {typedAtBoxes_.last().first().line, shown_.before.first().xTime};
        shown_.before.clear();
        typingAt_ = nullptr;
        linesChanged();
        unreadChanged();
    }
    if (meant.keepsLineBefore) {
        const auto firstPress = std::find_if(shown_.before.cbegin(), shown_.before.cend(),
                                             [](const Stroke& b) { return b.type == QEvent::KeyPress; });
        judge(firstPress != shown_.before.cend() ? &*firstPress : nullptr);
        const int id = keepLine(firstPress != shown_.before.cend() && firstPress->key == Qt::Key_Down);
        judge(nullptr);
        QList<Stroke> kept = std::exchange(shown_.before, {});
        for (Stroke& b : kept)
            b.line = id;
        typedAtBoxes_.append(kept);
        typingAt_ = box;
        linesChanged();
    }
    if (meant.splitsLineAfter) {
        // The keys that join a line at the end of those typed before, with
        // the Down that began it.
        qsizetype start = shown_.before.size();
        while (start > 0 && joinsTheLine(shown_.before.at(start - 1).key, shown_.before.at(start - 1).modifiers,
                                         shown_.before.at(start - 1).text))
            --start;
        if (start < shown_.before.size()) {
            const bool down = start > 0 && shown_.before.at(start - 1).key == Qt::Key_Down;
            // Only a Down makes it a new QSO's: with none it corrects the
            // QSO the keys before it leave current, box or no box.
            shown_.lineIsNew = down;
            if (down)
                --start;
            shown_.lineAfter = shown_.before.mid(start);
            shown_.before.resize(start);
            shown_.answer = s;
            shown_.answer.atBoxGone = windowOf(box);
            shown_.answer.answered = meant.does == keymeaning::AtBoxMeaning::Does::Answer;
        }
    }
    using Does = keymeaning::AtBoxMeaning::Does;
    switch (meant.does) {
    case Does::WithinBox:
    case Does::Drop:
        return;
    case Does::HeldAtAGlance:
        s.atAGlance = true;
        if (k.switchedHere) {
            waitingForLines_ << s;
            linesChanged();
            return;
        }
        [[fallthrough]];
    case Does::AfterBox:
        s.forQuestionAhead = s.forQuestionAhead || meant.forQuestionAhead;
        shown_.before << s;
        unreadChanged();
        return;
    case Does::BehindLines:
        waitingForLines_ << s;
        linesChanged();
        return;
    case Does::SwitchWaits:
        takeAim(s, switchedAt_ != box && kind == logkeys::BoxKey::Drop ? aimOf(s) : std::nullopt);
        switchedAt_ = box;
        typingBehindLines_ = true;
        // Keys brought back from disk, waiting for this box one of them
        // raised, were typed before the crash: they go on ahead of the
        // switch, on the list they were typed for, and so do the keys typed
        // behind them before the box showed.
        for (qsizetype ahead = firstAtBox(box); ahead > 0; --ahead)
            waitingForLines_ << queue_.takeFirst();
        waitingForLines_ << s;
        linesChanged();
        return;
    case Does::Keep: {
        const bool begins = typingAt_ != box || typedAtBoxes_.isEmpty();
        if (begins) {
            typedAtBoxes_.append(QList<Stroke>());
            typingAt_ = box;
        }
        keepAtBox(s, begins);
        return;
    }
    case Does::Answer:
        break;
    }
    // Keys typed at the box before its Enter were typed blind, that Enter
    // with them: they go on first, in order, once it is answered.
    keymeaning::AnswerAtBox a;
    a.enter = k.enter;
    a.escape = s.key == Qt::Key_Escape;
    a.typedThrough = through;
    a.atThisBox = shown_.box == box;
    a.question = shown_.question;
    a.onlyWarns = onlyWarns_ && onlyWarns_();
    a.enterTakesKept = enterTakesKept_ && enterTakesKept_();
    a.sight = k.sight;
    a.keyTimed = s.xTime != 0;
    a.switchedHere = k.switchedHere;
    a.behindCellHere = k.behindCellHere;
    a.typingBehindLines = typingBehindLines_;
    a.nothingWaiting = waitingForLines_.isEmpty();
    a.keptHere = typingAt_ == box && !typedAtBoxes_.isEmpty() && !typedAtBoxes_.last().isEmpty();
    if (a.keptHere) {
        const QList<Stroke>& kept = typedAtBoxes_.last();
        a.keptInBurst = TypedJournal::sameBurst(s.typedAt, kept.last().typedAt);
        a.keptBeganThrough = sightOf(kept.first()) == Sight::Through;
        a.at = s.xTime;
        a.boxAt = journal_.boxShownAt();
        a.keptAt << kept.first().beforeAt;
        for (const Stroke& k : kept)
            a.keptAt << k.xTime;
        a.keptEndsInText = keyOf(kept.last()).text;
    }
    const keymeaning::AnswerMeaning answer = keymeaning::answering(a);
    const bool enterWaits = answer.enterWaits;
    const bool takesKept = answer.takesKept;
    const bool readAnswer = answer.readAnswer;
    const bool readInCells = answer.readInCells;
    const bool midLine = answer.midLine;
    const bool typedGoesOn = answer.typedGoesOn;
    const int keptLine = midLine ? typedAtBoxes_.last().first().line : 0;
    QList<Stroke> blind;
    if (answer.takesCells) {
        blind = typedAtBoxes_.takeLast();
        typingAt_ = nullptr;
        linesChanged();
    }
    holdKeyboardAfterBox(window_);
    const QPointer<KeyPath> self(this);
    const QPointer<QMessageBox> answered(box);
    // Answered, the box no longer holds open the line typed at it: its Enter
    // came. The disk is told as this key is handled, not once the box's loop
    // has gone back to what raised it: a crash meanwhile keeps the line whole.
    const bool keptAtIt = typingAt_ == box && !typedAtBoxes_.isEmpty();
    const auto told = qScopeGuard([&] {
        if (self && keptAtIt && !(answered && answered->isVisible()))
            linesChanged();
    });
    if (s.modifiers & Qt::AltModifier) {
        // The button of the letter, at once: the box's own mnemonic waits a
        // moment, and keys typed after the answer would reach the box.
        const QKeySequence wanted(Qt::ALT | Qt::Key(s.key));
        for (QAbstractButton* b : box->buttons())
            if (QKeySequence::mnemonic(b->text()) == wanted) {
                answering_ = s;
                b->click();
                if (self)
                    answering_.reset();
                return;
            }
        return;
    }
    QWidget* to = box->focusWidget() ? box->focusWidget() : box;
    QKeyEvent e(QEvent::KeyPress, s.key, s.modifiers, s.text, s.autoRepeat);
    const QKeyEvent* outer = passing_;
    passing_ = &e;
    answering_ = s;
    QApplication::sendEvent(to, &e);
    if (!self)
        return;
    answering_.reset();
    passing_ = outer;
    if (takesKept && !(answered && answered->isVisible())) {
        enterAtKept_ = s;
        return;
    }
    if (midLine && !(answered && answered->isVisible())) {
        journal_.answeredInKeptLine(keptLine, s.xTime);
        enterOfKept_ = {keptLine, s.xTime};
        return;
    }
    if (readAnswer && !(answered && answered->isVisible())) {
        typedAtBoxes_.prepend(typedAtBoxes_.takeLast());
        typingAt_ = nullptr;
        backAtOnce_ = true;
        journal_.answeredOnceRead(s.xTime);
        linesChanged();
        return;
    }
    if (!typedGoesOn && !enterWaits)
        return;
    if (answered && answered->isVisible()) {
        // Still up: they wait for the operator's pause as at any box.
        if (!blind.isEmpty()) {
            typedAtBoxes_.append(blind);
            typingAt_ = answered;
            linesChanged();
        }
        return;
    }
    QList<Stroke> again;
    for (Stroke k : std::as_const(blind)) {
        again << k;
        k.type = QEvent::KeyRelease;
        again << k;
    }
    if (enterWaits) {
        // Everything typed from the switch (or the value) on waits
        // already: the keys before it go first, the Enter last.
        waitingForLines_ = again + waitingForLines_;
        if (!readInCells)
            waitingForLines_ << s;
        linesChanged();
        return;
    }
    if (!readInCells)
        again << s;
    queue_ = again + queue_;
}

// Once the box's window unmaps, the X server moves the keyboard to the root
// window or to whatever lies under the pointer, and the keys typed until the
// window behind it takes it again are lost; so it goes back to that window
// while the box is still up. A key reaching that window before the box is
// gone is handed to the box, as every key aimed at a window it blocks.
void KeyPath::keyboardBackFrom(const QMessageBox* box)
{
    const std::optional<X11Window> x = x11WindowOf(box->parentWidget());
    if (!x)
        return;
    // The current time: the box took the keyboard later than the key that
    // answers it may have been typed, and an older time would be refused.
    xcb_set_input_focus(x->connection, XCB_INPUT_FOCUS_PARENT, x->window, XCB_CURRENT_TIME);
    xcb_flush(x->connection);
}

void KeyPath::settleLater()
{
    if (!typedAtBoxes_.isEmpty() || typingBehindLines_)
        lookUp_->start();
}

void KeyPath::settle()
{
    if (typedAtBoxes_.isEmpty() || !queue_.isEmpty() || busy_ > 0 || holds_ > 0 || boxUp())
        return;
    if (ready_ && !ready_())
        return;
    if (resumeAheadOfLine())
        return;
    giveBackFirst();
}

void KeyPath::giveBackFirst()
{
    QList<Stroke> typed = typedAtBoxes_.takeFirst();
    const int line = typed.isEmpty() ? 0 : typed.first().line;
    // A line stays owed to the disk until it stands in the entry line whole,
    // its keys handed over one by one meanwhile (a kill may fall among them).
    if (line != 0 && lineStanding_ && lineStanding_())
        givingBackWhole_ = {line, textOf(typed), false};
    linesChanged();
    // A Tab was kept only to go on with the keys as typed: given back it
    // would take what stands before it. Moves placed as typed are done.
    typed.removeIf(
        [](const Stroke& s) { return s.key == Qt::Key_Tab || s.key == Qt::Key_Backtab || s.placed; });
    givenBack_.clear();
    cutGivenBack_.clear();
    const QPointer<KeyPath> self(this);
    ++busy_;
    if (beforeGivingBack_) {
        beforeGivingBack_(line, std::any_of(typed.cbegin(), typed.cend(), [](const Stroke& k) {
                              return k.type == QEvent::KeyPress && k.key == Qt::Key_Down;
                          }));
        if (!self)
            return;
    }
    givingBack_ = line;
    restKept_ = false;
    bool whole = true;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        Stroke s = typed.at(i);
        deliver(s);
        if (!self)
            return;
        s.type = QEvent::KeyRelease;
        deliver(s);
        if (!self)
            return;
        if (std::exchange(restKept_, false) && i + 1 < typed.size()) {
            givingBackWhole_.reset();
            typedAtBoxes_.prepend(typed.mid(i + 1));
            typed.resize(i + 1);
            whole = false;
            linesChanged();
            break;
        }
    }
    givingBack_ = 0;
    givenBack_ = typed;
    givenBackAt_ = serverTime(&window_);
    --busy_;
    // The window keeps it from here on, as the line standing.
    givingBackWhole_.reset();
    if (line != 0 && whole && lineGivenBack_) {
        lineGivenBack_(line);
        if (!self)
            return;
    }
    pump();
}

void KeyPath::giveBackAgain()
{
    QList<Stroke> back = std::exchange(givenBack_, {});
    if (back.isEmpty())
        back = std::exchange(cutGivenBack_, {});
    if (back.isEmpty())
        return;
    cutGivenBack_.clear();
    // The keys typed at a box still up start a list of their own.
    if (typedAtBoxes_.isEmpty())
        typingAt_ = nullptr;
    typedAtBoxes_.prepend(back);
    linesChanged();
    settleLater();
}

void KeyPath::keepAtBox(const Stroke& s, bool begins)
{
    const auto plainMove = [](const Stroke& k) {
        return (k.key == Qt::Key_Up || k.key == Qt::Key_Down)
               && (k.modifiers == Qt::NoModifier || k.modifiers == Qt::KeypadModifier);
    };
    Stroke kept = s;
    kept.line = begins ? ++lines_ : typedAtBoxes_.last().first().line;
    const QList<Stroke>& before = typedAtBoxes_.last();
    // Nothing but moves so far: the line is not named to the window yet.
    const bool leading = std::all_of(before.cbegin(), before.cend(), plainMove);
    if (leading && plainMove(kept)) {
        typedAtBoxes_.last().append(kept);
        // Moves that reach up from where he typed them are placed now, as
        // typed: given back later they would go on from wherever the lines
        // stored meanwhile left the cursor, onto another QSO.
        QList<Stroke>& moves = typedAtBoxes_.last();
        const bool up = std::any_of(moves.cbegin(), moves.cend(), [](const Stroke& k) { return k.key == Qt::Key_Up; });
        QList<bool> ups;
        for (const Stroke& k : moves)
            if (!k.placed)
                ups << (k.key == Qt::Key_Up);
        if (up && movesKept_ && movesKept_(kept.line, ups))
            for (Stroke& k : moves)
                k.placed = true;
        linesChanged();
        return;
    }
    if (leading && lineKept_) {
        const Stroke& first = before.isEmpty() ? kept : before.first();
        judge(&first);
        lineKept_(kept.line, !first.placed && first.key == Qt::Key_Down);
        judge(nullptr);
    }
    typedAtBoxes_.last().append(kept);
    linesChanged();
}

int KeyPath::keepLine(bool down)
{
    const int id = ++lines_;
    if (lineKept_)
        lineKept_(id, down);
    return id;
}

int KeyPath::putAside(const QString& line, int id, bool down)
{
    if (line.isEmpty())
        return 0;
    if (id == 0)
        id = keepLine(down);
    QList<Stroke> typed;
    for (const QChar c : line)
        typed << Stroke{QEvent::KeyPress, keyTyping(c), Qt::NoModifier, QString(c), false, nullptr,
                        QDateTime::currentMSecsSinceEpoch(), id};
    typedAtBoxes_.append(typed);
    // The keys typed at the box telling why start a list of their own.
    typingAt_ = nullptr;
    linesChanged();
    settleLater();
    return id;
}

void KeyPath::correctBehindLines(const TypedJournal::Target& on, const QString& text, bool cut, int aheadOf)
{
    if (text.isEmpty())
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QList<Stroke> typed;
    for (const QChar c : cut ? text : text + u'\r') {
        const int key = keyTyping(c);
        typed << Stroke{QEvent::KeyPress, key, Qt::NoModifier, QString(c), false, nullptr, now};
        typed << Stroke{QEvent::KeyRelease, key, Qt::NoModifier, QString(c), false, nullptr, now};
    }
    keepBehindLines(typed, on, !cut, aheadOf);
}

qsizetype KeyPath::strokesOfTarget() const
{
    // Its own keys alone, up to its Enter where it had one: never a key
    // named for a place of its own, which is judged in its turn. Kept
    // across a crash (no window, no X time), never the keys typed after it.
    if (queue_.isEmpty())
        return 0;
    const Stroke& first = queue_.first();
    const bool kept = !first.to && first.xTime == 0;
    qsizetype n = 0;
    for (; n < queue_.size(); ++n) {
        const Stroke& s = queue_.at(n);
        if (n > 0
            && ((s.type == QEvent::KeyPress && s.target)
                || (kept && (s.to || s.xTime != 0 || s.typedAt != first.typedAt))))
            return n;
        if (s.type == QEvent::KeyRelease && isEnter(s.key))
            return n + 1;
    }
    return n;
}

void KeyPath::dropKeysOfTarget()
{
    queue_.remove(0, strokesOfTarget());
}

std::vector<TypedJournal::KeyTyped> KeyPath::keysOfTarget() const
{
    std::vector<TypedJournal::KeyTyped> keys;
    for (const Stroke& s : queue_.mid(0, strokesOfTarget()))
        if (s.type == QEvent::KeyPress)
            keys.push_back({s.key, s.modifiers, s.text, s.switchesTo, s.target, {}, s.aheadOf});
    return keys;
}

void KeyPath::typeAgain(const std::vector<TypedJournal::KeyTyped>& keys)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QList<Stroke> typed;
    for (const TypedJournal::KeyTyped& k : keys) {
        typed << Stroke{QEvent::KeyPress, k.key, k.modifiers, k.text, false, nullptr, now};
        typed << Stroke{QEvent::KeyRelease, k.key, k.modifiers, k.text, false, nullptr, now};
    }
    for (Stroke& s : typed)
        s.again = true;
    queue_ = typed + queue_;
    QMetaObject::invokeMethod(this, [this] { pump(); }, Qt::QueuedConnection);
}

void KeyPath::dropTypedAgain()
{
    queue_.removeIf([](const Stroke& s) { return s.again; });
}

void KeyPath::commandBehindLines(const TypedJournal::Target& on, int key, Qt::KeyboardModifiers modifiers,
                                 int aheadOf)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    keepBehindLines({{QEvent::KeyPress, key, modifiers, QString(), false, nullptr, now},
                     {QEvent::KeyRelease, key, modifiers, QString(), false, nullptr, now}},
                    on, true, aheadOf);
}

bool KeyPath::resumeAheadOfLine()
{
    if (typedAtBoxes_.isEmpty() || typedAtBoxes_.first().isEmpty())
        return false;
    // Names grow in the order the lines were put aside.
    const int line = typedAtBoxes_.first().first().line;
    qsizetype ahead = 0;
    while (ahead < waitingForLines_.size() && waitingForLines_.at(ahead).aheadOf != 0
           && waitingForLines_.at(ahead).aheadOf <= line)
        ++ahead;
    if (ahead == 0)
        return false;
    QList<Stroke> resumed = waitingForLines_.mid(0, ahead);
    waitingForLines_.remove(0, ahead);
    for (Stroke& s : resumed)
        s.resumed = true;
    queue_ = resumed + queue_;
    linesChanged();
    QMetaObject::invokeMethod(this, [this] { pump(); }, Qt::QueuedConnection);
    return true;
}

void KeyPath::keepBehindLines(QList<Stroke> typed, const TypedJournal::Target& on, bool backToNewQso, int aheadOf)
{
    typed.first().target = on;
    // The keys that took him back to the new QSO's line after it were not
    // kept: done, it leaves the cursor there, as he left it, so the next
    // line he types is a QSO of its own, not a correction of this one's.
    if (backToNewQso)
        typed.last().target = TypedJournal::Target{TypedJournal::Target::From::NewQso};
    for (Stroke& s : typed) {
        s.kept = true;
        s.aheadOf = aheadOf;
    }
    waitingForLines_ += typed;
    linesChanged();
    lookUp_->start();
}

void KeyPath::waitBehindCell()
{
    waitingForLines_ += std::exchange(queue_, {});
    typingBehindLines_ = true;
    rightBehind_ = false;
    behindCell_ = true;
    behindCellBoxNext_ = true;
    linesChanged();
    lookUp_->start();
}

void KeyPath::giveBackNow()
{
    // Keys typed blind behind the lines (a list switch at the box) were
    // typed after them: the lines wait for the operator's pause as well.
    if (!typingBehindLines_)
        settle();
    settleLater();
}

}  // namespace kx
