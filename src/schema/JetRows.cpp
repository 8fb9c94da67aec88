/*
 * Turns one stored row of a Jet table into a row of typed cells. read() brings the row's page into
 * libmdb's page buffer, has libmdb split the row into fields, checks the fields against each other
 * and the column definitions, and only then converts them. Numbers go into the cells themselves,
 * texts and blobs into the batch's arena, so nothing read depends on the page once the next row
 * replaces it. The page buffer, `fields` and `scratch` are reused from row to row, so one reader
 * serves one thread at a time.
 */
#include "schema/JetRows.h"

#include "schema/JetCatalog.h"
#include "schema/JetPages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kx::jet::detail {

// `name`, `cols`, `formOf` and `text` are kept as references and must outlive the reader. `fields`
// has at least one element, so that libmdb gets a real pointer even for a table without columns.
RowReader::RowReader(MdbHandle* mdb, MdbTableDef* table, const std::string& name, const std::vector<MdbColumn*>& cols,
                     const std::vector<MomentForm>& formOf, int keyColumn, std::vector<char>& text)
    : mdb(mdb), table(table), name(name), cols(cols), formOf(formOf), keyColumn(keyColumn), text(text),
      n(unsigned(cols.size())), plainUtf8(!IS_JET3(mdb) && !std::getenv("MDB_ICONV")), countBytes(IS_JET3(mdb) ? 1 : 2),
      fields(n ? n : 1), skipped(n, 0)
{
}

std::optional<sqlite3_int64> RowReader::read(const RowPlace& place, unsigned long number, RowBatch& batch, int r)
{
    // The batch must already hold (r + 1) * n cells; RowBatches::toFill sizes it for a whole
    // statement of rows.
    Cell* row = &batch.cells[size_t(r) * n];
    std::optional<sqlite3_int64> key;
    int start = 0;
    size_t length = 0;
    // onTablePage comes first because it loads the page the other tests look at. The row number
    // may come from a moved row's pointer, hence the test against the page's count. 0x4000 refuses
    // both a deleted row and a second move; 0x8000 alone is let through, as it marks a moved row
    // at its new place.
    if (!onTablePage(mdb, table, place.page) ||
        place.row >= mdb_get_int16(mdb->pg_buf, mdb->fmt->row_count_offset) ||
        mdb_find_row(mdb, place.row, &start, &length) != 0 || (start & kMovedRow))
        throw tableFailure(name, ": fila ilegible", ": fila il·legible");
    // Drops the marks and keeps the offset: 0x8f20 becomes 0x0f20.
    start &= kOffsetMask;
    if (length == 0 || size_t(start) + length > size_t(mdb->fmt->pg_size) ||
        mdb_crack_row(table, start, length, fields.data()) < 0)
        throw tableFailure(name, ": fila ilegible", ": fila il·legible");
    const unsigned char* page = mdb->pg_buf;
    // Every value within its row, the fixed ones ahead of the others and
    // none longer than its column: a row that does not match its table's
    // definition has its values in other columns.
    const int rowBegin = start + countBytes;
    const int rowEnd = start + int(length);
    // Where the variable values begin, or the row's end if there are none. In a row from 100 to
    // 150 with variable values at 130 and 140 this is 130, so a fixed four-byte value at 128 would
    // end at 132 and the row is refused.
    int varBegin = rowEnd;
    for (unsigned i = 0; i < n; ++i) {
        if (!fields[i].is_null && !cols[i]->is_fixed && fields[i].siz > 0)
            varBegin = std::min(varBegin, fields[i].start);
    }
    for (unsigned i = 0; i < n; ++i) {
        const MdbColumn* c = cols[i];
        const MdbField& f = fields[i];
        // A boolean has no bytes in the row to check: its value is the null mark itself.
        if (f.is_null || c->col_type == MDB_BOOL)
            continue;
        const bool sized = c->col_type == MDB_TEXT || c->col_type == MDB_BINARY;
        if (f.start < rowBegin || f.siz < 0 || f.start + f.siz > (c->is_fixed ? varBegin : rowEnd) ||
            (sized && f.siz > c->col_size))
            throw tableFailure(name,
                               ": la fila " + std::to_string(number) +
                                   " no cuadra con la definición de la tabla (columna " + c->name + ")",
                               ": la fila " + std::to_string(number) +
                                   " no quadra amb la definició de la taula (columna " + c->name + ")");
    }
    // A second pass, so that a row failing the checks above throws before any of its cells is
    // written.
    for (unsigned i = 0; i < n; ++i) {
        const MdbColumn* c = cols[i];
        const MdbField& f = fields[i];
        Cell& cell = row[i];
        if (c->col_type == MDB_BOOL) {
            cell.whole(f.is_null ? 0 : 1);
            continue;
        }
        if (f.is_null) {
            cell.kind = Cell::Null;
            continue;
        }
        // Every value within its field and the page; a text or binary
        // value, of fixed length or not, is its whole field.
        const int s = f.start;
        if (s < 0 || f.siz < typeBytes(c->col_type) || s + f.siz > mdb->fmt->pg_size)
            throw tableFailure(name, ": valor fuera de la página", ": valor fora de la pàgina");
        switch (c->col_type) {
        case MDB_BYTE:
            cell.whole(page[s]);
            break;
        case MDB_INT:
            cell.whole(rawAt<gint16>(page, s));
            break;
        case MDB_LONGINT:
            cell.whole(rawAt<gint32>(page, s));
            break;
        case MDB_MONEY:
            // Money is a whole number of ten-thousandths: 12345 gives 1.2345.
            cell.real(double(rawAt<gint64>(page, s)) / 10000.0);
            break;
        case MDB_FLOAT:
            cell.real(shortestSingle(rawAt<float>(page, s)));
            break;
        case MDB_REPID:
            scratch = guidText(page + s);
            batch.bytes(cell, Cell::Text, scratch.data(), scratch.size());
            break;
        case MDB_BINARY:
            batch.bytes(cell, Cell::Blob, reinterpret_cast<const char*>(page) + s, size_t(f.siz));
            break;
        case MDB_DATETIME:
            if (formOf[i] != MomentForm::Days) {
                const double days = rawAt<double>(page, s);
                if (momentText(formOf[i], days, scratch)) {
                    batch.bytes(cell, Cell::Text, scratch.data(), scratch.size());
                } else {
                    // momentText could not word this one, so the raw days are kept and copyTable
                    // has the engine word them when it binds the row.
                    cell.kind = Cell::Moment;
                    cell.number = days;
                }
                break;
            }
            [[fallthrough]];
        case MDB_DOUBLE:
            cell.real(rawAt<double>(page, s));
            break;
        case MDB_NUMERIC: {
            // This `text` hides the reader's buffer of the same name; libmdb allocates it, so it
            // is freed here.
            char* text = mdb_numeric_to_string(mdb, s, c->col_scale, c->col_prec);
            cell.real(text ? std::strtod(text, nullptr) : 0.0);
            g_free(text);
            break;
        }
        case MDB_TEXT:
        case MDB_MEMO: {
            if (c->col_type == MDB_TEXT) {
                // libmdb's own conversion, into one buffer for all values
                // (it would take one of the bind size for each), where
                // the common compressed form is not converted here.
                if (!plainUtf8 || !compressedLatin1(page + s, f.siz, scratch)) {
                    mdb_unicode2ascii(mdb, reinterpret_cast<const char*>(page) + s, size_t(f.siz), text.data(),
                                      kBindSize);
                    scratch.assign(text.data());
                }
                batch.bytes(cell, Cell::Text, scratch.data(), scratch.size());
                break;
            }
            // The check reads other pages through libmdb's spare buffer, so the row's own page
            // stays in place for the call below.
            if (!longValueWhole(mdb, s, f.siz, tableNamed(name)))
                throw tableFailure(name, ": texto largo incompleto", ": text llarg incomplet");
            char* memo = mdb_col_to_string(mdb, mdb->pg_buf, s, c->col_type, f.siz);
            batch.bytes(cell, Cell::Text, memo ? memo : "", memo ? std::strlen(memo) : 0);
            g_free(memo);
            break;
        }
        default:
            // Counted over the whole table; copyTable reports the totals once the reading thread
            // has ended.
            ++skipped[i];
            cell.kind = Cell::Null;
            break;
        }
        // A null key leaves `key` empty, which HeldTriggers::before takes as unknown.
        if (int(i) == keyColumn && cell.kind == Cell::Whole)
            key = cell.integer;
    }
    return key;
}

}  // namespace kx::jet::detail
