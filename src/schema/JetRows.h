#pragma once

#include "schema/JetChild.h"
#include "schema/JetPages.h"
#include "schema/JetRowBatches.h"
#include "schema/JetValues.h"
#include "schema/Libmdb.h"

#include <optional>
#include <string>
#include <vector>

namespace kx::jet::detail {

// Reads the rows of a table, one at a time, into a batch of cells, each
// value checked within its row, its field and the page, and converted as
// the program keeps it. libmdb alone: it runs on the child's reading thread.
struct RowReader {
    // `formOf`: the form each column's moments take (Days where they stay
    // numbers); `keyColumn`: the column whose whole number read() gives, -1
    // for none; `text`: a buffer of kBindSize + 1 bytes.
    RowReader(MdbHandle* mdb, MdbTableDef* table, const std::string& name, const std::vector<MdbColumn*>& cols,
              const std::vector<MomentForm>& formOf, int keyColumn, std::vector<char>& text);
    // The row at `place`, the table's row `number` from 1, read into row `r`
    // of `batch`, a cell a column; what it leaves out is counted in skipped.
    // Gives the row's value of keyColumn where it is a whole number.
    std::optional<sqlite3_int64> read(const RowPlace& place, unsigned long number, RowBatch& batch, int r);

    MdbHandle* const mdb;
    MdbTableDef* const table;
    const std::string& name;
    const std::vector<MdbColumn*>& cols;
    const std::vector<MomentForm>& formOf;
    const int keyColumn;
    std::vector<char>& text;
    const unsigned n;
    // libmdb gives UTF-8 unless told otherwise; Jet 3 texts are a code page.
    const bool plainUtf8;
    // The bytes ahead of a row's values: its count of columns.
    const int countBytes;
    std::vector<MdbField> fields;
    // Values of each column left out (OLE objects and other kinds).
    std::vector<long> skipped;
    // A text as read, before it goes into its batch.
    std::string scratch;
};

}  // namespace kx::jet::detail
