#pragma once

#include <QMap>
#include <QPair>
#include <QWidget>

class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QToolBar;
class QAction;

namespace kx {

class DbaseTable;

// The import chooser: one toolbar button per program whose contests can be imported.
class ImportChooser : public QWidget {
    Q_OBJECT
public:
    static const QString Name;  // "Import"
    explicit ImportChooser(QWidget* parent = nullptr);
    QAction* button(const QString& key) const;
    void buttonClick(const QString& key);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QToolBar* toolbar1_ = nullptr;
};

// What the import windows share: a folder of a mounted volume, the contests
// found in it, chosen by tick boxes or by selecting several entries, and the
// import of the chosen ones.
class ImportFolderWindow : public QWidget {
    Q_OBJECT
public:
    QString folder() const { return folder_; }
    // Moves the folder list and lists the contests found there.
    void setFolder(const QString& folder);
    void importTicked();

protected:
    struct Names {
        const char* all;
        const char* none;
        const char* busy;   // nullptr: no "Importando..." label
        // Tick boxes choose the contests, "Importar" only while one is
        // ticked, and a bar shows the import's progress. Without: entries
        // are selected, and "Importar" stays on from the first choice.
        bool ticks = false;
    };
    ImportFolderWindow(const QString& name, const QString& caption, const QString& prompt, Names names, QWidget* parent);
    // The contests of a folder: (line, key) pairs.
    virtual QList<QPair<QString, QString>> listContests(const QString& folder) = 0;
    // Imports one chosen contest; throws ImportError to skip it with a message.
    virtual void importContest(const QString& key) = 0;
    // What the user is told once the chosen contests are done: `imported`
    // of them went in (the skipped ones were named already).
    virtual void closingMessages(int imported);
    // Sizes the window (its designed size, or maximised on a small screen),
    // shows the program's logo file when the program folder holds it, and
    // lists the default folder.
    void start(const QString& defaultFolder, QSize designed, const QString& logo);
    QLayout* sideLayout() const { return side_; }
    // A table read for an import, named as found: one whose file holds
    // records past its header's count is told of once the import is done.
    void noteUncounted(const DbaseTable& table, const QString& file);
    QProgressBar* progress_ = nullptr;  // with tick boxes only
    // What happens to the choice once an import is done.
    enum class AfterImport { KeepTicks, UntickImported, UntickAll };
    AfterImport afterImport_ = AfterImport::KeepTicks;

private:
    void listFolders();
    void updateImportButton();
    bool chosen(int row) const;
    void choose(int row, bool on);
    bool ticks_ = false;
    QLayout* side_ = nullptr;
    QString folder_;
    QComboBox* drive1_ = nullptr;
    QListWidget* dir1_ = nullptr;
    QListWidget* list1_ = nullptr;
    QPushButton* command3_ = nullptr;
    QLabel* label4_ = nullptr;
    QLabel* image1_ = nullptr;
    // By file: the records its header counts, and how many more it holds.
    QMap<QString, QPair<qsizetype, qsizetype>> uncounted_;
};

// The TACLog import window.
class TacImportWindow : public ImportFolderWindow {
    Q_OBJECT
public:
    static const QString Name;  // "ImportTAC"
    explicit TacImportWindow(QWidget* parent = nullptr);

protected:
    QList<QPair<QString, QString>> listContests(const QString& folder) override;
    void importContest(const QString& key) override;
};

// The URELOC import window.
class UreImportWindow : public ImportFolderWindow {
    Q_OBJECT
public:
    static const QString Name;  // "ImportURELOC"
    explicit UreImportWindow(QWidget* parent = nullptr);

protected:
    QList<QPair<QString, QString>> listContests(const QString& folder) override;
    void importContest(const QString& key) override;
    void closingMessages(int imported) override;
};

// The TCC import window.
class TccImportWindow : public ImportFolderWindow {
    Q_OBJECT
public:
    static const QString Name;  // "ImportTCC"
    explicit TccImportWindow(QWidget* parent = nullptr);

protected:
    QList<QPair<QString, QString>> listContests(const QString& folder) override;
    void importContest(const QString& key) override;
    void closingMessages(int imported) override;
};

// Registers the chooser and the TACLog, URELOC and TCC windows with the main window.
void registerImportWindows();

}  // namespace kx
