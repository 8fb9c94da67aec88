#pragma once

#include "scoring/ContestRules.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>

namespace kx {

// Reports a batch's progress through one list: `done` of its `total` QSOs.
// A window moves its progress bar and lets pending events run from here.
using RecountProgress = std::function<void(int done, int total)>;

// Keeps a second recount (or a second application of a list of changes)
// from starting while one runs: the window lets events run between QSOs, so
// its button could be pressed again. Not reentrant; the first holder owns it.
class RecountLock {
public:
    RecountLock();
    ~RecountLock();
    RecountLock(const RecountLock&) = delete;
    RecountLock& operator=(const RecountLock&) = delete;

    bool owns() const { return owns_; }
    static bool busy() { return held_; }

private:
    bool owns_;
    static inline bool held_ = false;
};

// Rewrites every QSO that `select` gives for each list (its one parameter is
// the list's id), all the lists in one transaction: `update` runs with the
// values `row` makes of the n-th QSO (from 1) of its list, whose selected
// columns it gets by position.
void rewriteQsos(const Database& db, const QList<int>& lists, const QString& select, const QString& update,
                 const RecountProgress& progress, const std::function<QVariantList(const QVariantList&, int n)>& row);

// The lists of a contest, active or not, by band and then id: the order in
// which every batch over a contest visits them.
QList<int> contestLists(const Database& db, int numContest);

// Takes every multiplier credit off the QSOs of list `idLlista`; true when
// a QSO held one.
bool clearMultiplierCredits(const Database& db, int idLlista);

// `RecalcularMultiplicadors`: writes into each QSO of the list the number of
// multipliers it earns (`Multiplicadors`): the valid QSO with the lowest id
// of each first key (and, for contest 16, second key), the N-th valid QSO of
// a mode with a threshold of N (in each part when mode multipliers count
// again in each part), and every valid QSO with a special station that is a
// multiplier. Hand-entered counts (multiplier type 3) are kept. Then stores
// the list's totals, counted as the log window counts them, so the stored
// score is the one the log shows.
void RecalcularMultiplicadors(const Database& db, const ContestRules& contest, const ListRecord& list,
                              bool estacioCatalana);
void RecalcularMultiplicadors(const Database& db, int idLlista);

// `RecalcularConcurs`: brings every stored figure of a contest in line with
// its rules, the whole contest in one transaction. For each list: each
// QSO's distance from its part's own locator, its annulment in the six-hour
// category, its points (a QSO outside every part scores 0), then the
// multiplier credits and the list's totals. False, with nothing done, when
// another recount runs.
bool RecalcularConcurs(const Database& db, int numContest, const RecountProgress& progress = {});
// The same for a caller that already holds the lock (the list of changes).
void RecalcularConcurs(const Database& db, int numContest, const RecountProgress& progress, const RecountLock& held);

}  // namespace kx
