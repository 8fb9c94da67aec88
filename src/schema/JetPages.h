#pragma once

#include "schema/Libmdb.h"

#include <string>
#include <vector>

// The file as libmdb reads it, whole pages only, and the checks of what lies
// on each page before libmdb reads it: a table's definition and rows, long
// values, the rows' places.

namespace kx::jet::detail {

constexpr int kOffsetMask = 0x1fff;

// Where a row is: a data page of the table and its place there.
struct RowPlace {
    unsigned long page;
    int row;
};

// Jet marks a deleted row with 0x8000|0x4000 in its offset and keeps it until
// the file is compacted. A row an update made too long for its place is
// moved: its old place, marked 0x4000 alone, holds where it went (its row
// number, then its page in three bytes), and the row at its new place is
// marked 0x8000 alone, so that a walk over the pages meets it only through
// its old place. libmdb 1.0 reads moved rows where they went, out of their
// order, so the pages are walked here.
constexpr int kDeletedRow = 0x8000;
constexpr int kMovedRow = 0x4000;

// The whole pages of the file being read: a page past them was cut away.
extern unsigned long filePages;

// What a message names, in Spanish and Catalan, alone and after "de".
struct Named {
    std::string es, ca, ofEs, ofCa;
};
Named tableNamed(const std::string& table);
extern const Named kCatalog;

// Every file is read so (see JetPages.cpp); sets filePages.
void readWholePagesOnly(MdbHandle* mdb, const std::string& jetPath);

bool onTablePage(MdbHandle* mdb, MdbTableDef* table, unsigned long page);

// The places of the table's live rows, in their order, a data page at a
// time: those of a page are all taken as it is read, since reading a row
// reads other pages over it.
class LivePlaces {
public:
    LivePlaces(MdbHandle* mdb, MdbTableDef* table, const std::string& name);
    // The next place; false after the last.
    bool next(RowPlace& place);

private:
    void takePage();
    MdbHandle* mdb_;
    MdbTableDef* table_;
    const std::string& name_;
    std::vector<RowPlace> page_;
    size_t at_ = 0;
};
std::vector<RowPlace> livePlaces(MdbHandle* mdb, MdbTableDef* table, const std::string& name);

// Whether a long value's text is all where its field says; throws where a
// page of it lies past the file's end.
bool longValueWhole(MdbHandle* mdb, int start, int size, const Named& owner);
// Every page a table's definition runs over, and every page its map says
// holds its rows, lies within the file.
void checkDefinitionPages(MdbHandle* mdb, unsigned long tdef, const Named& owner);
void checkRowPages(MdbHandle* mdb, MdbTableDef* table, const Named& owner);

}  // namespace kx::jet::detail
