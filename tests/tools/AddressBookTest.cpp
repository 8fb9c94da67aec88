/*
 * Drives the callsign address book and the about box through a real main window, with menu
 * triggers, typed keys and button clicks, and compares the outcome with the rows of the Indicatius
 * table. The fixture holds the folder, the message recorder, the main window and a database handle
 * of its own, so a test reads what was written without asking the window under test. A test queues
 * the answer to a question before the click that raises it, then inspects the recorded box. The
 * last test also takes in the log checker windows, to check that Esc closes each tool without
 * saving.
 */
#include "tools/AboutWindow.h"
#include "tools/AddressBook.h"
#include "tools/AddressBookWindow.h"

#include "schema/ProgramFolder.h"
#include "schema/ShippedFiles.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"
#include "tools/LogCheckerWindow.h"
#include "tools/UserInput.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableView>
#include <QToolBar>
#include <gtest/gtest.h>

#include <functional>

using namespace kx;
using namespace kx::test;

namespace {

// Members are built in the order they are declared and destroyed in reverse: the folder comes
// first and goes last, and the main window and the database handle live within its lifetime. Keep
// that order when adding members.
class AddressBookTest : public ::testing::Test {
protected:
    ProgramFolderFixture folder;
    // Records each box in `shown` and replies from `answers`, so no test stops at a modal
    // question.
    RecordingMessageSink messages;
    MainWindow main;
    // Already open when the constructor body runs, so a test can put rows in before any window is
    // shown.
    Database contest = Database::open(QStringLiteral("Contest.mdb"));

    AddressBookTest()
    {
        // The language is global state: 0 gives the Spanish texts, 1 the Catalan ones. It is set
        // here and again in the destructor, so a test that changes it doesn't alter the next.
        state().Idioma = 0;
        // openWindow() and the menu reach the tools by registered name, so registration precedes
        // the first trigger.
        registerAddressBookWindow();
        registerAboutWindow();
        main.show();
    }
    ~AddressBookTest() override { state().Idioma = 0; }

    // Opens the book the way a user does and returns null if no window of that name and type
    // appeared; callers assert on it before going on.
    AddressBookWindow* openBook()
    {
        main.menuItem(QStringLiteral("M_Archi"))->trigger();
        auto* w = qobject_cast<AddressBookWindow*>(main.openWindow(AddressBookWindow::Name));
        if (w) {
            w->activateWindow();
            // Qt reports hasFocus() only inside the active window, so the focus checks depend on
            // this activation and on the events settle() lets through.
            QApplication::setActiveWindow(w);
            settle();
        }
        return w;
    }
    // The stored rows, a Null field as "<Null>".
    QList<QStringList> stored() const
    {
        // Rows are sorted by callsign, so expectations don't depend on the order of insertion; the
        // fields follow the table's own column order, callsign first.
        QList<QStringList> rows;
        for (const QSqlRecord& r : contest.select(QStringLiteral("SELECT * FROM [Indicatius] ORDER BY [Indicatiu]"))) {
            QStringList row;
            // Null is tested before toString(), which would turn both a Null and an empty text
            // into "".
            for (int i = 0; i < r.count(); ++i)
                row << (r.value(i).isNull() ? QStringLiteral("<Null>") : r.value(i).toString());
            rows << row;
        }
        return rows;
    }
    static QStringList shown(const AddressBookWindow* w)
    {
        QStringList out;
        // Box 0 holds the callsign; 2 to 8 hold the seven address fields in the order save() takes
        // them, from the name (2) to the country (7) and the e-mail (8).
        for (int i = 2; i <= 8; ++i)
            out << w->box(i)->text();
        return out;
    }
};

TEST_F(AddressBookTest, TheRecordOfACallsignIsReadWrittenAndDeleted)
{
    addressbook::save(contest, "EA3AAA", {"Joan", "Carrer 1", "08001", "Barcelona", "Barcelona", "España", "j@x"});
    EXPECT_EQ(addressbook::find(contest, "ea3aaa"),
              QStringList({"Joan", "Carrer 1", "08001", "Barcelona", "Barcelona", "España", "j@x"}));
    // A second save under the same callsign replaces the whole record: the fields given as ""
    // overwrite the earlier street and town, and there is still one row.
    addressbook::save(contest, "EA3AAA", {"Joan", "", "", "", "", "", ""});
    EXPECT_EQ(stored(), QList<QStringList>({{"EA3AAA", "Joan", "", "", "", "", "", ""}}));
    // An unknown callsign gives nullopt, which is distinct from a record whose fields are all
    // empty.
    EXPECT_EQ(addressbook::find(contest, "EA3BBB"), std::nullopt);
    addressbook::remove(contest, "EA3AAA");
    EXPECT_TRUE(stored().isEmpty());
    // A quote in a callsign is a character like any other.
    addressbook::save(contest, "EA3'X", {"O'Brien"});
    EXPECT_EQ(addressbook::find(contest, "EA3'X")->first(), "O'Brien");
}

// It opens in the middle of the screen, clear of the main menu, with room
// for the address, and stays where and as it opened through a look-up and a save.
TEST_F(AddressBookTest, OpensCentredAndKeepsItsPlaceAndSize)
{
    AddressBookWindow* w = openBook();
    ASSERT_NE(w, nullptr);
    settle();
    const QRect opened = w->geometry();
    // The book is a top-level window with its geometry in screen coordinates, so the bottom edge
    // of the menu bar is mapped to the screen before the two are compared.
    const int menuBottom = main.menuBar()->mapToGlobal(QPoint(0, main.menuBar()->height())).y();
    EXPECT_GT(opened.top(), menuBottom);
    EXPECT_GT(opened.left(), 0);
    typeText(w->box(0), QStringLiteral("ea3new"));
    pressKey(w->box(0), Qt::Key_Return);
    settle();
    EXPECT_TRUE(w->box(2)->isVisible());
    EXPECT_EQ(w->geometry(), opened);
    // The delete button's rectangle is mapped into the window's coordinates; all of it has to fit,
    // not just its corner.
    EXPECT_TRUE(w->rect().contains(QRect(w->findChild<QPushButton*>("Command1")->mapTo(w, QPoint(0, 0)),
                                          w->findChild<QPushButton*>("Command1")->size())));
    clickAt(w->findChild<QPushButton*>("Command3"));
    settle();
    EXPECT_EQ(w->geometry(), opened);
}

// By keyboard alone: Enter from box to box leads to "Save", where Enter saves.
TEST_F(AddressBookTest, EnterLeadsToSaveAndSaves)
{
    AddressBookWindow* w = openBook();
    ASSERT_NE(w, nullptr);
    typeText(w->box(0), QStringLiteral("ea3new"));
    pressKey(w->box(0), Qt::Key_Return);
    // Goes to whatever has the focus, so the name lands in box 2 only because Enter moved the
    // focus there.
    typeFocused(QStringLiteral("Maria"));
    // Seven presses: starting in box 2, six lead through boxes 3 to 8 and the seventh reaches the
    // save button.
    for (int box = 2; box <= 8; ++box) {
        pressFocused(Qt::Key_Return);
        settle();
    }
    // Fatal, because the next Enter goes to the focused widget and would mean something else
    // anywhere but on the save button.
    ASSERT_EQ(QApplication::focusWidget(), w->findChild<QPushButton*>("Command3"));
    pressFocused(Qt::Key_Return);
    settle();
    EXPECT_EQ(stored(), QList<QStringList>({{"EA3NEW", "Maria", "", "", "", "", "", ""}}));
    EXPECT_TRUE(w->box(0)->hasFocus());
}

// One continuous session: each step starts from the records, text and focus the step before it
// left behind.
TEST_F(AddressBookTest, LookUpEditSaveAndDeleteFromTheWindow)
{
    // Written with plain SQL to get Null fields, which a save from the window doesn't produce: it
    // stores untouched boxes as "".
    contest.exec(QStringLiteral("INSERT INTO [Indicatius] ([Indicatiu], [Nom], [Pais]) VALUES ('EA3KNOWN', 'Pere', NULL)"));
    AddressBookWindow* w = openBook();
    ASSERT_NE(w, nullptr);
    // A window of its own, not inside the main window.
    EXPECT_TRUE(w->isWindow());
    EXPECT_EQ(qobject_cast<QMdiSubWindow*>(w->parentWidget()), nullptr);
    EXPECT_EQ(w->windowTitle(), "Archivo indicativos");
    EXPECT_FALSE(main.background()->isVisible());
    EXPECT_FALSE(w->addressPanel()->isVisible());

    // A new callsign, typed in lower case.
    typeText(w->box(0), QStringLiteral("ea3new"));
    pressKey(w->box(0), Qt::Key_Return);
    EXPECT_EQ(w->box(0)->text(), "EA3NEW");
    EXPECT_TRUE(w->addressPanel()->isVisible());
    EXPECT_EQ(shown(w), QStringList(7, QString()));
    EXPECT_TRUE(w->box(2)->hasFocus());
    typeText(w->box(2), QStringLiteral("Maria"));
    // Enter moves on to the next box, from the country to the e-mail too.
    pressKey(w->box(2), Qt::Key_Return);
    settle();
    EXPECT_TRUE(w->box(3)->hasFocus());
    w->box(7)->setFocus();
    typeText(w->box(7), QStringLiteral("Andorra"));
    pressKey(w->box(7), Qt::Key_Return);
    settle();
    EXPECT_TRUE(w->box(8)->hasFocus());
    // The one row is EA3KNOWN, inserted at the start.
    EXPECT_TRUE(stored().size() == 1);  // nothing written before the save
    clickAt(w->findChild<QPushButton*>("Command3"));
    // Saving the new record leaves the other one's Nulls as they were.
    EXPECT_EQ(stored(), QList<QStringList>({{"EA3KNOWN", "Pere", "<Null>", "<Null>", "<Null>", "<Null>", "<Null>",
                                             "<Null>"},
                                            {"EA3NEW", "Maria", "", "", "", "", "Andorra", ""}}));
    EXPECT_FALSE(w->addressPanel()->isVisible());
    EXPECT_TRUE(w->box(0)->text().isEmpty());
    EXPECT_TRUE(w->box(0)->hasFocus());

    // A known callsign shows its address; a missing field shows empty.
    typeText(w->box(0), QStringLiteral("EA3KNOWN"));
    pressKey(w->box(0), Qt::Key_Return);
    EXPECT_EQ(shown(w), QStringList({"Pere", "", "", "", "", "", ""}));

    // No keeps all; Yes deletes.
    messages.answers = {MsgAnswer::No};
    clickAt(w->findChild<QPushButton*>("Command1"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.at(0).box.text, "Quieres borrar a EA3KNOWN?");
    EXPECT_EQ(messages.shown.at(0).box.title, "Borrar indicativo");
    EXPECT_EQ(messages.shown.at(0).box.icon, MsgIcon::Question);
    EXPECT_EQ(messages.shown.at(0).box.buttons, MsgButtons::YesNo);
    EXPECT_EQ(messages.shown.at(0).box.defaultButton, MsgAnswer::No);
    EXPECT_EQ(stored().size(), 2);
    EXPECT_TRUE(w->addressPanel()->isVisible());
    EXPECT_EQ(shown(w).first(), "Pere");
    messages.answers = {MsgAnswer::Yes};
    clickAt(w->findChild<QPushButton*>("Command1"));
    EXPECT_EQ(stored().size(), 1);
    EXPECT_EQ(stored().first().first(), "EA3NEW");
    EXPECT_FALSE(w->addressPanel()->isVisible());

    // Yes on a callsign never saved writes nothing; an empty callsign looks up nothing.
    typeText(w->box(0), QStringLiteral("EA3GONE"));
    pressKey(w->box(0), Qt::Key_Return);
    messages.answers = {MsgAnswer::Yes};
    clickAt(w->findChild<QPushButton*>("Command1"));
    EXPECT_EQ(stored().size(), 1);
    // The delete left box 0 empty, so this Enter is the look-up with no callsign.
    pressKey(w->box(0), Qt::Key_Return);
    EXPECT_FALSE(w->addressPanel()->isVisible());

    // The menu brings the same window forward.
    main.menuItem(QStringLiteral("M_Archi"))->trigger();
    EXPECT_EQ(main.openWindow(AddressBookWindow::Name), w);
    w->close();
    settle();
    EXPECT_EQ(main.openWindow(AddressBookWindow::Name), nullptr);
}

TEST_F(AddressBookTest, TheDeleteQuestionFollowsTheLanguage)
{
    // Set before the window opens, so the Spanish title checked at the end isn't just left over
    // from an earlier language.
    state().Idioma = 1;
    AddressBookWindow* w = openBook();
    ASSERT_NE(w, nullptr);
    addressbook::save(contest, "EA3CAT", {"Jordi"});
    typeText(w->box(0), QStringLiteral("ea3cat"));
    pressKey(w->box(0), Qt::Key_Return);
    messages.answers = {MsgAnswer::Yes};
    clickAt(w->findChild<QPushButton*>("Command1"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.at(0).box.text, "Vols esborrar a EA3CAT?");
    EXPECT_EQ(messages.shown.at(0).box.title, "Esborrar indicatiu");
    EXPECT_TRUE(stored().isEmpty());
    // The captions stay in Spanish.
    EXPECT_EQ(w->windowTitle(), "Archivo indicativos");
    w->close();
}

TEST_F(AddressBookTest, TheAboutBoxShowsTheStoredVersion)
{
    // Leaves a single row, so the version shown can come only from the one inserted next.
    contest.exec(QStringLiteral("DELETE FROM [Versio]"));
    contest.exec(QStringLiteral("INSERT INTO [Versio] ([VERSIO]) VALUES ('2.17')"));
    // Shown on purpose: otherwise the later check that opening the box hides it could pass without
    // anything having happened.
    main.background()->show();
    main.menuItem(QStringLiteral("M_Acerca"))->trigger();
    QWidget* about = main.openWindow(AboutWindow::Name);
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(about->windowTitle(), "Acerca de Kestrelog");
    EXPECT_EQ(about->findChild<QLabel*>("Label1")->text(), "Kestrelog Ver.2.17 de XQ9KZV");
    EXPECT_FALSE(main.background()->isVisible());
    // No picture in the folder: an empty background and no message.
    EXPECT_TRUE(about->findChild<QLabel*>("Image1")->pixmap().isNull());
    clickAt(about->findChild<QPushButton*>("Command5"));
    settle();
    EXPECT_EQ(main.openWindow(AboutWindow::Name), nullptr);
    EXPECT_FALSE(main.background()->isVisible());

    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    // The picture arrives while the program is running, and the box opened next has to show it, so
    // it can't rely on what an earlier opening found.
    ASSERT_TRUE(picture.save(folder.file(QStringLiteral("KXFondo.jpg"))));
    main.menuItem(QStringLiteral("M_Acerca"))->trigger();
    // Looked up again, as the earlier pointer belonged to the window that was closed.
    about = main.openWindow(AboutWindow::Name);
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(about->findChild<QLabel*>("Image1")->pixmap().isNull());
    MainWindow::closeChild(about);
    settle();
}

TEST_F(AddressBookTest, AnInstallationAsShippedShowsItsPictureInTheAboutBox)
{
    ShippedFiles::layOut(ProgramFolder::path());
    main.menuItem(QStringLiteral("M_Acerca"))->trigger();
    QWidget* about = main.openWindow(AboutWindow::Name);
    ASSERT_NE(about, nullptr);
    const auto* image1 = about->findChild<QLabel*>("Image1");
    EXPECT_FALSE(image1->pixmap().isNull());
    EXPECT_EQ(image1->pixmap().size(), QSize(584, 349));
    MainWindow::closeChild(about);
}

// Esc from any control is the tool's "Salir", or its frame's close where it
// has none: the address book leaves the record it was showing unwritten.
TEST_F(AddressBookTest, EscLeavesEachTool)
{
    // The fixture registers only the address book and the about box; this test needs the checker's
    // windows too.
    registerLogCheckerWindows();
    ContestBuilder b;
    b.qso(b.list(), Qso().call(QStringLiteral("EA3AAA")));
    // The contest with its one contact is made current before any checker window opens.
    state().ConcursActual = b.contest();
    const struct {
        const char* how;
        QString name;
        // Runs only when the loop reaches its case, so each tool is opened after the one before it
        // has been closed.
        std::function<QWidget*()> open;  // the control the focus is in when Esc comes
    } cases[] = {
        {"about box", AboutWindow::Name,
         [this] {
             main.menuItem(QStringLiteral("M_Acerca"))->trigger();
             return main.openWindow(AboutWindow::Name)->findChild<QPushButton*>("Command5");
         }},
        {"log checker's contest chooser", CheckerChooserWindow::Name,
         [this] {
             MainWindow::button(main.mainToolBar(), QStringLiteral("CORRECT"))->trigger();
             return main.openWindow(CheckerChooserWindow::Name)->findChild<QListWidget*>("List1");
         }},
        {"log checker", LogCheckerWindow::Name,
         [this] {
             // Opened directly by name, without going through the chooser of the case above.
             main.showWindow(LogCheckerWindow::Name);
             return static_cast<QWidget*>(
                 qobject_cast<LogCheckerWindow*>(main.openWindow(LogCheckerWindow::Name))->qsoGrid());
         }},
        {"address book with a record open", AddressBookWindow::Name,
         [this]() -> QWidget* {
             AddressBookWindow* w = openBook();
             typeText(w->box(0), QStringLiteral("EA3NEW"));
             pressKey(w->box(0), Qt::Key_Return);
             // Typed but not saved, which gives the check for an empty table after the loop
             // something to catch.
             typeText(w->box(2), QStringLiteral("Maria"));
             return w->box(2);
         }},
    };
    for (const auto& c : cases) {
        // Names the case in a failure message, since all cases share the same assertions.
        SCOPED_TRACE(c.how);
        QWidget* focus = c.open();
        ASSERT_NE(focus, nullptr);
        focus->setFocus();
        pressKey(focus, Qt::Key_Escape);
        settle();
        EXPECT_EQ(main.openWindow(c.name), nullptr);
    }
    EXPECT_TRUE(stored().isEmpty());
    // Esc drops the unsaved name without asking: no box was raised by any of the tools.
    EXPECT_TRUE(messages.shown.isEmpty());
}

}  // namespace
