#include "scoring/ListFigures.h"
#include "shell/ProgramStyle.h"
#include "support/ChildProcess.h"

#include <QApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

// Window tests need an application object, with the program's look; the
// platform is offscreen unless set.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kx::useProgramStyle();
    // As the program does: every write of a QSO keeps its list's figures.
    kx::keepListFigures();
    // Qt paints large areas on its pool's threads, one for each core, waking
    // and waiting for them at each fill: here, where the suite's processes
    // share the cores, that costs several times the painting itself. The
    // pixels are the same on one thread.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    ::testing::InitGoogleTest(&argc, argv);
    kx::test::runChildIfAsked(argc, argv);
    return RUN_ALL_TESTS();
}
