#pragma once

#include "schema/Database.h"

#include <QList>

class QWidget;

namespace kx {

class MmPrinter;

// `NousMultiplicadors`: for each QSO of a list of the regional contest, in
// print order, how many new multipliers it brings to the counties score
// (set 1) and to the communities score (set 2). A mark is the first QSO of
// each key in print order (annulled and duplicate QSOs included; keys
// compared without regard to case; the two community keys share one set),
// every QSO with XQ5BNL, and the fifth CW QSO with points of each part
// (the counters of the parts start again for the second score, that of
// part 0, outside every part, does not).
struct RegionalMark {
    int counties = 0;
    int communities = 0;
    bool operator==(const RegionalMark&) const = default;
};

// A QSO as the marks read it.
struct MarkedQso {
    QString key1, key2, key3;  // ID MULTIPLICADOR, 2, 3
    QString cleanCall;         // INDICATIU NET
    QString mode;
    int part = 0;
    qint64 points = 0, points2 = 0;
};
QList<RegionalMark> regionalMarks(const QList<MarkedQso>& qsos);

// `ImprimirLogComarques`: the printed log of list idLlista of the regional
// contest: Catalan labels, two multiplier and points column pairs
// ("COMARQUES", "AUTONOMÍAS") filled from the marks, 40 QSOs a page,
// pages firstPage to lastPage numbered over the whole log, page sums and the
// list's stored totals. The list is read once, so marks and rows always
// match. A list without QSOs is reported and nothing printed. Ends the
// document. Throws DbError.
void ImprimirLogComarques(MmPrinter& printer, const Database& db, int numContest, int idLlista, double firstPage,
                          double lastPage, QWidget* parent = nullptr);

}  // namespace kx
