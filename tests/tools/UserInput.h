#pragma once

#include "results/Driving.h"
#include "support/Waiting.h"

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

}  // namespace kx::test
