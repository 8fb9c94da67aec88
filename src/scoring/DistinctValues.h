#pragma once

#include "schema/Database.h"

#include <QString>

namespace kx {

// How many distinct values `column` (a bracketed field of [QSO]) holds
// among the valid QSOs of list `idLlista` (neither annulled nor duplicate),
// '' and Null left out, compared by the column's collation: what
// count(DISTINCT) gives. With `index` on ([ID LLISTA], column, ...) in the
// file, the count seeks from one value to the next, so its cost follows the
// number of values, not of QSOs; without it (a file not yet given the
// index) it counts in one pass over the list.
int distinctValidValues(const Database& db, int idLlista, const QString& column, const QString& index = {});

}  // namespace kx
