#pragma once

#include "exchange/TransferFile.h"

#include <QWidget>

#include <optional>

class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace kx {

// `ImportKX`: the contests of transfer files, ticked and copied into the
// logging database as new contests.
class TransferImportWindow : public QWidget {
    Q_OBJECT
public:
    static const QString Name;  // "ImportKX"
    explicit TransferImportWindow(QWidget* parent = nullptr);

    QListWidget* list() const { return list1_; }

private:
    void chooseFile();
    void import();
    void ticksChanged();

    QListWidget* list1_ = nullptr;
    QPushButton* import_ = nullptr;
    // Each entry's file and contest number, by the entry's row.
    QList<TransferContest> entries_;
};

// `Juntar`: the lists of several transfer files of one contest template,
// gathered in a tree.
class TransferJoinWindow : public QWidget {
    Q_OBJECT
public:
    static const QString Name;  // "Juntar"
    explicit TransferJoinWindow(QWidget* parent = nullptr);

    QTreeWidget* tree() const { return tree1_; }
    QLabel* title() const { return label1_; }
    // Adds one file to the tree (after the dialog of "Buscar log").
    void addFile(const QString& path);

private:
    QLabel* label1_ = nullptr;
    QTreeWidget* tree1_ = nullptr;
    // The template of the gathering, fixed by the first file (whose code may be 0).
    std::optional<int> code_;
};

// Registers the two windows and the transfer file writer of the export dialog.
void registerTransferWindows();

}  // namespace kx
