#pragma once

#include "results/Statistics.h"

#include <QDialog>

#include <optional>

class QLabel;
class QListWidget;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QTimer;

namespace kx {

// `Estadis`, the statistics of the current selection of QSOs (the one the
// log window shows): QSO count, mean distance and best DX, then the worked
// squares, the distance bands, the DXCC entities and the Spanish call
// districts on four tabs. Choosing a square or an entity lists its QSOs;
// the sort buttons flip between descending and ascending. Modal; it writes
// nothing.
class StatisticsWindow : public QDialog {
    Q_OBJECT
public:
    static const QString Name;  // "Estadis"

    explicit StatisticsWindow(QWidget* parent = nullptr);

    // The one-shot computation `Timer1` starts once the window shows; tests
    // may run it at once. Runs once.
    void compute();
    // The call districts, counted on the first visit of their tab.
    void countDistricts();

private:
    void build();
    void fillSquares(const StatList& list);
    void fillEntities(const StatList& list);
    void showSquare();
    void showEntity();
    void sortBy(QPushButton* button, QListWidget* list, StatOrder order);
    QString caption(const char* es, const char* ca) const;

    std::optional<Statistics> stats_;
    bool computed_ = false;
    QTimer* timer1_ = nullptr;
    QLabel* labels_[11] = {};
    QTabWidget* ssTab1_ = nullptr;
    QListWidget* list1_ = nullptr;
    QListWidget* list2_ = nullptr;
    QListWidget* list3_ = nullptr;
    QPushButton* sort_[6] = {};  // Command1, 2, 3, 5 by number
    QTableView* grids_[4] = {};  // DBGrid1 to DBGrid3
    QLabel* gridCaption1_ = nullptr;
    QLabel* gridCaption3_ = nullptr;
    QStandardItemModel* qsos1_ = nullptr;
    QStandardItemModel* qsos3_ = nullptr;
    QStandardItemModel* bands_ = nullptr;
};

void registerStatisticsWindow();

}  // namespace kx
