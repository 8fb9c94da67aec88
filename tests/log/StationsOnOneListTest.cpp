// Several stations logging into one list of a numbered-serial contest, each
// a real process of its own with its log window on one program folder,
// typing at once. Afterwards the database is read row by row: every QSO is
// its own station's, as typed, with its exchange, and no serial or QSO
// number is given twice in a list.
#include "log/KeyPath.h"
#include "log/ListSwitch.h"
#include "log/LogEntry.h"
#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "log/WaitingWrites.h"
#include "BurstTyping.h"
#include "RealKeys.h"
#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "shell/Application.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/WindowRoutines.h"
#include "station/ChatPanel.h"
#include "station/NetworkConnection.h"
#include "station/NetworkFolder.h"
#include "station/Operators.h"
#include "support/ChildProcess.h"
#include "support/ContestBuilder.h"
#include "support/FailingDisk.h"
#include "support/OtherMachines.h"
#include "support/TempFolder.h"
#include "tools/ProgramClock.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>

namespace kx::test {
namespace {

const char* const kFolder = "KX_STATIONS_FOLDER";

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void settle(int rounds = 20)
{
    for (int i = 0; i < rounds; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// One station's operator, inside its own process.
class Operator {
public:
    Operator(MainWindow& main, LogWindow& log) : main_(main), log_(log) {}

    void quickEntry(bool on)
    {
        QAction* taclog = MainWindow::button(main_.logToolBar(), QStringLiteral("TACLOG"));
        if (taclog->isChecked() != on)
            taclog->trigger();
        LogEntry::of(log_)->focusForTyping();
        settle(5);
    }

    // Types a script ("⌖" stands for Home and the Right arrows to the
    // callsign's column), then waits until every key is handled and every
    // write is done.
    void type(const QString& script, quint32 seed)
    {
        typeOnly(script, seed);
        waitForWrites();
    }

    // Types a script; the writes it asked for may still wait for the file.
    void typeOnly(QString script, quint32 seed)
    {
        script.replace(u'⌖', toCallColumn());
        BurstTypist typist(seed);
        typist.home = &log_;
        typist.type(script, 2);
        if (typist.unanswered)
            say(QStringLiteral("BOX a box was left up, or the focus nowhere: ") + typist.boxes.join(u' '));
        for (const QString& box : typist.boxes)
            say(QStringLiteral("TOOK KEYS ") + box);
    }

    void waitForWrites()
    {
        const LogEntry* entry = LogEntry::of(log_);
        QElapsedTimer t;
        t.start();
        while ((entry->writes()->waiting() || !entry->keys()->caughtUp()) && t.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        settle(3);
    }

    void resend(quint32 seed)
    {
        waitForLineBack();
        type(QStringLiteral("⏎"), seed);
    }

    // The line whose write failed, back in the quick-entry line.
    QString waitForLineBack()
    {
        const LogEntry* entry = LogEntry::of(log_);
        const auto* line = log_.findChild<QLineEdit*>(QStringLiteral("Text3"));
        QElapsedTimer t;
        t.start();
        // Back whole once the keys caught up; others may still wait behind it.
        while ((line->text().isEmpty() || !entry->keys()->caughtUp()) && t.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        if (line->text().isEmpty())
            say(QStringLiteral("BOX the line whose write failed never came back"));
        settle(5);
        return line->text();
    }

    // The next serial the window shows its operator.
    QString forecast() const { return log_.label(20)->text(); }

    // What the other stations flagged, read in as the station's own poll does.
    void refresh()
    {
        if (auto* chat = log_.findChild<ChatPanel*>(QStringLiteral("ChatPanel")))
            chat->poll();
        settle(5);
    }

private:
    QString toCallColumn() const
    {
        QString keys = QStringLiteral("⇱");
        const int call = log_.qsos()->columnOf(QStringLiteral("INDICATIU"));
        for (int c = 0; c < call; ++c)
            if (!log_.grid()->isColumnHidden(c))
                keys += u'→';
        return keys;
    }

    MainWindow& main_;
    LogWindow& log_;
};

// What a soak station types: QSO after QSO, each in the quick-entry line or
// the grid as chance has it. A line or a callsign in the grid comes after
// Down, as operators log; a QSO typed in the grid cell by cell goes on by
// Enter: the callsign, Enter through the reports to the serial received and
// the locator, and Enter on through the points to the next row, where the
// next QSO goes. `‖` parts such a row where the others' QSOs are read in.
struct Typed {
    QString call, received, locator;  // received and locator empty for a callsign alone
    bool line = false;                // typed in the quick-entry line
};
// `how`: "CELLS" types every QSO cell by cell, "LINES" every one in the
// quick-entry line; anything else mixes them.
QList<Typed> soakQsos(const QString& station, int n, quint32 seed, int first, const QString& how, QString& script)
{
    QRandomGenerator random(seed);
    QList<Typed> typed;
    bool quick = false;
    bool onNextRow = false;  // Enter led the cursor to the next QSO's callsign
    for (int i = 0; i < n; ++i) {
        // 0 to 2: a line; 3: a callsign; 4, 5: cells
        const int kind = how == QLatin1String("CELLS")   ? 5
                         : how == QLatin1String("LINES") ? 0
                                                         : int(random.bounded(6));
        const bool nowQuick = kind < 3;
        if (nowQuick != quick) {
            script += nowQuick ? QStringLiteral("Ⓠ") : QStringLiteral("Ⓖ");
            onNextRow = false;
        }
        quick = nowQuick;
        const QString call = QStringLiteral("XQ%1%2").arg(station.right(1)).arg(first + i, 3, 10, QChar(u'0')) + u'Z';
        const QString received = QStringLiteral("%1").arg(random.bounded(1, 999), 3, 10, QChar(u'0'));
        const QString locator = QStringLiteral("JN%1%2AB").arg(random.bounded(10)).arg(random.bounded(10));
        if (quick) {
            script += QStringLiteral("↓") + call.toLower() + " 59" + received + ' ' + locator.toLower() + "⏎";
            typed << Typed{call, received, locator, true};
        } else if (kind == 3) {
            script += QStringLiteral("↓⌖") + call.toLower() + "⏎";
            typed << Typed{call, {}, {}};
            onNextRow = false;
        } else {
            script += (onNextRow ? QString() : QStringLiteral("↓⌖")) + call.toLower() + "⏎⏎⏎⏎" + received + "⏎"
                      + locator.toLower() + QStringLiteral("⏎‖⏎⏎⏎⏎");
            typed << Typed{call, received, locator};
            onNextRow = true;
        }
        script += u'¶';  // a moment to look up: the others' QSOs may come in
    }
    return typed;
}

// The station: opens the log of the list it is given with its main window,
// says "OPEN", then follows the commands it reads, saying "DONE" after each.
KX_CHILD(::testing::Test, StationsOnOneListStation)
{
    const QString folder = qEnvironmentVariable(kFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only inside the tests of several stations";
    // Under every file the station opens: the folder's disk fills on "FULL".
    FailingDisk disk;
    Database::closeAll();
    ProgramFolder::setPath(folder);
    // Given no list, the station only starts as the program does and opens
    // no log, its operator declining to go back after a crash.
    const bool logs = qEnvironmentVariableIntValue("KX_STATIONS_LIST") != 0;
    // A station joined to the folder from a program folder of its own, or
    // started afresh there; one that joins through "XARXA" joins once its
    // main window is up.
    const bool joins = qEnvironmentVariableIsSet("KX_STATIONS_JOIN");
    if (const QString own = qEnvironmentVariable("KX_STATIONS_OWN"); !own.isEmpty()) {
        ProgramFolder::setPath(own);
        if (logs && !joins)
            ProgramFolder::connectTo(folder);
    }
    RecordingMessageSink messages;
    if (!logs)
        messages.answers << MsgAnswer::No;
    registerNetwork();
    registerLogWindow();
    ProgramState& s = state();
    s.ModeVista.clear();
    s.ModeTACLog = false;
    s.LlistaRecuperada = 0;
    s.Idioma = 0;
    s.UsuariXarxa = qEnvironmentVariable("KX_STATIONS_NAME");
    s.ConcursActual = qEnvironmentVariableIntValue("KX_STATIONS_CONTEST");
    s.LlistaActual = qEnvironmentVariableIntValue("KX_STATIONS_LIST");
    MainWindow main;
    main.resize(1180, 960);
    main.show();
    // A station of the folder started as the program starts, or as the
    // program itself starts it from its program folder, where it may be refused.
    if (qEnvironmentVariableIsSet("KX_STATIONS_STARTUP")) {
        if (!qEnvironmentVariableIsSet("KX_STATIONS_PROGRAM")) {
            main.startUp();
        } else if (!startProgram(main)) {
            for (const RecordingMessageSink::Shown& m : messages.shown)
                say(QStringLiteral("BOX ") + m.box.text);
            say(QStringLiteral("REFUSED"));
            Database::closeAll();
            return;
        }
        // Its offer of a recovery comes first, while no log has left a marker.
        const QTimer* offer = main.findChild<QTimer*>(QStringLiteral("Timer1"));
        QElapsedTimer t;
        t.start();
        while (offer && offer->isActive() && t.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        s.UsuariXarxa = qEnvironmentVariable("KX_STATIONS_NAME");
        s.ConcursActual = qEnvironmentVariableIntValue("KX_STATIONS_CONTEST");
        s.LlistaActual = qEnvironmentVariableIntValue("KX_STATIONS_LIST");
    }
    if (joins) {
        setFolderChooser([folder](const QString&) { return folder; });
        setTextAsker([](QWidget*, const QString&, const QString&) -> std::optional<QString> {
            return qEnvironmentVariable("KX_STATIONS_NAME");
        });
        MainWindow::button(main.mainToolBar(), QStringLiteral("XARXA"))->trigger();
        setFolderChooser({});
        setTextAsker({});
        ASSERT_EQ(QDir(ProgramFolder::path()).canonicalPath(), QDir(folder).canonicalPath());
        messages.shown.clear();
    }
    // What its start showed (a crash recovery offered), said before it opens.
    for (const RecordingMessageSink::Shown& m : messages.shown)
        say(QStringLiteral("BOX ") + m.box.text);
    messages.shown.clear();
    if (!logs) {
        say(QStringLiteral("OPEN"));
        for (std::string line; std::getline(std::cin, line) && line != "QUIT";)
            say(QStringLiteral("DONE"));
        Database::closeAll();
        return;
    }
    // The lists Alt+1, Alt+2... choose, in order.
    for (const QString& l : qEnvironmentVariable("KX_STATIONS_CHOOSER").split(u';', Qt::SkipEmptyParts))
        main.logChooser()->addItem(l, l.toInt());
    auto* log = qobject_cast<LogWindow*>(main.showWindow(LogWindow::Name));
    ASSERT_NE(log, nullptr);
    log->finishOpening();
    log->activateWindow();
    settle();
    Operator op(main, *log);
    say(QStringLiteral("OPEN"));
    quint32 seed = quint32(qHash(s.UsuariXarxa));
    for (std::string line; std::getline(std::cin, line) && line != "QUIT";) {
        const QString command = QString::fromStdString(line);
        const QString word = command.section(u' ', 0, 0);
        const QString rest = command.section(u' ', 1);
        if (word == QLatin1String("QUICK") || word == QLatin1String("GRID")) {
            op.quickEntry(word == QLatin1String("QUICK"));
        } else if (word == QLatin1String("KEYS")) {
            op.type(rest, ++seed);
        } else if (word == QLatin1String("BOXKEYS")) {
            // Keys whose boxes come up as the operator sees them, answered by keys.
            MessageSink* recording = setMessageSink(nullptr);
            op.type(rest, ++seed);
            setMessageSink(recording);
        } else if (word == QLatin1String("ASKED")) {
            // "ASKED n KEYS|BORRAR|ANULAR [keys]": the keys, or the log
            // toolbar's button, raise a question; the operator reads it
            // while the station's own poll goes on, and answers Yes once
            // the window shows n QSOs (or 10 s on). Says "ASKING" with the
            // question, and "READIN" when the QSOs were read in meanwhile.
            // A question asked again is told the same way and answered No.
            const int n = rest.section(u' ', 0, 0).toInt();
            const QString how = rest.section(u' ', 1, 1);
            QElapsedTimer reading;
            bool asked = false;
            QTimer answer;
            answer.setInterval(20);
            bool answered = false;
            QObject::connect(&answer, &QTimer::timeout, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box)
                    return;
                if (answered) {
                    say(QStringLiteral("ASKING ") + box->text());
                    if (QAbstractButton* no = box->button(QMessageBox::No))
                        no->click();
                    else
                        box->defaultButton()->click();
                    return;
                }
                if (!asked) {
                    asked = true;
                    reading.start();
                    say(QStringLiteral("ASKING ") + box->text());
                }
                const bool readIn = log->qsos()->count() >= n;
                if (!readIn && reading.elapsed() < 10000)
                    return;
                if (readIn)
                    say(QStringLiteral("READIN"));
                answered = true;
                box->button(QMessageBox::Yes)->click();
            });
            answer.start();
            MessageSink* recording = setMessageSink(nullptr);
            if (how == QLatin1String("KEYS"))
                op.type(rest.section(u' ', 2), ++seed);
            else
                MainWindow::button(main.logToolBar(), how)->trigger();
            setMessageSink(recording);
            op.waitForWrites();
        } else if (word == QLatin1String("REALTIME")) {
            // "Trabajar en tiempo real" ticked, as the operator answers its question.
            log->findChild<QCheckBox*>(QStringLiteral("Check1"))->setChecked(true);
        } else if (word == QLatin1String("WHERE")) {
            say(QStringLiteral("ON %1").arg(log->session() ? log->session()->idLlista() : 0));
        } else if (word == QLatin1String("BEGIN")) {
            // Types the keys of a row, then tells what the row shows while
            // its write waits for the file: its serial sent and number.
            op.typeOnly(rest, ++seed);
            const QsoGridModel* q = log->qsos();
            const int r = q->editingRow();
            say(QStringLiteral("ROW %1|%2|%3")
                    .arg(q->text(r, QStringLiteral("INDICATIU")), q->text(r, QStringLiteral("CONTROL ENVIAT")),
                         q->text(r, QStringLiteral("NUM QSO")))
                + (LogEntry::of(*log)->writes()->waiting() ? QStringLiteral("|waiting") : QString()));
        } else if (word == QLatin1String("WAIT")) {
            op.waitForWrites();
        } else if (word == QLatin1String("FULL") || word == QLatin1String("ROOM")) {
            if (word == QLatin1String("FULL"))
                disk.fail(SQLITE_FULL);
            else
                disk.heal();
        } else if (word == QLatin1String("RESEND")) {
            // The operator looks up: the line whose write failed comes back
            // to the quick-entry line, and Enter sends it again.
            op.resend(++seed);
        } else if (word == QLatin1String("BACK")) {
            // The line whose write failed comes back: "BACK line|serial",
            // what stands in the line and the serial shown beside it.
            const QString line = op.waitForLineBack();
            say(QStringLiteral("BACK %1|%2").arg(line, op.forecast()));
        } else if (word == QLatin1String("ANNULSHOWN")) {
            // "ANNULSHOWN pressed|call": the log toolbar's annul button, and
            // the QSO the cursor stands on (none on the new QSO's line).
            const QAction* annul = MainWindow::button(main.logToolBar(), QStringLiteral("ANULAR"));
            const int r = log->currentRow();
            say(QStringLiteral("ANNULSHOWN %1|%2")
                    .arg(annul->isChecked() ? 1 : 0)
                    .arg(r >= 0 && r < log->qsos()->count() ? log->qsos()->text(r, QStringLiteral("INDICATIU"))
                                                            : QString()));
        } else if (word == QLatin1String("FORECAST")) {
            say(QStringLiteral("FORECAST ") + op.forecast());
        } else if (word == QLatin1String("NOTICE")) {
            // The log's notice line of a serial stored other than shown.
            const auto* notice = log->findChild<QLabel*>(QStringLiteral("SerialChanged"));
            say(QStringLiteral("NOTICE ") + (notice && notice->isVisible() ? notice->text() : QString()));
        } else if (word == QLatin1String("NOPOLL")) {
            // The station reads nothing in of its own: what it shows stays as last read.
            if (auto* poll = log->findChild<QTimer*>(QStringLiteral("Timer4")))
                poll->stop();
        } else if (word == QLatin1String("CELL")) {
            // The serial sent the grid shows on the current row: nothing on
            // a new-row line not yet started.
            const int r = log->currentRow();
            say(QStringLiteral("CELL ") + log->qsos()->text(r, QStringLiteral("CONTROL ENVIAT")));
        } else if (word == QLatin1String("REFRESH")) {
            op.refresh();
        } else if (word == QLatin1String("HEARTBEAT")) {
            if (auto* chat = log->findChild<ChatPanel*>(QStringLiteral("ChatPanel")))
                chat->heartbeat();
            settle();
        } else if (word == QLatin1String("DELETE")) {
            // The log toolbar's delete on the current QSO, its question answered yes.
            messages.answers << MsgAnswer::Yes;
            MainWindow::button(main.logToolBar(), QStringLiteral("BORRAR"))->trigger();
            settle();
            messages.shown.clear();
        } else if (word == QLatin1String("LIST")) {
            listswitch::switchList(*log, rest.toInt());
            settle();
        } else if (word == QLatin1String("SHOWN")) {
            // What the grid shows of each QSO: its callsign, serial sent and number.
            const QsoGridModel* q = log->qsos();
            for (int r = 0; r < q->count(); ++r)
                say(QStringLiteral("SHOWN %1|%2|%3")
                        .arg(q->text(r, QStringLiteral("INDICATIU")), q->text(r, QStringLiteral("CONTROL ENVIAT")),
                             q->text(r, QStringLiteral("NUM QSO"))));
        } else if (word == QLatin1String("LISTED")) {
            // Each QSO the grid shows, blank or not: its callsign and whether it is annulled.
            const QsoGridModel* q = log->qsos();
            for (int r = 0; r < q->count(); ++r)
                say(QStringLiteral("LISTED %1|%2")
                        .arg(q->text(r, QStringLiteral("INDICATIU")))
                        .arg(q->value(r, QStringLiteral("NUL")).toBool() ? 1 : 0));
        } else if (word == QLatin1String("SEES")) {
            // "SEES n": waits for the station's own poll to show n QSOs;
            // says how many it shows, and whether the cursor stands on the
            // next QSO.
            const int n = rest.toInt();
            QElapsedTimer t;
            t.start();
            while (log->qsos()->count() < n && t.elapsed() < 30000)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            say(QStringLiteral("SEES %1|%2")
                    .arg(log->qsos()->count())
                    .arg(log->isNewQsoRow(log->currentRow()) ? QStringLiteral("next") : QStringLiteral("elsewhere")));
        } else if (word == QLatin1String("SOAK")) {
            // "SOAK n seed first [CELLS|LINES]": n QSOs typed in stretches,
            // their callsigns numbered from `first`, the station's own poll
            // reading the others' QSOs in as it goes; with CELLS each QSO
            // is typed in the grid cell by cell, Enter leading on, with
            // LINES each in the quick-entry line.
            QString script;
            const QList<Typed> typed = soakQsos(s.UsuariXarxa, rest.section(u' ', 0, 0).toInt(),
                                                rest.section(u' ', 1, 1).toUInt(), rest.section(u' ', 2, 2).toInt(),
                                                rest.section(u' ', 3, 3), script);
            for (const Typed& t : typed)
                say(QStringLiteral("TYPED %1|%2|%3").arg(t.call, t.received, t.locator));
            const QStringList stretches = script.split(u'¶', Qt::SkipEmptyParts);
            for (qsizetype i = 0; i < stretches.size(); ++i) {
                QString keys = stretches.at(i);
                if (keys.startsWith(u'Ⓠ') || keys.startsWith(u'Ⓖ')) {
                    op.quickEntry(keys.startsWith(u'Ⓠ'));
                    keys.remove(0, 1);
                }
                if (typed.at(i).line) {
                    // The serial the operator reads before sending the line.
                    op.type(keys.left(1), ++seed);
                    keys.remove(0, 1);
                    say(QStringLiteral("FORECAST %1|%2").arg(typed.at(i).call, op.forecast()));
                }
                const QStringList parts = keys.split(u'‖');
                for (qsizetype p = 0; p < parts.size(); ++p) {
                    if (p > 0)
                        op.refresh();
                    op.type(parts.at(p), ++seed);
                }
                if (seed % 3 == 0)
                    op.refresh();
            }
        }
        for (const RecordingMessageSink::Shown& m : messages.shown)
            say(QStringLiteral("BOX ") + m.box.text);
        messages.shown.clear();
        say(QStringLiteral("DONE"));
    }
    main.closeWindow(LogWindow::Name);
    settle();
    state().ModeTACLog = false;
    Database::closeAll();
}

// A station process of the test's and what it said.
struct Station {
    QString name;
    std::unique_ptr<QProcess> process;
    QByteArray said;
    QByteArray all;
};

class StationsOnOneListTest : public ::testing::Test {
protected:
    StationsOnOneListTest()
    {
        contest.exchange(1).method(1).pointsPerKm(1.0);
        contest.part(Part(1).from("2026-07-04", "14:00:00").to("2026-07-05", "14:00:00"));
        QImage map(774, 508, QImage::Format_RGB32);
        map.fill(Qt::white);
        map.save(folder.file(QStringLiteral("QTHS.GIF")), "PNG");
    }
    ~StationsOnOneListTest() override
    {
        for (auto& [name, st] : stations)
            if (st.process->state() != QProcess::NotRunning) {
                st.process->kill();
                st.process->waitForFinished();
            }
        if (holder && holder->state() != QProcess::NotRunning) {
            holder->kill();
            holder->waitForFinished();
        }
    }

    // Starts station `name` on `list` and waits until its log is open; one
    // that `startsUp` first starts as the program does on its own folder.
    void start(const QString& name, int list, bool startsUp = false)
    {
        launch(name, list, startsUp);
        heard(name, "OPEN");
    }
    // Starts station `name` without waiting for it.
    void launch(const QString& name, int list, bool startsUp)
    {
        Station& st = stations[name];
        st.name = name;
        st.process = std::make_unique<QProcess>();
        st.process->setProcessChannelMode(QProcess::MergedChannels);  // its errors with what it says
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kFolder), folder.path());
        env.insert(QStringLiteral("KX_STATIONS_CONTEST"), QString::number(contest.contest()));
        env.insert(QStringLiteral("KX_STATIONS_LIST"), QString::number(list));
        env.insert(QStringLiteral("KX_STATIONS_NAME"), name);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (startsUp)
            env.insert(QStringLiteral("KX_STATIONS_STARTUP"), QStringLiteral("1"));
        if (const auto own = ownFolders.find(name); own != ownFolders.end())
            env.insert(QStringLiteral("KX_STATIONS_OWN"), own->second);
        if (joining.contains(name))
            env.insert(QStringLiteral("KX_STATIONS_JOIN"), QStringLiteral("1"));
        if (programStarts.contains(name))
            env.insert(QStringLiteral("KX_STATIONS_PROGRAM"), QStringLiteral("1"));
        env.insert(QStringLiteral("KX_STATIONS_CHOOSER"), chooser);
        const auto program = programs.find(name);
        test::startChild(*st.process, QStringLiteral("StationsOnOneListStation"), env,
                         program != programs.end() ? program->second : QString());
    }
    // Sends a command without waiting for it.
    void tell(const QString& name, const QString& command)
    {
        stations[name].process->write(command.toUtf8() + '\n');
        // Sent now: the stations told one after the other work at once.
        stations[name].process->waitForBytesWritten(5000);
    }
    // Waits for the station to say `word`; what it said before is returned.
    QByteArray heard(const QString& name, const char* word, int ms = 120000)
    {
        Station& st = stations[name];
        test::hear(*st.process, st.said, word, ms);
        st.all += st.said;
        EXPECT_TRUE(st.said.contains(word)) << name.toStdString() << " never said " << word << ":\n"
                                            << st.said.right(4000).toStdString();
        const qsizetype at = st.said.indexOf(word);
        const QByteArray before = at >= 0 ? st.said.left(at) : st.said;
        st.said = at >= 0 ? st.said.mid(at + qsizetype(qstrlen(word))) : QByteArray();
        return before;
    }
    // Runs a command and waits for it to be done; no box may have come up.
    QByteArray run(const QString& name, const QString& command)
    {
        tell(name, command);
        const QByteArray out = heard(name, "DONE");
        EXPECT_FALSE(out.contains("BOX ")) << name.toStdString() << ": " << out.toStdString();
        return out;
    }
    void quit(const QString& name)
    {
        tell(name, QStringLiteral("QUIT"));
        Station& st = stations[name];
        ASSERT_TRUE(st.process->waitForFinished(60000));
        st.all += st.said + st.process->readAll();
        EXPECT_EQ(st.process->exitCode(), 0) << st.all.right(4000).toStdString();
        if (qEnvironmentVariableIsSet("KX_STATIONS_DEBUG"))
            std::cerr << name.toStdString() << ":\n" << st.all.toStdString();
    }
    void quitAll()
    {
        for (auto& [name, st] : stations)
            if (st.process->state() != QProcess::NotRunning)
                quit(name);
    }

    // The list's QSOs row by row, by key: callsign, reports, serials,
    // exchange, locator, mode, band and number.
    struct Row {
        qint64 id;
        QString call, rstSent, sent, rstReceived, received, locator, mode;
        qint64 band, num;
        bool annulled;
        QString text() const
        {
            return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 #%9")
                .arg(call, rstSent, sent, rstReceived, received, locator, mode)
                .arg(band)
                .arg(num);
        }
    };
    std::vector<Row> rows(int list) const
    {
        std::vector<Row> out;
        for (const QSqlRecord& r : contest.db().select(
                 QStringLiteral("SELECT [ID], [INDICATIU], [RST ENVIAT], [CONTROL ENVIAT], [RST REBUT], "
                                "[CONTROL REBUT], [QTH LOCATOR], [MODE], [BANDA], [NUM QSO], [NUL] FROM [QSO] "
                                "WHERE [ID LLISTA] = ? ORDER BY [ID]"),
                 {list}))
            out.push_back({r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toString(),
                           r.value(3).toString(), r.value(4).toString(), r.value(5).toString(),
                           r.value(6).toString(), r.value(7).toString(), r.value(8).toLongLong(),
                           r.value(9).toLongLong(), r.value(10).toBool()});
        return out;
    }
    // Each QSO of the list as its callsign, serial received and locator.
    QString logged(int list) const
    {
        QStringList out;
        for (const Row& r : rows(list))
            out << r.call + u' ' + r.received + u' ' + r.locator;
        return out.join(QStringLiteral(" | "));
    }
    QString listing(int list) const
    {
        QStringList out;
        for (const Row& r : rows(list))
            out << r.text();
        return out.join(u'\n');
    }

    // No serial sent and no QSO number of the list given twice; every QSO
    // logged in the test (the list's QSOs after `before`) with its exchange
    // (reports, serial sent, mode and band).
    void expectSoundList(int list, qint64 band, qint64 before = 0)
    {
        QHash<QString, int> sent;
        QHash<qint64, int> numbers;
        for (const Row& r : rows(list)) {
            SCOPED_TRACE(r.text().toStdString());
            ++sent[r.sent];
            ++numbers[r.num];
            if (r.id <= before)
                continue;
            EXPECT_EQ(r.rstSent, "59");
            EXPECT_EQ(r.rstReceived, "59");
            EXPECT_EQ(r.sent, QStringLiteral("%1").arg(r.num, 3, 10, QChar(u'0')));
            EXPECT_FALSE(r.mode.isEmpty());
            EXPECT_EQ(r.band, band);
        }
        for (auto it = sent.cbegin(); it != sent.cend(); ++it)
            EXPECT_EQ(it.value(), 1) << "serial " << it.key().toStdString() << " given " << it.value() << " times\n"
                                     << listing(list).toStdString();
        for (auto it = numbers.cbegin(); it != numbers.cend(); ++it)
            EXPECT_EQ(it.value(), 1) << "number " << it.key() << " given " << it.value() << " times";
        EXPECT_EQ(contest.db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), "ok");
    }

    // What a station's grid shows of each QSO agrees with what is stored.
    void expectShownIsStored(const QString& name, int list)
    {
        const QByteArray out = run(name, QStringLiteral("SHOWN"));
        QHash<QString, QString> stored;
        for (const Row& r : rows(list))
            stored.insert(r.call, r.sent + u'|' + QString::number(r.num));
        for (const QByteArray& line : out.split('\n')) {
            if (!line.startsWith("SHOWN "))
                continue;
            const QStringList f = QString::fromUtf8(line.mid(6)).split(u'|');
            if (f.value(0).isEmpty())
                continue;
            EXPECT_EQ(f.value(1) + u'|' + f.value(2), stored.value(f.value(0)))
                << name.toStdString() << " shows " << line.toStdString();
        }
    }

    // A and B, each at the start of a new line in quick entry, show serials
    // of their own, and each stores its line with the serial it showed.
    void expectEachStoresTheSerialItShows(int list, qint64 before)
    {
        std::map<QString, QString> shown;
        for (const QString& n : {QStringLiteral("A"), QStringLiteral("B")})
            shown[n] = said(run(n, "FORECAST"), "FORECAST");
        EXPECT_NE(shown["A"].toStdString(), shown["B"].toStdString());
        run("B", "KEYS xq2bbb 59202 jn02ab⏎");
        run("A", "KEYS xq1aaa 59101 jn01ab⏎");
        expectShownIsStored("A", list);
        expectShownIsStored("B", list);
        quitAll();
        EXPECT_EQ(storedSent(list, QStringLiteral("XQ1AAA")).toStdString(), shown["A"].toStdString())
            << listing(list).toStdString();
        EXPECT_EQ(storedSent(list, QStringLiteral("XQ2BBB")).toStdString(), shown["B"].toStdString())
            << listing(list).toStdString();
        expectSoundList(list, 144, before);
    }

    // The stations of `names` log `n` QSOs each at once ("SOAK", `how` its
    // kind of entry), their callsigns numbered from `first`: what each typed
    // goes to `typed`, by callsign, and the serial shown before each line
    // to `forecasts`. No box may have come up. `meanwhile` runs while they type.
    void soakAtOnce(const QStringList& names, int n, int first, const QString& how, std::map<QString, Typed>& typed,
                    std::map<QString, QString>& forecasts, const std::function<void()>& meanwhile = {})
    {
        for (int i = 0; i < names.size(); ++i)
            tell(names.at(i),
                 QStringLiteral("SOAK %1 %2 %3 %4").arg(n).arg(seedOfRun() + quint32(i + first)).arg(first).arg(how));
        if (meanwhile)
            meanwhile();
        for (const QString& name : names) {
            const QByteArray out = heard(name, "DONE", 600000);
            for (const QByteArray& line : out.split('\n'))
                if (line.startsWith("TYPED ")) {
                    const QStringList f = QString::fromUtf8(line.mid(6)).split(u'|');
                    typed[f.at(0)] = Typed{f.at(0), f.at(1), f.at(2)};
                } else if (line.startsWith("FORECAST ")) {
                    const QStringList f = QString::fromUtf8(line.mid(9)).split(u'|');
                    if (!f.value(1).isEmpty())
                        forecasts[f.at(0)] = f.at(1);
                }
            EXPECT_FALSE(out.contains("BOX ")) << name.toStdString() << ": " << out.toStdString();
        }
    }

    // Of the QSOs `got` logged after `before`, each was typed, once, and
    // stored as typed; none typed is missing. A new list's first QSO left
    // blank by the station that made it is no QSO.
    static void expectStoredAsTyped(const std::vector<Row>& got, const std::map<QString, Typed>& typed, qint64 before)
    {
        QSet<QString> seen;
        int rewritten = 0;
        for (const Row& r : got) {
            if (r.id <= before || r.call.isEmpty())
                continue;
            const auto it = typed.find(r.call);
            if (it == typed.end() || seen.contains(r.call)) {
                ++rewritten;
                ADD_FAILURE() << "not typed, or twice: " << r.text().toStdString();
                continue;
            }
            seen.insert(r.call);
            if (r.received != it->second.received || r.locator != it->second.locator) {
                ++rewritten;
                ADD_FAILURE() << "typed " << it->second.received.toStdString() << ' '
                              << it->second.locator.toStdString() << ", stored " << r.text().toStdString();
            }
        }
        int lost = 0;
        for (const auto& [call, t] : typed)
            if (!seen.contains(call)) {
                ++lost;
                ADD_FAILURE() << "lost: " << call.toStdString();
            }
        EXPECT_EQ(lost, 0);
        EXPECT_EQ(rewritten, 0);
    }

    // A list whose one QSO, F6AAA with serial 001, was logged before the
    // stations came; `before` is its key.
    struct Logged {
        int list;
        qint64 before;
    };
    Logged listWithAQso(qint64 band)
    {
        const int list = contest.list(List().band(band).title(QStringLiteral("XQ1TST %1").arg(band)));
        return {list, contest.qso(list, Qso().call("F6AAA").sent("001").serial(1).received("005").at("2026-07-04",
                                                                                                     "15:00:00"))};
    }

    // Stations A and B in quick entry on a list of one QSO, where A holds
    // 002 and B 003; A has logged XQ1AAA with its 002.
    Logged twoStationsAfterAsFirstLine()
    {
        const Logged logged = listWithAQso(144);
        start("A", logged.list);
        start("B", logged.list);
        run("A", "QUICK");
        run("B", "QUICK");
        run("A", "KEYS ↓xq1aaa 59101 jn01ab⏎");
        return logged;
    }

    // A logs XQ1CCC, B reads it in and stands on it too, and A raises the
    // question of `how` on it: the question.
    QByteArray askedOnAQsoBothStandOn(const QString& how)
    {
        run("A", "KEYS ↓xq1ccc 59103 jn01ab⏎");
        run("A", "KEYS ↓↑");
        run("B", "REFRESH");
        run("B", "KEYS ↓↑");
        tell("A", "ASKED 4 " + how);
        heard("A", "ASKING");
        return heard("A", "\n");
    }
    // The list's QSOs by key: callsign, and " NUL" when annulled.
    QString callsOf(int list)
    {
        QStringList got;
        for (const Row& r : rows(list))
            got << r.call + (r.annulled ? QStringLiteral(" NUL") : QString());
        return got.join(" | ");
    }

    // A list of a few thousand QSOs logged before the stations came;
    // `before` is the key of the last.
    Logged listOfThousands(qint64 band)
    {
        const int list = contest.list(List().band(band).title(QStringLiteral("XQ1TST %1").arg(band)));
        qint64 last = 0;
        contest.db().transaction([&] {
            for (int i = 1; i <= 3000; ++i)
                last = contest.qso(list, Qso()
                                             .call(QStringLiteral("F6A%1").arg(i))
                                             .sent(QStringLiteral("%1").arg(i, 3, 10, QChar(u'0')))
                                             .serial(i)
                                             .received("005")
                                             .at("2026-07-04", "15:00:00"));
        });
        return {list, last};
    }

    // What a station said after `word` on its last such line.
    static QString said(const QByteArray& out, const QByteArray& word)
    {
        QString value;
        for (const QByteArray& line : out.split('\n'))
            if (line.startsWith(word + ' '))
                value = QString::fromUtf8(line.mid(word.size() + 1)).trimmed();
        return value;
    }
    // The serial sent and number a QSO of the list is stored with.
    QString stored(int list, const QString& call) const
    {
        for (const Row& r : rows(list))
            if (r.call == call)
                return r.sent + u'|' + QString::number(r.num);
        return {};
    }
    QString storedSent(int list, const QString& call) const { return stored(list, call).section(u'|', 0, 0); }
    // Each serial shown beside a line, by its callsign, is the one it is stored with.
    void expectStoredAsShown(int list, const std::map<QString, QStringList>& shown) const
    {
        for (const auto& [call, serials] : shown)
            for (const QString& serial : serials)
                EXPECT_EQ(serial.toStdString(), storedSent(list, call).toStdString())
                    << call.toStdString() << " shown " << serials.join(u' ').toStdString() << '\n'
                    << listing(list).toStdString();
    }

    ProgramFolderFixture folder;
    ContestBuilder contest;
    std::map<QString, Station> stations;
    std::unique_ptr<QProcess> holder;
    // By station: the program folder of its own, for one joined to `folder`.
    std::map<QString, QString> ownFolders;
    // The stations of `ownFolders` that join through "XARXA", as a user does.
    QSet<QString> joining;
    // The stations that start up as the program itself starts.
    QSet<QString> programStarts;
    // The lists of the stations' log choosers, as "id;id": Alt+1, Alt+2...
    QString chooser;
    // By station: the test program of another build it runs, in place of this one's.
    std::map<QString, QString> programs;
};

// C logs its first line while A stands on the list's first QSO, which A
// made and holds; A logs into it; C reads it in and goes Down to its next
// QSO: that is a new QSO, and A's stays A's.
TEST_F(StationsOnOneListTest, DownAfterFillingTheListsFirstQsoLeadsToANewQso)
{
    const int list = contest.list(List().band(1296).title("XQ3TST 1296"));
    start("A", list);  // A opens the empty list first: the first QSO is A's
    start("C", list);
    run("A", "QUICK");
    run("C", "QUICK");
    run("C", "KEYS xq3aaa 59101 jn01ab⏎");
    run("A", "KEYS xq1jem 59201 jn11cd⏎");
    run("C", "REFRESH");
    run("C", "KEYS ↓xq3jii 59001 jn01ab⏎");
    run("A", "REFRESH");
    run("A", "KEYS ↓xq1zzz 59202 jn11ef⏎");
    expectShownIsStored("C", list);
    quitAll();
    EXPECT_EQ(logged(list).toStdString(),
              "XQ1JEM 201 JN11CD | XQ3AAA 101 JN01AB | XQ3JII 001 JN01AB | XQ1ZZZ 202 JN11EF");
    expectSoundList(list, 1296);
}

// Two stations in the grid type a QSO each while a third holds the file:
// both rows start before either is written, and each QSO gets a number and
// serial of its own, the one its row showed while its write waited (what
// the operator sends on the air). Then each goes Down from its QSO, the
// other's read in below it, and logs again: onto a new QSO, never over the
// other's.
TEST_F(StationsOnOneListTest, GridQsosStartedAtOnceGetSerialsOfTheirOwn)
{
    const auto [list, before] = listWithAQso(144);
    start("A", list);
    start("B", list);
    run("A", "KEYS ↓⌖");
    run("B", "KEYS ↓⌖");
    holder = startLockHolder(
        {.file = folder.file(QStringLiteral("Contest.mdb")), .turns = {{Lock::Write, kUntilLetGo}}});
    const QString a = said(run("A", "BEGIN xq1aaa⏎"), "ROW");
    const QString b = said(run("B", "BEGIN xq2bbb⏎"), "ROW");
    letGo(*holder);
    run("A", "WAIT");
    run("B", "WAIT");
    for (const auto& [call, shown] : {std::pair{"XQ1AAA", a}, std::pair{"XQ2BBB", b}}) {
        SCOPED_TRACE(shown.toStdString());
        EXPECT_TRUE(shown.endsWith(QLatin1String("|waiting")));
        EXPECT_EQ(stored(list, QString::fromLatin1(call)), shown.section(u'|', 1, 2)) << listing(list).toStdString();
    }
    run("A", "REFRESH");
    run("B", "REFRESH");
    run("A", "KEYS ↓⌖xq1ccc⏎");
    run("B", "KEYS ↓⌖xq2ddd⏎");
    expectShownIsStored("A", list);
    expectShownIsStored("B", list);
    quitAll();
    QStringList got;
    for (const Row& r : rows(list))
        got << r.call;
    got.sort();  // whichever of A and B had the file first
    EXPECT_EQ(got.join(" | ").toStdString(), "F6AAA | XQ1AAA | XQ1CCC | XQ2BBB | XQ2DDD") << listing(list).toStdString();
    expectSoundList(list, 144, before);
}

// Each station in the quick-entry line shows the serial it sends next.
// Another station logging first changes neither what it shows nor what its
// QSO is stored with.
TEST_F(StationsOnOneListTest, TheNextSerialShownIsTheOneStoredWhenAnotherStationLogsFirst)
{
    const auto [list, before] = listWithAQso(432);
    start("A", list);
    start("B", list);
    // Shown from the opening on, wherever the cursor stands.
    EXPECT_EQ(said(run("A", "FORECAST"), "FORECAST"), "002");
    EXPECT_EQ(said(run("B", "FORECAST"), "FORECAST"), "003");
    run("A", "QUICK");
    run("B", "QUICK");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        run("A", "KEYS ↓");
        run("B", "KEYS ↓");
        const QString a = said(run("A", "FORECAST"), "FORECAST");
        const QString b = said(run("B", "FORECAST"), "FORECAST");
        EXPECT_NE(a, b);
        const QString callA = QStringLiteral("XQ1AA%1").arg(round), callB = QStringLiteral("XQ2BB%1").arg(round);
        run("B", "KEYS " + callB.toLower() + " 59101 jn01ab⏎");
        run("A", "KEYS " + callA.toLower() + " 59102 jn11ab⏎");
        EXPECT_EQ(storedSent(list, callA), a) << listing(list).toStdString();
        EXPECT_EQ(storedSent(list, callB), b) << listing(list).toStdString();
        run("A", "REFRESH");
        run("B", "REFRESH");
    }
    quitAll();
    expectSoundList(list, 432, before);
}

// A station that leaves the list for another, closes its log, or is killed
// and then judged gone lets go of the serial it held: the next station on
// the list is shown it.
TEST_F(StationsOnOneListTest, AGoneStationsSerialIsGivenAgain)
{
    enum class Goes { ToAnotherList, Closed, Killed };
    for (const Goes goes : {Goes::ToAnotherList, Goes::Closed, Goes::Killed}) {
        SCOPED_TRACE(int(goes));
        const int list = listWithAQso(1296).list;
        start("A", list);
        run("A", "QUICK");
        run("A", "KEYS ↓");
        EXPECT_EQ(said(run("A", "FORECAST"), "FORECAST"), "002");
        switch (goes) {
        case Goes::ToAnotherList:
            run("A", QStringLiteral("LIST %1").arg(listWithAQso(2320).list));
            break;
        case Goes::Closed:
            quit("A");
            break;
        case Goes::Killed:
            stations["A"].process->kill();
            stations["A"].process->waitForFinished();
            // Another station's poll, five minutes on, finds A silent.
            ProgramClock::setServerCorrection(station::Operators::kGoneAfterMs + 60000);
            station::Operators().poll(QStringLiteral("C"), false);
            ProgramClock::setServerCorrection(0);
            break;
        }
        start("B", list);
        run("B", "QUICK");
        run("B", "KEYS ↓");
        EXPECT_EQ(said(run("B", "FORECAST"), "FORECAST"), "002");
        run("B", "KEYS xq2bbb 59101 jn01ab⏎");
        quitAll();
        EXPECT_EQ(storedSent(list, QStringLiteral("XQ2BBB")), "002") << listing(list).toStdString();
        expectSoundList(list, 1296);
        stations.clear();
    }
}

// A peer of an earlier release numbers from the QSOs alone. On a folder of
// its release, without the holds, the stations log as before; beside them,
// a QSO it stores under the number a station holds moves that station's
// QSO on to the next free number.
TEST_F(StationsOnOneListTest, APeerOfAnEarlierReleaseStillLogs)
{
    for (const bool holds : {true, false}) {
        SCOPED_TRACE(holds ? "beside the holds" : "on a folder of its release");
        if (!holds)
            contest.db().exec(QStringLiteral("DROP TABLE [SerialHolds]"));  // the earlier release's shape
        auto [list, before] = listWithAQso(144);
        start("A", list);
        start("B", list);
        run("A", "QUICK");
        run("A", "KEYS ↓");
        EXPECT_EQ(said(run("A", "FORECAST"), "FORECAST"), "002");
        if (holds) {
            // The stations of this release each hold a number; the earlier
            // one, registered as its log opened, holds none: a station
            // joining the folder is told.
            EXPECT_FALSE(network::checkFolder(folder.path()).peerWithoutSerialHolds);
            Database::open(QStringLiteral("Extres.mdb"))
                .exec(QStringLiteral("INSERT INTO [Usuaris] ([Usuari], [HoraConnexio], [Control], [IDLlista]) "
                                     "VALUES ('OLD', ?, ?, ?)"),
                      {ProgramClock::computerNow(), ProgramClock::computerNow(), list});
            EXPECT_TRUE(network::checkFolder(folder.path()).peerWithoutSerialHolds);
            before = contest.qso(
                list, Qso().call("XQ9OLD").sent("002").serial(2).received("007").at("2026-07-04", "15:05:00"));
        }
        run("A", "KEYS xq1aaa 59101 jn01ab⏎");
        run("B", "KEYS ↓⌖xq2bbb⏎");
        expectShownIsStored("A", list);
        expectShownIsStored("B", list);
        quitAll();
        EXPECT_EQ(storedSent(list, QStringLiteral("XQ1AAA")), holds ? "004" : "002") << listing(list).toStdString();
        EXPECT_EQ(storedSent(list, QStringLiteral("XQ2BBB")), "003") << listing(list).toStdString();
        expectSoundList(list, 144, before);
        stations.clear();
    }
}

// A new list's first QSO, not yet worked, is made by A or by B; the others
// open the list and leave it for another. Whoever made that QSO, A's
// callsign typed where A's next QSO goes gives a QSO with the exchange a
// new QSO gets, stored with the serial A showed.
TEST_F(StationsOnOneListTest, LeavingAListKeepsTheFirstQsoAnotherStationStandsOn)
{
    struct Case {
        const char* what;
        const char* first;  // the station that opens the list first, making its first QSO
        bool kept;          // A's callsign goes into that QSO, not a new one
    };
    for (const Case& c : {Case{"A made it", "A", true}, Case{"B made it", "B", false}}) {
        SCOPED_TRACE(c.what);
        const int list = contest.list(List().band(144).title("XQ1TST 144"));
        const int other = contest.list(List().band(432).title("XQ1TST 432"));
        start(c.first, list);
        ASSERT_EQ(rows(list).size(), 1u);
        const qint64 first = rows(list).front().id;
        for (const char* name : {"A", "B", "C"})
            if (!stations.count(name))
                start(name, list);
        run("B", QStringLiteral("LIST %1").arg(other));
        run("C", QStringLiteral("LIST %1").arg(other));
        const QString shown = said(run("A", "FORECAST"), "FORECAST");
        run("A", "KEYS ⌖xq1zza⏎");
        quitAll();
        const std::vector<Row> got = rows(list);
        ASSERT_EQ(got.size(), 1u) << listing(list).toStdString();
        EXPECT_EQ(got.front().call, "XQ1ZZA");
        EXPECT_EQ(got.front().id == first, c.kept);
        EXPECT_EQ(got.front().sent.toStdString(), shown.toStdString());
        expectSoundList(list, 144);
        stations.clear();
    }
}

// A, B and C open a new list and type their first QSOs at once, each its
// time before its callsign, in the quick-entry line or in the grid. The
// list's first QSO, blank, is the QSO of the station that made it; the
// others' go to QSOs of their own. Each QSO keeps the time its operator
// typed, and the serial its station showed.
TEST_F(StationsOnOneListTest, FirstQsosTypedAtOnceKeepTheirOwnTimes)
{
    for (const bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "quick-entry line" : "grid");
        const int list = contest.list(List().band(144).title("XQ1TST 144"));
        const QStringList names = {"A", "B", "C"};
        for (const QString& n : names) {
            start(n, list);
            run(n, quick ? QStringLiteral("QUICK") : QStringLiteral("GRID"));
        }
        for (int i = 0; i < names.size(); ++i)
            run(names.at(i), QStringLiteral("KEYS ") + (quick ? "" : "⇱→") + QStringLiteral("14:0%1⏎").arg(i + 1));
        std::map<QString, QString> shown;  // by callsign, the serial its station showed once its time was in
        for (const int i : {1, 0, 2}) {
            const QString call = QStringLiteral("xq%1aaa").arg(i + 1);
            shown[call.toUpper()] = said(run(names.at(i), "FORECAST"), "FORECAST");
            run(names.at(i), QStringLiteral("KEYS ")
                                 + (quick ? call + QStringLiteral(" 5910%1 jn0%1ab⏎").arg(i + 1) : "⌖" + call + "⏎"));
        }
        for (const QString& n : names)
            expectShownIsStored(n, list);
        quitAll();
        for (const auto& [call, serial] : shown)
            EXPECT_EQ(storedSent(list, call).toStdString(), serial.toStdString()) << call.toStdString();
        QStringList got;
        for (const QSqlRecord& r : contest.db().select(
                 QStringLiteral("SELECT [INDICATIU], [HORA] FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [INDICATIU]"),
                 {list}))
            got << r.value(0).toString() + u' ' + r.value(1).toString();
        EXPECT_EQ(got.join(" | ").toStdString(), "XQ1AAA 14:01:00 | XQ2AAA 14:02:00 | XQ3AAA 14:03:00")
            << listing(list).toStdString();
        expectSoundList(list, 144);
        stations.clear();
    }
}

// One, two or three stations open a new list, each its operator reading
// the serial to send before its first QSO: in the next-serial frame and,
// in the grid, on the row it types into. In whatever order they type,
// reading the others' QSOs in first or not, each QSO is stored with what
// its station showed, and no serial is given twice.
TEST_F(StationsOnOneListTest, EachFirstQsoOnANewListIsStoredWithTheSerialItsStationShowed)
{
    struct Case {
        const char* what;
        bool quick;
        QStringList opening;  // in the order they open the list: the first makes its first QSO
        QStringList typing;   // in the order they log
        bool refresh;         // each reads the others' QSOs in before it types
    };
    const std::vector<Case> cases = {
        {"one station", true, {"A"}, {"A"}, false},
        {"two, the second first", true, {"A", "B"}, {"B", "A"}, false},
        {"three, the last first", true, {"A", "B", "C"}, {"C", "A", "B"}, true},
        {"two in the grid, the second first", false, {"A", "B"}, {"B", "A"}, true},
        {"three in the grid", false, {"A", "B", "C"}, {"B", "C", "A"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int list = contest.list(List().band(144).title("XQ1TST 144"));
        std::map<QString, QString> shown;
        for (const QString& n : c.opening) {
            start(n, list);
            run(n, c.quick ? QStringLiteral("QUICK") : QStringLiteral("GRID"));
        }
        const auto cell = [&](const QString& n) { return said(run(n, "CELL"), "CELL").toStdString(); };
        for (const QString& n : c.opening) {
            shown[n] = said(run(n, "FORECAST"), "FORECAST");
            // On the list's first QSO the grid shows its serial at once.
            if (const std::string onRow = cell(n); !c.quick && !onRow.empty()) {
                EXPECT_EQ(onRow, shown[n].toStdString()) << n.toStdString() << " shows two serials";
            }
        }
        if (c.opening.size() == 1) {
            EXPECT_EQ(shown["A"].toStdString(), "001");
        }
        for (const QString& n : c.typing) {
            SCOPED_TRACE(n.toStdString());
            if (c.refresh)
                run(n, "REFRESH");
            EXPECT_EQ(said(run(n, "FORECAST"), "FORECAST").toStdString(), shown[n].toStdString());
            const QString call = "xq" + n.toLower() + "aa";
            if (c.quick) {
                run(n, "KEYS " + call + " 59101 jn01ab⏎");
            } else {
                run(n, "BEGIN ⌖" + call);
                EXPECT_EQ(cell(n), shown[n].toStdString()) << "the row typed into shows another serial";
                run(n, "KEYS ⏎");
            }
        }
        // And the next QSO of each, in the quick-entry line.
        std::map<QString, QString> next;
        for (const QString& n : c.typing) {
            run(n, "QUICK");
            run(n, "KEYS ↓");
            next[n] = said(run(n, "FORECAST"), "FORECAST");
            run(n, "KEYS xq" + n.toLower() + "bb 59102 jn01ab⏎");
        }
        for (const QString& n : c.opening)
            expectShownIsStored(n, list);
        quitAll();
        for (const QString& n : c.opening)
            for (const auto& [call, serial] : {std::pair{"AA", shown[n]}, std::pair{"BB", next[n]}})
                EXPECT_EQ(storedSent(list, "XQ" + n + call).toStdString(), serial.toStdString())
                    << n.toStdString() << " showed one serial and stored another\n"
                    << listing(list).toStdString();
        EXPECT_EQ(int(rows(list).size()), 2 * int(c.opening.size())) << listing(list).toStdString();
        expectSoundList(list, 144);
        stations.clear();
    }
}

// B goes up in the grid to the first QSO A made on a new list and types
// there (after a trip to another list and back). That QSO is A's next,
// shown by A as its serial: B's callsign goes to a QSO of B's own with the
// serial B shows, and A's to that first QSO.
TEST_F(StationsOnOneListTest, AnotherStationsFirstQsoIsLeftToIt)
{
    const int list = contest.list(List().band(144).title("XQ1TST 144"));
    const int other = contest.list(List().band(432).title("XQ1TST 432"));
    start("A", list);
    start("B", list);
    const QString a = said(run("A", "FORECAST"), "FORECAST");
    const QString b = said(run("B", "FORECAST"), "FORECAST");
    EXPECT_EQ(a.toStdString(), "001");
    EXPECT_NE(b, a);
    // Going to another list and back, B is shown its own again.
    run("B", QStringLiteral("LIST %1").arg(other));
    run("B", QStringLiteral("LIST %1").arg(list));
    EXPECT_EQ(said(run("B", "FORECAST"), "FORECAST").toStdString(), b.toStdString());
    run("B", "KEYS ↑⌖xqbaa⏎");
    run("A", "KEYS ⌖xqaaa⏎");
    expectShownIsStored("A", list);
    expectShownIsStored("B", list);
    quitAll();
    EXPECT_EQ(storedSent(list, "XQAAA").toStdString(), a.toStdString()) << listing(list).toStdString();
    EXPECT_EQ(storedSent(list, "XQBAA").toStdString(), b.toStdString()) << listing(list).toStdString();
    expectSoundList(list, 144);
}

// A leaves a new list, closing its log or going to another list, while
// the first QSO it made is still blank and B has logged after it: that QSO
// was A's next alone and goes with A.
TEST_F(StationsOnOneListTest, AStationLeavingANewListDropsTheFirstQsoItLeftBlank)
{
    for (const bool closes : {true, false}) {
        SCOPED_TRACE(closes ? "closes" : "goes to another list");
        const int list = contest.list(List().band(144).title("XQ1TST 144"));
        const int other = contest.list(List().band(432).title("XQ1TST 432"));
        start("A", list);
        start("B", list);
        run("B", "QUICK");
        run("B", "KEYS xqbaa 59101 jn01ab⏎");
        if (closes)
            quit("A");
        else
            run("A", QStringLiteral("LIST %1").arg(other));
        quitAll();
        EXPECT_EQ(logged(list).toStdString(), "XQBAA 101 JN01AB");
        expectSoundList(list, 144);
        stations.clear();
    }
}

// A makes a new list's first QSO and B stands beside it. Then one of them
// is killed and started again, closes its log and opens it again, or goes
// to another list and comes back, while the other logs. Each QSO is stored
// with the serial its station showed before it, on coming back too.
TEST_F(StationsOnOneListTest, AStationComingBackToANewListShowsTheSerialItStores)
{
    enum class Goes { Killed, Closed, ToAnotherList };
    for (const Goes goes : {Goes::Killed, Goes::Closed, Goes::ToAnotherList}) {
        for (const QString& goer : {QStringLiteral("A"), QStringLiteral("B")}) {
            SCOPED_TRACE(goer.toStdString() + " goes, " + std::to_string(int(goes)));
            const int list = contest.list(List().band(144).title("XQ1TST 144"));
            const int other = contest.list(List().band(432).title("XQ1TST 432"));
            const QString stayer = goer == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A");
            start("A", list);
            start("B", list);
            run("A", "QUICK");
            run("B", "QUICK");
            switch (goes) {
            case Goes::Killed:
                stations[goer].process->kill();
                stations[goer].process->waitForFinished();
                break;
            case Goes::Closed:
                quit(goer);
                break;
            case Goes::ToAnotherList:
                run(goer, QStringLiteral("LIST %1").arg(other));
                break;
            }
            std::vector<std::pair<QString, QString>> shown;  // callsign, serial shown before it
            const auto log = [&](const QString& n, const QString& call) {
                run(n, "KEYS ↓");
                shown.emplace_back(call, said(run(n, "FORECAST"), "FORECAST"));
                run(n, "KEYS " + call.toLower() + " 59101 jn01ab⏎");
                run(n, "REFRESH");
            };
            log(stayer, "XQ" + stayer + "AA");
            if (goes == Goes::ToAnotherList) {
                run(goer, QStringLiteral("LIST %1").arg(list));
            } else {
                stations.erase(goer);
                start(goer, list);
                run(goer, "QUICK");
            }
            log(goer, "XQ" + goer + "AA");
            log(stayer, "XQ" + stayer + "BB");
            quitAll();
            for (const auto& [call, serial] : shown)
                EXPECT_EQ(storedSent(list, call).toStdString(), serial.toStdString())
                    << call.toStdString() << " was shown one serial and stored with another\n"
                    << listing(list).toStdString();
            expectSoundList(list, 144);
            stations.clear();
        }
    }
}

// B logs a QSO while A, in the grid, is half way through typing a cell of
// its own; A's poll finds the list flagged. Reading the list in must not
// throw away what A has typed: the cell gets all of it.
TEST_F(StationsOnOneListTest, ReadingTheListInKeepsTheCellBeingTyped)
{
    const auto [list, before] = listWithAQso(144);
    start("A", list);
    start("B", list);
    run("B", "QUICK");
    run("A", "KEYS ↓⌖xq1aaa⏎⏎⏎59⏎101⏎jn0");
    run("B", "KEYS ↓xq2bbb 59102 jn02ab⏎");
    run("A", "REFRESH");
    run("A", "KEYS 1ab⏎");
    run("A", "REFRESH");
    expectShownIsStored("A", list);
    quitAll();
    EXPECT_EQ(logged(list).toStdString(), "F6AAA 005 JN01AA | XQ1AAA 101 JN01AB | XQ2BBB 102 JN02AB");
    expectSoundList(list, 144, before);
}

// B logs two QSOs while A stands still: A's own poll reads them in within
// the refresh wherever A's cursor stands, on the QSO its quick-entry line
// just logged (before the operator's Down), on the new QSO's line with a
// line half typed, or on an older QSO in the grid. The cursor stays where
// it was, the line half typed stays as typed, and what A types next logs a
// QSO of its own.
TEST_F(StationsOnOneListTest, OthersQsosAreReadInWhereverTheCursorStands)
{
    struct Case {
        const char* what;
        const char* entry;   // QUICK or GRID
        const char* before;  // A's keys before B logs
        const char* stands;  // "SEES" and "ANNULSHOWN" of A as B's QSOs are in
        const char* after;   // A's keys afterwards
        const char* logged;  // the list's callsigns in the order stored
    };
    const std::vector<Case> cases = {
        {"on the QSO a quick-entry line logged", "QUICK", "↓xq1aaa 59101 jn01ab⏎", "4|elsewhere 0|XQ1AAA",
         "↓xq1ddd 59104 jn01cd⏎", "F6AAA | XQ1AAA | XQ2BBB | XQ2CCC | XQ1DDD"},
        {"on the new QSO's line, a line half typed", "QUICK", "↓xq1aaa 59101 jn01ab⏎↓xq1dd", "4|next 0|",
         "d 59104 jn01cd⏎", "F6AAA | XQ1AAA | XQ2BBB | XQ2CCC | XQ1DDD"},
        {"on an older QSO in the grid", "GRID", "↓⌖xq1aaa⏎↑", "4|elsewhere 0|F6AAA", "",
         "F6AAA | XQ1AAA | XQ2BBB | XQ2CCC"},
    };
    // On the folder, or each joined to it from a program folder of its own, in real time.
    ProgramClock::setOffset(contest.db(), ProgramClock::offsetFor(QDateTime::currentDateTimeUtc(),
                                                                  QDate(2026, 7, 4), QTime(21, 21)));
    for (const bool joined : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(joined ? "joined, in real time" : "on the folder");
        const int list = listWithAQso(144).list;
        const QTemporaryDir ownA, ownB;
        if (joined) {
            ownFolders["A"] = ownA.path();
            ownFolders["B"] = ownB.path();
        }
        start("A", list);
        start("B", list);
        if (joined) {
            run("A", "REALTIME");
            run("B", "REALTIME");
        }
        run("A", c.entry);
        run("B", "QUICK");
        run("A", QStringLiteral("KEYS ") + QString::fromUtf8(c.before));
        run("B", "KEYS ↓xq2bbb 59102 jn02ab⏎↓xq2ccc 59103 jn02cd⏎");
        const QString sees = said(run("A", "SEES 4"), "SEES");
        const QString on = said(run("A", "ANNULSHOWN"), "ANNULSHOWN");
        EXPECT_EQ((sees + u' ' + on).toStdString(), c.stands);
        if (*c.after)
            run("A", QStringLiteral("KEYS ") + QString::fromUtf8(c.after));
        expectShownIsStored("A", list);
        quitAll();
        QStringList calls;
        for (const Row& r : rows(list))
            calls << r.call;
        EXPECT_EQ(calls.join(" | ").toStdString(), c.logged) << listing(list).toStdString();
        if (*c.after) {
            EXPECT_EQ(storedSent(list, QStringLiteral("XQ1DDD")).toStdString(), "004")
                << listing(list).toStdString();
        }
        expectSoundList(list, 144);
        stations.clear();
        ownFolders.clear();
    }
}

// Two stations type QSOs into the grid of a list of thousands cell by cell:
// the callsign, Enter through the reports to the serial received and the
// locator, and Enter on through the points to the next row, where the next
// QSO goes. Each reads the other's QSOs in half way through a row, first
// one at a time, then as both type at once: the Enter past the points leads
// to the station's own next QSO, never into the other's; and each shows the
// other's QSOs soon after, its cursor still on its next QSO.
TEST_F(StationsOnOneListTest, GridQsosTypedByEnterAcrossRowsNeverLandInAnotherStationsRow)
{
    const auto [list, before] = listOfThousands(144);
    start("A", list);
    start("B", list);
    std::map<QString, Typed> typed;
    // A QSO's cells up to its locator; the Enters after it lead to the next row.
    const auto cells = [&](const QString& call, const QString& received, const QString& locator) {
        typed[call] = Typed{call, received, locator};
        return call.toLower() + "⏎⏎⏎⏎" + received + "⏎" + locator.toLower() + "⏎";
    };
    const QString toNextRow = QStringLiteral("⏎⏎⏎⏎");
    run("A", "KEYS ⌖" + cells("XQ1AAA", "101", "JN11AB"));
    run("B", "KEYS ⌖" + cells("XQ2AAA", "201", "JN12AB") + toNextRow);
    run("A", "REFRESH");
    run("A", "KEYS " + toNextRow + cells("XQ1BBB", "102", "JN11CD"));
    run("B", "REFRESH");
    run("B", "KEYS " + cells("XQ2BBB", "202", "JN12CD"));
    run("A", "KEYS " + toNextRow + cells("XQ1CCC", "103", "JN11EF") + toNextRow);
    run("B", "REFRESH");
    run("B", "KEYS " + toNextRow);
    std::map<QString, QString> forecasts;
    soakAtOnce({"A", "B"}, 6, 100, QStringLiteral("CELLS"), typed, forecasts);
    const int all = int(rows(list).size());
    for (const char* n : {"A", "B"})
        EXPECT_EQ(said(run(n, QStringLiteral("SEES %1").arg(all)), "SEES").toStdString(),
                  QStringLiteral("%1|next").arg(all).toStdString())
            << n;
    expectShownIsStored("A", list);
    expectShownIsStored("B", list);
    quitAll();
    EXPECT_EQ(int(typed.size()), 5 + 2 * 6);
    expectStoredAsTyped(rows(list), typed, before);
    expectSoundList(list, 144, before);
}

// Three stations logging at once, in the quick-entry line and in the grid
// as each operator pleases (a line or a callsign after Down, or a QSO cell
// by cell, Enter leading on to the next row): none is lost, none
// rewritten, no serial given twice. Half way the folder's disk fills for a
// moment while each sends a line, the station joined from a folder of its
// own is killed and started again, and the three press Alt+2 for a new list
// at once, one of them with a box up, where they log the other half. KX_SOAK_QSOS sets the QSOs of the run (300 for
// the full run).
TEST_F(StationsOnOneListTest, ThreeStationsLoggingAtOnceLoseAndRewriteNothing)
{
    const int total = qEnvironmentVariableIsSet("KX_SOAK_QSOS") ? qEnvironmentVariableIntValue("KX_SOAK_QSOS") : 30;
    const auto [list, before] = listWithAQso(144);
    const int fresh = contest.list(List().band(432).title("XQ1TST 432"));
    const QStringList names = {"S1", "S2", "S3"};
    const QTemporaryDir own;
    ownFolders["S3"] = own.path();
    chooser = QStringLiteral("%1;%2").arg(list).arg(fresh);
    for (const QString& n : names)
        start(n, list);
    std::map<QString, Typed> typed;
    std::map<QString, QString> forecasts;  // by callsign, what the line's operator was shown
    const auto soak = [&](int first) { soakAtOnce(names, total / 6, first, {}, typed, forecasts); };
    soak(0);
    for (const QString& n : names)
        expectShownIsStored(n, list);
    // The folder's disk fills for a moment while each station sends a line:
    // each is told, and each line comes back and is stored once there is
    // room, with the serial shown before it.
    std::map<QString, QString> full;  // by station, its line's callsign
    for (int i = 0; i < names.size(); ++i) {
        const QString& n = names.at(i);
        const QString call = QStringLiteral("XQ%1FUL").arg(i + 1);
        full[n] = call;
        typed[call] = Typed{call, QStringLiteral("%1").arg(601 + i), QStringLiteral("JN02AB")};
        run(n, "QUICK");
        run(n, "KEYS ↓");
        forecasts[call] = said(run(n, "FORECAST"), "FORECAST");
    }
    for (const QString& n : names)
        run(n, "FULL");
    for (const QString& n : names)
        tell(n, "KEYS " + full[n].toLower() + " 59" + typed[full[n]].received + " jn02ab⏎");
    for (const QString& n : names)
        EXPECT_TRUE(heard(n, "DONE").contains("BOX No se ha podido guardar el QSO.")) << n.toStdString();
    for (const QString& n : names)
        run(n, "ROOM");
    for (const QString& n : names)
        run(n, "RESEND");
    stations["S3"].process->kill();
    stations["S3"].process->waitForFinished();
    stations.erase("S3");
    start("S3", list);
    run("S2", "GRID");
    // All three press Alt+2 for the new list at once, S2's operator once he
    // has read and answered the box that its delete key brought up.
    tell("S2", "BOXKEYS ↑⌦⏸ⓝ⏸②");
    tell("S1", "KEYS ②");
    tell("S3", "KEYS ②");
    EXPECT_TRUE(heard("S2", "DONE").contains("TOOK KEYS ¿ Desea borrar el QSO con"));
    heard("S1", "DONE");
    heard("S3", "DONE");
    for (const QString& n : names)
        EXPECT_EQ(said(run(n, "WHERE"), "ON"), QString::number(fresh)) << n.toStdString();
    soak(500);
    for (const QString& n : names)
        expectShownIsStored(n, fresh);
    // Beside S1 and S3 logging lines at once, S4, a station of the folder on
    // an X server, types every one of its QSOs in the grid cell by cell as
    // an operator who answers a box once he has read it while typing on:
    // Enter from cell to cell and on to the next row, where the next QSO
    // goes. Its second, a duplicate of S1's first there, raises a box among
    // the Enters he types on: one typed blind moves on with the cells, and he
    // answers the box himself if it is still up once read. At its fourth,
    // another duplicate of S1's, he stops at the box, reads it and answers
    // it, then types on.
    RealKeysStation s4;
    s4.beside = RealKeysStation::Beside{folder.path(), contest.contest(), fresh, QStringLiteral("S4")};
    ASSERT_TRUE(s4.start(false, true)) << s4.failure.toStdString();
    QStringList cells{QString()};  // the keys before he stops at the box, and after
    QStringList mine;  // S4's QSOs: "CALL RECEIVED LOCATOR"
    for (int i = 0; i < 5; ++i) {
        const QString call = i == 1 ? QStringLiteral("XQ1500Z")
                             : i == 3 ? QStringLiteral("XQ1501Z")
                                      : QStringLiteral("XQ4%1Z").arg(700 + i);
        const QString received = QString::number(401 + i);
        const QString locator = QStringLiteral("JN4%1AB").arg(i);
        cells.last() += QStringLiteral("15%1⏎").arg(10 + i) + call.toLower() + "⏎";
        if (i == 3)
            cells << QString();
        cells.last() += QStringLiteral("⏎⏎⏎") + received + "⏎" + locator.toLower() + "⏎⏎⏎⏎";
        mine << call + u' ' + received + u' ' + locator;
    }
    soakAtOnce({"S1", "S3"}, total / 6, 700, QStringLiteral("LINES"), typed, forecasts, [&] {
        s4.typeReacting(cells.at(0), 15);
        s4.waitForKeysHandled(15, RealKeysStation::answerWhenMeant);
        s4.typeReacting(cells.at(1), 15);
        s4.lookUpAndSendWhatCameBack(15);
    });
    // Checked on, whatever boxes showed: what was stored tells why.
    EXPECT_EQ(s4.boxes.size(), 2) << s4.boxes.join(" | ").toStdString() << "\n" << listing(fresh).toStdString();
    for (const QString& box : s4.boxes)
        EXPECT_TRUE(box.startsWith("QSO REPETIDO!!")) << box.toStdString();
    // What S4 shows of each QSO is what is stored.
    std::map<qint64, QString> byNumber;
    for (const Row& r : rows(fresh))
        byNumber[r.num] = r.call + u'|' + r.sent;
    for (const QString& shown : s4.shownRows()) {
        if (!shown.startsWith(u'|')) {
            EXPECT_EQ(shown.section(u'|', 0, 1), byNumber[shown.section(u'|', 2).toLongLong()]) << shown.toStdString();
        }
    }
    quitAll();
    std::vector<Row> got = rows(list);
    for (const Row& r : rows(fresh)) {
        // S4's go apart: its duplicate shares a callsign with S1's QSO.
        if (mine.removeOne(r.call + u' ' + r.received + u' ' + r.locator))
            continue;
        got.push_back(r);
    }
    EXPECT_TRUE(mine.isEmpty()) << "not stored as typed: " << mine.join(" | ").toStdString() << "\n"
                                << listing(fresh).toStdString();
    expectStoredAsTyped(got, typed, before);
    EXPECT_EQ(int(typed.size()), total / 6 * 8 + int(names.size()));
    EXPECT_FALSE(forecasts.empty());
    for (const Row& r : got)
        if (const auto f = forecasts.find(r.call); f != forecasts.end()) {
            EXPECT_EQ(r.sent, f->second) << "shown before the line, stored otherwise: " << r.text().toStdString();
        }
    expectSoundList(list, 144, before);
    expectSoundList(fresh, 432);
}

// Three stations on a new list, S3 joined from a program folder of its own.
// S2 logs the list's first QSOs, then deletes the first and annuls the next
// two, each question left up while S1 and S3 log lines at once: every line
// is stored as typed, with the serial its station showed before it.
TEST_F(StationsOnOneListTest, LinesLoggedWhileAnotherStationDeletesAndAnnulsItsFirstQsosAreAllStored)
{
    const int each = qEnvironmentVariableIsSet("KX_SOAK_QSOS") ? qEnvironmentVariableIntValue("KX_SOAK_QSOS") : 6;
    const int fresh = contest.list(List().band(432).title("XQ1TST 432"));
    const QStringList names = {"S1", "S2", "S3"};
    const QTemporaryDir own;
    ownFolders["S3"] = own.path();
    // S2's QSOs are the list's first three by number: it logs them before
    // the others come, each of whom then holds a number above them.
    start("S2", fresh);
    run("S2", "QUICK");
    std::map<QString, Typed> typed;
    std::map<QString, QString> forecasts;
    for (int i = 1; i <= 3; ++i) {
        const QString call = QStringLiteral("XQ2%1N").arg(i, 3, 10, QChar(u'0'));
        run("S2", QStringLiteral("KEYS %1%2 5910%3 jn02ab⏎")
                      .arg(i > 1 ? QStringLiteral("↓") : QString(), call.toLower())
                      .arg(i));
        if (i > 1)
            typed[call] = Typed{call, QStringLiteral("10%1").arg(i), QStringLiteral("JN02AB")};
    }
    for (const QString& n : {QStringLiteral("S1"), QStringLiteral("S3")}) {
        start(n, fresh);
        run(n, "QUICK");
    }
    soakAtOnce({"S1", "S3"}, each, 1, QStringLiteral("LINES"), typed, forecasts, [&] {
        // S2's QSOs are the list's first: up to the top, however many
        // QSOs were read in meanwhile. Each question stays up until S2 has
        // read in some of the others' lines.
        const QString up = QStringLiteral("↑").repeated(3 + 2 * each);
        for (const QString& keys : {up + u'⌦', up + u'⊘', up + u'↓' + u'⊘'}) {
            tell("S2", QStringLiteral("ASKED %1 KEYS %2").arg(3 + each / 2).arg(keys));
            heard("S2", "DONE");
        }
    });
    // Read in as each station's own poll does: S2's last annul may have
    // come after the others' last lines.
    for (const QString& n : names) {
        run(n, "REFRESH");
        expectShownIsStored(n, fresh);
    }
    quitAll();
    expectStoredAsTyped(rows(fresh), typed, 0);
    for (const Row& r : rows(fresh))
        if (const auto f = forecasts.find(r.call); f != forecasts.end()) {
            EXPECT_EQ(r.sent, f->second) << "shown before the line, stored otherwise: " << r.text().toStdString();
        }
    for (const Row& r : rows(fresh))
        if (r.call.startsWith(QLatin1String("XQ2"))) {
            EXPECT_TRUE(r.annulled) << r.text().toStdString();
        }
    expectSoundList(fresh, 432);
}

// A station joined from a program folder of its own types lines in one
// burst while another holds the file in turns, to write and then whole: each line waits its turn and is stored
// once, as typed, and no box comes up among the keys, however often the
// station found the file held as it looked whether it was free.
TEST_F(StationsOnOneListTest, LinesTypedWhileAnotherStationHoldsTheFileInTurnsRaiseNoBox)
{
    const auto [list, before] = listWithAQso(144);
    const QTemporaryDir own;
    ownFolders["A"] = own.path();
    start("A", list);
    run("A", "QUICK");
    holder = startLockHolder({.file = folder.file(QStringLiteral("Contest.mdb")),
                              .turns = {{Lock::Write, 60, 2}, {Lock::Whole, 300, 2}},
                              .again = true});
    std::map<QString, Typed> typed;
    QString script;
    for (int i = 1; i <= 6; ++i) {
        const QString call = QStringLiteral("XQ1%1H").arg(i, 3, 10, QChar(u'0'));
        typed[call] = Typed{call, QStringLiteral("10%1").arg(i), QStringLiteral("JN01AB")};
        script += QStringLiteral("↓%1 5910%2 jn01ab⏎").arg(call.toLower()).arg(i);
    }
    run("A", QStringLiteral("KEYS ") + script);
    holder->kill();
    holder->waitForFinished();
    holder.reset();
    expectShownIsStored("A", list);
    quitAll();
    expectStoredAsTyped(rows(list), typed, before);
    expectSoundList(list, 144, before);
}

// A opens a new list, making its first QSO, blank, its next. B stands on
// that blank QSO and deletes it before A reads again, or asks to annul it,
// the question left up, while A sends five lines in one burst, the first
// onto that QSO. Each of A's lines is stored once, as typed, with the serial A
// shows, none annulled, and no serial is given twice.
TEST_F(StationsOnOneListTest, LinesSentOntoANewListsBlankFirstQsoWhileAnotherStationDeletesItAreAllStored)
{
    const struct {
        const char* what;
        QString key;
        int readIn;  // B answers once it shows this many QSOs (or 10 s on)
    } cases[] = {
        {"a delete answered at once", QStringLiteral("⌦"), 0},
        {"an annul left up", QStringLiteral("⊘"), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int fresh = contest.list(List().band(432).title("XQ1TST 432"));
        start("A", fresh);
        start("B", fresh);
        run("A", "QUICK");
        run("B", "QUICK");
        run("B", "REFRESH");
        std::map<QString, Typed> typed;
        QString script;
        for (int i = 1; i <= 5; ++i) {
            const QString call = QStringLiteral("XQ1%1N").arg(i, 3, 10, QChar(u'0'));
            typed[call] = Typed{call, QStringLiteral("10%1").arg(i), QStringLiteral("JN01AB")};
            script += QStringLiteral("%1%2 5910%3 jn01ab⏎")
                          .arg(i > 1 ? QStringLiteral("↓") : QString(), call.toLower())
                          .arg(i);
        }
        // Answered at once, it is done before A, whose picture still shows
        // that blank QSO as its next, sends the lines.
        tell("B", QStringLiteral("ASKED %1 KEYS ↑%2").arg(c.readIn).arg(c.key));
        heard("B", c.readIn > 0 ? "ASKING" : "DONE");
        run("A", QStringLiteral("KEYS ") + script);
        if (c.readIn > 0)
            heard("B", "DONE");
        for (const QString& n : {QStringLiteral("A"), QStringLiteral("B")}) {
            run(n, "REFRESH");
            expectShownIsStored(n, fresh);
        }
        quitAll();
        expectStoredAsTyped(rows(fresh), typed, 0);
        for (const Row& r : rows(fresh))
            EXPECT_FALSE(r.annulled) << r.text().toStdString();
        expectSoundList(fresh, 432);
        stations.clear();
    }
}

// Three stations, each from a program folder of its own, log a line on a
// list and press Alt+3 for an empty list at the same moment, type a line
// there and go back with Alt+1, each in one burst of keys (with
// KX_SWITCH_HELD while a fourth holds the file now and then): each is back on
// the list it chose within the minute, its keys never held past it, each
// line stored once in the list it was typed for, with the serial its station
// shows, and none left waiting in Pendents.txt. KX_SWITCH_ROUNDS rounds, the
// list emptied again between rounds; KX_SWITCH_FIRST numbers the first round
// (its callsigns and the holder's seed), so a long soak runs in batches.
TEST_F(StationsOnOneListTest, AListSwitchPressedAtOnceOnThreeStationsLandsEachLineInItsList)
{
    const int rounds = qEnvironmentVariableIsSet("KX_SWITCH_ROUNDS") ? qEnvironmentVariableIntValue("KX_SWITCH_ROUNDS")
                                                                     : 2;
    const int first = qEnvironmentVariableIsSet("KX_SWITCH_FIRST") ? qEnvironmentVariableIntValue("KX_SWITCH_FIRST") : 1;
    const int last = first + rounds - 1;
    const bool held = qEnvironmentVariableIsSet("KX_SWITCH_HELD");
    const auto [list, before] = listWithAQso(144);
    const int other = contest.list(List().band(432).title("XQ1TST 432"));
    const int empty = contest.list(List().band(1296).title("XQ1TST 1296"));
    chooser = QStringLiteral("%1;%2;%3").arg(list).arg(other).arg(empty);
    const QStringList names = {"S1", "S2", "S3"};
    std::vector<std::unique_ptr<QTemporaryDir>> owns;
    for (const QString& n : names) {
        owns.push_back(std::make_unique<QTemporaryDir>());
        ownFolders[n] = owns.back()->path();
        start(n, list);
        run(n, "QUICK");
    }
    std::map<QString, Typed> typedHere;  // on the first list, by callsign
    int passed = 0;
    for (int round = first; round <= last && !HasFailure(); ++round) {
        SCOPED_TRACE(QStringLiteral("round %1").arg(round).toStdString());
        std::map<QString, Typed> typedThere;
        // With KX_SWITCH_HELD another station reads and writes the file
        // meanwhile: for 80 ms of every 150 a read lock, a write lock or the
        // whole file.
        if (held)
            holder = startLockHolder({.file = folder.file(QStringLiteral("Contest.mdb")),
                                      .turns = {{Lock::Any, 80, 70}},
                                      .again = true,
                                      .seed = seedOfRun() + quint32(round)});
        QElapsedTimer took;
        took.start();
        for (int i = 0; i < names.size(); ++i) {
            const QString here = QStringLiteral("XQ%1%2A").arg(i + 1).arg(round, 3, 10, QChar(u'0'));
            const QString there = QStringLiteral("XQ%1%2B").arg(i + 1).arg(round, 3, 10, QChar(u'0'));
            typedHere[here] = Typed{here, QStringLiteral("%1").arg(100 + round), QStringLiteral("JN01AB")};
            typedThere[there] = Typed{there, QStringLiteral("%1").arg(200 + round), QStringLiteral("JN02AB")};
            tell(names.at(i), QStringLiteral("KEYS ↓%1 59%2 jn01ab⏎③%3 59%4 jn02ab⏎①")
                                  .arg(here.toLower(), typedHere[here].received, there.toLower(),
                                       typedThere[there].received));
        }
        for (const QString& n : names) {
            const QByteArray out = heard(n, "DONE", 180000);
            EXPECT_FALSE(out.contains("BOX ")) << n.toStdString() << ": " << out.toStdString();
        }
        const qint64 ms = took.elapsed();
        EXPECT_LT(ms, 90000) << "the keys were held";
        if (holder) {
            holder->kill();
            holder->waitForFinished();
            holder.reset();
        }
        for (const QString& n : names) {
            EXPECT_EQ(said(run(n, "WHERE"), "ON"), QString::number(list)) << n.toStdString();
            expectShownIsStored(n, list);
            QFile pending{QDir(ownFolders[n]).filePath(QStringLiteral("Pendents.txt"))};
            if (pending.open(QIODevice::ReadOnly)) {
                const QByteArray kept = pending.readAll().toUpper();
                for (const auto& [call, t] : typedThere)
                    EXPECT_FALSE(kept.contains(call.toLatin1())) << n.toStdString() << " left " << call.toStdString();
            }
        }
        expectStoredAsTyped(rows(empty), typedThere, 0);
        expectSoundList(empty, 1296);
        EXPECT_TRUE(rows(other).empty()) << listing(other).toStdString();
        say(QStringLiteral("round %1 of %2: %3 ms").arg(round).arg(last).arg(ms));
        if (!HasFailure())
            ++passed;
        // Empty again for the next round, as another station's delete.
        contest.db().exec(QStringLiteral("DELETE FROM [QSO] WHERE [ID LLISTA] = ?"), {empty});
    }
    quitAll();
    expectStoredAsTyped(rows(list), typedHere, before);
    expectSoundList(list, 144, before);
    say(QStringLiteral("SWITCH ROUNDS %1 of %2 sound").arg(passed).arg(rounds));
}

// A station of the previous build (its test program named by
// KX_PREVIOUS_TEST_LOG), joined from a program folder of its own, and one of
// this build log KX_PAIR_QSOS QSOs each (100 unless told) into one list at
// once: none is lost, none rewritten, no serial given twice, and this
// build's lines keep the serials shown. Run by scripts/previous-build-pair.
TEST_F(StationsOnOneListTest, AStationOfThePreviousBuildAndOneOfThisLogTogether)
{
    const QString previous = qEnvironmentVariable("KX_PREVIOUS_TEST_LOG");
    if (previous.isEmpty())
        GTEST_SKIP() << "needs the previous build's test program in KX_PREVIOUS_TEST_LOG";
    const int each = qEnvironmentVariableIsSet("KX_PAIR_QSOS") ? qEnvironmentVariableIntValue("KX_PAIR_QSOS") : 100;
    const auto [list, before] = listWithAQso(144);
    const QTemporaryDir own;
    ownFolders["P"] = own.path();
    programs["P"] = previous;
    start("P", list);
    start("N", list);
    std::map<QString, Typed> typed;
    std::map<QString, QString> forecasts;
    soakAtOnce({"P", "N"}, each, 1, qEnvironmentVariable("KX_PAIR_HOW"), typed, forecasts);
    quitAll();
    const std::vector<Row> got = rows(list);
    expectStoredAsTyped(got, typed, before);
    int shownOtherwise[2] = {0, 0};
    for (const Row& r : got)
        if (const auto f = forecasts.find(r.call); f != forecasts.end() && r.sent != f->second)
            ++shownOtherwise[r.call.startsWith(QLatin1String("XQP")) ? 0 : 1];
    EXPECT_EQ(shownOtherwise[1], 0) << "this build's lines stored with another serial than shown";
    expectSoundList(list, 144, before);
    say(QStringLiteral("PAIR typed %1, stored %2 after the first; lines stored with another serial than shown: "
                       "previous %3, this %4")
            .arg(typed.size())
            .arg(got.size() - 1)
            .arg(shownOtherwise[0])
            .arg(shownOtherwise[1]));
}

// A folder the previous build (KX_PREVIOUS_TEST_LOG) laid out as its program
// started there, holding the contest this test builds, and logged in by a
// station of that build, is taken by this build's program as it starts
// there, with no step by the user: no box, every QSO read back as typed,
// the record of changes its own and the file whole. A station of the
// previous build then joins it again and logs beside this build's, none
// lost. KX_PAIR_QSOS QSOs a station (20 unless told), KX_PAIR_HOW their kind
// of entry. Run by scripts/previous-build-pair.
TEST_F(StationsOnOneListTest, AFolderThePreviousBuildMadeIsTakenByThisBuildAsItStarts)
{
    const QString previous = qEnvironmentVariable("KX_PREVIOUS_TEST_LOG");
    if (previous.isEmpty())
        GTEST_SKIP() << "needs the previous build's test program in KX_PREVIOUS_TEST_LOG";
    const int each = qEnvironmentVariableIsSet("KX_PAIR_QSOS") ? qEnvironmentVariableIntValue("KX_PAIR_QSOS") : 20;
    const auto [list, before] = listWithAQso(144);
    // The previous build lays out a program folder as its program starts in it.
    const QTemporaryDir made;
    ownFolders["M"] = made.path();
    programs["M"] = previous;
    programStarts << "M";
    start("M", 0, true);
    quit("M");
    // Its databases, holding the rows built here, become the folder's own:
    // each table of its files takes this file's rows, by the columns both
    // know, and each file is then restored over the folder's.
    const QString timeout = QStringLiteral(".timeout 20000\n");
    for (const QString name : {"Contest.mdb", "Extres.mdb", "Predefinidos.mdb"}) {
        const QString laid = QDir(made.path()).filePath(name);
        ASSERT_TRUE(QFileInfo::exists(laid)) << name.toStdString();
        QString script = timeout + ".dbconfig enable_trigger off\nATTACH '" + folder.file(name) + "' AS here;\n";
        const QStringList tables =
            readElsewhere(laid, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%';")
                .split(u'\n', Qt::SkipEmptyParts);
        for (const QString& table : tables) {
            const QString columns = readElsewhere(laid, timeout + "ATTACH '" + folder.file(name) +
                                                            "' AS here;\nSELECT group_concat('[' || m.name || ']') "
                                                            "FROM pragma_table_info('" + table +
                                                            "', 'main') m JOIN pragma_table_info('" + table +
                                                            "', 'here') h ON h.name = m.name;");
            if (columns.isEmpty())
                continue;
            script += "DELETE FROM main.[" + table + "];\nINSERT INTO main.[" + table + "] (" + columns + ") SELECT " +
                      columns + " FROM here.[" + table + "];\n";
        }
        alterElsewhere(laid, script);
        alterElsewhere(folder.file(name), timeout + ".restore '" + laid + "'");
    }
    // Builds up to 5a29341 keep the record of changes by triggers of the
    // file; later ones (KX_PREVIOUS_RECORDS_ITSELF) keep it themselves.
    if (qEnvironmentVariableIsSet("KX_PREVIOUS_RECORDS_ITSELF")) {
        ASSERT_TRUE(contest.db().hasTable(QStringLiteral("QSO canvis")))
            << "the previous build's file keeps the record of changes in its own table";
    } else {
        ASSERT_GT(
            contest.db().scalar("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'QSO'").toInt(),
            0)
            << "the previous build's file keeps the record of changes by triggers";
    }
    // A station of the previous build, its program started in the folder, logs.
    programs["P"] = previous;
    programStarts << "P";
    start("P", list, true);
    std::map<QString, Typed> typed;
    std::map<QString, QString> forecasts;
    const QString how = qEnvironmentVariable("KX_PAIR_HOW");
    soakAtOnce({"P"}, each, 1, how, typed, forecasts);
    quit("P");
    expectStoredAsTyped(rows(list), typed, before);
    // This build's program starts in the folder: no box, no step.
    programStarts << "N";
    launch("N", list, true);
    const QByteArray opening = heard("N", "OPEN");
    EXPECT_FALSE(opening.contains("BOX ")) << opening.toStdString();
    EXPECT_EQ(contest.db().scalar("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'QSO'")
                  .toInt(),
              0);
    EXPECT_TRUE(contest.db().hasTable(QStringLiteral("QSO canvis")));
    EXPECT_EQ(contest.db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), "ok");
    run("N", "REFRESH");
    expectShownIsStored("N", list);
    // A station of the previous build joins from a program folder of its
    // own and logs beside this build's.
    const QTemporaryDir own;
    ownFolders["Q"] = own.path();
    programs["Q"] = previous;
    launch("Q", list, false);
    const QByteArray joined = heard("Q", "OPEN");
    EXPECT_FALSE(joined.contains("BOX ")) << joined.toStdString();
    soakAtOnce({"Q", "N"}, each, 1, how, typed, forecasts);
    quitAll();
    expectStoredAsTyped(rows(list), typed, before);
    expectSoundList(list, 144, before);
    say(QStringLiteral("PREVIOUS FOLDER typed %1, stored %2 after the first").arg(typed.size()).arg(rows(list).size() - 1));
}

// A, B and C log a list; A and C go to a new list at once, B a moment later
// (its grid moving on as a box closes). Each shows its own serial, none
// another's, and the three first lines, typed one after the other, are
// three QSOs stored with the serials shown.
TEST_F(StationsOnOneListTest, FirstLinesOnANewListChosenByThreeStationsAreAllStored)
{
    const int list = listWithAQso(144).list;
    const int fresh = contest.list(List().band(432).title("XQ1TST 432"));
    const QStringList names = {"A", "B", "C"};
    for (const QString& n : names) {
        start(n, list);
        run(n, "QUICK");
    }
    tell("A", QStringLiteral("LIST %1").arg(fresh));
    tell("C", QStringLiteral("LIST %1").arg(fresh));
    heard("A", "DONE");
    heard("C", "DONE");
    run("B", "GRID");
    run("B", QStringLiteral("LIST %1").arg(fresh));
    run("B", "KEYS →");
    run("B", "QUICK");
    std::map<QString, QString> shown;
    for (const QString& n : names)
        shown[n] = said(run(n, "FORECAST"), "FORECAST");
    EXPECT_EQ(QSet<QString>({shown["A"], shown["B"], shown["C"]}).size(), 3)
        << shown["A"].toStdString() << ' ' << shown["B"].toStdString() << ' ' << shown["C"].toStdString();
    for (const QString& n : {QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("B")})
        run(n, "KEYS xq" + n.toLower() + "aa 5910" + QString::number(names.indexOf(n) + 1) + " jn01ab⏎");
    for (const QString& n : names)
        expectShownIsStored(n, fresh);
    quitAll();
    EXPECT_EQ(int(rows(fresh).size()), 3) << listing(fresh).toStdString();
    for (const QString& n : names)
        EXPECT_EQ(storedSent(fresh, "XQ" + n + "AA").toStdString(), shown[n].toStdString())
            << n.toStdString() << "'s first QSO\n" << listing(fresh).toStdString();
    expectSoundList(fresh, 432);
}

// B and then A, in quick entry, go to an empty list with Alt+2: B holds
// its first number, A the next. A's poll reads the list in before A types
// there (another station asked for it while A was on the list it left), and
// A makes the list's first QSO, B's next. The line A types then goes to a
// QSO of its own: the cursor is still in the quick-entry line.
TEST_F(StationsOnOneListTest, AQuickLineOnAnEmptyListReadInBeforeItsFirstKeyIsStored)
{
    const int list = listWithAQso(144).list;
    const int fresh = contest.list(List().band(432).title("XQ1TST 432"));
    chooser = QStringLiteral("%1;%2").arg(list).arg(fresh);
    for (const QString& n : {QStringLiteral("B"), QStringLiteral("A")}) {
        start(n, list);
        run(n, "QUICK");
        run(n, "KEYS ②");
        ASSERT_EQ(said(run(n, "WHERE"), "ON"), QString::number(fresh));
    }
    Database::open(QStringLiteral("Extres.mdb"))
        .exec(QStringLiteral("UPDATE [Usuaris] SET [ActualitzarLlista] = 1 WHERE [Usuari] = 'A'"));
    run("A", "REFRESH");
    const QString shown = said(run("A", "FORECAST"), "FORECAST");
    run("A", "KEYS xq1aaa 59101 jn01ab⏎");
    expectShownIsStored("A", fresh);
    quitAll();
    EXPECT_EQ(storedSent(fresh, "XQ1AAA").toStdString(), shown.toStdString()) << listing(fresh).toStdString();
    expectSoundList(fresh, 432);
}

// A and B were logging when the power failed: their presence rows stand
// in the folder, a good hour old. A starts again first, then B. Each is
// alive again from its log's opening: neither's poll judges it gone, so each
// keeps the number it shows, and each QSO is stored with the serial shown.
TEST_F(StationsOnOneListTest, AStationStartedAgainOverItsOwnOldPresenceKeepsTheNumberItShows)
{
    const auto [list, before] = listWithAQso(144);
    const QDateTime hourAgo = ProgramClock::computerNow().addSecs(-3600);
    for (const char* name : {"A", "B"})
        Database::open(QStringLiteral("Extres.mdb"))
            .exec(QStringLiteral("INSERT INTO [Usuaris] ([Usuari], [HoraConnexio], [Control], [IDLlista]) "
                                 "VALUES (?, ?, ?, ?)"),
                  {QString::fromLatin1(name), hourAgo, hourAgo, list});
    for (const QString& n : {QStringLiteral("A"), QStringLiteral("B")}) {
        start(n, list);
        run(n, "QUICK");
    }
    for (const QString& n : {QStringLiteral("A"), QStringLiteral("B")}) {
        run(n, "REFRESH");  // each one's own poll, then the other's
        run(n, "KEYS ↓");
    }
    expectEachStoresTheSerialItShows(list, before);
}

// A's machine slept for ten minutes: B judged it gone and, logging on,
// took the number A shows. Once awake, A's sign of life brings it back,
// holding a number of its own again: its next QSO is stored with the serial
// it shows, B's with B's.
TEST_F(StationsOnOneListTest, AStationJudgedGoneWhileItsMachineSleptHoldsItsOwnNumberOnceAwake)
{
    const auto [list, before] = listWithAQso(144);
    for (const QString& n : {QStringLiteral("B"), QStringLiteral("A")}) {
        start(n, list);
        run(n, "QUICK");
        run(n, "KEYS ↓");
    }
    Database::open(QStringLiteral("Extres.mdb"))
        .exec(QStringLiteral("DELETE FROM [Usuaris] WHERE [Usuari] = 'A'"));  // B's poll judged it gone
    run("B", "KEYS xq2aaa 59201 jn02ab⏎↓");
    run("A", "HEARTBEAT");
    expectEachStoresTheSerialItShows(list, before);
}

// A folder made before the stations held their serials, and before the
// address book: its own station starting makes what it lacks, and so do two
// stations joining it through "XARXA" from program folders of their own.
// Two stations on it each store the serial they showed.
TEST_F(StationsOnOneListTest, AFolderMadeBeforeTheHoldsGetsThemFromAStationStartingThereOrJoiningIt)
{
    for (const bool join : {false, true}) {
        SCOPED_TRACE(join ? "joined over the network" : "started there");
        contest.db().exec(QStringLiteral("DROP TABLE [SerialHolds]"));  // an earlier release's folder
        contest.db().exec(QStringLiteral("DROP TABLE [Indicatius]"));
        const auto [list, before] = listWithAQso(join ? 432 : 144);
        const QTemporaryDir ownA, ownB;
        if (join) {
            ownFolders = {{"A", ownA.path()}, {"B", ownB.path()}};
            joining = {"A", "B"};
        }
        start("A", list, !join);
        start("B", list);
        run("A", "QUICK");
        run("B", "QUICK");
        run("A", "KEYS ↓");
        run("B", "KEYS ↓");
        const QString a = said(run("A", "FORECAST"), "FORECAST");
        const QString b = said(run("B", "FORECAST"), "FORECAST");
        EXPECT_NE(a, b);
        run("B", "KEYS xq2bbb 59101 jn01ab⏎");
        run("A", "KEYS xq1aaa 59102 jn01ab⏎");
        quitAll();
        EXPECT_TRUE(contest.db().hasTable(QStringLiteral("SerialHolds")));
        EXPECT_TRUE(contest.db().hasTable(QStringLiteral("Indicatius")));
        EXPECT_EQ(storedSent(list, QStringLiteral("XQ1AAA")), a) << listing(list).toStdString();
        EXPECT_EQ(storedSent(list, QStringLiteral("XQ2BBB")), b) << listing(list).toStdString();
        expectSoundList(list, join ? 432 : 144, before);
        stations.clear();
        ownFolders.clear();
        joining.clear();
    }
}

// A and B go to a new list in real time, A first: the list's first QSO,
// made blank with the contest's start as its moment, is A's next. B logs
// first; then A fills that first QSO, which is stamped with the program
// clock as any new QSO is, in the quick-entry line and in the grid.
TEST_F(StationsOnOneListTest, TheFirstQsoOfANewListFilledAfterAnotherStationsIsStampedWithTheClock)
{
    // The program clock stands in the contest's part, hours after its start.
    ProgramClock::setOffset(contest.db(), ProgramClock::offsetFor(QDateTime::currentDateTimeUtc(),
                                                                  QDate(2026, 7, 4), QTime(21, 21)));
    for (const bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "quick-entry line" : "grid");
        const int list = listWithAQso(144).list;
        const int fresh = contest.list(List().band(432).title("XQ1TST 432"));
        for (const char* n : {"A", "B"}) {
            start(n, list);
            run(n, "REALTIME");
        }
        run("A", quick ? "QUICK" : "GRID");
        run("B", "QUICK");
        run("A", QStringLiteral("LIST %1").arg(fresh));
        run("B", QStringLiteral("LIST %1").arg(fresh));
        run("B", "KEYS xq2bbb 59101 jn01ab⏎");
        // The line, its callsign, exchange and locator at once, once B's QSO
        // is read in below the first one; in the grid the callsign alone.
        if (quick)
            run("A", "REFRESH");
        run("A", quick ? "KEYS xq1aaa 59102 jn11ab⏎" : "KEYS ⌖xq1aaa⏎");
        quitAll();
        QStringList got;
        for (const QSqlRecord& r : contest.db().select(
                 QStringLiteral("SELECT [INDICATIU], [CONTROL ENVIAT], [DATA], substr([HORA], 1, 3) FROM [QSO] "
                                "WHERE [ID LLISTA] = ? ORDER BY [INDICATIU]"),
                 {fresh}))
            got << QStringLiteral("%1 %2 %3 %4").arg(r.value(0).toString(), r.value(1).toString(),
                                                   r.value(2).toString(), r.value(3).toString());
        EXPECT_EQ(got.join(" | ").toStdString(), "XQ1AAA 001 2026-07-04 21: | XQ2BBB 002 2026-07-04 21:")
            << listing(fresh).toStdString();
        expectSoundList(fresh, 432);
        stations.clear();
    }
}

// A goes to a new list first and holds its first number; B comes after
// and logs first, making the list's first QSO, blank, for A. A fills it, in
// the quick-entry line or the grid, with B's QSO read in after it: Down from
// A's QSO leads to a new QSO, and what A types next never rewrites B's. A
// that goes Down first, as operators do before a QSO, once its poll has
// read B's QSO in, stays on that first QSO, its next: Down from it leads
// nowhere else, and never into B's QSO.
TEST_F(StationsOnOneListTest, DownFromTheFirstQsoFilledLeadsPastAPeersQsoReadInAfterIt)
{
    struct Case {
        bool quick;
        bool downFirst;
    };
    for (const Case& c : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
        const bool quick = c.quick;
        SCOPED_TRACE(quick ? "quick-entry line" : "grid");
        SCOPED_TRACE(c.downFirst ? "Down first" : "typed straight away");
        const int list = listWithAQso(432).list;
        const int fresh = contest.list(List().band(144).title("XQ1TST 144"));
        start("A", list);
        start("B", list);
        run("A", quick ? "QUICK" : "GRID");
        run("B", "QUICK");
        run("A", QStringLiteral("LIST %1").arg(fresh));
        run("B", QStringLiteral("LIST %1").arg(fresh));
        run("B", "KEYS xq2bbb 59101 jn01ab⏎");
        if (c.downFirst)
            run("A", "REFRESH");
        const QString shown = said(run("A", "FORECAST"), "FORECAST");
        run("A", QStringLiteral("KEYS ") + (c.downFirst ? "↓" : "") + (quick ? "xq1aaa 59102 jn11ab⏎" : "⌖xq1aaa⏎"));
        run("A", quick ? "KEYS ↓xq1ccc 59103 jn11cd⏎" : "KEYS ↓⌖xq1ccc⏎");
        expectShownIsStored("A", fresh);
        quitAll();
        QStringList calls;
        for (const Row& r : rows(fresh))
            calls << r.call;
        EXPECT_EQ(calls.join(" | ").toStdString(), "XQ1AAA | XQ2BBB | XQ1CCC") << listing(fresh).toStdString();
        EXPECT_EQ(storedSent(fresh, QStringLiteral("XQ1AAA")).toStdString(), shown.toStdString());
        expectSoundList(fresh, 144);
        stations.clear();
    }
}

// In the grid in real time, A presses Alt+2 for a new list and holds its
// first number; B, there after A, logs first, making the list's first QSO,
// blank, for A. A's poll reads both in: A's cursor stays on that first QSO,
// its next, and the callsign A types there, straight away or after Home and
// the arrows to its column, is stored with the serial shown.
TEST_F(StationsOnOneListTest, TheFirstQsoHeldInTheGridStaysCurrentWhenAPeersQsoIsReadIn)
{
    ProgramClock::setOffset(contest.db(), ProgramClock::offsetFor(QDateTime::currentDateTimeUtc(),
                                                                  QDate(2026, 7, 4), QTime(21, 21)));
    for (const char* toCall : {"", "⌖"}) {
        SCOPED_TRACE(*toCall ? "to the callsign's column first" : "straight away");
        const int list = listWithAQso(432).list;
        const int fresh = contest.list(List().band(144).title("XQ1TST 144"));
        chooser = QStringLiteral("%1;%2").arg(list).arg(fresh);
        start("A", list);
        start("B", list);
        for (const char* n : {"A", "B"})
            run(n, "REALTIME");
        run("A", "GRID");
        run("B", "QUICK");
        run("A", QStringLiteral("KEYS ②"));
        run("B", QStringLiteral("KEYS ②"));
        run("B", "KEYS xq2bbb 59101 jn01ab⏎");
        EXPECT_EQ(said(run("A", "SEES 2"), "SEES").toStdString(), "2|next");
        EXPECT_EQ(said(run("A", "CELL"), "CELL").toStdString(), "001") << "A stands on another row than its next QSO";
        const QString shown = said(run("A", "FORECAST"), "FORECAST");
        EXPECT_EQ(shown.toStdString(), "001");
        run("A", QStringLiteral("KEYS %1xq1aaa⏎").arg(QString::fromUtf8(toCall)));
        expectShownIsStored("A", fresh);
        quitAll();
        EXPECT_EQ(storedSent(fresh, QStringLiteral("XQ1AAA")).toStdString(), shown.toStdString())
            << listing(fresh).toStdString();
        EXPECT_EQ(int(rows(fresh).size()), 2) << listing(fresh).toStdString();
        expectSoundList(fresh, 144);
        stations.clear();
    }
}

// While another process holds the file, what A shows as its next serial is
// what the QSO then waiting is stored with, even when the list's highest
// row is B's, begun with its time and not yet worked.
TEST_F(StationsOnOneListTest, TheSerialShownWhileAWriteWaitsIsTheOneStored)
{
    const auto [list, before] = listWithAQso(144);
    start("A", list);
    start("B", list);
    run("A", "QUICK");
    run("A", "KEYS ↓xq1aaa 59101 jn01ab⏎");
    run("B", "KEYS ↓⇱→14:05⏎");
    run("A", "REFRESH");
    // Held until A has told what it shows: stored at once, its line would
    // rightly show the next serial.
    holder = startLockHolder(
        {.file = folder.file(QStringLiteral("Contest.mdb")), .turns = {{Lock::Write, kUntilLetGo}}});
    ASSERT_TRUE(run("A", "BEGIN ↓xq1bbb 59102 jn01ab⏎").contains("|waiting"));
    const QString shown = said(run("A", "FORECAST"), "FORECAST");
    letGo(*holder);
    run("A", "WAIT");
    run("B", "KEYS ⌖xq2bbb⏎");
    quitAll();
    EXPECT_EQ(storedSent(list, QStringLiteral("XQ1BBB")).toStdString(), shown.toStdString())
        << listing(list).toStdString();
    expectSoundList(list, 144, before);
}

// The operator types on while his line's write waits, as the window invites
// him to: the next line is another QSO, whose serial is known only once the
// waiting one is stored. The window never shows the waiting line's serial as
// the next one's; what it shows before that line's Enter is what it stores.
TEST_F(StationsOnOneListTest, ALineTypedBehindAWaitingWriteIsNeverShownTheWaitingLinesSerial)
{
    const auto [list, before] = listWithAQso(144);
    start("A", list);
    start("B", list);
    run("A", "QUICK");
    run("A", "KEYS ↓xq1aaa 59101 jn01ab⏎");
    holder = startLockHolder(
        {.file = folder.file(QStringLiteral("Contest.mdb")), .turns = {{Lock::Write, kUntilLetGo}}});
    EXPECT_TRUE(run("A", "BEGIN ↓xq1bbb 59102 jn01ab⏎").contains("|waiting"));
    const QString waitingLine = said(run("A", "FORECAST"), "FORECAST");
    run("A", "BEGIN ↓xq1ccc 59103 jn01ab");
    const QString typedBehind = said(run("A", "FORECAST"), "FORECAST");
    letGo(*holder);
    run("A", "WAIT");
    const QString beforeEnter = said(run("A", "FORECAST"), "FORECAST");
    run("A", "KEYS ⏎");
    quitAll();
    const QString bbb = storedSent(list, QStringLiteral("XQ1BBB"));
    const QString ccc = storedSent(list, QStringLiteral("XQ1CCC"));
    EXPECT_EQ(bbb.toStdString(), waitingLine.toStdString()) << listing(list).toStdString();
    EXPECT_EQ(typedBehind.toStdString(), ccc.toStdString())
        << "shown while XQ1BBB waited\n" << listing(list).toStdString();
    EXPECT_EQ(ccc.toStdString(), beforeEnter.toStdString()) << listing(list).toStdString();
    expectSoundList(list, 144, before);
}

// Another station holds the file, to write or whole, while A's operator
// sends a line and types three more behind it, B holding the number after
// A's. "Siguiente nº" beside each line typed, and after its Enter while it
// waits, is never blank: it is the number that line is stored with, B's
// passed over.
TEST_F(StationsOnOneListTest, EachLineTypedBehindAHeldFileShowsTheSerialItIsStoredWith)
{
    for (const Lock lock : {Lock::Write, Lock::Whole}) {
        SCOPED_TRACE(lock == Lock::Write ? "held to write" : "held whole");
        const auto [list, before] = listWithAQso(144);
        start("A", list);
        start("B", list);
        run("A", "QUICK");
        run("B", "QUICK");
        run("A", "KEYS ↓xq1aaa 59101 jn01ab⏎");
        run("A", "KEYS ↓");
        holder = startLockHolder({.file = folder.file(QStringLiteral("Contest.mdb")), .turns = {{lock, kUntilLetGo}}});
        ASSERT_TRUE(run("A", "BEGIN xq1bbb 59102 jn01ab⏎").contains("|waiting"));
        std::map<QString, QStringList> shown;
        shown["XQ1BBB"] << said(run("A", "FORECAST"), "FORECAST");
        for (const char* call : {"XQ1CCC", "XQ1DDD", "XQ1EEE"}) {
            run("A", QStringLiteral("BEGIN ↓%1 59103 jn01ab").arg(QString::fromLatin1(call).toLower()));
            shown[call] << said(run("A", "FORECAST"), "FORECAST");
            ASSERT_TRUE(run("A", "BEGIN ⏎").contains("|waiting"));
            shown[call] << said(run("A", "FORECAST"), "FORECAST");
        }
        letGo(*holder);
        run("A", "WAIT");
        run("A", "KEYS ↓");
        shown["XQ1FFF"] << said(run("A", "FORECAST"), "FORECAST");
        run("A", "KEYS xq1fff 59106 jn01ab⏎");
        run("B", "KEYS ↓xq2aaa 59201 jn02ab⏎");
        expectShownIsStored("A", list);
        EXPECT_TRUE(said(run("A", "NOTICE"), "NOTICE").isEmpty());
        quitAll();
        expectStoredAsShown(list, shown);
        EXPECT_EQ(storedSent(list, QStringLiteral("XQ2AAA")).toStdString(), "003") << listing(list).toStdString();
        expectSoundList(list, 144, before);
        stations.clear();
        holder->waitForFinished();
        holder.reset();
    }
}

// A showed its next numbers as last read when another station held the
// file, B having stored a QSO and taken the next number meanwhile: the line
// shown that number is stored with the next free one, never a serial twice,
// and A's operator is told at once, both numbers named.
TEST_F(StationsOnOneListTest, ALineTypedBehindAHeldFileWhoseSerialAnotherStationTookIsToldItsNewOne)
{
    const auto [list, before] = listWithAQso(144);
    start("A", list);  // holds 002
    start("B", list);  // holds 003
    run("A", "QUICK");
    run("B", "QUICK");
    // A's last read: it holds 002, B 003.
    run("A", "REFRESH");
    run("A", "NOPOLL");
    EXPECT_EQ(said(run("A", "FORECAST"), "FORECAST").toStdString(), "002");
    // B stores its 003 and holds 004, unseen by A.
    run("B", "KEYS ↓xq2aaa 59201 jn02ab⏎");
    holder = startLockHolder(
        {.file = folder.file(QStringLiteral("Contest.mdb")), .turns = {{Lock::Write, kUntilLetGo}}});
    ASSERT_TRUE(run("A", "BEGIN xq1aaa 59101 jn01ab⏎").contains("|waiting"));
    run("A", "BEGIN ↓xq1bbb 59102 jn01ab");
    const QString shownBbb = said(run("A", "FORECAST"), "FORECAST");
    run("A", "BEGIN ⏎");
    letGo(*holder);
    run("A", "WAIT");
    const QString notice = said(run("A", "NOTICE"), "NOTICE");
    run("B", "KEYS ↓xq2bbb 59202 jn02ab⏎");
    quitAll();
    EXPECT_EQ(shownBbb.toStdString(), "004");
    const QString bbb = storedSent(list, QStringLiteral("XQ1BBB"));
    EXPECT_EQ(storedSent(list, QStringLiteral("XQ1AAA")).toStdString(), "002") << listing(list).toStdString();
    EXPECT_EQ(bbb.toStdString(), "005") << listing(list).toStdString();
    EXPECT_EQ(storedSent(list, QStringLiteral("XQ2BBB")).toStdString(), "004") << listing(list).toStdString();
    EXPECT_TRUE(notice.contains("XQ1BBB") && notice.contains("005") && notice.contains("004")) << notice.toStdString();
    expectSoundList(list, 144, before);
}

// The folder's disk fills as the operator sends a line, and he types the
// next QSO at once, which fails too. The first line comes back first and
// takes the station's held number, the one it showed: the line typed behind
// it is never shown that number, and is stored with the one shown before
// its own Enter once it comes back.
TEST_F(StationsOnOneListTest, ALineTypedBehindAFailedLineIsNeverShownItsSerial)
{
    const auto [list, before] = listWithAQso(144);
    start("A", list);
    run("A", "QUICK");
    run("A", "KEYS ↓xq1aaa 59101 jn01ab⏎");
    run("A", "FULL");
    run("A", "KEYS ↓");
    const QString first = said(run("A", "FORECAST"), "FORECAST");
    tell("A", "KEYS xq1bbb 59102 jn01ab⏎↓xq1ccc 59103 jn01ab");
    EXPECT_TRUE(heard("A", "DONE").contains("BOX No se ha podido guardar"));
    const QString typedBehind = said(run("A", "FORECAST"), "FORECAST");
    tell("A", "KEYS ⏎");
    EXPECT_TRUE(heard("A", "DONE").contains("BOX No se ha podido guardar"));
    run("A", "ROOM");
    run("A", "RESEND");
    run("A", "RESEND");
    quitAll();
    const QString ccc = storedSent(list, QStringLiteral("XQ1CCC"));
    EXPECT_EQ(storedSent(list, QStringLiteral("XQ1BBB")).toStdString(), first.toStdString())
        << listing(list).toStdString();
    EXPECT_TRUE(typedBehind.isEmpty() || typedBehind == ccc)
        << "shown while XQ1BBB waited to come back: " << typedBehind.toStdString() << '\n'
        << listing(list).toStdString();
    expectSoundList(list, 144, before);
}

// A's disk fills as its operator sends a line, alone or with another
// typed at the box telling so, while B logs on beside it. Each line comes
// back to A's quick-entry line with room again or still without, B logging
// or not while the first stands: the serial shown beside each, whenever it
// is read, is the one it is stored with.
TEST_F(StationsOnOneListTest, TheSerialShownBesideALineWhoseWriteFailedIsTheOneStoredBesideAnotherStation)
{
    struct Case {
        const char* what;
        const char* keys;         // typed while the disk is full
        QStringList calls;        // the lines put aside, in the order typed
        bool roomBeforeBack;      // room again before the first comes back
        bool bLogsWhileStanding;  // B stores a QSO while the first stands
    };
    const std::vector<Case> cases = {
        {"room first", "KEYS ↓xq1bbb 59102 jn01ab⏎", {"XQ1BBB"}, true, false},
        {"room first, B logging while it stands", "KEYS ↓xq1bbb 59102 jn01ab⏎", {"XQ1BBB"}, true, true},
        {"room once it stands, B logging while it stands", "KEYS ↓xq1bbb 59102 jn01ab⏎", {"XQ1BBB"}, false, true},
        {"a line typed at the box, B logging", "BOXKEYS ↓xq1bbb 59102 jn01ab⏎⏸↓xq1ccc 59103 jn01ab⏎",
         {"XQ1BBB", "XQ1CCC"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [list, before] = twoStationsAfterAsFirstLine();
        run("A", "FULL");
        tell("A", QString::fromUtf8(c.keys));
        EXPECT_TRUE(heard("A", "DONE").contains("No se ha podido guardar"));
        run("B", "KEYS ↓xq2aaa 59201 jn02ab⏎");
        run("B", "KEYS ↓xq2bbb 59202 jn02ab⏎");
        run("A", "REFRESH");
        if (c.roomBeforeBack)
            run("A", "ROOM");
        std::map<QString, QStringList> shown;
        for (const QString& call : c.calls) {
            const QString back = said(run("A", "BACK"), "BACK");
            ASSERT_TRUE(back.startsWith(call.toLower())) << back.toStdString();
            shown[call] << back.section(u'|', 1);
            if (call == c.calls.first() && !c.roomBeforeBack) {
                run("A", "ROOM");
                shown[call] << said(run("A", "FORECAST"), "FORECAST");
            }
            if (call == c.calls.first() && c.bLogsWhileStanding) {
                run("B", "KEYS ↓xq2ccc 59203 jn02ab⏎");
                run("A", "REFRESH");
                shown[call] << said(run("A", "FORECAST"), "FORECAST");
            }
            run("A", "KEYS ⏎");
        }
        quitAll();
        expectStoredAsShown(list, shown);
        expectSoundList(list, 144, before);
        stations.clear();
    }
}

// A line typed at the duplicate box comes back to A's quick-entry line; the
// operator touches it, goes up and deletes an earlier QSO before sending it:
// the serial shown beside it, before and after the delete, is the one it is
// stored with.
TEST_F(StationsOnOneListTest, TheSerialShownBesideALineThatCameBackStaysThroughADeleteAboveIt)
{
    const auto [list, before] = listWithAQso(144);
    start("A", list);
    run("A", "QUICK");
    run("A", "KEYS ↓xq1aaa 59101 jn01ab⏎");
    run("A", "KEYS ↓xq1bbb 59102 jn01ab⏎");
    tell("A", "BOXKEYS ↓xq1aaa 59104 jn01ab⏎⏸↓xq1ccc 59103 jn01ab⏎");
    EXPECT_TRUE(heard("A", "DONE").contains("QSO REPETIDO"));
    const QString back = said(run("A", "BACK"), "BACK");
    ASSERT_TRUE(back.startsWith("xq1ccc")) << back.toStdString();
    // Up twice: past the duplicate, to XQ1BBB.
    run("A", "KEYS ⌫b↑↑");
    run("A", "DELETE");
    const QString afterDelete = said(run("A", "FORECAST"), "FORECAST");
    run("A", "KEYS ↓⏎");
    quitAll();
    const QString stored = storedSent(list, QStringLiteral("XQ1CCC"));
    EXPECT_EQ(back.section(u'|', 1).toStdString(), stored.toStdString()) << listing(list).toStdString();
    EXPECT_EQ(afterDelete.toStdString(), stored.toStdString()) << listing(list).toStdString();
    EXPECT_TRUE(storedSent(list, QStringLiteral("XQ1BBB")).isEmpty()) << listing(list).toStdString();
    expectSoundList(list, 144, before);
}

// The disk fills as the operator sends the first line of a new list, shown
// 001, alone or with a line typed at the box telling so. Room comes back and
// he types the next line before they come back: it shows the serial after
// theirs and is stored with it, and the lines put aside, sent again, keep
// the serials shown as they were typed, the first one in the list's first
// QSO.
TEST_F(StationsOnOneListTest, ANewListsFirstLineWhoseWriteFailedKeepsItsSerial)
{
    struct Case {
        const char* keys;   // typed while the disk is full
        QStringList calls;  // what is stored, 001 onwards
    };
    const std::vector<Case> cases = {
        {"KEYS xq1aaa 59101 jn01ab⏎", {"XQ1AAA", "XQ1CCC"}},
        {"BOXKEYS xq1aaa 59101 jn01ab⏎⏸xq1bbb 59102 jn01ab⏎", {"XQ1AAA", "XQ1BBB", "XQ1CCC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const int fresh = contest.list(List().band(432).title("XQ1TST 432"));
        start("A", fresh);
        run("A", "QUICK");
        EXPECT_EQ(said(run("A", "FORECAST"), "FORECAST").toStdString(), "001");
        run("A", "FULL");
        tell("A", QString::fromUtf8(c.keys));
        EXPECT_TRUE(heard("A", "DONE").contains("No se ha podido guardar"));
        run("A", "ROOM");
        run("A", "KEYS ↓xq1ccc 59103 jn01ab");
        const QString typedBehind = said(run("A", "FORECAST"), "FORECAST");
        run("A", "KEYS ⏎");
        for (int i = 1; i < c.calls.size(); ++i)
            run("A", "RESEND");
        quitAll();
        EXPECT_EQ(typedBehind.toStdString(), QStringLiteral("%1").arg(c.calls.size(), 3, 10, QChar(u'0')).toStdString());
        QStringList got;
        for (const Row& r : rows(fresh))
            got << QStringLiteral("%1 %2").arg(r.sent, r.call);
        got.sort();
        QStringList expected;
        for (int i = 0; i < c.calls.size(); ++i)
            expected << QStringLiteral("%1 %2").arg(i + 1, 3, 10, QChar(u'0')).arg(c.calls.at(i));
        EXPECT_EQ(got.join(" | ").toStdString(), expected.join(" | ").toStdString());
        expectSoundList(fresh, 432);
        stations.clear();
    }
}

// A station deleting its highest QSO numbers on from the QSOs it kept: alone,
// its next QSO takes the number deleted; beside another station holding a
// number above it, that one is kept and nothing is given twice.
TEST_F(StationsOnOneListTest, DeletingTheHighestQsoGivesItsNumberAgain)
{
    struct Case {
        const char* what;
        bool beside;       // B opens the list once A logged its first QSO
        const char* next;  // A's serial after deleting its last QSO
    };
    for (const Case& c : {Case{"alone", false, "004"}, Case{"B holding above", true, "005"}}) {
        SCOPED_TRACE(c.what);
        const auto [list, before] = listWithAQso(144);
        start("A", list);
        run("A", "QUICK");
        run("A", "KEYS ↓xq1aaa 59101 jn01ab⏎");
        if (c.beside)
            start("B", list);
        run("A", "KEYS ↓xq1bbb 59102 jn01ab⏎");
        if (!c.beside)
            run("A", "KEYS ↓xq1ccc 59103 jn01ab⏎");
        run("A", "DELETE");
        run("A", "KEYS ↓");
        const QString shown = said(run("A", "FORECAST"), "FORECAST");
        EXPECT_EQ(shown.toStdString(), c.next);
        run("A", "KEYS xq1ddd 59104 jn01ab⏎");
        quitAll();
        EXPECT_EQ(storedSent(list, QStringLiteral("XQ1DDD")).toStdString(), c.next) << listing(list).toStdString();
        expectSoundList(list, 144, before);
        stations.clear();
    }
}

// A deletes or annuls its last QSO, by the log toolbar's button or by
// Shift+F1; while the question is up, A's own poll may read in the QSO B
// logged with the number it held, below A's (a key still being handled
// keeps the poll off until it is). Yes acts on the QSO the question named,
// wherever the rows went meanwhile.
TEST_F(StationsOnOneListTest, ADeleteOrAnnulAnsweredAfterAPeersQsoIsReadInActsOnTheQsoAsked)
{
    struct Case {
        const char* how;  // what raises the question
        bool deletes;
    };
    const std::vector<Case> cases = {
        {"BORRAR", true}, {"ANULAR", false}, {"KEYS ↓↑⌦", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const auto [list, before] = twoStationsAfterAsFirstLine();
        run("A", "KEYS ↓xq1ccc 59103 jn01ab⏎");
        if (!QByteArray(c.how).startsWith("KEYS"))
            run("A", "KEYS ↓↑");
        tell("A", QStringLiteral("ASKED 4 %1").arg(QString::fromUtf8(c.how)));
        heard("A", "ASKING");
        const QByteArray asked = heard("A", "\n");
        EXPECT_TRUE(asked.contains("XQ1CCC")) << asked.toStdString();
        run("B", "KEYS ↓xq2bbb 59102 jn01ab⏎");
        const QByteArray out = heard("A", "DONE");
        quitAll();
        QStringList got;
        for (const Row& r : rows(list))
            got << r.call + (r.annulled ? QStringLiteral(" NUL") : QString());
        const QString expected = c.deletes ? QStringLiteral("F6AAA | XQ1AAA | XQ2BBB")
                                           : QStringLiteral("F6AAA | XQ1AAA | XQ1CCC NUL | XQ2BBB");
        EXPECT_EQ(got.join(" | ").toStdString(), expected.toStdString())
            << (out.contains("READIN") ? "read in while asked" : "not read in while asked");
        stations.clear();
    }
}

// A asks to delete or annul its last QSO; while the question is up B
// corrects that QSO's callsign and logs one of its own. A's Yes acts on
// nothing: the question is asked again on the QSO as B left it, and A's No
// leaves it as B wrote it.
TEST_F(StationsOnOneListTest, ADeleteOrAnnulAnsweredAfterAPeerChangedTheQsoIsAskedAgain)
{
    for (const char* how : {"BORRAR", "ANULAR"}) {
        SCOPED_TRACE(how);
        const auto [list, before] = twoStationsAfterAsFirstLine();
        const QByteArray asked = askedOnAQsoBothStandOn(QString::fromLatin1(how));
        EXPECT_TRUE(asked.contains("XQ1CCC")) << asked.toStdString();
        run("B", "KEYS xq1ddd⏎");
        run("B", "KEYS ↓xq2bbb 59102 jn01ab⏎");
        heard("A", "ASKING");
        const QByteArray again = heard("A", "\n");
        EXPECT_TRUE(again.contains("XQ1DDD")) << again.toStdString();
        heard("A", "DONE");
        quitAll();
        EXPECT_EQ(callsOf(list).toStdString(), "F6AAA | XQ1AAA | XQ1DDD | XQ2BBB");
        stations.clear();
    }
}

// R, a station on an X server, sends two lines while another station
// holds the file, and types a delete of the second behind them. Once the
// file is free the lines are stored and the delete's question shows; while
// it is up the file is held again now and then and S1 logs lines, so that
// R's poll and its writes' retries run inside the question. His Yes, typed
// once he has read it, deletes that QSO, and he is asked once.
TEST_F(StationsOnOneListTest, ADeleteTypedBehindLinesWaitingForTheFileIsAskedOnceAndDoneOnYes)
{
    const int tries = qEnvironmentVariableIsSet("KX_DELETE_TRIES") ? qEnvironmentVariableIntValue("KX_DELETE_TRIES") : 1;
    const QString question = QStringLiteral("¿ Desea borrar el QSO con XQ2DEL ?");
    for (int t = 0; t < tries && !HasFailure(); ++t) {
        SCOPED_TRACE(QStringLiteral("try %1").arg(t + 1).toStdString());
        const auto [list, before] = listWithAQso(144);
        start("S1", list);
        run("S1", "QUICK");
        RealKeysStation r;
        r.beside = RealKeysStation::Beside{folder.path(), contest.contest(), list, QStringLiteral("R")};
        ASSERT_TRUE(r.start(true, false)) << r.failure.toStdString();
        holder = startLockHolder(
            {.file = folder.file(QStringLiteral("Contest.mdb")), .turns = {{Lock::Write, kUntilLetGo}}});
        r.type(QStringLiteral("↓xq1del 59101 jn11ab⏎↓xq2del 59102 jn11ab⏎↓↑⌦"), 15);
        tell("S1", QStringLiteral("KEYS ↓xq1oth 59201 jn22ab⏎↓xq2oth 59202 jn22ab⏎"));
        letGo(*holder);
        holder->waitForFinished();
        holder.reset();
        const QString box = r.waitForBox(60000);
        ASSERT_EQ(box.toStdString(), question.toStdString());
        holder = startLockHolder({.file = folder.file(QStringLiteral("Contest.mdb")),
                                  .turns = {t % 2 ? LockTurn{Lock::Whole, 200, 50} : LockTurn{Lock::Any, 80, 70}},
                                  .again = true,
                                  .seed = seedOfRun() + quint32(t)});
        heard("S1", "DONE");
        tell("S1", QStringLiteral("KEYS ↓xq3oth 59203 jn22ab⏎↓xq4oth 59204 jn22ab⏎"));
        r.untilBoxShownFor(kReadingMs + t * 37 % 400);
        r.type(QStringLiteral("ⓢ"), 15);
        EXPECT_TRUE(r.settle(60000)) << r.look().value("box").toStdString();
        holder->kill();
        holder->waitForFinished();
        holder.reset();
        heard("S1", "DONE");
        quitAll();
        EXPECT_EQ(r.boxes.count(question), 1) << r.boxes.join(" | ").toStdString();
        QStringList calls = callsOf(list).split(QStringLiteral(" | "));
        calls.sort();
        EXPECT_EQ(calls.join(u' ').toStdString(), "F6AAA XQ1DEL XQ1OTH XQ2OTH XQ3OTH XQ4OTH")
            << r.boxes.join(" | ").toStdString();
        stations.clear();
    }
}

// A asks to annul its last QSO; while the question is up B deletes that
// QSO and logs two, and A's poll reads them in. A's Yes annuls nothing, and
// the annul button shows the QSO the cursor stands on, not the answer.
TEST_F(StationsOnOneListTest, AnAnnulAnsweredAfterAPeerDeletedTheQsoLeavesTheButtonAsTheCursorsQso)
{
    const auto [list, before] = twoStationsAfterAsFirstLine();
    const QByteArray asked = askedOnAQsoBothStandOn(QStringLiteral("ANULAR"));
    EXPECT_TRUE(asked.contains("XQ1CCC")) << asked.toStdString();
    run("B", "DELETE");
    run("B", "KEYS ↓xq2bbb 59102 jn01ab⏎");
    run("B", "KEYS ↓xq2ccc 59104 jn01ab⏎");
    const QByteArray out = heard("A", "DONE");
    ASSERT_TRUE(out.contains("READIN")) << out.toStdString();
    const QString shown = said(run("A", "ANNULSHOWN"), "ANNULSHOWN");
    quitAll();
    EXPECT_EQ(callsOf(list).toStdString(), "F6AAA | XQ1AAA | XQ2BBB | XQ2CCC");
    // No QSO of the list is annulled: whatever the cursor stands on, the button is up.
    EXPECT_EQ(shown.section(u'|', 0, 0).toStdString(), "0") << shown.toStdString();
}

// Deletes and corrections reach every station at its next refresh,
// whichever station made them: one joined to the folder from a folder of
// its own (no trigger of the file runs on its connection), the folder's own
// station, and a station of a build that keeps no record of the QSOs'
// changes, writing the file as that build does and flagging the others.
TEST_F(StationsOnOneListTest, EveryStationsDeletesAndCorrectionsReachTheOthersWithinARefresh)
{
    const int list = contest.list(List().band(432).title("XQ1TST 432"));
    for (int i = 1; i <= 6; ++i)
        contest.qso(list, Qso()
                              .call(QStringLiteral("XQ9AA%1").arg(i))
                              .sent(QStringLiteral("%1").arg(i, 3, 10, QChar(u'0')))
                              .serial(i)
                              .received("005")
                              .at("2026-07-04", QStringLiteral("15:0%1:00").arg(i)));
    const QTemporaryDir own;
    ownFolders["J"] = own.path();
    start("A", list);
    start("J", list);
    // What each station's grid shows, blank rows too, is the list as stored.
    const auto expectEachShowsTheList = [&](const char* step) {
        SCOPED_TRACE(step);
        QStringList stored;
        for (const Row& r : rows(list))
            stored << r.call + (r.annulled ? QStringLiteral(" NUL") : QString());
        stored.sort();
        for (const QString n : {"A", "J"}) {
            run(n, "REFRESH");
            QStringList shown;
            for (const QByteArray& line : run(n, "LISTED").split('\n'))
                if (line.startsWith("LISTED ")) {
                    const QStringList f = QString::fromUtf8(line.mid(7)).split(u'|');
                    shown << f.value(0) + (f.value(1) == QLatin1String("1") ? QStringLiteral(" NUL") : QString());
                }
            shown.sort();
            EXPECT_EQ(shown.join(" | ").toStdString(), stored.join(" | ").toStdString()) << n.toStdString();
        }
    };
    // On the last QSO, each of the two deletes it, then annuls the one before.
    for (const QString n : {"J", "A"}) {
        run(n, "KEYS ↓↑");
        run(n, "DELETE");
        expectEachShowsTheList(n == QLatin1String("J") ? "the joined station deleted" : "the owner deleted");
        run(n, "KEYS ↓↑");
        tell(n, "ASKED 0 ANULAR");
        heard(n, "DONE");
        expectEachShowsTheList(n == QLatin1String("J") ? "the joined station annulled" : "the owner annulled");
    }
    // The earlier build deletes one QSO and corrects another, no trigger of
    // the file running, and flags the stations on the list.
    const QString timeout = QStringLiteral(".timeout 20000\n");
    alterElsewhere(folder.file(QStringLiteral("Contest.mdb")),
                   timeout + ".dbconfig enable_trigger off\n"
                             "DELETE FROM [QSO] WHERE [INDICATIU] = 'XQ9AA1';\n"
                             "UPDATE [QSO] SET [INDICATIU] = 'XQ9BBB', [INDICATIU NET] = 'XQ9BBB' "
                             "WHERE [INDICATIU] = 'XQ9AA2';");
    alterElsewhere(folder.file(QStringLiteral("Extres.mdb")),
                   timeout + "UPDATE [Usuaris] SET [ActualitzarLlista] = 1;");
    expectEachShowsTheList("a station of an earlier build wrote");
    // Its write comes before theirs: what it changed is still read.
    alterElsewhere(folder.file(QStringLiteral("Contest.mdb")),
                   timeout + ".dbconfig enable_trigger off\n"
                             "UPDATE [QSO] SET [INDICATIU] = 'XQ9CCC', [INDICATIU NET] = 'XQ9CCC' "
                             "WHERE [INDICATIU] = 'XQ9AA3';");
    run("J", "KEYS ↓↑");
    run("J", "DELETE");
    expectEachShowsTheList("a station of an earlier build wrote before the joined one");
    quitAll();
    EXPECT_EQ(logged(list).toStdString(), "XQ9BBB 005 JN01AA | XQ9CCC 005 JN01AA") << listing(list).toStdString();
}

// The operators registered on the folder, by name.
QStringList presentOn(const QString& folder)
{
    QStringList names;
    for (const QSqlRecord& r : Database::openFile(ProgramFolder::fileIn(folder, QStringLiteral("Extres.mdb")))
                                   .select(QStringLiteral("SELECT [Usuari] FROM [Usuaris] ORDER BY [Usuari]")))
        names << r.value(0).toString();
    return names;
}

// A killed station, the folder's own or one joined from a folder of its
// own, starts again: its last run is known dead at once, though its
// operator declines to go back to it. The others no longer count it, and
// the number it held is the next station's.
TEST_F(StationsOnOneListTest, AKilledStationStartingAgainIsGoneAtOnce)
{
    for (const bool joined : {true, false}) {
        SCOPED_TRACE(joined ? "joined" : "the folder's own");
        const auto [list, before] = listWithAQso(joined ? 144 : 432);
        const QString killed = joined ? QStringLiteral("J") : QStringLiteral("Local");
        const QTemporaryDir own;
        if (joined) {
            ASSERT_NO_FATAL_FAILURE(folder.copyDatabasesTo(own.path()));
            ownFolders[killed] = own.path();
        }
        start("A", list);
        start(killed, list);
        EXPECT_EQ(said(run("A", "FORECAST"), "FORECAST"), "002");
        EXPECT_EQ(said(run(killed, "FORECAST"), "FORECAST"), "003");
        stations[killed].process->kill();
        stations[killed].process->waitForFinished();
        EXPECT_EQ(presentOn(folder.path()).join(u' ').toStdString(), "A " + killed.toStdString());
        stations.erase(killed);
        start(killed, 0, true);
        EXPECT_EQ(presentOn(folder.path()).join(u' ').toStdString(), "A");
        start("B", list);
        run("B", "QUICK");
        run("B", "KEYS ↓");
        EXPECT_EQ(said(run("B", "FORECAST"), "FORECAST").toStdString(), "003");
        run("B", "KEYS xq2bbb 59101 jn01ab⏎");
        quitAll();
        EXPECT_EQ(storedSent(list, QStringLiteral("XQ2BBB")).toStdString(), "003") << listing(list).toStdString();
        expectSoundList(list, joined ? 144 : 432, before);
        stations.clear();
        ownFolders.clear();
    }
}

// A lets go of the 002 it showed: killed, or leaving for another list (its
// Alt+2). Coming back it is given 002 again while no QSO of the list was
// stored above it. Once B stored 003 and 004, 002 stays a gap and A gets
// the number after B's next: a later QSO stored below B's would count
// first and make B's the duplicate.
TEST_F(StationsOnOneListTest, ANumberLetGoIsGivenAgainOnlyAboveEveryStoredQso)
{
    enum class Goes { KilledJudgedGone, KilledBackThroughAnotherList, ToAnotherList };
    struct Case {
        const char* what;
        Goes goes;
        bool bLogs;        // B logs 003 and 004 meanwhile
        const char* back;  // what A shows and stores coming back
    };
    const std::vector<Case> cases = {
        {"killed, judged gone, nothing stored above", Goes::KilledJudgedGone, false, "002"},
        {"killed, back through another list, B storing above", Goes::KilledBackThroughAnotherList, true, "006"},
        {"gone to another list and back, B storing above", Goes::ToAnotherList, true, "006"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [list, before] = listWithAQso(432);
        const int other = listWithAQso(144).list;
        start("A", list);
        start("B", list);
        run("A", "QUICK");
        run("B", "QUICK");
        run("A", "KEYS ↓");
        EXPECT_EQ(said(run("A", "FORECAST"), "FORECAST"), "002");
        if (c.goes == Goes::ToAnotherList) {
            run("A", QStringLiteral("LIST %1").arg(other));
        } else {
            stations["A"].process->kill();
            stations["A"].process->waitForFinished();
        }
        if (c.goes == Goes::KilledJudgedGone) {
            // Another station's poll, five minutes on, finds A silent.
            ProgramClock::setServerCorrection(station::Operators::kGoneAfterMs + 60000);
            station::Operators().poll(QStringLiteral("C"), false);
            ProgramClock::setServerCorrection(0);
        }
        if (c.bLogs) {
            run("B", "KEYS ↓xq2aaa 59101 jn01ab⏎");
            run("B", "KEYS ↓xq2bbb 59102 jn01ab⏎");
        }
        if (c.goes != Goes::ToAnotherList) {
            stations.erase("A");
            start("A", c.goes == Goes::KilledJudgedGone ? list : other);
            run("A", "QUICK");
        }
        if (c.goes != Goes::KilledJudgedGone)
            run("A", QStringLiteral("LIST %1").arg(list));
        run("A", "KEYS ↓");
        EXPECT_EQ(said(run("A", "FORECAST"), "FORECAST").toStdString(), c.back);
        run("A", "KEYS xq1aaa 59103 jn01ab⏎");
        quitAll();
        EXPECT_EQ(storedSent(list, QStringLiteral("XQ1AAA")).toStdString(), c.back) << listing(list).toStdString();
        if (c.bLogs) {
            EXPECT_EQ(storedSent(list, QStringLiteral("XQ2BBB")).toStdString(), "004") << listing(list).toStdString();
        }
        expectSoundList(list, 432, before);
        stations.clear();
    }
}

// A station joined to the folder keeps its crash marker in its own program
// folder: killed, it leaves there the list it logged, and the folder's own
// station still finds its own list in its marker.
TEST_F(StationsOnOneListTest, AJoinedStationKeepsItsCrashMarkerInItsOwnFolder)
{
    const int list = listWithAQso(144).list;
    const int other = listWithAQso(432).list;
    const QTemporaryDir own;
    ownFolders["J"] = own.path();
    start("A", list);
    start("J", other);
    run("J", "QUICK");
    run("A", "QUICK");
    stations["J"].process->kill();
    stations["J"].process->waitForFinished();
    const auto marker = [](const QString& in) {
        QFile f(ProgramFolder::fileIn(in, QStringLiteral("Ultim.txt")));
        return f.open(QIODevice::ReadOnly) ? f.readLine().trimmed().toInt() : 0;
    };
    EXPECT_EQ(marker(own.path()), other);
    EXPECT_EQ(marker(folder.path()), list);
    quitAll();
}

// Two runs of the program started from one program folder: the second is
// refused with a plain message and ends, touching nothing; the first logs
// on, its presence and its crash marker kept, no recovery offered for it.
// A run from another program folder is another station and starts. Killed,
// the first starts again as after any crash, its recovery offered.
TEST_F(StationsOnOneListTest, ASecondRunFromOneProgramFolderIsRefusedAndTheFirstGoesOn)
{
    const auto [list, before] = listWithAQso(144);
    const QTemporaryDir own;
    ASSERT_NO_FATAL_FAILURE(folder.copyDatabasesTo(own.path()));
    ownFolders["Other"] = own.path();
    programStarts = {"Local", "Copy", "Other", "Again"};
    start("Local", list, true);
    run("Local", "QUICK");
    run("Local", "KEYS ↓");
    const QString shown = said(run("Local", "FORECAST"), "FORECAST");
    const QFileInfo marker(folder.file(QStringLiteral("Ultim.txt")));
    ASSERT_TRUE(marker.exists());

    launch("Copy", 0, true);
    Station& copy = stations["Copy"];
    test::hear(*copy.process, copy.said,
               [](const QByteArray& said) { return said.contains("REFUSED") || said.contains("OPEN"); }, 120000);
    EXPECT_TRUE(copy.said.contains("REFUSED")) << copy.said.toStdString();
    EXPECT_TRUE(copy.said.contains(QByteArray("BOX Kestrelog ya está en marcha desde la carpeta ")))
        << copy.said.toStdString();
    EXPECT_FALSE(copy.said.contains("colgado")) << copy.said.toStdString();
    if (copy.said.contains("REFUSED")) {
        EXPECT_TRUE(copy.process->waitForFinished(60000));
    }
    EXPECT_EQ(presentOn(folder.path()).join(u' ').toStdString(), "Local");
    EXPECT_TRUE(marker.exists());

    start("Other", 0, true);
    EXPECT_FALSE(stations["Other"].all.contains("REFUSED"));

    run("Local", "KEYS xq1aaa 59101 jn01ab⏎");
    run("Local", "KEYS ↓");
    EXPECT_EQ(storedSent(list, QStringLiteral("XQ1AAA")), shown) << listing(list).toStdString();
    expectShownIsStored("Local", list);

    stations["Local"].process->kill();
    stations["Local"].process->waitForFinished();
    launch("Again", 0, true);
    EXPECT_TRUE(heard("Again", "OPEN").contains("BOX Kestrelog se ha 'colgado'"));
    quitAll();
    expectSoundList(list, 144, before);
}

}  // namespace
}  // namespace kx::test
