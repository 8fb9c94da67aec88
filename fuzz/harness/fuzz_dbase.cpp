// A dBASE III table's bytes read whole, every value of every record taken
// as the importers take them.
#include "FuzzSupport.h"

#include "importers/DbaseTable.h"

using namespace kx;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    DbaseTable table;
    try {
        table = DbaseTable::read(fuzz::bytes(data, size), QStringLiteral("FUZZ.DBF"));
    } catch (const DbaseError&) {
        return 0;
    }
    for (const DbaseRecord& r : table.liveRecords()) {
        for (const DbaseField& f : table.fields()) {
            (void)table.value(r, f.name);
            (void)table.text(r, f.name);
        }
    }
    return 0;
}
