#pragma once

#include "station/KeyerSettings.h"
#include "station/MessageRecorder.h"

#include <QDialog>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kx::station {

// `ConfigVoice`, "Configurar Voice Keyer": the serial port of the voice
// keyer, its calling message and roger beep with their lengths, kept in the
// row of `Fitxers so`. Each choice enables or disables the log window's
// call button at once; Ok stores the row, the close box drops the changes.
// "Grabar mensaje" records a message from the sound input into a WAV file
// the operator names, until pressed again.
class ConfigVoiceWindow : public QDialog {
    Q_OBJECT
public:
    static const QString Name;  // "ConfigVoice"

    // `callButton`: the log window's `Command3`, or null.
    explicit ConfigVoiceWindow(QPushButton* callButton, QWidget* parent = nullptr);

    const KeyerSettings& row() const { return row_; }

protected:
    void reject() override;

private:
    void build();
    void noMessage();       // Option1
    void withMessage();     // Option2
    void noRogerBeep();     // Option3
    void withRogerBeep();   // Option4
    void chooseMessage();   // Command4
    void chooseRogerBeep(); // Command2
    void accept() override; // Command3 "Ok"
    void recordMessage();   // Command5: starts recording, or stops it
    void finishMessage();
    void done(int result) override;
    void setCallEnabled(bool on);
    void showPort();
    QString keyerFolder() const;

    QPushButton* call_;
    MessageRecorder message_;
    QString recordCaption_;
    QPushButton* command5_ = nullptr;
    KeyerSettings row_;
    QLineEdit* text1_ = nullptr;
    QLabel* portDevice_ = nullptr;
    QGroupBox* frame3_ = nullptr;
    QLineEdit* text2_ = nullptr;
    QLineEdit* text3_ = nullptr;
    QRadioButton* option_[4] = {};
    QPushButton* command4_ = nullptr;
    QPushButton* command2_ = nullptr;
    QLabel* label2_ = nullptr;
    QLabel* label4_ = nullptr;
};

// Opens the window modally over `owner`.
void runConfigVoice(QWidget* owner, QPushButton* callButton);

// Where the window asks for a WAV file: a test installs an answer (a
// function of the folder the dialog opens in; "" cancels); an empty
// function puts the file dialog back. Returns the one before.
using WavChooser = std::function<QString(const QString& folder)>;
WavChooser setWavChooser(WavChooser chooser);

// Where "Grabar mensaje" asks the name of the file to record into: a test
// installs an answer (a function of the folder the dialog opens in; ""
// cancels); an empty function puts the file dialog back. Returns the one before.
using WavNamer = std::function<QString(const QString& folder)>;
WavNamer setWavNamer(WavNamer namer);

}  // namespace kx::station
