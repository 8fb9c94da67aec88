// An EDI file's bytes through the reader, the file checks, the chooser's scan
// and the import, as the EDI import window reads a chosen file.
#include "FuzzSupport.h"

#include "exchange/EdiImport.h"
#include "exchange/EdiReader.h"

using namespace kx;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = fuzz::bytes(data, size);
    const EdiLog log = readEdi(bytes);
    for (const auto& key : log.keys)
        (void)log.value(key.first);

    const QString path = fuzz::scratch(QStringLiteral("edi/LOG.EDI"));
    try {
        checkEdiFile(path, bytes);
    } catch (const ImportError&) {
    }
    fuzz::writeFile(path, bytes);
    const EdiScan scan = scanEdiFiles({path});
    if (!scan.entries.isEmpty()) {
        const fuzz::ContestsAdded added;
        (void)importEdiContests(fuzz::contestDb(), fuzz::extresDb(), scan, scan.entries);
    }
    return 0;
}
