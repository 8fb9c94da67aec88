#pragma once

#include "schema/Database.h"

class QWidget;

namespace kx {

class MmPrinter;

// `ImprimirLog`: the printed QSO log of list idLlista of contest numContest,
// English labels, 40 QSOs a page in a ruled grid with a totals box and the
// footer; only pages firstPage to lastPage are printed, numbered over the
// whole log. The QSOs come in sent-serial order for serial exchanges, else
// by date, time and key. A list without QSOs is reported (Spanish in both
// languages) and nothing is printed. The document is ended, so output the
// caller left open belongs to it. Throws DbError.
void ImprimirLog(MmPrinter& printer, const Database& db, int numContest, int idLlista, double firstPage,
                 double lastPage, QWidget* parent = nullptr);

}  // namespace kx
