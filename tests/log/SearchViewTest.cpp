/*
 * Opens the log window as a search over stored QSOs and checks that it shows the right rows in the
 * right order, edits nothing and adapts the main window's toolbars and menus. The selection
 * travels through the program state: a test's filter and description are put there, and load()
 * picks them up. A filter is a condition with question marks plus the values bound to them, and an
 * ill-formed one makes load() throw. Closing the window gives the log toolbar back its usual
 * buttons, so tests that open several windows close each one before the next.
 */
#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "log/SearchView.h"

#include "log/CrashMarker.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QApplication>
#include <QKeyEvent>
#include <QToolBar>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::Part;
using kx::test::Qso;

namespace {

TEST(SearchViewRules, OnlyAConditionWithItsOwnBoundValuesIsTaken)
{
    struct Case {
        const char* name;
        QsoFilter filter;
        bool wellFormed;
    };
    // The question marks outside quoted text must equal the values in number: two marks with one
    // value fail, and so does no mark with one value. In the quoted '?' case only the second mark
    // counts, which matches its single value. Semicolons, comments and an unclosed quote are
    // refused even when the numbers agree, while dashes within quotes are ordinary text.
    const std::vector<Case> cases = {
        {"none: every QSO", {}, true},
        {"one list", {QStringLiteral("[qso].[id] > 0 AND [id llista] = ?"), {3}}, true},
        {"two values", {QStringLiteral("[DATA] >= ? AND [DATA] <= ?"), {"2026-07-04", "2026-07-05"}}, true},
        {"a question mark inside a quoted text", {QStringLiteral("[Status] <> '?' AND [ID LLISTA] = ?"), {3}}, true},
        {"a value missing", {QStringLiteral("[DATA] >= ? AND [DATA] <= ?"), {"2026-07-04"}}, false},
        {"a value too many", {QStringLiteral("[ID LLISTA] = 3"), {3}}, false},
        {"a second statement", {QStringLiteral("[ID] > 0; DELETE FROM [QSO]"), {}}, false},
        {"a comment", {QStringLiteral("[ID LLISTA] = ? -- and the rest"), {3}}, false},
        {"a block comment", {QStringLiteral("[ID LLISTA] = ? /* x */"), {3}}, false},
        {"an open quote", {QStringLiteral("[INDICATIU] = 'EA3"), {}}, false},
        {"dashes inside a quoted text", {QStringLiteral("[INDICATIU] = '--'"), {}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(searchview::wellFormed(c.filter), c.wellFormed);
    }
}

// Both builders write to the same database in the fixture's folder, each with its own contest, so
// one search can span the two. The folder is declared first and is therefore destroyed last.
class SearchViewTest : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
    RecordingMessageSink messages;
    MainWindow main;
    ContestBuilder first;
    ContestBuilder second;

    SearchViewTest()
    {
        ProgramState& s = state();
        s.LlistaRecuperada = 0;
        s.UsuariXarxa = QStringLiteral("Local");
        s.Idioma = 0;
        s.ModeVista = QStringLiteral("Consulta");
    }
    ~SearchViewTest() override
    {
        // The program state outlives the fixture: a mode or filter left here would reach the next
        // window opened by another test.
        state().ModeVista.clear();
        state().FiltreQSOs = QsoFilter();
    }

    // Mode, filter and description have to be in the state before load(), which reads them. The
    // caller owns the window.
    std::unique_ptr<LogWindow> search(const QsoFilter& filter, const QString& description)
    {
        state().ModeVista = QStringLiteral("Consulta");
        state().FiltreQSOs = filter;
        state().DescripcioFiltre = description;
        auto w = std::make_unique<LogWindow>();
        w->load();
        w->finishOpening();
        return w;
    }
    // Reads by field name and not by position, so a value that slipped under another column shows
    // up as a wrong text.
    static QStringList column(const LogWindow& w, const char* field)
    {
        QStringList out;
        for (int r = 0; r < w.qsos()->count(); ++r)
            out << w.qsos()->text(r, QString::fromLatin1(field));
        return out;
    }
    // isHidden() tells whether the widget itself was hidden, while isVisible() would also be false
    // whenever the main window is not on screen.
    bool visible(const QWidget* w) const { return !w->isHidden(); }
    // A widget placed in a toolbar is shown or hidden through its action, so the action is looked
    // up and asked. A widget that is not in the toolbar gives false as well.
    bool actionShown(QWidget* w) const
    {
        for (QAction* a : main.logToolBar()->actions())
            if (main.logToolBar()->widgetForAction(a) == w)
                return a->isVisible();
        return false;
    }
};

TEST_F(SearchViewTest, TheSelectionOfSeveralContestsIsShownReadOnlyByDateAndTime)
{
    const int a = first.list();
    const int b = second.list();
    first.qso(a, Qso().call("EA3AAA").at("2026-07-04", "16:00:00"));
    first.qso(a, Qso().call("EA5BBB").at("2026-07-05", "08:00:00"));
    second.qso(b, Qso().call("EA3CCC").at("2026-07-04", "15:30:00"));
    second.qso(b, Qso().call("EA1DDD").at("2026-07-04", "17:00:00"));

    struct Case {
        const char* name;
        QsoFilter filter;
        QStringList calls;
    };
    // The QSOs are stored as AAA, BBB, CCC, DDD, but by date and time they run 15:30, 16:00, 17:00
    // and then 08:00 of the next day, so the first case fails if rows come in stored order. The
    // last value is compared whole with the callsign and matches nothing; pasted into the
    // condition as text it would match every row.
    const std::vector<Case> cases = {
        {"every QSO of both contests", {}, {"EA3CCC", "EA3AAA", "EA1DDD", "EA5BBB"}},
        {"a call area across contests", {QStringLiteral("[INDICATIU NET] LIKE ?"), {"EA3%"}}, {"EA3CCC", "EA3AAA"}},
        {"one day", {QStringLiteral("[DATA] = ?"), {"2026-07-05"}}, {"EA5BBB"}},
        {"a value that only looks like a condition", {QStringLiteral("[INDICATIU] = ?"), {"x' OR '1'='1"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = search(c.filter, QStringLiteral("de prueba"));
        EXPECT_EQ(column(*w, "INDICATIU"), c.calls);
        EXPECT_EQ(w->qsos()->rowCount(), c.calls.size());  // no new-QSO line
        EXPECT_TRUE(w->qsos()->readOnly());
        EXPECT_EQ(w->label(1)->text(), "QSOs de prueba");
        w->close();
    }
    // Two QSOs from each contest: the searches neither added nor removed a row.
    EXPECT_EQ(first.db().scalar(QStringLiteral("SELECT count(*) FROM [QSO]")).toInt(), 4);
}

TEST_F(SearchViewTest, NoCellCanBeEditedOrStored)
{
    const int a = first.list();
    const qint64 id = first.qso(a, Qso().call("EA3AAA"));
    auto w = search({QStringLiteral("[ID LLISTA] = ?"), {a}}, QStringLiteral("x"));
    w->show();
    const QModelIndex cell = w->qsos()->index(0, w->qsos()->columnOf(QStringLiteral("INDICATIU")));
    // The typed keys need a current cell, or their having no effect would prove nothing.
    w->grid()->setCurrentIndex(cell);
    for (const QChar c : QStringLiteral("EA9ZZZ")) {
        QKeyEvent key(QEvent::KeyPress, c.unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(w->grid(), &key);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w->grid(), &enter);
    EXPECT_EQ(w->grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Writes straight to the model, since the view's edit triggers do not stop such a call.
    EXPECT_FALSE(w->qsos()->setData(cell, QStringLiteral("EA9ZZZ")));
    w->close();
    // Read from the database after closing, so a write put off until the window closes would be
    // caught too.
    EXPECT_EQ(first.db().scalar(QStringLiteral("SELECT [INDICATIU] FROM [QSO] WHERE [ID] = ?"), {id}).toString(),
              "EA3AAA");
}

TEST_F(SearchViewTest, TheLogToolbarKeepsOnlyWhatFitsASearch)
{
    const int a = first.list();
    first.qso(a, Qso());
    auto w = search({}, QStringLiteral("x"));
    EXPECT_TRUE(main.mainToolBar()->isHidden());
    EXPECT_TRUE(visible(main.logToolBar()));
    for (const char* key : {"BORRAR", "ANULAR", "GRAFICA", "TACLOG"})
        EXPECT_FALSE(MainWindow::button(main.logToolBar(), key)->isVisible()) << key;
    for (const char* key : {"QSL", "BUSCAR", "INFO", "RUMBO", "IMPRE", "MAPA", "ESTADIS", "SALIR"})
        EXPECT_TRUE(MainWindow::button(main.logToolBar(), key)->isVisible()) << key;
    for (const char* item : {"M_BorrarQSO", "M_AnularQSO", "M_Grafic"})
        EXPECT_FALSE(main.menuItem(item)->isEnabled()) << item;
    EXPECT_FALSE(main.menu("M_Archivo")->menuAction()->isEnabled());
    EXPECT_TRUE(main.menu("M_Log")->menuAction()->isEnabled());
    EXPECT_FALSE(actionShown(main.logChooser()));
    EXPECT_FALSE(actionShown(main.logCaption()));
    EXPECT_TRUE(w->findChild<QGroupBox*>("Frame2")->isHidden());
    EXPECT_TRUE(w->findChild<QCheckBox*>("Check1")->isHidden());

    // The same four buttons must come back once the search closes, or the next ordinary log would
    // lack them.
    w->close();
    for (const char* key : {"BORRAR", "ANULAR", "GRAFICA", "TACLOG"})
        EXPECT_TRUE(MainWindow::button(main.logToolBar(), key)->isVisible()) << key;
    EXPECT_TRUE(actionShown(main.logChooser()));
    EXPECT_TRUE(main.mainToolBar()->isEnabled());
}

TEST_F(SearchViewTest, ASearchWithoutMatchesLeavesNoTrace)
{
    const int a = first.list();
    first.qso(a, Qso());
    auto w = search({QStringLiteral("[INDICATIU NET] = ?"), {"XX9XX"}}, QStringLiteral("x"));
    EXPECT_EQ(w->qsos()->rowCount(), 0);
    // An empty grid has no row to stand on; taking the focus must still leave no crash marker
    // behind.
    w->grid()->setFocus();
    EXPECT_FALSE(CrashMarker::exists());
    w->close();
    // One QSO, as before: a blank row written for the empty result would make it two.
    EXPECT_EQ(first.db().scalar(QStringLiteral("SELECT count(*) FROM [QSO]")).toInt(), 1);
}

// A list with two parts of one number: each of its QSOs is in the search
// once per part, and every row shows its own part's locator, whatever the
// selection took.
TEST_F(SearchViewTest, APartNumberTwiceShowsEachRowItsOwnPartsLocator)
{
    const int a = first.list();  // part 1 at JN11CK
    first.addPart(a, Part(1).locator(QStringLiteral("JN12AA")));
    first.qso(a, Qso().call("EA3AAA").at("2026-07-04", "15:00:00"));
    first.qso(a, Qso().call("EA5BBB").at("2026-07-04", "16:00:00"));
    struct Case {
        const char* name;
        QsoFilter filter;
        QStringList calls;
        QStringList locators;  // MeuQTH of each row
    };
    // With two parts numbered 1, each QSO gives two rows, one per locator. A condition on the
    // locator keeps one row of each QSO, while the condition on EA5BBB keeps both of its rows.
    const std::vector<Case> cases = {
        {"the second part", {QStringLiteral("[MeuQTH] = ?"), {"JN12AA"}}, {"EA3AAA", "EA5BBB"}, {"JN12AA", "JN12AA"}},
        {"the first part", {QStringLiteral("[MeuQTH] = ?"), {"JN11CK"}}, {"EA3AAA", "EA5BBB"}, {"JN11CK", "JN11CK"}},
        {"both parts of one QSO", {QStringLiteral("[INDICATIU] = ?"), {"EA5BBB"}}, {"EA5BBB", "EA5BBB"},
         {"JN11CK", "JN12AA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = search(c.filter, QStringLiteral("x"));
        EXPECT_EQ(column(*w, "INDICATIU"), c.calls);
        QStringList locators = column(*w, "MeuQTH");
        // Rows of one QSO share their date and time, so their order is not part of the check; the
        // expected locators are therefore written in sorted order.
        locators.sort();
        EXPECT_EQ(locators, c.locators);
        w->close();
    }
}

// The upgrade (or another station's) adds a column to the QSOs while this
// program runs: every search opened afterwards shows each value under its
// own column.
TEST_F(SearchViewTest, AColumnAddedByAnotherConnectionShiftsNoValue)
{
    const int a = first.list();
    first.qso(a, Qso().call("EA3AAA"));
    first.qso(a, Qso().call("EA5BBB").annulled());
    const QsoFilter all{QStringLiteral("[ID LLISTA] = ?"), {a}};
    // This search runs before the column exists, so the program's own connection has already
    // worked with the old set of columns when the table changes.
    auto before = search(all, QStringLiteral("x"));
    EXPECT_EQ(column(*before, "Status"), QStringList({"Ok", "Nulo"}));
    before->close();

    sqlite3* other = nullptr;
    // A separate SQLite connection to the same file plays the other station. Outside a transaction
    // the ALTER commits at once, so the program's connection can see it.
    ASSERT_EQ(sqlite3_open(folder.file(QStringLiteral("Contest.mdb")).toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "ALTER TABLE [QSO] ADD COLUMN [NOU] TEXT DEFAULT 'nou'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);

    // Two rounds, since the first search after the change and a later one could differ in what
    // they remember of the table.
    for (int again = 0; again < 2; ++again) {
        SCOPED_TRACE(again);
        auto w = search(all, QStringLiteral("x"));
        EXPECT_EQ(column(*w, "INDICATIU"), QStringList({"EA3AAA", "EA5BBB"}));
        EXPECT_EQ(column(*w, "Status"), QStringList({"Ok", "Nulo"}));
        EXPECT_EQ(column(*w, "MeuQTH"), QStringList({"JN11CK", "JN11CK"}));
        // SQLite gives rows stored before the ALTER the column's default, so both old QSOs read
        // "nou".
        EXPECT_EQ(column(*w, "NOU"), QStringList({"nou", "nou"}));
        w->close();
    }
}

TEST_F(SearchViewTest, AnIllFormedSelectionOpensNothing)
{
    // One question mark and no value: the condition is refused.
    state().FiltreQSOs = {QStringLiteral("[ID LLISTA] = ?"), {}};
    LogWindow w;
    // The window is built here and not through search(), so that the exception is expected from
    // load() alone. It must come before the toolbars are switched, as the next two checks show.
    EXPECT_THROW(w.load(), DbError);
    EXPECT_TRUE(main.logToolBar()->isHidden());
    EXPECT_FALSE(main.mainToolBar()->isHidden());
}

}  // namespace
