#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kx {

class Database;

// What the log keeps in step with the grid's current cell.
namespace rowchange {

// The columns the operator never edits: the sent exchange and the status,
// and the distance except in contest 10.
QStringList lockedFields(int codiPredefinit);

// The serial shown as next to send: the number the station holds, or
// without one, one more than the highest sent exchange of the list,
// compared as numbers, as "000"; nothing when the QSO holding the highest
// has no callsign, exchange or locator yet (the next QSO goes there), unless
// the station holds a number and the cursor stands `onNextQso`, its own:
// the row still blank is then another station's, being typed.
std::optional<QString> nextSerial(const Database& db, int idLlista, std::optional<qint64> held = std::nullopt,
                                  bool onNextQso = false);

// The log commands of the current row: captions and tool tips name its
// callsign; a row without date and time (the new-row line) offers none.
struct RowCommands {
    bool enabled = false;
    bool annulled = false;
    QString borrar;  // "Borrar QSO con " + callsign
    QString anular;  // "Anular QSO con " or "Recuperar QSO con " + callsign
    QString info;    // "Info. sobre " + callsign
    bool operator==(const RowCommands&) const = default;
};
RowCommands rowCommands(const QString& indicatiu, bool nul, bool hasDateOrTime);

}  // namespace rowchange

}  // namespace kx
