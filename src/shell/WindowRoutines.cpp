#include "shell/WindowRoutines.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <cmath>

namespace kx {

namespace {

FolderAnswer& folderChooser()
{
    static FolderAnswer chooser;
    return chooser;
}

}  // namespace

namespace {

void addRoom(QWidget* window, int need)
{
    auto* room = new QSpacerItem(need, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    if (auto* grid = qobject_cast<QGridLayout*>(window->layout()))
        grid->addItem(room, grid->rowCount(), 0, 1, grid->columnCount());
    else
        window->layout()->addItem(room);
    window->layout()->activate();
}

// Some dialogs build their layout only when first shown.
class RoomOnShow : public QObject {
public:
    RoomOnShow(QWidget* window, int need) : QObject(window), need_(need) { window->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && window->layout()) {
            window->removeEventFilter(this);
            addRoom(window, need_);
            deleteLater();
        }
        return false;
    }

private:
    int need_;
};

}  // namespace

void roomForTitle(QWidget* window)
{
    // The window manager's title bar also holds an icon and three buttons.
    constexpr int kTitleBarExtras = 140;
    int need = QFontMetrics(QApplication::font()).horizontalAdvance(window->windowTitle()) + kTitleBarExtras;
    if (const QScreen* screen = window->screen())
        need = qMin(need, screen->availableGeometry().width() - 40);
    // Message and input boxes fix their own size from their layouts.
    if (window->layout())
        addRoom(window, need);
    else
        new RoomOnShow(window, need);
}

namespace {

void placeForm(QWidget* F)
{
    // A form shown in the MDI area is moved through its sub-window frame.
    QWidget* moved = F;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(F->parentWidget()); sub && sub->widget() == F)
        moved = sub;
    QScreen* screen = moved->screen() ? moved->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect s = screen->geometry();
    const QSize size = moved->isWindow() ? moved->frameGeometry().size() : moved->size();
    const double left = (s.width() - size.width()) / 2.0;
    const double top = (s.height() - size.height()) / 2.0 - s.height() / 8.75;
    QPoint at(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)));
    if (moved->isWindow())
        at += s.topLeft();
    moved->move(at);
}

// Runs `act` on the form when it is first shown: a form being built has no
// frame yet.
class OnFirstShow : public QObject {
public:
    OnFirstShow(QWidget* form, std::function<void(QWidget*)> act) : QObject(form), act_(std::move(act))
    {
        form->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            act_(static_cast<QWidget*>(watched));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void(QWidget*)> act_;
};

void maximise(QWidget* window)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()); sub && sub->widget() == window)
        sub->showMaximized();
    else
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

}  // namespace

void CentrarForm(QWidget* F)
{
    placeForm(F);
    // Else the MDI area would put the frame by a rule of its own.
    if (!F->isVisible())
        new OnFirstShow(F, placeForm);
}

void sizeOrMaximise(QWidget* window, QSize designed)
{
    constexpr int kTwipsPerPixel = 15;
    constexpr int kWideScreen = 12500;
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen || screen->geometry().width() * kTwipsPerPixel > kWideScreen) {
        window->resize(designed);
        CentrarForm(window);
        return;
    }
    window->resize(designed);  // the size it takes when the operator restores it
    if (window->isVisible())
        maximise(window);
    else
        // Once the frame it shows in has finished showing.
        new OnFirstShow(window, [](QWidget* w) { QTimer::singleShot(0, w, [w] { maximise(w); }); });
}

namespace {

// Takes the Esc that no control of the window used (an open list, a cell
// being edited and the like keep theirs), and the Enter that a focused
// button left unused.
class WindowKeys : public QObject {
public:
    WindowKeys(QWidget* window, std::function<void()> escape) : QObject(window), escape_(std::move(escape))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (escape_ && key->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
            escape_();
            return true;
        }
        if (QAbstractButton* button =
                buttonEnterPresses(*key, QApplication::focusWidget(), static_cast<QWidget*>(parent()))) {
            button->click();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> escape_;
};

// Sees Tab before the grid or its cell editor does (the editor's delegate
// would store the cell and open the next one, wrapping to the first).
class GridTabs : public QObject {
public:
    static GridTabs& instance()
    {
        static auto* tabs = new GridTabs;
        return *tabs;
    }
    void add(QAbstractItemView* grid)
    {
        grids_.removeAll(nullptr);
        grids_.append(grid);
    }
    void add(QTabWidget* tabs)
    {
        tabs_.removeAll(nullptr);
        tabs_.append(tabs);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The MDI area takes Ctrl+Tab for itself through a filter of its own,
        // set up as its windows come: ours goes before it again whenever a
        // grid, or a window with pages to turn, takes the focus.
        if (event->type() == QEvent::FocusIn && qobject_cast<QWidget*>(watched)
            && (gridOf(static_cast<QWidget*>(watched)) || tabsOf(static_cast<QWidget*>(watched))))
            QTimer::singleShot(0, this, [this] {
                QCoreApplication::instance()->removeEventFilter(this);
                QCoreApplication::instance()->installEventFilter(this);
            });
        if (event->type() != QEvent::KeyPress || leaving_)
            return false;
        // Every key of the program passes here: only Tab and Ctrl+PageUp/Down
        // are looked at further.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool control = key->modifiers() & Qt::ControlModifier;
        const bool page = control && (key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp);
        if (!page && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || (key->modifiers() & Qt::AltModifier))
            return false;
        QTabWidget* tabs = tabsOf(w);
        if (page) {
            if (!tabs)
                return false;
            turn(tabs, key->key() == Qt::Key_PageDown);
            return true;
        }
        QAbstractItemView* grid = gridOf(w);
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        if (control && tabs && !grid) {
            turn(tabs, forward);
            return true;
        }
        if (!grid)
            return false;
        // A grid nothing is typed into has no cell for Tab to go to.
        const bool readOnly = grid->editTriggers() == QAbstractItemView::NoEditTriggers;
        if (!(key->modifiers() & Qt::ControlModifier) && !readOnly && !atEnd(grid, forward))
            return false;
        leave(grid, forward);
        return true;
    }

private:
    GridTabs() : QObject(QCoreApplication::instance()) { QCoreApplication::instance()->installEventFilter(this); }

    QAbstractItemView* gridOf(QWidget* w) const
    {
        for (; w; w = w->parentWidget())
            for (const QPointer<QAbstractItemView>& g : grids_)
                if (g == w)
                    return g;
        return nullptr;
    }

    // The registered tab widget of the window `w` is in: a dialog, or a
    // window inside the frame.
    QTabWidget* tabsOf(QWidget* w) const
    {
        QWidget* form = w;
        while (form && !form->isWindow() && !qobject_cast<QMdiSubWindow*>(form->parentWidget()))
            form = form->parentWidget();
        for (const QPointer<QTabWidget>& t : tabs_)
            if (t && form && t->isVisible() && (form == t || form->isAncestorOf(t)))
                return t;
        return nullptr;
    }

    // The next or previous page that can be shown, round from the last to
    // the first; the focus goes to the new page when it was on the old one.
    static void turn(QTabWidget* tabs, bool forward)
    {
        const int count = tabs->count();
        int page = tabs->currentIndex();
        for (int pass = 0; pass < count; ++pass) {
            page = (page + (forward ? 1 : count - 1)) % count;
            if (tabs->isTabEnabled(page) && tabs->isTabVisible(page))
                break;
        }
        QWidget* old = tabs->currentWidget();
        const bool focusOnPage = old && old->isAncestorOf(QApplication::focusWidget());
        tabs->setCurrentIndex(page);
        QWidget* now = tabs->currentWidget();
        if (!focusOnPage || !now || now == old)
            return;
        for (QWidget* c = now->nextInFocusChain(); c && c != now && now->isAncestorOf(c); c = c->nextInFocusChain())
            if (c->isVisible() && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus)) {
                c->setFocus(Qt::TabFocusReason);
                return;
            }
        tabs->tabBar()->setFocus(Qt::TabFocusReason);
    }

    static bool columnShown(QAbstractItemView* grid, int column)
    {
        auto* table = qobject_cast<QTableView*>(grid);
        return !table || !table->isColumnHidden(column);
    }

    static bool atEnd(QAbstractItemView* grid, bool forward)
    {
        const QAbstractItemModel* model = grid->model();
        const QModelIndex root = grid->rootIndex();
        const int rows = model ? model->rowCount(root) : 0;
        const int columns = model ? model->columnCount(root) : 0;
        int edge = forward ? columns - 1 : 0;
        while (edge >= 0 && edge < columns && !columnShown(grid, edge))
            edge += forward ? -1 : 1;
        const QModelIndex at = grid->currentIndex();
        if (rows == 0 || edge < 0 || edge >= columns || !at.isValid())
            return rows == 0;
        return at.row() == (forward ? rows - 1 : 0) && at.column() == edge;
    }

    void leave(QAbstractItemView* grid, bool forward)
    {
        // Taking the focus from the editor stores its cell and closes it.
        if (QApplication::focusWidget() != grid)
            grid->setFocus(Qt::OtherFocusReason);
        leaving_ = true;
        const bool navigation = grid->tabKeyNavigation();
        grid->setTabKeyNavigation(false);
        QKeyEvent tab(QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                      forward ? Qt::NoModifier : Qt::ShiftModifier);
        QCoreApplication::sendEvent(grid, &tab);
        grid->setTabKeyNavigation(navigation);
        leaving_ = false;
    }

    QList<QPointer<QAbstractItemView>> grids_;
    QList<QPointer<QTabWidget>> tabs_;
    bool leaving_ = false;
};

// Sees Tab before the focused control does: Tab on the window's last control
// goes to the toolbar rather than round to the window's first, and Tab on the
// toolbar's last control back to the window. A grid keeps its Tab. It watches
// the controls themselves, not the whole program, so a window that holds its
// keys in order while it is busy has them first and this Tab moves the focus
// only in its turn.
class FrameToolBarTabs : public QObject {
public:
    FrameToolBarTabs(QWidget* window, QToolBar* bar) : QObject(window), window_(window), bar_(bar)
    {
        tabReachesToolBar(bar);
        watch(window);
        watch(bar);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded)
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                watch(child);
        if (event->type() != QEvent::KeyPress || !bar_ || !bar_->isVisible() || watched != QApplication::focusWidget())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        auto* w = static_cast<QWidget*>(watched);
        QList<QWidget*> from, to;
        if (window_->isAncestorOf(w) && !inGrid(w)) {
            from = tabOrder();
            to = barStops();
        } else if (bar_->isAncestorOf(w)) {
            from = barStops();
            to = tabOrder();
        }
        if (from.isEmpty() || to.isEmpty() || w != (forward ? from.last() : from.first()))
            return false;
        (forward ? to.first() : to.last())->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

private:
    // A control and all it holds, and what comes to it later.
    void watch(QWidget* w)
    {
        w->installEventFilter(this);
        for (QWidget* c : w->findChildren<QWidget*>())
            c->installEventFilter(this);
    }

    static bool takesTab(const QWidget* w)
    {
        return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
    }

    bool inGrid(const QWidget* w) const
    {
        for (const QWidget* p = w; p && p != window_; p = p->parentWidget())
            if (qobject_cast<const QAbstractItemView*>(p))
                return true;
        return false;
    }

    // The window's controls that take Tab, in Tab order; a drop-down list's
    // text box stands for the list.
    QList<QWidget*> tabOrder() const
    {
        QList<QWidget*> order;
        for (QWidget* w = window_->nextInFocusChain(); w && w != window_; w = w->nextInFocusChain())
            if (window_->isAncestorOf(w) && takesTab(w))
                order << w;
        return order;
    }

    QList<QWidget*> barStops() const
    {
        QList<QWidget*> stops;
        for (QAction* a : bar_->actions())
            if (QWidget* b = bar_->widgetForAction(a); b && takesTab(b))
                stops << b;
        return stops;
    }

    QWidget* window_;
    QPointer<QToolBar> bar_;
};

}  // namespace

QAbstractButton* buttonEnterPresses(const QKeyEvent& key, QWidget* focused, const QWidget* window)
{
    if ((key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
        || (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return nullptr;
    auto* button = qobject_cast<QAbstractButton*>(focused);
    const bool pressable = qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button);
    return pressable && button->isEnabled() && window->isAncestorOf(button) ? button : nullptr;
}

void onEscape(QWidget* window, std::function<void()> act)
{
    new WindowKeys(window, std::move(act));
}

void enterPressesButtons(QWidget* window)
{
    new WindowKeys(window, {});
}

void tabLeavesGrid(QAbstractItemView* grid)
{
    GridTabs::instance().add(grid);
}

void ctrlTabTurnsPages(QTabWidget* tabs)
{
    GridTabs::instance().add(tabs);
}

void outlinedWhileFocused(QAbstractScrollArea* view)
{
    // The palette's own highlight on a border that is there all along (a
    // plain line where the view had a frame), so that nothing moves when
    // the focus comes.
    const QString rest = view->frameShape() == QFrame::NoFrame ? QStringLiteral("transparent")
                                                               : QStringLiteral("palette(mid)");
    view->setStyleSheet(QStringLiteral("%1 { border: 1px solid %2; } %1:focus { border: 1px solid "
                                       "palette(highlight); }")
                            .arg(QString::fromLatin1(view->metaObject()->className()), rest));
}

void selectAllOnceFocused(QLineEdit* box, Qt::FocusReason reason)
{
    if (reason != Qt::MouseFocusReason) {
        box->selectAll();
        return;
    }
    const QString shown = box->text();
    QTimer::singleShot(0, box, [box, shown] {
        if (box->hasFocus() && box->text() == shown)
            box->selectAll();
    });
}

void tabReachesToolBar(QToolBar* bar)
{
    // A toolbar of the frame has no window of ours around it to take Enter.
    static const char* const kKeys = "kxToolBarKeys";
    if (!bar->property(kKeys).toBool()) {
        bar->setProperty(kKeys, true);
        enterPressesButtons(bar);
    }
    for (QAction* a : bar->actions())
        if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a)))
            b->setFocusPolicy(Qt::TabFocus);
}

void toolBarForTheMouse(QToolBar* bar)
{
    bar->setProperty(ForTheMouseProperty, true);
    for (QAction* a : bar->actions()) {
        QWidget* w = bar->widgetForAction(a);
        if (!w)
            continue;
        // A list chooser still opens by a click, and takes its arrows then.
        w->setFocusPolicy(qobject_cast<QToolButton*>(w) ? Qt::NoFocus : Qt::ClickFocus);
    }
}

void tabJoinsFrameToolBar(QWidget* window, QToolBar* bar)
{
    static const char* const kJoined = "kxFrameToolBar";
    if (window->property(kJoined).value<QObject*>() == bar)
        return;
    window->setProperty(kJoined, QVariant::fromValue<QObject*>(bar));
    new FrameToolBarTabs(window, bar);
}

void opensOnList(QAbstractItemView* list)
{
    list->setFocus(Qt::OtherFocusReason);
    const QAbstractItemModel* model = list->model();
    if (!model || list->currentIndex().isValid() || model->rowCount(list->rootIndex()) == 0)
        return;
    // The choosing is the operator's: the arrows or Space choose a row.
    list->selectionModel()->setCurrentIndex(model->index(0, 0, list->rootIndex()), QItemSelectionModel::NoUpdate);
}

QLabel* headingLabel(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("Label1"));
    l->setTextFormat(Qt::PlainText);  // headings often carry a contest's name
    QFont big = l->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    l->setFont(big);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QString TriarCarpeta(const QString& Titol)
{
    if (folderChooser())
        return folderChooser()(Titol);
    return QFileDialog::getExistingDirectory(nullptr, Titol,
                                             QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                                             QFileDialog::ShowDirsOnly);
}

FolderAnswer setFolderChooser(FolderAnswer chooser)
{
    FolderAnswer before = std::move(folderChooser());
    folderChooser() = std::move(chooser);
    return before;
}

BusyCursor::BusyCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    QApplication::restoreOverrideCursor();
}

}  // namespace kx
