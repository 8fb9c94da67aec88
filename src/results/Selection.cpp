/*
 * Builds conditions with bound values and stores the chosen one in ProgramState, along with the
 * mode that decides the view. A reader can take the mode to viewFor() and the condition to
 * selectSql(), then must bind the filter's params itself, since the SQL text holds only question
 * marks.
 */
#include "results/Selection.h"

namespace kx::selection {

QsoFilter listFilter(int idLlista)
{
    return {QStringLiteral("[qso].[id] > 0 AND [id llista] = ?"), {idLlista}};
}

QsoFilter dossierFilter(int idLlista)
{
    return {QStringLiteral("[ID LLISTA] = ?"), {idLlista}};
}

QsoFilter dateFilter(const QDate& first, const QDate& last)
{
    return {QStringLiteral("[DATA] >= ? AND [DATA] <= ?"), {first, last}};
}

QsoFilter narrowed(const QsoFilter& filter, const QString& clause, const QVariantList& params)
{
    // An empty filter returns the clause alone, because joining it would give an empty pair of
    // brackets. Otherwise the new values go last, matching the order of the question marks.
    if (filter.isEmpty())
        return {clause, params};
    // Each clause keeps its own brackets, so an OR inside one cannot widen the rest.
    return {QStringLiteral("(%1) AND (%2)").arg(filter.where, clause), filter.params + params};
}

void selectList(ProgramState& s, int idLlista)
{
    s.ModeVista = ModeLlista;
    s.FiltreQSOs = listFilter(idLlista);
    s.DescripcioFiltre.clear();
}

void selectSearch(ProgramState& s, const QsoFilter& filter, const QString& description, const QString& ownLocator)
{
    s.ModeVista = ModeConsulta;
    s.FiltreQSOs = filter;
    s.DescripcioFiltre = description;
    s.GridPropi = ownSquare(ownLocator);
}

// LlistaActual changes as well, while DescripcioFiltre and GridPropi keep their earlier values.
void selectForDossier(ProgramState& s, int idLlista)
{
    s.ModeVista = ModeDossier;
    s.LlistaActual = idLlista;
    s.FiltreQSOs = dossierFilter(idLlista);
}

void clear(ProgramState& s)
{
    s.ModeVista.clear();
    s.FiltreQSOs = QsoFilter();
    s.DescripcioFiltre.clear();
}

void endDossier(ProgramState& s)
{
    s.ModeVista.clear();
}

QString ownSquare(const QString& locator)
{
    return locator.left(4);
}

QString viewFor(const QString& modeVista)
{
    return modeVista.isEmpty() ? QStringLiteral("[LLIBRE]") : QStringLiteral("[LLIBRE CONSULTA]");
}

QString selectSql(const QString& view, const QsoFilter& filter, const QString& columns)
{
    QString sql = QStringLiteral("SELECT %1 FROM %2 AS [QSO]").arg(columns, view);
    if (!filter.isEmpty())
        sql += QStringLiteral(" WHERE ") + filter.where;
    return sql;
}

}  // namespace kx::selection
