#pragma once

#include "exchange/ExportFiles.h"

#include <QDialog>
#include <QWidget>

class QAction;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolBar;
class QTreeView;

namespace kx {

// The target folder of an export: `Drive1`, the mounted volumes, and
// `Dir1`, the folders of the chosen volume.
class FolderChooser : public QWidget {
    Q_OBJECT
public:
    explicit FolderChooser(QWidget* parent = nullptr);
    QString folder() const;
    // Shows the folder selected and open, its subfolders in view.
    void setFolder(const QString& path);
    QComboBox* drive() const { return drive1_; }
    QTreeView* tree() const { return dir1_; }

    // Where an export starts: the folder the last export of this session
    // wrote into while it exists, else the program's `Export` folder.
    static QString startFolder();
    static void remember(const QString& folder);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void driveChanged(int index);
    void userChose(const QString& folder);
    void showFolder();
    QComboBox* drive1_ = nullptr;
    QTreeView* dir1_ = nullptr;
    QFileSystemModel* model_ = nullptr;
    QString folder_;
    bool userMoved_ = false;  // the user has chosen a folder since setFolder
    bool scrollPending_ = false;
};

// The mail choice of an export window, on one row of `layout`: the tick box
// `Check2` "Enviar ficheros generados por e-mail" and "Mensaje en formato"
// with "Texto" (chosen) and "HTML", named as each window names them.
struct MailChoice {
    QCheckBox* send = nullptr;
    QRadioButton* html = nullptr;
};
MailChoice addMailChoice(QWidget* parent, QBoxLayout* layout, const char* labelName, const char* textName,
                         const char* htmlName);

// Asked before a file is replaced, after a beep; No (the default) ends the
// export with "No se ha hecho la exportación". The transfer database asks
// in words and under titles of its own.
enum class OverwriteWords { LogFiles, Transfer };
bool askOverwrite(QWidget* parent, const QString& path, OverwriteWords words = OverwriteWords::LogFiles);

// The writer of the transfer database, installed by its own subsystem; the
// export dialog says "not available" until then.
using TransferWriter =
    std::function<ExportOutcome(QWidget* parent, const QString& basePath, int contest, const OverwriteQuestion& ask)>;
void setTransferWriter(TransferWriter writer);

// The export dialog `Export2` for the transfer database, EDI and ADIF,
// chosen by `FormatExport` when it opens.
class ExportDialog : public QDialog {
    Q_OBJECT
public:
    static const QString Name;  // "Export2"
    explicit ExportDialog(QWidget* parent = nullptr);
    ~ExportDialog() override;

    FolderChooser* folders() const { return folders_; }
    // `Command3_Click`.
    void exportFiles();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void load();
    void runExport();
    // A transfer file's name begins "KX"; other formats keep the name as typed.
    void prefixTransferName();

    QString format_;
    QString startFolder_;
    QLabel* label1_ = nullptr;
    FolderChooser* folders_ = nullptr;
    QLineEdit* text1_ = nullptr;
    QCheckBox* check1_ = nullptr;
    QWidget* picture1_ = nullptr;
    QRadioButton* option3_ = nullptr;
    QRadioButton* option4_ = nullptr;
    QCheckBox* check2_ = nullptr;
    QRadioButton* option2_ = nullptr;
};

// The export chooser `Export`: a toolbar of formats over the contest's name.
class ExportChooser : public QWidget {
    Q_OBJECT
public:
    static const QString Name;  // "Export"
    explicit ExportChooser(QWidget* parent = nullptr);

    QToolBar* toolbar() const { return toolbar1_; }
    QAction* button(const QString& key) const;
    // `Toolbar1_ButtonClick` by key.
    void buttonClick(const QString& key);

private:
    void build();
    void load();
    QToolBar* toolbar1_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* image1_ = nullptr;
};

// Registers the chooser with the main window, and the command "EXPORTAR"
// that opens it and hides the main toolbar until its "SALIR".
void registerExportWindows();

}  // namespace kx
