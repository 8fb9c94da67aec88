#pragma once

#include "scoring/ContestRules.h"

#include <QString>

#include <functional>
#include <optional>

namespace kx {

// `ValorNumeric`: the number in a shown total. Every "." and then every ","
// is dropped (each drop keeps at most 50 characters of what followed), and
// the rest is read from its start: blanks skipped, a sign, digits, up to
// the first other character. No digits give 0.
double ValorNumeric(const QString& text);

// A total as the panels show it ("#,##0"): the nearest whole number, a half
// away from zero.
qint64 shownWhole(double value);

// One score panel: points, multipliers and final score, as shown and stored.
struct ScorePanel {
    qint64 points = 0;
    qint64 multipliers = 0;
    qint64 finalScore = 0;
    bool operator==(const ScorePanel&) const = default;
};

// The main final score: points times multipliers; without multipliers, the
// points when the contest has none (type 4), else 0.
qint64 finalScore(qint64 points, qint64 multipliers, int tipusMultiplicadors);
// The second final score: points times multipliers, or the points alone
// when there is no multiplier, whatever the contest's multiplier type.
qint64 secondFinalScore(qint64 points, qint64 multipliers);

// The totals of a list as the log window shows them and its record stores
// them. The second panel is the regional score of contest 10 (whose QSO
// count is then the count of scoring QSOs, every QSO being in `qsos2`) or
// the second part of a two-part list.
struct LiveTotals {
    qint64 qsos = 0;
    ScorePanel main;
    std::optional<ScorePanel> second;
    std::optional<qint64> qsos2;
    bool operator==(const LiveTotals&) const = default;
};

// The sums a list's totals are made of, from its kept figures. Duplicate
// and annulled QSOs take part with the 0 points they score.
struct ListSums {
    qint64 qsos = 0;            // every QSO of the list
    double punts = 0;           // sum of PUNTS
    double punts2 = 0;          // sum of PUNTS2
    double puntsPart1 = 0;      // sum of PUNTS in part 1
    double puntsPart2 = 0;      // and in part 2
    qint64 regionalQsos = 0;    // valid QSOs that score, plus duplicate or annulled ones at 0
    qint64 nuls = 0;
    qint64 repetits = 0;
};

// The sums of a list's kept figures.
ListSums sumsOf(const Database::ListFigureSet& figures);

// The live and stored totals of one list. The window asks for them after
// every change of a QSO; refresh() reads the list's kept figures (which the
// write of the QSO changed) and writes the list record whenever a final
// score changes, so the record always holds the score on screen.
class ListTotals {
public:
    ListTotals(Database db, ContestRules contest, ListRecord list, bool estacioCatalana);

    const ContestRules& contest() const { return contest_; }
    const ListRecord& list() const { return list_; }

    // The list's kept figures, with the values the multiplier count reads.
    Database::ListFigureSet figures() const;
    // The same where they are right as kept, read without writing anything.
    std::optional<Database::ListFigureSet> keptFigures() const;
    ListSums sums() const;
    // `SumaPunts`: the points of the list; of a two-part list, its first part.
    double SumaPunts() const;
    // `SumaPuntsSSadurni`: the points of one part of the list.
    double SumaPuntsSSadurni(int part) const;
    // `SumaPunts2`: the second-score points of the list.
    double SumaPunts2() const;

    // Everything the score panels show, from the kept figures (or from
    // `figures`, read already).
    LiveTotals compute() const;
    LiveTotals fromFigures(const Database::ListFigureSet& figures) const;
    // compute(), writing the list's QSO count, points, multipliers and final
    // scores (both panels) into its record when a final score or a QSO count
    // differs from the one shown before; the first refresh always writes.
    LiveTotals refresh();
    LiveTotals refresh(const Database::ListFigureSet& figures);
    // Whether the list's record holds `totals` already.
    bool recordHolds(const LiveTotals& totals) const;
    // `totals`, computed already, become the ones shown, and the record is
    // written as refresh() writes it unless `foundInRecord` says it was
    // found holding them.
    void show(const LiveTotals& totals, bool foundInRecord);
    // Totals shown from elsewhere (the stored panels of a two-part list at
    // opening) become the ones the next refresh compares with.
    void setShown(const LiveTotals& totals) { shown_ = totals; }
    const std::optional<LiveTotals>& shown() const { return shown_; }

    // `GravarPuntsLlista`: drops an empty last QSO (one `mayDrop` allows),
    // then stores the complete set as shown (counted afresh when nothing was
    // shown yet), with the counts of duplicate and annulled QSOs.
    void GravarPuntsLlista(const std::function<bool(qint64)>& mayDrop = {});
    // Counts everything afresh and stores the complete set, with the counts
    // of duplicate and annulled QSOs, leaving the QSOs alone (the recount).
    LiveTotals store();

private:
    void write(const LiveTotals& t, const ListSums* counts) const;
    // The record's fields for `t` (and `counts`), and their values.
    static std::pair<QStringList, QVariantList> recordOf(const LiveTotals& t, const ListSums* counts);
    bool holds(const QStringList& fields, const QVariantList& values) const;

    Database db_;
    ContestRules contest_;
    ListRecord list_;
    bool estacioCatalana_;
    std::optional<LiveTotals> shown_;
};

// `Esborrar`: deletes the last QSO of the list, in the log's order, while
// it has no callsign, exchange or locator (a row started and left) and,
// when `mayDrop` is given, it allows that QSO (a station drops only the rows
// it made). True when one was deleted.
bool dropEmptyLastQso(const Database& db, const ContestRules& contest, int idLlista,
                      const std::function<bool(qint64)>& mayDrop = {});
// Deletes QSO `id` while it has no callsign, exchange or locator; true when
// it was deleted.
bool dropIfEmpty(const Database& db, qint64 id);

// The order of a list's log: by serial for serial-number contests, else by
// date, time and serial.
QString logOrder(const ContestRules& contest);

}  // namespace kx
