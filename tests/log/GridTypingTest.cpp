// An operator typing QSO after QSO into the grid's cells without looking up,
// the keys handed over as the window system hands them over: in bursts, each
// to whichever widget has the focus when it is handled, while another
// station holds the database now and then. Then the database is read QSO by
// QSO.
#include "log/KeyPath.h"
#include "log/LogEntry.h"
#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "LogWindowFixture.h"
#include "shell/Messages.h"
#include "shell/Translation.h"
#include "support/ContestBuilder.h"
#include "support/Rows.h"
#include "support/Waiting.h"
#include "BurstTyping.h"
#include "RecountCheck.h"
#include "scoring/Recount.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlRecord>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace kx;
using kx::test::List;
using kx::test::Qso;

namespace {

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

    // The editor open on a cell, if any.
    QLineEdit* editor() const
    {
        for (auto* e : grid()->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    }

    // The list's QSOs in the order they were stored: date, time, callsign,
    // received report and exchange, locator.
    QStringList stored() const
    {
        return test::qsoLines(
            contest.db(), list,
            "[DATA], substr([HORA], 1, 5), [INDICATIU], [RST REBUT], [CONTROL REBUT], [QTH LOCATOR]");
    }

    // Opens the log on the new-QSO line's time cell, as the operator starts.
    void openOnNewRow()
    {
        open(true);
        grid()->setFocus();
        grid()->setCurrentIndex(cell(m()->count(), "HORA"));
        ASSERT_EQ(QApplication::focusWidget(), grid());
    }

    // A window shown and gone, as a box's, leaves no window active, and the
    // log's window has the keyboard before Qt makes it active again. A tool
    // window, which the program's own hand-back of the keyboard passes over:
    // the keys must land even where a window manager gave them to no window.
    static void leaveNoWindowActive()
    {
        {
            QWidget passing(nullptr, Qt::Tool);
            passing.show();
            QApplication::processEvents();
        }
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), nullptr);
    }
    // Every key handed over has been handled, and nothing typed at a box waits.
    bool keysDone() const
    {
        const KeyPath* keys = LogEntry::of(*w)->keys();
        return test::waitFor([&] { return keys->caughtUp() && keys->boxesTypedAt() == 0; });
    }

    // QSOs typed cell by cell, a minute apart from hh:01, each callsign
    // ending in `tag`: time ⏎ callsign, `afterCall` to the serial's cell,
    // serial ⏎ locator ⏎ ⇥⇥ and ⏎ in the points. What each stores goes to
    // `expected`.
    static QString qsoCells(int count, int hh, const QString& tag, const QString& afterCall, QStringList& expected)
    {
        QString script;
        for (int i = 0; i < count; ++i) {
            const QString at = QStringLiteral("%1:0%2").arg(hh, 2, 10, QChar(u'0')).arg(i + 1);
            const QString call = QStringLiteral("EA%1").arg(i + 1) + tag;
            const QString serial = QStringLiteral("%1").arg(i + 2, 3, 10, QChar(u'0'));
            script += QString(at).remove(u':') + "⏎" + call.toLower() + afterCall + serial + "⏎jn11ab⏎⇥⇥⏎";
            expected << QStringList{"2026-07-04", at, call, "59", serial, "JN11AB"}.join(u' ');
        }
        return script;
    }

    qint64 firstQso = 0;
    std::unique_ptr<QProcess> locker_;
};


// A hundred QSOs typed cell by cell at 5 ms a key, time ⏎ callsign ⏎ ⇥⇥⇥
// serial ⏎ locator ⏎ ⇥⇥ and ⏎ in the points column to the next QSO's time:
// every QSO is stored whole and exactly as typed, in order, and nothing else.
TEST_F(GridTypingTest, EveryKeyLandsInTheCellItWasTypedFor)
{
    const quint32 seed = test::seedOfRun();
    SCOPED_TRACE(testing::Message() << "KX_TYPING_SEED=" << seed);
    // The log starts scored, so that afterwards the recount has nothing to change.
    ASSERT_TRUE(RecalcularConcurs(contest.db(), contest.contest()));
    openOnNewRow();
    // Another station reading and writing: for 80 ms of every 150, a read
    // lock, a write lock or the whole file.
    locker_ = test::startLockHolder({.file = folder.file(QStringLiteral("Contest.mdb")),
                                     .turns = {{test::Lock::Any, 80, 70}},
                                     .again = true,
                                     .seed = seed});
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
    // Boxes answered by keys the window held never meet the typist: only
    // their showing tells that they came.
    test::BoxesShown shown;
    test::BurstTypist typist(seed);
    typist.home = w.get();
    typist.type(script, 5);
    ASSERT_FALSE(typist.unanswered) << "a box was left up, or the focus nowhere";
    EXPECT_EQ(typist.lost, 0);
    EXPECT_EQ(typist.boxes.join(" | ").toStdString(), "");
    EXPECT_EQ(shown.texts.join(" | ").toStdString(), "");
    // Every key is handed over, but a window starved of time, or waiting on
    // the other station's lock, may still hold some in turn.
    ASSERT_TRUE(keysDone());
    test::settle();
    const QStringList got = stored();
    ASSERT_EQ(got.size(), expected.size()) << "stored:\n"
                                           << got.join(u'\n').toStdString() << "\ntyped:\n"
                                           << expected.join(u'\n').toStdString();
    for (int i = 0; i < got.size(); ++i)
        EXPECT_EQ(got.at(i).toStdString(), expected.at(i).toStdString()) << "QSO " << i;
    // The operator stands on the next QSO's time, nothing pending.
    EXPECT_EQ(grid()->currentIndex(), cell(m()->count(), "HORA"));
    EXPECT_EQ(m()->editingRow(), -1);
    locker_->kill();
    locker_->waitForFinished();
    test::expectRecountChangesNothing(contest.db(), contest.contest(), {list}, *w);
}

// A window shown and gone, as a box's, leaves the focus nowhere until the
// system gives it back: the keys typed meanwhile reach the log window once
// it has the focus, and land in their cells.
TEST_F(GridTypingTest, KeysTypedWhileNoWindowHasTheFocusLandInTheirCells)
{
    openOnNewRow();
    leaveNoWindowActive();
    QStringList expected = stored();
    const QString script = qsoCells(3, 15, QStringLiteral("FOC"), QStringLiteral("⏎⇥⇥⇥"), expected);
    test::BurstTypist typist(test::seedOfRun());
    typist.home = w.get();
    typist.type(script, 5);
    ASSERT_FALSE(typist.unanswered);
    EXPECT_EQ(typist.lost, 0);
    ASSERT_TRUE(keysDone());
    EXPECT_EQ(stored().join(" | ").toStdString(), expected.join(" | ").toStdString());
}

// Just after a box the window has the keyboard before Qt makes it active
// again, and an Enter that closes a cell's editor leaves it no focus widget:
// the next key still lands in the next cell.
TEST_F(GridTypingTest, KeysReachingTheWindowBeforeItIsActiveLandInTheirCells)
{
    openOnNewRow();
    leaveNoWindowActive();
    QStringList expected = stored();
    test::handOver(w->windowHandle(), QStringLiteral("1501⏎ea1foc⏎⇥⇥⇥002⏎jn11ab⏎⇥⇥⏎"));
    ASSERT_TRUE(keysDone());
    expected << "2026-07-04 15:01 EA1FOC 59 002 JN11AB";
    EXPECT_EQ(stored().join(" | ").toStdString(), expected.join(" | ").toStdString());
}

// A value typed while another station holds the file is checked once the
// file is free: until then it stays as typed ("1502" is no time yet), and the
// operator types on.
TEST_F(GridTypingTest, AValueTypedWhileAnotherStationHoldsTheFileIsCheckedWhenItIsFree)
{
    const std::vector<std::pair<const char*, test::Lock>> locks = {
        {"reading", test::Lock::Read}, {"writing", test::Lock::Write}, {"holding the whole file", test::Lock::Whole}};
    for (const auto& [what, lock] : locks) {
        SCOPED_TRACE(what);
        contest.db().exec("DELETE FROM [QSO] WHERE [ID] > ?", {firstQso});
        openOnNewRow();
        test::BoxesShown shown;
        QStringList expected = stored();
        test::handOver(w->windowHandle(), QStringLiteral("1501⏎ea1axz⏎⇥⇥⇥002⏎jn11ab⏎⇥⇥"));
        locker_ = test::startLockHolder(
            {.file = folder.file(QStringLiteral("Contest.mdb")), .turns = {{lock, 300}}});
        test::handOver(w->windowHandle(), QStringLiteral("⏎1502⏎ea2axz⏎⇥⇥⇥003⏎jn11ab⏎⇥⇥⏎"));
        ASSERT_TRUE(keysDone());
        locker_->waitForFinished();
        expected << "2026-07-04 15:01 EA1AXZ 59 002 JN11AB" << "2026-07-04 15:02 EA2AXZ 59 003 JN11AB";
        EXPECT_EQ(stored().join(" | ").toStdString(), expected.join(" | ").toStdString());
        EXPECT_EQ(shown.texts.join(" | ").toStdString(), "");
        w->close();
        w.reset();
    }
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
        {"out of hours, the callsign typed at the box, Esc", "0930⏎ea5⇥ab⎋", "QSO fuera de horario", "INDICATIU",
         "ea5ab", {first, "2026-07-04 09:30  59  "}},
        {"out of hours, the time taken by Tab, Esc", "0930⇥ea5⇥ab⎋", "QSO fuera de horario", "INDICATIU", "ea5ab",
         {first, "2026-07-04 09:30  59  "}},
        {"a duplicate, the report typed at the box, Esc", "1510⏎ea3aaa⏎57⇥⎋", "QSO REPETIDO", "RST ENVIAT", "57",
         {first, "2026-07-04 15:10 EA3AAA 59  "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        contest.db().exec("DELETE FROM [QSO] WHERE [ID] > ?", {firstQso});
        openOnNewRow();
        // A burst may hand every key over before the box is up: the window
        // then answers it with the keys it held, and the typist sees no box.
        test::BoxesShown shown;
        test::BurstTypist typist(test::seedOfRun());
        typist.type(QString::fromUtf8(c.script), 5);
        ASSERT_FALSE(typist.unanswered) << "a box was left up, or the focus nowhere: "
                                        << typist.boxes.join(" | ").toStdString();
        // What was typed at the box comes back once the operator pauses.
        QElapsedTimer waited;
        waited.start();
        while (!editor() && waited.elapsed() < 3000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(shown.texts.size(), 1) << shown.texts.join(" | ").toStdString();
        EXPECT_TRUE(shown.texts.first().startsWith(QString::fromUtf8(c.box))) << shown.texts.first().toStdString();
        ASSERT_TRUE(editor()) << "no cell holds what was typed";
        EXPECT_EQ(m()->column(grid()->currentIndex().column()).dataField.toUpper(), c.field);
        EXPECT_EQ(editor()->text(), QString::fromUtf8(c.standing));
        // Where the window's keys go once it is active (the offscreen platform
        // gives activation back after a box at its own pace).
        EXPECT_EQ(grid()->window()->focusWidget(), editor());
        EXPECT_EQ(stored().join(" | ").toStdString(), c.expected.join(" | ").toStdString());
        w->close();
        w.reset();
    }
}

// QSOs typed blind cell by cell, some raising a box that only warns (out
// of the contest's hours, a duplicate): what is typed at the box up to the
// Enter that answers it goes on into the cells it was typed for, that Enter
// included, and each QSO is stored whole in its own row.
TEST_F(GridTypingTest, CellsTypedBlindAtABoxThatOnlyWarnsGoOnIntoTheirCells)
{
    struct Case {
        const char* what;
        int hh;                 // the QSOs' hour
        const char* tag;        // their callsigns' ending: "AAA" makes the third EA3AAA again
        const char* afterCall;  // from the callsign to the serial's cell
        const char* box;        // how each box's text begins
        int boxes;
    };
    const std::vector<Case> cases = {
        {"out of hours, the callsign taken by Enter", 9, "OOH", "⏎⇥⇥⇥", "QSO fuera de horario", 3},
        {"out of hours, the callsign taken by Tab", 9, "OOH", "⇥⇥⇥⇥", "QSO fuera de horario", 3},
        {"a duplicate", 15, "AAA", "⏎⇥⇥⇥", "QSO REPETIDO", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        contest.db().exec("DELETE FROM [QSO] WHERE [ID] > ?", {firstQso});
        openOnNewRow();
        QStringList expected = stored();
        const QString script =
            qsoCells(3, c.hh, QString::fromUtf8(c.tag), QString::fromUtf8(c.afterCall), expected);
        test::BoxesShown shown;
        test::BurstTypist typist(test::seedOfRun());
        typist.home = w.get();
        typist.type(script, 5);
        ASSERT_FALSE(typist.unanswered) << typist.boxes.join(" | ").toStdString();
        ASSERT_TRUE(keysDone());
        EXPECT_EQ(stored().join(" | ").toStdString(), expected.join(" | ").toStdString());
        EXPECT_EQ(shown.texts.size(), c.boxes) << shown.texts.join(" | ").toStdString();
        for (const QString& box : shown.texts)
            EXPECT_TRUE(box.startsWith(QString::fromUtf8(c.box))) << box.toStdString();
        EXPECT_EQ(grid()->currentIndex(), cell(m()->count(), "HORA"));
        w->close();
        w.reset();
    }
}

// A wrong mode letter in the mode cell, and text typed blind at its box:
// given back, the text raises the box once more, not once a key, and what
// follows the letter the cell refused stands untaken in the locator cell,
// the nearest that takes text. Nothing stored changes.
TEST_F(GridTypingTest, TextTypedAtAWrongModesBoxRaisesItOnceAndStandsInTheNextCellThatTakesText)
{
    openOnNewRow();
    grid()->setCurrentIndex(cell(m()->count(), "MODE"));
    const QStringList before = stored();
    test::BoxesShown shown;
    // Each box that comes up is answered, as the operator would; a dozen at
    // most, and only once every key of the burst has reached the window: on
    // a busy machine the answer must not slip in among them, where the keys
    // typed after it would act on the cell first, as typed.
    test::BurstTypist typist(test::seedOfRun());
    int answered = 0;
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            box && answered < 12 && typist.allPosted() && typist.caughtUp()) {
            ++answered;
            test::handOver(box->windowHandle(), QStringLiteral("⏎"));
        }
    });
    answer.start();
    typist.home = w.get();
    typist.type(QStringLiteral("xqc060"), 10);
    test::waitFor([&] { return editor() && keysDone(); }, 5000);
    answer.stop();
    EXPECT_EQ(shown.texts.join(" | ").toStdString(),
              "Modo de transmisión inexistente | Modo de transmisión inexistente");
    ASSERT_TRUE(editor());
    EXPECT_EQ(m()->column(grid()->currentIndex().column()).dataField.toStdString(), "QTH LOCATOR");
    EXPECT_EQ(editor()->text().toStdString(), "c060");
    EXPECT_EQ(stored().join(" | ").toStdString(), before.join(" | ").toStdString());
}

}  // namespace
