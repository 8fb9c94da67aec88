#pragma once

#include "tools/Bearing.h"

#include <QObject>
#include <QScopeGuard>
#include <QString>

#include <functional>

class QToolBar;

namespace kx {

class LogWindow;
struct ReadQso;

// The main window's log toolbar `Toolbar2` while a log window is open: a
// click names its button by key ("BORRAR", "ANULAR", "BUSCAR"...) and runs
// that command on the log window and its current row. The Log menu presses
// the same buttons. Tool windows of other subsystems are opened by the name
// they register with the main window; until one has registered, its button
// says it is not available yet.
class LogToolbar : public QObject {
    Q_OBJECT
public:
    // Lives as long as the log window it works on.
    explicit LogToolbar(LogWindow& log);

    // Connects every button of the main window's log toolbar to click(); a
    // two-state button has flipped its state before its command runs.
    static LogToolbar* install(LogWindow& log);

    // The click handler: runs the command of `key`; any other key does nothing.
    void click(const QString& key);

    // "BORRAR": asks, deletes the current QSO, unmarks its square when no
    // valid QSO of the list is left in it, re-judges its duplicate group,
    // refreshes the totals and flags the list's other operators.
    void deleteQso();
    // "ANULAR": `annul` is the button's new state. Asks; on Yes annuls or
    // restores the current QSO by its own `NUL`; on No the button goes back.
    void annulOrRestore(bool annul);
    // "BUSCAR": asks for a callsign and makes its first QSO current.
    void findCallsign();
    // "TACLOG": the one-line quick entry on or off.
    void quickEntry(bool on);
    // "MAPA": the map of worked squares, when its picture exists.
    void openMap();
    // "RUMBO": the locators the bearing calculator opens with.
    BearingStart bearingStart() const;
    // "SALIR": closes the log window, which stores the list's totals.
    void closeLog();

private:
    void flagOtherOperators() const;
    void rejudgeDuplicates(const QString& key) const;
    void judgeCellsAgain(int row) const;
    // The writes of annulling or restoring the QSO on `row`, as the
    // question named it: RowChanged where another station changed it since.
    void storeAnnulOrRestore(int row, bool annulling, const ReadQso& asked) const;
    // Reads the list in again and puts the cursor on QSO `id`: its row, or
    // -1 once it is gone.
    int readAgainOn(qint64 id) const;
    // The delete or annul about to ask about QSO `id`, kept on disk while
    // its question is up and until done (see LogEntry::askingAbout).
    [[nodiscard]] QScopeGuard<std::function<void()>> keepAsking(qint64 id) const;
    // A cell typed in on the QSO about to be asked about is written first.
    void takeOpenCell() const;
    void setButtonChecked(const QString& key, bool on) const;
    int currentStoredRow() const;
    int rowAskedAbout(qint64 id, int row) const;

    LogWindow& log_;
    // How far the grid reached below the entry line's top before quick entry
    // shrank it: the line moves with the window's size, the reach stays.
    int gridReach_ = -1;
    int editTriggers_ = -1;
};

}  // namespace kx
