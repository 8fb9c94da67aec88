#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace kx {

// Message boxes in the interface language.
//
// Every message is written in both languages into state().Missatge and
// state().TitolMissatge (entry 0 Spanish, 1 Catalan) and the entry of
// state().Idioma is shown. say() does both steps; a place that builds its
// text in steps writes the arrays itself and calls showMessage().
//
// Boxes go through a MessageSink. The real sink is a modal QMessageBox that
// only Enter, Esc, Space, Alt+letter and the mouse answer: keys typed at it
// meanwhile are kept from it, their characters left for takeTypedAtBox()
// (after a Space among them, the rest of that line up to its Enter is
// dropped), and the focus goes back where it was. A test installs a
// RecordingMessageSink, which answers at once and keeps what was shown, so a
// window can be driven without anyone at the screen.

enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MsgAnswer { Ok, Cancel, Abort, Retry, Ignore, Yes, No };

struct MessageBoxSpec {
    QString text;
    QString title;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    MsgAnswer defaultButton = MsgAnswer::Ok;  // always one of the buttons
};

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void beep() = 0;
    virtual MsgAnswer show(QWidget* parent, const MessageBoxSpec& box) = 0;
};

// Installs a sink for every message box and beep of the program; nullptr
// puts the real one back. Returns the sink that was installed before.
MessageSink* setMessageSink(MessageSink* sink);

// Answers every box at once and records it. It installs itself while it
// lives and puts the previous sink back when it goes.
class RecordingMessageSink : public MessageSink {
public:
    struct Shown {
        MessageBoxSpec box;
        bool beeped = false;  // a beep came since the box before
    };

    RecordingMessageSink();
    ~RecordingMessageSink() override;
    RecordingMessageSink(const RecordingMessageSink&) = delete;
    RecordingMessageSink& operator=(const RecordingMessageSink&) = delete;

    // Answers for the coming boxes, in order; when they run out a box is
    // answered with its default button.
    QList<MsgAnswer> answers;
    QList<Shown> shown;
    int beeps = 0;

    void beep() override;
    MsgAnswer show(QWidget* parent, const MessageBoxSpec& box) override;

private:
    MessageSink* previous_;
    bool pendingBeep_ = false;
};

// The characters typed at the last box of the real sink and kept from it,
// once: the window the focus returns to puts them where the operator sees them.
QString takeTypedAtBox();

// The computer's beep, through the installed sink.
void beep();

// Shows the entry of the current language of Missatge and TitolMissatge.
// A default button that is not among the buttons falls back to the first.
MsgAnswer showMessage(QWidget* parent, MsgIcon icon, MsgButtons buttons = MsgButtons::Ok,
                      MsgAnswer defaultButton = MsgAnswer::Ok);

// Writes the message into Missatge/TitolMissatge and shows it.
MsgAnswer say(QWidget* parent, MsgIcon icon, const QString& es, const QString& ca, const QString& titleEs,
              const QString& titleCa, MsgButtons buttons = MsgButtons::Ok, MsgAnswer defaultButton = MsgAnswer::Ok);

// A message that exists in one language only, shown as it stands.
MsgAnswer sayAsIs(QWidget* parent, MsgIcon icon, const QString& text, const QString& title,
                  MsgButtons buttons = MsgButtons::Ok, MsgAnswer defaultButton = MsgAnswer::Ok);

// A Yes/No question with the question icon; true on Yes.
bool ask(QWidget* parent, const QString& es, const QString& ca, const QString& titleEs, const QString& titleCa,
         MsgAnswer defaultButton = MsgAnswer::Yes);

// A refusal of the user's input: a beep, the exclamation icon, title "Error".
void refuse(QWidget* parent, const QString& es, const QString& ca);

}  // namespace kx
