#include "contest/NewContestWindow.h"
#include "shell/Application.h"

int main(int argc, char** argv)
{
    kx::registerNewContestWindow();
    return kx::runKestrelog(argc, argv);
}
