/*
 * Keeps the duplicate marks and points of one list in step with its groups of QSOs that share a
 * key. The public methods work out which keys are concerned and pass them to one judging routine,
 * which reads the group in the contest's order, scores each QSO by its place in it and writes back
 * only what differs. Marks, changed ids and notices are gathered in a Result that several passes
 * may share. Since everything is read from the database, an edit or deletion has to be stored
 * before its group is judged.
 */
#include "log/Duplicates.h"

#include "log/LogSession.h"
#include "scoring/ContestKeys.h"
#include "shell/Formats.h"

#include <QSqlRecord>

namespace kx {

namespace {

// A key is made of the cleaned callsign, so the callsign's index finds the group.
// Seeks the list's callsign index: ordered by serial, the planner would
// rather walk the whole list in that order.
const QString kGroup = QStringLiteral(
    "SELECT * FROM [QSO] INDEXED BY [QSO.ix_list_call] "
    "WHERE [ID LLISTA] = ? AND [INDICATIU NET] = ? AND [ID REPETICIO] = ? ORDER BY %1");
const QString kOne = QStringLiteral("SELECT * FROM [QSO] WHERE [ID] = ?");
const QString kMark = QStringLiteral("UPDATE [QSO] SET [REPETIT] = ?, [PUNTS] = ? WHERE [ID] = ?");
// For QSOs the scorer gives second points; with kMark, PUNTS2 stays as stored.
const QString kMarkBoth = QStringLiteral("UPDATE [QSO] SET [REPETIT] = ?, [PUNTS] = ?, [PUNTS2] = ? WHERE [ID] = ?");

QString dateText(const QVariant& v)
{
    return formatDate(dateFromDb(v));
}

QString timeText(const QVariant& v)
{
    return formatTime(timeFromDb(v));
}

// `first` is the QSO that heads the group and counts; `call` is the callsign of the edited one,
// which is the duplicate.
Notice duplicateWarning(const QString& call, const QSqlRecord& first)
{
    const QString date = dateText(first.value(QStringLiteral("DATA")));
    const QString time = timeText(first.value(QStringLiteral("HORA")));
    const QString sent = first.value(QStringLiteral("CONTROL ENVIAT")).toString();
    const QString received = first.value(QStringLiteral("CONTROL REBUT")).toString();
    Notice n;
    n.es = QStringLiteral("QSO REPETIDO!! Se contactó con ") + call + QStringLiteral(" el ") + date
           + QStringLiteral(" a las ") + time + QStringLiteral("\r\rControl enviado : ") + sent
           + QStringLiteral(" - Control recibido : ") + received;
    n.ca = QStringLiteral("QSO REPETIT!! Es va contactar amb ") + call + QStringLiteral(" el ") + date
           + QStringLiteral(" a les ") + time + QStringLiteral("\r\rControl enviat : ") + sent
           + QStringLiteral(" - Control rebut : ") + received;
    n.titleEs = QStringLiteral("¡QSO repetido!");
    n.titleCa = QStringLiteral("QSO repetit!");
    n.onlyWarns = true;
    return n;
}

// The opposite case of the warning above: here the edited QSO stands earlier, and `later` is the
// one marked because of it.
Notice laterDuplicate(const QString& call, const QSqlRecord& later)
{
    const QString when =
        dateText(later.value(QStringLiteral("DATA"))) + u' ' + timeText(later.value(QStringLiteral("HORA")));
    Notice n;
    n.icon = MsgIcon::Information;
    n.es = QStringLiteral("Hay otro QSO con ") + call + QStringLiteral(" más adelante (") + when
           + QStringLiteral(")\rEse contacto posterior se da como repetido.");
    n.ca = QStringLiteral("Hi ha un altre QSO amb ") + call + QStringLiteral(" més endavant (") + when
           + QStringLiteral(")\rAquest contacte posterior es dóna com a repetit.");
    n.titleEs = QStringLiteral("QSO repetido más adelante");
    n.titleCa = QStringLiteral("QSO repetit més endavant");
    n.onlyWarns = true;
    return n;
}

}  // namespace

struct DuplicateGroups::Row {
    QSqlRecord record;
    qint64 id = 0;
};

// The session is held by reference and must outlive this object.
DuplicateGroups::DuplicateGroups(const LogSession& session)
    : session_(session), scorer_(session.db(), session.contest(), session.estacioCatalana())
{
}

QString DuplicateGroups::keyOf(const QString& indicatiuNet, int periode) const
{
    return duplicateKey(indicatiuNet, periode, session_.contest().repetirQsos);
}

QList<DuplicateGroups::Row> DuplicateGroups::group(const QString& key) const
{
    // The place in the returned list decides everything in judge(): index 0 counts, the rest are
    // duplicates. The order is put into the statement as text, since a bound value cannot name
    // columns to sort by.
    const QString order = duplicateOrder(session_.contest());
    // With a part in the key, the callsign is what stands before its last "*".
    const QString call = session_.contest().repetirQsos ? key.left(key.lastIndexOf(u'*')) : key;
    QList<Row> rows;
    for (const QSqlRecord& r : session_.db().select(kGroup.arg(order), {session_.idLlista(), call, key}))
        rows.append({r, r.value(QStringLiteral("ID")).toLongLong()});
    return rows;
}

// An `editedId` of 0 means no QSO was edited. The results are added to `result`, never reset, so
// one Result can serve two calls.
void DuplicateGroups::judge(const QString& key, qint64 editedId, bool report, Result& result)
{
    QList<Row> rows;
    if (!key.isEmpty()) {
        rows = group(key);
    } else if (editedId > 0) {
        // Without a key the QSO stands alone.
        const QList<QSqlRecord> one = session_.db().select(kOne, {editedId});
        if (!one.isEmpty())
            rows.append({one.first(), editedId});
    }
    // Nothing is left to judge, for instance when the only QSO of the old group has moved to
    // another key; `any` keeps its value.
    if (rows.isEmpty())
        return;
    if (!key.isEmpty())
        result.any = true;

    // Stays -1 when the edited QSO is not in this group, and then no notice is made.
    qsizetype editedAt = -1;
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows.at(i).id == editedId)
            editedAt = i;
    const QString call =
        editedAt >= 0 ? rows.at(editedAt).record.value(QStringLiteral("INDICATIU")).toString() : QString();
    const double factor = session_.list().factorMultiplicador;
    const Database& db = session_.db();

    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QSqlRecord& r = rows.at(i).record;
        const bool repetit = i > 0;
        QsoValues q = QsoValues::fromRecord(r);
        // Set before scoring, so that the points follow the new mark and not the stored one. If
        // the first of three QSOs is deleted, the second moves to index 0, loses its mark and is
        // scored anew, while the third keeps its mark.
        q.repetit = repetit;
        const PointFields f = scorer_.fields(q, factor);
        const bool was = r.value(QStringLiteral("REPETIT")).toInt() != 0;
        const bool changed = was != repetit || f.punts != r.value(QStringLiteral("PUNTS"))
                             || (f.punts2 && *f.punts2 != r.value(QStringLiteral("PUNTS2")));
        if (changed) {
            if (f.punts2)
                db.exec(kMarkBoth, {repetit ? 1 : 0, f.punts, *f.punts2, rows.at(i).id});
            else
                db.exec(kMark, {repetit ? 1 : 0, f.punts, rows.at(i).id});
            // ProcesRepetits can rewrite the same QSO in both of its passes; it is listed once.
            if (!result.changed.contains(rows.at(i).id))
                result.changed << rows.at(i).id;
        }
        if (!report || !repetit)
            continue;
        // With the edited QSO second of three, it gets the warning naming the first, and the third
        // gets a later note. With it first, there is no warning and both others get a note.
        if (i == editedAt)
            result.notices << duplicateWarning(call, rows.first().record);
        else if (editedAt >= 0 && i > editedAt)
            result.notices << laterDuplicate(call, r);
    }
}

DuplicateGroups::Result DuplicateGroups::ProcesRepetits(qint64 editedId, const QString& previousCallsign,
                                                        const QString& previousKey)
{
    Result result;
    result.any = !previousCallsign.isEmpty();
    const QList<QSqlRecord> edited = session_.db().select(kOne, {editedId});
    const QString newKey = edited.isEmpty() ? QString() : edited.first().value(QStringLiteral("ID REPETICIO")).toString();
    // The old key goes first and the new one has the last word. For a QSO that had no key before,
    // this first pass judges it as standing alone and may clear its mark; the second then sets the
    // mark its new group calls for.
    judge(previousKey, editedId, false, result);
    judge(newKey, editedId, true, result);
    return result;
}

DuplicateGroups::Result DuplicateGroups::rejudge(const QString& key)
{
    Result result;
    // With 0 as the edited QSO, an empty key finds no rows and nothing is written.
    judge(key, 0, false, result);
    return result;
}

DuplicateGroups::Result DuplicateGroups::rejudgeGroupOf(qint64 id)
{
    Result result;
    const QList<QSqlRecord> one = session_.db().select(kOne, {id});
    // The id goes along so that a QSO with an empty key is still judged, alone. An id no longer
    // stored gives an empty Result.
    if (!one.isEmpty())
        judge(one.first().value(QStringLiteral("ID REPETICIO")).toString(), id, false, result);
    return result;
}

}  // namespace kx
