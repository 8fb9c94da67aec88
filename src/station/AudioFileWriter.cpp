#include "station/AudioFileWriter.h"

#include "station/ChannelFold.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QtEndian>

#include <vector>

namespace kx::station {

namespace {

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
        foldChannels(samples, frames, in_, out_, buffer_);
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

// A compressed format whose encoders could not be loaded: its file is never
// begun, and the open tells why.
class MissingEncoder : public AudioFileWriter {
public:
    explicit MissingEncoder(QString why) : error_(std::move(why)) {}
    bool open(const QString&, const WaveFormat&, int, int) override { return false; }
    void write(const qint16*, qint64) override {}
    void finish() override {}
    QString error() const override { return error_; }

private:
    QString error_;
};

using MakeEncodingWriter = AudioFileWriter* (*)(int fileFormat);

struct Encoders {
    MakeEncodingWriter make = nullptr;
    QString error;
};

// The encoders (LAME, FFmpeg, libsndfile and the hundred libraries FFmpeg
// brings with it) live in a module of their own, loaded at the first
// compressed recording: loaded with the program, they would cost every start
// more than all the rest of it. The module lies beside the program, or in
// the folder the program was built into (as for the tests' programs).
const Encoders& encoders()
{
    static const Encoders loaded = [] {
        Encoders e;
        QStringList folders;
        if (QCoreApplication::instance())
            folders << QCoreApplication::applicationDirPath();
        folders << QStringLiteral(KX_BUILT_PROGRAM_DIR);
        for (const QString& folder : folders) {
            QLibrary module(QDir(folder).filePath(QStringLiteral(KX_AUDIO_ENCODERS_MODULE)));
            if (!module.load()) {
                e.error = module.errorString();
                continue;
            }
            e.make = reinterpret_cast<MakeEncodingWriter>(module.resolve("kx_makeEncodingWriter"));
            if (e.make)
                break;
            e.error = module.errorString();
        }
        return e;
    }();
    return loaded;
}

}  // namespace

std::unique_ptr<AudioFileWriter> makeAudioFileWriter(int fileFormat)
{
    if (fileFormat == 0)
        return std::make_unique<WavWriter>();
    if (fileFormat < 0 || fileFormat >= recordingFileFormats().size())
        return nullptr;
    const Encoders& e = encoders();
    if (!e.make)
        return std::make_unique<MissingEncoder>(e.error);
    return std::unique_ptr<AudioFileWriter>(e.make(fileFormat));
}

}  // namespace kx::station
