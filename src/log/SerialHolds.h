#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace kx {

class Database;

// The number each station logging a list holds for its next QSO, in table
// SerialHolds of Contest.mdb, seen by every station of the folder: what a
// station shows its operator as the next serial before the QSO is written
// is given to no other station, so the QSO is stored with it. A station
// holds one number per list it logs, and one for each line its operator
// typed that waits to be stored (a line typed at a box); a holder with no
// presence row in Usuaris (a closed log, or a station judged gone) holds
// nothing. A number let go unused (a station leaving the list, closing its
// log or judged gone) is given again to the next station that takes a new
// one, while it is above every QSO of the list; below one it stays a gap.
//
// An earlier release's Contest.mdb lacks the table: these do nothing there
// and the numbers come from the list's QSOs alone.
namespace serialholds {

bool available(const Database& contest);

// What `usuari` holds in the list, while no QSO took it meanwhile (a
// station of an earlier release numbers from the QSOs alone).
std::optional<qint64> held(const Database& contest, int idLlista, const QString& usuari);

// What `usuari` shows as its next serial: its hold while no QSO took it,
// or the number of the list's first QSO, nothing logged into it yet, that
// it holds and logs into next.
std::optional<qint64> shown(const Database& contest, int idLlista, const QString& usuari);

// Whether a station other than `usuari` holds `number` of the list.
bool heldByAnother(const Database& contest, int idLlista, qint64 number, const QString& usuari);

// The list's next number nobody has: after every QSO's and every live
// station's hold, and after `atLeast`.
qint64 nextFree(const Database& contest, int idLlista, qint64 atLeast = 0);

// Inside a write: `usuari` holds a number of the list: that of the list's
// first QSO while it is blank and no other station holds it, else the one
// it has while still free, else the lowest let go above every QSO, else the
// next free one; whatever it held in other lists is let go. Nothing without
// the table.
std::optional<qint64> hold(const Database& contest, int idLlista, const QString& usuari);

// Inside the write of a log opening: as hold(), once what `usuari` held in
// the list is let go as a closing log lets it go. A log just opened holds
// nothing yet: a hold found there, its next number's or one kept for a line
// typed at a box, was left by a run of the station killed before, and
// would otherwise never be given.
std::optional<qint64> holdOnOpening(const Database& contest, int idLlista, const QString& usuari);

// Inside the write of a new QSO of the list that `usuari` numbered
// `number`: the number it may keep (its own hold, a line's it reserved, or
// one nobody has), else the one it takes instead; `usuari` then holds the
// number after it, unless the QSO was a reserved line's. A reserved line's
// QSO takes the place of the list's first QSO left blank with its number.
// Without the table a number another station stored gives way to the next.
qint64 take(const Database& contest, int idLlista, const QString& usuari, qint64 number);

// Inside the write that deleted a QSO of the list: a hold of `usuari` past
// every remaining QSO and every other station's hold comes back to just
// after them, so that a station deleting its highest QSO numbers on from the
// QSOs it kept, as it does alone. Never below `shownWaiting`: the highest
// number its operator was shown for a line still to be stored (typed behind
// a held file), which that line is stored with; the next comes after it. What
// it holds afterwards.
std::optional<qint64> afterDelete(const Database& contest, int idLlista, const QString& usuari,
                                  qint64 shownWaiting = 0);

// Inside a write: the number `usuari` shows next is kept for a line its
// operator typed that waits to be stored, which takes it when it is; the
// station shows the next free one; the number of the list's blank first
// QSO, its holder's next, is kept as well. What was kept, if anything.
// `wanted`: the number the line was shown with before the station was
// killed, kept for it again while no QSO and no other station has it.
std::optional<qint64> reserve(const Database& contest, int idLlista, const QString& usuari, qint64 wanted = 0);

// Inside a write: the line kept `number` was let go unstored; the station's
// hold comes back as after a delete. What it holds afterwards.
std::optional<qint64> unreserve(const Database& contest, int idLlista, const QString& usuari, qint64 number);

// Lets go of every number `usuari` holds, to be given again.
void release(const Database& contest, const QString& usuari);

// What a station last read of a list's numbers, for the lines its operator
// types while another station holds the file and nothing can be read: the
// number it holds, and above it, ascending, those a QSO has or a station
// (a line of its own too) holds.
struct Outlook {
    int list = 0;
    qint64 own = 0;
    std::vector<qint64> taken;
    bool operator==(const Outlook&) const = default;
};
// Nothing where the station holds no number (an earlier release's file).
std::optional<Outlook> outlook(const Database& contest, int idLlista, const QString& usuari);

// The numbers `count` more lines waiting to be stored are expected to get,
// one each, in the order typed: the station's own hold for the first line
// waiting, then the next numbers after it that `seen` found nobody had.
// `given`: the numbers the lines before them wait with, each kept (0 for a
// line shown none, which takes the hold). A number nobody took by then is
// kept as the line is stored (take); one taken meanwhile gives way.
std::vector<qint64> expectedNumbers(const Outlook& seen, const std::vector<qint64>& given, int count);

}  // namespace serialholds

}  // namespace kx
