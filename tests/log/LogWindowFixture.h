#pragma once

#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "shell/KeySender.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "support/ContestBuilder.h"
#include "support/Keys.h"
#include "support/LogState.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <gtest/gtest.h>

#include <memory>

namespace kx::test {

// A log window of one list of a contest in a fresh program folder, with the
// main window it plugs into, messages answered and keys sent recorded.
class LogWindowFixture : public ::testing::Test {
protected:
    ProgramFolderFixture folder;
    RecordingMessageSink messages;
    RecordingKeySink keys;
    MainWindow main;
    ContestBuilder contest;
    int list = 0;
    std::unique_ptr<LogWindow> w;

    LogWindowFixture() { freshLogState(); }
    ~LogWindowFixture() override
    {
        state().ModeTACLog = false;
        state().LlistaRecuperada = 0;
        if (w)
            w->close();
    }

    // Opens the window on `list`, with a plain map so that marks can be
    // seen; `shown` puts it on screen and makes it the active window.
    void open(bool shown = false)
    {
        QImage map(774, 508, QImage::Format_RGB32);
        map.fill(Qt::white);
        map.save(folder.file(QStringLiteral("QTHS.GIF")), "PNG");
        state().ConcursActual = contest.contest();
        state().LlistaActual = list;
        w = std::make_unique<LogWindow>();
        w->load();
        if (shown) {
            w->show();
            w->activateWindow();
            QApplication::processEvents();
        }
        w->finishOpening();
    }
    QsoGridModel* m() const { return w->qsos(); }
    QTableView* grid() const { return w->grid(); }
    QLineEdit* text3() const { return w->findChild<QLineEdit*>("Text3"); }
    QModelIndex cell(int row, const char* field) const { return m()->index(row, m()->columnOf(field)); }
    QAction* button(const char* key) const { return MainWindow::button(main.logToolBar(), QString::fromLatin1(key)); }

    // Quick entry turned on from off by its toolbar button.
    void quickEntryOn()
    {
        QAction* taclog = button("TACLOG");
        ASSERT_NE(taclog, nullptr);
        ASSERT_FALSE(taclog->isChecked());
        taclog->trigger();
        ASSERT_TRUE(state().ModeTACLog);
    }

    // A key pressed and let go on a widget.
    static void press(QWidget* to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
    {
        test::press(to, key, mods, text);
    }
};

// Quick entry on, whether or not it was already.
inline void keepQuickEntryOn(const MainWindow& main)
{
    QAction* taclog = MainWindow::button(main.logToolBar(), QStringLiteral("TACLOG"));
    ASSERT_NE(taclog, nullptr);
    if (!taclog->isChecked())
        taclog->trigger();
    ASSERT_TRUE(state().ModeTACLog);
}

// A serial-number contest of one part, 4 to 5 July 2026, whose list
// "EA3TST 144" holds one QSO, with F6XYZ (sent 001, received 007): returns
// the list.
inline int serialContestOfOneQso(ContestBuilder& contest)
{
    contest.exchange(1).method(1).pointsPerKm(1.0).multipliers(1);
    contest.part(Part(1).from("2026-07-04", "14:00:00").to("2026-07-05", "14:00:00"));
    const int vhf = contest.list(List().band(144).title("EA3TST 144"));
    contest.qso(vhf, Qso().call("F6XYZ").locator("JN23MK").at("2026-07-04", "14:05:00").sent("001").received("007"));
    return vhf;
}

}  // namespace kx::test
