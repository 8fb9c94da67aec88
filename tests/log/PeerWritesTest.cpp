// What another station sharing the folder wrote behind this station's grid
// meanwhile: this station's typing lands on its own QSO, never on the
// other's, and a write that fails says why.
#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "LogWindowFixture.h"
#include "schema/Database.h"
#include "shell/MainWindow.h"
#include "support/FailingDisk.h"
#include "support/Rows.h"
#include "support/Waiting.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSqlRecord>
#include <QTableView>
#include <QToolBar>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace kx::test {
namespace {

// Keys typed where the keyboard focus is; "\n" is Enter.
void typeAtFocus(const QString& text)
{
    for (const QChar c : text) {
        QWidget* to = QApplication::focusWidget();
        ASSERT_NE(to, nullptr);
        const bool enter = c == u'\n';
        const int key = enter ? int(Qt::Key_Return) : c.toUpper().unicode();
        const QString text = enter ? QStringLiteral("\r") : QString(c);
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(to, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(to, &up);
    }
    settle();
}

class PeerWritesTest : public LogWindowFixture {
protected:
    // The list's QSOs by key: callsign, exchange received, locator and number.
    QStringList rows() const { return qsoLines(peer, list, "[INDICATIU], [CONTROL REBUT], [QTH LOCATOR], [NUM QSO]"); }

    // The other station: a connection of its own to the folder's file.
    Database peer = contest.db();
};

// The list's first QSO, not yet worked, stands blank on this station's grid
// while another station stores one value of a QSO in it: the callsign, the
// exchange or only the locator. What this station types then makes a QSO of
// its own; the other's keeps its value.
TEST_F(PeerWritesTest, AFirstQsoAnotherStationFilledInIsLeftToIt)
{
    struct Case {
        const char* field;
        const char* value;
        bool quick;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"INDICATIU", "XQ9PEER", false, {"XQ9PEER   1", "EA5ZZZ   2"}},
        {"CONTROL REBUT", "123", false, {" 123  1", "EA5ZZZ   2"}},
        {"QTH LOCATOR", "JN99AA", false, {"  JN99AA 1", "EA5ZZZ   2"}},
        {"QTH LOCATOR", "JN99AA", true, {"  JN99AA 1", "EA5ZZZ 045 JN11AA 2"}},
        // The other station dropped it: what is typed makes the list's first QSO again.
        {nullptr, nullptr, false, {"EA5ZZZ   1"}},
        {nullptr, nullptr, true, {"EA5ZZZ 045 JN11AA 1"}},
    };
    serialContestOfOneQso(contest);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field ? c.field : "dropped") + (c.quick ? ", a quick-entry line" : ", in the grid"));
        list = contest.list(List().band(432).title("EA3TST 432"));
        open(true);
        ASSERT_EQ(w->qsos()->count(), 1);  // the list's first QSO, made on opening
        if (c.quick)
            keepQuickEntryOn(main);
        if (c.field)
            peer.exec(QStringLiteral("UPDATE [QSO] SET [%1] = ? WHERE [ID LLISTA] = ?").arg(QLatin1String(c.field)),
                      {QString::fromUtf8(c.value), list});
        else
            peer.exec(QStringLiteral("DELETE FROM [QSO] WHERE [ID LLISTA] = ?"), {list});
        if (c.quick) {
            typeAtFocus(QStringLiteral("ea5zzz 59045 jn11aa\n"));
        } else {
            w->grid()->setFocus();
            w->grid()->setCurrentIndex(cell(0, "INDICATIU"));
            typeAtFocus(QStringLiteral("ea5zzz\n"));
        }
        EXPECT_EQ(rows().join(" | ").toStdString(), c.expected.join(" | ").toStdString());
        // Every QSO of this station's with the exchange a new QSO gets.
        for (const QSqlRecord& r : peer.select(
                 QStringLiteral("SELECT [RST ENVIAT], [CONTROL ENVIAT], [RST REBUT], [MODE], [BANDA], [NUM QSO] "
                                "FROM [QSO] WHERE [ID LLISTA] = ? AND [INDICATIU] = 'EA5ZZZ'"),
                 {list}))
            EXPECT_EQ(QStringList({r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                                   r.value(3).toString(), r.value(4).toString()})
                          .join(u' ')
                          .toStdString(),
                      QStringLiteral("59 %1 59 SSB 432").arg(r.value(5).toInt(), 3, 10, QChar(u'0')).toStdString());
        // And the operator types on in the window.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_TRUE(w->isAncestorOf(QApplication::focusWidget()));
        EXPECT_EQ(w->qsos()->count(), int(c.expected.size()));
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.first().box.text.toStdString();
        w->close();
        w.reset();
        state().ModeTACLog = false;
    }
}

// A correction of a QSO fails on the disk, and the list read again brings in
// another station's QSO above it: the value typed comes back on the QSO it
// was typed for, where the next Enter stores it; the box says why the write
// failed, in the interface language.
TEST_F(PeerWritesTest, AValueWhoseWriteFailedComesBackOnItsOwnQso)
{
    list = serialContestOfOneQso(contest);
    contest.qso(list, Qso().call("F6CCC").serial(3).sent("003").at("2026-07-04", "14:20:00"));
    forEachDiskFailure([&](FailingDisk& disk, const DiskFailure& failure) {
        peer.exec(QStringLiteral("DELETE FROM [QSO] WHERE [INDICATIU] = 'F6BBB'"));
        peer.exec(QStringLiteral("UPDATE [QSO] SET [INDICATIU] = 'F6CCC' WHERE [NUM QSO] = 3"));
        // The window's file opened again, on the disk that can fail; the
        // other station keeps its own.
        Database::closeAll();
        open(true);
        ASSERT_EQ(w->qsos()->count(), 2);
        contest.qso(list, Qso().call("F6BBB").serial(2).sent("002").at("2026-07-04", "14:10:00"));
        const qint64 corrected = w->qsos()->id(1);

        w->grid()->setFocus();
        w->grid()->setCurrentIndex(cell(1, "INDICATIU"));
        disk.fail(failure.code);
        typeAtFocus(QStringLiteral("ea5ccc\n"));
        disk.heal();
        ASSERT_EQ(messages.shown.size(), 1);
        const QString what = failure.idioma == 1 ? QStringLiteral("No s'ha pogut desar el QSO. ")
                                                 : QStringLiteral("No se ha podido guardar el QSO. ");
        EXPECT_EQ(messages.shown.first().box.text, what + QString::fromUtf8(failure.message));
        messages.shown.clear();
        settle();
        // Back on its own QSO, below the other station's.
        ASSERT_EQ(w->qsos()->count(), 3);
        EXPECT_EQ(w->grid()->currentIndex(), cell(w->qsos()->rowOfId(corrected), "INDICATIU"));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), "ea5ccc");

        typeAtFocus(QStringLiteral("\n"));
        EXPECT_EQ(qsoLines(peer, list, "[INDICATIU]", "[NUM QSO]").join(" | ").toStdString(),
                  "F6XYZ | F6BBB | EA5CCC");
        EXPECT_TRUE(messages.shown.isEmpty());
        w->close();
        w.reset();
        Database::closeAll();
    });
}

// Boxes answered as the fixture's are, another station writing while the
// first one is up.
class WritesDuringBox : public RecordingMessageSink {
public:
    std::function<void()> during;
    MsgAnswer show(QWidget* parent, const MessageBoxSpec& box) override
    {
        if (const std::function<void()> write = std::exchange(during, {}))
            write();
        return RecordingMessageSink::show(parent, box);
    }
};

// A delete or annul question is up on this station's QSO while another
// station changes it, annuls it or deletes it and logs one of its own: the
// answer acts only on the QSO the question named. One changed is asked
// about again as it is now; one gone leaves everything else as it was.
TEST_F(PeerWritesTest, ADeleteOrAnnulActsOnlyOnTheQsoItsQuestionNamed)
{
    struct Case {
        const char* name;
        const char* command;
        const char* peerWrite;  // on the QSO asked about, by its key
        QList<MsgAnswer> answers;
        QStringList questions;
        QStringList left;  // the list's QSOs, by key: callsign and annulment
    };
    const QString xq2 = QStringLiteral("UPDATE [QSO] SET [INDICATIU] = 'XQ3006U' WHERE [ID] = ?");
    const QString gone = QStringLiteral("DELETE FROM [QSO] WHERE [ID] = ?");
    const QString annulled = QStringLiteral("UPDATE [QSO] SET [NUL] = 1 WHERE [ID] = ?");
    using A = MsgAnswer;
    const std::vector<Case> cases = {
        {"changed, no", "BORRAR", "xq2", {A::Yes, A::No},
         {"¿ Desea borrar el QSO con XQ2004T ?", "¿ Desea borrar el QSO con XQ3006U ?"}, {"F6XYZ 0", "XQ3006U 0"}},
        {"changed, yes", "BORRAR", "xq2", {A::Yes, A::Yes},
         {"¿ Desea borrar el QSO con XQ2004T ?", "¿ Desea borrar el QSO con XQ3006U ?"}, {"F6XYZ 0"}},
        {"deleted", "BORRAR", "gone", {A::Yes},
         {"¿ Desea borrar el QSO con XQ2004T ?"}, {"F6XYZ 0", "XQ3007U 0"}},
        {"changed, no", "ANULAR", "xq2", {A::Yes, A::No},
         {"¿ Desea anular el QSO con XQ2004T ?", "¿ Desea anular el QSO con XQ3006U ?"}, {"F6XYZ 0", "XQ3006U 0"}},
        {"changed, yes", "ANULAR", "xq2", {A::Yes, A::Yes},
         {"¿ Desea anular el QSO con XQ2004T ?", "¿ Desea anular el QSO con XQ3006U ?"}, {"F6XYZ 0", "XQ3006U 1"}},
        {"annulled meanwhile", "ANULAR", "annulled", {A::Yes, A::No},
         {"¿ Desea anular el QSO con XQ2004T ?", "¿ Desea recuperar el QSO con XQ2004T ?"}, {"F6XYZ 0", "XQ2004T 1"}},
        {"deleted", "ANULAR", "gone", {A::Yes},
         {"¿ Desea anular el QSO con XQ2004T ?"}, {"F6XYZ 0", "XQ3007U 0"}},
    };
    serialContestOfOneQso(contest);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + ", " + c.name);
        list = contest.list(List().band(432).title("EA3TST 432"));
        contest.qso(list, Qso().call("F6XYZ").serial(1).sent("001").at("2026-07-04", "14:05:00"));
        const qint64 asked = contest.qso(list, Qso().call("XQ2004T").serial(2).sent("002").at("2026-07-04", "14:06:00"));
        open(true);
        ASSERT_EQ(w->qsos()->count(), 2);
        w->grid()->setCurrentIndex(cell(1, "INDICATIU"));
        settle();
        WritesDuringBox boxes;
        boxes.answers = c.answers;
        boxes.during = [&] {
            const QString write = QString::fromLatin1(c.peerWrite);
            peer.exec(write == "xq2" ? xq2 : write == "gone" ? gone : annulled, {asked});
            if (write == "gone")
                contest.qso(list, Qso().call("XQ3007U").serial(3).sent("003").at("2026-07-04", "14:07:00"));
        };
        QAction* command = MainWindow::button(main.logToolBar(), QString::fromLatin1(c.command));
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->isEnabled());
        command->trigger();
        settle();
        QStringList questions;
        for (const RecordingMessageSink::Shown& shown : boxes.shown)
            questions << shown.box.text;
        EXPECT_EQ(questions.join(" | ").toStdString(), c.questions.join(" | ").toStdString());
        EXPECT_EQ(qsoLines(peer, list, "[INDICATIU], [NUL]").join(" | ").toStdString(),
                  c.left.join(" | ").toStdString());
        w->close();
        w.reset();
    }
}

// A correction typed on a QSO another station changed after this one read
// it, in a grid cell or a quick-entry line: nothing is written, the box says
// why, the list is read again and what was typed is kept, on the QSO it was
// typed for as it is now, for the operator to send again.
TEST_F(PeerWritesTest, ACorrectionOfAQsoAnotherStationChangedIsKeptUnwritten)
{
    serialContestOfOneQso(contest);
    for (const bool quick : {false, true}) {
        SCOPED_TRACE(quick ? "a quick-entry line" : "a grid cell");
        list = contest.list(List().band(432).title("EA3TST 432"));
        contest.qso(list, Qso().call("F6XYZ").serial(1).sent("001").received("007").at("2026-07-04", "14:05:00"));
        const qint64 id = contest.qso(
            list, Qso().call("XQ1005U").serial(2).sent("002").received("005").at("2026-07-04", "14:06:00"));
        open(true);
        ASSERT_EQ(w->qsos()->count(), 2);
        if (quick)
            keepQuickEntryOn(main);
        w->grid()->setFocus();
        w->grid()->setCurrentIndex(cell(1, "CONTROL REBUT"));
        settle();
        if (quick)
            w->findChild<QLineEdit*>(QStringLiteral("Text3"))->setFocus();
        peer.exec(QStringLiteral("UPDATE [QSO] SET [INDICATIU] = 'XQ3006U' WHERE [ID] = ?"), {id});
        typeAtFocus(QStringLiteral("123\n"));
        settle();
        EXPECT_EQ(peer.scalar(QStringLiteral("SELECT [CONTROL REBUT] FROM [QSO] WHERE [ID] = ?"), {id}).toString(), "005");
        EXPECT_EQ(peer.scalar(QStringLiteral("SELECT [INDICATIU] FROM [QSO] WHERE [ID] = ?"), {id}).toString(), "XQ3006U");
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown.first().box.text.toStdString(),
                  "No se ha podido guardar el QSO. Otro puesto ha cambiado o borrado este QSO; se muestra como está "
                  "ahora.");
        messages.shown.clear();
        // Read again: the grid shows the QSO as the other station left it.
        const int row = w->qsos()->rowOfId(id);
        ASSERT_GE(row, 0);
        EXPECT_EQ(w->qsos()->text(row, QStringLiteral("INDICATIU")), "XQ3006U");
        // What was typed waits to be sent again, on that QSO.
        if (quick) {
            EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("Text3"))->text(), "123");
        } else {
            EXPECT_EQ(w->grid()->currentIndex(), cell(row, "CONTROL REBUT"));
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->text(), "123");
        }
        EXPECT_EQ(w->qsos()->rowOfId(id), w->currentRow());
        // Sent again as the operator now sees it, it is stored.
        typeAtFocus(QStringLiteral("\n"));
        EXPECT_EQ(peer.scalar(QStringLiteral("SELECT [CONTROL REBUT] FROM [QSO] WHERE [ID] = ?"), {id}).toString(), "123");
        EXPECT_TRUE(messages.shown.isEmpty());
        w->close();
        w.reset();
        state().ModeTACLog = false;
    }
}

// The list's blank first QSO, made by another station, whose number this
// station holds, is this station's next QSO: Down, Enter in the points and
// Tab past the last column stay on it, never reaching the other station's
// QSO below, which what is typed next would rewrite.
TEST_F(PeerWritesTest, KeysLeadingDownFromTheHeldBlankFirstQsoStayOnIt)
{
    serialContestOfOneQso(contest);
    struct Case {
        const char* name;
        int key;
        const char* from;  // the column the key is typed in; none: the last shown
    };
    const std::vector<Case> cases = {
        {"Down", Qt::Key_Down, "INDICATIU"},
        {"Enter in the points", Qt::Key_Return, "PUNTS"},
        {"Tab past the last column", Qt::Key_Tab, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list = contest.list(List().band(432).title("EA3TST 432"));
        // Another station's blank first QSO, and its QSO logged below it.
        peer.exec(QStringLiteral("INSERT INTO [QSO] ([ID LLISTA], [NUM QSO], [CONTROL ENVIAT], [DATA], [HORA], [PERIODE]) "
                                 "VALUES (?, 1, '001', '2026-07-04', '14:00:00', 1)"),
                  {list});
        contest.qso(list, Qso().call("XQ2007T").serial(2).sent("002").received("002").at("2026-07-04", "14:06:00"));
        open(true);
        ASSERT_EQ(w->qsos()->count(), 2);
        ASSERT_EQ(w->newQsoRow(), 0);  // held by this station
        int column = w->qsos()->columnCount() - 1;
        if (c.from)
            column = w->qsos()->columnOf(QString::fromLatin1(c.from));
        else
            while (column > 0 && w->grid()->isColumnHidden(column))
                --column;
        ASSERT_GE(column, 0);
        w->grid()->setFocus();
        w->grid()->setCurrentIndex(w->qsos()->index(0, column));
        settle();
        press(w->grid(), c.key);
        settle();
        EXPECT_EQ(w->currentRow(), 0);
        w->close();
        w.reset();
    }
}

}  // namespace
}  // namespace kx::test
