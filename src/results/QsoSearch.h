#pragma once

#include "shell/ProgramState.h"

#include <QDate>
#include <QString>

#include <optional>

namespace kx {

// The criteria of a search of QSOs across the whole logbook, as the search
// window's boxes and options hold them. An unset criterion selects every QSO.
struct SearchCriteria {
    QDate first;                         // both days included
    QDate last;
    std::optional<QString> ownCall;      // [JO]
    QString ownLocator;                  // 4 characters: [MEUGRID], 6: [MEUQTH], else none
    std::optional<QString> callPart;     // any callsign containing it; "" matches all
    QString square;                      // 4 characters, else none
    std::optional<qint64> bandMhz;       // with its entry's text
    QString bandText;
    QString mode;                        // "" for any
    std::optional<QString> minDistance;  // the box's text; its leading number counts
};

// The selection a search makes and its readable description.
struct SearchResult {
    QsoFilter filter;     // over [LLIBRE CONSULTA], every typed value bound
    QString description;  // "del 01/01/26 al 12/12/26, de EA3XYZ en 144 MHz"
};

// Builds the selection. Typed texts are values, never SQL: "%" and "_" in a
// callsign part match themselves.
SearchResult buildSearch(const SearchCriteria& c);

}  // namespace kx
