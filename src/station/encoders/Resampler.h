#pragma once

#include <QtGlobal>

#include <vector>

struct SwrContext;

namespace kx::station {

// Turns 16-bit interleaved sound of one rate and channel count into another
// rate, channel count and sample layout (an FFmpeg sample format), keeping
// what it holds back between calls until flush().
class Resampler {
public:
    Resampler() = default;
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // `outFormat` is an AVSampleFormat; false when the conversion cannot be set up.
    bool open(int inRate, int inChannels, int outRate, int outChannels, int outFormat);
    // Converted frames, in `planes` (one plane when interleaved); returns their count.
    int convert(const qint16* samples, qint64 frames);
    // What is still held back, once the input has ended.
    int flush();
    const std::vector<std::vector<quint8>>& planes() const { return planes_; }

private:
    int run(const quint8* const* in, int frames);

    SwrContext* swr_ = nullptr;
    int inRate_ = 0;
    int outRate_ = 0;
    int outChannels_ = 0;
    int outFormat_ = 0;
    std::vector<std::vector<quint8>> planes_;
};

}  // namespace kx::station
