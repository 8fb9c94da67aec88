#pragma once

#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "log/TypedJournal.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

class QKeyEvent;
class QMessageBox;
class QTimer;
class QWidget;

namespace kx {

// The one road of every key typed at a window and at the message boxes it
// shows. What a key means is decided in keymeaning (KeyMeaning.h); this
// class carries the decisions out. Keys are handled one at a time, in the order typed, each after
// whatever the key before it started is over: a command with its question,
// a line with its warnings, a write waiting on another station. While a box
// is up only the keys that answer it reach it; the keys typed at it
// meanwhile are given back to the window, as if typed again (never an
// Enter), once the operator has stopped typing and the place he types in is
// empty: so they stand there unrun, seen, and no line typed on after the
// box is merged into them. At a box that only warns they go on at its Enter
// instead, that Enter with them (see setTypedThrough); in the grid a Tab or
// an Enter typed on behind them takes them once back (see
// setEnterTakesKept). On X the server's time of each key, against the time
// the box showed, tells a key typed before the operator could read it from
// one typed at a box he saw: a question (Yes or No), and a box of the
// quick-entry line that only warns, take as their answer only a key typed
// once they could be read, or the one typed right behind the key that
// raised them; the other keys typed at them go on after them as typed, an
// Enter among them ending its line. A box that only warns, answered once
// read while a new QSO's line was being typed, gives that line back at
// once, after the lines typed before it, and the keys typed right after
// the answer join it (see setOnlyWarns). In the grid such a box, answered
// once read by an operator whose fingers went on with the cells as it
// showed, lets the cells typed at it go on without its answer. At the box
// telling that a value failed again (see waitBehindCell) only a key typed
// once it could be read answers it alone; the others wait with the cells.
class KeyPath : public QObject {
public:
    // The window's own handling of a key press or release about to reach
    // `to` (the focus): true when the window took it.
    using Handler = std::function<bool(QKeyEvent* key, QWidget* to)>;
    // Whether the keys typed at a box may be given back now.
    using Ready = std::function<bool()>;

    // `journal` tells what the operator could see as he typed each key.
    KeyPath(QWidget& window, TypedJournal& journal, Handler handle, Ready ready);
    ~KeyPath() override;

    // Where the operator types (the quick-entry line, the grid) when a key
    // reaches `to`, a control that takes no text; nullptr where `to` takes
    // text itself. A key that no control on its way took, such as a letter
    // on a tab bar, goes there rather than vanish.
    void setTypingPlace(std::function<QWidget*(QWidget* to)> place) { typingPlace_ = std::move(place); }
    // Run just before the keys typed at a box are given back, with their
    // line, and `down` where a Down among them took it to a new QSO: they
    // land where they were typed, not where the box's answer or the lines
    // stored since left the cursor.
    void setBeforeGivingBack(std::function<void(int line, bool down)> prepare)
    {
        beforeGivingBack_ = std::move(prepare);
    }
    // Whether the box up only warns of what the keys before it did, and the
    // keys typed blind at it go on as typed: the Enter that answers it then
    // takes them too, as it would have with no box. An Enter typed before
    // the box could be read goes on so even with nothing typed before it.
    void setTypedThrough(std::function<bool()> through) { typedThrough_ = std::move(through); }
    // Whether an Enter typed on at a box, right behind the keys kept at it,
    // was typed for them (cells of a grid) and takes them once they are
    // back, rather than only answering the box (a line comes back unrun).
    void setEnterTakesKept(std::function<bool()> takes) { enterTakesKept_ = std::move(takes); }
    // Whether the box up only warns: the QSO stands as typed whatever the
    // answer. Answered once read while the operator typed on at it, the
    // keys he typed at it go on at once, and those typed right after the
    // answer join them: the answer alone is the box's.
    void setOnlyWarns(std::function<bool()> warns) { onlyWarns_ = std::move(warns); }
    // The line the operator types whole lines on (quick entry), as it
    // stands; nullopt where he types none (the cells of the grid). An
    // Enter's meaning there may hang on the token it was typed behind
    // (keymeaning::endedLineToo).
    void setLineStanding(std::function<std::optional<QString>()> line) { lineStanding_ = std::move(line); }
    // Whether a key acts on the QSO that the lines still to come back
    // would have left current, had they been stored in the order typed (a
    // move, a command of the log menu): then where it acts, named as it is
    // typed; nullopt where it does not wait. Such a key, and every key
    // typed blind after it, waits until those lines are stored (or
    // cleared); `goTo` puts the cursor on a waiting key's target just
    // before it goes on, false where that target is no more: the keys
    // then go, to the end of their line; nullopt where it cannot be told
    // now (the file held by another station), a hold taken (see hold()):
    // the key waits, and is asked again once the holds are gone. Asked at
    // a box too, of a key the box would drop: one that waits takes along
    // the keys typed at that box after it, all but the box's answer.
    using Waits = std::function<std::optional<TypedJournal::Target>(const QKeyEvent& key)>;
    using GoTo = std::function<std::optional<bool>(const TypedJournal::Target&)>;
    void setWaitForLines(Waits waits, GoTo goTo)
    {
        waitsForLines_ = std::move(waits);
        goToTarget_ = std::move(goTo);
    }
    // Asked of a key press just before it is handled: true where its work
    // needs what another station holds, a hold taken (see hold()). The key
    // stays first of those waiting, and is asked again once the holds are
    // gone.
    void setKeyWaitsForFile(std::function<bool(const QKeyEvent& key)> waits) { keyWaitsForFile_ = std::move(waits); }

    // While a hold lives the keys wait in order; they go on once the last
    // hold has gone.
    class Hold {
    public:
        Hold() = default;
        explicit Hold(KeyPath* path);
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold();
        void release();
        bool active() const { return !path_.isNull(); }

    private:
        QPointer<KeyPath> path_;
    };
    [[nodiscard]] Hold hold() { return Hold(this); }

    // A key pressed is waiting for its turn.
    bool keysQueued() const
    {
        return std::any_of(queue_.begin(), queue_.end(), [](const Stroke& s) { return s.type == QEvent::KeyPress; });
    }
    // No key is waiting for its turn or being handled.
    bool caughtUp() const { return queue_.isEmpty() && busy_ == 0 && holds_ == 0; }
    // Boxes whose typed keys are still to be given back.
    int boxesTypedAt() const { return int(typedAtBoxes_.size()); }
    // How many key presses typed have reached the window so far: one typed
    // at a box, or waiting, has not (yet); keys given back are not counted
    // again, the operator typed none of them then.
    int keysReached() const { return reached_; }
    // The key being judged at the window (setWaitForLines), or the first key
    // of the line being named at a box (setLineKept), was typed before the
    // last box shown could be read (keymeaning::typedBeforeBoxRead).
    bool judgedTypedUnread() const { return judgedUnread_; }
    // The X times of the keys pressed up to that key, oldest first.
    const QList<unsigned long>& judgedKeysAt() const { return judgedKeysAt_; }
    // Keys waiting for the lines before them to be stored.
    int keysWaitingForLines() const { return int(waitingForLines_.size()); }
    // The lines still to come back, oldest first, each as it will stand.
    QStringList linesToComeBack() const;
    // The same, each with its name (see setLineKept), and whether it is
    // still being typed at the box up, no Enter having ended it yet.
    struct LineToComeBack {
        int line = 0;
        QString text;
        bool open = false;
    };
    QList<LineToComeBack> linesToComeBackNamed() const;
    // The same, and ahead of them, in quick entry, the line whose keys are
    // being given back, until the window has it standing whole (see
    // setLineGivenBack): what the disk must hold of them.
    QList<LineToComeBack> linesOwedToDisk() const;
    // Run whenever the lines still to come back, or the keys waiting for
    // them, change.
    void setLinesChanged(std::function<void()> changed) { linesChanged_ = std::move(changed); }
    // The keys pressed at the box up before it could be read, to go on
    // after it as typed, in the order typed; run `changed` as they change.
    std::vector<TypedJournal::KeyTyped> keysTypedUnread() const;
    void setUnreadChanged(std::function<void()> changed) { unreadChanged_ = std::move(changed); }
    // The key that types `c` on the quick-entry line (Return for a line's
    // end), as a line kept as text is typed again.
    static int keyTyping(QChar c)
    {
        return c == u'\r' ? int(Qt::Key_Return) : c.unicode() < 0x7f ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
    }
    // Which list a key switches to (0 for none), asked as it is typed.
    void setSwitchesTo(std::function<int(const QKeyEvent& key)> to) { switchesTo_ = std::move(to); }
    // The keys pressed that wait behind the lines still to come back (a
    // move, a list switch), and then those received and not yet handled
    // (behind a hold, or behind a key whose box is up), in the order typed.
    std::vector<TypedJournal::KeyTyped> keysTypedAhead() const;
    // The key being handled waited for the lines before it (see
    // setWaitForLines): the operator typed it earlier, not now.
    bool handlingResumed() const { return handlingResumed_; }
    // The key press being handled (a command's question may be up in it):
    // 0 for none.
    std::pair<int, Qt::KeyboardModifiers> pressHandled() const { return {delivering_.key, delivering_.modifiers}; }
    // Run as a key comes in while a hold, or a key being handled (its box
    // up), makes the keys wait.
    void setTypedWhileHeld(std::function<void()> typed) { typedWhileHeld_ = std::move(typed); }
    // Run once a key press has been handled, the window's own handling of it
    // (a move of the grid's cursor) included.
    void setKeyDone(std::function<void()> done) { keyDone_ = std::move(done); }
    // A line whose write failed: it comes back as the keys typed at a box
    // do, once the operator looks up with an empty place to type in, and
    // the keys typed meanwhile make lines of their own. `id`: the line as
    // it was named when it came back before (see setLineKept), else 0.
    // `down`: a new QSO's line, else a correction (see setLineKept). Its
    // name (0 for an empty line, not kept).
    int putAside(const QString& line, int id = 0, bool down = true);
    // Keys typed before, kept across a crash while they waited: they go on
    // ahead of any key waiting, in the order typed.
    void typeAgain(const std::vector<TypedJournal::KeyTyped>& keys);
    // Drops those still waiting: the place they were typed on is gone.
    void dropTypedAgain();
    // The correction `text` of the QSO `on` names (the one of the list shown
    // numbered so, or the one a line put aside is stored as), kept when it
    // could not run (see putAside): it waits for the lines still to come
    // back, then goes on there, and the cursor back to the new QSO's line.
    // A correction `cut` short (its Enter never came) goes there and
    // stands unsent on that QSO.
    // Typed before line `aheadOf` (a name putAside gave), it goes on once
    // the lines before that one are stored, ahead of it; 0: behind them all.
    void correctBehindLines(const TypedJournal::Target& on, const QString& text, bool cut = false, int aheadOf = 0);
    // The same of a command key (a delete, an annul) typed on that QSO.
    void commandBehindLines(const TypedJournal::Target& on, int key, Qt::KeyboardModifiers modifiers, int aheadOf = 0);
    // Run when the keys typed at a box begin a line of their own, or a line
    // is put aside: `id` names the line until it has come back; `down`: it
    // begins with Down (a new QSO's line put aside does too).
    void setLineKept(std::function<void(int id, bool down)> kept) { lineKept_ = std::move(kept); }
    // Run as an Up or a Down is kept at a box ahead of any other key of its
    // line, from the first Up on (with the Downs before it, `ups` telling
    // which is which): the window names where they lead, as typed, and they
    // are not given back; false where it does not (the grid). Such a line
    // is named to setLineKept only at its first other key.
    void setMovesKept(std::function<bool(int line, const QList<bool>& ups)> kept) { movesKept_ = std::move(kept); }
    // Run once the keys of line `id` have been given back.
    void setLineGivenBack(std::function<void(int id)> back) { lineGivenBack_ = std::move(back); }
    // The box of this window that is up, if any.
    QMessageBox* boxUp() const;
    // The keys last given back stand as they came: no key typed since has
    // reached the window.
    bool givenBackUntouched() const { return !givenBack_.isEmpty(); }
    // The line given back is the operator's to go on typing, as one cut
    // short: what he types next joins it instead of starting a line of its
    // own. Until a key reaches it, it can still be taken back.
    void goOnWithLineGivenBack() { cutGivenBack_ = std::exchange(givenBack_, {}); }
    // Such a line stands as it came: no key typed since has reached it.
    bool cutLineUntouched() const { return !cutGivenBack_.isEmpty(); }
    // The name of the line given back that stands as it came, 0 for none.
    int lineUntouched() const
    {
        const QList<Stroke>& back = givenBack_.isEmpty() ? cutGivenBack_ : givenBack_;
        return back.isEmpty() ? 0 : back.first().line;
    }
    // A key typed at `keyAt` (the X server's time, as the key event carries
    // it) was typed once the line given back could be read where it came
    // back (so too where a time is unknown).
    bool typedSeeingLineGivenBack(unsigned long keyAt) const
    {
        return !TypedJournal::blind(TypedJournal::sight(keyAt, givenBackAt_));
    }
    // It was typed before that line came back (false where a time is unknown).
    bool typedBeforeLineGivenBack(unsigned long keyAt) const
    {
        return keyAt != 0 && givenBackAt_ != 0 && TypedJournal::msAfter(keyAt, givenBackAt_) < 0;
    }
    // The key being handled, typed at `keyAt`, came before the line given
    // back could be read, right behind a Down typed before that line came
    // back: typed for the place the Down led to, not for the line.
    bool typedBlindBehindDownBeforeLineGivenBack(unsigned long keyAt) const
    {
        return delivering_.afterDown && delivering_.beforeAt != 0 && givenBackAt_ != 0
               && TypedJournal::msAfter(delivering_.beforeAt, givenBackAt_) < 0
               && TypedJournal::blind(TypedJournal::sight(keyAt, givenBackAt_));
    }
    // When the last of those keys was typed (ms since the epoch); 0 once touched.
    qint64 givenBackTypedAt() const { return givenBack_.isEmpty() ? 0 : givenBack_.last().typedAt; }
    // Takes them back, to be given back again at the operator's next pause
    // with an empty place to type in.
    void giveBackAgain();
    // Gives the keys typed at a box back now, without waiting for the
    // operator's pause, when nothing else is under way and the place to
    // type in is empty, and no key typed blind waits behind them; else at
    // the pause.
    void giveBackNow();
    // The line whose keys are being given back now, 0 for none.
    int lineGivingBack() const { return givingBack_; }
    // A value whose write failed again stands in its cell once the box
    // telling so is answered: every key typed blind after it, those waiting
    // their turn and those typed at that box (its Enter too while the
    // operator types on), waits until it is taken from there, then goes on
    // in the order typed, never joined to it. So does text typed on after a
    // pause: only Enter, Tab and the keys that edit reach the value.
    void waitBehindCell();
    // The key up first acts nowhere: it is dropped with the keys that go with it.
    void dropKeysOfTarget();
    // The key presses dropKeysOfTarget() would drop now.
    std::vector<TypedJournal::KeyTyped> keysOfTarget() const;
    // Keys typed after such a value still wait for it.
    bool waitingBehindCell() const { return behindCell_; }
    // The key just given back was refused with a box, or waits to be judged
    // (its write waits for the file): the keys after it in its line come
    // back at the operator's next pause instead of following it into the
    // place that refuses it, one box for the whole line.
    void keepRestOfLine() { restKept_ = givingBack_ != 0; }
    // Keys of line `line` are still to come back.
    bool stillToComeBack(int line) const
    {
        return std::any_of(typedAtBoxes_.begin(), typedAtBoxes_.end(),
                           [line](const QList<Stroke>& typed) { return !typed.isEmpty() && typed.first().line == line; });
    }
    // The X time of the last key pressed of line `line` still to come back,
    // its Enter too where one was typed and not kept with it (a box took it,
    // or it ended the line behind such an answer); 0 where unknown (a line
    // put aside keeps its text, not its keys' times).
    unsigned long lastKeyAt(int line) const;
    // When the last box shown showed, by the X server's clock; 0 where unknown.
    unsigned long lastBoxAt() const { return shown_.at; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // How many strokes, first of those queued, dropKeysOfTarget() drops.
    qsizetype strokesOfTarget() const;
    struct Stroke {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool autoRepeat;
        QPointer<QWidget> to;
        qint64 typedAt = 0;  // when it reached the program, in ms since the epoch
        int line = 0;        // the line typed at a box it belongs to
        unsigned long xTime = 0;  // the X server's time of the key, 0 where unknown
        // The Enter that answered a box while a line was being typed, put
        // back behind that line, or one that may answer a box gone: the key
        // after it tells whether it ended the line (keymeaning::heldEnterWas).
        bool tentative = false;
        bool answered = false;  // tentative: that box took it as its answer
        int switchesTo = 0;  // the list a list switch chose as it was typed
        unsigned long atBoxGone = 0;  // tentative: the window of the box it may have answered
        bool told = false;  // an Enter the key after it told ended a line: never held again
        // An Enter typed at the box up, in the middle of a line typed at it,
        // that may be the operator's answer read at a glance: the key after
        // it tells (see keymeaning::answeredAtAGlance).
        bool atAGlance = false;
        // The key pressed before it: its X time, and whether it was a move or
        // a command (see TypedJournal::Key).
        unsigned long beforeAt = 0;
        bool afterCommand = false;
        bool afterDown = false;  // that key was a Down
        // Where a key waiting for the lines acts, named as it was typed;
        // none where it follows the keys before it.
        std::optional<TypedJournal::Target> target;
        // It waited for the lines and now goes on: still typed ahead until
        // it is handled.
        bool resumed = false;
        // Brought back from disk after a crash (a correction or a command
        // kept there): no key the operator typed at a box now up.
        bool kept = false;
        // Kept so, typed before the line put aside of this name: it goes on
        // ahead of that line (see correctBehindLines).
        int aheadOf = 0;
        // A move kept at a box whose place the window named as typed
        // (setMovesKept): never given back.
        bool placed = false;
        // Its button's letter, kept at a question for the one the command
        // typed before it raises (keymeaning::AtBoxMeaning::forQuestionAhead).
        bool forQuestionAhead = false;
        int received = 0;  // the keys received when it came, itself included
        // Typed blind behind the lines before a look-up told while it waited
        // its turn: it waits for them as typed (LookUpMeaning::queuedBehindLines).
        bool behindLines = false;
        bool again = false;  // typed again from the grid's keys kept across a crash (typeAgain)
    };
    // The box up and what its time tells of the keys typed at it.
    struct BoxShown {
        QPointer<QMessageBox> box;
        bool question = false; // its answer decides (Yes or No)
        QList<Stroke> before;  // typed before it could be read, to go on after it
        QList<Stroke> lineAfter;  // the line they end on, when it is answered
        Stroke answer{};          // its answer then
        bool lineIsNew = false;   // that line is a new QSO's
        unsigned long at = 0;     // when it showed (X time), 0 where unknown
        int receivedBy = 0;       // the keys received by then
        bool raisedByKept = false;  // a key brought back from disk raised it
    };
    // The text of the line that the keys typed at the box up leave open,
    // and of the line as it stands: empty where the operator types no lines.
    QString lineBefore() const;
    // Where the line that `typed` ends on begins: after the last key that
    // ends or leaves a line (0 where none does); the text it holds.
    static qsizetype openLineFrom(const QList<Stroke>& typed);
    static QString openLine(const QList<Stroke>& typed);
    QString lineStanding() const;

    bool ours(const QObject* o) const;
    // An Enter or Esc typed once a box could be read, reaching us after the
    // Enter of a line typed on at it unread had already closed that box (the
    // program behind the operator's fingers), and its release: that box's
    // window, 0 for any other key. It may be his answer to that box, which
    // must land in no line after it, or the Enter of the line he typed on:
    // it goes on tentative, and the key after it tells (see
    // TypedJournal::answeredAlone).
    unsigned long typedAtBoxGone(const QKeyEvent& k, const QObject* to);
    // In the grid, an Enter typed at a box closed since by a key typed
    // before it could be read, which is his answer to that box
    // (keymeaning::answersClosedBox): dropped, with its release.
    bool answersClosedBox(const QKeyEvent& k, const QObject* to);
    // A key that, held, may turn out to have answered a box alone (see
    // TypedJournal::answeredAlone): Enter or Esc alone, in quick entry.
    bool mayAnswerAlone(int key, Qt::KeyboardModifiers modifiers) const;
    // Such a key was the box's answer, dropped: the next is no longer.
    void answeredAlone(const Stroke& s);
    // Such a key ended a line (the Enter of a line typed on at a box, which
    // answered it): the operator's own answer to that box may still come.
    void endedLine(Stroke& enter);
    // Whether `s`, reaching us with the box it may answer gone (the Enter of
    // a line typed on at it, or a key typed blind, answered it first), may
    // be the operator's own answer to it (see
    // TypedJournal::mayAnswerBoxGone, answerTypedOn): then it is made
    // tentative, for the key after it to tell.
    bool heldAsAnswer(Stroke& s);
    // The X window of a box shown, 0 where unknown.
    unsigned long windowOf(const QMessageBox* box) const;
    void pump();
    // The first key waiting its turn to be handled at the box up (the size
    // of the queue for none): those ahead of it came back from disk, or,
    // where one of those raised the box, were typed behind them before it
    // showed (keymeaning::handledAtBox).
    qsizetype firstAtBox(const QMessageBox* box) const;
    void deliver(const Stroke& s);
    // `atAGlance`: `s` is an Enter the key after it told was the operator's
    // answer to `box`, read at a glance.
    void atBox(QMessageBox* box, Stroke s, bool atAGlance = false);
    void keyboardBackFrom(const QMessageBox* box);
    void settleLater();
    void settle();
    void unhold();
    // Whether `s` waits for the lines before it; the first key to wait
    // takes its target.
    bool waitsForLines(Stroke& s);
    // Asks the window whether the key of `s` waits, and where it acts.
    std::optional<TypedJournal::Target> aimOf(const Stroke& s) const;
    // A key that waits takes the target `aimed` unless it has one already.
    static void takeAim(Stroke& s, const std::optional<TypedJournal::Target>& aimed);
    void linesChanged();
    void unreadChanged();
    // The text a line of keys leaves, its Backspaces applied; typedText
    // keeps the blanks at its ends.
    static QString textOf(const QList<Stroke>& typed);
    static QString typedText(const QList<Stroke>& typed);
    void resumeAfterLines();
    // The keys waiting for the lines go on, before those queued.
    void queueWaiting();
    // Keys brought back from disk (a correction, a command) wait for the
    // lines, going on at `on`; `backToNewQso`: the cursor goes back to the
    // new QSO's line once they are done.
    void keepBehindLines(QList<Stroke> typed, const TypedJournal::Target& on, bool backToNewQso, int aheadOf);
    // Lets the keys kept ahead of the first line to give back go on, before
    // it: true where any did.
    bool resumeAheadOfLine();
    // Names a new line of keys kept, `down` when it begins with Down; its id.
    int keepLine(bool down);
    // The key `s`, kept at the box it was typed at, joins the last list of
    // keys kept there (`begins`: it starts one).
    void keepAtBox(const Stroke& s, bool begins);
    // What the operator could see of the box up as he typed `s`.
    TypedJournal::Sight sightOf(const Stroke& s) const;
    static TypedJournal::Key keyOf(const Stroke& s);
    // The keys typed before the box up could be read go on, as typed,
    // before every key typed after; `box`: only once that box is gone.
    void goOnAfterBox(const QMessageBox* box = nullptr);
    // The keys waiting behind a list switch typed at `box`, just answered,
    // go on now when nothing typed is still to come back.
    void afterSwitchAt(const QMessageBox* box);
    // The line the keys typed at a box ended on comes back once they have
    // gone on, named after the lines they held.
    void lineAfterBox();
    // Gives back the first list of keys typed at a box.
    void giveBackFirst();
    // The keys typed at a box answered once read go on at once.
    bool giveBackContinued();
    // Whether `s`, typed right after the answer to a box in the middle of
    // the line kept at it, goes on with that line: taken into it.
    bool goesOnWithKeptLine(const Stroke& s);
    // The keys pressed at the head of the queue that the line kept at a box
    // will take once handled (see goesOnWithKeptLine), and whether an Enter
    // among them ends it: until then they are that line's, not one of their own.
    struct KeptLineOn {
        QList<Stroke> joined;
        bool ended = false;
        qsizetype presses() const { return joined.size() + (ended ? 1 : 0); }
    };
    KeptLineOn keptLineGoesOn() const;
    // The Enter that ended a line given back or put back goes on first,
    // before the keys waiting behind it.
    void enterBefore(Stroke enter);

    QWidget& window_;
    TypedJournal& journal_;
    Handler handle_;
    Ready ready_;
    std::function<QWidget*(QWidget*)> typingPlace_;
    std::function<void(int line, bool down)> beforeGivingBack_;
    std::function<bool()> typedThrough_;
    std::function<bool()> enterTakesKept_;
    std::function<std::optional<QString>()> lineStanding_;
    std::function<bool()> onlyWarns_;
    Waits waitsForLines_;
    GoTo goToTarget_;
    std::function<bool(const QKeyEvent& key)> keyWaitsForFile_;
    std::function<void()> linesChanged_;
    std::function<void()> unreadChanged_;
    std::function<void(int, bool)> lineKept_;
    std::function<void(int)> lineGivenBack_;
    std::function<bool(int, const QList<bool>&)> movesKept_;
    int lines_ = 0;                      // lines named so far
    std::function<void()> typedWhileHeld_;
    std::function<void()> keyDone_;
    std::function<int(const QKeyEvent&)> switchesTo_;
    QList<Stroke> queue_;
    QList<QList<Stroke>> typedAtBoxes_;  // one list per box, oldest first
    QList<Stroke> givenBack_;            // the last list given back, while untouched
    QList<Stroke> cutGivenBack_;         // the line cut short given back last, while untouched
    unsigned long givenBackAt_ = 0;      // the X server's time it came back
    QList<Stroke> waitingForLines_;      // keys typed behind lines still to be stored
    bool typingBehindLines_ = false;     // the keys typed blind now join them
    QPointer<QMessageBox> switchedAt_;   // a box a key waiting for the lines was typed at
    QPointer<QMessageBox> typingAt_;     // the box the last list was typed at
    bool rightBehind_ = false;           // the keys waiting take the cells given back, as typed
    bool behindCell_ = false;            // they wait for a value left in its cell
    bool behindCellBoxNext_ = false;     // the next box shown tells of that value
    QPointer<QMessageBox> behindCellAt_; // that box
    std::optional<Stroke> enterAtKept_;  // the Enter that answered a box, typed on behind the keys kept at it
    const QKeyEvent* passing_ = nullptr; // the key being handed to its widget
    bool overridePassing_ = false;       // its shortcut check goes through
    bool unclaimed_ = false;             // it reached the window untaken
    int busy_ = 0;                       // a key is being handled
    bool handlingResumed_ = false;       // it waited for the lines
    bool deliveringKept_ = false;        // it was brought back from disk
    struct {
        unsigned long beforeAt = 0;  // the X time of the key pressed before it
        bool afterDown = false;      // that key was a Down
        int key = 0;                 // a press: its key
        Qt::KeyboardModifiers modifiers;
    } delivering_;                       // of the key being handled
    int givingBack_ = 0;                 // the line being given back
    std::optional<LineToComeBack> givingBackWhole_;  // it, whole, until it stands
    bool restKept_ = false;              // its keys not yet given back wait for the next pause
    int holds_ = 0;
    QTimer* lookUp_ = nullptr;           // the operator's pause before the typed keys come back
    int received_ = 0;                   // keys received so far
    int reached_ = 0;                    // key presses typed and handed to the window so far
    bool judgedUnread_ = false;          // see judgedTypedUnread
    // The Enter of a line kept at a box that was not kept with it: the
    // line's name and the Enter's X time (see lastKeyAt).
    struct {
        int line = 0;
        unsigned long at = 0;
    } enterOfKept_;
    // The last keys pressed, oldest first: when each was received (see
    // Stroke::received) and its X time.
    QList<std::pair<int, unsigned long>> pressesAt_;
    // Judges `s` (see judgedTypedUnread); none: the judging is over.
    void judge(const Stroke* s);
    // Lets go of the presses no key still to be handled is judged by.
    void forgetPressesJudged();
    QList<unsigned long> judgedKeysAt_;  // see judgedKeysAt
    struct {
        unsigned long at = 0;  // its X time
        bool command = false;  // a move or a command
        bool down = false;
    } lastPress_;                        // the last key pressed, modifiers alone aside
    BoxShown shown_;
    bool backAtOnce_ = false;            // the first list typed at a box goes on at once
    QList<Stroke> lineAfterBox_;         // a line typed at a box, waiting for the keys before it
    Stroke lineAfterAnswer_{};           // the answer to that box
    std::optional<Stroke> pendingEnter_; // a tentative Enter, until the next key tells
    int releaseHeld_ = 0;                // the key of that Enter, whose release goes with it
    std::optional<Stroke> answering_;    // the key answering the box up, while it does
    bool lineAfterIsNew_ = false;        // that line is a new QSO's
    // The last boxes shown: their windows on X, when each showed (X time),
    // and whether the operator has answered it himself.
    struct PastBox {
        QPointer<QMessageBox> box;
        unsigned long window = 0;
        unsigned long at = 0;
        bool answered = false;
        bool question = false;
        // The key that closed it, typed before it could be read, while no
        // answer of his has been taken for it (keymeaning::EnterAtClosedBox).
        unsigned long closedBlindBy = 0;
        unsigned long goneAt = 0;  // the X server's time as it closed
    };
    // The box closed since that a key typed at `to` was typed at: a widget
    // of it hidden, or its window gone from the window system; null for none.
    PastBox* closedBoxTypedAt(const QKeyEvent& k, const QObject* to);
    QList<PastBox> boxesShown_;
    quint32 answerDropped_ = 0;  // the key code of such an answer, until its release
    struct {
        quint32 code = 0;          // the key code of such a key, until its release
        unsigned long window = 0;  // the box it was typed at
    } heldAtBoxGone_;
};

}  // namespace kx
