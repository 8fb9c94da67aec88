#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QWidget>

#include <functional>

// What a user does to a window, as real events sent to its widgets.
namespace kx::test::input {

inline void click(QWidget* w, QPoint at = {}, bool twice = false)
{
    const QPoint p = at.isNull() ? w->rect().center() : at;
    const QPoint global = w->mapToGlobal(p);
    QMouseEvent press(QEvent::MouseButtonPress, p, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    if (twice) {
        QMouseEvent dbl(QEvent::MouseButtonDblClick, p, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &dbl);
        QApplication::sendEvent(w, &release);
    }
}

// A click on row `row` of a list or grid.
inline void clickRow(QAbstractItemView* view, int row, bool twice = false)
{
    const QRect r = view->visualRect(view->model()->index(row, 0));
    click(view->viewport(), r.center(), twice);
}

inline void key(QWidget* w, int k, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(w, &release);
}

// Types plain text, one key per character, into the widget.
inline void type(QWidget* w, const QString& text)
{
    for (const QChar c : text)
        key(w, c.toUpper().unicode(), QString(c));
}

// Lets events and timers run until `done` holds (or a generous bound passes).
inline bool waitFor(const std::function<bool()>& done, int boundMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > boundMs)
            return false;
        QApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

inline void settle()
{
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

}  // namespace kx::test::input
