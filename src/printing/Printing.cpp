/*
 * Registers two callbacks that each build a printing window on the stack and run it with exec(),
 * so the window is gone when the callback returns.
 */
#include "printing/Printing.h"

#include "log/LogWindow.h"
#include "printing/GridPrintoutWindow.h"
#include "printing/PrintChoiceWindow.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"

namespace kx {

void registerPrinting()
{
    registerDialog(PrintChoiceWindow::Name, [](QWidget* owner) {
        try {
            PrintChoiceWindow window(owner);
            window.exec();
        } catch (const DbError& e) {
            sayAsIs(owner, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
        }
    });
    registerDialog(GridPrintoutWindow::Name, [](QWidget*) {
        MainWindow* main = MainWindow::instance();
        // Without a main window, or when the window it returns is not a LogWindow, the callback
        // does nothing.
        auto* log = main ? qobject_cast<LogWindow*>(main->openWindow(LogWindow::Name)) : nullptr;
        if (!log)
            return;
        GridPrintoutWindow window(*log, log);
        window.exec();
    });
}

}  // namespace kx
