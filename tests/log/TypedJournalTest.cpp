// The journal of lines typed ahead of the log, driven without a window.
#include "log/TypedJournal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>
#include <gtest/gtest.h>

namespace kx {
namespace {

using Serial = TypedJournal::Serial;
using Target = TypedJournal::Target;

// The keys of `typed`, one a character: ↑ ↓ ⇞ Up, Down, Page Up; ⌫
// Backspace; ② ① Alt+2 and Alt+1, switching to lists 8 and 7; ⌦ Shift+F1;
// ⒎ F7.
std::vector<TypedJournal::KeyTyped> keysOf(const QString& typed)
{
    std::vector<TypedJournal::KeyTyped> k;
    for (const QChar c : typed) {
        switch (c.unicode()) {
        case u'\n':
            k.push_back({Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")});
            break;
        case u'↑':
            k.push_back({Qt::Key_Up});
            break;
        case u'↓':
            k.push_back({Qt::Key_Down});
            break;
        case u'⇞':
            k.push_back({Qt::Key_PageUp});
            break;
        case u'⌫':
            k.push_back({Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b")});
            break;
        case u'②':
            k.push_back({Qt::Key_2, Qt::AltModifier, QStringLiteral("2"), 8});
            break;
        case u'①':
            k.push_back({Qt::Key_1, Qt::AltModifier, QStringLiteral("1"), 7});
            break;
        case u'⌦':  // Shift+F1: a command of the log menu
            k.push_back({Qt::Key_F1, Qt::ShiftModifier});
            break;
        case u'⊘':  // Shift+F2: the next one
            k.push_back({Qt::Key_F2, Qt::ShiftModifier});
            break;
        case u'⒎':
            k.push_back({Qt::Key_F7});
            break;
        case u'ⓢ':  // Alt+S: Sí at a question
            k.push_back({Qt::Key_S, Qt::AltModifier, QStringLiteral("s")});
            break;
        default:
            k.push_back({c.toUpper().unicode(), Qt::NoModifier, QString(c)});
        }
    }
    return k;
}

// Lines typed at boxes are numbered in the order typed, whatever order their
// numbers were asked for in; one whose number could not be kept (a full
// disk) asks again, still in its place.
TEST(TypedJournalTest, LinesAreNumberedInTheOrderTyped)
{
    TypedJournal j;
    j.needsNumber(3);
    j.needsNumber(1);
    j.needsNumber(2);
    EXPECT_EQ(j.takeUnnumbered(), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(j.anyUnnumbered());
    j.numbered(1, {7, 17});
    j.needsNumber(3);
    j.needsNumber(2);
    EXPECT_EQ(j.takeUnnumbered(), (std::vector<int>{2, 3}));
    EXPECT_EQ(j.numberOf(1), (Serial{7, 17}));
    EXPECT_EQ(j.numberOf(2), std::nullopt);
}

// A line stored as a new QSO takes its number; one dropped gives it back,
// once; one never numbered gives nothing back and stops asking.
TEST(TypedJournalTest, ANumberGoesWithItsLineOnceStoredOrBackOnceDropped)
{
    TypedJournal j;
    j.numbered(1, {7, 17});
    j.numbered(2, {7, 18});
    j.needsNumber(3);
    EXPECT_TRUE(j.storedAsNew(1));
    EXPECT_FALSE(j.storedAsNew(1));
    EXPECT_EQ(j.forget(2), (Serial{7, 18}));
    EXPECT_EQ(j.forget(2), std::nullopt);
    EXPECT_EQ(j.forget(3), std::nullopt);
    EXPECT_FALSE(j.anyUnnumbered());
}

// The numbers shown for the lines typed behind a held file, in the order
// typed: each line sent unnamed takes the first still free; a number the log
// kept meanwhile for a line that came back from a box is that line's, and the
// lines behind it still take the ones they were shown.
TEST(TypedJournalTest, ANumberShownBehindAHeldFileGoesToTheLineItWasShownFor)
{
    struct Case {
        const char* what;
        std::vector<qint64> shown;  // given ahead, in the order typed
        // What happens, in order: a number kept for a line that came back
        // (positive), or a line sent unnamed (0), which takes one.
        std::vector<qint64> then;
        std::vector<qint64> taken;
    };
    const std::vector<Case> cases = {
        {"lines sent in the order typed", {6, 7, 8}, {0, 0, 0}, {6, 7, 8}},
        {"the first line came back from its box and was kept 6", {6, 7}, {6, 0}, {7}},
        {"a line in the middle kept its own", {6, 7, 8}, {0, 7, 0}, {6, 8}},
        {"a number kept that none was shown", {6, 7}, {9, 0, 0}, {6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TypedJournal::AheadNumbers ahead;
        for (const qint64 n : c.shown)
            ahead.push_back(n);
        std::vector<qint64> taken;
        for (const qint64 e : c.then) {
            if (e > 0)
                ahead.keptForLine(e);
            else
                taken.push_back(ahead.take());
        }
        EXPECT_EQ(taken, c.taken);
        EXPECT_TRUE(ahead.empty());
    }
}

// "Siguiente nº" beside a line that came back: the line's own number on
// the new QSO's line of its list, the station's held one while its own is
// not yet kept and it is the first line to get one, blank while another
// line waits for its number, and otherwise the log's.
TEST(TypedJournalTest, TheNumberShownBesideALineThatCameBackIsItsOwn)
{
    struct Case {
        const char* what;
        std::vector<int> unnumbered;
        int standing;
        int list;
        bool onNewQso;
        std::optional<qint64> held;
        std::optional<TypedJournal::Shown> shown;
    };
    const std::vector<Case> cases = {
        {"standing on the new QSO", {}, 1, 7, true, 30, TypedJournal::Shown{false, 17}},
        {"on another list", {}, 1, 8, true, 30, std::nullopt},
        {"on a blank row", {}, 1, 7, false, 30, std::nullopt},
        {"none standing", {}, 0, 7, true, 30, std::nullopt},
        {"a line without its number", {2}, 1, 7, true, 30, TypedJournal::Shown{true, 0}},
        {"standing without its number, the first to get one", {3}, 3, 7, true, 30, TypedJournal::Shown{false, 30}},
        {"standing without its number, behind another", {2, 3}, 3, 7, true, 30, TypedJournal::Shown{true, 0}},
        {"standing without its number, none held", {3}, 3, 7, true, std::nullopt, TypedJournal::Shown{true, 0}},
        {"without its number, on a blank row", {3}, 3, 7, false, 30, TypedJournal::Shown{true, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TypedJournal j;
        j.numbered(1, {7, 17});
        for (const int line : c.unnumbered)
            j.needsNumber(line);
        if (c.standing)
            j.standing(c.standing);
        const std::optional<TypedJournal::Shown> shown = j.nextShown(c.list, c.onNewQso, c.held);
        ASSERT_EQ(shown.has_value(), c.shown.has_value());
        if (shown) {
            EXPECT_EQ(shown->blank, c.shown->blank);
            EXPECT_EQ(shown->number, c.shown->number);
        }
    }
}

// The line being stored is stored with its own number, in its list only,
// and keeps the moment it was typed until its run is over.
TEST(TypedJournalTest, TheLineRunningIsStoredWithItsOwnNumberAndTime)
{
    TypedJournal j;
    j.numbered(4, {7, 21});
    j.running(4, 1000);
    EXPECT_EQ(j.runningNumber(7), 21);
    EXPECT_EQ(j.runningNumber(8), std::nullopt);
    EXPECT_EQ(j.runningTypedAt(), 1000);
    j.runOver();
    EXPECT_EQ(j.runningTypedAt(), 0);
    EXPECT_EQ(j.takeRunning(), 4);
    EXPECT_EQ(j.runningNumber(7), std::nullopt);
    j.running(0, 0);
    EXPECT_EQ(j.runningNumber(7), std::nullopt);
}

// Keys waiting for lines still to come back go on where they were typed:
// the new QSO's line, the QSO they were typed on, or, typed on the QSO
// logged last, the QSO of the line kept last before them once it is stored,
// or, typed right behind a line standing unsent on the new QSO's line, the
// one logged last once the lines are stored.
TEST(TypedJournalTest, KeysWaitingForLinesGoOnWhereTheyWereTyped)
{
    TypedJournal j;
    j.logged(40);
    EXPECT_EQ(j.qsoAimed(j.aim(true, 0)), std::nullopt);
    EXPECT_EQ(j.qsoAimed(j.aim(false, 12)), 12);
    j.typedLine(3);
    const Target onLast = j.aim(false, 40);
    j.logged(41, 3);
    EXPECT_EQ(j.qsoAimed(onLast), 41);
    const Target behind = TypedJournal::aimBehind(0);
    j.logged(42);
    EXPECT_EQ(j.qsoAimed(behind), 42);
}

// Keys waiting for lines, typed on the QSO logged last, go on from the QSO
// of the line typed last before them, named as they were typed: a line kept
// at a box and stored only later, before or after them, moves nothing; a
// line that came back and was sent is typed then; one typed last and
// dropped leaves them on the QSO logged last.
TEST(TypedJournalTest, KeysTypedOnTheQsoLoggedLastGoOnFromTheLineTypedLastBeforeThem)
{
    struct Case {
        const char* what;
        std::vector<std::pair<qint64, int>> before;  // logged (QSO, line), or typed (0, line), in order
        qint64 on;                                   // the QSO the keys were typed on
        std::vector<std::pair<qint64, int>> after;   // logged while they wait
        std::optional<qint64> resume;
    };
    const std::vector<Case> cases = {
        {"a line kept before the QSO stored last, stored after", {{6, 0}, {0, 1}, {7, 0}}, 7, {{8, 1}}, 7},
        {"the line kept last, stored after", {{6, 0}, {0, 1}}, 6, {{8, 1}}, 8},
        {"the line kept last, dropped", {{6, 0}, {0, 1}}, 6, {}, 6},
        {"a line that came back, sent", {{0, 1}, {0, 2}, {7, 1}}, 7, {{8, 2}}, 7},
        {"an older QSO", {{6, 0}, {0, 1}, {7, 0}}, 6, {{8, 1}}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TypedJournal j;
        const auto log = [&j](const std::vector<std::pair<qint64, int>>& steps) {
            for (const auto& [qso, line] : steps) {
                if (qso == 0)
                    j.typedLine(line);
                else
                    j.logged(qso, line);
            }
        };
        log(c.before);
        const Target target = j.aim(false, c.on);
        log(c.after);
        EXPECT_EQ(j.qsoAimed(target), c.resume);
    }
}

// A move up typed on the new QSO's line behind lines still to come back
// goes on from right below the QSO of the line typed last before it, named
// as it was typed: a QSO stored, or a line still to come back once it is
// stored; lines typed after it and stored meanwhile change nothing.
TEST(TypedJournalTest, AMoveUpWaitingForLinesGoesOnFromTheLineTypedLastBeforeIt)
{
    struct Case {
        const char* what;
        bool lineLast;  // the line typed last before the move came back, rather than being stored at once
        bool up;
        bool newQso;
        bool cameBack;  // that line came back and was stored meanwhile
        std::optional<qint64> below;
    };
    const std::vector<Case> cases = {
        {"a QSO stored last", false, true, true, false, 40},
        {"a line still to come back, now stored", true, true, true, true, 43},
        {"a line still to come back, not yet stored", true, true, true, false, std::nullopt},
        {"not a move up", false, false, true, false, std::nullopt},
        {"typed on a QSO", false, true, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TypedJournal j;
        j.logged(40);
        if (c.lineLast)
            j.typedLine(5);
        const Target target = j.aim(c.newQso, c.newQso ? 0 : 12, c.up);
        j.logged(41);  // a line typed after the move, stored meanwhile
        if (c.cameBack)
            j.logged(43, 5);
        EXPECT_EQ(j.aboveAimed(target), c.below);
    }
}

// A delete, an annul, F7 or a move typed behind lines still to come back
// acts on the QSO it was typed for, named against the lines typed before
// it: each key its own, however many wait and in whatever order the lines
// are then stored.
TEST(TypedJournalTest, CommandsTypedBehindLinesActWhereTheyWereTyped)
{
    struct Step {
        enum Kind { Logged, SentBlind, Typed, Aim, Behind } kind;
        qint64 qso = 0;  // Logged: the QSO stored; Aim: the QSO the key was typed on (0: the new QSO's line)
        int line = 0;    // Logged, Typed, Behind: the line
        bool up = false;
    };
    struct Aimed {
        std::optional<qint64> on;
        std::optional<qint64> above = std::nullopt;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<Aimed> aimed;  // each key aimed, in turn, once every step is over
    };
    using S = Step;
    const std::vector<Case> cases = {
        {"a delete behind a line not yet stored, on the QSO logged last",
         {{S::Logged, 40}, {S::Typed, 0, 3}, {S::Aim, 40}, {S::Logged, 41, 3}, {S::Logged, 42}},
         {{41}}},
        {"a delete behind a line stored after a line typed later",
         {{S::Logged, 40}, {S::Typed, 0, 3}, {S::Typed, 0, 4}, {S::Aim, 40}, {S::Logged, 41, 4}, {S::Logged, 42, 3}},
         {{41}}},
        {"an annul behind a line that came back, stored before others",
         {{S::Logged, 40}, {S::Behind, 0, 5}, {S::Logged, 43, 5}, {S::Logged, 44, 6}},
         {{43}}},
        {"an annul behind a line that came back and was dropped",
         {{S::Logged, 40}, {S::Behind, 0, 5}, {S::Logged, 44}},
         {{44}}},
        {"a move up behind two waiting lines",
         {{S::Logged, 40}, {S::Typed, 0, 3}, {S::Typed, 0, 4}, {S::Aim, 0, 0, true}, {S::Logged, 41, 3},
          {S::Logged, 42, 4}, {S::Logged, 43}},
         {{std::nullopt, 42}}},
        {"a move up behind two waiting lines stored in the other order",
         {{S::Logged, 40}, {S::Typed, 0, 3}, {S::Typed, 0, 4}, {S::Aim, 0, 0, true}, {S::Logged, 41, 4},
          {S::Logged, 42, 3}},
         {{std::nullopt, 41}}},
        {"F7 behind two waiting lines, on the QSO logged last",
         {{S::Logged, 40}, {S::Typed, 0, 3}, {S::Typed, 0, 4}, {S::Aim, 40}, {S::Logged, 41, 3}, {S::Logged, 42, 4}},
         {{42}}},
        {"F7 behind a waiting line, on an older QSO",
         {{S::Logged, 40}, {S::Typed, 0, 3}, {S::Aim, 12}, {S::Logged, 41, 3}},
         {{12}}},
        // His answer to a box, typed before the line came back, sent it:
        // the line typed after it is still the one typed last.
        {"a move up behind a line sent blind as it came back, the line typed after it still to come back",
         {{S::Logged, 40}, {S::Typed, 0, 3}, {S::Typed, 0, 4}, {S::SentBlind, 41, 3}, {S::Aim, 0, 0, true},
          {S::Logged, 42, 4}},
         {{std::nullopt, 42}}},
        {"a delete on the QSO of a line sent blind as it came back, the line typed after it still to come back",
         {{S::Logged, 40}, {S::Typed, 0, 3}, {S::Typed, 0, 4}, {S::SentBlind, 41, 3}, {S::Aim, 41}, {S::Logged, 42, 4}},
         {{42}}},
        {"a move up behind the line typed last, sent blind as it came back",
         {{S::Logged, 40}, {S::Typed, 0, 3}, {S::SentBlind, 41, 3}, {S::Aim, 0, 0, true}, {S::Logged, 42}},
         {{std::nullopt, 41}}},
        {"a delete, then an annul behind the next line: each its own",
         {{S::Logged, 40}, {S::Typed, 0, 3}, {S::Aim, 40}, {S::Logged, 41, 3}, {S::Typed, 0, 4}, {S::Aim, 41},
          {S::Logged, 42, 4}},
         {{41}, {42}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TypedJournal j;
        std::vector<Target> targets;
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case S::Logged:
            case S::SentBlind:
                j.logged(step.qso, step.line, step.kind == S::Logged);
                break;
            case S::Typed:
                j.typedLine(step.line);
                break;
            case S::Aim:
                targets.push_back(j.aim(step.qso == 0, step.qso, step.up));
                break;
            case S::Behind:
                targets.push_back(TypedJournal::aimBehind(step.line));
                break;
            }
        }
        ASSERT_EQ(targets.size(), c.aimed.size());
        for (std::size_t i = 0; i < targets.size(); ++i) {
            EXPECT_EQ(j.qsoAimed(targets[i]), c.aimed[i].on) << "key " << i;
            EXPECT_EQ(j.aboveAimed(targets[i]), c.aimed[i].above) << "key " << i;
        }
    }
}

// A line typed at a box in quick entry means what it would with no box:
// where the cursor stood as it was typed decides, never the box. Begun
// with Down, or typed on the new QSO's line, it is a new QSO's line, which
// needs a number; else it corrects the QSO typed on, and comes back there
// while that QSO is still listed, unless a Down among its keys took it on
// to the new QSO's line.
TEST(TypedJournalTest, ALineTypedAtABoxCorrectsTheQsoItWasTypedOnUnlessADownTookItToANewQso)
{
    struct Case {
        const char* what;
        bool downFirst;
        bool downAmong;
        qint64 typedOn;  // 0: the new QSO's line
        bool stillListed;
        bool newQso;
        std::optional<qint64> standsOn;  // nullopt: the new QSO's line
    };
    const std::vector<Case> cases = {
        {"no Down, on the QSO the box's line stored", false, false, 41, true, false, 41},
        {"Down first", true, true, 41, true, true, std::nullopt},
        {"a Down after a Space", false, true, 41, true, false, std::nullopt},
        {"on the new QSO's line", false, false, 0, true, true, std::nullopt},
        {"Down first on the new QSO's line", true, true, 0, true, true, std::nullopt},
        {"no Down, the QSO typed on deleted since", false, false, 41, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TypedJournal::newQsoLine(c.downFirst, c.typedOn), c.newQso);
        EXPECT_EQ(TypedJournal::standsOn(c.downAmong, c.typedOn, c.stillListed), c.standsOn);
    }
    // What the journal keeps of a correction is taken once.
    TypedJournal j;
    j.correcting(3, 41);
    EXPECT_EQ(j.takeCorrecting(3), 41);
    EXPECT_EQ(j.takeCorrecting(3), 0);
}

// What the grid keeps of a line typed at a box is taken once.
TEST(TypedJournalTest, AGridLinesRowAndItsRefusedModeAreTakenOnce)
{
    TypedJournal j;
    j.typedOnRow(2, {33, true, 30});
    j.refusedPastMode(2);
    const std::optional<TypedJournal::GridRow> row = j.takeRow(2);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->qso, 33);
    EXPECT_TRUE(row->started);
    EXPECT_EQ(row->lastStored, 30);
    EXPECT_FALSE(j.takeRow(2));
    EXPECT_TRUE(j.takePastMode(2));
    EXPECT_FALSE(j.takePastMode(2));
}

// A key's X time against the time the box up showed tells whether the
// operator typed it blind (as it showed, fingers going on, or before it
// could be read) or seeing it; a time unknown tells nothing. X times wrap.
TEST(TypedJournalTest, AKeysTimeAgainstTheBoxsTellsWhetherItWasTypedSeeingIt)
{
    using Sight = TypedJournal::Sight;
    struct Case {
        const char* what;
        unsigned long box;
        unsigned long key;
        Sight sight;
    };
    const std::vector<Case> cases = {
        {"off X", 0, 5000, Sight::Unknown},
        {"key time unknown", 5000, 0, Sight::Unknown},
        {"typed before it showed", 5000, 4990, Sight::Through},
        {"as it showed", 5000, 5099, Sight::Through},
        {"after a glance", 5000, 5100, Sight::Unread},
        {"just before it could be read", 5000, 5199, Sight::Unread},
        {"once it could be read", 5000, 5200, Sight::Read},
        {"long after", 5000, 65000, Sight::Read},
        {"across the wrap, as it showed", 0xFFFFFFF0UL, 0x20UL, Sight::Through},
        {"across the wrap, once read", 0xFFFFFFF0UL, 0x100UL, Sight::Read},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TypedJournal::sight(c.key, c.box), c.sight);
        TypedJournal j;
        j.boxShown(c.box);
        EXPECT_EQ(j.sightOf(c.key), c.sight);
        EXPECT_EQ(j.boxTimed(), c.box != 0);
        EXPECT_EQ(TypedJournal::blind(c.sight), c.sight == Sight::Through || c.sight == Sight::Unread);
    }
}

// An Enter that answered a box while a line was being typed ended that line
// unless the next key is an Enter of its own or goes on with the line in the
// same burst; without both times it ended it.
TEST(TypedJournalTest, AnAnswerEndsTheLineItInterruptedUnlessTheNextKeyGoesOnWithIt)
{
    struct Case {
        const char* what;
        unsigned long answer;
        TypedJournal::Key next;
        bool ended;
    };
    const std::vector<Case> cases = {
        {"an Enter next", 1000, {1100, true, false}, false},
        {"text right after", 1000, {1100, false, true}, false},
        {"text right after, across the wrap", 0xFFFFFF00UL, {0x10UL, false, true}, false},
        {"text after a look-up", 1000, {1300, false, true}, true},
        {"a move right after", 1000, {1100, false, false}, true},
        {"next key's time unknown", 1000, {0, false, true}, true},
        {"answer's time unknown", 0, {1100, false, true}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TypedJournal::answerEndedLine(c.answer, c.next), c.ended);
    }
}

// An Enter typed once a box could be read, at a box the keys before it had
// already closed, answered that box alone where the key after it shows it
// fell in the middle of a line: text typed right after, or an Enter of its
// own. Else it ended the line typed on, and is kept: a line's Enter is never
// taken for an answer. An Esc ends no line: it answered the box; nor does an
// Enter typed right behind a move or a command, with no line open.
TEST(TypedJournalTest, AKeyTypedAtABoxGoneAnsweredItAloneOnlyInTheMiddleOfALine)
{
    using Key = TypedJournal::Key;
    const Key enter{1000, true, false};
    const Key escape{1000, false, false};
    const Key behindCommand{1000, true, false, 995, true};
    struct Case {
        const char* what;
        Key key;
        std::optional<Key> next;
        bool alone;
    };
    const std::vector<Case> cases = {
        {"the answer in the middle of a call", enter, Key{1005, false, true}, true},
        {"the answer across the wrap", {0xFFFFFFF0UL, true, false}, Key{0x10UL, false, true}, true},
        // Back to back, one of the two goes and the other ends the line.
        {"a line's Enter, the answer right behind it", enter, Key{1005, true, false}, true},
        {"a line's Enter (or the answer between lines) before the next line's Down", enter, Key{1005, false, false},
         false},
        {"a line's Enter, text typed after a look-up", enter, Key{1400, false, true}, false},
        {"a line's Enter, the last key typed", enter, std::nullopt, false},
        {"a line's Enter, the next key's time unknown", enter, Key{0, false, true}, false},
        {"an Esc followed by text", escape, Key{1005, false, true}, true},
        {"an Esc, the last key typed", escape, std::nullopt, true},
        {"right behind a command, before the next line's Down", behindCommand, Key{1005, false, false}, true},
        {"right behind a command, the last key typed", behindCommand, std::nullopt, true},
        {"right behind a command, across the wrap", {0x10UL, true, false, 0xFFFFFFF0UL, true}, Key{0x20UL, false, false},
         true},
        // Text, an Enter or an Esc before it: a box may have taken that Enter
        // or Esc, and the line still stood open.
        {"right behind a line's text or an Enter", {1000, true, false, 995, false}, Key{1005, false, false}, false},
        {"after a look-up from a command", {1000, true, false, 600, true}, Key{1005, false, false}, false},
        {"the time of the key before unknown", {1000, true, false, 0, true}, Key{1005, false, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TypedJournal::answeredAlone(c.key, c.next), c.alone);
    }
}

// The first key typed at a box is told once a box; a box answered once
// read while a line was typed at it is joined by the next key alone, when
// that is text typed right after the answer.
TEST(TypedJournalTest, TheFirstKeyAtABoxAndTheKeyRightAfterAReadAnswerAreToldOnce)
{
    TypedJournal j;
    j.boxShown(1000);
    EXPECT_TRUE(j.keyedAtBox());
    EXPECT_FALSE(j.keyedAtBox());
    j.boxShown(2000);
    EXPECT_TRUE(j.keyedAtBox());

    EXPECT_FALSE(j.joinsAnsweredLine({2100, false, true}));
    j.answeredOnceRead(2500);
    EXPECT_TRUE(j.answerPending());
    EXPECT_TRUE(j.joinsAnsweredLine({2600, false, true}));
    EXPECT_FALSE(j.answerPending());
    EXPECT_FALSE(j.joinsAnsweredLine({2610, false, true}));
    j.answeredOnceRead(3000);
    EXPECT_FALSE(j.joinsAnsweredLine({3400, false, true}));
    EXPECT_FALSE(j.joinsAnsweredLine({3410, false, true}));
    j.answeredOnceRead(4000);
    EXPECT_FALSE(j.joinsAnsweredLine({4010, true, false}));
    // Going on with a token the answer cut, a key joins however late, or
    // with its time unknown.
    for (const unsigned long at : {5400ul, 9000ul, 0ul}) {
        j.answeredOnceRead(5000);
        EXPECT_TRUE(j.joinsAnsweredLine({at, false, true}, false, true)) << at;
        EXPECT_FALSE(j.answerPending());
    }
    // An answer of unknown time leaves nothing to join.
    j.answeredOnceRead(0);
    EXPECT_FALSE(j.answerPending());
}

// A box answered once read by the Enter ending the line typed on at it:
// an Enter or Esc typed right after, among the keys of the next line, may be
// the operator's own answer still on its way (the key after it tells, see
// answeredAlone); told once, and again only where the one told turned out to
// end a line of its own. Not where the answer fell in the middle of the
// line, nor after a look-up.
TEST(TypedJournalTest, AnAnswerOnItsWayBehindTheLinesEnterThatAnsweredTheBoxIsToldOnce)
{
    using Key = TypedJournal::Key;
    const Key down{2510, false, false};
    const Key correction{2510, false, true};  // a correction's first letter, typed on without Down
    struct Case {
        const char* what;
        unsigned long answerAt;
        Key next;  // the first key after the answer
        Key key;
        bool candidate;
        bool lineWhole = false;  // the line the answer fell behind ends in a whole token
    };
    const std::vector<Case> cases = {
        {"his Return among the next line's keys", 2500, down, {2620, true, false}, true},
        {"his Return among the keys of a correction typed on behind a whole token", 2500, correction,
         {2620, true, false}, true, true},
        {"an Esc likewise", 2500, down, {2620, false, false}, true},
        {"across the wrap", 0xFFFFFF00UL, {0xFFFFFF10UL, false, false}, {0x20UL, true, false}, true},
        {"after a look-up", 2500, down, {2850, true, false}, false},
        {"the answer in the middle of the line, the next key joining it", 2500, {2510, false, true},
         {2620, true, false}, false},
        {"an Enter right behind the answer", 2500, {2510, true, false}, {2620, true, false}, false},
        {"the key's time unknown", 2500, down, {0, true, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TypedJournal j;
        j.answeredOnceRead(c.answerAt);
        j.joinsAnsweredLine(c.next, c.lineWhole);
        EXPECT_EQ(j.answerTypedOn(c.key), c.candidate);
    }
    TypedJournal j;
    j.answeredOnceRead(2500);
    EXPECT_FALSE(j.joinsAnsweredLine(down));
    EXPECT_TRUE(j.answerTypedOn({2620, true, false}));
    EXPECT_FALSE(j.answerTypedOn({2630, true, false}));
    // A candidate told to have ended a line of its own (a correction typed on
    // behind the answer) leaves the next Enter a candidate, until he looks up.
    TypedJournal k;
    k.answeredOnceRead(2500);
    EXPECT_TRUE(k.joinsAnsweredLine(correction, true));
    EXPECT_TRUE(k.answerTypedOn({2550, true, false}));
    k.candidateEndedLine(2540);
    EXPECT_FALSE(k.answerTypedOn({2600, true, false}));
    k.answeredOnceRead(2500);
    k.joinsAnsweredLine(correction, true);
    EXPECT_TRUE(k.answerTypedOn({2550, true, false}));
    k.candidateEndedLine(2550);
    EXPECT_TRUE(k.answerTypedOn({2610, true, false}));
    k.candidateEndedLine(2610);
    EXPECT_FALSE(k.answerTypedOn({2850, true, false}));
}

// A box gone that no key of the operator's answered (a key typed blind, or
// the Enter of a line typed on at it, did): an Enter or Esc typed once it
// could be read and before he looks up from it may be his answer, on its way
// as it went, and so may one typed while it still stood on his screen,
// however slowly he read it; one typed before he could read it, or after he
// looked up from a box gone, is not.
TEST(TypedJournalTest, AKeyTypedAsTheOperatorReadABoxGoneMayBeHisAnswerToIt)
{
    struct Case {
        const char* what;
        unsigned long boxAt;
        unsigned long keyAt;
        bool candidate;
        unsigned long goneAt = 0;
    };
    const std::vector<Case> cases = {
        {"as he reads it", 5000, 5250, true},
        {"as soon as it could be read", 5000, 5000 + TypedJournal::kReadMs, true},
        {"the latest he would answer it", 5000, 5000 + TypedJournal::kReadMs + TypedJournal::kLookUpMs - 1, true},
        {"before it could be read", 5000, 5150, false},
        {"as it showed", 5000, 5010, false},
        {"typed before it showed", 5000, 4990, false},
        {"once he has looked up", 5000, 5000 + TypedJournal::kReadMs + TypedJournal::kLookUpMs, false},
        {"across the wrap", 0xFFFFFF00UL, 0x40UL, true},
        {"the key's time unknown", 5000, 0, false},
        {"the box's time unknown", 0, 5250, false},
        // The station behind his fingers closed the box late (seed 3's
        // XQ5PAS, his Return 544 ms after it showed, gone later still).
        {"read slowly while it still stood on his screen", 5000, 5544, true, 5600},
        {"once it had gone from his screen", 5000, 5544, false, 5540},
        {"while it stood, before it could be read", 5000, 5150, false, 5600},
        {"while it stood, across the wrap", 0xFFFFFF00UL, 0x120UL, true, 0x140UL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TypedJournal::mayAnswerBoxGone(c.keyAt, c.boxAt, c.goneAt), c.candidate);
    }
}

// A box that tells of no choice, answered once read in the middle of the
// line kept at it: each key typed on in the same burst joins that line, an
// Enter ends it; a pause, another key or a time unknown leaves it be.
TEST(TypedJournalTest, KeysTypedRightAfterAnAnswerInTheMiddleOfAKeptLineGoOnWithIt)
{
    using K = TypedJournal::KeptLine;
    TypedJournal j;
    EXPECT_EQ(j.goesOnWithKeptLine({100, false, true}), K::No);
    j.answeredInKeptLine(7, 1000);
    EXPECT_EQ(j.keptLineGoingOn(), 7);
    // Each within a look-up of the key before, not of the answer.
    EXPECT_EQ(j.goesOnWithKeptLine({1200, false, true}), K::Joins);
    EXPECT_EQ(j.goesOnWithKeptLine({1450, false, true}), K::Joins);
    EXPECT_EQ(j.goesOnWithKeptLine({1700, true, false}), K::Ends);
    EXPECT_EQ(j.keptLineGoingOn(), 0);
    EXPECT_EQ(j.goesOnWithKeptLine({1710, false, true}), K::No);
    struct Case {
        const char* what;
        TypedJournal::Key next;
    };
    for (const Case& c : {Case{"after a pause", {1400, false, true}}, Case{"a move", {1010, false, false}},
                          Case{"its time unknown", {0, false, true}}}) {
        SCOPED_TRACE(c.what);
        j.answeredInKeptLine(8, 1000);
        EXPECT_EQ(j.goesOnWithKeptLine(c.next), K::No);
        EXPECT_EQ(j.keptLineGoingOn(), 0);
    }
    // A token the answer cut goes on after a pause; the keys right behind
    // that one go on too, and an Enter after another pause is no longer its.
    j.answeredInKeptLine(9, 1000);
    EXPECT_EQ(j.goesOnWithKeptLine({1400, false, true}, true), K::Joins);
    EXPECT_EQ(j.goesOnWithKeptLine({1415, false, true}), K::Joins);
    EXPECT_EQ(j.goesOnWithKeptLine({1900, true, false}, true), K::No);
    EXPECT_EQ(j.keptLineGoingOn(), 0);
}

// Keys typed ahead read as the lines of new QSOs they hold, each in the
// list it was typed for: an edit of an older QSO (after Up, until Down comes
// back or its Enter) is no line; a list switch moves the lines after it to
// the list it chose as typed; the line still being typed counts as typed.
TEST(TypedJournalTest, KeysTypedAheadReadAsTheLinesOfNewQsosInTheirLists)
{
    using Entry = TypedJournal::Entry;
    using L = Entry::Kind;
    struct Case {
        const char* what;
        QString typed;
        std::vector<Entry> entries;
    };
    const std::vector<Case> cases = {
        {"lines, the last cut short", QStringLiteral("↓xq1aaa 59101\n↓xq2bbb 5⌫59102"),
         {{L::Line, "xq1aaa 59101", 7}, {L::Line, "xq2bbb 59102", 7, 0, true}}},
        {"an edit after Up", QStringLiteral("↑15.09\n↓↓xq3ccc 59103\n"), {{L::Line, "xq3ccc 59103", 7}}},
        {"Up and Down again", QStringLiteral("↑↓xq3ccc 59103"), {{L::Line, "xq3ccc 59103", 7, 0, true}}},
        {"Page Up, Down", QStringLiteral("⇞↓15.09\nxq3ccc\n"), {{L::Line, "xq3ccc", 7}}},
        {"a command", QStringLiteral("⌦\n↓xq3ccc\n"), {{L::Line, "xq3ccc", 7}}},
        {"a list switch", QStringLiteral("xq1aaa②↓dl9xyz 59001\n①↓xq2bbb"),
         {{L::Line, "xq1aaa", 7}, {L::Switch, {}, 8}, {L::Line, "dl9xyz 59001", 8}, {L::Switch, {}, 7},
          {L::Line, "xq2bbb", 7, 0, true}}},
        {"nothing but moves", QStringLiteral("↑↓\n"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TypedJournal::entriesOf(7, keysOf(c.typed)), c.entries);
    }

    // Kept with their lists: the list shown's own until a switch, blocks
    // after it; each list's taken back in the order typed, the others left.
    TypedJournal::Kept kept{7, {QStringLiteral("xq0zzz")}, {}};
    kept.add(cases.at(5).entries);
    using Block = TypedJournal::Kept::Block;
    using Lines = TypedJournal::Kept::Lines;
    const TypedJournal::Kept::Line cut{QStringLiteral("xq2bbb"), 0, true};
    EXPECT_EQ(kept.lines, Lines({QStringLiteral("xq0zzz"), QStringLiteral("xq1aaa")}));
    EXPECT_EQ(kept.switched, (std::vector<Block>{{8, {QStringLiteral("dl9xyz 59001")}}, {7, {cut}}}));
    EXPECT_FALSE(kept.empty());
    TypedJournal::Kept other = kept;
    EXPECT_EQ(other.take(8), Lines({QStringLiteral("dl9xyz 59001")}));
    EXPECT_EQ(other.switched, (std::vector<Block>{{7, {QStringLiteral("xq0zzz"), QStringLiteral("xq1aaa")}}, {7, {cut}}}));
    EXPECT_EQ(other.take(7), Lines({QStringLiteral("xq0zzz"), QStringLiteral("xq1aaa"), cut}));
    EXPECT_TRUE(other.empty());
    EXPECT_EQ(kept.take(7), Lines({QStringLiteral("xq0zzz"), QStringLiteral("xq1aaa"), cut}));
    EXPECT_EQ(kept.switched, (std::vector<Block>{{8, {QStringLiteral("dl9xyz 59001")}}}));
}

// Where the QSOs the keys move up onto are known by their numbers, the
// keys typed ahead are followed row by row: an edit of an older QSO is a
// correction of its number, the cursor staying on that QSO after its Enter
// and on a new QSO after its line's; an edit, a delete or an annul of the
// QSO a line kept is to be (sent and waiting, or typed among the keys) is
// one of that line, whatever number it is stored with; an edit beyond the
// rows known stays out. A key typed for a QSO by its number begins an edit
// of it. F7 is a command of its QSO as a delete is. After a list switch the
// keys go on among the rows of the list chosen, where they are known.
TEST(TypedJournalTest, AnEditOfAnOlderQsoTypedAheadIsACorrectionOfItsNumber)
{
    using Entry = TypedJournal::Entry;
    using L = Entry::Kind;
    struct Case {
        const char* what;
        TypedJournal::Rows rows;
        QString typed;
        std::vector<Entry> entries;
    };
    const TypedJournal::Rows sent{{101, 102}, 1};  // behind a line sent, stored below 102
    // The same, list 8's last QSOs 31 and 32 and a line of it kept.
    const TypedJournal::Rows withLists{{101, 102}, 1, 0, {{7, {{101, 102}, 0}}, {8, {{31, 32}, 1}}}};
    const std::vector<Case> cases = {
        {"behind a line sent", sent, QStringLiteral("↑15.09\n↓↓xq3ccc 59103\n"),
         {{L::Correction, "15.09", 7, 102}, {L::Line, "xq3ccc 59103", 7}}},
        {"two rows up, cut short", sent, QStringLiteral("↑↑15.08"), {{L::Correction, "15.08", 7, 101, true}}},
        {"one after the other, upwards", sent, QStringLiteral("↑15.09\n↑15.08\n"),
         {{L::Correction, "15.09", 7, 102}, {L::Correction, "15.08", 7, 101}}},
        {"up from a line stored", {{101}, 0}, QStringLiteral("↓xq3ccc\n↑15.09\n"),
         {{L::Line, "xq3ccc", 7}, {L::Correction, "15.09", 7, 101}}},
        {"the QSO of the line sent", sent, QStringLiteral("15.07\n"), {{L::Correction, "15.07", 7, 0, false, 1}}},
        {"the QSO of the second line sent, then the one above", {{101, 102}, 2}, QStringLiteral("15.07\n↑15.06\n"),
         {{L::Correction, "15.07", 7, 0, false, 2}, {L::Correction, "15.06", 7, 0, false, 1}}},
        {"the QSO of a line typed behind the line sent", sent, QStringLiteral("↓xq3ccc\n15.07\n↑↑15.06\n"),
         {{L::Line, "xq3ccc", 7}, {L::Correction, "15.07", 7, 0, false, 2},
          {L::Correction, "15.06", 7, 102}}},
        {"beyond the rows known", {{102}, 0}, QStringLiteral("↑↑15.09\n↓↓xq3ccc\n"), {{L::Line, "xq3ccc", 7}}},
        {"Page Up", sent, QStringLiteral("⇞15.09\n"), {}},
        {"after a list switch", sent, QStringLiteral("②↑15.09\n"), {{L::Switch, {}, 8}}},
        // A delete or an annul, its question answered: the command of that QSO.
        {"a delete of the line sent", sent, QStringLiteral("⌦ⓢ↓xq3ccc\n"),
         {{L::Command, "M_BorrarQSO", 7, 0, false, 1}, {L::Line, "xq3ccc", 7}}},
        {"an annul a row up", sent, QStringLiteral("↑⊘\n↓↓xq3ccc\n"),
         {{L::Command, "M_AnularQSO", 7, 102}, {L::Line, "xq3ccc", 7}}},
        {"a delete on the new QSO's line", sent, QStringLiteral("↓⌦ⓢ"), {}},
        // Lines kept with their numbers stand among the QSOs where those put
        // them; one without a number below them all.
        {"up past a QSO stored after lines kept with lower numbers", {{101, 104}, 2, 0, {}, {102, 103}},
         QStringLiteral("↓↑↑15.09\n↑15.08\n↑⒎"),
         {{L::Correction, "15.09", 7, 0, false, 2}, {L::Correction, "15.08", 7, 0, false, 1},
          {L::Command, "F7", 7, 101}}},
        {"a line kept without a number", {{101, 104}, 2, 0, {}, {102, 0}}, QStringLiteral("↓↑⒎↑⒎↑⒎"),
         {{L::Command, "F7", 7, 0, false, 2}, {L::Command, "F7", 7, 104}, {L::Command, "F7", 7, 0, false, 1}}},
        // F7, the next mode: a command of the QSO it was typed on.
        {"F7 on the line sent, then a row up", sent, QStringLiteral("⒎↑⒎↓↓xq3ccc\n"),
         {{L::Command, "F7", 7, 0, false, 1}, {L::Command, "F7", 7, 102}, {L::Line, "xq3ccc", 7}}},
        {"F7 on the new QSO's line", sent, QStringLiteral("↓⒎"), {}},
        // After a list switch, among that list's rows: its QSOs, and below
        // them its lines kept, which are stored before.
        {"after a switch to a list whose rows are known", withLists, QStringLiteral("②↑15.09\n↑⒎"),
         {{L::Switch, {}, 8}, {L::Correction, "15.09", 8, 0, false, 1}, {L::Command, "F7", 8, 32}}},
        {"a line typed after the switch, then up onto it", withLists, QStringLiteral("②↓dl9xyz\n⒎↑↑⒎"),
         {{L::Switch, {}, 8}, {L::Line, "dl9xyz", 8}, {L::Command, "F7", 8, 0, false, 2},
          {L::Command, "F7", 8, 32}}},
        {"back on the list shown", withLists, QStringLiteral("②①↑⒎↑15.08\n"),
         {{L::Switch, {}, 8}, {L::Switch, {}, 7}, {L::Command, "F7", 7, 0, false, 1},
          {L::Correction, "15.08", 7, 102}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TypedJournal::KeyTyped> keys = keysOf(c.typed);
        // As the window names them.
        for (TypedJournal::KeyTyped& k : keys) {
            if (k.modifiers == Qt::ShiftModifier && (k.key == Qt::Key_F1 || k.key == Qt::Key_F2))
                k.command = k.key == Qt::Key_F1 ? QStringLiteral("M_BorrarQSO") : QStringLiteral("M_AnularQSO");
            if (k.key == Qt::Key_F7)
                k.command = QStringLiteral("F7");
        }
        EXPECT_EQ(TypedJournal::entriesOf(7, keys, c.rows), c.entries);
    }
    std::vector<TypedJournal::KeyTyped> numbered = keysOf(QStringLiteral("15.09\n↓xq3ccc\n"));
    numbered.front().target = Target{Target::From::Numbered, 57};
    EXPECT_EQ(TypedJournal::entriesOf(7, numbered),
              (std::vector<Entry>{{L::Correction, "15.09", 7, 57}, {L::Line, "xq3ccc", 7}}));
    // Received behind the box of QSO 102, the last of the rows known: Down
    // leaves it for the new QSO's line, Up from there reaches it again, and
    // Up from the line stored below it too.
    std::vector<TypedJournal::KeyTyped> onRows = keysOf(QString::fromUtf8("\n↓↓↑⊘↓xq3ccc\n↑15.07\n"));
    onRows.front().target = Target{Target::From::Numbered, 102};
    for (TypedJournal::KeyTyped& k : onRows)
        if (k.modifiers == Qt::ShiftModifier && k.key == Qt::Key_F2)
            k.command = QStringLiteral("M_AnularQSO");
    EXPECT_EQ(TypedJournal::entriesOf(7, onRows, {{100, 101, 102}}),
              (std::vector<Entry>{{L::Command, "M_AnularQSO", 7, 102},
                                  {L::Line, "xq3ccc", 7},
                                  {L::Correction, "15.07", 7, 102}}));
    // Typed on at a box about QSO 57, behind two lines of the list kept: a
    // line without Down corrects 57, one after a new QSO's line that line's QSO.
    std::vector<TypedJournal::KeyTyped> atBox = keysOf(QStringLiteral("jn22bb\n↓xq3ccc 59103\njn11ac\n↓xq4d"));
    atBox.front().target = Target{Target::From::Numbered, 57};
    EXPECT_EQ(TypedJournal::entriesOf(7, atBox, {{}, 0, 2}),
              (std::vector<Entry>{{L::Correction, "jn22bb", 7, 57},
                                  {L::Line, "xq3ccc 59103", 7},
                                  {L::Correction, "jn11ac", 7, 0, false, 3},
                                  {L::Line, "xq4d", 7, 0, true}}));
    // Typed on the new QSO's line below two lines put aside (a Down before
    // it took the cursor there): the first Up reaches the second line, the
    // next the first.
    std::vector<TypedJournal::KeyTyped> belowPutAside = keysOf(QStringLiteral("↑↑19.32\n↓↓↓xq3ccc 59103\n"));
    belowPutAside.front().target = Target{Target::From::NewQso, 0, {2, 0}};
    EXPECT_EQ(TypedJournal::entriesOf(7, belowPutAside, {{}, 2}),
              (std::vector<Entry>{{L::Correction, "19.32", 7, 0, false, 1}, {L::Line, "xq3ccc 59103", 7}}));

    // Kept with their lists, each list's taken back in the order typed, each
    // placed after the lines of its list typed before it.
    TypedJournal::Kept kept{7, {}};
    kept.add({{L::Correction, "15.09", 7, 102}, {L::Switch, {}, 8}, {L::Correction, "59", 8, 3},
              {L::Switch, {}, 7}, {L::Line, "xq1aaa", 7}, {L::Correction, "15.08", 7, 101},
              {L::Command, "M_BorrarQSO", 7, 100}, {L::Line, "xq2bbb", 7},
              {L::Correction, "15.07", 7, 0, false, 2}, {L::Command, "M_AnularQSO", 7, 0, false, 1}});
    using Correction = TypedJournal::Kept::Correction;
    EXPECT_FALSE(kept.empty());
    EXPECT_EQ(kept.takeCorrections(7), (std::vector<Correction>{{7, 102, "15.09", false, {}, 0, 0, {}, false, 0},
                                                                {7, 101, "15.08", false, {}, 0, 0, {}, false, 1},
                                                                {7, 100, {}, false, "M_BorrarQSO", 0, 0, {}, false, 1},
                                                                {7, 0, "15.07", false, {}, 2, 0, {}, false, 2},
                                                                {7, 0, {}, false, "M_AnularQSO", 1, 0, {}, false, 2}}));
    EXPECT_EQ(kept.takeCorrections(7), std::vector<Correction>{});
    EXPECT_EQ(kept.takeCorrections(8), (std::vector<Correction>{{8, 3, "59", false, {}, 0, 0, {}, false, 0}}));
    EXPECT_EQ(kept.take(7), (TypedJournal::Kept::Lines{QStringLiteral("xq1aaa"), QStringLiteral("xq2bbb")}));
    EXPECT_TRUE(kept.empty());
}

// A correction or a command brought back from disk to go on ahead of a line
// still waits for the lines before that one when the file is written again:
// it stays ahead of that line, wherever the lines stored since leave it, not
// behind every line. With that line gone, ahead of the next kept.
TEST(TypedJournalTest, KeysKeptAheadOfALineStayAheadOfItWhenKeptAgain)
{
    using L = TypedJournal::Entry::Kind;
    struct Case {
        const char* what;
        int aheadOf;                // the name of the line they go on ahead of
        std::map<int, int> keptAs;  // the lines still to come back: by name, the how-manieth kept
        int before;                 // their place
    };
    // Three lines kept; the first stands in the line where keptAs has two.
    const std::vector<Case> cases = {
        {"ahead of the second of three", 7, {{5, 1}, {7, 2}, {9, 3}}, 1},
        {"the first stored, one standing", 7, {{7, 2}, {9, 3}}, 1},
        {"the line named stored, ahead of the next", 6, {{5, 1}, {7, 2}, {9, 3}}, 1},
        {"every line named stored", 10, {{5, 1}, {7, 2}, {9, 3}}, 3},
        {"none named: behind them all", 0, {{5, 1}, {7, 2}, {9, 3}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TypedJournal::KeyTyped> keys = keysOf(QStringLiteral("↑↑20260705\n"));
        for (TypedJournal::KeyTyped& k : keys)
            k.aheadOf = c.aheadOf;
        keys.push_back({Qt::Key_Delete, Qt::NoModifier, {}, 0, {}, QStringLiteral("M_BorrarQSO"), c.aheadOf});
        TypedJournal::Kept kept{7, {QStringLiteral("ea5aaa"), QStringLiteral("ea5bbb"), QStringLiteral("ea5ccc")}};
        kept.add(TypedJournal::entriesOf(7, keys, {{41, 42}, 3}), c.keptAs);
        ASSERT_EQ(kept.corrections.size(), 2U);
        EXPECT_EQ(kept.corrections.at(0).text.toStdString(), "20260705");
        EXPECT_EQ(kept.corrections.at(0).before, c.before);
        EXPECT_EQ(kept.corrections.at(1).command.toStdString(), "M_BorrarQSO");
        EXPECT_EQ(kept.corrections.at(1).before, c.before);
    }
    // Aimed at the QSO a line still to come back is to be, by the line's
    // name: a correction of that line's QSO, never a new QSO's line.
    std::vector<TypedJournal::KeyTyped> ofLine = keysOf(QStringLiteral("20260705\n"));
    ofLine.front().target = Target{Target::From::Line, 0, {7, 0}};
    TypedJournal::Rows rows{{}, 0, 3};
    rows.named = {{5, 1}, {7, 2}, {9, 3}};
    EXPECT_EQ(TypedJournal::entriesOf(7, ofLine, rows),
              (std::vector<TypedJournal::Entry>{{L::Correction, "20260705", 7, 0, false, 2}}));
}

// Keys aimed at the QSO a line still to come back is to be, typed behind a
// switch to another list and back (lines typed there meanwhile): still a
// correction of that line's QSO, by its name, never of another row.
TEST(TypedJournalTest, KeysAimedAtALineBehindASwitchBackToItsListCorrectThatLine)
{
    using L = TypedJournal::Entry::Kind;
    using E = TypedJournal::Entry;
    const struct {
        const char* what;
        const char* before;  // typed ahead of the aimed keys
        int name;            // the line they are aimed at
        std::vector<E> entries;
    } cases[] = {
        {"away and back", "②①", 7, {{L::Switch, {}, 8}, {L::Switch, {}, 7}, {L::Correction, "20260705", 7, 0, false, 2}}},
        {"a line typed on the other list",
         "②dl1aaa 59001\n①",
         7,
         {{L::Switch, {}, 8}, {L::Line, "dl1aaa 59001", 8}, {L::Switch, {}, 7}, {L::Correction, "20260705", 7, 0, false, 2}}},
        {"a line typed back on its list",
         "②①xq5aaa 59105\n",
         9,
         {{L::Switch, {}, 8}, {L::Switch, {}, 7}, {L::Line, "xq5aaa 59105", 7}, {L::Correction, "20260705", 7, 0, false, 3}}},
        {"the first line named", "②①", 5, {{L::Switch, {}, 8}, {L::Switch, {}, 7}, {L::Correction, "20260705", 7, 0, false, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TypedJournal::KeyTyped> keys = keysOf(QString::fromUtf8(c.before));
        std::vector<TypedJournal::KeyTyped> aimed = keysOf(QStringLiteral("20260705\n"));
        aimed.front().target = Target{Target::From::Line, 0, {c.name, 0}};
        keys.insert(keys.end(), aimed.begin(), aimed.end());
        // As the window gives them: the list shown by the rows typed on, the other as last read.
        TypedJournal::Rows rows{{41, 42}, 3};
        rows.lists = {{7, {{41, 42}, 0}}, {8, {{1, 2}, 0}}};
        rows.named = {{5, 1}, {7, 2}, {9, 3}};
        EXPECT_EQ(TypedJournal::entriesOf(7, keys, rows), c.entries);
    }
}

// The lines kept on disk read back as written, blanks inside them kept,
// each with the number shown for it and its mark when cut short, those
// behind a list switch in their blocks, corrections with their QSO's number
// (cut short too); none left removes the file; a file without its list
// number is no file, and one an earlier release wrote reads as it did.
// The grid's keys waiting for the file on QSO 41 of list `list`, its
// locator typed and its check waiting, behind `lines` of list 12.
TypedJournal::Kept gridKept(int list = 12, const TypedJournal::Kept::Lines& lines = {})
{
    TypedJournal::Kept kept{12, lines};
    kept.grid = TypedJournal::Kept::Grid{
        list,
        41,
        5507,
        QStringLiteral("QTH LOCATOR"),
        {{QStringLiteral("QTH LOCATOR"), QStringLiteral("jn33cc")},
         {QStringLiteral("HORA"), QTime(15, 9)},
         {QStringLiteral("NUL"), QVariant()}},
        {QStringLiteral("QTH LOCATOR")},
        {{Qt::Key_Up, 0, {}},
         {Qt::Key_Tab, 0, QStringLiteral("\t")},
         {Qt::Key_N, 0, QStringLiteral("ñ")},
         {Qt::Key_Space, 0, QStringLiteral(" ")},
         {Qt::Key_S, int(Qt::AltModifier), QStringLiteral("s")},
         {Qt::Key_Return, 0, QStringLiteral("\r")}},
        {{5507, QStringLiteral("0a1b2c")}, {5480, QStringLiteral("3d4e5f")}}};
    return kept;
}

TEST(TypedJournalTest, LinesKeptOnDiskReadBackAsTyped)
{
    using Kept = TypedJournal::Kept;
    struct Case {
        const char* what;
        Kept kept;
        bool file;  // a file is left
    };
    const std::vector<Case> cases = {
        {"lines", {12, {QStringLiteral("ea5bbb 59102  jn11ac"), QStringLiteral("ea5ñññ 59103")}}, true},
        {"lines with their numbers, the last cut short",
         {12, {{QStringLiteral("ea5bbb 59102"), 102}, {QStringLiteral("ea5ccc"), 103}, {QStringLiteral("ea5d"), 0, true}}},
         true},
        {"behind a list switch, each block under its list",
         {12, {}, {{13, {QStringLiteral("dl9xyz 59001")}}, {12, {{QStringLiteral("ea5ccc"), 7, true}}}}}, true},
        {"corrections of older QSOs, each with its list and QSO's number",
         {12,
          {QStringLiteral("ea5ccc")},
          {{13, {QStringLiteral("dl9xyz")}}},
          {{12, 41, QStringLiteral("15.09 jn11ab")}, {13, 7, QStringLiteral("59"), true}}},
         true},
        {"a delete and an annul among corrections",
         {12,
          {},
          {},
          {{12, 41, {}, false, QStringLiteral("M_BorrarQSO")},
           {12, 40, QStringLiteral("15.09")},
           {12, 39, {}, false, QStringLiteral("M_AnularQSO")}}},
         true},
        {"a correction alone", {12, {}, {}, {{12, 41, QStringLiteral("15.09")}}}, true},
        {"corrections of the QSOs of lines kept, and of QSOs as read",
         {12,
          {QStringLiteral("ea5ccc"), QStringLiteral("ea5ddd")},
          {},
          {{12, 0, QStringLiteral("15.09"), false, {}, 2},
           {12, 0, {}, false, QStringLiteral("M_AnularQSO"), 1},
           {12, 41, QStringLiteral("jn11ab"), true, {}, 0, 5507, QStringLiteral("0a1b2c")},
           {12, 40, {}, false, QStringLiteral("M_BorrarQSO"), 0, 5506, QStringLiteral("3d4e5f")}}},
         true},
        {"corrections placed among the lines typed around them",
         {12,
          {QStringLiteral("ea5ccc"), QStringLiteral("ea5ddd")},
          {},
          {{12, 41, QStringLiteral("15.09"), false, {}, 0, 0, {}, false, 0},
           {12, 0, QStringLiteral("20260705"), false, {}, 1, 0, {}, false, 1},
           {12, 40, {}, false, QStringLiteral("F7"), 0, 5506, QStringLiteral("3d4e5f"), false, 2}}},
         true},
        {"the grid's keys waiting, with the row's values and its QSOs as read", gridKept(), true},
        {"the grid's keys of another list behind lines", gridKept(13, {QStringLiteral("ea5ccc")}), true},
        {"the grid's keys behind the text standing in its cell",
         [] {
             Kept k = gridKept();
             k.grid->editing = QStringLiteral("jn3ñ 3");
             return k;
         }(),
         true},
        {"the grid's keys, their cell's write committing",
         [] {
             Kept k = gridKept();
             k.grid->editing = QStringLiteral("jn33cc");
             k.grid->storedId = 5507;
             k.grid->storedRead = QStringLiteral("0a1b2c3d4e5f60718293");
             k.grid->storedNumber = 41;
             return k;
         }(),
         true},
        {"an empty block", {12, {}, {{13, {}}}}, false},
        {"nothing", {12, {}}, false},
    };
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Pendents.txt"));
    EXPECT_EQ(TypedJournal::kept(path), std::nullopt);
    // Synced to the disk or only written, the file reads the same; only a
    // synced one costs a sync, and none where no file is left.
    for (const bool durable : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (durable ? ", synced" : ", written"));
            const qint64 syncs = TypedJournal::syncs();
            ASSERT_TRUE(TypedJournal::keep(path, c.kept, durable));
            EXPECT_EQ(TypedJournal::syncs() - syncs, durable && c.file ? 1 : 0);
            EXPECT_EQ(QFile::exists(path), c.file);
            if (c.file) {
                EXPECT_EQ(TypedJournal::kept(path), c.kept);
            }
        }
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());
    struct Written {
        const char* what;
        QByteArray text;
        std::optional<Kept> kept;
    };
    const std::vector<Written> written = {
        {"by an earlier release", "12\r\nea5bbb 59102\r\n\t13\r\ndl9xyz\r\n\t12\t41\t15.09\r\n",
         Kept{12, {QStringLiteral("ea5bbb 59102")}, {{13, {QStringLiteral("dl9xyz")}}}, {{12, 41, QStringLiteral("15.09")}}}},
        {"without its list", "ea5bbb 59102\r\n", std::nullopt},
        {"the grid's keys as an earlier release wrote them, no cell's text",
         "12\r\n\t\tgrid\t12\t41\t5507\tQTH LOCATOR\t\tQTH LOCATOR\r\n\t\tgridkeys\t12\t16777235:0:\r\n",
         Kept{12, {}, {}, {}, TypedJournal::Kept::Grid{12, 41, 5507, QStringLiteral("QTH LOCATOR"), {},
                                                        {QStringLiteral("QTH LOCATOR")}, {{Qt::Key_Up, 0, {}}}}}},
    };
    for (const Written& w : written) {
        SCOPED_TRACE(w.what);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(w.text);
        file.close();
        EXPECT_EQ(TypedJournal::kept(path), w.kept);
    }
}

// The same, text and moves typed on after its Enter.
TypedJournal::Kept gridTyping()
{
    TypedJournal::Kept kept = gridKept();
    kept.grid->keys.push_back({Qt::Key_J, 0, QStringLiteral("j")});
    kept.grid->keys.push_back({Qt::Key_Backspace, 0, {}});
    kept.grid->keys.push_back({Qt::Key_Down, 0, {}});
    return kept;
}

// What was sent or waits is the journal less what is still being typed:
// a line cut short, a correction still open (a correction typed at a box
// and ended by Enter is cut, as it comes back unsent, but sent).
TEST(TypedJournalTest, WhatWasSentIsTheJournalLessWhatIsStillBeingTyped)
{
    using Kept = TypedJournal::Kept;
    using Correction = Kept::Correction;
    struct Case {
        const char* what;
        Kept kept;
        Kept sent;
        int typing;
    };
    const Correction atBox{12, 41, QStringLiteral("jn11ab"), true, {}, 0, 5507, QStringLiteral("0a1b2c")};
    Correction open = atBox;
    open.open = true;
    const std::vector<Case> cases = {
        {"lines sent", {12, {{QStringLiteral("ea5bbb 59102"), 102}}}, {12, {{QStringLiteral("ea5bbb 59102"), 102}}}, 0},
        {"a line cut short behind one sent",
         {12, {{QStringLiteral("ea5bbb 59102"), 102}, {QStringLiteral("ea5c"), 0, true}}},
         {12, {{QStringLiteral("ea5bbb 59102"), 102}}},
         1},
        {"a block holding only a line cut short",
         {12, {}, {{13, {{QStringLiteral("dl9"), 0, true}}}}},
         {12},
         1},
        {"a correction typed at a box and ended, and one still open",
         {12, {}, {}, {atBox, open}},
         {12, {}, {}, {atBox}},
         1},
        {"a delete waiting", {12, {}, {}, {{12, 40, {}, false, QStringLiteral("M_BorrarQSO")}}},
         {12, {}, {}, {{12, 40, {}, false, QStringLiteral("M_BorrarQSO")}}}, 0},
        {"the grid's keys up to an Enter", gridKept(), gridKept(), 0},
        {"the grid's text and moves after the last Enter", gridTyping(), gridKept(), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.kept.sent(), c.sent);
        EXPECT_EQ(c.kept.typing(), c.typing);
    }
}

// The journal need not be synced where it only lost what is done: what it
// keeps now it kept before, each line and correction as often, in its list.
TEST(TypedJournalTest, AJournalThatOnlyLostEntriesIsWithinTheOneBefore)
{
    using Kept = TypedJournal::Kept;
    const Kept::Line a{QStringLiteral("ea5aaa 59101"), 101};
    const Kept::Line b{QStringLiteral("ea5bbb 59102"), 102};
    const Kept::Correction fix{12, 41, QStringLiteral("15.09"), false, {}, 0, 0, {}, false, 2};
    Kept::Correction movedUp = fix;
    movedUp.before = 1;
    const Kept before{12, {a, b}, {{13, {QStringLiteral("dl9xyz")}}}, {fix}};
    // The grid's keys leave from the first as they are handled: fewer of
    // them is what was done; a key added, or another list's, is not.
    const Kept grid = gridKept();
    Kept handled = grid;
    handled.grid->keys.erase(handled.grid->keys.begin(), handled.grid->keys.begin() + 2);
    handled.grid->pending.clear();
    Kept added = grid;
    added.grid->keys.push_back({Qt::Key_Down, 0, {}});
    struct Case {
        const char* what;
        Kept now;
        bool within;
        std::optional<Kept> was = std::nullopt;  // `before` where none
    };
    const std::vector<Case> cases = {
        {"the same", before, true},
        {"the first line stored", {12, {b}, {{13, {QStringLiteral("dl9xyz")}}}, {movedUp}}, true},
        {"all done", {12}, true},
        {"a line sent", {12, {a, b, {QStringLiteral("ea5ccc"), 103}}, {{13, {QStringLiteral("dl9xyz")}}}, {fix}}, false},
        {"a line kept twice", {12, {a, a}}, false},
        {"a line put aside, its text as it came back", {12, {{QStringLiteral("ea5aaa 59 101")}}}, false},
        {"a line of another list", {12, {QStringLiteral("dl9xyz")}}, false},
        {"a correction of another QSO", {12, {}, {}, {{12, 40, QStringLiteral("15.09")}}}, false},
        {"the grid's keys, the same", grid, true, grid},
        {"the grid's first keys handled", handled, true, grid},
        {"the grid's keys all done", {12}, true, grid},
        {"a key typed on in the grid", added, false, grid},
        {"another list's grid keys", gridKept(13), false, grid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.now.within(c.was.value_or(before)), c.within);
    }
}

}  // namespace
}  // namespace kx
