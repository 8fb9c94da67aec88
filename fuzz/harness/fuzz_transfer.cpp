// A transfer file's bytes laid into a file and read as the transfer windows
// read it: its contests, its lists for the gathering, and every contest
// imported into the logging database.
#include "FuzzSupport.h"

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
    fuzz::readTransferFile(path);
    return 0;
}
