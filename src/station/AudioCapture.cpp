/*
 * Captures sound as interleaved 16-bit samples and hands them to the onSound callback, from a
 * sound card through QtMultimedia or from a generated sine tone. makeAudioCapture picks the
 * source: an installed factory if there is one, otherwise the real cards. On a card, start()
 * settles the format and connects readyRead to pull(), which converts whatever has arrived and
 * calls onSound; stop() drains the rest. The synthetic source has no such signal: it delivers only
 * inside produce(), between its own start() and stop().
 */
#include "station/AudioCapture.h"

#include "station/PulseInputPorts.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>

#include <cmath>
#include <vector>

namespace kx::station {

namespace {

// A local static is built on first use, so a factory can be installed even while other static
// objects are being initialised.
CaptureFactory& captureFactory()
{
    static CaptureFactory factory;
    return factory;
}

}  // namespace

CaptureFactory setCaptureFactory(CaptureFactory factory)
{
    CaptureFactory before = std::move(captureFactory());
    captureFactory() = std::move(factory);
    return before;
}

std::unique_ptr<AudioCapture> makeAudioCapture()
{
    if (captureFactory())
        return captureFactory()();
    return std::make_unique<QtAudioCapture>();
}

QtAudioCapture::QtAudioCapture() = default;

QtAudioCapture::~QtAudioCapture()
{
    // The final pull() in stop() may still call onSound, so whatever the callback refers to must
    // outlive this object.
    stop();
}

QStringList QtAudioCapture::devices() const
{
    QStringList names;
    for (const QAudioDevice& d : QMediaDevices::audioInputs())
        names << d.description();
    return names;
}

int QtAudioCapture::defaultDevice() const
{
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    const qsizetype at = inputs.indexOf(QMediaDevices::defaultAudioInput());
    // A default input missing from the list falls back to the first card; -1 means there is no
    // card at all.
    return at >= 0 ? int(at) : (inputs.isEmpty() ? -1 : 0);
}

namespace {

QByteArray deviceId(int device)
{
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    return device >= 0 && device < inputs.size() ? inputs.at(device).id() : QByteArray();
}

}  // namespace

// The reference points into the cache, so it holds only until ports_ next changes. An entry stays
// until chooseLine drops it.
const PulseInputPorts::Ports& QtAudioCapture::ports(int device) const
{
    // Asked once per card: the tab names the lines one by one.
    auto at = ports_.find(device);
    if (at == ports_.end())
        at = ports_.insert(device, PulseInputPorts::of(deviceId(device)));
    return *at;
}

QStringList QtAudioCapture::lines(int device) const
{
    return ports(device).descriptions;
}

int QtAudioCapture::currentLine(int device) const
{
    return ports(device).active;
}

bool QtAudioCapture::chooseLine(int device, int line)
{
    // The line is the card's own setting, as a mixer's recording line is:
    // it holds for every program that records from the card.
    const PulseInputPorts::Ports known = ports(device);
    if (line < 0 || line >= known.names.size())
        return false;
    // `known` is a copy because this destroys the cached entry. Dropping it makes the next query
    // read the card's active line afresh.
    ports_.remove(device);
    return PulseInputPorts::activate(deviceId(device), known.names.at(line));
}

bool QtAudioCapture::start(int device, int rate, int channels, double volume)
{
    // Comes before the format fields are overwritten: the last data of a running capture must be
    // converted with the format it was recorded in.
    stop();
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    if (device < 0 || device >= inputs.size())
        return false;
    const QAudioDevice& card = inputs.at(device);
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!card.isFormatSupported(format))
        format = card.preferredFormat();
    rate_ = format.sampleRate();
    channels_ = format.channelCount();
    sampleFormat_ = int(format.sampleFormat());
    bytesPerFrame_ = format.bytesPerFrame();
    // pull() divides by bytesPerFrame_, so a format without a usable frame size is refused here.
    if (channels_ < 1 || bytesPerFrame_ < 1)
        return false;
    source_ = std::make_unique<QAudioSource>(card, format);
    source_->setVolume(volume);
    io_ = source_->start();
    if (!io_) {
        source_.reset();
        return false;
    }
    connect(io_, &QIODevice::readyRead, this, &QtAudioCapture::pull);
    return true;
}

void QtAudioCapture::stop()
{
    if (!source_)
        return;
    // Must precede the stop and reset below, as io_ belongs to the source and dies with it.
    if (io_)
        pull();
    source_->stop();
    source_.reset();
    io_ = nullptr;
}

void QtAudioCapture::pull()
{
    const QByteArray data = io_->readAll();
    // A frame is one sample for each channel: 1764 bytes of 16-bit stereo, at 4 bytes a frame,
    // make 441 frames.
    const qint64 frames = data.size() / bytesPerFrame_;
    if (frames == 0 || !onSound)
        return;
    // Whatever the card gives becomes 16-bit samples.
    std::vector<qint16> samples(size_t(frames * channels_));
    const qint64 count = frames * channels_;
    const char* raw = data.constData();
    for (qint64 i = 0; i < count; ++i) {
        switch (QAudioFormat::SampleFormat(sampleFormat_)) {
        case QAudioFormat::UInt8:
            // Unsigned 8-bit sound rests at 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
            // 32512.
            samples[size_t(i)] = qint16((int(quint8(raw[i])) - 128) << 8);
            break;
        case QAudioFormat::Int32:
            // Keeps the upper 16 bits of the sample.
            samples[size_t(i)] = qint16(reinterpret_cast<const qint32*>(raw)[i] >> 16);
            break;
        case QAudioFormat::Float:
            // Clamped first, since a float beyond full scale would not fit 16 bits; 1.0 gives
            // 32767 and -1.0 gives -32767.
            samples[size_t(i)] =
                qint16(std::lround(qBound(-1.0f, reinterpret_cast<const float*>(raw)[i], 1.0f) * 32767.0f));
            break;
        default:
            samples[size_t(i)] = reinterpret_cast<const qint16*>(raw)[i];
            break;
        }
    }
    onSound(samples.data(), frames);
}

bool SyntheticCapture::start(int device, int rate, int channels, double volume)
{
    if (device < 0 || device >= cards.size())
        return false;
    // phase_ is left alone, so a restarted tone goes on from where it stopped.
    running_ = true;
    rate_ = rate;
    channels_ = channels;
    volume_ = volume;
    return true;
}

QStringList SyntheticCapture::lines(int device) const
{
    QStringList names;
    if (device >= 0 && device < cards.size())
        for (const Line& l : cardLines)
            names << l.name;
    return names;
}

bool SyntheticCapture::chooseLine(int device, int chosen)
{
    if (refuseLines || device < 0 || device >= cards.size() || chosen < 0 || chosen >= cardLines.size())
        return false;
    line = chosen;
    return true;
}

void SyntheticCapture::produce(double seconds)
{
    if (!running_ || !onSound)
        return;
    const double amplitude = cardLines.isEmpty() ? this->amplitude : cardLines.at(line).amplitude;
    const qint64 frames = qint64(std::llround(seconds * rate_));
    // Sound goes out in tenths of a second, as several deliveries: 0.25 s at 44100 is 11025
    // frames, sent as 4410, 4410 and 2205.
    const qint64 chunk = rate_ / 10;
    std::vector<qint16> samples;
    for (qint64 done = 0; done < frames; done += chunk) {
        const qint64 n = qMin(chunk, frames - done);
        samples.resize(size_t(n * channels_));
        for (qint64 f = 0; f < n; ++f) {
            const double v = amplitude * volume_ * 32767.0
                             * std::sin(2 * M_PI * frequency * double(phase_ + f) / double(rate_));
            for (int c = 0; c < channels_; ++c)
                samples[size_t(f * channels_ + c)] = qint16(std::lround(v));
        }
        // Carries the position over to the next chunk and the next call, so the sine has no jump
        // between them.
        phase_ += n;
        onSound(samples.data(), n);
    }
}

}  // namespace kx::station
