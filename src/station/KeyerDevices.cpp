/*
 * Gives the voice keyer its serial port, sound and timers, in a working form and in one for
 * virtual time. The working classes wrap QSerialPort, QSoundEffect and QTimer; the recording ones
 * append to a shared list of events, stamped by the scheduler they were given. Both schedulers
 * report a tick through onTick, so the code that sets it runs the same way on either. With
 * VirtualScheduler, ticks happen inside advance(), on the caller's stack.
 */
#include "station/KeyerDevices.h"

#include "shell/InputFiles.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTemporaryFile>
#include <QTime>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace kx::station {

QStringList serialDevices()
{
    QStringList devices;
    for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts())
        devices << p.systemLocation();
    // Numeric order puts ttyS2 before ttyS10. The COM numbers are positions in this list, so the
    // order decides which device each number means.
    QCollator natural;
    natural.setNumericMode(true);
    std::sort(devices.begin(), devices.end(), natural);
    return devices;
}

QString comDevice(int com, const QStringList& devices)
{
    // COM numbers count from 1: with three devices, 3 gives devices.at(2), while 0 and 4 give an
    // empty string.
    return com >= 1 && com <= devices.size() ? devices.at(com - 1) : QString();
}

SerialPtt::SerialPtt() = default;
SerialPtt::~SerialPtt()
{
    close();
}

bool SerialPtt::isOpen() const
{
    return port_ && port_->isOpen();
}

bool SerialPtt::open(int com, QString* reason)
{
    const QString device = comDevice(com, serialDevices());
    if (device.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("COM %1: -").arg(com);
        return false;
    }
    // A port held from an earlier open() is destroyed here, and so closed, before the new one is
    // opened.
    port_ = std::make_unique<QSerialPort>(device);
    if (!port_->open(QIODevice::ReadWrite)) {
        if (reason)
            *reason = QStringLiteral("COM %1 (%2): %3").arg(com).arg(device, port_->errorString());
        port_.reset();
        return false;
    }
    port_->setRequestToSend(true);
    return true;
}

void SerialPtt::setRts(bool on)
{
    if (isOpen())
        port_->setRequestToSend(on);
}

void SerialPtt::close()
{
    if (port_)
        port_->close();
    port_.reset();
}

SpeakerPlayer::SpeakerPlayer() = default;
SpeakerPlayer::~SpeakerPlayer() = default;

void SpeakerPlayer::play(const QString& path)
{
    // A fresh effect each time: the new sound cuts the old one.
    sound_ = std::make_unique<QSoundEffect>();
    // The effect reads the file it is given by its name, whatever stands
    // there and however long: it plays a copy of what the guard read.
    QByteArray bytes;
    // The old sound is already cut at this point, so a file that cannot be read leaves silence.
    try {
        bytes = readInputFile(path);
    } catch (const InputFileError&) {
        return;
    }
    auto copy = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("kx-sound-XXXXXX.wav")));
    // The flush matters because the effect opens the copy by name and would miss bytes still in
    // this object's buffer.
    if (!copy->open() || copy->write(bytes) != bytes.size() || !copy->flush())
        return;
    sound_->setSource(QUrl::fromLocalFile(copy->fileName()));
    // This deletes the previous copy, whose effect went when sound_ was replaced above.
    copy_ = std::move(copy);
    sound_->play();
}

void SpeakerPlayer::stop()
{
    // The effect goes first, while the file it reads still exists.
    sound_.reset();
    copy_.reset();
}

bool SpeakerPlayer::hasOutput() const
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

QtScheduler::QtScheduler()
{
    for (int i = 0; i < kKeyerTimers; ++i) {
        timers_[i] = new QTimer(this);
        // The index is captured by value, so each timer reports its own role; the slots follow the
        // order of the KeyerTimer enumerators.
        connect(timers_[i], &QTimer::timeout, this, [this, i] {
            if (onTick)
                onTick(KeyerTimer(i));
        });
    }
}

void QtScheduler::start(KeyerTimer timer, qint64 ms)
{
    QTimer* t = timers_[int(timer)];
    // A QTimer with interval 0 would fire on every pass of the event loop, so 0 or less stops the
    // timer instead.
    if (ms <= 0) {
        t->stop();
        return;
    }
    // QTimer takes an int, so longer intervals are held to the largest int.
    t->start(int(std::min<qint64>(ms, std::numeric_limits<int>::max())));
}

void QtScheduler::stop(KeyerTimer timer)
{
    timers_[int(timer)]->stop();
}

bool QtScheduler::running(KeyerTimer timer) const
{
    return timers_[int(timer)]->isActive();
}

qint64 QtScheduler::now() const
{
    // The count starts again from 0 at midnight.
    return QTime::currentTime().msecsSinceStartOfDay();
}

void VirtualScheduler::start(KeyerTimer timer, qint64 ms)
{
    Slot& s = slots_[int(timer)];
    s.on = ms > 0;
    s.interval = ms;
    s.due = now_ + ms;
}

void VirtualScheduler::stop(KeyerTimer timer)
{
    slots_[int(timer)].on = false;
}

bool VirtualScheduler::running(KeyerTimer timer) const
{
    return slots_[int(timer)].on;
}

qint64 VirtualScheduler::interval(KeyerTimer timer) const
{
    return slots_[int(timer)].interval;
}

// Picks the earliest due timer, sets the clock to its moment, ticks it and looks again. From 0,
// with timers at 300 and 500 ms, advance(1000) ticks at 300, 500, 600, 900 and 1000. When two fall
// due together, the one declared first in KeyerTimer goes first.
void VirtualScheduler::advance(qint64 ms)
{
    const qint64 until = now_ + ms;
    for (;;) {
        int next = -1;
        for (int i = 0; i < kKeyerTimers; ++i)
            if (slots_[i].on && slots_[i].due <= until && (next < 0 || slots_[i].due < slots_[next].due))
                next = i;
        if (next < 0)
            break;
        Slot& s = slots_[next];
        now_ = s.due;
        // The next moment is set before the tick, so a handler that stops or restarts this timer
        // has the last word.
        s.due += s.interval;
        if (onTick)
            onTick(KeyerTimer(next));
    }
    now_ = until;
}

bool RecordingPtt::open(int com, QString* reason)
{
    if (missing) {
        if (reason)
            *reason = QStringLiteral("COM %1: -").arg(com);
        return false;
    }
    open_ = true;
    rts_ = true;
    events_.append({clock_.now(), QStringLiteral("open COM%1").arg(com)});
    events_.append({clock_.now(), QStringLiteral("RTS on")});
    return true;
}

void RecordingPtt::setRts(bool on)
{
    // Events record changes of the line, so setting it to the state it already has adds nothing.
    if (!open_ || rts_ == on)
        return;
    rts_ = on;
    events_.append({clock_.now(), on ? QStringLiteral("RTS on") : QStringLiteral("RTS off")});
}

void RecordingPtt::close()
{
    if (!open_)
        return;
    // A port closed with RTS still up logs the drop first, so the list shows when the transmitter
    // was released.
    if (rts_)
        events_.append({clock_.now(), QStringLiteral("RTS off")});
    open_ = false;
    rts_ = false;
    events_.append({clock_.now(), QStringLiteral("close")});
}

void RecordingPlayer::play(const QString& path)
{
    events_.append({clock_.now(), QStringLiteral("play ") + QFileInfo(path).fileName()});
}

void RecordingPlayer::stop()
{
    events_.append({clock_.now(), QStringLiteral("silence")});
}

}  // namespace kx::station
