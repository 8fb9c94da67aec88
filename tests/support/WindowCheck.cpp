#include "support/WindowCheck.h"

#include "shell/Messages.h"
#include "support/Waiting.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QTableView>
#include <QTest>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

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

// What the view's delegate needs to draw a cell whole.
int cellWidth(QAbstractItemView* view, const QModelIndex& index)
{
    QStyleOptionViewItem opt;
    opt.initFrom(view->viewport());
    opt.font = view->font();
    opt.fontMetrics = view->fontMetrics();
    opt.rect = view->visualRect(index);
    return view->itemDelegateForIndex(index)->sizeHint(opt, index).width();
}

// A cell of a grid that wraps its texts, whole on the lines its row's
// height gives it: wrapped at its column's width, in the `has` px in sight.
bool wrapsWhole(QTableView* view, const QModelIndex& index, int has)
{
    if (!view->wordWrap())
        return false;
    const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    const QString text = index.data(Qt::DisplayRole).toString();
    const int column = view->columnWidth(index.column()) - margin;
    const QRect drawn = view->fontMetrics().boundingRect(QRect(0, 0, column, 1 << 20), Qt::TextWordWrap, text);
    return drawn.width() <= qMin(column, has - margin) && drawn.height() <= view->rowHeight(index.row());
}

// The rows of a view in sight, first and last.
std::pair<int, int> rowsInSight(QAbstractItemView* view, int (*rowAt)(QAbstractItemView*, int))
{
    const int rows = view->model()->rowCount(view->rootIndex());
    const int first = rowAt(view, 0);
    const int last = rowAt(view, view->viewport()->height() - 1);
    return {first < 0 ? 0 : first, last < 0 ? rows - 1 : last};
}

// The cells of a grid in sight against their columns: the widest cut cell
// of each column.
void checkCells(QStringList& out, QTableView* view)
{
    QAbstractItemModel* m = view->model();
    if (!m)
        return;
    const auto [first, last] = rowsInSight(view, [](QAbstractItemView* v, int y) {
        return static_cast<QTableView*>(v)->rowAt(y);
    });
    // Where the horizontal scroll bar cannot bring more into view, a column
    // has only the part of it that the viewport shows.
    const QScrollBar* across = view->horizontalScrollBar();
    const bool scrolls = across->isVisible() && across->value() < across->maximum();
    for (int c = 0; c < m->columnCount(view->rootIndex()); ++c) {
        int has = view->columnWidth(c);
        if (view->isColumnHidden(c) || has == 0)
            continue;
        if (!scrolls)
            has = std::min(has, view->viewport()->width() - view->columnViewportPosition(c));
        int needed = 0;
        QString widest;
        for (int r = first; r <= last; ++r) {
            if (view->isRowHidden(r))
                continue;
            const QModelIndex index = m->index(r, c, view->rootIndex());
            if (view->indexWidget(index))
                continue;
            const int w = cellWidth(view, index);
            if (w > has && wrapsWhole(view, index, has))
                continue;
            if (w > needed) {
                needed = w;
                widest = index.data(Qt::DisplayRole).toString();
            }
        }
        need(out, view, widest, needed, has);
    }
    // A last column running past the viewport that would fit if it were only
    // as wide as it needs kept a width from before a scroll bar took room.
    const QHeaderView* header = view->horizontalHeader();
    const int over = header->length() - view->viewport()->width();
    if (header->count() > 0 && over > 0) {
        const int lastColumn = header->logicalIndex(header->count() - 1);
        const int needs = std::max(header->sectionSizeHint(lastColumn),
                                   static_cast<QAbstractItemView*>(view)->sizeHintForColumn(lastColumn));
        if (header->sectionSize(lastColumn) - over >= needs)
            out << QStringLiteral("%1: its last column runs %2 px past what it shows")
                       .arg(describe(view, QString()))
                       .arg(over);
    }
}

// The lines of a list in sight against the list's width.
void checkLines(QStringList& out, QListView* view)
{
    if (!view->model() || view->viewMode() != QListView::ListMode || view->isWrapping())
        return;
    const auto [first, last] = rowsInSight(view, [](QAbstractItemView* v, int y) {
        return v->indexAt(QPoint(0, y)).row();
    });
    for (int r = first; r <= last; ++r) {
        const QModelIndex index = view->model()->index(r, view->modelColumn(), view->rootIndex());
        need(out, view, index.data(Qt::DisplayRole).toString(), cellWidth(view, index), view->viewport()->width());
    }
}

// A text box's text, or its placeholder while empty, against the room
// inside its frame and margins.
void checkLineEdit(QStringList& out, QLineEdit* e)
{
    const QString text = e->text().isEmpty() ? e->placeholderText() : e->displayText();
    if (text.isEmpty())
        return;
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    const QRect room = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
    // QLineEdit keeps two pixels clear on either side of its text.
    need(out, e, text, e->fontMetrics().horizontalAdvance(text), room.width() - 4);
}

// A drop-down list's shown entry; an editable one shows it in its text box.
void checkComboBox(QStringList& out, QComboBox* b)
{
    if (b->isEditable() || b->currentText().isEmpty())
        return;
    QStyleOptionComboBox opt;
    opt.initFrom(b);
    opt.editable = false;
    opt.frame = b->hasFrame();
    opt.currentText = b->currentText();
    opt.currentIcon = b->itemIcon(b->currentIndex());
    opt.iconSize = b->iconSize();
    const QRect room = b->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, b);
    const int icon = opt.currentIcon.isNull() ? 0 : opt.iconSize.width() + 4;
    need(out, b, b->currentText(), b->fontMetrics().horizontalAdvance(b->currentText()) + icon, room.width());
}

// Texts a graphics view (a chart) shortened to fit: its titles, axis labels
// and legend end in "..." where they did not fit.
void checkScene(QStringList& out, QGraphicsView* view)
{
    if (!view->scene())
        return;
    for (QGraphicsItem* item : view->scene()->items()) {
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (!text || !text->isVisible())
            continue;
        const QString shown = text->toPlainText();
        if (shown.endsWith(QStringLiteral("...")) || shown.contains(QChar(0x2026)))
            out << QStringLiteral("%1 shows '%2' cut short").arg(describe(view, QString()), shown);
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

// Widgets that belong to another control and go with it: a grid's cell
// editors and cell buttons, a tab bar's arrows, a text box's own buttons.
bool partOfAnother(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QTabBar*>(p)
            || qobject_cast<const QLineEdit*>(p) || qobject_cast<const QAbstractSpinBox*>(p)
            || qobject_cast<const QComboBox*>(p))
            return true;
    return false;
}

// Every button in sight, whatever its focus policy, and every other control
// that takes the focus by Tab.
bool wantsTab(QWidget* w, const QWidget* window)
{
    if (!w->isVisibleTo(window) || !w->isEnabled() || partOfAnother(w, window) || qobject_cast<QMdiSubWindow*>(w))
        return false;
    return qobject_cast<QAbstractButton*>(w) || (w->focusPolicy() & Qt::TabFocus);
}

QString captionOf(const QWidget* w)
{
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text().isEmpty() ? b->toolTip() : drawnLines(b->text(), true).join(QLatin1Char(' '));
    return w->accessibleName();
}

// Where the focus is: the control, and for a grid its current cell (a
// cell's editor counts as its grid).
struct FocusAt {
    QWidget* control = nullptr;
    int row = -1, column = -1;
    bool operator==(const FocusAt&) const = default;
};

FocusAt focusAt(const QWidget* window)
{
    FocusAt at{QApplication::focusWidget()};
    for (QWidget* p = at.control; p && p != window; p = p->parentWidget())
        if (auto* view = qobject_cast<QAbstractItemView*>(p))
            at = {view, view->currentIndex().row(), view->currentIndex().column()};
    return at;
}

bool inside(const QWidget* w, const QWidget* window)
{
    return w && (w == window || window->isAncestorOf(w));
}

// Where the window has the focus, or would give it first.
QWidget* firstFocus(QWidget* window)
{
    if (QWidget* f = QApplication::focusWidget(); inside(f, window) && f->isVisible())
        return f;
    if (QWidget* f = window->focusWidget(); f && f->isVisibleTo(window) && f->isEnabled())
        return f;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if (window->isAncestorOf(w) && w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    return window;
}

void focusOn(QWidget* w)
{
    if (QApplication::focusWidget() == w)
        return;
    w->activateWindow();
    w->setFocus(Qt::TabFocusReason);
    settle();
}

bool groupReached(const QRadioButton* r, const QSet<QWidget*>& reached)
{
    QList<QAbstractButton*> group;
    if (r->group())
        group = r->group()->buttons();
    else if (r->autoExclusive() && r->parentWidget())
        for (QRadioButton* o : r->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
            if (o->autoExclusive() && !o->group())
                group << o;
    return std::any_of(group.cbegin(), group.cend(), [&](QAbstractButton* b) { return reached.contains(b); });
}

// Closes what a key opened where no one expected a window, and names it.
class UnexpectedWindows : public QObject {
public:
    explicit UnexpectedWindows(QStringList& out) : out_(out), before_(QApplication::activeModalWidget())
    {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            QWidget* m = QApplication::activeModalWidget();
            if (!m || m == before_)
                return;
            out_ << QStringLiteral("Tab opens '%1'").arg(m->windowTitle());
            if (auto* d = qobject_cast<QDialog*>(m))
                d->reject();
            else
                m->close();
        });
        timer->start(50);
    }

private:
    QStringList& out_;
    QPointer<QWidget> before_;
};

}  // namespace

QStringList unreachableByTab(QWidget* window, const QList<QWidget*>& around)
{
    QStringList out;
    const UnexpectedWindows closer(out);
    focusOn(firstFocus(window));
    QList<QWidget*> panels{window};
    for (QWidget* a : around)
        if (a->isVisible())
            panels << a;
    QSet<QWidget*> reached;  // the focus widgets met, and what holds them
    const auto meet = [&](QWidget* f) {
        for (QWidget* panel : panels)
            for (QWidget* p = f; inside(p, panel) && p != panel; p = p->parentWidget())
                reached.insert(p);
    };
    meet(QApplication::focusWidget());
    QList<FocusAt> seen{focusAt(window)};
    bool kept = false;  // Tab stayed in one control until it came round in it
    bool stayedOnce = false;
    // Enough for the grids of the walk, cell by cell.
    constexpr int kMostKeys = 4000;
    for (int i = 0; i < kMostKeys && QApplication::focusWidget(); ++i) {
        const FocusAt was = focusAt(window);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
        const FocusAt now = focusAt(window);
        meet(QApplication::focusWidget());
        // A box that refused its text put a good one in or keeps it: a second Tab tells.
        if (now == was && !stayedOnce) {
            stayedOnce = true;
            continue;
        }
        stayedOnce = false;
        if (seen.contains(now)) {
            kept = now.control == was.control && seen.size() > 1;
            break;
        }
        seen << now;
    }
    QStringList missed;
    for (QWidget* panel : panels)
        for (QWidget* w : panel->findChildren<QWidget*>()) {
            if (!wantsTab(w, panel) || reached.contains(w) || (w->focusProxy() && reached.contains(w->focusProxy())))
                continue;
            if (auto* r = qobject_cast<QRadioButton*>(w); r && groupReached(r, reached))
                continue;
            missed << describe(w, captionOf(w)) + QStringLiteral(" cannot be reached by Tab");
        }
    if (kept && !missed.isEmpty()) {
        QWidget* keeper = focusAt(window).control;
        out << describe(keeper, captionOf(keeper)) + QStringLiteral(" keeps Tab");
    }
    return out + missed;
}

QStringList tabStopsWithoutMark(QWidget* window)
{
    // Each control as it looks without the focus, against its look once Tab
    // brings the focus to it (a mark is drawn for the focus a key moved).
    // Grids go by: their current cell shows where they stand, and Tab walks
    // their cells.
    const auto judged = [window](QWidget* w) {
        // A view with a current cell shows it; one with none (an empty list)
        // has only its own look to show the focus by.
        if (auto* view = qobject_cast<QAbstractItemView*>(w); view && !view->currentIndex().isValid())
            return inside(w, window);
        for (QWidget* p = w; p && p != window; p = p->parentWidget())
            if (qobject_cast<QAbstractItemView*>(p))
                return false;
        // A box that takes text shows its cursor (blinking: no picture tells).
        if (auto* e = qobject_cast<QLineEdit*>(w); e && !e->isReadOnly())
            return false;
        if (auto* e = qobject_cast<QPlainTextEdit*>(w); e && !e->isReadOnly())
            return false;
        if (auto* e = qobject_cast<QTextEdit*>(w); e && !e->isReadOnly())
            return false;
        if (qobject_cast<QAbstractSpinBox*>(w))
            return false;
        return w && inside(w, window) && w != window;
    };
    // The control alone: a mark its children show is theirs.
    const auto look = [](QWidget* w) {
        QImage image(w->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        w->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return image;
    };
    focusOn(firstFocus(window));
    QWidget* first = QApplication::focusWidget();
    QHash<QWidget*, QImage> plain;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (wantsTab(w, window) && judged(w) && w != first)
            plain.insert(w, look(w));
    QStringList out;
    QSet<QWidget*> seen;
    constexpr int kMostKeys = 4000;
    for (int i = 0; i < kMostKeys && QApplication::focusWidget(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
        QWidget* f = QApplication::focusWidget();
        // The first control is judged when the focus comes round to it.
        if (judged(first) && f != first && !plain.contains(first))
            plain.insert(first, look(first));
        if (!judged(f))
            continue;
        if (seen.contains(f))
            break;
        seen.insert(f);
        if (plain.contains(f) && plain.value(f) == look(f))
            out << describe(f, captionOf(f)) + QStringLiteral(" shows no mark when Tab brings the focus to it");
    }
    return out;
}

QString escapeFault(QWidget* window)
{
    const QPointer<QWidget> w(window);
    const auto open = [&w] { return w && w->isVisible(); };
    MessageSink* sink = setMessageSink(nullptr);
    QStringList asked;
    bool yes = false;
    bool saidNo = false;
    QString fault;
    QTimer answerer;
    QPointer<QMessageBox> answered;
    QElapsedTimer waited;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        // Keys go to the box once it is the active window.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || QApplication::activeWindow() != box)
            return;
        // A button shows itself pressed for a moment before it acts.
        if (box == answered && waited.elapsed() < 2000)
            return;
        if (box == answered) {
            // The box took no key: leave it, or the walk hangs.
            fault = QStringLiteral("'%1' takes no Alt+letter").arg(box->text());
            box->reject();
            return;
        }
        answered = box;
        waited.start();
        asked << box->text();
        QAbstractButton* button = nullptr;
        const QMessageBox::StandardButton wanted[2][2] = {{QMessageBox::No, QMessageBox::Cancel},
                                                          {QMessageBox::Yes, QMessageBox::Ok}};
        for (QMessageBox::StandardButton b : wanted[yes])
            if (!button)
                button = box->button(b);
        saidNo = saidNo || (button && !yes);
        if (!button) {
            // A box with only what it tells: Enter takes it in.
            QTest::keyClick(box, Qt::Key_Return);
            return;
        }
        const QKeyCombination letter = QKeySequence::mnemonic(button->text())[0];
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, letter.key(), letter.keyboardModifiers());
    });
    answerer.start(20);
    const auto escape = [&] {
        if (!open())
            return;
        QWidget* at = firstFocus(window);
        focusOn(at);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : at, Qt::Key_Escape);
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    escape();
    if (open() && fault.isEmpty()) {
        if (asked.isEmpty()) {
            fault = QStringLiteral("Esc does not leave the window");
        } else {
            yes = true;
            escape();
            if (open() && fault.isEmpty())
                fault = asked.size() < 2 ? QStringLiteral("after No on '%1', Esc does nothing").arg(asked.first())
                                         : QStringLiteral("Yes on '%1' keeps the window").arg(asked.last());
        }
    } else if (fault.isEmpty() && saidNo) {
        fault = QStringLiteral("No on '%1' leaves the window").arg(asked.first());
    }
    answerer.stop();
    setMessageSink(sink);
    return fault;
}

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
        else if (auto* table = qobject_cast<QTableView*>(w))
            checkCells(out, table);
        else if (auto* list = qobject_cast<QListView*>(w))
            checkLines(out, list);
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            checkLineEdit(out, edit);
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            checkComboBox(out, combo);
        else if (auto* view = qobject_cast<QGraphicsView*>(w))
            checkScene(out, view);
        if (auto* area = qobject_cast<QScrollArea*>(w); area && area->horizontalScrollBar()->isVisible())
            out << QStringLiteral("%1 needs a horizontal scroll bar").arg(describe(w, QString()));
        checkInside(out, w);
    }
    out.removeDuplicates();
    return out;
}

QStringList shownWords(QWidget* window)
{
    QStringList texts{window->windowTitle()};
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        if (auto* l = qobject_cast<QLabel*>(w))
            texts << (Qt::mightBeRichText(l->text()) ? QTextDocumentFragment::fromHtml(l->text()).toPlainText()
                                                     : l->text());
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            texts << drawnLines(b->text(), true).join(QLatin1Char(' '));
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            texts << g->title();
        else if (auto* bar = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < bar->count(); ++i)
                texts << drawnLines(bar->tabText(i), true).join(QLatin1Char(' '));
        } else if (auto* h = qobject_cast<QHeaderView*>(w); h && h->model()) {
            for (int i = 0; i < h->count(); ++i)
                if (!h->isSectionHidden(i))
                    texts << h->model()->headerData(i, h->orientation(), Qt::DisplayRole).toString();
        } else if (auto* view = qobject_cast<QGraphicsView*>(w); view && view->scene()) {
            for (QGraphicsItem* item : view->scene()->items())
                if (auto* t = dynamic_cast<QGraphicsTextItem*>(item); t && t->isVisible())
                    texts << t->toPlainText();
        }
    }
    QStringList words;
    static const QRegularExpression notWord(QStringLiteral("[^\\w]+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    for (const QString& t : texts)
        words << t.split(notWord, Qt::SkipEmptyParts);
    words.removeDuplicates();
    return words;
}

void saveShot(QWidget* window, const QString& folder, const QString& name)
{
    QDir().mkpath(folder);
    QWidget* framed = window;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        framed = sub;
    framed->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

void pictureForAPerson(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("KX_SHOTS");
    if (!folder.isEmpty())
        saveShot(window, folder, name);
}

QStringList clippedOnEveryPage(QWidget* window)
{
    QStringList out = clippedTexts(window);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        if (!tabs->isVisibleTo(window))
            continue;
        const int was = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == was || !tabs->isTabEnabled(i))
                continue;
            {
                // Some windows turn their pages only with their own buttons.
                const QSignalBlocker quiet(tabs);
                tabs->setCurrentIndex(i);
            }
            for (int n = 0; n < 10; ++n)
                QApplication::processEvents();
            for (const QString& c : clippedTexts(window))
                out << tabs->tabText(i) + QStringLiteral(": ") + c;
        }
        const QSignalBlocker quiet(tabs);
        tabs->setCurrentIndex(was);
    }
    return out;
}

}  // namespace kx::test
