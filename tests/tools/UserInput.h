#pragma once

#include "results/Driving.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

// More of what a user does to a window, beside the keys and clicks of Driving.h.
namespace kx::test {

// A click on row `row` of a list or grid.
inline void clickRow(QAbstractItemView* view, int row)
{
    clickAt(view->viewport(), view->visualRect(view->model()->index(row, 0)).center());
}

// A click that takes the focus first, as a real click on a button does
// (events sent by a test are not the system's, so Qt gives no focus itself).
inline void clickFocusing(QWidget* w)
{
    w->setFocus(Qt::MouseFocusReason);
    clickAt(w);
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

}  // namespace kx::test
