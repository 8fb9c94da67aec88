#pragma once

#include "contest/ContestCreation.h"

#include <QDate>
#include <QList>
#include <QWidget>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace kx {

// "SelPre", the new-contest selector: a group of templates, one template of
// it, and "Ok" writes the new contest and hands it to the definition wizard.
class NewContestWindow : public QWidget {
    Q_OBJECT
public:
    explicit NewContestWindow(QWidget* parent = nullptr);

    // The template "Ok" creates from (0 when the list is empty).
    int chosenTemplate() const;
    // The day the creation takes as today; tests fix it.
    void setToday(std::function<QDate()> today) { today_ = std::move(today); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    void showTemplates(int group, bool leaveOut99);
    void chooseGroup(int index);
    void chooseTemplate(int row);
    void create();

    QGroupBox* frame1_;
    QLabel* label1_;
    QListWidget* dbList1_;
    QLabel* label2_;
    QComboBox* dbCombo1_;
    QPushButton* command3_;
    QPushButton* command5_;
    QList<TemplateGroup> groups_;
    QList<TemplateEntry> templates_;
    int chosen_ = -1;           // row of templates_ "Ok" creates from
    bool templateClicked_ = false;
    bool loaded_ = false;
    std::function<QDate()> today_;
};

// Makes the selector known to the main window under its name, "SelPre".
void registerNewContestWindow();

}  // namespace kx
