#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtGlobal>

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace kx {

// What the operator typed ahead of what the log shows, line by line: each
// line typed at a box or put aside when its write failed, from the moment it
// is named (KeyPath::setLineKept) until it is stored or dropped; the line
// standing in the quick-entry line and the one being stored; and where the
// keys waiting for those lines were typed. It decides which number a line
// is stored with, which number "Siguiente nº" shows beside it, and where
// the keys waiting for the lines go on; the window asks it and carries out.
class TypedJournal {
public:
    // A number kept for a line, in its list.
    struct Serial {
        int list = 0;
        qint64 number = 0;
        // What the line, stored as a new QSO, copies from the latest QSO:
        // as it stood when the number was kept, in the order typed.
        QVariantList copied;
        // A line brought back after a crash copies, as it is stored, the
        // latest of the QSOs numbered below this one, those typed before it:
        // never one typed after it and stored before the crash. 0 where
        // `copied` holds what it copies.
        qint64 copiesBelow = 0;
        bool operator==(const Serial&) const = default;
    };
    // The row of the grid a line typed at a box was typed on: the QSO stored
    // there, or (0) the new QSO's row, with whether that row had its start
    // (which fails while another station holds the file), and the last QSO
    // stored here then.
    struct GridRow {
        qint64 qso = 0;
        bool started = false;
        qint64 lastStored = 0;
    };

    // ----- what was on screen as a key was typed
    // Times are the X server's, in ms as it stamps keys (wrapping at 32
    // bits); 0 where unknown, off X.
    // From `from` to `at` on that clock, negative where `at` came first:
    // right across its wrap.
    static qint32 msAfter(unsigned long at, unsigned long from) { return qint32(quint32(at) - quint32(from)); }
    // A box is read, and answered seeing it, no sooner than this after it
    // shows: keys typed before were typed without it.
    static constexpr int kReadMs = 200;
    // A key typed this soon after a box showed was typed by fingers going on
    // past it, not by an operator who stopped to look at it first.
    static constexpr int kThroughMs = kReadMs / 2;
    // An operator typing on without looking leaves less than this between
    // two keys; after it he has looked up and sees what is on screen.
    static constexpr int kLookUpMs = 300;
    enum class Sight {
        Unknown,  // a time is unknown
        Through,  // as the box showed, the fingers going on past it
        Unread,   // before the box could be read
        Read,     // once the box could be read
    };
    static Sight sight(unsigned long keyAt, unsigned long boxAt);
    // Typed before the box could be read (as it showed, too).
    static bool blind(Sight s) { return s == Sight::Through || s == Sight::Unread; }
    // Whether a key typed at `at` was typed in the same burst as one at
    // `after`, without looking up between them.
    static bool rightAfter(unsigned long at, unsigned long after)
    {
        return msAfter(at, after) < kLookUpMs;
    }
    // The same of two keys' times as they reached the program (ms since
    // the epoch).
    static bool sameBurst(qint64 at, qint64 after) { return at - after < kLookUpMs; }
    // A key pressed, as the rules of the journal see it.
    struct Key {
        unsigned long at = 0;  // its X time
        bool enter = false;
        bool text = false;  // it joins a line (printable, or Backspace)
        // The key pressed before it (modifiers alone aside): its X time (0
        // where unknown), and whether it was a move or a command (neither
        // text of a line nor an Enter or Esc, which a box may have taken).
        unsigned long beforeAt = 0;
        bool afterCommand = false;
        // An Enter a box took as its answer, held behind the line it fell in.
        bool answered = false;
    };
    // Whether no line stood open for the Enter `key` to end: the key typed
    // right before it, in the same burst, was a move or a command.
    static bool noLineOpen(const Key& key)
    {
        return key.afterCommand && key.at != 0 && key.beforeAt != 0 && rightAfter(key.at, key.beforeAt);
    }
    // Whether the Enter typed at `answerAt` to answer a box in the middle of
    // a line ended that line too, `next` the key typed after it: not when
    // that key is an Enter, which ends it, nor when it goes on with the
    // line, typed right after.
    static bool answerEndedLine(unsigned long answerAt, const Key& next);
    // Whether an Enter or Esc typed at a box, held until the key after it
    // (`next`; nullopt where none came before the operator looked up),
    // answered that box alone. An Esc did, as it ends no line; so did an
    // Enter with no line to end (see noLineOpen). Else an Enter did where it
    // fell in the middle of a line (see answerEndedLine), and else ended the
    // line typed on as well.
    static bool answeredAlone(const Key& key, const std::optional<Key>& next)
    {
        if (!key.enter || noLineOpen(key))
            return true;
        return next && !answerEndedLine(key.at, *next);
    }

    // The box up showed at `at` (0 where unknown): the keys typed at it are
    // judged against that time.
    void boxShown(unsigned long at)
    {
        boxAt_ = at;
        boxKeyed_ = false;
    }
    bool boxTimed() const { return boxAt_ != 0; }
    unsigned long boxShownAt() const { return boxAt_; }
    Sight sightOf(unsigned long keyAt) const { return sight(keyAt, boxAt_); }
    // Two keys stamped this close were not typed at an operator's pace: a
    // stalled X server handed over together the keys queued meanwhile, each
    // stamped as it went, and so does a program typing late in a burst.
    static constexpr int kTogetherMs = 1;
    // Whether a key stamped at `at` was handed over together with the one
    // before it, stamped at `before`: its time tells only that it was typed
    // by then, right behind that key, not what he could see as he typed it.
    static bool handedTogether(unsigned long at, unsigned long before)
    {
        return at != 0 && before != 0 && msAfter(at, before) >= 0 && msAfter(at, before) <= kTogetherMs;
    }
    // A key was typed at the box up; true for the first one, the key typed
    // right behind the one that raised it.
    bool keyedAtBox() { return !std::exchange(boxKeyed_, true); }
    // No key has been typed at the box up yet: the next is the one typed
    // right behind the key that raised it.
    bool nextKeyedAtBoxFirst() const { return !boxKeyed_; }
    // The box up was answered once read at `at`, while a line was being
    // typed at it: that line goes on, and a key typed right after the
    // answer joins it (see joinsAnsweredLine).
    void answeredOnceRead(unsigned long at) { answeredAt_ = at; }
    // Asked of the next key pressed after such an answer, once: whether it
    // goes on with that line. `lineWhole`: the line ends in a token nothing
    // typed on can lengthen, and the key is no blank (keymeaning::endedLineToo):
    // the answer was that line's Enter, and the key begins the next.
    // `tokenCut`: the answer fell in the middle of a token, and the key goes
    // on with it (keymeaning::goesOnWithTokenCut), however late.
    bool joinsAnsweredLine(const Key& next, bool lineWhole = false, bool tokenCut = false)
    {
        if (answeredAt_ == 0)
            return false;
        const unsigned long answer = std::exchange(answeredAt_, 0);
        const bool joins = next.text && (tokenCut || rightAfter(next.at, answer));
        // The line's own Enter answered the box: his answer to it may
        // still be on its way (see answerTypedOn).
        if ((!joins && !next.enter) || (joins && lineWhole))
            lineEnterAnsweredAt_ = answer;
        return joins;
    }
    // Whether an Enter or Esc (`key`), typed right after a box was answered
    // by the Enter ending a line typed on at it once it could be read, is
    // the operator's own answer to that box, which his fingers' Enter beat:
    // a candidate, once, held until the key after it tells (answeredAlone).
    bool answerTypedOn(const Key& key)
    {
        const unsigned long answer = std::exchange(lineEnterAnsweredAt_, 0);
        const bool candidate = answer != 0 && key.at != 0 && msAfter(key.at, answer) > 0
                               && rightAfter(key.at, answer);
        candidate_ = candidate ? Candidate{key.at, answer} : Candidate{};
        return candidate;
    }
    // The candidate typed at `at` turned out to end a line of its own (a
    // correction typed on, its Enter): his answer may still come behind it.
    void candidateEndedLine(unsigned long at)
    {
        if (candidate_.at != 0 && candidate_.at == at)
            lineEnterAnsweredAt_ = std::exchange(candidate_, {}).answer;
    }
    // Whether an Enter or Esc typed at `keyAt` may be the operator's own
    // answer to a box that showed at `boxAt`, gone before it reached the
    // program, that no key of his answered (one typed on blind, or the
    // Enter of a line typed on at it, did): typed once it could be read, and
    // before he looks up from it, or while it still stood on his screen
    // (it went at `goneAt`, 0 where unknown): a station behind his fingers
    // closes a box late, and he reads it as long as it stands. A candidate,
    // held until the key after it tells (answeredAlone).
    static bool mayAnswerBoxGone(unsigned long keyAt, unsigned long boxAt, unsigned long goneAt = 0)
    {
        return sight(keyAt, boxAt) == Sight::Read
               && (rightAfter(keyAt, quint32(boxAt) + kReadMs) || (goneAt != 0 && msAfter(keyAt, goneAt) < 0));
    }
    bool answerPending() const { return answeredAt_ != 0; }
    // The box up, telling of no choice, was answered once read at `at` in
    // the middle of line `line`, kept at it to come back: the keys typed
    // right after the answer go on with that line where it waits.
    void answeredInKeptLine(int line, unsigned long at) { keptLine_ = {line, at}; }
    // That line, while keys typed right after may still go on with it; 0 for none.
    int keptLineGoingOn() const { return keptLine_.line; }
    enum class KeptLine {
        No,     // the key does not go on with it, nor does any after
        Joins,  // it goes on with it
        Ends,   // an Enter, typed right after: it ends it, and nothing more joins
    };
    // `tokenCut` as joinsAnsweredLine has it, of the line as it stands.
    KeptLine goesOnWithKeptLine(const Key& next, bool tokenCut = false);
    void keptLineOver() { keptLine_ = {}; }
    // What goesOnWithKeptLine will tell of `next`, asked ahead while the
    // keys wait (a write held up): `lastAt` the X time of the last key the
    // line took, as keptLineLastAt gives and each key joining moves on.
    static KeptLine keyGoesOnWithKeptLine(unsigned long lastAt, const Key& next, bool tokenCut = false);
    unsigned long keptLineLastAt() const { return keptLine_.lastAt; }
    // The last key pressed (modifiers alone aside) was the text of a line.
    void pressed(bool text) { lastWasText_ = text; }
    bool lastWasText() const { return lastWasText_; }

    // ----- numbers of lines typed in quick entry
    // The line needs the number shown as it was typed kept for it.
    void needsNumber(int line) { unnumbered_.insert(line); }
    // A line brought back after a crash was shown with `number` (0: none
    // known): that one is kept for it again where still free, so it is not
    // stored with a number after those typed behind it.
    void shownWith(int line, qint64 number)
    {
        if (number > 0)
            shownWith_[line] = number;
    }
    // The number wanted for it: 0 for the next free one.
    qint64 shownWith(int line) const;
    // The line was cut short: its Enter never came. It is kept so, and
    // never taken as whole.
    void cutShort(int line) { cut_.insert(line); }
    bool isCut(int line) const { return cut_.contains(line); }
    // The lines still without a number, in the order typed; they are
    // numbered (or come back with needsNumber) by the caller.
    std::vector<int> takeUnnumbered();
    bool anyUnnumbered() const { return !unnumbered_.empty(); }
    void numbered(int line, Serial serial) { numbers_[line] = serial; }
    std::optional<Serial> numberOf(int line) const;
    // The line will not be stored: the number kept for it, to be let go.
    std::optional<Serial> forget(int line);
    // The line was stored as a new QSO, with its number: true when one was
    // kept for it (the QSO then stands where that number puts it).
    bool storedAsNew(int line);

    // What "Siguiente nº" shows on the new QSO's line of `list` (or on a
    // blank row, `onNewQso` false): the number of the line that came back
    // and stands there, the station's `held` one when that line is the
    // first still waiting for its number; nothing while another line waits
    // for its number; else (nullopt) the number the log gives.
    struct Shown {
        bool blank = false;
        qint64 number = 0;
    };
    std::optional<Shown> nextShown(int list, bool onNewQso, std::optional<qint64> held = std::nullopt) const;

    // ----- the line in the quick-entry line
    // Line `line` came back and stands, unsent, on the new QSO's line.
    void standing(int line) { standing_ = line; }
    int standingLine() const { return standing_; }
    int takeStanding() { return std::exchange(standing_, 0); }
    // Line `line` (0 for one typed at no box) is being stored, as typed at
    // `typedAt` (ms since the epoch; 0 for now); `seen`: by an Enter typed
    // once it could be read where it came back.
    void running(int line, qint64 typedAt, bool seen = true);
    int runningLine() const { return running_; }
    bool runningSeen() const { return runningSeen_; }
    int takeRunning() { return std::exchange(running_, 0); }
    qint64 runningTypedAt() const { return runningTypedAt_; }
    void runOver() { runningTypedAt_ = 0; }
    // The number the running line is stored with, in `list`.
    std::optional<qint64> runningNumber(int list) const;
    // What it copies from the latest QSO of `list` (see Serial).
    QVariantList runningCopied(int list) const;
    qint64 runningCopiesBelow(int list) const;

    // ----- lines typed at a box in quick entry
    // A line typed at a box means what it would with no box: begun with
    // Down, or typed on the new QSO's line, it is a new QSO's line (and
    // needs a number); else it corrects the QSO the cursor stood on as it
    // was typed, `typedOn` (0: the new QSO's line).
    static bool newQsoLine(bool down, qint64 typedOn) { return down || typedOn == 0; }
    // Where such a line stands once it comes back, unsent: on the QSO it
    // corrects while that QSO is still listed, else (nullopt) on the new
    // QSO's line, where the operator sees that it would be a QSO of its own.
    // `down`: a Down among its keys took it from the QSO typed on, then the
    // latest, to the new QSO's line.
    static std::optional<qint64> standsOn(bool down, qint64 typedOn, bool stillListed)
    {
        if (newQsoLine(down, typedOn) || !stillListed)
            return std::nullopt;
        return typedOn;
    }
    // Line `line` was typed on QSO `qso`, which it corrects.
    void correcting(int line, qint64 qso) { corrections_[line] = qso; }
    // The QSO line `line` corrects, 0 for a new QSO's line; forgotten.
    qint64 takeCorrecting(int line);

    // ----- numbers shown for lines typed behind a held file
    // "Siguiente nº" showed each new QSO's line typed while another station
    // held the file the number it is to be stored with, in the order typed;
    // the lines still being named (typed at a box) take theirs from the log
    // as they come back. A line sent unnamed takes the first number still
    // free. One the log kept for a named line is that line's: it leaves the
    // queue, or the lines typed behind would each take the number meant for
    // the line before them.
    class AheadNumbers {
    public:
        bool empty() const { return numbers_.empty(); }
        std::size_t size() const { return numbers_.size(); }
        qint64 front() const { return numbers_.front(); }
        qint64 at(std::size_t i) const { return numbers_.at(i); }
        auto begin() const { return numbers_.begin(); }
        auto end() const { return numbers_.end(); }
        void push_back(qint64 n) { numbers_.push_back(n); }
        void clear() { numbers_.clear(); }
        // The number of the line sent now, taken.
        qint64 take()
        {
            const qint64 n = numbers_.front();
            numbers_.pop_front();
            return n;
        }
        // The log kept `n` for a named line.
        void keptForLine(qint64 n) { std::erase(numbers_, n); }

    private:
        std::deque<qint64> numbers_;
    };

    // ----- lines typed in the grid
    void typedOnRow(int line, GridRow row) { rows_[line] = row; }
    std::optional<GridRow> takeRow(int line);
    // The mode cell refused a key of the line: its rest comes back in the
    // cell after it.
    void refusedPastMode(int line) { pastMode_.insert(line); }
    bool takePastMode(int line) { return pastMode_.erase(line) > 0; }

    // ----- keys waiting for the lines
    // The QSO this station logged last, from line `line` typed before and
    // come back (0: the line just typed); either way the line typed last,
    // unless that line was sent by an Enter typed before it could be read
    // where it came back (not `seen`): then it keeps its place among the
    // lines typed, and one typed after it is still the last.
    void logged(qint64 id, int line = 0, bool seen = true);
    qint64 lastLogged() const { return lastLogged_; }
    // Line `line` was typed and kept, to come back: the line typed last.
    void typedLine(int line) { lastTyped_ = {line, 0}; }
    // A line typed, named by its line (still to come back when typed) or
    // by its QSO.
    struct Typed {
        int line = 0;
        qint64 qso = 0;
        bool operator==(const Typed&) const = default;
    };
    // Where the moves kept at a box ahead of any other key of line `line`
    // lead, named as they were typed (see keymeaning::movedAtBox): the QSO
    // or the line it corrects, or, naming neither, the new QSO's line.
    void movedAtBox(int line, Typed at) { movedAtBox_[line] = at; }
    std::optional<Typed> movedAtBoxOf(int line) const;
    std::optional<Typed> takeMovedAtBox(int line);
    // The line typed last, named by its line while still to come back.
    Typed lastTyped() const { return lastTyped_; }

    // Where a key typed behind lines still to come back acts (a move, a
    // delete, an annul, F7, a list switch), named as it was typed, against
    // the lines typed before it: it is run there once they are stored,
    // whatever order they are stored in.
    struct Target {
        enum class From {
            Follows,     // where the keys typed before it leave the cursor
            NewQso,      // the new QSO's line
            Qso,         // QSO `id`, or the QSO of `typed` when set
            LoggedLast,  // the QSO of `typed` once stored, else the one logged last
            Numbered,    // the QSO of the list shown numbered `id`, found by the window
                         // (where `typed` names its key, only while still as `read`)
            Line,        // the QSO of `typed` once stored; none where it was not
        };
        From from = From::Follows;
        qint64 id = 0;
        // The line typed last before it: the QSO it acts on; for a move up
        // from the new QSO's line, the QSO right above the row it starts on.
        Typed typed;
        // Of a key kept across a crash: the QSO as its station last read it
        // (see Kept::Correction), and what the key does, to tell the
        // operator where it cannot be done.
        QString read = {};
        QString said = {};
        bool operator==(const Target&) const = default;
    };
    // A key typed on the new QSO's line, or on QSO `id`; `up`: it moves up.
    // Typed on the QSO logged last it acts on the QSO of the line typed
    // last before it, whether or not stored by then; a move up from the new
    // QSO's line goes on from the row right below that QSO.
    Target aim(bool newQso, qint64 id, bool up = false) const;
    // A key typed right behind line `line`, come back and standing unsent on
    // the new QSO's line (0: unknown): it acts on the QSO that line is
    // stored as, else on the one logged last by then.
    static Target aimBehind(int line) { return {Target::From::LoggedLast, 0, {line, 0}}; }
    // The operator moved down onto the new QSO's line while the line typed
    // last was still to come back: he left it, and what he types after
    // is not typed right behind it, should it stand there once back.
    void leftLineTypedLast() { left_ = lastTyped_.line; }
    bool leftLine(int line) const { return line != 0 && left_ == line; }
    // The QSO line `line` corrects, 0 for none (a new QSO's line).
    qint64 correctingOf(int line) const;
    // The QSO `target` stands for now: nullopt for the new QSO's line (and
    // for none).
    std::optional<qint64> qsoAimed(const Target& target) const;
    // For a move up from the new QSO's line: the QSO right above the row it
    // goes on from, once stored (lines typed after it may have been stored
    // below meanwhile); nullopt where it goes on from the new QSO's line.
    std::optional<qint64> aboveAimed(const Target& target) const;

    // ----- lines and commands typed ahead of the log
    // A key typed ahead, as the journal reads it.
    struct KeyTyped {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QString text;
        int switchesTo = 0;  // a list switch: the list it chose as it was typed
        std::optional<Target> target;  // where it acts, when named as typed
        // A delete or an annul of the QSO the cursor stands on: the Log
        // menu's entry it runs ("M_BorrarQSO", "M_AnularQSO"); F7, the
        // next mode of that QSO: "F7".
        QString command = {};
        // Brought back from disk to go on ahead of the line of this name (see
        // KeyPath::correctBehindLines): its place among the lines kept.
        int aheadOf = 0;
    };
    // What keys typed ahead hold, in the order typed: a new QSO's line, in
    // the list it was typed for, a list switch, or the correction, delete or
    // annul of an older QSO whose number is known (one whose number is not,
    // which cannot come back, left out).
    struct Entry {
        enum class Kind { Line, Switch, Correction, Command };
        Kind kind = Kind::Line;
        // A line: as it stands, its Backspaces applied; a command: the Log
        // menu's entry it runs, or "F7" (see KeyTyped::command).
        QString text;
        int list = 0;  // the line's list; the list a switch chooses
        // A correction or a command: the number of the QSO it acts on; a line: the
        // number shown for it as it was typed (0: none known).
        qint64 number = 0;
        bool cut = false;  // its Enter never came: the line was still being typed
        // A correction or a command of the QSO a line kept and not yet
        // stored is to be: that line, the how-manieth kept of its list (see
        // Kept::take), its number then 0.
        int line = 0;
        // A correction or a command: the KeyTyped::aheadOf of its keys.
        int aheadOf = 0;
        bool operator==(const Entry&) const = default;
    };
    // The QSOs of a list the keys may move up onto, by their numbers, top
    // to bottom, and below them the lines kept and not yet stored (sent,
    // waiting for another station's write): the keys then begin on the last
    // of those, else on the new QSO's line. Before those lines the list may
    // have `earlier` lines kept that the keys never reach.
    // After a list switch the keys go on among that list's rows: its QSOs'
    // numbers (as `numbers`), and how many of its lines are kept before
    // these keys, stored below them before the keys after the switch act.
    struct ListRows {
        std::vector<qint64> numbers;
        int kept = 0;
    };
    // A line kept with the number shown for it (`shown`, in the order kept;
    // 0 where none) stands among the QSOs where that number puts it, not
    // below them: stored later, it is numbered as typed.
    // A key aimed at the QSO a line kept is to be (Target::From::Line) acts
    // there where `named` has that line (by name, the how-manieth kept).
    struct Rows {
        std::vector<qint64> numbers;
        int lines = 0;
        int earlier = 0;
        std::map<int, ListRows> lists = {};
        std::vector<qint64> shown = {};
        std::map<int, int> named = {};
    };
    // Read from keys typed in `list`: a line ends at its Enter, or, cut
    // short, at the last key still being typed; Up and Page Up leave the new QSO's line
    // for an older QSO until Down comes back. With the rows of `list`
    // known, the keys are followed from row to row as the log moves (after
    // a line's Enter, on its QSO), and an edit of a QSO whose number is
    // known, or of a line's QSO, is a correction; a key typed for a QSO by
    // its number begins an edit of that QSO. After a switch to a list of
    // `rows.lists` the keys go on among its rows.
    static std::vector<Entry> entriesOf(int list, const std::vector<KeyTyped>& keys, const Rows& rows);
    static std::vector<Entry> entriesOf(int list, const std::vector<KeyTyped>& keys)
    {
        return entriesOf(list, keys, Rows{});
    }

    // ----- on disk
    // The lines typed and not yet stored, as typed, kept in a file of this
    // station's own folder as they change, so that a crash loses none: the
    // next log of a list brings that list's back as lines still to come
    // back.
    struct Kept {
        // A line typed, with the number shown for it as it was typed (0:
        // none known); a line cut short (see Entry) comes back as such.
        struct Line {
            QString text;
            qint64 number = 0;
            bool cut = false;
            Line() = default;
            Line(QString text, qint64 number = 0, bool cut = false)  // NOLINT: a line is its text
                : text(std::move(text)), number(number), cut(cut)
            {
            }
            bool operator==(const Line&) const = default;
        };
        using Lines = QList<Line>;
        int list = 0;  // the list shown, whose lines come first
        Lines lines;
        // Lines typed behind a list switch, each block for the list it chose
        // (or a list's left for its log to bring back), in the order typed.
        struct Block {
            int list = 0;
            Lines lines;
            bool operator==(const Block&) const = default;
        };
        std::vector<Block> switched;
        // Corrections of older QSOs, each of its list: they come back among
        // the lines where they were typed.
        struct Correction {
            int list = 0;
            qint64 number = 0;  // the QSO's; 0 for the QSO of `line`
            QString text;
            bool cut = false;  // its Enter never came: it comes back unsent
            // Instead of a text, a delete or an annul of that QSO: the Log
            // menu's entry it runs, asking as it does when typed; or "F7",
            // its next mode.
            QString command = {};
            // Of the QSO a line kept here is to be: that line, the
            // how-manieth of its list's (see take), 1 for the first.
            int line = 0;
            // The QSO numbered `number` as its station last read it: its
            // key and a digest of what identified it then (0 and empty where
            // unknown). It is done only where the QSO is still so.
            qint64 id = 0;
            QString read = {};
            // Still being typed: a cut one comes back unsent whether or not
            // its Enter came (typed at a box), this tells which. Not on disk.
            bool open = false;
            // How many of its list's lines kept here were typed before it:
            // it is done once they are stored, before the lines typed after
            // it. -1 for behind them all (a file of an earlier release).
            int before = -1;
            bool operator==(const Correction&) const = default;
        };
        // In the order typed, each placed among its list's lines (`before`).
        std::vector<Correction> corrections;
        // The grid's keys waiting for another station's write, as they
        // wait: the cell they begin on, the values of the row being edited
        // not yet stored (those whose checks wait among them), the keys in
        // the order typed, and the QSOs they may reach as read then.
        struct GridKey {
            int key = 0;
            int modifiers = 0;
            QString text;
            bool operator==(const GridKey&) const = default;
        };
        struct Grid {
            int list = 0;
            qint64 number = 0;  // the QSO of the row they begin on; 0: the new QSO's row
            qint64 id = 0;
            QString field;  // the column's
            // The row being edited (that row): its values by field, and the
            // fields whose checks wait.
            QVariantMap pending;
            QStringList checking;
            std::vector<GridKey> keys;
            std::map<qint64, QString> reads;  // by QSO key, a digest of it as read
            // The text standing in that cell's open editor, not yet taken.
            QString editing;
            // Written as the write of those values commits: the QSO it
            // stores them in (0: none), a digest of it as stored and its
            // number. Found so after a crash, they are stored and the keys
            // go on from it.
            qint64 storedId = 0;
            QString storedRead;
            qint64 storedNumber = 0;
            bool operator==(const Grid&) const = default;
            // Without the keys of a cell still being typed: what was sent.
            Grid sent() const;
        };
        std::optional<Grid> grid;
        bool operator==(const Kept&) const = default;

        bool empty() const;
        // What was sent, or waits to run: the same without what is still
        // being typed (lines cut short, corrections open).
        Kept sent() const;
        // Whether everything kept here is kept in `other` too: nothing was
        // added to it, only taken away.
        bool within(const Kept& other) const;
        // How many lines and corrections are still being typed, and keys
        // of a grid's cell.
        int typing() const;
        // Adds the lines among `entries`: those of the list shown to its own
        // while no block follows, the others to blocks. A correction goes
        // behind the lines kept so far, or, one to go on ahead of a line,
        // ahead of the first of `keptAs` (the lines of the list shown, by
        // name, each the how-manieth kept) whose name is not lower.
        void add(const std::vector<Entry>& entries, const std::map<int, int>& keptAs = {});
        // Takes out the lines of `list`, in the order typed; the others stay,
        // in blocks.
        Lines take(int list);
        // How many lines of `list` are kept.
        int linesOf(int list) const;
        std::vector<Correction> takeCorrections(int list);
    };
    // Writes them, whole or not at all; none removes the file. Once this
    // returns they outlive the program however it ends; `durable`, they
    // outlive the machine too (synced to the disk, which costs
    // milliseconds). False when the file could not be written: the log goes
    // on.
    static bool keep(const QString& path, const Kept& kept, bool durable = true);
    // Syncs what was written of the file to the disk, where it exists.
    static bool sync(const QString& path);
    // How many writes or syncs of such files went to the disk in this
    // process (for measuring).
    static qint64 syncs();
    static std::optional<Kept> kept(const QString& path);

private:
    unsigned long boxAt_ = 0;
    bool boxKeyed_ = false;
    unsigned long answeredAt_ = 0;
    unsigned long lineEnterAnsweredAt_ = 0;
    struct Candidate {
        unsigned long at = 0;      // the key held as his answer
        unsigned long answer = 0;  // the Enter that answered the box before it
    } candidate_;
    struct {
        int line = 0;
        unsigned long lastAt = 0;  // the X time of the last key it took
    } keptLine_;
    bool lastWasText_ = false;
    std::map<int, Serial> numbers_;
    std::set<int> unnumbered_;  // ordered by name, the order typed
    std::map<int, qint64> shownWith_;
    std::set<int> cut_;
    std::map<int, GridRow> rows_;
    std::map<int, qint64> corrections_;  // lines typed at a box without Down, by the QSO each corrects
    std::map<int, Typed> movedAtBox_;
    std::set<int> pastMode_;
    int standing_ = 0;
    int running_ = 0;
    qint64 runningTypedAt_ = 0;
    bool runningSeen_ = true;
    int left_ = 0;
    qint64 lastLogged_ = 0;
    Typed lastTyped_;
    // The QSO a line typed is stored as, once it is.
    std::optional<qint64> qsoOf(const Typed& typed) const;
    std::map<int, qint64> storedAs_;  // lines that came back, by the QSO each was stored as
};

}  // namespace kx
