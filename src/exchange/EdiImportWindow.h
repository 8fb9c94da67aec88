#pragma once

#include "exchange/EdiImport.h"

#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace kx {

// The open dialog of the import windows: the chosen files, none when
// cancelled. A test installs its own.
using ImportFileChooser =
    std::function<QStringList(QWidget* parent, const QString& title, const QString& filter, bool many)>;
ImportFileChooser setImportFileChooser(ImportFileChooser chooser);
QStringList chooseImportFiles(QWidget* parent, const QString& title, const QString& filter, bool many);

// `ImportEDI`: EDI files are chosen and grouped into contests; the chosen
// contests are imported as new contests.
class EdiImportWindow : public QWidget {
    Q_OBJECT
public:
    static const QString Name;  // "ImportEDI"
    explicit EdiImportWindow(QWidget* parent = nullptr);

    QListWidget* list() const { return list1_; }

private:
    void search();
    void import();
    void selectionChanged();

    QListWidget* list1_ = nullptr;
    QPushButton* import_ = nullptr;
    QLabel* busy_ = nullptr;
    EdiScan scan_;
};

}  // namespace kx
