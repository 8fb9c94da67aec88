/*
 * Ties the log window's controls to a voice keyer and the devices it drives. Clicks and the
 * keyer's own end and failure signals do not call the keyer directly: later() queues
 * LogEntry::voiceKeyer(), and the keyer starts and stops on the window's voiceKeyerToggled signal.
 * The shared flag state().CridaActiva decides whether a queued stop still has work to do. Closing
 * the window or destroying the panel bypasses that path and shuts the keyer down at once.
 */
#include "station/VoiceKeyerPanel.h"

#include "log/LogEntry.h"
#include "log/LogWindow.h"
#include "schema/ProgramFolder.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "station/ConfigVoiceWindow.h"
#include "station/VoiceKeyer.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace kx::station {

namespace {

KeyerDeviceFactory& deviceFactory()
{
    static KeyerDeviceFactory factory;
    return factory;
}

KeyerDeviceSet realDevices()
{
    KeyerDeviceSet d;
    d.port = std::make_unique<SerialPtt>();
    d.player = std::make_unique<SpeakerPlayer>();
    d.scheduler = std::make_unique<QtScheduler>();
    return d;
}

}  // namespace

// Affects panels built afterwards; an existing one keeps the devices it took in its constructor.
KeyerDeviceFactory setKeyerDeviceFactory(KeyerDeviceFactory factory)
{
    KeyerDeviceFactory before = std::move(deviceFactory());
    deviceFactory() = std::move(factory);
    return before;
}

// devices_ is declared before keyer_, so the devices exist when the keyer takes references to
// them; swapping the two members would break this.
VoiceKeyerPanel::VoiceKeyerPanel(LogWindow& log)
    : QObject(&log),
      log_(log),
      devices_(deviceFactory() ? deviceFactory()() : realDevices()),
      keyer_(new VoiceKeyer(*devices_.port, *devices_.player, *devices_.scheduler, this)),
      command3_(log.findChild<QPushButton*>(QStringLiteral("Command3"))),
      check3_(log.findChild<QCheckBox*>(QStringLiteral("Check3"))),
      text2_(log.findChild<QLineEdit*>(QStringLiteral("Text2"))),
      progress_(log.findChild<QProgressBar*>(QStringLiteral("ProgressBar1")))
{
    keyer_->stopSound = ProgramFolder::file(QStringLiteral("stop.wav"));
    keyer_->repeatPause = [this]() -> std::optional<double> {
        if (!check3_->isChecked())
            return std::nullopt;
        // A pause box that holds no number does not repeat.
        bool number = false;
        const double pause = text2_->text().trimmed().toDouble(&number);
        return number && pause >= 0 ? std::optional<double>(pause) : std::nullopt;
    };

    connect(&log, &LogWindow::voiceKeyerToggled, this, [this](bool calling) {
        if (calling)
            keyer_->start();
        else
            keyer_->stop();
    });
    connect(command3_, &QPushButton::clicked, this, [this] { later(Toggle::StartOrStop); });
    // clicked follows a click, not setChecked(), so code that sets the box does not stop a call.
    connect(check3_, &QCheckBox::clicked, this, &VoiceKeyerPanel::stopFromPanel);
    connect(log.findChild<QPushButton*>(QStringLiteral("Command5")), &QPushButton::clicked, this,
            &VoiceKeyerPanel::openSettings);
    text2_->installEventFilter(this);
    log.installEventFilter(this);

    connect(keyer_, &VoiceKeyer::progressChanged, this, &VoiceKeyerPanel::showProgress);
    connect(keyer_, &VoiceKeyer::endedWithoutRepeat, this, [this] { later(Toggle::Stop); });
    connect(keyer_, &VoiceKeyer::portFailed, this, [this](const QString& reason) {
        say(&log_, MsgIcon::Exclamation, QStringLiteral("No se puede abrir el puerto serie ") + reason,
            QStringLiteral("No es pot obrir el port sèrie ") + reason, QStringLiteral("Voice Keyer"),
            QStringLiteral("Voice Keyer"));
        later(Toggle::Stop);
    });
    connect(keyer_, &VoiceKeyer::noSoundOutput, this, [this] {
        say(&log_, MsgIcon::Exclamation,
            QStringLiteral("No hay salida de sonido: el mensaje no se puede emitir y el transmisor no se activa."),
            QStringLiteral("No hi ha sortida de so: el missatge no es pot emetre i el transmissor no s'activa."),
            QStringLiteral("Voice Keyer"), QStringLiteral("Voice Keyer"));
        later(Toggle::Stop);
    });
}

VoiceKeyerPanel::~VoiceKeyerPanel()
{
    // This has to run while devices_ still exists: the members are destroyed before the QObject
    // base deletes the child keyer_.
    keyer_->shutDown();
}

bool VoiceKeyerPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == text2_ && event->type() == QEvent::FocusIn)
        stopFromPanel();
    if (watched == &log_ && event->type() == QEvent::Close) {
        // The transmitter is never left keyed by a window that is gone.
        keyer_->shutDown();
        // The flag is cleared directly here, without waiting for a queued toggle.
        if (state().CridaActiva) {
            state().CridaActiva = false;
            progress_->hide();
        }
    }
    return QObject::eventFilter(watched, event);
}

void VoiceKeyerPanel::stopFromPanel()
{
    later(Toggle::Stop);
}

void VoiceKeyerPanel::later(Toggle what)
{
    // F10's own toggle, after the present event as the keystroke would be,
    // but on this window whatever window holds the focus by then: a stop
    // never lands elsewhere and leaves the panel on "Parar (F10)".
    QMetaObject::invokeMethod(
        this,
        [this, what] {
            // Checked when the queued call runs, not when it is posted: voiceKeyer() is a toggle,
            // so a stop that finds no call active must not run it, or it would start one.
            const bool go = what == Toggle::Stop ? state().CridaActiva : command3_->isEnabled();
            if (LogEntry* entry = LogEntry::of(log_); entry && go)
                entry->voiceKeyer();
        },
        Qt::QueuedConnection);
}

void VoiceKeyerPanel::openSettings()
{
    if (state().CridaActiva) {
        later(Toggle::Stop);
        // The stop is done before the settings open.
        for (int pass = 0; pass < 50 && state().CridaActiva; ++pass)
            QApplication::processEvents();
    }
    runConfigVoice(&log_, command3_);
}

void VoiceKeyerPanel::showProgress()
{
    // The range goes first because QProgressBar ignores a value outside it. Milliseconds of a day,
    // up to 86,400,000, fit an int.
    progress_->setRange(int(keyer_->progressMinimum()), int(keyer_->progressMaximum()));
    progress_->setValue(int(keyer_->progressValue()));
}

}  // namespace kx::station
