/*
 * Builds the parameterised query for one callsign's other QSOs.
 */
#include "results/EarlierQsos.h"

namespace kx {

namespace {

const QString kEarlier = QStringLiteral(
    "SELECT * FROM [QSO] WHERE [INDICATIU NET] = ? AND [ID] IS NOT ? ORDER BY [DATA] DESC, [HORA] DESC, [ID] DESC");

}  // namespace

EarlierQsosQuery earlierQsos(const QString& indicatiuNet, const QVariant& currentId)
{
    // An empty ID becomes null, and `[ID] IS NOT NULL` still lists every QSO that has an ID.
    const QVariant id = currentId.isNull() || currentId.toString().isEmpty() ? QVariant() : currentId;
    return {kEarlier, {indicatiuNet, id}};
}

}  // namespace kx
