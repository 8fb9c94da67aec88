/*
 * Encodes 16-bit samples to an MP3 file with LAME as they arrive. open() sets up the file and the
 * encoder, write() folds the channels and appends the encoded bytes, and finish() flushes what
 * LAME still holds. A non-null lame_ marks an open writer; write() and finish() do nothing without
 * it.
 */
#include "station/encoders/Mp3Writer.h"

#include "station/ChannelFold.h"

#include <lame/lame.h>

namespace kx::station {

Mp3Writer::~Mp3Writer()
{
    finish();
}

bool Mp3Writer::open(const QString& path, const WaveFormat& format, int rate, int channels)
{
    file_.setFileName(path);
    // NewOnly makes the open fail if the file already exists, so an earlier recording is not
    // overwritten.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        error_ = file_.errorString();
        return false;
    }
    // Six input channels give in_ = 2 and from_ = 6; foldChannels needs both counts.
    in_ = qBound(1, channels, 2);
    from_ = channels;
    lame_ = lame_init();
    lame_set_in_samplerate(lame_, rate);
    lame_set_num_channels(lame_, in_);
    lame_set_out_samplerate(lame_, format.sampleRate);
    lame_set_brate(lame_, format.kbps);
    lame_set_mode(lame_, format.channels == 1 ? MONO : JOINT_STEREO);
    lame_set_quality(lame_, 5);
    // Plain constant-rate frames: a file cut off by a crash still plays.
    lame_set_bWriteVbrTag(lame_, 0);
    lame_set_write_id3tag_automatic(lame_, 0);
    if (lame_init_params(lame_) < 0) {
        error_ = QStringLiteral("MP3 encoder");
        lame_close(lame_);
        lame_ = nullptr;
        file_.close();
        return false;
    }
    return true;
}

void Mp3Writer::write(const qint16* samples, qint64 frames)
{
    if (!lame_)
        return;
    foldChannels(samples, frames, from_, in_, buffer_);
    // LAME's worst case is 1.25 bytes per sample plus 7200: 1152 frames need 8640 bytes.
    out_.resize(size_t(frames * 5 / 4 + 7200));
    int n = 0;
    if (in_ == 2) {
        n = lame_encode_buffer_interleaved(lame_, buffer_.data(), int(frames), out_.data(), int(out_.size()));
    } else {
        n = lame_encode_buffer(lame_, buffer_.data(), nullptr, int(frames), out_.data(), int(out_.size()));
    }
    if (n > 0)
        file_.write(reinterpret_cast<const char*>(out_.data()), n);
}

void Mp3Writer::finish()
{
    // After an explicit finish(), the destructor's call returns here.
    if (!lame_)
        return;
    out_.resize(7200);
    const int n = lame_encode_flush(lame_, out_.data(), int(out_.size()));
    if (n > 0)
        file_.write(reinterpret_cast<const char*>(out_.data()), n);
    lame_close(lame_);
    lame_ = nullptr;
    file_.close();
}

}  // namespace kx::station
