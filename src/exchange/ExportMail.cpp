/*
 * Composes the mail that carries the files of an export and hands it to the mail client. An export
 * window splits its stored list of names with generatedFiles and passes the result to
 * mailExportedFiles, which has exportMailMessage put the text together and tells the user when
 * nothing was sent.
 */
#include "exchange/ExportMail.h"

#include "shell/Messages.h"
#include "shell/TextRoutines.h"

namespace kx {

MailMessage exportMailMessage(const ExportSource& src, bool html, const QStringList& files)
{
    const QString br = html ? QStringLiteral("<br>") : QStringLiteral("\r\n");
    QString body;
    if (html)
        body = QStringLiteral("<html><head><meta http-equiv=Content-Type content=text/html; charset=iso-8859-1></head>"
                              "<body bgcolor=#FFFFFF>");
    body += QStringLiteral("Distinguidos Sres,") + br + br;
    body += QStringLiteral("Se envian logs de : ") + br + br;
    for (const QSqlRecord& list : src.activeLists()) {
        const QString title = fieldText(list, QStringLiteral("TITOL DE LA LLISTA"));
        // Of the body only the titles are stored text, so only they go through htmlText in the
        // HTML form.
        body += QString(20, QLatin1Char(' ')) + (html ? htmlText(title) : title) + br;
    }
    body += br + br;
    body += QStringLiteral("Ruego confirmación de la correcta recepción de los ficheros.") + br + br;
    body += QStringLiteral("73s") + br;
    if (html)
        body += QStringLiteral("</body></html>");
    MailMessage m;
    m.subject = QStringLiteral("Logs ") + src.generalText(QStringLiteral("DENOMINACIO"));
    m.body = body;
    m.html = html;
    m.attachments = files;
    return m;
}

bool mailExportedFiles(QWidget* parent, const ExportSource& src, bool html, const QStringList& files)
{
    if (files.isEmpty()) {
        say(parent, MsgIcon::Information, QStringLiteral("No se ha generado ningún fichero que enviar por e-mail"),
            QStringLiteral("No s'ha generat cap fitxer per enviar per e-mail"), QStringLiteral("Info"),
            QStringLiteral("Info"));
        return false;
    }
    QString error;
    if (mailHandoff().send(exportMailMessage(src, html, files), &error))
        return true;
    QString es = QStringLiteral("No se ha enviado el e-mail");
    QString ca = QStringLiteral("No s'ha enviat l'e-mail");
    if (!error.isEmpty()) {
        es += QStringLiteral("\n\n") + error;
        ca += QStringLiteral("\n\n") + error;
    }
    say(parent, MsgIcon::Information, es, ca, QStringLiteral("Info"), QStringLiteral("Info"));
    return false;
}

QStringList generatedFiles(const QString& fitxersGenerats)
{
    QString s = fitxersGenerats;
    // The last name carries a ";" too: left in, "a;b;" would split into "a", "b" and an empty
    // third name. A list without that last ";" is read just the same.
    if (s.endsWith(QLatin1Char(';')))
        s.chop(1);
    // Splitting an empty text would give one empty name, which the test for no files in
    // mailExportedFiles would let through.
    return s.isEmpty() ? QStringList() : s.split(QLatin1Char(';'));
}

}  // namespace kx
