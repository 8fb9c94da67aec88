#pragma once

#include "upgrader/Upgrade.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kx::upgrade {

// `LiftForm`, Schemalift's only window, in Spanish: half a second after it
// opens it finds the installation (or asks for its program file), shows the
// version recorded there beside the one it installs, and "Ok" upgrades it.
class LiftForm : public QWidget, private UpgradeView {
    Q_OBJECT
public:
    // Asks the user for the installed program file; "" when cancelled.
    using FileChooser = std::function<QString(QWidget* parent)>;

    // `candidates`: the folders searched for an installation;
    // `releaseFolder`: the upgrader's own folder.
    LiftForm(QStringList candidates, QString releaseFolder, QWidget* parent = nullptr);

    void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
    // The upgrader's end: closes the window, which ends the program.
    bool ended() const { return ended_; }
    QString installation() const { return ruta_; }  // Ruta

    // `Timer1_Timer`: the discovery, run once.
    void discover();
    // `Command3_Click`: the upgrade.
    void upgrade();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void end();
    void heading(const QString& text) override;
    void detail(const QString& text) override;
    void progressShown(int total) override;
    void progress(int done) override;

    QStringList candidates_;
    QString releaseFolder_;
    QString ruta_;
    FileChooser chooser_;
    bool ended_ = false;
    bool running_ = false;
    QLabel* label2_ = nullptr;
    QLabel* label5_ = nullptr;
    QLabel* label6_ = nullptr;
    QProgressBar* progressBar1_ = nullptr;
    QPushButton* command3_ = nullptr;
    QPushButton* command5_ = nullptr;
    QTimer* timer1_ = nullptr;
};

}  // namespace kx::upgrade
