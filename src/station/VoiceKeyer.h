#pragma once

#include "station/KeyerDevices.h"
#include "station/KeyerSettings.h"

#include <QObject>

#include <functional>
#include <optional>

namespace kx::station {

// The voice keyer's call: plays the calling message with the transmitter
// keyed by RTS, the roger beep after it, and calls again after the pause
// until it is stopped. Its timing comes from the lengths stored with the
// two files: with T1 and T2 their lengths, the roger beep starts at T1, RTS
// drops at T1 + T2 + 0.150 s, and the message starts again the pause later.
class VoiceKeyer : public QObject {
    Q_OBJECT
public:
    VoiceKeyer(PttPort& port, SoundPlayer& player, KeyerScheduler& scheduler, QObject* parent = nullptr);

    // Where the settings row is read, at every transmission.
    std::function<std::optional<KeyerSettings>()> settings = &readKeyerSettings;
    // The pause of a repeat, asked at the end of each transmission; nothing
    // when the call is not to repeat.
    std::function<std::optional<double>()> repeatPause;
    // The sound a stop plays.
    QString stopSound;

    // The start of a call: the message of the settings row.
    void start();
    // The stop: the stop sound, every timer off, RTS down, the port closed.
    // The transmitter is not keyed for it.
    void stop();
    // The window goes: as a stop, without the stop sound.
    void shutDown();
    // `CridarLloro`: one transmission of the file.
    void CridarLloro(const QString& path);

    // The progress of the transmission, in milliseconds of the day.
    qint64 progressMinimum() const { return min_; }
    qint64 progressMaximum() const { return max_; }
    qint64 progressValue() const { return value_; }

signals:
    void progressChanged();
    // A transmission ended with no repeat to come: the call is to be stopped.
    void endedWithoutRepeat();
    // The serial port could not be opened; nothing was transmitted.
    void portFailed(const QString& reason);
    // There is no sound output to play the message on; the transmitter was
    // not keyed, since it would go on the air with a silent carrier.
    void noSoundOutput();

private:
    void tick(KeyerTimer timer);
    void release();
    std::optional<KeyerSettings> readSettings() const;

    PttPort& port_;
    SoundPlayer& player_;
    KeyerScheduler& scheduler_;
    std::optional<KeyerSettings> so_;
    qint64 min_ = 0;
    qint64 max_ = 0;
    qint64 value_ = 0;
};

// A length in seconds as whole milliseconds, halves to the even neighbour.
qint64 keyerMs(double seconds);

}  // namespace kx::station
