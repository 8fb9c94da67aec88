#pragma once

#include "station/AudioFileWriter.h"
#include "station/encoders/Resampler.h"

#include <QFile>

#include <sndfile.h>

namespace kx::station {

// OGG Vorbis, VOX ADPCM, AU and AIFF files through libsndfile, the sound
// first brought to the wave format's rate and channels.
class SndfileWriter : public AudioFileWriter {
public:
    enum class Container { Ogg, Vox, Au, Aiff };
    explicit SndfileWriter(Container container) : container_(container) {}
    ~SndfileWriter() override;

    bool open(const QString& path, const WaveFormat& format, int rate, int channels) override;
    void write(const qint16* samples, qint64 frames) override;
    void finish() override;
    QString error() const override { return error_; }

private:
    int sndfileFormat(const WaveFormat& format) const;
    void put(int frames);

    Container container_;
    QFile file_;
    SNDFILE* sf_ = nullptr;
    Resampler resampler_;
    QString error_;
};

}  // namespace kx::station
