/*
 * Shows the two closing messages of an import, each handed to say as Spanish and Catalan wording,
 * with the information icon for success and the exclamation icon when nothing was imported.
 */
#include "exchange/ImportMessages.h"

#include "shell/Messages.h"

namespace kx {

void sayImportDone(QWidget* parent)
{
    say(parent, MsgIcon::Information, QStringLiteral("Importación finalizada correctamente"),
        QStringLiteral("Importació finalitzada correctament"), QStringLiteral("Ok"), QStringLiteral("Ok"));
}

void sayNothingImported(QWidget* parent)
{
    say(parent, MsgIcon::Exclamation, QStringLiteral("No se importó ningún concurso"),
        QStringLiteral("No s'ha importat cap concurs"), QStringLiteral("!!!!!!!"), QStringLiteral("!!!!!!!"));
}

}  // namespace kx
