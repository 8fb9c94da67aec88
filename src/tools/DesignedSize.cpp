/*
 * Raises a requested size to the layout's minimum, resizes the widget and the MDI frame directly
 * around it, then passes it to centreWhenShown.
 */
#include "tools/DesignedSize.h"

#include "contest/WizardWindow.h"

#include <QMdiSubWindow>
#include <QWidget>

namespace kx {

void openAtDesignedSize(QWidget* w, QSize designed)
{
    const QSize size = designed.expandedTo(w->minimumSizeHint());
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()); sub && sub->widget() == w)
        sub->resize(size + QSize(qMax(0, sub->width() - w->width()), qMax(0, sub->height() - w->height())));
    w->resize(size);
    centreWhenShown(w);
}

}  // namespace kx
