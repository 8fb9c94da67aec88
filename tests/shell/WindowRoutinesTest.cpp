#include "shell/WindowRoutines.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>

using namespace kx;

namespace {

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
    for (QDialog* d : {static_cast<QDialog*>(&box), static_cast<QDialog*>(&input)}) {
        SCOPED_TRACE(d->metaObject()->className());
        roomForTitle(d);
        d->show();
        QApplication::processEvents();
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
    CentrarForm(form);
    EXPECT_EQ(sub->pos(), expectedPlace(screen, {300, 200}));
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
