#include "support/WindowCheck.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QToolButton>

namespace kx::test {

namespace {

// Text as drawn: without the mnemonic marks, line by line.
QStringList drawnLines(QString text, bool mnemonics)
{
    if (mnemonics) {
        text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        text.remove(QLatin1Char('&'));
        text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    }
    return text.split(QLatin1Char('\n'));
}

int widest(const QFontMetrics& fm, const QStringList& lines)
{
    int w = 0;
    for (const QString& l : lines)
        w = qMax(w, fm.horizontalAdvance(l));
    return w;
}

QString describe(const QWidget* w, const QString& text)
{
    QString name = w->objectName();
    for (const QWidget* p = w->parentWidget(); name.isEmpty() && p; p = p->parentWidget())
        name = p->objectName().isEmpty() ? QString() : p->objectName() + QStringLiteral("/");
    return QStringLiteral("%1 %2: '%3'").arg(QString::fromLatin1(w->metaObject()->className()), name, text);
}

void need(QStringList& out, const QWidget* w, const QString& text, int needed, int has)
{
    // One pixel of slack for rounding of scaled fonts.
    if (needed > has + 1)
        out << QStringLiteral("%1 needs %2 px, has %3 px").arg(describe(w, text)).arg(needed).arg(has);
}

void checkLabel(QStringList& out, const QLabel* l)
{
    if (l->text().isEmpty() || Qt::mightBeRichText(l->text()) || l->wordWrap())
        return;
    const QStringList lines = drawnLines(l->text(), l->buddy() != nullptr);
    const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    need(out, l, l->text(), widest(l->fontMetrics(), lines), room.width());
    need(out, l, l->text(), int(lines.size()) * l->fontMetrics().height(), room.height());
}

void checkButton(QStringList& out, QAbstractButton* b)
{
    if (b->text().isEmpty())
        return;
    const QStringList lines = drawnLines(b->text(), true);
    const int iconRoom = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<QCheckBox*>(b))
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<QRadioButton*>(b))
        element = QStyle::SE_RadioButtonContents;
    if (auto* tool = qobject_cast<QToolButton*>(b)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return;
        need(out, b, b->text(), tool->sizeHint().width(), b->width());
        return;
    }
    const QRect room = b->style()->subElementRect(element, &opt, b);
    need(out, b, b->text(), widest(b->fontMetrics(), lines) + iconRoom, room.width());
}

void checkGroupBox(QStringList& out, QGroupBox* g)
{
    if (g->title().isEmpty())
        return;
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    if (g->isCheckable())
        opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    const int text = widest(g->fontMetrics(), drawnLines(g->title(), true));
    // The title sits from its indent to the box's right edge.
    const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    need(out, g, g->title(), label.left() + text, g->width());
}

void checkTabs(QStringList& out, QTabBar* bar)
{
    const int hSpace = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i))
            continue;
        const QRect r = bar->tabRect(i);
        const int text = widest(bar->fontMetrics(), drawnLines(bar->tabText(i), true));
        need(out, bar, bar->tabText(i), text + hSpace / 2, r.width());
        // Tabs past the bar's edge hide behind its scroll buttons.
        need(out, bar, bar->tabText(i), r.right(), bar->width() - 1);
    }
}

void checkHeader(QStringList& out, QHeaderView* h)
{
    if (h->orientation() != Qt::Horizontal || !h->model())
        return;
    const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    for (int i = 0; i < h->count(); ++i) {
        if (h->isSectionHidden(i) || h->sectionSize(i) == 0)
            continue;
        const QString text = h->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        const QStringList lines = drawnLines(text, false);
        need(out, h, text, widest(h->fontMetrics(), lines) + margin, h->sectionSize(i));
        need(out, h, text, int(lines.size()) * h->fontMetrics().height(), h->height());
    }
}

// A control cut by the edge of the widget it sits in. Item views' contents
// and scroll areas' contents scroll, so they are left out.
void checkInside(QStringList& out, QWidget* w)
{
    QWidget* parent = w->parentWidget();
    if (!parent || w->isWindow() || qobject_cast<QMdiSubWindow*>(w))
        return;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(parent->parentWidget()); area && area->viewport() == parent)
        return;
    if (qobject_cast<QAbstractScrollArea*>(parent))
        return;  // its scroll bars and corner
    const QRect inside = parent->rect();
    const QRect g = w->geometry();
    // A plain panel larger than the one it sits in slides inside it (a map).
    if (w->metaObject() == &QWidget::staticMetaObject && (g.width() > inside.width() || g.height() > inside.height()))
        return;
    if (!inside.contains(g) && g.intersects(inside))
        out << QStringLiteral("%1 sticks out of %2: %3,%4 %5x%6 in %7x%8")
                   .arg(describe(w, QString()), parent->objectName())
                   .arg(g.x())
                   .arg(g.y())
                   .arg(g.width())
                   .arg(g.height())
                   .arg(inside.width())
                   .arg(inside.height());
}

// The panel a control belongs to for the eye.
QWidget* panelOf(QWidget* w, QWidget* window)
{
    for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (qobject_cast<QGroupBox*>(p) || qobject_cast<QStackedWidget*>(p->parentWidget()))
            return p;
    }
    return window;
}

}  // namespace

QStringList tabOrderFaults(QWidget* window)
{
    QList<QWidget*> chain;
    QWidget* w = window;
    for (int guard = 0; guard < 2000; ++guard) {
        w = w->nextInFocusChain();
        if (!w || w == window)
            break;
        if (!window->isAncestorOf(w) || !w->isVisibleTo(window) || !w->isEnabled()
            || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || qobject_cast<QTabBar*>(w))
            continue;
        // Tab passes over the unchosen options of a group.
        if (auto* r = qobject_cast<QRadioButton*>(w); r && r->autoExclusive() && !r->isChecked())
            continue;
        // Controls inside a grid's cells or another scrolling view are the view's own.
        bool inView = false;
        for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
            inView = inView || qobject_cast<QAbstractItemView*>(p);
        if (!inView)
            chain << w;
    }
    QStringList out;
    for (qsizetype i = 1; i < chain.size(); ++i) {
        QWidget* a = chain.at(i - 1);
        QWidget* b = chain.at(i);
        if (panelOf(a, window) != panelOf(b, window))
            continue;
        const QRect ra(a->mapTo(window, QPoint(0, 0)), a->size());
        const QRect rb(b->mapTo(window, QPoint(0, 0)), b->size());
        const int rowSlack = qMin(ra.height(), rb.height()) / 2;
        const bool sameRow = qAbs(ra.center().y() - rb.center().y()) <= rowSlack;
        const bool upAndNotRight = rb.center().y() < ra.top() && rb.left() <= ra.left();
        const bool leftOnRow = sameRow && rb.right() <= ra.left();
        if (upAndNotRight || leftOnRow)
            out << QStringLiteral("Tab goes from %1 back to %2").arg(describe(a, QString()), describe(b, QString()));
    }
    return out;
}

QStringList clippedTexts(QWidget* window)
{
    QStringList out;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(window) || w->width() <= 0)
            continue;
        if (auto* l = qobject_cast<QLabel*>(w))
            checkLabel(out, l);
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            checkButton(out, b);
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            checkGroupBox(out, g);
        else if (auto* bar = qobject_cast<QTabBar*>(w))
            checkTabs(out, bar);
        else if (auto* h = qobject_cast<QHeaderView*>(w))
            checkHeader(out, h);
        if (auto* area = qobject_cast<QScrollArea*>(w); area && area->horizontalScrollBar()->isVisible())
            out << QStringLiteral("%1 needs a horizontal scroll bar").arg(describe(w, QString()));
        checkInside(out, w);
    }
    out.removeDuplicates();
    return out;
}

void saveShot(QWidget* window, const QString& folder, const QString& name)
{
    QDir().mkpath(folder);
    QWidget* framed = window;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        framed = sub;
    framed->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

}  // namespace kx::test
