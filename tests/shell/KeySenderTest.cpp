/*
 * Checks the notation for keystrokes and their delivery to a real window. The first tests turn
 * texts into KeyStroke lists with parseKeys, or build such texts with literalKeys, and need no
 * window. A recording sink then shows what EnviarTecles was asked to send. The fixture tests send
 * keys to a window with a menu and edit boxes: with a true second argument the keys have been
 * handled on return, otherwise they wait for the event loop, which settle runs.
 */
#include "shell/KeySender.h"
#include "support/Waiting.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kx;

namespace {

using kx::test::settle;
using kx::test::waitFor;

const Qt::KeyboardModifiers kNone;
const Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
const Qt::KeyboardModifiers kAlt = Qt::AltModifier;

KeyStroke down()
{
    return {Qt::Key_Down, kNone, {}};
}

// Return carries a carriage return as its text, and the comparison with parsed keys includes the
// text.
KeyStroke enter()
{
    return {Qt::Key_Return, kNone, "\r"};
}

KeyStroke tab()
{
    return {Qt::Key_Tab, kNone, "\t"};
}

// Makes a failed comparison readable. Key and modifiers are in hexadecimal, so the down arrow
// shows as [1000015 0 ''].
std::string describe(const QList<KeyStroke>& keys)
{
    std::string s;
    for (const KeyStroke& k : keys)
        s += QStringLiteral("[%1 %2 '%3']").arg(k.key, 0, 16).arg(int(k.modifiers), 0, 16).arg(k.text).toStdString();
    return s;
}

TEST(KeySenderTest, ReadsTheKeyNotationOfTheWindows)
{
    struct Case {
        QString keys;
        QList<KeyStroke> expected;
    };
    // The prefixes + ^ % stand for Shift, Ctrl and Alt and apply to the next key or bracketed
    // group: "+(ab)c" shifts a and b but not c. A number inside the braces repeats the key, and 0
    // gives none. Shift changes the text to upper case, while keys with Ctrl or Alt carry no text.
    // Shift with Tab becomes Key_Backtab, and "\r\n" counts as one Enter.
    const QList<Case> cases{
        {"{TAB}", {tab()}},
        {"\t", {tab()}},
        {"+{tab}", {{Qt::Key_Backtab, kShift, {}}}},
        {"{DOWN}", {down()}},
        {"{down 3}", {down(), down(), down()}},
        {"{down 0}", {}},
        {"{f10}", {{Qt::Key_F10, kNone, {}}}},
        {"{F10}", {{Qt::Key_F10, kNone, {}}}},
        {"%L", {{Qt::Key_L, kAlt, {}}}},
        {"%{L}{down 1}", {{Qt::Key_L, kAlt, {}}, down()}},
        {"%{L}{down 8}~", {{Qt::Key_L, kAlt, {}}, down(), down(), down(), down(), down(), down(), down(), down(), enter()}},
        {"/P", {{Qt::Key_Slash, kNone, "/"}, {Qt::Key_P, kShift, "P"}}},
        {"ea3", {{Qt::Key_E, kNone, "e"}, {Qt::Key_A, kNone, "a"}, {Qt::Key_3, kNone, "3"}}},
        {"\r", {enter()}},
        {"\r\n", {enter()}},
        {"\n", {enter()}},
        {"{ENTER}", {enter()}},
        {"~", {enter()}},
        {"^x", {{Qt::Key_X, kCtrl, {}}}},
        {"^X", {{Qt::Key_X, kCtrl, {}}}},
        {"+^{HOME}", {{Qt::Key_Home, kShift | kCtrl, {}}}},
        {"+(ab)c", {{Qt::Key_A, kShift, "A"}, {Qt::Key_B, kShift, "B"}, {Qt::Key_C, kNone, "c"}}},
        {"{BS}{bksp}{BACKSPACE}", {{Qt::Key_Backspace, kNone, "\b"}, {Qt::Key_Backspace, kNone, "\b"}, {Qt::Key_Backspace, kNone, "\b"}}},
        {"{DEL}{esc}{PGDN}{pgup}", {{Qt::Key_Delete, kNone, "\x7f"}, {Qt::Key_Escape, kNone, "\x1b"}, {Qt::Key_PageDown, kNone, {}}, {Qt::Key_PageUp, kNone, {}}}},
        {"{F1}{F16}", {{Qt::Key_F1, kNone, {}}, {Qt::Key_F16, kNone, {}}}},
        {"{ADD}", {{Qt::Key_Plus, Qt::KeypadModifier, "+"}}},
        {"{+}{^}{%}{~}", {{Qt::Key_Plus, kNone, "+"}, {Qt::Key_AsciiCircum, kNone, "^"}, {Qt::Key_Percent, kNone, "%"}, {Qt::Key_AsciiTilde, kNone, "~"}}},
        {"{(}{)}{{}{}}", {{Qt::Key_ParenLeft, kNone, "("}, {Qt::Key_ParenRight, kNone, ")"}, {Qt::Key_BraceLeft, kNone, "{"}, {Qt::Key_BraceRight, kNone, "}"}}},
        {"{a 2}", {{Qt::Key_A, kNone, "a"}, {Qt::Key_A, kNone, "a"}}},
        {"Ñ", {{Qt::Key(0xd1), kShift, "Ñ"}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.toStdString());
        const auto parsed = parseKeys(c.keys);
        // Stops here on a refusal, because the next line dereferences the result.
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, c.expected) << describe(*parsed);
    }
}

TEST(KeySenderTest, RefusesTextsThatBreakTheNotation)
{
    // Covers unknown names, unbalanced braces and brackets, a prefix with no key after it, and
    // counts that are not plain numbers. A refusal covers the whole text: the valid "a" in "a^" is
    // not returned by itself.
    for (const QString keys : {"{NOPE}", "{TAB", "TAB}", "+", "a^", "(ab", "ab)", "+()x)", "{DOWN x}", "{down -1}", "{}"}) {
        SCOPED_TRACE(keys.toStdString());
        EXPECT_FALSE(parseKeys(keys).has_value());
    }
}

TEST(KeySenderTest, LiteralKeysTypeTheTextAsItStands)
{
    for (const QString text : {"EA3/P", "59+", "100%", "a~b^c", "(JN11)", "{x}", "[1]", ""}) {
        SCOPED_TRACE(text.toStdString());
        // A round trip: whatever literalKeys escapes, parseKeys must give back. Left as it stands,
        // "59+" would end in a Shift prefix with no key and be refused.
        const auto parsed = parseKeys(literalKeys(text));
        ASSERT_TRUE(parsed.has_value());
        QString typed;
        for (const KeyStroke& k : *parsed)
            typed += k.text;
        EXPECT_EQ(typed, text);
    }
}

TEST(KeySenderTest, ARecordingSinkKeepsWhatWasSent)
{
    // The sink is not passed to EnviarTecles; creating it is enough to receive the keys, so it
    // must exist before the calls.
    RecordingKeySink sink;
    EnviarTecles("%L", false);
    EnviarTecles("{f10}", true);
    ASSERT_EQ(sink.sent.size(), 2);
    EXPECT_EQ(sink.sent.at(0).keys, "%L");
    EXPECT_FALSE(sink.sent.at(0).wait);
    EXPECT_EQ(sink.sent.at(1).keys, "{f10}");
    EXPECT_TRUE(sink.sent.at(1).wait);
}

// A main window with a Log menu and three boxes in tab order.
class KeyDeliveryTest : public ::testing::Test {
protected:
    // Builds the window and returns once it has the focus, so that a test can send keys at once.
    void SetUp() override
    {
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        for (int i = 0; i < 3; ++i) {
            boxes << new QLineEdit;
            layout->addWidget(boxes.last());
        }
        // The window takes over the central widget and with it the boxes, so the pointers in boxes
        // must not be deleted.
        window.setCentralWidget(central);
        QMenu* log = window.menuBar()->addMenu("&Log");
        for (const char* item : {"&Borrar QSO", "&Anular QSO", "&Info"}) {
            QAction* a = log->addAction(item);
            // Records the text with its ampersand, which is why the expected entries below contain
            // one.
            QObject::connect(a, &QAction::triggered, [this, a] { ran << a->text(); });
        }
        window.show();
        window.activateWindow();
        // The window gets the focus through the event loop, some time after show.
        // QApplication::focusWidget reports a box only once its window is active, so the wait
        // comes before the tests look at it.
        waitFor([&] { return QGuiApplication::focusWindow() == window.windowHandle(); });
        boxes.first()->setFocus();
    }

    void TearDown() override
    {
        // Events still queued are handled while the window and its boxes exist.
        window.close();
        settle();
    }

    QMainWindow window;
    QList<QLineEdit*> boxes;
    QStringList ran;
};

TEST_F(KeyDeliveryTest, TabAndShiftTabMoveTheFocus)
{
    ASSERT_EQ(QApplication::focusWidget(), boxes.at(0));
    EnviarTecles("{TAB}", true);
    EXPECT_EQ(QApplication::focusWidget(), boxes.at(1));
    EnviarTecles("\t", true);
    EXPECT_EQ(QApplication::focusWidget(), boxes.at(2));
    EnviarTecles("+{tab}", true);
    EXPECT_EQ(QApplication::focusWidget(), boxes.at(1));
}

TEST_F(KeyDeliveryTest, KeysSentWithoutWaitingArriveInOrderAfterTheCaller)
{
    EnviarTecles("ea3", false);
    EnviarTecles("{TAB}", false);
    // Goes to the second box, because the Tab queued before it is handled first. Shift applies to
    // the x alone, which gives "X/p".
    EnviarTecles("+x/p", false);
    EXPECT_EQ(boxes.at(0)->text(), "");  // nothing before the event loop runs
    settle();
    EXPECT_EQ(boxes.at(0)->text(), "ea3");
    EXPECT_EQ(boxes.at(1)->text(), "X/p");
    EXPECT_EQ(QApplication::focusWidget(), boxes.at(1));
}

TEST_F(KeyDeliveryTest, MenuKeysRunTheEntryBelowTheMenuTitle)
{
    struct Case {
        QString keys;
        QString item;
    };
    // Alt+L opens the menu with its first entry already selected. Enter alone therefore runs the
    // first entry, and {down 1} moves to the second.
    const QList<Case> cases{
        {"%L~", "&Borrar QSO"},
        {"%{L}{down 1}~", "&Anular QSO"},
        {"%{L}{down 2}{ENTER}", "&Info"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.toStdString());
        ran.clear();
        EnviarTecles(c.keys, false);
        settle();
        EXPECT_EQ(ran, QStringList{c.item});
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

TEST_F(KeyDeliveryTest, KeysAfterOneThatOpensAModalBoxReachTheBox)
{
    // Differs from the dialog's own results and from the initial -1. A result of 42 means that the
    // timer closed the box, and -1 that it never opened.
    const int stuck = 42;
    int result = -1;
    QAction* ask = window.menuBar()->actions().first()->menu()->addAction("&Preguntar");
    QObject::connect(ask, &QAction::triggered, [&] {
        QDialog box(&window);
        QTimer::singleShot(5000, &box, [&] { box.done(stuck); });  // never hang the run
        // Blocks in a nested event loop until the box closes. The Escape that follows Enter must
        // be delivered inside that loop; a sender that waited for Enter to be fully handled would
        // leave the box open until the timer fires.
        result = box.exec();
    });
    // The new entry is the fourth, three steps below the first.
    EnviarTecles("%{L}{down 3}~{ESC}", false);
    settle();
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST_F(KeyDeliveryTest, WaitingHandlesQueuedKeysFirst)
{
    EnviarTecles("ab", false);
    // The two letters queued earlier must go first; sending the c directly would give "cab".
    EnviarTecles("c", true);
    EXPECT_EQ(boxes.at(0)->text(), "abc");
}

}  // namespace
