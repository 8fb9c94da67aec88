#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace kx {

// The rows of Extres.mdb that an open log leaves for the station network and
// the voice keyer: the operator's presence, the operator's chat messages
// and the keyer's repeat delay.
namespace station {

// Opening a log (registerOperator) and closing it (leave) each write in one
// transaction, tried again while another station holds the file, as a QSO's
// write is.

// Registers the operator as working on a list: adds the operator's row of
// Usuaris when missing (connected and last seen now, by the program clock),
// points it at the list, and deletes the operator's chat messages, sent and
// received.
void registerOperator(const QString& usuari, int idLlista);
// Points the operator's presence row at another list.
void moveOperator(const QString& usuari, int idLlista);
// What a closing log leaves: the keyer's repeat delay stored into its
// settings row (when a delay is given and the row exists), the operator's
// chat messages and presence row deleted.
void leave(const QString& usuari, std::optional<int> repeatDelay);

// The voice keyer's settings row (`Fitxers so`), or nothing when the table
// has none.
struct VoiceKeyerRow {
    QString fitxerSo1;  // the calling message; empty: no call is possible
    QVariant demora;    // the repeat delay in seconds
};
std::optional<VoiceKeyerRow> voiceKeyer();

}  // namespace station

}  // namespace kx
