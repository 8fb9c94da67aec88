/*
 * Lets the user set the voice keyer's COM port, pick the WAV files for the call message and the
 * roger beep, and record a new message. The constructor loads the stored settings into row_, the
 * handlers change that copy and the boxes, and only accept() writes it back. Meanwhile the owner's
 * call button is switched at once as files are chosen, so reject() has to set it again from the
 * stored row. Every way of closing ends in done(), which first finishes a running recording.
 */
#include "station/ConfigVoiceWindow.h"

#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"
#include "station/KeyerDevices.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kx::station {

const QString ConfigVoiceWindow::Name = QStringLiteral("ConfigVoice");

namespace {

const QString kYellow = QStringLiteral("background-color: #ffff00; font-weight: bold;");
const QString kDarkRed = QStringLiteral("background-color: #800000; font-weight: bold;");

// The chooser lives in a function-local static, so it is built on first use. While it is empty,
// askForWav() opens the file dialog instead.
WavChooser& wavChooser()
{
    static WavChooser chooser;
    return chooser;
}

WavNamer& wavNamer()
{
    static WavNamer namer;
    return namer;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLineEdit* pathBox(QWidget* parent, const char* name)
{
    auto* t = new QLineEdit(parent);
    t->setObjectName(QString::fromLatin1(name));
    // Read-only, so a path changes only through the handlers, which keep row_ in step with it.
    t->setReadOnly(true);
    t->setMinimumWidth(360);
    return t;
}

QLabel* indicator(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumHeight(22);
    // Each indicator starts yellow and turns dark red once a file has been chosen in this window.
    l->setStyleSheet(kYellow);
    return l;
}

// Language 0 selects Spanish; any other value gets the Catalan texts.
bool spanish()
{
    return state().Idioma == 0;
}

}  // namespace

// Hands back the previous chooser so that the caller can put it back later. Passing an empty one
// restores the file dialog.
WavChooser setWavChooser(WavChooser chooser)
{
    WavChooser before = std::move(wavChooser());
    wavChooser() = std::move(chooser);
    return before;
}

WavNamer setWavNamer(WavNamer namer)
{
    WavNamer before = std::move(wavNamer());
    wavNamer() = std::move(namer);
    return before;
}

ConfigVoiceWindow::ConfigVoiceWindow(QPushButton* callButton, QWidget* parent) : QDialog(parent), call_(callButton)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Configurar Voice Keyer"));
    build();

    row_ = keyerSettingsRow();
    // A port that was never stored shows as an empty box rather than as 0, and accept() refuses an
    // empty box.
    text1_->setText(row_.com.isNull() ? QString() : row_.com.toString());
    text2_->setText(row_.fitxerSo1);
    text3_->setText(row_.fitxerSo2);

    if (state().GravarRetols)
        RegistrarRetols(this);
    TraduirFormulari(this);
    showPort();  // after the captions: it names this computer's devices

    // setChecked() does not emit clicked(), so the handler that reveals the file button has to be
    // called by hand.
    if (!row_.fitxerSo1.isEmpty()) {
        option_[1]->setChecked(true);
        withMessage();
    } else {
        // A roger beep needs a call message, so its frame stays disabled until chooseMessage()
        // succeeds.
        frame3_->setEnabled(false);
    }
    if (!row_.fitxerSo2.isEmpty()) {
        option_[3]->setChecked(true);
        withRogerBeep();
    }
}

void ConfigVoiceWindow::build()
{
    auto* layout = new QVBoxLayout(this);

    auto* portRow = new QHBoxLayout;
    auto* label1 = new QLabel(QStringLiteral("COM Port"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    // The validator restrains typing only and cannot rule out an empty box, which is why accept()
    // checks for one.
    text1_->setValidator(new QIntValidator(1, 255, text1_));
    text1_->setMaximumWidth(60);
    portDevice_ = new QLabel(this);
    portDevice_->setObjectName(QStringLiteral("PortDevice"));
    portRow->addWidget(label1);
    portRow->addWidget(text1_);
    portRow->addWidget(portDevice_, 1);
    layout->addLayout(portRow);
    connect(text1_, &QLineEdit::textChanged, this, &ConfigVoiceWindow::showPort);

    // Builds one group: an off and an on radio button, a hidden file button, the path box and the
    // indicator. Since both radio buttons share the group box as parent, they exclude each other
    // without affecting the other group. The created widgets come back through the pointer
    // arguments, which must point to members that outlive this call.
    auto frame = [this](const char* name, const QString& title, const char* optionOff, const QString& off,
                        const char* optionOn, const QString& on, QRadioButton** radios, const char* choose,
                        QPushButton** chooseButton, const char* path, QLineEdit** pathOut, const char* light,
                        QLabel** lightOut) {
        auto* f = new QGroupBox(title, this);
        f->setObjectName(QString::fromLatin1(name));
        auto* g = new QGridLayout(f);
        radios[0] = new QRadioButton(off, f);
        radios[0]->setObjectName(QString::fromLatin1(optionOff));
        radios[0]->setChecked(true);
        radios[1] = new QRadioButton(on, f);
        radios[1]->setObjectName(QString::fromLatin1(optionOn));
        *chooseButton = button(f, choose, QStringLiteral("Buscar fichero"));
        (*chooseButton)->hide();
        *pathOut = pathBox(f, path);
        *lightOut = indicator(f, light);
        g->addWidget(radios[0], 0, 0);
        g->addWidget(radios[1], 0, 1);
        g->addWidget(*chooseButton, 0, 2);
        g->addWidget(*pathOut, 1, 0, 1, 3);
        g->addWidget(*lightOut, 2, 0, 1, 3);
        return f;
    };
    layout->addWidget(frame("Frame2", QStringLiteral("Mensaje de llamada"), "Option1", QStringLiteral("Sin mensaje"),
                            "Option2", QStringLiteral("Con mensaje"), option_, "Command4", &command4_, "Text2",
                            &text2_, "Label2", &label2_));
    // option_ holds both pairs: 0 and 1 are message off and on, 2 and 3 are roger beep off and on.
    // Hence the offset of 2 here, and the same indexes in the handlers.
    frame3_ = frame("Frame3", QStringLiteral("Roger Beep"), "Option3", QStringLiteral("Sin Roger Beep"), "Option4",
                    QStringLiteral("Con Roger Beep"), option_ + 2, "Command2", &command2_, "Text3", &text3_,
                    "Label4", &label4_);
    layout->addWidget(frame3_);

    auto* buttons = new QHBoxLayout;
    QPushButton* record = command5_ = button(this, "Command5", QStringLiteral("Grabar mensaje"));
    QPushButton* ok = button(this, "Command3", QStringLiteral("Ok"));
    ok->setDefault(true);
    buttons->addWidget(record);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    // clicked() fires for the user's own clicks but not for setChecked(), so code that moves a
    // radio button must also call the matching handler, as noMessage() does.
    connect(option_[0], &QRadioButton::clicked, this, &ConfigVoiceWindow::noMessage);
    connect(option_[1], &QRadioButton::clicked, this, &ConfigVoiceWindow::withMessage);
    connect(option_[2], &QRadioButton::clicked, this, &ConfigVoiceWindow::noRogerBeep);
    connect(option_[3], &QRadioButton::clicked, this, &ConfigVoiceWindow::withRogerBeep);
    connect(command4_, &QPushButton::clicked, this, &ConfigVoiceWindow::chooseMessage);
    connect(command2_, &QPushButton::clicked, this, &ConfigVoiceWindow::chooseRogerBeep);
    connect(ok, &QPushButton::clicked, this, &ConfigVoiceWindow::accept);
    connect(record, &QPushButton::clicked, this, &ConfigVoiceWindow::recordMessage);
}

// Runs at each change of the port box and once more after translation, because the label holds
// live device information that a translated caption would otherwise replace.
void ConfigVoiceWindow::showPort()
{
    // "COM n" is the n-th serial port of this computer.
    const QStringList devices = serialDevices();
    QString text;
    if (devices.isEmpty()) {
        text = spanish() ? QStringLiteral("Este ordenador no tiene ningún puerto serie")
                         : QStringLiteral("Aquest ordinador no té cap port sèrie");
    } else {
        const QString device = comDevice(text1_->text().toInt(), devices);
        text = device.isEmpty() ? (spanish() ? QStringLiteral("No existe ese puerto (hay %1)")
                                             : QStringLiteral("No existeix aquest port (n'hi ha %1)"))
                                      .arg(devices.size())
                                : device;
    }
    // Added after the port text rather than instead of it, so a missing port and a missing sound
    // output can be shown together.
    if (QMediaDevices::audioOutputs().isEmpty())
        text += spanish() ? QStringLiteral(" · Sin salida de sonido") : QStringLiteral(" · Sense sortida de so");
    portDevice_->setText(text);
}

QString ConfigVoiceWindow::keyerFolder() const
{
    return QDir(ProgramFolder::path()).filePath(QStringLiteral("VoiceKeyer"));
}

void ConfigVoiceWindow::setCallEnabled(bool on)
{
    // The window may be opened without a call button; each change of its state goes through this
    // check.
    if (call_)
        call_->setEnabled(on);
}

// Dropping the message drops the roger beep too, in the boxes as well as in row_. The call button
// and the stored lengths are not touched here; accept() settles both from the empty paths.
void ConfigVoiceWindow::noMessage()
{
    text2_->clear();
    command4_->hide();
    option_[2]->setChecked(true);
    noRogerBeep();
    text3_->clear();
    frame3_->setEnabled(false);
    row_.fitxerSo1.clear();
    row_.fitxerSo2.clear();
}

// Only reveals the file button. Until a file is picked the path box stays empty, and accept() then
// stores the settings as having no message, whichever radio button is checked.
void ConfigVoiceWindow::withMessage()
{
    command4_->show();
}

void ConfigVoiceWindow::noRogerBeep()
{
    command2_->hide();
    text3_->clear();
    // Box and row are cleared together because accept() copies the box back into the row.
    row_.fitxerSo2.clear();
}

void ConfigVoiceWindow::withRogerBeep()
{
    command2_->show();
}

namespace {

QString askForWav(QWidget* parent, const QString& folder)
{
    // An installed chooser replaces the dialog completely and gets the same starting folder. In
    // both cases an empty result means that nothing was chosen.
    if (wavChooser())
        return wavChooser()(folder);
    const QString filter = spanish() ? QStringLiteral("Ficheros WAV (*.wav)") : QStringLiteral("Fitxers WAV (*.wav)");
    return QFileDialog::getOpenFileName(parent, QString(), folder, filter);
}

QString askForNewWav(QWidget* parent, const QString& folder)
{
    QString name;
    if (wavNamer()) {
        name = wavNamer()(folder);
    } else {
        const QString filter = spanish() ? QStringLiteral("Ficheros WAV (*.wav)") : QStringLiteral("Fitxers WAV (*.wav)");
        name = QFileDialog::getSaveFileName(parent, QString(), folder, filter);
    }
    // The test ignores case and looks at the last suffix only: "cq" becomes "cq.wav", "cq.WAV"
    // stays, and "cq.mp3" becomes "cq.mp3.wav". An empty name stays empty, so a cancelled dialog
    // is still recognised.
    if (!name.isEmpty() && QFileInfo(name).suffix().compare(QLatin1String("wav"), Qt::CaseInsensitive) != 0)
        name += QStringLiteral(".wav");
    return name;
}

// A file on a slow share may keep the window waiting: the wait pointer, and
// the indicator `telling` what goes on, show before the file is read.
double lengthShowingWork(const QString& file, QWidget* telling = nullptr)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // repaint() draws immediately. A text just set would otherwise appear only when the event loop
    // runs again, after the file has been read.
    if (telling)
        telling->repaint();
    const double seconds = wavSeconds(file).value_or(0.0);
    // Override cursors form a stack, so each set needs exactly one restore or the wait pointer
    // would remain.
    QApplication::restoreOverrideCursor();
    return seconds;
}

}  // namespace

void ConfigVoiceWindow::chooseMessage()
{
    const QString chosen = askForWav(this, keyerFolder());
    // Cancelling counts as choosing no message: an earlier choice is discarded and the window
    // returns to the "off" state, roger beep included.
    if (chosen.isEmpty()) {
        label2_->clear();
        say(this, MsgIcon::Information, QStringLiteral("No tiene ningún mensaje seleccionado"),
            QStringLiteral("No té cap missatge seleccionat"), QStringLiteral("Voice keyer"),
            QStringLiteral("Voice keyer"));
        row_.fitxerSo1.clear();
        row_.temps1 = 0;
        option_[0]->setChecked(true);
        noMessage();
        setCallEnabled(false);
        return;
    }
    row_.fitxerSo1 = chosen;
    label2_->setText(spanish() ? QStringLiteral("Procesando mensaje...") : QStringLiteral("Processant missatge..."));
    // The length is read from the file's header; a file that is no WAV counts 0 s.
    const double seconds = lengthShowingWork(chosen, label2_);
    label2_->clear();
    say(this, MsgIcon::Information, QStringLiteral("Mensaje memorizado"), QStringLiteral("Missatge memoritzat"),
        QStringLiteral("Ok"), QStringLiteral("Ok"));
    // accept() takes the path from this box and not from row_, so a choice missing here would be
    // lost on Ok.
    text2_->setText(chosen);
    label2_->setStyleSheet(kDarkRed);
    row_.temps1 = seconds;
    // Takes effect before anything is stored; reject() undoes it if the window is cancelled.
    setCallEnabled(true);
    frame3_->setEnabled(true);
}

void ConfigVoiceWindow::chooseRogerBeep()
{
    const QString chosen = askForWav(this, keyerFolder());
    // As with the message, cancelling removes the earlier choice, but the call message itself is
    // kept.
    if (chosen.isEmpty()) {
        say(this, MsgIcon::Information, QStringLiteral("No tiene ningún roger beep seleccionado"),
            QStringLiteral("No té cap roger beep seleccionat"), QStringLiteral("Voice keyer"),
            QStringLiteral("Voice keyer"));
        row_.fitxerSo2.clear();
        row_.temps2 = 0;
        row_.rogerBeep = false;
        setCallEnabled(false);
        option_[2]->setChecked(true);
        noRogerBeep();
        return;
    }
    row_.fitxerSo2 = chosen;
    const double seconds = lengthShowingWork(chosen);
    say(this, MsgIcon::Information, QStringLiteral("Roger beep memorizado"), QStringLiteral("Roger beep memoritzat"),
        QStringLiteral("Ok"), QStringLiteral("Ok"));
    text3_->setText(chosen);
    label4_->setStyleSheet(kDarkRed);
    // The length in seconds is stored beside the path; accept() keeps it as long as the path is
    // not empty.
    row_.temps2 = seconds;
    row_.rogerBeep = true;
    setCallEnabled(true);
}

void ConfigVoiceWindow::accept()
{
    if (text1_->text().isEmpty()) {
        beep();
        say(this, MsgIcon::Exclamation, QStringLiteral("No ha especificado en puerto COM"),
            QStringLiteral("No ha especificat el port COM"), QStringLiteral("Error"), QStringLiteral("Error"));
        return;
    }
    row_.com = text1_->text().toInt();
    // The boxes have the last word on both paths. An empty path also resets its length below, so
    // that no length from an earlier file is stored without its file.
    row_.fitxerSo1 = text2_->text();
    row_.fitxerSo2 = text3_->text();
    // The call button follows the message path alone here, whatever state the choosers left it in.
    if (!row_.fitxerSo1.isEmpty()) {
        setCallEnabled(true);
    } else {
        setCallEnabled(false);
        row_.temps1 = 0;
    }
    if (!row_.fitxerSo2.isEmpty())
        row_.rogerBeep = true;
    else
        row_.temps2 = 0;
    try {
        storeKeyerSettings(row_);
    } catch (const DbError& e) {
        sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
        // If storing fails the window stays open with its entries intact, so the user can try Ok
        // again or cancel.
        return;
    }
    QDialog::accept();
}

// Reached by Escape and by the title bar's close button too, since QDialog routes both here. With
// no stored row to read, the call button keeps its present state.
void ConfigVoiceWindow::reject()
{
    // Nothing is stored; the call button follows the stored row again.
    if (const std::optional<KeyerSettings> stored = readKeyerSettings())
        setCallEnabled(!stored->fitxerSo1.isEmpty());
    QDialog::reject();
}

// One button both starts and stops: while a recording runs, a click ends it. The recorded file is
// not selected as the call message; the user still has to pick it with the file button.
void ConfigVoiceWindow::recordMessage()
{
    if (message_.recording()) {
        finishMessage();
        return;
    }
    const QString folder = QDir::toNativeSeparators(keyerFolder());
    say(this, MsgIcon::Information, QStringLiteral("Se aconseja guardar los mensajes en la carpeta ") + folder,
        QStringLiteral("S'aconsella guardar els missatges en la carpeta ") + folder, QStringLiteral("Voice Keyer"),
        QStringLiteral("Voice Keyer"));
    const QString path = askForNewWav(this, keyerFolder());
    if (path.isEmpty())
        return;
    QString reason;
    if (!message_.start(path, &reason)) {
        // An empty reason is taken to mean that there is no sound input; any other failure is
        // shown with its reason.
        if (reason.isEmpty())
            say(this, MsgIcon::Exclamation, QStringLiteral("Este ordenador no tiene ninguna entrada de sonido"),
                QStringLiteral("Aquest ordinador no té cap entrada de so"), QStringLiteral("Voice Keyer"),
                QStringLiteral("Voice Keyer"));
        else
            say(this, MsgIcon::Exclamation, QStringLiteral("No se puede grabar el mensaje: ") + reason,
                QStringLiteral("No es pot gravar el missatge: ") + reason, QStringLiteral("Voice Keyer"),
                QStringLiteral("Voice Keyer"));
        return;
    }
    // The caption is saved from the button itself, since translation may have changed it from the
    // text given in build().
    recordCaption_ = command5_->text();
    command5_->setText(spanish() ? QStringLiteral("Parar grabación") : QStringLiteral("Aturar gravació"));
}

void ConfigVoiceWindow::finishMessage()
{
    // Doing nothing when idle lets done() call this unconditionally.
    if (!message_.recording())
        return;
    command5_->setText(recordCaption_);
    const QString path = QDir::toNativeSeparators(message_.path());
    QString reason;
    if (message_.stop(&reason))
        say(this, MsgIcon::Information, QStringLiteral("Mensaje grabado en ") + path,
            QStringLiteral("Missatge gravat a ") + path, QStringLiteral("Voice Keyer"), QStringLiteral("Voice Keyer"));
    else
        say(this, MsgIcon::Exclamation, QStringLiteral("No se puede grabar el mensaje: ") + reason,
            QStringLiteral("No es pot gravar el missatge: ") + reason, QStringLiteral("Voice Keyer"),
            QStringLiteral("Voice Keyer"));
}

void ConfigVoiceWindow::done(int result)
{
    // A window closed while recording keeps what was recorded.
    finishMessage();
    QDialog::done(result);
}

void runConfigVoice(QWidget* owner, QPushButton* callButton)
{
    ConfigVoiceWindow w(callButton, owner);
    // exec() blocks until the window closes, so the window can live on the stack and callButton
    // only has to last for this call.
    w.exec();
}

}  // namespace kx::station
