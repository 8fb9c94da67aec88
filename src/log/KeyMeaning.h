#pragma once

#include "log/TypedJournal.h"

#include <QList>

#include <optional>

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
};

// Of the boxes shown (oldest first), the one an Enter or Esc typed at
// `keyAt` may be the operator's own answer to, on its way as the box went
// (see TypedJournal::mayAnswerBoxGone): the last one gone that only told,
// that no key of his answered, and that he was reading as he typed it. A
// question gone took its answer from the key that closed it: a key typed
// after it answers nothing of it, and ends the line it falls in. Its
// index; nullopt for none.
std::optional<qsizetype> boxGoneAnsweredBy(const QList<BoxSeen>& boxes, unsigned long keyAt);

// An Enter typed at a box of the quick-entry line that only warns, once the
// operator could glance at it but before it counts as read, not the key
// typed right behind the one that raised it, while the line typed at the box
// since stands open (its last key text): his answer, read at a glance, or
// that line's own Enter. The key after it tells (answeredAtAGlance).
bool mayAnswerAtAGlance(const TypedJournal::Key& enter, TypedJournal::Sight sight, bool firstAtBox, bool lineOpen);
// Whether such an Enter was his answer to the box: the key after it (`next`)
// goes on with the line, typed right after it. Else it ended the line.
bool answeredAtAGlance(const TypedJournal::Key& enter, const TypedJournal::Key& next);

}  // namespace keymeaning

}  // namespace kx
