#pragma once

#include "schema/Database.h"

namespace kx {

class MmPrinter;

// `ImprimirFullResum`: the one-page summary sheet of contest numContest with
// English labels: station block, one block of stored totals per active list
// with its best DX and equipment, the contest total row for totals of type 2
// and 3, comments, certification and footer. Like the paper form it copies,
// the sheet stays one page however much it holds. Ends the document.
// Throws DbError.
void ImprimirFullResum(MmPrinter& printer, const Database& db, int numContest);

// `ImprimirFullResumComarques`: the same sheet for the regional contest
// scored with the Catalan counties and the Spanish communities, labels in
// Catalan and Spanish, two blocks per list. A table or comments too long for
// the page go on over further pages, so nothing runs into the
// certification, which closes the last page. Ends the document.
void ImprimirFullResumComarques(MmPrinter& printer, const Database& db, int numContest);

}  // namespace kx
