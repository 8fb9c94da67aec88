#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QStringList>

#include <functional>
#include <utility>

namespace kx::station {

// The operators' side of the shared Extres.mdb, as one open log sees it:
// the sign of life, the poll of Usuaris and Chat, and sending messages. A
// station is judged gone when its `Control` is more than 0.0035 day old.
// `Control` is written and aged on the computer's clock as corrected to the
// server's, which every station of the folder shares; the program clock's
// offset is left out, so setting it never makes the live stations look gone.
// A `Control` ahead of that clock (a station whose clock could not be set)
// still goes once it has stood still for as long on this station's clock.
class Operators {
public:
    // Milliseconds of a clock that only goes forward; tests pass their own.
    using Elapsed = std::function<qint64()>;
    static constexpr qint64 kGoneAfterMs = 302400;  // 0.0035 day

    explicit Operators(Elapsed elapsed = {});

    // The clock `Control` is written and aged on.
    static QDateTime signOfLifeClock();

    // The sign of life: renews `Control` and the list of the operator's row;
    // false when there is no row (the search view, or a row purged).
    static bool heartbeat(const QString& usuari, int idLlista);
    // A log still open whose row was purged (judged gone while its machine
    // slept or its share hung) is there again, as when it first registered;
    // false when its row is there.
    static bool comeBack(const QString& usuari, int idLlista);

    struct Poll {
        QStringList operators;   // the rows left, in table order
        int count = 0;           // operators counted (this one included)
        bool refresh = false;    // this operator's list must be read again
        QStringList received;    // this operator's messages, shown and deleted
    };
    // One poll. `canRefresh` says whether the log may be read again now (no
    // edit in progress); when it may and the operator is flagged, the flag
    // is cleared before the caller refreshes, so a change made meanwhile
    // flags it again.
    Poll poll(const QString& usuari, bool canRefresh);

    // Writes the message once for every registered operator, the sender
    // included; false when nothing was written (empty text, nobody there).
    static bool send(const QString& usuari, const QString& message);
    // A received message as the chat shows it: "HH:MM SENDER    : text".
    static QString line(const QString& dataHora, const QString& remitent, const QString& missatge);

private:
    struct Row {
        QString name;
        QVariant control;
        bool flagged = false;
    };
    // The last poll's reading still holds: no commit to the file since it,
    // no row old enough to purge by now, no flag of this operator to clear.
    bool stillAsRead(qint64 commits, const QString& usuari, bool canRefresh, qint64 now) const;
    bool old(const QVariant& control, qint64 firstSeen, const QDateTime& clock, qint64 now) const;

    Elapsed elapsed_;
    // The last `Control` seen of each operator and when it was first seen so.
    QHash<QString, std::pair<QString, qint64>> seen_;
    // The file's count of commits before the last whole reading (-1: none),
    // the rows it left and what it gave.
    qint64 readAtCommits_ = -1;
    QString readFor_;
    QList<Row> rows_;
    Poll read_;
};

}  // namespace kx::station
