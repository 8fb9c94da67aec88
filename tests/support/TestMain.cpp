#include "scoring/ListFigures.h"
#include "shell/ProgramStyle.h"
#include "support/ChildProcess.h"
#include "support/HangReport.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>
#include <execinfo.h>
#include <unistd.h>

namespace {

// A station process ended by an exception nobody caught names what and
// where: the frames are the binary's offsets (addr2line -e <binary> <offset>).
[[noreturn]] void tellTermination()
{
    if (const std::exception_ptr thrown = std::current_exception()) {
        try {
            std::rethrow_exception(thrown);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "terminate called after throwing %s: %s\n", typeid(e).name(), e.what());
        } catch (...) {
            std::fprintf(stderr, "terminate called after throwing a non-standard exception\n");
        }
    } else {
        std::fprintf(stderr, "terminate called without an exception\n");
    }
    std::fflush(stderr);
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
    std::abort();
}

}  // namespace

// Window tests need an application object, with the program's look; the
// platform is offscreen unless set.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::set_terminate(tellTermination);
    kx::test::useOwnTemporaryFolder(argv[0], kx::test::startedForAChild(argc, argv));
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
    kx::test::watchTestsRunningLong(argc, argv);
    return RUN_ALL_TESTS();
}
