#pragma once

#include "dossier/DossierData.h"
#include "dossier/WebPage.h"

#include <QString>

class QWidget;

namespace kx {

class MmPrinter;

namespace dossier {

// The pieces of the printed dossier, drawn in millimetres on a portrait page.
// The page frame: the title ending at x 200, the dates ending at x 195.
void printFrame(MmPrinter& p, const QString& title, const QString& dates);
// The general summary, its heading box at y 25 under the frame.
void printSummary(MmPrinter& p, const ListDossier& list, int idioma);
// The detail sections, each from the current position.
void printTop10(MmPrinter& p, const ListDossier& list);
void printSquares(MmPrinter& p, const ListDossier& list, int idioma);
void printCountries(MmPrinter& p, const ListDossier& list, int idioma);
void printDistricts(MmPrinter& p, const ListDossier& list, int idioma);
void printBands(MmPrinter& p, const ListDossier& list, int idioma);

// "Del DD/MM/YY (HH:MM) al DD/MM/YY (HH:MM)" from the earliest start to the
// latest end of a list's parts; empty for a list without parts.
QString datesText(const Database& db, int idLlista);

// Prints the dossier of each list in turn: the text document, the map and
// chart pages (a picture that could not be made leaves its page with the
// title alone) and the QSO log. True when any ticked section was handled.
bool printDossiers(MmPrinter& p, const Database& db, const ContestDossier& contest, const QList<int>& lists,
                   const Sections& sections, int idioma, const PictureMaker& map, const PictureMaker& chart,
                   QWidget* parent);

}  // namespace dossier
}  // namespace kx
