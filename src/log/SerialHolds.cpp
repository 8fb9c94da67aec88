#include "log/SerialHolds.h"

#include "log/NewQso.h"
#include "schema/Database.h"

#include <QSet>
#include <QSqlRecord>

#include <algorithm>

namespace kx::serialholds {

namespace {

const QString kTable = QStringLiteral("SerialHolds");
const QString kHeld = QStringLiteral("SELECT [NUM QSO] FROM [SerialHolds] WHERE [ID LLISTA] = ? AND [Usuari] = ?");
const QString kListHolds = QStringLiteral("SELECT [Usuari], [NUM QSO] FROM [SerialHolds] WHERE [ID LLISTA] = ?");
const QString kHolders = QStringLiteral("SELECT DISTINCT [Usuari] FROM [SerialHolds] WHERE [Usuari] <> ?");
const QString kHeldByOther = QStringLiteral(
    "SELECT 1 FROM [SerialHolds] WHERE [ID LLISTA] = ? AND [NUM QSO] = ? AND [Usuari] <> ? LIMIT 1");
const QString kTakenByQso =
    QStringLiteral("SELECT 1 FROM [QSO] WHERE [ID LLISTA] = ? AND [NUM QSO] = ? LIMIT 1");
const QString kPut =
    QStringLiteral("INSERT OR REPLACE INTO [SerialHolds] ([ID LLISTA], [Usuari], [NUM QSO]) VALUES (?, ?, ?)");
const QString kDropHolder = QStringLiteral("DELETE FROM [SerialHolds] WHERE [Usuari] = ?");
const QString kDropOtherLists = QStringLiteral("DELETE FROM [SerialHolds] WHERE [Usuari] = ? AND [ID LLISTA] <> ?");
const QString kPresent = QStringLiteral("SELECT [Usuari] FROM [Usuaris]");
// The list's first QSO by number while nothing is logged into it.
const QString kBlankFirst = QStringLiteral(
    "SELECT [NUM QSO] FROM [QSO] WHERE [ID LLISTA] = ? AND [NUM QSO] = "
    "(SELECT min([NUM QSO]) FROM [QSO] WHERE [ID LLISTA] = ?) AND trim(coalesce([INDICATIU], '')) = '' "
    "AND trim(coalesce([CONTROL REBUT], '')) = '' AND trim(coalesce([QTH LOCATOR], '')) = '' LIMIT 1");

// The operators with a presence row, in upper case; nothing when Extres.mdb
// cannot be read, which never judges a station gone.
std::optional<QSet<QString>> present()
{
    try {
        QSet<QString> names;
        for (const QSqlRecord& r : Database::open(QStringLiteral("Extres.mdb")).select(kPresent))
            names.insert(r.value(0).toString().toUpper());
        return names;
    } catch (const DbError&) {
        return std::nullopt;
    }
}

bool gone(const std::optional<QSet<QString>>& live, const QString& usuari)
{
    return live && !live->contains(usuari.toUpper());
}

// Inside a write: what gone stations held goes with them.
void forgetGone(const Database& contest, const QString& usuari, const std::optional<QSet<QString>>& live)
{
    for (const QSqlRecord& r : contest.select(kHolders, {usuari}))
        if (gone(live, r.value(0).toString()))
            contest.exec(kDropHolder, {r.value(0)});
}

bool takenByQso(const Database& contest, int idLlista, qint64 number)
{
    return !contest.scalar(kTakenByQso, {idLlista, number}).isNull();
}

// With the table known to be there.
bool othersHold(const Database& contest, int idLlista, qint64 number, const QString& usuari)
{
    return !contest.scalar(kHeldByOther, {idLlista, number, usuari}).isNull();
}

// The number `usuari` holds in the list, whether or not a QSO took it since.
std::optional<qint64> holding(const Database& contest, int idLlista, const QString& usuari)
{
    const QVariant n = contest.scalar(kHeld, {idLlista, usuari});
    return n.isNull() ? std::nullopt : std::optional<qint64>(n.toLongLong());
}

std::optional<qint64> blankFirst(const Database& contest, int idLlista)
{
    const QVariant n = contest.scalar(kBlankFirst, {idLlista, idLlista});
    return n.isNull() ? std::nullopt : std::optional<qint64>(n.toLongLong());
}

// After every QSO's number, every hold of a station in `live` and `atLeast`.
qint64 nextFreeAmong(const Database& contest, int idLlista, qint64 atLeast, const std::optional<QSet<QString>>& live)
{
    qint64 highest = std::max(atLeast, highestSerial(contest, idLlista));
    for (const QSqlRecord& r : contest.select(kListHolds, {idLlista}))
        if (!gone(live, r.value(0).toString()))
            highest = std::max(highest, r.value(1).toLongLong());
    return highest + 1;
}

}  // namespace

bool available(const Database& contest)
{
    return contest.hasTable(kTable);
}

std::optional<qint64> held(const Database& contest, int idLlista, const QString& usuari)
{
    if (!available(contest))
        return std::nullopt;
    const std::optional<qint64> n = holding(contest, idLlista, usuari);
    if (!n || takenByQso(contest, idLlista, *n))
        return std::nullopt;
    return n;
}

std::optional<qint64> shown(const Database& contest, int idLlista, const QString& usuari)
{
    if (!available(contest))
        return std::nullopt;
    // The list's blank first QSO holds the number too, yet is its holder's next.
    const std::optional<qint64> n = holding(contest, idLlista, usuari);
    if (!n || (takenByQso(contest, idLlista, *n) && blankFirst(contest, idLlista) != n))
        return std::nullopt;
    return n;
}

bool heldByAnother(const Database& contest, int idLlista, qint64 number, const QString& usuari)
{
    return available(contest) && othersHold(contest, idLlista, number, usuari);
}

qint64 nextFree(const Database& contest, int idLlista, qint64 atLeast)
{
    if (!available(contest))
        return std::max(atLeast, highestSerial(contest, idLlista)) + 1;
    return nextFreeAmong(contest, idLlista, atLeast, present());
}

std::optional<qint64> hold(const Database& contest, int idLlista, const QString& usuari)
{
    if (!available(contest))
        return std::nullopt;
    const std::optional<QSet<QString>> live = present();
    forgetGone(contest, usuari, live);
    contest.exec(kDropOtherLists, {usuari, idLlista});
    // The list's first QSO, still blank, is logged into by whoever holds its
    // number: a station that finds nobody on it stands on it.
    if (const std::optional<qint64> first = blankFirst(contest, idLlista);
        first && !othersHold(contest, idLlista, *first, usuari)) {
        contest.exec(kPut, {idLlista, usuari, *first});
        return first;
    }
    if (const std::optional<qint64> mine = held(contest, idLlista, usuari))
        return mine;
    const qint64 n = nextFreeAmong(contest, idLlista, 0, live);
    contest.exec(kPut, {idLlista, usuari, n});
    return n;
}

qint64 take(const Database& contest, int idLlista, const QString& usuari, qint64 number)
{
    if (!available(contest))
        return takenByQso(contest, idLlista, number) ? nextFree(contest, idLlista) : number;
    const std::optional<QSet<QString>> live = present();
    forgetGone(contest, usuari, live);
    const std::optional<qint64> mine = held(contest, idLlista, usuari);
    qint64 n = number;
    if (takenByQso(contest, idLlista, number) || othersHold(contest, idLlista, number, usuari))
        n = mine ? *mine : nextFreeAmong(contest, idLlista, 0, live);
    // A hold the QSO did not use stays for the next one.
    if (!mine || *mine == n)
        contest.exec(kPut, {idLlista, usuari, nextFreeAmong(contest, idLlista, n, live)});
    return n;
}

std::optional<qint64> afterDelete(const Database& contest, int idLlista, const QString& usuari)
{
    if (!available(contest))
        return std::nullopt;
    const std::optional<qint64> mine = holding(contest, idLlista, usuari);
    // The list's blank first QSO stays its holder's next.
    if (!mine || blankFirst(contest, idLlista) == mine)
        return mine;
    const std::optional<QSet<QString>> live = present();
    qint64 highest = highestSerial(contest, idLlista);
    for (const QSqlRecord& r : contest.select(kListHolds, {idLlista}))
        if (r.value(0).toString().compare(usuari, Qt::CaseInsensitive) != 0 && !gone(live, r.value(0).toString()))
            highest = std::max(highest, r.value(1).toLongLong());
    if (highest + 1 >= *mine)
        return mine;
    contest.exec(kPut, {idLlista, usuari, highest + 1});
    return highest + 1;
}

void release(const Database& contest, const QString& usuari)
{
    if (available(contest))
        contest.exec(kDropHolder, {usuari});
}

}  // namespace kx::serialholds
