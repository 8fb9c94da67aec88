#pragma once

#include "schema/Database.h"

#include <QList>
#include <QSqlRecord>

namespace kx {

// A contest's whole definition as stored at one moment: the contest row, its
// lists, parts, modes, special stations and other operators. The wizard takes
// one when it opens an existing contest, to tell afterwards what the user
// changed and to put everything back when the user abandons it.
class DefinitionSnapshot {
public:
    DefinitionSnapshot() = default;
    static DefinitionSnapshot take(const Database& db, int contest);

    bool isEmpty() const { return contest_ == 0; }
    int contest() const { return contest_; }

    // Writes the definition back exactly as it was taken. Lists are rewritten
    // in place (their QSOs hang on them); the other rows are replaced. QSOs
    // are not part of a definition and are left alone.
    void restore(const Database& db) const;

    const QSqlRecord& contestRow() const { return contestRow_; }
    const QList<QSqlRecord>& lists() const { return lists_; }
    const QList<QSqlRecord>& parts() const { return parts_; }
    const QList<QSqlRecord>& modes() const { return modes_; }
    const QList<QSqlRecord>& specials() const { return specials_; }
    const QList<QSqlRecord>& operators() const { return operators_; }

private:
    int contest_ = 0;
    QSqlRecord contestRow_;
    QList<QSqlRecord> lists_, parts_, modes_, specials_, operators_;
};

// What changed between two snapshots of one contest that bears on its score,
// in the order the list of changes shows them.
enum class DefinitionChange {
    ExchangeKind,     // 10
    QsoScoring,       // 12
    FinalScore,       // 13
    MultiplierKind,   // 14
    DuplicateRule,    // 19
    OwnLocator,       // 11
    ModeFactors,      // 15
    ModeMultipliers,  // 15
    SpecialStations,  // 16
    PartSchedule,     // 17
};
int changeCode(DefinitionChange change);

// Values are compared as values: 1.4 points per km becoming 1 is a change,
// and rows are matched by their keys, not by their places.
QList<DefinitionChange> changesBetween(const DefinitionSnapshot& before, const DefinitionSnapshot& after);

}  // namespace kx
