// A transfer file's bytes laid into a file and read as the transfer windows
// read it: its contests, its lists for the gathering, and every contest
// imported into the logging database.
#include "FuzzSupport.h"

#include "schema/JetFile.h"

using namespace kx;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzz::scratch(QStringLiteral("transfer/KXfuzz.Mdb"));
    fuzz::writeFile(path, fuzz::bytes(data, size));
    // A Jet file is read by a child process: what it runs is never seen here,
    // and each one costs a second, a thousand of the engine's files. Such
    // inputs are left out of the corpus, so the fuzzing stays on the files
    // read in this process.
    if (jet::isJetFile(path))
        return -1;
    fuzz::readTransferFile(path);
    return 0;
}
