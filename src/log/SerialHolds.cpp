#include "log/SerialHolds.h"

#include "log/NewQso.h"
#include "schema/Database.h"
#include "scoring/ListTotals.h"

#include <QSet>
#include <QSqlRecord>

#include <algorithm>

namespace kx::serialholds {

namespace {

const QString kTable = QStringLiteral("SerialHolds");
const QString kHeld = QStringLiteral("SELECT [NUM QSO] FROM [SerialHolds] WHERE [ID LLISTA] = ? AND [Usuari] = ?");
const QString kListRows = QStringLiteral("SELECT [ID LLISTA], [Usuari], [NUM QSO] FROM [SerialHolds] WHERE [ID LLISTA] = ?");
const QString kAllRows = QStringLiteral("SELECT [ID LLISTA], [Usuari], [NUM QSO] FROM [SerialHolds]");
const QString kTakenByQso =
    QStringLiteral("SELECT 1 FROM [QSO] WHERE [ID LLISTA] = ? AND [NUM QSO] = ? LIMIT 1");
const QString kPut =
    QStringLiteral("INSERT OR REPLACE INTO [SerialHolds] ([ID LLISTA], [Usuari], [NUM QSO]) VALUES (?, ?, ?)");
const QString kDrop = QStringLiteral("DELETE FROM [SerialHolds] WHERE [ID LLISTA] = ? AND [Usuari] = ?");
const QString kPresent = QStringLiteral("SELECT [Usuari] FROM [Usuaris]");
// The list's first QSO by number while nothing is logged into it.
const QString kBlankFirst = QStringLiteral(
    "SELECT [NUM QSO] FROM [QSO] WHERE [ID LLISTA] = ? AND [NUM QSO] = "
    "(SELECT min([NUM QSO]) FROM [QSO] WHERE [ID LLISTA] = ?) AND trim(coalesce([INDICATIU], '')) = '' "
    "AND trim(coalesce([CONTROL REBUT], '')) = '' AND trim(coalesce([QTH LOCATOR], '')) = '' LIMIT 1");
const QString kQsosAbove =
    QStringLiteral("SELECT [NUM QSO] FROM [QSO] WHERE [ID LLISTA] = ? AND [NUM QSO] > ?");
const QString kFirstOfNumber =
    QStringLiteral("SELECT [ID] FROM [QSO] WHERE [ID LLISTA] = ? AND [NUM QSO] = ? ORDER BY [ID] LIMIT 1");

// A row's [Usuari] is the station's name for the number it shows next; its
// name, this separator and the number for a line of its operator's still
// to be stored; the separator and the number alone for a number let go,
// given again before a new one. The table's key stays one row per name.
constexpr char16_t kSeparator = u'\x1f';

struct Hold {
    enum Kind { Next, Line, Freed };
    int list = 0;
    QString usuari;  // as stored
    QString holder;  // the station; empty for a number let go
    qint64 number = 0;
    Kind kind = Next;
};

Hold holdOf(const QSqlRecord& r)
{
    Hold h;
    h.list = r.value(0).toInt();
    h.usuari = r.value(1).toString();
    h.number = r.value(2).toLongLong();
    const qsizetype at = h.usuari.indexOf(QChar(kSeparator));
    h.holder = at < 0 ? h.usuari : h.usuari.left(at);
    h.kind = at < 0 ? Hold::Next : at == 0 ? Hold::Freed : Hold::Line;
    return h;
}

QList<Hold> holdsOf(const Database& contest, const QString& sql, const QVariantList& params = {})
{
    QList<Hold> out;
    for (const QSqlRecord& r : contest.select(sql, params))
        out << holdOf(r);
    return out;
}

QList<Hold> listHolds(const Database& contest, int idLlista)
{
    return holdsOf(contest, kListRows, {idLlista});
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString lineName(const QString& usuari, qint64 number)
{
    return usuari + QChar(kSeparator) + QString::number(number);
}

QString freedName(qint64 number)
{
    return QChar(kSeparator) + QString::number(number);
}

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

// A number let go is nobody's: never gone, never held.
bool gone(const std::optional<QSet<QString>>& live, const Hold& h)
{
    return h.kind != Hold::Freed && live && !live->contains(h.holder.toUpper());
}

bool takenByQso(const Database& contest, int idLlista, qint64 number)
{
    return !contest.scalar(kTakenByQso, {idLlista, number}).isNull();
}

// Inside a write: the row goes; its number, unless a QSO took it, is let go
// to be given again.
void letGo(const Database& contest, const Hold& h)
{
    contest.exec(kDrop, {h.list, h.usuari});
    if (h.kind != Hold::Freed && !takenByQso(contest, h.list, h.number))
        contest.exec(kPut, {h.list, freedName(h.number), h.number});
}

// Inside a write: what gone stations held goes with them.
void forgetGone(const Database& contest, const QString& usuari, const std::optional<QSet<QString>>& live)
{
    for (const Hold& h : holdsOf(contest, kAllRows))
        if (!sameName(h.holder, usuari) && gone(live, h))
            letGo(contest, h);
}

// With the table known to be there.
bool othersHold(const Database& contest, int idLlista, qint64 number, const QString& usuari)
{
    const QList<Hold> holds = listHolds(contest, idLlista);
    return std::any_of(holds.begin(), holds.end(), [&](const Hold& h) {
        return h.number == number && h.kind != Hold::Freed && !sameName(h.holder, usuari);
    });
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

// `usuari` keeps `number` for a line of its operator's still to be stored.
bool keptForALine(const Database& contest, int idLlista, const QString& usuari, qint64 number)
{
    return holding(contest, idLlista, lineName(usuari, number)) == number;
}

// After every QSO's number, every number held by a station in `live` and `atLeast`.
qint64 nextFreeAmong(const Database& contest, int idLlista, qint64 atLeast, const std::optional<QSet<QString>>& live)
{
    qint64 highest = std::max(atLeast, highestSerial(contest, idLlista));
    for (const Hold& h : listHolds(contest, idLlista))
        if (h.kind != Hold::Freed && !gone(live, h))
            highest = std::max(highest, h.number);
    return highest + 1;
}

// Inside a write: the number a station taking a new one gets: the lowest
// let go while it is above every QSO of the list, else the next free one.
// One below a QSO stays a gap: the list's numbers go up as its QSOs are
// made, and the highest QSO's own number would be given twice.
qint64 newNumber(const Database& contest, int idLlista, const std::optional<QSet<QString>>& live)
{
    qint64 n = nextFreeAmong(contest, idLlista, 0, live);
    const qint64 highest = highestSerial(contest, idLlista);
    for (const Hold& h : listHolds(contest, idLlista)) {
        if (h.kind != Hold::Freed)
            continue;
        if (h.number <= highest)
            contest.exec(kDrop, {h.list, h.usuari});
        else
            n = std::min(n, h.number);
    }
    return n;
}

// Inside a write: `usuari` holds `number` for its next QSO; a number let go
// that it takes is no longer given again.
void put(const Database& contest, int idLlista, const QString& usuari, qint64 number)
{
    contest.exec(kDrop, {idLlista, usuari});
    contest.exec(kPut, {idLlista, usuari, number});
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
    for (const Hold& h : holdsOf(contest, kAllRows))
        if (h.list != idLlista && h.kind != Hold::Freed && sameName(h.holder, usuari))
            letGo(contest, h);
    // The list's first QSO, still blank, is logged into by whoever holds its
    // number: a station that finds nobody on it stands on it.
    if (const std::optional<qint64> first = blankFirst(contest, idLlista);
        first && !othersHold(contest, idLlista, *first, usuari) && !keptForALine(contest, idLlista, usuari, *first)) {
        put(contest, idLlista, usuari, *first);
        return first;
    }
    if (const std::optional<qint64> mine = held(contest, idLlista, usuari))
        return mine;
    const qint64 n = newNumber(contest, idLlista, live);
    put(contest, idLlista, usuari, n);
    return n;
}

std::optional<qint64> holdOnOpening(const Database& contest, int idLlista, const QString& usuari)
{
    if (!available(contest))
        return std::nullopt;
    // Those of other lists go with the numbers hold() lets go there.
    for (const Hold& h : listHolds(contest, idLlista))
        if (h.kind != Hold::Freed && sameName(h.holder, usuari))
            letGo(contest, h);
    return hold(contest, idLlista, usuari);
}

qint64 take(const Database& contest, int idLlista, const QString& usuari, qint64 number)
{
    if (!available(contest))
        return takenByQso(contest, idLlista, number) ? nextFree(contest, idLlista) : number;
    const std::optional<QSet<QString>> live = present();
    forgetGone(contest, usuari, live);
    // A line its operator typed before the next QSO takes the number kept
    // for it, unless a station of an earlier release stored it meanwhile.
    if (keptForALine(contest, idLlista, usuari, number)) {
        contest.exec(kDrop, {idLlista, lineName(usuari, number)});
        // The list's first QSO was left blank for that line: its QSO
        // stands in its stead.
        if (blankFirst(contest, idLlista) == number)
            dropIfEmpty(contest, contest.scalar(kFirstOfNumber, {idLlista, number}).toLongLong());
        if (!takenByQso(contest, idLlista, number))
            return number;
    }
    const std::optional<qint64> mine = held(contest, idLlista, usuari);
    qint64 n = number;
    if (takenByQso(contest, idLlista, number) || othersHold(contest, idLlista, number, usuari))
        n = mine ? *mine : nextFreeAmong(contest, idLlista, 0, live);
    contest.exec(kDrop, {idLlista, freedName(n)});
    // A hold the QSO did not use stays for the next one.
    if (!mine || *mine == n)
        put(contest, idLlista, usuari, nextFreeAmong(contest, idLlista, n, live));
    return n;
}

std::optional<qint64> reserve(const Database& contest, int idLlista, const QString& usuari, qint64 wanted)
{
    if (!available(contest))
        return std::nullopt;
    // Numbered before a crash: its number, let go as the log opened again,
    // is its own still, unless stored, given to another station or kept for
    // another of this station's lines since: one number is never two lines'.
    if (wanted > 0 && !takenByQso(contest, idLlista, wanted) && !othersHold(contest, idLlista, wanted, usuari)
        && !keptForALine(contest, idLlista, usuari, wanted) && blankFirst(contest, idLlista) != wanted) {
        contest.exec(kDrop, {idLlista, freedName(wanted)});
        contest.exec(kPut, {idLlista, lineName(usuari, wanted), wanted});
        if (const std::optional<qint64> mine = holding(contest, idLlista, usuari); !mine || *mine == wanted)
            put(contest, idLlista, usuari, nextFreeAmong(contest, idLlista, wanted, present()));
        return wanted;
    }
    // The list's blank first QSO too: the line typed for it takes its
    // place once stored, and what is typed meanwhile goes to rows of its own.
    const std::optional<qint64> n = shown(contest, idLlista, usuari);
    if (!n)
        return std::nullopt;
    contest.exec(kPut, {idLlista, lineName(usuari, *n), *n});
    put(contest, idLlista, usuari, nextFreeAmong(contest, idLlista, *n, present()));
    return n;
}

std::optional<qint64> afterDelete(const Database& contest, int idLlista, const QString& usuari, qint64 shownWaiting)
{
    if (!available(contest))
        return std::nullopt;
    const std::optional<qint64> mine = holding(contest, idLlista, usuari);
    // The list's blank first QSO stays its holder's next.
    if (!mine || blankFirst(contest, idLlista) == mine)
        return mine;
    const std::optional<QSet<QString>> live = present();
    qint64 highest = std::max(highestSerial(contest, idLlista), shownWaiting);
    for (const Hold& h : listHolds(contest, idLlista))
        if (h.kind != Hold::Freed && !(h.kind == Hold::Next && sameName(h.holder, usuari)) && !gone(live, h))
            highest = std::max(highest, h.number);
    if (highest + 1 >= *mine)
        return mine;
    put(contest, idLlista, usuari, highest + 1);
    return highest + 1;
}

std::optional<qint64> unreserve(const Database& contest, int idLlista, const QString& usuari, qint64 number)
{
    if (!available(contest))
        return std::nullopt;
    contest.exec(kDrop, {idLlista, lineName(usuari, number)});
    // The list's blank first QSO, kept for that line, is the station's next again.
    if (blankFirst(contest, idLlista) == number && !othersHold(contest, idLlista, number, usuari)) {
        put(contest, idLlista, usuari, number);
        return number;
    }
    return afterDelete(contest, idLlista, usuari);
}

void release(const Database& contest, const QString& usuari)
{
    if (!available(contest))
        return;
    contest.transaction([&] {
        for (const Hold& h : holdsOf(contest, kAllRows))
            if (h.kind != Hold::Freed && sameName(h.holder, usuari))
                letGo(contest, h);
    });
}

std::optional<Outlook> outlook(const Database& contest, int idLlista, const QString& usuari)
{
    const std::optional<qint64> own = shown(contest, idLlista, usuari);
    if (!own)
        return std::nullopt;
    Outlook o{idLlista, *own, {}};
    for (const QSqlRecord& r : contest.select(kQsosAbove, {idLlista, *own}))
        o.taken.push_back(r.value(0).toLongLong());
    // A station judged gone may still come back for its number: passed over too.
    for (const Hold& h : listHolds(contest, idLlista))
        if (h.kind != Hold::Freed && h.number > *own && !(h.kind == Hold::Next && sameName(h.holder, usuari)))
            o.taken.push_back(h.number);
    std::sort(o.taken.begin(), o.taken.end());
    o.taken.erase(std::unique(o.taken.begin(), o.taken.end()), o.taken.end());
    return o;
}

std::vector<qint64> expectedNumbers(const Outlook& seen, const std::vector<qint64>& given, int count)
{
    std::vector<qint64> kept;
    for (const qint64 n : given)
        kept.push_back(n > 0 ? n : seen.own);
    // Each after the lines before it, so that the list's numbers go up as typed.
    qint64 next = seen.own;
    for (const qint64 n : kept)
        next = std::max(next, n + 1);
    std::vector<qint64> out;
    while (int(out.size()) < count) {
        if (!std::binary_search(seen.taken.begin(), seen.taken.end(), next))
            out.push_back(next);
        ++next;
    }
    return out;
}

}  // namespace kx::serialholds
