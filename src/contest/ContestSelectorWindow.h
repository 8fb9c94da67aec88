#pragma once

#include "contest/ContestSelector.h"

#include <QWidget>

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace kx {

// The two twin windows that list every contest: "SelContest" opens the chosen
// one in the definition wizard, "BorraContest" deletes it with all it holds.
class ContestSelectorWindow : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Open, Delete };
    explicit ContestSelectorWindow(Kind kind, QWidget* parent = nullptr);
    ~ContestSelectorWindow() override;

    // Fills the list, newest first.
    void OmplirList();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    void fill(ContestOrder order, bool keepWhenEmpty);
    void choose();
    // The contest chosen in the list, if any.
    QListWidgetItem* chosen() const;
    void openChosen();
    void deleteChosen();
    void act();

    Kind kind_;
    int nameWidth_;
    QString nameDirection_;
    QString dateDirection_;
    QListWidget* list_ = nullptr;
    QPushButton* command3_ = nullptr;
    bool centred_ = false;
};

// Makes the definition wizard and the two selectors known to the main window
// by their names "DGen", "SelContest" and "BorraContest".
void registerContestWindows();

}  // namespace kx
