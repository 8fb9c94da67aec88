#include "station/Operators.h"

#include "schema/Database.h"
#include "tools/ProgramClock.h"

#include <QElapsedTimer>
#include <QSqlRecord>

#include <optional>

namespace kx::station {

namespace {

const QString kExtres = QStringLiteral("Extres.mdb");
const QString kHeartbeat =
    QStringLiteral("UPDATE [Usuaris] SET [Control] = ?, [IDLlista] = ? WHERE [Usuari] = ?");
const QString kComeBack = QStringLiteral(
    "INSERT INTO [Usuaris] ([Usuari], [HoraConnexio], [Control], [IDLlista]) "
    "SELECT ?, ?, ?, ? WHERE NOT EXISTS (SELECT 1 FROM [Usuaris] WHERE [Usuari] = ?)");
const QString kOperators =
    QStringLiteral("SELECT [Usuari], [Control], [ActualitzarLlista] FROM [Usuaris] ORDER BY rowid");
const QString kClearFlag = QStringLiteral("UPDATE [Usuaris] SET [ActualitzarLlista] = 0 WHERE [Usuari] = ?");
// Only while the row is still the one judged gone: a sign of life that came
// in meanwhile keeps it.
const QString kPurge = QStringLiteral("DELETE FROM [Usuaris] WHERE [Usuari] = ? AND [Control] IS ?");
// A gone operator's unread messages go with the operator: nobody else reads them.
const QString kPurgeMessages = QStringLiteral("DELETE FROM [Chat] WHERE [UsuariDestinatari] = ?");
const QString kMessages = QStringLiteral(
    "SELECT rowid, [DataHora], [UsuariRemitent], [UsuariDestinatari], [Missatge] FROM [Chat] ORDER BY rowid");
const QString kDeleteMessage = QStringLiteral("DELETE FROM [Chat] WHERE rowid = ?");
const QString kSend = QStringLiteral(
    "INSERT INTO [Chat] ([DataHora], [UsuariRemitent], [UsuariDestinatari], [Missatge]) "
    "SELECT ?, ?, [Usuari], ? FROM [Usuaris] ORDER BY rowid");

qint64 steadyNow()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

// How old a stored sign of life is at `now`; nothing when it cannot be read,
// which is never taken for a station gone.
std::optional<qint64> ageMs(const QVariant& control, const QDateTime& now)
{
    const QDate date = dateFromDb(control);
    const QTime time = timeFromDb(control);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC).msecsTo(now);
}

bool purge(const Database& db, const QString& name, const QVariant& control)
{
    bool gone = false;
    db.transaction([&] {
        gone = db.exec(kPurge, {name, control}) > 0;
        if (gone)
            db.exec(kPurgeMessages, {name});
    });
    return gone;
}

}  // namespace

Operators::Operators(Elapsed elapsed) : elapsed_(elapsed ? std::move(elapsed) : Elapsed(&steadyNow)) {}

QDateTime Operators::signOfLifeClock()
{
    return ProgramClock::computerNow();
}

bool Operators::heartbeat(const QString& usuari, int idLlista)
{
    return Database::open(kExtres).exec(kHeartbeat, {signOfLifeClock(), idLlista, usuari}) > 0;
}

bool Operators::comeBack(const QString& usuari, int idLlista)
{
    const QDateTime now = signOfLifeClock();
    return Database::open(kExtres).exec(kComeBack, {usuari, now, now, idLlista, usuari}) > 0;
}

bool Operators::old(const QVariant& control, qint64 firstSeen, const QDateTime& clock, qint64 now) const
{
    const std::optional<qint64> age = ageMs(control, clock);
    return (age && *age > kGoneAfterMs) || now - firstSeen > kGoneAfterMs;
}

bool Operators::stillAsRead(qint64 commits, const QString& usuari, bool canRefresh, qint64 now) const
{
    if (commits < 0 || commits != readAtCommits_ || usuari != readFor_)
        return false;
    const QDateTime clock = signOfLifeClock();
    for (const Row& row : rows_) {
        if (row.flagged && row.name == usuari && canRefresh)
            return false;
        if (old(row.control, seen_.value(row.name).second, clock, now))
            return false;
    }
    return true;
}

Operators::Poll Operators::poll(const QString& usuari, bool canRefresh)
{
    const Database db = Database::open(kExtres);
    const qint64 now = elapsed_();
    // Every station polls every 3 s, and most polls find the file as the
    // last one left it: the header's count of commits (one page read) tells,
    // and the tables are read only when it moved. This station's own writes
    // move it too, so a message it sent to itself still comes back.
    const qint64 commits = db.commitStamp().commits;
    if (stillAsRead(commits, usuari, canRefresh, now))
        return read_;
    readAtCommits_ = -1;  // a reading a failure cuts short is done whole again
    Poll p;
    QList<Row> rows;
    const QDateTime clock = signOfLifeClock();
    QHash<QString, std::pair<QString, qint64>> seen;
    for (const QSqlRecord& row : db.select(kOperators)) {
        const QString name = row.value(0).toString();
        const QVariant control = row.value(1);
        bool flagged = row.value(2).toBool();
        ++p.count;
        if (name == usuari && flagged && canRefresh) {
            db.exec(kClearFlag, {name});
            p.refresh = true;
            flagged = false;
        }
        auto last = seen_.value(name, {control.toString(), now});
        if (last.first != control.toString())
            last = {control.toString(), now};
        if (old(control, last.second, clock, now) && purge(db, name, control)) {
            --p.count;
            continue;
        }
        seen.insert(name, last);
        p.operators << name;
        rows.append({name, control, flagged});
    }
    seen_ = seen;

    const QList<QSqlRecord> messages = db.select(kMessages);
    for (const QSqlRecord& m : messages) {
        if (m.value(3).toString() != usuari)
            continue;
        p.received << line(m.value(1).toString(), m.value(2).toString(), m.value(4).toString());
        db.exec(kDeleteMessage, {m.value(0)});
    }
    // Read before the tables: a commit of another station while they were
    // read makes the next poll read them again.
    rows_ = rows;
    read_ = {p.operators, p.count, false, {}};
    readFor_ = usuari;
    readAtCommits_ = commits;
    return p;
}

bool Operators::send(const QString& usuari, const QString& message)
{
    if (message.isEmpty())
        return false;
    return Database::open(kExtres).exec(kSend, {ProgramClock::now(), usuari.toUpper(), message}) > 0;
}

QString Operators::line(const QString& dataHora, const QString& remitent, const QString& missatge)
{
    const QDateTime at = QDateTime::fromString(dataHora, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString hhmm = at.isValid() ? at.toString(QStringLiteral("HH:mm")) : dataHora.mid(11, 5);
    return hhmm + QLatin1Char(' ') + remitent.leftJustified(10) + QStringLiteral(": ") + missatge;
}

}  // namespace kx::station
