#pragma once

#include "exchange/CabrilloLog.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTabWidget;

namespace kx {

class FolderChooser;

// `ExportCabrilloURE`: the Cabrillo log of every active list on a tab of
// its own, shown line by line before it is written; the boxes of a tab
// correct its name and address lines.
class CabrilloWindow : public QDialog {
    Q_OBJECT
public:
    static const QString Name;  // "ExportCabrilloURE"
    explicit CabrilloWindow(QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabs_; }
    FolderChooser* folders() const { return folders_; }
    // The lines of tab i as they will be written.
    QStringList lines(int tab) const;
    // `Command3_Click`: writes the logs of every tab.
    void exportFiles();

private:
    void build();
    void generate();
    void tabChanged(int index);

    QTabWidget* tabs_ = nullptr;
    FolderChooser* folders_ = nullptr;
    QCheckBox* check2_ = nullptr;
    QRadioButton* option2_ = nullptr;
    QLabel* image1_ = nullptr;
    QList<CabrilloLog> logs_;
};

}  // namespace kx
