#pragma once

#include "dossier/WebPage.h"

#include <QWidget>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace kx {

namespace dossier {
// The save dialog of the web page: the chosen path, or "" when the user
// cancelled. A test installs an answer of its own; an empty function puts
// the file dialog back. Returns the one installed before.
using PageAsker = std::function<QString(QWidget* parent, const QString& title, const QString& folder)>;
PageAsker setPageAsker(PageAsker asker);
}  // namespace dossier

// `Dossier`: the operator picks lists of the current contest and the
// analyses each list's dossier holds, then prints, mails or writes it as
// web pages. Not modal; it keeps its choices until it closes.
class DossierWindow : public QWidget {
    Q_OBJECT
public:
    static const QString Name;  // "Dossier"
    explicit DossierWindow(QWidget* parent = nullptr);
    ~DossierWindow() override;

    dossier::Sections sections() const;
    // The ticked lists, in the order of the list box.
    QList<int> chosenLists() const;

    // `Command1_Click`, `Command2_Click`, `Command3_Click`.
    void printDossier();
    void mailDossier();
    void writeWebPages();

    // True while an output runs (its controls are then disabled).
    bool busy() const { return busy_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class Busy;
    void setControlsEnabled(bool enabled);

    QLabel* label1_ = nullptr;
    QListWidget* list1_ = nullptr;
    QList<QCheckBox*> checks_;  // Check1 .. Check9 by number - 1
    QPushButton* print_ = nullptr;
    QPushButton* mail_ = nullptr;
    QPushButton* web_ = nullptr;
    QPushButton* exit_ = nullptr;
    QRadioButton* text_ = nullptr;
    QRadioButton* html_ = nullptr;
    bool busy_ = false;
};

void registerDossierWindow();

}  // namespace kx
