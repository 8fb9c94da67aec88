#include "shell/WindowRoutines.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSpacerItem>
#include <QStandardPaths>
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

void CentrarForm(QWidget* F)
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

namespace {

// Takes the Esc that no control of the window used (an open list, a cell
// being edited and the like keep theirs).
class EscapeKey : public QObject {
public:
    EscapeKey(QWidget* window, std::function<void()> act) : QObject(window), act_(std::move(act))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                act_();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> act_;
};

}  // namespace

void onEscape(QWidget* window, std::function<void()> act)
{
    new EscapeKey(window, std::move(act));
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

}  // namespace kx
