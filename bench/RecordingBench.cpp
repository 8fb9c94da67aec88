// What a minute of contest audio costs to encode: 60 s of two-channel sound
// at 44,100 samples a second through the recorder into each wave format.
// Recording keeps up with the card while this stays well under a minute.
#include "station/AudioCapture.h"
#include "station/ContestRecorder.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kx::station;

namespace {

void EncodeOneMinute(benchmark::State& state)
{
    const int fileFormat = int(state.range(0));
    const int waveFormat = int(state.range(1));
    QTemporaryDir dir;
    for (auto _ : state) {
        auto capture = std::make_unique<SyntheticCapture>();
        SyntheticCapture* tone = capture.get();
        ContestRecorder r(std::move(capture));
        r.setFileFormat(fileFormat);
        r.WaveFormatIdx = waveFormat;
        r.SetOutputFileName(dir.filePath(QStringLiteral("minute")));
        r.StartRecord(2, 44100);
        tone->produce(60);
        r.StopRecord();
    }
    state.SetLabel(waveFormats(fileFormat).value(waveFormat).name.toStdString());
}
BENCHMARK(EncodeOneMinute)->Args({1, 0})->Args({1, 1})->Args({1, 2})->Args({0, 0})->Unit(benchmark::kMillisecond);

}  // namespace
