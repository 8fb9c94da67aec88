// A quick-entry session in the log window: the line switched on, ten QSOs
// typed, browsing back and correcting one, another list and back again; each
// QSO lands in its list. With KX_SHOTS naming a folder, the pictures of each
// step are left there for a person to look at (under a real X server they
// show as on a screen):
//   KX_SHOTS=/tmp/shots QT_QPA_PLATFORM=xcb
//   xvfb-run -a -s "-screen 0 1280x1024x24" tests/test_log --gtest_filter='LogShots*'
#include "log/LogWindow.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "LogWindowFixture.h"
#include "support/ContestBuilder.h"
#include "support/Keys.h"
#include "support/Rows.h"
#include "support/TempFolder.h"
#include "support/WindowCheck.h"
#include "support/Waiting.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSqlRecord>
#include <QTableView>
#include <QToolBar>
#include <gtest/gtest.h>

namespace kx {
namespace {

using kx::test::settle;

void shoot(QWidget* w, const QString& name)
{
    settle();
    test::pictureForAPerson(w, name);
}

void typeLine(QWidget* to, const QString& line)
{
    for (const QChar c : line)
        test::press(to, c.toUpper().unicode(), Qt::NoModifier, QString(c));
    test::press(to, Qt::Key_Return);
    settle();
}

TEST(LogShots, AQuickEntrySession)
{
    test::ProgramFolderFixture folder;
    RecordingMessageSink sink;
    QImage map(774, 508, QImage::Format_RGB32);
    map.fill(QColor(220, 235, 220));
    map.save(folder.file(QStringLiteral("QTHS.GIF")), "PNG");
    test::ContestBuilder contest;
    const int vhf = test::serialContestOfOneQso(contest);
    const int uhf = contest.list(test::List().band(432).title("EA3TST 432"));
    contest.qso(uhf, test::Qso().call("DL1ABC").locator("JO50AA").at("2026-07-04", "15:05:00").sent("001").received("011"));

    MainWindow main;
    main.resize(1180, 960);
    main.show();
    main.logChooser()->addItem("EA3TST 144", vhf);
    main.logChooser()->addItem("EA3TST 432", uhf);
    state().ConcursActual = contest.contest();
    state().LlistaActual = vhf;
    state().ModeTACLog = false;
    registerLogWindow();
    auto* log = qobject_cast<LogWindow*>(main.showWindow(LogWindow::Name));
    ASSERT_NE(log, nullptr);
    log->finishOpening();
    shoot(&main, "01-opened");

    MainWindow::button(main.logToolBar(), QStringLiteral("TACLOG"))->trigger();
    auto* text3 = log->findChild<QLineEdit*>(QStringLiteral("Text3"));
    shoot(&main, "02-quick-entry-on");
    test::press(text3, Qt::Key_Down);
    const char* lines[] = {"ea3aaa 59001 jn11ab", "f5abc 57 002 jn03tj", "ea5xyz 59 003 im98wl",
                           "i1abc 55 004 jn45ok",  "ea1bbb 59 005 in73dm", "dl2xx 59 006 jo31aa",
                           "hb9zz 57 007 jn36bk",  "ea4zz 59 008 in80zz", "ea3ccc 59 009 jn01ub",
                           "ea3aaa 59 010 jn11ab"};
    for (const char* line : lines) {
        typeLine(text3, QString::fromLatin1(line));
        test::press(text3, Qt::Key_Down);
    }
    shoot(&main, "03-ten-lines");
    for (int i = 0; i < 4; ++i)
        test::press(text3, Qt::Key_Up);
    shoot(&main, "04-browsing");
    typeLine(text3, QStringLiteral("ea1bbc"));
    shoot(&main, "05-corrected");
    test::press(log->grid(), Qt::Key_2, Qt::AltModifier);
    settle();
    shoot(&main, "06-other-list");
    test::press(text3, Qt::Key_Down);
    typeLine(text3, QStringLiteral("ok1abc 59 002 jo70aa"));
    shoot(&main, "07-other-list-line");
    test::press(log->grid(), Qt::Key_1, Qt::AltModifier);
    settle();
    shoot(&main, "08-back");
    main.closeWindow(LogWindow::Name);
    settle();
    state().ModeTACLog = false;

    // Each list holds what was typed into it, the corrected call in place.
    const auto calls = [&contest](int list) { return test::qsoLines(contest.db(), list, "[INDICATIU]", "[INDICATIU]"); };
    // Four lines up from the new one is HB9ZZ's, which the correction renames.
    EXPECT_EQ(calls(vhf), QStringList({"DL2XX", "EA1BBB", "EA1BBC", "EA3AAA", "EA3AAA", "EA3CCC", "EA4ZZ", "EA5XYZ",
                                       "F5ABC", "F6XYZ", "I1ABC"}));
    EXPECT_EQ(calls(uhf), QStringList({"DL1ABC", "OK1ABC"}));
}

}  // namespace
}  // namespace kx
