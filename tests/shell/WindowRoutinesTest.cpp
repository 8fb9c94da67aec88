/*
 * Checks the window routines against real Qt widgets: dialogs widened for their title, windows
 * placed above the middle of the screen, Tab carried between a window and a toolbar, and the
 * folder question. The two placing tests share expectedPlace, which works out the position apart
 * from CentrarForm, so a change of the placing rule has to be made in both. Dialog widths and
 * focus are read after the event loop has run, since Qt settles them while it handles events.
 */
#include "shell/WindowRoutines.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>

using namespace kx;

namespace {

// Centres the window across the screen and lifts it by an 8.75th of the screen's height. On a 1600
// by 1000 screen a 300 by 200 window gets x = 650 and y = 400 - 114.29 = 285.71, rounded to 286.
// The result counts from the screen's corner, and y may be negative.
QPoint expectedPlace(const QSize& screen, const QSize& window)
{
    return {int(std::lround((screen.width() - window.width()) / 2.0)),
            int(std::lround((screen.height() - window.height()) / 2.0 - screen.height() / 8.75))};
}

TEST(WindowRoutinesTest, DialogsMakeRoomForTheirWholeTitle)
{
    const QString title = QString::fromUtf8("¿Trabajar en tiempo real? Una pregunta de título largo");
    const int need = QFontMetrics(QApplication::font()).horizontalAdvance(title);
    QMessageBox box(QMessageBox::Question, title, "Sí", QMessageBox::Yes | QMessageBox::No);
    QInputDialog input;
    input.setWindowTitle(title);
    input.setLabelText("?");
    input.setInputMode(QInputDialog::TextInput);
    // The casts give the braced list one element type; two different dialog pointers would not
    // deduce to one.
    for (QDialog* d : {static_cast<QDialog*>(&box), static_cast<QDialog*>(&input)}) {
        SCOPED_TRACE(d->metaObject()->className());
        roomForTitle(d);
        d->show();
        QApplication::processEvents();
        // A dialog just as wide as the words fails here, since the title bar needs room beyond
        // them.
        EXPECT_GT(d->width(), need + 100);
        d->hide();
    }
}

TEST(WindowRoutinesTest, CentrarFormPlacesAWindowAboveTheMiddleOfTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        QSize size;
        bool negativeTop;
    };
    // On a screen 1000 pixels high the last window is 800 tall, so its top is 100 - 114.29, about
    // -14. It must stay there and not be pushed back to 0.
    const QList<Case> cases{
        {{400, 300}, false},
        {{screen.width() / 2, screen.height() / 2}, false},
        {{200, int(screen.height() * 0.8)}, true},  // taller than about 77 % of the screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width()) + "x" + std::to_string(c.size.height()));
        QWidget w;
        w.resize(c.size);
        CentrarForm(&w);
        // The primary screen need not start at 0,0 on a desktop of several screens, so its corner
        // is added.
        EXPECT_EQ(w.pos(), screen.topLeft() + expectedPlace(screen.size(), c.size));
        EXPECT_EQ(w.pos().y() - screen.top() < 0, c.negativeTop);
    }
}

TEST(WindowRoutinesTest, CentrarFormPlacesAnMdiChildInTheClientArea)
{
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    QMdiArea area;
    area.resize(screen);
    auto* form = new QWidget;
    QMdiSubWindow* sub = area.addSubWindow(form);
    sub->resize(300, 200);
    // The form is handed over, but it is its frame that moves, and the frame's size that counts.
    CentrarForm(form);
    EXPECT_EQ(sub->pos(), expectedPlace(screen, {300, 200}));

    // A form centred while it is built, before it has its frame, is placed
    // through the frame when it shows, not where the area would put it.
    area.show();
    auto* early = new QWidget;
    early->resize(240, 160);
    CentrarForm(early);
    QMdiSubWindow* frame = area.addSubWindow(early);
    frame->show();
    EXPECT_EQ(frame->pos(), expectedPlace(screen, frame->size()));
}

// A window inside the frame with its buttons on the frame's toolbar: Tab goes
// round the window and the toolbar as one, and the grid keeps its own Tab.
TEST(WindowRoutinesTest, TabGoesRoundAWindowAndTheFrameToolBarItShows)
{
    QMainWindow frame;
    auto* bar = frame.addToolBar(QStringLiteral("Toolbar2"));
    bar->addAction(QStringLiteral("Rumbo"))->setObjectName(QStringLiteral("RUMBO"));
    bar->addAction(QStringLiteral("Salir"))->setObjectName(QStringLiteral("SALIR"));
    auto* area = new QMdiArea(&frame);
    frame.setCentralWidget(area);
    auto* window = new QWidget;
    auto* layout = new QVBoxLayout(window);
    auto* text = new QLineEdit(window);
    auto* grid = new QTableWidget(2, 2, window);
    auto* button = new QPushButton(QStringLiteral("Aceptar"), window);
    for (QWidget* w : {static_cast<QWidget*>(text), static_cast<QWidget*>(grid), static_cast<QWidget*>(button)})
        layout->addWidget(w);
    area->addSubWindow(window)->show();
    tabJoinsFrameToolBar(window, bar);
    frame.show();
    // Key focus goes to widgets of the active window, so the frame has to be made active first.
    QApplication::setActiveWindow(&frame);
    QWidget* rumbo = bar->widgetForAction(bar->actions().first());
    QWidget* salir = bar->widgetForAction(bar->actions().last());
    struct Case {
        const char* from;
        QWidget* at;
        Qt::KeyboardModifiers mods;
        QWidget* to;
    };
    const std::vector<Case> cases = {
        {"the window's last control", button, Qt::NoModifier, rumbo},
        {"the toolbar's first button", rumbo, Qt::NoModifier, salir},
        {"the toolbar's last button", salir, Qt::NoModifier, text},
        {"the window's first control, back", text, Qt::ShiftModifier, salir},
        {"the toolbar's first button, back", rumbo, Qt::ShiftModifier, button},
        {"a grid's cell", grid, Qt::NoModifier, grid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        c.at->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), c.at);
        QTest::keyClick(c.at, Qt::Key_Tab, c.mods);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), c.to);
    }
    // Focus staying on the grid would also fit a Tab that did nothing; the column shows that the
    // grid used the key.
    EXPECT_EQ(grid->currentColumn(), 1) << "Tab moved on to the grid's next cell";
}

TEST(WindowRoutinesTest, TriarCarpetaAsksTheInstalledChooser)
{
    struct Case {
        QString answer;
    };
    const QList<Case> cases{{"/srv/estacio2"}, {""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        QString asked;
        // The lambda refers to locals of this loop pass, so the earlier chooser has to be back in
        // place before the pass ends.
        FolderAnswer before = setFolderChooser([&](const QString& title) {
            asked = title;
            return c.answer;
        });
        EXPECT_EQ(TriarCarpeta("/home/kx"), c.answer);
        EXPECT_EQ(asked, "/home/kx");
        setFolderChooser(before);
    }
}

}  // namespace
