#pragma once

#include "log/Duplicates.h"
#include "log/Notices.h"
#include "scoring/ListTotals.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kx {

class LogSession;
class QsoGridModel;

// What the window tells one run of the validation.
struct EditContext {
    QString tag;                // the grid's Tag: the edited cell's value before the edit
    bool realTime = false;      // `Check1`
    // The row is this station's next QSO: a new row, or the list's first
    // QSO, made blank before anyone logged, that it logs into. In real time
    // it is stamped as the latest QSO is, wherever others' QSOs stand.
    bool newQso = false;
    bool history = false;       // `Check4`
    bool partColumnVisible = false;
    QDateTime clock;            // the program clock
};

// A mark to draw or erase on the map, in order.
struct MapMark {
    QString grid;
    QString mode;  // "M" or "E"
    bool operator==(const MapMark&) const = default;
};

// The station's history, for the panel beside the grid.
struct CallHistory {
    QString nom;            // from the address book
    QString indicatiuNet;
    bool earlierQsos = false;  // false: the bands and locators shown stay
    QString bands;          // "144, 432"
    QString locators;       // "JN11AB (45º), JN12CD"
};

// What one run did, for the window to show.
struct EditOutcome {
    int row = -1;               // the edited row after the run (a new row keeps its place)
    bool refused = false;       // the value was refused: the operator stays on the cell
    bool advance = false;       // move to the next visible column
    QString tag;                // the grid's Tag after the run
    QList<Notice> notices;
    bool title = false;         // the title must follow the row's part
    QList<MapMark> marks;
    std::optional<CallHistory> history;
    QList<qint64> otherQsos;    // QSOs besides the edited one whose stored values changed
    bool totals = false;        // the list's totals must be counted again
    bool stored = false;        // the row was written
};

// `ValidarCamp`: the value just put into a cell of the grid's current row
// is normalised, refused when it is wrong, and everything that hangs on it
// follows: part, six-hour annulment, country, duplicates, distance, points,
// multiplier keys and map marks; in real time the latest QSO gets the
// program clock's date and time once its callsign, exchange and locator
// are in. The row is written through the grid's model, values always as
// bound parameters. Refused values go back to the Tag; nothing stored is
// otherwise touched.
class CellValidation {
public:
    CellValidation(const LogSession& session, QsoGridModel& model);

    EditOutcome ValidarCamp(int row, int column, const EditContext& context);

    // A mode letter typed in the mode column: the contest's mode with that
    // letter, the points that follow and the move to the next column.
    EditOutcome modeLetter(int row, const QString& letter);

    // Judges the group of `key` again and refreshes the rows it changed.
    // For the log toolbar's annul, restore and delete.
    DuplicateGroups::Result rejudge(const QString& key);

    // What the database knows of the station of the QSO on `row`, that QSO
    // itself left out.
    CallHistory stationHistory(int row) const;

private:
    struct Run;
    void date(Run& r);
    void time(Run& r);
    bool dateTimeValid(Run& r);
    void sixHours(Run& r);
    void partFromMoment(Run& r);
    bool partColumn(Run& r, bool fromMoment);
    void movePart(Run& r, int previous, int next);
    void callsign(Run& r);
    void history(Run& r);
    void receivedReport(Run& r);
    void exchange(Run& r);
    bool locator(Run& r);
    void manualNumber(Run& r, const QString& field);
    void realTimeWrite(Run& r);

    void store(Run& r);
    void score(Run& r);
    bool processDuplicates(Run& r, const QString& previousCallsign, int previousPart, int newPart);

    const LogSession& session_;
    QsoGridModel& model_;
    DuplicateGroups groups_;
    QsoScorer scorer_;
};

// One edit as the window commits it: the validation, the other QSOs it
// changed read again into the grid and the list's totals counted, their
// writes (row, points, list record) in one transaction. On a database error
// nothing of it is kept and the error is thrown on.
struct CommittedEdit {
    EditOutcome outcome;
    std::optional<LiveTotals> totals;  // counted when the outcome asks for it
};
CommittedEdit validateAndCommit(LogSession& session, QsoGridModel& model, int row, int column,
                                const EditContext& context);

// A quick-entry line entered at `row` of the grid (the new-QSO position, or
// a QSO to correct): each value it holds is written into its column and
// validated as if typed there, the Tag holding the cell's previous value.
// On the new-QSO position its first value starts a new QSO (the grid's
// new-row hook prefills it), which is stored at once and corrected by the
// rest of the line. `beforeValue` hears of each cell before it is written.
// The whole line and the totals are one transaction.
struct CommittedLine {
    QList<EditOutcome> outcomes;
    std::optional<LiveTotals> totals;
    int row = -1;          // the QSO the line filled
    bool started = false;  // the line made a new QSO
};
CommittedLine enterQuickLine(LogSession& session, QsoGridModel& model, int row, const QString& line,
                             const EditContext& context,
                             const std::function<void(int row, int column)>& beforeValue = {});

// Reads a stored row of the grid again from the database (after its
// duplicate mark or points were rewritten behind the grid).
void reloadStoredRow(QsoGridModel& model, int row);
// The same for each QSO of `ids` the grid shows.
void reloadStoredQsos(QsoGridModel& model, const QList<qint64>& ids);

}  // namespace kx
