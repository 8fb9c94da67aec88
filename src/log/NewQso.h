#pragma once

#include "log/Notices.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace kx {

class Database;
class LogSession;
class QsoGridModel;

// Dates and times as the operator types them or the database holds them:
// "4/7/26", "04-07-26", "04/07/2026", "2026-07-04"; "9:5", "09:05",
// "9:05:30". Invalid values otherwise.
QDate typedDate(const QVariant& value);
QTime typedTime(const QVariant& value);

// The program clock: the computer's UTC time less the offset DIF of table
// Dates (days and fractions of a day); no offset leaves UTC.
QDateTime programClock(const Database& contest, const QDateTime& nowUtc = QDateTime::currentDateTimeUtc());

// What a real-time QSO is stamped with: the clock's day, hour and minute.
struct ClockStamp {
    QDate data;
    QTime hora;
};
ClockStamp clockStamp(const QDateTime& clock);

// The highest `NUM QSO` of list `idLlista`; 0 while it has none.
qint64 highestSerial(const Database& contest, int idLlista);

// The serial sent after the highest one: one more, as "000" (41 gives
// "042", 999 gives "1000").
QString nextSentSerial(qint64 highest);

// A real-time QSO whose moment falls in no part of the contest.
Notice outOfHours();

// `NovaFila`: the defaults of the row the operator starts in the log of
// `session`, mostly copied from the list's latest QSO by date and time.
struct NewRowInput {
    QString typedField;  // the column being typed in (any case); it is not prefilled
    bool realTime = false;
    QDateTime clock;     // the program clock, for real time
    std::optional<qint64> serial;  // the number kept for a line typed earlier
    // What such a line copied from the latest QSO as it was typed
    // (latestCopied); empty: what the latest QSO gives now.
    QVariantList copied;
};
struct NewRow {
    QVariantMap values;           // by field
    std::optional<QString> tag;   // the copied part, when real time moved the row to another
    QList<Notice> notices;
};
NewRow NovaFila(const LogSession& session, const NewRowInput& input);
// What a new row of list `idLlista` copies from its latest QSO by date and
// time: DATA, HORA, PERIODE and MODE; empty while the list has none.
// `below`: of its QSOs numbered below that one only.
QVariantList latestCopied(const Database& contest, int idLlista, qint64 below = 0);

// Before a new row of the log is inserted: a row that holds no mode takes
// the list's latest QSO's, or the list's own, so that no QSO is stored
// without one.
void giveMode(const LogSession& session, QVariantMap& values);

// Under the write lock, before a new row of the log is inserted: a number
// (and the sent serial that goes with it) another station stored or holds
// meanwhile gives way to the one this station holds, or to the list's next
// free one, so that no two QSOs of a list share one. The station then holds
// the number for its next QSO.
void confirmSerial(const LogSession& session, QVariantMap& values);

// A QSO not yet worked: no callsign, received exchange or locator, as a
// list's first QSO is written before anyone logs into it.
bool isBlankQso(const QString& indicatiu, const QString& controlRebut, const QString& locator);
// The same of the grid's row `row` as it shows it.
bool isBlankRow(const QsoGridModel& model, int row);
// QSO `id` is still stored and still blank: another station sharing the
// folder may have logged into it, or dropped it, meanwhile.
bool blankQsoStored(const Database& contest, qint64 id);

// `NouQSO`: the list's first QSO, written only while the database holds
// none: two stations opening an empty list at once share one, and the
// grid reads the list again when the other station's came first.
void NouQSO(const LogSession& session, QsoGridModel& model);

// A station leaving a list (closing its log, or going to another list)
// drops the list's first QSO it made, while still blank and its own: it
// was that station's next QSO alone. Nothing on a folder of an earlier
// release, where other stations stand on that QSO too.
void dropOwnFirstQso(const LogSession& session, const std::function<bool(qint64 id)>& madeHere);

// A closing log lets go of the serial its station held, waiting only a
// moment for the file: once the station's presence row is gone the others
// take the number anyway.
void releaseSerial(const LogSession& session);

// Begins a write on `db` unless another station holds the file longer than
// `ms`: false then, and nothing begun. The caller commits or rolls back.
bool beginIfFree(const Database& db, int ms);

// Tells the other operators of the list to refresh their view of it. The
// request waits only a moment for Extres.mdb: false when another station
// holds it or it cannot be written (the caller tries again later).
bool flagOtherOperators(const QString& usuari, int idLlista);

}  // namespace kx
