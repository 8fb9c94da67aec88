#pragma once

#include "results/ResultsTable.h"

#include <QList>
#include <QWidget>

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QScrollArea;
class QTimer;
class QToolBar;

namespace kx {

// The contest hub `SELLLISTA`, "Seleccionar log": the contest being worked
// (`ConcursActual`) with the stored results of its active lists, and a
// toolbar that opens the log window, the printed logs, the QSL labels, the
// dossier and the export chooser. While it is open the main window's log
// chooser holds the contest's active lists; it disables nothing itself, and
// enables the main toolbar again when it closes.
//
// Results are worked out afresh each time the hub becomes the active window
// (the log window stores its totals as it goes); the table has a row for
// every list, however many, and scrolls when it is taller than the room.
class ContestHub : public QWidget {
    Q_OBJECT
public:
    explicit ContestHub(QWidget* parent = nullptr);

    // Opening on `ConcursActual`: the contest, its active lists, the main
    // window's log chooser, the captions. Throws DbError when the contest
    // cannot be read.
    void load();
    // The activation: reads the contest's results again and shows them.
    void activate();
    // Opened again while open (the wizard's finish): loads afresh, since the
    // contest or its active lists may have changed, and shows the results.
    // Invokable, so that the shell can do it without knowing the hub.
    Q_INVOKABLE void reopen();
    // `Toolbar1_ButtonClick` by key: "LOGS", "IMPRIMIR", "ETIS", "DOSSIER",
    // "EXPORTAR", "SALIR".
    void buttonClick(const QString& key);
    // The timer's one tick: a list waiting after a crash opens its log.
    void timerTick();

    int contest() const { return contest_.numContest; }
    const QList<HubList>& lists() const { return lists_; }
    const ResultsTable& results() const { return table_; }
    QToolBar* toolbar() const { return toolbar1_; }
    QAction* button(const QString& key) const;

    // `PassarQSOs`: kept for its callers; it does nothing.
    void PassarQSOs() {}

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct RowCells {
        QLabel* cell[5] = {};  // Label2, Label9, Label13, Label14, Label15
        QFrame* line = nullptr;  // a Line3 member, above a group total
    };

    void build();
    void fillLogChooser();
    // Lists another station added to the contest, or took away, are offered
    // in the log chooser at the next look.
    void offerListsOfOthers();
    RowCells makeRow(int index, QWidget* parent);
    void showResults(const ResultsTable& t);
    void layOut(int rowCount, int pitch, bool bandGroups);
    void watchActivation();
    void giveUp(const DbError& e);

    HubContest contest_;
    QList<HubList> lists_;
    ResultsTable table_;
    bool loaded_ = false;
    bool placed_ = false;
    bool activating_ = false;

    QLabel* label1_ = nullptr;
    QGroupBox* frame1_ = nullptr;
    QToolBar* toolbar1_ = nullptr;
    QGroupBox* frame2_ = nullptr;
    QScrollArea* area_ = nullptr;
    QWidget* sheet_ = nullptr;  // the table inside the scroll area
    QLabel* headings_[5] = {};  // Label3 to Label7
    QFrame* line1_ = nullptr;
    QFrame* line2_ = nullptr;
    RowCells totals_;           // element 99
    QList<RowCells> rows_;
    QTimer* timer1_ = nullptr;
    QTimer* listsTimer_ = nullptr;
};

// Makes the hub known to the main window under "SELLLISTA"; it is opened
// with openContestHub() (shell/MainCommands.h).
void registerContestHub();

}  // namespace kx
