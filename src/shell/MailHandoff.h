#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace kx {

// Hands a message to the user's mail client, which shows it for the user to
// pick the recipient and send it. Nothing is sent by this program itself.
struct MailMessage {
    QString subject;
    QString body;
    bool html = false;       // the body is HTML, else plain text
    QStringList attachments; // full file names, in order
    QStringList to;          // usually empty: the user chooses in the client
};

class MailHandoff {
public:
    virtual ~MailHandoff() = default;
    // True when the mail client took the message; else false, with the
    // reason in `error` when there is one.
    virtual bool send(const MailMessage& message, QString* error) = 0;
};

// The desktop's mail client: a plain-text message through xdg-email (an
// argument vector, never a shell line); an HTML message, which xdg-email
// cannot carry, as a draft .eml file written into `draftFolder` and opened
// with xdg-open.
class DesktopMailHandoff : public MailHandoff {
public:
    explicit DesktopMailHandoff(QString draftFolder = {});
    bool send(const MailMessage& message, QString* error) override;

    // The arguments given to xdg-email for a plain-text message.
    static QStringList xdgEmailArguments(const MailMessage& message);

private:
    QString draftFolder_;
};

// Keeps every message and answers with `answer`; installs itself while it
// lives and puts the previous hand-off back when it goes.
class RecordingMailHandoff : public MailHandoff {
public:
    RecordingMailHandoff();
    ~RecordingMailHandoff() override;
    RecordingMailHandoff(const RecordingMailHandoff&) = delete;
    RecordingMailHandoff& operator=(const RecordingMailHandoff&) = delete;

    bool answer = true;
    QString error;
    QList<MailMessage> sent;
    bool send(const MailMessage& message, QString* error) override;

private:
    MailHandoff* previous_;
};

// The hand-off every window uses; nullptr puts the desktop's back. Returns
// the one installed before.
MailHandoff* setMailHandoff(MailHandoff* handoff);
MailHandoff& mailHandoff();

// The message as an RFC 5322 draft (MIME, attachments in base64, marked
// unsent so that clients open it for editing), CR LF line ends.
QByteArray composeMime(const MailMessage& message, const QDateTime& date = QDateTime::currentDateTime());

}  // namespace kx
