// A transfer file's bytes read as the transfer windows read the file: its
// contests, its lists for the gathering, and every contest imported into
// the logging database.
#include "FuzzSupport.h"

#include "schema/JetFile.h"

#include <QHash>

using namespace kx;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = fuzz::bytes(data, size);
    // The engine's files are read from memory: the same checks and readings
    // as of a file, without writing and opening one for each input.
    if (bytes.startsWith(QByteArray("SQLite format 3", 16))) {
        fuzz::readTransferImage(bytes);
        return 0;
    }
    const QString path = fuzz::scratch(QStringLiteral("transfer/KXfuzz.Mdb"));
    fuzz::writeFile(path, bytes);
    // A Jet file is read by a child process, which the fuzzer never sees
    // run, at about a second an input, where a thousand of the engine's
    // files are read in that time. One in 16384 of them, always the same for
    // the same bytes, is read through to the conversion that follows in
    // this process; the rest are left out of the corpus.
    if (jet::isJetFile(path) && qHash(bytes) % 16384 != 0)
        return -1;
    fuzz::readTransferFile(path);
    return 0;
}
