#pragma once

#include "exchange/ExportFiles.h"
#include "shell/MailHandoff.h"

class QWidget;

namespace kx {

// The message that carries the files of an export: "Logs " and the
// contest's name, a fixed Spanish cover text naming the contest's active
// lists, the files attached in the order written; no recipient.
MailMessage exportMailMessage(const ExportSource& source, bool html, const QStringList& files);

// The mail step of the export windows: hands the message to the mail
// client, or says why not ("No se ha enviado el e-mail"); with no file to
// attach it says so and hands nothing. True when the client took it.
bool mailExportedFiles(QWidget* parent, const ExportSource& source, bool html, const QStringList& files);

// `FitxersGenerats` ("a;b;") as its file names.
QStringList generatedFiles(const QString& fitxersGenerats);

}  // namespace kx
