/*
 * Runs a voice call as a chain of timers. CridarLloro reads the settings row, checks the sound
 * output and the port, sets the timers and plays the message; tick then handles the beep, the end,
 * the progress and the repeat. The end of a transmission closes the port and either sets the
 * Repeat timer, which leads back to CridarLloro, or emits endedWithoutRepeat. Between
 * transmissions the ticks work from the row kept in so_.
 */
#include "station/VoiceKeyer.h"

#include "schema/Database.h"

#include <cmath>

namespace kx::station {

qint64 keyerMs(double seconds)
{
    return qint64(std::nearbyint(seconds * 1000.0));
}

VoiceKeyer::VoiceKeyer(PttPort& port, SoundPlayer& player, KeyerScheduler& scheduler, QObject* parent)
    : QObject(parent), port_(port), player_(player), scheduler_(scheduler)
{
    scheduler_.onTick = [this](KeyerTimer t) { tick(t); };
}

std::optional<KeyerSettings> VoiceKeyer::readSettings() const
{
    try {
        return settings();
    } catch (const DbError&) {
        // Another station holds the file past the wait: the row read for the
        // last transmission stands (a repeat comes from a timer).
        return so_;
    }
}

void VoiceKeyer::start()
{
    so_ = readSettings();
    // The conditional yields a temporary copy of the path, which matters because CridarLloro takes
    // a reference and overwrites so_ itself.
    CridarLloro(so_ ? so_->fitxerSo1 : QString());
}

void VoiceKeyer::CridarLloro(const QString& path)
{
    so_ = readSettings();
    if (!so_)
        return;
    if (!player_.hasOutput()) {
        emit noSoundOutput();
        return;
    }
    if (!port_.isOpen()) {
        bool number = false;
        const int com = so_->com.toInt(&number);
        QString reason;
        // Text that is not a number skips open() and is reported as "COM ?".
        if (!number || !port_.open(com, &reason)) {
            emit portFailed(number ? reason : QStringLiteral("COM ?"));
            return;
        }
    }
    scheduler_.start(KeyerTimer::EndOfMessage, keyerMs(so_->temps1));
    // With T1 = 4 s and T2 = 0.5 s, the message timer is 4000 ms, this one 4650 ms and the
    // progress range 4500 ms.
    scheduler_.start(KeyerTimer::EndOfTransmission, keyerMs(so_->temps1 + so_->temps2 + 0.150));
    max_ = scheduler_.now() + keyerMs(so_->temps1 + so_->temps2);
    min_ = scheduler_.now();
    value_ = min_;
    emit progressChanged();
    scheduler_.start(KeyerTimer::Progress, 250);
    player_.play(path);
}

void VoiceKeyer::stop()
{
    // release() does not touch the player, so it does not cut the stop sound short.
    if (!stopSound.isEmpty())
        player_.play(stopSound);
    release();
}

void VoiceKeyer::shutDown()
{
    release();
    player_.stop();
}

void VoiceKeyer::release()
{
    for (KeyerTimer t : {KeyerTimer::EndOfTransmission, KeyerTimer::Repeat, KeyerTimer::Progress,
                         KeyerTimer::EndOfMessage})
        scheduler_.stop(t);
    // The check lets release() run again on a closed port, as when shutDown() follows a stop.
    if (port_.isOpen()) {
        port_.setRts(false);
        port_.close();
    }
}

void VoiceKeyer::tick(KeyerTimer timer)
{
    switch (timer) {
    case KeyerTimer::EndOfMessage:
        // It keeps ticking every T1 until the transmission ends.
        if (so_ && !so_->fitxerSo2.isEmpty() && so_->rogerBeep)
            player_.play(so_->fitxerSo2);
        break;
    case KeyerTimer::EndOfTransmission: {
        scheduler_.stop(KeyerTimer::EndOfTransmission);
        scheduler_.stop(KeyerTimer::EndOfMessage);
        port_.setRts(false);
        port_.close();
        scheduler_.stop(KeyerTimer::Progress);
        value_ = min_;
        emit progressChanged();
        const std::optional<double> pause = repeatPause ? repeatPause() : std::nullopt;
        if (pause) {
            // A pause of 0 repeats at once.
            scheduler_.start(KeyerTimer::Repeat, qMax<qint64>(1, keyerMs(*pause)));
        } else {
            scheduler_.stop(KeyerTimer::Repeat);
            emit endedWithoutRepeat();
        }
        break;
    }
    case KeyerTimer::Repeat: {
        const QString message = so_ ? so_->fitxerSo1 : QString();
        CridarLloro(message);
        scheduler_.stop(KeyerTimer::Repeat);
        break;
    }
    case KeyerTimer::Progress: {
        const qint64 now = scheduler_.now();
        // The transmission ends 150 ms after the planned maximum, so a tick can come later than
        // max_; the range grows to keep value_ inside it.
        if (max_ < now)
            max_ = now;
        value_ = now;
        emit progressChanged();
        break;
    }
    }
}

}  // namespace kx::station
