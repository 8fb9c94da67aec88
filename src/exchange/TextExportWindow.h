#pragma once

#include "exchange/TextExport.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QRadioButton;

namespace kx {

// The save dialog of the text export: the chosen file, or "" when the user
// cancelled. A test installs an answer of its own; an empty function puts
// the file dialog back. Returns the one installed before.
using SaveFileAsker = std::function<QString(QWidget* parent, const QString& title, const QString& folder,
                                            const QString& filter)>;
SaveFileAsker setSaveFileAsker(SaveFileAsker asker);

// `ExportASCII`: the user lays out a plain-text log (lists, fields and their
// order, fixed widths or a separator, date and time patterns, summary lines)
// with a preview of the first chosen list, and writes one file per list.
class TextExportWindow : public QDialog {
    Q_OBJECT
public:
    static const QString Name;  // "ExportASCII"
    explicit TextExportWindow(QWidget* parent = nullptr);

    const TextLayout& layout() const { return layout_; }
    // `MostrarTXT`.
    void showPreview();
    // `Command3_Click`.
    void exportFiles();

private:
    void build();
    // A frame of exclusive pattern choices, the first chosen.
    QGroupBox* patternFrame(const char* name, const QString& title, const char* array, const QStringList& patterns,
                            QList<QRadioButton*>& options);
    void load();
    void readLayout();
    void moveField(int step);
    QList<QSqlRecord> tickedLists() const;

    bool loaded_ = false;
    TextLayout layout_;
    QList<QSqlRecord> lists_;
    QListWidget* list1_ = nullptr;  // fields
    QListWidget* list2_ = nullptr;  // lists
    QListWidget* list3_ = nullptr;  // header rows
    QListWidget* list4_ = nullptr;  // preview
    QLabel* label5_ = nullptr;
    QRadioButton* option6_ = nullptr;
    QRadioButton* option7_ = nullptr;
    QLineEdit* text2_ = nullptr;
    QList<QRadioButton*> dateOptions_;
    QList<QRadioButton*> timeOptions_;
    QCheckBox* check2_ = nullptr;
    QRadioButton* option4_ = nullptr;
};

}  // namespace kx
