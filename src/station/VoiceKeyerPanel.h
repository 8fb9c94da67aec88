#pragma once

#include "station/KeyerDevices.h"

#include <QObject>

#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace kx {

class LogWindow;

namespace station {

class VoiceKeyer;

// The devices a log window's voice keyer drives.
struct KeyerDeviceSet {
    std::unique_ptr<PttPort> port;
    std::unique_ptr<SoundPlayer> player;
    std::unique_ptr<KeyerScheduler> scheduler;
};
// Where a new window's keyer gets its devices: a test installs recording
// ones; an empty function puts the real ones back. Returns the one before.
using KeyerDeviceFactory = std::function<KeyerDeviceSet()>;
KeyerDeviceFactory setKeyerDeviceFactory(KeyerDeviceFactory factory);

// The voice-keyer panel of the log window (`Picture8`): F10 or the call
// button `Command3` start and stop a call, the repeat box `Check3` and the
// pause box `Text2` stop a running one, and the settings button `Command5`
// opens the settings after stopping it. The panel's starts and stops go to
// its own window, not to the window with the focus. A closing window drops RTS.
class VoiceKeyerPanel : public QObject {
    Q_OBJECT
public:
    explicit VoiceKeyerPanel(LogWindow& log);
    ~VoiceKeyerPanel() override;

    VoiceKeyer& keyer() const { return *keyer_; }

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    enum class Toggle { StartOrStop, Stop };
    void later(Toggle what);
    void stopFromPanel();
    void openSettings();
    void showProgress();

    LogWindow& log_;
    KeyerDeviceSet devices_;
    VoiceKeyer* keyer_;
    QPushButton* command3_;
    QCheckBox* check3_;
    QLineEdit* text2_;
    QProgressBar* progress_;
};

}  // namespace station
}  // namespace kx
