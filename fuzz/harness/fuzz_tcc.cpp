// A TCC folder's six dBASE tables laid into a folder and imported as the
// import window imports one: the folder listed, its tables read, and its
// first contests worked out and stored. The input is five two-byte
// little-endian lengths, then Clog.dbf, Indic.dbf, DLOG.DBF, PLOG.DBF and
// LOG.DBF of those lengths, and ALTRES.DBF of the bytes left.
#include "FuzzSupport.h"

#include "importers/Tcc.h"

#include <QDir>

#include <algorithm>

using namespace kx;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const char* const names[] = {"Clog.dbf", "Indic.dbf", "DLOG.DBF", "PLOG.DBF", "LOG.DBF", "ALTRES.DBF"};
    constexpr std::size_t kLengths = 5 * 2;
    if (size < kLengths)
        return 0;
    const QDir folder(fuzz::scratch(QStringLiteral("tcc")));
    std::size_t at = kLengths;
    for (int i = 0; i < 6; ++i) {
        const std::size_t wanted = i < 5 ? std::size_t(data[2 * i] | data[2 * i + 1] << 8) : size - at;
        const std::size_t length = std::min(wanted, size - at);
        fuzz::writeFile(folder.filePath(QString::fromLatin1(names[i])), fuzz::bytes(data + at, length));
        at += length;
    }
    QList<TccFound> found;
    try {
        found = listTccFolder(folder.path());
    } catch (const ImportError&) {
    }
    TccTables tables;
    try {
        tables = readTccFolder(folder.path());
    } catch (const ImportError&) {
        return 0;
    }
    const fuzz::ContestsAdded added;
    const int contests = int(std::clamp<qsizetype>(found.size(), 1, 4));
    for (int record = 0; record < contests; ++record) {
        try {
            (void)storeTccContest(fuzz::contestDb(),
                                  tccContest(tables, record, record < found.size() ? found.at(record).key : QString()));
        } catch (const ImportError&) {
        } catch (const DbError&) {
        }
    }
    return 0;
}
