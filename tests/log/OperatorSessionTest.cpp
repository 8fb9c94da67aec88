// The log window driven only by key presses and clicks, as an operator
// drives it during a contest, checked against what the database holds.
#include "log/CrashMarker.h"
#include "log/LogEntry.h"
#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "LogWindowFixture.h"
#include "schema/ProgramFolder.h"
#include "shell/KeySender.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "support/ContestBuilder.h"
#include "support/Rows.h"
#include "support/TempFolder.h"
#include "support/ChildProcess.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QEventLoop>
#include <QSignalBlocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QTableView>
#include <QToolBar>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::List;
using kx::test::Part;
using kx::test::Qso;

namespace {

class OperatorSessionTest : public test::LogWindowFixture {
protected:
    void open() { LogWindowFixture::open(true); }

    bool indicatorShown() const { return !w->label(25)->isHidden(); }

    // Each character as its own key press (Qt's key codes of printable
    // ASCII are their upper-case codes).
    static void typeText(QWidget* to, const QString& text)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A character beyond the first plane comes as one key with two units.
            if (text.at(i).isHighSurrogate() && i + 1 < text.size()) {
                press(to, Qt::Key_unknown, Qt::NoModifier, text.mid(i, 2));
                ++i;
                continue;
            }
            press(to, text.at(i).toUpper().unicode(), Qt::NoModifier, QString(text.at(i)));
        }
    }
    // A quick-entry line typed into `Text3` and entered.
    void line(const QString& text)
    {
        typeText(text3(), text);
        press(text3(), Qt::Key_Return);
        ASSERT_TRUE(text3()->text().isEmpty());
    }
    // A value typed into a cell of the grid: the first key opens the
    // editor, Enter takes the value.
    void typeInCell(int row, const char* field, const QString& text)
    {
        grid()->setCurrentIndex(cell(row, field));
        press(grid(), text.at(0).toUpper().unicode(), Qt::NoModifier, text.left(1));
        QWidget* editor = nullptr;
        for (QLineEdit* e : grid()->viewport()->findChildren<QLineEdit*>())
            if (!e->isHidden())
                editor = e;
        ASSERT_NE(editor, nullptr);
        typeText(editor, text.mid(1));
        press(editor, Qt::Key_Return);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Callsign, reports and exchange of every QSO of the list, by id.
    QMap<qint64, QString> stored() const
    {
        return test::qsoLinesByKey(contest.db(), list, "[INDICATIU], [RST REBUT], [CONTROL REBUT], [QTH LOCATOR]");
    }
};

// One operation of a quick-entry session: a line, or Up/Down in the line.
struct Step {
    const char* line;  // nothing: the key below
    int key;
};


// The indicator says where the next line goes; each line is checked to go
// there: a new QSO exactly when "QSO nuevo" showed, otherwise the QSO under
// the cursor and no other.
class QuickEntrySession : public OperatorSessionTest {
protected:
    void run(const std::vector<Step>& steps, int& fresh, int& corrected)
    {
        for (const Step& s : steps) {
            if (!s.line) {
                press(text3(), s.key);
                continue;
            }
            SCOPED_TRACE(s.line);
            const bool announced = indicatorShown();
            EXPECT_EQ(announced, m()->isNewRowLine(w->currentRow())) << "the indicator and the cursor disagree";
            const int row = w->currentRow();
            const qint64 target = !announced && row >= 0 && row < m()->count()
                                      ? m()->record(row).value("ID").toLongLong()
                                      : 0;
            const QMap<qint64, QString> before = stored();
            line(QString::fromLatin1(s.line));
            messages.shown.clear();
            const QMap<qint64, QString> after = stored();
            const QString call = QString::fromLatin1(s.line).section(u' ', 0, 0).toUpper();
            if (announced) {
                ++fresh;
                ASSERT_EQ(after.size(), before.size() + 1);
                for (auto it = before.cbegin(); it != before.cend(); ++it)
                    EXPECT_EQ(after.value(it.key()), it.value()) << "QSO " << it.key() << " was overwritten";
                EXPECT_EQ(after.last().section(u' ', 0, 0), call);
            } else {
                ++corrected;
                ASSERT_EQ(after.size(), before.size());
                ASSERT_NE(target, 0);
                for (auto it = before.cbegin(); it != before.cend(); ++it) {
                    if (it.key() != target) {
                        EXPECT_EQ(after.value(it.key()), it.value()) << "QSO " << it.key() << " was overwritten";
                    }
                }
                EXPECT_EQ(after.value(target).section(u' ', 0, 0), call);
            }
            // Whatever the line brought up, the operator goes on typing into the line.
            EXPECT_EQ(QApplication::focusWidget(), text3());
        }
    }
    void nineQsos()
    {
        list = contest.list();
        for (int i = 0; i < 9; ++i)
            contest.qso(list, Qso()
                                  .call(QStringLiteral("F6XY%1").arg(QChar(u'A' + i)))
                                  .at("2026-07-04", QStringLiteral("15:%1:00").arg(i, 2, 10, QChar(u'0'))));
    }
};

TEST_F(QuickEntrySession, ALineGoesWhereTheIndicatorSays)
{
    nineQsos();
    open();
    quickEntryOn();
    int fresh = 0, corrected = 0;
    std::vector<Step> steps;
    for (int i = 0; i < 9; ++i)
        steps.push_back({nullptr, Qt::Key_Up});
    steps.push_back({"ea3zzz 57 012 jn11ab", 0});  // the grid stands on the first QSO: it is corrected
    for (int i = 0; i < 9; ++i)
        steps.push_back({nullptr, Qt::Key_Down});
    steps.insert(steps.end(), {
                                  {"ea5aaa 57 013 jn11ab", 0},  // new
                                  {"ea5aaa 55", 0},             // the QSO just made
                                  {nullptr, Qt::Key_Down},
                                  {"ea5bbb 59 014 in80aa", 0},  // new
                                  {nullptr, Qt::Key_Down},
                                  {"ea5aaa 59 015 jn11ab", 0},  // new, and a duplicate: a message
                                  {nullptr, Qt::Key_Up},
                                  {nullptr, Qt::Key_Up},
                                  {"ea5ccc", 0},                // corrects the one made two lines ago
                                  {nullptr, Qt::Key_Down},
                                  {nullptr, Qt::Key_Down},
                                  {nullptr, Qt::Key_Down},
                                  {"ea5ddd 59 016 jn11ab", 0},  // new
                              });
    run(steps, fresh, corrected);
    EXPECT_EQ(fresh, 4);
    EXPECT_EQ(corrected, 3);
    EXPECT_EQ(m()->count(), 13);
}

TEST_F(QuickEntrySession, ALineGoesWhereTheIndicatorSaysAfterACrash)
{
    nineQsos();
    const int other = contest.list(List().band(432).title("432"));
    contest.qso(other, Qso().call("DL1ABC"));
    contest.qso(other, Qso().call("DL2ABC").at("2026-07-04", "16:00:00"));
    main.logChooser()->addItem("144", list);
    main.logChooser()->addItem("432", other);
    // The log was left on the 432 list when the program stopped.
    state().LlistaRecuperada = other;
    open();
    ASSERT_EQ(w->session()->idLlista(), other);
    list = other;
    quickEntryOn();
    int fresh = 0, corrected = 0;
    run({{"ea3zzz 57 012 jn11ab", 0}, {nullptr, Qt::Key_Down}, {"ea3yyy 57 013 jn11ab", 0},
         {nullptr, Qt::Key_Up}, {nullptr, Qt::Key_Up}, {"ea3xxx", 0}},
        fresh, corrected);
    EXPECT_EQ(fresh + corrected, 3);
}

// However the log comes to a list, the operator's first line logs a new
// QSO and no stored one is rewritten; a list holding only its first QSO,
// not yet worked, fills that one and sends its serial.
TEST_F(QuickEntrySession, TheFirstLineAfterOpeningLogsANewQso)
{
    struct Case {
        const char* how;
        int qsos;               // in the list logged; -1: only a first QSO not yet worked
        const char* serial;     // "Siguiente nº" before the line; the switch shows its own count
        const char* sent;       // the serial the new QSO sends
    };
    const std::vector<Case> cases = {
        {"opened", 2, "003", "003"},
        {"switched to", 2, nullptr, "003"},
        {"recovered after a crash", 2, nullptr, "003"},
        {"opened", 0, "001", "001"},
        {"switched to", 0, "001", "001"},
        {"recovered after a crash", 0, "001", "001"},
        {"opened", -1, "001", "001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + ", QSOs: " + std::to_string(c.qsos));
        contest = ContestBuilder();
        const int first = contest.list(List().band(144).title("144"));
        const int second = contest.list(List().band(432).title("432"));
        if (c.qsos < 0)
            contest.qso(second, Qso()
                                    .serial(1)
                                    .sent("001")
                                    .set("INDICATIU", {})
                                    .set("INDICATIU NET", {})
                                    .set("QTH LOCATOR", {})
                                    .set("GRID", {}));
        for (int l : {first, second})
            for (int i = 0; i < c.qsos; ++i)
                contest.qso(l, Qso()
                                   .call(QStringLiteral("F6XY%1").arg(QChar(u'A' + i)))
                                   .sent(QStringLiteral("00%1").arg(i + 1))
                                   .serial(i + 1)
                                   .at("2026-07-04", QStringLiteral("15:%1:00").arg(i, 2, 10, QChar(u'0'))));
        main.logChooser()->clear();
        main.logChooser()->addItem("144", first);
        main.logChooser()->addItem("432", second);
        const std::string how = c.how;
        list = how == "opened" ? second : first;
        state().LlistaRecuperada = how == "recovered after a crash" ? second : 0;
        open();
        quickEntryOn();
        if (how == "switched to")
            press(text3(), Qt::Key_2, Qt::AltModifier, "2");
        list = second;
        ASSERT_EQ(w->session()->idLlista(), second);
        QApplication::processEvents();
        const QMap<qint64, QString> before = stored();
        EXPECT_TRUE(indicatorShown());
        if (c.serial) {
            EXPECT_EQ(w->label(20)->text().toStdString(), c.serial);
        }
        line("ea5zzz 57 012 jn11ab");
        const QMap<qint64, QString> after = stored();
        ASSERT_EQ(after.size(), qMax(c.qsos + 1, 1));
        int logged = 0;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (it.value() != "EA5ZZZ 57 012 JN11AB")
                EXPECT_EQ(it.value(), before.value(it.key())) << "QSO " << it.key() << " was overwritten";
            else
                ++logged;
        }
        EXPECT_EQ(logged, 1);
        EXPECT_EQ(contest.db()
                      .scalar("SELECT [CONTROL ENVIAT] FROM [QSO] WHERE [INDICATIU] = 'EA5ZZZ' AND [ID LLISTA] = ?",
                              {second})
                      .toString()
                      .toStdString(),
                  c.sent);
        w->close();
        w.reset();
        messages.shown.clear();
    }
}

TEST_F(OperatorSessionTest, SwitchingTheLineOnShowsTheIndicatorOnlyOnTheNewRowLine)
{
    list = contest.list();
    contest.qso(list, Qso().call("F6XYZ"));
    open();
    grid()->setCurrentIndex(cell(0, "INDICATIU"));
    quickEntryOn();
    EXPECT_FALSE(indicatorShown());
    press(text3(), Qt::Key_Down);
    EXPECT_TRUE(indicatorShown());
    press(text3(), Qt::Key_Up);
    EXPECT_FALSE(indicatorShown());
}

TEST_F(OperatorSessionTest, TypingInALockedCellNeverMovesTheCursor)
{
    contest.method(1);
    list = contest.list();
    contest.qso(list, Qso().call("DL1ABC").qrb(250).points(250));
    contest.qso(list, Qso().call("F6ABC").qrb(120).points(120).at("2026-07-04", "15:10:00"));
    contest.qso(list, Qso().call("G4ABC").qrb(310).points(310).at("2026-07-04", "15:20:00"));
    open();
    for (const char* field : {"QRB", "PUNTS", "STATUS"}) {
        SCOPED_TRACE(field);
        ASSERT_GE(m()->columnOf(field), 0);
        grid()->setCurrentIndex(cell(2, field));
        for (const char* typed : {"2", "1", "D", "F"}) {
            press(grid(), QChar::fromLatin1(typed[0]).unicode(), Qt::NoModifier, QString::fromLatin1(typed));
            EXPECT_EQ(grid()->currentIndex(), cell(2, field)) << typed;
        }
    }
    // The operator goes on typing a callsign in the row the cursor is on.
    typeInCell(2, "INDICATIU", "JN03TJ");
    EXPECT_EQ(contest.db().scalar("SELECT count(*) FROM [QSO] WHERE [INDICATIU] = 'DL1ABC'").toInt(), 1);
    EXPECT_EQ(contest.db().scalar("SELECT count(*) FROM [QSO] WHERE [INDICATIU] = 'JN03TJ'").toInt(), 1);
    EXPECT_EQ(contest.db().scalar("SELECT count(*) FROM [QSO] WHERE [INDICATIU] = 'G4ABC'").toInt(), 0);
}

TEST_F(OperatorSessionTest, TheArrowPanelsSlideTheLogWindowsPanel)
{
    list = contest.list();
    contest.qso(list, Qso().call("F6XYZ"));
    state().ConcursActual = contest.contest();
    state().LlistaActual = list;
    registerLogWindow();
    auto* log = qobject_cast<LogWindow*>(main.showWindow(LogWindow::Name));
    ASSERT_NE(log, nullptr);
    log->finishOpening();
    QWidget* panel = log->findChild<QWidget*>("Picture10");
    ASSERT_NE(panel, nullptr);
    // The grid and the panels below the title ride on it.
    EXPECT_TRUE(panel->isAncestorOf(log->grid()));
    EXPECT_TRUE(panel->isAncestorOf(log->findChild<QWidget*>("SSTab1")));
    EXPECT_FALSE(panel->isAncestorOf(log->label(1)));
    const QPoint home = panel->pos();
    EXPECT_EQ(home, QPoint(0, 30));
    struct Case {
        const char* key;
        QPoint at;
    };
    for (const Case& c : std::vector<Case>{{"AVALL", {0, -133}}, {"ESQUERRA", {-213, -133}},
                                           {"AMUNT", {-213, 30}}, {"DRETA", {0, 30}}}) {
        SCOPED_TRACE(c.key);
        QLabel* arrow = main.statusPanel(QString::fromLatin1(c.key));
        ASSERT_NE(arrow, nullptr);
        arrow->setEnabled(true);
        const QPointF at(2, 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, arrow->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(arrow, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, arrow->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(arrow, &release);
        EXPECT_EQ(panel->pos(), c.at);
        EXPECT_EQ(log->grid()->mapTo(log, QPoint(0, 0)) - panel->pos(), log->grid()->pos());
    }
    main.closeWindow(LogWindow::Name);
}

// ----- a power cut right after Enter


const char* const kChildFolder = "KX_KILLED_FOLDER";

// What the killed session typed: a quick-entry line, or a value in a cell.
struct KilledCase {
    const char* line;  // a quick-entry line, else the cell edit below
    const char* expected;  // callsign, received report, exchange and locator on disk
};


// Run by the test below in a process of its own, which dies the moment the
// operator's Enter has been handled.
KX_CHILD(OperatorSessionTest, KilledSession)
{
    const QString where = qEnvironmentVariable(kChildFolder);
    Database::closeAll();
    ProgramFolder::setPath(where);
    list = qEnvironmentVariableIntValue("KX_KILLED_LIST");
    state().ConcursActual = qEnvironmentVariableIntValue("KX_KILLED_CONTEST");
    state().LlistaActual = list;
    w = std::make_unique<LogWindow>();
    w->load();
    w->show();
    w->finishOpening();
    const QString line = qEnvironmentVariable("KX_KILLED_LINE");
    if (line.isEmpty()) {
        typeInCell(0, "RST REBUT", QStringLiteral("55"));
    } else {
        quickEntryOn();
        grid()->setCurrentIndex(cell(m()->count(), "INDICATIU"));
        ASSERT_TRUE(indicatorShown());
        typeText(text3(), line);
        press(text3(), Qt::Key_Return);
    }
    ::kill(::getpid(), SIGKILL);
}

TEST_F(OperatorSessionTest, EveryValueIsOnDiskWhenEnterReturns)
{
    contest.exchange(1);
    list = contest.list();
    contest.qso(list, Qso().call("F6XYZ").sent("001").received("007").locator("JN12AA"));
    const std::vector<KilledCase> cases = {
        {"EA3BBB JN11AB 57 012", "EA3BBB 57 012 JN11AB"},
        {"57 012 EA3BBB JN11AB", "EA3BBB 57 012 JN11AB"},
        {"JN11AB 012 57 EA3BBB", "EA3BBB 57 012 JN11AB"},
        {"012 JN11AB EA3BBB 57", "EA3BBB 57 012 JN11AB"},
        {"", "F6XYZ 55 007 JN12AA"},
    };
    for (const KilledCase& c : cases) {
        SCOPED_TRACE(c.line);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildFolder), folder.path());
        env.insert("KX_KILLED_LIST", QString::number(list));
        env.insert("KX_KILLED_CONTEST", QString::number(contest.contest()));
        env.insert("KX_KILLED_LINE", QString::fromLatin1(c.line));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess child;
        test::startChild(child, QStringLiteral("KilledSession"), env);
        ASSERT_TRUE(child.waitForFinished(120000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
        const QStringList rows = stored().values();
        EXPECT_TRUE(rows.contains(QString::fromLatin1(c.expected))) << rows.join(u'|').toStdString();
        // The next trial starts from the one QSO again.
        contest.db().exec("DELETE FROM [QSO] WHERE [INDICATIU] <> 'F6XYZ'");
        contest.db().exec("UPDATE [QSO] SET [RST REBUT] = '59'");
    }
}

// The log of an empty list opens as the program opens it: shown at once,
// its rows and columns laid out by a timer a moment later, which a busy
// machine runs late. The operator switches the quick-entry line on and types
// his first line key by key, the opening finishing before any key, between
// two of them or only once the line is typed. The line is the list's first
// QSO, sent serial 001, each value in its column; no blank QSO is left
// before it and no value lands in a grid cell.
TEST_F(OperatorSessionTest, TheFirstLineOnAnEmptyListIsItsFirstQsoHoweverLateTheOpeningFinishes)
{
    const QString typed = QStringLiteral("EA1AA 58 088 JN02DQ");
    for (const bool quickFirst : {false, true}) {
        for (const int at : {0, 1, 5, 12, int(typed.size())}) {
            SCOPED_TRACE(std::string(quickFirst ? "quick entry on before" : "quick entry on after")
                         + " the opening finishes, after key " + std::to_string(at));
            contest = ContestBuilder();
            contest.exchange(1).method(1).pointsPerKm(1.0).multipliers(1);
            contest.part(Part(1).from("2026-07-04", "14:00:00").to("2026-07-05", "14:00:00"));
            list = contest.list(List().band(144).title("EA3TST 144"));
            state().ConcursActual = contest.contest();
            state().LlistaActual = list;
            w = std::make_unique<LogWindow>();
            w->load();
            // The timer finishing the opening runs when this test says.
            auto* timer1 = w->findChild<QTimer*>(QStringLiteral("Timer1"));
            ASSERT_NE(timer1, nullptr);
            timer1->stop();
            w->show();
            w->activateWindow();
            QApplication::processEvents();
            if (QAction* taclog = button("TACLOG"); taclog->isChecked()) {
                // Left on by the case before, whose window is gone.
                const QSignalBlocker quiet(taclog);
                taclog->setChecked(false);
            }
            if (!quickFirst)
                w->finishOpening();
            quickEntryOn();
            for (qsizetype k = 0; k <= typed.size(); ++k) {
                if (k == at)
                    w->finishOpening();
                if (k < typed.size())
                    press(text3(), typed.at(k).unicode(), Qt::NoModifier, typed.mid(k, 1));
                // Each key handled before the next, as a busy machine lets
                // the window's timers run between them.
                QApplication::processEvents();
            }
            press(text3(), Qt::Key_Return);
            QApplication::processEvents();
            QStringList rows;
            for (const QSqlRecord& r :
                 contest.db().select("SELECT [INDICATIU], [RST REBUT], [CONTROL REBUT], [QTH LOCATOR], "
                                     "[CONTROL ENVIAT] FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [ID]",
                                     {list}))
                rows << QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                                    r.value(3).toString(), r.value(4).toString()}
                            .join(u' ');
            EXPECT_EQ(rows.join(" | ").toStdString(), "EA1AA 58 088 JN02DQ 001");
            EXPECT_TRUE(text3()->text().isEmpty()) << text3()->text().toStdString();
            w->close();
            w.reset();
            state().ModeTACLog = false;
            messages.shown.clear();
        }
    }
}

TEST_F(OperatorSessionTest, AMistypedLocatorIsRefusedNotTakenForTheCallsign)
{
    list = contest.list();
    contest.qso(list, Qso().call("F6XYZ").at("2026-07-04", "15:00:00"));
    open();
    quickEntryOn();
    press(text3(), Qt::Key_Down);
    ASSERT_TRUE(indicatorShown());
    line("ea4zz 59 012 in80zz");
    line("g.4qq 9.");
    QStringList shown;
    for (const RecordingMessageSink::Shown& s : messages.shown)
        shown << s.box.text;
    EXPECT_EQ(shown, QStringList{"QTH Locator erróneo"});
    const QList<QSqlRecord> rows = contest.db().select(
        "SELECT [INDICATIU], [QTH LOCATOR], [HORA], [CONTROL REBUT] FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [ID]",
        {list});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(1).value(0).toString(), "G4QQ");  // the second line's only callsign, cleaned
    EXPECT_TRUE(rows.at(1).value(1).isNull());
    EXPECT_EQ(rows.at(1).value(2).toString(), "15:00:00");  // no time was typed
    EXPECT_EQ(rows.at(1).value(3).toString(), "012");
}

TEST_F(OperatorSessionTest, SwitchingToAnEmptyListShowsItsBandAndStartsItsFirstQsoInItsOwnPart)
{
    list = contest.list(List().band(144).title("EA3TST 144"));
    contest.qso(list, Qso().call("F6XYZ").at("2026-07-04", "15:00:00"));
    const int uhf = contest.list(List().band(432).title("EA3TST 432"));
    // The 432 list's only part starts a day later and is its second part.
    contest.db().exec("UPDATE [Periodes] SET [NUM PERIODE] = 2, [DATA INICI] = '2026-07-05', [HORA INICI] = "
                      "'08:00:00', [QTH LOCATOR] = 'JN11DD' WHERE [NUM LLISTA] = ?",
                      {uhf});
    main.logChooser()->addItem("EA3TST 144", list);
    main.logChooser()->addItem("EA3TST 432", uhf);
    open();
    EXPECT_EQ(w->label(64)->text(), "144 MHz.");
    press(grid(), Qt::Key_2, Qt::AltModifier);
    ASSERT_EQ(w->session()->idLlista(), uhf);
    EXPECT_EQ(w->label(64)->text(), "432 MHz.");
    // The operator moves into the grid: the empty list gets its first QSO.
    press(grid(), Qt::Key_Down);
    press(grid(), Qt::Key_Up);
    const QList<QSqlRecord> rows =
        contest.db().select("SELECT [DATA], [HORA], [PERIODE], [BANDA] FROM [QSO] WHERE [ID LLISTA] = ?", {uhf});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(0).toString(), "2026-07-05");
    EXPECT_EQ(rows.first().value(1).toString(), "08:00:00");
    EXPECT_EQ(rows.first().value(2).toInt(), 2);
    EXPECT_EQ(rows.first().value(3).toInt(), 432);
    EXPECT_EQ(w->label(64)->text(), "432 MHz.");
    EXPECT_TRUE(w->label(1)->text().endsWith(" - JN11DD")) << w->label(1)->text().toStdString();
}

TEST_F(OperatorSessionTest, AnotherStationHoldingTheReferenceFileCostsNoQso)
{
    list = contest.list();
    contest.qso(list, Qso().call("F6XYZ").at("2026-07-04", "15:00:00"));
    const Database extres = Database::open("Extres.mdb");
    extres.exec("INSERT INTO [Usuaris] ([Usuari], [IDLlista], [ActualitzarLlista]) VALUES ('Other', ?, 0)", {list});
    open();
    quickEntryOn();
    press(text3(), Qt::Key_Down);

    // Another station writes to Extres.mdb and keeps it.
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other-station");
        other.setDatabaseName(folder.file("Extres.mdb"));
        ASSERT_TRUE(other.open());
        QSqlQuery hold(other);
        ASSERT_TRUE(hold.exec("BEGIN IMMEDIATE"));
        ASSERT_TRUE(hold.exec("UPDATE [Usuaris] SET [Control] = '2026-07-04' WHERE [Usuari] = 'Other'"));

        line("ea5aaa 57 012 jn11ab");
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.first().box.text.toStdString();
        EXPECT_EQ(contest.db().scalar("SELECT count(*) FROM [QSO] WHERE [INDICATIU] = 'EA5AAA' AND [RST REBUT] = '57' "
                                      "AND [CONTROL REBUT] = '012' AND [QTH LOCATOR] = 'JN11AB'")
                      .toInt(),
                  1);
        // Meanwhile the log's own file is free for the other stations.
        QSqlDatabase log = QSqlDatabase::addDatabase("QSQLITE", "other-log");
        log.setDatabaseName(folder.file("Contest.mdb"));
        ASSERT_TRUE(log.open());
        QSqlQuery write(log);
        EXPECT_TRUE(write.exec("BEGIN IMMEDIATE")) << write.lastError().text().toStdString();
        write.exec("ROLLBACK");
        write.finish();
        log.close();
        ASSERT_TRUE(hold.exec("COMMIT"));
        hold.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase("other-log");
    QSqlDatabase::removeDatabase("other-station");
    // Once the file is free the other station is asked to refresh.
    auto* retry = w->findChild<QTimer*>("FlagRetry");
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(retry->isActive());
    QEventLoop wait;
    QTimer::singleShot(3000, &wait, &QEventLoop::quit);
    QObject::connect(retry, &QTimer::timeout, &wait, &QEventLoop::quit, Qt::QueuedConnection);
    wait.exec();
    EXPECT_EQ(extres.scalar("SELECT [ActualitzarLlista] FROM [Usuaris] WHERE [Usuari] = 'Other'").toInt(), 1);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(OperatorSessionTest, ShortenedValuesKeepWholeCharacters)
{
    contest.exchange(2);
    list = contest.list();
    contest.qso(list, Qso().call("F6XYZ").at("2026-07-04", "15:00:00"));
    open();
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case {
        const char* field;
        QString typed;
        const char* stored;  // the field read back from the database
        QString expected;
    };
    const std::vector<Case> cases = {
        {"INDICATIU", "EA3ABCDEFGHIJK" + smile, "INDICATIU", "EA3ABCDEFGHIJK"},
        {"INDICATIU", "EA3ABCDEFG" + smile, "INDICATIU", "EA3ABCDEFG" + smile},
        {"INDICATIU", "EA3ABCDEFGH" + smile + "X", "INDICATIU NET", "EA3ABCDEFGH"},
        {"CONTROL REBUT", "ABCD" + smile, "CONTROL REBUT", "ABCD"},
        {"CONTROL REBUT", "AB" + smile + "C", "CONTROL REBUT", "AB" + smile + "C"},
        {"RST REBUT", "59" + smile, "RST REBUT", "59"},
        {"RST REBUT", "5" + smile, "RST REBUT", "5" + smile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        typeInCell(0, c.field, c.typed);
        const QString stored =
            contest.db().scalar("SELECT " + bracket(QString::fromLatin1(c.stored)) + " FROM [QSO] WHERE [ID LLISTA] = ?", {list})
                .toString();
        EXPECT_EQ(stored, c.expected);
        // What is stored can be searched for.
        EXPECT_EQ(contest.db()
                      .scalar("SELECT count(*) FROM [QSO] WHERE " + bracket(QString::fromLatin1(c.stored)) + " = ?",
                              {c.expected})
                      .toInt(),
                  1);
    }
}

}  // namespace
