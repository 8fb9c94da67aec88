#pragma once

#include "station/RecordingRules.h"

#include <QFile>
#include <QString>

#include <memory>

namespace kx::station {

// Writes captured sound (16-bit samples, interleaved by channel) into a
// file of one wave format, and finishes it so that it plays to its end.
class AudioFileWriter {
public:
    virtual ~AudioFileWriter() = default;
    // `rate` and `channels` are those of the sound handed to write(). A file
    // that exists already is never written over: the open fails.
    virtual bool open(const QString& path, const WaveFormat& format, int rate, int channels) = 0;
    virtual void write(const qint16* samples, qint64 frames) = 0;
    virtual void finish() = 0;
    virtual QString error() const = 0;
};

// A writer of the file format by its index in recordingFileFormats(); null
// for an index out of the list.
std::unique_ptr<AudioFileWriter> makeAudioFileWriter(int fileFormat);

}  // namespace kx::station
