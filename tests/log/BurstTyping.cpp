// Keys typed at speed, as the window system hands them over, and another
// station holding the database meanwhile.
#include "BurstTyping.h"

#include "schema/Database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>

namespace kx::test {

namespace {

const char* const kLockFile = "KX_LOCK_FILE";
const char* const kLockSeed = "KX_LOCK_SEED";

// The other station: started by holdLocksNowAndThen() in a process of its own.
TEST(StationHoldingLocks, LockerChild)
{
    const QString file = qEnvironmentVariable(kLockFile);
    if (file.isEmpty())
        GTEST_SKIP() << "runs only as the other station of the typing tests";
    const Database db = Database::openFile(file);
    QRandomGenerator random(quint32(qEnvironmentVariableIntValue(kLockSeed)));
    QElapsedTimer alive;
    alive.start();
    std::printf("LOCKING\n");
    std::fflush(stdout);
    // Never left behind by a test that died.
    while (alive.elapsed() < 300000) {
        switch (random.bounded(3)) {
        case 0:
            db.exec(QStringLiteral("BEGIN"));
            db.scalar(QStringLiteral("SELECT count(*) FROM [QSO]"));
            break;
        case 1:
            db.exec(QStringLiteral("BEGIN IMMEDIATE"));
            break;
        default:
            db.exec(QStringLiteral("BEGIN EXCLUSIVE"));
            break;
        }
        QThread::msleep(80);
        db.exec(QStringLiteral("ROLLBACK"));
        QThread::msleep(70);
    }
}

// One key event on its way: handed to the focus widget of the moment it is handled.
class KeyOnItsWay : public QEvent {
public:
    static QEvent::Type kind()
    {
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
    };
    QList<Key> keys;
    for (const QChar c : script)
        keys << named.value(c, Key{c.toUpper().unicode(), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c)});
    return keys;
}

void BurstTypist::type(const QString& script, int msPerKey)
{
    QList<Key> keys = keysOf(script);
    QElapsedTimer clock;
    clock.start();
    qint64 due = 0;
    handled_ = 0;
    const int total = int(keys.size()) * 2;
    QTimer tick;
    tick.setInterval(1);
    connect(&tick, &QTimer::timeout, this, [&] {
        // A burst goes out once its last key is due.
        const int burst = int(random_.bounded(1, 12));
        if (clock.elapsed() < due)
            return;
        for (int i = 0; i < burst && !keys.isEmpty(); ++i) {
            const Key k = keys.takeFirst();
            QCoreApplication::postEvent(this, new KeyOnItsWay(QEvent::KeyPress, k));
            QCoreApplication::postEvent(this, new KeyOnItsWay(QEvent::KeyRelease, k));
        }
        due += qint64(burst) * msPerKey;
    });
    tick.start();
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, this, [&] {
        unanswered = true;
        keys.clear();
        while (QWidget* box = QApplication::activeModalWidget())
            box->close();
        loop_.quit();
    });
    watchdog.start(60000 + int(keys.size()) * msPerKey * 4);
    QTimer idle;
    idle.setInterval(100);
    connect(&idle, &QTimer::timeout, this, [&] {
        // The window system gives the focus back a moment after a box.
        if (keys.isEmpty() && handled_ == total && !QApplication::activeModalWidget() && QApplication::focusWidget())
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
    ++handled_;
    QWidget* to = QApplication::activeModalWidget();
    if (to && to->focusWidget())
        to = to->focusWidget();
    if (!to)
        to = QApplication::focusWidget();
    if (!to)
        to = QApplication::activeWindow();
    if (!to)
        return true;
    if (auto* box = qobject_cast<QMessageBox*>(to->window()); box && box != lastBox_) {
        lastBox_ = box;
        boxes << box->text();
    }
    QKeyEvent key(on->press, on->key.code, on->key.modifiers, on->key.text);
    QApplication::sendEvent(to, &key);
    return true;
}

quint32 seedOfRun()
{
    bool ok = false;
    const quint32 seed = qEnvironmentVariable("KX_TYPING_SEED").toUInt(&ok);
    return ok ? seed : 39;
}

std::unique_ptr<QProcess> holdLocksNowAndThen(const QString& file, quint32 seed)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kLockFile), file);
    env.insert(QString::fromLatin1(kLockSeed), QString::number(seed));
    p->setProcessEnvironment(env);
    p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=StationHoldingLocks.LockerChild")});
    QByteArray out;
    while (!out.contains("LOCKING") && p->waitForReadyRead(20000))
        out += p->readAllStandardOutput();
    EXPECT_TRUE(out.contains("LOCKING")) << out.toStdString();
    return p;
}

}  // namespace kx::test
