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

bool mayAnswerAtAGlance(const TypedJournal::Key& enter, TypedJournal::Sight sight, bool firstAtBox, bool lineOpen)
{
    return enter.enter && sight == TypedJournal::Sight::Unread && !firstAtBox && lineOpen;
}

bool answeredAtAGlance(const TypedJournal::Key& enter, const TypedJournal::Key& next)
{
    return next.text && !next.enter && enter.at != 0 && next.at != 0 && qint32(quint32(next.at) - quint32(enter.at)) >= 0
           && TypedJournal::rightAfter(next.at, enter.at);
}

}  // namespace kx::keymeaning
