#pragma once

#include "contest/DefinitionSnapshot.h"
#include "contest/TemplateRules.h"
#include "contest/WizardChecks.h"
#include "contest/WizardData.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;

namespace kx {

class WizardGridModel;

// The contest-definition wizard, "DGen": six tabs over one contest, opened on
// ConcursActual in ModeConcurs "ALTA" (a contest just made from a template)
// or "MODIF" (an existing one). Rows of lists, parts, modes, special stations
// and operators are written as they are edited; the contest row only when
// the wizard is finished. Abandoning deletes a new contest, or puts an
// existing one back exactly as it was when the wizard opened.
class WizardWindow : public QWidget {
    Q_OBJECT
public:
    explicit WizardWindow(QWidget* parent = nullptr);
    ~WizardWindow() override;

    // Fills the window from the contest; once per opening.
    void load();

    int pasActual() const { return pasActual_; }
    bool finalitzarDemanat() const { return finalitzarDemanat_; }
    const DefinitionSnapshot& snapshot() const { return snapshot_; }

    // The special-station panel's two states.
    void NovaEspecial();
    void FentEspecial();

    // Where the finish of the definition plugs in: runs once every check has
    // passed (or at once from the last tab).
    void finish();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Layout, one tab each.
    QWidget* buildGeneralTab();
    QWidget* buildListsTab();
    QWidget* buildScoringTab();
    QWidget* buildMultipliersTab();
    QWidget* buildSpecialsTab();
    QWidget* buildCommentsTab();
    QWidget* navigationRow(int tab);
    QWidget* withNavigation(QWidget* page, int tab);

    QWidget* control(const QString& name) const;
    template <class T>
    T* control(const QString& name) const
    {
        return qobject_cast<T*>(control(name));
    }
    void tell(const WizardMessage& m);
    bool ask(const WizardMessage& m);
    void applyRules(const ControlRules& rules);

    // Loading, by tab.
    void loadGeneral(const QSqlRecord& contest);
    void loadLists();
    void loadScoring(const QSqlRecord& contest);
    void loadMultipliers(const QSqlRecord& contest);

    // Navigation.
    void moveToTab(int k);
    void next(int k);
    void previous(int k);
    void finishRequested();
    bool checkTab(int k);
    void tabClicked(int index);
    bool deleteGridRows(QTableView* grid);

    // General-data tab.
    bool checkGeneral();
    bool validateGeneralBox(int i);
    void leaveGeneralBox(int i);
    void leaveCategory();
    void leaveMatricula();
    void exchangeChosen(int kind);

    // Lists tab.
    bool checkListsTab();
    void openList(int row);
    void leavePanelFor(int row);
    void listTicked(int row, bool ticked);
    void enterPanelBox(int i);
    void leavePanelBox(int i);
    void leaveMode();
    bool validatePartCount();
    std::optional<QVariant> checkPartCell(int column, const QString& typed);
    int panelRow() const;
    StationPlace stationPlace() const;

    // Scoring and multipliers tabs.
    void methodChosen(int method);
    void multiplierKindChosen(int kind);

    // Special-stations tab.
    void fillSpecialList();
    void showSpecial();
    void addSpecial();
    void chooseSpecial(int row);
    void editSpecial(int row);
    void acceptSpecial();
    void deleteSpecial();
    void specialOptionChosen(bool fixedPoints);

    // Abandoning and finishing.
    bool abandon();
    DefinitionValues definitionValues() const;

    std::unique_ptr<WizardData> data_;
    DefinitionSnapshot snapshot_;
    TemplateRow template_;
    ControlRules rules_;
    int codi_ = 0;
    bool isNew_ = false;

    // The window's own state.
    int pasActual_ = 0;
    bool loading_ = false;  // EstatCarrega "INICI"
    bool finalitzarDemanat_ = false;
    QString valorAnterior_;
    bool specialIsNew_ = false;
    bool specialEditing_ = false;
    bool finished_ = false;
    bool centred_ = false;
    bool closing_ = false;

    QTabWidget* tabs_ = nullptr;
    QListWidget* list1_ = nullptr;
    WizardGridModel* partsModel_ = nullptr;
    WizardGridModel* factorsModel_ = nullptr;
    WizardGridModel* qsosPerMultiModel_ = nullptr;
    WizardGridModel* operatorsModel_ = nullptr;
    QWidget* listRows_ = nullptr;
    int listCount_ = 0;
};

// Opens the wizard on ConcursActual in ModeConcurs, inside the main window
// when there is one.
WizardWindow* openWizard();
// A wizard loaded on ConcursActual, not yet shown; nullptr, after telling
// the user, when the contest cannot be read.
WizardWindow* makeWizard();

// The main window's toolbar, which the selection windows disable while open.
void enableMainToolbar(bool enabled);
// Centres a window in the main window once it is first shown.
void centreWhenShown(QWidget* w);

}  // namespace kx
