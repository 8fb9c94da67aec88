#include "log/KeyMeaning.h"

namespace kx::keymeaning {

std::optional<qsizetype> boxGoneAnsweredBy(const QList<BoxSeen>& boxes, unsigned long keyAt)
{
    for (qsizetype i = boxes.size() - 1; i >= 0; --i) {
        const BoxSeen& b = boxes.at(i);
        if (b.window != 0 && !b.answered && !b.question && !b.up && TypedJournal::mayAnswerBoxGone(keyAt, b.at))
            return i;
    }
    return std::nullopt;
}

bool answersGridBoxGone(const EnterAtGridBoxGone& e)
{
    return e.enterAlone && e.grid && !e.question && e.closedUnread && e.sight == TypedJournal::Sight::Read;
}

bool mayAnswerAtAGlance(const TypedJournal::Key& enter, TypedJournal::Sight sight, bool firstAtBox, bool lineOpen)
{
    return enter.enter && sight == TypedJournal::Sight::Unread && !firstAtBox && lineOpen;
}

bool answeredAtAGlance(const TypedJournal::Key& enter, const TypedJournal::Key& next)
{
    return next.text && !next.enter && enter.at != 0 && next.at != 0 && qint32(quint32(next.at) - quint32(enter.at)) >= 0
           && TypedJournal::rightAfter(next.at, enter.at);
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
    if (k.timed && k.question) {
        m.keyed = true;
        // Tab or an arrow typed once the question could be read moves within
        // it (the box keeps its default, as meant): never given on to the log.
        if (k.movesWithinBox && k.sight == TypedJournal::Sight::Read)
            return does(Does::WithinBox);
        // An Enter typed on right behind the keys typed for after it ends
        // their line.
        if (!answerKey || (!k.firstAtBox && blind) || (k.enter && k.inBurstBehindThem))
            return does(Does::AfterBox);
    }
    bool nothingBefore = k.nothingBefore;
    bool lineOpen = k.lineOpen;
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
        // answer it was typed for the list chosen.
        if (!answers && k.switchedHere)
            return does(Does::BehindLines);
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
    // line typed for the list chosen, whatever the box.
    const bool enterBehindSwitch =
        k.timed && !k.typedThrough && !k.question && k.enter && k.switchedHere && blind;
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
    // keys he typed blind, in the same burst.
    m.readInCells = a.typedThrough && enterOrEsc && a.atThisBox && a.sight == Sight::Read && a.keptHere
                    && a.keptBeganThrough && !(a.enter && a.typedOnBlindBehindKept);
    m.midLine = a.enter && !a.typedThrough && !m.readAnswer && !m.takesKept && a.atThisBox && !a.question
                && a.sight == Sight::Read && a.keptHere && !a.switchedHere && !a.onlyWarns && !a.enterTakesKept
                && a.keptEndsInText;
    m.takesCells = a.typedThrough && (a.enter || m.readInCells) && a.keptHere;
    // An Enter typed before the box could be read was typed for the cell,
    // even with nothing typed before it: it goes on as typed too.
    m.typedGoesOn = (a.typedThrough && a.enter && !m.readInCells
                     && (m.takesCells || (a.atThisBox && TypedJournal::blind(a.sight))))
                    || (m.readInCells && m.takesCells);
    return m;
}

}  // namespace kx::keymeaning
