// The log checker, its chooser, the bearing calculator, the address book and
// the about box, in both languages, show their whole texts. With KX_SHOTS
// naming a folder, their pictures are left there for a person to look at:
//   KX_SHOTS=/tmp/shots tests/test_tools --gtest_filter='ToolShots*'
#include "tools/AboutWindow.h"
#include "tools/AddressBookWindow.h"
#include "tools/Bearing.h"
#include "tools/BearingWindow.h"
#include "tools/LogChecker.h"
#include "tools/LogCheckerWindow.h"

#include "schema/ShippedFiles.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"
#include "support/WindowCheck.h"
#include "tools/UserInput.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QTableView>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;
using kx::test::List;
using kx::test::Qso;

namespace {

// What the picture shows fits, and is left for a person when asked for.
void shoot(QWidget* w, const QString& name)
{
    settle();
    // An expectation rather than an assertion, so a clipped text fails the test by name but the
    // picture is still taken and the remaining tools still run.
    EXPECT_EQ(clippedTexts(w), QStringList()) << name.toStdString();
    pictureForAPerson(w, name);
}

// Each pass builds everything anew for one language. The folder and the message sink are declared
// before the main window, so they outlive it when the pass ends.
TEST(ToolShots, EveryToolInBothLanguages)
{
    for (const int idioma : {0, 1}) {
        ProgramFolderFixture folder;
        ShippedFiles::layOut(folder.path());  // the installation as shipped, with its pictures
        RecordingMessageSink messages;
        // Set before any window is built, so that all of them are built under this language.
        state().Idioma = idioma;
        const QString lang = idioma ? QStringLiteral("-ca") : QStringLiteral("-es");
        MainWindow main;
        registerLogCheckerWindows();
        registerAddressBookWindow();
        registerAboutWindow();
        main.resize(1280, 900);
        main.show();

        ContestBuilder past;
        past.set(QStringLiteral("DENOMINACIO"), QStringLiteral("Concurso de Otoño 2025"));
        const int p = past.list();
        // EA3AAA has two locators here, JN11CK twice and JN01AA once. Only the first element names
        // std::pair: the list's type is deduced from it and the bare braces follow.
        for (const auto& [call, locator] : {std::pair{"EA3AAA", "JN11CK"}, {"EA3AAA", "JN11CK"}, {"EA3AAA", "JN01AA"},
                                           {"F6KOB", "JN19DQ"}, {"EB4QHU", "IN80HO"}, {"G4ABC", "IO91VM"}})
            past.qso(p, Qso().call(call).locator(locator));
        ContestBuilder now;
        now.set(QStringLiteral("DENOMINACIO"), QStringLiteral("Concurso de Primavera 2026"));
        const int l = now.list(List().title(QStringLiteral("144 MHz")));
        now.list(List().band(432).title(QStringLiteral("432 MHz")));
        // Set against the past contest: EA3AAA agrees, F6KOB moves from JN19DQ to JN18DQ, EA4QHU
        // has the locator of EB4QHU, G4ABC goes from IO91VM to JN00AA, and ZZ1ZZ is new.
        for (const auto& [call, locator] : {std::pair{"EA3AAA", "JN11CK"}, {"F6KOB", "JN18DQ"}, {"EA4QHU", "IN80HO"},
                                           {"G4ABC", "JN00AA"}, {"ZZ1ZZ", "JN11AA"}})
            now.qso(l, Qso().call(call).locator(locator));

        main.menuItem(QStringLiteral("M_Detect"))->trigger();
        shoot(&main, QStringLiteral("chooser") + lang);
        main.closeWindow(QStringLiteral("SelCorrector"));
        // Nothing is picked in the chooser: the contest to check is set here by hand, before the
        // checker opens.
        state().ConcursActual = now.contest();
        auto* checker = qobject_cast<LogCheckerWindow*>(main.showWindow(QStringLiteral("Corrector")));
        ASSERT_NE(checker, nullptr);
        const Database extres = Database::open(QStringLiteral("Extres.mdb"));
        // Being idle would not by itself show that a check had run, so the wait also asks for
        // steps in Extres.mdb.
        ASSERT_TRUE(waitFor([&] { return !checker->checking() && !LogChecker::steps(extres).isEmpty(); }));
        pressKey(checker->qsoGrid(), Qt::Key_Down);
        EXPECT_EQ(checker->qsoGrid()->currentIndex().row(), 1);
        shoot(&main, QStringLiteral("checker") + lang);
        main.mdiArea()->closeAllSubWindows();

        BearingWindow bearing({QStringLiteral("JN11CK"), QStringLiteral("IN80DK")});
        bearing.show();
        shoot(&bearing, QStringLiteral("bearing") + lang);
        // The expected text comes from bearingText itself, so this proves what the window shows,
        // not the arithmetic.
        EXPECT_EQ(bearing.result()->text(), *bearingText(QStringLiteral("JN11CK"), QStringLiteral("IN80DK")));

        main.menuItem(QStringLiteral("M_Archi"))->trigger();
        auto* book = qobject_cast<AddressBookWindow*>(main.openWindow(AddressBookWindow::Name));
        ASSERT_NE(book, nullptr);
        typeText(book->box(0), QStringLiteral("ea3new"));
        pressKey(book->box(0), Qt::Key_Return);
        shoot(book, QStringLiteral("addressbook") + lang);
        book->close();

        main.menuItem(QStringLiteral("M_Acerca"))->trigger();
        shoot(&main, QStringLiteral("about") + lang);
        main.mdiArea()->closeAllSubWindows();
        // Lets the closing finish while the main window and its folder still exist.
        settle();
    }
    // The state outlives this test and the last pass left it at 1.
    state().Idioma = 0;
}

}  // namespace
