#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace kx {

// The rows of Extres.mdb that an open log leaves for the station network and
// the voice keyer: the operator's presence, the operator's chat messages
// and the keyer's repeat delay.
namespace station {

// Registers the operator as working on a list: adds the operator's row of
// Usuaris when missing (connected and last seen now), points it at the
// list, and deletes the operator's chat messages, sent and received.
void registerOperator(const QString& usuari, int idLlista);
// Deletes the operator's chat messages and presence row.
void forgetOperator(const QString& usuari);
// Points the operator's presence row at another list.
void moveOperator(const QString& usuari, int idLlista);

// The voice keyer's settings row (`Fitxers so`), or nothing when the table
// has none.
struct VoiceKeyerRow {
    QString fitxerSo1;  // the calling message; empty: no call is possible
    QVariant demora;    // the repeat delay in seconds
};
std::optional<VoiceKeyerRow> voiceKeyer();
// Stores the repeat delay into the settings row; false when there is none.
bool storeRepeatDelay(int seconds);

}  // namespace station

}  // namespace kx
