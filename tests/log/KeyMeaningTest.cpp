// What a key means, decided without a window: tables of keys against what
// was on screen as they were typed.
#include "log/KeyMeaning.h"

#include <gtest/gtest.h>

#include <optional>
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
        {"no box shown", {}, 5250, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keymeaning::boxGoneAnsweredBy(QList<BoxSeen>(c.boxes.begin(), c.boxes.end()), c.keyAt), c.box);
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
}

}  // namespace
}  // namespace kx
