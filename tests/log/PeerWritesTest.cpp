// What another station sharing the folder wrote behind this station's grid
// meanwhile: this station's typing lands on its own QSO, never on the
// other's, and a write that fails says why.
#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "LogWindowFixture.h"
#include "schema/Database.h"
#include "shell/MainWindow.h"
#include "support/FailingDisk.h"
#include "support/Waiting.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSqlRecord>
#include <QTableView>
#include <QToolBar>
#include <gtest/gtest.h>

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
    QStringList rows() const
    {
        QStringList out;
        for (const QSqlRecord& r :
             peer.select(QStringLiteral("SELECT [INDICATIU], [CONTROL REBUT], [QTH LOCATOR], [NUM QSO] FROM [QSO] "
                                        "WHERE [ID LLISTA] = ? ORDER BY [ID]"),
                         {list}))
            out << QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                               r.value(3).toString()}
                       .join(u' ');
        return out;
    }
    QModelIndex cell(int row, const char* field) const { return w->qsos()->index(row, w->qsos()->columnOf(field)); }
    void quickEntry()
    {
        QAction* taclog = MainWindow::button(main.logToolBar(), QStringLiteral("TACLOG"));
        ASSERT_NE(taclog, nullptr);
        if (!taclog->isChecked())
            taclog->trigger();
    }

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
            quickEntry();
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
        QStringList calls;
        for (const QSqlRecord& r : peer.select(
                 QStringLiteral("SELECT [INDICATIU] FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [NUM QSO]"), {list}))
            calls << r.value(0).toString();
        EXPECT_EQ(calls.join(" | ").toStdString(), "F6XYZ | F6BBB | EA5CCC");
        EXPECT_TRUE(messages.shown.isEmpty());
        w->close();
        w.reset();
        Database::closeAll();
    });
}

}  // namespace
}  // namespace kx::test
