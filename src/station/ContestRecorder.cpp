/*
 * Takes sound from a capture object and puts it into an audio file, keeping the peak level of the
 * left and right channels as it passes. The capture calls take() through onSound, and take() hands
 * the samples to writer_. writer_ is also the recording state: StartRecord() sets it as its last
 * act and StopRecord() clears it, and without it take() drops what arrives. Card, line, volume,
 * format and output name must be set before StartRecord(), which reads them once.
 */
#include "station/ContestRecorder.h"

#include <cstdlib>
#include <utility>

namespace kx::station {

ContestRecorder::ContestRecorder(std::unique_ptr<AudioCapture> capture) : capture_(std::move(capture))
{
    setDevice(capture_->defaultDevice());
    capture_->onSound = [this](const qint16* samples, qint64 frames) { take(samples, frames); };
}

ContestRecorder::~ContestRecorder()
{
    StopRecord();
    // The callback holds this object's address, so it is taken out before the members are
    // destroyed.
    capture_->onSound = nullptr;
}

int ContestRecorder::GetDeviceCount() const
{
    return int(capture_->devices().size());
}

QString ContestRecorder::GetDeviceName(int index) const
{
    return capture_->devices().value(index);
}

void ContestRecorder::setDevice(int index)
{
    DeviceIndex = index;
    DeviceLineIndex = qMax(0, capture_->currentLine(index));
}

int ContestRecorder::GetDeviceLineCount() const
{
    if (DeviceIndex < 0 || DeviceIndex >= GetDeviceCount())
        return 0;
    return int(qMax<qsizetype>(1, capture_->lines(DeviceIndex).size()));
}

QString ContestRecorder::GetDeviceLineName(int index) const
{
    const QStringList lines = capture_->lines(DeviceIndex);
    if (lines.isEmpty())
        return index == 0 ? QStringLiteral("Input") : QString();
    return lines.value(index);
}

void ContestRecorder::setFileFormat(int format)
{
    fileFormat_ = format;
    // The index points into the format's own list, so one kept from a longer list could lie past
    // the end of the new one.
    WaveFormatIdx = 0;
}

int ContestRecorder::WaveFormatCount() const
{
    return int(waveFormats(fileFormat_).size());
}

QString ContestRecorder::WaveFormatName() const
{
    return waveFormats(fileFormat_).value(WaveFormatIdx).name;
}

bool ContestRecorder::StartRecord(int channels, int rate, QString* reason)
{
    StopRecord();
    const QList<WaveFormat> formats = waveFormats(fileFormat_);
    std::unique_ptr<AudioFileWriter> writer = makeAudioFileWriter(fileFormat_);
    if (!writer || WaveFormatIdx < 0 || WaveFormatIdx >= formats.size()) {
        if (reason)
            *reason = QStringLiteral("-");
        return false;
    }
    // The line is set once per choice: a new file of the same recording
    // never depends on the card taking it again.
    const std::pair<int, int> line{DeviceIndex, DeviceLineIndex};
    // lineSet_ starts at {-1, -1}, so the first start on a card with named lines does choose one.
    // A refused choice leaves it as it was, and the next start tries again.
    if (line != lineSet_ && !capture_->lines(DeviceIndex).isEmpty()) {
        if (!capture_->chooseLine(DeviceIndex, DeviceLineIndex)) {
            if (reason)
                *reason = GetDeviceName(DeviceIndex) + QStringLiteral(": ") + GetDeviceLineName(DeviceLineIndex);
            return false;
        }
        lineSet_ = line;
    }
    // The volume is a percentage: 50 is passed on as 0.5.
    if (!capture_->start(DeviceIndex, rate, channels, DeviceLineVolume / 100.0)) {
        if (reason)
            *reason = GetDeviceName(DeviceIndex);
        return false;
    }
    // The file is opened after the card because it is described by the rate and channels the
    // capture reports, which need not be those asked for.
    if (!writer->open(output_, formats.at(WaveFormatIdx), capture_->rate(), capture_->channels())) {
        capture_->stop();
        if (reason)
            *reason = output_ + QStringLiteral(": ") + writer->error();
        return false;
    }
    peak_[0] = peak_[1] = 0;
    writer_ = std::move(writer);
    return true;
}

void ContestRecorder::StopRecord()
{
    if (!writer_)
        return;
    capture_->stop();
    writer_->finish();
    writer_.reset();
}

void ContestRecorder::take(const qint16* samples, qint64 frames)
{
    if (!writer_)
        return;
    writer_->write(samples, frames);
    const int channels = capture_->channels();
    // Samples are interleaved: in stereo, frame 3 is samples[6] and samples[7]. Widening to int
    // lets -32768 count as 32768.
    for (qint64 f = 0; f < frames; ++f)
        for (int c = 0; c < qMin(channels, 2); ++c)
            peak_[c] = qMax(peak_[c], std::abs(int(samples[f * channels + c])));
    if (channels == 1)
        peak_[1] = peak_[0];
}

int ContestRecorder::GetLeftInputLevel()
{
    // Reading the level also sets it back to 0, so two readers would take peaks from each other.
    return std::exchange(peak_[0], 0);
}

int ContestRecorder::GetRightInputLevel()
{
    return std::exchange(peak_[1], 0);
}

}  // namespace kx::station
