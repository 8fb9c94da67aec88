#include "contest/ContestSelectorWindow.h"
#include "contest/NewContestWindow.h"
#include "log/LogWindow.h"
#include "shell/Application.h"

int main(int argc, char** argv)
{
    kx::registerNewContestWindow();
    kx::registerContestWindows();
    kx::registerLogWindow();
    return kx::runKestrelog(argc, argv);
}
