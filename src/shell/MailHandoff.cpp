/*
 * Passes a finished message to a mail client through the desktop's own tools. Windows reach the
 * current hand-off through mailHandoff(), which is the desktop one unless setMailHandoff put
 * another in its place. Plain text becomes arguments for xdg-email, while HTML is composed into a
 * MIME draft, written to disk and opened with xdg-open. Both ways end in runTool, which blocks the
 * caller until the tool has finished.
 */
#include "shell/MailHandoff.h"

#include "schema/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QUuid>

#include <algorithm>

namespace kx {

namespace {

// Not owned: whoever installs a hand-off must take it out before destroying it. Null stands for
// the desktop's.
MailHandoff* g_handoff = nullptr;

bool isAscii(const QString& s)
{
    for (const QChar c : s) {
        // A line break counts as not plain, so headerText encodes it and a subject cannot break
        // off its header line.
        if (c.unicode() > 0x7E || (c.unicode() < 0x20 && c != QLatin1Char('\t')))
            return false;
    }
    return true;
}

// A header value: as it is when plain ASCII, else an encoded word.
QByteArray headerText(const QString& s)
{
    if (isAscii(s))
        return s.toLatin1();
    return "=?UTF-8?B?" + s.toUtf8().toBase64() + "?=";
}

QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray b = data.toBase64();
    QByteArray out;
    // MIME allows 76 characters a line: 100 bytes make 136 characters, a line of 76 and one of 60.
    for (qsizetype i = 0; i < b.size(); i += 76)
        out += b.mid(i, 76) + "\r\n";
    return out;
}

// Waits up to 10 seconds for the start and 120 for the end. After a failed run the error is the
// last line the tool wrote to its error output, which may be empty.
bool runTool(const QString& program, const QStringList& args, QString* error)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        if (error)
            *error = program + QStringLiteral(": ") + p.errorString();
        return false;
    }
    // The tool returns once the client has the message.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(p.readAllStandardError()).trimmed().section(QLatin1Char('\n'), -1);
        return false;
    }
    return true;
}

}  // namespace

DesktopMailHandoff::DesktopMailHandoff(QString draftFolder) : draftFolder_(std::move(draftFolder)) {}

QStringList DesktopMailHandoff::xdgEmailArguments(const MailMessage& m)
{
    QStringList args{QStringLiteral("--utf8"), QStringLiteral("--subject"), m.subject, QStringLiteral("--body"),
                     m.body};
    for (const QString& file : m.attachments)
        args << QStringLiteral("--attach") << QFileInfo(file).absoluteFilePath();
    args << m.to;
    return args;
}

bool DesktopMailHandoff::send(const MailMessage& m, QString* error)
{
    if (!m.html)
        return runTool(QStringLiteral("xdg-email"), xdgEmailArguments(m), error);
    const QString folder = draftFolder_.isEmpty() ? ProgramFolder::file(QStringLiteral("Temp")) : draftFolder_;
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(
        QStringLiteral("Logs-%1.eml").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(composeMime(m)) < 0) {
        if (error)
            *error = path + QStringLiteral(": ") + f.errorString();
        return false;
    }
    // Closing writes out what is still buffered before another program reads the draft. The draft
    // is left in the folder, as the client may read it after xdg-open has returned.
    f.close();
    return runTool(QStringLiteral("xdg-open"), {path}, error);
}

// Installing and remembering the previous one are a single call, so nested recorders must go in
// the reverse order of their creation.
RecordingMailHandoff::RecordingMailHandoff() : previous_(setMailHandoff(this)) {}

RecordingMailHandoff::~RecordingMailHandoff()
{
    setMailHandoff(previous_);
}

bool RecordingMailHandoff::send(const MailMessage& message, QString* err)
{
    sent << message;
    // `error` is the member prepared beforehand; the parameter is called err so as not to hide it.
    if (!answer && err)
        *err = error;
    return answer;
}

MailHandoff* setMailHandoff(MailHandoff* handoff)
{
    MailHandoff* before = g_handoff;
    g_handoff = handoff;
    return before;
}

MailHandoff& mailHandoff()
{
    static DesktopMailHandoff desktop;
    return g_handoff ? *g_handoff : desktop;
}

QByteArray composeMime(const MailMessage& m, const QDateTime& date)
{
    // Base64 has no underscore, so no line of an encoded part can be taken for the boundary.
    const QByteArray boundary = "=_kx_" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    QByteArray out;
    out += "X-Unsent: 1\r\n";
    if (!m.to.isEmpty())
        out += "To: " + headerText(m.to.join(QStringLiteral(", "))) + "\r\n";
    out += "Subject: " + headerText(m.subject) + "\r\n";
    // The C locale keeps day and month names in English, as mail headers require, whatever the
    // user's language.
    out += "Date: " + QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss t")).toLatin1() + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "--" + boundary + "\r\n";
    // An HTML body that names its own code page in a meta line is sent in it.
    const bool latin1 = m.html && std::all_of(m.body.begin(), m.body.end(), [](QChar c) { return c.unicode() <= 0xFF; });
    // The charset must match the bytes encoded below, so both follow latin1. An HTML body with é
    // (U+00E9) goes as iso-8859-1, one with € (U+20AC) as utf-8; plain text goes as utf-8.
    out += "Content-Type: " + QByteArray(m.html ? "text/html" : "text/plain") + "; charset=" +
           QByteArray(latin1 ? "iso-8859-1" : "utf-8") + "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n\r\n";
    out += base64Lines(latin1 ? m.body.toLatin1() : m.body.toUtf8());
    for (const QString& file : m.attachments) {
        QFile f(file);
        QByteArray data;
        if (f.open(QIODevice::ReadOnly))
            data = f.readAll();
        const QString name = QFileInfo(file).fileName();
        // A double quote inside the name would end the quoted value early, so it becomes an
        // underscore.
        const QByteArray quoted = isAscii(name) ? "\"" + name.toLatin1().replace('"', "_") + "\""
                                                : headerText(name);
        out += "--" + boundary + "\r\n";
        out += "Content-Type: application/octet-stream; name=" + quoted + "\r\n";
        out += "Content-Disposition: attachment; filename=" + quoted + "\r\n";
        out += "Content-Transfer-Encoding: base64\r\n\r\n";
        out += base64Lines(data);
    }
    out += "--" + boundary + "--\r\n";
    return out;
}

}  // namespace kx
