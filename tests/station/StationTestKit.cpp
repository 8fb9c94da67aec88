/*
 * Reads a sound file back through FFmpeg and reports the codec, rate and channels it is declared
 * with, beside the length and peak measured from its samples. Packets come from FFmpeg's demuxer
 * or, for headerless VOX, from blocks of raw bytes; decodePacket drains the decoder's frames into
 * ToEightKiloHertzMono, which updates the caller's Decoded by reference. At the end the decoder is
 * flushed first and the resampler second, since the decoder's last frames still have to pass
 * through it. An error becomes a gtest failure, and the fields filled so far are returned.
 */
#include "StationTestKit.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace kx::test {

namespace {

QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// Each frame a decoder gives, mixed to one channel at 8 kHz, into `d`.
class ToEightKiloHertzMono {
public:
    explicit ToEightKiloHertzMono(Decoded& d) : d_(d) {}
    ~ToEightKiloHertzMono() { swr_free(&swr_); }

    // The resampler is built from the first frame, when layout, sample format and rate are known,
    // and kept for the frames that follow.
    bool take(AVFrame* frame)
    {
        if (!swr_) {
            AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
            if (swr_alloc_set_opts2(&swr_, &mono, AV_SAMPLE_FMT_S16, 8000, &frame->ch_layout,
                                    AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
                swr_init(swr_) < 0)
                return false;
        }
        return convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    }
    // What the resampler still holds.
    bool flush() { return !swr_ || convert(nullptr, 0); }

private:
    bool convert(const uint8_t** in, int frames)
    {
        // swr_get_out_samples gives an upper bound that counts samples still buffered; the 32
        // spare keep the vector from being empty when that bound is 0.
        std::vector<qint16> out(size_t(swr_get_out_samples(swr_, frames)) + 32);
        auto* to = reinterpret_cast<uint8_t*>(out.data());
        const int n = swr_convert(swr_, &to, int(out.size()), in, frames);
        if (n < 0)
            return false;
        // Widened to int before abs, because 32768, the magnitude of the lowest 16-bit sample,
        // does not fit in qint16.
        for (int i = 0; i < n; ++i)
            d_.peak = std::max(d_.peak, std::abs(int(out[size_t(i)])));
        samples_ += n;
        // Worked out anew from the running total, so no rounding adds up: 16000 samples give 2.0
        // s.
        d_.seconds = double(samples_) / 8000.0;
        return true;
    }

    Decoded& d_;
    SwrContext* swr_ = nullptr;
    qint64 samples_ = 0;
};

// Sends `packet` (null at the end) to the decoder and takes every frame it gives back.
bool decodePacket(AVCodecContext* codec, const AVPacket* packet, AVFrame* frame, ToEightKiloHertzMono& sink)
{
    if (avcodec_send_packet(codec, packet) < 0)
        return false;
    for (;;) {
        const int r = avcodec_receive_frame(codec, frame);
        // EAGAIN means the decoder wants another packet, EOF that the null packet has drained it;
        // both are a normal end here.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0 || !sink.take(frame))
            return false;
        av_frame_unref(frame);
    }
}

struct FreeFormat {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct FreeCodec {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FreeFrame {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct FreePacket {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

}  // namespace

Decoded decode(const QString& path, int voxRate)
{
    // As FFmpeg's tools with -v error: a decoder's notes are no failure.
    av_log_set_level(AV_LOG_ERROR);
    Decoded d;
    ToEightKiloHertzMono sink(d);
    const std::unique_ptr<AVFrame, FreeFrame> frame(av_frame_alloc());
    const std::unique_ptr<AVPacket, FreePacket> packet(av_packet_alloc());
    // ADD_FAILURE marks the test failed without leaving it, so the caller goes on with a partly
    // filled Decoded.
    const auto fail = [&](const char* what, int code = 0) {
        ADD_FAILURE() << path.toStdString() << ": " << what << (code ? " " + avError(code).toStdString() : "");
        return d;
    };
    if (voxRate > 0) {
        // Raw Dialogic (OKI) ADPCM, high nibble first: no header to read.
        d.codec = QStringLiteral("vox");
        d.sampleRate = voxRate;
        d.channels = 1;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return fail("cannot be read");
        const QByteArray bytes = f.readAll();
        const std::unique_ptr<AVCodecContext, FreeCodec> codec(
            avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_ADPCM_IMA_OKI)));
        // Raw data carries no parameters, so rate and layout must be set before the decoder is
        // opened.
        codec->sample_rate = voxRate;
        codec->ch_layout = AV_CHANNEL_LAYOUT_MONO;
        if (const int r = avcodec_open2(codec.get(), nullptr, nullptr); r < 0)
            return fail("no OKI ADPCM decoder", r);
        // Two 4-bit samples a byte: a full block holds 2048 samples. A file of 2500 bytes goes in
        // as 1024, 1024 and 452.
        for (qsizetype at = 0; at < bytes.size(); at += 1024) {
            av_packet_unref(packet.get());
            if (av_new_packet(packet.get(), int(std::min<qsizetype>(1024, bytes.size() - at))) < 0)
                return fail("out of memory");
            std::copy_n(bytes.constData() + at, packet->size, packet->data);
            if (!decodePacket(codec.get(), packet.get(), frame.get(), sink))
                return fail("cannot be decoded");
        }
        if (!decodePacket(codec.get(), nullptr, frame.get(), sink) || !sink.flush())
            return fail("cannot be decoded");
        return d;
    }
    AVFormatContext* opened = nullptr;
    if (const int r = avformat_open_input(&opened, QFile::encodeName(path).constData(), nullptr, nullptr); r < 0)
        return fail("cannot be opened", r);
    // Owned from here on; a failed open leaves the pointer null, with nothing to close.
    const std::unique_ptr<AVFormatContext, FreeFormat> file(opened);
    if (const int r = avformat_find_stream_info(file.get(), nullptr); r < 0)
        return fail("has no stream to read", r);
    const AVCodec* decoder = nullptr;
    const int stream = av_find_best_stream(file.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0)
        return fail("has no sound", stream);
    const AVCodecParameters* header = file->streams[stream]->codecpar;
    d.codec = QString::fromLatin1(avcodec_get_name(header->codec_id));
    d.sampleRate = header->sample_rate;
    d.channels = header->ch_layout.nb_channels;
    const std::unique_ptr<AVCodecContext, FreeCodec> codec(avcodec_alloc_context3(decoder));
    if (avcodec_parameters_to_context(codec.get(), header) < 0 || avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return fail("no decoder");
    while (av_read_frame(file.get(), packet.get()) >= 0) {
        const bool ours = packet->stream_index == stream;
        const bool decoded = !ours || decodePacket(codec.get(), packet.get(), frame.get(), sink);
        // Released before the result is looked at, so a packet of another stream and a failed one
        // are let go as well.
        av_packet_unref(packet.get());
        if (!decoded)
            return fail("cannot be decoded");
    }
    if (!decodePacket(codec.get(), nullptr, frame.get(), sink) || !sink.flush())
        return fail("cannot be decoded");
    return d;
}

}  // namespace kx::test
