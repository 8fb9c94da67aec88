/*
 * Builds the recorder page of a log window and drives a ContestRecorder from it. Showing the tab
 * makes a new recorder and fills the lists of cards, lines and formats; record checks the input,
 * hands the chosen settings to the recorder and starts the first file. From then on one timer
 * counts minutes and changes files, and another moves the progress bar and the level meters. The
 * flag recording_ ties these together: while it is set, the tab does not rebuild the recorder and
 * a second record is ignored. Stopping, closing the window and a failed change of file all end in
 * stop.
 */
#include "station/RecorderPanel.h"

#include "log/LogWindow.h"
#include "schema/ProgramFolder.h"
#include "shell/Messages.h"
#include "shell/OutputFiles.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"
#include "station/ContestRecorder.h"
#include "station/RecordingRules.h"
#include "tools/ProgramClock.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>

#include <utility>

namespace kx::station {

namespace {

// Index of the tab whose showing triggers setUp; it has to follow the order of the log window's
// tabs.
constexpr int kRecorderTab = 2;

// Holds the replacement clock. It is empty until setRecorderDevices gives one, and programNow then
// falls back on the program clock.
std::function<QDateTime()>& recorderClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

QLabel* caption(QWidget* parent, const char* name, const QString& text, const QRect& at)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(at);
    return l;
}

// The number in the object name is one more than the index in combo_: combo_[0] is "Combo1".
QComboBox* list(QWidget* parent, int n, const QRect& at)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QStringLiteral("Combo%1").arg(n));
    c->setGeometry(at);
    return c;
}

// Rectangles 0 to 15 are green, 16 to 22 yellow and those from 23 on red.
QString meterColour(int index)
{
    if (index <= 15)
        return QStringLiteral("#00ff00");
    return index <= 22 ? QStringLiteral("#ffff00") : QStringLiteral("#ff0000");
}

QDateTime programNow()
{
    return recorderClock() ? recorderClock()() : ProgramClock::now();
}

}  // namespace

// Returns what was in force before, so a caller can put it back by passing the result in again.
RecorderDevices setRecorderDevices(RecorderDevices d)
{
    RecorderDevices before;
    before.capture = setCaptureFactory(std::move(d.capture));
    before.clock = std::exchange(recorderClock(), std::move(d.clock));
    return before;
}

// Lays out the widgets and connects them, but makes no recorder: recorder_ stays null until the
// tab is first shown, which is why the slots test it.
RecorderPanel::RecorderPanel(LogWindow& log, QWidget* page) : QObject(&log), log_(log)
{
    picture11_ = new QWidget(page);
    picture11_->setObjectName(QStringLiteral("Picture11"));
    picture11_->setGeometry(4, 4, 366, 250);
    caption(picture11_, "SoundCardCaption", QStringLiteral("Sound Card"), {4, 2, 200, 16});
    combo_[0] = list(picture11_, 1, {4, 18, 356, 24});
    caption(picture11_, "MixerCaption", QStringLiteral("Mixer"), {4, 46, 200, 16});
    combo_[1] = list(picture11_, 2, {4, 62, 356, 24});
    caption(picture11_, "VolumeCaption", QStringLiteral("Volume"), {4, 90, 200, 16});
    hScroll2_ = new QScrollBar(Qt::Horizontal, picture11_);
    hScroll2_->setObjectName(QStringLiteral("HScroll2"));
    hScroll2_->setGeometry(4, 106, 356, 18);
    hScroll2_->setRange(0, 100);
    hScroll2_->setValue(100);
    // The file formats are four letters at most; the room goes to the wave
    // formats, whose longest ("WMA 128 kBit/s, 44.100 kHz, Stereo") was cut.
    caption(picture11_, "FileFormatCaption", QStringLiteral("File Format"), {4, 130, 80, 16});
    combo_[2] = list(picture11_, 3, {4, 146, 80, 24});
    combo_[2]->addItems(recordingFileFormats());
    caption(picture11_, "WaveFormatCaption", QStringLiteral("Wave Format"), {90, 130, 200, 16});
    combo_[3] = list(picture11_, 4, {90, 146, 270, 24});
    // These entries stand only until setUp; chooseFileFormat then replaces them with the formats
    // the recorder names.
    combo_[3]->addItems({QStringLiteral("WAV"), QStringLiteral("MP3"), QStringLiteral("WMA")});
    caption(picture11_, "EveryCaption", QStringLiteral("Generar un fichero nuevo cada"), {4, 184, 200, 20});
    text8_ = new QLineEdit(QStringLiteral("30"), picture11_);
    text8_->setObjectName(QStringLiteral("Text8"));
    text8_->setGeometry(206, 182, 44, 24);
    caption(picture11_, "MinutesCaption", QStringLiteral("minutos."), {256, 184, 100, 20});

    command9_ = new QPushButton(QStringLiteral("Rec"), page);
    command9_->setObjectName(QStringLiteral("Command9"));
    command9_->setGeometry(376, 4, 80, 30);
    command8_ = new QPushButton(QStringLiteral("Stop"), page);
    command8_->setObjectName(QStringLiteral("Command8"));
    command8_->setGeometry(462, 4, 80, 30);

    picture15_ = new QWidget(page);
    picture15_->setObjectName(QStringLiteral("Picture15"));
    picture15_->setGeometry(376, 40, 172, 214);
    caption(picture15_, "Label60", QStringLiteral("Proceso de grabación"), {2, 0, 168, 18})
        ->setStyleSheet(QStringLiteral("font-weight: bold;"));
    label57_ = caption(picture15_, "Label57", QStringLiteral("Nom del fitxer"), {2, 20, 168, 34});
    label57_->setWordWrap(true);
    caption(picture15_, "Label55", QStringLiteral("Min. 0"), {2, 58, 60, 16});
    label56_ = caption(picture15_, "Label56", QStringLiteral("Min. 0"), {110, 58, 60, 16});
    label56_->setAlignment(Qt::AlignRight);
    progressBar2_ = new QProgressBar(picture15_);
    progressBar2_->setObjectName(QStringLiteral("ProgressBar2"));
    progressBar2_->setGeometry(2, 76, 168, 12);
    progressBar2_->setTextVisible(false);
    const char* meterNames[2] = {"Shape1", "Shape2"};
    for (int m = 0; m < 2; ++m) {
        caption(picture15_, m == 0 ? "Label58" : "Label59", m == 0 ? QStringLiteral("Left") : QStringLiteral("Right"),
                {2, 96 + m * 50, 80, 16});
        // Each rectangle takes 6 pixels, 5 of them filled, so number 10 starts at x = 62. The
        // colours are set once here, and secondTick only shows or hides.
        for (int i = 0; i < kMeterRectangles; ++i) {
            auto* r = new QFrame(picture15_);
            setArrayMember(r, QString::fromLatin1(meterNames[m]), i);
            r->setGeometry(2 + i * 6, 114 + m * 50, 5, 20);
            r->setStyleSheet(QStringLiteral("background-color: %1;").arg(meterColour(i)));
            r->hide();
            shapes_[m][i] = r;
        }
    }
    picture15_->hide();

    timer2_ = new QTimer(this);
    timer2_->setObjectName(QStringLiteral("Timer2"));
    // One tick a minute, counted by minuteTick. Both timers are only prepared here; record starts
    // them.
    timer2_->setInterval(60000);
    timer3_ = new QTimer(this);
    timer3_->setObjectName(QStringLiteral("Timer3"));
    timer3_->setInterval(1000);

    connect(log.tabs(), &QTabWidget::currentChanged, this, [this](int tab) {
        // Coming back to the tab during a recording must not run setUp, which would destroy the
        // recorder at work.
        if (tab == kRecorderTab && !recording_)
            setUp();
    });
    // The signal activated comes only from the user's choice, so filling the list in code does not
    // call chooseCard. The file format list uses currentIndexChanged, which code triggers too,
    // hence the blocker in setUp.
    connect(combo_[0], &QComboBox::activated, this, &RecorderPanel::chooseCard);
    connect(combo_[2], &QComboBox::currentIndexChanged, this, &RecorderPanel::chooseFileFormat);
    connect(command9_, &QPushButton::clicked, this, &RecorderPanel::record);
    connect(command8_, &QPushButton::clicked, this, &RecorderPanel::stop);
    connect(timer2_, &QTimer::timeout, this, &RecorderPanel::minuteTick);
    connect(timer3_, &QTimer::timeout, this, &RecorderPanel::secondTick);
    log.installEventFilter(this);
}

RecorderPanel::~RecorderPanel()
{
    // Covers a window destroyed without a Close event; after one, the event filter has already
    // stopped the recording.
    if (recording_)
        stop();
}

bool RecorderPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A closing window finishes the file it was recording.
    if (watched == &log_ && event->type() == QEvent::Close && recording_)
        stop();
    return QObject::eventFilter(watched, event);
}

// Starts afresh with a new recorder and rereads cards, lines and formats, so choices made earlier
// on this page in these lists are lost each time the tab is shown.
void RecorderPanel::setUp()
{
    recorder_.reset();  // the earlier card lets go first
    recorder_ = std::make_unique<ContestRecorder>(makeAudioCapture());
    {
        const QSignalBlocker quiet(combo_[0]);
        combo_[0]->clear();
        for (int i = 0; i < recorder_->GetDeviceCount(); ++i)
            combo_[0]->addItem(recorder_->GetDeviceName(i));
        combo_[0]->setCurrentIndex(recorder_->DeviceIndex);
    }
    fillLines();
    {
        // Choosing "MP3" refills the wave formats even when it was chosen already.
        const QSignalBlocker quiet(combo_[2]);
        combo_[2]->setCurrentIndex(1);
    }
    // Called by hand because the signal was blocked: it fills the wave formats exactly once,
    // whether or not the index changed.
    chooseFileFormat();
    command8_->setEnabled(false);
    command9_->setEnabled(true);
}

// The lines belong to the current card, so this has to follow each change of device.
void RecorderPanel::fillLines()
{
    combo_[1]->clear();
    for (int i = 0; i < recorder_->GetDeviceLineCount(); ++i)
        combo_[1]->addItem(recorder_->GetDeviceLineName(i));
    combo_[1]->setCurrentIndex(recorder_->DeviceLineIndex);
}

void RecorderPanel::chooseCard()
{
    // Choosing the same card again returns early and so keeps the line already selected.
    if (!recorder_ || combo_[0]->currentIndex() == recorder_->DeviceIndex)
        return;
    recorder_->setDevice(combo_[0]->currentIndex());
    fillLines();
}

void RecorderPanel::chooseFileFormat()
{
    if (!recorder_)
        return;
    combo_[3]->clear();
    recorder_->setFileFormat(combo_[2]->currentIndex());
    for (int i = 0; i < recorder_->WaveFormatCount(); ++i) {
        // WaveFormatIdx serves as a cursor here, since WaveFormatName takes no index and answers
        // for the current one. It is put back to 0 afterwards so that recorder and list agree.
        recorder_->WaveFormatIdx = i;
        combo_[3]->addItem(recorder_->WaveFormatName());
    }
    recorder_->WaveFormatIdx = 0;
    // With no wave formats the list stays empty and nothing is selected; record refuses that case
    // by the count.
    combo_[3]->setCurrentIndex(recorder_->WaveFormatIdx);
}

void RecorderPanel::showFile(const QString& name)
{
    label57_->setText((state().Idioma == 0 ? QStringLiteral("Fichero actual.: ") : QStringLiteral("Fitxer actual.: "))
                      + name);
    // Draws the name at once instead of waiting for the event loop, which starting the recorder
    // may hold up.
    label57_->repaint();
}

// Opens the next file with the settings the recorder already has. On failure it tells the user why
// and returns false, leaving the panel's state to the caller: record just returns, while
// minuteTick has to call stop.
bool RecorderPanel::startFile(const QDateTime& at)
{
    // This station's own folder, never a connected share, where another
    // station's file of the same second has the same name; a name taken
    // already (a link too, even one to nothing) gets the next copy number.
    const QDir folder(ProgramFolder::ownPath());
    folder.mkpath(QStringLiteral("MP3"));
    QString name;
    // The empty name forces the first pass with copy 1. The loop ends at the first free name, so
    // it relies on recordingFileName giving a different name for each copy number.
    for (int copy = 1; name.isEmpty() || pathTaken(folder.filePath(QStringLiteral("MP3/") + name)); ++copy)
        name = recordingFileName(at, combo_[2]->currentText(), copy);
    recorder_->SetOutputFileName(folder.filePath(QStringLiteral("MP3/") + name));
    showFile(name);
    QString reason;
    if (recorder_->StartRecord(2, 44100, &reason))
        return true;
    say(&log_, MsgIcon::Exclamation, QStringLiteral("No se puede grabar: ") + reason,
        QStringLiteral("No es pot gravar: ") + reason, QStringLiteral("MP3"), QStringLiteral("MP3"));
    return false;
}

// The checks come first and change nothing, so a refusal leaves the panel ready for another try.
// The panel switches to its recording state only after the first file has really started.
void RecorderPanel::record()
{
    if (!recorder_ || recording_)
        return;
    if (recorder_->GetDeviceCount() == 0) {
        say(&log_, MsgIcon::Exclamation, QStringLiteral("Este ordenador no tiene ninguna entrada de sonido"),
            QStringLiteral("Aquest ordinador no té cap entrada de so"), QStringLiteral("MP3"), QStringLiteral("MP3"));
        return;
    }
    if (recorder_->WaveFormatCount() == 0) {
        say(&log_, MsgIcon::Exclamation, QStringLiteral("Este programa no graba ficheros ") + combo_[2]->currentText(),
            QStringLiteral("Aquest programa no grava fitxers ") + combo_[2]->currentText(), QStringLiteral("MP3"),
            QStringLiteral("MP3"));
        return;
    }
    bool number = false;
    // Blanks around the number are accepted, but an empty field or "1.5" is not a whole number and
    // is refused along with 0 and negatives.
    const int minutes = text8_->text().trimmed().toInt(&number);
    if (!number || minutes < 1) {
        refuse(&log_, QStringLiteral("Los minutos por fichero han de ser un número entero mayor que 0"),
               QStringLiteral("Els minuts per fitxer han de ser un nombre enter més gran que 0"));
        return;
    }
    recorder_->SetDetectSilence(0);
    recorder_->SetSilenceLevel(1000);
    // The lists' choices reach the recorder only here, so changing the wave format, line or volume
    // earlier has no effect until recording starts.
    recorder_->WaveFormatIdx = combo_[3]->currentIndex();
    recorder_->DeviceLineIndex = combo_[1]->currentIndex();
    recorder_->DeviceLineVolume = hScroll2_->value();
    // Both values are set before the timers start, since minuteTick compares one with the other.
    MinutsGravantMP3 = 0;
    minutesPerFile_ = minutes;
    if (!startFile(programNow()))
        return;
    timer2_->start();
    timer3_->start();
    picture15_->show();
    // Locks the settings for the duration, so that card and format cannot change under a running
    // recording.
    picture11_->setEnabled(false);
    command9_->setEnabled(false);
    command8_->setEnabled(true);
    // One step a second: 30 minutes make a range of 1800.
    progressBar2_->setRange(0, minutes * 60);
    progressBar2_->setValue(0);
    label56_->setText(QStringLiteral("Min. ") + text8_->text());
    label56_->repaint();
    recording_ = true;
}

void RecorderPanel::minuteTick()
{
    if (!recording_)
        return;
    // With 30 minutes per file, ticks 1 to 29 return here and the 30th goes on to change files.
    if (++MinutsGravantMP3 < minutesPerFile_)
        return;
    // The running file is closed before the next is opened, as the one recorder writes both.
    recorder_->StopRecord();
    MinutsGravantMP3 = 0;
    progressBar2_->setValue(0);
    // The old file has ended and no new one began, so the timers and buttons have to go back to
    // idle.
    if (!startFile(programNow()))
        stop();
}

void RecorderPanel::secondTick()
{
    if (!recording_)
        return;
    // The bar is held at its maximum because the two timers run independently, and the last second
    // may come before the minute tick that resets it.
    if (progressBar2_->value() < progressBar2_->maximum())
        progressBar2_->setValue(progressBar2_->value() + 1);
    const int levels[2] = {meterLevel(recorder_->GetLeftInputLevel()), meterLevel(recorder_->GetRightInputLevel())};
    for (int m = 0; m < 2; ++m)
        for (int i = kMeterRectangles - 1; i >= 0; --i)
            shapes_[m][i]->setVisible(levels[m] > 0 && i <= levels[m]);
}

// Serves the Stop button, the closing window, the destructor and a failed change of file, so it
// allows for a missing recorder and for one whose file has already been stopped.
void RecorderPanel::stop()
{
    if (recorder_)
        recorder_->StopRecord();
    timer3_->stop();
    timer2_->stop();
    command8_->setEnabled(false);
    command9_->setEnabled(true);
    picture15_->hide();
    picture11_->setEnabled(true);
    recording_ = false;
}

}  // namespace kx::station
