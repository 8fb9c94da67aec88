// The square map opened from the log by keyboard, and left by keyboard,
// with the keys as the window system hands them over (shortcuts included).
#include "log/LogWindow.h"
#include "LogWindowFixture.h"
#include "results/MapWindow.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "support/ContestBuilder.h"
#include "support/Waiting.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace kx;

namespace {

class MapKeysTest : public test::LogWindowFixture {
protected:
    MapKeysTest()
    {
        QFile::copy(QStringLiteral(":/kx/shipped/EUROPA.gif"), folder.file("EUROPA.gif"));
        list = test::serialContestOfOneQso(contest);
        registerMapWindow();
        main.resize(1200, 900);
        main.show();
    }
    ~MapKeysTest() override
    {
        main.mdiArea()->closeAllSubWindows();
        // A key that closes its window takes its Shift or Ctrl release with
        // it: let go of them, or the next test in this process finds them
        // still held.
        QTest::keyRelease(&main, Qt::Key_Shift);
        QTest::keyRelease(&main, Qt::Key_Control);
    }

    QWidget* map() const { return main.openWindow(MapWindow::Name); }
    // A key where the focus is, as from the keyboard.
    static void key(int code, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr) << "no widget has the focus";
        QTest::keyClick(at, Qt::Key(code), mods);
    }
    // Shift+F7 in the log's grid: the map, maximised, with the focus.
    void openMapFromTheLog()
    {
        w->activateWindow();
        w->grid()->setFocus();
        ASSERT_TRUE(test::waitFor([&] { return QApplication::focusWidget() == w->grid(); }));
        key(Qt::Key_F7, Qt::ShiftModifier);
        ASSERT_TRUE(test::waitFor([&] { return map() && map()->hasFocus(); }));
        auto* sub = qobject_cast<QMdiSubWindow*>(map()->parentWidget());
        ASSERT_NE(sub, nullptr);
        EXPECT_TRUE(sub->isMaximized());
    }
};

// Esc, and Ctrl+F4 as for any child window, close the map whatever keys
// went before: Tab and Shift+Tab leave the keyboard on the map, never on
// its toolbar or the log behind it.
TEST_F(MapKeysTest, EscClosesTheMapWhereverItsFocusIs)
{
    open(true);
    struct Case {
        int tabs;
        bool back;  // Shift+Tab
        int key;
        Qt::KeyboardModifiers mods;
    };
    const std::vector<Case> cases = {
        {0, false, Qt::Key_Escape, Qt::NoModifier}, {1, false, Qt::Key_Escape, Qt::NoModifier},
        {3, false, Qt::Key_Escape, Qt::NoModifier}, {0, false, Qt::Key_F4, Qt::ControlModifier},
        {1, false, Qt::Key_F4, Qt::ControlModifier}, {1, true, Qt::Key_Escape, Qt::NoModifier},
        {2, true, Qt::Key_F4, Qt::ControlModifier}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tabs << (c.back ? " Shift+Tab" : " Tab") << ", then "
                                        << QKeySequence(c.key | c.mods).toString().toStdString());
        openMapFromTheLog();
        for (int i = 0; i < c.tabs; ++i)
            key(c.back ? Qt::Key_Backtab : Qt::Key_Tab, c.back ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(QApplication::focusWidget(), map());
        key(c.key, c.mods);
        EXPECT_TRUE(test::waitFor([&] { return !map(); })) << "the map stayed";
        EXPECT_FALSE(main.mapToolBar()->isVisible());
    }
    EXPECT_TRUE(messages.shown.isEmpty());
}

// Every other key does nothing at the map, on the map or on a key of its
// toolbar: none reaches the log behind it (the QSO before is never typed
// over), not even the log's own Shift+F12, and the map stays.
TEST_F(MapKeysTest, OtherKeysDoNothingAtTheMap)
{
    open(true);
    const auto qsos = [this] {
        return contest.db()
            .scalar("SELECT group_concat([INDICATIU] || ' ' || [HORA] || ' ' || [QTH LOCATOR], ' | ') FROM [QSO]")
            .toString();
    };
    const QString before = qsos();
    for (int tabs : {0, 1}) {
        SCOPED_TRACE(testing::Message() << tabs << " Tab");
        openMapFromTheLog();
        const QImage shown = qobject_cast<MapWindow*>(map())->image();
        for (int i = 0; i < tabs; ++i)
            key(Qt::Key_Tab);
        QWidget* at = QApplication::focusWidget();
        for (int arrow : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right})
            key(arrow);
        for (const QChar c : QStringLiteral("xq2aaj 59010 jn11ak 14.16"))
            QTest::keyClick(at, c.toLatin1());
        key(Qt::Key_Return);
        key(Qt::Key_Tab, Qt::ControlModifier);
        key(Qt::Key_F12, Qt::ShiftModifier);
        EXPECT_EQ(qobject_cast<MapWindow*>(map())->image(), shown) << "a key changed the map";
        for (const char* k : {"GRIDGRAN", "GRIDPETIT", "EUROPA"})
            EXPECT_TRUE(MainWindow::button(main.mapToolBar(), k)->isChecked()) << k;
        QApplication::processEvents();
        EXPECT_NE(map(), nullptr) << "a key closed the map";
        // The keyboard stays with the map's frame: none goes to the log.
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        EXPECT_TRUE(main.isAncestorOf(now) && now != w.get() && !w->isAncestorOf(now))
            << now->metaObject()->className();
        EXPECT_TRUE(messages.shown.isEmpty());
        EXPECT_EQ(qsos(), before);
        main.closeWindow(MapWindow::Name);
        ASSERT_TRUE(test::waitFor([&] { return !map(); }));
    }
}

}  // namespace
