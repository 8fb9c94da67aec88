/*
 * Checks the mail that carries exported files: how its text is composed, how it is handed to the
 * desktop, and what the operator is told on failure. The first tests compare the composed message,
 * then watch mailExportedFiles through recording objects that take the place of the mail handoff
 * and the message boxes while they are in scope. The handoff itself is tested first through the
 * arguments and MIME text it builds, then by running it against scripts put in front of the real
 * tools on PATH.
 */
#include "exchange/ExportMail.h"

#include "shell/MailHandoff.h"
#include "shell/Messages.h"

#include "ExchangeFixture.h"

#include <QTimeZone>

namespace kx {
namespace {

using test::FixtureContest;

TEST(ExportMail, PlainTextMessage)
{
    FixtureContest f;
    const MailMessage m = exportMailMessage(f.source(), false, {"/a/x.edi", "/a/y.edi", "/a/z.edi"});
    EXPECT_EQ(m.subject, "Logs Concurso de Prueba V-UHF");
    // Each list title stands on a line of its own behind twenty spaces; the HTML form keeps the
    // same indent.
    const QString pad(20, ' ');
    EXPECT_EQ(m.body, "Distinguidos Sres,\r\n\r\nSe envian logs de : \r\n\r\n" + pad + "EA3XYZ 144\r\n" + pad +
                          "EA3XYZ 432 CW\r\n" + pad + "EA3XYZ 1296\r\n\r\n\r\n" +
                          QString::fromUtf8("Ruego confirmación de la correcta recepción de los ficheros.") +
                          "\r\n\r\n73s\r\n");
    EXPECT_FALSE(m.html);
    EXPECT_TRUE(m.to.isEmpty());
    EXPECT_EQ(m.attachments, QStringList({"/a/x.edi", "/a/y.edi", "/a/z.edi"}));
}

TEST(ExportMail, HtmlMessage)
{
    FixtureContest f;
    const MailMessage m = exportMailMessage(f.source(), true, {"/a/x.edi"});
    EXPECT_TRUE(m.html);
    EXPECT_TRUE(m.body.startsWith("<html><head><meta http-equiv=Content-Type content=text/html; charset=iso-8859-1>"
                                  "</head><body bgcolor=#FFFFFF>Distinguidos Sres,<br><br>Se envian logs de : "));
    EXPECT_TRUE(m.body.endsWith("73s<br></body></html>"));
    // Line ends are written as <br> here, so a CR or LF would mean a break of the plain text form
    // had slipped in.
    EXPECT_FALSE(m.body.contains('\r') || m.body.contains('\n'));
}

// List titles are stored text: inside the HTML body they are text, never markup.
TEST(ExportMail, ListTitlesAreTextInTheHtmlBody)
{
    struct Case {
        const char* title;
        const char* html;
    };
    const Case cases[] = {
        {"<b>EA3X</b> & <img src=x>", "&lt;b&gt;EA3X&lt;/b&gt; &amp; &lt;img src=x&gt;"},
        {"\"144\" MHz", "&quot;144&quot; MHz"},
        {"EA3XYZ 144", "EA3XYZ 144"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // A new folder for each title, so the contest holds this one list and no title from an
        // earlier round can satisfy the search.
        test::ProgramFolderFixture folder;
        test::ContestBuilder b;
        b.list(test::List().title(QString::fromUtf8(c.title)));
        const ExportSource src(b.db(), b.contest());
        const QString pad(20, ' ');
        // The same title is looked for in both forms: escaped and ended by <br> in HTML, unchanged
        // and ended by CRLF in plain text.
        EXPECT_TRUE(exportMailMessage(src, true, {}).body.contains(pad + QString::fromUtf8(c.html) + "<br>"));
        EXPECT_TRUE(exportMailMessage(src, false, {}).body.contains(pad + QString::fromUtf8(c.title) + "\r\n"));
    }
}

TEST(ExportMail, HandsTheMessageToTheMailClient)
{
    FixtureContest f;
    // Both recorders must exist before the call, since mailExportedFiles is not given them as
    // arguments.
    RecordingMailHandoff mail;
    RecordingMessageSink boxes;
    EXPECT_TRUE(mailExportedFiles(nullptr, f.source(), false, {"/a/x.edi"}));
    ASSERT_EQ(mail.sent.size(), 1);
    EXPECT_EQ(mail.sent.first().attachments, QStringList{"/a/x.edi"});
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST(ExportMail, SaysWhenNothingWasMailed)
{
    FixtureContest f;
    RecordingMailHandoff mail;
    RecordingMessageSink boxes;
    // The recorder still notes the message but reports failure, so one message is in sent after
    // the first call.
    mail.answer = false;
    EXPECT_FALSE(mailExportedFiles(nullptr, f.source(), false, {"/a/x.edi"}));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown.first().box.text.startsWith("No se ha enviado el e-mail"));
    EXPECT_EQ(boxes.shown.first().box.title, "Info");

    // Without files the call fails before the handoff: the number of messages stays at 1 while a
    // second box appears.
    EXPECT_FALSE(mailExportedFiles(nullptr, f.source(), false, {}));
    EXPECT_EQ(mail.sent.size(), 1);  // nothing handed over without a file
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown.last().box.title, "Info");
}

TEST(ExportMail, GeneratedFiles)
{
    // The list ends with a semicolon, which must not produce an empty last name.
    EXPECT_EQ(generatedFiles("/a/x.edi;/a/y.edi;"), QStringList({"/a/x.edi", "/a/y.edi"}));
    EXPECT_EQ(generatedFiles(""), QStringList());
}

TEST(MailHandoff, XdgEmailGetsAnArgumentVector)
{
    MailMessage m;
    // Subject, body and paths hold characters a shell would act on. Each value has to come out
    // unchanged as one argument, including the path with a space, and --attach is repeated for
    // each file.
    m.subject = "Logs; rm -rf ~";
    m.body = "a \"b\"\r\n$(c)";
    m.attachments = {"/tmp/a b.edi", "/tmp/c.edi"};
    EXPECT_EQ(DesktopMailHandoff::xdgEmailArguments(m),
              QStringList({"--utf8", "--subject", "Logs; rm -rf ~", "--body", "a \"b\"\r\n$(c)", "--attach",
                           "/tmp/a b.edi", "--attach", "/tmp/c.edi"}));
}

TEST(MailHandoff, DraftMessageCarriesTheFiles)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("log-EA3XYZ144.edi");
    // The file has to exist, as its bytes are expected inside the message.
    writeLines(file, {"[REG1TEST;1]", QString::fromUtf8("RCoun=España")});
    MailMessage m;
    m.subject = QString::fromUtf8("Logs Concurso Atlántico");
    m.body = "<html><body>Hola<br></body></html>";
    m.html = true;
    m.attachments = {file};
    // A fixed UTC time keeps the message independent of the clock and the local time zone.
    const QByteArray mime = composeMime(m, QDateTime(QDate(2026, 7, 6), QTime(10, 0), QTimeZone::utc()));
    EXPECT_TRUE(mime.startsWith("X-Unsent: 1\r\n"));
    // Headers are ASCII, so a subject with accents travels as a MIME encoded word, here the base64
    // of its UTF-8 bytes.
    EXPECT_TRUE(mime.contains("Subject: =?UTF-8?B?" + m.subject.toUtf8().toBase64() + "?=\r\n"));
    EXPECT_FALSE(mime.contains("\nTo:"));
    EXPECT_TRUE(mime.contains("Content-Type: text/html; charset=iso-8859-1\r\n"));
    EXPECT_TRUE(mime.contains("Content-Disposition: attachment; filename=\"log-EA3XYZ144.edi\"\r\n"));
    // File and body are short enough for their base64 to fit within the 76 characters MIME allows
    // on a line, so each can be searched for in one piece.
    EXPECT_TRUE(mime.contains(test::readBytes(file).toBase64()));
    EXPECT_TRUE(mime.contains(m.body.toLatin1().toBase64()));
    // The last boundary of a multipart message is closed by two hyphens.
    EXPECT_TRUE(mime.endsWith("--\r\n"));
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// Stand-ins for the desktop's tools on PATH, each writing its arguments to a file.
class FakeDesktopTools {
public:
    // The scripts note their arguments one to a line, print a complaint to stderr and end with
    // exitCode, so one class serves both success and failure.
    FakeDesktopTools(int exitCode)
    {
        for (const char* tool : {"xdg-email", "xdg-open"}) {
            QFile f(dir.filePath(tool));
            f.open(QIODevice::WriteOnly);
            f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"%1/%2.args\"\n"
                                   "echo 'no mail client' >&2\nexit %3\n")
                        .arg(dir.path(), tool)
                        .arg(exitCode)
                        .toUtf8());
            // Without the execute bit the script could not be started. The file is closed at the
            // end of this round, before a test runs it.
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        }
        oldPath = qgetenv("PATH");
        // The fakes go in front so that they are found first; the old path stays behind them for
        // whatever else is started.
        qputenv("PATH", dir.path().toUtf8() + ":" + oldPath);
    }
    // Runs before the members are destroyed, so PATH stops naming the folder before it is deleted.
    ~FakeDesktopTools() { qputenv("PATH", oldPath); }
    QStringList args(const char* tool) const
    {
        // Arguments are split at line ends, so one with a line break would come back as several
        // and an empty one would vanish. The messages sent here keep to one line for that reason.
        return QString::fromUtf8(test::readBytes(dir.filePath(QString::fromLatin1(tool) + ".args")))
            .split('\n', Qt::SkipEmptyParts);
    }
    QTemporaryDir dir;
    QByteArray oldPath;
};

TEST(DesktopMailHandoff, HandsPlainTextToXdgEmail)
{
    FakeDesktopTools tools(0);
    MailMessage m;
    m.subject = "Logs; $(x)";
    m.body = "Hola";
    m.attachments = {"/tmp/a b.edi"};
    QString error;
    EXPECT_TRUE(DesktopMailHandoff().send(m, &error)) << error.toStdString();
    EXPECT_EQ(tools.args("xdg-email"),
              QStringList({"--utf8", "--subject", "Logs; $(x)", "--body", "Hola", "--attach", "/tmp/a b.edi"}));
}

TEST(DesktopMailHandoff, OpensAnHtmlMessageAsADraft)
{
    FakeDesktopTools tools(0);
    QTemporaryDir drafts;
    MailMessage m;
    m.subject = "Logs";
    m.body = "<html>Hola</html>";
    m.html = true;
    EXPECT_TRUE(DesktopMailHandoff(drafts.path()).send(m, nullptr));
    const QStringList opened = tools.args("xdg-open");
    // One argument means xdg-open got just the path of the draft, which is then read to see that
    // it is a message.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().startsWith(drafts.path()));
    EXPECT_TRUE(opened.first().endsWith(".eml"));
    EXPECT_TRUE(test::readBytes(opened.first()).startsWith("X-Unsent: 1\r\n"));
}

TEST(DesktopMailHandoff, AFailingClientIsReported)
{
    test::FixtureContest f;
    // No recorder replaces the handoff here, so the real one runs, meets exit code 3 and passes
    // the script's stderr line on to the box.
    FakeDesktopTools tools(3);
    RecordingMessageSink boxes;
    EXPECT_FALSE(mailExportedFiles(nullptr, f.source(), false, {"/a/x.edi"}));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown.first().box.text, "No se ha enviado el e-mail\n\nno mail client");
}

}  // namespace
}  // namespace kx
