#pragma once

#include "schema/JetChild.h"

#include "schema/Libmdb.h"

#include <vector>

namespace kx::jet::detail {

// Copies one table into the copy, or, given `typed`, straight into the
// program's table of its name. `text` is a buffer of kBindSize + 1 bytes.
void copyTable(MdbHandle* mdb, MdbCatalogEntry* entry, sqlite3* out, std::vector<char>& text, const TypedTable* typed);

}  // namespace kx::jet::detail
