/*
 * Checks what follows once the contest wizard is told to finish, at three depths: a WizardFinish
 * object alone, finishDefinition with a list widget, and a real WizardWindow driven through its
 * controls. For an edited contest a DefinitionSnapshot is taken first, the stored definition is
 * then altered, and finishing reports the differences between the two. The recount tests go
 * further and compare the resulting log with that of a contest built under the new rules from the
 * start. The tests share the global state(), a temporary program folder and a sink that records
 * message boxes, so each case has to set or reset what it depends on.
 */
#include "contest/WizardFinish.h"

#include "contest/ChangeListWindow.h"
#include "contest/WizardWindow.h"
#include "shell/Translation.h"
#include "schema/ProgramFolder.h"
#include "scoring/FreshEntry.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::Part;
using kx::test::RuleSet;

namespace {

class WizardFinishTest : public ::testing::Test {
protected:
    void SetUp() override { state().Idioma = 0; }
    // state() is global and outlives the fixture, and finishing a wizard leaves ModeConcurs at
    // "FINAL", so both values are put back for the test that runs next.
    void TearDown() override
    {
        state().Idioma = 0;
        state().ModeConcurs.clear();
    }

    // Gives an empty array both for a missing file and for an empty one. A test that needs to know
    // the file is absent therefore has to ask ProgramFolder::exists instead.
    QByteArray defaultFile() const
    {
        QFile f(ProgramFolder::file(QStringLiteral("Default.txt")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Members are built in the order they are declared and destroyed in reverse. The folder has to
    // come first, because the database is opened by its bare file name.
    test::ProgramFolderFixture folder;
    Database db = Database::open(QStringLiteral("Contest.mdb"));
    RecordingMessageSink sink;
};

// The holder's five fields become five lines, each closed with CR LF. A new contest has no earlier
// definition to compare with, so the snapshot passed is a blank one and the list of changes must
// come back empty.
TEST_F(WizardFinishTest, ANewContestLeavesItsHolderInDefaultTxt)
{
    struct Case {
        const char* name;
        QVariantList holder;  // name, address, town, country, e-mail
        QByteArray file;
    };
    // An absent field still takes its line, so a reader can find each value by position. With just
    // name and e-mail filled, "Joan" is followed by three bare line ends before the address line.
    const std::vector<Case> cases = {
        {"all filled",
         {"Joan Prat", "C/ Major 1", "08001 Barcelona", QString::fromUtf8("Espanya"), "ea3x@example.org"},
         "Joan Prat\r\nC/ Major 1\r\n08001 Barcelona\r\nEspanya\r\nea3x@example.org\r\n"},
        {"empty and missing fields give empty lines",
         {"Joan", QVariant(), "", QVariant(), QString::fromUtf8("joan@ex.cat")},
         "Joan\r\n\r\n\r\n\r\njoan@ex.cat\r\n"},
        {"a line break stays in its line", {"Joan\nPrat", "", "", "", ""}, "Joan Prat\r\n\r\n\r\n\r\n\r\n"},
        {"accents as UTF-8", {QString::fromUtf8("Núria"), "", "", "", ""}, "N\xc3\xbaria\r\n\r\n\r\n\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContestBuilder b;
        b.set("NOM", c.holder.at(0)).set("DIRECCIO", c.holder.at(1)).set("POBLACIO", c.holder.at(2));
        b.set("PAIS", c.holder.at(3)).set("E-MAIL", c.holder.at(4));
        EXPECT_TRUE(WizardFinish(db, b.contest(), true, DefinitionSnapshot()).finish(0).isEmpty());
        // The cases share one folder, so an exact match from the second case onwards also shows
        // that the file is replaced and not appended to.
        EXPECT_EQ(defaultFile(), c.file);
    }
}

// An edited contest gets a list of codes and texts in place of a rewritten Default.txt. The
// locator cases show that one changed part is enough for the entry, and that changing both parts
// still gives a single entry.
TEST_F(WizardFinishTest, AnEditedContestListsWhatChangedAndKeepsDefaultTxt)
{
    struct Case {
        const char* name;
        std::function<void(const ContestBuilder&)> edit;
        QList<ChangeItem> expected;
    };
    const auto exec = [this](const char* sql, const QVariantList& params = {}) { db.exec(QString::fromUtf8(sql), params); };
    const std::vector<Case> cases = {
        {"nothing", [](const ContestBuilder&) {}, {}},
        {"the locator of one part, longer",
         [&](const ContestBuilder& b) {
             exec("UPDATE [Periodes] SET [QTH LOCATOR] = 'JN11CK12' WHERE [NUM CONTEST] = ? AND [NUM PERIODE] = 2",
                  {b.contest()});
         },
         {{11, "Cambio de QTH Locator"}}},
        {"the locator of every part, shorter",
         [&](const ContestBuilder& b) { exec("UPDATE [Periodes] SET [QTH LOCATOR] = 'JN11' WHERE [NUM CONTEST] = ?", {b.contest()}); },
         {{11, "Cambio de QTH Locator"}}},
        {"rules and hours, in the order of the list",
         [&](const ContestBuilder& b) {
             // The hours are changed before the rules, yet the expected codes run 10, 19, 17. That
             // is neither the order of the edits nor numeric order, so the test pins the fixed
             // order of the list.
             exec("UPDATE [Periodes] SET [HORA FINAL] = '23:00:00' WHERE [NUM CONTEST] = ?", {b.contest()});
             exec("UPDATE [Dades generals] SET [REPETIR QSOS] = 1, [TIPUS DE CONTROLS] = 3 WHERE [NUM CONTEST] = ?",
                  {b.contest()});
         },
         {{10, "Cambio de tipo de control"}, {19, "Cambio en control de duplicados"},
          {17, "Cambios en horario del concurso"}}},
    };
    // Removed before the loop, so that the file's absence after finishing proves that nothing
    // wrote it.
    QFile::remove(ProgramFolder::file(QStringLiteral("Default.txt")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContestBuilder b;
        // Two parts are needed because the first locator case updates NUM PERIODE 2, which would
        // otherwise match no row and change nothing.
        b.part(Part(1)).part(Part(2).from("2026-07-05", "15:00:00").to("2026-07-05", "20:00:00"));
        b.list();
        // The snapshot has to be taken before the edit runs. Taken afterwards, both sides would be
        // equal and the list empty.
        const DefinitionSnapshot before = DefinitionSnapshot::take(db, b.contest());
        c.edit(b);
        EXPECT_EQ(WizardFinish(db, b.contest(), false, before).finish(0), c.expected);
        EXPECT_FALSE(ProgramFolder::exists(QStringLiteral("Default.txt")));
    }
}

// The wizard's finish hands the changes to the list of changes, which the
// user applies with its button; the contest then scores as if its log had
// been typed under the new rules.
TEST_F(WizardFinishTest, FinishingAnEditedContestAppliesItsChanges)
{
    RuleSet after;
    after.repeatQsos = true;
    after.cwFactor = 4.0;
    test::expectSameAsTypedAfresh(db, RuleSet(), after, [&](int contest, const QList<int>&) {
        // The definition as the wizard found it: the old rules put back for the snapshot.
        test::rewriteRules(db, contest, RuleSet());
        const DefinitionSnapshot before = DefinitionSnapshot::take(db, contest);
        // The contest must hold the new rules when finishDefinition runs. It then differs from the
        // snapshot in two points, repeatQsos and cwFactor, which gives the two entries checked
        // below, codes 19 and 15.
        test::rewriteRules(db, contest, after);

        QWidget wizard;
        QListWidget list1(&wizard);
        bool sawWindow = false;
        // Queued before the call because sawWindow is checked as soon as finishDefinition returns.
        // The timer can thus fire only from an event loop that runs inside the call, while the
        // list of changes is open.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == QLatin1String("QuinsCanvis") && w->isVisible()) {
                    sawWindow = true;
                    w->findChild<QPushButton*>(QStringLiteral("Command3"))->click();
                }
            }
        });
        finishDefinition(&wizard, &list1, db, contest, false, before);
        EXPECT_TRUE(sawWindow);
        // An assertion and not an expectation, since item(0) and item(1) would be null pointers on
        // a shorter list.
        ASSERT_EQ(list1.count(), 2);
        EXPECT_EQ(list1.item(0)->text(), QStringLiteral("Cambio en control de duplicados"));
        EXPECT_EQ(list1.item(0)->data(Qt::UserRole).toInt(), 19);
        EXPECT_EQ(list1.item(1)->data(Qt::UserRole).toInt(), 15);
        ASSERT_FALSE(sink.shown.isEmpty());
        EXPECT_EQ(sink.shown.last().box.text, QStringLiteral("Proceso de recuento finalizado"));
    });
}

// The whole road, for each rule the wizard's tabs edit: the rule changed on
// its tab, "Finalizar", the list of changes applied with its button, and
// the wizard gone; the log then holds what typing it afresh under the new
// rules would have stored.
TEST_F(WizardFinishTest, TheWizardsFinishRecountsAnEditedContest)
{
    // edit works the wizard's controls and after applies the same change to a RuleSet. The two
    // must describe one and the same rule, or the logs compared at the end would differ for the
    // wrong reason.
    struct Case {
        const char* name;
        std::function<void(QWidget*)> edit;
        std::function<void(RuleSet&)> after;
    };
    const auto click = [](QWidget* w, const char* name) { w->findChild<QAbstractButton*>(QLatin1String(name))->click(); };
    const auto type = [](QWidget* w, const QString& name, const QString& text) {
        // Splits a control array name: in "Text2(5)" the bracket is at 5, so the array is "Text2"
        // and the index "5". A single digit is read. A name without a bracket gives -1 and is
        // looked up directly.
        const qsizetype open = name.indexOf('(');
        auto* box = open > 0 ? arrayMember<QLineEdit>(w, name.left(open), name.mid(open + 1, 1).toInt())
                             : w->findChild<QLineEdit*>(name);
        box->setText(text);
    };
    const std::vector<Case> cases = {
        {"scoring method",
         [&](QWidget* w) {
             // The option comes first because choosing it writes its own value into Text5, which
             // would overwrite a 10 typed earlier.
             click(w, "Option2");
             type(w, "Text5", "10");
         },
         [](RuleSet& r) { r.method = 2; }},
        {"points per km", [&](QWidget* w) { type(w, "Text20", "2.5"); }, [](RuleSet& r) { r.perKm = 2.5; }},
        {"multiplier kind", [&](QWidget* w) { click(w, "Option6"); }, [](RuleSet& r) { r.multipliers = 2; }},
        {"multiplier repetition", [&](QWidget* w) { click(w, "Option9"); }, [](RuleSet& r) { r.repeatMultipliers = 1; }},
        {"no multipliers", [&](QWidget* w) { click(w, "Option8"); }, [](RuleSet& r) { r.multipliers = 4; }},
        {"duplicates", [&](QWidget* w) { click(w, "Check3"); }, [](RuleSet& r) { r.repeatQsos = true; }},
        {"own locator", [&](QWidget* w) { type(w, "Text2(5)", "IN80DE"); },
         [](RuleSet& r) { r.locator = QStringLiteral("IN80DE"); }},
        {"exchange kind", [&](QWidget* w) { click(w, "Option17"); }, [](RuleSet& r) { r.exchange = 3; }},
        {"several at once",
         [&](QWidget* w) {
             click(w, "Option6");
             click(w, "Check3");
             click(w, "Option9");
         },
         [](RuleSet& r) {
             r.multipliers = 2;
             r.repeatQsos = true;
             r.repeatMultipliers = 1;
         }},
    };
    // Has to live through the loop: it presses the button of each list of changes as it appears,
    // so that finishing can go on without a user.
    const ChangeListAutoApply pressOk;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContestBuilder changed(db);
        changed.code(999);  // every rule can be edited
        const QList<int> lists = test::buildContest(changed, RuleSet());
        // The window takes no arguments and finds its contest and mode in state(), so both are set
        // before it is created and loaded.
        state().ConcursActual = changed.contest();
        state().ModeConcurs = QStringLiteral("MODIF");
        QPointer<WizardWindow> w = new WizardWindow;
        w->load();
        w->show();
        QApplication::processEvents();
        c.edit(w);
        // The sink keeps the messages of earlier cases. The count taken here lets the later check
        // prove that this case added a message of its own.
        const int shown = sink.shown.size();
        click(w, "Command25");
        // The window goes away through queued events, so the loop runs several times before the
        // QPointer is expected to be null.
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(w.isNull());
        EXPECT_EQ(state().ModeConcurs, QStringLiteral("FINAL"));
        ASSERT_GT(sink.shown.size(), shown);
        EXPECT_EQ(sink.shown.last().box.text, QStringLiteral("Proceso de recuento finalizado"));

        RuleSet after;
        c.after(after);
        // The reference contest is typed under the new rules and never passes through the wizard.
        // Lists are then compared by position, which relies on buildContest returning them in the
        // same order for both contests.
        ContestBuilder fresh(db);
        const QList<int> expected = test::buildContest(fresh, after);
        for (int i = 0; i < lists.size(); ++i) {
            SCOPED_TRACE("list " + std::to_string(i + 1));
            test::expectSameLog(db, lists.at(i), expected.at(i));
        }
    }
}

TEST_F(WizardFinishTest, NoChangeOpensNoListOfChanges)
{
    ContestBuilder b;
    b.list();
    const DefinitionSnapshot before = DefinitionSnapshot::take(db, b.contest());
    QWidget wizard;
    QListWidget list1(&wizard);
    // A leftover entry shows that the list widget is emptied even when there is no change to put
    // in it.
    list1.addItem(QStringLiteral("stale"));
    finishDefinition(&wizard, &list1, db, b.contest(), false, before);
    EXPECT_EQ(list1.count(), 0);
    EXPECT_TRUE(sink.shown.isEmpty());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), QStringLiteral("QuinsCanvis"));
}

}  // namespace
