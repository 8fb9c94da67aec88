// Another station logs into the same list between a quick-entry line and the
// Down that follows it. The list read again brings the other station's QSO
// in after the one just typed: the operator's Down and next line must make a
// QSO of their own, never rewrite the other station's.
#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "scoring/ListTotals.h"
#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "station/ChatPanel.h"
#include "station/NetworkConnection.h"
#include "station/Operators.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"
#include "support/ChildProcess.h"
#include "support/OtherMachines.h"
#include "support/StatementLog.h"
#include "support/Waiting.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QSqlRecord>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QToolBar>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace kx::test {
namespace {

using kx::test::settle;

const char* const kFolder = "KX_REFRESH_FOLDER";

void key(QWidget* to, int code, const QString& text = {})
{
    QKeyEvent down(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(to, &down);
    QKeyEvent up(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QApplication::sendEvent(to, &up);
}

// Down, then the line typed key by key and entered, as an operator logs.
void typeQso(QWidget* text3, const QString& line)
{
    key(text3, Qt::Key_Down);
    for (const QChar c : line)
        key(text3, c.toUpper().unicode(), QString(c));
    key(text3, Qt::Key_Return);
    settle();
}

// The other station: stores one QSO in the list and flags the others to
// read the list again, as its log window does after each QSO.
KX_CHILD(::testing::Test, RefreshOtherStation)
{
    const QString where = qEnvironmentVariable(kFolder);
    RecordingMessageSink messages;
    Database::closeAll();
    ProgramFolder::setPath(where);
    registerNetwork();
    ProgramState& s = state();
    s.UsuariXarxa = QStringLiteral("OTHER");
    s.ModeVista.clear();
    s.ConcursActual = qEnvironmentVariableIntValue("KX_REFRESH_CONTEST");
    s.LlistaActual = qEnvironmentVariableIntValue("KX_REFRESH_LIST");
    LogWindow w;
    w.load();
    w.finishOpening();
    QVariantMap values = w.session()->firstQsoValues();
    values.insert(QStringLiteral("INDICATIU"), QStringLiteral("DL9OTH"));
    // The list's next QSO, after the one just typed at the other station.
    values.insert(QStringLiteral("NUM QSO"), 3);
    values.insert(QStringLiteral("DATA"), QStringLiteral("2026-07-04"));
    values.insert(QStringLiteral("HORA"), QStringLiteral("14:11:00"));
    w.qsos()->addRecord(values);
    Database::open(QStringLiteral("Extres.mdb"))
        .exec(QStringLiteral("UPDATE [Usuaris] SET [ActualitzarLlista] = 1 WHERE [Usuari] <> ? AND [IDLlista] = ?"),
              {s.UsuariXarxa, s.LlistaActual});
    w.close();
}

// A sink that runs `whileUp` while a box is up, as the poll's timer may fire
// in the box's own event loop.
class SinkReadingTheListIn : public RecordingMessageSink {
public:
    std::function<void()> whileUp;
    MsgAnswer show(QWidget* parent, const MessageBoxSpec& box) override
    {
        if (whileUp)
            std::exchange(whileUp, nullptr)();
        return RecordingMessageSink::show(parent, box);
    }
};

// This station's log of a list holding F6XYZ, in the quick-entry line.
class RefreshWhileTyping : public ::testing::Test {
protected:
    void SetUp() override
    {
        contest.exchange(1).method(1).pointsPerKm(1.0).multipliers(1);
        contest.part(Part(1).from("2026-07-04", "14:00:00").to("2026-07-05", "14:00:00"));
        list = contest.list(List().band(144).title("EA3TST 144"));
        contest.qso(list,
                    Qso().call("F6XYZ").locator("JN23MK").at("2026-07-04", "14:05:00").sent("001").received("007"));
        registerNetwork();
        main.resize(1180, 960);
        main.show();
        main.logChooser()->addItem("EA3TST 144", list);
        ProgramState& s = state();
        s.UsuariXarxa = QStringLiteral("HERE");
        s.ConcursActual = contest.contest();
        s.LlistaActual = list;
        s.ModeTACLog = false;
        s.ModeVista.clear();
        registerLogWindow();
        log = qobject_cast<LogWindow*>(main.showWindow(LogWindow::Name));
        ASSERT_NE(log, nullptr);
        log->finishOpening();
        chat = log->findChild<ChatPanel*>(QStringLiteral("ChatPanel"));
        ASSERT_NE(chat, nullptr);
        chat->heartbeat();  // this station is known to the others
        MainWindow::button(main.logToolBar(), QStringLiteral("TACLOG"))->trigger();
        text3 = log->findChild<QLineEdit*>(QStringLiteral("Text3"));
        ASSERT_NE(text3, nullptr);
        settle();
    }

    // The other station stores DL9OTH, number 3, and flags this one.
    void otherStationLogs()
    {
        QProcess other;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kFolder), folder.path());
        env.insert(QStringLiteral("KX_REFRESH_CONTEST"), QString::number(contest.contest()));
        env.insert(QStringLiteral("KX_REFRESH_LIST"), QString::number(list));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        other.setProcessChannelMode(QProcess::MergedChannels);
        test::startChild(other, QStringLiteral("RefreshOtherStation"), env);
        ASSERT_TRUE(other.waitForFinished(60000));
        const QString out = QString::fromUtf8(other.readAll());
        ASSERT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.right(3000).toStdString();
    }

    // The list's QSOs after the log is closed: callsign and serial received.
    std::string stored()
    {
        main.closeWindow(LogWindow::Name);
        settle();
        state().ModeTACLog = false;
        const Database db = Database::open(QStringLiteral("Contest.mdb"));
        QStringList out;
        for (const QSqlRecord& r : db.select(
                 QStringLiteral("SELECT [INDICATIU], [CONTROL REBUT] FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [ID]"),
                 {list}))
            out << r.value(0).toString() + u' ' + r.value(1).toString();
        return out.join(QStringLiteral(" | ")).toStdString();
    }

    ProgramFolderFixture folder;
    SinkReadingTheListIn messages;
    ContestBuilder contest;
    int list = 0;
    MainWindow main;
    LogWindow* log = nullptr;
    ChatPanel* chat = nullptr;
    QLineEdit* text3 = nullptr;
};

TEST_F(RefreshWhileTyping, TheNextLineAfterARefreshIsANewQsoOfItsOwn)
{
    typeQso(text3, QStringLiteral("ea3aaa 59 002 jn11ab 14.10"));
    otherStationLogs();
    chat->poll();  // Timer4: the flag read, the list read again
    settle();
    ASSERT_EQ(log->qsos()->count(), 3) << "the list read again holds the other station's QSO";
    typeQso(text3, QStringLiteral("f5bbb 57 003 jn03aa 14.12"));
    EXPECT_EQ(stored(), "F6XYZ 007 | EA3AAA 002 | DL9OTH  | F5BBB 003");
}

// The duplicate's box is up when the poll reads the list in, bringing the
// other station's QSO in before the duplicate just typed. The operator's
// Down and next line after the box make a QSO of their own: neither the
// duplicate nor the other station's QSO is rewritten.
TEST_F(RefreshWhileTyping, AListReadInWhileABoxIsUpLeavesTheNextLineANewQso)
{
    typeQso(text3, QStringLiteral("ea3aaa 59 002 jn11ab 14.10"));
    otherStationLogs();
    messages.whileUp = [this] { chat->poll(); };
    typeQso(text3, QStringLiteral("ea3aaa 59 004 jn11ab 14.11"));
    ASSERT_FALSE(messages.shown.isEmpty()) << "the duplicate is told";
    chat->poll();
    settle();
    typeQso(text3, QStringLiteral("f5bbb 57 005 jn03aa 14.12"));
    EXPECT_EQ(stored(), "F6XYZ 007 | EA3AAA 002 | DL9OTH  | EA3AAA 004 | F5BBB 005");
}

// A flag with nothing committed to the file since the list was last read
// in (the change it told of read at an earlier poll): the refresh asks the
// file its count of commits, reads no row and draws nothing again. A change
// since, by a station that keeps no record of its changes, is read in.
TEST_F(RefreshWhileTyping, AFlagWithNothingChangedSinceTheLastReadingReadsNoRow)
{
    typeQso(text3, QStringLiteral("ea3aaa 59 002 jn11ab 14.10"));
    otherStationLogs();
    chat->poll();
    settle();
    ASSERT_EQ(log->qsos()->count(), 3);
    const Database extres = Database::open(QStringLiteral("Extres.mdb"));
    const Database logging = Database::open(QStringLiteral("Contest.mdb"));
    const auto flagThisStation = [&] {
        extres.exec(QStringLiteral("UPDATE [Usuaris] SET [ActualitzarLlista] = 1 WHERE [Usuari] = ?"),
                    {QStringLiteral("HERE")});
    };
    const auto flagged = [&] {
        return extres.scalar(QStringLiteral("SELECT [ActualitzarLlista] FROM [Usuaris] WHERE [Usuari] = ?"),
                             {QStringLiteral("HERE")})
            .toInt();
    };
    int resets = 0;
    QObject::connect(log->qsos(), &QAbstractItemModel::modelReset, log, [&] { ++resets; });
    const QString points = log->label(2)->text();
    const QModelIndex current = log->grid()->currentIndex();

    flagThisStation();
    {
        const StatementLog read(logging);
        chat->poll();
        for (const QString& sql : read.started())
            EXPECT_TRUE(sql == QLatin1String("BEGIN") || sql == QLatin1String("COMMIT")
                        || sql == QLatin1String("PRAGMA user_version"))
                << sql.toStdString();
    }
    EXPECT_EQ(flagged(), 0) << "the flag is taken";
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(log->label(2)->text(), points);
    EXPECT_EQ(log->grid()->currentIndex(), current);

    alterElsewhere(logging.path(),
                   QStringLiteral("INSERT INTO [QSO] ([ID LLISTA], [NUM QSO], [INDICATIU], [DATA], [HORA], [PUNTS]) "
                                  "VALUES (%1, 4, 'OK1OLD', '2026-07-04', '14:20:00', 500);")
                       .arg(list));
    flagThisStation();
    chat->poll();
    settle();
    EXPECT_EQ(flagged(), 0);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(log->qsos()->count(), 4) << "the QSO written since is read in";
    EXPECT_NE(log->label(2)->text(), points);
}

// Another station logs while this one reads the list in: a QSO committed
// between the rows read and the panels would show figures of one commit
// beside rows of another. The rows, the score and the statistics panel are
// those of one commit, whether the changes are read alone or the list whole
// (its first reading after QSOs no station recorded).
TEST_F(RefreshWhileTyping, TheFiguresShownWithTheRowsReadInAreOfTheSameCommit)
{
    typeQso(text3, QStringLiteral("ea3aaa 59 002 jn11ab 14.10"));
    const Database logging = Database::open(QStringLiteral("Contest.mdb"));
    // A station of this build on a connection of its own: its writes keep
    // the figures and the record of changes, as another machine's would.
    const Database other = Database::openAlone(logging.path(), false);
    int serial = 2;
    // Each farther than the last, under 1,000 km: the best DX is its own.
    const auto otherLogs = [&](const QString& call, int points) {
        other.exec(QStringLiteral("INSERT INTO [QSO] ([ID LLISTA], [NUM QSO], [INDICATIU], [INDICATIU NET], [DATA], "
                                  "[HORA], [PERIODE], [NUL], [REPETIT], [QTH LOCATOR], [GRID], [QRB], [PUNTS]) "
                                  "VALUES (?, ?, ?, ?, '2026-07-04', '14:20:00', 1, 0, 0, 'JN33AA', 'JN33', ?, ?)"),
                   {list, ++serial + 10, call, call, 900 + serial, points});
    };
    bool commitMeanwhile = false;
    const auto meanwhile = [&] {
        if (std::exchange(commitMeanwhile, false))
            otherLogs(QStringLiteral("OK%1MID").arg(serial), 5000 + serial);
    };
    QObject::connect(log->qsos(), &QsoGridModel::changesRead, log, meanwhile);
    QObject::connect(log->qsos(), &QAbstractItemModel::modelReset, log, meanwhile);
    const auto shownMatchesRows = [&] {
        const QsoGridModel* rows = log->qsos();
        qint64 points = 0;
        qint64 best = 0;
        for (int r = 0; r < rows->count(); ++r) {
            points += rows->storedValue(r, QStringLiteral("PUNTS")).toLongLong();
            best = std::max(best, rows->storedValue(r, QStringLiteral("QRB")).toLongLong());
        }
        EXPECT_EQ(qint64(ValorNumeric(log->label(2)->text())), points) << "the score of the rows shown";
        EXPECT_TRUE(log->label(19)->text().contains(QString::number(best)))
            << "the best DX of the rows shown: " << log->label(19)->text().toStdString();
    };
    const Database extres = Database::open(QStringLiteral("Extres.mdb"));
    const auto poll = [&] {
        extres.exec(QStringLiteral("UPDATE [Usuaris] SET [ActualitzarLlista] = 1 WHERE [Usuari] = ?"),
                    {QStringLiteral("HERE")});
        chat->poll();
        settle();
    };
    // The first poll reads the list whole (QSOs no station recorded came
    // before), the next ones the changes alone.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        otherLogs(QStringLiteral("OK%1RD").arg(serial), 3000 + serial);
        commitMeanwhile = true;
        poll();
        EXPECT_FALSE(commitMeanwhile) << "another station logged as the list was read in";
        shownMatchesRows();
        // The one logged meanwhile is read at the next poll.
        const int before = log->qsos()->count();
        poll();
        EXPECT_EQ(log->qsos()->count(), before + 1);
        shownMatchesRows();
    }
}

}  // namespace
}  // namespace kx::test
