#include "shell/KeyboardReturn.h"

#include "shell/MainWindow.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace kx {

namespace {

// A window manager handles the closing of a window when it gets to it: it
// may move the keyboard after the hand-back, so the hand-back is checked
// again for that long.
constexpr int kChecksMs[] = {0, 60, 150, 300, 600, 1000};

bool ownWindow(const QWidget* w)
{
    if (!w || !w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
}

bool canTakeKeys(const QWidget* w)
{
    return w && w->isVisible() && !w->isMinimized() && w->windowHandle();
}

// The X connection, when the program runs on X.
xcb_connection_t* xConnection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Whether the X server sends the keys to `w`'s window now.
bool serverFocusOn(xcb_connection_t* c, const QWidget* w)
{
    xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const bool on = focus && focus->focus == xcb_window_t(w->winId());
    std::free(focus);
    return on;
}

class KeyboardReturn : public QObject {
public:
    KeyboardReturn() : QObject(qApp) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Show && type != QEvent::Hide) || event->spontaneous())
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!ownWindow(w))
            return false;
        // A window shown ends the hand-backs under way: the operator is on.
        if (type == QEvent::Show)
            ++round_;
        MainWindow* main = MainWindow::instance();
        if (w == main)
            return false;
        if (type == QEvent::Show) {
            // Each showing anew: a window shown again comes from elsewhere.
            QWidget* active = QApplication::activeWindow();
            cameFrom_.insert(w, active != w ? active : nullptr);
            return false;
        }
        const QPointer<QWidget> from = cameFrom_.take(w);
        // Not when another window of ours has the keyboard (Qt may not have
        // seen the closing one take it: the X server's focus can move first).
        if (QWidget* active = QApplication::activeWindow(); active && active != w && active->isVisible())
            return false;
        const QPointer<QWidget> owner = w->parentWidget() ? w->parentWidget()->window() : nullptr;
        const QPointer<QWidget> frame = main;
        const int round = ++round_;
        for (const int ms : kChecksMs) {
            QTimer::singleShot(ms, this, [this, round, from, owner, frame] {
                if (round == round_)
                    handBack({from, owner, frame});
            });
            // Only a window manager moves the keyboard later on.
            if (!xConnection())
                break;
        }
        return false;
    }

private:
    static void handBack(std::initializer_list<QPointer<QWidget>> candidates)
    {
        // A box or dialog shown meanwhile takes the keys itself.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
            return handTo(modal);
        for (const QPointer<QWidget>& w : candidates)
            if (canTakeKeys(w))
                return handTo(w);
    }

    static void handTo(QWidget* to)
    {
        // Another window of ours the operator went on to keeps the keys.
        if (QWidget* active = QApplication::activeWindow(); active && active != to && active->isVisible())
            return;
        xcb_connection_t* c = xConnection();
        if (QApplication::activeWindow() == to && (!c || serverFocusOn(c, to)))
            return;
        to->activateWindow();
        if (c && to->windowHandle()->isExposed()) {
            xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(to->winId()), XCB_CURRENT_TIME);
            xcb_flush(c);
        }
    }

    QHash<QObject*, QPointer<QWidget>> cameFrom_;
    int round_ = 0;  // the hand-back under way
};

}  // namespace

void returnKeyboardOnClose()
{
    static QPointer<KeyboardReturn> installed;
    if (!installed && qApp)
        installed = new KeyboardReturn;
}

}  // namespace kx
