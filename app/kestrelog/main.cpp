/*
 * Starts the desktop program. It first turns on the upkeep of list figures, then makes one
 * registration call after another, and last hands the command line to runKestrelog, whose return
 * value becomes the exit code of the process. Nothing is passed between the calls here, so what
 * they set up reaches the application only through the code they call.
 */
#include "contest/ContestSelectorWindow.h"
#include "contest/NewContestWindow.h"
#include "dossier/DossierWindow.h"
#include "exchange/ExportWindows.h"
#include "exchange/TransferWindows.h"
#include "labels/LabelWindow.h"
#include "log/LogWindow.h"
#include "printing/Printing.h"
#include "results/ContestHub.h"
#include "results/ResultsWindows.h"
#include "scoring/ListFigures.h"
#include "shell/Application.h"
#include "station/NetworkConnection.h"
#include "station/StationPanels.h"
#include "tools/AboutWindow.h"
#include "tools/AddressBookWindow.h"
#include "tools/BearingWindow.h"
#include "tools/ClockOffsetWindow.h"
#include "tools/LogCheckerWindow.h"
#include "tools/MaintenanceWindows.h"
#include "importers/ImportWindows.h"

int main(int argc, char** argv)
{
    // Every write of a QSO keeps its list's figures from the start.
    kx::keepListFigures();
    // A new window module needs its own call here, ahead of runKestrelog.
    kx::registerNewContestWindow();
    kx::registerContestWindows();
    kx::registerLogWindow();
    kx::registerStation();
    kx::registerNetwork();
    kx::registerClockOffsetWindow();
    kx::registerMaintenanceWindows();
    kx::registerLogCheckerWindows();
    kx::registerBearingWindow();
    kx::registerAddressBookWindow();
    kx::registerAboutWindow();
    kx::registerContestHub();
    kx::registerExportWindows();
    kx::registerTransferWindows();
    kx::registerResultsWindows();
    kx::registerPrinting();
    kx::registerLabelWindows();
    kx::registerDossierWindow();
    kx::registerImportWindows();
    return kx::runKestrelog(argc, argv);
}
