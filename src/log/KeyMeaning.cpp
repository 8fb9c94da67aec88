#include "log/KeyMeaning.h"

#include <QRegularExpression>

#include <algorithm>

namespace kx::keymeaning {

std::optional<qsizetype> boxGoneAnsweredBy(const QList<BoxSeen>& boxes, unsigned long keyAt)
{
    for (qsizetype i = boxes.size() - 1; i >= 0; --i) {
        const BoxSeen& b = boxes.at(i);
        if (b.window != 0 && !b.answered && !b.question && !b.up && TypedJournal::mayAnswerBoxGone(keyAt, b.at, b.goneAt))
            return i;
    }
    return std::nullopt;
}

bool closedByHisAnswer(const BoxClosed& c)
{
    if (!c.keptHere)
        return true;
    return c.byKey && TypedJournal::sight(c.at, c.boxAt) == TypedJournal::Sight::Read
           && !typedOnBlind(c.at, c.boxAt, c.keptAt);
}

bool answersClosedBox(const EnterAtClosedBox& e)
{
    if (!e.enterAlone || !e.grid || e.question || e.shownAt == 0 || e.closedBy == 0 || e.at == 0 || e.before == 0)
        return false;
    return TypedJournal::blind(TypedJournal::sight(e.closedBy, e.shownAt))
           && TypedJournal::sight(e.at, e.shownAt) == TypedJournal::Sight::Read
           && !TypedJournal::rightAfter(e.at, e.before);
}

bool mayAnswerAtAGlance(const TypedJournal::Key& enter, TypedJournal::Sight sight, bool firstAtBox, bool lineOpen)
{
    return enter.enter && sight == TypedJournal::Sight::Unread && !firstAtBox && lineOpen;
}

bool endsInWholeToken(const QString& line)
{
    // A time's minutes have two digits, a locator six characters, a date
    // eight digits: a key typed on joins none of them.
    static const QRegularExpression whole(QStringLiteral(
        "(^|\\s)(\\d{1,2}[.:]\\d{2}|[A-Ra-r]{2}\\d{2}[A-Xa-x]{2}|\\d{8})$"));
    return whole.match(line).hasMatch();
}

bool endedLineToo(const QString& lineBefore, const QString& nextText)
{
    return !nextText.isEmpty() && nextText.at(0).isPrint() && nextText.at(0) != u' ' && endsInWholeToken(lineBefore);
}

bool goesOnWithTokenCut(const QString& line, const QString& nextText)
{
    // A blank after a token no line ends in (a call, a report and serial)
    // says more was coming: the line was no more over than in that token.
    const QString typed = line.trimmed();
    return !typed.isEmpty() && !endsInWholeToken(typed) && !nextText.isEmpty() && nextText.at(0).isPrint();
}

KeptLineTakes keptLineTakes(QString line, unsigned long lastAt, const std::vector<KeyWaiting>& keys)
{
    KeptLineTakes takes;
    for (const KeyWaiting& k : keys) {
        const TypedJournal::KeptLine goes =
            TypedJournal::keyGoesOnWithKeptLine(lastAt, k.key, goesOnWithTokenCut(line, k.text));
        takes.ended = goes == TypedJournal::KeptLine::Ends;
        if (goes != TypedJournal::KeptLine::Joins || endedLineToo(line, k.text))
            break;
        if (k.backspace)
            line.chop(1);
        else if (!k.text.isEmpty() && k.text.at(0).isPrint())
            line += k.text;
        lastAt = k.key.at;
        ++takes.joined;
    }
    return takes;
}

bool answeredAtAGlance(const TypedJournal::Key& enter, const TypedJournal::Key& next, const QString& lineBefore,
                       const QString& nextText)
{
    if (endedLineToo(lineBefore, nextText))
        return false;
    return next.text && !next.enter && enter.at != 0 && next.at != 0 && TypedJournal::msAfter(next.at, enter.at) >= 0
           && TypedJournal::rightAfter(next.at, enter.at);
}

bool typedBeforeBox(const KeyWaitingAtBox& k)
{
    if (k.at != 0 && k.boxAt != 0)
        return TypedJournal::msAfter(k.at, k.boxAt) < 0;
    return k.received <= k.receivedByBox;
}

bool handledAtBox(const KeyWaitingAtBox& k)
{
    return !k.keptAhead || !typedBeforeBox(k);
}

AtBoxMeaning atBox(const KeyAtBox& k)
{
    using Does = AtBoxMeaning::Does;
    using logkeys::BoxKey;
    AtBoxMeaning m;
    const bool answerKey = k.kind == BoxKey::Answer;
    const bool blind = TypedJournal::blind(k.sight);
    const auto does = [&m](Does d) {
        m.does = d;
        return m;
    };
    // The line it ended waits at the box to come back, unsent as every line
    // typed at a box: it ends at that Enter all the same, and the keys after
    // it make another, never joined to it.
    m.endsKeptLine = k.heldEnterEnded && k.keptLineOpen;
    // Kept at the question before for the question its command raised: this
    // one's answer, never judged again as a key typed blind.
    if (k.forQuestionAhead && k.question && k.mnemonic) {
        m.keyed = true;
        return does(Does::Answer);
    }
    if (k.timed && k.question) {
        m.keyed = true;
        // Tab, Left or Right typed once the question could be read moves
        // within it (the box keeps its default, as meant): never given on to
        // the log. Typed on right behind keys typed for after it, with no
        // look-up between, it was typed for after it as well: the fingers
        // were going on past the box. Up and Down move nothing in it: the
        // log's whatever their time, they go on after it as any key it does
        // not take.
        const bool typedOnBehindThem =
            !k.nothingBefore && (k.key.at != 0 && k.key.beforeAt != 0
                                     ? TypedJournal::rightAfter(k.key.at, k.key.beforeAt)
                                     : k.inBurstBehindThem);
        if (k.movesWithinBox && k.sight == TypedJournal::Sight::Read && !typedOnBehindThem)
            return does(Does::WithinBox);
        // Its button's letter right behind a command, no look-up between,
        // was typed for the question that command raises where this one had
        // its answer typed already, or where it came as this one showed.
        if (k.mnemonic && k.commandRightBefore
            && (k.answeredBeforeCommand || k.sight == TypedJournal::Sight::Through)) {
            m.forQuestionAhead = true;
            return does(Does::AfterBox);
        }
        // Else, glanced at, it answers this one: he saw it, and the question
        // of a command typed before it did not exist yet.
        const bool letterAtAGlance = k.mnemonic && k.sight == TypedJournal::Sight::Unread;
        // An Enter typed on right behind the keys typed for after it ends
        // their line.
        if (!answerKey || (!k.firstAtBox && blind && !letterAtAGlance) || (k.enter && k.inBurstBehindThem))
            return does(Does::AfterBox);
    }
    // Gone with its line, that Enter is no key typed before this one.
    bool nothingBefore = k.nothingBefore || m.endsKeptLine;
    bool lineOpen = k.lineOpen && !m.endsKeptLine;
    const bool switches = k.timed && !answerKey && (k.switchedHere || (k.kind == BoxKey::Drop && k.waitsForLines()));
    if (switches && !k.question && !nothingBefore && !k.enterBefore) {
        m.keepsLineBefore = true;
        nothingBefore = true;
        lineOpen = false;
    }
    // Behind whole lines typed before it could be read, a switch goes on
    // after them as typed, like them.
    if (k.timed && !(switches && nothingBefore) && !k.question && !k.typedThrough && k.onlyWarns) {
        m.keyed = true;
        const bool answers =
            k.answerAtAGlance || (answerKey && !(blind && !k.firstAtBox) && k.answersThisBox);
        // Typed behind a list switch typed at the box, an Enter that does not
        // answer it was typed for the list chosen; in the middle of the line
        // typed for it, once the box could be glanced at, it may be his answer
        // all the same, wherever his fingers were.
        if (!answers && k.switchedHere)
            return does(answerKey && mayAnswerAtAGlance(k.key, k.sight, k.firstAtBox, k.lineOpenBehindSwitch)
                            ? Does::HeldAtAGlance
                            : Does::BehindLines);
        if (!answers && answerKey && mayAnswerAtAGlance(k.key, k.sight, k.firstAtBox, lineOpen))
            return does(Does::HeldAtAGlance);
        // They go on from where the box's line left the cursor: a line begun
        // with no Down first corrects the QSO just stored.
        if (!answers && (blind || !nothingBefore))
            return does(Does::AfterBox);
        m.splitsLineAfter = true;
    }
    // At the box of a value left in its cell, what is typed waits behind it,
    // Alt with a letter none of its buttons has too: typed blind, it answers
    // a question still to come.
    if ((!answerKey || !k.answersThisBox) && k.behindCellHere)
        return does(Does::BehindLines);
    // A command that waits for the lines before it even at a box (a list
    // switch) acts as typed once the box is answered and they are stored;
    // every key typed at the box after it but its answer goes with it. An
    // Enter typed behind the switch before the box could be read ends the
    // line typed for the list chosen, whatever the box, unless the key after
    // it told it was his answer read at a glance.
    const bool enterBehindSwitch =
        k.timed && !k.typedThrough && !k.question && k.enter && k.switchedHere && blind && !k.answerAtAGlance;
    if ((!answerKey || enterBehindSwitch)
        && (k.switchedHere || (k.kind == BoxKey::Drop && k.waitsForLines()))) {
        if (k.timed)
            m.keyed = true;
        return does(Does::SwitchWaits);
    }
    switch (k.kind) {
    case BoxKey::Drop:
        return does(Does::Drop);
    case BoxKey::Keep:
        return does(Does::Keep);
    case BoxKey::Answer:
        break;
    }
    return does(Does::Answer);
}

AnswerMeaning answering(const AnswerAtBox& a)
{
    using Sight = TypedJournal::Sight;
    AnswerMeaning m;
    const bool enterOrEsc = a.enter || a.escape;
    // Behind a list switch typed at the box that Enter was typed after the
    // switch, and goes on after it; typed on blind at the box of a value
    // left in its cell, it was typed for the cells, as the keys before it
    // (typed once that box could be read, it answers the box alone).
    m.enterWaits = a.enter
                   && ((a.typedThrough && a.switchedHere)
                       || (a.typingBehindLines && a.behindCellHere && !(a.atThisBox && a.sight == Sight::Read)));
    m.takesKept = a.enter && !a.typedThrough && a.keptHere && a.keptInBurst && a.enterTakesKept;
    m.readAnswer = enterOrEsc && !a.typedThrough && !m.takesKept && a.atThisBox && !a.question && a.onlyWarns
                   && a.keyTimed && !TypedJournal::blind(a.sight) && a.keptHere && !a.switchedHere
                   && !a.typingBehindLines && a.nothingWaiting;
    // One who stopped at the box and then typed on blind meant that Enter
    // for the cells as well; so did one whose Enter came right behind the
    // keys he typed blind, in the same burst. One key, one meaning: an
    // Enter he typed seeing the box, however close behind the key before
    // it, is his answer, and the cells go on without it.
    m.readInCells = a.typedThrough && enterOrEsc && a.atThisBox && a.sight == Sight::Read && a.keptHere
                    && a.keptBeganThrough && !(a.enter && typedOnBlind(a.at, a.boxAt, a.keptAt));
    // At a box that tells of no choice every Enter answers it: one typed
    // once it could be glanced at may be his answer in the middle of the line.
    m.midLine = a.enter && !a.typedThrough && !m.readAnswer && !m.takesKept && a.atThisBox && !a.question
                && (a.sight == Sight::Read || a.sight == Sight::Unread) && a.keptHere && !a.switchedHere && !a.onlyWarns && !a.enterTakesKept
                && a.keptEndsInText;
    m.takesCells = a.typedThrough && (a.enter || m.readInCells) && a.keptHere;
    // An Enter typed before the box could be read was typed for the cell,
    // even with nothing typed before it: it goes on as typed too.
    m.typedGoesOn = (a.typedThrough && a.enter && !m.readInCells
                     && (m.takesCells || (a.atThisBox && TypedJournal::blind(a.sight))))
                    || (m.readInCells && m.takesCells);
    return m;
}

bool typedOnBlind(unsigned long at, unsigned long boxAt, const QList<unsigned long>& before)
{
    using TJ = TypedJournal;
    if (at == 0 || boxAt == 0)
        return false;
    if (TJ::blind(TJ::sight(at, boxAt)))
        return true;
    // Back to the first of the keys handed over together with it.
    qsizetype behind = before.size();
    unsigned long first = at;
    while (behind > 0 && TJ::handedTogether(first, before.at(behind - 1)))
        first = before.at(--behind);
    const unsigned long last = behind > 0 ? before.at(behind - 1) : 0;
    const bool lastBlind = last != 0 && TJ::blind(TJ::sight(last, boxAt));
    // Handed over together they waited, typed any time after the key
    // before them: right behind it, blind, where that one was typed blind.
    // Told by the keys taken into the group, not by the stamps: a pair
    // stamped in the same millisecond is a group too.
    if (behind < before.size())
        return TJ::blind(TJ::sight(first, boxAt)) || lastBlind;
    return lastBlind && TJ::rightAfter(at, last);
}

bool leavesNoLine(const Pressed& k, bool noneBefore)
{
    if (k.altLetter)
        return noneBefore;
    return !k.joinsLine && !k.enterOrEsc;
}

HeldEnter heldEnterWas(const TypedJournal::Key& held, const std::optional<TypedJournal::Key>& next,
                       const QString& lineBefore, const QString& nextText)
{
    if (next && next->text && endedLineToo(lineBefore, nextText))
        return HeldEnter::EndsLine;
    // A box took it as its answer: one key answers one thing. It ended the
    // line too only where what follows says the line was over (a key that
    // joins no line, or nothing more behind a whole token), whenever the
    // next key came: a busy machine's pause before it tells nothing.
    if (held.answered && held.enter && !TypedJournal::noLineOpen(held)) {
        if (!next)
            return endsInWholeToken(lineBefore) ? HeldEnter::EndsLine : HeldEnter::AnsweredAlone;
        return next->text || next->enter ? HeldEnter::AnsweredAlone : HeldEnter::EndsLine;
    }
    return TypedJournal::answeredAlone(held, next) ? HeldEnter::AnsweredAlone : HeldEnter::EndsLine;
}

HeldAsAnswer heldAsAnswer(const KeyOnItsWay& k, const QList<BoxSeen>& boxes)
{
    if (!k.press || k.tentative || k.told || !k.mayAnswerAlone)
        return {};
    if (k.answerTypedOn())
        return {true, std::nullopt};
    if (const std::optional<qsizetype> gone = boxGoneAnsweredBy(boxes, k.at))
        return {true, gone};
    return {};
}

bool heldForTheSameBox(bool held, unsigned long window, unsigned long answered)
{
    return held && window != 0 && window == answered;
}

LookUpMeaning atLookUp(const AtLookUp& s)
{
    using Does = LookUpMeaning::Does;
    // Keys that came meanwhile were typed before he could see anything
    // given back; still reading the box a list switch was typed at, what he
    // types goes behind that switch.
    if (s.keysSince || s.readingSwitchBox)
        return {};
    // A pause in a line typed behind the lines is no look-up: he ends that
    // line behind them too. In the grid a pause in a cell is a look-up as
    // ever (cells typed after it wait behind a value left in its cell on
    // their own).
    if (s.typingBehindLines && !s.behindCell && s.lastPressedText && !s.grid && s.lastWaitingStartsText)
        return {};
    // Nothing typed on after the held Enter: whether it ended its line is
    // told by what stood before it alone.
    if (s.enterHeld && !s.keysQueued && !s.boxUp)
        return {heldEnterWas(s.heldEnter, std::nullopt, s.heldLine) == HeldEnter::AnsweredAlone
                    ? Does::EnterAnsweredAlone
                    : Does::EnterEndsLine,
                true};
    // Keys typed behind the lines before the pause that still wait their
    // turn (another station holds the file) were typed blind, the pause
    // after them: they wait for the lines as typed. Judged as typed after
    // the look-up, an Enter among them would send a line given back
    // instead of ending his own.
    return {Does::GiveBack, true, s.typingBehindLines && s.keysQueued};
}

AfterSwitch afterSwitchAnswered(const SwitchBoxAnswered& s)
{
    // A box of the quick-entry line that only warns tells of a line already
    // stored: once it is answered, a list switch typed at it, and what was
    // typed behind the switch, go on at once in the order typed, after the
    // keys typed at it before the switch; only a line still to come back
    // keeps them waiting for it.
    if (!s.switchedHere || s.behindCell || !s.onlyWarns || s.typedThrough)
        return {};
    return {true, s.byEnter && s.lastWaitingIsText, !s.linesToComeBack};
}

RefusedMeaning lineRefused(const LineRefused& l)
{
    if (l.empty)
        return {};
    if (l.newQso)
        return {true, true, 0};
    if (l.on == 0)
        return {};
    return {true, false, l.on};
}

bool typedBeforeBoxRead(const QList<unsigned long>& keysAt, unsigned long boxAt)
{
    if (boxAt == 0)
        return false;
    for (qsizetype i = keysAt.size() - 1; i >= 0; --i) {
        const unsigned long at = keysAt.at(i);
        if (at == 0)
            return false;
        if (TypedJournal::blind(TypedJournal::sight(at, boxAt)))
            return i == keysAt.size() - 1 || TypedJournal::msAfter(at, boxAt) >= 0;
        if (i == 0 || !TypedJournal::rightAfter(at, keysAt.at(i - 1)))
            return false;
    }
    return false;
}

bool typedOnSince(const QList<unsigned long>& keysAt, unsigned long since)
{
    if (since == 0 || keysAt.isEmpty() || keysAt.last() == 0 || TypedJournal::msAfter(keysAt.last(), since) <= 0)
        return false;
    unsigned long later = keysAt.last();
    for (qsizetype i = keysAt.size() - 2; i >= 0; --i) {
        const unsigned long at = keysAt.at(i);
        if (at == 0)
            return false;
        if (TypedJournal::msAfter(at, since) <= 0)
            break;
        if (!TypedJournal::rightAfter(later, at))
            return false;
        later = at;
    }
    return TypedJournal::rightAfter(later, since);
}

KeptCorrects keptLineCorrects(const LineKept& l)
{
    if (l.down)
        return {};
    // Typed after the line before it was: the later of the two places.
    // A box shown before he ended the line before told of an earlier one.
    const bool shownBeforeLineBeforeEnded =
        l.boxAt != 0 && l.lineBeforeLastAt != 0 && TypedJournal::msAfter(l.lineBeforeLastAt, l.boxAt) > 0;
    if (l.lineBefore != 0 && (l.beforeBoxRead || (shownBeforeLineBeforeEnded && l.typedOnBehind)))
        return {0, l.lineBefore};
    return {l.typedOn, 0};
}

LineAfterBoxMeaning lineAfterBox(const LineAtBox& l)
{
    // A correction of a QSO, or a line the keys before it left behind a box
    // they raised: it was typed before that box too, and goes on behind it
    // as typed, its Enter with it (a box that only warns decides nothing,
    // so that Enter answering it took nothing from the line). Typed after
    // keys that wait for the lines before them, a new QSO's line waits
    // behind those keys too, as typed, that Enter with it: given back now,
    // it would be stored ahead of them, and stand in the way of the lines
    // they wait for.
    if (!l.newQso || l.boxUp || l.typingBehindLines)
        return {true, l.answerIsEnter};
    // Else it is kept, numbered after the lines before it, and comes back.
    return {};
}

TypedJournal::Typed movedAtBox(const TypedJournal::Typed& from, bool up, const RowsAtBox& rows)
{
    using Typed = TypedJournal::Typed;
    std::vector<Typed> order;
    order.reserve(rows.stored.size() + rows.lines.size());
    for (const qint64 qso : rows.stored)
        order.push_back({0, qso});
    for (const int line : rows.lines)
        order.push_back({line, 0});
    const auto at = std::find(order.cbegin(), order.cend(), from);
    if (from != Typed{} && at == order.cend())
        return from;
    // The new QSO's line stands below every row.
    const auto i = std::size_t(at - order.cbegin());
    if (up)
        return order.empty() ? from : order.at(i == 0 ? 0 : i - 1);
    if (i == order.size())
        return from;
    if (from.qso != 0 && from.qso == rows.loggedLast)
        return rows.lines.empty() ? Typed{} : Typed{rows.lines.front(), 0};
    return i + 1 < order.size() ? order.at(i + 1) : Typed{};
}

CameBackKey onLineCameBack(const OnLineCameBack& k)
{
    if (k.enter && k.blindBehindDown)
        return CameBackKey::PutsBack;
    if (k.cut)
        return k.typedBefore && (k.enter || k.down || k.text) ? CameBackKey::PutsBack : CameBackKey::TypedOn;
    return k.down || k.text ? CameBackKey::PutsBack : CameBackKey::TypedOn;
}

}  // namespace kx::keymeaning
