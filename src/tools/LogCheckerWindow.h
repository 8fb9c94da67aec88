#pragma once

#include "contest/ContestSelector.h"
#include "schema/Database.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableView;
class QTimer;

namespace kx {

class RecordTable;

// `Corrector`, the log checker window: the active lists of `ConcursActual`
// in a combo; the first is checked half a second after opening and any list
// picked is checked at once. The grid shows the list's QSOs (all, those
// judged correct, or the suspicious ones) and, for the QSO under the cursor,
// the steps of the last check and the other locators of its callsign.
class LogCheckerWindow : public QWidget {
    Q_OBJECT
public:
    static const QString Name;  // "Corrector"

    explicit LogCheckerWindow(QWidget* parent = nullptr);

    // `CorregirLLista`: checks `LlistaActual`. Does nothing while a check runs.
    void CorregirLLista();
    bool checking() const { return corregint_; }

    QTableView* qsoGrid() const { return dbGrid1_; }       // DBGrid1
    QTableView* criteriaGrid() const { return dbGrid2_; }  // DBGrid2

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void load();
    void pickList(int index);
    void showFilter(int marca, bool focusGrid);
    void MostrarCriteris();
    void showFirstQso(int column = 3);
    void report(const DbError& e);

    Database contest_;
    Database extres_;
    QString order_;
    bool corregint_ = false;
    bool stop_ = false;
    bool closeAfterCheck_ = false;
    bool centred_ = false;
    int listShown_ = -1;  // combo index of the list shown

    QComboBox* dbCombo1_ = nullptr;
    QRadioButton* option_[3] = {};
    QTableView* dbGrid1_ = nullptr;
    QTableView* dbGrid2_ = nullptr;
    RecordTable* qsos_ = nullptr;
    RecordTable* steps_ = nullptr;
    QLabel* label3_ = nullptr;
    QLabel* label6_ = nullptr;
    QLabel* label8_ = nullptr;
    QLabel* label9_ = nullptr;
    QTimer* timer1_ = nullptr;
};

// `SelCorrector`: every contest with its date, to choose the one whose logs
// the checker examines. It disables the main toolbar while it is open.
class CheckerChooserWindow : public QWidget {
    Q_OBJECT
public:
    static const QString Name;  // "SelCorrector"

    explicit CheckerChooserWindow(QWidget* parent = nullptr);

    // `Command3_Click`: makes the selected contest current and opens the checker.
    void take();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill(ContestOrder order, bool clearFirst);

    QString nameDirection_ = QStringLiteral("D");
    QString dateDirection_ = QStringLiteral("A");
    QListWidget* list1_ = nullptr;
    QPushButton* command3_ = nullptr;
    bool centred_ = false;
};

// Makes both windows known to the main window by their names.
void registerLogCheckerWindows();

}  // namespace kx
