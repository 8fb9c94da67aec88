// Stations logging into one shared folder, each a real process with its own
// log window: whatever the timing, every QSO typed is stored once, in a row
// of its own. The database is read row by row afterwards.
#include "log/KeyPath.h"
#include "log/LogEntry.h"
#include "log/LogSession.h"
#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "BurstTyping.h"
#include "LogWindowFixture.h"
#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "support/ChildProcess.h"
#include "support/Rows.h"
#include "support/Waiting.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QSet>
#include <QScopeGuard>
#include <QSqlRecord>
#include <QTableView>
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace kx::test {
namespace {
using kx::test::waitFor;

const char* const kStationFolder = "KX_STATION_FOLDER";

// A key pressed and let go where the keyboard focus is, as the window system sends it.
void keyAtFocus(int key, const QString& text)
{
    QWidget* to = QApplication::focusWidget();
    ASSERT_NE(to, nullptr);
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &up);
}

// A quick-entry line typed key by key and entered.
void typeLine(const QString& text)
{
    for (const QChar c : text)
        keyAtFocus(c.toUpper().unicode(), QString(c));
    keyAtFocus(Qt::Key_Return, QStringLiteral("\r"));
}

// Another station: opens the log of the list named, says "OPEN", then types
// each line it is sent ("LINE text") and says "DONE"; "QUIT" closes the log.
KX_CHILD(::testing::Test, SharedFolderStation)
{
    const QString folder = qEnvironmentVariable(kStationFolder);
    ProgramFolder::setPath(folder);
    RecordingMessageSink messages;
    MainWindow main;
    ProgramState& s = state();
    s.ModeVista.clear();
    s.UsuariXarxa = QStringLiteral("Station2");
    s.ConcursActual = qEnvironmentVariableIntValue("KX_STATION_CONTEST");
    s.LlistaActual = qEnvironmentVariableIntValue("KX_STATION_LIST");
    auto log = std::make_unique<LogWindow>();
    log->load();
    log->show();
    log->activateWindow();
    QApplication::processEvents();
    log->finishOpening();
    keepQuickEntryOn(main);
    std::printf("OPEN\n");
    std::fflush(stdout);
    for (std::string command; std::getline(std::cin, command) && command != "QUIT";) {
        if (command.rfind("LINE ", 0) == 0)
            typeLine(QString::fromStdString(command.substr(5)));
        QApplication::processEvents();
        std::printf("DONE\n");
        std::fflush(stdout);
    }
    log->close();
    log.reset();
    state().ModeTACLog = false;
    Database::closeAll();
}

// Hands each key posted to it to the widget that has the focus when the
// key's turn comes, as the window system does.
class Keyboard : public QObject {
protected:
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)
            return QObject::event(e);
        auto* key = static_cast<QKeyEvent*>(e);
        ++handed_;
        QWidget* to = QApplication::focusWidget();
        if (!to)
            return true;
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
        QApplication::sendEvent(to, &copy);
        return true;
    }

public:
    // Key presses and releases handed on (or dropped, with no focus) so far.
    int handed() const { return handed_; }

private:
    int handed_ = 0;
};

class SharedFolderTest : public LogWindowFixture {
protected:
    ~SharedFolderTest() override
    {
        for (QProcess* p : {station.get(), holder.get()})
            if (p && p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
    }

    // Another station's long write (a recount, a list of changes) holds
    // Contest.mdb for `ms`, then lets go, having taken `away` (a file or a
    // folder) away if named; returns once it holds it.
    void hold(int ms, const QString& away = {})
    {
        holder = startLockHolder(
            {.file = folder.file(QStringLiteral("Contest.mdb")), .turns = {{Lock::Write, ms}}, .takeAway = away});
    }
    bool holding() const { return holder->state() != QProcess::NotRunning; }

    // Lists "EA3TST 144" and "EA3TST 432" of one QSO each, both in the
    // main window's chooser, which is shown: the first is `list`; returns
    // the second.
    int twoListsInTheChooser()
    {
        list = contest.list(List().title("EA3TST 144"));
        const int other = contest.list(List().band(432).title("EA3TST 432"));
        contest.qso(list, Qso().call("F6AAA").sent("001").at("2026-07-04", "15:00:00"));
        contest.qso(other, Qso().call("F6ZZZ").sent("001").at("2026-07-04", "15:00:00"));
        main.logChooser()->addItem(QStringLiteral("EA3TST 144"), list);
        main.logChooser()->addItem(QStringLiteral("EA3TST 432"), other);
        main.show();
        return other;
    }

    // Keys posted to whatever has the focus, all at once, as the window
    // system hands over what the operator typed ("↓" is Down, "\n" Enter,
    // "⌥" Alt with the next key); returns once each has been handed on and
    // what it started has run.
    void typeAhead(const QString& script)
    {
        QObject* to = &keyboard_;
        const int handed = keyboard_.handed() + 2 * int(script.size() - script.count(u'⌥'));
        Qt::KeyboardModifiers mods = Qt::NoModifier;
        for (const QChar c : script) {
            if (c == u'⌥') {
                mods = Qt::AltModifier;
                continue;
            }
            const int key = c == u'↓' ? int(Qt::Key_Down) : c == u'\n' ? int(Qt::Key_Return) : c.toUpper().unicode();
            const QString text =
                c == u'↓' || mods != Qt::NoModifier ? QString() : c == u'\n' ? QStringLiteral("\r") : QString(c);
            QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, mods, text));
            QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, mods, text));
            mods = Qt::NoModifier;
        }
        ASSERT_TRUE(waitFor([&] { return keyboard_.handed() == handed; }));
        settle();
    }
    // The notice that a QSO waits for the file.
    bool saysItWaits() const
    {
        const auto* notice = w->findChild<QLabel*>(QStringLiteral("WritesWaiting"));
        return notice && notice->isVisible();
    }

    // Starts the other station on the list; it opens its log meanwhile.
    void startStation()
    {
        station = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kStationFolder), folder.path());
        env.insert(QStringLiteral("KX_STATION_CONTEST"), QString::number(contest.contest()));
        env.insert(QStringLiteral("KX_STATION_LIST"), QString::number(list));
        test::startChild(*station, QStringLiteral("SharedFolderStation"), env);
    }
    // Waits for the other station to say `word`.
    void heard(const char* word)
    {
        ASSERT_TRUE(test::hear(*station, said_, word)) << said_.toStdString();
        log_ += said_.left(said_.indexOf(word) + qsizetype(qstrlen(word)));
        said_.remove(0, said_.indexOf(word) + qsizetype(qstrlen(word)));
    }
    void stationTypes(const char* line)
    {
        station->write(QByteArray("LINE ") + line + '\n');
        heard("DONE");
    }
    void stationQuits()
    {
        station->write("QUIT\n");
        ASSERT_TRUE(station->waitForFinished(30000));
        EXPECT_EQ(station->exitCode(), 0) << (log_ + said_ + station->readAll()).toStdString();
    }

    // Every QSO of the list in the order stored: callsign, report, exchange,
    // locator, number and serial sent.
    QStringList rows(int of = 0) const
    {
        return qsoLines(contest.db(), of ? of : list,
                        "[INDICATIU], [RST REBUT], [CONTROL REBUT], [QTH LOCATOR], [NUM QSO], [CONTROL ENVIAT]");
    }

    // The operator opens the main window's list chooser with the mouse and
    // clicks the entry titled `title` in its list.
    void pickWithMouse(const QString& title)
    {
        QComboBox* chooser = main.logChooser();
        const auto click = [](QWidget* on, QEvent::Type type, QPoint at) {
            QMouseEvent e(type, at, on->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(on, &e);
        };
        click(chooser, QEvent::MouseButtonPress, chooser->rect().center());
        click(chooser, QEvent::MouseButtonRelease, chooser->rect().center());
        QAbstractItemView* view = chooser->view();
        ASSERT_TRUE(view->isVisible());
        QElapsedTimer open;
        open.start();
        // A release within a double click's time of the popup opening is taken
        // as the opening click's: the operator's comes later.
        waitFor([&] { return open.elapsed() > QApplication::doubleClickInterval(); });
        settle();
        const int entry = chooser->findText(title);
        ASSERT_GE(entry, 0);
        const QPoint at = view->visualRect(chooser->model()->index(entry, 0)).center();
        QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        click(view->viewport(), QEvent::MouseButtonPress, at);
        click(view->viewport(), QEvent::MouseButtonRelease, at);
        QApplication::processEvents();
        EXPECT_FALSE(view->isVisible());
    }

    std::unique_ptr<QProcess> station;
    std::unique_ptr<QProcess> holder;
    Keyboard keyboard_;
    QByteArray said_;
    QByteArray log_;  // all it said, for a failure
};

// Both stations open the log of an empty list at the same moment. The
// list's first QSO, not yet worked, is the next QSO of the station holding
// its number; the other's is a row of its own, numbered as that station
// holds. Whichever logs first, this station's QSO is stored with the serial
// its "Siguiente nº" showed, and the two QSOs share no number.
TEST_F(SharedFolderTest, TwoStationsFirstQsosOnANewListLandInRowsOfTheirOwn)
{
    struct Case {
        const char* first;  // "here" or "there"
        bool grid;          // here the callsign is typed into the grid's cell, not a line
        QStringList expected;  // by callsign, without number and serial
    };
    const std::vector<Case> cases = {
        {"here", false, {"EA2RACE 59 101 JN11DD", "EA4RACE 59 202 IN80EE"}},
        {"there", false, {"EA2RACE 59 101 JN11DD", "EA4RACE 59 202 IN80EE"}},
        {"here", true, {"EA2RACE 59  ", "EA4RACE 59 202 IN80EE"}},
        {"there", true, {"EA2RACE 59  ", "EA4RACE 59 202 IN80EE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("first to log: ") + c.first + (c.grid ? ", in the grid" : ""));
        list = contest.list();
        startStation();
        open(true);
        if (!c.grid)
            keepQuickEntryOn(main);
        heard("OPEN");
        const QString shown = w->label(20)->text();
        const auto logHere = [&] {
            if (!c.grid)
                return typeLine(QStringLiteral("ea2race 59101 jn11dd"));
            ASSERT_TRUE(w->isNewQsoRow(w->currentRow()));
            for (const QChar ch : QStringLiteral("ea2race"))
                keyAtFocus(ch.toUpper().unicode(), QString(ch));
            keyAtFocus(Qt::Key_Return, QStringLiteral("\r"));
            QApplication::processEvents();
        };
        if (c.first == std::string("here")) {
            logHere();
            stationTypes("ea4race 59202 in80ee");
        } else {
            stationTypes("ea4race 59202 in80ee");
            logHere();
        }
        stationQuits();
        QStringList got;
        QSet<int> numbers;
        for (const QString& row : rows()) {
            SCOPED_TRACE(row.toStdString());
            QStringList f = row.split(u' ');
            const int num = f.at(f.size() - 2).toInt();
            numbers.insert(num);
            EXPECT_EQ(f.last(), QStringLiteral("%1").arg(num, 3, 10, QChar(u'0')));
            if (f.first() == QLatin1String("EA2RACE")) {
                EXPECT_EQ(f.last().toStdString(), shown.toStdString()) << "shown before the QSO, stored otherwise";
            }
            got << f.mid(0, f.size() - 2).join(u' ');
        }
        got.sort();
        EXPECT_EQ(got.join(" | ").toStdString(), c.expected.join(" | ").toStdString());
        EXPECT_EQ(numbers.size(), 2);
        EXPECT_TRUE(numbers.contains(1)) << "the list's first QSO was left unworked";
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.first().box.text.toStdString();
        w->close();
        w.reset();
        state().ModeTACLog = false;
    }
}

// Another station's recount holds the file for seconds while the operator
// goes on typing QSOs: the window takes every key at once and says that the
// QSO waits; once the file is free every QSO is stored, each once, in order.
TEST_F(SharedFolderTest, QsosTypedWhileAnotherStationWritesAreStoredWhenItIsDone)
{
    struct Case {
        bool grid;  // typed into the grid's callsign cell, not the line
        const char* script;
        QStringList stored;
    };
    const std::vector<Case> cases = {
        {false, "ea5aaa 59013 jn11aa\n↓ea5bbb 59014 jn11bb\n↓ea5ccc 59015 jn11cc\n",
         {"EA5AAA 59 013 JN11AA 3 003", "EA5BBB 59 014 JN11BB 4 004", "EA5CCC 59 015 JN11CC 5 005"}},
        {true, "ea5aaa\n", {"EA5AAA 59   3 003"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid ? "in the grid" : "in the line");
        list = contest.list();
        contest.qso(list, Qso().call("F6AAA").sent("001").at("2026-07-04", "15:00:00"));
        contest.qso(list, Qso().call("F6BBB").sent("002").at("2026-07-04", "15:01:00"));
        const QStringList before = rows();
        open(true);
        if (!c.grid)
            keepQuickEntryOn(main);
        hold(6000);
        typeAhead(QString::fromUtf8(c.script));
        // A click on a stored QSO meanwhile changes nothing of where the QSOs go.
        const QPoint at = w->grid()->visualRect(w->qsos()->index(0, w->qsos()->columnOf("INDICATIU"))).center();
        QMouseEvent click(QEvent::MouseButtonPress, at, w->grid()->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->grid()->viewport(), &click);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->grid()->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w->grid()->viewport(), &release);
        // The window did not stop for the file: the keys are taken, nothing is lost or stored yet.
        EXPECT_TRUE(holding()) << "the window waited for the other station";
        EXPECT_TRUE(saysItWaits());
        EXPECT_EQ(rows().join(" | ").toStdString(), before.join(" | ").toStdString());
        // Then the keys that waited go on: every one of them is handled.
        KeyPath* keys = LogEntry::of(*w)->keys();
        ASSERT_TRUE(waitFor([&] { return !holding() && !saysItWaits() && keys->caughtUp(); }));
        EXPECT_EQ(rows().join(" | ").toStdString(), (before + c.stored).join(" | ").toStdString());
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.first().box.text.toStdString();
        EXPECT_TRUE(w->findChild<QLineEdit*>("Text3")->text().isEmpty());
        w->close();
        w.reset();
        state().ModeTACLog = false;
    }
}

// The operator picks another list in the main window's chooser while a QSO
// waits for the file: the QSO is stored in the list it was typed for, and
// the switch to the list picked waits its turn behind it.
TEST_F(SharedFolderTest, AListChosenWhileAQsoWaitsLeavesTheQsoInItsOwnList)
{
    const int other = twoListsInTheChooser();
    const QStringList before = rows(), otherBefore = rows(other);
    open(true);
    keepQuickEntryOn(main);
    hold(3000);
    typeAhead(QStringLiteral("ea5aaa 59013 jn11aa\n"));
    ASSERT_TRUE(saysItWaits());

    pickWithMouse(QStringLiteral("EA3TST 432"));
    EXPECT_TRUE(holding()) << "the window waited for the other station";
    EXPECT_EQ(main.logChooser()->currentData().toInt(), other);
    ASSERT_TRUE(waitFor([&] { return !holding() && !saysItWaits() && w->session()->idLlista() == other; }));
    EXPECT_EQ(rows(list).join(" | ").toStdString(),
              (before + QStringList{"EA5AAA 59 013 JN11AA 2 002"}).join(" | ").toStdString());
    EXPECT_EQ(rows(other).join(" | ").toStdString(), otherBefore.join(" | ").toStdString());
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.first().box.text.toStdString();
    EXPECT_EQ(state().LlistaActual, other);
}

// The operator switches lists with Alt and a digit while another station
// holds the file, and types on: the switch waits its turn without holding
// the window up, and the log ends on the list chosen, the chooser naming
// it, with the line typed after the switch stored there.
TEST_F(SharedFolderTest, AListSwitchTypedWhileAnotherStationWritesWaitsItsTurn)
{
    const int other = twoListsInTheChooser();
    const QStringList before = rows(), otherBefore = rows(other);
    open(true);
    keepQuickEntryOn(main);
    hold(3000);
    typeAhead(QStringLiteral("⌥2ea5bbb 59007 jn11bb\n"));
    EXPECT_TRUE(holding()) << "the window waited for the other station";
    KeyPath* keys = LogEntry::of(*w)->keys();
    ASSERT_TRUE(waitFor([&] { return !holding() && !saysItWaits() && keys->caughtUp(); }));
    EXPECT_EQ(w->session()->idLlista(), other);
    EXPECT_EQ(state().LlistaActual, other);
    EXPECT_EQ(main.logChooser()->currentData().toInt(), other);
    EXPECT_EQ(rows().join(" | ").toStdString(), before.join(" | ").toStdString());
    EXPECT_EQ(rows(other).join(" | ").toStdString(),
              (otherBefore + QStringList{"EA5BBB 59 007 JN11BB 2 002"}).join(" | ").toStdString());
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.first().box.text.toStdString();
}

// The log is closed while a QSO waits for the file: it is stored before the window goes.
TEST_F(SharedFolderTest, ClosingTheLogStoresTheQsoThatWaits)
{
    list = contest.list();
    contest.qso(list, Qso().call("F6AAA").sent("001").at("2026-07-04", "15:00:00"));
    open(true);
    keepQuickEntryOn(main);
    hold(1500);
    typeAhead(QStringLiteral("ea5aaa 59013 jn11aa\n"));
    ASSERT_TRUE(saysItWaits());
    w->close();
    w.reset();
    EXPECT_EQ(rows().join(" | ").toStdString(), "F6AAA 59  JN01AA 1 001 | EA5AAA 59 013 JN11AA 2 002");
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.first().box.text.toStdString();
}

// The folder, or the log's file, is taken away while a QSO waits to be
// written: the write fails and says so, and why, in a real box; what was typed stays
// where it was typed, with the focus, and once the file is back the next
// Enter stores it, once.
TEST_F(SharedFolderTest, AFailedWriteKeepsWhatWasTypedForTheNextEnter)
{
    struct Case {
        const char* away;  // "Contest.mdb" or the folder
        bool grid;         // typed into the grid's callsign cell, not the line
        const char* stored;
    };
    const std::vector<Case> cases = {
        {"Contest.mdb", false, "EA5AAA 59 013 JN11AA 2 002"},
        {"the folder", false, "EA5AAA 59 013 JN11AA 2 002"},
        {"Contest.mdb", true, "EA5AAA 59   2 002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.away) + (c.grid ? ", in the grid" : ", in the line"));
        list = contest.list();
        contest.qso(list, Qso().call("F6AAA").sent("001").at("2026-07-04", "15:00:00"));
        const QStringList before = rows();
        // The real boxes, answered by the operator's keys.
        setMessageSink(nullptr);
        open(true);
        if (!c.grid)
            keepQuickEntryOn(main);
        const QString away = c.away == std::string("Contest.mdb") ? folder.file(QStringLiteral("Contest.mdb"))
                                                                 : folder.path();
        hold(300, away);
        // Whatever happens, the folder is whole again and closing answers its own boxes.
        const auto restore = qScopeGuard([&] {
            if (!QFileInfo::exists(away))
                QDir().rename(away + QStringLiteral(".away"), away);
            setMessageSink(&messages);
        });
        // The operator answers the box with Enter, as soon as it shows.
        QStringList boxes;
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            boxes << box->text();
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &enter);
        });
        answer.start();
        typeAhead(c.grid ? QStringLiteral("ea5aaa\n") : QStringLiteral("ea5aaa 59013 jn11aa\n"));
        ASSERT_TRUE(waitFor([&] { return !holding() && !boxes.isEmpty() && !saysItWaits(); }));
        answer.stop();
        // The box gone, the window takes the keyboard back when its turn comes.
        EXPECT_TRUE(waitFor([&] {
            QWidget* f = QApplication::focusWidget();
            return !QApplication::activeModalWidget() && f
                   && (c.grid ? qobject_cast<QLineEdit*>(f) && w->grid()->isAncestorOf(f)
                              : f == w->findChild<QLineEdit*>("Text3"));
        })) << "the keyboard went nowhere: focus on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        // What failed, and why.
        EXPECT_EQ(boxes, QStringList{"No se ha podido guardar el QSO. No se puede acceder a la base de datos Contest.mdb."});
        ASSERT_TRUE(QDir().rename(away + QStringLiteral(".away"), away));

        // Kept where it was typed, with the focus.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        if (c.grid) {
            auto* editor = qobject_cast<QLineEdit*>(focus);
            ASSERT_NE(editor, nullptr);
            EXPECT_TRUE(w->grid()->isAncestorOf(editor));
            EXPECT_EQ(editor->text().toUpper(), "EA5AAA");
            EXPECT_EQ(w->grid()->currentIndex(), w->qsos()->index(1, w->qsos()->columnOf("INDICATIU")));
        } else {
            EXPECT_EQ(focus, w->findChild<QLineEdit*>("Text3"));
            EXPECT_EQ(w->findChild<QLineEdit*>("Text3")->text(), "ea5aaa 59 013 jn11aa");
        }
        EXPECT_EQ(rows().join(" | ").toStdString(), before.join(" | ").toStdString());

        typeAhead(QStringLiteral("\n"));
        setMessageSink(&messages);
        EXPECT_EQ(rows().join(" | ").toStdString(), (before + QStringList{c.stored}).join(" | ").toStdString());
        w->close();
        w.reset();
        state().ModeTACLog = false;
    }
}

}  // namespace
}  // namespace kx::test
