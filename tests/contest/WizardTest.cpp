/*
 * Drives the contest wizard as a user would, through focus changes, typed text, clicks and keys,
 * and checks the controls, the messages shown and the rows stored. A test makes a contest from a
 * template or from the rich fixture, opens the window on it in "ALTA" or "MODIF" mode, and walks
 * its tabs. Many edits reach the database at once, so abandoning has to undo them and finishing
 * has to complete them. Checks often run when a field loses the focus, which is why the helpers
 * move the focus and let events settle before a result is read.
 */
#include "contest/WizardWindow.h"

#include "contest/ChangeListWindow.h"
#include "contest/ContestCreation.h"
#include "contest/WizardFixtures.h"
#include "contest/WizardGrid.h"
#include "results/Driving.h"
#include "shell/KeySender.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"
#include "support/TempFolder.h"
#include "support/Waiting.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QHeaderView>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

using kx::test::settle;

// The window deletes itself when it closes, so w is a QPointer and turning null is how the tests
// see that the wizard has ended. The helpers that look up controls need a window that is still
// alive.
class WizardTest : public ::testing::Test {
protected:
    // The wizard reads its contest, mode and language from global state, so each test starts from
    // the same values. Language 0 gives the Spanish texts that most tests expect.
    void SetUp() override
    {
        ProgramState& s = state();
        s.Idioma = 0;
        s.ConcursActual = 0;
        s.LlistaActual = 0;
        s.ModeConcurs.clear();
    }

    void TearDown() override
    {
        // A test that finished or abandoned the wizard has no window left. For one still open,
        // "FINAL" lets it close without the abandon question, which nobody would be there to
        // answer.
        if (w) {
            state().ModeConcurs = QStringLiteral("FINAL");
            w->close();
        }
        settle();
    }

    // A contest made from a template, as the new-contest selector makes it.
    int newContest(int codi)
    {
        // The date is fixed so that the parts made from the template do not depend on the day the
        // tests run.
        const CreationResult r = ContestCreation(db, Database::open(QStringLiteral("Predefinidos.mdb")))
                                     .create(codi, QDate(2026, 5, 1), std::nullopt);
        EXPECT_TRUE(r.ok());
        return r.contest.numContest;
    }

    // The wizard on its own, or as a child of an MDI area as in the program.
    void open(int contest, const char* mode, QMdiArea* area = nullptr)
    {
        // Set before the window is made, because load() has no arguments and finds the contest and
        // its mode here.
        state().ConcursActual = contest;
        state().ModeConcurs = QString::fromLatin1(mode);
        w = new WizardWindow;
        w->load();
        QWidget* top = w;
        if (area) {
            // Closing the subwindow deletes it together with the wizard it holds, so w turns null
            // just as it does for a wizard standing alone.
            area->addSubWindow(w)->setAttribute(Qt::WA_DeleteOnClose);
            area->show();
            top = area;
        }
        w->show();
        top->activateWindow();
        // Waits for the window to become the active one, for 200 turns of at most 5 ms, about a
        // second. Without that, focusWidget() would not report the wizard's fields and the focus
        // checks would fail.
        for (int i = 0; i < 200 && QGuiApplication::focusWindow() != top->windowHandle(); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        settle();
    }

    template <class T = QWidget>
    T* ctl(const QString& name) const
    {
        // Names with an index belong to a control array. "Command29(1)" has 12 characters and its
        // bracket at 9, so 12 - 9 - 2 = 1 character is read and the index is 1. Longer indexes
        // work too. A plain name goes to findChild, which gives null when nothing matches.
        const qsizetype open = name.indexOf('(');
        if (open > 0)
            return arrayMember<T>(w, name.left(open), name.mid(open + 1, name.size() - open - 2).toInt());
        return w->findChild<T*>(name);
    }
    QLineEdit* box(const QString& name) const { return ctl<QLineEdit>(name); }
    // A mouse click takes the focus to the button before it acts.
    void click(const QString& name) const
    {
        auto* b = ctl<QAbstractButton>(name);
        // click() alone does not move the focus. Without this the field being left would not check
        // or store its text before the button's own work.
        b->setFocus();
        settle();
        b->click();
    }

    // Types into a box and leaves it for another control, as a user does.
    void type(const QString& name, const QString& text, const QString& next)
    {
        QWidget* c = ctl(name);
        c->setFocus();
        // The text goes in whole, with no key events. The leaving of the field below is what makes
        // the wizard check, tidy and store it, so next must be a control that can take the focus.
        if (auto* e = qobject_cast<QLineEdit*>(c))
            e->setText(text);
        else if (auto* combo = qobject_cast<QComboBox*>(c))
            combo->setEditText(text);
        ctl(next)->setFocus();
        settle();
    }

    // Takes the size of sink.shown noted earlier and returns the texts added since, so a test can
    // check a run of messages in order without clearing the sink.
    QStringList shownSince(int from) const
    {
        QStringList texts;
        for (int i = from; i < sink.shown.size(); ++i)
            texts << sink.shown.at(i).box.text;
        return texts;
    }

    QVariant scalar(const char* sql, const QVariantList& params = {}) const
    {
        return db.scalar(QString::fromUtf8(sql), params);
    }

    // The order matters: the database is opened by name after the folder exists, and the message
    // sink is in place before any window can show a box.
    ProgramFolderFixture folder;
    Database db = Database::open(QStringLiteral("Contest.mdb"));
    RecordingMessageSink sink;
    ChangeListAutoApply applyChanges;  // an edited contest's list of changes, applied as it shows
    QPointer<WizardWindow> w;
};

TEST_F(WizardTest, NewContestWalksEveryTabWithItsMessages)
{
    const int c = newContest(13);
    open(c, "ALTA");
    // In a new contest the "Finalizar" buttons of the first five tabs are off, so it can't be
    // finished before its tabs have been walked. Just the last tab's button is on.
    for (const char* name : {"Command5", "Command12", "Command16", "Command20", "Command24"})
        EXPECT_FALSE(ctl(name)->isEnabled()) << name;
    EXPECT_TRUE(ctl("Command25")->isEnabled());
    EXPECT_TRUE(w->windowTitle().startsWith("Datos generales - "));

    // General data: each refusal in turn, then the warning about the holder.
    int seen = sink.shown.size();
    // The checks stop at the first fault, so each click brings one message. An empty name comes
    // first, and once it is filled the next click complains about the missing locator.
    type("Text2(0)", "", "Text2(1)");
    click("Command6");
    type("Text2(0)", "Conmemorativas 2026", "Text2(1)");
    click("Command6");
    // ZZ lies outside the A to X of a locator's last pair, so the box refuses to be left and takes
    // the focus back. A good one is accepted and turned to capitals.
    type("Text2(5)", "jn11zz", "Text2(6)");
    EXPECT_EQ(QApplication::focusWidget(), ctl("Text2(5)"));
    type("Text2(5)", "jn11ck", "Text2(6)");
    EXPECT_EQ(box("Text2(5)")->text(), "JN11CK");
    // Text that is not a number becomes 0 in the altitude box without a message. That 0 is looked
    // for again in the parts once the contest is stored.
    type("Text2(7)", "alt", "Text2(8)");
    EXPECT_EQ(box("Text2(7)")->text(), "0");
    click("Command6");
    ctl<QComboBox>("Combo3")->setEditText("MONOOPERADOR");
    // With the category filled, the message about the holder's missing data is only a warning: it
    // is shown, and the wizard still goes on to tab 1.
    click("Command6");
    EXPECT_EQ(shownSince(seen),
              QStringList({"No ha introducido el nombre del concurso", "No ha introducido su QTH Locator",
                           "QTH locator erróneo", "Introduzca la categoría en la que participa",
                           "No ha introducido estos datos importantes: \r\r- Nombre\r- Dirección\r- CP./Población\r"}));
    EXPECT_EQ(w->pasActual(), 1);
    EXPECT_EQ(ctl<QTabWidget>("SSTab1")->currentIndex(), 1);

    // A click on a tab header does not change tab.
    ctl<QTabWidget>("SSTab1")->setCurrentIndex(3);
    EXPECT_EQ(ctl<QTabWidget>("SSTab1")->currentIndex(), 1);

    // Lists and parts.
    seen = sink.shown.size();
    // Pressed with no list ticked, which gives the first of the three messages compared at the end
    // of this section.
    click("Command11");
    ASSERT_NE(ctl("Check1(2)"), nullptr);
    EXPECT_EQ(ctl<QCheckBox>("Check1(1)")->text(), "144 MHz");
    EXPECT_EQ(ctl<QCheckBox>("Check1(2)")->text(), "432 MHz");
    click("Check1(1)");
    settle();
    EXPECT_TRUE(ctl("Frame3")->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), ctl("Text1(0)"));
    // The callsign is stored in two forms. The hyphen becomes a stroke, giving EA3QQ/P, and the
    // net callsign drops the suffix, giving EA3QQ. The label beside the band follows at once.
    type("Text1(0)", "ea3qq-p", "Text1(1)");
    const QVariant list144 = scalar("SELECT [ID LLISTA] FROM [Llistes] WHERE [NUM CONTEST] = ? AND [BANDA] = 144", {c});
    EXPECT_EQ(scalar("SELECT [INDICATIU] || ' ' || [INDICATIU NET] || ' ' || [ACTIVA] FROM [Llistes] WHERE [ID LLISTA] = ?",
                     {list144}),
              "EA3QQ/P EA3QQ 1");
    EXPECT_EQ(ctl<QLabel>("Label5(1)")->text(), "EA3QQ/P");

    auto* grid = ctl<QTableView>("DBGrid1");
    QAbstractItemModel* parts = grid->model();
    ASSERT_GE(parts->rowCount(), 1);
    // A time is typed as bare digits: 1230 shows as 12:30 and is stored as 12:30:00, without
    // leaving the tab.
    EXPECT_TRUE(parts->setData(parts->index(0, 1), "1230", Qt::EditRole));
    EXPECT_EQ(parts->data(parts->index(0, 1), Qt::DisplayRole), "12:30");
    EXPECT_EQ(scalar("SELECT [HORA INICI] FROM [Periodes] WHERE [NUM LLISTA] = ? AND [NUM PERIODE] = 1", {list144}),
              "12:30:00");
    const int beeps = sink.beeps;
    // Hour 25 and minute 61 do not exist, so the model refuses the value with one beep and no
    // message, and the cell keeps 12:30.
    EXPECT_FALSE(parts->setData(parts->index(0, 1), "2561", Qt::EditRole));
    EXPECT_EQ(sink.beeps, beeps + 1);
    EXPECT_EQ(parts->data(parts->index(0, 1), Qt::DisplayRole), "12:30");
    // Six digits are a date with a two-digit year: 050526 is stored as 2026-05-05.
    EXPECT_TRUE(parts->setData(parts->index(0, 0), "050526", Qt::EditRole));
    EXPECT_EQ(scalar("SELECT [DATA INICI] FROM [Periodes] WHERE [NUM LLISTA] = ? AND [NUM PERIODE] = 1", {list144}),
              "2026-05-05");
    // A wrong locator in the grid does raise a message, unlike a wrong time. It is the second text
    // in the list below.
    EXPECT_FALSE(parts->setData(parts->index(0, 4), "JN11ZZ", Qt::EditRole));

    // The 432 list gets the callsign last written; emptied, the check names it.
    click("Check1(2)");
    settle();
    EXPECT_EQ(box("Text1(0)")->text(), "EA3QQ/P");
    // An empty callsign may be left in the box. It is refused later by Command11, whose message
    // names the band so that the user knows which list to open.
    type("Text1(0)", "", "Text1(1)");
    click("Command11");
    type("Text1(0)", "EA3QQ", "Text1(2)");
    click("Check1(2)");  // no QSOs: nothing is asked
    settle();
    EXPECT_FALSE(ctl("Frame3")->isVisible());
    // Unticking the 432 list hid the panel, so the 144 list is opened again to fill in its antenna
    // before the tab is left.
    click("Command29(1)");
    settle();
    type("Text1(2)", "Yagi", "Text1(0)");
    click("Command11");
    EXPECT_EQ(shownSince(seen), QStringList({"No ha activado ninguna lista", "QTH Locator erróneo",
                                             "No ha introducido el indicativo de 432 MHz"}));
    EXPECT_EQ(w->pasActual(), 2);

    // Scoring and multipliers have no checks.
    click("Command15");
    click("Command19");
    EXPECT_EQ(w->pasActual(), 4);

    // Special stations.
    seen = sink.shown.size();
    // Opens the form for a station. While it is open the buttons that leave the tab are off, so a
    // half-filled station can't be lost by moving on.
    click("Command1");
    EXPECT_FALSE(ctl("Command24")->isEnabled());
    EXPECT_FALSE(ctl("Command22")->isEnabled());
    // The two options exclude each other in the boxes as well. Option14 starts with 0 points and
    // factor 1, while Option13 turns that into 1 point and factor 0.
    EXPECT_TRUE(ctl<QRadioButton>("Option14")->isChecked());
    EXPECT_EQ(box("Text8")->text(), "1");
    EXPECT_EQ(box("Text7")->text(), "0");
    click("Command3");
    type("Text6", "ed3x", "Text7");
    click("Option13");
    EXPECT_EQ(box("Text7")->text(), "1");
    EXPECT_EQ(box("Text8")->text(), "0");
    box("Text7")->setText("5");
    click("Command3");
    EXPECT_TRUE(ctl("Command24")->isEnabled());
    EXPECT_EQ(ctl<QListWidget>("DBList1")->count(), 1);
    // The same callsign a second time, in capitals, is refused because the contest already holds
    // ED3X, which was first typed in lower case.
    click("Command1");
    type("Text6", "ED3X", "Text8");
    click("Command3");
    // Queued before the click, since the question is answered while Command4 is still running. Yes
    // drops the entry being made, and the ED3X stored before it stays, as the next query shows.
    sink.answers = {MsgAnswer::Yes};
    click("Command4");
    EXPECT_EQ(shownSince(seen), QStringList({"No ha introducido el indicativo de la estación especial",
                                             "La estación especial ED3X ya existe en este concurso",
                                             "¿ Desea borrar esta estación especial ?"}));
    EXPECT_EQ(scalar("SELECT [INDICATIU] || ' ' || [PUNTS] || ' ' || [FACTOR MULTIPLICADOR] FROM [Estacions especials] "
                     "WHERE [NUM CONTEST] = ?",
                     {c}),
              "ED3X 5 0.0");

    // Finishing from tab 4 runs the checks of tabs 0 and 1, then stores.
    seen = sink.shown.size();
    click("Command24");
    settle();
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(state().ModeConcurs, "FINAL");
    EXPECT_EQ(scalar("SELECT [DENOMINACIO] || '|' || [CATEGORIA] || '|' || [TIPUS DE CONTROLS] FROM [Dades generals] "
                     "WHERE [NUM CONTEST] = ?",
                     {c}),
              "Conmemorativas 2026|MONOOPERADOR|1");
    // The locator and altitude of the first tab end up in each part of the contest. GRID holds the
    // first four characters, JN11 from JN11CK. Comparing two counts avoids relying on how many
    // parts the template makes.
    EXPECT_EQ(scalar("SELECT count(*) FROM [Periodes] WHERE [NUM CONTEST] = ? AND [QTH LOCATOR] = 'JN11CK' "
                     "AND [GRID] = 'JN11' AND [ALTITUD] = 0",
                     {c}),
              scalar("SELECT count(*) FROM [Periodes] WHERE [NUM CONTEST] = ?", {c}));
}

// By this point the contest has a category, a ticked list and a callsign in the database, so
// leaving no trace means deleting stored rows and not just closing a window.
TEST_F(WizardTest, AbandoningANewContestLeavesNoTrace)
{
    const int c = newContest(13);
    QMdiArea area;
    open(c, "ALTA", &area);
    type("Text2(5)", "JN11CK", "Text2(6)");
    type("Combo3", "MONOOPERADOR", "Text2(6)");
    click("Command6");
    click("Check1(1)");
    settle();
    type("Text1(0)", "EA3QQ", "Text1(1)");

    // The first try to close answers No. The window must survive it, still visible and still on
    // the tab it was on.
    sink.answers = {MsgAnswer::No};
    area.closeAllSubWindows();
    settle();
    // An assertion, because the lines after it use w and would dereference null if the window had
    // gone.
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(sink.shown.last().box.text, "¿ Desea abandonar la configuración de este concurso ?");
    EXPECT_EQ(sink.shown.last().box.defaultButton, MsgAnswer::No);
    EXPECT_EQ(w->pasActual(), 1);

    // Closed with a wrong locator still in its box: the box is not checked any more.
    click("Command10");
    // The box holds a wrong locator and has the focus as the window closes. The last message must
    // still be the abandon question, which shows that no locator error followed it.
    box("Text2(5)")->setFocus();
    box("Text2(5)")->setText("XX");
    settle();
    sink.answers = {MsgAnswer::Yes};
    area.closeAllSubWindows();
    settle();
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(sink.shown.last().box.text, "¿ Desea abandonar la configuración de este concurso ?");
    // Nothing may be left in the definition tables, and no QSO may be left without a list. The
    // SELCONTEST check adds that the contest is not offered for selection either.
    EXPECT_EQ(rowsOfContest(db, c), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM [SELCONTEST]").toInt(), 0);
}

TEST_F(WizardTest, AbandoningAnEditPutsTheDefinitionAndEveryQsoBack)
{
    const RichContest rc = buildRichContest(999);
    // Taken before the wizard opens, so that anything load() itself might write counts as a change
    // to be undone.
    const QStringList before = dumpContest(db, rc.contest);
    QMdiArea area;
    open(rc.contest, "MODIF", &area);
    // An existing contest is already complete, so all six "Finalizar" buttons are on from the
    // start, unlike in a new one.
    for (const char* name : {"Command5", "Command12", "Command16", "Command20", "Command24", "Command25"})
        EXPECT_TRUE(ctl(name)->isEnabled()) << name;

    type("Text2(0)", "Un altre nom", "Text2(1)");
    ctl<QCheckBox>("Check3")->setChecked(true);
    // Every tab writes at once: lists, parts, modes, special stations, operators.
    click("Command6");  // tab 0 passes? the first part has no locator
    type("Text2(5)", "JN01AA", "Text2(6)");
    click("Command6");
    ASSERT_EQ(w->pasActual(), 1);
    click("Command29(1)");
    settle();
    type("Text1(0)", "EA3ZZZ", "Text1(1)");
    // The part count is applied on leaving the box: the list's two parts become four rows at once.
    type("Text30", "4", "Text1(0)");
    EXPECT_EQ(scalar("SELECT count(*) FROM [Periodes] WHERE [NUM LLISTA] = ?", {rc.list144}).toInt(), 4);
    QAbstractItemModel* parts = ctl<QTableView>("DBGrid1")->model();
    EXPECT_TRUE(parts->setData(parts->index(0, 4), "in80aa", Qt::EditRole));
    sink.answers = {MsgAnswer::Yes};
    // Unticking a list that has QSOs asks first and names their number. The removal must be undone
    // too, down to the single QSO of the 432 list.
    click("Check1(2)");  // the 432 list with its QSO
    settle();
    EXPECT_EQ(sink.shown.last().box.text, "Esta lista contiene 1 QSOs. ¿Desea eliminarla?");
    QAbstractItemModel* factors = ctl<QTableView>("DBGrid3")->model();
    // The factor column takes a number and refuses a letter. Either way the grid works on the
    // stored rows directly.
    EXPECT_TRUE(factors->setData(factors->index(0, 2), "1", Qt::EditRole));
    EXPECT_FALSE(factors->setData(factors->index(0, 2), "x", Qt::EditRole));
    // The last row of the grid is the blank one for a new record, so writing a mode there adds FM
    // to the contest.
    EXPECT_TRUE(factors->setData(factors->index(factors->rowCount() - 1, 1), "FM", Qt::EditRole));
    QAbstractItemModel* operators = ctl<QTableView>("DBGrid2")->model();
    EXPECT_TRUE(operators->removeRows(0, 1));
    click("Command1");
    type("Text6", "AM1X", "Text7");
    click("Command3");
    // Makes sure that the edits really reached the database. If they had not, the final comparison
    // would pass without anything having been put back.
    ASSERT_NE(dumpContest(db, rc.contest), before);
    // Closed from its frame while a list's callsign is being typed.
    click("Command29(1)");
    settle();
    // Typed but not left, so the text is still pending when the window closes. It must not be
    // stored after the definition has been restored.
    box("Text1(0)")->setText("EA3ABANDON");

    sink.answers = {MsgAnswer::Yes};
    area.closeAllSubWindows();
    settle();
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(dumpContest(db, rc.contest), before);
}

// "Modificar" opens a list with its callsign ready to be typed over.
TEST_F(WizardTest, AListOpenedByModificarTakesANewCallsignTypedOverItsOwn)
{
    const RichContest rc = buildRichContest(999);
    open(rc.contest, "MODIF");
    type("Text2(5)", "JN01AA", "Text2(6)");
    click("Command6");
    ASSERT_EQ(w->pasActual(), 1);
    // The second pass opens a list while the other one is showing, so the callsign has to be made
    // ready each time and not just on the first opening.
    for (const char* list : {"Command29(1)", "Command29(2)"}) {
        SCOPED_TRACE(list);
        click(list);
        settle();
        QLineEdit* call = box("Text1(0)");
        ASSERT_FALSE(call->text().isEmpty());
        // Real key presses go in at the cursor and replace just what is selected. Getting exactly
        // XQ3ABC therefore proves that the old callsign was selected when the list opened.
        QTest::keyClicks(call, "XQ3ABC");
        EXPECT_EQ(call->text(), "XQ3ABC");
    }
}

TEST_F(WizardTest, QsosOfADeactivatedListGoOnlyWhenTheWizardIsFinished)
{
    const RichContest rc = buildRichContest(999);
    open(rc.contest, "MODIF");
    type("Text2(5)", "JN01AA", "Text2(6)");

    // "No" keeps the list and its QSOs.
    click("Command6");
    // The box unticks itself when clicked, so answering No has to tick it again as well as keep
    // the QSOs.
    sink.answers = {MsgAnswer::No};
    ctl<QCheckBox>("Check1(1)")->click();
    settle();
    EXPECT_TRUE(ctl<QCheckBox>("Check1(1)")->isChecked());
    EXPECT_EQ(sink.shown.last().box.text, "Esta lista contiene 2 QSOs. ¿Desea eliminarla?");

    sink.answers = {MsgAnswer::Yes};
    ctl<QCheckBox>("Check1(1)")->click();
    settle();
    EXPECT_FALSE(ctl<QCheckBox>("Check1(1)")->isChecked());
    EXPECT_EQ(ctl<QLabel>("Label4(1)")->text(), "<Todos>");
    // After Yes the list is off and its labels are cleared, yet both QSOs are still stored.
    // Deleting them waits for the finish, so the wizard can still be abandoned without loss.
    EXPECT_EQ(scalar("SELECT count(*) FROM [QSO] WHERE [ID LLISTA] = ?", {rc.list144}).toInt(), 2);
    // Unticked again, it holds nothing more to lose.
    const int asked = sink.shown.size();
    // Ticks the list again, after which click() unticks it a second time. The number of messages
    // must not grow, since the QSOs were already given up.
    ctl<QCheckBox>("Check1(1)")->click();
    settle();
    click("Check1(1)");
    settle();
    EXPECT_EQ(sink.shown.size(), asked);

    click("Command25");
    settle();
    EXPECT_TRUE(w.isNull());
    // Finishing deletes the two QSOs of the 144 list and leaves the 432 list's one alone. The
    // list's own row stays, marked inactive.
    EXPECT_EQ(scalar("SELECT count(*) FROM [QSO] WHERE [ID LLISTA] = ?", {rc.list144}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM [QSO] WHERE [ID LLISTA] = ?", {rc.list432}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT [ACTIVA] FROM [Llistes] WHERE [ID LLISTA] = ?", {rc.list144}).toInt(), 0);
}

TEST_F(WizardTest, FinishingChainStopsAtACheckAndGoesOnFromSiguiente)
{
    const RichContest rc = buildRichContest(999);
    open(rc.contest, "MODIF");
    const int seen = sink.shown.size();
    // The button is clicked in code, so it works although its tab is hidden. Finishing starts with
    // the checks of tab 0, which fail on the missing locator.
    click("Command16");  // "Finalizar" of tab 2, pressed while tab 0 is shown
    EXPECT_EQ(shownSince(seen), QStringList({"No ha introducido su QTH Locator"}));
    EXPECT_EQ(w->pasActual(), 0);
    // The wish to finish is remembered across the refusal. That is why a later "Siguiente" ends
    // the wizard where it would otherwise just show the next tab.
    EXPECT_TRUE(w->finalitzarDemanat());
    ASSERT_FALSE(w.isNull());

    type("Text2(5)", "jn01aa", "Text2(6)");
    // Set without leaving the box, so the value is not stored by a focus change of its own. The
    // finish has to collect it from the control, turning 1.4 into 1.0.
    box("Text20")->setText("1");
    click("Command6");
    settle();
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(scalar("SELECT [PUNTS/KM] FROM [Dades generals] WHERE [NUM CONTEST] = ?", {rc.contest}).toDouble(), 1.0);
    // The count of different locators is joined to the locator itself, so "1JN01AA" says in one
    // value that the parts agree and what they hold.
    EXPECT_EQ(scalar("SELECT count(DISTINCT [QTH LOCATOR]) || [QTH LOCATOR] FROM [Periodes] WHERE [NUM CONTEST] = ?",
                     {rc.contest}),
              "1JN01AA");
}

TEST_F(WizardTest, TemplateRulesReachTheControls)
{
    // One row per template: controls that its rules must lock, controls that must stay open, and
    // whether the locator belongs to each part. In that last case the grid shows column 4 and the
    // locator box of tab 0 is read-only.
    struct Row {
        int codi;
        QStringList disabled;
        QStringList enabled;
        bool partLocators;
    };
    const QList<Row> rows = {
        {1, {"Text30", "Check3", "Option16", "DBGrid3", "Command1"}, {"Option15", "Option1"}, true},
        {10, {"Option15", "Option2", "Command1"}, {"DBGrid3", "DBGrid4", "Option16", "Text9"}, false},
        {13, {"DBGrid3", "Text30"}, {"Command1"}, false},
        {999, {}, {"Text30", "Check3", "DBGrid3", "DBGrid4", "Command1", "Option16", "Option6"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.codi);
        // Code 999 has no lock to check, so it uses the rich contest. The others are made from
        // their templates, and all are opened as existing contests.
        const int c = row.codi == 999 ? buildRichContest(999).contest : newContest(row.codi);
        open(c, "MODIF");
        for (const QString& name : row.disabled)
            EXPECT_FALSE(ctl(name)->isEnabled()) << name.toStdString();
        for (const QString& name : row.enabled)
            EXPECT_TRUE(ctl(name)->isEnabled()) << name.toStdString();
        EXPECT_EQ(!ctl<QTableView>("DBGrid1")->isColumnHidden(4), row.partLocators);
        EXPECT_EQ(box("Text2(5)")->isReadOnly(), row.partLocators);
        // The template's special stations cannot be deleted or edited from the list either.
        auto* list = ctl<QListWidget>("DBList1");
        if (row.codi == 10 && list->count() > 0) {
            // The list's signals are emitted directly, which stands in for a mouse click and a
            // double click. Even the double click must leave the form locked, showing XQ5BNL but
            // not open to edits.
            emit list->itemClicked(list->item(0));
            emit list->itemDoubleClicked(list->item(0));
            EXPECT_FALSE(ctl("Command2")->isEnabled());
            EXPECT_FALSE(ctl("Text6")->isEnabled());
            EXPECT_EQ(box("Text6")->text(), "XQ5BNL");
        }
        // The window is closed here because open() makes a new one for the next row and w would
        // lose track of this one.
        state().ModeConcurs = QStringLiteral("FINAL");
        w->close();
        settle();
    }
}

TEST_F(WizardTest, EnterMovesToTheNextFieldAndSetsThePartCount)
{
    const RichContest rc = buildRichContest(999);
    open(rc.contest, "MODIF");
    // Collects the keys that the program sends, so the Tab made out of Enter is recorded and the
    // focus does not actually move.
    RecordingKeySink keys;
    const auto enter = [](QWidget* target) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(target, &press);
    };
    box("Text2(1)")->setFocus();
    enter(box("Text2(1)"));
    ASSERT_EQ(keys.sent.size(), 1);
    EXPECT_EQ(keys.sent.first().keys, "{TAB}");
    EXPECT_EQ(box("Text2(1)")->text(), "Joan");

    type("Text2(5)", "JN01AA", "Text2(6)");
    click("Command6");
    click("Command29(2)");
    settle();
    // Enter in the part count box does something else than in a plain field: it applies the number
    // at once and sends no Tab, so the key count is still 1 at the end.
    box("Text30")->setFocus();
    box("Text30")->setText("3");
    enter(box("Text30"));
    EXPECT_EQ(scalar("SELECT count(*) FROM [Periodes] WHERE [NUM LLISTA] = ?", {rc.list432}).toInt(), 3);
    // The part added starts at 08:00:00, as part 2 of the fixture does, and has the locator typed
    // on tab 0.
    EXPECT_EQ(scalar("SELECT [HORA INICI] || [QTH LOCATOR] FROM [Periodes] WHERE [NUM LLISTA] = ? AND [NUM PERIODE] = 3",
                     {rc.list432}),
              "08:00:00JN01AA");
    // Zero parts is refused and the three stay, whereas 1 is accepted and drops the extra rows.
    box("Text30")->setText("0");
    enter(box("Text30"));
    EXPECT_EQ(scalar("SELECT count(*) FROM [Periodes] WHERE [NUM LLISTA] = ?", {rc.list432}).toInt(), 3);
    box("Text30")->setText("1");
    enter(box("Text30"));
    EXPECT_EQ(scalar("SELECT count(*) FROM [Periodes] WHERE [NUM LLISTA] = ?", {rc.list432}).toInt(), 1);
    EXPECT_EQ(keys.sent.size(), 1);
}

TEST_F(WizardTest, MessagesFollowTheLanguage)
{
    // Set before the contest is made and the window opened, so that captions and messages come in
    // Catalan from the start.
    state().Idioma = 1;
    const int c = newContest(13);
    open(c, "ALTA");
    type("Text2(0)", "", "Text2(1)");
    click("Command6");
    EXPECT_EQ(sink.shown.last().box.text, "No ha entrat el nom del concurs");
    // The answer is queued before close(), which asks its question during the call. Yes also
    // deletes the new contest, as it does in Spanish.
    sink.answers = {MsgAnswer::Yes};
    w->close();
    settle();
    EXPECT_EQ(sink.shown.last().box.text, "Vol sortir de la configuració d'aquest concurs ?");
    EXPECT_EQ(sink.shown.last().box.title, "Sortir?");
    EXPECT_EQ(rowsOfContest(db, c), 0);
}

// The factor grid's long heading stands whole on the scoring tab, in Spanish
// and in the longer Catalan, the window at its designed size.
TEST_F(WizardTest, TheFactorHeadingShowsWhole)
{
    // Both languages are tried because the heading's length differs, and a column wide enough for
    // one could cut the other short.
    for (const int idioma : {0, 1}) {
        SCOPED_TRACE(idioma);
        state().Idioma = idioma;
        open(buildRichContest(999).contest, "MODIF");
        click("Command6");
        click("Command11");
        ASSERT_EQ(w->findChild<QTabWidget*>(QStringLiteral("SSTab1"))->currentIndex(), 2);
        // Its designed size, which a wide screen gives it (11805 x 6900 twips).
        w->resize(787, 460);
        // At 15 twips to the pixel, 11805 x 6900 gives the 787 x 460 just set. The layout has to
        // settle before the sections are measured.
        settle();
        auto* grid = ctl<QTableView>("DBGrid3");
        ASSERT_TRUE(grid->isVisible());
        const QHeaderView* h = grid->horizontalHeader();
        EXPECT_TRUE(grid->model()->headerData(2, Qt::Horizontal).toString().contains(
            idioma == 1 ? "multiplicat per..." : "multiplicado por..."));
        // The section is at least as wide as its heading asks for, so the text is not cut, and the
        // next check puts its right edge inside the viewport, so no scrolling is needed to read
        // it.
        EXPECT_GE(h->sectionSize(2), h->sectionSizeHint(2));
        EXPECT_LE(h->sectionViewportPosition(2) + h->sectionSize(2), h->viewport()->width());
        state().ModeConcurs = QStringLiteral("FINAL");
        w->close();
        settle();
    }
}

TEST_F(WizardTest, CategoryFixesTheFinalScoreAndOldMatriculasAreReplaced)
{
    // Template group 1: a multi-portable station scores total points times total multipliers.
    open(newContest(1), "ALTA");
    struct Row {
        QString category;
        QString chosen;
    };
    // The spellings vary on purpose in case and hyphens. The first and last lead to Option18, the
    // middle one to Option4, so the choice has to change back and forth as the category is typed
    // over.
    const QList<Row> rows = {{"multi-portable", "Option18"}, {"MONO-OPERADOR", "Option4"}, {"6Horas", "Option18"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.category.toStdString());
        type("Combo3", row.category, "Text2(0)");
        // The chosen option is checked and is the sole one enabled of the three, so the category
        // decides and the user can't pick another final score.
        for (const char* o : {"Option4", "Option18", "Option19"}) {
            EXPECT_EQ(ctl<QRadioButton>(o)->isChecked(), row.chosen == o) << o;
            EXPECT_EQ(ctl(o)->isEnabled(), row.chosen == o) << o;
        }
    }
    state().ModeConcurs = QStringLiteral("FINAL");
    w->close();
    settle();

    // Template 10 exchanges a regional code: old codes are replaced, unknown ones refused.
    open(newContest(10), "ALTA");
    EXPECT_TRUE(ctl<QRadioButton>("Option16")->isChecked());
    EXPECT_TRUE(ctl("Image1")->isVisible());
    const int seen = sink.shown.size();
    // An old code is changed to its present one on leaving the box, GE to GI, with a message that
    // informs and does not refuse.
    type("Text9", "ge", "Text2(0)");
    EXPECT_EQ(box("Text9")->text(), "GI");
    // This one is merely turned to capitals. The two messages counted below belong to "ge" and
    // "b", so it raised none.
    type("Text9", "zz9", "Text2(0)");
    EXPECT_EQ(box("Text9")->text(), "ZZ9");
    type("Text9", "b", "Text2(0)");
    ASSERT_EQ(shownSince(seen).size(), 2);
    EXPECT_EQ(sink.shown.at(seen).box.text, "'GE' es una matrícula antigua. La matrícula actual es 'GI'");
    EXPECT_EQ(sink.shown.at(seen).box.icon, MsgIcon::Information);
    EXPECT_EQ(sink.shown.at(seen + 1).box.text, "Matrícula incorrecta");
    EXPECT_TRUE(sink.shown.at(seen + 1).beeped);
}

TEST_F(WizardTest, ListModeAndOperatorsAreWrittenAtOnce)
{
    const RichContest rc = buildRichContest(999);
    open(rc.contest, "MODIF");
    type("Text2(5)", "JN01AA", "Text2(6)");
    click("Command6");
    click("Command29(2)");
    settle();
    type("Combo2", "CW", "Text1(1)");
    EXPECT_EQ(scalar("SELECT [MODE] || '|' || [TITOL DE LA LLISTA] FROM [Llistes] WHERE [ID LLISTA] = ?", {rc.list432}),
              "CW|EA3QQ - 432 Mhz.  CW");
    EXPECT_EQ(ctl<QLabel>("Label4(2)")->text(), "CW");
    type("Combo2", "<Todos>", "Text1(1)");
    EXPECT_TRUE(scalar("SELECT [MODE] FROM [Llistes] WHERE [ID LLISTA] = ?", {rc.list432}).isNull());

    type("Text1(1)", "IC-9700", "Text1(0)");
    EXPECT_EQ(scalar("SELECT [TX/RX] || '|' || [TITOL DE LA LLISTA] FROM [Llistes] WHERE [ID LLISTA] = ?", {rc.list432}),
              "IC-9700|EA3QQ - 432 MHz. ");

    // Tab runs call, TX / RX, mode, antenna; a mode that is not in the box is refused.
    struct Case {
        const char* typed;
        const char* stored;  // the list's mode afterwards
        const char* shown;
        int beeps;
    };
    const std::vector<Case> cases = {
        {"IC-9700 100W", "<null>", "<Todos>", 1},
        {"cw", "CW", "CW", 0},
        {"FM/SSB", "CW", "CW", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const int beeps = sink.beeps;
        box("Text1(0)")->setFocus();
        settle();
        for (const char* next : {"Text1(1)", "Combo2"}) {
            test::pressKey(QApplication::focusWidget(), Qt::Key_Tab);
            settle();
            // An editable combo box can give the focus to the line edit inside it, so a child
            // having the focus counts as being there.
            EXPECT_TRUE(ctl(next)->isAncestorOf(QApplication::focusWidget()) || ctl(next) == QApplication::focusWidget());
        }
        auto* edit = ctl<QComboBox>("Combo2")->lineEdit();
        // Selected first so that the typed text replaces the old mode and is not added to it.
        edit->selectAll();
        test::typeText(edit, QString::fromLatin1(c.typed));
        test::pressKey(edit, Qt::Key_Tab);
        settle();
        // The focus reaches the antenna box in each case. A refused mode is put back with a beep
        // but does not hold the user in the box.
        EXPECT_EQ(QApplication::focusWidget(), box("Text1(2)"));
        EXPECT_EQ(scalar("SELECT coalesce([MODE], '<null>') FROM [Llistes] WHERE [ID LLISTA] = ?", {rc.list432})
                      .toString()
                      .toStdString(),
                  c.stored);
        EXPECT_EQ(ctl<QLabel>("Label4(2)")->text().toStdString(), c.shown);
        EXPECT_EQ(ctl<QComboBox>("Combo2")->currentText().toStdString(), c.shown);
        EXPECT_EQ(sink.beeps - beeps, c.beeps);
    }

    QAbstractItemModel* operators = ctl<QTableView>("DBGrid2")->model();
    // The last row is the blank one for a new operator. Writing its callsign stores a record, and
    // the index still points to that record when the name is written.
    const int added = operators->rowCount() - 1;
    EXPECT_TRUE(operators->setData(operators->index(added, 1), "ea3yy", Qt::EditRole));
    EXPECT_TRUE(operators->setData(operators->index(added, 2), "Maria", Qt::EditRole));
    EXPECT_EQ(scalar("SELECT [INDICATIU] || '|' || [NOM] FROM [Altres operadors] WHERE [NUM CONTEST] = ? "
                     "AND [NOM] = 'Maria'",
                     {rc.contest}),
              "EA3YY|Maria");

    // A row chosen on its selector goes with Delete.
    auto* grid = ctl<QTableView>("DBGrid2");
    grid->setFocus();
    // Row 0 is EA3ZZ from the fixture. After Delete just EA3YY remains, which shows that the
    // selected row went and the new one did not.
    grid->selectRow(0);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(grid, &del);
    EXPECT_EQ(scalar("SELECT group_concat([INDICATIU]) FROM [Altres operadors] WHERE [NUM CONTEST] = ?", {rc.contest}),
              "EA3YY");
}

TEST_F(WizardTest, ScoringMultiplierAndSpecialStationControlsKeepConsistent)
{
    const RichContest rc = buildRichContest(999);
    open(rc.contest, "MODIF");
    EXPECT_EQ(box("Text20")->text(), "1.4");
    EXPECT_EQ(box("Text5")->text(), "");

    // Points per km and points per QSO exclude each other: choosing Option2 zeroes the first,
    // which was 1.4, and gives the second a starting value of 1.
    click("Option2");
    EXPECT_EQ(box("Text20")->text(), "0");
    EXPECT_EQ(box("Text5")->text(), "1");
    // Merely entering the km box selects Option1 and zeroes the other value. The 1.4 does not come
    // back, since Option2 had already replaced it with 0.
    box("Text20")->setFocus();
    settle();
    EXPECT_TRUE(ctl<QRadioButton>("Option1")->isChecked());
    EXPECT_EQ(box("Text5")->text(), "0");
    EXPECT_EQ(box("Text20")->text(), "0");
    click("Option3");
    // The two texts are joined so that a single comparison shows both boxes blank, and not holding
    // 0.
    EXPECT_EQ(box("Text20")->text() + box("Text5")->text(), "");

    // Option8 means no multipliers, so everything about repeating them is switched off. Option5
    // brings it back with Option10 chosen, so the group is never enabled without a choice.
    click("Option8");
    for (const char* name : {"Frame14", "Frame15", "Option9", "Option12", "DBGrid4"})
        EXPECT_FALSE(ctl(name)->isEnabled()) << name;
    click("Option5");
    for (const char* name : {"Frame14", "Frame15", "Option10", "DBGrid4"})
        EXPECT_TRUE(ctl(name)->isEnabled()) << name;
    EXPECT_TRUE(ctl<QRadioButton>("Option10")->isChecked());

    // A station chosen in the list can be deleted; a double click edits it.
    auto* list = ctl<QListWidget>("DBList1");
    ASSERT_EQ(list->count(), 1);
    // Delete stays off until a station is picked in the list. The signals emitted below stand in
    // for the mouse.
    EXPECT_FALSE(ctl("Command2")->isEnabled());
    emit list->itemDoubleClicked(list->item(0));
    EXPECT_TRUE(ctl("Text6")->isEnabled());
    EXPECT_EQ(box("Text6")->text(), "AO1A");
    type("Text6", "ao1b", "Text7");
    click("Command3");
    EXPECT_EQ(list->item(0)->text(), "AO1B");
    emit list->itemClicked(list->item(0));
    EXPECT_TRUE(ctl("Command2")->isEnabled());
    sink.answers = {MsgAnswer::Yes};
    click("Command2");
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM [Estacions especials] WHERE [NUM CONTEST] = ?", {rc.contest}).toInt(), 0);
    // With the form closed and no station left, the tab can be finished again.
    EXPECT_TRUE(ctl("Command24")->isEnabled());
}

// The wizard's grids and comment boxes let the focus go, from a cell or from
// a cell being edited: Tab at a grid's last cell (Shift+Tab at its first)
// and Ctrl+Tab from any cell go on to the next control; inside, Tab moves
// from cell to cell. Row or column -1: the last.
TEST_F(WizardTest, TabLeavesEveryGridAndTheCommentBoxes)
{
    const RichContest rc = buildRichContest(999);
    open(rc.contest, "MODIF");
    type("Text2(5)", "JN01AA", "Text2(6)");
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    // tab is the wizard tab that holds the control, editing says whether the cell has its editor
    // open when the key arrives, and toRow and toColumn count only when the target is a grid.
    struct Case {
        int tab;
        const char* from;
        int row, column;
        bool editing;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* to;  // a control, or the grid itself with its cell
        int toRow, toColumn;
    };
    // The cases must stay sorted by tab, because the loop below moves the wizard forward and never
    // back.
    const std::vector<Case> cases = {
        {0, "DBGrid2", 0, 1, false, Qt::Key_Tab, none, "DBGrid2", 0, 2},
        {0, "DBGrid2", 0, 2, false, Qt::Key_Tab, none, "DBGrid2", 1, 1},
        {0, "DBGrid2", 0, 2, true, Qt::Key_Tab, none, "DBGrid2", 1, 1},  // and edits it
        {0, "DBGrid2", 1, 2, false, Qt::Key_Tab, none, "Command8", 0, 0},
        {0, "DBGrid2", 1, 2, true, Qt::Key_Tab, none, "Command8", 0, 0},
        {0, "DBGrid2", 0, 2, false, Qt::Key_Backtab, shift, "DBGrid2", 0, 1},
        {0, "DBGrid2", 0, 1, false, Qt::Key_Backtab, shift, "Option17", 0, 0},
        {0, "DBGrid2", 0, 2, false, Qt::Key_Tab, ctrl, "Command8", 0, 0},
        {0, "DBGrid2", 0, 1, true, Qt::Key_Tab, ctrl, "Command8", 0, 0},
        {0, "DBGrid2", 1, 1, false, Qt::Key_Backtab, ctrl | shift, "Option17", 0, 0},
        {1, "DBGrid1", -1, -1, false, Qt::Key_Tab, none, "Command9", 0, 0},
        {1, "DBGrid1", -1, -1, true, Qt::Key_Tab, none, "Command9", 0, 0},
        {1, "DBGrid1", 0, 0, false, Qt::Key_Tab, ctrl, "Command9", 0, 0},
        {1, "DBGrid1", 0, 0, false, Qt::Key_Tab, none, "DBGrid1", 0, 1},
        {3, "DBGrid3", -1, -1, false, Qt::Key_Tab, none, "Option5", 0, 0},
        {3, "DBGrid3", 0, 1, false, Qt::Key_Tab, ctrl, "Option5", 0, 0},
        {3, "DBGrid4", -1, -1, false, Qt::Key_Tab, none, "Command17", 0, 0},
        {5, "Text10", 0, 0, false, Qt::Key_Tab, none, "Text11", 0, 0},
        {5, "Text11", 0, 0, false, Qt::Key_Backtab, shift, "Text10", 0, 0},
    };
    // The button at index n leads from tab n to the next, so Command6 leaves tab 0.
    static const char* forward[] = {"Command6", "Command11", "Command15", "Command19", "Command23"};
    int tab = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 (%2,%3)%4 key %5 mods %6")
                         .arg(c.from)
                         .arg(c.row)
                         .arg(c.column)
                         .arg(c.editing ? " editing" : "")
                         .arg(c.key, 0, 16)
                         .arg(int(c.mods), 0, 16)
                         .toStdString());
        for (; tab < c.tab; ++tab) {
            click(forward[tab]);
            // The parts grid belongs to a list, so one is opened on arriving at tab 1, before its
            // cases run.
            if (tab == 0)
                click("Command29(1)");
        }
        settle();
        ASSERT_EQ(w->pasActual(), c.tab);
        QWidget* from = ctl(c.from);
        auto* grid = qobject_cast<QTableView*>(from);
        from->setFocus(Qt::TabFocusReason);
        if (grid) {
            const int row = c.row < 0 ? grid->model()->rowCount() - 1 : c.row;
            int column = c.column < 0 ? grid->model()->columnCount() - 1 : c.column;
            // A contest with one locator for all its parts hides column 4. The last cell that a
            // user can reach is then the nearest visible one to its left.
            while (grid->isColumnHidden(column))
                --column;
            grid->setCurrentIndex(grid->model()->index(row, column));
            if (c.editing)
                pressKey(grid, Qt::Key_F2);
        }
        settle();
        if (c.editing) {
            // While a cell is edited the focus is on the editor inside the grid. If F2 had opened
            // none, the case would silently repeat the one without editing.
            ASSERT_NE(QApplication::focusWidget(), grid);
        }
        // A known text in the comment box shows afterwards that Tab left the box and was not typed
        // into it.
        if (auto* text = qobject_cast<QPlainTextEdit*>(from))
            text->setPlainText("Nit de tempesta");
        // Goes to whatever has the focus, the grid or its cell editor, as a real key press would.
        pressFocused(c.key, c.mods);
        settle();
        QWidget* to = ctl(c.to);
        QWidget* at = QApplication::focusWidget();
        // Tab from a cell being edited edits the next one.
        const bool inside = qobject_cast<QTableView*>(to) && to->isAncestorOf(at);
        EXPECT_TRUE(at == to || inside) << "at " << (at ? at->objectName().toStdString() : "-");
        if (auto* into = qobject_cast<QTableView*>(to)) {
            EXPECT_EQ(into->currentIndex(), into->model()->index(c.toRow, c.toColumn));
        }
        if (auto* text = qobject_cast<QPlainTextEdit*>(from)) {
            EXPECT_EQ(text->toPlainText(), "Nit de tempesta");
        }
    }
    // The cases passed through the operators' blank row several times. One operator means that
    // none of those visits stored an empty record.
    EXPECT_EQ(scalar("SELECT count(*) FROM [Altres operadors] WHERE [NUM CONTEST] = ?", {rc.contest}).toInt(), 1);
}

// Tabbing on through the operators' new row stores only what was typed.
TEST_F(WizardTest, TabbingThroughTheOperatorGridStoresNoEmptyOperator)
{
    const RichContest rc = buildRichContest(999);
    open(rc.contest, "MODIF");
    auto* grid = ctl<QTableView>("DBGrid2");
    grid->setFocus(Qt::TabFocusReason);
    // Row 0 is the fixture's operator, so row 1 is the blank one and column 1 its callsign.
    grid->setCurrentIndex(grid->model()->index(1, 1));
    settle();
    typeFocused("ea3yya");
    pressFocused(Qt::Key_Tab);
    typeFocused("Pere");
    // Four more Tabs go on from the name through the new blank row and beyond, which is where an
    // empty operator could be stored by mistake.
    for (int i = 0; i < 4; ++i) {
        pressFocused(Qt::Key_Tab);
        settle();
    }
    QStringList stored;
    for (const QSqlRecord& r : db.select(QStringLiteral("SELECT [INDICATIU], [NOM] FROM [Altres operadors] "
                                                        "WHERE [NUM CONTEST] = ? ORDER BY [INDICATIU]"),
                                         {rc.contest}))
        stored << r.value(0).toString() + '|' + r.value(1).toString();
    EXPECT_EQ(stored, (QStringList{"EA3YYA|Pere", "EA3ZZ|Pere"}));

    // Nothing typed in a new row's cell: no row.
    const std::vector<const char*> typed = {"", " "};
    for (const char* t : typed) {
        SCOPED_TRACE(std::string("'") + t + "'");
        QAbstractItemModel* operators = grid->model();
        // An empty text and a lone space are both refused in the blank row, so no record is made
        // and the count stays at 2.
        EXPECT_FALSE(operators->setData(operators->index(operators->rowCount() - 1, 1), t, Qt::EditRole));
        EXPECT_EQ(scalar("SELECT count(*) FROM [Altres operadors] WHERE [NUM CONTEST] = ?", {rc.contest}).toInt(), 2);
    }
}

// In an existing contest Enter presses the focused button, so repeated Enter
// walks the definition tab by tab and stores it from the last.
TEST_F(WizardTest, EnterOnTheFocusedButtonWalksAnExistingContestToItsEnd)
{
    const RichContest rc = buildRichContest(999);
    open(rc.contest, "MODIF");
    type("Text2(5)", "JN01AA", "Text2(6)");
    // The name is typed with real keys and stored when the focus leaves for Command6. It is read
    // back at the very end to show that the walk kept it.
    box("Text2(1)")->setFocus();
    box("Text2(1)")->selectAll();
    typeFocused("Jordi");
    ctl("Command6")->setFocus(Qt::TabFocusReason);
    settle();
    // Each step gives the button expected to have the focus and the tab shown before Enter is
    // pressed.
    const struct {
        const char* focus;
        int tab;
    } steps[] = {{"Command6", 0}, {"Command11", 1}, {"Command15", 2}, {"Command19", 3}, {"Command23", 4}, {"Command25", 5}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.focus);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->pasActual(), s.tab);
        // The focus is set once, before the loop. From then on the wizard itself has to put it on
        // the next tab's button, or repeated Enter would not get through.
        ASSERT_EQ(QApplication::focusWidget(), ctl(s.focus));
        pressFocused(Qt::Key_Return);
        settle();
    }
    EXPECT_FALSE(w);
    EXPECT_EQ(scalar("SELECT [NOM] FROM [Dades generals] WHERE [NUM CONTEST] = ?", {rc.contest}), "Jordi");
}

// Esc asks the abandon question of "Cancelar", in a real box: No stays, Yes
// leaves with the operator just added undone.
TEST_F(WizardTest, EscAsksWhetherToAbandonAsCancelarDoes)
{
    const RichContest rc = buildRichContest(999);
    open(rc.contest, "MODIF");
    QAbstractItemModel* operators = ctl<QTableView>("DBGrid2")->model();
    // Row 1 is the blank row, so this makes a second operator and gives the abandon something to
    // undo.
    ASSERT_TRUE(operators->setData(operators->index(1, 1), "EA3YYA", Qt::EditRole));
    box("Text2(1)")->setFocus();
    settle();
    // Takes the recording sink away, so that the question opens as a real message box and its own
    // keys are tested.
    setMessageSink(nullptr);
    // Esc at the box counts as No: the wizard stays with both operators. Enter on Yes closes it
    // and just the fixture's operator remains. The staying case must come first, as the other ends
    // the window.
    const struct {
        const char* answer;
        QMessageBox::StandardButton button;  // Enter on it; else Esc at the box
        bool stays;
        int operators;
    } answers[] = {{"Esc: No", QMessageBox::NoButton, true, 2}, {"Enter on Yes", QMessageBox::Yes, false, 1}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.answer);
        QString asked;
        // Arranged before Esc is pressed, because the box runs its own event loop and pressFocused
        // does not return until it has been answered.
        answerNextBox(&asked, Qt::Key_Escape, a.button);
        pressFocused(Qt::Key_Escape);
        settle();
        EXPECT_EQ(asked, "¿ Desea abandonar la configuración de este concurso ?");
        EXPECT_EQ(bool(w), a.stays);
        EXPECT_EQ(scalar("SELECT count(*) FROM [Altres operadors] WHERE [NUM CONTEST] = ?", {rc.contest}).toInt(),
                  a.operators);
    }
    // The fixture's sink goes back in place before TearDown, so that closing a window there can't
    // open a real box.
    setMessageSink(&sink);
}

}  // namespace
