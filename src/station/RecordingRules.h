#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace kx::station {

// The rules of contest recording: file names, formats and level meters.

// The file formats of the format list, in order: 0 WAV, 1 MP3, 2 WMA, 3 OGG,
// 4 VOX, 5 AU, 6 AIFF.
QStringList recordingFileFormats();
// How a sample is stored: plain PCM of 16 or 8 bits, mu-law, or the
// format's own compression (MP3, WMA, Vorbis, VOX ADPCM).
enum class SampleCoding { Pcm16, Pcm8, MuLaw, Compressed };
// A wave format: the sound a file holds.
struct WaveFormat {
    QString name;
    int sampleRate = 44100;
    int channels = 2;
    int kbps = 0;  // MP3 and WMA
    SampleCoding coding = SampleCoding::Pcm16;
};
// The wave formats of a file format (by its index in the list); none for an
// index out of the list.
QList<WaveFormat> waveFormats(int fileFormat);

// "YYYYMMDD_HHMMSS." and the format's text: 20240513_142000.MP3. A second
// file started in the same second takes copy 2: 20240513_142000_2.MP3.
QString recordingFileName(const QDateTime& start, const QString& format, int copy = 1);

// Rectangles of a level meter lit by an input level (32768 full scale):
// rectangles 0 to n for n > 0, none for n = 0, n the level x 27 / 32768 to
// the nearest whole number (halves to even), at most 27. Returns n.
int meterLevel(int level);
inline constexpr int kMeterRectangles = 28;

}  // namespace kx::station
