// The walk's measures see a cut text of every kind they claim to: each case
// lays out one control too narrow for what it shows, and one wide enough.
// Its keyboard checks see a control Tab never reaches and a window Esc does
// not leave, each beside the same window made right.
#include "support/WindowCheck.h"

#include "shell/Messages.h"
#include "shell/WindowRoutines.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QValueAxis>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

namespace kx {
namespace {

// Shown by every maker below except chartAxis. Its 32 characters are meant to be cut at 80 pixels
// and to fit in 400, the two widths most cases use.
const QString kLong = QStringLiteral("07/07/2026 14:00 EA3XYZ/P JN11AB");

QWidget* lineEdit(QWidget* in, int width)
{
    auto* e = new QLineEdit(kLong, in);
    e->setFixedWidth(width);
    return e;
}

// The first item added to an empty combo box becomes the current one, so the text shows without an
// index being set.
QWidget* comboBox(QWidget* in, int width)
{
    auto* b = new QComboBox(in);
    b->addItem(kLong);
    b->setFixedWidth(width);
    return b;
}

// The column, not the view, sets the room for the text: the view is 60 pixels wider, which leaves
// space for the row header and the frame.
QWidget* gridCell(QWidget* in, int width)
{
    // A view does not own its model, so the model is given the window as parent and goes with it.
    auto* model = new QStandardItemModel(1, 1, in);
    model->setItem(0, 0, new QStandardItem(kLong));
    auto* grid = new QTableView(in);
    grid->setModel(model);
    grid->setColumnWidth(0, width);
    grid->setFixedWidth(width + 60);
    return grid;
}

// A cell whose last part the vertical scroll bar covers, with no
// horizontal one to bring it out.
QWidget* cellUnderScrollBar(QWidget* in, int room)
{
    // Forty rows cannot fit in a view 200 pixels high, so the vertical scroll bar has to appear.
    auto* model = new QStandardItemModel(40, 1, in);
    for (int r = 0; r < 40; ++r)
        model->setItem(r, 0, new QStandardItem(kLong));
    auto* grid = new QTableView(in);
    grid->setModel(model);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->hide();
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The column is as wide as its text, so nothing is cut by the cell itself; only the scroll bar
    // can hide the end.
    grid->resizeColumnToContents(0);
    // Column and both frame edges fit exactly, and `room` is what is left for the scroll bar. With
    // 5 the bar lies over the text's end; with 60 it stands clear of it.
    grid->setFixedSize(grid->columnWidth(0) + 2 * grid->frameWidth() + room, 200);
    return grid;
}

QWidget* listLine(QWidget* in, int width)
{
    auto* list = new QListWidget(in);
    list->addItem(kLong);
    list->setFixedWidth(width);
    return list;
}

// Returns the bar, not the label, so the check has to find the panel inside it. The bar stays 800
// pixels wide, so only the panel's own width can cut the text. Adding the label to the bar gives
// it its parent.
QWidget* statusPanel(QWidget* in, int width)
{
    auto* bar = new QStatusBar(in);
    auto* panel = new QLabel(kLong);
    panel->setFixedWidth(width);
    bar->addPermanentWidget(panel);
    bar->setFixedWidth(800);
    return bar;
}

// `width` is half the width of the view, not the room of a label: 150 gives twelve labels 300
// pixels to share, 600 gives them 1200.
QWidget* chartAxis(QWidget* in, int width)
{
    auto* chart = new QChart;
    auto* series = new QBarSeries(chart);
    auto* set = new QBarSet(QStringLiteral("1"), series);
    QStringList hours;
    // One bar and one category for each hour: 0 gives "00 a 01", 11 gives "11 a 12".
    for (int h = 0; h < 12; ++h) {
        set->append(h);
        hours << QStringLiteral("%1 a %2").arg(h, 2, 10, QLatin1Char('0')).arg(h + 1, 2, 10, QLatin1Char('0'));
    }
    series->append(set);
    chart->addSeries(series);
    auto* axis = new QBarCategoryAxis(chart);
    axis->append(hours);
    // The series and the axis must both belong to the chart before attachAxis, which refuses an
    // axis the chart does not hold.
    chart->addAxis(axis, Qt::AlignBottom);
    series->attachAxis(axis);
    auto* view = new QChartView(chart, in);
    view->setFixedSize(width * 2, 300);
    return view;
}

TEST(WindowCheck, SeesACutTextOfEveryKind)
{
    struct Case {
        const char* kind;
        std::function<QWidget*(QWidget*, int)> make;
        // Passed to `make` as its second argument, so the meaning follows the maker: a width in
        // most, the spare room in cellUnderScrollBar, half the view in chartAxis.
        int narrow, wide;
    };
    const std::vector<Case> cases = {
        {"text box", lineEdit, 80, 400},      {"drop-down list", comboBox, 80, 400},
        {"grid cell", gridCell, 80, 400},     {"list line", listLine, 80, 400},
        {"status panel", statusPanel, 80, 400}, {"chart axis", chartAxis, 150, 600},
        {"grid cell under the scroll bar", cellUnderScrollBar, 5, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Each size gets a fresh window, so nothing laid out for the narrow control carries over
        // to the wide one.
        for (const bool narrow : {true, false}) {
            QWidget window;
            auto* layout = new QVBoxLayout(&window);
            layout->addWidget(c.make(&window, narrow ? c.narrow : c.wide));
            window.show();
            // Showing and laying out post further events, so several rounds are run before
            // anything is measured.
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
            const QStringList cut = test::clippedTexts(&window);
            // Only whether something is cut is compared, not which text; the list is printed to
            // help when the two disagree.
            EXPECT_EQ(cut.isEmpty(), !narrow) << (narrow ? "narrow" : "wide") << ": " << cut.join('\n').toStdString();
        }
    }
}

// Keyboard focus needs an active window, so this one is made active as well as shown before the
// events are run.
void showWindow(QWidget& window)
{
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The text is also the object name, so a fault names the button twice, as in "QPushButton Salir:
// 'Salir'". `in` must already have a layout. Buttons join the Tab chain in the order they are
// made.
QPushButton* button(QWidget* in, const QString& text)
{
    auto* b = new QPushButton(text, in);
    b->setObjectName(text);
    in->layout()->addWidget(b);
    return b;
}

QTableWidget* grid(QWidget* in)
{
    auto* g = new QTableWidget(3, 3, in);
    g->setObjectName(QStringLiteral("DBGrid1"));
    g->setCurrentCell(0, 0);
    in->layout()->addWidget(g);
    return g;
}

// The bar makes a tool button for each action and these get no object name, hence the blank after
// "QToolButton" in the expected faults.
QToolBar* toolBar(QWidget* in)
{
    auto* bar = new QToolBar(in);
    bar->addAction(QStringLiteral("Mapa"));
    bar->addAction(QStringLiteral("Salir"));
    in->layout()->addWidget(bar);
    return bar;
}

// A window made by `build`, and what a keyboard check finds in it.
struct KeyboardCase {
    const char* window;
    std::function<void(QWidget*)> build;
    // The expected faults in the order the check reports them; empty where the window is right.
    QStringList faults;
};

// The layout comes before `build`, whose helpers add to it, and the window is shown only once it
// is filled. Both lists are joined into one string, so the wording, number and order of the faults
// must all match.
void checkEach(const std::vector<KeyboardCase>& cases, const std::function<QStringList(QWidget*)>& check)
{
    for (const KeyboardCase& c : cases) {
        SCOPED_TRACE(c.window);
        QWidget window;
        new QVBoxLayout(&window);
        c.build(&window);
        showWindow(window);
        EXPECT_EQ(check(&window).join('\n').toStdString(), c.faults.join('\n').toStdString());
    }
}

TEST(WindowCheck, SeesWhatTabNeverReaches)
{
    const std::vector<KeyboardCase> cases = {
        {"a button out of the Tab chain",
         [](QWidget* w) {
             button(w, QStringLiteral("Aceptar"));
             // Focus by click alone leaves the button usable by mouse but out of the Tab chain.
             button(w, QStringLiteral("Salir"))->setFocusPolicy(Qt::ClickFocus);
         },
         {QStringLiteral("QPushButton Salir: 'Salir' cannot be reached by Tab")}},
        {"a grid that keeps Tab in its cells",
         [](QWidget* w) {
             button(w, QStringLiteral("Aceptar"));
             // The focus starts in the grid, where Tab goes from cell to cell, so neither the
             // button before it nor the one after it is reached.
             grid(w)->setFocus();
             button(w, QStringLiteral("Salir"));
         },
         {QStringLiteral("QTableWidget DBGrid1: '' keeps Tab"),
          QStringLiteral("QPushButton Aceptar: 'Aceptar' cannot be reached by Tab"),
          QStringLiteral("QPushButton Salir: 'Salir' cannot be reached by Tab")}},
        {"a grid that lets Tab go",
         [](QWidget* w) {
             button(w, QStringLiteral("Aceptar"));
             QTableWidget* g = grid(w);
             g->setFocus();
             // The one difference from the case above, and enough to clear all three faults.
             tabLeavesGrid(g);
             button(w, QStringLiteral("Salir"));
         },
         {}},
        {"a toolbar", [](QWidget* w) { button(w, QStringLiteral("Aceptar")); toolBar(w); },
         {QStringLiteral("QToolButton : 'Mapa' cannot be reached by Tab"),
          QStringLiteral("QToolButton : 'Salir' cannot be reached by Tab")}},
        {"a toolbar that takes Tab",
         [](QWidget* w) {
             button(w, QStringLiteral("Aceptar"));
             tabReachesToolBar(toolBar(w));
         },
         {}},
        {"options of a group, one reached",
         [](QWidget* w) {
             for (const char* o : {"Option1", "Option2", "Option3"})
                 w->layout()->addWidget(new QRadioButton(QString::fromLatin1(o), w));
             // Radio buttons with one parent form a group: Tab stops at the checked one and the
             // arrow keys reach the others. Option2 and Option3 must therefore not be reported.
             w->findChild<QRadioButton*>()->setChecked(true);
             button(w, QStringLiteral("Salir"));
         },
         {}},
    };
    checkEach(cases, [](QWidget* w) { return test::unreachableByTab(w); });
}

TEST(WindowCheck, SeesATabStopWithNoMark)
{
    // A scroll area with no frame takes Tab and draws nothing for it.
    const auto scrolled = [](QWidget* w, Qt::FocusPolicy policy) {
        auto* area = new QScrollArea(w);
        area->setObjectName(QStringLiteral("Area"));
        area->setFrameShape(QFrame::NoFrame);
        area->setFocusPolicy(policy);
        // Made without a parent, since setWidget takes ownership. Its layout is set and filled
        // first, because a layout added after setWidget would leave the contents unseen.
        auto* inner = new QWidget;
        new QVBoxLayout(inner);
        button(inner, QStringLiteral("Dentro"));
        area->setWidget(inner);
        w->layout()->addWidget(area);
        button(w, QStringLiteral("Salir"));
    };
    const std::vector<KeyboardCase> cases = {
        {"buttons and a text box",
         [](QWidget* w) {
             button(w, QStringLiteral("Aceptar"));
             w->layout()->addWidget(new QLineEdit(w));
             button(w, QStringLiteral("Salir"));
         },
         {}},
        {"a default button",
         [](QWidget* w) {
             w->layout()->addWidget(new QLineEdit(w));
             // A default button may look different even without the focus; it must still pass as a
             // stop that shows its mark.
             button(w, QStringLiteral("Exportar"))->setDefault(true);
             button(w, QStringLiteral("Salir"));
         },
         {}},
        {"a scroll area in the Tab chain", [&](QWidget* w) { scrolled(w, Qt::StrongFocus); },
         {QStringLiteral("QScrollArea Area: '' shows no mark when Tab brings the focus to it")}},
        {"a scroll area out of it", [&](QWidget* w) { scrolled(w, Qt::NoFocus); }, {}},
        {"an empty list",
         [](QWidget* w) {
             button(w, QStringLiteral("Aceptar"));
             auto* list = new QListWidget(w);
             // With no items there is no row to draw the focus on. The name is set so that the
             // fault can give it; the outlined list below expects no fault and needs none.
             list->setObjectName(QStringLiteral("List1"));
             w->layout()->addWidget(list);
         },
         {QStringLiteral("QListWidget List1: '' shows no mark when Tab brings the focus to it")}},
        {"an empty list outlined",
         [](QWidget* w) {
             button(w, QStringLiteral("Aceptar"));
             auto* list = new QListWidget(w);
             outlinedWhileFocused(list);
             w->layout()->addWidget(list);
         },
         {}},
    };
    checkEach(cases, [](QWidget* w) { return test::tabStopsWithoutMark(w); });
}

TEST(WindowCheck, SeesAWindowEscDoesNotLeave)
{
    RecordingMessageSink sink;  // the check answers its real boxes itself
    // Gives back a function that sets up Esc on a window. `closesOnNo` is copied into both inner
    // lambdas, as they run after this call has ended.
    const auto asks = [](bool closesOnNo) {
        return [closesOnNo](QWidget* w) {
            onEscape(w, [w, closesOnNo] {
                // ask stands on the left of the `||`, so the question is put in both variants.
                // With `closesOnNo` false only a yes closes the window; with true a no closes it
                // too, which is the fault the last case expects.
                if (ask(w, QStringLiteral("¿ Desea salir ?"), QStringLiteral("Vol sortir ?"), QStringLiteral("Salir"),
                        QStringLiteral("Sortir"))
                    || closesOnNo)
                    w->close();
            });
        };
    };
    struct Case {
        const char* window;
        std::function<void(QWidget*)> onEsc;
        QString fault;
    };
    const std::vector<Case> cases = {
        {"no Esc", [](QWidget*) {}, QStringLiteral("Esc does not leave the window")},
        {"Esc closes", [](QWidget* w) { onEscape(w, [w] { w->close(); }); }, {}},
        {"Esc asks first", asks(false), {}},
        {"Esc asks and leaves whatever the answer", asks(true),
         QStringLiteral("No on '¿ Desea salir ?' leaves the window")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        // Lives on the stack, so a close during the check only hides it and it can still be used
        // afterwards.
        QWidget window;
        new QVBoxLayout(&window);
        button(&window, QStringLiteral("Aceptar"))->setFocus();
        c.onEsc(&window);
        showWindow(window);
        EXPECT_EQ(test::escapeFault(&window).toStdString(), c.fault.toStdString());
        // setMessageSink returns the sink it replaces, so setting the same one again reads which
        // was in place without changing it.
        EXPECT_EQ(&sink, setMessageSink(&sink)) << "the test's own sink is back";
    }
}

}  // namespace
}  // namespace kx
