#include "station/AudioFileWriter.h"

#include "station/SndfileWriter.h"
#include "station/WmaWriter.h"

#include <QtEndian>

#include <lame/lame.h>

#include <vector>

namespace kx::station {

namespace {

// Keeps every channel, or mixes them into one.
void fold(const qint16* in, qint64 frames, int from, int to, std::vector<qint16>& out)
{
    out.resize(size_t(frames * to));
    for (qint64 f = 0; f < frames; ++f) {
        if (to == from) {
            for (int c = 0; c < to; ++c)
                out[size_t(f * to + c)] = in[f * from + c];
        } else if (to == 1) {
            int sum = 0;
            for (int c = 0; c < from; ++c)
                sum += in[f * from + c];
            out[size_t(f)] = qint16(sum / from);
        } else {
            for (int c = 0; c < to; ++c)
                out[size_t(f * to + c)] = in[f * from + qMin(c, from - 1)];
        }
    }
}

class WavWriter : public AudioFileWriter {
public:
    ~WavWriter() override { finish(); }

    bool open(const QString& path, const WaveFormat& format, int rate, int channels) override
    {
        file_.setFileName(path);
        if (!file_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            error_ = file_.errorString();
            return false;
        }
        in_ = channels;
        out_ = format.channels;
        rate_ = rate;
        data_ = 0;
        writeHeader();
        return true;
    }

    void write(const qint16* samples, qint64 frames) override
    {
        if (!file_.isOpen())
            return;
        fold(samples, frames, in_, out_, buffer_);
        const qint64 bytes = qint64(buffer_.size() * sizeof(qint16));
        file_.write(reinterpret_cast<const char*>(buffer_.data()), bytes);
        data_ += quint32(bytes);
    }

    void finish() override
    {
        if (!file_.isOpen())
            return;
        // The sizes are known only now.
        file_.seek(0);
        writeHeader();
        file_.close();
    }

    QString error() const override { return error_; }

private:
    void writeHeader()
    {
        QByteArray h;
        auto u32 = [&](quint32 v) {
            const quint32 le = qToLittleEndian(v);
            h.append(reinterpret_cast<const char*>(&le), 4);
        };
        auto u16 = [&](quint16 v) {
            const quint16 le = qToLittleEndian(v);
            h.append(reinterpret_cast<const char*>(&le), 2);
        };
        h += "RIFF";
        u32(36 + data_);
        h += "WAVEfmt ";
        u32(16);
        u16(1);
        u16(quint16(out_));
        u32(quint32(rate_));
        u32(quint32(rate_ * out_ * 2));
        u16(quint16(out_ * 2));
        u16(16);
        h += "data";
        u32(data_);
        file_.write(h);
    }

    QFile file_;
    QString error_;
    int in_ = 2;
    int out_ = 2;
    int rate_ = 44100;
    quint32 data_ = 0;
    std::vector<qint16> buffer_;
};

class Mp3Writer : public AudioFileWriter {
public:
    ~Mp3Writer() override { finish(); }

    bool open(const QString& path, const WaveFormat& format, int rate, int channels) override
    {
        file_.setFileName(path);
        if (!file_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            error_ = file_.errorString();
            return false;
        }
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

    void write(const qint16* samples, qint64 frames) override
    {
        if (!lame_)
            return;
        fold(samples, frames, from_, in_, buffer_);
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

    void finish() override
    {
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

    QString error() const override { return error_; }

private:
    QFile file_;
    QString error_;
    lame_global_flags* lame_ = nullptr;
    int in_ = 2;
    int from_ = 2;
    std::vector<qint16> buffer_;
    std::vector<unsigned char> out_;
};

}  // namespace

std::unique_ptr<AudioFileWriter> makeAudioFileWriter(int fileFormat)
{
    switch (fileFormat) {
    case 0:
        return std::make_unique<WavWriter>();
    case 1:
        return std::make_unique<Mp3Writer>();
    case 2:
        return std::make_unique<WmaWriter>();
    case 3:
        return std::make_unique<SndfileWriter>(SndfileWriter::Container::Ogg);
    case 4:
        return std::make_unique<SndfileWriter>(SndfileWriter::Container::Vox);
    case 5:
        return std::make_unique<SndfileWriter>(SndfileWriter::Container::Au);
    case 6:
        return std::make_unique<SndfileWriter>(SndfileWriter::Container::Aiff);
    default:
        return nullptr;
    }
}

}  // namespace kx::station
