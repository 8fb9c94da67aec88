#include "shell/ProgramStyle.h"
#include "support/ChildProcess.h"

#include <QApplication>
#include <gtest/gtest.h>

// Window tests need an application object, with the program's look; the
// platform is offscreen unless set.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kx::useProgramStyle();
    ::testing::InitGoogleTest(&argc, argv);
    kx::test::runChildIfAsked(argc, argv);
    return RUN_ALL_TESTS();
}
