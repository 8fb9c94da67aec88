// What a start of the program loads: the compressed formats' encoders and the
// hundred libraries they bring wait for a station's first compressed
// recording, since loading them would cost every start more than the rest
// of it (a WAV recording needs none of them).
#include "station/AudioFileWriter.h"
#include "station/RecordingRules.h"
#include "support/ChildProcess.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <string>

namespace kx::test {
namespace {

// The encoders' libraries mapped into this process, by the start of their names.
std::string encoderLibrariesLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return "no maps";
    const QByteArray mapped = maps.readAll();
    std::string found;
    for (const char* library : {"libkx_audioencoders", "libavcodec", "libavformat"})
        if (mapped.contains(library))
            found += std::string(library) + ' ';
    return found;
}

// A process of its own, in which nothing has recorded before.
KX_CHILD(::testing::Test, EncodersLoadedOnDemand)
{
    using station::makeAudioFileWriter;
    EXPECT_EQ(encoderLibrariesLoaded(), "");
    EXPECT_NE(makeAudioFileWriter(0), nullptr);
    EXPECT_EQ(makeAudioFileWriter(int(station::recordingFileFormats().size())), nullptr);
    EXPECT_EQ(encoderLibrariesLoaded(), "");
    EXPECT_NE(makeAudioFileWriter(2), nullptr);
    EXPECT_EQ(encoderLibrariesLoaded(), "libkx_audioencoders libavcodec libavformat ");
}

TEST(ProgramStart, LoadsTheEncodersOnlyForACompressedRecording)
{
    QProcess child;
    startChild(child, QStringLiteral("EncodersLoadedOnDemand"));
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.right(3000).toStdString();
}

}  // namespace
}  // namespace kx::test
