#pragma once

#include "results/QsoSearch.h"

#include <QWidget>

class QCalendarWidget;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kx {

// `ResuIndic`, the search of QSOs across the whole logbook: a date range and
// up to seven criteria. "OK" makes the result the current selection and
// opens the log window on it; "Salir" closes and gives the main toolbar
// back. While it is open no contest is current and the main toolbar is
// disabled. A child window of the main window, without a modal loop.
class SearchWindow : public QWidget {
    Q_OBJECT
public:
    static const QString Name;  // "ResuIndic"

    explicit SearchWindow(QWidget* parent = nullptr);

    // `Command2_Click`: the criteria as the controls hold them.
    SearchCriteria criteria() const;
    // `Command2_Click`: makes the selection, closes and opens the log
    // window. Does nothing while a box holds a value it refuses.
    void search();
    // `Command1_Click`.
    void leave();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    bool boxRefused(QLineEdit* box) const;
    void dateBoxLeft(QLineEdit* box, QCalendarWidget* calendar);
    void keepFocus(QWidget* box);

    QCalendarWidget* dia1_ = nullptr;
    QCalendarWidget* dia2_ = nullptr;
    QLineEdit* text_[8] = {};        // Text1 to Text7
    QRadioButton* option_[15] = {};  // Option1 to Option14
    QComboBox* dbCombo1_ = nullptr;  // modes
    QComboBox* dbCombo2_ = nullptr;  // bands
    QPushButton* command1_ = nullptr;
    QPushButton* command2_ = nullptr;
    bool searched_ = false;
    bool closing_ = false;
};

void registerSearchWindow();

}  // namespace kx
