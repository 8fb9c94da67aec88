#pragma once

#include "log/LogKeys.h"
#include "log/TypedJournal.h"

#include <QList>

#include <functional>
#include <optional>
#include <vector>

namespace kx {

// What a key typed at the log window means, decided from the key (its X
// time, what it is), what was on screen as it was typed and the keys typed
// before it: plain decisions over values, which the key path (KeyPath)
// carries out. Times are the X server's, in ms (see TypedJournal::Sight).
namespace keymeaning {

// A box of the window shown lately, as the key path saw it.
struct BoxSeen {
    unsigned long window = 0;  // its X window; 0 where its time is unknown
    unsigned long at = 0;      // when it showed
    bool answered = false;     // a key of the operator's own answered it
    bool question = false;     // its answer decided (Yes or No)
    bool up = false;           // still on screen
    unsigned long goneAt = 0;  // when it went from the screen; 0 where unknown
};

// Of the boxes shown (oldest first), the one an Enter or Esc typed at
// `keyAt` may be the operator's own answer to, on its way as the box went
// (see TypedJournal::mayAnswerBoxGone): the last one gone that only told,
// that no key of his answered, and that he was reading as he typed it, or
// that still stood on his screen, once read, as he typed it. A
// question gone took its answer from the key that closed it: a key typed
// after it answers nothing of it, and ends the line it falls in. Its
// index; nullopt for none.
std::optional<qsizetype> boxGoneAnsweredBy(const QList<BoxSeen>& boxes, unsigned long keyAt);

// The key that closed a box, as far as whether it was the operator's own
// answer to it (BoxSeen::answered), so that no key typed later can be.
struct BoxClosed {
    bool byKey = false;      // a key of his closed it
    unsigned long at = 0;    // that key's X time
    unsigned long boxAt = 0;  // the box's
    // Keys typed at it are kept, to come back, and their X times (oldest
    // first, led by the key pressed before the first of them).
    bool keptHere = false;
    QList<unsigned long> keptAt;
};
// His answer where typed once the box could be read, and not on blind
// behind the keys kept at it (typedOnBlind): an Enter slow behind the last
// key of a line typed at the box, with no look-up between, is his fingers'
// Enter of that line, and his own answer may still come. With none of his
// keys kept at the box, whatever closed it is taken for his answer.
bool closedByHisAnswer(const BoxClosed& c);

// An Enter typed in the grid at the window of a box closed since (hidden,
// or gone from the window system): the station fell behind, and a key the
// operator typed before he could read the box closed it while it still
// stood on his screen. Times are the X server's.
struct EnterAtClosedBox {
    bool enterAlone = false;  // Enter, no modifier
    bool grid = false;        // an Enter typed on behind keys kept at a box takes them (the cells)
    bool question = false;    // its answer decided (Yes or No)
    unsigned long shownAt = 0;   // the box mapped
    unsigned long closedBy = 0;  // the key that closed it; 0 where none did, or an answer was taken since
    unsigned long at = 0;        // this Enter
    unsigned long before = 0;    // the key pressed before it
};
// Whether it is his answer to that box, which moves no cell: the box was
// closed by a key typed before it could be read (before it mapped, too: he
// could not have seen it), and he stopped to read it (a look-up since the
// key before) and typed this Enter once it could be read. An Enter typed on
// in the burst of the cells is the next cell's, whatever its time: the
// fingers of one typing blind never stopped for the box.
bool answersClosedBox(const EnterAtClosedBox& e);

// An Enter typed at a box of the quick-entry line that only warns, once the
// operator could glance at it but before it counts as read, not the key
// typed right behind the one that raised it, while the line typed at the box
// since stands open (its last key text): his answer, read at a glance, or
// that line's own Enter. The key after it tells (answeredAtAGlance).
bool mayAnswerAtAGlance(const TypedJournal::Key& enter, TypedJournal::Sight sight, bool firstAtBox, bool lineOpen);
// Whether such an Enter was his answer to the box: the key after it (`next`,
// whose text is `nextText`) goes on with the line, typed right after it.
// Else it ended the line: so too where the line before it (`lineBefore`)
// ends in a token that nothing typed on can make longer (a time with its
// minutes, a locator, a date) and the key after it is no blank: that key
// begins the next line, a correction typed without Down.
bool answeredAtAGlance(const TypedJournal::Key& enter, const TypedJournal::Key& next,
                       const QString& lineBefore = {}, const QString& nextText = {});
// Whether `line` ends in such a whole token.
bool endsInWholeToken(const QString& line);
// Whether an Enter that answered a box right behind such a token, the key
// after it (`nextText`) text and no blank, ended that line as well: the key
// begins the next line, however soon after it came. Wherever such an Enter
// is held for the key after it to tell, this rule is asked first.
bool endedLineToo(const QString& lineBefore, const QString& nextText);
// Whether a box took its answer in the middle of `line`: in a token, or
// behind the blank after a token no line ends in (it ends, blanks aside, in
// no whole token), and `nextText`, typed after that answer, goes on with
// it: text, a blank too. The operator knows he stopped in the middle of the
// line, and finishes it however long he looked up first, whether the line
// came back meanwhile or not. A line that stood at a whole token (blanks
// aside) when the box took his Enter may have been over for him: text
// typed after a look-up begins a line of its own.
bool goesOnWithTokenCut(const QString& line, const QString& nextText);

// A key of the operator's waiting its turn while a box of the window is
// up, behind keys brought back from disk that wait for that box (one of
// them raised it).
struct KeyWaitingAtBox {
    unsigned long at = 0;     // its X time; 0 where unknown
    unsigned long boxAt = 0;  // the box's, as it showed; 0 where unknown
    // Where a time is unknown: the keys received when it came (itself
    // included), and when the box showed.
    int received = 0;
    int receivedByBox = 0;
    bool keptAhead = false;  // such keys wait ahead of it
};
// Whether it was typed before the box showed: by the X server's times
// where both are known, else by the order the keys reached the program.
bool typedBeforeBox(const KeyWaitingAtBox& k);
// Whether it is handled at the box now. One typed before the box showed
// could not have been meant for it: it keeps its place behind the keys
// brought back from disk, and goes on after them as typed. (With none
// ahead of it, it is the key typed right behind the one that raised the
// box, and the box takes it as ever.)
bool handledAtBox(const KeyWaitingAtBox& k);

// A key pressed while a box of the window is up, and what stood around it
// as it was typed.
struct KeyAtBox {
    logkeys::BoxKey kind = logkeys::BoxKey::Drop;  // what a box makes of it (logkeys::boxKey)
    bool enter = false;
    bool movesWithinBox = false;  // logkeys::movesWithinBox
    bool answersThisBox = true;   // not Alt with a letter none of the box's buttons has
    bool mnemonic = false;        // Alt with a letter one of the box's buttons has
    TypedJournal::Key key;
    TypedJournal::Sight sight = TypedJournal::Sight::Unknown;
    // The box's time and the key's are known: the key is judged by them.
    bool timed = false;
    bool firstAtBox = false;  // typed right behind the key that raised the box
    bool question = false;    // its answer decides (Yes or No)
    bool typedThrough = false;  // the keys typed blind at it go on as typed (cells of the grid)
    // A box of the quick-entry line that only warns: the QSO stands as
    // typed whatever the answer.
    bool onlyWarns = false;
    bool switchedHere = false;    // a list switch was typed at this box
    // The last key waiting behind that switch is text: the line typed for
    // the list chosen stands open.
    bool lineOpenBehindSwitch = false;
    bool behindCellHere = false;  // it tells of a value left in its cell that keys wait behind
    // An Enter held in the middle of a line, which the key after it told
    // was his answer read at a glance.
    bool answerAtAGlance = false;
    // The keys typed at the box before it, to go on after it: none; an
    // Enter among them; the last of them text (a line stands open); an
    // Enter typed in the same burst as the last of them.
    bool nothingBefore = true;
    bool enterBefore = false;
    bool lineOpen = false;
    bool inBurstBehindThem = false;
    // The key typed right before it, with no look-up between, is a command
    // kept at the box (neither text, Enter, Esc nor a move: a key that may
    // raise a question of its own).
    bool commandRightBefore = false;
    // Among the keys kept at the question before that command, one typed to
    // answer it: its button's letter, Esc, or an Enter with no line open.
    bool answeredBeforeCommand = false;
    // Judged before, at a question up then, a button letter typed for the
    // question of the command right before it: for the question that
    // command raises, this one or the first it meets.
    bool forQuestionAhead = false;
    // An Enter held at the box right before it, as his possible answer to a
    // box before this one, which this key told ended its line; that line
    // was being kept at the box (its last key kept there, text).
    bool heldEnterEnded = false;
    bool keptLineOpen = false;
    // Whether the key, a command the box would drop, waits for the lines
    // still to come back (a list switch); asked only where it matters.
    std::function<bool()> waitsForLines = [] { return false; };
};
struct AtBoxMeaning {
    enum class Does {
        WithinBox,      // moves within a question read: the box's alone
        AfterBox,       // typed for what comes after the box: goes on then, as typed
        HeldAtAGlance,  // an Enter that may be his answer read at a glance (mayAnswerAtAGlance)
        BehindLines,    // waits behind a list switch or a value left in its cell
        SwitchWaits,    // a list switch: it and the keys after it wait for the lines
        Drop,
        Keep,           // kept at the box, to come back once the operator looks up
        Answer,         // answers the box
    };
    Does does = Does::Drop;
    // It counts as a key typed at the box (TypedJournal::keyedAtBox).
    bool keyed = false;
    // A list switch typed on at the box: the line typed before it there is
    // kept at the box, to come back, and the switch waits for it.
    bool keepsLineBefore = false;
    // Answered while the last line typed at the box was being typed: that
    // line goes on after the others (KeyPath::lineAfterBox).
    bool splitsLineAfter = false;
    // The held Enter before it ended the line kept at the box: that line is
    // whole there, and comes back unsent as every line typed at a box; this
    // key, kept, begins the next.
    bool endsKeptLine = false;
    // Its button's letter typed for the question of the command right
    // before it: goes on after this one, and answers that question.
    bool forQuestionAhead = false;
    bool operator==(const AtBoxMeaning&) const = default;
};
// What a key pressed at a box means. A question is answered only by a key
// typed once it could be read, or by the one typed right behind the key that
// raised it, or by its own button's letter typed once it could be glanced at:
// he saw that question, and the one a command typed before the letter may
// raise does not exist yet. The other keys typed at it were typed for what
// comes after it. So was its button's letter typed right behind a command,
// with no look-up between, where the question already has its answer among
// the keys kept at it, or where the letter came as the question showed: it
// is kept for the question that command raises, and answers it as it shows
// (forQuestionAhead).
// A box of the quick-entry line that only warns likewise, and an Enter
// typed at it in the middle of a line, before it counts as read, waits for
// the key after it to tell whether it was his answer: behind a list switch
// typed there too, in the middle of the line typed for the list chosen.
AtBoxMeaning atBox(const KeyAtBox& k);

// A key that answers a box (atBox's Does::Answer), and what stood around it.
struct AnswerAtBox {
    bool enter = false;
    bool escape = false;
    bool typedThrough = false;  // the keys typed blind at the box go on as typed (cells of the grid)
    bool atThisBox = false;     // typed at the box up, whose time the sight is judged by
    bool question = false;
    bool onlyWarns = false;       // the QSO stands as typed whatever the answer
    bool enterTakesKept = false;  // an Enter typed on behind keys kept at a box takes them (the grid)
    TypedJournal::Sight sight = TypedJournal::Sight::Unknown;
    bool keyTimed = false;  // the key's X time is known
    bool switchedHere = false;
    bool behindCellHere = false;
    bool typingBehindLines = false;  // the keys typed blind join those waiting for the lines
    bool nothingWaiting = true;      // no key waits for the lines
    // Keys typed at this box are kept, to come back: the last list of them
    // was begun at it; the answer came in the same burst as their last key;
    // their first key was typed as the box showed; their last key is text.
    bool keptHere = false;
    bool keptInBurst = false;
    bool keptBeganThrough = false;
    bool keptEndsInText = false;
    // X times (0 where unknown): the key's, the box's, and the kept keys'
    // (oldest first, led by the key pressed before the first of them), to
    // tell whether the key was typed on blind behind them.
    unsigned long at = 0;
    unsigned long boxAt = 0;
    QList<unsigned long> keptAt;
};
struct AnswerMeaning {
    // The Enter, typed on without a pause behind keys kept at a box that
    // refused a value, goes on right behind them once they are back.
    bool takesKept = false;
    // Answered once read while the fingers went on with the next line: that
    // line's keys go on at once, and those typed right after the answer
    // join them.
    bool readAnswer = false;
    // In the grid, answered once read by fingers that went on with the cells
    // as it showed: the cells typed at it go on without the answer.
    bool readInCells = false;
    // In quick entry, an Enter once read in the middle of the line kept at a
    // box that tells of no choice: it answers the box alone, and the keys
    // typed right after it go on with that line.
    bool midLine = false;
    // The cells kept at the box go on as typed once it is answered...
    bool takesCells = false;
    // ...and with them the Enter, typed for them (typedGoesOn), or it waits
    // behind a list switch or a value left in its cell (enterWaits).
    bool typedGoesOn = false;
    bool enterWaits = false;
    bool operator==(const AnswerMeaning&) const = default;
};
AnswerMeaning answering(const AnswerAtBox& a);

// Whether a key stamped `at` was typed on blind at a box shown at `boxAt`,
// behind keys stamped `before` (oldest first): stamped before the box could
// be read, or right behind a key that was, with no look-up between them.
// Keys stamped 0-1 ms apart were handed over together (a stalled X server,
// or a busy machine's program typing late, hands over the keys queued
// meanwhile): their stamps tell only that they were typed after the key
// before them. Behind a key typed blind they are blind, however late;
// behind one stamped once the box could be read, they were typed seeing it.
bool typedOnBlind(unsigned long at, unsigned long boxAt, const QList<unsigned long>& before);

// ----- Enters and Escs held for the key after them to tell

// A key pressed, as far as the line an Enter typed right behind it would
// end.
struct Pressed {
    bool joinsLine = false;   // text of a line, or Backspace
    bool enterOrEsc = false;
    bool altLetter = false;   // Alt with a letter: a box's answer, or nothing
};
// Whether, once `k` is pressed, no line stands open for an Enter typed right
// behind it to end (TypedJournal::Key::afterCommand): a move or a command
// leaves none. Alt with a letter answers a box or types nothing: the line
// stands as the key before it left it (`noneBefore`), so the line a
// question's answer was typed at the end of is still there for the Enter
// after it.
bool leavesNoLine(const Pressed& k, bool noneBefore);

// Whether an Enter or Esc held until the key after it (`next`; nullopt where
// the operator looked up first) answered a box alone, or ended the line
// typed on as well (see TypedJournal::answeredAlone). One a box took as its
// answer (`held.answered`) is told by what follows alone, never by when: text
// or an Enter goes on, other keys say the line was over, and with nothing
// more only a whole token ends it.
enum class HeldEnter {
    AnsweredAlone,  // dropped: the box took it
    EndsLine,       // it goes on first, ending its line
};
// `lineBefore` and `nextText`: the line it was typed behind, the text of
// the key after it (see endedLineToo).
HeldEnter heldEnterWas(const TypedJournal::Key& held, const std::optional<TypedJournal::Key>& next,
                       const QString& lineBefore = {}, const QString& nextText = {});

// A key on its way to the window, no box up, as far as whether it is held as
// the operator's own answer to a box: a box gone that the Enter of a line
// typed on at it, or a key typed blind, answered first.
struct KeyOnItsWay {
    bool press = false;
    bool tentative = false;       // held already
    bool told = false;            // an Enter the key after it told ended a line
    bool mayAnswerAlone = false;  // Enter or Esc alone, in quick entry
    unsigned long at = 0;         // its X time
    // Typed right after a box was answered by the Enter of a line typed on
    // at it once read (TypedJournal::answerTypedOn, asked once, only where
    // it matters).
    std::function<bool()> answerTypedOn = [] { return false; };
};
struct HeldAsAnswer {
    bool held = false;
    // The box gone it may answer, of those given; nullopt where it is the
    // box the line's Enter answered.
    std::optional<qsizetype> box;
    bool operator==(const HeldAsAnswer&) const = default;
};
HeldAsAnswer heldAsAnswer(const KeyOnItsWay& k, const QList<BoxSeen>& boxes);
// A held key (`held`: a press held for the key after it) was held as the
// answer to the box of X window `window` (0 where unknown), and another held
// key, for the box of `answered`, was just told to have answered its box
// alone: whether the first was held for that same box, and so can no longer
// answer it (a box takes one answer; keys held together behind lines put
// aside are told one by one).
bool heldForTheSameBox(bool held, unsigned long window, unsigned long answered);

// ----- the operator's look-up

// What stood when the operator paused long enough to look up.
struct AtLookUp {
    bool keysSince = false;         // keys came in while the pause was being told
    bool readingSwitchBox = false;  // the box a list switch was typed at is still up
    // Keys typed blind join those waiting for the lines still to come back,
    // the last of them text of a line (the journal's last key pressed, and
    // the last key waiting): he is in the middle of a line behind them.
    bool typingBehindLines = false;
    bool lastPressedText = false;
    bool lastWaitingStartsText = false;
    bool behindCell = false;  // they wait for a value left in its cell
    bool grid = false;        // an Enter typed on takes the keys kept (the grid)
    bool enterHeld = false;   // an Enter waits for the key after it to tell
    TypedJournal::Key heldEnter;
    QString heldLine;  // the line standing that it may end
    bool keysQueued = false;  // keys received before the pause still wait their turn
    bool boxUp = false;
};
struct LookUpMeaning {
    enum class Does {
        Nothing,           // no look-up (keys came, a switch's box read, a line typed behind)
        EnterAnsweredAlone,  // the held Enter answered its box alone: dropped
        EnterEndsLine,     // the held Enter ended its line: it goes on first
        GiveBack,          // what was kept at boxes, and what waits for the lines, goes on
    };
    Does does = Does::Nothing;
    // From now on what he types is typed seeing what came back, not blind
    // behind the lines.
    bool looksUp = false;
    // The keys received before the pause, still waiting their turn, were
    // typed blind behind the lines: they wait for them whatever he types
    // after it.
    bool queuedBehindLines = false;
    bool operator==(const LookUpMeaning&) const = default;
};
LookUpMeaning atLookUp(const AtLookUp& s);

// ----- a box answered, and the keys typed at it

// A box was answered that a list switch was typed at.
struct SwitchBoxAnswered {
    bool switchedHere = false;
    bool behindCell = false;  // keys wait for a value left in its cell
    bool onlyWarns = false;
    bool typedThrough = false;
    bool byEnter = false;            // the answer was an Enter
    bool lastWaitingIsText = false;  // the last key waiting behind the switch joins a line
    bool linesToComeBack = false;    // lines kept at boxes are still to come back
};
struct AfterSwitch {
    // A box of the quick-entry line that only warns told of a line stored:
    // the switch, and what was typed behind it, need wait only for lines
    // still to come back.
    bool acts = false;
    // The answering Enter, typed once read right behind a line typed
    // behind the switch, may have ended that line too: held behind it, for
    // the key after it to tell.
    bool holdsEnter = false;
    // Nothing is still to come back: they go on now, in the order typed.
    bool goesOn = false;
    bool operator==(const AfterSwitch&) const = default;
};
AfterSwitch afterSwitchAnswered(const SwitchBoxAnswered& s);

// The line the keys typed at a box ended on, once the keys before it have
// gone on.
struct LineAtBox {
    bool newQso = false;             // begun with Down
    bool boxUp = false;              // another box is up by then
    bool typingBehindLines = false;  // keys typed before it wait for the lines
    bool answerIsEnter = false;      // the box's answer was an Enter
};
struct LineAfterBoxMeaning {
    // It goes on at once as typed (a correction, or behind keys waiting),
    // rather than being kept to come back after the lines before it.
    bool asTyped = false;
    // The answering Enter goes on behind it, held for the key after it.
    bool enterHeld = false;
    bool operator==(const LineAfterBoxMeaning&) const = default;
};
LineAfterBoxMeaning lineAfterBox(const LineAtBox& l);

// ----- a line whose write was refused

// A quick-entry line sent whose write was refused (the disk full): as the
// cursor stood at its Enter.
struct LineRefused {
    bool empty = false;   // nothing to keep
    bool newQso = false;  // sent on the new QSO's line
    qint64 on = 0;        // else the QSO it corrects; 0 where none is known
};
struct RefusedMeaning {
    // It waits aside, to come back at the operator's pause: the keys typed
    // meanwhile make lines of their own, never joined to it.
    bool putAside = false;
    // Kept as a new QSO's line (begun with Down), else as the correction
    // of QSO `corrects`, on which it comes back, in the order typed.
    bool down = false;
    qint64 corrects = 0;
    bool operator==(const RefusedMeaning&) const = default;
};
// Put aside it keeps its meaning: a correction is never sent again as a
// QSO of its own. One whose QSO is unknown stays in the line, unsent.
RefusedMeaning lineRefused(const LineRefused& l);

// Whether the last of the keys pressed at `keysAt` (X times, oldest first)
// was typed before the box shown at `boxAt` could be read: so typed itself,
// or typed on with no look-up behind a key typed so as it showed. A key typed
// before it showed tells nothing of a pause across the time to read it. Not
// where a time is unknown.
bool typedBeforeBoxRead(const QList<unsigned long>& keysAt, unsigned long boxAt);

// Whether the last of the keys pressed at `keysAt` (X times, oldest first)
// was typed after `since` and on from it with no look-up: every key typed
// after it right behind the one before, the first right behind it. Not
// where a time is unknown.
bool typedOnSince(const QList<unsigned long>& keysAt, unsigned long since);

// A line kept to come back (typed at a box, or put aside), or begun on the
// new QSO's line behind such a line, as it was typed: begun with Down; the
// QSO the cursor stood on (the one its box is about), 0 for the new QSO's
// line; the line typed last before it (0 for none) where that line is itself
// still to come back and no key typed since its Enter has reached the window;
// whether its first key was typed before the last box could be read; and
// when that box showed and when the line before's last key was typed, its
// Enter where known (X times, 0 where unknown), and whether its first key
// was typed on behind that one with no look-up (typedOnSince). Then that
// Enter left the cursor on that line's QSO, not yet stored, and nothing he
// saw since told him otherwise; once he could read that the line was not
// saved, he types a line of its own. A box that showed before he ended the
// line before told him of a line before that one, never that it was not
// saved, however long he read it; but once he has looked up he types where
// the window shows him.
struct LineKept {
    bool down = false;
    qint64 typedOn = 0;
    int lineBefore = 0;
    bool beforeBoxRead = false;
    unsigned long boxAt = 0;
    unsigned long lineBeforeLastAt = 0;
    bool typedOnBehind = false;
};
// What it corrects: the QSO `qso`, or the QSO line `line` is stored as;
// neither (both 0), it is a new QSO's line.
struct KeptCorrects {
    qint64 qso = 0;
    int line = 0;
    bool operator==(const KeptCorrects&) const = default;
};
KeptCorrects keptLineCorrects(const LineKept& l);


// ----- a line that came back

// A key typed on the new QSO's line while a line that came back (kept at a
// box, or after a crash) stands there as it came, no key typed on it yet.
struct OnLineCameBack {
    bool cut = false;    // the line was cut short: its Enter never came
    bool enter = false;  // an Enter
    bool down = false;   // a Down
    bool text = false;   // text of a line
    // Typed before the line came back, by the X server's times (false where
    // either is unknown).
    bool typedBefore = false;
    // Typed before the line could be read, right behind a Down typed before
    // it came back (to the new QSO's line, then empty).
    bool blindBehindDown = false;
};
enum class CameBackKey {
    TypedOn,   // acts on the line: an Enter sends it, text goes on with it
    PutsBack,  // the line waits for his next pause; the key acts on the empty line
};
// A whole line is sent by an Enter, and waits while he starts another line
// (text, or Down to a new QSO). A line cut short is his to finish: what he
// types once it stands there goes on with it, and an Enter then sends it
// as he finished it; a key typed before it came back (an Enter typed on
// behind the line before, a line begun) was typed on the empty line: it
// never sends the cut line as whole, nor joins it. An Enter typed blind
// right behind a Down that left for the empty new QSO's line before the
// line came back was typed on that empty line: it never sends the line
// (stored, the line would stand current, and the next one, typed as a new
// QSO, would correct it).
CameBackKey onLineCameBack(const OnLineCameBack& k);

// ----- keys waiting behind a line answered in its middle

// A key on its way, as the line it may join sees it.
struct KeyWaiting {
    TypedJournal::Key key;
    QString text;
    bool backspace = false;
};
// Of the keys waiting (a write held up), in the order typed, how many of
// the first go on with the line kept at a box whose answer fell in its
// middle (TypedJournal::answeredInKeptLine), the line `line` as it stands
// and its last key taken at `lastAt`, and whether the key after them is
// the Enter ending it: what the line will be once they are handled, and
// so what it is until then. They are judged as they will be then
// (TypedJournal::keyGoesOnWithKeptLine, and no key right behind a whole
// token, which begins the next line).
struct KeptLineTakes {
    int joined = 0;
    bool ended = false;
    bool operator==(const KeptLineTakes&) const = default;
};
KeptLineTakes keptLineTakes(QString line, unsigned long lastAt, const std::vector<KeyWaiting>& keys);

// ----- moves kept at a box

// The rows as the operator had them while he typed at a box, top to
// bottom: the QSOs stored (those within reach, by key), then the lines
// still to come back, each a new QSO's (by name), then the new QSO's line.
struct RowsAtBox {
    std::vector<qint64> stored;
    std::vector<int> lines;
    // The QSO this station logged last: Down from it passes any QSO of
    // another station read in below it.
    qint64 loggedLast = 0;
};
// Where an Up (`up`) or a Down kept at a box, ahead of any other key of its
// line, leads from `from` (a stored QSO, a line still to come back, or,
// naming neither, the new QSO's line): named as it was typed, so that the
// line lands there however many QSOs are stored before it comes back. A
// place not among the rows stays where it is.
TypedJournal::Typed movedAtBox(const TypedJournal::Typed& from, bool up, const RowsAtBox& rows);

}  // namespace keymeaning

}  // namespace kx
