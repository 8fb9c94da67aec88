#pragma once

#include "station/AudioFileWriter.h"
#include "station/encoders/Resampler.h"

#include <QFile>

struct AVAudioFifo;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct AVStream;

namespace kx::station {

// Windows Media Audio (wmav2) in an ASF file through libavcodec and
// libavformat.
class WmaWriter : public AudioFileWriter {
public:
    WmaWriter() = default;
    ~WmaWriter() override;

    bool open(const QString& path, const WaveFormat& format, int rate, int channels) override;
    void write(const qint16* samples, qint64 frames) override;
    void finish() override;
    QString error() const override { return error_; }

private:
    bool fail(const QString& what, int code);
    void queue(int frames);
    // Encodes whole frames from the queue; with `last` also what is left,
    // padded with silence, and drains the encoder.
    void encode(bool last);
    void drain();
    void release();

    QFile file_;
    QString error_;
    Resampler resampler_;
    AVFormatContext* format_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    qint64 pts_ = 0;
    bool open_ = false;
};

}  // namespace kx::station
