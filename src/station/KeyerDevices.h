#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class QSerialPort;
class QSoundEffect;
class QTemporaryFile;
class QTimer;

namespace kx::station {

// What the voice keyer drives, one job each: the serial port whose RTS line
// keys the transmitter, the sound it plays, and its four timers with the
// clock of the day. Each has the real implementation and a recording one,
// so that a call can be followed step by step in virtual time.

class PttPort {
public:
    virtual ~PttPort() = default;
    virtual bool isOpen() const = 0;
    // Opens port "COM n" with RTS raised; false, with the reason, when the
    // port is missing or busy.
    virtual bool open(int com, QString* reason) = 0;
    virtual void setRts(bool on) = 0;
    virtual void close() = 0;
};

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Plays a WAV file in the background; a new sound cuts the one playing;
    // a missing or unreadable file plays nothing.
    virtual void play(const QString& path) = 0;
    // Silences whatever is playing.
    virtual void stop() = 0;
    // Whether the computer has a sound output to play on at all.
    virtual bool hasOutput() const = 0;
};

// The keyer's timers, by role; each repeats at its interval until stopped,
// and an interval of 0 ms does not run.
enum class KeyerTimer { EndOfMessage, EndOfTransmission, Repeat, Progress };
inline constexpr int kKeyerTimers = 4;

class KeyerScheduler {
public:
    virtual ~KeyerScheduler() = default;
    // (Re)starts a timer at `ms`.
    virtual void start(KeyerTimer timer, qint64 ms) = 0;
    virtual void stop(KeyerTimer timer) = 0;
    virtual bool running(KeyerTimer timer) const = 0;
    // Milliseconds since midnight.
    virtual qint64 now() const = 0;
    // What runs at each tick.
    std::function<void(KeyerTimer)> onTick;
};

// The serial ports of this computer, by name ("/dev/ttyS0", "/dev/ttyUSB0"),
// in the order "COM 1", "COM 2"... count them.
QStringList serialDevices();
// The device of "COM n" among `devices`; empty when there is no such port.
QString comDevice(int com, const QStringList& devices);

class SerialPtt : public PttPort {
public:
    SerialPtt();
    ~SerialPtt() override;
    bool isOpen() const override;
    bool open(int com, QString* reason) override;
    void setRts(bool on) override;
    void close() override;

private:
    std::unique_ptr<QSerialPort> port_;
};

class SpeakerPlayer : public SoundPlayer {
public:
    SpeakerPlayer();
    ~SpeakerPlayer() override;
    void play(const QString& path) override;
    void stop() override;
    bool hasOutput() const override;

private:
    // What is playing: the copy outlives the effect that reads it.
    std::unique_ptr<QTemporaryFile> copy_;
    std::unique_ptr<QSoundEffect> sound_;
};

// Four QTimers and the computer's clock.
class QtScheduler : public QObject, public KeyerScheduler {
public:
    QtScheduler();
    void start(KeyerTimer timer, qint64 ms) override;
    void stop(KeyerTimer timer) override;
    bool running(KeyerTimer timer) const override;
    qint64 now() const override;

private:
    std::array<QTimer*, kKeyerTimers> timers_{};
};

// Virtual time: nothing moves until advance() is called, and the timers
// then tick in the order of their moments.
class VirtualScheduler : public KeyerScheduler {
public:
    explicit VirtualScheduler(qint64 start = 0) : now_(start) {}
    void start(KeyerTimer timer, qint64 ms) override;
    void stop(KeyerTimer timer) override;
    bool running(KeyerTimer timer) const override;
    qint64 now() const override { return now_; }
    // Moves the clock `ms` on, ticking every timer that falls due.
    void advance(qint64 ms);
    qint64 interval(KeyerTimer timer) const;

private:
    struct Slot {
        bool on = false;
        qint64 interval = 0;
        qint64 due = 0;
    };
    std::array<Slot, kKeyerTimers> slots_{};
    qint64 now_;
};

// What the recording port and player did, and when.
struct KeyerEvent {
    qint64 ms;     // by the scheduler's clock
    QString what;  // "open COM1", "RTS on", "RTS off", "close", "play <file name>", "silence"
    bool operator==(const KeyerEvent&) const = default;
};

class RecordingPtt : public PttPort {
public:
    RecordingPtt(const KeyerScheduler& clock, QList<KeyerEvent>& events) : clock_(clock), events_(events) {}
    bool isOpen() const override { return open_; }
    bool open(int com, QString* reason) override;
    void setRts(bool on) override;
    void close() override;
    bool rts() const { return rts_; }
    // The port refuses to open, as a missing one does.
    bool missing = false;

private:
    const KeyerScheduler& clock_;
    QList<KeyerEvent>& events_;
    bool open_ = false;
    bool rts_ = false;
};

class RecordingPlayer : public SoundPlayer {
public:
    RecordingPlayer(const KeyerScheduler& clock, QList<KeyerEvent>& events) : clock_(clock), events_(events) {}
    void play(const QString& path) override;
    void stop() override;
    bool hasOutput() const override { return !noOutput; }
    // The computer has no sound device, as a server without a sound card.
    bool noOutput = false;

private:
    const KeyerScheduler& clock_;
    QList<KeyerEvent>& events_;
};

}  // namespace kx::station
