#pragma once

#include "schema/Database.h"

namespace kx {

// Each QSO an import writes goes into every index of its table at the place
// its callsign, locator or time sorts to, all over a file that holds every
// contest. With the engine's small default page cache, once the file
// outgrows it nearly every insert reads a page back and writes another out,
// so each QSO costs more the bigger the file. For as long as an import
// holds one of these, the connection's cache holds the pages it works on;
// the connection gets its own size back afterwards.
class ImportPageCache {
public:
    explicit ImportPageCache(const Database& db);
    ~ImportPageCache();
    ImportPageCache(const ImportPageCache&) = delete;
    ImportPageCache& operator=(const ImportPageCache&) = delete;

private:
    const Database& db_;
    qint64 before_;
};

}  // namespace kx
