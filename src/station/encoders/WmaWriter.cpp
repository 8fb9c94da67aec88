/*
 * Encodes sound to WMA and muxes it into an ASF file. Samples pass from the resampler into a FIFO,
 * which cuts them into the fixed frame size of the encoder, and the resulting packets go through
 * the muxer and its I/O callbacks to a QFile. open_ is set only once the header is written, and
 * write() and finish() do nothing without it. finish() pushes out what each stage still holds, in
 * that same order, before the trailer.
 */
#include "station/encoders/WmaWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <cstring>

namespace kx::station {

namespace {

// Output callback of the AVIO context, whose opaque pointer is the writer's QFile. A short write
// counts as an I/O error.
int writeTo(void* opaque, uint8_t* data, int size)
{
    auto* file = static_cast<QFile*>(opaque);
    const qint64 n = file->write(reinterpret_cast<const char*>(data), size);
    return n == size ? size : AVERROR(EIO);
}

// Seek callback, needed because the muxer returns to the header at the end. AVSEEK_FORCE is only a
// modifier and is masked off before the choice; AVSEEK_SIZE asks for the length and must not move
// the position; SEEK_SET falls to the default, with the offset used as it is.
int64_t seekIn(void* opaque, int64_t offset, int whence)
{
    auto* file = static_cast<QFile*>(opaque);
    qint64 to = offset;
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return file->size();
    case SEEK_CUR:
        to += file->pos();
        break;
    case SEEK_END:
        to += file->size();
        break;
    default:
        break;
    }
    return file->seek(to) ? to : AVERROR(EIO);
}

QString averror(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

}  // namespace

WmaWriter::~WmaWriter()
{
    finish();
    release();
}

// Common way out of open() once the file exists: records the error, frees whatever was built so
// far and deletes the partial file. A negative code adds FFmpeg's text to `what`; 0 leaves `what`
// alone. It returns false so that open() can return its result directly.
bool WmaWriter::fail(const QString& what, int code)
{
    error_ = code < 0 ? what + QStringLiteral(": ") + averror(code) : what;
    release();
    file_.close();
    file_.remove();
    return false;
}

// Can run on a half-built writer and more than once, since the pointers are null before they are
// set and again after they are freed.
void WmaWriter::release()
{
    av_audio_fifo_free(fifo_);
    fifo_ = nullptr;
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    if (io_) {
        // The buffer is freed through the context because libavformat may have replaced the one
        // given to it, and avio_context_free() does not free it.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    avformat_free_context(format_);
    format_ = nullptr;
    // The stream belonged to the format context and went with it.
    stream_ = nullptr;
    open_ = false;
}

bool WmaWriter::open(const QString& path, const WaveFormat& format, int rate, int channels)
{
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        error_ = file_.errorString();
        return false;
    }
    const AVCodec* wma = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
    if (!wma)
        return fail(QStringLiteral("WMA encoder"), 0);
    int r = avformat_alloc_output_context2(&format_, nullptr, "asf", nullptr);
    if (r < 0)
        return fail(QStringLiteral("ASF"), r);
    constexpr int kBuffer = 32768;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
    io_ = avio_alloc_context(buffer, kBuffer, 1, &file_, nullptr, writeTo, seekIn);
    if (!io_) {
        av_free(buffer);
        return fail(QStringLiteral("ASF"), AVERROR(ENOMEM));
    }
    format_->pb = io_;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;

    codec_ = avcodec_alloc_context3(wma);
    codec_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec_->sample_rate = format.sampleRate;
    av_channel_layout_default(&codec_->ch_layout, format.channels);
    codec_->bit_rate = format.kbps * 1000;
    // One tick is one sample, so timestamps can simply count samples.
    codec_->time_base = AVRational{1, format.sampleRate};
    if (format_->oformat->flags & AVFMT_GLOBALHEADER)
        codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((r = avcodec_open2(codec_, wma, nullptr)) < 0)
        return fail(QStringLiteral("WMA encoder"), r);
    stream_ = avformat_new_stream(format_, nullptr);
    if (!stream_)
        return fail(QStringLiteral("ASF"), AVERROR(ENOMEM));
    stream_->time_base = codec_->time_base;
    // Has to follow avcodec_open2(), which fills in the extradata and frame size that the encoder
    // settles on.
    if ((r = avcodec_parameters_from_context(stream_->codecpar, codec_)) < 0)
        return fail(QStringLiteral("ASF"), r);
    if (!resampler_.open(rate, channels, format.sampleRate, format.channels, AV_SAMPLE_FMT_FLTP))
        return fail(QStringLiteral("WMA"), 0);
    // The frame size is only the starting capacity; the FIFO grows when more is written.
    fifo_ = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, format.channels, codec_->frame_size);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!fifo_ || !frame_ || !packet_)
        return fail(QStringLiteral("WMA"), AVERROR(ENOMEM));
    frame_->nb_samples = codec_->frame_size;
    frame_->format = codec_->sample_fmt;
    frame_->sample_rate = codec_->sample_rate;
    av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout);
    if ((r = av_frame_get_buffer(frame_, 0)) < 0)
        return fail(QStringLiteral("WMA"), r);
    if ((r = avformat_write_header(format_, nullptr)) < 0)
        return fail(QStringLiteral("ASF"), r);
    pts_ = 0;
    open_ = true;
    return true;
}

void WmaWriter::queue(int frames)
{
    if (frames <= 0)
        return;
    std::vector<void*> planes;
    for (const std::vector<quint8>& p : resampler_.planes())
        planes.push_back(const_cast<quint8*>(p.data()));
    // Only the first `frames` frames are taken, as the planes are sized for the resampler's upper
    // bound. The FIFO copies them, so the next conversion may reuse the planes.
    av_audio_fifo_write(fifo_, planes.data(), frames);
}

void WmaWriter::drain()
{
    // Ends on any negative result, which includes the ordinary cases of the encoder wanting more
    // input or being fully drained.
    while (avcodec_receive_packet(codec_, packet_) >= 0) {
        // Writing the header may have changed the stream's time base, so it can differ from the
        // encoder's.
        av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        // Takes over the packet's data and leaves the packet blank for the next round.
        av_interleaved_write_frame(format_, packet_);
    }
}

void WmaWriter::encode(bool last)
{
    const int size = codec_->frame_size;
    // With a frame size of 2048 and 5000 samples queued, two frames go out and 904 samples stay.
    // With `last`, a third frame carries those 904 and 1144 of silence.
    while (av_audio_fifo_size(fifo_) >= size || (last && av_audio_fifo_size(fifo_) > 0)) {
        // The encoder may still hold a reference to the previous frame's data, which must not be
        // overwritten.
        if (av_frame_make_writable(frame_) < 0)
            return;
        const int n = av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame_->data), size);
        // The encoder takes whole frames only: the last one ends in silence.
        for (int c = 0; c < codec_->ch_layout.nb_channels && n < size; ++c)
            std::memset(frame_->data[c] + n * sizeof(float), 0, size_t(size - n) * sizeof(float));
        frame_->pts = pts_;
        pts_ += size;
        if (avcodec_send_frame(codec_, frame_) < 0)
            return;
        drain();
    }
    if (last) {
        // A null frame puts the encoder into draining mode, and it then hands over its delayed
        // packets.
        avcodec_send_frame(codec_, nullptr);
        drain();
    }
}

void WmaWriter::write(const qint16* samples, qint64 frames)
{
    if (!open_)
        return;
    queue(resampler_.convert(samples, frames));
    encode(false);
}

void WmaWriter::finish()
{
    if (!open_)
        return;
    queue(resampler_.flush());
    encode(true);
    // The trailer goes back to the header for the length and the index.
    av_write_trailer(format_);
    // Pushes the buffered bytes into the file before release() frees that buffer.
    avio_flush(io_);
    release();
    file_.close();
}

}  // namespace kx::station
