// Keys typed at speed, as the window system hands them over, and another
// station holding the database meanwhile.
#include "BurstTyping.h"

#include "schema/Database.h"
#include "support/ChildProcess.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QMessageBox>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include <poll.h>
#include <unistd.h>

// Types scripted keys into a running Qt program and plays a second database user, so that tests
// can mix fast typing with a locked file. A script becomes keys, which BurstTypist posts to itself
// in random bursts; its event() picks the target window only when a key's turn comes, and posted
// is counted against handled to know when typing is over. The lock holder runs in a child process:
// settings reach it through environment variables, "LOCKED" and "FREE" come back on its output,
// and a newline ends an open-ended turn. The function declared by hand here must match Qt's own
// signature.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text = QString(), bool autorep = false, ushort count = 1);

namespace kx::test {

namespace {

const char* const kLockFile = "KX_LOCK_FILE";
const char* const kLockTurns = "KX_LOCK_TURNS";
const char* const kLockAgain = "KX_LOCK_AGAIN";
const char* const kLockSeed = "KX_LOCK_SEED";
const char* const kLockBusy = "KX_LOCK_BUSY_MS";
const char* const kLockTakeAway = "KX_LOCK_TAKE_AWAY";

// The turns as the child reads them: "lock:held:free;...", a lock by its place in Lock.
QString turnsText(const QList<LockTurn>& turns)
{
    // A write turn held until let go, with no free time, becomes "1:-1:0". The numbers follow the
    // order of Lock's values, and turnsOf() must read the fields in this same order.
    QStringList out;
    for (const LockTurn& t : turns)
        out << QStringLiteral("%1:%2:%3").arg(int(t.lock)).arg(t.heldMs).arg(t.freeMs);
    return out.join(u';');
}

QList<LockTurn> turnsOf(const QString& text)
{
    QList<LockTurn> turns;
    for (const QString& t : text.split(u';', Qt::SkipEmptyParts)) {
        // A missing or unreadable field becomes 0, so a turn without a lock number would be a
        // read.
        const QStringList f = t.split(u':');
        turns << LockTurn{Lock(f.value(0).toInt()), f.value(1).toInt(), f.value(2).toInt()};
    }
    return turns;
}

// Takes a lock, trying again while the program's own write holds the file.
void take(const Database& db, Lock lock)
{
    // At most four attempts, each waiting as long as the connection's busy timeout allows; the
    // fourth refusal, or an error that is not another's lock, goes on to the caller.
    for (int attempt = 1;; ++attempt) {
        try {
            switch (lock) {
            case Lock::Read:
                db.exec(QStringLiteral("BEGIN"));
                // A plain BEGIN takes no lock in SQLite until something is read, so this query is
                // what gets the shared lock.
                db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
                return;
            case Lock::Write:
                db.exec(QStringLiteral("BEGIN IMMEDIATE"));
                return;
            case Lock::Whole:
            case Lock::Any:
                db.exec(QStringLiteral("BEGIN EXCLUSIVE"));
                return;
            }
        } catch (const DbError& e) {
            if (attempt >= 4 || !e.heldByAnother())
                throw;
            // A read refused leaves its transaction open; a write refused, none.
            if (lock == Lock::Read)
                db.exec(QStringLiteral("ROLLBACK"));
        }
    }
}

// The other station: started by startLockHolder() in a process of its own.
KX_CHILD(::testing::Test, OtherStationHoldsLocks)
{
    const QString file = qEnvironmentVariable(kLockFile);
    const Database db = Database::openFile(file);
    // 0 leaves the timeout that openFile() set.
    if (const int busy = qEnvironmentVariableIntValue(kLockBusy))
        db.scalar(QStringLiteral("PRAGMA busy_timeout = %1").arg(busy));
    const QList<LockTurn> turns = turnsOf(qEnvironmentVariable(kLockTurns));
    ASSERT_FALSE(turns.isEmpty());
    const bool again = qEnvironmentVariableIntValue(kLockAgain) != 0;
    const QString away = qEnvironmentVariable(kLockTakeAway);
    // The same seed and turns give the same locks, so a run with Lock::Any can be repeated.
    QRandomGenerator random(quint32(qEnvironmentVariableIntValue(kLockSeed)));
    // Looked at only after a whole round of turns, so the last round may run past the five
    // minutes.
    QElapsedTimer alive;
    alive.start();
    bool first = true;
    // Never left behind by a test that died.
    do {
        for (qsizetype i = 0; i < turns.size(); ++i) {
            const LockTurn& t = turns.at(i);
            Lock lock = t.lock;
            if (lock == Lock::Any)
                lock = std::array{Lock::Read, Lock::Write, Lock::Whole}.at(random.bounded(3));
            take(db, lock);
            if (first) {
                // Said once, for the first lock only, and flushed because output to a pipe is
                // otherwise kept in the buffer while the parent waits for it.
                std::printf("LOCKED\n");
                std::fflush(stdout);
                first = false;
            }
            // Reads up to and including the newline, so each turn of this kind needs a letGo() of
            // its own. The parent's end closes the pipe, which ends the read as well.
            if (t.heldMs == kUntilLetGo) {
                // Until the parent's line, or its end.
                pollfd in{STDIN_FILENO, POLLIN, 0};
                char c = 0;
                if (poll(&in, 1, 300000) > 0)
                    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
                    }
            } else
                QThread::msleep(t.heldMs);
            // Renamed while the last lock is still held, so whoever waits for that lock finds the
            // path gone once it is released.
            if (!again && i == turns.size() - 1 && !away.isEmpty()) {
                ASSERT_TRUE(QDir().rename(away, away + QStringLiteral(".away")));
            }
            db.exec(QStringLiteral("ROLLBACK"));
            QThread::msleep(t.freeMs);
        }
    } while (again && alive.elapsed() < 300000);
    // Comes after the last turn's free time too: with freeMs at 500, half a second after the lock
    // went.
    std::printf("FREE\n");
    std::fflush(stdout);
}

// One key on its way: handed to the window that has the focus when it is handled.
class KeyOnItsWay : public QEvent {
public:
    static QEvent::Type kind()
    {
        // Registered once and kept, since event() knows these events by comparing with this
        // number.
        static const int t = QEvent::registerEventType();
        return QEvent::Type(t);
    }
    KeyOnItsWay(QEvent::Type press, const Key& key) : QEvent(kind()), press(press), key(key) {}
    QEvent::Type press;
    Key key;
};

}  // namespace

QList<Key> keysOf(const QString& script)
{
    static const QHash<QChar, Key> named = {
        {u'⏎', {Qt::Key_Return, Qt::NoModifier, "\r"}}, {u'\n', {Qt::Key_Return, Qt::NoModifier, "\r"}},
        {u'⇥', {Qt::Key_Tab, Qt::NoModifier, "\t"}},    {u'⎋', {Qt::Key_Escape, Qt::NoModifier, {}}},
        {u'↓', {Qt::Key_Down, Qt::NoModifier, {}}},     {u'↑', {Qt::Key_Up, Qt::NoModifier, {}}},
        {u' ', {Qt::Key_Space, Qt::NoModifier, " "}},
        {u'⌦', {Qt::Key_F1, Qt::ShiftModifier, {}}},    {u'⊘', {Qt::Key_F2, Qt::ShiftModifier, {}}},
        {u'①', {Qt::Key_1, Qt::AltModifier, "1"}},      {u'②', {Qt::Key_2, Qt::AltModifier, "2"}},
        {u'③', {Qt::Key_3, Qt::AltModifier, "3"}},      {u'⑨', {Qt::Key_9, Qt::AltModifier, "9"}},
        {u'⓪', {Qt::Key_0, Qt::AltModifier, "0"}},      {u'ⓢ', {Qt::Key_S, Qt::AltModifier, "s"}},
        {u'ⓝ', {Qt::Key_N, Qt::AltModifier, "n"}},      {u'⏸', {0, Qt::NoModifier, {}}},
        {u'⇱', {Qt::Key_Home, Qt::NoModifier, {}}},     {u'→', {Qt::Key_Right, Qt::NoModifier, {}}},
        {u'⌫', {Qt::Key_Backspace, Qt::NoModifier, "\b"}}, {u'←', {Qt::Key_Left, Qt::NoModifier, {}}},
        {u'⒎', {Qt::Key_F7, Qt::NoModifier, {}}},
    };
    QList<Key> keys;
    // A character outside the table stands for itself: 'a' gives code 65 with no modifier and the
    // text "a", 'A' the same code with Shift. Other characters get no Shift, even those a keyboard
    // would need it for.
    for (const QChar c : script)
        keys << named.value(c, Key{c.toUpper().unicode(), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c)});
    return keys;
}

void handOver(QWindow* to, const QString& script)
{
    for (const Key& k : keysOf(script)) {
        for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
            qt_handleKeyEvent(to, t, k.code, k.modifiers, k.text);
        QApplication::processEvents();
    }
}

void BurstTypist::post(const Key& key)
{
    // Press and release are two events and event() counts each, so a key adds two. Qt owns and
    // deletes the posted events.
    posted_ += 2;
    QCoreApplication::postEvent(this, new KeyOnItsWay(QEvent::KeyPress, key));
    QCoreApplication::postEvent(this, new KeyOnItsWay(QEvent::KeyRelease, key));
}

void BurstTypist::type(const QString& script, int msPerKey)
{
    toType_ = keysOf(script);
    QElapsedTimer clock;
    clock.start();
    // Starting at 0 sends the first burst at the first tick. A burst of 5 at 20 ms moves the next
    // one 100 ms on, counted from the schedule and not from the clock, so after a stall the
    // overdue bursts follow tick by tick.
    qint64 due = 0;
    QTimer tick;
    tick.setInterval(1);
    connect(&tick, &QTimer::timeout, this, [&] {
        // A burst goes out once its last key is due.
        if (clock.elapsed() < due)
            return;
        const int length = burst();
        for (int i = 0; i < length && !toType_.isEmpty(); ++i)
            post(toType_.takeFirst());
        due += qint64(length) * msPerKey;
    });
    tick.start();
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Boxes are closed first because a box running its own loop inside loop_ would keep exec()
    // from returning.
    connect(&watchdog, &QTimer::timeout, this, [&] {
        unanswered = true;
        toType_.clear();
        while (QWidget* box = QApplication::activeModalWidget())
            box->close();
        loop_.quit();
    });
    // A minute plus four times the nominal typing time: 100 keys at 20 ms get 68 seconds.
    watchdog.start(60000 + int(toType_.size()) * msPerKey * 4);
    QTimer idle;
    idle.setInterval(100);
    // An empty toType_ is not enough, as the last keys may still be queued; caughtUp() covers
    // those.
    connect(&idle, &QTimer::timeout, this, [&] {
        // The window system gives the focus back a moment after a box.
        if (toType_.isEmpty() && caughtUp() && !QApplication::activeModalWidget() && QApplication::focusWidget())
            loop_.quit();
    });
    idle.start();
    loop_.exec();
}

bool BurstTypist::event(QEvent* e)
{
    if (e->type() != KeyOnItsWay::kind())
        return QObject::event(e);
    const auto* on = static_cast<KeyOnItsWay*>(e);
    // Counted before the key is handed over, so a key that opens a box with its own loop doesn't
    // hold the count back.
    ++handled_;
    // Qt drops keys aimed at a window a box blocks; the system gives them
    // to the box, and between two windows to the one that gets the focus.
    QWidget* box = QApplication::activeModalWidget();
    QWindow* to = box ? box->windowHandle() : QGuiApplication::focusWindow();
    if (!to || !to->isVisible()) {
        QWidget* top = QApplication::activeWindow() ? QApplication::activeWindow() : home.data();
        to = top ? top->windowHandle() : nullptr;
        // A window that is handed a key has the focus first, as a box's
        // window gone or a window just shown leaves it to the system.
        if (top && QApplication::activeWindow() != top)
            QApplication::setActiveWindow(top);
    }
    // A box is listed at its first key press, not at a release: the release of the Enter that
    // opened it may land here without having been meant for it. lastBox_ turns null when its box
    // is destroyed, so a new box at the same address is still listed.
    if (auto* m = qobject_cast<QMessageBox*>(box); m && on->press == QEvent::KeyPress && m != lastBox_) {
        lastBox_ = m;
        boxes << m->text();
    }
    // Lost counts events, so a key with no window for either press or release adds 2.
    if (to)
        qt_handleKeyEvent(to, on->press, on->key.code, on->key.modifiers, on->key.text);
    else
        ++lost;
    return true;
}

BoxesShown::BoxesShown()
{
    // A filter on the application sees the events of its widgets, so boxes need not be known
    // beforehand. The application object must exist before this one and outlive it.
    qApp->installEventFilter(this);
}

BoxesShown::~BoxesShown()
{
    qApp->removeEventFilter(this);
}

bool BoxesShown::eventFilter(QObject* watched, QEvent* event)
{
    // A box shown twice is listed twice. Returning false below lets the event go on to the box.
    if (auto* box = qobject_cast<QMessageBox*>(watched); box && event->type() == QEvent::Show)
        texts << box->text();
    return false;
}

quint32 seedOfRun()
{
    // The flag decides, not the number: "0" is a valid seed, while an unset or unreadable value
    // gives 39.
    bool ok = false;
    const quint32 seed = qEnvironmentVariable("KX_TYPING_SEED").toUInt(&ok);
    return ok ? seed : 39;
}

std::unique_ptr<QProcess> startLockHolder(const LockHolding& holding)
{
    // The caller owns the process; destroying the QProcess kills a holder that is still running.
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kLockFile), holding.file);
    env.insert(QString::fromLatin1(kLockTurns), turnsText(holding.turns));
    env.insert(QString::fromLatin1(kLockAgain), holding.again ? QStringLiteral("1") : QStringLiteral("0"));
    env.insert(QString::fromLatin1(kLockSeed), QString::number(holding.seed));
    env.insert(QString::fromLatin1(kLockBusy), QString::number(holding.busyTimeoutMs));
    env.insert(QString::fromLatin1(kLockTakeAway), holding.takeAway);
    startChild(*p, QStringLiteral("OtherStationHoldsLocks"), env);
    if (!holding.waitForLock)
        return p;
    // A holder that doesn't report its lock in time fails the test but is returned all the same,
    // as EXPECT doesn't stop the function.
    QByteArray out;
    EXPECT_TRUE(hear(*p, out, "LOCKED", kComingUpCapMs)) << out.toStdString();
    return p;
}

void letGo(QProcess& holder)
{
    holder.write("\n");
    // Waiting pushes the line out without an event loop. It shows only that the line was written,
    // not that the lock is gone; "FREE" tells that for the last turn.
    EXPECT_TRUE(holder.waitForBytesWritten(60000));
}

}  // namespace kx::test
