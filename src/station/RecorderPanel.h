#pragma once

#include "station/AudioCapture.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QTimer;
class QWidget;

namespace kx {

class LogWindow;

namespace station {

class ContestRecorder;

// Where a log window's recorder captures and which clock names its files:
// a test installs a synthetic card and its own clock; an empty function
// puts this computer's cards and the program clock back.
struct RecorderDevices {
    std::function<std::unique_ptr<AudioCapture>()> capture;
    std::function<QDateTime()> clock;
};
RecorderDevices setRecorderDevices(RecorderDevices devices);

// The tab "MP3" of the log window: records the station's audio into the
// folder MP3, a new file every N minutes named by the date and time it
// starts, with a progress bar over the file and two level meters. A
// closing window finishes the file.
class RecorderPanel : public QObject {
    Q_OBJECT
public:
    RecorderPanel(LogWindow& log, QWidget* page);
    ~RecorderPanel() override;

    bool EstaGravant() const { return recording_; }
    ContestRecorder* Gravador() const { return recorder_.get(); }

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void setUp();            // SSTab1_Click on the tab
    void chooseCard();       // Combo1_Click
    void chooseFileFormat(); // Combo3_Click
    void record();           // Command9_Click
    void stop();             // Command8_Click
    void minuteTick();       // Timer2_Timer
    void secondTick();       // Timer3_Timer
    void fillLines();
    bool startFile(const QDateTime& at);
    void showFile(const QString& name);

    LogWindow& log_;
    std::unique_ptr<ContestRecorder> recorder_;
    bool recording_ = false;
    int MinutsGravantMP3 = 0;
    int minutesPerFile_ = 0;
    QWidget* picture11_ = nullptr;
    QWidget* picture15_ = nullptr;
    QComboBox* combo_[4] = {};
    QScrollBar* hScroll2_ = nullptr;
    QLineEdit* text8_ = nullptr;
    QPushButton* command9_ = nullptr;
    QPushButton* command8_ = nullptr;
    QLabel* label57_ = nullptr;
    QLabel* label56_ = nullptr;
    QProgressBar* progressBar2_ = nullptr;
    QFrame* shapes_[2][28] = {};
    QTimer* timer2_ = nullptr;
    QTimer* timer3_ = nullptr;
};

}  // namespace station
}  // namespace kx
