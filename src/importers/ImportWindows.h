#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QToolBar;
class QAction;

namespace kx {

// The import chooser: one toolbar button per program whose contests can be imported.
class ImportChooser : public QWidget {
    Q_OBJECT
public:
    static const QString Name;  // "Import"
    explicit ImportChooser(QWidget* parent = nullptr);
    QAction* button(const QString& key) const;
    void buttonClick(const QString& key);

private:
    QToolBar* toolbar1_ = nullptr;
};

// The TACLog import window: a folder of a mounted volume, the contests found
// in it with a tick box each, and the import of the ticked ones.
class TacImportWindow : public QWidget {
    Q_OBJECT
public:
    static const QString Name;  // "ImportTAC"
    explicit TacImportWindow(QWidget* parent = nullptr);
    QString folder() const { return folder_; }
    // Moves the folder list and lists the contests found there.
    void setFolder(const QString& folder);
    void importTicked();

private:
    void listFolders();
    void updateImportButton();
    QString folder_;
    QComboBox* drive1_ = nullptr;
    QListWidget* dir1_ = nullptr;
    QListWidget* list1_ = nullptr;
    QPushButton* command3_ = nullptr;
    QLabel* label4_ = nullptr;
    QProgressBar* progress_ = nullptr;
};

// Registers the chooser and the TACLog window with the main window.
void registerImportWindows();

}  // namespace kx
