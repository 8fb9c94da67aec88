#include "schema/JetCatalog.h"

#include "schema/JetChild.h"
#include "schema/JetPages.h"

#include <algorithm>
#include <cstdio>

namespace kx::jet::detail {

namespace {

// Whether a column type is one Jet writes.
bool knownType(int t)
{
    switch (t) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_DATETIME:
    case MDB_BINARY:
    case MDB_TEXT:
    case MDB_OLE:
    case MDB_MEMO:
    case MDB_REPID:
    case MDB_NUMERIC:
    case MDB_COMPLEX:
        return true;
    default:
        return false;
    }
}

ChildFailure definitionFailure(const std::string& table, const char* column)
{
    return tableFailure(table, std::string(": definición dañada en la columna ") + column,
                        std::string(": definició malmesa a la columna ") + column);
}

}  // namespace

// The bytes a value of a type takes; 0 where the field's own length is the
// value's (texts, binary).
int typeBytes(int t)
{
    switch (t) {
    case MDB_BYTE:
        return 1;
    case MDB_INT:
        return 2;
    case MDB_LONGINT:
    case MDB_FLOAT:
        return 4;
    case MDB_MONEY:
    case MDB_DOUBLE:
    case MDB_DATETIME:
        return 8;
    case MDB_REPID:
        return 16;
    case MDB_NUMERIC:
        return 17;
    default:
        return 0;
    }
}

// A table's definition as Jet writes one: each column of a known type, of
// its type's size, in a place of the row no other column has. Two bytes
// changed in a definition page would otherwise give every row's values to
// other columns, and the rows would still read.
void checkDefinition(MdbTableDef* table, const std::vector<MdbColumn*>& cols, const std::string& name)
{
    std::vector<const MdbColumn*> fixed;
    std::vector<int> rowPlaces;
    std::vector<unsigned> varPlaces;
    for (const MdbColumn* c : cols) {
        const int bytes = typeBytes(c->col_type);
        const bool alwaysFixed = bytes > 0 || c->col_type == MDB_BOOL;
        if (!knownType(c->col_type) || (alwaysFixed && !c->is_fixed) || (bytes > 0 && c->col_size != bytes) ||
            c->col_size < 0 || std::find(rowPlaces.begin(), rowPlaces.end(), c->row_col_num) != rowPlaces.end())
            throw definitionFailure(name, c->name);
        rowPlaces.push_back(c->row_col_num);
        if (!c->is_fixed) {
            if (c->var_col_num >= table->num_var_cols ||
                std::find(varPlaces.begin(), varPlaces.end(), c->var_col_num) != varPlaces.end())
                throw definitionFailure(name, c->name);
            varPlaces.push_back(c->var_col_num);
            continue;
        }
        if (c->col_type == MDB_BOOL)
            continue;  // kept in the row's null mask
        for (const MdbColumn* o : fixed) {
            if (c->fixed_offset < o->fixed_offset + o->col_size && o->fixed_offset < c->fixed_offset + c->col_size)
                throw definitionFailure(name, c->name);
        }
        fixed.push_back(c);
    }
}

// The catalog checked before libmdb reads it: its pages all in the file and
// every long value of its rows whole (libmdb reads each object's properties
// from them, through any loop of pages, for as long as memory lasts).
// Returns how many live objects it holds.
unsigned long checkCatalogPages(MdbHandle* mdb)
{
    checkDefinitionPages(mdb, 2, kCatalog);
    MdbCatalogEntry objects{};
    objects.mdb = mdb;
    objects.object_type = MDB_TABLE;
    objects.table_pg = 2;
    std::snprintf(objects.object_name, sizeof objects.object_name, "%s", "MSysObjects");
    MdbTableDef* table = mdb_read_table(&objects);
    if (!table)
        throw ChildFailure{"catálogo ilegible", "catàleg il·legible"};
    const auto unreadable = [&] {
        mdb_free_tabledef(table);
        return ChildFailure{"catálogo ilegible", "catàleg il·legible"};
    };
    try {
        checkRowPages(mdb, table, kCatalog);
    } catch (...) {
        mdb_free_tabledef(table);
        throw;
    }
    mdb_read_columns(table);
    const unsigned long declared = table->num_rows;
    const std::vector<RowPlace> places = livePlaces(mdb, table, "MSysObjects");
    std::vector<MdbField> fields(table->num_cols ? table->num_cols : 1);
    for (const RowPlace& place : places) {
        int start = 0;
        size_t length = 0;
        if (!onTablePage(mdb, table, place.page) || mdb_find_row(mdb, place.row, &start, &length) != 0 ||
            (start & kMovedRow) || length == 0 || size_t(start & kOffsetMask) + length > size_t(mdb->fmt->pg_size))
            throw unreadable();
        start &= kOffsetMask;
        const int cracked = mdb_crack_row(table, start, length, fields.data());
        if (cracked < 0)
            throw unreadable();
        for (unsigned i = 0; i < table->num_cols; ++i) {
            const auto* c = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, fields[i].colnum));
            const MdbField& f = fields[i];
            if (f.is_null || (c->col_type != MDB_MEMO && c->col_type != MDB_OLE))
                continue;
            bool whole = false;
            try {
                whole = f.start >= start && f.start + f.siz <= start + int(length) &&
                        longValueWhole(mdb, f.start, f.siz, kCatalog);
            } catch (...) {
                mdb_free_tabledef(table);
                throw;
            }
            if (!whole) {
                mdb_free_tabledef(table);
                throw ChildFailure{"catálogo dañado: las propiedades de un objeto no están enteras",
                                   "catàleg malmès: les propietats d'un objecte no són senceres"};
            }
        }
    }
    mdb_free_tabledef(table);
    if (places.size() != declared)
        throw ChildFailure{"catálogo incompleto: se leen " + std::to_string(places.size()) + " de sus " +
                               std::to_string(declared) + " objetos",
                           "catàleg incomplet: es llegeixen " + std::to_string(places.size()) + " dels seus " +
                               std::to_string(declared) + " objectes"};
    return places.size();
}

// The catalog libmdb read holds every live object checkCatalogPages counted:
// it stops quietly at a page it cannot read, which would make a damaged file
// look like one with fewer tables or none.
void checkCatalog(MdbHandle* mdb, unsigned long live)
{
    if (mdb->num_catalog != live)
        throw ChildFailure{"catálogo incompleto: se leen " + std::to_string(std::min<unsigned long>(live, mdb->num_catalog)) +
                               " de sus " + std::to_string(live) + " objetos",
                           "catàleg incomplet: es llegeixen " +
                               std::to_string(std::min<unsigned long>(live, mdb->num_catalog)) + " dels seus " +
                               std::to_string(live) + " objectes"};
}

}  // namespace kx::jet::detail
