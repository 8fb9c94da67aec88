/*
 * Turns a file format's index into the wave formats offered for it, a start time into a file name,
 * and an input level into a count of meter rectangles. The functions keep no state and touch no
 * file. The index links the format list to the wave formats, and the encoder factory switches on
 * the same numbers.
 */
#include "station/RecordingRules.h"

#include <cmath>

namespace kx::station {

// A position in this list is the case number in waveFormats, so inserting or moving an entry means
// changing both.
QStringList recordingFileFormats()
{
    return {QStringLiteral("WAV"), QStringLiteral("MP3"), QStringLiteral("WMA"), QStringLiteral("OGG"),
            QStringLiteral("VOX"), QStringLiteral("AU"),  QStringLiteral("AIFF")};
}

QList<WaveFormat> waveFormats(int fileFormat)
{
    switch (fileFormat) {
    case 0:
        return {{QStringLiteral("PCM 44.100 kHz, 16 Bit, Stereo"), 44100, 2, 0},
                {QStringLiteral("PCM 44.100 kHz, 16 Bit, Mono"), 44100, 1, 0}};
    case 1:
        return {{QStringLiteral("MP3 128 kBit/s, 44.100 kHz, Stereo"), 44100, 2, 128, SampleCoding::Compressed},
                {QStringLiteral("MP3 64 kBit/s, 44.100 kHz, Mono"), 44100, 1, 64, SampleCoding::Compressed},
                {QStringLiteral("MP3 32 kBit/s, 22.050 kHz, Mono"), 22050, 1, 32, SampleCoding::Compressed}};
    case 2:
        return {{QStringLiteral("WMA 128 kBit/s, 44.100 kHz, Stereo"), 44100, 2, 128, SampleCoding::Compressed},
                {QStringLiteral("WMA 64 kBit/s, 44.100 kHz, Mono"), 44100, 1, 64, SampleCoding::Compressed},
                {QStringLiteral("WMA 32 kBit/s, 22.050 kHz, Mono"), 22050, 1, 32, SampleCoding::Compressed}};
    case 3:
        return {{QStringLiteral("Vorbis 44.100 kHz, Stereo"), 44100, 2, 0, SampleCoding::Compressed},
                {QStringLiteral("Vorbis 44.100 kHz, Mono"), 44100, 1, 0, SampleCoding::Compressed},
                {QStringLiteral("Vorbis 22.050 kHz, Mono"), 22050, 1, 0, SampleCoding::Compressed}};
    case 4:
        // Dialogic ADPCM has no header: players take 8 kHz unless told.
        return {{QStringLiteral("ADPCM 8.000 kHz, 4 Bit, Mono"), 8000, 1, 0, SampleCoding::Compressed},
                {QStringLiteral("ADPCM 6.000 kHz, 4 Bit, Mono"), 6000, 1, 0, SampleCoding::Compressed}};
    // Entries that leave out the coding take the struct's default, Pcm16; the u-Law entry has to
    // name its own.
    case 5:
        return {{QStringLiteral("PCM 44.100 kHz, 16 Bit, Stereo"), 44100, 2},
                {QStringLiteral("PCM 44.100 kHz, 16 Bit, Mono"), 44100, 1},
                {QStringLiteral("u-Law 8.000 kHz, 8 Bit, Mono"), 8000, 1, 0, SampleCoding::MuLaw}};
    case 6:
        return {{QStringLiteral("PCM 44.100 kHz, 16 Bit, Stereo"), 44100, 2},
                {QStringLiteral("PCM 44.100 kHz, 16 Bit, Mono"), 44100, 1},
                {QStringLiteral("PCM 22.050 kHz, 8 Bit, Mono"), 22050, 1, 0, SampleCoding::Pcm8}};
    default:
        return {};
    }
}

QString recordingFileName(const QDateTime& start, const QString& format, int copy)
{
    // Fixed-width fields from year down to second make names without a copy number sort by start
    // time.
    const QString stamp = start.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    return (copy > 1 ? stamp + u'_' + QString::number(copy) : stamp) + u'.' + format;
}

int meterLevel(int level)
{
    // Half scale, 16384, gives 13.5 and rounds to the even 14; 606 gives 0.499 and returns 0,
    // while 607 gives 0.5001 and returns 1.
    const int n = int(std::nearbyint(double(level) * 27.0 / 32768.0));
    // A negative level becomes 0, and one above full scale stays at 27, the last rectangle's
    // index.
    return qBound(0, n, kMeterRectangles - 1);
}

}  // namespace kx::station
