#include "shell/WindowRoutines.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

#include <cmath>

namespace kx {

namespace {

FolderChooser& folderChooser()
{
    static FolderChooser chooser;
    return chooser;
}

}  // namespace

void CentrarForm(QWidget* F)
{
    // A form shown in the MDI area is moved through its sub-window frame.
    QWidget* moved = F;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(F->parentWidget()); sub && sub->widget() == F)
        moved = sub;
    QScreen* screen = moved->screen() ? moved->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect s = screen->geometry();
    const QSize size = moved->isWindow() ? moved->frameGeometry().size() : moved->size();
    const double left = (s.width() - size.width()) / 2.0;
    const double top = (s.height() - size.height()) / 2.0 - s.height() / 8.75;
    QPoint at(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)));
    if (moved->isWindow())
        at += s.topLeft();
    moved->move(at);
}

QString TriarCarpeta(const QString& Titol)
{
    if (folderChooser())
        return folderChooser()(Titol);
    return QFileDialog::getExistingDirectory(nullptr, Titol,
                                             QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                                             QFileDialog::ShowDirsOnly);
}

FolderChooser setFolderChooser(FolderChooser chooser)
{
    FolderChooser before = std::move(folderChooser());
    folderChooser() = std::move(chooser);
    return before;
}

}  // namespace kx
