/*
 * Checks the voice keyer from its timing rules up to the windows that drive it, and ends with the
 * real devices on a machine that may have no hardware. Recording doubles for port and player stamp
 * what they are told into a shared event list with the time of a virtual clock, so a test advances
 * the clock by hand and compares whole sequences. The window tests put their doubles in through
 * replaceable factories and file choosers, and hand back the previous ones afterwards. Settings
 * travel through the row in Extres.mdb, which the tests store before opening the log window. The
 * recording tests decode the finished file with FFmpeg to measure it.
 */
#include "StationTestKit.h"

#include "support/NotAFile.h"
#include "support/PeakMemory.h"

#include "schema/Database.h"
#include "station/AudioCapture.h"
#include "station/ConfigVoiceWindow.h"
#include "station/KeyerDevices.h"
#include "station/KeyerSettings.h"
#include "station/VoiceKeyer.h"
#include "station/VoiceKeyerPanel.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QtEndian>

using namespace kx;
using namespace kx::station;
using kx::test::waitFor;

namespace {

using Events = QList<KeyerEvent>;

// Events timed from the start of the call.
Events relative(const Events& events, qint64 start)
{
    // Only the time is shifted: an event at 50004200 in a call begun at 50000000 becomes 4200, and
    // the order stays as recorded.
    Events out;
    for (const KeyerEvent& e : events)
        out.append({e.ms - start, e.what});
    return out;
}

// A WAV file of silence: `seconds` at `rate` samples a second, 16 bits, mono.
void writeWav(const QString& path, double seconds, int rate = 8000, QByteArray extraChunk = {})
{
    // The length is cut to whole samples before it is doubled into bytes, so the data size is
    // even: 1.5 s at 8000 gives 12000 samples and 24000 bytes.
    const quint32 data = quint32(seconds * rate) * 2;
    QByteArray wav;
    auto u32 = [&](quint32 v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](quint16 v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    wav += "RIFF";
    // The RIFF size leaves out its own first 8 bytes. The 36 are "WAVE" (4), the format chunk (24)
    // and the data chunk's header (8); 1.5 s at 8000 gives 24036 in a file of 24044 bytes.
    u32(36 + data + quint32(extraChunk.size()));
    wav += "WAVEfmt ";
    // The format chunk's 16 bytes: PCM, one channel, samples a second, bytes a second, 2 bytes a
    // sample frame, 16 bits a sample.
    u32(16);
    u16(1);
    u16(1);
    u32(quint32(rate));
    u32(quint32(rate) * 2);
    u16(2);
    u16(16);
    // Placed ahead of the data, an extra chunk moves it: with 12 more bytes the data header starts
    // at 48 instead of 36, which a reader using fixed offsets would miss.
    wav += extraChunk;
    wav += "data";
    u32(data);
    wav += QByteArray(int(data), '\0');
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A failed ASSERT leaves this helper, not the test that called it; the test then goes on
    // without the file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(wav);
}

// The keyer with doubles on all sides. Members are built in the order written and destroyed in
// reverse, so the event list and the clock must stay above the devices that use them, and the
// devices above the keyer.
class KeyerRulesTest : public ::testing::Test {
protected:
    Events events;
    VirtualScheduler clock{50000000};  // 13:53:20 of the day
    RecordingPtt port{clock, events};
    RecordingPlayer player{clock, events};
    VoiceKeyer keyer{port, player, clock};
    KeyerSettings row;
    // No value means no repeat, while 0 is a real pause that repeats straight away.
    std::optional<double> pause = 5;
    // Counts endedWithoutRepeat, the keyer's request to be stopped once a call without repeat is
    // over.
    int stopsAsked = 0;
    QStringList failures;

    KeyerRulesTest()
    {
        row.com = 2;
        row.fitxerSo1 = "/keyer/CQ.wav";
        row.temps1 = 4.2;
        row.fitxerSo2 = "/keyer/RogerBeep.wav";
        row.temps2 = 0.6;
        row.rogerBeep = true;
        // The callbacks hand out copies of the fixture's present values, so a test can change the
        // row or the pause between calls without building a new keyer.
        keyer.settings = [this] { return std::optional<KeyerSettings>(row); };
        keyer.repeatPause = [this] { return pause; };
        keyer.stopSound = "/keyer/stop.wav";
        QObject::connect(&keyer, &VoiceKeyer::endedWithoutRepeat, [this] { ++stopsAsked; });
        QObject::connect(&keyer, &VoiceKeyer::portFailed, [this](const QString& r) { failures << r; });
    }
    // Events relative to the start of the call.
    Events since(qint64 start) const { return relative(events, start); }
};

// The beep starts at 4200, when the message ends. RTS drops at 4200 + 600 + 150 = 4950, the repeat
// comes 5000 later at 9950, and its beep and end fall at 14150 and 14900.
TEST_F(KeyerRulesTest, TheExampleCallRepeatsAfterThePause)
{
    const qint64 t0 = clock.now();
    keyer.start();
    clock.advance(15000);
    const Events expected{
        {0, "open COM2"},     {0, "RTS on"},    {0, "play CQ.wav"},     {4200, "play RogerBeep.wav"},
        {4950, "RTS off"},    {4950, "close"},  {9950, "open COM2"},    {9950, "RTS on"},
        {9950, "play CQ.wav"}, {14150, "play RogerBeep.wav"}, {14900, "RTS off"}, {14900, "close"},
    };
    EXPECT_EQ(since(t0), expected);
    EXPECT_EQ(stopsAsked, 0);
    // The second pause began at 14900, so at 15000 the repeat timer has run for 100 ms and is
    // still pending.
    EXPECT_TRUE(clock.running(KeyerTimer::Repeat));
    EXPECT_EQ(clock.interval(KeyerTimer::Repeat), 5000);

    // The stop while waiting plays the stop sound without keying.
    events.clear();
    keyer.stop();
    EXPECT_EQ(since(t0), (Events{{15000, "play stop.wav"}}));
    for (KeyerTimer t : {KeyerTimer::EndOfMessage, KeyerTimer::EndOfTransmission, KeyerTimer::Repeat,
                         KeyerTimer::Progress})
        EXPECT_FALSE(clock.running(t));
    EXPECT_FALSE(port.isOpen());
}

// The settings row read while another station holds Extres.mdb past the
// wait: a repeat (from a timer) calls with the row read before, and a call
// started with nothing read yet transmits nothing; neither throws.
TEST_F(KeyerRulesTest, ARowTheHeldFileKeepsFromBeingReadLeavesTheLastOneRead)
{
    bool held = false;
    keyer.settings = [&] {
        if (held)
            throw DbError(QStringLiteral("Statement failed: database is locked"));
        return std::optional<KeyerSettings>(row);
    };
    // First stage: the row cannot be read and there is no earlier one to fall back on.
    held = true;
    EXPECT_NO_THROW(keyer.start());
    EXPECT_EQ(events, Events{});
    EXPECT_FALSE(port.isOpen());

    held = false;
    const qint64 t0 = clock.now();
    keyer.start();
    // Held again once the call has its row, so the error meets the repeat at 9950 and not the
    // start.
    held = true;
    EXPECT_NO_THROW(clock.advance(15000));
    // Two transmissions of six events each. The ASSERT guards the index below: 6 and 7 are the
    // second open and RTS on, 8 the message.
    ASSERT_EQ(since(t0).size(), 12);
    EXPECT_EQ(since(t0).at(8), (KeyerEvent{9950, "play CQ.wav"}));
}

// Time on the air is message + beep + 150 ms: 4.2 and 0.6 s give 4950, 3.0 s alone 3150. A message
// of 0 s still waits for the beep's length, 0 + 600 + 150 = 750, without playing it. With 0.3 and
// 0.5 s the transmission lasts 950, and the 300 ms message timer fires three times within it, at
// 300, 600 and 900.
TEST_F(KeyerRulesTest, TimingsFollowTheStoredLengths)
{
    const struct {
        const char* name;
        double t1, t2;
        bool beep;
        std::optional<double> pause;
        // How long the clock runs, in ms. The case with a pause of 0 ends at 1200, inside its
        // second message, which began at 1151, 1 ms after the port closed.
        qint64 run;
        Events expected;
        int stops;
    } cases[] = {
        {"no repeat: the stop is asked as RTS drops", 4.2, 0.6, true, std::nullopt, 20000,
         {{0, "open COM2"}, {0, "RTS on"}, {0, "play CQ.wav"}, {4200, "play RogerBeep.wav"}, {4950, "RTS off"},
          {4950, "close"}},
         1},
        {"no roger beep: T1 + 0.150 s on the air", 3.0, 0, false, std::nullopt, 10000,
         {{0, "open COM2"}, {0, "RTS on"}, {0, "play CQ.wav"}, {3150, "RTS off"}, {3150, "close"}},
         1},
        {"a message of 0 s plays no roger beep", 0, 0.6, true, std::nullopt, 10000,
         {{0, "open COM2"}, {0, "RTS on"}, {0, "play CQ.wav"}, {750, "RTS off"}, {750, "close"}},
         1},
        {"a message shorter than the beep starts the beep again", 0.3, 0.5, true, std::nullopt, 10000,
         {{0, "open COM2"}, {0, "RTS on"}, {0, "play CQ.wav"}, {300, "play RogerBeep.wav"},
          {600, "play RogerBeep.wav"}, {900, "play RogerBeep.wav"}, {950, "RTS off"}, {950, "close"}},
         1},
        {"a pause of 0 repeats at once", 1.0, 0, false, 0.0, 1200,
         {{0, "open COM2"}, {0, "RTS on"}, {0, "play CQ.wav"}, {1150, "RTS off"}, {1150, "close"},
          {1151, "open COM2"}, {1151, "RTS on"}, {1151, "play CQ.wav"}},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one keyer and one clock, so the list and the counter start afresh and
        // times are taken from the new t0.
        events.clear();
        stopsAsked = 0;
        row.temps1 = c.t1;
        row.temps2 = c.t2;
        row.rogerBeep = c.beep;
        pause = c.pause;
        const qint64 t0 = clock.now();
        keyer.start();
        clock.advance(c.run);
        EXPECT_EQ(since(t0), c.expected);
        EXPECT_EQ(stopsAsked, c.stops);
        // Ends what still runs, such as the repeat of the last case. The events it adds come after
        // the comparison.
        keyer.stop();
    }
}

TEST_F(KeyerRulesTest, AStopDuringTheMessageDropsRtsAndClosesThePort)
{
    // On the air a stop starts the stop sound first, then drops RTS and closes the port, all at
    // the same clock time.
    const qint64 t0 = clock.now();
    keyer.start();
    clock.advance(1000);
    EXPECT_TRUE(port.rts());
    keyer.stop();
    EXPECT_EQ(since(t0), (Events{{0, "open COM2"}, {0, "RTS on"}, {0, "play CQ.wav"}, {1000, "play stop.wav"},
                                 {1000, "RTS off"}, {1000, "close"}}));
    events.clear();
    // Well past the beep due at 4200 and a repeat at 9950: an empty list shows that no timer
    // outlived the stop.
    clock.advance(20000);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(KeyerRulesTest, TheProgressSpansTheTransmission)
{
    const qint64 t0 = clock.now();
    keyer.start();
    EXPECT_EQ(keyer.progressMinimum(), t0);
    // The bar covers message and beep, 4200 + 600 = 4800; the 150 ms before RTS drops are not part
    // of it.
    EXPECT_EQ(keyer.progressMaximum(), t0 + 4800);
    clock.advance(1000);
    EXPECT_EQ(keyer.progressValue(), t0 + 1000);
    // 1000 + 3950 = 4950, when RTS drops; the value is then back at the minimum.
    clock.advance(3950);  // the end of the transmission
    EXPECT_EQ(keyer.progressValue(), t0);
    EXPECT_FALSE(clock.running(KeyerTimer::Progress));
}

TEST_F(KeyerRulesTest, AMissingPortIsToldAndNothingIsTransmitted)
{
    // Makes the port refuse to open. The list stays empty, so the message is not played without a
    // transmitter either.
    port.missing = true;
    keyer.start();
    EXPECT_EQ(failures, QStringList{"COM 2: -"});
    EXPECT_TRUE(events.isEmpty());
    EXPECT_FALSE(clock.running(KeyerTimer::EndOfTransmission));
    // A row with no port number is reported as a failure too; the count goes from 1 to 2.
    row.com = QVariant();
    keyer.start();
    EXPECT_EQ(failures.size(), 2);
}

// Keying the transmitter with nothing to play would put a silent carrier on
// the air: with no sound output a call, first or repeated, keys nothing.
TEST_F(KeyerRulesTest, WithoutASoundOutputNothingIsKeyed)
{
    int refused = 0;
    QObject::connect(&keyer, &VoiceKeyer::noSoundOutput, [&] { ++refused; });
    const struct {
        // In the second case the sound goes at 6000, between RTS off at 4950 and the repeat due at
        // 9950, so the refusal falls on the repeat.
        const char* name;
        qint64 withSound;  // how long the call runs before the sound output goes
        int refusals;
        Events expected;
    } cases[] = {
        {"the first call", 0, 1, {}},
        {"the repeat after the pause", 6000, 1,
         {{0, "open COM2"}, {0, "RTS on"}, {0, "play CQ.wav"}, {4200, "play RogerBeep.wav"}, {4950, "RTS off"},
          {4950, "close"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        refused = 0;
        // The case before left the output missing; it must be back for a call that is to start
        // with sound.
        player.noOutput = false;
        const qint64 t0 = clock.now();
        if (c.withSound > 0) {
            keyer.start();
            clock.advance(c.withSound);
        }
        player.noOutput = true;
        if (c.withSound == 0)
            keyer.start();
        // Goes past the time of a repeat, so a refused call that kept trying would raise the count
        // above 1.
        clock.advance(20000);
        EXPECT_EQ(since(t0), c.expected);
        EXPECT_EQ(refused, c.refusals);
        EXPECT_FALSE(port.isOpen());
        EXPECT_FALSE(port.rts());
        for (KeyerTimer t : {KeyerTimer::EndOfMessage, KeyerTimer::EndOfTransmission, KeyerTimer::Progress})
            EXPECT_FALSE(clock.running(t));
        keyer.stop();
    }
}

// A COM number is a place in the list counted from 1. Zero, a number past the end and an empty
// list give an empty name.
TEST(KeyerDevices, ComPortsAreTheSerialDevicesInOrder)
{
    const QStringList devices{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"};
    EXPECT_EQ(comDevice(1, devices), "/dev/ttyS0");
    EXPECT_EQ(comDevice(3, devices), "/dev/ttyUSB0");
    EXPECT_EQ(comDevice(4, devices), "");
    EXPECT_EQ(comDevice(0, devices), "");
    EXPECT_EQ(comDevice(1, {}), "");
    EXPECT_EQ(keyerMs(4.2), 4200);
    // 4.2, 0.6 and 0.150 have no exact binary form, so the conversion must reach 4950 even if
    // their sum falls slightly to one side.
    EXPECT_EQ(keyerMs(4.2 + 0.6 + 0.150), 4950);
}

class WavTest : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
};

TEST_F(WavTest, TheLengthComesFromTheHeader)
{
    const QString plain = folder.file("plain.wav");
    writeWav(plain, 1.5);
    const QString listed = folder.file("listed.wav");
    // A LIST chunk of tag, size 4 and "INFO". The length 12 is given because the literal holds
    // zero bytes, at which it would otherwise be cut.
    writeWav(listed, 0.25, 8000, QByteArray("LIST\x04\x00\x00\x00INFO", 12));
    const QString text = folder.file("notes.wav");
    QFile t(text);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("not a sound at all");
    t.close();
    const QString cut = folder.file("cut.wav");
    QFile::copy(plain, cut);
    QFile c(cut);
    // The header takes 44 bytes; the 8000 left are 4000 samples, 0.5 s at 8000 a second. The
    // length must follow the bytes present where the header claims more.
    ASSERT_TRUE(c.resize(44 + 8000));  // half a second of the 1.5 s the header claims

    // What is no WAV and what does not exist both give no value, which differs from a sound of 0
    // s.
    const struct {
        QString path;
        std::optional<double> seconds;
    } cases[] = {{plain, 1.5}, {listed, 0.25}, {cut, 0.5}, {text, std::nullopt}, {folder.file("none.wav"), std::nullopt}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.path.toStdString());
        EXPECT_EQ(wavSeconds(k.path), k.seconds);
    }
}

// A sound that is no file of its own (a pipe, a device, a folder) or one
// larger than any message (sparse, its header claiming 4 GB) is neither
// timed nor played, and never read without end: the reads return at once,
// taking nothing like what the file claims.
TEST_F(WavTest, ASoundThatIsNoFileOrTooLargeIsNeverReadWhole)
{
    QList<std::pair<std::string, QString>> paths;
    for (const test::NotAFileCase& c : test::notAFileCases()) {
        // The kind's number makes the file name, so the cases do not land on one another's path.
        const QString path = folder.file(QStringLiteral("VoiceKeyer/%1.wav").arg(int(c.kind)));
        QDir().mkpath(QFileInfo(path).path());
        test::placeNotAFile(path, c.kind);
        paths << std::make_pair(std::string(c.name), path);
    }
    const QString claiming = folder.file("claiming.wav");
    writeWav(claiming, 1.0);
    {
        // The inner block closes the file, so the patched header and the new size are in place
        // before it is read.
        QFile f(claiming);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // In a file from writeWav without an extra chunk, the data size field is at 40, right
        // after the "data" tag at 36.
        ASSERT_TRUE(f.seek(40));
        const quint32 huge = 0xfffffff0u;
        f.write(reinterpret_cast<const char*>(&huge), 4);
        // Grown to 1 GiB without writing the bytes, so the file is really huge and its header
        // claims still more.
        ASSERT_TRUE(f.resize(qint64(1) << 30));
    }
    paths << std::make_pair(std::string("sparse, its header claiming 4 GB"), claiming);
    for (const auto& [what, path] : paths) {
        SCOPED_TRACE(what);
        // Made anew for each path, so the growth measured belongs to the reads of that case.
        const test::PeakMemory memory;
        EXPECT_EQ(wavSeconds(path), std::nullopt);
        SpeakerPlayer player;
        player.play(path);
        player.stop();
        // Reading the 1 GiB file whole would go far beyond this limit.
        EXPECT_LT(memory.growthMb(), 100);
    }
}

// The log window with recording devices behind its voice keyer.
class KeyerWindowTest : public test::StationWindowTest {
protected:
    Events events;
    // These point into devices handed to the window's keyer. They are null until open() makes the
    // window call the factory, are set anew for the next window, and must not be used once the
    // window is gone.
    VirtualScheduler* clock = nullptr;
    RecordingPtt* port = nullptr;
    RecordingPlayer* player = nullptr;
    KeyerDeviceFactory before;
    QString message;

    KeyerWindowTest()
    {
        // The previous factory is kept, to be put back by the destructor.
        before = setKeyerDeviceFactory([this] {
            KeyerDeviceSet d;
            // 36000000 ms is 10:00:00 of the day.
            auto scheduler = std::make_unique<VirtualScheduler>(36000000);
            clock = scheduler.get();
            // The port and the player are given the clock by reference. Moving the unique_ptr
            // later changes its owner but not the object's address, so the reference holds.
            auto ptt = std::make_unique<RecordingPtt>(*clock, events);
            port = ptt.get();
            d.port = std::move(ptt);
            auto sound = std::make_unique<RecordingPlayer>(*clock, events);
            player = sound.get();
            d.player = std::move(sound);
            d.scheduler = std::move(scheduler);
            return d;
        });
        message = folder.file("VoiceKeyer/CQ.wav");
    }
    ~KeyerWindowTest() override
    {
        // The window goes before the events its keyer writes to.
        if (w)
            w->close();
        // The base destructor would come too late: this class's members, events among them, are
        // destroyed before it runs.
        w.reset();
        setKeyerDeviceFactory(before);
    }

    // The port is fixed at 1, hence "open COM1" in the expected events. The lengths come from the
    // arguments, so the sound files need not exist: the recording player notes their names.
    void storeRow(const QString& file, double t1, double t2, bool beep, const QVariant& demora)
    {
        Database::open("Extres.mdb")
            .exec("INSERT INTO [Fitxers so] ([COM], [FITXER SO 1], [TEMPS 1], [FITXER SO 2], [TEMPS 2], "
                  "[ROGER BEEP], [DEMORA]) VALUES (1, ?, ?, ?, ?, ?, ?)",
                  {file, t1, folder.file("VoiceKeyer/RogerBeep.wav"), t2, beep ? 1 : 0, demora});
    }
    QPushButton* call() const { return ctl<QPushButton>("Command3"); }
    QWidget* grid() const { return w->grid(); }
    // Sent to the grid, where the key arrives when the operator is working in the log.
    void f10(Qt::KeyboardModifiers mods = Qt::NoModifier) { test::press(grid(), Qt::Key_F10, mods); }
    Events since(qint64 start) const { return relative(events, start); }
};

TEST_F(KeyerWindowTest, F10CallsRepeatsAndStops)
{
    // The row goes in before open(), which loads it into the controls: the pause of 5 shows in
    // Text2.
    storeRow(message, 4.2, 0.6, true, 5);
    open();
    ASSERT_TRUE(call()->isEnabled());
    EXPECT_EQ(ctl<QLineEdit>("Text2")->text(), "5");
    const qint64 t0 = clock->now();

    // F10 with a modifier does nothing.
    for (Qt::KeyboardModifiers mods : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier})
        f10(mods);
    EXPECT_TRUE(events.isEmpty());

    f10();
    EXPECT_TRUE(state().CridaActiva);
    EXPECT_EQ(call()->text(), "Parar (F10)");
    auto* progress = ctl<QProgressBar>("ProgressBar1");
    EXPECT_FALSE(progress->isHidden());
    // 2000 here and 10000 below make 12000. The repeat began at 9950, so the F10 that follows
    // falls 2050 ms into the second message and has to drop RTS.
    clock->advance(2000);
    EXPECT_EQ(progress->minimum(), t0);
    EXPECT_EQ(progress->maximum(), t0 + 4800);
    EXPECT_EQ(progress->value(), t0 + 2000);
    clock->advance(10000);
    EXPECT_EQ(since(t0), (Events{{0, "open COM1"}, {0, "RTS on"}, {0, "play CQ.wav"}, {4200, "play RogerBeep.wav"},
                                 {4950, "RTS off"}, {4950, "close"}, {9950, "open COM1"}, {9950, "RTS on"},
                                 {9950, "play CQ.wav"}}));
    EXPECT_EQ(call()->text(), "Parar (F10)");

    // F10 again stops during the message.
    events.clear();
    f10();
    EXPECT_FALSE(state().CridaActiva);
    EXPECT_EQ(call()->text(), "Llamar (F10)");
    EXPECT_TRUE(progress->isHidden());
    EXPECT_EQ(since(t0), (Events{{12000, "play stop.wav"}, {12000, "RTS off"}, {12000, "close"}}));
    EXPECT_FALSE(port->isOpen());
}

TEST_F(KeyerWindowTest, WithoutRepeatTheCallEndsByItself)
{
    storeRow(message, 4.2, 0.6, true, 5);
    open();
    test::click(ctl("Check3"));  // untick before the call: no stop asked
    ASSERT_FALSE(ctl<QCheckBox>("Check3")->isChecked());
    const qint64 t0 = clock->now();
    grid()->setFocus();
    test::click(call());
    // The click takes effect through the event loop, so the call is waited for before the clock
    // moves; advancing too early would pass over nothing.
    ASSERT_TRUE(waitFor([&] { return state().CridaActiva; }));
    clock->advance(4950);
    // The F10 sent at the drop of RTS reaches the window and stops the call.
    ASSERT_TRUE(waitFor([&] { return !state().CridaActiva; }));
    EXPECT_EQ(call()->text(), "Llamar (F10)");
    // The stop sound is stamped 4950 too, because the virtual clock stands still while the real
    // event loop runs.
    EXPECT_EQ(since(t0), (Events{{0, "open COM1"}, {0, "RTS on"}, {0, "play CQ.wav"}, {4200, "play RogerBeep.wav"},
                                 {4950, "RTS off"}, {4950, "close"}, {4950, "play stop.wav"}}));
}

TEST_F(KeyerWindowTest, TheRepeatBoxAndThePauseBoxStopARunningCall)
{
    // 2 s without a beep put RTS off at 2150 and the repeat at 5150, so the clock at 2500 is
    // inside the pause.
    storeRow(message, 2.0, 0, false, 3);
    open();
    auto* repeat = ctl<QCheckBox>("Check3");
    for (const char* control : {"Check3", "Text2"}) {
        SCOPED_TRACE(control);
        // The first pass leaves the box unticked, so the second has to tick it again to get a call
        // that repeats.
        if (!repeat->isChecked())
            test::click(repeat);  // no call runs: only the box changes
        ASSERT_TRUE(repeat->isChecked());
        ASSERT_FALSE(state().CridaActiva);
        grid()->setFocus();
        f10();
        ASSERT_TRUE(state().CridaActiva);
        clock->advance(2500);  // waiting to repeat
        // Drops the events of the transmission, leaving those that the stop causes.
        events.clear();
        if (QByteArray(control) == "Check3")
            test::click(ctl(control));
        else
            ctl(control)->setFocus();
        ASSERT_TRUE(waitFor([&] { return !state().CridaActiva; }));
        // Stopping while the port is closed keys nothing.
        EXPECT_EQ(events.size(), 1);
        EXPECT_EQ(events.value(0).what, "play stop.wav");
        // Passes the repeat that was due at 5150; still one event means it was cancelled.
        clock->advance(10000);
        EXPECT_EQ(events.size(), 1);
        // The click changed the box as well; the focus did not.
        EXPECT_EQ(repeat->isChecked(), QByteArray(control) == "Text2");
    }
}

TEST_F(KeyerWindowTest, WithoutAMessageF10DoesNothing)
{
    // An empty file name stands for no message; it disables the button and must block the key as
    // well.
    storeRow("", 0, 0, false, 5);
    open();
    EXPECT_FALSE(call()->isEnabled());
    f10();
    EXPECT_FALSE(state().CridaActiva);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(KeyerWindowTest, TheCallButtonFollowsTheMessageInBothViews)
{
    // Each view is tried without and with a message, since both have to take the button's state
    // from the stored row.
    const struct {
        const char* view;
        bool message;
    } cases[] = {{"", false}, {"Consulta", false}, {"", true}, {"Consulta", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.view) + (c.message ? " with a message" : " without a message"));
        // The table is emptied first so that the row stored next is the one the window reads.
        Database::open("Extres.mdb").exec("DELETE FROM [Fitxers so]");
        storeRow(c.message ? message : QString(), 2.0, 0, false, 7);
        state().ModeVista = QString::fromLatin1(c.view);
        open();
        ASSERT_EQ(w->isSearchView(), !state().ModeVista.isEmpty());
        EXPECT_EQ(call()->isEnabled(), c.message);
        EXPECT_EQ(ctl<QLineEdit>("Text2")->text(), "7");
        events.clear();
        test::click(call());
        // With a message this ends as soon as the call is up. Without one it lets 300 ms pass,
        // time for an unwanted call to show itself.
        waitFor([] { return state().CridaActiva; }, 300);
        if (c.message) {
            ASSERT_TRUE(state().CridaActiva);
            // Index 0 is the opening of the port, index 1 the keying.
            EXPECT_EQ(events.value(1).what, "RTS on");
            f10();
            EXPECT_FALSE(state().CridaActiva);
        } else {
            // Neither the button nor F10 opens the port or raises RTS.
            f10();
            waitFor([] { return state().CridaActiva; }, 300);
            EXPECT_FALSE(state().CridaActiva);
            EXPECT_TRUE(events.isEmpty()) << events.value(0).what.toStdString();
            EXPECT_FALSE(port->isOpen());
        }
        w->close();
        // The view is chosen as the window opens, so the next case needs a new one; the device
        // pointers go with this one.
        w.reset();
    }
}

// A call without repeat ends through an F10 the program sends itself. That key must reach the log
// window even while another window is active.
TEST_F(KeyerWindowTest, TheCallEndsWhateverWindowHoldsTheFocus)
{
    storeRow(message, 4.2, 0.6, true, 5);
    open();
    test::click(ctl("Check3"));  // no repeat: the call ends by itself
    grid()->setFocus();
    f10();
    ASSERT_TRUE(state().CridaActiva);

    // The operator moves to another window while the message goes out.
    QWidget other;
    auto* box = new QLineEdit(&other);
    other.show();
    other.activateWindow();
    QApplication::setActiveWindow(&other);
    box->setFocus();
    // The clock may not move before the other window is active, or the call could end while the
    // log still has the focus.
    ASSERT_TRUE(waitFor([&] { return other.isActiveWindow(); }, 2000));

    clock->advance(4950);
    ASSERT_TRUE(waitFor([] { return !state().CridaActiva; }, 3000));
    EXPECT_EQ(call()->text(), "Llamar (F10)");
    EXPECT_TRUE(ctl<QProgressBar>("ProgressBar1")->isHidden());
    EXPECT_EQ(events.last().what, "play stop.wav");
    EXPECT_FALSE(port->isOpen());
    EXPECT_FALSE(port->rts());
}

TEST_F(KeyerWindowTest, AMissingPortIsToldAndTheCallGoesBackToIdle)
{
    storeRow(message, 4.2, 0.6, true, 5);
    open();
    // Possible after open(), when the window's port exists; it is opened when the call starts.
    port->missing = true;
    f10();
    ASSERT_TRUE(waitFor([&] { return !state().CridaActiva; }));
    EXPECT_EQ(shown(), QStringList{"No se puede abrir el puerto serie COM 1: -"});
    EXPECT_EQ(call()->text(), "Llamar (F10)");
}

// The real box, answered with Enter as the operator would, in either language.
TEST_F(KeyerWindowTest, WithoutASoundOutputACallIsRefusedWithAMessageAndNothingIsKeyed)
{
    storeRow(message, 4.2, 0.6, true, 5);
    const struct {
        const char* way;
        int idioma;
        const char* box;
        const char* idle;
    } cases[] = {
        {"F10", 0, "Voice Keyer | No hay salida de sonido: el mensaje no se puede emitir y el transmisor no se activa.",
         "Llamar (F10)"},
        {"Command3", 1, "Voice Keyer | No hi ha sortida de so: el missatge no es pot emetre i el transmissor no s'activa.",
         "Cridar (F10)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        state().Idioma = c.idioma;
        // The sink takes the notices of opening the log, so that they raise no box. Without a sink
        // the refusal that follows appears as a real message box.
        setMessageSink(&messages);  // the log's own notices as it opens (no map picture here)
        open();
        setMessageSink(nullptr);
        player->noOutput = true;
        events.clear();

        QStringList boxes;
        // The box holds the code that raised it until it is answered, so the answer has to come
        // from a timer set beforehand. It looks for the box again after 20 ms while tries remain.
        std::function<void(int)> answer = [&](int tries) {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                // The count is captured by value: the parameter is gone by the time the timer
                // fires.
                if (tries > 0)
                    QTimer::singleShot(20, [&, tries] { answer(tries - 1); });
                return;
            }
            // Title and text are noted before the key press, which closes the box.
            boxes << box->windowTitle() + " | " + box->text();
            test::press(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return, Qt::NoModifier, "\r");
        };
        // 250 tries 20 ms apart allow about 5 s for the box to appear.
        QTimer::singleShot(0, [&] { answer(250); });
        if (c.idioma == 0)
            f10();
        else
            test::click(call());
        ASSERT_TRUE(waitFor([&] { return !boxes.isEmpty() && !state().CridaActiva; }));
        EXPECT_EQ(boxes, QStringList{c.box});
        EXPECT_EQ(call()->text(), c.idle);
        EXPECT_TRUE(ctl<QProgressBar>("ProgressBar1")->isHidden());
        clock->advance(20000);
        // Other events are let through, since going back to idle may play the stop sound; what
        // counts is that nothing opened the port, keyed or played the message.
        for (const KeyerEvent& e : events)
            EXPECT_FALSE(e.what.startsWith("open") || e.what == "RTS on" || e.what == "play CQ.wav")
                << e.what.toStdString();
        EXPECT_FALSE(port->isOpen());
        EXPECT_FALSE(port->rts());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    // state() is shared by the tests of the program, so the language is set back to the one the
    // others expect.
    state().Idioma = 0;
}

TEST_F(KeyerWindowTest, ClosingTheWindowDropsRtsAndStoresThePause)
{
    storeRow(message, 4.2, 0.6, true, 5);
    open();
    f10();
    clock->advance(1000);
    ASSERT_TRUE(port->rts());
    // Changed while the call is on the air and not confirmed by leaving the box, so it is the
    // closing that has to store it.
    auto* pause = ctl<QLineEdit>("Text2");
    pause->setText("8");
    events.clear();
    w->close();
    EXPECT_FALSE(state().CridaActiva);
    EXPECT_FALSE(port->isOpen());
    // RTS drops first here, whereas a stop by F10 begins with the stop sound.
    EXPECT_EQ(events.value(0).what, "RTS off");
    EXPECT_EQ(readKeyerSettings()->demora.toInt(), 8);
    w.reset();
}

// The settings window, driven as the operator does.
class ConfigVoiceTest : public test::StationWindowTest {
protected:
    // Stands in for the log window's call button, which the settings window turns on and off
    // according to the message.
    QPushButton callButton;
    // Files the chooser will give, taken from the front; with none left it returns an empty name,
    // which is how a test cancels the dialog.
    QStringList answers;
    WavChooser before;
    // The folders the chooser was opened in, to check where the operator starts.
    QStringList asked;

    ConfigVoiceTest()
    {
        before = setWavChooser([this](const QString& folder) {
            asked << folder;
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
        callButton.setEnabled(false);
    }
    ~ConfigVoiceTest() override { setWavChooser(before); }
    template <class T = QWidget>
    static T* in(const QWidget* w, const char* name)
    {
        return test::ctl<T>(w, name);
    }
    static QVariant field(const char* name)
    {
        // The column name is put in brackets because these names contain spaces.
        return Database::open("Extres.mdb")
            .scalar(QStringLiteral("SELECT [%1] FROM [Fitxers so]").arg(QString::fromLatin1(name)));
    }
};

TEST_F(ConfigVoiceTest, ChoosingTheMessageAndRogerBeepStoresTheirLengths)
{
    const QString cq = folder.file("VoiceKeyer/CQ.wav");
    const QString beep = folder.file("VoiceKeyer/K.wav");
    // Real files this time, since the lengths stored in the row are read from them.
    writeWav(cq, 4.2);
    writeWav(beep, 0.6);
    {
        // The block destroys the first window before the row is checked and a second window opened
        // on it.
        ConfigVoiceWindow cfg(&callButton);
        cfg.show();
        EXPECT_EQ(cfg.windowTitle(), "Configurar Voice Keyer");
        // A new row: port 1, no message, the roger-beep frame off.
        EXPECT_EQ(in<QLineEdit>(&cfg, "Text1")->text(), "1");
        EXPECT_TRUE(in<QRadioButton>(&cfg, "Option1")->isChecked());
        EXPECT_FALSE(in(&cfg, "Frame3")->isEnabled());
        EXPECT_TRUE(in(&cfg, "Command4")->isHidden());
        EXPECT_FALSE(in<QLabel>(&cfg, "PortDevice")->text().isEmpty());

        test::click(in(&cfg, "Option2"));
        ASSERT_TRUE(in(&cfg, "Command4")->isVisible());
        // Choosing "with message" is not enough: the roger-beep frame opens once a file has been
        // memorised.
        EXPECT_FALSE(in(&cfg, "Frame3")->isEnabled());
        answers << cq;
        test::click(in(&cfg, "Command4"));
        EXPECT_EQ(asked.value(0), folder.file("VoiceKeyer"));
        EXPECT_EQ(shown(), QStringList{"Mensaje memorizado"});
        EXPECT_EQ(in<QLineEdit>(&cfg, "Text2")->text(), cq);
        EXPECT_TRUE(callButton.isEnabled());
        EXPECT_TRUE(in(&cfg, "Frame3")->isEnabled());

        test::click(in(&cfg, "Option4"));
        answers << beep;
        test::click(in(&cfg, "Command2"));
        EXPECT_EQ(shown(), QStringList{"Roger beep memorizado"});
        EXPECT_EQ(in<QLineEdit>(&cfg, "Text3")->text(), beep);

        // Ok without a port refuses and keeps the window.
        in<QLineEdit>(&cfg, "Text1")->clear();
        test::click(in(&cfg, "Command3"));
        EXPECT_EQ(shown(), QStringList{"No ha especificado en puerto COM"});
        EXPECT_EQ(messages.beeps, 1);
        EXPECT_TRUE(cfg.isVisible());
        test::typeText(in(&cfg, "Text1"), "2");
        test::click(in(&cfg, "Command3"));
        EXPECT_EQ(cfg.result(), QDialog::Accepted);
    }
    // Read straight from the table, so these values show what Ok stored and not what the controls
    // held.
    EXPECT_EQ(field("COM").toInt(), 2);
    EXPECT_EQ(field("FITXER SO 1").toString(), cq);
    EXPECT_DOUBLE_EQ(field("TEMPS 1").toDouble(), 4.2);
    EXPECT_EQ(field("FITXER SO 2").toString(), beep);
    EXPECT_DOUBLE_EQ(field("TEMPS 2").toDouble(), 0.6);
    EXPECT_EQ(field("ROGER BEEP").toInt(), 1);

    // Opened again: both choices shown.
    ConfigVoiceWindow again(&callButton);
    again.show();
    EXPECT_TRUE(in<QRadioButton>(&again, "Option2")->isChecked());
    EXPECT_TRUE(in<QRadioButton>(&again, "Option4")->isChecked());
    EXPECT_TRUE(in(&again, "Command4")->isVisible());
    EXPECT_TRUE(in(&again, "Command2")->isVisible());

    // "Sin mensaje" clears both and disables the call.
    test::click(in(&again, "Option1"));
    EXPECT_TRUE(in<QLineEdit>(&again, "Text2")->text().isEmpty());
    EXPECT_TRUE(in<QLineEdit>(&again, "Text3")->text().isEmpty());
    EXPECT_TRUE(in<QRadioButton>(&again, "Option3")->isChecked());
    EXPECT_FALSE(in(&again, "Frame3")->isEnabled());
    // The choice is cleared in the window first; this Ok writes it to the row and turns the call
    // button off.
    test::click(in(&again, "Command3"));
    EXPECT_FALSE(callButton.isEnabled());
    EXPECT_EQ(field("FITXER SO 1").toString(), "");
    EXPECT_EQ(field("TEMPS 1").toDouble(), 0);
    EXPECT_EQ(field("TEMPS 2").toDouble(), 0);
}

TEST_F(ConfigVoiceTest, CancellingTheDialogsClearsTheChoice)
{
    const QString cq = folder.file("VoiceKeyer/CQ.wav");
    writeWav(cq, 2);
    ConfigVoiceWindow cfg(&callButton);
    cfg.show();
    test::click(in(&cfg, "Option2"));
    answers << cq;
    test::click(in(&cfg, "Command4"));
    // Takes the notice of the message just memorised out of the list, so the next check sees the
    // cancelling alone.
    shown();
    test::click(in(&cfg, "Option4"));
    // No answer is queued, so the chooser returns an empty name. The roger beep goes back to
    // Option3 and the call button is turned off.
    test::click(in(&cfg, "Command2"));  // cancelled
    EXPECT_EQ(shown(), QStringList{"No tiene ningún roger beep seleccionado"});
    EXPECT_FALSE(callButton.isEnabled());
    EXPECT_TRUE(in<QRadioButton>(&cfg, "Option3")->isChecked());
    // Cancelling the message goes further back, to Option1, which also hides the file button and
    // closes the roger-beep frame.
    test::click(in(&cfg, "Command4"));  // cancelled
    EXPECT_EQ(shown(), QStringList{"No tiene ningún mensaje seleccionado"});
    EXPECT_TRUE(in<QRadioButton>(&cfg, "Option1")->isChecked());
    EXPECT_FALSE(in(&cfg, "Frame3")->isEnabled());
    EXPECT_TRUE(in(&cfg, "Command4")->isHidden());
    EXPECT_TRUE(in<QLineEdit>(&cfg, "Text2")->text().isEmpty());

    // The close box stores nothing; the call button follows the stored row.
    callButton.setEnabled(true);
    // The button was turned on by hand just before, so finding it off shows that closing set it
    // from the row, which has no message.
    cfg.close();
    EXPECT_FALSE(callButton.isEnabled());
    EXPECT_EQ(field("FITXER SO 1").toString(), "");
}

// Tells the texts a label showed, painted, in order.
class PaintedTexts : public QObject {
public:
    explicit PaintedTexts(QLabel* label) : label_(label) { label->installEventFilter(this); }
    QStringList texts;

protected:
    // The text is noted when a paint event arrives, which leaves out texts that were set and
    // replaced without being drawn. Repaints of the same text count once, and returning false lets
    // the label draw itself.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == label_ && event->type() == QEvent::Paint
            && (texts.isEmpty() || texts.last() != label_->text()))
            texts << label_->text();
        return false;
    }

private:
    QLabel* label_;
};

TEST_F(ConfigVoiceTest, TheIndicatorTellsTheMessageIsReadInEachLanguage)
{
    const QString cq = folder.file("VoiceKeyer/CQ.wav");
    writeWav(cq, 1.5);
    const struct {
        int idioma;
        const char* told;
    } cases[] = {{0, "Procesando mensaje..."}, {1, "Processant missatge..."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        state().Idioma = c.idioma;
        ConfigVoiceWindow cfg(&callButton);
        cfg.show();
        // A window that is not exposed gets no paint events, and the indicator's text could not be
        // caught.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&cfg));
        test::click(in(&cfg, "Option2"));
        // Placed after the window is up and before the choice, so it sees what is painted while
        // the file is processed.
        PaintedTexts painted(in<QLabel>(&cfg, "Label2"));
        answers << cq;
        test::click(in(&cfg, "Command4"));
        // The text is gone again by the time the click returns, as the next check shows; the
        // record of paintings is the evidence that it was shown.
        EXPECT_TRUE(painted.texts.contains(QString::fromUtf8(c.told))) << painted.texts.join('|').toStdString();
        EXPECT_TRUE(in<QLabel>(&cfg, "Label2")->text().isEmpty());
        EXPECT_EQ(shown().size(), 1);
    }
    state().Idioma = 0;
}

TEST_F(ConfigVoiceTest, TheWindowSpeaksCatalan)
{
    state().Idioma = 1;
    // Built after the language is set, since its texts are checked straight after construction.
    ConfigVoiceWindow cfg(&callButton);
    EXPECT_EQ(in<QRadioButton>(&cfg, "Option1")->text(), "Sense missatge");
    EXPECT_EQ(in<QGroupBox>(&cfg, "Frame2")->title(), "Missatge de crida");
    EXPECT_EQ(in<QPushButton>(&cfg, "Command5")->text(), "Gravar missatge");
    test::click(in(&cfg, "Option2"));
    test::click(in(&cfg, "Command4"));  // cancelled
    EXPECT_EQ(shown(), QStringList{"No té cap missatge seleccionat"});
    state().Idioma = 0;
}

// "Grabar mensaje" records from the sound input into the file the operator
// names, and a second press ends the file.
class RecordMessageTest : public ConfigVoiceTest {
protected:
    // Names the operator will give for the recording, taken from the front; none left means the
    // question was cancelled.
    QStringList names;
    // The sound inputs the next capture will offer. An empty list is a computer without one.
    QStringList cards{"Test card"};
    // Points to the capture made last, which belongs to whoever asked the factory for it; null
    // until a recording has been started.
    SyntheticCapture* card = nullptr;
    WavNamer namerBefore;
    CaptureFactory captureBefore;

    RecordMessageTest()
    {
        QDir().mkpath(folder.file("VoiceKeyer"));
        namerBefore = setWavNamer([this](const QString&) { return names.isEmpty() ? QString() : names.takeFirst(); });
        captureBefore = setCaptureFactory([this] {
            auto c = std::make_unique<SyntheticCapture>();
            // Copied when the capture is made, so a change to the list takes effect with the next
            // recording.
            c->cards = cards;
            card = c.get();
            return std::unique_ptr<AudioCapture>(std::move(c));
        });
    }
    ~RecordMessageTest() override
    {
        setWavNamer(namerBefore);
        setCaptureFactory(captureBefore);
    }
    // The advice, in Spanish, that comes before the file is named; the tests expect it as the
    // first message of a recording.
    QString advice() const
    {
        return "Se aconseja guardar los mensajes en la carpeta " + QDir::toNativeSeparators(folder.file("VoiceKeyer"));
    }
};

TEST_F(RecordMessageTest, TheMessageIsRecordedIntoTheNamedFile)
{
    const QString cq = folder.file("VoiceKeyer/CQ.wav");
    ConfigVoiceWindow cfg(&callButton);
    cfg.show();
    auto* record = in<QPushButton>(&cfg, "Command5");
    // Named without its extension, then again over the first take.
    for (const double seconds : {2.0, 1.0}) {
        SCOPED_TRACE(seconds);
        // The name has no extension, and the file is looked for as CQ.wav. The second take is
        // shorter than the first, so sound left over from the first would show in the length.
        names << folder.file("VoiceKeyer/CQ");
        test::click(record);
        EXPECT_EQ(shown(), QStringList{advice()});
        EXPECT_EQ(record->text(), "Parar grabación");
        ASSERT_TRUE(card && card->running());
        // Feeds the sound at once, so a take of 2 s does not need 2 s of waiting.
        card->produce(seconds);
        test::click(record);
        EXPECT_EQ(shown(), QStringList{"Mensaje grabado en " + QDir::toNativeSeparators(cq)});
        EXPECT_EQ(record->text(), "Grabar mensaje");
        const test::Decoded d = test::decode(cq);
        EXPECT_EQ(d.codec, "pcm_s16le");
        EXPECT_EQ(d.channels, 1);
        EXPECT_EQ(d.sampleRate, 44100);
        EXPECT_NEAR(d.seconds, seconds, 0.01);
        // 0.45 of full scale is about 14746: a file of the right length but silent would fail
        // here.
        EXPECT_GT(d.peak, 0.45 * 32768);
    }
    // Hidden files are listed too, so a temporary file left by either take would be found.
    EXPECT_EQ(QDir(folder.file("VoiceKeyer")).entryList({"*CQ*"}, QDir::Files | QDir::Hidden), QStringList{"CQ.wav"});

    // Closing the window ends the recording with what it has.
    names << folder.file("VoiceKeyer/Short.WAV");
    test::click(record);
    shown();
    card->produce(0.5);
    cfg.close();
    // The name already ends in the extension, in capitals, and is kept as given with nothing
    // added.
    EXPECT_EQ(shown(), QStringList{"Mensaje grabado en " + QDir::toNativeSeparators(folder.file("VoiceKeyer/Short.WAV"))});
    EXPECT_NEAR(test::decode(folder.file("VoiceKeyer/Short.WAV")).seconds, 0.5, 0.01);
}

TEST_F(RecordMessageTest, RecordingSpeaksCatalan)
{
    state().Idioma = 1;
    const QString cq = folder.file("VoiceKeyer/CQ.wav");
    ConfigVoiceWindow cfg(&callButton);
    auto* record = in<QPushButton>(&cfg, "Command5");
    names << cq;
    test::click(record);
    EXPECT_EQ(shown(), QStringList{"S'aconsella guardar els missatges en la carpeta "
                                   + QDir::toNativeSeparators(folder.file("VoiceKeyer"))});
    EXPECT_EQ(record->text(), "Aturar gravació");
    card->produce(0.25);
    test::click(record);
    EXPECT_EQ(shown(), QStringList{"Missatge gravat a " + QDir::toNativeSeparators(cq)});
    EXPECT_EQ(record->text(), "Gravar missatge");
    state().Idioma = 0;
    // The file is decoded while the window still exists, so the second press must have finished
    // it.
    EXPECT_NEAR(test::decode(cq).seconds, 0.25, 0.01);
}

TEST_F(RecordMessageTest, WhatCannotBeRecordedIsTold)
{
    const struct {
        int idioma;
        QStringList cards;
        QString name;
        QString told;
    } cases[] = {
        {0, {}, "CQ", "Este ordenador no tiene ninguna entrada de sonido"},
        {1, {}, "CQ", "Aquest ordinador no té cap entrada de so"},
        {0, {"Test card"}, "no/such/folder/CQ", "No se puede grabar el mensaje: "},
        {1, {"Test card"}, "no/such/folder/CQ", "No es pot gravar el missatge: "},
        {0, {"Test card"}, "", ""},  // the name asked for and not given
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told.toStdString());
        state().Idioma = c.idioma;
        // Set before the click, as the factory copies the list when it makes the capture.
        cards = c.cards;
        ConfigVoiceWindow cfg(&callButton);
        names << (c.name.isEmpty() ? QString() : folder.file("VoiceKeyer/" + c.name));
        test::click(in(&cfg, "Command5"));
        const QStringList told = shown();
        // The advice comes first in all the cases; a failure adds a second message, while a name
        // not given adds none.
        ASSERT_EQ(told.size(), c.told.isEmpty() ? 1 : 2);
        if (!c.told.isEmpty()) {
            // Compared by its beginning, because the reason after the colon can vary with the
            // system.
            EXPECT_TRUE(told[1].startsWith(c.told)) << told[1].toStdString();
        }
        EXPECT_EQ(in<QPushButton>(&cfg, "Command5")->text(), c.idioma == 0 ? "Grabar mensaje" : "Gravar missatge");
    }
    state().Idioma = 0;
    // A recording that failed must leave nothing behind, not even a hidden file.
    EXPECT_TRUE(QDir(folder.file("VoiceKeyer")).entryList({"*CQ*"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ConfigVoiceTest, TheSettingsButtonStopsTheCallFirst)
{
    KeyerDeviceFactory devices = setKeyerDeviceFactory([] {
        // Static because the window, and the devices writing here, live until the base fixture is
        // destroyed, after this test's own variables are gone.
        static Events sink;
        KeyerDeviceSet d;
        auto s = std::make_unique<VirtualScheduler>();
        // Both take the clock by reference; it is moved into the set afterwards, which leaves its
        // address unchanged.
        d.port = std::make_unique<RecordingPtt>(*s, sink);
        d.player = std::make_unique<RecordingPlayer>(*s, sink);
        d.scheduler = std::move(s);
        return d;
    });
    const QString cq = folder.file("VoiceKeyer/CQ.wav");
    writeWav(cq, 2);
    Database::open("Extres.mdb")
        .exec("INSERT INTO [Fitxers so] ([COM], [FITXER SO 1], [TEMPS 1], [ROGER BEEP], [DEMORA]) VALUES (1, ?, 2, 0, 5)",
              {cq});
    open();
    test::press(w->grid(), Qt::Key_F10);
    ASSERT_TRUE(state().CridaActiva);
    bool stoppedFirst = false;
    QString title;
    // Closes the settings window as soon as it is up.
    QTimer watch;
    // The click below does not return while the modal window is up, so the window is examined and
    // closed from this timer.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        watch.stop();
        // Read while the settings window is still open: a call stopped after it closed would give
        // false here.
        stoppedFirst = !state().CridaActiva;
        title = modal->windowTitle();
        static_cast<QDialog*>(modal)->reject();
    });
    watch.start(10);
    // The call has just started on a clock that is not advanced, so it cannot have ended by
    // itself.
    test::click(ctl("Command5"));
    EXPECT_TRUE(stoppedFirst);
    EXPECT_EQ(title, "Configurar Voice Keyer");
    setKeyerDeviceFactory(devices);
}

}  // namespace

namespace {

// The real devices on a machine that may have neither a serial port nor sound.
TEST(RealKeyerDevices, WorkWithoutHardware)
{
    SerialPtt port;
    QString reason;
    // A number far above the ports expected on a machine, so opening fails with or without serial
    // hardware; the reason must name the port.
    EXPECT_FALSE(port.open(99, &reason));
    EXPECT_TRUE(reason.startsWith("COM 99"));
    EXPECT_FALSE(port.isOpen());
    port.setRts(false);  // harmless while closed
    port.close();

    SpeakerPlayer player;
    // A missing file must neither block nor fail the test; playing it and stopping it simply have
    // to return.
    player.play("/no/such/file.wav");
    player.stop();

    QtScheduler timers;
    int ticks = 0;
    timers.onTick = [&](KeyerTimer t) {
        // The count goes up on Progress ticks alone. The second tick stops its own timer from
        // inside the callback, which has to hold, or the count would pass 2.
        if (t == KeyerTimer::Progress && ++ticks == 2)
            timers.stop(KeyerTimer::Progress);
    };
    timers.start(KeyerTimer::EndOfMessage, 0);  // 0 ms does not run
    EXPECT_FALSE(timers.running(KeyerTimer::EndOfMessage));
    timers.start(KeyerTimer::Progress, 1);
    EXPECT_TRUE(waitFor([&] { return ticks == 2; }));
    EXPECT_FALSE(timers.running(KeyerTimer::Progress));
    EXPECT_GE(timers.now(), 0);
    // The time is in ms of the day: 24 * 60 * 60 * 1000 = 86400000 is the first value out of
    // range.
    EXPECT_LT(timers.now(), 86400000);
}

}  // namespace
