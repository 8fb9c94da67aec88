#pragma once

#include "shell/ProgramState.h"

#include <QString>
#include <QVariant>

namespace kx {

// The QSOs of the whole logbook (every contest and list, annulled and
// duplicate ones included) with a cleaned callsign, newest first, without
// the QSO being looked at: it is left out by its own ID, so another QSO with
// that station at the same time of day on another date is still listed.
// `currentId` null leaves nothing out. Bind `params` to `sql`.
struct EarlierQsosQuery {
    QString sql;
    QVariantList params;
};
EarlierQsosQuery earlierQsos(const QString& indicatiuNet, const QVariant& currentId);

}  // namespace kx
