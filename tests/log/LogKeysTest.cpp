/*
 * Checks the functions that turn a key press into an action for the log: keys for the window, for
 * the grid and for a message box, and the steps that follow Enter in the points and F7. They take
 * what they need as arguments, such as key, modifiers, column or number of lists, and return a
 * value, so no window is opened. Apart from the arrow-key test, each test is a table of cases run
 * in a loop, with SCOPED_TRACE telling which row failed. Many rows pin down neighbouring keys that
 * must do nothing.
 */
#include "log/LogKeys.h"

#include <gtest/gtest.h>

using namespace kx;
using namespace kx::logkeys;
using A = WindowKey::Action;

namespace {

TEST(LogKeysTest, WindowKeysSwitchListsRunTheLogMenuAndCallTheKeyer)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        int lists;
        bool keyer;
        // An empty WindowKey means the window makes nothing of the key, unlike Swallow, which
        // stops it from going further.
        WindowKey expected;
    };
    const Qt::KeyboardModifiers alt = Qt::AltModifier, shift = Qt::ShiftModifier, none = Qt::NoModifier;
    // Alt with a digit picks by position and gives a zero-based index: Alt+3 is index 2 and needs
    // three lists, so Alt+9 works with 12 lists and is swallowed with 2. The row for Alt+A has 30
    // lists, enough for a bare subtraction to go wrong: A lies 16 codes after 1 and would pass as
    // index 16.
    const std::vector<Case> cases = {
        {Qt::Key_1, alt, 3, true, {A::SwitchList, 0, {}}},
        {Qt::Key_3, alt, 3, true, {A::SwitchList, 2, {}}},
        {Qt::Key_4, alt, 3, true, {A::Swallow, -1, {}}},  // no such list: nothing, not the digit
        {Qt::Key_0, alt, 3, true, {A::Swallow, -1, {}}},
        {Qt::Key_9, alt, 2, true, {A::Swallow, -1, {}}},
        // A letter reaches the window only when no mnemonic took it: nothing.
        {Qt::Key_A, alt, 30, true, {A::Swallow, -1, {}}},
        {Qt::Key_S, alt, 3, true, {A::Swallow, -1, {}}},
        {Qt::Key_9, alt, 12, true, {A::SwitchList, 8, {}}},
        {Qt::Key_1, none, 3, true, {}},
        {Qt::Key_1, alt | shift, 3, true, {}},
        {Qt::Key_F1, shift, 3, true, {A::LogMenu, -1, "M_BorrarQSO"}},
        {Qt::Key_F2, shift, 3, true, {A::LogMenu, -1, "M_AnularQSO"}},
        {Qt::Key_F3, shift, 3, true, {A::LogMenu, -1, "M_Info"}},
        {Qt::Key_F9, shift, 3, true, {A::LogMenu, -1, "M_Grafic"}},
        {Qt::Key_F10, shift, 3, true, {}},
        {Qt::Key_F12, shift, 3, true, {A::LeaveLog, -1, "M_Sal_Log"}},
        {Qt::Key_F10, none, 3, true, {A::VoiceKeyer, -1, {}}},
        {Qt::Key_F10, none, 3, false, {}},
        {Qt::Key_F3, none, 3, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << int(c.mods));
        EXPECT_EQ(windowKey(c.key, c.mods, c.lists, c.keyer), c.expected);
    }
}

TEST(LogKeysTest, GridKeysDependOnTheColumnAndTheRow)
{
    struct Case {
        const char* name;
        GridKey actual;
        GridKey expected;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier;
    // gridKeyDown ends with whether the row is the new one; gridKeyPress has that and then whether
    // the search view is shown. In that view a letter in the mode column picks no mode, and Enter,
    // though it arrives as text, is not a mode letter either.
    const std::vector<Case> cases = {
        {"delete on the new row", gridKeyDown(Qt::Key_Delete, none, "INDICATIU", true), GridKey::DeleteAsBackspace},
        {"delete on a QSO", gridKeyDown(Qt::Key_Delete, none, "INDICATIU", false), GridKey::None},
        {"enter in the points", gridKeyDown(Qt::Key_Return, none, "Punts", false), GridKey::NextRowFromPoints},
        {"enter elsewhere", gridKeyDown(Qt::Key_Return, none, "QRB", false), GridKey::None},
        {"ctrl+end", gridKeyDown(Qt::Key_End, ctrl, "QRB", false), GridKey::LastRecord},
        {"ctrl+home", gridKeyDown(Qt::Key_Home, ctrl, "QRB", false), GridKey::FirstRecord},
        {"end", gridKeyDown(Qt::Key_End, none, "QRB", false), GridKey::None},
        {"F8 in the callsign", gridKeyDown(Qt::Key_F8, none, "Indicatiu", false), GridKey::PortableSuffix},
        {"F8 elsewhere", gridKeyDown(Qt::Key_F8, none, "QTH LOCATOR", false), GridKey::None},
        {"backspace on the new row", gridKeyPress("\b", "INDICATIU", true, false), GridKey::Swallow},
        {"backspace on a QSO", gridKeyPress("\b", "INDICATIU", false, false), GridKey::None},
        {"a letter in the mode", gridKeyPress("c", "Mode", false, false), GridKey::ModeLetter},
        {"a letter in the search view", gridKeyPress("c", "MODE", false, true), GridKey::None},
        {"a letter elsewhere", gridKeyPress("c", "INDICATIU", false, false), GridKey::None},
        {"enter in the mode", gridKeyPress("\r", "MODE", false, false), GridKey::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST(LogKeysTest, ArrowsRefreshTheTitleOfContestsWithParts)
{
    // It takes both an up or down arrow and more than one part: Down with 1 part and Left with 2
    // each miss one of the two.
    EXPECT_TRUE(refreshesTitle(Qt::Key_Up, [] { return 2; }));
    EXPECT_TRUE(refreshesTitle(Qt::Key_Down, [] { return 3; }));
    EXPECT_FALSE(refreshesTitle(Qt::Key_Down, [] { return 1; }));
    EXPECT_FALSE(refreshesTitle(Qt::Key_Left, [] { return 2; }));
}

TEST(LogKeysTest, EnterInThePointsLandsWhereTheNextQsoIsTyped)
{
    ColumnCodes designed;
    // Each code from 0 to 34 stands in the column of the same number, so the expected column
    // equals the code looked up: 4 in real time, 2 in history.
    for (int i = 0; i < 35; ++i)
        designed[i] = i;
    ColumnCodes moved = designed;
    // Code 4 now sits in column 6, which tells a lookup through the layout from a fixed column 4:
    // the answer must be 6.
    moved[4] = 6;
    struct Case {
        const char* name;
        ColumnCodes codes;
        bool realTime;
        std::optional<int> expected;
    };
    const std::vector<Case> cases = {
        {"real time", designed, true, 4},
        {"history", designed, false, 2},
        {"callsign moved", moved, true, 6},
        {"no layout", ColumnCodes{}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(columnAfterPoints(c.codes, c.realTime), c.expected);
    }
}

TEST(LogKeysTest, F7StepsThroughTheContestsModes)
{
    // F7 gives the letter of the mode after the current one, not its name, and wraps round: CW
    // gives F, and SSB at the end gives C.
    const QList<ModeRow> modes = {{"CW", "C", 1.0, 0}, {"FM", "F", 1.0, 0}, {"SSB", "S", 1.0, 0}};
    struct Case {
        const char* current;
        std::optional<QString> expected;
    };
    // The current mode is matched without regard to case, so ssb acts as SSB; RTTY is not in the
    // list and has no next mode.
    const std::vector<Case> cases = {{"CW", "F"}, {"FM", "S"}, {"SSB", "C"}, {"ssb", "C"}, {"RTTY", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        EXPECT_EQ(nextModeLetter(modes, c.current), c.expected);
    }
    EXPECT_EQ(nextModeLetter({}, "CW"), std::nullopt);
}

}  // namespace

// Tab, Shift+Tab, Left and Right move between a box's buttons; Up and Down
// move the log between QSOs, never a question's answer.
TEST(LogKeysTest, TabShiftTabLeftAndRightAloneMoveWithinABox)
{
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        bool moves;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier;
    // Qt reports Shift+Tab as Key_Backtab with Shift still set, so that modifier must be let
    // through, as must the keypad flag on an arrow. Ctrl is not: Ctrl+Tab does not move.
    const std::vector<Case> cases = {
        {"tab", Qt::Key_Tab, none, true},
        {"shift+tab", Qt::Key_Backtab, shift, true},
        {"right", Qt::Key_Right, none, true},
        {"left", Qt::Key_Left, none, true},
        {"up", Qt::Key_Up, none, false},
        {"down", Qt::Key_Down, none, false},
        {"keypad right", Qt::Key_Right, Qt::KeypadModifier, true},
        {"ctrl+tab", Qt::Key_Tab, Qt::ControlModifier, false},
        {"alt+down", Qt::Key_Down, Qt::AltModifier, false},
        {"enter", Qt::Key_Return, none, false},
        {"esc", Qt::Key_Escape, none, false},
        {"home", Qt::Key_Home, none, false},
        {"backspace", Qt::Key_Backspace, none, false},
        {"a letter", Qt::Key_S, none, false},
        {"space", Qt::Key_Space, none, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(movesWithinBox(c.key, c.mods), c.moves);
    }
}

TEST(LogKeysTest, OnlyEnterEscAndAltWithALetterAnswerABox)
{
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
        BoxKey expected;
        bool typedThrough = false;  // a box whose keys go on as typed
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, alt = Qt::AltModifier, shift = Qt::ShiftModifier;
    // The text alone does not decide: Alt+2 carries a digit and Ctrl+V a control character, and
    // both are dropped, while Backspace and Down are kept. Alt needs a letter to answer. Typing
    // through turns Tab from dropped to kept, but Enter still answers, and Shift+F1 and Ctrl+Tab
    // are dropped even then.
    const std::vector<Case> cases = {
        {"enter", Qt::Key_Return, none, "\r", BoxKey::Answer},
        {"keypad enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", BoxKey::Answer},
        {"esc", Qt::Key_Escape, none, "\x1b", BoxKey::Answer},
        {"alt+s", Qt::Key_S, alt, "s", BoxKey::Answer},
        {"alt+shift+n", Qt::Key_N, alt | shift, "N", BoxKey::Answer},
        {"a bare letter", Qt::Key_S, none, "s", BoxKey::Keep},
        {"a capital", Qt::Key_S, shift, "S", BoxKey::Keep},
        {"space", Qt::Key_Space, none, " ", BoxKey::Keep},
        {"a digit", Qt::Key_5, none, "5", BoxKey::Keep},
        {"backspace", Qt::Key_Backspace, none, "\b", BoxKey::Keep},
        {"down", Qt::Key_Down, none, "", BoxKey::Keep},
        {"tab", Qt::Key_Tab, none, "\t", BoxKey::Drop},
        {"alt+2", Qt::Key_2, alt, "2", BoxKey::Drop},
        {"shift+F1", Qt::Key_F1, shift, "", BoxKey::Drop},
        {"ctrl+v", Qt::Key_V, Qt::ControlModifier, "\x16", BoxKey::Drop},
        {"shift alone", Qt::Key_Shift, shift, "", BoxKey::Drop},
        {"tab, typed through", Qt::Key_Tab, none, "\t", BoxKey::Keep, true},
        {"shift+tab, typed through", Qt::Key_Backtab, shift, "", BoxKey::Keep, true},
        {"enter, typed through", Qt::Key_Return, none, "\r", BoxKey::Answer, true},
        {"shift+F1, typed through", Qt::Key_F1, shift, "", BoxKey::Drop, true},
        {"ctrl+tab, typed through", Qt::Key_Tab, Qt::ControlModifier, "", BoxKey::Drop, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(boxKey(c.key, c.mods, QString::fromLatin1(c.text), c.typedThrough), c.expected);
    }
}
