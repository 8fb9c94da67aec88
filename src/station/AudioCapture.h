#pragma once

#include "station/PulseInputPorts.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QAudioSource;
class QIODevice;

namespace kx::station {

// The sound input the recorder captures from: this computer's sound cards
// through QtMultimedia, or a synthetic one for tests. Captured sound comes
// as 16-bit samples interleaved by channel.
class AudioCapture {
public:
    virtual ~AudioCapture() = default;
    virtual QStringList devices() const = 0;
    // The card in use when nothing was chosen.
    virtual int defaultDevice() const = 0;
    // The input lines of a card (microphone, line in...), none when the card
    // does not tell; the one it records from now, -1 when none.
    virtual QStringList lines(int device) const = 0;
    virtual int currentLine(int device) const = 0;
    // Makes the card record from one of its lines; false when it cannot.
    virtual bool chooseLine(int device, int line) = 0;
    // Starts capturing from card `device` at about `rate` samples a second on
    // `channels` channels, `volume` 0 to 1; false when the card cannot.
    virtual bool start(int device, int rate, int channels, double volume) = 0;
    virtual void stop() = 0;
    // What start() really got.
    virtual int rate() const = 0;
    virtual int channels() const = 0;
    // Receives the sound as it comes.
    std::function<void(const qint16* samples, qint64 frames)> onSound;
};

// This computer's sound cards.
class QtAudioCapture : public QObject, public AudioCapture {
public:
    QtAudioCapture();
    ~QtAudioCapture() override;
    QStringList devices() const override;
    int defaultDevice() const override;
    QStringList lines(int device) const override;
    int currentLine(int device) const override;
    bool chooseLine(int device, int line) override;
    bool start(int device, int rate, int channels, double volume) override;
    void stop() override;
    int rate() const override { return rate_; }
    int channels() const override { return channels_; }

private:
    void pull();
    const PulseInputPorts::Ports& ports(int device) const;

    mutable QHash<int, PulseInputPorts::Ports> ports_;
    std::unique_ptr<QAudioSource> source_;
    QIODevice* io_ = nullptr;
    int rate_ = 44100;
    int channels_ = 2;
    int sampleFormat_ = 0;
    int bytesPerFrame_ = 4;
};

// A sine tone on every channel at a set level; sound comes only when the
// test asks for it. A card may have lines, each with a level of its own.
class SyntheticCapture : public AudioCapture {
public:
    struct Line {
        QString name;
        double amplitude = 0.5;
    };
    QStringList devices() const override { return cards; }
    int defaultDevice() const override { return cards.isEmpty() ? -1 : 0; }
    QStringList lines(int device) const override;
    int currentLine(int) const override { return cardLines.isEmpty() ? -1 : line; }
    bool chooseLine(int device, int chosen) override;
    bool start(int device, int rate, int channels, double volume) override;
    void stop() override { running_ = false; }
    int rate() const override { return rate_; }
    int channels() const override { return channels_; }
    bool running() const { return running_; }
    // Hands `seconds` of tone to the recorder.
    void produce(double seconds);

    QStringList cards{QStringLiteral("Test card")};
    QList<Line> cardLines;   // the same on every card
    int line = 0;            // the line in use
    bool refuseLines = false;  // a card that takes no choice of line
    double amplitude = 0.5;  // of full scale, before the volume, without lines
    double frequency = 440;

private:
    bool running_ = false;
    int rate_ = 44100;
    int channels_ = 2;
    double volume_ = 1;
    qint64 phase_ = 0;
};

// The sound input recordings use: this computer's cards, or what a test
// installs (an empty function puts the cards back). Returns the one before.
using CaptureFactory = std::function<std::unique_ptr<AudioCapture>()>;
CaptureFactory setCaptureFactory(CaptureFactory factory);
std::unique_ptr<AudioCapture> makeAudioCapture();

}  // namespace kx::station
