#include "log/StationTables.h"

#include "schema/Database.h"
#include "tools/ProgramClock.h"

#include <QSqlRecord>

namespace kx::station {

namespace {

const QString kExtres = QStringLiteral("Extres.mdb");
const QString kHasOperator = QStringLiteral("SELECT count(*) FROM [Usuaris] WHERE [Usuari] = ?");
const QString kAddOperator =
    QStringLiteral("INSERT INTO [Usuaris] ([Usuari], [HoraConnexio], [Control]) VALUES (?, ?, ?)");
const QString kOperatorList = QStringLiteral("UPDATE [Usuaris] SET [IDLlista] = ? WHERE [Usuari] = ?");
const QString kAlive = QStringLiteral("UPDATE [Usuaris] SET [Control] = ? WHERE [Usuari] = ?");
const QString kChatSent = QStringLiteral("DELETE FROM [Chat] WHERE [UsuariRemitent] = ?");
const QString kChatReceived = QStringLiteral("DELETE FROM [Chat] WHERE [UsuariDestinatari] = ?");
const QString kForget = QStringLiteral("DELETE FROM [Usuaris] WHERE [Usuari] = ?");
const QString kKeyerRow =
    QStringLiteral("SELECT rowid, [FITXER SO 1], [DEMORA] FROM [Fitxers so] ORDER BY rowid LIMIT 1");
const QString kStoreDelay = QStringLiteral("UPDATE [Fitxers so] SET [DEMORA] = ? WHERE rowid = ?");

void deleteChat(const Database& db, const QString& usuari)
{
    db.exec(kChatSent, {usuari});
    db.exec(kChatReceived, {usuari});
}

}  // namespace

void registerOperator(const QString& usuari, int idLlista)
{
    const Database db = Database::open(kExtres);
    db.transaction([&] {
        // The clock the other stations age `Control` on (station/Operators).
        const QDateTime now = ProgramClock::computerNow();
        if (db.scalar(kHasOperator, {usuari}).toInt() == 0)
            db.exec(kAddOperator, {usuari, now, now});
        else
            // A row left by a run that died (all the folder's stations with
            // it, or started again before it was judged gone) would be judged
            // gone at the next poll, its own among them, and the heartbeat
            // never brings a purged row back: every number this station holds
            // would then go to others while it shows them.
            db.exec(kAlive, {now, usuari});
        db.exec(kOperatorList, {idLlista, usuari});
        deleteChat(db, usuari);
    });
}

void moveOperator(const QString& usuari, int idLlista)
{
    Database::open(kExtres).exec(kOperatorList, {idLlista, usuari});
}

void leave(const QString& usuari, std::optional<int> repeatDelay)
{
    const Database db = Database::open(kExtres);
    db.transaction([&] {
        if (repeatDelay) {
            const QList<QSqlRecord> rows = db.select(kKeyerRow);
            if (!rows.isEmpty())
                db.exec(kStoreDelay, {*repeatDelay, rows.first().value(0)});
        }
        deleteChat(db, usuari);
        db.exec(kForget, {usuari});
    });
}

std::optional<VoiceKeyerRow> voiceKeyer()
{
    const QList<QSqlRecord> rows = Database::open(kExtres).select(kKeyerRow);
    if (rows.isEmpty())
        return std::nullopt;
    return VoiceKeyerRow{rows.first().value(1).toString(), rows.first().value(2)};
}

}  // namespace kx::station
