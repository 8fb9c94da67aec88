/*
 * Drives the QSO search window as a user would, moving focus, typing and clicking, then checks the
 * shared program state and the log window that a search opens. The constructor registers both
 * windows, shows and activates the main window and stores three QSOs, two dated today and one in
 * 2020, so a search with the default dates must leave one out. Tests begin with open(); leaving a
 * box is what normalises or refuses its text, so focusInto() both enters one box and validates the
 * one before. settle() follows such steps so that the checks see their effects.
 */
#include "results/SearchWindow.h"

#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "results/Driving.h"
#include "results/Selection.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"
#include "support/Waiting.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::Qso;

namespace {

using kx::test::settle;

class SearchWindowTest : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
    RecordingMessageSink messages;
    MainWindow main;
    ContestBuilder contest;
    QString year = QString::number(QDate::currentDate().year());

    SearchWindowTest()
    {
        ProgramState& s = state();
        s.Idioma = 0;
        s.LlistaRecuperada = 0;
        // The program state is shared by the tests of the process, so the selection is cleared
        // here as well as in the destructor; a filter left over would change what the log shows.
        selection::clear(s);
        registerSearchWindow();
        registerLogWindow();
        main.resize(1280, 1000);
        main.show();
        QApplication::setActiveWindow(&main);
        const int list = contest.list();
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        // Dated today, so the range from 1 January to today holds both calls whatever the day of
        // the run; EA5OLD, in 2020, stays outside it.
        contest.qso(list, Qso().call("EA3KZA").locator("JN11AA").at(today, "00:00:01"));
        contest.qso(list, Qso().call("F6ABC").locator("JN12AA").at(today, "00:00:02"));
        contest.qso(list, Qso().call("EA5OLD").at("2020-01-01", "10:00:00"));
    }
    ~SearchWindowTest() override
    {
        // The sub-windows are closed and settled in the destructor's body, while the contest
        // database, the main window and the folder still exist; members are destroyed after the
        // body ends.
        main.mdiArea()->closeAllSubWindows();
        settle();
        selection::clear(state());
    }

    SearchWindow* open()
    {
        // A value other than zero, so that the check for 0 after opening proves that opening the
        // window resets it.
        state().ConcursActual = 7;
        auto* w = qobject_cast<SearchWindow*>(main.showWindow(SearchWindow::Name));
        settle();
        return w;
    }
    template <class T>
    static T* find(QWidget* w, const char* name)
    {
        return w->findChild<T*>(QString::fromLatin1(name));
    }
    // Null while no log window is open, since qobject_cast passes null through; the last test
    // relies on this to show that no search ran.
    LogWindow* log() const { return qobject_cast<LogWindow*>(main.openWindow(LogWindow::Name)); }
    // Reads the callsigns from the log's grid model in row order. It uses log() without a check,
    // so callers assert first that the log is open.
    QStringList shownCalls() const
    {
        QStringList out;
        for (int r = 0; r < log()->qsos()->count(); ++r)
            out << log()->qsos()->text(r, QStringLiteral("INDICATIU"));
        return out;
    }
    void focusInto(QWidget* box)
    {
        box->setFocus(Qt::MouseFocusReason);
        settle();
    }
};

TEST_F(SearchWindowTest, OkAtOnceSelectsThisYearsQsosAndOpensTheLog)
{
    SearchWindow* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(state().ConcursActual, 0);
    EXPECT_FALSE(main.mainToolBar()->isEnabled());
    EXPECT_EQ(find<QLineEdit>(w, "Text4")->text(), "01/01/" + year.right(2));
    EXPECT_EQ(find<QLineEdit>(w, "Text7")->text(), QDate::currentDate().toString("dd/MM/yy"));

    test::clickAt(find<QPushButton>(w, "Command2"));
    settle();
    EXPECT_EQ(main.openWindow(SearchWindow::Name), nullptr);
    EXPECT_EQ(state().ModeVista, "Consulta");
    EXPECT_EQ(state().DescripcioFiltre,
              "del 01/01/" + year.right(2) + " al " + QDate::currentDate().toString("dd/MM/yy"));
    ASSERT_NE(log(), nullptr);
    log()->finishOpening();  // its deferred set-up writes the heading
    // Both QSOs of today, in the order they were made; the one of 2020 falls before 1 January of
    // this year.
    EXPECT_EQ(shownCalls(), (QStringList{"EA3KZA", "F6ABC"}));
    EXPECT_EQ(log()->label(1)->text(), "QSOs " + state().DescripcioFiltre);
    EXPECT_FALSE(main.mainToolBar()->isEnabled());  // until the log window closes
}

TEST_F(SearchWindowTest, TypedCriteriaNarrowTheResult)
{
    SearchWindow* w = open();
    auto* text1 = find<QLineEdit>(w, "Text1");
    focusInto(text1);
    // Entering the box is enough to choose its option; the test has clicked no radio button yet.
    EXPECT_TRUE(find<QRadioButton>(w, "Option2")->isChecked());
    test::typeText(text1, "kz");
    auto* text2 = find<QLineEdit>(w, "Text2");
    focusInto(text2);
    EXPECT_EQ(text1->text(), "KZ");  // upper case on leaving
    test::typeText(text2, "jn11ck");
    // Moving on to Text6 leaves Text2, which puts the locator in upper case, and by the next
    // checks Option3 and Option11 are chosen too.
    focusInto(find<QLineEdit>(w, "Text6"));
    EXPECT_EQ(text2->text(), "JN11CK");
    EXPECT_TRUE(find<QRadioButton>(w, "Option3")->isChecked());
    EXPECT_TRUE(find<QRadioButton>(w, "Option11")->isChecked());
    find<QRadioButton>(w, "Option12")->click();  // back to every own callsign
    test::clickAt(find<QPushButton>(w, "Command2"));
    settle();
    // The six characters typed are cut to the four of the square: JN11CK gives JN11. The
    // description below keeps all six.
    EXPECT_EQ(state().GridPropi, "JN11");
    EXPECT_TRUE(state().DescripcioFiltre.endsWith(", desde JN11CK con KZ"));
    ASSERT_NE(log(), nullptr);
    // KZ is matched inside the callsign: EA3KZA holds it, while F6ABC, also of today, does not.
    EXPECT_EQ(shownCalls(), QStringList{"EA3KZA"});
}

TEST_F(SearchWindowTest, ALocatorOfAWrongLengthKeepsTheFocusAndSaysSo)
{
    SearchWindow* w = open();
    auto* text2 = find<QLineEdit>(w, "Text2");
    focusInto(text2);
    test::typeText(text2, "jn1");
    focusInto(find<QLineEdit>(w, "Text5"));
    // Asserted rather than expected, because the next lines index the first message and would read
    // past an empty list.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].box.text, "QTH erróneo");
    EXPECT_TRUE(messages.shown[0].beeped);
    EXPECT_TRUE(text2->hasFocus());
    // The wrong locator is still in Text2, so the click must leave the window open instead of
    // running the search.
    test::clickAt(find<QPushButton>(w, "Command2"));
    settle();
    EXPECT_NE(main.openWindow(SearchWindow::Name), nullptr);  // no search while refused

    auto* text3 = find<QLineEdit>(w, "Text3");
    // An emptied locator box can be left; otherwise the focus would return to Text2 and nothing
    // could be typed in Text3.
    text2->clear();
    focusInto(text3);
    test::typeText(text3, "jn0");
    focusInto(find<QLineEdit>(w, "Text5"));
    // Reads the last message, so the check does not depend on how many the refused click added.
    EXPECT_EQ(messages.shown.last().box.text, "Debe entre un QTH de 4 letras (JN01 por ejemplo)");
    EXPECT_TRUE(text3->hasFocus());
}

TEST_F(SearchWindowTest, BandChoiceAndAllAgain)
{
    SearchWindow* w = open();
    auto* band = find<QComboBox>(w, "DBCombo2");
    band->setCurrentIndex(band->findText("144 MHz"));
    // Setting the index from code does not emit activated(), which Qt keeps for a user's choice,
    // so the test emits it by hand.
    emit band->activated(band->currentIndex());
    EXPECT_TRUE(find<QRadioButton>(w, "Option14")->isChecked());
    EXPECT_EQ(w->criteria().bandMhz.value_or(0), 144);
    find<QRadioButton>(w, "Option13")->click();
    EXPECT_EQ(band->currentText(), "");
    EXPECT_FALSE(w->criteria().bandMhz.has_value());

    find<QRadioButton>(w, "Option6")->click();
    auto* text3 = find<QLineEdit>(w, "Text3");
    EXPECT_TRUE(text3->isEnabled());
    find<QRadioButton>(w, "Option5")->click();
    EXPECT_FALSE(text3->isEnabled());
    EXPECT_TRUE(w->criteria().square.isEmpty());
}

TEST_F(SearchWindowTest, EnterMovesBetweenTheDateBoxesAndTabFromTheCalendarLeaves)
{
    SearchWindow* w = open();
    auto* text4 = find<QLineEdit>(w, "Text4");
    auto* text7 = find<QLineEdit>(w, "Text7");
    focusInto(text4);
    test::pressKey(text4, Qt::Key_Return);
    settle();
    EXPECT_TRUE(text7->hasFocus());
    test::pressKey(text7, Qt::Key_Return);
    settle();
    EXPECT_TRUE(text4->hasFocus());
    // A day and month of one digit are accepted and padded on leaving: 3/2/26 becomes 03/02/26,
    // read as day first, and the calendar follows.
    text4->setText("3/2/26");
    focusInto(text7);
    EXPECT_EQ(text4->text(), "03/02/26");
    EXPECT_EQ(find<QCalendarWidget>(w, "Dia1")->selectedDate(), QDate(2026, 2, 3));

    auto* dia2 = find<QCalendarWidget>(w, "Dia2");
    dia2->setSelectedDate(QDate(2026, 3, 4));
    EXPECT_EQ(text7->text(), "04/03/26");
    focusInto(dia2);
    // The key goes to the widget that really holds the focus, which may be a child of the calendar
    // rather than the calendar itself.
    test::pressKey(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
    EXPECT_EQ(main.openWindow(SearchWindow::Name), nullptr);
    EXPECT_TRUE(main.mainToolBar()->isEnabled());
    // Leaving with Tab closes the window without a search: the tool bar is enabled again and no
    // log has opened.
    EXPECT_EQ(log(), nullptr);
}

}  // namespace
