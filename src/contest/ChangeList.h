#pragma once

#include "contest/DefinitionSnapshot.h"
#include "scoring/Recount.h"

#include <QDate>
#include <QList>
#include <QTime>
#include <QString>

class QWidget;

namespace kx {

// One line of the list of changes: its change code and its description.
struct ChangeItem {
    int code = 0;
    QString text;
    bool operator==(const ChangeItem&) const = default;
};

// The description of a change in the interface language (0 Spanish, 1
// Catalan), as the list of changes shows it.
QString changeText(DefinitionChange change, int idioma);
ChangeItem changeItem(DefinitionChange change, int idioma);

// The parts of one list held in memory, answering as the log window's part
// lookup (QuinPeriode) does: the part with the latest start at or before a
// moment holds it unless it has ended by then (its end still belongs to it);
// 0 outside every part. The list of changes asks it for every QSO.
class ListSchedule {
public:
    ListSchedule(const Database& db, int idLlista);
    int partAt(const QDate& data, const QTime& hora) const;

private:
    struct Start {
        QString day, time;  // as stored: the order of the parts' index
        int part = 0;
        QDate endDay;
        QTime endTime;
    };
    QList<Start> starts_;  // latest start first; of equal starts, the one added last
};

// What an application of the changes did.
struct ChangeOutcome {
    bool applied = false;       // false: a recount was running, nothing was done
    bool outsideHours = false;  // the new schedule left QSOs outside every part
};

// The work the list of changes does on an edited contest's stored QSOs
// before it recounts the contest, by change code:
//   17 each QSO's part found again from its date and time (0 outside every
//      part); keys that carried the old part carry the new one, and the
//      duplicate marks follow when stations count again in each part;
//   10 the sent exchange of each list's QSOs renewed in date, time and entry
//      order: the serial "001", "002"... , the station's fixed exchange, or
//      none, by the exchange kind;
//   19 duplicate keys and marks rebuilt (PosarIDsRepeticio);
//   14 multiplier keys rebuilt (PosarMs);
//   11, 12, 13, 15, 16 nothing beyond the recount.
// The parts come first whatever the order of the codes, so that every key
// that holds a part holds the new one. Everything is written in one
// transaction: a failure throws DbError and leaves the contest as it was.
class ChangeList {
public:
    ChangeList(Database db, int numContest, QList<int> codes);

    ChangeOutcome apply(const RecountProgress& progress = {}) const;

private:
    bool has(int code) const { return codes_.contains(code); }
    bool reassignParts(const QList<int>& lists, const RecountProgress& progress) const;
    void renumberSent(const ContestRules& rules, const QList<int>& lists, const RecountProgress& progress) const;

    Database db_;
    int numContest_;
    QList<int> codes_;
};

// The messages that end an application: the warning about QSOs outside the
// contest's hours, after a beep, when there are any; then the end of the
// recount.
void reportChangesApplied(QWidget* parent, const ChangeOutcome& outcome);

}  // namespace kx
