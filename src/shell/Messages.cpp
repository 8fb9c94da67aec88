#include "shell/Messages.h"

#include "shell/ProgramState.h"
#include "shell/WindowRoutines.h"

#include <QApplication>
#include <QMessageBox>

namespace kx {

namespace {

QList<MsgAnswer> buttonsOf(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok:
        return {MsgAnswer::Ok};
    case MsgButtons::OkCancel:
        return {MsgAnswer::Ok, MsgAnswer::Cancel};
    case MsgButtons::AbortRetryIgnore:
        return {MsgAnswer::Abort, MsgAnswer::Retry, MsgAnswer::Ignore};
    case MsgButtons::YesNoCancel:
        return {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Cancel};
    case MsgButtons::YesNo:
        return {MsgAnswer::Yes, MsgAnswer::No};
    case MsgButtons::RetryCancel:
        return {MsgAnswer::Retry, MsgAnswer::Cancel};
    }
    return {MsgAnswer::Ok};
}

QMessageBox::StandardButton qtButton(MsgAnswer a)
{
    switch (a) {
    case MsgAnswer::Ok:
        return QMessageBox::Ok;
    case MsgAnswer::Cancel:
        return QMessageBox::Cancel;
    case MsgAnswer::Abort:
        return QMessageBox::Abort;
    case MsgAnswer::Retry:
        return QMessageBox::Retry;
    case MsgAnswer::Ignore:
        return QMessageBox::Ignore;
    case MsgAnswer::Yes:
        return QMessageBox::Yes;
    case MsgAnswer::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon qtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::None:
        return QMessageBox::NoIcon;
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Information:
        return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

class QtMessageSink : public MessageSink {
public:
    void beep() override { QApplication::beep(); }

    MsgAnswer show(QWidget* parent, const MessageBoxSpec& box) override
    {
        QMessageBox m(qtIcon(box.icon), box.title, box.text, QMessageBox::NoButton, parent);
        // Messages carry names typed by the user, never markup.
        m.setTextFormat(Qt::PlainText);
        const QList<MsgAnswer> buttons = buttonsOf(box.buttons);
        for (MsgAnswer a : buttons)
            m.addButton(qtButton(a));
        m.setDefaultButton(qtButton(box.defaultButton));
        // Closing the box with Esc or the title bar gives Cancel where there is
        // one, else the only button, as the system box did.
        if (buttons.contains(MsgAnswer::Cancel))
            m.setEscapeButton(qtButton(MsgAnswer::Cancel));
        else if (buttons.size() == 1)
            m.setEscapeButton(qtButton(buttons.first()));
        roomForTitle(&m);
        m.exec();
        const auto clicked = m.standardButton(m.clickedButton());
        for (MsgAnswer a : buttons)
            if (qtButton(a) == clicked)
                return a;
        return buttons.contains(MsgAnswer::Cancel) ? MsgAnswer::Cancel : box.defaultButton;
    }
};

MessageSink& realSink()
{
    static QtMessageSink real;
    return real;
}

MessageSink*& currentSink()
{
    static MessageSink* sink = &realSink();
    return sink;
}

}  // namespace

MessageSink* setMessageSink(MessageSink* sink)
{
    MessageSink* before = currentSink();
    currentSink() = sink ? sink : &realSink();
    return before;
}

RecordingMessageSink::RecordingMessageSink() : previous_(setMessageSink(this)) {}

RecordingMessageSink::~RecordingMessageSink()
{
    setMessageSink(previous_);
}

void RecordingMessageSink::beep()
{
    ++beeps;
    pendingBeep_ = true;
}

MsgAnswer RecordingMessageSink::show(QWidget*, const MessageBoxSpec& box)
{
    shown.append({box, pendingBeep_});
    pendingBeep_ = false;
    if (answers.isEmpty())
        return box.defaultButton;
    const MsgAnswer a = answers.takeFirst();
    return buttonsOf(box.buttons).contains(a) ? a : box.defaultButton;
}

void beep()
{
    currentSink()->beep();
}

MsgAnswer sayAsIs(QWidget* parent, MsgIcon icon, const QString& text, const QString& title, MsgButtons buttons,
                  MsgAnswer defaultButton)
{
    const QList<MsgAnswer> offered = buttonsOf(buttons);
    if (!offered.contains(defaultButton))
        defaultButton = offered.first();
    return currentSink()->show(parent, {text, title, icon, buttons, defaultButton});
}

MsgAnswer showMessage(QWidget* parent, MsgIcon icon, MsgButtons buttons, MsgAnswer defaultButton)
{
    const ProgramState& s = state();
    const int lang = s.Idioma == 1 ? 1 : 0;
    return sayAsIs(parent, icon, s.Missatge[lang], s.TitolMissatge[lang], buttons, defaultButton);
}

MsgAnswer say(QWidget* parent, MsgIcon icon, const QString& es, const QString& ca, const QString& titleEs,
              const QString& titleCa, MsgButtons buttons, MsgAnswer defaultButton)
{
    ProgramState& s = state();
    s.Missatge[0] = es;
    s.Missatge[1] = ca;
    s.TitolMissatge[0] = titleEs;
    s.TitolMissatge[1] = titleCa;
    return showMessage(parent, icon, buttons, defaultButton);
}

bool ask(QWidget* parent, const QString& es, const QString& ca, const QString& titleEs, const QString& titleCa,
         MsgAnswer defaultButton)
{
    return say(parent, MsgIcon::Question, es, ca, titleEs, titleCa, MsgButtons::YesNo, defaultButton)
           == MsgAnswer::Yes;
}

void refuse(QWidget* parent, const QString& es, const QString& ca)
{
    beep();
    const QString title = QStringLiteral("Error");
    say(parent, MsgIcon::Exclamation, es, ca, title, title);
}

}  // namespace kx
