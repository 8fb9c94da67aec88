#include "printing/Printing.h"

#include "log/LogWindow.h"
#include "printing/GridPrintoutWindow.h"
#include "printing/PrintChoiceWindow.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"

namespace kx {

void registerPrinting()
{
    registerDialog(PrintChoiceWindow::Name, [](QWidget* owner) {
        PrintChoiceWindow window(owner);
        window.exec();
    });
    registerDialog(GridPrintoutWindow::Name, [](QWidget*) {
        MainWindow* main = MainWindow::instance();
        auto* log = main ? qobject_cast<LogWindow*>(main->openWindow(LogWindow::Name)) : nullptr;
        if (!log)
            return;
        GridPrintoutWindow window(*log, log);
        window.exec();
    });
}

}  // namespace kx
