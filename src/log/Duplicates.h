#pragma once

#include "log/Notices.h"
#include "scoring/Points.h"

#include <QList>
#include <QString>

namespace kx {

class LogSession;

// The duplicate marks of one list. QSOs with equal duplicate keys form a
// group; the first of a group made counts (see duplicateOrder), whether or
// not it is annulled, and every later one is a duplicate at 0 points. A group is
// judged afresh from the database whenever one of its QSOs changes, is
// annulled, restored or deleted, so a QSO never stays a duplicate of one
// that is gone. An empty key is nobody's duplicate, as in the recount.
class DuplicateGroups {
public:
    explicit DuplicateGroups(const LogSession& session);

    // What judging changed.
    struct Result {
        bool any = false;           // `ProcesRepetits`' answer: the totals need counting
        QList<qint64> changed;      // QSOs whose mark or points were rewritten
        QList<Notice> notices;      // the duplicate warning and the later-duplicate notes
    };

    // `ProcesRepetits`: QSO `editedId`, already stored with its new duplicate
    // key, left the group of `previousKey` (its key before the edit; the
    // callsign it was made of is `previousCallsign`). Both groups are judged;
    // the notices say when the edited QSO is a duplicate, and name each
    // later QSO of its new group that it turns into one.
    Result ProcesRepetits(qint64 editedId, const QString& previousCallsign, const QString& previousKey);

    // Judges the group of `key` again without a word: after an annulment, a
    // restoration, a deletion, or a change of a QSO's date or time.
    Result rejudge(const QString& key);
    // Judges the group QSO `id` belongs to.
    Result rejudgeGroupOf(qint64 id);

    // The key a QSO gets: its cleaned callsign, with its part when the
    // contest lets a station be worked again in each part.
    QString keyOf(const QString& indicatiuNet, int periode) const;

private:
    struct Row;
    QList<Row> group(const QString& key) const;
    void judge(const QString& key, qint64 editedId, bool report, Result& result);

    const LogSession& session_;
    QsoScorer scorer_;
};

}  // namespace kx
