/*
 * Tests contest recording from the level meters and file names up to the recording tab of the log
 * window. A SyntheticCapture stands in for the sound card: produce() pushes a tone of a given
 * length through ContestRecorder, which encodes it into the file, and the result is read back with
 * readMp3, wavSeconds or decode. The window tests install that card and a hand-set clock through
 * setRecorderDevices before the window opens, then move the clock and fire the timers themselves.
 * A file is read after its recording has stopped or its window has closed, because that is when it
 * is complete.
 */
#include "StationTestKit.h"

#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "station/AudioFileWriter.h"
#include "station/ContestRecorder.h"
#include "station/KeyerSettings.h"
#include "station/PulseInputPorts.h"
#include "station/RecorderPanel.h"
#include "station/RecordingRules.h"
#include "tools/ProgramClock.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdlib>

using namespace kx;
using namespace kx::station;
using kx::test::decode;
using kx::test::Decoded;
using kx::test::waitFor;

namespace {

// What the frames of an MP3 file say, read header by header from the first
// byte to the last: a file that plays has nothing else in it.
struct Mp3File {
    // Stays false when the walk stops early, so the other fields then describe just the frames
    // read up to that point.
    bool playable = false;
    int frames = 0;
    int sampleRate = 0;
    bool mono = false;
    double seconds = 0;
};

// Walks from header to header: each one gives the length of its frame and so the place of the
// next. Any byte that is not part of a Layer III frame, such as a tag, ends the walk with playable
// still false.
Mp3File readMp3(const QString& path)
{
    // Indexed by the upper four bits of the third header byte. The zeros at both ends mark indexes
    // without a fixed bit rate, which the loop rejects.
    static const int kbpsMpeg1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int kbpsMpeg2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    // The MPEG-1 rates; the loop halves them for the other version, so 44100 also yields 22050.
    // Index 3 is reserved and must be refused before the lookup, as the array has three entries.
    static const int rates1[3] = {44100, 48000, 32000};
    QFile f(path);
    Mp3File m;
    if (!f.open(QIODevice::ReadOnly))
        return m;
    const QByteArray d = f.readAll();
    qsizetype pos = 0;
    qint64 samples = 0;
    // A header takes four bytes; fewer left over end the loop and are caught by the size
    // comparison after it.
    while (pos + 4 <= d.size()) {
        const auto b = [&](int i) { return quint8(d[pos + i]); };
        // Eleven set bits mark the start of a frame, and the layer bits must be 1, which means
        // Layer III.
        if (b(0) != 0xFF || (b(1) & 0xE0) != 0xE0 || ((b(1) >> 1) & 3) != 1)
            return m;
        const bool mpeg1 = ((b(1) >> 3) & 3) == 3;
        const int kbps = (mpeg1 ? kbpsMpeg1 : kbpsMpeg2)[b(2) >> 4];
        const int rateIndex = (b(2) >> 2) & 3;
        if (kbps == 0 || rateIndex == 3)
            return m;
        const int rate = mpeg1 ? rates1[rateIndex] : rates1[rateIndex] / 2;
        // The factor is the samples of a frame divided by 8 bits. At 128 kbps and 44100 Hz, 144 *
        // 128000 / 44100 gives 417 bytes, and 418 when the padding bit is set.
        const int length = (mpeg1 ? 144 : 72) * kbps * 1000 / rate + ((b(2) >> 1) & 1);
        m.sampleRate = rate;
        m.mono = (b(3) >> 6) == 3;
        samples += mpeg1 ? 1152 : 576;
        ++m.frames;
        pos += length;
    }
    // The last frame must end exactly at the end of the file: a cut frame carries pos past it and
    // stray bytes leave pos short. An empty file has no frames and is not playable either.
    m.playable = m.frames > 0 && pos == d.size();
    m.seconds = double(samples) / m.sampleRate;
    return m;
}

TEST(RecordingRules, MetersLightByTheInputLevel)
{
    // These values fit 27 steps over 32768, rounded to the nearest: a step is about 1213.6, so 606
    // is just under half a step and 607 just over. 16384 is 13.5 steps and lights 14, and a level
    // above full scale stays at 27.
    const struct {
        int level;
        int n;
    } cases[] = {{0, 0}, {606, 0}, {607, 1}, {16384, 14}, {32161, 26}, {32162, 27}, {32768, 27}, {40000, 27}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(meterLevel(c.level), c.n);
    }
}

TEST(RecordingRules, FilesAreNamedByTheirStart)
{
    EXPECT_EQ(recordingFileName(QDateTime(QDate(2024, 5, 13), QTime(14, 20, 0)), "MP3"), "20240513_142000.MP3");
    EXPECT_EQ(recordingFileName(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), "WAV"), "20260102_030405.WAV");
    // The optional number tells apart recordings started within the same second and goes between
    // the time and the extension.
    EXPECT_EQ(recordingFileName(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), "WAV", 2), "20260102_030405_2.WAV");
    // The order matters, since a format is chosen by its place in this list: the tests below use 0
    // for WAV, 1 for MP3 and 3 for OGG.
    EXPECT_EQ(recordingFileFormats(), (QStringList{"WAV", "MP3", "WMA", "OGG", "VOX", "AU", "AIFF"}));
    EXPECT_EQ(waveFormats(1).size(), 3);
    // The list has seven formats, so 7 is the first index past its end and must give an empty
    // list.
    EXPECT_TRUE(waveFormats(7).isEmpty());
}

class WriterTest : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;

    // `seconds` of tone through the recorder into a file of a format.
    QString encode(int fileFormat, int waveFormat, double seconds, const QString& name)
    {
        auto capture = std::make_unique<SyntheticCapture>();
        // The recorder takes ownership in the next line, so the plain pointer is kept here to
        // drive the card; it is used only while r lives.
        SyntheticCapture* tone = capture.get();
        ContestRecorder r(std::move(capture));
        r.setFileFormat(fileFormat);
        r.WaveFormatIdx = waveFormat;
        const QString path = folder.file(name);
        r.SetOutputFileName(path);
        QString reason;
        // The card delivers two channels at 44100 whatever the wave format asks for, so mono and
        // lower rates come from the recorder's conversion. EXPECT is used because ASSERT cannot
        // return from a function with a result.
        EXPECT_TRUE(r.StartRecord(2, 44100, &reason)) << reason.toStdString();
        tone->produce(seconds);
        // Stopping before the return matters, as the callers open the path at once and need a
        // finished file.
        r.StopRecord();
        return path;
    }
};

TEST_F(WriterTest, SoundIsEncodedInEveryWaveFormat)
{
    const struct {
        int waveFormat;
        int rate;
        bool mono;
    } cases[] = {{0, 44100, false}, {1, 44100, true}, {2, 22050, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.waveFormat);
        const Mp3File m = readMp3(encode(1, c.waveFormat, 3.0, QStringLiteral("tone%1.mp3").arg(c.waveFormat)));
        EXPECT_TRUE(m.playable);
        EXPECT_EQ(m.sampleRate, c.rate);
        EXPECT_EQ(m.mono, c.mono);
        // The encoder adds its delay and pads the last frame.
        EXPECT_NEAR(m.seconds, 3.0, 0.1);
    }
    const QString wav = encode(0, 0, 2.5, "tone.wav");
    // WAV has no encoder delay, so the length is exact here and needs no tolerance.
    EXPECT_EQ(wavSeconds(wav), 2.5);
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A header of 44 bytes, then 110250 sample frames of two 16-bit channels at 4 bytes each:
    // 441044 bytes in all.
    EXPECT_EQ(f.size(), 44 + qint64(2.5 * 44100) * 4);
    EXPECT_EQ(wavSeconds(encode(0, 1, 1.0, "mono.wav")), 1.0);
}

// Every wave format of every file format, read back by a decoder of its own.
TEST_F(WriterTest, EveryFileFormatIsReadBackByAnotherDecoder)
{
    const QStringList names = recordingFileFormats();
    // The coding of each wave format of the list, in its order.
    const QMap<QString, QStringList> codecs{{"WAV", {"pcm_s16le", "pcm_s16le"}},
                                            {"MP3", {"mp3", "mp3", "mp3"}},
                                            {"WMA", {"wmav2", "wmav2", "wmav2"}},
                                            {"OGG", {"vorbis", "vorbis", "vorbis"}},
                                            {"VOX", {"vox", "vox"}},
                                            {"AU", {"pcm_s16be", "pcm_s16be", "pcm_mulaw"}},
                                            {"AIFF", {"pcm_s16be", "pcm_s16be", "pcm_s8"}}};
    for (int format = 0; format < names.size(); ++format) {
        const QList<WaveFormat> waves = waveFormats(format);
        ASSERT_FALSE(waves.isEmpty()) << names[format].toStdString();
        // Stops before the lookup by index below if a wave format was added to the program and not
        // to the table above.
        ASSERT_EQ(waves.size(), codecs[names[format]].size()) << names[format].toStdString();
        for (int i = 0; i < waves.size(); ++i) {
            const WaveFormat& wave = waves[i];
            SCOPED_TRACE((names[format] + " " + wave.name).toStdString());
            const QString path = encode(format, i, 2.0, QStringLiteral("tone%1_%2.%3").arg(format).arg(i).arg(names[format]));
            // A VOX file has no header to tell its sample rate, so the decoder is given it; 0 is
            // passed for the formats that describe themselves.
            const Decoded d = decode(path, names[format] == "VOX" ? wave.sampleRate : 0);
            EXPECT_EQ(d.codec, codecs[names[format]].at(i));
            EXPECT_EQ(d.sampleRate, wave.sampleRate);
            EXPECT_EQ(d.channels, wave.channels);
            // Encoders add a little delay and pad their last frame.
            EXPECT_NEAR(d.seconds, 2.0, 0.15);
            // The half-scale tone, within what lossy coding and mixing to one channel leave.
            EXPECT_GT(d.peak, 0.35 * 32768);
            // Half scale is 16384; the two limits, about 11469 and 21299, allow for coding loss
            // but would catch silence, doubled sound or swapped bytes.
            EXPECT_LT(d.peak, 0.65 * 32768);
        }
    }
}

TEST_F(WriterTest, LevelsAreTheLoudestSinceTheLastReading)
{
    auto capture = std::make_unique<SyntheticCapture>();
    SyntheticCapture* tone = capture.get();
    ContestRecorder r(std::move(capture));
    r.setFileFormat(0);
    r.SetOutputFileName(folder.file("levels.wav"));
    // The recorder must be running before produce(), as the levels come from the sound it
    // receives.
    ASSERT_TRUE(r.StartRecord(2, 44100));
    tone->amplitude = 0.5;
    tone->produce(0.1);
    // Reading a level resets it, but each channel on its own: the right one still holds its peak
    // after the left one was read.
    EXPECT_NEAR(r.GetLeftInputLevel(), 16383, 2);
    EXPECT_NEAR(r.GetRightInputLevel(), 16383, 2);
    EXPECT_EQ(r.GetLeftInputLevel(), 0);  // nothing since
    r.StopRecord();
}

// The MP3 tab of the log window, with a synthetic card and a set clock.
class RecorderWindowTest : public test::StationWindowTest {
protected:
    // Points at the card made last by the factory and does not own it. It is null until the window
    // has asked for a card.
    SyntheticCapture* card = nullptr;
    // Copied into a card when it is made, so a test has to change the list before the tab is
    // opened or opened again.
    QStringList cards{"Test card", "Second card"};
    QDateTime clock{QDate(2024, 5, 13), QTime(14, 20, 0)};
    // The devices in force before the test, put back by the destructor so that later tests do not
    // call into a fixture that is gone.
    RecorderDevices before;

    RecorderWindowTest()
    {
        // Both functions capture the fixture itself, so a change a test makes to `clock` is seen
        // at the next call, and `cards` at the next card made.
        before = setRecorderDevices({[this] {
                                         auto c = std::make_unique<SyntheticCapture>();
                                         c->cards = cards;
                                         card = c.get();
                                         return std::unique_ptr<AudioCapture>(std::move(c));
                                     },
                                     [this] { return clock; }});
    }
    ~RecorderWindowTest() override
    {
        // This comes before the devices are restored, because a recording still running may need
        // the card and the clock. The pointer is null in a test that has already released it.
        if (w)
            w->close();
        w.reset();
        setRecorderDevices(std::move(before));
    }
    void openTab()
    {
        QTabBar* bar = w->tabs()->tabBar();
        const QPoint at = bar->tabRect(2).center();
        // A real press and release on the tab follow the operator's path; setting the index
        // directly would skip the mouse handling of the tab bar.
        QMouseEvent down(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(bar, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(bar, &up);
        ASSERT_EQ(w->tabs()->currentIndex(), 2);
    }
    // Raises the timer's signal directly, so minutes of recording pass without waiting; the timer
    // need not be active or due.
    void fire(const char* timer) { ASSERT_TRUE(QMetaObject::invokeMethod(ctl<QTimer>(timer), "timeout")); }
    QString mp3(const QString& name) const { return folder.file("MP3/" + name); }
    QStringList recordings() const
    {
        // Names begin with the start time, so the order by name is also the order of recording. A
        // folder that does not exist gives an empty list.
        return QDir(folder.file("MP3")).entryList(QDir::Files, QDir::Name);
    }
    int lit(const char* meter) const
    {
        // Counts rectangles that are really visible, so the tab has to be open; on a hidden tab
        // the result is 0.
        int n = 0;
        for (int i = 0; i < kMeterRectangles; ++i)
            n += ctl(meter, i)->isVisible() ? 1 : 0;
        return n;
    }
    QStringList items(const char* combo) const
    {
        QStringList out;
        auto* c = ctl<QComboBox>(combo);
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
};

TEST_F(RecorderWindowTest, ARecordingRotatesIntoFilesNamedByTheirStart)
{
    open();
    openTab();
    EXPECT_EQ(items("Combo1"), cards);
    EXPECT_EQ(items("Combo2"), QStringList{"Input"});
    EXPECT_EQ(ctl<QComboBox>("Combo3")->currentText(), "MP3");
    EXPECT_EQ(items("Combo4").size(), 3);
    EXPECT_FALSE(ctl("Command8")->isEnabled());
    EXPECT_TRUE(ctl("Command9")->isEnabled());
    EXPECT_FALSE(ctl("Picture15")->isVisible());

    auto* minutes = ctl<QLineEdit>("Text8");
    EXPECT_EQ(minutes->text(), "30");
    // The default of 30 is removed first, as typing would otherwise add the 2 to it.
    minutes->clear();
    test::typeText(minutes, "2");
    test::click(ctl("Command9"));
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(recordings(), QStringList{"20240513_142000.MP3"});
    EXPECT_EQ(ctl<QLabel>("Label57")->text(), "Fichero actual.: 20240513_142000.MP3");
    EXPECT_EQ(ctl<QLabel>("Label56")->text(), "Min. 2");
    auto* progress = ctl<QProgressBar>("ProgressBar2");
    // The bar counts seconds: 2 minutes per file give 120.
    EXPECT_EQ(progress->maximum(), 120);
    EXPECT_EQ(progress->value(), 0);
    EXPECT_TRUE(ctl("Picture15")->isVisible());
    EXPECT_FALSE(ctl("Picture11")->isEnabled());
    EXPECT_FALSE(ctl("Command9")->isEnabled());
    EXPECT_TRUE(ctl("Command8")->isEnabled());

    // A second of half-scale tone: 14 rectangles of each meter light.
    card->produce(1);
    fire("Timer3");
    EXPECT_EQ(progress->value(), 1);
    EXPECT_EQ(lit("Shape1"), 14);
    EXPECT_EQ(lit("Shape2"), 14);
    fire("Timer3");  // silence since
    EXPECT_EQ(lit("Shape1"), 0);

    // The minute ticks: the second one starts a new file.
    card->produce(59);
    // The clock moves before the tick because the name of a new file is taken from it: the first
    // tick, at 14:21, keeps the file, and the second, at 14:22, opens 20240513_142200.
    clock = clock.addSecs(60);
    fire("Timer2");
    EXPECT_EQ(recordings().size(), 1);
    card->produce(60);
    clock = clock.addSecs(60);
    fire("Timer2");
    EXPECT_EQ(recordings(), (QStringList{"20240513_142000.MP3", "20240513_142200.MP3"}));
    EXPECT_EQ(ctl<QLabel>("Label57")->text(), "Fichero actual.: 20240513_142200.MP3");
    EXPECT_EQ(progress->value(), 0);
    card->produce(30);
    test::click(ctl("Command8"));
    EXPECT_FALSE(ctl("Picture15")->isVisible());
    EXPECT_TRUE(ctl("Picture11")->isEnabled());
    EXPECT_TRUE(ctl("Command9")->isEnabled());
    EXPECT_FALSE(ctl<QTimer>("Timer2")->isActive());
    EXPECT_FALSE(ctl<QTimer>("Timer3")->isActive());

    // The sound made before the change adds up to 1 + 59 + 60 = 120 seconds, so none of it may be
    // lost or fall into the second file, which holds just the last 30.
    const Mp3File first = readMp3(mp3("20240513_142000.MP3"));
    EXPECT_TRUE(first.playable);
    EXPECT_NEAR(first.seconds, 120, 0.1);
    EXPECT_EQ(first.sampleRate, 44100);
    EXPECT_FALSE(first.mono);
    const Mp3File second = readMp3(mp3("20240513_142200.MP3"));
    EXPECT_TRUE(second.playable);
    EXPECT_NEAR(second.seconds, 30, 0.1);

    // The tab opened again lists each card once and goes back to MP3.
    ctl<QComboBox>("Combo3")->setCurrentIndex(0);
    w->tabs()->setCurrentIndex(0);
    openTab();
    EXPECT_EQ(items("Combo1"), cards);
    EXPECT_EQ(ctl<QComboBox>("Combo3")->currentText(), "MP3");
}

// Tab leads the operator to the buttons of the log window's lower panel:
// Enter presses the one focused, as Space does, instead of going on to the
// grid.
TEST_F(RecorderWindowTest, EnterPressesTheFocusedButtonOfTheLowerPanel)
{
    open();
    // The voice keyer's "Configuración": its settings window comes up.
    QString settings;
    // The settings window is modal and runs its own event loop, so the key press does not return
    // until it closes. The timer is started beforehand to fire inside that loop, note the title
    // and dismiss the window.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            watch.stop();
            settings = modal->windowTitle();
            modal->reject();
        }
    });
    watch.start(10);
    ctl("Command5")->setFocus();
    test::press(ctl("Command5"), Qt::Key_Return);
    // If no window came up the timer is still running, and `settings` stays empty and fails the
    // comparison.
    watch.stop();
    EXPECT_EQ(settings, "Configurar Voice Keyer");
    // "Rec" on the MP3 tab: the recording starts.
    openTab();
    ctl("Command9")->setFocus();
    test::press(ctl("Command9"), Qt::Key_Return);
    EXPECT_EQ(recordings(), QStringList{"20240513_142000.MP3"});
    EXPECT_FALSE(ctl("Command9")->isEnabled());
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(RecorderWindowTest, EveryWaveFormatShowsWholeInItsList)
{
    open();
    openTab();
    auto* formats = ctl<QComboBox>("Combo3");
    auto* waves = ctl<QComboBox>("Combo4");
    ASSERT_EQ(formats->count(), 7);
    for (int f = 0; f < formats->count(); ++f) {
        // Choosing a file format refills the list of wave formats, so the count of the inner loop
        // has to be read anew for each.
        formats->setCurrentIndex(f);
        for (int i = 0; i < waves->count(); ++i) {
            waves->setCurrentIndex(i);
            // The style computes the room left for text beside the arrow from this option, so it
            // must carry the widget's state and its current text.
            QStyleOptionComboBox opt;
            opt.initFrom(waves);
            opt.editable = waves->isEditable();
            opt.currentText = waves->currentText();
            const QRect field =
                waves->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, waves);
            EXPECT_GE(field.width(), waves->fontMetrics().horizontalAdvance(waves->currentText()))
                << waves->currentText().toStdString();
        }
        // The geometry is in the parent's coordinates, so a right edge beyond the parent's width
        // would mean the list is cut off.
        EXPECT_LE(waves->geometry().right(), waves->parentWidget()->width()) << formats->currentText().toStdString();
    }
}

TEST_F(RecorderWindowTest, RecordingsStayInThisStationsFolderAndTakeNoOtherFile)
{
    open();
    openTab();
    // Connected to another station's folder, whose own recording started in
    // the same second.
    QTemporaryDir share;
    ASSERT_TRUE(QDir(share.path()).mkpath("MP3"));
    for (const char* name : {"Contest.mdb", "Predefinidos.mdb", "Extres.mdb"})
        QFile::copy(folder.file(name), QDir(share.path()).filePath(name));
    const QString theirs = QDir(share.path()).filePath("MP3/20240513_142000.MP3");
    QFile other(theirs);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("the other station's sound");
    other.close();
    // Connecting moves the databases to the share while the window stays open; the recordings must
    // keep going to this station's own MP3 folder.
    ProgramFolder::connectTo(share.path());

    // Started twice within one second: two files, the first one kept whole.
    for (int take = 0; take < 2; ++take) {
        test::click(ctl("Command9"));
        EXPECT_TRUE(shown().isEmpty());
        card->produce(3);
        test::click(ctl("Command8"));
    }
    ProgramFolder::connectTo({});
    EXPECT_EQ(recordings(), (QStringList{"20240513_142000.MP3", "20240513_142000_2.MP3"}));
    EXPECT_EQ(ctl<QLabel>("Label57")->text(), "Fichero actual.: 20240513_142000_2.MP3");
    for (const char* name : {"20240513_142000.MP3", "20240513_142000_2.MP3"}) {
        SCOPED_TRACE(name);
        EXPECT_NEAR(readMp3(mp3(name)).seconds, 3, 0.1);
    }
    EXPECT_EQ(QDir(share.path() + "/MP3").entryList(QDir::Files), QStringList{"20240513_142000.MP3"});
    // The same name exists in the share, so its content is read back to show that it was neither
    // replaced nor appended to.
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), "the other station's sound");
}

// A link at the name a recording would take, pointing nowhere or at a file
// elsewhere, is passed over like a file: the sound never goes through it.
TEST_F(RecorderWindowTest, ARecordingPassesOverALinkAtItsName)
{
    open();
    openTab();
    QTemporaryDir elsewhere;
    for (const bool targetExists : {false, true}) {
        SCOPED_TRACE(targetExists);
        // Without this the second case would find the first one's recording and go on to a higher
        // number. Removing the folder deletes the link in it, not the file it points at.
        QDir(folder.file("MP3")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder.file("MP3")));
        const QString target = elsewhere.filePath(targetExists ? "kept.mp3" : "nothing.mp3");
        if (targetExists) {
            QFile t(target);
            ASSERT_TRUE(t.open(QIODevice::WriteOnly));
            t.write("the user's own");
        }
        // With no target the link is dangling, and an ordinary test for existence reports such a
        // name as free; opening it for writing would create the file elsewhere.
        ASSERT_TRUE(QFile::link(target, mp3("20240513_142000.MP3")));
        test::click(ctl("Command9"));
        EXPECT_TRUE(shown().isEmpty());
        card->produce(3);
        test::click(ctl("Command8"));
        EXPECT_EQ(ctl<QLabel>("Label57")->text(), "Fichero actual.: 20240513_142000_2.MP3");
        EXPECT_NEAR(readMp3(mp3("20240513_142000_2.MP3")).seconds, 3, 0.1);
        EXPECT_TRUE(QFileInfo(mp3("20240513_142000.MP3")).isSymLink());
        // A target that was missing must still be missing, which shows that the sound did not go
        // through the link.
        EXPECT_EQ(QFileInfo::exists(target), targetExists);
        if (targetExists) {
            QFile t(target);
            ASSERT_TRUE(t.open(QIODevice::ReadOnly));
            EXPECT_EQ(t.readAll(), "the user's own");
        }
    }
}

TEST_F(RecorderWindowTest, ClosingTheWindowFinishesTheFile)
{
    open();
    openTab();
    ctl<QComboBox>("Combo3")->setCurrentIndex(0);  // WAV
    EXPECT_EQ(items("Combo4").size(), 2);
    test::click(ctl("Command9"));
    card->produce(5);
    // Closing happens in mid-recording, with no press of the stop button. The exact length of 5
    // seconds below needs a WAV header completed at the end.
    w->close();
    w.reset();
    EXPECT_EQ(recordings(), QStringList{"20240513_142000.WAV"});
    EXPECT_EQ(wavSeconds(mp3("20240513_142000.WAV")), 5.0);
}

TEST_F(RecorderWindowTest, WhatCannotBeRecordedIsTold)
{
    cards.clear();
    open();
    openTab();
    EXPECT_TRUE(items("Combo1").isEmpty());
    test::click(ctl("Command9"));
    EXPECT_EQ(shown(), QStringList{"Este ordenador no tiene ninguna entrada de sonido"});
    EXPECT_FALSE(ctl("Picture15")->isVisible());

    cards = QStringList{"Test card"};
    // The list of cards is read when the tab is opened, so it has to be left and entered again to
    // find the new card.
    w->tabs()->setCurrentIndex(0);
    openTab();
    ctl<QLineEdit>("Text8")->setText("0");
    test::click(ctl("Command9"));
    // Reading the messages also empties them, so the one about the missing sound input does not
    // appear again here.
    EXPECT_EQ(shown(), QStringList{"Los minutos por fichero han de ser un número entero mayor que 0"});
    EXPECT_TRUE(recordings().isEmpty());
}

// The mixer lists the card's input lines with the one in use chosen, and
// the sound comes from the line the user picks.
TEST_F(RecorderWindowTest, TheChosenLineIsRecorded)
{
    // Replaces the devices set by the constructor. The returned value is dropped on purpose, as
    // `before` already holds those to restore.
    setRecorderDevices({[this] {
                            auto c = std::make_unique<SyntheticCapture>();
                            c->cards = cards;
                            // The second number is the loudness of each line. It tells the
                            // recordings apart: 0.6 passes the peak limit of 0.5 used below and
                            // 0.1 does not.
                            c->cardLines = {{"Micrófono", 0.1}, {"Línea", 0.6}};
                            card = c.get();
                            return std::unique_ptr<AudioCapture>(std::move(c));
                        },
                        [this] { return clock; }});
    open();
    openTab();
    EXPECT_EQ(items("Combo2"), (QStringList{"Micrófono", "Línea"}));
    EXPECT_EQ(ctl<QComboBox>("Combo2")->currentIndex(), 0);
    ctl<QComboBox>("Combo3")->setCurrentIndex(3);  // OGG
    EXPECT_EQ(items("Combo4"),
              (QStringList{"Vorbis 44.100 kHz, Stereo", "Vorbis 44.100 kHz, Mono", "Vorbis 22.050 kHz, Mono"}));
    ctl<QComboBox>("Combo2")->setCurrentIndex(1);
    // With one minute per file the very first tick already opens the next file.
    ctl<QLineEdit>("Text8")->setText("1");
    test::click(ctl("Command9"));
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(card->line, 1);
    card->produce(3);
    // A card that stops taking the choice leaves the next file of the
    // recording alone: the line was set at "Rec".
    card->refuseLines = true;
    clock = clock.addSecs(60);
    fire("Timer2");
    EXPECT_TRUE(shown().isEmpty());
    card->produce(2);
    test::click(ctl("Command8"));
    ASSERT_EQ(recordings(), (QStringList{"20240513_142000.OGG", "20240513_142100.OGG"}));
    // Both files must exceed the peak limit, so the second one also comes from the chosen line
    // although the card had begun to refuse choices.
    for (const auto& [name, seconds] : {std::pair{"20240513_142000.OGG", 3.0}, std::pair{"20240513_142100.OGG", 2.0}}) {
        SCOPED_TRACE(name);
        const Decoded d = decode(mp3(name));
        EXPECT_EQ(d.codec, "vorbis");
        EXPECT_NEAR(d.seconds, seconds, 0.1);
        EXPECT_GT(d.peak, 0.5 * 32768);
    }

    // Choosing a line the card refuses is told, and nothing records.
    ctl<QComboBox>("Combo2")->setCurrentIndex(0);
    // A new start time would give a new name, so the unchanged count of 2 shows that the refused
    // start left no file behind.
    clock = clock.addSecs(60);
    test::click(ctl("Command9"));
    EXPECT_EQ(shown(), QStringList{"No se puede grabar: Test card: Micrófono"});
    EXPECT_FALSE(ctl("Picture15")->isVisible());
    EXPECT_EQ(recordings().size(), 2);
}

TEST_F(RecorderWindowTest, TheTabSpeaksCatalan)
{
    // The language is set before the window opens, and goes back to 0 at the end because the other
    // tests expect Spanish texts.
    state().Idioma = 1;
    open();
    openTab();
    EXPECT_EQ(ctl<QLabel>("EveryCaption")->text(), "Generar un fitxer nou cada");
    EXPECT_EQ(ctl<QLabel>("Label60")->text(), "Procés de gravació");
    test::click(ctl("Command9"));
    EXPECT_EQ(ctl<QLabel>("Label57")->text(), "Fitxer actual.: 20240513_142000.MP3");
    test::click(ctl("Command8"));
    state().Idioma = 0;
}

TEST_F(RecorderWindowTest, NamesFollowTheProgramClock)
{
    // The synthetic card, and no clock of the test's.
    setRecorderDevices({[this] {
                            auto c = std::make_unique<SyntheticCapture>();
                            card = c.get();
                            return std::unique_ptr<AudioCapture>(std::move(c));
                        },
                        nullptr});
    // A positive offset is subtracted from the computer's time: with 10.0 on the 20th, the file is
    // named for the 10th.
    ProgramClock::setOffset(contest.db(), 10.0);  // ten days behind the computer
    open();
    openTab();
    const QDate expected = ProgramClock::computerNow().addDays(-10).date();
    test::click(ctl("Command9"));
    test::click(ctl("Command8"));
    ASSERT_EQ(recordings().size(), 1);
    // The time of day runs on during the test, so the comparison covers the date and the
    // underscore after it.
    EXPECT_TRUE(recordings().first().startsWith(expected.toString("yyyyMMdd") + "_")) << recordings().first().toStdString();
}

}  // namespace

namespace {

// With or without a sound server on the machine, a source it does not have
// has no lines and takes no choice.
TEST(PulseInputPorts, AnUnknownSourceHasNoLines)
{
    const PulseInputPorts::Ports ports = PulseInputPorts::of("kestrelog.no.such.source");
    EXPECT_TRUE(ports.names.isEmpty());
    EXPECT_TRUE(ports.descriptions.isEmpty());
    // Lines are counted from 0, so having no active line needs a value outside that range.
    EXPECT_EQ(ports.active, -1);
    EXPECT_FALSE(PulseInputPorts::activate("kestrelog.no.such.source", "analog-input-mic"));
}

}  // namespace
