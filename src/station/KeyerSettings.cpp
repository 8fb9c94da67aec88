/*
 * Loads and saves the keyer's single row of settings with fixed SQL, and measures WAV files by
 * walking their chunks. The row read carries its rowid, and storeKeyerSettings() finds the row
 * again by it, so settings to be stored should start from a row that was read.
 */
#include "station/KeyerSettings.h"

#include "schema/Database.h"
#include "shell/InputFiles.h"

#include <QSqlRecord>
#include <QtEndian>

namespace kx::station {

namespace {

const QString kExtres = QStringLiteral("Extres.mdb");
// fromRecord() reads these columns by position, 0 to 7, so a change of order here must be made
// there too.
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
        // Reading again gives the new row's rowid, which a later store needs.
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
    QByteArray bytes;
    try {
        bytes = readInputFile(path);
    } catch (const InputFileError&) {
        return std::nullopt;
    }
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    quint32 byteRate = 0;
    // Each pass reads a chunk's four-byte name and four-byte little-endian size; the loop ends
    // when fewer than 8 bytes remain.
    for (qint64 at = 12; at + 8 <= bytes.size();) {
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const QByteArray id = bytes.mid(at, 4);
        at += 8;
        if (id == "fmt ") {
            if (size < 16 || at + 16 > bytes.size())
                return std::nullopt;
            byteRate = qFromLittleEndian<quint32>(bytes.constData() + at + 8);
        } else if (id == "data") {
            // The length needs the byte rate, so a data chunk that comes before any fmt chunk, or
            // follows one with rate 0, gives no answer.
            if (byteRate == 0)
                return std::nullopt;
            // A header written before the end of recording may claim more
            // than the file holds.
            const qint64 held = qMin<qint64>(size, bytes.size() - at);
            // At 88200 bytes per second, 176400 bytes held give 2.0 seconds.
            return double(held) / byteRate;
        }
        // Chunks are padded to an even length, so one of 5 bytes moves the position by 6. The
        // 64-bit sum keeps a huge claimed size from wrapping round; it ends the loop instead.
        at += qint64(size) + (size % 2);
    }
    return std::nullopt;
}

}  // namespace kx::station
