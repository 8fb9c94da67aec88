// A URELOC contest's dBASE tables laid into a folder and read as the import
// window reads one: the folder listed and the contest imported. The input is
// a two-byte little-endian length, the participant table "TACPART.DBF" of that
// length, then its QSO table "TACVHFFO.DBF".
#include "FuzzSupport.h"

#include "exchange/EdiImport.h"
#include "importers/UreLoc.h"

#include <QDir>

using namespace kx;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t length = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
    const QDir folder(fuzz::scratch(QStringLiteral("ureloc")));
    fuzz::writeFile(folder.filePath(QStringLiteral("TACPART.DBF")), fuzz::bytes(data + 2, length));
    fuzz::writeFile(folder.filePath(QStringLiteral("TACVHFFO.DBF")), fuzz::bytes(data + 2 + length, size - 2 - length));
    try {
        (void)listUreFolder(folder.path());
    } catch (const ImportError&) {
    }
    const fuzz::ContestsAdded added;
    try {
        (void)importUreContest(fuzz::contestDb(), folder.path(), 2);
    } catch (const ImportError&) {
    } catch (const DbError&) {
    }
    return 0;
}
