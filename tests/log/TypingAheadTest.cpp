// An operator typing QSO after QSO into the quick-entry line without looking
// up: real message boxes come up between the lines and take the keys typed
// meanwhile. The keys go, at full speed, wherever the keyboard focus is, as
// the window system sends them; then the database is read QSO by QSO.
#include "log/KeyPath.h"
#include "log/LogEntry.h"
#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "log/WaitingWrites.h"
#include "schema/Database.h"
#include "BurstTyping.h"
#include "LogWindowFixture.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/Translation.h"
#include "support/ContestBuilder.h"
#include "support/FailingDisk.h"
#include "support/HeldFile.h"
#include "support/Rows.h"
#include "support/Waiting.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kx;
using kx::test::List;
using kx::test::Qso;

namespace {

using test::Key;
using test::keysOf;

// Sends each key to the widget with the keyboard focus (a box's button while
// a box is up) as soon as the event loop runs again, also inside the loop of
// a box the previous key brought up: nobody waits for anything.
class Typist : public QObject {
public:
    void type(const QString& script)
    {
        keys_ = keysOf(script);
        QTimer::singleShot(0, this, [this] { next(); });
        // A box the script left unanswered would hold the test for ever: it
        // is closed once no key has gone out for a while. Only a hang ends
        // so, never a slow run: each key typed starts the wait again.
        QTimer watchdog;
        watchdog.setInterval(60000);
        connect(&watchdog, &QTimer::timeout, this, [this] {
            unanswered = true;
            keys_.clear();
            if (QWidget* box = QApplication::activeModalWidget())
                box->close();
            loop_.quit();
        });
        watchdog.start();
        watchdog_ = &watchdog;
        loop_.exec();
        watchdog_ = nullptr;
    }
    bool unanswered = false;
    // The boxes that came up, in order.
    QStringList boxes;
    // Called as each box takes its first key, while it is up.
    std::function<void()> atBox;
    // Called right after the key that closed a box, before anything else runs.
    std::function<void()> boxClosed;

private:
    void next()
    {
        if (keys_.isEmpty()) {
            loop_.quit();
            return;
        }
        const Key k = keys_.first();
        if (k.code == 0) {
            keys_.removeFirst();
            QTimer::singleShot(150, this, [this] { next(); });
            return;
        }
        // While a box is up the keys go to it (Qt drops those aimed at the
        // windows it blocks, before or after the box gets the focus).
        QWidget* to = QApplication::activeModalWidget();
        if (to && to->focusWidget())
            to = to->focusWidget();
        if (!to)
            to = QApplication::focusWidget();
        // Between two windows, the key waits for the one that takes the focus.
        QTimer::singleShot(0, this, [this] { next(); });
        if (!to)
            return;
        keys_.removeFirst();
        if (watchdog_)
            watchdog_->start();
        if (auto* box = qobject_cast<QMessageBox*>(to->window()); box && (boxes.isEmpty() || lastBox_ != box)) {
            lastBox_ = box;
            boxes << box->text();
            if (atBox)
                atBox();
        }
        const QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(to->window());
        QKeyEvent down(QEvent::KeyPress, k.code, k.modifiers, k.text);
        QApplication::sendEvent(to, &down);
        QKeyEvent up(QEvent::KeyRelease, k.code, k.modifiers, k.text);
        QApplication::sendEvent(to, &up);
        if (box && !box->isVisible() && boxClosed)
            boxClosed();
    }

    QList<Key> keys_;
    QEventLoop loop_;
    QTimer* watchdog_ = nullptr;
    QMessageBox* lastBox_ = nullptr;
};

class TypingAheadTest : public test::LogWindowFixture {
protected:
    // The real boxes, with the buttons an operator in Spain sees ("&Sí", "&No", "&Aceptar").
    TypingAheadTest()
    {
        setMessageSink(nullptr);
        loadQtTranslations(0);
    }

    QLineEdit* cellEditor() const
    {
        for (auto* e : grid()->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
    bool newQsoShown() const { return !w->label(25)->isHidden(); }

    // Every QSO of a list in the order they were stored: callsign, received
    // report and exchange, locator and time.
    QStringList qsos(int of = 0) const
    {
        return test::qsoLines(contest.db(), of ? of : list,
                              "[INDICATIU], [RST REBUT], [CONTROL REBUT], [QTH LOCATOR], substr([HORA], 1, 5)");
    }

    // The QSOs of the list by number: sent serial and callsign, and with
    // `more` the received serial and locator.
    QStringList byNumber(bool more = false) const
    {
        return test::qsoLines(contest.db(), list,
                              more ? "[CONTROL ENVIAT], [INDICATIU], [CONTROL REBUT], [QTH LOCATOR]"
                                   : "[CONTROL ENVIAT], [INDICATIU]",
                              "[NUM QSO]");
    }

    // The callsigns of the annulled QSOs of the list.
    QStringList annulled() const
    {
        QStringList out;
        for (const QSqlRecord& r : contest.db().select(
                 "SELECT [INDICATIU] FROM [QSO] WHERE [ID LLISTA] = ? AND [NUL] <> 0 ORDER BY [ID]", {list}))
            out << r.value(0).toString();
        return out;
    }
    // The operator looks up: every key typed has had its turn, and what was
    // typed at a box has come back.
    void settle() const
    {
        KeyPath* keys = LogEntry::of(*w)->keys();
        EXPECT_TRUE(test::waitFor([&] {
            return keys->caughtUp() && keys->boxesTypedAt() == 0 && keys->keysWaitingForLines() == 0
                   && !QApplication::activeModalWidget();
        }));
        test::settle();
    }

    // The rows the grid highlights.
    QList<int> highlighted() const
    {
        QList<int> rows;
        for (const QModelIndex& i : grid()->selectionModel()->selectedIndexes())
            if (!rows.contains(i.row()))
                rows << i.row();
        return rows;
    }

    // The QSOs of the list being logged by key: callsign, report, exchange, locator.
    QMap<qint64, QString> byKey() const
    {
        return test::qsoLinesByKey(contest.db(), w->session()->idLlista(),
                                   "[INDICATIU], [RST REBUT], [CONTROL REBUT], [QTH LOCATOR]");
    }

    void expectHeading(const char* ending, const char* band) const
    {
        EXPECT_TRUE(w->label(1)->text().endsWith(QString::fromUtf8(ending))) << w->label(1)->text().toStdString();
        EXPECT_EQ(w->label(64)->text(), QString::fromUtf8(band));
    }

    void twoQsos()
    {
        list = contest.list(List().band(144).title("EA4TST 144"));
        contest.qso(list, Qso().call("EA3AAA").received("001").locator("JN11AA").at("2026-07-04", "15:00:00"));
        contest.qso(list, Qso().call("EA3BBB").received("002").locator("JN12AA").at("2026-07-04", "15:10:00"));
    }
    // A 432 MHz list beside the 144 MHz one, both in the chooser: its id.
    int twoBands()
    {
        const int uhf = contest.list(List().band(432).title("EA4TST 432"));
        main.logChooser()->clear();
        main.logChooser()->addItem("EA4TST 144", list);
        main.logChooser()->addItem("EA4TST 432", uhf);
        return uhf;
    }
    // A fresh contest of two QSOs, its log open in quick entry: its key path.
    KeyPath* twoQsosInQuickEntry()
    {
        contest = test::ContestBuilder();
        twoQsos();
        open(true);
        quickEntryOn();
        return LogEntry::of(*w)->keys();
    }
    // The same, its file opened again on the disk a FailingDisk made just
    // before can fail.
    KeyPath* twoQsosInQuickEntryOnThisDisk()
    {
        contest = test::ContestBuilder();
        twoQsos();
        Database::closeAll();
        open(true);
        quickEntryOn();
        return LogEntry::of(*w)->keys();
    }
    // Two QSOs on a list of a contest running over two days, in quick entry,
    // the whole file then held by another station.
    void twoDaysHeld(std::unique_ptr<test::HeldFile>& other)
    {
        QFile::remove(folder.file(QStringLiteral("Pendents.txt")));
        contest = test::ContestBuilder();
        contest.part(test::Part().from(QStringLiteral("2026-07-04"), QStringLiteral("14:00:00"))
                         .to(QStringLiteral("2026-07-06"), QStringLiteral("14:00:00")));
        twoQsos();
        open(true);
        quickEntryOn();
        holdWholeFile(other);
    }
    // Killed while held: nothing of the window's own closing reaches the
    // file, and what it tells of that goes unread. The other station lets
    // go, and `meanwhile` runs, before the log opens again.
    void killWhileHeld(std::unique_ptr<test::HeldFile>& other, const std::function<void()>& meanwhile = {})
    {
        ASSERT_TRUE(other->held());
        const Database db = w->session()->db();
        const int patience = db.patience();
        db.setPatience(Database::kOneLookMs);
        QTimer unread;
        QObject::connect(&unread, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->accept();
        });
        unread.start(20);
        crashAndReopen(keptOnDisk(), [&] {
            unread.stop();
            other.reset();
            db.setPatience(patience);
            if (meanwhile)
                meanwhile();
        });
    }
    // While `reader` runs, every box that comes up is read into `told` and answered.
    static void answerEveryBox(QTimer& reader, QStringList& told)
    {
        QObject::connect(&reader, &QTimer::timeout, [&told] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                told << box->text();
                box->accept();
            }
        });
        reader.start(20);
    }
    // Where the correction `text` kept on disk stands among the lines (its
    // tenth field; "none" without one); empty where it is not there.
    QString placeOnDisk(const QString& text) const
    {
        for (const QString& line : QString::fromUtf8(keptOnDisk()).split(QStringLiteral("\r\n")))
            if (const QStringList parts = line.split(u'\t'); line.startsWith(u'\t') && parts.value(3) == text)
                return parts.value(9, QStringLiteral("none"));
        return {};
    }
    // Another station holds the whole file of the log open: how long the
    // log would wait for it.
    int holdWholeFile(std::unique_ptr<test::HeldFile>& other)
    {
        other = std::make_unique<test::HeldFile>(folder.file(QStringLiteral("Contest.mdb")), true);
        EXPECT_TRUE(other->held());
        const int patience = w->session()->db().patience();
        EXPECT_GE(patience, 2000);
        return patience;
    }
    void closeLog()
    {
        w->close();
        w.reset();
        typist.boxes.clear();
    }
    void typeAll(const QString& script)
    {
        typist.type(script);
        ASSERT_FALSE(typist.unanswered) << "a box was left up";
    }
    void click(int row)
    {
        const QPoint at = grid()->visualRect(m()->index(row, m()->columnOf("INDICATIU"))).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, grid()->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid()->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, grid()->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid()->viewport(), &release);
        QApplication::processEvents();
    }

    // The window goes as a crash takes it, with `onDisk` left as the kept
    // lines' file, and `meanwhile` done before the log opens again.
    void crashAndReopen(const QByteArray& onDisk, const std::function<void()>& meanwhile = {});
    // The kept lines' file as it stands; empty where there is none.
    QByteArray keptOnDisk() const;
    // Waits for each line that came back to stand in the entry line, then
    // sends it.
    void sendEachLineBack(const std::vector<const char*>& lines);
    void switchAroundAKeptDelete(const QString& beforeSending, const QString& atQuestion);

    Typist typist;
};

// A box only answers Enter, Esc, Alt+letter and the mouse. What the operator
// typed at it never reaches a QSO unseen: once the keys typed after it have
// been handled it stands in the line, unrun, and the operator sends it (or
// not) himself; no later line is merged into it and no key is lost.
TEST_F(TypingAheadTest, KeysTypedAtABoxNeverReachTheLog)
{
    struct Case {
        const char* what;
        const char* script;
        const char* box;       // how the box's text begins
        const char* standing;  // what stands in the line afterwards
        const char* then;      // typed once it stands there
        QStringList expected;
    };
    const QStringList before = {"EA3AAA 59 001 JN11AA 15:00", "EA3BBB 59 002 JN12AA 15:10"};
    const QStringList dupe = before + QStringList{"EA3AAA 59 095 JN11CJ 15:45"};
    const std::vector<Case> cases = {
        {"a duplicate, the Space of the next line no answer",
         "↓↓↓ea3aaa 59095 jn11cj 15.45\n↓ea5zzz 59012 im98aa 15.50\n↓ea5yyy 59013 in80aa 15.55\n", "QSO REPETIDO",
         "ea5zzz 59012 im98aa 15.50", "", dupe + QStringList{"EA5YYY 59 013 IN80AA 15:55"}},
        {"a duplicate, answered by the Enter of the next line, which is sent once seen",
         "↓↓↓ea3aaa 59095 jn11cj 15.45\n↓ea5zzz\n↓ea5yyy 59013 in80aa 15.55\n", "QSO REPETIDO", "ea5zzz", "\n",
         dupe + QStringList{"EA5YYY 59 013 IN80AA 15:55", "EA5ZZZ 59   15:45"}},
        {"a duplicate, the line typed at it back, then the next line after Down",
         "↓↓↓ea3aaa 59095 jn11cj 15.45\n↓ea5zzz 59012 im98aa 15.50\n", "QSO REPETIDO", "ea5zzz 59012 im98aa 15.50",
         "↓ea5yyy 59013 in80aa 15.55\n", dupe + QStringList{"EA5YYY 59 013 IN80AA 15:55"}},
        {"a duplicate, answered by Esc",
         "↓↓↓ea3aaa 59095 jn11cj 15.45\n↓ea5zzz⎋↓ea5yyy 59013 in80aa 15.55\n", "QSO REPETIDO", "ea5zzz", "",
         dupe + QStringList{"EA5YYY 59 013 IN80AA 15:55"}},
        {"a duplicate, answered by Esc with nothing typed ahead", "↓↓↓ea3aaa 59095 jn11cj 15.45\n⎋↓ea5yyy 59013\n",
         "QSO REPETIDO", "", "", dupe + QStringList{"EA5YYY 59 013  15:45"}},
        {"a duplicate, Space alone, then a line",
         "↓↓↓ea3aaa 59095 jn11cj 15.45\n ↓ea5yyy 59013 in80aa 15.55\n↓ea5xxx 59014\n", "QSO REPETIDO",
         " ea5yyy 59013 in80aa 15.55", "\n",
         dupe + QStringList{"EA5XXX 59 014  15:45", "EA5YYY 59 013 IN80AA 15:55"}},
        {"out of hours",
         "↓↓↓ea5ooo 59095 jn11cj 13.45\n↓ea5zzz 59012 im98aa 15.50\n↓ea5yyy 59013 in80aa 15.55\n",
         "QSO fuera de horario", "ea5zzz 59012 im98aa 15.50", "",
         before + QStringList{"EA5OOO 59 095 JN11CJ 13:45", "EA5YYY 59 013 IN80AA 15:55"}},
        {"the delete question, its Yes letter typed bare",
         "↓↓↓↑⌦sSyYaA ea5zzz 59012 im98aa 15.50\n↓ea5yyy 59013 in80aa 15.55\n",
         "¿ Desea borrar el QSO con EA3BBB ?", "sSyYaA ea5zzz 59012 im98aa 15.50", "",
         before + QStringList{"EA5YYY 59 013 IN80AA 15:55"}},
        {"the delete question, its Yes letter typed bare and left a moment", "↓↓↓↑⌦s⏸⎋", "¿ Desea borrar el QSO con EA3BBB ?",
         "s", "", before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        contest = test::ContestBuilder();
        twoQsos();
        open(true);
        quickEntryOn();
        typeAll(QString::fromUtf8(c.script));
        ASSERT_EQ(typist.boxes.size(), 1) << typist.boxes.join(" | ").toStdString();
        EXPECT_TRUE(typist.boxes.first().startsWith(QString::fromUtf8(c.box))) << typist.boxes.first().toStdString();
        settle();
        // The operator goes on in the line, where what he typed at the box stands.
        EXPECT_EQ(QApplication::focusWidget(), text3());
        EXPECT_EQ(text3()->text().toStdString(), c.standing);
        typeAll(QString::fromUtf8(c.then));
        settle();
        EXPECT_EQ(qsos().join(" | ").toStdString(), c.expected.join(" | ").toStdString());
        w->close();
        w.reset();
        typist.boxes.clear();
    }
}

// Lines out of the contest's hours, each raising "QSO fuera de horario", the
// next line typed at its box after Down: both lines typed at boxes come
// back, one at a time and in the order typed, each once the one before it
// has been sent, and each is a QSO of its own; the QSOs that raised the
// boxes stay as typed.
TEST_F(TypingAheadTest, LinesTypedAtSeveralBoxesComeBackOneByOneInOrder)
{
    twoQsos();
    open(true);
    quickEntryOn();
    KeyPath* keys = LogEntry::of(*w)->keys();
    typeAll(QString::fromUtf8("↓↓↓ea5aaa 59101 jn11ab 13.01\n↓ea5bbb 59102 jn11ac 13.02\n"
                              "↓ea5ccc 59103 jn11ad 13.03\n↓ea5ddd 59104 jn11ae 13.04\n"));
    const QStringList before = {"EA3AAA 59 001 JN11AA 15:00", "EA3BBB 59 002 JN12AA 15:10"};
    const QStringList raised = {"EA5AAA 59 101 JN11AB 13:01", "EA5CCC 59 103 JN11AD 13:03"};
    EXPECT_EQ(qsos().join(" | ").toStdString(), (before + raised).join(" | ").toStdString());
    struct Turn {
        const char* standing;
        const char* stored;
    };
    const std::vector<Turn> turns = {{"ea5bbb 59102 jn11ac 13.02", "EA5BBB 59 102 JN11AC 13:02"},
                                     {"ea5ddd 59104 jn11ae 13.04", "EA5DDD 59 104 JN11AE 13:04"}};
    QStringList expected = before + raised;
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.standing);
        ASSERT_TRUE(test::waitFor([&] { return keys->caughtUp() && !text3()->text().isEmpty(); }));
        EXPECT_EQ(text3()->text().toStdString(), t.standing);
        EXPECT_TRUE(newQsoShown());
        // Sent, and its own box answered once read.
        typeAll(QString::fromUtf8("\n⏸\n"));
        expected << t.stored;
        EXPECT_EQ(qsos().join(" | ").toStdString(), expected.join(" | ").toStdString());
    }
    settle();
    EXPECT_EQ(text3()->text().toStdString(), "");
    EXPECT_EQ(qsos().join(" | ").toStdString(), expected.join(" | ").toStdString());
}

// The window system hands a blind operator's keys over late, all at once,
// while the box of his out-of-hours line is up: its answer, then two whole
// lines behind it, received before the key that raised the box is done.
// They are on disk from the moment they come in, and stored as typed once
// that key is done. Kept only once the key path took each Enter, they were
// lost to a kill meanwhile.
TEST_F(TypingAheadTest, LinesReceivedWhileTheKeyBeforeThemRaisedABoxAreOnDiskAsTheyComeIn)
{
    twoQsosInQuickEntry();
    typeAll(QString::fromUtf8("↓↓↓ea5aaa 59101 jn11ab 13.01"));
    QByteArray atKill;
    QTimer burst;
    QObject::connect(&burst, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->focusWidget())
            return;
        burst.stop();
        const auto send = [](QWidget* to, const QString& keys) {
            for (const Key& k : keysOf(keys)) {
                QKeyEvent down(QEvent::KeyPress, k.code, k.modifiers, k.text);
                QApplication::sendEvent(to, &down);
                QKeyEvent up(QEvent::KeyRelease, k.code, k.modifiers, k.text);
                QApplication::sendEvent(to, &up);
            }
        };
        send(box->focusWidget(), QStringLiteral("\n"));
        send(text3(), QString::fromUtf8("↓ea5bbb 59102 jn11ac 15.02\n↓ea5ccc 59103 jn11ad 15.03\n"));
        atKill = keptOnDisk();
    });
    burst.start(5);
    typeAll(QStringLiteral("\n"));
    settle();
    EXPECT_EQ(QString::fromUtf8(atKill).split(QStringLiteral("\r\n")).join(u'|').toStdString(),
              QStringLiteral("%1|ea5bbb 59102 jn11ac 15.02|ea5ccc 59103 jn11ad 15.03|").arg(list).toStdString());
    EXPECT_EQ(qsos().mid(2).join(" | ").toStdString(),
              "EA5AAA 59 101 JN11AB 13:01 | EA5BBB 59 102 JN11AC 15:02 | EA5CCC 59 103 JN11AD 15:03");
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Pendents.txt"))));
}

// A line typed at the box of an out-of-hours line comes back where the
// cursor stood as it was typed, whatever the box: without Down on the QSO
// that line stored, "QSO nuevo" hidden, and sent there it corrects that
// QSO; begun with Down on the new QSO's line, a QSO of its own.
TEST_F(TypingAheadTest, ALineTypedAtABoxComesBackWhereTheCursorStoodAsItWasTyped)
{
    struct Case {
        const char* what;
        const char* atBox;
        const char* standing;
        bool onNewQso;
        QStringList after;  // the QSOs after the list's two
    };
    const std::vector<Case> cases = {
        {"without Down", "jn22bb\n", "jn22bb", false, {"EA5AAA 59 101 JN22BB 13:01"}},
        {"after Down", "↓ea5bbb 59102 jn11ac 15.02\n", "ea5bbb 59102 jn11ac 15.02", true,
         {"EA5AAA 59 101 JN11AB 13:01", "EA5BBB 59 102 JN11AC 15:02"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyPath* keys = twoQsosInQuickEntry();
        typeAll(QString::fromUtf8("↓↓↓ea5aaa 59101 jn11ab 13.01\n") + QString::fromUtf8(c.atBox));
        ASSERT_TRUE(test::waitFor([&] { return keys->caughtUp() && !text3()->text().isEmpty(); }));
        EXPECT_EQ(text3()->text().toStdString(), c.standing);
        EXPECT_EQ(newQsoShown(), c.onNewQso);
        typeAll(QStringLiteral("\n"));
        settle();
        EXPECT_EQ(qsos().mid(2).join(" | ").toStdString(), c.after.join(" | ").toStdString());
        closeLog();
    }
}

// Up and Down typed at a box ahead of a correction, with a QSO stored
// before the correction comes back: they lead where they would have as
// typed, so the correction stands on the QSO meant, not on one they reach
// from where the lines stored since left the cursor. At an out-of-hours
// box the cursor stood on the QSO the box is about; at the box of a full
// disk, on the line put aside and the line typed at that box, each of them
// to come back.
TEST_F(TypingAheadTest, MovesTypedAtABoxLeadWhereTheyWouldHaveAsTyped)
{
    struct Case {
        const char* what;
        bool diskFull;
        const char* atBox;  // typed while the box is up
        const char* after;  // typed once it is answered (the disk freed)
        std::vector<const char*> back;  // the lines that come back before the correction, sent as they do
        const char* onDisk;  // the correction in Pendents.txt, its list as %1
        QStringList stored;  // the QSOs after the list's two
    };
    const std::vector<Case> cases = {
        {"out of hours, Down Down Up Up",
         false,
         "↓↓↓ea5aaa 59101 jn11ab 13.01\n↓↓↑↑15.17\n",
         "↓ea5bbb 59102 jn11ac 15.02\n",
         {},
         "\t%1\t2\t15.17\tcut\t",
         {"EA5AAA 59 101 JN11AB 13:01", "EA5BBB 59 102 JN11AC 15:02"}},
        {"out of hours, Up alone", false, "↓↓↓ea5aaa 59101 jn11ab 13.01\n↑15.17\n",
         "↓ea5bbb 59102 jn11ac 15.02\n", {}, "\t%1\t2\t15.17\tcut\t",
         {"EA5AAA 59 101 JN11AB 13:01", "EA5BBB 59 102 JN11AC 15:02"}},
        {"disk full, Down Down Up Up",
         true,
         "↓xq1aaa 59101 jn11ab 15.21\n⏸\n↓xq2bbb 59102 jn11ac 15.22\n↓↓↑↑19.32\n",
         "↓↓↓xq3ccc 59103 jn11ad 15.23\n",
         {"xq1aaa 59 101 jn11ab 15.21", "xq2bbb 59 102 jn11ac 15.22"},
         "\t%1\t0\t19.32\tcut\t\t1\t",
         {"XQ3CCC 59 103 JN11AD 15:23", "XQ1AAA 59 101 JN11AB 19:32", "XQ2BBB 59 102 JN11AC 15:22"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::FailingDisk disk;
        KeyPath* keys = twoQsosInQuickEntryOnThisDisk();
        if (c.diskFull)
            disk.fail(SQLITE_FULL);
        typeAll(QString::fromUtf8(c.atBox));
        disk.heal();
        typeAll(QString::fromUtf8(c.after));
        // Kept on disk meanwhile as a correction of that QSO (by its
        // number) or of that line (the first kept), never as a line of its own.
        const QString kept = QString::fromUtf8(c.onDisk).arg(list);
        EXPECT_TRUE(test::waitFor([&] { return QString::fromUtf8(keptOnDisk()).contains(kept); }))
            << keptOnDisk().toStdString();
        sendEachLineBack(c.back);
        const QString correction = c.diskFull ? QStringLiteral("19.32") : QStringLiteral("15.17");
        ASSERT_TRUE(test::waitFor([&] { return keys->caughtUp() && text3()->text() == correction; }))
            << text3()->text().toStdString() << " / " << qsos().join(" | ").toStdString();
        EXPECT_FALSE(newQsoShown());
        typeAll(QStringLiteral("\n"));
        settle();
        const QStringList expected =
            QStringList{c.diskFull ? "EA3BBB 59 002 JN12AA 15:10" : "EA3BBB 59 002 JN12AA 15:17"} + c.stored;
        EXPECT_EQ(qsos().mid(1).join(" | ").toStdString(), expected.join(" | ").toStdString());
        closeLog();
    }
}

// A command acts on the QSO current when its key was typed, the keys typed
// after it answer its question, and every key typed after the question is
// answered reaches the line; Alt with a digit no list has does nothing.
TEST_F(TypingAheadTest, KeysTypedRightAfterACommandGoOnInOrder)
{
    struct Case {
        const char* what;
        const char* script;
        int boxes;
        QStringList expected;
        QStringList annulled;
    };
    const std::vector<Case> cases = {
        {"delete, Yes, the next line at once", "↓↓↓↑⌦ⓢ↓ea5yyy 59013 in80aa 15.55\n", 1,
         {"EA3AAA 59 001 JN11AA 15:00", "EA5YYY 59 013 IN80AA 15:55"}, {}},
        {"delete, Yes, a line with no time at once", "↓↓↓↑⌦ⓢ↓ea5yyy 59013\n", 1,
         {"EA3AAA 59 001 JN11AA 15:00", "EA5YYY 59 013  15:00"}, {}},
        {"delete, No, the next line at once", "↓↓↓↑⌦ⓝ↓ea5yyy 59013 in80aa 15.55\n", 1,
         {"EA3AAA 59 001 JN11AA 15:00", "EA3BBB 59 002 JN12AA 15:10", "EA5YYY 59 013 IN80AA 15:55"}, {}},
        {"annul, Yes, Down and the next line at once", "↓↓↓↑⊘ⓢ↓ea5yyy 59013 in80aa 15.55\n", 1,
         {"EA3AAA 59 001 JN11AA 15:00", "EA3BBB 59 002 JN12AA 15:10", "EA5YYY 59 013 IN80AA 15:55"}, {"EA3BBB"}},
        {"Alt with digits no list has", "↓↓↓ea5yyy ③⑨⓪57 in80aa 15.55\n", 0,
         {"EA3AAA 59 001 JN11AA 15:00", "EA3BBB 59 002 JN12AA 15:10", "EA5YYY 57  IN80AA 15:55"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        contest = test::ContestBuilder();
        twoQsos();
        twoBands();
        open(true);
        quickEntryOn();
        typeAll(QString::fromUtf8(c.script));
        settle();
        EXPECT_EQ(typist.boxes.size(), c.boxes) << typist.boxes.join(" | ").toStdString();
        EXPECT_EQ(qsos().join(" | ").toStdString(), c.expected.join(" | ").toStdString());
        EXPECT_EQ(annulled().join(" ").toStdString(), c.annulled.join(" ").toStdString());
        EXPECT_EQ(text3()->text().toStdString(), "");
        EXPECT_EQ(w->session()->idLlista(), list);
        w->close();
        w.reset();
        typist.boxes.clear();
    }
}

// While the window waits (a write held up by another station) the keys
// typed meanwhile wait too, and then go on in the order typed.
TEST_F(TypingAheadTest, KeysTypedWhileTheWindowWaitsGoOnInOrder)
{
    twoQsos();
    open(true);
    quickEntryOn();
    KeyPath* keys = LogEntry::of(*w)->keys();
    typeAll(QString::fromUtf8("↓↓↓ea5"));
    {
        const KeyPath::Hold wait = keys->hold();
        typeAll(QString::fromUtf8("yyy 59013\n↓ea5"));
        EXPECT_EQ(text3()->text().toStdString(), "ea5");
        EXPECT_FALSE(keys->caughtUp());
    }
    typeAll(QString::fromUtf8("xxx\n"));
    settle();
    EXPECT_TRUE(keys->caughtUp());
    EXPECT_EQ(qsos().join(" | ").toStdString(),
              "EA3AAA 59 001 JN11AA 15:00 | EA3BBB 59 002 JN12AA 15:10 | EA5YYY 59 013  15:10 | EA5XXX 59   15:10");
}

// Two lines kept on disk by a run killed before they were stored: the
// first stands given back. Behind it the operator switches lists and types
// on blind, the keys waiting for those lines. The window waits meanwhile
// (the file held): the Enter of his line and the next line wait too, and
// he pauses before it is free. Those keys were typed before his pause: the
// Enter ends his own line, never sends the line given back, and the line
// after it is a QSO of its own.
TEST_F(TypingAheadTest, KeysTypedBehindALineGivenBackBeforeAPauseWhileTheWindowWaitsEndTheirOwnLines)
{
    contest = test::ContestBuilder();
    twoQsos();
    const int uhf = twoBands();
    ASSERT_TRUE(TypedJournal::keep(folder.file(QStringLiteral("Pendents.txt")),
                                   {list,
                                    {{QStringLiteral("ea5aaa 59103 jn11ab 15.03"), 3},
                                     {QStringLiteral("ea5bbb 59104 jn11ac 15.04"), 4}},
                                    {},
                                    {}}));
    open(true);
    KeyPath* keys = LogEntry::of(*w)->keys();
    ASSERT_TRUE(test::waitFor([&] { return keys->caughtUp() && text3()->text() == "ea5aaa 59103 jn11ab 15.03"; }))
        << text3()->text().toStdString();
    typeAll(QString::fromUtf8("②↓xq2bbb 59102 jn11ac 15.22"));
    {
        const KeyPath::Hold wait = keys->hold();
        typeAll(QString::fromUtf8("\n↓xq3ccc 59103 jn11ad 15.23\n"));
        // His pause: well past a look-up.
        QElapsedTimer paused;
        paused.start();
        test::waitFor([&] { return paused.elapsed() >= 3 * TypedJournal::kLookUpMs; });
    }
    sendEachLineBack({"ea5aaa 59103 jn11ab 15.03", "ea5bbb 59104 jn11ac 15.04"});
    settle();
    EXPECT_EQ(qsos().mid(2).join(" | ").toStdString(), "EA5AAA 59 103 JN11AB 15:03 | EA5BBB 59 104 JN11AC 15:04");
    EXPECT_EQ(qsos(uhf).join(" | ").toStdString(), "XQ2BBB 59 102 JN11AC 15:22 | XQ3CCC 59 103 JN11AD 15:23");
    EXPECT_EQ(w->session()->idLlista(), uhf);
}

// The menu entry shows quick entry on exactly while the toolbar button does,
// and switching it off leaves no row highlighted.
TEST_F(TypingAheadTest, QuickEntrysMenuEntryAndHighlightFollowTheSwitch)
{
    twoQsos();
    open(true);
    QAction* item = main.menuItem("M_TACL");
    QAction* button = MainWindow::button(main.logToolBar(), "TACLOG");
    struct Step {
        const char* what;
        QAction* switched;
        bool on;
    };
    const std::vector<Step> steps = {
        {"the button on", button, true}, {"the button off", button, false},
        {"the menu on", item, true},     {"the menu off", item, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.switched->trigger();
        EXPECT_EQ(state().ModeTACLog, step.on);
        EXPECT_EQ(button->isChecked(), step.on);
        EXPECT_EQ(item->isChecked(), step.on);
        if (step.on) {
            typeAll(QString::fromUtf8("↓↓↓↑"));
            click(0);
            EXPECT_EQ(highlighted(), QList<int>{0});
            typeAll(QString::fromUtf8("↓"));
            EXPECT_EQ(highlighted(), QList<int>{1});
        } else {
            QApplication::processEvents();
            EXPECT_LE(grid()->selectionModel()->selectedIndexes().size(), 1) << "a row is still highlighted";
        }
    }
}

// Whatever brought the grid where it is, the highlighted row is the QSO the
// next line changes, and "QSO nuevo" shows exactly when the line makes one.
TEST_F(TypingAheadTest, ALineChangesTheRowShown)
{
    twoQsos();
    contest.qso(list, Qso().call("EA2XYZ").received("003").locator("IN83AA").at("2026-07-04", "15:20:00"));
    const int uhf = contest.list(List().band(432).title("EA4TST 432"));
    contest.qso(uhf, Qso().call("DL1ABC").at("2026-07-04", "15:00:00"));
    main.logChooser()->addItem("EA4TST 144", list);
    main.logChooser()->addItem("EA4TST 432", uhf);
    open(true);
    quickEntryOn();
    struct Step {
        const char* what;
        const char* keys;  // typed before the line
        int click;         // a row clicked before the line, or -1
        const char* line;
        bool box;          // the line brings up a box, answered with Enter
    };
    const std::vector<Step> steps = {
        {"the log just opened", "", -1, "ea7net 59 020", false},
        {"Down", "↓", -1, "ea7nnn 57", false},
        {"Down to the new line", "↓↓", -1, "ea5aaa 59 021 jn11ab", false},
        {"Down, a duplicate", "↓", -1, "ea5aaa 59 022 jn11ab", true},
        {"after the warning", "", -1, "ea5bbb", false},
        {"Up twice", "↑↑", -1, "ea5ccc 55", false},
        {"a click on the first QSO", "", 0, "ea6ccc", false},
        {"a click on the QSO already current", "", 0, "ea6cca", false},
        {"a click on the new-QSO line", "", 5, "ea6ddd 59 023 jn11ab", false},
        {"Alt+2 to the other band", "②", -1, "dl2abc 59 001 jn11ab", false},
        {"the chooser back to the first band", "", -1, "ea6eee 59 024 jn11ab", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        typeAll(QString::fromUtf8(step.keys));
        if (step.click >= 0)
            click(step.click);
        if (QString::fromUtf8(step.what).startsWith("the chooser")) {
            QComboBox* chooser = main.logChooser();
            chooser->setCurrentIndex(0);
            emit chooser->activated(0);
        }
        const int row = w->currentRow();
        const bool fresh = newQsoShown();
        ASSERT_EQ(fresh, row < 0 || m()->isNewRowLine(row)) << "the indicator and the cursor disagree";
        const QList<int> lit = highlighted();
        if (fresh)
            EXPECT_TRUE(lit.isEmpty() || lit == QList<int>{row});
        else
            EXPECT_EQ(lit, QList<int>{row}) << "the row highlighted is not the row the line changes";
        const qint64 target = fresh ? 0 : m()->record(row).value("ID").toLongLong();
        const QMap<qint64, QString> before = byKey();
        typeAll(QString::fromUtf8(step.line) + (step.box ? "\n⏎" : "\n"));
        EXPECT_EQ(typist.boxes.size(), step.box ? 1 : 0);
        typist.boxes.clear();
        const QMap<qint64, QString> after = byKey();
        const QString call = QString::fromUtf8(step.line).section(u' ', 0, 0).toUpper();
        ASSERT_EQ(after.size(), before.size() + (fresh ? 1 : 0));
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (it.key() != target) {
                EXPECT_EQ(after.value(it.key()), it.value()) << "QSO " << it.key() << " was overwritten";
            }
        }
        EXPECT_EQ(after.value(fresh ? after.lastKey() : target).section(u' ', 0, 0), call);
        EXPECT_EQ(QApplication::focusWidget(), text3());
    }
}

// The heading, the band and the title name the list shown after every way of
// switching, whether the list has QSOs or not.
TEST_F(TypingAheadTest, TheHeadingNamesTheListShown)
{
    twoQsos();
    const int uhf = contest.list(List().band(432).title("EA4TST 432"));
    contest.db().exec("UPDATE [Periodes] SET [QTH LOCATOR] = 'JN11DD' WHERE [NUM LLISTA] = ?", {uhf});
    main.logChooser()->addItem("EA4TST 144", list);
    main.logChooser()->addItem("EA4TST 432", uhf);
    struct Way {
        const char* what;
        std::function<void()> toUhf, back;
    };
    const auto chooser = [this](int entry) {
        // The toolbar's chooser, moved with the keyboard as an operator may.
        QComboBox* c = main.logChooser();
        QKeyEvent key(QEvent::KeyPress, entry ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
        QApplication::sendEvent(c, &key);
    };
    const std::vector<Way> ways = {
        {"Alt+2 and Alt+1", [this] { typeAll("②"); }, [this] { typeAll("①"); }},
        {"the chooser", [&] { chooser(1); }, [&] { chooser(0); }},
    };
    for (const bool quick : {false, true}) {
        for (const Way& way : ways) {
            SCOPED_TRACE(way.what);
            SCOPED_TRACE(quick ? "quick entry" : "grid");
            contest.db().exec("DELETE FROM [QSO] WHERE [ID LLISTA] = ?", {uhf});
            open(true);
            if (quick)
                quickEntryOn();
            expectHeading("Log de EA4TST 144 - JN11CK", "144 MHz.");
            way.toUhf();
            ASSERT_EQ(w->session()->idLlista(), uhf);
            expectHeading("Log de EA4TST 432 - JN11DD", "432 MHz.");
            EXPECT_EQ(state().GridPropi, "JN11");
            way.back();
            expectHeading("Log de EA4TST 144 - JN11CK", "144 MHz.");
            w->close();
            w.reset();
        }
    }
}

// A write the database drops (a trigger in the file ignoring it) is told to
// the operator; the grid never shows another QSO in its place, and every
// QSO stays as it was.
TEST_F(TypingAheadTest, AWriteTheDatabaseDropsIsToldAndTakesNoOtherQsosPlace)
{
    struct Case {
        const char* what;
        const char* trigger;
        int click;  // the row clicked before the line, or -1 for the new-QSO line
        const char* line;
    };
    const std::vector<Case> cases = {
        {"a new QSO", "BEFORE INSERT", -1, "↓↓ea5zzz 59012 im98aa 15.50\n"},
        {"a changed QSO", "BEFORE UPDATE", 0, "ea6ccc\n"},
    };
    const QStringList before = {"EA3AAA 59 001 JN11AA 15:00", "EA3BBB 59 002 JN12AA 15:10"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        contest = test::ContestBuilder();
        twoQsos();
        contest.db().exec(QStringLiteral("CREATE TRIGGER [keep.out] %1 ON [QSO] BEGIN SELECT RAISE(IGNORE); END")
                              .arg(QString::fromLatin1(c.trigger)));
        open(true);
        quickEntryOn();
        if (c.click >= 0)
            click(c.click);
        typeAll(QString::fromUtf8(c.line) + "⏎");
        EXPECT_EQ(typist.boxes.join(" | ").toStdString(), "No se ha podido guardar el QSO.");
        EXPECT_EQ(qsos().join(" | ").toStdString(), before.join(" | ").toStdString());
        QStringList shown;
        for (int row = 0; row < m()->rowCount(); ++row)
            if (!m()->isNewRowLine(row))
                shown << m()->record(row).value("INDICATIU").toString();
        EXPECT_EQ(shown, (QStringList{"EA3AAA", "EA3BBB"}));
        w->close();
        w.reset();
        typist.boxes.clear();
        contest.db().exec(QStringLiteral("DROP TRIGGER [keep.out]"));
    }
}

// A Tab that leaves the window for the frame's toolbar waits its turn like
// any other key, so the keys before it still land in the window.
TEST_F(TypingAheadTest, ATabPastTheLastButtonWaitsItsTurn)
{
    twoQsos();
    open();
    main.mdiArea()->addSubWindow(w.get())->show();
    main.show();
    QApplication::setActiveWindow(&main);
    QApplication::processEvents();
    quickEntryOn();
    auto* last = w->findChild<QPushButton*>("Command5");
    last->setFocus();
    KeyPath* keys = LogEntry::of(*w)->keys();
    {
        const KeyPath::Hold wait = keys->hold();
        typeAll(QString::fromUtf8("⇥"));
        EXPECT_EQ(QApplication::focusWidget(), last);
    }
    settle();
    // Once its turn comes it moves on along the log's own chain, never into the frame's toolbar.
    EXPECT_NE(QApplication::focusWidget(), last);
    EXPECT_TRUE(w->isAncestorOf(QApplication::focusWidget()));
}

// The log closed right after a box, while the line typed at it still waits
// for the operator's pause: the log stays open and the line comes back at
// once, to be sent or cleared; closed again, the log closes.
TEST_F(TypingAheadTest, ALineHeldAtABoxComesBackInsteadOfTheLogClosing)
{
    struct Case {
        const char* what;
        bool inFrame;  // shown in the main window's frame, closed by the Log menu's "Salir del log"
    };
    const std::vector<Case> cases = {{"the window closed", false}, {"Salir del log", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        contest = test::ContestBuilder();
        twoQsos();
        if (c.inFrame) {
            state().ConcursActual = contest.contest();
            state().LlistaActual = list;
            main.show();
            main.activateWindow();
            registerLogWindow();
            // The frame owns it; the fixture's helpers look at it through w.
            w.reset(qobject_cast<LogWindow*>(main.showWindow(LogWindow::Name)));
            ASSERT_TRUE(w);
            w->finishOpening();
        } else {
            open(true);
        }
        const auto close = [&] {
            const QPointer<LogWindow> alive(w.get());
            if (c.inFrame)
                main.menuItem(QStringLiteral("M_Sal_Log"))->trigger();
            else
                w->close();
            QApplication::processEvents();
            if (!alive) {
                (void)w.release();
                return true;
            }
            return main.openWindow(LogWindow::Name) == nullptr && !w->isVisible();
        };
        quickEntryOn();
        typist.boxes.clear();
        typeAll(QString::fromUtf8("↓↓↓ea5ooo 59095 jn11cj 13.45\n↓ea5zzz 59012 im98aa 15.50\n"));
        ASSERT_EQ(typist.boxes.size(), 1);
        ASSERT_EQ(LogEntry::of(*w)->keys()->boxesTypedAt(), 1);
        ASSERT_FALSE(close());
        EXPECT_EQ(text3()->text().toStdString(), "ea5zzz 59012 im98aa 15.50");
        typeAll(QStringLiteral("\n"));
        settle();
        EXPECT_EQ(qsos().join(" | ").toStdString(),
                  "EA3AAA 59 001 JN11AA 15:00 | EA3BBB 59 002 JN12AA 15:10 | EA5OOO 59 095 JN11CJ 13:45 | "
                  "EA5ZZZ 59 012 IM98AA 15:50");
        if (c.inFrame) {
            const QPointer<LogWindow> shown(w.release());
            main.menuItem(QStringLiteral("M_Sal_Log"))->trigger();
            EXPECT_TRUE(test::waitFor([&] { return !shown || !shown->isVisible(); }));
        } else {
            EXPECT_TRUE(close());
            w.reset();
        }
    }
}

// The log switched to another list right after a box, while the line typed
// at it still waits for the operator's pause: the line was typed for the
// list shown, so the log stays on it. Chosen in the chooser, the line comes
// back at once and the next switch goes through; by Alt+2 typed on, the
// switch waits for the line and goes through once it is stored (in the
// grid, once the cell that came back is let go). Nothing typed for 144 MHz
// lands in 432 MHz.
TEST_F(TypingAheadTest, ALineHeldAtABoxKeepsTheLogOnItsList)
{
    struct Case {
        const char* what;
        bool quick;
        const char* script;    // raises a box and types a line at it
        const char* standing;  // what comes back
        const char* send;      // what the operator does with it once seen
        QStringList stored;    // the list's QSOs afterwards
    };
    const QStringList before = {"EA3AAA 59 001 JN11AA 15:00", "EA3BBB 59 002 JN12AA 15:10"};
    const std::vector<Case> cases = {
        {"quick entry, out of hours", true, "↓↓↓ea5ooo 59095 jn11cj 13.45\n↓ea5zzz 59012 im98aa 15.50\n",
         "ea5zzz 59012 im98aa 15.50", "\n",
         before + QStringList{"EA5OOO 59 095 JN11CJ 13:45", "EA5ZZZ 59 012 IM98AA 15:50"}},
        {"the grid, a wrong time", false, "2599⏎1510⏎", "1510", "⎋", before},
    };
    for (const Case& c : cases) {
        for (const bool byChooser : {false, true}) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(byChooser ? "the chooser" : "Alt+2");
            contest = test::ContestBuilder();
            twoQsos();
            const int uhf = twoBands();
            open(true);
            if (c.quick) {
                quickEntryOn();
            } else {
                grid()->setFocus();
                grid()->setCurrentIndex(m()->index(m()->count(), m()->columnOf("HORA")));
            }
            typist.boxes.clear();
            const auto toUhf = [&] {
                if (byChooser) {
                    QComboBox* chooser = main.logChooser();
                    chooser->setCurrentIndex(1);
                    emit chooser->activated(1);
                } else {
                    typeAll(QString::fromUtf8("②"));
                }
            };
            typeAll(QString::fromUtf8(c.script));
            ASSERT_EQ(typist.boxes.size(), 1);
            ASSERT_EQ(LogEntry::of(*w)->keys()->boxesTypedAt(), 1);
            toUhf();
            const bool switchWaits = !byChooser;
            if (switchWaits) {
                KeyPath* keys = LogEntry::of(*w)->keys();
                EXPECT_TRUE(test::waitFor([&] {
                    return keys->caughtUp() && keys->boxesTypedAt() == 0 && !QApplication::activeModalWidget();
                }));
                EXPECT_GT(keys->keysWaitingForLines(), 0);
            } else {
                settle();
            }
            EXPECT_EQ(w->session()->idLlista(), list);
            EXPECT_EQ(main.logChooser()->currentData().toInt(), list);
            const QLineEdit* typing = c.quick ? text3() : cellEditor();
            ASSERT_TRUE(typing) << "nothing came back";
            EXPECT_EQ(typing->text().toStdString(), c.standing);
            typeAll(QString::fromUtf8(c.send));
            settle();
            EXPECT_EQ(qsos().join(" | ").toStdString(), c.stored.join(" | ").toStdString());
            EXPECT_EQ(qsos(uhf).join(" | ").toStdString(), "");
            EXPECT_EQ(w->session()->idLlista(), switchWaits ? uhf : list);
            toUhf();
            settle();
            EXPECT_EQ(w->session()->idLlista(), uhf);
            w->close();
            w.reset();
        }
    }
}

// What the operator does once a line typed at a duplicate's box has come
// back, untouched: a line typed on it blind is a line of its own and the one
// that came back comes back again; one edited stays, Down at the new-QSO
// line leaving it where it is, and is sent as edited.
TEST_F(TypingAheadTest, ALineThatCameBackTakesOnlyTheKeysThatEditIt)
{
    struct Case {
        const char* what;
        const char* typed;
        const char* standing;  // right after, before the operator's next pause
        QStringList stored;    // once what stands at the end is sent
    };
    const QStringList dupe = {"EA3AAA 59 001 JN11AA 15:00", "EA3BBB 59 002 JN12AA 15:10",
                              "EA3AAA 59 095 JN11CJ 15:45"};
    const std::vector<Case> cases = {
        {"a line typed on it blind", "ea5yyy 59013 in80aa 15.55\n", "",
         {"EA5YYY 59 013 IN80AA 15:55", "EA5ZZZ 59 012 IM98AA 15:50"}},
        {"its last figure typed again, then Down", "⌫1↓", "ea5zzz 59012 im98aa 15.51",
         {"EA5ZZZ 59 012 IM98AA 15:51"}},
        {"a blank and a figure inserted before the time, then Down", "←←←←←1 ↓",
         "ea5zzz 59012 im98aa 1 15.50", {"EA5ZZZ 59 012 IM98AA 15:50"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyPath* keys = twoQsosInQuickEntry();
        typeAll(QString::fromUtf8("↓↓↓ea3aaa 59095 jn11cj 15.45\n↓ea5zzz 59012 im98aa 15.50\n"));
        settle();
        ASSERT_EQ(text3()->text().toStdString(), "ea5zzz 59012 im98aa 15.50");
        typeAll(QString::fromUtf8(c.typed));
        EXPECT_EQ(text3()->text().toStdString(), c.standing);
        const bool aside = QString::fromUtf8(c.standing).isEmpty();
        EXPECT_EQ(keys->boxesTypedAt(), aside ? 1 : 0);
        // An edited line still makes the new QSO it came back for.
        EXPECT_TRUE(aside || newQsoShown());
        settle();
        typeAll(QStringLiteral("\n"));
        settle();
        EXPECT_EQ(qsos().join(" | ").toStdString(), (dupe + c.stored).join(" | ").toStdString());
        closeLog();
    }
}

// A line typed at a box comes back; a delete or an annul typed blind behind
// it, Down Down Up to the QSO just logged, waits until that line is stored
// and then acts on its QSO, never on the one before.
TEST_F(TypingAheadTest, ACommandTypedBehindALineThatCameBackWaitsForIt)
{
    struct Case {
        const char* what;
        const char* command;
        QStringList stored;
        const char* annulled;
    };
    const QStringList before = {"EA3AAA 59 001 JN11AA 15:00", "EA3BBB 59 002 JN12AA 15:10",
                                "EA5OOO 59 095 JN11CJ 13:45"};
    const std::vector<Case> cases = {
        {"a delete", "↓↓↑⌦ⓢ", before, ""},
        {"an annul", "↓↓↑⊘ⓢ", before + QStringList{"EA5ZZZ 59 012 IM98AA 15:50"}, "EA5ZZZ"},
        {"a delete right after the line", "⌦ⓢ", before, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyPath* keys = twoQsosInQuickEntry();
        typeAll(QString::fromUtf8("↓↓↓ea5ooo 59095 jn11cj 13.45\n↓ea5zzz 59012 im98aa 15.50\n") +
                QString::fromUtf8(c.command));
        ASSERT_TRUE(test::waitFor([&] { return keys->caughtUp() && !text3()->text().isEmpty(); }));
        EXPECT_EQ(text3()->text().toStdString(), "ea5zzz 59012 im98aa 15.50");
        EXPECT_GT(keys->keysWaitingForLines(), 0);
        EXPECT_EQ(qsos().join(" | ").toStdString(), before.join(" | ").toStdString());
        typeAll(QStringLiteral("\n"));
        settle();
        EXPECT_EQ(qsos().join(" | ").toStdString(), c.stored.join(" | ").toStdString());
        EXPECT_EQ(annulled().join(" ").toStdString(), c.annulled);
        closeLog();
    }
}

// Lines typed at boxes are shown as still to come back, in the interface
// language, and once the operator sends the one that came back as he saw it
// the next one comes back at once, not at another pause.
TEST_F(TypingAheadTest, LinesStillToComeBackAreShownAndFollowOneAnother)
{
    struct Case {
        int idioma;
        const char* twoLeft;
        const char* oneLeft;
    };
    const std::vector<Case> cases = {
        {0, "Líneas pendientes (2): ea5bbb 59102 jn11ac 13.02  |  ea5ddd 59104 jn11ae 13.04",
         "Líneas pendientes (1): ea5ddd 59104 jn11ae 13.04"},
        {1, "Línies pendents (2): ea5bbb 59102 jn11ac 13.02  |  ea5ddd 59104 jn11ae 13.04",
         "Línies pendents (1): ea5ddd 59104 jn11ae 13.04"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idioma);
        state().Idioma = c.idioma;
        KeyPath* keys = twoQsosInQuickEntry();
        typeAll(QString::fromUtf8("↓↓↓ea5aaa 59101 jn11ab 13.01\n↓ea5bbb 59102 jn11ac 13.02\n"
                                  "↓ea5ccc 59103 jn11ad 13.03\n↓ea5ddd 59104 jn11ae 13.04\n"));
        auto* shown = w->findChild<QLabel*>("LinesToComeBack");
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_EQ(shown->text().toStdString(), c.twoLeft);
        ASSERT_TRUE(test::waitFor([&] { return keys->caughtUp() && !text3()->text().isEmpty(); }));
        EXPECT_EQ(text3()->text().toStdString(), "ea5bbb 59102 jn11ac 13.02");
        EXPECT_EQ(shown->text().toStdString(), c.oneLeft);
        // Sent, and its box answered once read: the next one is there.
        typeAll(QString::fromUtf8("\n⏸\n"));
        test::settle();
        EXPECT_EQ(text3()->text().toStdString(), "ea5ddd 59104 jn11ae 13.04");
        EXPECT_FALSE(shown->isVisible());
        typeAll(QString::fromUtf8("\n⏸\n"));
        settle();
        EXPECT_EQ(qsos().mid(2).join(" | ").toStdString(),
                  "EA5AAA 59 101 JN11AB 13:01 | EA5CCC 59 103 JN11AD 13:03 | EA5BBB 59 102 JN11AC 13:02 | "
                  "EA5DDD 59 104 JN11AE 13:04");
        closeLog();
    }
    state().Idioma = 0;
}

// Lines still to come back, more than their note's line holds: it shows
// its start, the count and the first of them, and ends in "…", as wide as
// the grid, also once the window is made wider. Keys waiting for a line that
// came back, with none still to come back, are told in a sentence of their
// own.
TEST_F(TypingAheadTest, TheNoteOfLinesStillToComeBackShowsItsStart)
{
    struct Case {
        int idioma;
        const char* caption;
        const char* waitsAlone;
    };
    const std::vector<Case> cases = {
        {0, "Líneas pendientes", "Las órdenes tecleadas después esperan a que se guarde la línea"},
        {1, "Línies pendents", "Les ordres teclejades després esperen que es desi la línia"},
    };
    // Out of hours: every other line is typed at the box the one before raised.
    QString script = QStringLiteral("↓↓↓");
    for (int i = 0; i < 16; ++i)
        script += QStringLiteral("%1ea5%2%2%2 59%3 jn11a%2 13.%4\n")
                      .arg(i == 0 ? QString() : QStringLiteral("↓"))
                      .arg(QChar(u'a' + i))
                      .arg(101 + i)
                      .arg(i + 1, 2, 10, QChar(u'0'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idioma);
        state().Idioma = c.idioma;
        twoQsosInQuickEntry();
        typeAll(script);
        auto* shown = w->findChild<QLabel*>("LinesToComeBack");
        ASSERT_NE(shown, nullptr);
        const auto expectStart = [&] {
            const QRegularExpression start(QStringLiteral("^%1 \\(\\d+\\): ea5(\\w)\\1\\1 59\\d{3} jn11a\\1 13\\.\\d\\d  \\|  ")
                                               .arg(QString::fromUtf8(c.caption)));
            EXPECT_TRUE(shown->isVisible());
            EXPECT_TRUE(start.match(shown->text()).hasMatch()) << shown->text().toStdString();
            EXPECT_TRUE(shown->text().endsWith(u'…')) << shown->text().toStdString();
            EXPECT_LE(shown->fontMetrics().horizontalAdvance(shown->text()), shown->contentsRect().width());
            EXPECT_EQ(shown->width(), grid()->width());
        };
        expectStart();
        w->resize(w->width() + 300, w->height());
        QApplication::processEvents();
        expectStart();
        closeLog();

        twoQsosInQuickEntry();
        KeyPath* keys = LogEntry::of(*w)->keys();
        typeAll(QString::fromUtf8("↓↓↓ea5ooo 59095 jn11cj 13.45\n↓ea5zzz 59012 im98aa 15.50\n↓↓↑"));
        ASSERT_TRUE(test::waitFor([&] { return keys->caughtUp() && !text3()->text().isEmpty(); }));
        ASSERT_GT(keys->keysWaitingForLines(), 0);
        shown = w->findChild<QLabel*>("LinesToComeBack");
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_EQ(shown->text().toStdString(), c.waitsAlone);
        typeAll(QStringLiteral("\n"));
        settle();
        closeLog();
    }
    state().Idioma = 0;
}

// In real time, a line that came back from a box and is sent a moment later,
// past the turn of a minute, keeps the time it was typed at.
TEST_F(TypingAheadTest, ALineThatCameBackKeepsTheTimeItWasTypedAt)
{
    KeyPath* keys = twoQsosInQuickEntry();
    w->findChild<QCheckBox*>("Check1")->setChecked(true);
    // The program's clock runs with the wall's, from a few seconds before 16:00.
    QElapsedTimer since;
    const QDateTime start(QDate(2026, 7, 4), QTime(15, 59, 56));
    LogEntry::of(*w)->setClock([&] { return start.addMSecs(since.elapsed()); });
    since.start();
    typeAll(QString::fromUtf8("↓↓↓ea3aaa 59095 jn11cj\n↓ea5zzz 59012 im98aa\n"));
    ASSERT_TRUE(test::waitFor([&] { return keys->caughtUp() && !text3()->text().isEmpty(); }));
    EXPECT_EQ(text3()->text().toStdString(), "ea5zzz 59012 im98aa");
    ASSERT_LT(since.elapsed(), 4000) << "typed too slowly to be before the minute's turn";
    ASSERT_TRUE(test::waitFor([&] { return since.elapsed() > 4500; }));
    typeAll(QStringLiteral("\n"));
    settle();
    EXPECT_EQ(qsos().mid(2).join(" | ").toStdString(), "EA3AAA 59 095 JN11CJ 15:59 | EA5ZZZ 59 012 IM98AA 15:59");
}

// "Siguiente nº" beside a line that came back from a box shows the number
// that line is stored with: sent as it came back, or touched and left in
// the line while the operator goes up and deletes an earlier QSO, whose
// write of the station's numbers leaves it so.
TEST_F(TypingAheadTest, TheSerialShownBesideALineThatCameBackIsTheOneItIsStoredWith)
{
    struct Case {
        const char* what;
        const char* line;     // typed at the box of an out-of-hours line
        const char* meantime; // typed once it came back, before it is sent
        const char* send;
        const char* calls;  // the list's QSOs afterwards
    };
    const std::vector<Case> cases = {
        {"sent as it came back, its own box answered", "ea5bbb 59102 jn11ac 13.02", "", "\n⏸\n",
         "EA3AAA EA3BBB EA5AAA EA5BBB"},
        {"a delete above it", "ea5bbb 59102 jn11ac 15.02", "⌫2↑↑⌦ⓢ", "↓\n", "EA3AAA EA5AAA EA5BBB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyPath* keys = twoQsosInQuickEntry();
        typeAll(QString::fromUtf8("↓↓↓ea5aaa 59101 jn11ab 13.01\n↓") + QString::fromUtf8(c.line) + u'\n');
        ASSERT_TRUE(test::waitFor([&] { return keys->caughtUp() && !text3()->text().isEmpty(); }));
        ASSERT_EQ(text3()->text().toStdString(), c.line);
        settle();
        const std::string shown = w->label(20)->text().toStdString();
        typeAll(QString::fromUtf8(c.meantime));
        settle();
        ASSERT_EQ(text3()->text().toStdString(), c.line);
        const std::string meantime = w->label(20)->text().toStdString();
        typeAll(QString::fromUtf8(c.send));
        settle();
        QStringList calls;
        for (const QString& q : qsos())
            calls << q.section(u' ', 0, 0);
        EXPECT_EQ(calls.join(u' ').toStdString(), c.calls);
        const std::string stored =
            contest.db()
                .scalar("SELECT [CONTROL ENVIAT] FROM [QSO] WHERE [ID LLISTA] = ? AND [INDICATIU] = 'EA5BBB'", {list})
                .toString()
                .toStdString();
        EXPECT_EQ(shown, stored);
        EXPECT_EQ(meantime, stored);
        closeLog();
    }
}

// The disk full as a line is sent: once the box is answered and there is
// room again, "Siguiente nº" beside the line that comes back shows the
// number it is stored with; beside the next line typed it shows the number
// that line is stored with.
TEST_F(TypingAheadTest, TheSerialShownBesideALineWhoseWriteFailedIsTheOneItIsStoredWith)
{
    test::FailingDisk disk;
    KeyPath* keys = twoQsosInQuickEntryOnThisDisk();
    disk.fail(SQLITE_FULL);
    typeAll(QString::fromUtf8("↓↓↓ea5aaa 59101 jn11ab 15.21\n⏸\n"));
    settle();
    disk.heal();
    ASSERT_EQ(typist.boxes.size(), 1);
    EXPECT_TRUE(typist.boxes.first().startsWith("No se ha podido guardar el QSO."))
        << typist.boxes.first().toStdString();
    ASSERT_TRUE(test::waitFor([&] { return keys->caughtUp() && !text3()->text().isEmpty(); }))
        << text3()->text().toStdString() << " / " << qsos().join(" | ").toStdString();
    ASSERT_EQ(text3()->text().toStdString(), "ea5aaa 59 101 jn11ab 15.21");
    settle();
    const std::string shownBack = w->label(20)->text().toStdString();
    typeAll(QString::fromUtf8("\n"));
    settle();
    const std::string shownNext = w->label(20)->text().toStdString();
    typeAll(QString::fromUtf8("↓ea5bbb 59102 jn11ac 15.22\n"));
    settle();
    auto sent = [&](const char* call) {
        return contest.db()
            .scalar("SELECT [CONTROL ENVIAT] FROM [QSO] WHERE [ID LLISTA] = ? AND [INDICATIU] = ?",
                    {list, QString::fromUtf8(call)})
            .toString()
            .toStdString();
    };
    // Its number not yet kept, the line still shows the one it gets: the
    // station's held number, which no other station takes.
    EXPECT_EQ(shownBack, sent("EA5AAA"));
    EXPECT_EQ(shownNext, sent("EA5BBB"));
    EXPECT_EQ(sent("EA5AAA"), "003");
    EXPECT_EQ(sent("EA5BBB"), "004");
}

// A correction typed without Down whose write fails (the disk full) waits
// aside as a correction of its QSO, on disk so meanwhile, and comes back
// on that QSO once the operator looks up, in the order typed: the next
// line, typed with Down right after the box, is a QSO of its own, never
// joined to it, whether it is stored at once or put aside in turn.
TEST_F(TypingAheadTest, ACorrectionWhoseWriteFailedComesBackOnItsQsoAndTheNextLineIsOneOfItsOwn)
{
    struct Case {
        const char* what;
        const char* full;    // typed while the disk is full
        const char* healed;  // typed once it has room
        std::vector<const char*> after;  // the lines that come back after the correction, sent as they do
    };
    const std::vector<Case> cases = {
        {"the next line typed once there is room", "↑jn22bb\n⏸\n", "↓ea5bbb 59102 jn11ac 15.22\n", {}},
        {"the next line put aside too", "↑jn22bb\n⏸\n↓ea5bbb 59102 jn11ac 15.22\n⏸\n", "",
         {"ea5bbb 59 102 jn11ac 15.22"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::FailingDisk disk;
        KeyPath* keys = twoQsosInQuickEntryOnThisDisk();
        disk.fail(SQLITE_FULL);
        typeAll(QString::fromUtf8(c.full));
        ASSERT_FALSE(typist.boxes.isEmpty());
        EXPECT_TRUE(typist.boxes.first().startsWith("No se ha podido guardar el QSO."))
            << typist.boxes.first().toStdString();
        const QString kept = QStringLiteral("\t%1\t2\tjn22bb\t").arg(list);
        EXPECT_TRUE(test::waitFor([&] { return QString::fromUtf8(keptOnDisk()).contains(kept); }))
            << keptOnDisk().toStdString();
        disk.heal();
        typeAll(QString::fromUtf8(c.healed));
        ASSERT_TRUE(test::waitFor([&] { return keys->caughtUp() && text3()->text() == QStringLiteral("jn22bb"); }))
            << text3()->text().toStdString() << " / " << qsos().join(" | ").toStdString();
        EXPECT_FALSE(newQsoShown());
        typeAll(QStringLiteral("\n"));
        sendEachLineBack(c.after);
        settle();
        EXPECT_EQ(qsos().mid(1).join(" | ").toStdString(),
                  "EA3BBB 59 002 JN22BB 15:10 | EA5BBB 59 102 JN11AC 15:22");
        EXPECT_TRUE(test::waitFor([&] { return !QFile::exists(folder.file(QStringLiteral("Pendents.txt"))); }))
            << keptOnDisk().toStdString();
        closeLog();
    }
}

// A line whose write fails is put aside to come back: while the box saying
// so is up, the disk holds it once, no longer also as a line sent. Should
// the program die then, it comes back once and is stored once.
TEST_F(TypingAheadTest, ALineWhoseWriteFailedIsOnDiskOnceWhileTheBoxIsUp)
{
    test::FailingDisk disk;
    twoQsosInQuickEntryOnThisDisk();
    disk.fail(SQLITE_FULL);
    QByteArray atTheBox;
    typist.atBox = [&] { atTheBox = keptOnDisk(); };
    typeAll(QString::fromUtf8("↓ea5aaa 59101 jn11ab 15.21\n⏸\n"));
    typist.atBox = {};
    disk.heal();
    ASSERT_EQ(typist.boxes.size(), 1);
    EXPECT_EQ(QString::fromUtf8(atTheBox).split(QStringLiteral("\r\n")).join(u'|').toStdString(),
              QStringLiteral("%1|ea5aaa 59 101 jn11ab 15.21|").arg(list).toStdString());
    crashAndReopen(atTheBox);
    ASSERT_TRUE(test::waitFor([&] {
        const LogEntry* entry = LogEntry::of(*w);
        return entry && entry->keys()->caughtUp() && !text3()->text().isEmpty();
    }));
    EXPECT_EQ(text3()->text().toStdString(), "ea5aaa 59 101 jn11ab 15.21");
    typeAll(QString::fromUtf8("\n"));
    settle();
    EXPECT_TRUE(test::waitFor([&] { return text3()->text().isEmpty() && !QFile::exists(folder.file(QStringLiteral("Pendents.txt"))); }))
        << text3()->text().toStdString();
    EXPECT_EQ(byNumber().mid(2).join(" | ").toStdString(), "003 EA5AAA");
}

// A line typed at a box and ended by the Enter that answers it is on disk,
// no longer as a line still being typed, as that Enter is handled: a crash
// before anything else runs keeps it whole, with the number "Siguiente nº"
// showed for it, though its own is kept only once the box's write is done.
// Brought back by a crash then, it takes that number, however far another
// station logged meanwhile. A line put aside on a full disk, and one warned
// to be out of hours.
TEST_F(TypingAheadTest, ALineTypedAtABoxIsOnDiskWholeAsTheEnterThatAnswersItIsHandled)
{
    struct Case {
        const char* what;
        bool diskFull;
        const char* typed;
        const char* onDisk;  // after the list's line, each line's text and number
        std::vector<const char*> back;  // the lines that come back, sent as they do
        // After a crash at the answer, with another station's QSO 005 logged
        // meanwhile: the QSOs by number (none: not tried).
        const char* afterCrash;
    };
    const std::vector<Case> cases = {
        {"a line put aside on a full disk", true, "↓ea5aaa 59101 jn11ab 15.01\n↓ea5bbb 59102 jn11ac 15.02\n",
         "ea5aaa 59 101 jn11ab 15.01|ea5bbb 59102 jn11ac 15.02", {"ea5aaa 59 101 jn11ab 15.01", "ea5bbb 59102 jn11ac 15.02"},
         nullptr},
        {"a line out of hours", false, "↓ea5aaa 59101 jn11ab 13.01\n↓ea5bbb 59102 jn11ac 15.02\n",
         "ea5bbb 59102 jn11ac 15.02\t4", {"ea5bbb 59102 jn11ac 15.02"}, "003 EA5AAA | 004 EA5BBB | 005 EA5XXX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::FailingDisk disk;
        twoQsosInQuickEntryOnThisDisk();
        if (c.diskFull)
            disk.fail(SQLITE_FULL);
        // Each line's text and number, where none is marked cut short.
        QByteArray atAnswer;
        typist.boxClosed = [&] { atAnswer = keptOnDisk(); };
        typeAll(QString::fromUtf8(c.typed));
        typist.boxClosed = {};
        disk.heal();
        QStringList lines = QString::fromUtf8(atAnswer).split(QStringLiteral("\r\n"));
        for (QString& line : lines)
            line = line.endsWith(QStringLiteral("\tcut")) ? QStringLiteral("[cut] ") + line : line.section(u'\t', 0, 1);
        EXPECT_EQ(lines.join(u'|').toStdString(),
                  QStringLiteral("%1|%2|").arg(list).arg(QString::fromUtf8(c.onDisk)).toStdString());
        sendEachLineBack(c.back);
        settle();
        EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Pendents.txt"))));
        EXPECT_EQ(byNumber().mid(2).join(" | ").toStdString(), "003 EA5AAA | 004 EA5BBB");
        closeLog();
        if (!c.afterCrash)
            continue;
        // The log as the crash left it: the QSO warned of stored.
        contest = test::ContestBuilder();
        twoQsos();
        contest.qso(list, Qso().call("EA5AAA").received("101").locator("JN11AB").at("2026-07-04", "13:01:00").serial(3).sent("003"));
        crashAndReopen(QByteArray::number(list) + atAnswer.mid(atAnswer.indexOf("\r\n")), [&] {
            contest.qso(list, Qso().call("EA5XXX").received("105").locator("JN11AX").at("2026-07-04", "15:03:00").serial(5).sent("005"));
        });
        sendEachLineBack({c.back.back()});
        settle();
        EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Pendents.txt"))));
        EXPECT_EQ(byNumber().mid(2).join(" | ").toStdString(), c.afterCrash);
        closeLog();
    }
}

// A line sent is on disk before its write begins and leaves it once
// stored. Killed right after that first write, the line comes back and is
// stored once; killed right after its QSO's commit, before the disk was
// told, it is found stored and does not come back. Only a line whose write
// must wait costs a sync of the disk: a kill keeps what was written, and
// its QSO's own commit is synced.
TEST_F(TypingAheadTest, ALineKilledRightAfterItsWriteAheadOrItsCommitIsStoredOnce)
{
    struct Case {
        const char* what;
        bool stored;        // the kill came after its QSO's commit
        const char* onDisk; // what the kill leaves, after the list's line
        const char* back;   // what comes back to stand in the line
    };
    const char* const sent = "ea5aaa 59101 jn11ab 15.01\t3";
    const std::vector<Case> cases = {
        {"killed right after the write ahead", false, sent, "ea5aaa 59101 jn11ab 15.01"},
        {"killed right after its commit", true, sent, ""},
        {"killed right after its commit, put aside before", true, "ea5aaa 59 101 jn11ab 15.01\t3", ""},
        {"killed right after its commit, another line behind it", true,
         "ea5aaa 59101 jn11ab 15.01\t3\r\nea5bbb 59102 jn11ac 15.02\t4", "ea5bbb 59102 jn11ac 15.02"},
    };
    const auto noFile = [&] { return !QFile::exists(folder.file(QStringLiteral("Pendents.txt"))); };
    // The write ahead: on disk at Enter, synced only where its write waits.
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "the file held" : "the file free");
        twoQsosInQuickEntry();
        auto other = held ? std::make_unique<test::HeldFile>(folder.file(QStringLiteral("Contest.mdb")), true) : nullptr;
        const qint64 syncs = TypedJournal::syncs();
        typeAll(QString::fromUtf8("↓ea5aaa 59101 jn11ab 15.01\n"));
        if (held) {
            EXPECT_TRUE(test::waitFor([&] { return TypedJournal::syncs() > syncs; })) << "never synced while it waits";
            EXPECT_EQ(keptOnDisk().toStdString(), QStringLiteral("%1\r\n%2\r\n").arg(list).arg(QString::fromUtf8(sent)).toStdString());
            other.reset();
        }
        EXPECT_TRUE(test::waitFor(noFile)) << keptOnDisk().toStdString();
        settle();
        EXPECT_EQ(TypedJournal::syncs() - syncs, held ? 1 : 0);
        EXPECT_EQ(byNumber().mid(2).join(" | ").toStdString(), "003 EA5AAA");
        closeLog();
    }
    // The kill: what it leaves comes back once, and is stored once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        twoQsosInQuickEntry();
        if (c.stored) {
            typeAll(QString::fromUtf8("↓ea5aaa 59101 jn11ab 15.01\n"));
            settle();
        }
        crashAndReopen(QStringLiteral("%1\r\n%2\r\n").arg(list).arg(QString::fromUtf8(c.onDisk)).toUtf8());
        ASSERT_TRUE(test::waitFor([&] {
            const LogEntry* entry = LogEntry::of(*w);
            return entry && entry->keys()->caughtUp() && !QApplication::activeModalWidget()
                   && text3()->text() == QString::fromUtf8(c.back);
        })) << text3()->text().toStdString();
        if (*c.back)
            typeAll(QString::fromUtf8("\n"));
        settle();
        EXPECT_TRUE(test::waitFor(noFile)) << keptOnDisk().toStdString();
        EXPECT_EQ(byNumber().mid(2).join(" | ").toStdString(),
                  std::string("003 EA5AAA") + (QByteArray(c.onDisk).contains("ea5bbb") ? " | 004 EA5BBB" : ""));
        closeLog();
    }
}

// A line sent while another station holds the file waits in the entry
// line. The mouse still reaches that line: what the operator does there
// meanwhile, through its menu, is not the line he sent. The line is stored
// as sent, and kept on disk as sent until then; what he left in the entry
// line stays there, his to send or not.
TEST_F(TypingAheadTest, ALineWaitingForTheFileIsStoredAsSentWhateverTheMouseDoesToTheEntryLine)
{
    struct Case {
        const char* what;
        std::vector<const char*> actions;  // of the entry line's own menu, in order
        const char* clipboard;
        const char* left;  // what stands in the entry line once the line is stored
    };
    const std::vector<Case> cases = {
        {"the line deleted", {"select-all", "delete"}, "", ""},
        {"another call pasted over it", {"select-all", "paste"}, "ea5zzz", "ea5zzz"},
    };
    const char* const sent = "ea5aaa 59101 jn11ab 15.01\t3";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        twoQsosInQuickEntry();
        std::unique_ptr<test::HeldFile> other;
        holdWholeFile(other);
        typeAll(QString::fromUtf8("↓ea5aaa 59101 jn11ab 15.01\n"));
        ASSERT_TRUE(LogEntry::of(*w)->writes()->waiting());
        const QString onDisk = QStringLiteral("%1\r\n%2\r\n").arg(list).arg(QString::fromUtf8(sent));
        ASSERT_EQ(keptOnDisk().toStdString(), onDisk.toStdString());
        QApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
        // The line's own menu, as it opens for each: undo, redo, cut, copy,
        // paste, delete, select all.
        for (const char* name : c.actions) {
            const std::unique_ptr<QMenu> menu(text3()->createStandardContextMenu());
            QList<QAction*> items = menu->actions();
            items.removeIf([](const QAction* a) { return a->isSeparator(); });
            ASSERT_EQ(items.size(), 7);
            const QMap<QString, QAction*> named{{"paste", items.at(4)}, {"delete", items.at(5)}, {"select-all", items.at(6)}};
            QAction* action = named.value(QString::fromLatin1(name));
            ASSERT_TRUE(action && action->isEnabled()) << name;
            action->trigger();
        }
        // Still waiting, the line sent is on disk as sent.
        EXPECT_TRUE(LogEntry::of(*w)->writes()->waiting());
        EXPECT_TRUE(QString::fromUtf8(keptOnDisk()).startsWith(onDisk)) << keptOnDisk().toStdString();
        other.reset();
        EXPECT_TRUE(test::waitFor([&] { return !LogEntry::of(*w)->writes()->waiting(); }));
        settle();
        EXPECT_EQ(byNumber(true).mid(2).join(" | ").toStdString(), "003 EA5AAA 101 JN11AB");
        EXPECT_EQ(text3()->text().toStdString(), c.left);
        closeLog();
    }
}

// A line typed at a box and not yet stored is kept on disk as typed, with
// the number shown for it. Should the program die before it is stored, the
// log of its list opens again in quick entry with it as a line still to come
// back, stored with the number it was typed with; the next QSO gets the
// number after.
TEST_F(TypingAheadTest, ALineNotYetStoredIsKeptOnDiskAndComesBackAfterACrash)
{
    KeyPath* keys = twoQsosInQuickEntry();
    typeAll(QString::fromUtf8("↓↓↓ea5aaa 59101 jn11ab 13.01\n↓ea5bbb 59102 jn11ac 15.02\n"));
    ASSERT_TRUE(test::waitFor([&] { return keys->caughtUp() && !text3()->text().isEmpty(); }));
    const QByteArray onDisk = keptOnDisk();
    EXPECT_EQ(onDisk.toStdString(), QStringLiteral("%1\r\nea5bbb 59102 jn11ac 15.02\t4\r\n").arg(list).toStdString());
    crashAndReopen(onDisk);
    ASSERT_TRUE(test::waitFor([&] {
        const LogEntry* entry = LogEntry::of(*w);
        return entry && entry->keys()->caughtUp() && !text3()->text().isEmpty();
    }));
    EXPECT_TRUE(state().ModeTACLog);
    EXPECT_EQ(text3()->text().toStdString(), "ea5bbb 59102 jn11ac 15.02");
    EXPECT_TRUE(newQsoShown());
    typeAll(QString::fromUtf8("\n↓ea5ccc 59103 jn11ad 15.03\n"));
    settle();
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Pendents.txt"))));
    EXPECT_EQ(byNumber().mid(2).join(" | ").toStdString(), "003 EA5AAA | 004 EA5BBB | 005 EA5CCC");
}

// What is typed and not yet done is on disk from the moment it is typed
// until it is done, in the order typed, each line with the number shown for
// it: lines sent while another station holds the whole file (the second
// typed while the first waits, shown and kept with the number after the
// first's), a line still being typed behind them, marked cut short; a line
// typed at a box, still to come back. Once the file is free and the lines
// are stored, nothing is left, each stored with the number it was shown.
TEST_F(TypingAheadTest, WhatIsTypedAndNotYetDoneIsOnDiskInTheOrderTypedWithItsNumber)
{
    struct Case {
        const char* what;
        bool held;  // another station holds the whole file as it is typed
        const char* typed;
        const char* onDisk;    // after the list's line, each line as "text[ TAB number[ TAB cut]]"
        const char* standing;  // what stands in the line once the file is free, or come back
        const char* then;      // what the operator types then
        const char* stored;    // the QSOs stored in the end, by number, after the two there
    };
    const std::vector<Case> cases = {
        {"two lines sent while the file is held", true, "↓ea5aaa 59101 jn11ab 15.01\n↓ea5bbb 59102 jn11ac 15.02\n",
         "ea5aaa 59101 jn11ab 15.01\t3|ea5bbb 59102 jn11ac 15.02\t4", "", "", "003 EA5AAA | 004 EA5BBB"},
        {"a line still being typed behind one sent", true, "↓ea5aaa 59101 jn11ab 15.01\n↓ea5bbb 5910",
         "ea5aaa 59101 jn11ab 15.01\t3|ea5bbb 5910\t4\tcut", "ea5bbb 5910", "2 jn11ac 15.02\n",
         "003 EA5AAA | 004 EA5BBB"},
        {"a line typed at a box, still to come back", false,
         "↓↓↓ea5aaa 59101 jn11ab 13.01\n↓ea5bbb 59102 jn11ac 15.02\n", "ea5bbb 59102 jn11ac 15.02\t4",
         "ea5bbb 59102 jn11ac 15.02", "\n", "003 EA5AAA | 004 EA5BBB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyPath* keys = twoQsosInQuickEntry();
        ASSERT_EQ(w->label(20)->text().toStdString(), "003");
        auto other = c.held ? std::make_unique<test::HeldFile>(folder.file(QStringLiteral("Contest.mdb")), true)
                            : nullptr;
        ASSERT_TRUE(!other || other->held());
        typeAll(QString::fromUtf8(c.typed));
        // Not yet given back: still to come back, as the operator has not paused.
        ASSERT_EQ(keys->boxesTypedAt(), c.held ? 0 : 1);
        // A line still being typed reaches the disk at the operator's pause.
        const QString want = QStringLiteral("%1|%2|").arg(list).arg(QString::fromUtf8(c.onDisk));
        const auto onDisk = [&] { return QString::fromUtf8(keptOnDisk()).split(QStringLiteral("\r\n")).join(u'|'); };
        // The first is whole, sent or kept at a box, and on disk at once.
        EXPECT_TRUE(onDisk().startsWith(QStringLiteral("%1|%2|").arg(list).arg(QString::fromUtf8(c.onDisk).section(u'|', 0, 0))))
            << onDisk().toStdString();
        EXPECT_TRUE(test::waitFor([&] { return onDisk() == want; })) << onDisk().toStdString();
        // Behind the held file the second line shows the number it is kept with.
        if (c.held) {
            EXPECT_EQ(w->label(20)->text().toStdString(), "004");
        }
        other.reset();
        EXPECT_TRUE(test::waitFor([&] {
            return keys->caughtUp() && keys->boxesTypedAt() == 0 && !QApplication::activeModalWidget()
                   && text3()->text() == QString::fromUtf8(c.standing);
        })) << text3()->text().toStdString();
        typeAll(QString::fromUtf8(c.then));
        settle();
        EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Pendents.txt"))));
        EXPECT_EQ(byNumber().mid(2).join(" | ").toStdString(), c.stored);
        closeLog();
    }
}

// Lines kept on disk by a run killed before they were stored come back in
// the order typed, each with the number it was shown with, though QSOs
// typed behind them were stored meanwhile; a line cut short comes back
// last, unsent, the operator's to finish: what he types goes on with it.
// A correction of a line's QSO comes back behind it and is made once it is
// stored.
TEST_F(TypingAheadTest, LinesKeptOnDiskComeBackInOrderWithTheNumbersTheyWereShownWith)
{
    contest = test::ContestBuilder();
    twoQsos();
    // Typed behind the first line and stored before the kill.
    contest.qso(list, Qso().call("EA5XXX").received("104").locator("JN11AX").at("2026-07-04", "15:04:00").serial(4).sent("004"));
    ASSERT_TRUE(TypedJournal::keep(folder.file(QStringLiteral("Pendents.txt")),
                                   {list,
                                    {{QStringLiteral("ea5aaa 59103 jn11ab 15.03"), 3},
                                     {QStringLiteral("ea5bbb 59105 jn11ac 15.05"), 5},
                                     {QStringLiteral("ea5ccc 591"), 0, true}},
                                    {},
                                    {{list, 3, QStringLiteral("jn11aa")}}}));
    open(true);
    KeyPath* keys = LogEntry::of(*w)->keys();
    const auto cameBack = [&](const char* line) {
        EXPECT_TRUE(test::waitFor([&] { return keys->caughtUp() && text3()->text() == QString::fromUtf8(line); }))
            << text3()->text().toStdString();
    };
    cameBack("ea5aaa 59103 jn11ab 15.03");
    EXPECT_TRUE(state().ModeTACLog);
    EXPECT_EQ(w->label(20)->text().toStdString(), "003");
    typeAll(QStringLiteral("\n"));
    cameBack("ea5bbb 59105 jn11ac 15.05");
    EXPECT_EQ(w->label(20)->text().toStdString(), "005");
    typeAll(QStringLiteral("\n"));
    cameBack("ea5ccc 591");
    typeAll(QStringLiteral("06 jn11ad 15.06\n"));
    settle();
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Pendents.txt"))));
    EXPECT_EQ(byNumber(true).mid(2).join(" | ").toStdString(),
              "003 EA5AAA 103 JN11AA | 004 EA5XXX 104 JN11AX | 005 EA5BBB 105 JN11AC | 006 EA5CCC 106 JN11AD");
}

// The window goes as a crash takes it, with `onDisk` left as the kept
// lines' file, and `meanwhile` done before the log opens again.
void TypingAheadTest::crashAndReopen(const QByteArray& onDisk, const std::function<void()>& meanwhile)
{
    w.reset();
    QFile kept(folder.file(QStringLiteral("Pendents.txt")));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write(onDisk);
    kept.close();
    if (meanwhile)
        meanwhile();
    state().ModeTACLog = false;
    open(true);
}

QByteArray TypingAheadTest::keptOnDisk() const
{
    QFile kept(folder.file(QStringLiteral("Pendents.txt")));
    return kept.open(QIODevice::ReadOnly) ? kept.readAll() : QByteArray();
}

void TypingAheadTest::sendEachLineBack(const std::vector<const char*>& lines)
{
    KeyPath* keys = LogEntry::of(*w)->keys();
    for (const char* line : lines) {
        EXPECT_TRUE(test::waitFor([&] { return keys->caughtUp() && text3()->text() == QString::fromUtf8(line); }))
            << text3()->text().toStdString();
        typeAll(QStringLiteral("\n"));
    }
}

// A correction typed behind two lines sent while another station holds the
// whole file, on the QSO the second is to be (not yet stored, shown with
// the number it is expected to get): it is kept on disk as one of that
// line, and made there once the file is free. Kept so by a run killed
// meanwhile (by a build that kept such a line with no number), it is made
// on the QSO that line comes back as, once stored, whatever number that takes.
TEST_F(TypingAheadTest, ACorrectionOfALineNotYetNumberedIsKeptAndMadeOnItsQsoAfterACrash)
{
    twoQsosInQuickEntry();
    auto other = std::make_unique<test::HeldFile>(folder.file(QStringLiteral("Contest.mdb")), true);
    ASSERT_TRUE(other->held());
    typeAll(QString::fromUtf8("↓ea5aaa 59101 jn11ab 15.01\n↓ea5bbb 59102 jn11ac 15.02\n15.09\n"));
    ASSERT_TRUE(test::waitFor([&] { return keptOnDisk().contains("15.09"); })) << keptOnDisk().toStdString();
    EXPECT_EQ(QString::fromUtf8(keptOnDisk()).split(QStringLiteral("\r\n")).join(u'|').toStdString(),
              QStringLiteral("%1|ea5aaa 59101 jn11ab 15.01\t3|ea5bbb 59102 jn11ac 15.02\t4|\t%1\t0\t15.09\t\t\t2\t0\t\t2|")
                  .arg(list)
                  .toStdString());
    other.reset();
    settle();
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Pendents.txt"))));
    EXPECT_EQ(qsos().mid(2).join(" | ").toStdString(), "EA5AAA 59 101 JN11AB 15:01 | EA5BBB 59 102 JN11AC 15:09");
    EXPECT_EQ(byNumber().mid(2).join(" | ").toStdString(), "003 EA5AAA | 004 EA5BBB");
    closeLog();

    // Killed before: the first line's number taken meanwhile by another station.
    contest = test::ContestBuilder();
    twoQsos();
    contest.qso(list, Qso().call("EA5XXX").received("104").locator("JN11AX").at("2026-07-04", "15:04:00").serial(3).sent("003"));
    ASSERT_TRUE(TypedJournal::keep(folder.file(QStringLiteral("Pendents.txt")),
                                   {list,
                                    {{QStringLiteral("ea5aaa 59101 jn11ab 15.01"), 3},
                                     {QStringLiteral("ea5bbb 59102 jn11ac 15.02")}},
                                    {},
                                    {{list, 0, QStringLiteral("15.09"), false, {}, 2},
                                     {list, 0, QStringLiteral("jn11aa"), false, {}, 1}}}));
    open(true);
    sendEachLineBack({"ea5aaa 59101 jn11ab 15.01", "ea5bbb 59102 jn11ac 15.02"});
    settle();
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Pendents.txt"))));
    EXPECT_EQ(qsos().mid(2).join(" | ").toStdString(),
              "EA5XXX 59 104 JN11AX 15:04 | EA5AAA 59 101 JN11AA 15:01 | EA5BBB 59 102 JN11AC 15:09");
}

// A line typed at a box without Down corrects the QSO just stored: kept on
// disk as a correction of that QSO as this station read it, never as a new
// QSO's line. After a crash it comes back unsent on that QSO, still on disk
// while it stands there, so a second crash brings it back again; sent, it is
// made there. Where another station changed the QSO meanwhile it is told,
// nothing is written over it and no QSO is made of it: it stands unsent on
// the QSO as it now is, for the operator to send or drop having seen it.
TEST_F(TypingAheadTest, ALineTypedAtABoxOnAQsoComesBackAfterACrashAsItsCorrection)
{
    struct Case {
        const char* what;
        const char* meanwhile;  // another station's change of the QSO, SQL
        const char* stored;     // the QSOs after the two there
    };
    const std::vector<Case> cases = {
        {"the QSO as read", nullptr, "EA5AAA 59 101 JN22BB 13:01"},
        {"the QSO changed by another station", "UPDATE [QSO] SET [HORA] = '15:11:00' WHERE [INDICATIU] = 'EA5AAA'",
         "EA5AAA 59 101 JN22BB 15:11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyPath* keys = twoQsosInQuickEntry();
        typeAll(QString::fromUtf8("↓↓↓ea5aaa 59101 jn11ab 13.01\njn22bb\n"));
        ASSERT_EQ(keys->boxesTypedAt(), 1);
        const qint64 id = byKey().lastKey();
        // The correction of QSO 3 on disk, cut short, named by its key.
        const auto correctionOnDisk = [&] {
            const QStringList onDisk = QString::fromUtf8(keptOnDisk()).split(QStringLiteral("\r\n"));
            const QStringList correction = onDisk.value(1).split(u'\t');
            return onDisk.size() == 3 && correction.size() == 10
                   && correction.mid(0, 8).join(u'|') == QStringLiteral("|%1|3|jn22bb|cut||0|%2").arg(list).arg(id)
                   && correction.at(9) == QStringLiteral("0");
        };
        ASSERT_TRUE(correctionOnDisk()) << keptOnDisk().toStdString();
        crashAndReopen(keptOnDisk(), [&] {
            if (c.meanwhile)
                contest.db().exec(QString::fromUtf8(c.meanwhile));
        });
        keys = LogEntry::of(*w)->keys();
        if (c.meanwhile) {
            // The box comes up inside the wait: read and answered from there.
            QString told;
            QTimer reader;
            QObject::connect(&reader, &QTimer::timeout, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && told.isEmpty()) {
                    told = box->text();
                    box->accept();
                }
            });
            reader.start(20);
            ASSERT_TRUE(test::waitFor([&] { return !told.isEmpty(); }));
            EXPECT_TRUE(told.startsWith(QStringLiteral("No se ha hecho la corrección «jn22bb» del QSO 3.")))
                << told.toStdString();
        }
        // Killed twice: it stands on its QSO, unsent, each time.
        for (int crash = 1; crash <= 2; ++crash) {
            SCOPED_TRACE(crash);
            EXPECT_TRUE(test::waitFor([&] {
                return keys->caughtUp() && keys->keysWaitingForLines() == 0 && !QApplication::activeModalWidget()
                       && text3()->text() == QStringLiteral("jn22bb");
            })) << text3()->text().toStdString();
            EXPECT_FALSE(newQsoShown());
            EXPECT_EQ(m()->text(grid()->currentIndex().row(), "INDICATIU").toStdString(), "EA5AAA");
            EXPECT_TRUE(test::waitFor(correctionOnDisk)) << keptOnDisk().toStdString();
            if (crash == 1) {
                crashAndReopen(keptOnDisk());
                keys = LogEntry::of(*w)->keys();
            }
        }
        typeAll(QStringLiteral("\n"));
        settle();
        EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Pendents.txt"))));
        EXPECT_EQ(qsos().mid(2).join(" | ").toStdString(), c.stored);
        closeLog();
    }
}

// Lines sent without Down while another station holds the whole file, the
// cursor on the QSO just stored: each corrects that QSO, and is on disk as
// its correction until made, never as a new QSO's line. Killed while the
// file is held, they come back and are made on that QSO, in the order typed;
// a line begun with Down behind them is a QSO of its own.
TEST_F(TypingAheadTest, LinesSentWithoutDownBehindAHeldFileAreKeptAsCorrectionsOfTheQsoTheyCorrect)
{
    struct Case {
        const char* what;
        const char* typed;   // behind the QSO 3 stored, the file held
        const char* onDisk;  // after the list's line: each line as "text[ TAB number]", each correction as "~number text"
        const char* stored;  // the QSOs from the second on, by number, once done (after a crash too)
    };
    const std::vector<Case> cases = {
        {"two corrections of the QSO just stored", "jn22bb\n15.09\n", "~3 jn22bb|~3 15.09",
         "EA3BBB 002 JN12AA 15:10 | 003 EA5AAA 101 JN22BB 15:09"},
        {"a correction, then a new QSO's line", "jn22bb\n↓ea5bbb 59102 jn11ac 15.02\n",
         "ea5bbb 59102 jn11ac 15.02\t4|~3 jn22bb", "EA3BBB 002 JN12AA 15:10 | 003 EA5AAA 101 JN22BB 15:01 | 004 EA5BBB 102 JN11AC 15:02"},
        {"a correction, then one of the QSO above it", "jn22bb\n↑15.09\n", "~3 jn22bb|~2 15.09",
         "EA3BBB 002 JN12AA 15:09 | 003 EA5AAA 101 JN22BB 15:01"},
    };
    // Each line of the file as the case names it.
    const auto onDisk = [&] {
        QStringList out;
        for (const QString& line : QString::fromUtf8(keptOnDisk()).split(QStringLiteral("\r\n")).mid(1)) {
            const QStringList parts = line.split(u'\t');
            if (line.startsWith(u'\t') && parts.size() >= 4)
                out << QStringLiteral("~%1 %2").arg(parts.at(2), parts.at(3));
            else if (!line.isEmpty())
                out << parts.mid(0, 2).join(u'\t');
        }
        return out.join(u'|');
    };
    const auto qsosAfter = [&] {
        return test::qsoLines(contest.db(), list,
                              "[CONTROL ENVIAT], [INDICATIU], [CONTROL REBUT], [QTH LOCATOR], substr([HORA], 1, 5)",
                              "[NUM QSO]")
            .mid(1)
            .join(" | ")
            .trimmed();
    };
    for (const bool crash : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1%2").arg(QString::fromUtf8(c.what), crash ? ", killed" : "").toStdString());
            QFile::remove(folder.file(QStringLiteral("Pendents.txt")));
            twoQsosInQuickEntry();
            typeAll(QString::fromUtf8("↓ea5aaa 59101 jn11ab 15.01\n"));
            settle();
            std::unique_ptr<test::HeldFile> other;
            holdWholeFile(other);
            typeAll(QString::fromUtf8(c.typed));
            EXPECT_TRUE(test::waitFor([&] { return onDisk() == QString::fromUtf8(c.onDisk); })) << onDisk().toStdString();
            ASSERT_TRUE(other->held());
            if (crash) {
                // Killed while held, the other station's write then undone.
                // Nothing of the window's own closing waits for the file.
                const Database db = w->session()->db();
                const int patience = db.patience();
                db.setPatience(Database::kOneLookMs);
                crashAndReopen(keptOnDisk(), [&] {
                    other.reset();
                    db.setPatience(patience);
                });
                if (QByteArray(c.onDisk).contains('\t'))
                    sendEachLineBack({"ea5bbb 59102 jn11ac 15.02"});
            } else {
                other.reset();
            }
            settle();
            EXPECT_TRUE(test::waitFor([&] { return !QFile::exists(folder.file(QStringLiteral("Pendents.txt"))); }))
                << keptOnDisk().toStdString();
            EXPECT_EQ(qsosAfter().toStdString(), c.stored);
            closeLog();
        }
    }
}

// A correction sent while another station holds the whole file, and lines
// typed behind it: on disk it stands among them where it was typed, and
// after a crash it is made there again, so the lines typed after it copy
// the date it set. Kept behind every line, it was made last, and they
// copied the date it put right.
TEST_F(TypingAheadTest, ACorrectionTypedBeforeLinesComesBackAheadOfThemAfterACrash)
{
    struct Case {
        const char* what;
        const char* typed;
        const char* placed;  // how many lines came before the correction, on disk
        const char* stored;  // the QSOs after the two there
    };
    const std::vector<Case> cases = {
        {"of the QSO above, before both lines",
         "↑20260705\n↓↓ea5aaa 59101 jn11ab 15.01\n↓ea5bbb 59102 jn11ac 15.02\n", "0",
         "EA3BBB 2026-07-05 | EA5AAA 2026-07-05 | EA5BBB 2026-07-05"},
        {"of the first line's QSO, between them",
         "↓ea5aaa 59101 jn11ab 15.01\n20260705\n↓ea5bbb 59102 jn11ac 15.02\n", "1",
         "EA3BBB 2026-07-04 | EA5AAA 2026-07-05 | EA5BBB 2026-07-05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<test::HeldFile> other;
        twoDaysHeld(other);
        typeAll(QString::fromUtf8(c.typed));
        // The correction's line of the file, split at its Tabs.
        const auto correction = [&] {
            for (const QString& line : QString::fromUtf8(keptOnDisk()).split(QStringLiteral("\r\n")))
                if (line.startsWith(u'\t') && line.count(u'\t') >= 3)
                    return line.split(u'\t');
            return QStringList();
        };
        EXPECT_TRUE(test::waitFor([&] {
            return keptOnDisk().contains("ea5bbb 59102 jn11ac 15.02") && correction().value(3) == QStringLiteral("20260705");
        })) << keptOnDisk().toStdString();
        EXPECT_EQ(correction().value(9).toStdString(), c.placed) << keptOnDisk().toStdString();
        killWhileHeld(other);
        sendEachLineBack({"ea5aaa 59101 jn11ab 15.01", "ea5bbb 59102 jn11ac 15.02"});
        settle();
        EXPECT_TRUE(test::waitFor([&] { return !QFile::exists(folder.file(QStringLiteral("Pendents.txt"))); }))
            << keptOnDisk().toStdString();
        EXPECT_EQ(test::qsoLines(contest.db(), list, "[INDICATIU], [DATA]", "[NUM QSO]").mid(1).join(" | ").toStdString(),
                  c.stored);
        closeLog();
    }
}

// The same correction, between the second and third of three lines, still
// waiting for the lines before it when the program is killed again after the
// restart: the file, written anew meanwhile, keeps it where it was typed
// (less the lines stored since), so the next restart makes it there too.
// Written behind every line, it came back last, and the third line copied
// the wrong date.
TEST_F(TypingAheadTest, ACorrectionWaitingForTheLinesBeforeItKeepsItsPlaceThroughASecondCrash)
{
    const std::vector<const char*> lines = {"ea5aaa 59101 jn11ab 15.01", "ea5bbb 59102 jn11ac 15.02",
                                            "ea5ccc 59103 jn11ad 15.03"};
    const QString fix = QStringLiteral("20260705");
    // The correction's place on disk once the first `sent` lines are sent
    // again after the first crash, the next one standing in the line.
    for (const auto& [sent, placed] : {std::pair{0, "2"}, std::pair{1, "1"}}) {
        SCOPED_TRACE(sent);
        std::unique_ptr<test::HeldFile> other;
        twoDaysHeld(other);
        typeAll(QStringLiteral("↓%1\n↓%2\n20260705\n↓%3\n").arg(lines.at(0), lines.at(1), lines.at(2)));
        EXPECT_TRUE(test::waitFor([&] { return keptOnDisk().contains(lines.at(2)) && placeOnDisk(fix) == QStringLiteral("2"); }))
            << keptOnDisk().toStdString();
        killWhileHeld(other);
        sendEachLineBack({lines.begin(), lines.begin() + sent});
        KeyPath* keys = LogEntry::of(*w)->keys();
        EXPECT_TRUE(test::waitFor([&] {
            return keys->caughtUp() && text3()->text() == QString::fromUtf8(lines.at(sent))
                   && placeOnDisk(fix) == QString::fromUtf8(placed);
        })) << keptOnDisk().toStdString();
        crashAndReopen(keptOnDisk());
        sendEachLineBack({lines.begin() + sent, lines.end()});
        settle();
        EXPECT_TRUE(test::waitFor([&] { return !QFile::exists(folder.file(QStringLiteral("Pendents.txt"))); }))
            << keptOnDisk().toStdString();
        EXPECT_EQ(test::qsoLines(contest.db(), list, "[INDICATIU], [DATA]", "[NUM QSO]").mid(1).join(" | ").toStdString(),
                  "EA3BBB 2026-07-04 | EA5AAA 2026-07-04 | EA5BBB 2026-07-05 | EA5CCC 2026-07-05");
        closeLog();
    }
}

// The same correction, typed before both lines, standing unsent on its QSO
// after the restart, ahead of them: cut short (its Enter never came), or
// refused as another station changed the QSO (told, it stands in the line
// again). Killed then, it is on disk ahead of the lines still, and comes
// back ahead of them again; sent, the lines copy the date it sets. Kept
// behind every line, the lines came back first and copied the wrong date.
TEST_F(TypingAheadTest, ACorrectionStandingUnsentAheadOfLinesStaysAheadOfThemThroughACrash)
{
    struct Case {
        const char* what;
        bool cut;
        const char* meanwhile;  // another station's change of the QSO, SQL
    };
    const std::vector<Case> cases = {
        {"cut short", true, nullptr},
        {"refused", false, "UPDATE [QSO] SET [HORA] = '15:11:00' WHERE [INDICATIU] = 'EA3BBB'"},
    };
    const std::vector<const char*> lines = {"ea5aaa 59101 jn11ab 15.01", "ea5bbb 59102 jn11ac 15.02"};
    const QString fix = QStringLiteral("20260705");
    const QString path = folder.file(QStringLiteral("Pendents.txt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<test::HeldFile> other;
        twoDaysHeld(other);
        typeAll(QStringLiteral("↑20260705\n↓↓%1\n↓%2\n").arg(lines.at(0), lines.at(1)));
        EXPECT_TRUE(test::waitFor([&] { return keptOnDisk().contains(lines.at(1)) && placeOnDisk(fix) == QStringLiteral("0"); }))
            << keptOnDisk().toStdString();
        QStringList told;
        QTimer reader;
        answerEveryBox(reader, told);
        killWhileHeld(other, [&] {
            told.clear();
            std::optional<TypedJournal::Kept> kept = TypedJournal::kept(path);
            ASSERT_TRUE(kept && kept->corrections.size() == 1U);
            kept->corrections.front().cut = c.cut;
            ASSERT_TRUE(TypedJournal::keep(path, *kept));
            if (c.meanwhile)
                contest.db().exec(QString::fromUtf8(c.meanwhile));
        });
        for (int crash = 1; crash <= 2; ++crash) {
            SCOPED_TRACE(crash);
            KeyPath* keys = LogEntry::of(*w)->keys();
            EXPECT_TRUE(test::waitFor([&] {
                return keys->caughtUp() && !QApplication::activeModalWidget()
                       && text3()->text().trimmed() == QStringLiteral("20260705") && keys->linesToComeBack().size() == 2
                       && placeOnDisk(fix) == QStringLiteral("0");
            })) << text3()->text().toStdString() << " | " << keys->linesToComeBack().join(u'|').toStdString() << " | "
                << keptOnDisk().toStdString();
            if (crash == 1)
                crashAndReopen(keptOnDisk());
        }
        if (c.meanwhile) {
            EXPECT_TRUE(told.value(0).startsWith(QStringLiteral("No se ha hecho la corrección «20260705» del QSO 2.")))
                << told.join(u'|').toStdString();
        }
        typeAll(QStringLiteral("\n"));
        sendEachLineBack(lines);
        settle();
        reader.stop();
        EXPECT_TRUE(test::waitFor([&] { return !QFile::exists(path); })) << keptOnDisk().toStdString();
        EXPECT_EQ(test::qsoLines(contest.db(), list, "[INDICATIU], [DATA]", "[NUM QSO]").mid(1).join(" | ").toStdString(),
                  "EA3BBB 2026-07-05 | EA5AAA 2026-07-05 | EA5BBB 2026-07-05");
        closeLog();
    }
}

// Two lines put aside while the disk was full, and behind them, the disk
// freed, a correction of the first typed from the new QSO's line (Down,
// then Up twice) and a line: on disk the correction is one of the first
// line's QSO, so a crash before they are stored loses none of it.
TEST_F(TypingAheadTest, ACorrectionTypedBelowLinesPutAsideIsKeptOnDiskForItsLine)
{
    test::FailingDisk disk;
    twoQsosInQuickEntryOnThisDisk();
    disk.fail(SQLITE_FULL);
    typeAll(QString::fromUtf8("↓xq1aaa 59101 jn11ab 15.21\n⏸\n↓xq2bbb 59102 jn11ac 15.22\n⏸\n"));
    disk.heal();
    typeAll(QString::fromUtf8("↓↓↑↑19.32\n↓↓↓xq3ccc 59103 jn11ad 15.23\n"));
    const QByteArray onDisk = keptOnDisk();
    EXPECT_EQ(QString::fromUtf8(onDisk).split(QStringLiteral("\r\n")).join(u'|').toStdString(),
              QStringLiteral("%1|xq1aaa 59 101 jn11ab 15.21|xq2bbb 59 102 jn11ac 15.22|xq3ccc 59103 jn11ad 15.23|"
                             "\t%1\t0\t19.32\t\t\t1\t0\t\t2|")
                  .arg(list)
                  .toStdString());
    crashAndReopen(onDisk);
    sendEachLineBack({"xq1aaa 59 101 jn11ab 15.21", "xq2bbb 59 102 jn11ac 15.22", "xq3ccc 59103 jn11ad 15.23"});
    settle();
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Pendents.txt"))));
    EXPECT_EQ(qsos().mid(2).join(" | ").toStdString(),
              "XQ1AAA 59 101 JN11AB 19:32 | XQ2BBB 59 102 JN11AC 15:22 | XQ3CCC 59 103 JN11AD 15:23");
}

// Two lines put aside while the disk was full still wait for their
// numbers; typed behind them while another station holds the file, the
// next lines are kept on disk with the numbers after both, never with the
// second one's. After a crash every line comes back with a number of its
// own, in the order typed: so too from a file that gave one number to two
// of them, where the later lines give way rather than swap places.
TEST_F(TypingAheadTest, LinesTypedBehindTwoPutAsideWhileTheFileIsHeldAreNumberedAfterBoth)
{
    const QString keptFirst = QStringLiteral("%1|xq1aaa 59 101 jn11ab 15.21|xq2bbb 59 102 jn11ac 15.22|");
    QByteArray onDisk;
    {
        test::FailingDisk disk;
        twoQsosInQuickEntryOnThisDisk();
        disk.fail(SQLITE_FULL);
        typeAll(QString::fromUtf8("↓xq1aaa 59101 jn11ab 15.21\n⏸\n↓xq2bbb 59102 jn11ac 15.22\n⏸\n"));
        disk.heal();
        auto other = std::make_unique<test::HeldFile>(folder.file(QStringLiteral("Contest.mdb")), true);
        ASSERT_TRUE(other->held());
        typeAll(QString::fromUtf8("↓xq3ccc 59103 jn11ad 15.23\n↓xq4ddd 59104 jn11ae 15.24\n"));
        ASSERT_TRUE(test::waitFor([&] { return keptOnDisk().contains("xq4ddd"); })) << keptOnDisk().toStdString();
        onDisk = keptOnDisk();
        EXPECT_EQ(QString::fromUtf8(onDisk).split(QStringLiteral("\r\n")).join(u'|').toStdString(),
                  (keptFirst + QStringLiteral("xq3ccc 59103 jn11ad 15.23\t5|xq4ddd 59104 jn11ae 15.24\t6|"))
                      .arg(list)
                      .toStdString());
        // Gone there (its writes finished on a file let go, as no kill
        // would: the file below is what it left).
        other.reset();
        w.reset();
    }
    const std::vector<const char*> lines{"xq1aaa 59 101 jn11ab 15.21", "xq2bbb 59 102 jn11ac 15.22",
                                         "xq3ccc 59103 jn11ad 15.23", "xq4ddd 59104 jn11ae 15.24"};
    const std::string inOrder = "003 XQ1AAA 101 JN11AB | 004 XQ2BBB 102 JN11AC | 005 XQ3CCC 103 JN11AD | "
                                "006 XQ4DDD 104 JN11AE";
    // Each file for the list of a contest laid anew.
    const QString left = QString::fromUtf8(onDisk);
    for (const QString& file : {QStringLiteral("%1") + left.mid(left.indexOf(QStringLiteral("\r\n"))),
                                QString(keptFirst + QStringLiteral("xq3ccc 59103 jn11ad 15.23\t4|xq4ddd 59104 jn11ae 15.24\t5|"))
                                    .replace(u'|', QStringLiteral("\r\n"))}) {
        SCOPED_TRACE(file.toStdString());
        w.reset();
        contest = test::ContestBuilder();
        twoQsos();
        crashAndReopen(file.arg(list).toUtf8());
        sendEachLineBack(lines);
        settle();
        EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Pendents.txt"))));
        EXPECT_EQ(byNumber(true).mid(2).join(" | ").toStdString(), inOrder);
    }
}

// Two lines put aside while the disk was full, a line stored once it was
// freed, and behind them, from the new QSO's line, a correction two rows
// up: the second line put aside, which stands above the QSO stored as its
// number puts it. On disk it is one of that line's QSO, and made there
// after a crash.
TEST_F(TypingAheadTest, ACorrectionTypedPastAQsoStoredBelowLinesPutAsideIsKeptForTheLineItReaches)
{
    test::FailingDisk disk;
    twoQsosInQuickEntryOnThisDisk();
    disk.fail(SQLITE_FULL);
    typeAll(QString::fromUtf8("↓xq1aaa 59101 jn11ab 15.21\n⏸\n↓xq2bbb 59102 jn11ac 15.22\n⏸\n"));
    disk.heal();
    typeAll(QString::fromUtf8("↓xq3ccc 59103 jn11ad 15.23\n"));
    test::settle();
    typeAll(QString::fromUtf8("↓↓↑↑20.46\n"));
    const QByteArray onDisk = keptOnDisk();
    EXPECT_TRUE(QString::fromUtf8(onDisk).endsWith(QStringLiteral("\t%1\t0\t20.46\t\t\t2\t0\t\t2\r\n").arg(list)))
        << onDisk.toStdString();
    crashAndReopen(onDisk);
    sendEachLineBack({"xq1aaa 59 101 jn11ab 15.21", "xq2bbb 59 102 jn11ac 15.22"});
    settle();
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Pendents.txt"))));
    EXPECT_EQ(byNumber(true).mid(2).join(" | ").toStdString(),
              "003 XQ1AAA 101 JN11AB | 004 XQ2BBB 102 JN11AC | 005 XQ3CCC 103 JN11AD");
    EXPECT_EQ(qsos().mid(2).join(" | ").toStdString(),
              "XQ3CCC 59 103 JN11AD 15:23 | XQ1AAA 59 101 JN11AB 15:21 | XQ2BBB 59 102 JN11AC 20:46");
}

// A line put aside while the disk was full, a line stored once it was
// freed, and a delete of that stored QSO typed from the new QSO's line
// behind them: on disk the delete names the QSO stored, by its number, not
// the line put aside above it.
TEST_F(TypingAheadTest, ADeleteTypedBelowAQsoStoredAfterALinePutAsideIsKeptForThatQso)
{
    test::FailingDisk disk;
    twoQsosInQuickEntryOnThisDisk();
    disk.fail(SQLITE_FULL);
    typeAll(QString::fromUtf8("↓xq1aaa 59101 jn11ab 15.21\n⏸\n"));
    disk.heal();
    typeAll(QString::fromUtf8("↓xq2bbb 59102 jn11ac 15.22\n"));
    test::settle();
    const qint64 stored = contest.db()
                              .scalar("SELECT [NUM QSO] FROM [QSO] WHERE [ID LLISTA] = ? AND [INDICATIU] = 'XQ2BBB'", {list})
                              .toLongLong();
    ASSERT_GT(stored, 0) << qsos().join(" | ").toStdString();
    typeAll(QString::fromUtf8("↓↓↑⌦"));
    const QStringList onDisk = QString::fromUtf8(keptOnDisk()).split(QStringLiteral("\r\n"));
    const QStringList deletes = onDisk.filter(QStringLiteral("M_BorrarQSO"));
    ASSERT_EQ(deletes.size(), 1) << onDisk.join(u'|').toStdString();
    EXPECT_TRUE(deletes.first().startsWith(QStringLiteral("\t%1\t%2\t").arg(list).arg(stored)))
        << deletes.first().toStdString();
}

// F7 typed behind a line put aside while the disk was full, on that line,
// and after a switch to the 432 MHz list on its last QSO: on disk each is a
// command of its QSO. After a crash the line's QSO steps to the next mode
// once stored, and the other list's QSO once its log is shown.
TEST_F(TypingAheadTest, AnF7TypedBehindALinePutAsideIsKeptOnDiskAndStepsTheModeAfterACrash)
{
    test::FailingDisk disk;
    contest = test::ContestBuilder();
    contest.mode(QStringLiteral("SSB"), QStringLiteral("S")).mode(QStringLiteral("CW"), QStringLiteral("C"));
    twoQsos();
    const int uhf = twoBands();
    contest.qso(uhf, Qso().call("DL1AAA").received("001").locator("JO11AA").at("2026-07-04", "15:05:00").serial(7).sent("007"));
    Database::closeAll();
    open(true);
    quickEntryOn();
    disk.fail(SQLITE_FULL);
    typeAll(QString::fromUtf8("↓xq1aaa 59101 jn11ab 15.21\n⏸\n"));
    disk.heal();
    typeAll(QString::fromUtf8("↓↓↑⒎②↓↓↑⒎"));
    const QByteArray onDisk = keptOnDisk();
    const QStringList steps = QString::fromUtf8(onDisk).split(QStringLiteral("\r\n")).filter(QStringLiteral("\tF7"));
    ASSERT_EQ(steps.size(), 2) << onDisk.toStdString();
    EXPECT_TRUE(steps.at(0).startsWith(QStringLiteral("\t%1\t0\t\t\tF7\t1\t").arg(list))) << steps.at(0).toStdString();
    EXPECT_TRUE(steps.at(1).startsWith(QStringLiteral("\t%1\t7\t\t\tF7").arg(uhf))) << steps.at(1).toStdString();
    crashAndReopen(onDisk);
    sendEachLineBack({"xq1aaa 59 101 jn11ab 15.21"});
    settle();
    const auto modeOf = [&](const char* call) {
        return contest.db().scalar("SELECT [MODE] FROM [QSO] WHERE [INDICATIU] = ?", {QString::fromUtf8(call)}).toString();
    };
    EXPECT_EQ(modeOf("XQ1AAA").toStdString(), "CW");
    EXPECT_EQ(modeOf("DL1AAA").toStdString(), "SSB");
    typeAll(QString::fromUtf8("②"));
    settle();
    EXPECT_EQ(w->session()->idLlista(), uhf);
    EXPECT_EQ(modeOf("DL1AAA").toStdString(), "CW");
    EXPECT_EQ(modeOf("EA3BBB").toStdString(), "SSB");
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Pendents.txt"))));
}

// A delete and a time correction kept on disk behind a line of the 144 MHz
// list: the delete asks again once the line is stored, and the operator
// switches to the 432 MHz list before he answers it Yes, at the question
// (`atQuestion`) or before it showed, while the line still stood to be sent
// (`beforeSending`, then a look-up). The correction, typed before the
// crash, is made first on the line's QSO; the switch goes through after it,
// and only a key typed at the question answers it.
void TypingAheadTest::switchAroundAKeptDelete(const QString& beforeSending, const QString& atQuestion)
{
    contest = test::ContestBuilder();
    twoQsos();
    const int uhf = twoBands();
    using Correction = TypedJournal::Kept::Correction;
    ASSERT_TRUE(TypedJournal::keep(folder.file(QStringLiteral("Pendents.txt")),
                                   {list,
                                    {{QStringLiteral("xq1aaa 59101 jn11ab 15.21")}},
                                    {},
                                    {Correction{list, 2, {}, false, QStringLiteral("M_BorrarQSO")},
                                     Correction{list, 0, QStringLiteral("15.33"), false, {}, 1}}}));
    open(true);
    if (!beforeSending.isEmpty()) {
        KeyPath* keys = LogEntry::of(*w)->keys();
        ASSERT_TRUE(test::waitFor([&] { return keys->caughtUp() && !text3()->text().isEmpty(); }));
        typeAll(beforeSending + QString::fromUtf8("⏸⏸⏸"));
        const std::vector<TypedJournal::KeyTyped> ahead = keys->keysTypedAhead();
        ASSERT_FALSE(ahead.empty());
        ASSERT_EQ(ahead.back().switchesTo, uhf);
    }
    QStringList told;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->text().contains(QStringLiteral("EA3BBB"))) {
            reader.stop();
            typeAll(atQuestion);
            reader.start(20);
        } else if (box) {
            told << box->text();
            box->accept();
        }
    });
    reader.start(20);
    sendEachLineBack({"xq1aaa 59101 jn11ab 15.21"});
    ASSERT_TRUE(test::waitFor([&] { return w->session()->idLlista() == uhf; }));
    settle();
    EXPECT_EQ(told.join(" || ").toStdString(), "");
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Pendents.txt"))));
    EXPECT_EQ(qsos().join(" | ").toStdString(), "EA3AAA 59 001 JN11AA 15:00 | XQ1AAA 59 101 JN11AB 15:33");
}

TEST_F(TypingAheadTest, AListSwitchTypedAtAQuestionAKeptDeleteAsksWaitsForWhatWasKeptBehindIt)
{
    switchAroundAKeptDelete({}, QString::fromUtf8("②ⓢ"));
}

TEST_F(TypingAheadTest, AListSwitchTypedBeforeAKeptDeleteAsksGoesOnAfterWhatWasKeptAheadOfIt)
{
    switchAroundAKeptDelete(QString::fromUtf8("②"), QString::fromUtf8("ⓢ"));
}

// A delete kept on disk behind lines asks again once they are stored; the
// correction kept behind it waits for the operator's answer instead of
// being typed at the question, where its Enter would answer it (No) and
// the correction land on the QSO the question left current.
TEST_F(TypingAheadTest, ACorrectionKeptBehindADeleteWaitsForTheQuestionsAnswer)
{
    contest = test::ContestBuilder();
    twoQsos();
    using Correction = TypedJournal::Kept::Correction;
    ASSERT_TRUE(TypedJournal::keep(folder.file(QStringLiteral("Pendents.txt")),
                                   {list,
                                    {{QStringLiteral("xq1aaa 59101 jn11ab 15.21")},
                                     {QStringLiteral("xq2bbb 59102 jn11ac 15.22")},
                                     {QStringLiteral("xq3ccc 59103 jn11ad 15.23")}},
                                    {},
                                    {Correction{list, 0, {}, false, QStringLiteral("M_BorrarQSO"), 2},
                                     Correction{list, 0, QStringLiteral("15.33"), false, {}, 3}}}));
    open(true);
    // He reads the question a while before he answers it: whatever is kept
    // behind it has had time to reach it.
    QStringList asked;
    int seenFor = 0;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        seenFor = box ? seenFor + 1 : 0;
        if (box && seenFor == 5) {
            asked << box->text();
            box->button(QMessageBox::Yes)->click();
        }
    });
    reader.start(100);
    KeyPath* keys = LogEntry::of(*w)->keys();
    for (const char* line : {"xq1aaa 59101 jn11ab 15.21", "xq2bbb 59102 jn11ac 15.22", "xq3ccc 59103 jn11ad 15.23"}) {
        ASSERT_TRUE(test::waitFor([&] { return keys->caughtUp() && text3()->text() == QString::fromUtf8(line); }))
            << text3()->text().toStdString();
        typeAll(QStringLiteral("\n"));
    }
    ASSERT_TRUE(test::waitFor([&] { return !asked.isEmpty(); }));
    EXPECT_TRUE(asked.first().contains(QStringLiteral("XQ2BBB"), Qt::CaseInsensitive)) << asked.first().toStdString();
    settle();
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Pendents.txt"))));
    EXPECT_EQ(qsos().mid(2).join(" | ").toStdString(), "XQ1AAA 59 101 JN11AB 15:21 | XQ3CCC 59 103 JN11AD 15:33");
}

// An annul or F7 of the first of two lines kept on disk, typed before the
// crash and followed there by the operator's way back to the new QSO's
// line, which the disk does not keep: once done after the lines are stored,
// the cursor is back on the new QSO's line, as he left it, so the line he
// types next (with a Down, as after any line) is a QSO of its own and
// corrects none of those that came back.
TEST_F(TypingAheadTest, AKeptCommandDoneAfterACrashLeavesTheCursorOnTheNewQsosLine)
{
    struct Case {
        const char* command;
        const char* annulled;
    };
    for (const Case& c : std::vector<Case>{{"M_AnularQSO", "XQ1AAA"}, {"F7", ""}}) {
        SCOPED_TRACE(c.command);
        w.reset();
        contest = test::ContestBuilder();
        contest.mode(QStringLiteral("SSB"), QStringLiteral("S")).mode(QStringLiteral("CW"), QStringLiteral("C"));
        twoQsos();
        using Correction = TypedJournal::Kept::Correction;
        ASSERT_TRUE(TypedJournal::keep(folder.file(QStringLiteral("Pendents.txt")),
                                       {list,
                                        {{QStringLiteral("xq1aaa 59101 jn11ab 15.21")},
                                         {QStringLiteral("xq2bbb 59102 jn11ac 15.22")}},
                                        {},
                                        {Correction{list, 0, {}, false, QString::fromUtf8(c.command), 1}}}));
        open(true);
        QTimer reader;
        QObject::connect(&reader, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->click() : box->accept();
        });
        reader.start(50);
        sendEachLineBack({"xq1aaa 59101 jn11ab 15.21", "xq2bbb 59102 jn11ac 15.22"});
        settle();
        EXPECT_TRUE(newQsoShown());
        typeAll(QString::fromUtf8("↓xq3ccc 59103 jn11ad 15.23\n"));
        settle();
        EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Pendents.txt"))));
        EXPECT_EQ(qsos().mid(2).join(" | ").toStdString(),
                  "XQ1AAA 59 101 JN11AB 15:21 | XQ2BBB 59 102 JN11AC 15:22 | XQ3CCC 59 103 JN11AD 15:23");
        EXPECT_EQ(annulled().join(u' ').toStdString(), c.annulled);
    }
}

// A line kept on disk is still there, once, while its keys are given back
// to the quick-entry line, until it stands there whole: a crash at any key
// of that loses nothing and brings back nothing twice.
TEST_F(TypingAheadTest, ALineComingBackStaysOnDiskWhileItsKeysAreGivenBack)
{
    contest = test::ContestBuilder();
    twoQsos();
    const std::vector<const char*> lines{"xq1aaa 59101 jn11ab 15.21", "dl2bbb 59102 jn11ac 15.22"};
    ASSERT_TRUE(TypedJournal::keep(folder.file(QStringLiteral("Pendents.txt")),
                                   {list, {{QString::fromUtf8(lines.at(0))}, {QString::fromUtf8(lines.at(1))}}}));
    open(true);
    // Each key given back, where the disk held the line other than once.
    QStringList missed;
    int seen = 0;
    QObject::connect(text3(), &QLineEdit::textChanged, [&](const QString& text) {
        for (const char* line : lines)
            if (!text.isEmpty() && QString::fromUtf8(line).startsWith(text)) {
                ++seen;
                if (keptOnDisk().count(line) != 1)
                    missed << text;
            }
    });
    sendEachLineBack(lines);
    settle();
    EXPECT_GT(seen, 20);
    EXPECT_EQ(missed.join(" | ").toStdString(), "");
    EXPECT_EQ(qsos().mid(2).join(" | ").toStdString(), "XQ1AAA 59 101 JN11AB 15:21 | DL2BBB 59 102 JN11AC 15:22");
}

// While another station holds the whole file, the keys typed are handled
// as they come, never each after the wait for the file: a line sent is on
// disk as its Enter is handled, and a list switch and keys on the other
// list typed behind it take far less than that wait (where the station
// read that list's rows at each key). Once the file is free the line is
// stored, the switch made, and the F7 steps the other list's last QSO.
TEST_F(TypingAheadTest, KeysTypedWhileAnotherStationHoldsTheFileNeverWaitForIt)
{
    contest = test::ContestBuilder();
    contest.mode(QStringLiteral("SSB"), QStringLiteral("S")).mode(QStringLiteral("CW"), QStringLiteral("C"));
    twoQsos();
    const int uhf = twoBands();
    contest.qso(uhf, Qso().call("DL1AAA").received("001").locator("JO11AA").at("2026-07-04", "15:05:00").serial(7).sent("007"));
    open(true);
    quickEntryOn();
    std::unique_ptr<test::HeldFile> other;
    const int patience = holdWholeFile(other);
    QElapsedTimer typing;
    typing.start();
    typeAll(QString::fromUtf8("↓xq1aaa 59101 jn11ab 15.21\n"));
    EXPECT_TRUE(QString::fromUtf8(keptOnDisk()).contains(QStringLiteral("\r\nxq1aaa 59101 jn11ab 15.21\t3\r\n")))
        << keptOnDisk().toStdString();
    typeAll(QString::fromUtf8("②↓↓↑⒎"));
    EXPECT_LT(typing.elapsed(), patience / 2);
    ASSERT_TRUE(other->held());
    EXPECT_TRUE(QString::fromUtf8(keptOnDisk()).contains(QStringLiteral("\r\nxq1aaa 59101 jn11ab 15.21\t3\r\n")))
        << keptOnDisk().toStdString();
    other.reset();
    settle();
    EXPECT_EQ(byNumber().mid(2).join(" | ").toStdString(), "003 XQ1AAA");
    EXPECT_EQ(w->session()->idLlista(), uhf);
    const auto modeOf = [&](const char* call) {
        return contest.db().scalar("SELECT [MODE] FROM [QSO] WHERE [INDICATIU] = ?", {QString::fromUtf8(call)}).toString();
    };
    EXPECT_EQ(modeOf("DL1AAA").toStdString(), "CW");
    EXPECT_EQ(modeOf("XQ1AAA").toStdString(), "SSB");
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Pendents.txt"))));
}

// Another station holds the whole file from before a list switch: the F7
// typed on the other list's last QSO behind it is on disk while the file is
// held, as a command of that QSO, and a crash meanwhile steps that QSO once
// its log is shown again. It reached only the new QSO's line there, unread,
// and was lost.
TEST_F(TypingAheadTest, AnF7TypedOnAnotherListWhileTheFileIsHeldOutlivesACrash)
{
    int uhf = 0;
    const auto lay = [&] {
        contest = test::ContestBuilder();
        contest.mode(QStringLiteral("SSB"), QStringLiteral("S")).mode(QStringLiteral("CW"), QStringLiteral("C"));
        twoQsos();
        uhf = twoBands();
        contest.qso(uhf,
                    Qso().call("DL1AAA").received("001").locator("JO11AA").at("2026-07-04", "15:05:00").serial(7).sent("007"));
    };
    lay();
    open(true);
    quickEntryOn();
    std::unique_ptr<test::HeldFile> other;
    holdWholeFile(other);
    typeAll(QString::fromUtf8("↓xq1aaa 59101 jn11ab 15.21\n②↓↓↑⒎"));
    ASSERT_TRUE(other->held());
    QByteArray onDisk;
    EXPECT_TRUE(test::waitFor([&] {
        onDisk = keptOnDisk();
        return onDisk.contains(QStringLiteral("\t%1\t7\t\t\tF7").arg(uhf).toUtf8());
    }, 10000)) << onDisk.toStdString();
    ASSERT_TRUE(onDisk.contains("\r\nxq1aaa 59101 jn11ab 15.21\t3\r\n")) << onDisk.toStdString();
    // Killed there: what it left is the file above, on the contest as it was.
    other.reset();
    w.reset();
    const int vhfBefore = list;
    const int uhfBefore = uhf;
    lay();
    QString left = QString::fromUtf8(onDisk);
    left.replace(QStringLiteral("\t%1\t").arg(uhfBefore), QStringLiteral("\t%1\t").arg(uhf));
    left.replace(0, QString::number(vhfBefore).size(), QString::number(list));
    crashAndReopen(left.toUtf8());
    sendEachLineBack({"xq1aaa 59101 jn11ab 15.21"});
    typeAll(QString::fromUtf8("②"));
    settle();
    EXPECT_EQ(w->session()->idLlista(), uhf);
    const auto modeOf = [&](int of, const char* call) {
        return contest.db()
            .scalar("SELECT [MODE] FROM [QSO] WHERE [ID LLISTA] = ? AND [INDICATIU] = ?", {of, QString::fromUtf8(call)})
            .toString();
    };
    EXPECT_EQ(modeOf(uhf, "DL1AAA").toStdString(), "CW");
    EXPECT_EQ(modeOf(list, "XQ1AAA").toStdString(), "SSB");
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Pendents.txt"))));
}

// On a list whose first QSO is not yet worked, whether a row is the new
// QSO's asks which number this station holds, at every key. While another
// station holds the whole file that is the number as last read: a line
// and the next typed behind it are handled at once (the wait for the file
// at each key made them take seconds, and its failure ended the program),
// the line on disk while the file is held and stored once it is free.
TEST_F(TypingAheadTest, TypingOnAnEmptyListWhileAnotherStationHoldsTheFileNeverWaitsForIt)
{
    contest = test::ContestBuilder();
    list = contest.list(List().band(144).title("EA4TST 144"));
    open(true);
    quickEntryOn();
    settle();
    std::unique_ptr<test::HeldFile> other;
    const int patience = holdWholeFile(other);
    QElapsedTimer typing;
    typing.start();
    typeAll(QString::fromUtf8("xq1aaa 59101 jn11ab 15.21\n↓xq2bbb 59102"));
    EXPECT_LT(typing.elapsed(), patience / 2);
    ASSERT_TRUE(other->held());
    EXPECT_TRUE(QString::fromUtf8(keptOnDisk()).contains(QStringLiteral("\r\nxq1aaa 59101 jn11ab 15.21\t1\r\n")))
        << keptOnDisk().toStdString();
    other.reset();
    typeAll(QString::fromUtf8(" jn11ac 15.22\n"));
    settle();
    EXPECT_EQ(byNumber().join(" | ").toStdString(), "001 XQ1AAA | 002 XQ2BBB");
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Pendents.txt"))));
}

// A long list scrolled through: the QSO the operator stands on, and the
// list's first, are no longer among the rows kept. Another station then
// holds the whole file past the wait, and he types a new locator for that
// QSO, a correction in quick entry or the locator's cell in the grid. The
// keys wait for the file, as behind a write that waits (its banner up, no
// box), and the locator is stored once the file is free. A read of either
// row while held ended the station, or told the write failed and left the
// locator untyped.
TEST_F(TypingAheadTest, ALocatorTypedOnAQsoNoLongerReadWaitsForTheFileAnotherStationHolds)
{
    struct Case {
        const char* name;
        bool quick;
    };
    for (const Case& c : {Case{"quick entry", true}, Case{"grid", false}}) {
        SCOPED_TRACE(c.name);
        if (w)
            closeLog();
        contest = test::ContestBuilder();
        list = contest.list(List().band(144).title("EA4TST 144"));
        constexpr int kQsos = 3000;  // more rows than the grid keeps as read
        contest.db().exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                           "INSERT INTO [QSO] ([ID LLISTA], [NUM QSO], [INDICATIU], [INDICATIU NET], [DATA], [HORA], "
                           "[RST ENVIAT], [CONTROL ENVIAT], [RST REBUT], [CONTROL REBUT], [QTH LOCATOR], [GRID], "
                           "[MODE], [PUNTS], [NUL], [REPETIT]) "
                           "SELECT ?, i, 'XQ' || i || 'A', 'XQ' || i || 'A', '2026-07-04', '15:00:00', '59', "
                           "printf('%03d', i), '59', printf('%03d', i), 'JN11AA', 'JN11', 'SSB', 1, 0, 0 FROM n"),
            {kQsos, list});
        open(true);
        if (c.quick)
            quickEntryOn();
        ASSERT_TRUE(test::waitFor([&] { return !w->countingFigures(); }));
        settle();
        const int row = m()->rowOfId(
            contest.db()
                .scalar(QStringLiteral("SELECT [ID] FROM [QSO] WHERE [ID LLISTA] = ? AND [NUM QSO] = 1001"), {list})
                .toLongLong());
        ASSERT_GE(row, 0);
        grid()->scrollTo(cell(row, "QTH LOCATOR"));
        grid()->setCurrentIndex(cell(row, "QTH LOCATOR"));
        settle();
        ASSERT_EQ(w->currentRow(), row);
        // Then he scrolls through the list to its foot, his QSO staying current.
        for (int r = 0; r < m()->count(); ++r)
            m()->data(cell(r, "INDICATIU"));
        grid()->scrollToBottom();
        test::settle();
        std::unique_ptr<test::HeldFile> other;
        holdWholeFile(other);
        typeAll(QString::fromUtf8("jn22bb\n"));
        EXPECT_TRUE(typist.boxes.isEmpty()) << typist.boxes.join(u'\n').toStdString();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        ASSERT_TRUE(other->held());
        auto* waiting = w->findChild<QLabel*>(QStringLiteral("WritesWaiting"));
        EXPECT_TRUE(waiting && waiting->isVisible());
        other.reset();
        settle();
        EXPECT_TRUE(typist.boxes.isEmpty()) << typist.boxes.join(u'\n').toStdString();
        const auto locatorOf = [&](int number) {
            return contest.db()
                .scalar(QStringLiteral("SELECT [QTH LOCATOR] FROM [QSO] WHERE [ID LLISTA] = ? AND [NUM QSO] = ?"),
                        {list, number})
                .toString()
                .toStdString();
        };
        EXPECT_EQ(locatorOf(1001), "JN22BB");
        EXPECT_EQ(locatorOf(1000), "JN11AA");
        EXPECT_EQ(locatorOf(1002), "JN11AA");
        EXPECT_EQ(
            contest.db().scalar(QStringLiteral("SELECT count(*) FROM [QSO] WHERE [ID LLISTA] = ?"), {list}).toInt(),
            kQsos);
        EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Pendents.txt"))));
    }
}

// What a kill leaves on disk at the moment a write of the grid's held keys
// commits: the kept file as it stands then, before the station rewrites it.
class KilledAtCommit {
public:
    KilledAtCommit(const Database& db, QString kept) : kept_(std::move(kept))
    {
        const QVariant h = db.qt().driver()->handle();
        handle_ = h.isValid() ? *static_cast<sqlite3* const*>(h.constData()) : nullptr;
        if (!handle_)
            return;
        sqlite3_update_hook(
            handle_,
            [](void* self, int, const char*, const char* table, sqlite3_int64) {
                if (QByteArrayView(table) == "QSO")
                    static_cast<KilledAtCommit*>(self)->qsoWritten_ = true;
            },
            this);
        sqlite3_rollback_hook(handle_, [](void* self) { static_cast<KilledAtCommit*>(self)->qsoWritten_ = false; }, this);
        sqlite3_commit_hook(
            handle_,
            [](void* self) {
                auto* k = static_cast<KilledAtCommit*>(self);
                if (std::exchange(k->qsoWritten_, false)) {
                    QFile f(k->kept_);
                    k->onDisk = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                    ++k->commits;
                }
                return 0;
            },
            this);
    }
    ~KilledAtCommit()
    {
        if (!handle_)
            return;
        sqlite3_update_hook(handle_, nullptr, nullptr);
        sqlite3_rollback_hook(handle_, nullptr, nullptr);
        sqlite3_commit_hook(handle_, nullptr, nullptr);
    }
    bool hooked() const { return handle_ != nullptr; }
    QByteArray onDisk;  // as the last commit that wrote a QSO found it
    int commits = 0;

private:
    QString kept_;
    sqlite3* handle_ = nullptr;
    bool qsoWritten_ = false;
};

// Keys typed into the grid while another station holds the file wait, kept
// on disk; once it is free they are done, and the disk follows each. Killed
// right as a value they typed is committed, before the disk has followed,
// the station opens again with the value stored: it is not typed again (no
// second QSO, no "changed by another station" over its own write), and the
// keys after it go on from where it left the cursor, as without the kill.
TEST_F(TypingAheadTest, AGridValueCommittedJustBeforeAKillIsNotTypedAgain)
{
    struct Case {
        const char* what;
        int row;             // where the cursor stands: a QSO, or the new QSO's line (-1)
        const char* field;
        const char* typed;   // while held: the last write and, behind it, keys that write nothing
        const char* stored;  // the list's QSOs once done
        const char* meanwhile = nullptr;  // what another station then sets on the QSO written
    };
    const std::vector<Case> cases = {
        {"a locator typed on a QSO", 1, "QTH LOCATOR", "jn33cc\n", " EA3AAA 001 JN11AA |  EA3BBB 002 JN33CC"},
        {"a call typed on the new QSO's line", -1, "INDICATIU", "xq9hld\n5",
         " EA3AAA 001 JN11AA |  EA3BBB 002 JN12AA | 003 XQ9HLD  "},
        {"a call typed on the new QSO's line, its locator then typed by another station", -1, "INDICATIU",
         "xq9hld\n5", " EA3AAA 001 JN11AA |  EA3BBB 002 JN12AA | 003 XQ9HLD  JN55EE", "[QTH LOCATOR] = 'JN55EE'"},
    };
    const QString keptFile = folder.file(QStringLiteral("Pendents.txt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        contest = test::ContestBuilder();
        twoQsos();
        open(true);
        const auto typeHeldAndLetGo = [&] {
            grid()->setFocus();
            grid()->setCurrentIndex(cell(c.row < 0 ? m()->count() : c.row, c.field));
            std::unique_ptr<test::HeldFile> other;
            holdWholeFile(other);
            typeAll(QString::fromUtf8(c.typed));
            EXPECT_TRUE(QFile::exists(keptFile));
            other.reset();
            settle();
            EXPECT_TRUE(test::waitFor([&] { return !QFile::exists(keptFile); })) << keptOnDisk().toStdString();
        };
        // Every box that comes up is read and answered.
        QStringList boxes;
        QTimer seen;
        answerEveryBox(seen, boxes);
        auto killed = std::make_unique<KilledAtCommit>(w->session()->db(), keptFile);
        ASSERT_TRUE(killed->hooked());
        typeHeldAndLetGo();
        ASSERT_EQ(killed->commits, 1);
        const QByteArray atCommit = killed->onDisk;
        killed.reset();
        ASSERT_TRUE(atCommit.contains("\t\tgridkeys\t")) << atCommit.toStdString();
        // Where the keys left the cursor, and what stands in its cell.
        const auto where = [&] {
            const QModelIndex at = grid()->currentIndex();
            const QLineEdit* editor = cellEditor();
            return QStringLiteral("%1 %2 «%3»")
                .arg(at.row() < m()->count() ? m()->storedValue(at.row(), QStringLiteral("NUM QSO")).toString()
                                             : QStringLiteral("new"))
                .arg(m()->column(at.column()).dataField)
                .arg(editor ? editor->text() : QString())
                .toStdString();
        };
        const std::string leftAt = where();
        const std::string boxesAt = boxes.join(" | ").toStdString();
        // The kill, as the commit left the file and the disk: what stands
        // in the cell is not written by a closing window.
        if (QLineEdit* editor = cellEditor())
            emit grid()->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        const qint64 written = m()->id(m()->count() - 1);
        boxes.clear();
        crashAndReopen(atCommit, [&] {
            if (c.meanwhile)
                contest.db().exec(QStringLiteral("UPDATE [QSO] SET %1 WHERE [ID] = ?").arg(QLatin1String(c.meanwhile)),
                                  {written});
        });
        EXPECT_TRUE(test::waitFor([&] { return !QFile::exists(keptFile); })) << keptOnDisk().toStdString();
        settle();
        seen.stop();
        // Those its write raised are not raised again.
        EXPECT_EQ(boxes.join(" | ").toStdString(), "") << "before the kill: " << boxesAt;
        EXPECT_EQ(byNumber(true).join(" | ").toStdString(), c.stored);
        EXPECT_EQ(where(), leftAt);
        if (QLineEdit* editor = cellEditor())
            emit grid()->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        closeLog();
    }
}

}  // namespace
