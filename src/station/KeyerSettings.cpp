#include "station/KeyerSettings.h"

#include "schema/Database.h"

#include <QFile>
#include <QSqlRecord>
#include <QtEndian>

namespace kx::station {

namespace {

const QString kExtres = QStringLiteral("Extres.mdb");
const QString kRow = QStringLiteral(
    "SELECT rowid, [COM], [FITXER SO 1], [TEMPS 1], [FITXER SO 2], [TEMPS 2], [ROGER BEEP], [DEMORA] "
    "FROM [Fitxers so] ORDER BY rowid LIMIT 1");
const QString kAdd = QStringLiteral(
    "INSERT INTO [Fitxers so] ([COM], [FITXER SO 1], [TEMPS 1], [FITXER SO 2], [TEMPS 2], [ROGER BEEP], [DEMORA]) "
    "VALUES (1, '', 0, '', 0, 0, 0)");
const QString kStore = QStringLiteral(
    "UPDATE [Fitxers so] SET [COM] = ?, [FITXER SO 1] = ?, [TEMPS 1] = ?, [FITXER SO 2] = ?, [TEMPS 2] = ?, "
    "[ROGER BEEP] = ?, [DEMORA] = ? WHERE rowid = ?");

KeyerSettings fromRecord(const QSqlRecord& r)
{
    KeyerSettings k;
    k.rowid = r.value(0).toLongLong();
    k.com = r.value(1);
    k.fitxerSo1 = r.value(2).toString();
    k.temps1 = r.value(3).toDouble();
    k.fitxerSo2 = r.value(4).toString();
    k.temps2 = r.value(5).toDouble();
    k.rogerBeep = r.value(6).toBool();
    k.demora = r.value(7);
    return k;
}

}  // namespace

std::optional<KeyerSettings> readKeyerSettings()
{
    const QList<QSqlRecord> rows = Database::open(kExtres).select(kRow);
    if (rows.isEmpty())
        return std::nullopt;
    return fromRecord(rows.first());
}

KeyerSettings keyerSettingsRow()
{
    const Database db = Database::open(kExtres);
    QList<QSqlRecord> rows = db.select(kRow);
    if (rows.isEmpty()) {
        db.exec(kAdd);
        rows = db.select(kRow);
    }
    return fromRecord(rows.first());
}

void storeKeyerSettings(const KeyerSettings& k)
{
    Database::open(kExtres).exec(kStore, {k.com, k.fitxerSo1, k.temps1, k.fitxerSo2, k.temps2, k.rogerBeep ? 1 : 0,
                                          k.demora, k.rowid});
}

std::optional<double> wavSeconds(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = f.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return std::nullopt;
    quint32 byteRate = 0;
    for (;;) {
        const QByteArray chunk = f.read(8);
        if (chunk.size() < 8)
            return std::nullopt;
        const quint32 size = qFromLittleEndian<quint32>(chunk.constData() + 4);
        const QByteArray id = chunk.left(4);
        if (id == "fmt ") {
            const QByteArray fmt = f.read(size);
            if (fmt.size() < 16)
                return std::nullopt;
            byteRate = qFromLittleEndian<quint32>(fmt.constData() + 8);
            if (size % 2)
                f.read(1);
        } else if (id == "data") {
            if (byteRate == 0)
                return std::nullopt;
            // A header written before the end of recording may claim more
            // than the file holds.
            const qint64 held = qMin<qint64>(size, f.size() - f.pos());
            return double(held) / byteRate;
        } else if (!f.seek(f.pos() + size + (size % 2))) {
            return std::nullopt;
        }
    }
}

}  // namespace kx::station
