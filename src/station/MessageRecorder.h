#pragma once

#include "station/ContestRecorder.h"

#include <QString>

#include <memory>

namespace kx::station {

// Records a calling message into a WAV file from the computer's default
// sound input. The sound goes into a file of its own beside the one named
// and takes its name only once finished, so a recording that fails leaves
// an earlier message of that name as it was.
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();

    // Starts recording for `path`; false, with the reason, when the sound
    // input or the folder cannot be used (an empty reason: there is no input).
    bool start(const QString& path, QString* reason);
    // Finishes the file under its name; false, with the reason, when it
    // cannot take that name.
    bool stop(QString* reason);
    bool recording() const { return recorder_ != nullptr; }
    QString path() const { return path_; }
    AudioCapture* capture() const { return recorder_ ? &recorder_->capture() : nullptr; }

private:
    std::unique_ptr<ContestRecorder> recorder_;
    QString path_;
    QString partial_;
};

}  // namespace kx::station
