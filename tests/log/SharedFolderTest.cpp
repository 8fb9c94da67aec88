// Stations logging into one shared folder, each a real process with its own
// log window: whatever the timing, every QSO typed is stored once, in a row
// of its own. The database is read row by row afterwards.
#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "LogWindowFixture.h"
#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace kx::test {
namespace {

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

void quickEntryOn(MainWindow& main)
{
    QAction* taclog = MainWindow::button(main.logToolBar(), QStringLiteral("TACLOG"));
    ASSERT_NE(taclog, nullptr);
    if (!taclog->isChecked())
        taclog->trigger();
    ASSERT_TRUE(state().ModeTACLog);
}

// Another station: opens the log of the list named, says "OPEN", then types
// each line it is sent ("LINE text") and says "DONE"; "QUIT" closes the log.
TEST(SharedFolderStation, StationChild)
{
    const QString folder = qEnvironmentVariable(kStationFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only inside the shared-folder tests";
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
    quickEntryOn(main);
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

class SharedFolderTest : public LogWindowFixture {
protected:
    ~SharedFolderTest() override
    {
        if (station && station->state() != QProcess::NotRunning) {
            station->kill();
            station->waitForFinished();
        }
    }

    // Starts the other station on the list; it opens its log meanwhile.
    void startStation()
    {
        station = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kStationFolder), folder.path());
        env.insert(QStringLiteral("KX_STATION_CONTEST"), QString::number(contest.contest()));
        env.insert(QStringLiteral("KX_STATION_LIST"), QString::number(list));
        station->setProcessEnvironment(env);
        station->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=SharedFolderStation.StationChild")});
    }
    // Waits for the other station to say `word`.
    void heard(const char* word)
    {
        while (!said_.contains(word) && station->waitForReadyRead(30000))
            said_ += station->readAllStandardOutput();
        ASSERT_TRUE(said_.contains(word)) << said_.toStdString();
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
    QStringList rows() const
    {
        QStringList out;
        for (const QSqlRecord& r : contest.db().select(
                 QStringLiteral("SELECT [INDICATIU], [RST REBUT], [CONTROL REBUT], [QTH LOCATOR], [NUM QSO], "
                                "[CONTROL ENVIAT] FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [ID]"),
                 {list}))
            out << QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                               r.value(3).toString(), r.value(4).toString(), r.value(5).toString()}
                       .join(u' ');
        return out;
    }

    std::unique_ptr<QProcess> station;
    QByteArray said_;
    QByteArray log_;  // all it said, for a failure
};

// Both stations open the log of an empty list at the same moment and stand
// on its first QSO, not yet worked; whichever logs first takes it, and the
// other's QSO gets a row, a number and a serial of its own.
TEST_F(SharedFolderTest, TwoStationsFirstQsosOnANewListLandInRowsOfTheirOwn)
{
    struct Case {
        const char* first;  // "here" or "there"
        bool grid;          // here the callsign is typed into the grid's cell, not a line
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"here", false, {"EA2RACE 59 101 JN11DD 1 001", "EA4RACE 59 202 IN80EE 2 002"}},
        {"there", false, {"EA4RACE 59 202 IN80EE 1 001", "EA2RACE 59 101 JN11DD 2 002"}},
        {"here", true, {"EA2RACE 59   1 001", "EA4RACE 59 202 IN80EE 2 002"}},
        {"there", true, {"EA4RACE 59 202 IN80EE 1 001", "EA2RACE 59   2 002"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("first to log: ") + c.first + (c.grid ? ", in the grid" : ""));
        list = contest.list();
        startStation();
        open(true);
        if (!c.grid)
            quickEntryOn(main);
        heard("OPEN");
        const auto logHere = [&] {
            if (!c.grid)
                return typeLine(QStringLiteral("ea2race 59101 jn11dd"));
            ASSERT_EQ(w->currentRow(), 0);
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
        EXPECT_EQ(rows().join(" | ").toStdString(), c.expected.join(" | ").toStdString());
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.first().box.text.toStdString();
        w->close();
        w.reset();
        state().ModeTACLog = false;
    }
}

}  // namespace
}  // namespace kx::test
