#include "shell/Messages.h"

#include "shell/ProgramState.h"
#include "shell/WindowRoutines.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>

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

bool insideWindow(const QObject* o, const QWidget* window)
{
    const auto* w = qobject_cast<const QWidget*>(o);
    return w && w->window() == window;
}

// Enter and Esc answer a box; a key with Alt (a button's mnemonic), Ctrl or
// Meta goes to it too. Nothing else does: QMessageBox presses the button
// whose mnemonic letter is typed bare, and the focused button on Space, and
// an operator typing the next line would answer it without seeing it.
bool answersBox(const QKeyEvent* key)
{
    if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
        return true;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Shift:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

// While a box is up, keeps from it the keys that would not answer it (modality
// keeps them from every other window). A window that keeps such keys for the
// operator takes them before this guard.
class TypedAheadGuard : public QObject {
public:
    explicit TypedAheadGuard(QWidget* box) : box_(box) { qApp->installEventFilter(this); }
    ~TypedAheadGuard() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !insideWindow(watched, box_))
            return false;
        return !answersBox(static_cast<QKeyEvent*>(event));
    }

private:
    QWidget* box_;
};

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
        QPointer<QWidget> focused = QApplication::focusWidget();
        QPointer<QWidget> behind = parent ? parent->window() : (focused ? focused->window() : nullptr);
        {
            TypedAheadGuard guard(&m);
            m.exec();
        }
        // The operator goes on where the box found him, also where no window
        // manager gives the window back its activation.
        if (focused && focused->isVisible()) {
            if (!focused->isActiveWindow())
                focused->activateWindow();
            focused->setFocus(Qt::OtherFocusReason);
        } else if (behind && behind->isVisible() && !behind->isActiveWindow()) {
            // What he was typing in went meanwhile (a grid's cell read
            // again): the window behind takes the keyboard back, for its
            // own control to take the focus, or his next keys reach nothing.
            behind->activateWindow();
        }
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
