#pragma once

#include "printing/GridListing.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QRadioButton;

namespace kx {

class LogWindow;

// The grid printout `QueImpre`, "Impresión listado QSOs": a plain listing of
// the QSOs the log window shows, in the grid's order, with the columns the
// operator ticks (all visible grid columns at first), upright or turned,
// scaled to the paper. Not the log for the organisers. Modal; stays open
// after printing.
class GridPrintoutWindow : public QDialog {
    Q_OBJECT
public:
    static const QString Name;  // "QueImpre"

    explicit GridPrintoutWindow(LogWindow& log, QWidget* parent = nullptr);

    // "Imprimir".
    void printListing();
    // The box of the j-th visible grid column (from 1).
    QCheckBox* columnBox(int j) const { return j >= 1 && j <= boxes_.size() ? boxes_[j - 1] : nullptr; }

private:
    void build();

    LogWindow& log_;
    QList<ListingColumn> columns_;
    QList<QCheckBox*> boxes_;
    QRadioButton* upright_ = nullptr;
};

}  // namespace kx
