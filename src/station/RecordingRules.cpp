#include "station/RecordingRules.h"

#include <cmath>

namespace kx::station {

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
        return {{QStringLiteral("MP3 128 kBit/s, 44.100 kHz, Stereo"), 44100, 2, 128},
                {QStringLiteral("MP3 64 kBit/s, 44.100 kHz, Mono"), 44100, 1, 64},
                {QStringLiteral("MP3 32 kBit/s, 22.050 kHz, Mono"), 22050, 1, 32}};
    default:
        return {};
    }
}

QString recordingFileName(const QDateTime& start, const QString& format, int copy)
{
    const QString stamp = start.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    return (copy > 1 ? stamp + u'_' + QString::number(copy) : stamp) + u'.' + format;
}

int meterLevel(int level)
{
    const int n = int(std::nearbyint(double(level) * 27.0 / 32768.0));
    return qBound(0, n, kMeterRectangles - 1);
}

}  // namespace kx::station
