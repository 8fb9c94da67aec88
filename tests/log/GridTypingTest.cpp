// An operator typing QSO after QSO into the grid's cells without looking up,
// the keys handed over as the window system hands them over: in bursts, each
// to whichever widget has the focus when it is handled, while another
// station holds the database now and then. Then the database is read QSO by
// QSO.
#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "LogWindowFixture.h"
#include "schema/Database.h"
#include "shell/Messages.h"
#include "shell/Translation.h"
#include "support/ContestBuilder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlRecord>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace kx;
using kx::test::List;
using kx::test::Qso;

namespace {

const char* const kLockFile = "KX_LOCK_FILE";

// Another station reading and writing the same file: for about 80 ms of every
// 150 it holds a read lock, a write lock or the whole file, until stopped.
TEST(StationHoldingLocks, LockerChild)
{
    const QString file = qEnvironmentVariable(kLockFile);
    if (file.isEmpty())
        GTEST_SKIP() << "runs only inside the grid typing tests";
    const Database db = Database::openFile(file);
    QRandomGenerator random(quint32(qEnvironmentVariableIntValue("KX_LOCK_SEED")));
    QElapsedTimer alive;
    alive.start();
    std::printf("LOCKING\n");
    std::fflush(stdout);
    // Never left behind by a test that died.
    while (alive.elapsed() < 120000) {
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

// A script as the operator types it: characters, ⏎ (or a line break) for
// Enter, ⇥ for Tab, ⎋ for Esc, ↓ ↑ for the arrows.
struct Key {
    int code;
    Qt::KeyboardModifiers modifiers;
    QString text;
};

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

// One key event on its way: handed to the focus widget of the moment it is handled.
class KeyOnItsWay : public QEvent {
public:
    static QEvent::Type type()
    {
        static const int t = QEvent::registerEventType();
        return QEvent::Type(t);
    }
    KeyOnItsWay(QEvent::Type press, const Key& key) : QEvent(type()), press(press), key(key) {}
    QEvent::Type press;
    Key key;
};

// Types a script at `msPerKey`: the keys due are posted at once, in bursts
// of a random length as a busy program gets them, and each reaches the
// widget that has the focus when it is handled, a box's button while a box
// is up (also inside the box's own loop). Returns once every key is handled
// and the window is idle.
class Typist : public QObject {
public:
    explicit Typist(quint32 seed) : random_(seed) {}

    void type(const QString& script, int msPerKey)
    {
        QList<Key> keys = keysOf(script);
        QElapsedTimer clock;
        clock.start();
        qint64 due = 0;
        handled_ = 0;
        int posted = 0;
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
                posted += 2;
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
        watchdog.start(60000);
        QTimer idle;
        idle.setInterval(100);
        connect(&idle, &QTimer::timeout, this, [&] {
            if (keys.isEmpty() && handled_ == total && !QApplication::activeModalWidget())
                loop_.quit();
        });
        idle.start();
        loop_.exec();
    }

    bool unanswered = false;
    QStringList boxes;  // the boxes that came up, in order

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != KeyOnItsWay::type())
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

private:
    QRandomGenerator random_;
    QEventLoop loop_;
    int handled_ = 0;
    QMessageBox* lastBox_ = nullptr;
};

quint32 seedOfRun()
{
    bool ok = false;
    const quint32 seed = qEnvironmentVariable("KX_TYPING_SEED").toUInt(&ok);
    return ok ? seed : 39;
}

class GridTypingTest : public test::LogWindowFixture {
protected:
    // The real boxes, with the buttons an operator in Spain sees.
    GridTypingTest()
    {
        setMessageSink(nullptr);
        loadQtTranslations(0);
        list = contest.list(List().band(144).title("EA4TST 144"));
        firstQso = contest.qso(list, Qso().call("EA3AAA").received("001").locator("JN11AA").at("2026-07-04", "15:00:00"));
    }
    ~GridTypingTest() override
    {
        if (locker_) {
            locker_->kill();
            locker_->waitForFinished();
        }
    }

    QsoGridModel* m() const { return w->qsos(); }
    QTableView* grid() const { return w->grid(); }
    QModelIndex cell(int row, const char* field) const { return m()->index(row, m()->columnOf(field)); }
    // The editor open on a cell, if any.
    QLineEdit* editor() const
    {
        for (auto* e : grid()->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    }

    // Another process starts holding the list's file now and then.
    void anotherStationLocks(quint32 seed)
    {
        locker_ = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kLockFile), folder.file(QStringLiteral("Contest.mdb")));
        env.insert(QStringLiteral("KX_LOCK_SEED"), QString::number(seed));
        locker_->setProcessEnvironment(env);
        locker_->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=StationHoldingLocks.LockerChild")});
        QByteArray out;
        while (!out.contains("LOCKING") && locker_->waitForReadyRead(20000))
            out += locker_->readAllStandardOutput();
        ASSERT_TRUE(out.contains("LOCKING")) << out.toStdString();
    }

    // The list's QSOs in the order they were stored: date, time, callsign,
    // received report and exchange, locator.
    QStringList stored() const
    {
        QStringList out;
        for (const QSqlRecord& r : contest.db().select(
                 "SELECT [DATA], [HORA], [INDICATIU], [RST REBUT], [CONTROL REBUT], [QTH LOCATOR] FROM [QSO] "
                 "WHERE [ID LLISTA] = ? ORDER BY [ID]",
                 {list}))
            out << QStringList{r.value(0).toString(), r.value(1).toString().left(5), r.value(2).toString(),
                               r.value(3).toString(), r.value(4).toString(), r.value(5).toString()}
                       .join(u' ');
        return out;
    }

    // Opens the log on the new-QSO line's time cell, as the operator starts.
    void openOnNewRow()
    {
        open(true);
        grid()->setFocus();
        grid()->setCurrentIndex(cell(m()->count(), "HORA"));
        ASSERT_EQ(QApplication::focusWidget(), grid());
    }

    qint64 firstQso = 0;
    std::unique_ptr<QProcess> locker_;
};

}  // namespace

// A hundred QSOs typed cell by cell at 5 ms a key, time ⏎ callsign ⏎ ⇥⇥⇥
// serial ⏎ locator ⏎ ⇥⇥ and ⏎ in the points column to the next QSO's time:
// every QSO is stored whole and exactly as typed, in order, and nothing else.
TEST_F(GridTypingTest, EveryKeyLandsInTheCellItWasTypedFor)
{
    const quint32 seed = seedOfRun();
    SCOPED_TRACE(testing::Message() << "KX_TYPING_SEED=" << seed);
    openOnNewRow();
    anotherStationLocks(seed);
    QRandomGenerator random(seed);
    QString script;
    QStringList expected = stored();
    for (int i = 0; i < 100; ++i) {
        const QTime at = QTime(15, 1).addSecs(i * 60);
        const QString call = QStringLiteral("EA%1%2").arg(1 + i % 9).arg(QChar(u'A' + i / 9 % 26)) + "XZ";
        const QString serial = QStringLiteral("%1").arg(i + 2, 3, 10, QChar(u'0'));
        const QString locator = QStringLiteral("JN%1%2%3").arg(i % 10).arg(random.bounded(10)).arg("AB");
        script += at.toString("hhmm") + "⏎" + call.toLower() + "⏎⇥⇥⇥" + serial + "⏎" + locator.toLower() + "⏎⇥⇥⏎";
        expected << QStringList{"2026-07-04", at.toString("hh:mm"), call, "59", serial, locator}.join(u' ');
    }
    Typist typist(seed);
    typist.type(script, 5);
    ASSERT_FALSE(typist.unanswered) << "a box was left up";
    EXPECT_EQ(typist.boxes.join(" | ").toStdString(), "");
    const QStringList got = stored();
    ASSERT_EQ(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i)
        EXPECT_EQ(got.at(i).toStdString(), expected.at(i).toStdString()) << "QSO " << i;
    // The operator stands on the next QSO's time, nothing pending.
    EXPECT_EQ(grid()->currentIndex(), cell(m()->count(), "HORA"));
    EXPECT_EQ(m()->editingRow(), -1);
}

// What the operator typed while a box of the grid was up stands in the cell
// the focus returns to, not taken: no Enter or Tab typed at the box commits
// it, and the QSOs stay as they were.
TEST_F(GridTypingTest, KeysTypedAtABoxStandInTheCellUntaken)
{
    struct Case {
        const char* what;
        const char* script;   // from the new-QSO line's time cell
        const char* box;      // how the box's text begins
        const char* field;    // the cell the typing stands in afterwards
        const char* standing; // what it holds
        QStringList expected; // the QSOs afterwards
    };
    const QString first = "2026-07-04 15:00 EA3AAA 59 001 JN11AA";
    const std::vector<Case> cases = {
        {"a wrong time, the next time typed at the box", "2599⏎1510⇥⏎", "Fecha / Hora", "HORA", "1510", {first}},
        {"out of hours, the callsign typed at the box", "0930⏎ea5⇥ab⏎", "QSO fuera de horario", "INDICATIU",
         "ea5ab", {first, "2026-07-04 09:30  59  "}},
        {"a duplicate, the report typed at the box", "1510⏎ea3aaa⏎57⇥⏎", "QSO REPETIDO", "RST ENVIAT", "57",
         {first, "2026-07-04 15:10 EA3AAA 59  "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        contest.db().exec("DELETE FROM [QSO] WHERE [ID] > ?", {firstQso});
        openOnNewRow();
        Typist typist(seedOfRun());
        typist.type(QString::fromUtf8(c.script), 5);
        ASSERT_FALSE(typist.unanswered) << "a box was left up";
        ASSERT_EQ(typist.boxes.size(), 1) << typist.boxes.join(" | ").toStdString();
        EXPECT_TRUE(typist.boxes.first().startsWith(QString::fromUtf8(c.box))) << typist.boxes.first().toStdString();
        ASSERT_TRUE(editor()) << "no cell holds what was typed";
        EXPECT_EQ(m()->column(grid()->currentIndex().column()).dataField.toUpper(), c.field);
        EXPECT_EQ(editor()->text(), QString::fromUtf8(c.standing));
        EXPECT_EQ(QApplication::focusWidget(), editor());
        EXPECT_EQ(stored().join(" | ").toStdString(), c.expected.join(" | ").toStdString());
        w->close();
        w.reset();
    }
}
