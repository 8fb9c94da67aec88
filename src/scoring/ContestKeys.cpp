/*
 * Works out the text keys that tell duplicate QSOs and multipliers apart, and rewrites them over
 * whole lists. The small functions build or change one key from plain values, and the two Posar
 * functions apply them to the rows of table QSO inside a transaction. PosarMs reads the duplicate
 * marks that PosarIDsRepeticio writes, so after a change that affects duplicates the latter has to
 * run first. Both share the suffix from partSuffix(), which makes the same station or square count
 * anew in another part.
 */
#include "scoring/ContestKeys.h"

#include <algorithm>
#include <tuple>

namespace kx {

namespace {

// The columns are read by position in PosarIDsRepeticio, so their order here must match. There is
// no ORDER BY because the group is only known once the key has been computed.
const QString kDuplicateRows = QStringLiteral(
    "SELECT [ID], [INDICATIU NET], [PERIODE], [NUM QSO], [DATA], [HORA], [NUL], [ID REPETICIO], [REPETIT] "
    "FROM [QSO] WHERE [ID LLISTA] = ?");
const QString kWriteDuplicate =
    QStringLiteral("UPDATE [QSO] SET [ID REPETICIO] = ?, [REPETIT] = ? WHERE [ID] = ?");

const QString kMultiplierRows = QStringLiteral(
    "SELECT [ID], [REPETIT], [NUL], [GRID], [CONTROL REBUT], [PERIODE], [ID MULTIPLICADOR] FROM [QSO] "
    "WHERE [ID LLISTA] = ? ORDER BY [ID]");
const QString kWriteMultiplier = QStringLiteral(
    "UPDATE [QSO] SET [ID MULTIPLICADOR] = ?, [ID MULTIPLICADOR 2] = '', [ID MULTIPLICADOR 3] = '' WHERE [ID] = ?");
const QString kClearListMultipliers =
    QStringLiteral("UPDATE [Llistes] SET [MULTIPLICADORS] = 0, [PUNTUACIO FINAL] = 0 WHERE [ID LLISTA] = ?");

// A serial sorts as a number; a QSO without one comes first, as Null does
// in the database's order.
using Serial = std::pair<bool, qint64>;

struct DuplicateRow {
    qint64 id = 0;
    QString key;
    QString group;  // the key as compared: without regard to case
    Serial serial;
    QString data, hora;
    bool repetit = false;  // the mark the QSO keeps unless the second pass sets it
};

}  // namespace

QString partSuffix(int periode)
{
    return QStringLiteral("*%1").arg(periode);
}

// PosarIDsRepeticio sorts in memory by the same rule; a change here must be made there too, or the
// two would disagree on which QSO came first.
QString duplicateOrder(const ContestRules& contest)
{
    return contest.tipusDeControls == 1 ? QStringLiteral("[DATA], [HORA], [ID]")
                                        : QStringLiteral("[DATA], [HORA], [NUM QSO], [ID]");
}

QString duplicateKey(const QString& indicatiuNet, int periode, bool repetirQsos)
{
    return repetirQsos ? indicatiuNet + partSuffix(periode) : indicatiuNet;
}

// An empty result and an absent one differ for the caller: PosarMs stores the empty key over the
// old one, but keeps the stored key when the result is absent.
std::optional<QString> multiplierKey(const ContestRules& contest, const QString& grid, const QString& controlRebut,
                                     int periode)
{
    QString key;
    switch (contest.tipusMultiplicadors) {
    case 1:
        key = grid;
        break;
    case 2:
        key = controlRebut;
        break;
    case 3:
    case 4:
        return QString("");
    default:
        return std::nullopt;
    }
    if (key.isEmpty())
        return QString("");
    // Only the value 1 adds the part: grid "JN11" in part 2 gives "JN11*2", and with any other
    // value just "JN11".
    return contest.repetirMultiplicadors == 1 ? key + partSuffix(periode) : key;
}

// The star is part of what is compared, so part 1 is not mistaken for part 11: from 1 to 2, "AB*1"
// becomes "AB*2" while "AB*11" stays.
QString movedToPart(const QString& key, int from, int to)
{
    const QString suffix = partSuffix(from);
    if (from == to || !key.endsWith(suffix))
        return key;
    return key.left(key.size() - suffix.size()) + partSuffix(to);
}

void PosarIDsRepeticio(const Database& db, const ContestRules& contest, const QList<int>& lists,
                       const RecountProgress& progress)
{
    const bool bySerial = contest.tipusDeControls == 1;
    db.transaction([&] {
        for (int idLlista : lists) {
            QList<DuplicateRow> rows;
            Cursor r = db.cursor(kDuplicateRows, {idLlista});
            while (r.next()) {
                DuplicateRow d;
                d.id = r.value(0).toLongLong();
                // An annulled QSO (a null mark counts as one) keeps its key
                // and its mark, and still takes its place in its group.
                const bool annulled = r.isNull(6) || r.value(6).toInt() != 0;
                if (annulled) {
                    d.key = r.text(7);
                    d.repetit = r.value(8).toInt() != 0;
                } else {
                    d.key = duplicateKey(r.text(1), r.value(2).toInt(), contest.repetirQsos);
                }
                d.group = d.key.toUpper();
                // The flag comes first in the pair and false sorts before true, so a Null serial
                // precedes even serial 0.
                d.serial = {!r.isNull(3), r.value(3).toLongLong()};
                d.data = r.text(4);
                d.hora = r.text(5);
                rows << d;
            }
            // As duplicateOrder() sorts them.
            std::sort(rows.begin(), rows.end(), [bySerial](const DuplicateRow& a, const DuplicateRow& b) {
                if (bySerial)
                    return std::tie(a.group, a.data, a.hora, a.id) < std::tie(b.group, b.data, b.hora, b.id);
                return std::tie(a.group, a.data, a.hora, a.serial, a.id) <
                       std::tie(b.group, b.data, b.hora, b.serial, b.id);
            });
            const int total = static_cast<int>(rows.size());
            int done = 0;
            // Starts empty for each list, so the same key in two lists never makes a duplicate.
            QString previous;
            for (const DuplicateRow& d : rows) {
                // The count starts again at 1 with each list, and total is that list's rows alone.
                if (progress)
                    progress(++done, total);
                // A QSO without a key is nobody's duplicate.
                const bool repetit = d.repetit || (!d.group.isEmpty() && d.group == previous);
                // Each row is written, marked or not, which clears an old mark from a valid QSO
                // that is no longer a duplicate. Three valid QSOs of one key at 10:00, 10:05 and
                // 10:09 get 0, 1 and 1, since sorting puts them side by side and each is compared
                // with the one before.
                db.exec(kWriteDuplicate, {d.key, repetit ? 1 : 0, d.id});
                previous = d.group;
            }
        }
    });
}

void PosarMs(const Database& db, const ContestRules& contest, const QList<int>& lists, const RecountProgress& progress)
{
    db.transaction([&] {
        // The callback gets a row in the column order of kMultiplierRows and returns the values in
        // the order of the placeholders in kWriteMultiplier: key, then ID.
        rewriteQsos(db, lists, kMultiplierRows, kWriteMultiplier, progress, [&](const QVariantList& r, int) {
            const bool valid = r.value(1).toInt() == 0 && r.value(2).toInt() == 0;
            // Stays empty for a QSO marked duplicate or annulled, which wipes a multiplier key it
            // may have held while valid.
            QVariant key = QString("");
            if (valid) {
                const std::optional<QString> k =
                    multiplierKey(contest, r.value(3).toString(), r.value(4).toString(), r.value(5).toInt());
                // For a type outside 1 to 4 the stored key is written back unchanged; the
                // statement still empties the second and third keys.
                key = k ? QVariant(*k) : r.value(6);
            }
            return QVariantList{key, r.value(0)};
        });
        // Only the main totals are zeroed; the list's second set, such as [MULTIPLICADORS2], is
        // not touched.
        if (contest.tipusMultiplicadors == 3) {
            for (int idLlista : lists)
                db.exec(kClearListMultipliers, {idLlista});
        }
    });
}

}  // namespace kx
