/*
 * Tests the bearing between two QTH locators at three levels: the functions that check a locator
 * and format the result, the BearingWindow driven by simulated keys and clicks, and the toolbar
 * button that opens it from the log. The window tests share a fixture that collects refusals in
 * messages.shown; that list grows through a test, so its size after each step tells whether the
 * step was refused. The language and the log's view live in the global state(), so the fixtures
 * set them before a test and reset them afterwards.
 */
#include "tools/Bearing.h"
#include "tools/BearingWindow.h"

#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "shell/Locators.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"
#include "tools/UserInput.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace kx;
using namespace kx::test;
using kx::test::Part;
using kx::test::Qso;

namespace {

// The two refusals in Spanish: kWrong for a locator of the right length with a character out of
// place, kLength for a length other than 4 or 6, an empty box included.
const QString kWrong = QStringLiteral("QTH Locator erróneo");
const QString kLength = QStringLiteral("Entre un QTH de 4 ó 6 dígitos");

TEST(BearingRules, WhatABoxAccepts)
{
    struct Case {
        const char* text;
        const char* refusal;  // nullptr: accepted
    };
    // Each pair has its own range: JN11AY and JN11ZA fail because the last pair stops at X, JN1AAB
    // because a letter stands where a digit belongs, J911AB because a digit stands where a letter
    // belongs.
    const std::vector<Case> cases = {
        {"JN11AB", nullptr},     {"jn11ab", nullptr},    {"JN11", nullptr},         {"jn11", nullptr},
        {"JN11AY", "erróneo"},   {"JN11ZA", "erróneo"},  {"JN1AAB", "erróneo"},     {"J911AB", "erróneo"},
        {"JN11A", "4 ó 6"},      {"", "4 ó 6"},          {"JN11AB1", "4 ó 6"},      {"JN1", "4 ó 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<LocatorRefusal> no = checkBearingLocator(QString::fromUtf8(c.text));
        ASSERT_EQ(no.has_value(), c.refusal != nullptr);
        if (no) {
            EXPECT_TRUE(no->es.contains(QString::fromUtf8(c.refusal)));
            EXPECT_EQ(no->ca, no->es.contains(QStringLiteral("erróneo")) ? QStringLiteral("QTH Locator erroni")
                                                                         : QStringLiteral("Entri un QTH de 4 ó 6 dígits"));
        }
    }
}

TEST(BearingRules, TheBearingShown)
{
    struct Case {
        const char* origin;
        const char* destination;
        std::optional<QString> shown;
    };
    // A four-character locator is completed with LL, near the middle of its square, so JN11 to
    // IN80 must equal JN11LL to IN80LL. The angles of the first two rows come from CalcularRumb
    // itself, so these rows check the completion, the upper-casing and the degree sign rather than
    // the angle.
    const std::vector<Case> cases = {
        {"JN11", "IN80", QString::number(CalcularRumb(QStringLiteral("JN11LL"), QStringLiteral("IN80LL"))) + " º"},
        {"jn11ck", "in80ho", QString::number(CalcularRumb(QStringLiteral("JN11CK"), QStringLiteral("IN80HO"))) + " º"},
        {"JN11CK", "JN11CK", QStringLiteral("0 º")},
        {"JN11CK", "", std::nullopt},
        {"", "JN11CK", std::nullopt},
        {"JN11C", "JN11CK", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin + std::string(" ") + c.destination);
        EXPECT_EQ(bearingText(QString::fromLatin1(c.origin), QString::fromLatin1(c.destination)), c.shown);
    }
    // West of south from Barcelona to Madrid.
    EXPECT_EQ(bearingText(QStringLiteral("JN11CK"), QStringLiteral("IN80DK")),
              QString::number(CalcularRumb(QStringLiteral("JN11CK"), QStringLiteral("IN80DK"))) + " º");
    // This range does not depend on a computed text: with 180 as south and 270 as west, exchanging
    // origin and destination or mirroring east and west would give a value outside 240 to 270.
    const int degrees = CalcularRumb(QStringLiteral("JN11CK"), QStringLiteral("IN80DK"));
    EXPECT_GT(degrees, 240);
    EXPECT_LT(degrees, 270);
}

class BearingWindowTest : public ::testing::Test {
protected:
    ProgramFolderFixture folder;
    RecordingMessageSink messages;

    // 0 is Spanish and 1 Catalan. Setting it on both sides keeps the 1 of CatalanMessages out of
    // later tests, even when a failed ASSERT leaves that test early.
    BearingWindowTest() { state().Idioma = 0; }
    ~BearingWindowTest() override { state().Idioma = 0; }

    // A widget has the focus only in the active window, so showing the window is not enough for
    // the focus tests; it has to be made active before the first key is sent.
    static void showActive(QWidget& w)
    {
        w.show();
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        settle();
    }
};

TEST_F(BearingWindowTest, OpensFilledAndComputesAtOnce)
{
    // Neither shown nor clicked: the result must be there after construction. The boxes keep JN11
    // and IN80 as given, while the calculation takes JN11LL and IN80LL.
    BearingWindow w({QStringLiteral("JN11"), QStringLiteral("IN80")});
    EXPECT_EQ(w.windowTitle(), "Rumbo entre dos QTHs");
    EXPECT_EQ(w.box(0)->text(), "JN11");
    EXPECT_EQ(w.box(1)->text(), "IN80");
    EXPECT_EQ(w.result()->text(), *bearingText(QStringLiteral("JN11LL"), QStringLiteral("IN80LL")));

    BearingWindow newRow({QStringLiteral("JN11CK"), QString()});
    EXPECT_TRUE(newRow.result()->text().isEmpty());
    EXPECT_TRUE(newRow.box(1)->text().isEmpty());
}

TEST_F(BearingWindowTest, TypingChecksEachBoxAsItIsLeft)
{
    BearingWindow w({QStringLiteral("JN11CK"), QString()});
    showActive(w);
    auto* compute = w.findChild<QPushButton*>("Command1");
    w.box(0)->setFocus(Qt::MouseFocusReason);
    settle();

    // An emptied box is refused when the focus moves to the other box.
    w.box(0)->clear();
    pressKey(w.box(0), Qt::Key_Tab);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.at(0).box.text, kLength);
    EXPECT_EQ(messages.shown.at(0).box.title, "Error");
    EXPECT_EQ(messages.shown.at(0).box.icon, MsgIcon::Exclamation);
    EXPECT_TRUE(messages.shown.at(0).beeped);
    EXPECT_TRUE(w.box(0)->hasFocus());

    // A letter where a digit belongs.
    typeText(w.box(0), QStringLiteral("jn1aab"));
    pressKey(w.box(0), Qt::Key_Tab);
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown.at(1).box.text, kWrong);
    EXPECT_TRUE(w.box(0)->hasFocus());

    // Lower case is accepted and shown in upper case once the box is left.
    w.box(0)->selectAll();
    typeText(w.box(0), QStringLiteral("jn11ab"));
    pressKey(w.box(0), Qt::Key_Tab);
    EXPECT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(w.box(0)->text(), "JN11AB");
    EXPECT_TRUE(w.box(1)->hasFocus());

    // The compute button with one box empty refuses that box and changes nothing.
    clickFocusing(compute);
    // Exactly one more message: losing the focus and pressing the button do not each report the
    // empty box.
    ASSERT_EQ(messages.shown.size(), 3);
    EXPECT_EQ(messages.shown.at(2).box.text, kLength);
    EXPECT_TRUE(w.result()->text().isEmpty());
    EXPECT_TRUE(w.box(1)->hasFocus());

    // Enter moves on like Tab; then the button computes.
    typeText(w.box(1), QStringLiteral("jn11ay"));
    pressKey(w.box(1), Qt::Key_Return);
    settle();
    ASSERT_EQ(messages.shown.size(), 4);
    EXPECT_EQ(messages.shown.at(3).box.text, kWrong);
    // The refused jn11ay is still in the box; with it selected, the next keys replace it instead
    // of adding to it.
    w.box(1)->selectAll();
    typeText(w.box(1), QStringLiteral("jn11ab"));
    pressKey(w.box(1), Qt::Key_Return);
    settle();
    EXPECT_EQ(messages.shown.size(), 4);
    EXPECT_TRUE(compute->hasFocus());
    clickFocusing(compute);
    EXPECT_EQ(w.result()->text(), "0 º");
}

// The window comes up under the operator's hands: keys that arrive right
// behind the focus, before the box's text is chosen, are kept, not typed
// over by that choice.
TEST_F(BearingWindowTest, KeysTypedAsABoxTakesTheFocusAreKept)
{
    BearingWindow w({QStringLiteral("JN11CK"), QStringLiteral("IO91WM")});
    showActive(w);
    w.box(1)->setFocus(Qt::OtherFocusReason);
    settle();
    // The window comes up on the own locator; the worked one is typed over
    // it before anything the focus left to do has run.
    w.box(0)->setFocus(Qt::ActiveWindowFocusReason);
    // No settle() before this key: the i replaces JN11CK while the choice of the text is still
    // pending. If that choice then took the i as well, the next keys would overwrite it and leave
    // n80dk instead of in80dk.
    typeText(w.box(0), QStringLiteral("i"));
    settle();
    typeText(w.box(0), QStringLiteral("n80dk"));
    EXPECT_EQ(w.box(0)->text(), "in80dk");

    // A click chooses the text too, once it has placed the cursor.
    w.box(1)->setFocus(Qt::MouseFocusReason);
    settle();
    typeText(w.box(1), QStringLiteral("jn11"));
    EXPECT_EQ(w.box(1)->text(), "jn11");
}

TEST_F(BearingWindowTest, SalirAndEscapeCloseWithoutChecking)
{
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Salir");
        BearingWindow w({QStringLiteral("JN11CK"), QStringLiteral("IN80DK")});
        showActive(w);
        w.box(1)->setFocus(Qt::MouseFocusReason);
        // Three characters would be refused for their length if leaving the box checked it, so an
        // empty message list proves that both ways of closing skip the check.
        w.box(1)->setText(QStringLiteral("IN8"));
        if (escape)
            pressKey(w.box(1), Qt::Key_Escape);
        else
            clickFocusing(w.findChild<QPushButton*>("Command5"));
        settle();
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(messages.shown.isEmpty());
    }
}

// By keyboard alone: Tab goes on from the destination to each button and
// Enter presses the one with the focus.
TEST_F(BearingWindowTest, EnterPressesTheButtonTabLeadsTo)
{
    struct Case {
        int tabs;  // from the destination box
        const char* button;
        QString shown;
        bool open;
    };
    const QString bearing = *bearingText(QStringLiteral("JN11CK"), QStringLiteral("JN11AB"));
    // One Tab reaches the compute button and a second one the closing button. Closing computes
    // nothing, so the result stays empty; w is a local object and can still be read once closed.
    const std::vector<Case> cases = {{1, "Command1", bearing, true}, {2, "Command5", QString(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        BearingWindow w({QStringLiteral("JN11CK"), QString()});
        showActive(w);
        w.box(1)->setFocus(Qt::MouseFocusReason);
        typeText(w.box(1), QStringLiteral("jn11ab"));
        for (int i = 0; i < c.tabs; ++i)
            pressFocused(Qt::Key_Tab);
        settle();
        // Return goes to whatever has the focus, so the test stops if Tab led elsewhere.
        ASSERT_EQ(QApplication::focusWidget(), w.findChild<QPushButton*>(c.button));
        pressFocused(Qt::Key_Return);
        settle();
        EXPECT_EQ(w.result()->text(), c.shown);
        EXPECT_EQ(w.isVisible(), c.open);
        EXPECT_TRUE(messages.shown.isEmpty());
    }
}

TEST_F(BearingWindowTest, CatalanMessages)
{
    state().Idioma = 1;
    BearingWindow w({QStringLiteral("JN11CK"), QString()});
    EXPECT_EQ(w.windowTitle(), "Rumb entre dos QTHs");
    EXPECT_EQ(w.findChild<QLabel*>("Label1")->text(), "QTH origen (4 o 6 dígits)");
    EXPECT_EQ(w.findChild<QPushButton*>("Command1")->toolTip(), "Calcular rumb");
    showActive(w);
    w.box(0)->setFocus(Qt::MouseFocusReason);
    w.box(0)->setText(QStringLiteral("JN11C"));
    pressKey(w.box(0), Qt::Key_Tab);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.at(0).box.text, "Entri un QTH de 4 ó 6 dígits");
}

// The log toolbar's button opens the calculator on the log's current row.
class BearingFromTheLogTest : public BearingWindowTest {
protected:
    MainWindow main;
    ContestBuilder contest;
    int list = 0;

    BearingFromTheLogTest()
    {
        registerBearingWindow();
        // The view mode and the filter are global, and an earlier search would make the log show
        // something other than this contest's list.
        state().ModeVista.clear();
        state().FiltreQSOs = QsoFilter();
        state().LlistaRecuperada = 0;
        state().ModeTACLog = false;
        contest.part(Part(1).locator(QStringLiteral("JN11CK")));
        list = contest.list();
        contest.qso(list, Qso().call("EA4AAA").locator("IN80DK"));
        contest.qso(list, Qso().call("EA5AAA").set("QTH LOCATOR", QVariant()));
    }
    ~BearingFromTheLogTest() override
    {
        state().ModeVista.clear();
        state().FiltreQSOs = QsoFilter();
    }

    std::unique_ptr<LogWindow> open()
    {
        // LogWindow takes no arguments: which contest and list it shows comes from state(), so
        // these are set before it is built.
        state().ConcursActual = contest.contest();
        state().LlistaActual = list;
        auto w = std::make_unique<LogWindow>();
        w->load();
        w->finishOpening();
        return w;
    }

    // Presses RUMBO and reads the calculator, then closes it with Escape.
    QStringList pressRumbo()
    {
        QStringList seen;
        // trigger() does not return until the calculator is closed, so the reading is queued first
        // and runs inside the window's own event loop. seen can be captured by reference because
        // this function is still waiting in trigger() then.
        QTimer::singleShot(0, [&seen] {
            auto* w = qobject_cast<BearingWindow*>(QApplication::activeModalWidget());
            if (!w)
                return;
            seen << w->box(0)->text() << w->box(1)->text() << w->result()->text();
            pressKey(w->box(0), Qt::Key_Escape);
        });
        MainWindow::button(main.logToolBar(), QStringLiteral("RUMBO"))->trigger();
        return seen;
    }
};

TEST_F(BearingFromTheLogTest, TheCurrentPartAndQsoFillTheBoxes)
{
    auto log = open();
    const QString toMadrid = *bearingText(QStringLiteral("JN11CK"), QStringLiteral("IN80DK"));
    struct Case {
        const char* name;
        int row;
        QStringList seen;
    };
    // The list has two QSOs, so row 2 is the blank one after them. The origin comes from the
    // contest's part, whichever row is current.
    const std::vector<Case> cases = {
        {"a QSO with a locator", 0, {"JN11CK", "IN80DK", toMadrid}},
        {"a QSO without one", 1, {"JN11CK", "", ""}},
        {"the new row", 2, {"JN11CK", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log->grid()->setCurrentIndex(log->qsos()->index(c.row, 0));
        EXPECT_EQ(pressRumbo(), c.seen);
    }
    // The Log menu's item presses the same button.
    QStringList seen;
    QTimer::singleShot(0, [&seen] {
        if (auto* w = qobject_cast<BearingWindow*>(QApplication::activeModalWidget())) {
            seen << w->box(0)->text();
            w->reject();
        }
    });
    main.menuItem(QStringLiteral("M_Rumbo"))->trigger();
    EXPECT_EQ(seen, QStringList({"JN11CK"}));
}

TEST_F(BearingFromTheLogTest, ASearchGivesEachQsoItsOwnPartsLocator)
{
    // A second contest whose own locator is IN80DK, while open() still makes the first one, with
    // JN11CK, the current contest. The search finds a QSO of the second, so an origin of JN11CK
    // would mean that the current contest's part was used instead of the QSO's.
    ContestBuilder other;
    other.part(Part(1).locator(QStringLiteral("IN80DK")));
    const int otherList = other.list();
    other.qso(otherList, Qso().call("EA3AAA").locator("JN11CK"));
    state().ModeVista = QStringLiteral("Consulta");
    state().FiltreQSOs = {QStringLiteral("[INDICATIU] = ?"), {QStringLiteral("EA3AAA")}};
    state().DescripcioFiltre = QStringLiteral("EA3AAA");
    auto log = open();
    ASSERT_EQ(log->qsos()->count(), 1);
    log->grid()->setCurrentIndex(log->qsos()->index(0, 0));
    EXPECT_EQ(pressRumbo(), QStringList({"IN80DK", "JN11CK", *bearingText("IN80DK", "JN11CK")}));
}

}  // namespace
