/*
 * Gives the main window a factory for each of three import windows, keyed by window name, and
 * hands the export dialog the function that writes a transfer file and tells the user how it
 * ended.
 */
#include "exchange/EdiImportWindow.h"
#include "exchange/ExportWindows.h"
#include "exchange/TransferWindows.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"

namespace kx {

void registerTransferWindows()
{
    // The names are statics of other source files, so this must run after static initialisation.
    MainWindow::registerWindow(TransferImportWindow::Name, []() -> QWidget* { return new TransferImportWindow; });
    MainWindow::registerWindow(TransferJoinWindow::Name, []() -> QWidget* { return new TransferJoinWindow; });
    MainWindow::registerWindow(EdiImportWindow::Name, []() -> QWidget* { return new EdiImportWindow; });
    setTransferWriter([](QWidget* parent, const QString& basePath, int contest, const OverwriteQuestion& ask) {
        ExportOutcome outcome;
        try {
            outcome = writeTransferFile(Database::open(QStringLiteral("Contest.mdb")), basePath, {contest}, ask);
        } catch (const ExportError& e) {
            sayAsIs(parent, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
            return outcome;
        } catch (const DbError& e) {
            sayAsIs(parent, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
            return outcome;
        }
        // A refused overwrite ends without a message; both failures have already returned above.
        if (!outcome.refused)
            say(parent, MsgIcon::Information, QString::fromUtf8("Fin proceso exportación"),
                QString::fromUtf8("Fi del procés d'exportació"), QStringLiteral("Ok"), QStringLiteral("Ok"));
        return outcome;
    });
}

}  // namespace kx
