// The log window on a low screen: on a 1366×768 laptop the room under the
// main window's menus and toolbars is lower than the window's designed size,
// and everything an operator needs during a contest (the next serial number,
// the score, the quick-entry line, the voice keyer) must still be in sight
// without moving the window, whole and unclipped, in both languages.
#include "log/LogWindow.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "LogWindowFixture.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"
#include "support/WindowCheck.h"
#include "support/Waiting.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QToolBar>
#include <gtest/gtest.h>

namespace kx {
namespace {

using kx::test::settle;

// The visible controls of `window` that do not lie whole inside `room`.
QStringList outside(QWidget* window, QWidget* room)
{
    QStringList out;
    const QRect inside = room->rect();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->objectName().isEmpty())
            continue;
        const QRect at(w->mapTo(room, QPoint(0, 0)), w->size());
        if (!inside.contains(at))
            out << QStringLiteral("%1 at %2,%3 %4x%5 outside %6x%7")
                       .arg(w->objectName())
                       .arg(at.x())
                       .arg(at.y())
                       .arg(at.width())
                       .arg(at.height())
                       .arg(inside.width())
                       .arg(inside.height());
    }
    return out;
}

TEST(LogWindowRoomTest, EverythingOfTheLogIsInSightOnA1366By768Screen)
{
    test::ProgramFolderFixture folder;
    RecordingMessageSink sink;
    test::ContestBuilder contest;
    // Serial numbers exchanged, so that the next one is shown.
    const int vhf = test::serialContestOfOneQso(contest);

    for (int language : {0, 1}) {
        SCOPED_TRACE(language == 0 ? "Spanish" : "Catalan");
        state().Idioma = language;
        state().ConcursActual = contest.contest();
        state().LlistaActual = vhf;
        state().ModeTACLog = false;
        // Maximised on a 1366×768 screen, under the window manager's title bar.
        MainWindow main;
        main.setGeometry(0, 28, 1366, 768 - 28);
        main.show();
        main.logChooser()->addItem("EA3TST 144", vhf);
        registerLogWindow();
        auto* log = qobject_cast<LogWindow*>(main.showWindow(LogWindow::Name));
        ASSERT_NE(log, nullptr);
        log->finishOpening();
        settle();
        QWidget* room = main.mdiArea()->viewport();
        auto* frame = qobject_cast<QMdiSubWindow*>(log->parentWidget());
        ASSERT_NE(frame, nullptr);

        // With the quick-entry line on too, as during a contest.
        QAction* taclog = MainWindow::button(main.logToolBar(), QStringLiteral("TACLOG"));
        ASSERT_NE(taclog, nullptr);
        for (bool quickEntry : {false, true}) {
            SCOPED_TRACE(quickEntry ? "quick entry on" : "quick entry off");
            if (taclog->isChecked() != quickEntry)
                taclog->trigger();
            settle();
            test::pictureForAPerson(&main, QStringLiteral("log-1366x768-%1%2")
                                               .arg(language == 0 ? "es" : "ca", quickEntry ? "-quick-entry" : ""));
            EXPECT_TRUE(room->rect().contains(frame->geometry()))
                << "the window's frame " << frame->geometry().height() << " px high in " << room->height();
            const QStringList out = outside(log, room);
            EXPECT_TRUE(out.isEmpty()) << out.join(u'\n').toStdString();
            const QStringList clipped = test::clippedTexts(log);
            EXPECT_TRUE(clipped.isEmpty()) << clipped.join(u'\n').toStdString();
            for (const char* name : {"Frame2", "Label20", "Label2", "Label3", "Label4", "Picture8", "Command3",
                                     "Command5", "Text2", "Check1", "Picture4", "Picture3", "SSTab1", "DBGrid1"}) {
                SCOPED_TRACE(name);
                auto* w = log->findChild<QWidget*>(QString::fromLatin1(name));
                ASSERT_NE(w, nullptr);
                EXPECT_TRUE(w->isVisibleTo(log));
            }
            EXPECT_EQ(log->findChild<QWidget*>(QStringLiteral("Text3"))->isVisibleTo(log), quickEntry);
        }
        // The grid keeps rows to log into.
        EXPECT_GE(log->grid()->viewport()->height(), 8 * 18);
        if (taclog->isChecked())
            taclog->trigger();
        main.closeWindow(LogWindow::Name);
        settle();
    }
    state().Idioma = 0;
    state().ModeTACLog = false;
}

// Where the room is large enough, the window opens at its designed size.
TEST(LogWindowRoomTest, AWideAreaKeepsTheDesignedSize)
{
    test::ProgramFolderFixture folder;
    RecordingMessageSink sink;
    test::ContestBuilder contest;
    contest.part(test::Part(1).from("2026-07-04", "14:00:00").to("2026-07-05", "14:00:00"));
    const int vhf = contest.list(test::List().band(144).title("EA3TST 144"));
    state().Idioma = 0;
    state().ConcursActual = contest.contest();
    state().LlistaActual = vhf;
    state().ModeTACLog = false;
    MainWindow main;
    main.resize(1600, 1000);
    main.show();
    registerLogWindow();
    auto* log = qobject_cast<LogWindow*>(main.showWindow(LogWindow::Name));
    ASSERT_NE(log, nullptr);
    log->finishOpening();
    settle();
    EXPECT_EQ(log->size(), QSize(1008, 740));
    EXPECT_EQ(qobject_cast<QMdiSubWindow*>(log->parentWidget())->pos(), QPoint(0, 0));
    main.closeWindow(LogWindow::Name);
    settle();
}

}  // namespace
}  // namespace kx
