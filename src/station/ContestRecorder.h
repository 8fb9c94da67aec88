#pragma once

#include "station/AudioCapture.h"
#include "station/AudioFileWriter.h"

#include <memory>
#include <utility>

namespace kx::station {

// The recorder of the MP3 tab: a sound card, its input line and volume, a
// file format with its wave formats, an output file, start and stop, and
// the input levels. Its members carry the names the tab knows them by.
class ContestRecorder {
public:
    explicit ContestRecorder(std::unique_ptr<AudioCapture> capture);
    ~ContestRecorder();

    int GetDeviceCount() const;
    QString GetDeviceName(int index) const;
    int DeviceIndex = -1;
    // Makes card `index` the one in use, with the line it records from now.
    void setDevice(int index);
    // The card's input lines; a card that names none offers one, "Input":
    // whatever it captures.
    int GetDeviceLineCount() const;
    QString GetDeviceLineName(int index) const;
    int DeviceLineIndex = 0;
    int DeviceLineVolume = 100;

    void setFileFormat(int format);  // `FILEFORMAT`
    int fileFormat() const { return fileFormat_; }
    int WaveFormatCount() const;
    int WaveFormatIdx = 0;
    QString WaveFormatName() const;

    // Kept for the record; silence is never left out.
    void SetDetectSilence(int on) { detectSilence_ = on; }
    void SetSilenceLevel(int level) { silenceLevel_ = level; }

    void SetOutputFileName(const QString& path) { output_ = path; }
    // Starts writing the output file; false, with the reason, when the card
    // or the file cannot be used.
    bool StartRecord(int channels, int rate, QString* reason = nullptr);
    // Finishes the file so that it plays to its end.
    void StopRecord();
    bool recording() const { return writer_ != nullptr; }

    // The highest level of each channel since the last reading, 32768 full scale.
    int GetLeftInputLevel();
    int GetRightInputLevel();

    AudioCapture& capture() const { return *capture_; }

private:
    void take(const qint16* samples, qint64 frames);

    std::unique_ptr<AudioCapture> capture_;
    std::unique_ptr<AudioFileWriter> writer_;
    int fileFormat_ = 0;
    int detectSilence_ = 0;
    int silenceLevel_ = 0;
    QString output_;
    std::pair<int, int> lineSet_{-1, -1};  // card and line last chosen
    int peak_[2] = {0, 0};
};

}  // namespace kx::station
