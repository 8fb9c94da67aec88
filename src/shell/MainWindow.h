#pragma once

#include "schema/Recordset.h"
#include "shell/CrashRecovery.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;

namespace kx {

inline constexpr char OwnWindowProperty[] = "kxOwnWindow";

// One panel of the status bar; emits its key (or position) when clicked.
class StatusPanel;
class KeyboardLocks;
class PictureBox;

// The main window, "Menu": the MDI parent every other window opens in. It
// owns the menus, the main, log and map toolbars, the nine-panel status bar
// with the program clock, and the background picture. Other windows reach
// it through MainWindow::instance() and show, hide or enable its parts.
class MainWindow : public QMainWindow, public RecoveryHost {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The program's one main window, or nullptr before it exists.
    static MainWindow* instance();

    // The start-up sequence: folders, tables, version, language, captions.
    // Throws DbError when a database cannot be read or written.
    void startUp();

    QWidget* hostWidget() override { return this; }
    QMdiArea* mdiArea() const override { return mdi_; }
    QWidget* background() const override { return picture1_; }  // Picture1
    QWidget* backgroundImage() const;  // Image1
    // A window that hid the background picture while open gives it back as
    // it closes: shown again where start-up found one.
    void showBackgroundAgain();
    // The picture start-up shows behind the windows, from `file`.
    void showBackgroundPicture(const QString& file);
    QToolBar* mainToolBar() const override { return toolbar1_; }  // Toolbar1
    QToolBar* logToolBar() const { return toolbar2_; }  // Toolbar2
    QToolBar* mapToolBar() const { return toolbar3_; }  // Toolbar3
    QLineEdit* logCaption() const { return text1_; }  // Text1
    QComboBox* logChooser() const { return combo1_; }  // Combo1

    // A top menu (M_Archivo...) or a menu item (M_Nuevo...) by name.
    QMenu* menu(const QString& name) const;
    QAction* menuItem(const QString& name) const;
    // A toolbar's button by key ("NOU", "SALIR"...).
    static QAction* button(const QToolBar* toolbar, const QString& key);
    // A status-bar panel by position (1 to 9) or by key ("AMUNT", "NUM"...).
    QLabel* statusPanel(int position) const;
    QLabel* statusPanel(const QString& key) const;

    // The list table, indexed on its primary key at start-up.
    Recordset& lists() override { return llistes_; }
    bool openContestHub() override;

    // Windows are made once each, on first use, by the factory registered
    // under their name, and shown as non-modal children.
    // A window whose property OwnWindowProperty is set opens as a window of
    // its own instead, outside the client area.
    using WindowFactory = std::function<QWidget*()>;
    static void registerWindow(const QString& name, WindowFactory make);
    static bool hasWindow(const QString& name);
    // The registered window names, sorted.
    static QStringList windowNames();
    // Shows (or brings forward) the named window; nullptr when none is registered.
    QWidget* showWindow(const QString& name);
    // The named window while it is open, else nullptr.
    QWidget* openWindow(const QString& name) const;
    void closeWindow(const QString& name);
    // Closes a child window together with the frame it sits in.
    static void closeChild(QWidget* child);

    // The clock tick: date and time of the program clock in panels 8 and 9.
    void clockTick();
    // Panels 6 and 7 lit as Caps Lock and Num Lock are (property "lit"),
    // where the display server tells them.
    void followLocks();

signals:
    // A click or double click on an enabled status panel, by its key ("" for
    // panels without one) and position.
    void statusPanelClicked(const QString& key, int position);
    void statusPanelDoubleClicked(const QString& key, int position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildToolBars();
    void buildStatusBar();
    void buildBackground();
    void layOutBackground();

    QMdiArea* mdi_ = nullptr;
    QWidget* picture1_ = nullptr;
    PictureBox* image1_ = nullptr;
    QToolBar* toolbar1_ = nullptr;
    QToolBar* toolbar2_ = nullptr;
    QToolBar* toolbar3_ = nullptr;
    QLineEdit* text1_ = nullptr;
    QComboBox* combo1_ = nullptr;
    QList<StatusPanel*> panels_;
    QTimer* timer2_ = nullptr;
    std::unique_ptr<KeyboardLocks> locks_;
    Recordset llistes_;
    QHash<QString, QPointer<QWidget>> open_;
    // Menu items found by name: a move in the log's grid sets three of them.
    mutable QHash<QString, QPointer<QAction>> menuItems_;
    // The window that was active when each window opened, the control of it
    // that had the keyboard then, and whether the window went while it had
    // the keyboard.
    struct CameFrom {
        QPointer<QMdiSubWindow> window;
        QPointer<QWidget> control;
        bool closing = false;
    };
    QHash<QObject*, CameFrom> cameFrom_;
};

// Records a window's captions into the translation table and, in Catalan,
// applies the translated ones: every window does this once it is built.
void applyWindowTexts(QWidget* window);

}  // namespace kx
