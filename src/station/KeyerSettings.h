#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace kx::station {

// The voice keyer's settings: the first row of `Fitxers so` of Extres.mdb.
struct KeyerSettings {
    qint64 rowid = 0;
    QVariant com;         // `COM`: the serial port's number, "COM n"
    QString fitxerSo1;    // the calling message; empty: none
    double temps1 = 0;    // its length in seconds
    QString fitxerSo2;    // the roger beep; empty: none
    double temps2 = 0;
    bool rogerBeep = false;
    QVariant demora;      // the pause before a repeat, in seconds
};

std::optional<KeyerSettings> readKeyerSettings();
// The row, added first when the table has none (port 1, no files, lengths
// and pause 0, no roger beep).
KeyerSettings keyerSettingsRow();
void storeKeyerSettings(const KeyerSettings& row);

// The length of a WAV file in seconds, from its header (the data chunk's
// size over the bytes per second); nothing for a file that is no readable WAV.
std::optional<double> wavSeconds(const QString& path);

}  // namespace kx::station
