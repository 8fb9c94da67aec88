#include "support/XServer.h"

#include "support/HangReport.h"

#include <QFile>
#include <QHash>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <thread>

namespace kx::test {

namespace {

// The server and its window manager end with the test program however it
// ends (a timeout's SIGTERM or SIGKILL too): the kernel tells them once the
// thread that started them is gone. SIGTERM lets Xvfb take down its socket
// and lock file.
void endWithThisProcess(QProcess& p)
{
    const pid_t parent = getpid();
    p.setChildProcessModifier([parent] {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Gone already, before it could be told.
        if (getppid() != parent)
            _exit(1);
    });
}

}  // namespace

XServer::XServer(bool managed)
{
    // Xvfb chooses a free display itself and writes its number down the pipe
    // once it takes connections: no guessing, no race with other servers.
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = QStringLiteral("no pipe for Xvfb");
        return;
    }
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    // It tells of every display it finds taken on its way to a free one;
    // its last words say why when it gives none.
    xvfb_.setStandardErrorFile(log_.filePath(QStringLiteral("xvfb.log")));
    xvfb_.setStandardOutputFile(QProcess::nullDevice());
    endWithThisProcess(xvfb_);
    xvfb_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"),
                                          QStringLiteral("0"), QStringLiteral("1366x900x24"),
                                          QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    close(fds[1]);
    // A loaded machine may keep it from its display for long: the budget
    // is for the whole start, not for each digit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto msLeft = [&] {
        return int(std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count()));
    };
    QByteArray number;
    bool ended = false;
    if (xvfb_.waitForStarted(msLeft())) {
        char c = 0;
        for (;;) {
            pollfd p{fds[0], POLLIN, 0};
            const int ready = poll(&p, 1, msLeft());
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                break;
            if (read(fds[0], &c, 1) != 1) {
                ended = true;
                break;
            }
            if (c == '\n')
                break;
            number += c;
        }
    }
    close(fds[0]);
    if (number.isEmpty()) {
        xvfb_.kill();
        xvfb_.waitForFinished(5000);
        QFile log(log_.filePath(QStringLiteral("xvfb.log")));
        const QByteArray said = log.open(QIODevice::ReadOnly) ? log.readAll().trimmed() : QByteArray();
        error_ = QStringLiteral("Xvfb did not start: ")
                 + (xvfb_.error() == QProcess::FailedToStart ? xvfb_.errorString()
                    : ended ? QStringLiteral("it ended, saying: ") + QString::fromLocal8Bit(said.right(600))
                            : QStringLiteral("no display within 60 s, having said: ") + QString::fromLocal8Bit(said.right(600)));
        return;
    }
    display_ = QStringLiteral(":") + QString::fromLatin1(number);
    if (managed && !startManager()) {
        error_ = QStringLiteral("openbox did not take ") + display_ + QStringLiteral(": ") + manager_.errorString();
        display_.clear();
    }
    if (!display_.isEmpty())
        noteDisplay(display_);
}

bool XServer::startManager()
{
    QProcessEnvironment env = environment();
    // Its own settings, not the user's.
    env.insert(QStringLiteral("HOME"), QStringLiteral("/nonexistent"));
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    manager_.setProcessEnvironment(env);
    manager_.setStandardOutputFile(QProcess::nullDevice());
    manager_.setStandardErrorFile(QProcess::nullDevice());
    endWithThisProcess(manager_);
    manager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!manager_.waitForStarted(10000))
        return false;
    // Managing once it names its check window on the root (EWMH).
    Display* dpy = XOpenDisplay(display_.toLatin1().constData());
    if (!dpy)
        return false;
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    bool managing = false;
    for (int i = 0; i < 300 && !managing && manager_.state() == QProcess::Running; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, AnyPropertyType, &type, &format,
                               &count, &after, &data) == Success)
            managing = count == 1;
        if (data)
            XFree(data);
        if (!managing)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XCloseDisplay(dpy);
    return managing;
}

XServer::~XServer()
{
    if (!display_.isEmpty())
        forgetDisplay(display_);
    if (manager_.state() != QProcess::NotRunning) {
        manager_.terminate();
        if (!manager_.waitForFinished(5000)) {
            manager_.kill();
            manager_.waitForFinished(5000);
        }
    }
    if (xvfb_.state() != QProcess::NotRunning) {
        xvfb_.terminate();
        if (!xvfb_.waitForFinished(5000)) {
            xvfb_.kill();
            xvfb_.waitForFinished(5000);
        }
    }
}

QProcessEnvironment XServer::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

XKeyboard::XKeyboard(const QString& display)
{
    dpy_ = XOpenDisplay(display.toLatin1().constData());
    int event = 0, error = 0, major = 0, minor = 0;
    if (dpy_ && !XTestQueryExtension(dpy_, &event, &error, &major, &minor)) {
        XCloseDisplay(dpy_);
        dpy_ = nullptr;
    }
}

XKeyboard::~XKeyboard()
{
    if (dpy_)
        XCloseDisplay(dpy_);
}

void XKeyboard::stroke(unsigned long keysym, unsigned long modifier, bool sync)
{
    const KeyCode code = XKeysymToKeycode(dpy_, KeySym(keysym));
    const KeyCode mod = modifier ? XKeysymToKeycode(dpy_, KeySym(modifier)) : 0;
    if (mod)
        XTestFakeKeyEvent(dpy_, mod, True, CurrentTime);
    XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
    if (mod)
        XTestFakeKeyEvent(dpy_, mod, False, CurrentTime);
    // Taken in before the next key: a server that took two presses of one
    // key at once would stamp them alike, which reads as the key held down.
    if (sync)
        XSync(dpy_, False);
}

unsigned long XKeyboard::strokeStamped(unsigned long keysym, unsigned long modifier)
{
    // The property change goes in the same round trip as the key: it comes
    // back stamped with the server's time right after the key, and is
    // already queued once the sync returns.
    ensureClock();
    stroke(keysym, modifier, false);
    XChangeProperty(dpy_, Window(clock_), XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XSync(dpy_, False);
    XEvent e;
    XWindowEvent(dpy_, Window(clock_), PropertyChangeMask, &e);
    return e.xproperty.time;
}

void XKeyboard::noteGap(QChar c)
{
    // Synced, the key is the server's by now: the time is its, give or take
    // this thread's turn.
    const auto now = std::chrono::steady_clock::now();
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastKeyAt_).count();
    if (!lastKeys_.isEmpty() && gap >= kGapMs)
        gaps_ << QStringLiteral("+%1 ms %2 after …%3").arg(gap).arg(c).arg(lastKeys_);
    lastKeyAt_ = now;
    lastKeys_ = (lastKeys_ + c).right(12);
}

void XKeyboard::ensureClock()
{
    if (clock_)
        return;
    XSetWindowAttributes a{};
    a.event_mask = PropertyChangeMask;
    clock_ = XCreateWindow(dpy_, DefaultRootWindow(dpy_), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                           CopyFromParent, CWEventMask, &a);
}

unsigned long XKeyboard::serverTime()
{
    // A property change comes back stamped with the time the server made it,
    // after every key sent before.
    ensureClock();
    XChangeProperty(dpy_, Window(clock_), XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent e;
    XWindowEvent(dpy_, Window(clock_), PropertyChangeMask, &e);
    return e.xproperty.time;
}

void XKeyboard::waitForServerTime(unsigned long at)
{
    if (!dpy_)
        return;
    for (;;) {
        const qint32 left = qint32(quint32(at) - quint32(serverTime()));
        if (left <= 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(left));
    }
}

unsigned long XKeyboard::focus()
{
    Window to = None;
    int revert = 0;
    XGetInputFocus(dpy_, &to, &revert);
    return to;
}

void XKeyboard::type(const QString& script, int msPerKey)
{
    type(script, msPerKey, {});
}

namespace {

struct Named {
    unsigned long keysym, modifier;
};

// The key and modifier a script's character stands for.
Named keyOf(const QChar c)
{
    static const QHash<QChar, Named> named = {
        {u'⏎', {XK_Return, 0}},      {u'\n', {XK_Return, 0}},     {u'⇥', {XK_Tab, 0}},
        {u'⎋', {XK_Escape, 0}},      {u'↓', {XK_Down, 0}},        {u'↑', {XK_Up, 0}},
        {u' ', {XK_space, 0}},       {u'.', {XK_period, 0}},      {u'/', {XK_slash, 0}},
        {u'-', {XK_minus, 0}},       {u'⌦', {XK_F1, XK_Shift_L}}, {u'⊘', {XK_F2, XK_Shift_L}},
        {u'ⓢ', {XK_s, XK_Alt_L}},    {u'ⓝ', {XK_n, XK_Alt_L}},    {u'⓪', {XK_0, XK_Alt_L}},
        {u'⌫', {XK_BackSpace, 0}},   {u'⇱', {XK_Home, 0}},        {u'→', {XK_Right, 0}},
        {u'←', {XK_Left, 0}},
        {u'⇤', {XK_Tab, XK_Shift_L}}, {u'⌧', {XK_F4, XK_Control_L}}, {u'⒑', {XK_F10, 0}},
        {u'⒎', {XK_F7, 0}},
    };
    if (named.contains(c))
        return named.value(c);
    if (c >= u'①' && c <= u'⑨')
        return {XK_1 + unsigned(c.unicode() - u'①'), XK_Alt_L};
    if (c >= u'⑴' && c <= u'⑼')
        return {XK_F1 + unsigned(c.unicode() - u'⑴'), XK_Shift_L};
    if (c.isUpper())
        return {c.toLower().unicode(), XK_Shift_L};
    return {c.unicode(), 0};
}

}  // namespace

void XKeyboard::type(const QString& script, int msPerKey, const std::function<QString()>& between)
{
    if (!dpy_)
        return;
    using Clock = std::chrono::steady_clock;
    Clock::time_point due = Clock::now();
    bool onPace = true;
    bool first = true;
    const auto strike = [&](const QChar c, bool answer) {
        const Named k = keyOf(c);
        const auto late = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - due).count();
        const unsigned long at = strokeStamped(k.keysym, k.modifier);
        noteGap(c);
        stamps_ << Stamp{c, at, answer, int(std::max<qint64>(0, late)), std::exchange(first, false)};
        if (k.keysym == XK_Return)
            lastEnterAt_ = stamps_.last().at;
        due += std::chrono::milliseconds(msPerKey);
        // Held up past the next key's time, this thread types the keys due
        // meanwhile back to back.
        onPace = Clock::now() <= due;
        std::this_thread::sleep_until(due);
    };
    const auto interject = [&](bool scriptDone) {
        if (!between)
            return false;
        // Keys typed back to back to catch up are stamped together, as a
        // stalled server's: an answer among them could not be told from the
        // keys typed blind before them. It waits until the keys are on pace.
        if (!onPace) {
            if (!scriptDone)
                return false;
            due = Clock::now() + std::chrono::milliseconds(msPerKey);
            std::this_thread::sleep_until(due);
            onPace = true;
        }
        const QString first = between();
        for (const QChar c : first)
            strike(c, true);
        return !first.isEmpty();
    };
    for (const QChar c : script) {
        interject(false);
        strike(c, false);
    }
    while (interject(true)) {
    }
}

bool XKeyboard::typeTogether(const QString& keys, int withinMs)
{
    if (!dpy_)
        return false;
    // Two property changes around the keys, sent in the same go, bracket
    // the times the server stamped them with: a busy machine may stop the
    // server between two of them, and keys stamped milliseconds apart read
    // as typed at a pace.
    ensureClock();
    const auto mark = [this] {
        XChangeProperty(dpy_, Window(clock_), XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
    };
    mark();
    for (const QChar c : keys) {
        const Named k = keyOf(c);
        stroke(k.keysym, k.modifier, false);
    }
    mark();
    XSync(dpy_, False);
    XEvent first;
    XEvent last;
    XWindowEvent(dpy_, Window(clock_), PropertyChangeMask, &first);
    XWindowEvent(dpy_, Window(clock_), PropertyChangeMask, &last);
    for (const QChar c : keys) {
        noteGap(c);
        stamps_ << Stamp{c, last.xproperty.time, false};
        if (keyOf(c).keysym == XK_Return)
            lastEnterAt_ = last.xproperty.time;
    }
    return quint32(last.xproperty.time - first.xproperty.time) <= quint32(withinMs);
}

void XKeyboard::typeAt(unsigned long window, const QString& text)
{
    if (!dpy_)
        return;
    for (const QChar c : text) {
        XKeyEvent e{};
        e.display = dpy_;
        e.window = Window(window);
        e.root = DefaultRootWindow(dpy_);
        e.time = CurrentTime;
        e.same_screen = True;
        e.keycode = XKeysymToKeycode(dpy_, KeySym(c.unicode()));
        for (const int type : {KeyPress, KeyRelease}) {
            e.type = type;
            // No mask: the event goes to the client that made the window.
            XSendEvent(dpy_, Window(window), False, NoEventMask, reinterpret_cast<XEvent*>(&e));
        }
    }
    XSync(dpy_, False);
}

void XKeyboard::pointTo(int x, int y)
{
    if (!dpy_)
        return;
    XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), x, y, CurrentTime);
    XSync(dpy_, False);
}

void XKeyboard::click(int x, int y)
{
    if (!dpy_)
        return;
    pointTo(x, y);
    XTestFakeButtonEvent(dpy_, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy_, 1, False, CurrentTime);
    XSync(dpy_, False);
}

}  // namespace kx::test
