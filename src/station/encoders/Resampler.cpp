/*
 * Converts interleaved 16-bit sound through libswresample into the layout an encoder asks for.
 * open() builds the converter; convert() and flush() both go through run(), which fills planes_
 * and returns how many frames in them count. The next run() overwrites the planes, so they must be
 * used before it.
 */
#include "station/encoders/Resampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace kx::station {

Resampler::~Resampler()
{
    swr_free(&swr_);
}

bool Resampler::open(int inRate, int inChannels, int outRate, int outChannels, int outFormat)
{
    swr_free(&swr_);
    AVChannelLayout in;
    AVChannelLayout out;
    av_channel_layout_default(&in, inChannels);
    av_channel_layout_default(&out, outChannels);
    const int made = swr_alloc_set_opts2(&swr_, &out, AVSampleFormat(outFormat), outRate, &in, AV_SAMPLE_FMT_S16,
                                         inRate, 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    // Channels are mixed as the WAV writer mixes them: one channel is the
    // mean of all, more take one each. The library's own downmix would lift
    // a float output by 3 dB.
    std::vector<double> matrix(size_t(outChannels * inChannels), 0.0);
    // Two channels to one weigh 0.5 each; one to two feeds input 0 to both; six to two keeps
    // inputs 0 and 1.
    for (int o = 0; o < outChannels; ++o)
        for (int i = 0; i < inChannels; ++i)
            matrix[size_t(o * inChannels + i)] = outChannels == 1 ? 1.0 / inChannels : (qMin(o, inChannels - 1) == i ? 1.0 : 0.0);
    if (made < 0 || swr_set_matrix(swr_, matrix.data(), inChannels) < 0 || swr_init(swr_) < 0) {
        swr_free(&swr_);
        return false;
    }
    inRate_ = inRate;
    outRate_ = outRate;
    outChannels_ = outChannels;
    outFormat_ = outFormat;
    const int planes = av_sample_fmt_is_planar(AVSampleFormat(outFormat)) ? outChannels : 1;
    planes_.assign(size_t(planes), {});
    return true;
}

int Resampler::run(const quint8* const* in, int frames)
{
    if (!swr_)
        return 0;
    const int room = swr_get_out_samples(swr_, frames);
    if (room <= 0)
        return 0;
    const auto format = AVSampleFormat(outFormat_);
    // `room` is an upper bound. For 1000 frames of stereo, interleaved 16-bit takes 2 * 1000 * 2 =
    // 4000 bytes in one plane, planar float 4 * 1000 in each of two.
    const int bytes = av_get_bytes_per_sample(format) * room * (planes_.size() == 1 ? outChannels_ : 1);
    std::vector<quint8*> out;
    for (std::vector<quint8>& p : planes_) {
        p.resize(size_t(bytes));
        out.push_back(p.data());
    }
    const int done = swr_convert(swr_, out.data(), room, const_cast<const uint8_t**>(in), frames);
    return qMax(done, 0);
}

int Resampler::convert(const qint16* samples, qint64 frames)
{
    const auto* in = reinterpret_cast<const quint8*>(samples);
    return run(&in, int(frames));
}

int Resampler::flush()
{
    // Null input tells swr_convert that the sound has ended, so it gives up its held-back tail.
    return run(nullptr, 0);
}

}  // namespace kx::station
