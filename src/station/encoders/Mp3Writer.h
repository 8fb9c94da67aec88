/*
 * Declares an audio file writer that makes MP3 through LAME, keeping the output file, the error
 * text, the encoder handle and the sample and byte buffers between calls.
 */
#pragma once

#include "station/AudioFileWriter.h"

#include <QFile>

#include <vector>

// Declared here because the class holds only a pointer; includers need no LAME header.
struct lame_global_struct;

namespace kx::station {

// MP3 through LAME, in plain constant-rate frames.
class Mp3Writer : public AudioFileWriter {
public:
    Mp3Writer() = default;
    ~Mp3Writer() override;

    bool open(const QString& path, const WaveFormat& format, int rate, int channels) override;
    void write(const qint16* samples, qint64 frames) override;
    void finish() override;
    QString error() const override { return error_; }

private:
    QFile file_;
    QString error_;
    lame_global_struct* lame_ = nullptr;
    int in_ = 2;
    int from_ = 2;
    std::vector<qint16> buffer_;
    std::vector<unsigned char> out_;
};

}  // namespace kx::station
