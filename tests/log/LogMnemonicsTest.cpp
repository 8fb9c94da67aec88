// The letters with Alt that the operator sees underlined answer him from the
// log window as from anywhere else: the main window's Log menu opens, the
// window's own check box toggles. Typed through the window system's own road
// (shortcuts first, then the focus), as on a real screen.
#include "log/LogWindow.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "LogWindowFixture.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"
#include "support/Waiting.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace kx {
namespace {

using kx::test::settle;

TEST(LogMnemonicsTest, AltWithAnUnderlinedLetterActsFromTheGridAndTheQuickEntryLine)
{
    test::ProgramFolderFixture folder;
    RecordingMessageSink sink;
    test::ContestBuilder contest;
    const int vhf = test::serialContestOfOneQso(contest);

    MainWindow main;
    main.resize(1180, 960);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    main.logChooser()->addItem("EA3TST 144", vhf);
    state().ConcursActual = contest.contest();
    state().LlistaActual = vhf;
    state().ModeTACLog = false;
    state().Idioma = 0;
    registerLogWindow();
    auto* log = qobject_cast<LogWindow*>(main.showWindow(LogWindow::Name));
    ASSERT_NE(log, nullptr);
    log->finishOpening();
    settle();
    QMenu* logMenu = main.menu(QStringLiteral("M_Log"));
    ASSERT_NE(logMenu, nullptr);
    auto* check1 = log->findChild<QCheckBox*>(QStringLiteral("Check1"));
    ASSERT_NE(check1, nullptr);
    auto* text3 = log->findChild<QLineEdit*>(QStringLiteral("Text3"));
    ASSERT_NE(text3, nullptr);

    enum class Expect { LogMenuOpen, RealTimeToggled };
    struct Case {
        const char* name;
        bool quickEntry;
        int key;
        Expect expect;
    };
    const Case cases[] = {
        {"Alt+L on the grid", false, Qt::Key_L, Expect::LogMenuOpen},
        {"Alt+L on the quick-entry line", true, Qt::Key_L, Expect::LogMenuOpen},
        {"Alt+T on the grid", false, Qt::Key_T, Expect::RealTimeToggled},
        {"Alt+T on the quick-entry line", true, Qt::Key_T, Expect::RealTimeToggled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAction* taclog = MainWindow::button(main.logToolBar(), QStringLiteral("TACLOG"));
        ASSERT_NE(taclog, nullptr);
        if (taclog->isChecked() != c.quickEntry)
            taclog->trigger();
        settle();
        QWidget* at = c.quickEntry ? static_cast<QWidget*>(text3) : log->grid();
        at->setFocus();
        settle();
        ASSERT_EQ(QApplication::focusWidget(), at);
        const bool wasChecked = check1->isChecked();
        QTest::keyClick(at, Qt::Key(c.key), Qt::AltModifier);
        // A button's underlined letter clicks it after a moment.
        if (c.expect == Expect::LogMenuOpen)
            EXPECT_TRUE(test::waitFor([&] { return QApplication::activePopupWidget() == logMenu; }));
        else
            EXPECT_TRUE(test::waitFor([&] { return check1->isChecked() != wasChecked; }));
        settle();
        if (c.expect == Expect::LogMenuOpen) {
            EXPECT_EQ(QApplication::activePopupWidget(), logMenu);
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        } else {
            EXPECT_NE(check1->isChecked(), wasChecked);
            // Its question is answered No: the box stays as the key left it.
            if (check1->isChecked() != wasChecked)
                check1->setChecked(wasChecked);
        }
        settle();
    }
    main.closeWindow(LogWindow::Name);
    settle();
    state().ModeTACLog = false;
}

}  // namespace
}  // namespace kx
