/*
 * Writes sound files through libsndfile, passing every block through the resampler first so that
 * it has the wave format's rate and channels. open() creates the file and the libsndfile handle,
 * write() converts and stores, and finish() adds the resampler's tail and closes. A null sf_ means
 * nothing is open, which makes write() and finish() do nothing.
 */
#include "station/encoders/SndfileWriter.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace kx::station {

SndfileWriter::~SndfileWriter()
{
    finish();
}

// Pairs the container with a sample coding. Only AU and AIFF look at the wave format: AU chooses
// between mu-law and 16-bit, AIFF between signed 8-bit and 16-bit.
int SndfileWriter::sndfileFormat(const WaveFormat& format) const
{
    switch (container_) {
    case Container::Ogg:
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case Container::Vox:
        return SF_FORMAT_RAW | SF_FORMAT_VOX_ADPCM;
    case Container::Au:
        return SF_FORMAT_AU | (format.coding == SampleCoding::MuLaw ? SF_FORMAT_ULAW : SF_FORMAT_PCM_16);
    case Container::Aiff:
        return SF_FORMAT_AIFF | (format.coding == SampleCoding::Pcm8 ? SF_FORMAT_PCM_S8 : SF_FORMAT_PCM_16);
    }
    return 0;
}

bool SndfileWriter::open(const QString& path, const WaveFormat& format, int rate, int channels)
{
    file_.setFileName(path);
    // NewOnly refuses a path that already exists, so the remove() calls below can only delete a
    // file created here.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        error_ = file_.errorString();
        return false;
    }
    SF_INFO info{};
    info.samplerate = format.sampleRate;
    info.channels = format.channels;
    info.format = sndfileFormat(format);
    if (!sf_format_check(&info) || !resampler_.open(rate, channels, format.sampleRate, format.channels, AV_SAMPLE_FMT_S16)) {
        error_ = QStringLiteral("%1: %2").arg(format.name, QString::fromUtf8(sf_strerror(nullptr)));
        file_.close();
        file_.remove();
        return false;
    }
    // The descriptor stays ours: the file was made here, never over another.
    sf_ = sf_open_fd(file_.handle(), SFM_WRITE, &info, SF_FALSE);
    if (!sf_) {
        error_ = QString::fromUtf8(sf_strerror(nullptr));
        file_.close();
        file_.remove();
        return false;
    }
    return true;
}

void SndfileWriter::put(int frames)
{
    if (frames > 0)
        sf_writef_short(sf_, reinterpret_cast<const short*>(resampler_.planes().front().data()), frames);
}

void SndfileWriter::write(const qint16* samples, qint64 frames)
{
    if (sf_)
        put(resampler_.convert(samples, frames));
}

void SndfileWriter::finish()
{
    if (!sf_)
        return;
    // The tail has to be written while the handle is still open.
    put(resampler_.flush());
    // Closing writes the sizes into the header and the last Vorbis pages.
    sf_close(sf_);
    // Makes a second finish(), such as the destructor's, return at once.
    sf_ = nullptr;
    file_.close();
}

}  // namespace kx::station
