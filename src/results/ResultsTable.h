#pragma once

#include "schema/Database.h"

#include <QList>
#include <QString>

#include <optional>

namespace kx {

// A list as the contest hub shows it: its record's title and the totals the
// scoring stored in it. The hub computes nothing per list.
struct HubList {
    int idLlista = 0;
    QString indicatiu;
    std::optional<qint64> banda;  // MHz
    QString mode;
    QString titol;
    double factorMultiplicador = 1.0;  // Null reads as 1
    std::optional<qint64> qsos, sumaPunts, multiplicadors, puntuacioFinal;
    std::optional<qint64> qsos2, sumaPunts2, multiplicadors2, puntuacioFinal2;
};

// The contest the hub stands for.
struct HubContest {
    int numContest = 0;
    QString denominacio;
    int codiPredefinit = 0;
    int tipusPuntuacioTotal = 0;

    // Throws DbError when the contest does not exist.
    static HubContest load(const Database& db, int numContest);
};

// The active lists of a contest, by `ID LLISTA`: one order for the results
// rows, the main window's log chooser and the list "LOGS" opens.
QList<HubList> activeLists(const Database& db, int numContest);
// The same lists read again, in the same order (their totals change while
// the hub stays open); a list deleted meanwhile is left out.
QList<HubList> readAgain(const Database& db, const QList<HubList>& lists);

// One cell of the results table: the text shown, or hidden.
struct ResultCell {
    QString text;
    bool visible = true;
    bool operator==(const ResultCell&) const = default;
};

// One row of the results table: a list, a group's total (bold blue, a line
// above it) or an empty spacer.
struct ResultRow {
    enum class Style { List, GroupTotal, Blank };
    Style style = Style::List;
    ResultCell title, qsos, points, multipliers, finalScore;
    bool operator==(const ResultRow&) const = default;
};

// Everything the frame "Resultados" shows, worked out afresh at every
// activation of the hub: a display never leaves anything of an earlier run.
struct ResultsTable {
    QList<ResultRow> rows;
    ResultRow totals;               // the row "TOTAL"
    bool totalsLine = true;         // the line between the rows and the totals
    bool totalsNote = false;        // the totals' last cell holds a sentence, in normal type
    bool pointsHeadings = true;     // the headings "Puntos" and "Mult."
    std::optional<int> currentList; // the list the display makes current
};

// Which display a contest's template code asks for.
enum class ResultsDisplay { Generic, BandGroups, TwoPart, Counties };
ResultsDisplay displayFor(int codiPredefinit);

// The totals row before any list is added: "TOTAL" and four zeros, the
// multiplier total hidden.
ResultRow zeroTotals();
// A row of stored totals: QSOs and multipliers in plain digits, points and
// final score grouped by thousands ("#,##0"); a total never written shows 0.
ResultRow storedTotalsRow(const QString& title, const std::optional<qint64>& qsos, const std::optional<qint64>& points,
                          const std::optional<qint64>& multipliers, const std::optional<qint64>& finalScore);
// "Cada lista puntúa por separado" in the language `idioma`; `catalan` is the
// Catalan wording of the display that shows it.
QString eachListScoresAlone(int idioma, const QString& catalan);

// `PosarPunts`: one row per list with its stored totals, and the totals row
// by the contest's total-score rule: 1 none, 2 total points times total
// multipliers, 3 the sum of the final scores, anything else the sums with
// the multiplier total hidden.
ResultsTable PosarPunts(const QList<HubList>& lists, int tipusPuntuacioTotal);

// The display of a contest by its template code.
ResultsTable contestResults(const HubContest& contest, const QList<HubList>& lists, int idioma);

}  // namespace kx
