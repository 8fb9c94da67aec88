#pragma once

#include "dossier/DossierData.h"
#include "dossier/WebPage.h"

#include <QString>

namespace kx::dossier {

// The mailed dossier of the chosen lists as one body: plain text with CR LF
// line ends, or HTML with "<br>" line ends (database texts then made safe).
// The texts are Spanish whatever the interface language.
QString mailBody(const ContestDossier& contest, const QList<ListDossier>& lists, const Sections& sections,
                 bool html);

// "Resumen " or "Resum " and the contest name.
QString mailSubject(const ContestDossier& contest, int idioma);

}  // namespace kx::dossier
