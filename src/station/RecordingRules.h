#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace kx::station {

// The rules of contest recording: file names, formats and level meters.

// The file formats of the format list, in order; only WAV and MP3 are written.
QStringList recordingFileFormats();
// A wave format: the sound a file holds.
struct WaveFormat {
    QString name;
    int sampleRate = 44100;
    int channels = 2;
    int kbps = 0;  // MP3 only
};
// The wave formats of a file format (by its index in the list); none for a
// format this program cannot write.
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
