/*
 * Records through a ContestRecorder into a partial file, then renames that file over the target.
 * recorder_ exists from a successful start() until stop(), and it alone says whether a recording
 * is running.
 */
#include "station/MessageRecorder.h"

#include "station/RecordingRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kx::station {

namespace {

constexpr int kWav = 0;
constexpr int kMono = 1;  // "PCM 44.100 kHz, 16 Bit, Mono": a voice needs no more

}  // namespace

MessageRecorder::MessageRecorder() = default;

MessageRecorder::~MessageRecorder()
{
    // A recording still running is finished and takes its name, as with stop(); a failure here
    // goes unreported.
    if (recording()) {
        QString ignored;
        stop(&ignored);
    }
}

bool MessageRecorder::start(const QString& path, QString* reason)
{
    if (recording())
        return false;
    auto recorder = std::make_unique<ContestRecorder>(makeAudioCapture());
    if (recorder->GetDeviceCount() == 0 || recorder->DeviceIndex < 0) {
        reason->clear();  // no sound input at all
        return false;
    }
    recorder->setFileFormat(kWav);
    recorder->WaveFormatIdx = kMono;
    const QFileInfo target(path);
    // For "cq.wav" the name is ".cq.wav.", 32 hexadecimal digits and ".part". Staying in the
    // target's folder lets the rename replace the file without copying it.
    partial_ = target.dir().filePath(QStringLiteral(".%1.%2.part")
                                         .arg(target.fileName(), QUuid::createUuid().toString(QUuid::Id128)));
    recorder->SetOutputFileName(partial_);
    // On failure the local recorder is destroyed and recorder_ stays null, so start() can be tried
    // again.
    if (!recorder->StartRecord(2, 44100, reason))
        return false;
    path_ = path;
    recorder_ = std::move(recorder);
    return true;
}

bool MessageRecorder::stop(QString* reason)
{
    if (!recording())
        return false;
    recorder_->StopRecord();
    recorder_.reset();
    // rename() replaces the old message in one step; QFile::rename refuses to.
    if (std::rename(QFile::encodeName(partial_).constData(), QFile::encodeName(path_).constData()) != 0) {
        *reason = path_ + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        // The new sound is dropped when it cannot take its name; recorder_ is already gone, so
        // stop() cannot be repeated.
        QFile::remove(partial_);
        return false;
    }
    return true;
}

}  // namespace kx::station
