// What a key means, decided without a window: tables of keys against what
// was on screen as they were typed.
#include "log/KeyMeaning.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace kx {
namespace {

using keymeaning::BoxSeen;

// An Enter or Esc the key path holds, no answer of the operator's having
// reached a box up: which box gone it may be his own answer to. Only a box
// that told of no choice: a delete's or an annul's question gone was
// answered by the key that closed it, and a held Enter taken for a second
// answer to it would be dropped from the line it ends.
TEST(KeyMeaningTest, AnEnterTypedAsABoxWentMayAnswerOnlyABoxThatToldOfNoChoice)
{
    // Shown at 5000, gone, no key of his answering it.
    const BoxSeen told{0x2a, 5000, false, false, false};
    BoxSeen question = told;
    question.question = true;
    BoxSeen answered = told;
    answered.answered = true;
    BoxSeen up = told;
    up.up = true;
    BoxSeen untimed = told;
    untimed.window = 0;
    BoxSeen later = question;
    later.window = 0x2b;
    later.at = 5100;
    struct Case {
        const char* what;
        std::vector<BoxSeen> boxes;
        unsigned long keyAt;
        std::optional<qsizetype> box;
    };
    const std::vector<Case> cases = {
        {"a box that told, read as it went", {told}, 5250, 0},
        {"a delete's or an annul's question, gone", {question}, 5250, std::nullopt},
        {"a question gone after a box that told: that box", {told, later}, 5350, 0},
        {"a question gone before a box that told: that box", {later, BoxSeen{0x2c, 5100, false, false, false}}, 5350, 1},
        {"the box still up", {up}, 5250, std::nullopt},
        {"the box he answered himself", {answered}, 5250, std::nullopt},
        {"a box whose time is unknown", {untimed}, 5250, std::nullopt},
        {"typed before the box could be read", {told}, 5150, std::nullopt},
        {"typed once he looked up from it",
         {told},
         5000 + TypedJournal::kReadMs + TypedJournal::kLookUpMs,
         std::nullopt},
        {"read slowly while a station behind his fingers kept it on his screen",
         {BoxSeen{0x2a, 5000, false, false, false, 5600}},
         5544,
         0},
        {"read slowly, typed once it had gone", {BoxSeen{0x2a, 5000, false, false, false, 5540}}, 5544, std::nullopt},
        {"no box shown", {}, 5250, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keymeaning::boxGoneAnsweredBy(QList<BoxSeen>(c.boxes.begin(), c.boxes.end()), c.keyAt), c.box);
    }
}

// The key that closed a box a line was typed at, as far as whether it was
// his own answer, so that his Return typed as he reads it answers nothing.
// The times of the closed-box case under load: the box at 35696238, the
// line's last key 5 ms before it, its Enter 247 ms after that key.
TEST(KeyMeaningTest, AnEnterSlowBehindTheLineTypedAtABoxIsNoAnswerOfHis)
{
    using keymeaning::BoxClosed;
    const unsigned long box = 35696238;
    const auto closedBy = [box](unsigned long at, QList<unsigned long> keptAt) {
        return BoxClosed{true, at, box, true, keptAt};
    };
    // Led by the key before the line's first (the Enter that raised the box).
    const QList<unsigned long> lineBefore{box - 140, box - 135, box - 10, box - 5};
    BoxClosed noKey = closedBy(0, lineBefore);
    noKey.byKey = false;
    struct Case {
        const char* what;
        BoxClosed closed;
        bool his;
    };
    const std::vector<Case> cases = {
        {"an Enter 247 ms behind the line's last key, once the box could be read", closedBy(box + 242, lineBefore),
         false},
        {"an Enter as the box showed", closedBy(box + 20, lineBefore), false},
        {"an Enter once read, after a look-up from the line", closedBy(box + 300, lineBefore), true},
        {"an Enter right behind keys typed once it could be read",
         closedBy(box + 260, {box - 5, box + 230, box + 240}), true},
        {"an Enter once read, nothing of his kept at it", BoxClosed{true, box + 242, box, false, {}}, true},
        {"a key typed blind, nothing of his kept at it", BoxClosed{true, box + 20, box, false, {}}, true},
        {"closed by no key of his", noKey, false},
        {"its time unknown", closedBy(0, lineBefore), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keymeaning::closedByHisAnswer(c.closed), c.his);
    }
    // So his Return, 297 ms after the box showed, may be his answer to it,
    // held for the key after it to tell.
    const bool answered = keymeaning::closedByHisAnswer(cases.front().closed);
    EXPECT_EQ(keymeaning::boxGoneAnsweredBy({BoxSeen{0x2a, box, answered, false, false}}, box + 297), 0);
}

// In the grid, an Enter typed at a box closed since by a key typed before
// it could be read, the station having fallen behind: his answer to it only
// where he stopped to read it, and typed it once it could be read.
TEST(KeyMeaningTest, AnEnterAtAGridBoxClosedUnreadAnswersItOnlyAfterHeStoppedToReadIt)
{
    // Mapped at 5000; closed by the callsign's Enter typed at 5090; the
    // Enter at 5405, a look-up after the key before it.
    const keymeaning::EnterAtClosedBox answer{.enterAlone = true,
                                              .grid = true,
                                              .question = false,
                                              .shownAt = 5000,
                                              .closedBy = 5090,
                                              .at = 5405,
                                              .before = 5090};
    const auto with = [&](auto change) {
        keymeaning::EnterAtClosedBox e = answer;
        change(e);
        return e;
    };
    struct Case {
        const char* what;
        keymeaning::EnterAtClosedBox e;
        bool answers;
    };
    const std::vector<Case> cases = {
        {"read after a pause", answer, true},
        {"the box closed by a key typed before it mapped", with([](auto& e) { e.closedBy = 4985; }), true},
        {"typed on in the burst of the cells (blind, the station behind)",
         with([](auto& e) { e.before = e.at - 15; }), false},
        {"a pause shorter than a look-up", with([](auto& e) { e.before = e.at - TypedJournal::kLookUpMs + 1; }),
         false},
        {"typed after a pause but before the box could be read",
         with([](auto& e) {
             e.at = 5150;
             e.before = 4800;
         }),
         false},
        {"the box closed by a key typed once it could be read", with([](auto& e) { e.closedBy = 5250; }), false},
        {"no key closed it, or his answer was taken already", with([](auto& e) { e.closedBy = 0; }), false},
        {"a delete's or an annul's question", with([](auto& e) { e.question = true; }), false},
        {"in the quick-entry line", with([](auto& e) { e.grid = false; }), false},
        {"Enter with a modifier", with([](auto& e) { e.enterAlone = false; }), false},
        {"its time unknown", with([](auto& e) { e.at = 0; }), false},
        {"the time of the key before it unknown", with([](auto& e) { e.before = 0; }), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keymeaning::answersClosedBox(c.e), c.answers);
    }
}

// An Enter typed at a box of the quick-entry line that only warns, in the
// middle of a line typed on at it, once he could glance at the box but
// before it counts as read: held, for the key after it to tell whether it
// was his answer (that key goes on with the line, typed right after) or the
// line's own Enter. The first key at the box answers it as ever; an Enter
// with no line open, or typed as the box showed, ends its line.
TEST(KeyMeaningTest, AnEnterInTheMiddleOfALineAtABoxReadAtAGlanceAnswersItWhereTheLineGoesOn)
{
    using Sight = TypedJournal::Sight;
    using Key = TypedJournal::Key;
    const Key enter{5120, true, false};
    struct Held {
        const char* what;
        Key key;
        Sight sight;
        bool first;
        bool lineOpen;
        bool held;
    };
    const std::vector<Held> held = {
        {"at a glance, in the middle of a line", enter, Sight::Unread, false, true, true},
        {"at a glance, no line open", enter, Sight::Unread, false, false, false},
        {"the first key at the box", enter, Sight::Unread, true, true, false},
        {"as the box showed", enter, Sight::Through, false, true, false},
        {"once the box could be read (its answer as ever)", enter, Sight::Read, false, true, false},
        {"a time unknown", enter, Sight::Unknown, false, true, false},
        {"a letter", Key{5120, false, true}, Sight::Unread, false, true, false},
    };
    for (const Held& c : held) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keymeaning::mayAnswerAtAGlance(c.key, c.sight, c.first, c.lineOpen), c.held);
    }
    struct Told {
        const char* what;
        Key next;
        bool answered;
    };
    const std::vector<Told> told = {
        {"a letter right after", Key{5135, false, true}, true},
        {"a letter just before he looks up", Key{5120 + TypedJournal::kLookUpMs - 1, false, true}, true},
        {"a letter once he has looked up", Key{5120 + TypedJournal::kLookUpMs, false, true}, false},
        {"a Down right after: the next line", Key{5135, false, false}, false},
        {"an Enter right after", Key{5135, true, false}, false},
        {"a letter whose time is unknown", Key{0, false, true}, false},
        {"a letter typed before it", Key{5100, false, true}, false},
    };
    for (const Told& c : told) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keymeaning::answeredAtAGlance(enter, c.next), c.answered);
    }
    EXPECT_FALSE(keymeaning::answeredAtAGlance(Key{0, true, false}, Key{5135, false, true})) << "the Enter's time unknown";

    // What the line holds before it, and the key after it: right behind a
    // token nothing typed on can make longer, a key that is no blank begins
    // the next line (a correction typed at the box without Down).
    struct Around {
        const char* line;
        const char* next;
        bool answered;
    };
    const Key letter{5135, false, true};
    const std::vector<Around> around = {
        {"ea3aaa 59732 jn37so 22.51", "j", false},
        {"xq2kbx 59107 jn76xf 20260706 21.57", "2", false},
        {"ea3aaa 59732 22:51", "j", false},
        {"ea3aaa 59732 9.05", "j", false},
        {"ea3aaa 59732 jn37so", "2", false},
        {"ea3aaa 59732 20260706", "1", false},
        {"ea3aaa 59732 jn37so 22.51", " ", true},
        {"ea3aaa 59732 jn37so 22.5", "1", true},
        {"ea3aaa 59732 jn37s", "o", true},
        {"ea3aaa 5973", "2", true},
        {"ea3aa", "a", true},
        {"ea3aaa 59732 2026070", "6", true},
        {"ea3aaa 59732 jn37so ", "2", true},
        {"", "a", true},
    };
    for (const Around& c : around) {
        SCOPED_TRACE(std::string(c.line) + "|" + c.next);
        EXPECT_EQ(keymeaning::answeredAtAGlance(enter, letter, QString::fromLatin1(c.line), QString::fromLatin1(c.next)),
                  c.answered);
    }
}

// A key pressed at a box, against what stood around it: the box's kind, when
// the key was typed against when the box showed, and the keys typed at it
// before. One row a case; the key path only carries the answer out.
TEST(KeyMeaningTest, AKeyAtABoxMeansWhatTheBoxAndTheKeysBeforeItSay)
{
    using keymeaning::AtBoxMeaning;
    using keymeaning::KeyAtBox;
    using logkeys::BoxKey;
    using Does = AtBoxMeaning::Does;
    using Sight = TypedJournal::Sight;
    // Keys typed at a box timed by the X server.
    const auto key = [](BoxKey kind, Sight sight) {
        KeyAtBox k;
        k.kind = kind;
        k.enter = kind == BoxKey::Answer;
        k.key = {5300, k.enter, kind == BoxKey::Keep};
        k.sight = sight;
        k.timed = true;
        return k;
    };
    const auto enter = [&key](Sight sight) { return key(BoxKey::Answer, sight); };
    const auto letter = [&key](Sight sight) { return key(BoxKey::Keep, sight); };
    // At a question (a delete's, an annul's).
    const auto atQuestion = [](KeyAtBox k) {
        k.question = true;
        return k;
    };
    // At a box of the quick-entry line that only warns.
    const auto warning = [](KeyAtBox k) {
        k.onlyWarns = true;
        return k;
    };
    const auto first = [](KeyAtBox k) {
        k.firstAtBox = true;
        return k;
    };
    // Behind keys typed at the box already: a line standing open.
    const auto midLine = [](KeyAtBox k) {
        k.nothingBefore = false;
        k.lineOpen = true;
        return k;
    };
    KeyAtBox tab = key(BoxKey::Drop, Sight::Read);
    tab.movesWithinBox = logkeys::movesWithinBox(Qt::Key_Tab, Qt::NoModifier);
    // A Tab typed on 15 ms behind a command typed for after the question.
    KeyAtBox tabBehindCommand = tab;
    tabBehindCommand.nothingBefore = false;
    tabBehindCommand.key.beforeAt = tabBehindCommand.key.at - 15;
    tabBehindCommand.key.afterCommand = true;
    KeyAtBox tabOnceLookedUp = tabBehindCommand;
    tabOnceLookedUp.key.beforeAt = tabOnceLookedUp.key.at - TypedJournal::kLookUpMs;
    KeyAtBox tabUntimedInBurst = tabBehindCommand;
    tabUntimedInBurst.key.beforeAt = 0;
    tabUntimedInBurst.inBurstBehindThem = true;
    // The log's arrows, Down and Up, once the question could be read: with
    // nothing typed at it before; behind a line typed for after it, 358 ms
    // after that line's Enter (a busy machine's gap); the same with that
    // line's time unknown.
    const auto arrow = [&key](int which) {
        KeyAtBox k = key(BoxKey::Keep, Sight::Read);
        k.key.text = false;
        k.movesWithinBox = logkeys::movesWithinBox(which, Qt::NoModifier);
        return k;
    };
    const auto behindALine = [](KeyAtBox k, unsigned long gap) {
        k.nothingBefore = false;
        k.enterBefore = true;
        k.key.beforeAt = gap == 0 ? 0 : k.key.at - gap;
        return k;
    };
    KeyAtBox endsTheirLine = atQuestion(first(midLine(enter(Sight::Read))));
    endsTheirLine.inBurstBehindThem = true;
    KeyAtBox listSwitch = warning(midLine(key(BoxKey::Drop, Sight::Unread)));
    listSwitch.waitsForLines = [] { return true; };
    KeyAtBox switchBehindLines = listSwitch;
    switchBehindLines.enterBefore = true;
    KeyAtBox behindSwitch = warning(letter(Sight::Read));
    behindSwitch.switchedHere = true;
    KeyAtBox enterBehindSwitch = warning(midLine(enter(Sight::Unread)));
    enterBehindSwitch.switchedHere = true;
    enterBehindSwitch.onlyWarns = false;
    // An Enter in the middle of the line typed behind a list switch typed at
    // a warning, for the list chosen.
    const auto inLineBehindSwitch = [&warning](KeyAtBox k) {
        k = warning(k);
        k.switchedHere = true;
        k.lineOpenBehindSwitch = true;
        return k;
    };
    KeyAtBox toldBehindSwitch = inLineBehindSwitch(enter(Sight::Unread));
    toldBehindSwitch.answerAtAGlance = true;
    KeyAtBox behindCell = letter(Sight::Read);
    behindCell.behindCellHere = true;
    KeyAtBox inCells = letter(Sight::Through);
    inCells.typedThrough = true;
    KeyAtBox told = warning(midLine(enter(Sight::Unread)));
    told.answerAtAGlance = true;
    KeyAtBox untimed = letter(Sight::Unknown);
    untimed.timed = false;
    KeyAtBox altOther = warning(first(enter(Sight::Read)));
    altOther.answersThisBox = false;
    // Alt with the letter of one of a question's buttons, typed on behind
    // keys for after it: right behind a command (no look-up between) or not.
    const auto buttonLetter = [&key, &atQuestion](Sight sight, bool commandRightBefore) {
        KeyAtBox k = atQuestion(key(BoxKey::Answer, sight));
        k.enter = false;
        k.key.enter = false;
        k.mnemonic = true;
        k.nothingBefore = false;
        k.commandRightBefore = commandRightBefore;
        return k;
    };
    // That letter where the question had its answer typed among the keys
    // kept at it, before the command.
    const auto answeredBefore = [](KeyAtBox k) {
        k.answeredBeforeCommand = true;
        return k;
    };

    // Its button's letter kept at a question before, for the question the
    // command typed before it raises; and such a key untimed, and of none of
    // the box's buttons.
    const auto keptForIt = [](KeyAtBox k) {
        k.forQuestionAhead = true;
        return k;
    };
    const auto noTimes = [](KeyAtBox k) {
        k.timed = false;
        return k;
    };
    const auto notItsButton = [](KeyAtBox k) {
        k.mnemonic = false;
        k.answersThisBox = false;
        k.kind = BoxKey::Drop;
        return k;
    };

    // A Down typed behind an Enter held at the box (his answer, maybe, to
    // the box before it), which the Down told ended its line.
    const auto behindHeldEnter = [&key](bool keptLineOpen, Sight sight) {
        KeyAtBox k = key(BoxKey::Keep, sight);
        k.nothingBefore = false;
        k.enterBefore = true;
        k.heldEnterEnded = true;
        k.keptLineOpen = keptLineOpen;
        return k;
    };

    struct Case {
        const char* what;
        KeyAtBox key;
        AtBoxMeaning meant;
    };
    const std::vector<Case> cases = {
        {"a box that only tells: a Down behind a held Enter that ended the line kept there begins the next",
         behindHeldEnter(true, Sight::Unread), {Does::Keep, false, false, false, true}},
        {"a box that only tells: that Down behind a held Enter that ended no line kept there, kept",
         behindHeldEnter(false, Sight::Unread), {Does::Keep}},
        {"a warning: that Down once read, behind a held Enter that ended the line kept there, begins the next",
         warning(behindHeldEnter(true, Sight::Read)), {Does::Keep, true, false, true, true}},
        {"a warning: that Down once read, behind a held Enter that ended a line typed for after it, after it too",
         warning(behindHeldEnter(false, Sight::Read)), {Does::AfterBox, true}},
        {"a question: Tab once read, within it", atQuestion(tab), {Does::WithinBox, true}},
        {"a question: Tab once read, typed on right behind keys for after it, for after it too",
         atQuestion(tabBehindCommand), {Does::AfterBox, true}},
        {"a question: Tab once read behind keys for after it, once he looked up: within it",
         atQuestion(tabOnceLookedUp), {Does::WithinBox, true}},
        {"a question: Tab in the burst of keys for after it, the time before it unknown: for after it",
         atQuestion(tabUntimedInBurst), {Does::AfterBox, true}},
        // A question's buttons take no Down nor Up: the log does, after it.
        {"a question: a Down once read, nothing before it, for the log after it", atQuestion(arrow(Qt::Key_Down)),
         {Does::AfterBox, true}},
        {"a question: an Up once read, nothing before it, for the log after it", atQuestion(arrow(Qt::Key_Up)),
         {Does::AfterBox, true}},
        {"a question: a Down once read behind a line for after it, after a gap, for after it too",
         atQuestion(behindALine(arrow(Qt::Key_Down), 358)), {Does::AfterBox, true}},
        {"a question: that Down, the time before it unknown, for after it too",
         atQuestion(behindALine(arrow(Qt::Key_Down), 0)), {Does::AfterBox, true}},
        {"a question: Right once read, nothing before it, within it", atQuestion(arrow(Qt::Key_Right)),
         {Does::WithinBox, true}},
        {"a question: a letter, for after it", atQuestion(letter(Sight::Read)), {Does::AfterBox, true}},
        {"a question: the key right behind the one that raised it answers", atQuestion(first(enter(Sight::Unread))),
         {Does::Answer, true}},
        {"a question: an Enter blind behind others, for after it", atQuestion(enter(Sight::Unread)),
         {Does::AfterBox, true}},
        {"a question: an Enter once read answers", atQuestion(enter(Sight::Read)), {Does::Answer, true}},
        {"a question: an Enter in the burst of the keys before it ends their line", endsTheirLine,
         {Does::AfterBox, true}},
        {"a question: its button's letter at a glance, no command typed on before it, answers",
         buttonLetter(Sight::Unread, false), {Does::Answer, true}},
        // ⌦↓↓↓↑⊘ typed on blind, Alt+S at a glance 140 ms after the delete's
        // question showed: he saw that one; the annul's did not exist yet.
        {"a question: that letter at a glance right behind a command, nothing answered at it, answers it",
         buttonLetter(Sight::Unread, true), {Does::Answer, true}},
        {"a question: that letter right behind a command, as it showed, for the question the command raises",
         buttonLetter(Sight::Through, true), {Does::AfterBox, true, false, false, false, true}},
        // ⌦ⓢ↓↓↓↑⊘ⓢ typed blind, the first Alt+S kept at the delete's question.
        {"a question: that letter at a glance right behind a command, answered before it, for the command's",
         answeredBefore(buttonLetter(Sight::Unread, true)), {Does::AfterBox, true, false, false, false, true}},
        {"a question: the same once read, for the command's too",
         answeredBefore(buttonLetter(Sight::Read, true)), {Does::AfterBox, true, false, false, false, true}},
        // ⌦↓↓↓↑⊘, a look-up, Alt+S: no command right before it.
        {"a question: that letter read after a look-up behind a command, answers it",
         buttonLetter(Sight::Read, false), {Does::Answer, true}},
        {"a question: that letter after a look-up, answered before the command, answers it all the same",
         answeredBefore(buttonLetter(Sight::Read, false)), {Does::Answer, true}},
        {"a question: that letter so kept, at the question it raised, blind there, answers",
         keptForIt(buttonLetter(Sight::Unread, true)), {Does::Answer, true}},
        {"a question: the same typed as it showed, behind others, answers",
         keptForIt(buttonLetter(Sight::Through, true)), {Does::Answer, true}},
        {"a question: the same, no times known, answers", noTimes(keptForIt(buttonLetter(Sight::Unknown, false))),
         {Does::Answer, true}},
        {"a question: so kept, a letter of no button of it, for after it",
         notItsButton(keptForIt(buttonLetter(Sight::Through, true))), {Does::AfterBox, true}},
        {"a warning: a letter so kept, for after it", warning(keptForIt(letter(Sight::Unread))),
         {Does::AfterBox, true}},
        {"a question: that letter as it showed, for after it", buttonLetter(Sight::Through, false),
         {Does::AfterBox, true}},
        {"a question: that letter once read answers, a command before it or not", buttonLetter(Sight::Read, true),
         {Does::Answer, true}},
        {"a warning: the key right behind the one that raised it answers", warning(first(enter(Sight::Through))),
         {Does::Answer, true, false, true}},
        {"a warning: a letter blind, for after it", warning(letter(Sight::Unread)), {Does::AfterBox, true}},
        {"a warning: an Enter at a glance mid-line, held", warning(midLine(enter(Sight::Unread))),
         {Does::HeldAtAGlance, true}},
        {"a warning: that Enter told to be his answer", told, {Does::Answer, true, false, true}},
        {"a warning: an Enter at a glance with no line open, for after it", warning(enter(Sight::Unread)),
         {Does::AfterBox, true}},
        {"a warning: an Enter as it showed, mid-line, for after it", warning(midLine(enter(Sight::Through))),
         {Does::AfterBox, true}},
        {"a warning: an Enter once read, mid-line, answers", warning(midLine(enter(Sight::Read))),
         {Does::Answer, true, false, true}},
        {"a warning: a letter once read, nothing before it, kept", warning(letter(Sight::Read)),
         {Does::Keep, true, false, true}},
        {"a warning: a letter once read behind keys for after it", warning(midLine(letter(Sight::Read))),
         {Does::AfterBox, true}},
        {"a warning: Alt with a letter none of its buttons has, to the box, which drops it", altOther,
         {Does::Answer, true, false, true}},
        {"a warning: a list switch behind a line keeps that line", listSwitch, {Does::SwitchWaits, true, true}},
        {"a warning: a list switch behind whole lines goes after them", switchBehindLines, {Does::AfterBox, true}},
        {"a warning: a letter behind a switch typed there waits with it", behindSwitch, {Does::SwitchWaits, true}},
        {"a warning: an Enter blind behind a switch typed there waits behind it", [&] {
             KeyAtBox k = warning(enter(Sight::Unread));
             k.switchedHere = true;
             return k;
         }(), {Does::BehindLines, true}},
        {"a warning: an Enter at a glance in the line typed behind a switch there, held",
         inLineBehindSwitch(enter(Sight::Unread)), {Does::HeldAtAGlance, true}},
        {"a warning: that Enter told to be his answer, however far his fingers had gone", toldBehindSwitch,
         {Does::Answer, true, false, true}},
        {"a warning: an Enter as it showed, in that line, waits behind the switch",
         inLineBehindSwitch(enter(Sight::Through)), {Does::BehindLines, true}},
        {"an Enter blind behind a switch typed there", enterBehindSwitch, {Does::SwitchWaits, true}},
        {"a letter at the box of a value left in its cell", behindCell, {Does::BehindLines}},
        {"a letter typed on in the grid's cells, kept", inCells, {Does::Keep}},
        {"a letter at a box untimed, kept", untimed, {Does::Keep}},
        {"an Enter at a box untimed answers", [] {
             KeyAtBox k;
             k.kind = BoxKey::Answer;
             k.enter = true;
             return k;
         }(), {Does::Answer}},
        {"a command typed blind, dropped", key(BoxKey::Drop, Sight::Unread), {Does::Drop}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AtBoxMeaning meant = keymeaning::atBox(c.key);
        EXPECT_EQ(int(meant.does), int(c.meant.does));
        EXPECT_EQ(meant.keyed, c.meant.keyed);
        EXPECT_EQ(meant.keepsLineBefore, c.meant.keepsLineBefore);
        EXPECT_EQ(meant.splitsLineAfter, c.meant.splitsLineAfter);
        EXPECT_EQ(meant.endsKeptLine, c.meant.endsKeptLine);
        EXPECT_EQ(meant.forQuestionAhead, c.meant.forQuestionAhead);
    }
}

// The key that answers a box, against the keys kept at it: what goes on
// after the answer, and where.
TEST(KeyMeaningTest, AnAnswerToABoxTakesTheKeysKeptAtItWhereTheyWereTypedFor)
{
    using keymeaning::AnswerAtBox;
    using keymeaning::AnswerMeaning;
    using Sight = TypedJournal::Sight;
    const auto answer = [](bool enter, Sight sight) {
        AnswerAtBox a;
        a.enter = enter;
        a.escape = !enter;
        a.atThisBox = true;
        a.sight = sight;
        a.keyTimed = sight != Sight::Unknown;
        return a;
    };
    // In the grid, cells typed on at the box and kept there.
    const auto inCells = [](AnswerAtBox a, bool kept = true) {
        a.typedThrough = true;
        a.enterTakesKept = true;
        a.keptHere = kept;
        a.keptBeganThrough = kept;
        return a;
    };
    // In quick entry, a line kept at a box that only warns, or tells of no choice.
    const auto lineKept = [](AnswerAtBox a, bool warns) {
        a.onlyWarns = warns;
        a.keptHere = true;
        a.keptEndsInText = true;
        return a;
    };
    // Shown at 5000, cells typed on as it showed, the Enter at 5210.
    const auto timed = [](AnswerAtBox a, QList<unsigned long> keptAt, unsigned long at = 5210) {
        a.boxAt = 5000;
        a.at = at;
        a.keptAt = QList<unsigned long>{4990, 5020, 5040} + keptAt;
        return a;
    };
    const AnswerAtBox blindBehindCells = timed(inCells(answer(true, Sight::Read)), {5195});
    // His Return once read, handed over in the millisecond of a key typed
    // at his pace once it could be read (the sweep's "xq2" and Return).
    const AnswerAtBox pairOnceRead = timed(inCells(answer(true, Sight::Read)), {5240, 5248, 5253}, 5254);
    // The same stamps, behind keys a stalled X server held from before it
    // could be read: typed blind behind them.
    const AnswerAtBox pairAfterStall = timed(inCells(answer(true, Sight::Read)), {5150, 5253, 5253}, 5254);
    AnswerAtBox behindSwitch = inCells(answer(true, Sight::Unread));
    behindSwitch.switchedHere = true;
    AnswerAtBox behindCell = answer(true, Sight::Unread);
    behindCell.typingBehindLines = true;
    behindCell.behindCellHere = true;
    AnswerAtBox behindCellRead = behindCell;
    behindCellRead.sight = Sight::Read;
    AnswerAtBox warnedWhileWaiting = lineKept(answer(true, Sight::Read), true);
    warnedWhileWaiting.nothingWaiting = false;
    AnswerAtBox takesKept = answer(true, Sight::Unread);
    takesKept.enterTakesKept = true;
    takesKept.keptHere = true;
    takesKept.keptInBurst = true;
    AnswerAtBox question = lineKept(answer(true, Sight::Read), true);
    question.question = true;

    // takesKept, readAnswer, readInCells, midLine, takesCells, typedGoesOn, enterWaits
    struct Case {
        const char* what;
        AnswerAtBox a;
        AnswerMeaning meant;
    };
    const std::vector<Case> cases = {
        {"grid: an Enter blind takes the cells, and goes on with them", inCells(answer(true, Sight::Unread)),
         {false, false, false, false, true, true, false}},
        {"grid: an Enter once read, the cells typed as it showed: its answer alone",
         inCells(answer(true, Sight::Read)), {false, false, true, false, true, true, false}},
        {"grid: an Esc once read likewise", inCells(answer(false, Sight::Read)),
         {false, false, true, false, true, true, false}},
        {"grid: an Enter right behind cells typed blind was typed for them", blindBehindCells,
         {false, false, false, false, true, true, false}},
        {"grid: an Enter once read, handed over with a key typed once read: its answer alone", pairOnceRead,
         {false, false, true, false, true, true, false}},
        {"grid: the same behind keys a stall held since before it could be read: for the cells", pairAfterStall,
         {false, false, false, false, true, true, false}},
        {"grid: an Enter blind with no cells kept goes on for the cell", inCells(answer(true, Sight::Unread), false),
         {false, false, false, false, false, true, false}},
        {"grid: an Enter once read with no cells kept answers alone", inCells(answer(true, Sight::Read), false),
         {}},
        {"grid: an Enter behind a list switch typed at the box waits behind it", behindSwitch,
         {false, false, false, false, true, true, true}},
        {"an Enter blind behind a value left in its cell waits with the cells", behindCell,
         {false, false, false, false, false, false, true}},
        {"an Enter once read at that value's box answers it alone", behindCellRead, {}},
        {"quick entry: an Enter once read at a box that warns, a line kept: the line goes on",
         lineKept(answer(true, Sight::Read), true), {false, true, false, false, false, false, false}},
        {"quick entry: the same while keys wait for the lines", warnedWhileWaiting, {}},
        {"quick entry: an Enter at a glance, a line kept: no answer of a line read",
         lineKept(answer(true, Sight::Unread), true), {}},
        {"quick entry: an Enter once read mid-line at a box of no choice: the line waits for what follows",
         lineKept(answer(true, Sight::Read), false), {false, false, false, true, false, false, false}},
        {"quick entry: the same at a glance", lineKept(answer(true, Sight::Unread), false),
         {false, false, false, true, false, false, false}},
        {"quick entry: the same as it showed, a blind Enter: no answer mid-line",
         lineKept(answer(true, Sight::Through), false), {}},
        {"an Enter in the burst behind keys kept at a box that refused a value takes them", takesKept,
         {true, false, false, false, false, false, false}},
        {"a question answered once read", question, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AnswerMeaning m = keymeaning::answering(c.a);
        EXPECT_EQ(m.takesKept, c.meant.takesKept);
        EXPECT_EQ(m.readAnswer, c.meant.readAnswer);
        EXPECT_EQ(m.readInCells, c.meant.readInCells);
        EXPECT_EQ(m.midLine, c.meant.midLine);
        EXPECT_EQ(m.takesCells, c.meant.takesCells);
        EXPECT_EQ(m.typedGoesOn, c.meant.typedGoesOn);
        EXPECT_EQ(m.enterWaits, c.meant.enterWaits);
    }
}

// A key's X time against the box's and the keys before it: typed blind
// (before the box could be read, or right behind a key that was, with no
// look-up between them) or seeing it. Keys an X server stalled as the box
// showed hands over together, stamped 0 or 1 ms apart once it goes on: they
// were typed after the key before them, blind where it was, however late
// they were stamped. A pair stamped together behind a key typed once the
// box could be read was typed seeing it.
TEST(KeyMeaningTest, AKeyTypedRightBehindABlindKeyWasTypedBlind)
{
    struct Case {
        const char* what;
        QList<unsigned long> before;
        unsigned long at;
        bool blind;
    };
    const std::vector<Case> cases = {
        {"behind a key typed as it showed", {5090}, 5210, true},
        {"behind a key typed just before it could be read", {5195}, 5210, true},
        {"behind a key typed once it could be read", {5200}, 5215, false},
        {"after a look-up behind a blind key", {5090}, 5390, false},
        {"just before a look-up behind a blind key", {5090}, 5389, true},
        {"the key before of unknown time", {0}, 5210, false},
        {"no key before", {}, 5210, false},
        {"the key of unknown time", {5090}, 0, false},
        {"itself before it could be read", {4000}, 5150, true},
        {"handed over with a key typed blind, both stamped once it could be read", {5090, 5330}, 5330, true},
        {"handed over 1 ms behind a key stamped with one typed blind", {5090, 5330, 5330}, 5331, true},
        {"handed over with a key typed just before it could be read", {5100, 5199}, 5200, true},
        {"handed over with a key typed at his pace once it could be read", {5243, 5248, 5253}, 5254, false},
        {"handed over with a key stamped late behind a blind key, as a busy machine's typist hands them over",
         {5060, 5635}, 5636, true},
        {"handed over in the same millisecond as a key stamped late behind a blind key", {5060, 5635}, 5635, true},
        {"handed over in the same millisecond as keys stamped late behind a blind key", {5060, 5635, 5635}, 5635,
         true},
        {"handed over in the same millisecond as a key typed at his pace after a look-up", {5060, 5630, 5635}, 5635,
         false},
        {"handed over with a key whose own key before is unknown", {5330}, 5330, false},
        {"2 ms behind a key stamped with one typed blind: at his pace", {5090, 5330, 5330}, 5332, false},
        {"stamped before the key before", {5090, 5331}, 5330, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keymeaning::typedOnBlind(c.at, 5000, c.before), c.blind);
    }
    // Across the wrap of X times.
    EXPECT_TRUE(keymeaning::typedOnBlind(0xD0UL, 0xFFFFFFE0UL, {0xFFFFFFF0UL}));
    EXPECT_TRUE(keymeaning::typedOnBlind(0x101UL, 0xFFFFFFE0UL, {0xFFFFFFF0UL, 0x100UL}));
    EXPECT_FALSE(keymeaning::typedOnBlind(0x131UL, 0xFFFFFFE0UL, {0xD0UL, 0xF0UL, 0x130UL}));
    // With no box timed, nothing was typed blind at it.
    EXPECT_FALSE(keymeaning::typedOnBlind(5210, 0, {5090}));
}

// An Enter or Esc on its way to the window with no box up: whether it is
// held as the operator's own answer to a box his fingers' keys answered
// first, for the key after it to tell, and which box; then what that key
// tells of it.
TEST(KeyMeaningTest, AnEnterOnItsWayIsHeldOnlyWhereItMayBeHisAnswerToABoxAnsweredFirst)
{
    using keymeaning::HeldAsAnswer;
    using keymeaning::KeyOnItsWay;
    // Shown at 5000 and gone, answered by no key of his.
    const QList<BoxSeen> gone{{0x2a, 5000, false, false, false}};
    const auto enterAt = [](unsigned long at) {
        KeyOnItsWay k;
        k.press = true;
        k.mayAnswerAlone = true;
        k.at = at;
        return k;
    };
    KeyOnItsWay release = enterAt(5250);
    release.press = false;
    KeyOnItsWay heldAlready = enterAt(5250);
    heldAlready.tentative = true;
    KeyOnItsWay told = enterAt(5250);
    told.told = true;
    KeyOnItsWay letter = enterAt(5250);
    letter.mayAnswerAlone = false;
    KeyOnItsWay behindLineEnter = enterAt(9000);
    behindLineEnter.answerTypedOn = [] { return true; };
    struct Case {
        const char* what;
        KeyOnItsWay key;
        QList<BoxSeen> boxes;
        HeldAsAnswer held;
    };
    const std::vector<Case> cases = {
        {"typed as he read a box gone: held for it", enterAt(5250), gone, {true, 0}},
        {"typed before it could be read", enterAt(5150), gone, {}},
        {"typed once he looked up from it", enterAt(5000 + TypedJournal::kReadMs + TypedJournal::kLookUpMs), gone, {}},
        {"no box gone", enterAt(5250), {}, {}},
        {"right behind a line whose Enter answered the box read: held for that box", behindLineEnter, {}, {true}},
        {"its release", release, gone, {}},
        {"held already", heldAlready, gone, {}},
        {"told already to end a line: never held again", told, gone, {}},
        {"a letter, or an Enter in the grid", letter, gone, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keymeaning::heldAsAnswer(c.key, c.boxes), c.held);
    }
    // Held together, behind lines put aside, each Enter for the same box:
    // once one of them answered it alone, the others are the Enters of lines.
    EXPECT_TRUE(keymeaning::heldForTheSameBox(true, 0x2a, 0x2a));
    EXPECT_FALSE(keymeaning::heldForTheSameBox(true, 0x2b, 0x2a)) << "held for another box";
    EXPECT_FALSE(keymeaning::heldForTheSameBox(false, 0x2a, 0x2a)) << "not held";
    EXPECT_FALSE(keymeaning::heldForTheSameBox(true, 0, 0)) << "boxes unknown";

    using keymeaning::HeldEnter;
    using Key = TypedJournal::Key;
    const Key enter{5120, true, false, 5105, false};
    Key escape = enter;
    escape.enter = false;
    Key afterCommand = enter;
    afterCommand.afterCommand = true;
    struct Told {
        const char* what;
        Key held;
        std::optional<Key> next;
        HeldEnter was;
    };
    const std::vector<Told> tells = {
        {"a letter right after: the line goes on, the Enter was the box's", enter, Key{5135, false, true},
         HeldEnter::AnsweredAlone},
        {"an Enter right after ends the line itself", enter, Key{5135, true, false}, HeldEnter::AnsweredAlone},
        {"a command right after: the Enter ended the line", enter, Key{5135, false, false}, HeldEnter::EndsLine},
        {"a letter once he looked up: a new line", enter, Key{5120 + TypedJournal::kLookUpMs, false, true},
         HeldEnter::EndsLine},
        {"nothing before he looked up", enter, std::nullopt, HeldEnter::EndsLine},
        {"an Esc ends no line", escape, std::nullopt, HeldEnter::AnsweredAlone},
        {"an Enter right behind a command had no line to end", afterCommand, std::nullopt, HeldEnter::AnsweredAlone},
    };
    for (const Told& c : tells) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keymeaning::heldEnterWas(c.held, c.next), c.was);
    }
    // A letter right after, behind a whole time, locator or date: the next
    // line begins, typed without Down; behind part of a token, or with a
    // blank first, the line goes on.
    const Key typedOn{5135, false, true};
    const std::vector<std::tuple<const char*, const char*, HeldEnter>> behind = {
        {"xq3aat 59349 jn73xg 13.38", "j", HeldEnter::EndsLine},
        {"xq3aat 59349 jn73xg 20260706", "2", HeldEnter::EndsLine},
        {"xq3aat 59349 jn73xg", "1", HeldEnter::EndsLine},
        {"xq3aat 59349 jn73xg 13.3", "8", HeldEnter::AnsweredAlone},
        {"xq3aat 59349 jn73xg 13.38", " ", HeldEnter::AnsweredAlone},
        {"xq3aat 593", "4", HeldEnter::AnsweredAlone},
    };
    for (const auto& [line, next, was] : behind) {
        SCOPED_TRACE(std::string(line) + "|" + next);
        EXPECT_EQ(keymeaning::heldEnterWas(enter, typedOn, QString::fromLatin1(line), QString::fromLatin1(next)), was);
    }
    // An Enter a box took as its answer, held behind the line it fell in:
    // one key answers one thing. What follows tells whether the line was
    // over as well, never how long after it came (330 ms: a busy machine's
    // gap).
    Key answered = enter;
    answered.answered = true;
    const Key late{5120 + 330, false, true};
    struct AfterAnswer {
        const char* what;
        std::optional<Key> next;
        const char* line;
        const char* nextText;
        HeldEnter was;
    };
    const std::vector<AfterAnswer> afterAnswer = {
        {"the token it fell in goes on, late", late, "xq2rbl 5913", "3", HeldEnter::AnsweredAlone},
        {"the token goes on, its time unknown", Key{0, false, true}, "xq2rbl 5913", "3", HeldEnter::AnsweredAlone},
        {"a blank, late, behind a whole token", late, "xq2rbl 59133 jn88hb", " ", HeldEnter::AnsweredAlone},
        {"text begun right behind a whole token: the next line", late, "xq2rbl 59133 jn88hb 16.17", "x",
         HeldEnter::EndsLine},
        {"an Enter of its own ends the line", Key{5450, true, false}, "xq2rbl 5913", "", HeldEnter::AnsweredAlone},
        {"a Down: the line was over", Key{5450, false, false}, "xq2rbl 5913", "", HeldEnter::EndsLine},
        {"nothing more, in the middle of a token", std::nullopt, "xq2rbl 5913", "", HeldEnter::AnsweredAlone},
        {"nothing more, behind a whole token", std::nullopt, "xq2rbl 59133 jn88hb 16.17", "", HeldEnter::EndsLine},
    };
    for (const AfterAnswer& c : afterAnswer) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keymeaning::heldEnterWas(answered, c.next, QString::fromLatin1(c.line),
                                           QString::fromLatin1(c.nextText)),
                  c.was);
    }
}

// An Enter held as his own answer to an out-of-hours box that a line's
// Enter typed at it answered first, told by a Down typed right behind it.
// Typed 5 ms a key, as the keys reach the key path: a question's answer
// letter at the end of a line leaves that line open, and the Enter ends it
// (taken for an answer, the line was joined to the next one and stored as
// one QSO); behind a move or a command no line is open.
TEST(KeyMeaningTest, AnEnterRightBehindAQuestionsAnswerLetterEndsTheLineTheLetterFollowed)
{
    using keymeaning::HeldEnter;
    using keymeaning::Pressed;
    using Key = TypedJournal::Key;
    const auto pressed = [](QChar c) {
        if (c == u'ⓢ' || c == u'ⓝ')
            return Pressed{false, false, true};
        if (c == u'⏎')
            return Pressed{false, true, false};
        // ↓ and ↑ moves, ⌦ a delete, ② Alt+2 a list switch.
        if (c == u'↓' || c == u'↑' || c == u'⌦' || c == u'②')
            return Pressed{};
        return Pressed{true, false, false};
    };
    const std::vector<std::tuple<const char*, const char*, HeldEnter>> cases = {
        {"xq9ban 59380 jn39ij 16.22ⓢ", "xq9ban 59380 jn39ij 16.22", HeldEnter::EndsLine},
        {"xq9ban 59380 jn39ij 16.22ⓝ", "xq9ban 59380 jn39ij 16.22", HeldEnter::EndsLine},
        {"xq9ban 5938ⓢ", "xq9ban 5938", HeldEnter::EndsLine},
        {"xq9ban 59380 jn39ij 16.22", "xq9ban 59380 jn39ij 16.22", HeldEnter::EndsLine},
        {"↓↓↑⌦ⓢ", "", HeldEnter::AnsweredAlone},
        {"16.35⏎↓ⓢ", "", HeldEnter::AnsweredAlone},
        {"xq9ban 59380 jn39ij 16.22②", "xq9ban 59380 jn39ij 16.22", HeldEnter::AnsweredAlone},
    };
    for (const auto& [typed, line, was] : cases) {
        const QString keys = QString::fromUtf8(typed);
        SCOPED_TRACE(keys.toStdString());
        unsigned long at = 62820000;
        bool noLine = true;
        for (const QChar c : keys) {
            noLine = keymeaning::leavesNoLine(pressed(c), noLine);
            at += 5;
        }
        const Key enter{at + 7, true, false, at, noLine};
        const Key down{at + 9, false, false};
        EXPECT_EQ(keymeaning::heldEnterWas(enter, down, QString::fromUtf8(line)), was);
    }
}

// The operator pauses long enough to look up: whether it counts as his
// look-up, and what it decides of an Enter held and of what was kept.
TEST(KeyMeaningTest, APauseIsALookUpUnlessHeIsInTheMiddleOfALineTypedBehindTheLines)
{
    using keymeaning::AtLookUp;
    using keymeaning::LookUpMeaning;
    using Does = LookUpMeaning::Does;
    const auto behindLines = [](bool grid) {
        AtLookUp s;
        s.typingBehindLines = true;
        s.lastPressedText = true;
        s.lastWaitingStartsText = true;
        s.grid = grid;
        return s;
    };
    AtLookUp keysSince;
    keysSince.keysSince = true;
    AtLookUp readingSwitch;
    readingSwitch.readingSwitchBox = true;
    AtLookUp behindCell = behindLines(false);
    behindCell.behindCell = true;
    AtLookUp afterCommand = behindLines(false);
    afterCommand.lastPressedText = false;
    const auto held = [](TypedJournal::Key enter) {
        AtLookUp s;
        s.enterHeld = true;
        s.heldEnter = enter;
        return s;
    };
    // He typed on behind the lines to the end of a line, its Enter last, and
    // paused while another station held the file: the keys of that line
    // still wait their turn.
    AtLookUp behindLinesStillQueued = afterCommand;
    behindLinesStillQueued.keysQueued = true;
    AtLookUp heldBehindKeys = held({5120, true, false});
    heldBehindKeys.keysQueued = true;
    AtLookUp heldAtBox = held({5120, true, false});
    heldAtBox.boxUp = true;
    // An Enter a box took as its answer in the middle of a token, nothing
    // typed after it yet; and behind a whole token.
    AtLookUp answeredMidToken = held({5120, true, false, 5105, false, true});
    answeredMidToken.heldLine = QStringLiteral("xq2rbl 5913");
    AtLookUp answeredBehindWhole = answeredMidToken;
    answeredBehindWhole.heldLine = QStringLiteral("xq2rbl 59133 jn88hb 16.17");
    struct Case {
        const char* what;
        AtLookUp at;
        LookUpMeaning meant;
    };
    const std::vector<Case> cases = {
        {"nothing held: what was kept comes back", {}, {Does::GiveBack, true}},
        {"keys came meanwhile: no look-up", keysSince, {}},
        {"the box a list switch was typed at still up: no look-up", readingSwitch, {}},
        {"in the middle of a line typed behind the lines: no look-up", behindLines(false), {}},
        {"a pause in a cell of the grid is a look-up", behindLines(true), {Does::GiveBack, true}},
        {"behind a value left in its cell, a look-up", behindCell, {Does::GiveBack, true}},
        {"behind the lines after a command: a look-up", afterCommand, {Does::GiveBack, true}},
        {"keys typed behind the lines before it still wait their turn: they wait for the lines", behindLinesStillQueued,
         {Does::GiveBack, true, true}},
        {"an Enter held, nothing after it: it ended its line", held({5120, true, false}), {Does::EnterEndsLine, true}},
        {"an Esc held: it answered the box alone", held({5120, false, false}), {Does::EnterAnsweredAlone, true}},
        {"an Enter held with keys behind it: they tell", heldBehindKeys, {Does::GiveBack, true}},
        {"an Enter held at a box up: the box tells", heldAtBox, {Does::GiveBack, true}},
        {"an answer held in the middle of a token: the line stands open", answeredMidToken,
         {Does::EnterAnsweredAlone, true}},
        {"an answer held behind a whole token: it ended the line", answeredBehindWhole,
         {Does::EnterEndsLine, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keymeaning::atLookUp(c.at), c.meant);
    }
}

// A box answered that a list switch was typed at, and the line typed at a
// box once the keys before it have gone on: whether they wait for the lines
// still to come back or go on now, and where the answering Enter goes.
TEST(KeyMeaningTest, WhatWasTypedAtABoxGoesOnOnceItIsAnsweredInTheOrderTyped)
{
    using keymeaning::AfterSwitch;
    using keymeaning::SwitchBoxAnswered;
    SwitchBoxAnswered warns;
    warns.switchedHere = true;
    warns.onlyWarns = true;
    SwitchBoxAnswered enterBehindLine = warns;
    enterBehindLine.byEnter = true;
    enterBehindLine.lastWaitingIsText = true;
    SwitchBoxAnswered enterBehindCommand = enterBehindLine;
    enterBehindCommand.lastWaitingIsText = false;
    SwitchBoxAnswered linesKept = warns;
    linesKept.linesToComeBack = true;
    SwitchBoxAnswered elsewhere = warns;
    elsewhere.switchedHere = false;
    SwitchBoxAnswered question = warns;
    question.onlyWarns = false;
    SwitchBoxAnswered cells = warns;
    cells.typedThrough = true;
    SwitchBoxAnswered behindCell = warns;
    behindCell.behindCell = true;
    struct Switch {
        const char* what;
        SwitchBoxAnswered s;
        AfterSwitch meant;
    };
    const std::vector<Switch> switches = {
        {"a warning: the switch goes on now", warns, {true, false, true}},
        {"answered by an Enter right behind a line typed behind the switch: held there", enterBehindLine,
         {true, true, true}},
        {"that Enter behind a command: no line for it to end", enterBehindCommand, {true, false, true}},
        {"a line still to come back: the switch waits for it", linesKept, {true, false, false}},
        {"the switch typed at another box", elsewhere, {}},
        {"a question: the switch waits for the lines as ever", question, {}},
        {"cells of the grid", cells, {}},
        {"keys waiting for a value left in its cell", behindCell, {}},
    };
    for (const Switch& c : switches) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keymeaning::afterSwitchAnswered(c.s), c.meant);
    }

    using keymeaning::LineAfterBoxMeaning;
    using keymeaning::LineAtBox;
    struct Line {
        const char* what;
        LineAtBox l;
        LineAfterBoxMeaning meant;
    };
    const std::vector<Line> lines = {
        {"a new QSO's line is kept, to come back after the lines before it", {true, false, false, true}, {}},
        {"a correction goes on as typed, the answering Enter held behind it", {false, false, false, true},
         {true, true}},
        {"a correction answered by Esc: no Enter", {false, false, false, false}, {true, false}},
        {"a new QSO's line with another box up goes on as typed", {true, true, false, true}, {true, true}},
        {"a new QSO's line behind keys waiting for the lines waits as typed", {true, false, true, true}, {true, true}},
    };
    for (const Line& c : lines) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keymeaning::lineAfterBox(c.l), c.meant);
    }
}

// Up and Down kept at a box, ahead of the line they lead to: each lands
// where it would have as typed, among the QSOs stored (10, 11, 12), the
// lines still to come back below them (lines 7 and 8) and the new QSO's
// line at the foot; not where the cursor stands once they come back.
TEST(KeyMeaningTest, MovesKeptAtABoxLeadWhereTheyWouldHaveAsTyped)
{
    using Typed = TypedJournal::Typed;
    const Typed newQso{};
    const auto qso = [](qint64 id) { return Typed{0, id}; };
    const auto line = [](int id) { return Typed{id, 0}; };
    const keymeaning::RowsAtBox plain{{10, 11, 12}, {}, 12};
    const keymeaning::RowsAtBox behindLines{{10, 11, 12}, {7, 8}, 12};
    // QSO 12 of another station read in below the one logged last.
    const keymeaning::RowsAtBox readIn{{10, 11, 12}, {}, 11};
    struct Case {
        const char* what;
        Typed from;
        const char* moves;  // U and D
        const keymeaning::RowsAtBox& rows;
        Typed to;
    };
    const std::vector<Case> cases = {
        {"Down, Down, Up, Up from the QSO just stored", qso(12), "DDUU", plain, qso(11)},
        {"Up from the new QSO's line", newQso, "U", plain, qso(12)},
        {"Down from the new QSO's line", newQso, "DD", plain, newQso},
        {"Up past the first QSO in reach", qso(11), "UUU", plain, qso(10)},
        {"Down, Down, Up, Up from the last line still to come back", line(8), "DDUU", behindLines, line(7)},
        {"Up from the new QSO's line below lines to come back", newQso, "U", behindLines, line(8)},
        {"Up from the first line to come back", line(7), "U", behindLines, qso(12)},
        {"Down from the QSO logged last, lines below it", qso(12), "D", behindLines, line(7)},
        {"Down from the QSO logged last, another's read in below it", qso(11), "D", readIn, newQso},
        {"Down between QSOs", qso(10), "D", plain, qso(11)},
        {"a QSO no longer in reach stays", qso(99), "UD", plain, qso(99)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Typed at = c.from;
        for (const char* m = c.moves; *m != 0; ++m)
            at = keymeaning::movedAtBox(at, *m == 'U', c.rows);
        EXPECT_EQ(at.line, c.to.line);
        EXPECT_EQ(at.qso, c.to.qso);
    }
}

// A key typed on the new QSO's line where a line came back and stands as
// it came. A line the kill cut is never sent as whole nor joined by a key
// typed before it came back: an Enter typed on right behind the line
// before (which brought it back) sent it, cut, as a QSO of its own. An
// Enter typed blind behind a Down that reached the empty new QSO's line
// before the line came back sent it, and the next line, typed as a new
// QSO, corrected it.
TEST(KeyMeaningTest, AKeyTypedBeforeALineCutShortCameBackLeavesItWaiting)
{
    using Does = keymeaning::CameBackKey;
    enum Key { Enter, Down, Text, Up };
    struct Case {
        const char* what;
        bool cut;
        Key key;
        bool typedBefore;
        Does does;
        bool blindBehindDown = false;
    };
    const std::vector<Case> cases = {
        {"Enter on a cut line, typed before it came back", true, Enter, true, Does::PutsBack},
        {"Enter on a cut line standing there: he finished it", true, Enter, false, Does::TypedOn},
        {"text on a cut line, typed before it came back", true, Text, true, Does::PutsBack},
        {"text on a cut line standing there: the rest of it", true, Text, false, Does::TypedOn},
        {"Down on a cut line, typed before it came back", true, Down, true, Does::PutsBack},
        {"Down on a cut line standing there", true, Down, false, Does::TypedOn},
        {"Up on a cut line, typed before it came back", true, Up, true, Does::TypedOn},
        {"Enter on a whole line, typed before it came back", false, Enter, true, Does::TypedOn},
        {"Enter on a whole line standing there", false, Enter, false, Does::TypedOn},
        {"text on a whole line standing there: another line", false, Text, false, Does::PutsBack},
        {"Down on a whole line: the next QSO", false, Down, false, Does::PutsBack},
        {"Enter on a whole line, blind behind a Down typed before it came back", false, Enter, true, Does::PutsBack,
         true},
        {"Enter on a whole line, blind behind that Down, typed once it had come back", false, Enter, false,
         Does::PutsBack, true},
        {"Enter on a cut line, blind behind that Down", true, Enter, false, Does::PutsBack, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keymeaning::onLineCameBack(
                      {c.cut, c.key == Enter, c.key == Down, c.key == Text, c.typedBefore, c.blindBehindDown}),
                  c.does);
    }
}

// A line sent whose write was refused (the disk full) waits aside as the
// line it was: a correction sent without Down on its QSO comes back there,
// never as a new QSO's line, and never stays in the line for the next line
// typed blind to join.
TEST(KeyMeaningTest, ALineWhoseWriteWasRefusedWaitsAsTheLineItWas)
{
    using Meaning = keymeaning::RefusedMeaning;
    struct Case {
        const char* what;
        keymeaning::LineRefused line;
        Meaning meaning;
    };
    const std::vector<Case> cases = {
        {"a new QSO's line", {false, true, 0}, {true, true, 0}},
        {"a correction of the QSO it was sent on", {false, false, 42}, {true, false, 42}},
        {"a correction of a QSO not known: it stays in the line", {false, false, 0}, {}},
        {"nothing typed", {true, true, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keymeaning::lineRefused(c.line), c.meaning);
    }
}

// A line kept to come back means what it would with no box: begun with
// Down a new QSO's; else it corrects the QSO it was typed on, or, typed
// right behind a line itself still to come back, before the box could be
// read, that line's QSO. Typed once he could read the box (that the line
// was not saved), it is a line of its own; but a box that showed before he
// ended the line before told of an earlier line, never of that one, however
// long he read it, until he looks up.
TEST(KeyMeaningTest, ALineKeptToComeBackCorrectsWhatItWasTypedBehind)
{
    struct Case {
        const char* what;
        keymeaning::LineKept line;
        keymeaning::KeptCorrects corrects;
    };
    constexpr unsigned long box = 0xffffff00ul;  // the X clock wraps as it shows
    const auto after = [](long ms) { return static_cast<unsigned long>(quint32(box + ms)); };
    const std::vector<Case> cases = {
        {"begun with Down", {true, 42, 0}, {}},
        {"begun with Down behind a line to come back", {true, 0, 3, true}, {}},
        {"on the new QSO's line", {false, 0, 0}, {}},
        {"on a QSO", {false, 42, 0}, {42, 0}},
        {"behind a line to come back, before the box could be read", {false, 0, 3, true}, {0, 3}},
        {"behind a line to come back, once the box could be read", {false, 0, 3, false}, {}},
        {"behind a line to come back typed after the QSO its box is about, before the box could be read",
         {false, 42, 3, true},
         {0, 3}},
        {"behind a line to come back typed after the QSO its box is about, once the box could be read",
         {false, 42, 3, false},
         {42, 0}},
        // The box an earlier line raised (the disk full) showed before he
        // ended the line before, its Enter answering the box once read; he
        // typed on behind that Enter.
        {"typed on behind a line ended at the box, once the box could be read",
         {false, 0, 3, false, box, after(237), true},
         {0, 3}},
        {"typed on behind a line ended at the box as it showed", {false, 0, 3, false, box, after(40), true}, {0, 3}},
        {"typed on behind a line ended at the box, on a QSO, once read",
         {false, 42, 3, false, box, after(237), true},
         {0, 3}},
        {"begun with Down behind a line ended at the box", {true, 0, 3, false, box, after(237), true}, {}},
        {"behind nothing, a box shown", {false, 42, 0, false, box, after(237), true}, {42, 0}},
        // Looked up, he types where the window shows him.
        {"after a look-up behind a line ended at the box, once read", {false, 0, 3, false, box, after(237)}, {}},
        {"after a look-up behind a line ended at the box, on a QSO, once read",
         {false, 42, 3, false, box, after(237)},
         {42, 0}},
        // A box shown once he had ended the line before may tell him of it.
        {"typed on behind a line ended before the box showed, once read",
         {false, 0, 3, false, box, after(-15), true},
         {}},
        {"typed on behind a line ended as the box showed, once read", {false, 0, 3, false, box, box, true}, {}},
        {"behind a line put aside (its keys' times unknown), once read", {false, 0, 3, false, box, 0}, {}},
        {"typed on behind a line ended at a box whose time is unknown, once read",
         {false, 0, 3, false, 0, after(237), true},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keymeaning::keptLineCorrects(c.line), c.corrects);
    }
}

// X times `ms` after `from`, oldest first, on a clock that wraps at 32 bits.
QList<unsigned long> timesAfter(unsigned long from, const QList<long>& ms)
{
    QList<unsigned long> at;
    for (const long m : ms)
        at << quint32(from + m);
    return at;
}

// A key was typed before a box could be read where it was typed so itself
// (before the box showed, or as it showed), or typed on with no look-up
// behind a key typed as it showed. Keys typed before it showed tell nothing
// of the time it took to read it.
TEST(KeyMeaningTest, AKeyTypedOnBehindKeysTypedAsTheBoxShowedWasTypedBeforeItCouldBeRead)
{
    struct Case {
        const char* what;
        QList<long> keysAt;  // after the box showed, in ms, oldest first
        bool unread;
    };
    const std::vector<Case> cases = {
        {"before it showed", {-400, -20}, true},
        {"as it showed", {-20, 50}, true},
        {"just before it could be read", {199}, true},
        {"once it could be read, alone", {250}, false},
        {"once it could be read, right behind a key typed as it showed", {-20, 50, 65, 80, 350}, true},
        {"a burst long on behind a key typed as it showed", {150, 400, 650, 900, 1150}, true},
        {"after a look-up behind keys typed as it showed", {50, 65, 400}, false},
        {"once it could be read, right behind keys typed only before it showed", {-400, -13, 250}, false},
        {"a burst long on behind keys typed only before it showed", {-13, 210, 450}, false},
    };
    constexpr unsigned long box = 0xffffff00ul;  // the X clock wraps as it shows
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keymeaning::typedBeforeBoxRead(timesAfter(box, c.keysAt), box), c.unread);
    }
    EXPECT_FALSE(keymeaning::typedBeforeBoxRead({quint32(box + 50)}, 0)) << "the box's time unknown";
    EXPECT_FALSE(keymeaning::typedBeforeBoxRead({0, quint32(box + 250)}, box)) << "a key's time unknown";
    EXPECT_FALSE(keymeaning::typedBeforeBoxRead({}, box)) << "no key";
}

// A key was typed on behind another where every key typed after that one
// came right behind the key before it, with no look-up.
TEST(KeyMeaningTest, AKeyTypedOnBehindAnotherWithNoLookUpBetween)
{
    struct Case {
        const char* what;
        QList<long> keysAt;  // after the key typed on behind, in ms, oldest first
        bool typedOn;
    };
    const std::vector<Case> cases = {
        {"right behind it", {-250, -235, 0, 15}, true},
        {"a burst on behind it", {0, 15, 30, 45, 60}, true},
        {"a burst long on behind it", {280, 560, 840}, true},
        {"after a look-up", {0, 15, 400}, false},
        {"a look-up right after it", {0, 320, 335}, false},
        {"it alone", {-15, 0}, false},
        {"before it", {-30, -15}, false},
    };
    constexpr unsigned long since = 0xffffff00ul;  // the X clock wraps on the way
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keymeaning::typedOnSince(timesAfter(since, c.keysAt), since), c.typedOn);
    }
    EXPECT_FALSE(keymeaning::typedOnSince({quint32(since + 15)}, 0)) << "its time unknown";
    EXPECT_FALSE(keymeaning::typedOnSince({0, quint32(since + 15)}, quint32(since - 15))) << "a key's time unknown";
    EXPECT_TRUE(keymeaning::typedOnSince({quint32(since + 15)}, since)) << "the keys before it not kept";
    EXPECT_FALSE(keymeaning::typedOnSince({}, since)) << "no key";
}

// A box answered once read in the middle of the line typed at it, while a
// write is held up: the keys typed right after the answer wait, and are
// that line's, its Enter with them, until the line takes them. Kept on
// disk as a line of their own, a kill split the line in two QSOs.
TEST(KeyMeaningTest, KeysWaitingRightAfterAnAnswerMidLineGoOnWithThatLine)
{
    // Keys at 15 ms a key from X time `from`: ⏎ an Enter, ⌫ a Backspace,
    // ↓ a Down, ⏸ a look-up (400 ms).
    const auto typed = [](const QString& script, unsigned long from) {
        std::vector<keymeaning::KeyWaiting> keys;
        unsigned long at = from;
        for (const QChar c : script) {
            if (c == u'⏸') {
                at += 400;
                continue;
            }
            keymeaning::KeyWaiting k;
            k.key.at = at;
            k.key.enter = c == u'⏎';
            k.backspace = c == u'⌫';
            k.key.text = !k.key.enter && c != u'↓';
            k.text = k.key.enter ? QStringLiteral("\r") : k.backspace ? QStringLiteral("\b") : c == u'↓' ? QString() : QString(c);
            keys.push_back(k);
            at += 15;
        }
        return keys;
    };
    struct Case {
        const char* what;
        const char* line;  // as it stands, answered at X time 1000
        const char* keys;  // waiting, the first typed at 1015
        keymeaning::KeptLineTakes takes;
    };
    const std::vector<Case> cases = {
        {"the rest of the line and its Enter", "xq0pbd 59926 jn2", "7vl 16.14⏎↓xq1aaa", {9, true}},
        {"the rest still being typed", "xq0pbd 59926 jn2", "7vl", {3, false}},
        {"a Backspace in the rest", "xq0pbd 59926 jn2", "7x⌫vl 16.14⏎", {11, true}},
        {"a look-up before the rest of a token the answer cut", "xq0pbd 59926 jn2", "⏸7vl 16.14⏎", {9, true}},
        {"a look-up in the middle of the rest", "xq0pbd 59926 jn2", "7v⏸l 16.14⏎", {9, true}},
        {"a look-up behind the blank after the serial: the rest of the line", "xq0pbd 59926 ", "⏸jn27vl 16.14⏎",
         {12, true}},
        {"a look-up behind a blank after a whole token: a line of its own", "xq0pbd 59926 jn27vl ", "⏸16.14⏎",
         {0, false}},
        {"a look-up behind a whole token: a line of its own", "xq0pbd 59926 jn27vl", "⏸16.14⏎", {0, false}},
        {"a look-up behind a blank typed on", "xq0pbd 59926 jn2", "7vl ⏸16.14⏎", {4, false}},
        {"an Enter after a look-up: the line comes back unsent", "xq0pbd 59926 jn2", "⏸⏎", {0, false}},
        {"a Down right after: the next QSO", "xq0pbd 59926 jn27vl 16.14", "↓xq1aaa", {0, false}},
        {"a letter right behind a whole time begins the next line", "xq0pbd 59926 jn27vl 16.14", "xq1aaa", {0, false}},
        {"only the Enter", "xq0pbd 59926 jn27vl 16.14", "⏎", {0, true}},
        {"nothing waiting", "xq0pbd 59926 jn2", "", {0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const keymeaning::KeptLineTakes takes =
            keymeaning::keptLineTakes(QString::fromUtf8(c.line), 1000, typed(QString::fromUtf8(c.keys), 1015));
        EXPECT_EQ(takes.joined, c.takes.joined);
        EXPECT_EQ(takes.ended, c.takes.ended);
    }
}

// After a look-up, a key goes on with the line a box's answer fell in only
// where that answer cut it short of a whole token, in a token or behind the
// blank after one, and the operator then finishes it; a line that stood at
// a whole token may have been over for him.
TEST(KeyMeaningTest, AKeyAfterALookUpGoesOnOnlyWithALineTheAnswerCutShort)
{
    struct Case {
        const char* line;  // as it stands
        const char* next;  // the text of the key typed after the look-up
        bool goesOn;
    };
    const std::vector<Case> cases = {
        {"xq2rbl 5913", "3", true},
        {"xq2rbl 5913", " ", true},
        {"xq2rbl 59133 jn8", "8", true},
        {"xq2rb", "l", true},
        {"xq2rbl 59133 ", "j", true},
        {"xq2rbl 59133  ", "j", true},
        {"xq2rbl ", "5", true},
        {"xq2rbl 59133 jn88hb ", "1", false},
        {"xq2rbl 59133 jn88hb 16.17 ", "x", false},
        {" ", "x", false},
        {"xq2rbl 59133 jn88hb", " ", false},
        {"xq2rbl 59133 jn88hb", "1", false},
        {"xq2rbl 59133 jn88hb 16.17", "x", false},
        {"xq2rbl 59133 20260704", "x", false},
        {"", "x", false},
        {"xq2rbl 5913", "", false},
        {"xq2rbl 5913", "\r", false},
        {"xq2rbl 5913", "\b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " | " + c.next);
        EXPECT_EQ(keymeaning::goesOnWithTokenCut(QString::fromUtf8(c.line), QString::fromUtf8(c.next)), c.goesOn);
    }
}

// A box raised by a key brought back from disk after a crash (a delete's
// question), keys kept with it still waiting: of the operator's keys
// waiting their turn behind them, only one typed after the box showed is
// handled at it. One typed before (a list switch typed while the lines came
// back) keeps its place behind the kept keys, which were typed before it.
TEST(KeyMeaningTest, OnlyAKeyTypedAfterABoxShowedIsHandledThereAheadOfKeysKeptFromDisk)
{
    // The box showed at X time 5000, the 12th key received.
    const keymeaning::KeyWaitingAtBox after{.at = 5270, .boxAt = 5000, .received = 14, .receivedByBox = 12,
                                            .keptAhead = true};
    const auto with = [&](auto change) {
        keymeaning::KeyWaitingAtBox k = after;
        change(k);
        return k;
    };
    const auto untimed = [&](int received) {
        return with([received](auto& k) {
            k.at = 0;
            k.boxAt = 0;
            k.received = received;
        });
    };
    struct Case {
        const char* what;
        keymeaning::KeyWaitingAtBox k;
        bool before;
        bool handled;
    };
    const std::vector<Case> cases = {
        {"typed once the box showed", after, false, true},
        {"typed before it showed, reaching the program after",
         with([](auto& k) { k.at = 4100; }), true, false},
        {"typed as it mapped", with([](auto& k) { k.at = 5000; }), false, true},
        {"the X clock wrapped between the box and the key",
         with([](auto& k) {
             k.boxAt = 0xfffffff0ul;
             k.at = 0x20ul;
         }),
         false, true},
        {"typed before the X clock wrapped, the box after",
         with([](auto& k) {
             k.boxAt = 0x20ul;
             k.at = 0xfffffff0ul;
         }),
         true, false},
        {"the box's time unknown, the key received after it showed", with([](auto& k) { k.boxAt = 0; }), false, true},
        {"no X times, the key received before the box showed", untimed(9), true, false},
        {"no X times, the key received as the last before the box", untimed(12), true, false},
        {"no X times, the key received right after the box showed", untimed(13), false, true},
        {"typed before it showed, nothing kept ahead: right behind the key that raised it",
         with([](auto& k) {
             k.at = 4100;
             k.keptAhead = false;
         }),
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keymeaning::typedBeforeBox(c.k), c.before);
        EXPECT_EQ(keymeaning::handledAtBox(c.k), c.handled);
    }
}

}  // namespace
}  // namespace kx
