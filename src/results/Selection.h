#pragma once

#include "shell/ProgramState.h"

#include <QDate>
#include <QString>
#include <QVariantList>

namespace kx {

// The current selection of QSOs: which QSOs the log, map, statistics,
// labels and the dossier's pictures work on. It lives in four program-wide
// values, `ModeVista`, `FiltreQSOs`, `DescripcioFiltre` and `GridPropi`;
// the routines below are the only writers, each replacing the selection as
// a whole just before the reader opens.
namespace selection {

// `ModeVista`: "" one list, "Consulta" a search result, "DOSSIER" the
// dossier's pictures.
inline const QString ModeLlista;
inline const QString ModeConsulta = QStringLiteral("Consulta");
inline const QString ModeDossier = QStringLiteral("DOSSIER");

// The condition of one list as the log shows it: "[qso].[id] > 0 AND
// [id llista] = ?" bound to the list.
QsoFilter listFilter(int idLlista);
// The condition the dossier's pictures use: "[ID LLISTA] = ?".
QsoFilter dossierFilter(int idLlista);
// The start of a search condition: the QSOs from `first` to `last`, both
// days included.
QsoFilter dateFilter(const QDate& first, const QDate& last);
// `filter` narrowed by one more clause with its own bound values.
QsoFilter narrowed(const QsoFilter& filter, const QString& clause, const QVariantList& params = {});

// One list: the hub's "LOGS" and the main window's log chooser.
void selectList(ProgramState& s, int idLlista);
// A search result with its readable description ("del ...") and the own
// square typed in the search (its first four characters, or "").
void selectSearch(ProgramState& s, const QsoFilter& filter, const QString& description, const QString& ownLocator);
// The pictures of one list of the dossier; also makes the list current.
void selectForDossier(ProgramState& s, int idLlista);
// A closing log window ends any selection.
void clear(ProgramState& s);
// A closing dossier leaves the dossier mode; the condition stays.
void endDossier(ProgramState& s);

// The own station's square: the first four characters of a locator.
QString ownSquare(const QString& locator);

// The view a reader applies the condition to: the log view LLIBRE for one
// list, the search view [LLIBRE CONSULTA] in the two other modes. Both are
// read under the name [QSO], so "[qso].[id]" and plain column names work.
QString viewFor(const QString& modeVista);
// "SELECT <columns> FROM <view> AS [QSO] WHERE <condition>", or the whole
// view when the selection is empty.
QString selectSql(const QString& view, const QsoFilter& filter, const QString& columns = QStringLiteral("*"));

}  // namespace selection
}  // namespace kx
