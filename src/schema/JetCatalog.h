#pragma once

#include "schema/Libmdb.h"

#include <string>
#include <vector>

// The checks of a Jet file's catalog and of its tables' definitions, before
// and after libmdb reads them.

namespace kx::jet::detail {

// The bytes a value of a type takes; 0 where the field's own length is the
// value's (texts, binary).
int typeBytes(int t);
// A table's definition as Jet writes one; throws where it is not.
void checkDefinition(MdbTableDef* table, const std::vector<MdbColumn*>& cols, const std::string& name);
// The catalog checked before libmdb reads it; returns how many live objects it holds.
unsigned long checkCatalogPages(MdbHandle* mdb);
// The catalog libmdb read holds every live object checkCatalogPages counted.
void checkCatalog(MdbHandle* mdb, unsigned long live);

}  // namespace kx::jet::detail
