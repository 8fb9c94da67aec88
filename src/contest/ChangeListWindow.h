#pragma once

#include "contest/ChangeList.h"

#include <QDialog>

class QListWidget;
class QProgressBar;
class QPushButton;

namespace kx {

// "QuinsCanvis": the changes an edit of a contest's definition made, one
// line each, and the one button that applies them to the stored QSOs and
// recounts the contest. It cannot be closed before the work is done: the
// stored rules have changed already, and the score must follow them.
class ChangeListWindow : public QDialog {
    Q_OBJECT
public:
    ChangeListWindow(int numContest, QList<ChangeItem> items, QWidget* parent = nullptr);

    bool applied() const { return applied_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Command3_Click();
    void progress(int done, int total);

    int numContest_;
    QList<ChangeItem> items_;
    QPushButton* command3_ = nullptr;
    QProgressBar* progressBar1_ = nullptr;
    bool running_ = false;
    bool applied_ = false;
};

// While one lives, every list of changes that shows presses its own button
// at once, as a user would: a test that finishes an edited contest through
// the wizard goes on without anyone at the screen.
class ChangeListAutoApply {
public:
    ChangeListAutoApply();
    ~ChangeListAutoApply();
    ChangeListAutoApply(const ChangeListAutoApply&) = delete;
    ChangeListAutoApply& operator=(const ChangeListAutoApply&) = delete;

    static bool active() { return depth_ > 0; }

private:
    static inline int depth_ = 0;
};

// The end of the definition wizard's finish, once the definition is stored:
// writes "Default.txt" for a new contest; for an edited one lists in the
// wizard's hidden `list1` what changed since `before` and, when anything
// did, shows the list of changes modal until it has done its work.
void finishDefinition(QWidget* wizard, QListWidget* list1, const Database& db, int numContest, bool isNew,
                      const DefinitionSnapshot& before);

}  // namespace kx
