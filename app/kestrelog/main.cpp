#include "shell/Application.h"

int main(int argc, char** argv)
{
    return kx::runKestrelog(argc, argv);
}
