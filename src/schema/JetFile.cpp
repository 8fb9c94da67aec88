#include "schema/JetFile.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>
#include <QTime>

#include <mdbtools.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define KX_NO_MEMORY_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define KX_NO_MEMORY_LIMIT 1
#endif
#endif

namespace kx::jet {

namespace {

const char kJetMagic[] = "Standard Jet DB";
const char kAceMagic[] = "Standard ACE DB";
constexpr int kOffsetMask = 0x1fff;
// A memo longer than this is cut by libmdb; the program's own bound on a
// value from outside files is the same.
constexpr size_t kBindSize = 1000000;
// libmdb takes a buffer of its bind size for every text property it reads
// from the catalog (a description, a caption of each column), and keeps it:
// while the catalog is read the size is that of the longest name or property
// text Access writes, in UTF-8.
constexpr size_t kCatalogBindSize = 4096;

const QString kUnreadable = QStringLiteral("no se puede leer");
const QString kUnreadableCa = QStringLiteral("no es pot llegir");

[[noreturn]] void refuse(const QString& path, const QString& spanish, const QString& catalan)
{
    throw JetError(path, spanish, catalan);
}

int pageSize(Kind k)
{
    return k == Kind::Jet3 ? 2048 : 4096;
}

// ---- the child: libmdb and SQLite's C interface only ----------------------

std::string quoted(const char* name)
{
    std::string q = "\"";
    for (const char* p = name; *p; ++p) {
        q += *p;
        if (*p == '"')
            q += '"';
    }
    return q + "\"";
}

bool sameName(const char* a, const std::string& b)
{
    return g_ascii_strcasecmp(a, b.c_str()) == 0;
}

// Names as SQLite compares them in any case, letters beyond ASCII included.
bool sameFieldName(const char* a, const std::string& b)
{
    // A name of a damaged file may be no UTF-8 at all: glib walks only valid text.
    if (!g_utf8_validate(a, -1, nullptr) || !g_utf8_validate(b.c_str(), -1, nullptr))
        return g_ascii_strcasecmp(a, b.c_str()) == 0;
    gchar* x = g_utf8_casefold(a, -1);
    gchar* y = g_utf8_casefold(b.c_str(), -1);
    const bool same = std::strcmp(x, y) == 0;
    g_free(x);
    g_free(y);
    return same;
}

// How a field of the program's schema keeps a Jet moment.
enum class MomentForm { Days, Date, Time, DateTime, ByValue };

// A Jet moment `days` (an SQL expression) in a given form; 2415018.5 is the
// Julian day of 1899-12-30.
std::string momentSql(MomentForm form, const std::string& days)
{
    // As linearDays: CAST truncates toward zero.
    const std::string jd = "(2415018.5 + CASE WHEN " + days + " < 0 THEN 2 * CAST(" + days + " AS INTEGER) - " + days +
                           " ELSE " + days + " END)";
    switch (form) {
    case MomentForm::Days:
        return days;
    case MomentForm::Date:
        return "date(" + jd + ")";
    case MomentForm::Time:
        return "time(" + jd + ")";
    case MomentForm::DateTime:
        return "datetime(" + jd + ")";
    case MomentForm::ByValue:
        break;
    }
    return "CASE WHEN time(" + jd + ") = '00:00:00' THEN date(" + jd + ") ELSE datetime(" + jd + ") END";
}

// A table of the program's schema the child fills itself: its name and its
// fields, each with the form a moment takes there.
struct TypedField {
    std::string name;
    MomentForm form;
};
struct TypedTable {
    std::string name;
    std::vector<TypedField> fields;
};
struct TypedTarget {
    std::string path;
    std::vector<TypedTable> tables;
};

// Why the child could not read the file, in Spanish and in Catalan: the
// parent tells it in the interface language.
struct ChildFailure {
    std::string spanish;
    std::string catalan;
};

ChildFailure tableFailure(const std::string& table, const std::string& spanish, const std::string& catalan)
{
    return {"tabla " + table + spanish, "taula " + table + catalan};
}

// The copy could not be written: said in plain words where the disk is at
// fault, with the engine's own words otherwise.
ChildFailure copyFailure(sqlite3* db, const std::string& engineText)
{
    switch (sqlite3_errcode(db) & 0xff) {
    case SQLITE_FULL:
        return {"no queda sitio en el disco para la copia", "no queda espai al disc per a la còpia"};
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        return {"el disco no deja escribir la copia", "el disc no deixa escriure la còpia"};
    default:
        return {"no se puede escribir la copia: " + engineText, "no es pot escriure la còpia: " + engineText};
    }
}

void check(sqlite3* db, int rc, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw copyFailure(db, std::string(what) + ": " + sqlite3_errmsg(db));
}

void run(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "error";
        sqlite3_free(error);
        throw copyFailure(db, text);
    }
}

const char* declaredType(int t)
{
    switch (t) {
    case MDB_BOOL:
        return "JETBOOL";
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
        return "INTEGER";
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC:
        return "REAL";
    case MDB_DATETIME:
        return "JETDATE";
    case MDB_TEXT:
    case MDB_MEMO:
    case MDB_REPID:
        return "TEXT";
    default:
        return "BLOB";
    }
}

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

// A single as the shortest text that reads back as the same single, so 0.1
// comes as 0.1 (not 0.100000001) and 3.4028235e38 stays itself.
double shortestSingle(float x)
{
    char text[32];
    for (int digits = 6; digits < 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, double(x));
        if (std::strtof(text, nullptr) == x)
            return std::strtod(text, nullptr);
    }
    std::snprintf(text, sizeof text, "%.9g", double(x));
    return std::strtod(text, nullptr);
}

// A replication id as Access shows it: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
std::string guidText(const unsigned char* p)
{
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  unsigned(p[0] | p[1] << 8 | p[2] << 16 | unsigned(p[3]) << 24), unsigned(p[4] | p[5] << 8),
                  unsigned(p[6] | p[7] << 8), p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]);
    return text;
}

template <class T>
T rawAt(const unsigned char* page, int start)
{
    T v;
    std::memcpy(&v, page + start, sizeof v);
    return v;
}

// A Jet 4 text kept compressed, one byte a character (U+0001 to U+00FF)
// throughout, as UTF-8: what libmdb's conversion gives it, without iconv.
// False for any other text, left to libmdb.
bool compressedLatin1(const unsigned char* p, int size, std::string& out)
{
    if (size < 2 || p[0] != 0xff || p[1] != 0xfe)
        return false;
    // A zero byte switches to two bytes a character.
    bool ascii = true;
    for (int k = 2; k < size; ++k) {
        if (p[k] == 0)
            return false;
        ascii = ascii && p[k] < 0x80;
    }
    if (ascii) {
        out.assign(reinterpret_cast<const char*>(p) + 2, size_t(size - 2));
        return true;
    }
    out.clear();
    for (int k = 2; k < size; ++k) {
        const unsigned char b = p[k];
        if (b < 0x80) {
            out += char(b);
        } else {
            out += char(0xc0 | (b >> 6));
            out += char(0x80 | (b & 0x3f));
        }
    }
    return true;
}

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

bool onTablePage(MdbHandle* mdb, MdbTableDef* table, unsigned long page)
{
    return page > 0 && mdb_read_pg(mdb, page) == mdb->fmt->pg_size && mdb->pg_buf[0] == MDB_PAGE_DATA &&
           static_cast<unsigned long>(mdb_get_int32(mdb->pg_buf, 4)) == table->entry->table_pg;
}

// The places of the table's live rows, in their order, a data page at a
// time: those of a page are all taken as it is read, since reading a row
// reads other pages over it.
class LivePlaces {
public:
    LivePlaces(MdbHandle* mdb, MdbTableDef* table, const std::string& name) : mdb_(mdb), table_(table), name_(name)
    {
        mdb_rewind_table(table);
    }
    // The next place; false after the last.
    bool next(RowPlace& place)
    {
        while (at_ == page_.size()) {
            if (!mdb_read_next_dpg(table_))
                return false;
            takePage();
        }
        place = page_[at_++];
        return true;
    }

private:
    void takePage()
    {
        page_.clear();
        at_ = 0;
        const unsigned long page = table_->cur_phys_pg;
        const int rows = mdb_get_int16(mdb_->pg_buf, mdb_->fmt->row_count_offset);
        for (int r = 0; r < rows; ++r) {
            int start = 0;
            size_t length = 0;
            if (mdb_find_row(mdb_, r, &start, &length) != 0)
                throw tableFailure(name_, ": fila ilegible", ": fila il·legible");
            if (start & kDeletedRow)
                continue;
            if (start & kMovedRow) {
                const int at = start & kOffsetMask;
                if (length < 4 || size_t(at) + 4 > size_t(mdb_->fmt->pg_size))
                    throw tableFailure(name_, ": fila ilegible", ": fila il·legible");
                const unsigned char* p = mdb_->pg_buf + at;
                page_.push_back({p[1] | (unsigned long)p[2] << 8 | (unsigned long)p[3] << 16, p[0]});
                continue;
            }
            page_.push_back({page, r});
        }
    }
    MdbHandle* mdb_;
    MdbTableDef* table_;
    const std::string& name_;
    std::vector<RowPlace> page_;
    size_t at_ = 0;
};

std::vector<RowPlace> livePlaces(MdbHandle* mdb, MdbTableDef* table, const std::string& name)
{
    std::vector<RowPlace> places;
    LivePlaces walk(mdb, table, name);
    for (RowPlace place{}; walk.next(place);)
        places.push_back(place);
    return places;
}

// One row of a page of long values (a memo kept off its row), read into the
// spare page: where it starts and how long it is; false when the page is not
// a data page of the file or has no such row.
bool longValueRow(MdbHandle* mdb, unsigned long pageRow, int& start, int& length)
{
    const int size = mdb->fmt->pg_size;
    const int rco = mdb->fmt->row_count_offset;
    const unsigned char* p = mdb->alt_pg_buf;
    const int row = int(pageRow & 0xff);
    if ((pageRow >> 8) == 0 || mdb_read_alt_pg(mdb, pageRow >> 8) != size || p[0] != MDB_PAGE_DATA ||
        row >= mdb_get_int16(mdb->alt_pg_buf, rco) || rco + 4 + 2 * row > size)
        return false;
    start = mdb_get_int16(mdb->alt_pg_buf, rco + 2 + 2 * row) & kOffsetMask;
    const int end = row == 0 ? size : mdb_get_int16(mdb->alt_pg_buf, rco + 2 * row) & kOffsetMask;
    length = end - start;
    return start > rco && length >= 0 && end <= size;
}

// The whole pages of the file being read: a page past them was cut away.
unsigned long filePages = 0;

// What a message names, in Spanish and Catalan, alone and after "de".
struct Named {
    std::string es, ca, ofEs, ofCa;
};
Named tableNamed(const std::string& table)
{
    return {"la tabla " + table, "la taula " + table, "de la tabla " + table, "de la taula " + table};
}
const Named kCatalog{"el catálogo", "el catàleg", "del catálogo", "del catàleg"};

// A file cut short, with what of it lies past its end and where.
ChildFailure cutFailure(const std::string& spanish, const std::string& catalan, unsigned long page)
{
    // Counted from 1, as a user counts the pages of a file.
    const std::string at = std::to_string(page + 1);
    const std::string pages = std::to_string(filePages);
    return {"fichero cortado: " + spanish + " en la página " + at + ", y el fichero solo tiene " + pages + " páginas",
            "fitxer tallat: " + catalan + " a la pàgina " + at + ", i el fitxer només té " + pages + " pàgines"};
}

// Whether a long value's text is all where its field says: libmdb gives an
// empty or shortened text for one whose pages are missing or cut, and reads a
// chain of pages that loops back for as long as memory lasts. Throws where a
// page of it lies past the file's end.
bool longValueWhole(MdbHandle* mdb, int start, int size, const Named& owner)
{
    if (size == 0)
        return true;
    if (size < 12)
        return false;
    const unsigned long head = static_cast<unsigned long>(mdb_get_int32(mdb->pg_buf, start)) & 0xffffffffUL;
    const unsigned long length = head & 0x3fffffffUL;
    unsigned long pageRow = static_cast<unsigned long>(mdb_get_int32(mdb->pg_buf, start + 4)) & 0xffffffffUL;
    const auto there = [&](unsigned long at) {
        if ((at >> 8) >= filePages)
            throw cutFailure("un texto largo " + owner.ofEs + " sigue", "un text llarg " + owner.ofCa + " continua", at >> 8);
    };
    int at = 0, got = 0;
    if (head & 0x80000000UL)
        return length <= unsigned(size - 12);  // kept in the row itself
    // No value is longer than the file that holds it.
    if (length > filePages * unsigned(mdb->fmt->pg_size))
        return false;
    if (head & 0x40000000UL) {
        there(pageRow);
        return longValueRow(mdb, pageRow, at, got) && unsigned(got) >= length;
    }
    if (head & 0xff000000UL)
        return false;
    // A chain of pages, each row the next one's place and a piece of at
    // least a byte (the last may be empty): a chain that comes back to a
    // place it passed grows past the value's length at once.
    unsigned long whole = 0;
    while (pageRow != 0) {
        there(pageRow);
        if (!longValueRow(mdb, pageRow, at, got) || got < 4 || whole + unsigned(got - 4) > length)
            return false;
        whole += unsigned(got - 4);
        pageRow = static_cast<unsigned long>(mdb_get_int32(mdb->alt_pg_buf, at)) & 0xffffffffUL;
        if (got == 4 && pageRow != 0)
            return false;
    }
    return whole == length;
}

// Every page a table's definition runs over, and every page its map says
// holds its rows, lies within the file: a file cut short is refused at
// once, naming what is missing, before libmdb reads what is left.
void checkDefinitionPages(MdbHandle* mdb, unsigned long tdef, const Named& owner)
{
    // Each page of a definition names the next; a chain longer than the
    // file loops.
    for (unsigned long page = tdef, n = 0; page != 0; ++n) {
        if (page >= filePages)
            throw cutFailure(owner.es + " tiene su definición", owner.ca + " té la seva definició", page);
        if (n > filePages || mdb_read_alt_pg(mdb, page) != mdb->fmt->pg_size || mdb->alt_pg_buf[0] != MDB_PAGE_TABLE)
            throw ChildFailure{"definición dañada " + owner.ofEs, "definició malmesa " + owner.ofCa};
        page = static_cast<unsigned long>(mdb_get_int32(mdb->alt_pg_buf, 4)) & 0xffffffffUL;
    }
}

void checkRowPages(MdbHandle* mdb, MdbTableDef* table, const Named& owner)
{
    unsigned char* map = table->usage_map;
    const size_t size = table->map_sz;
    const auto there = [&](unsigned long page) {
        if (page >= filePages)
            throw cutFailure(owner.es + " tiene filas", owner.ca + " té files", page);
    };
    // The last page a bitmap of `bytes` bytes marks, counted from `first`; 0 for none.
    const auto lastMarked = [](const unsigned char* bits, size_t bytes, unsigned long first) -> unsigned long {
        for (size_t b = bytes; b-- > 0;) {
            if (bits[b])
                return first + b * 8 + (31 - unsigned(__builtin_clz(bits[b])));
        }
        return 0;
    };
    if (size >= 5 && map[0] == 0) {
        there(lastMarked(map + 5, size - 5, static_cast<unsigned long>(mdb_get_int32(map, 1)) & 0xffffffffUL));
        return;
    }
    if (size >= 1 && map[0] == 1) {
        // Each entry a page of bits for the next (page size - 4) * 8 pages.
        const unsigned long span = unsigned(mdb->fmt->pg_size - 4) * 8;
        for (size_t e = 0; 1 + 4 * e + 4 <= size; ++e) {
            const unsigned long bitsPage = static_cast<unsigned long>(mdb_get_int32(map, int(1 + 4 * e))) & 0xffffffffUL;
            if (bitsPage == 0)
                continue;
            there(bitsPage);
            if (mdb_read_alt_pg(mdb, bitsPage) != mdb->fmt->pg_size)
                throw ChildFailure{"mapa de páginas ilegible " + owner.ofEs, "mapa de pàgines il·legible " + owner.ofCa};
            there(lastMarked(mdb->alt_pg_buf + 4, size_t(mdb->fmt->pg_size - 4), e * span));
        }
        return;
    }
    throw ChildFailure{"mapa de páginas dañado " + owner.ofEs, "mapa de pàgines malmès " + owner.ofCa};
}

// Whether the engine refused one row for what it holds (a rule of the
// table), rather than failing as a whole.
bool refusedRow(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_CONSTRAINT || primary == SQLITE_MISMATCH || primary == SQLITE_TOOBIG;
}

// Rows a statement stores in the program's table: the engine keeps a table's
// key counter, and undoes a refused statement, once a statement, which row
// by row costs as much as storing the row itself.
constexpr int kRowsAStatement = 64;

// A value of a Jet row as read, held until the engine stores it: a text's
// bytes are in its batch's arena.
struct Cell {
    enum Kind : unsigned char { Null, Whole, Real, Text, Blob, Moment };
    Kind kind = Null;
    unsigned size = 0;
    union {
        sqlite3_int64 integer = 0;
        double number;  // a moment's days where the engine words it
        size_t at;
    };
    void whole(sqlite3_int64 v)
    {
        kind = Whole;
        integer = v;
    }
    void real(double v)
    {
        kind = Real;
        number = v;
    }
};

// Rows read, a statement's worth at a time.
struct RowBatch {
    std::vector<Cell> cells;  // a row's columns after another's
    std::string arena;
    int rows = 0;
    std::array<std::optional<sqlite3_int64>, kRowsAStatement> keys;
    void bytes(Cell& cell, Cell::Kind kind, const char* p, size_t n)
    {
        cell.kind = kind;
        cell.at = arena.size();
        cell.size = unsigned(n);
        arena.append(p, n);
    }
    const char* bytesOf(const Cell& cell) const { return arena.data() + cell.at; }
};

// The batches between the thread that reads the rows and the one that
// stores them, in the order read; each is read into again once stored.
// Each side that has to wait sleeps until the other is well ahead: on a
// busy machine a thread woken takes milliseconds to run again, and woken
// at each batch the two would wait for each other most of the time.
class RowBatches {
public:
    // For rows of `columns` columns; a batch takes room for its cells when
    // first filled, so a small table uses one.
    explicit RowBatches(size_t columns) : columns_(columns), batches_(kHeld) {}
    // The reader's next batch; null once the storing has stopped.
    RowBatch* toFill()
    {
        std::unique_lock lock(mutex_);
        if (filled_ - stored_ == batches_.size()) {
            readerWaits_ = true;
            toRead_.wait(lock, [&] { return stopped_ || filled_ - stored_ <= batches_.size() / 2; });
            readerWaits_ = false;
        }
        if (stopped_)
            return nullptr;
        RowBatch* batch = &batches_[filled_ % batches_.size()];
        batch->cells.resize(columns_ * kRowsAStatement);
        batch->arena.clear();
        return batch;
    }
    void filled()
    {
        const std::lock_guard lock(mutex_);
        ++filled_;
        if (storerWaits_ && filled_ - stored_ >= kHeld / 8)
            toStore_.notify_one();
    }
    // The reading is over, failed where `failure`.
    void finish(std::exception_ptr failure)
    {
        const std::lock_guard lock(mutex_);
        finished_ = true;
        failure_ = failure;
        toStore_.notify_one();
    }
    // The next batch to store; null once all are stored. Throws what the reading threw.
    RowBatch* toStore()
    {
        std::unique_lock lock(mutex_);
        if (!failure_ && filled_ == stored_ && !finished_) {
            storerWaits_ = true;
            toStore_.wait(lock, [&] { return failure_ || finished_ || filled_ - stored_ >= kHeld / 8; });
            storerWaits_ = false;
        }
        if (failure_)
            std::rethrow_exception(failure_);
        return filled_ > stored_ ? &batches_[stored_ % batches_.size()] : nullptr;
    }
    void stored()
    {
        const std::lock_guard lock(mutex_);
        ++stored_;
        if (readerWaits_ && filled_ - stored_ <= batches_.size() / 2)
            toRead_.notify_one();
    }
    void stop()
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        toRead_.notify_one();
    }

private:
    // At most about 8,000 rows, a few megabytes.
    static constexpr size_t kHeld = 128;
    size_t columns_;
    std::mutex mutex_;
    std::condition_variable toRead_, toStore_;
    std::vector<RowBatch> batches_;
    size_t filled_ = 0;
    size_t stored_ = 0;
    bool readerWaits_ = false;
    bool storerWaits_ = false;
    bool finished_ = false;
    bool stopped_ = false;
    std::exception_ptr failure_;
};

// The program's field each Jet column goes into, by name; null where none.
std::vector<const TypedField*> fieldsFor(const TypedTable& typed, const std::vector<MdbColumn*>& cols)
{
    std::vector<const TypedField*> fieldOf(cols.size(), nullptr);
    for (size_t i = 0; i < cols.size(); ++i) {
        for (const TypedField& f : typed.fields) {
            if (sameFieldName(cols[i]->name, f.name)) {
                fieldOf[i] = &f;
                break;
            }
        }
    }
    return fieldOf;
}

// The statement that stores `rows` rows of the Jet columns `cols` in the
// program's table, each row's values from parameter rows × columns on:
// each column in the field of its name, a moment bound already in the
// field's form. Null where no column has a field there.
sqlite3_stmt* typedInsert(sqlite3* out, const TypedTable& typed, const std::vector<MdbColumn*>& cols, int rows)
{
    const std::vector<const TypedField*> fieldOf = fieldsFor(typed, cols);
    std::string fields;
    for (size_t i = 0; i < cols.size(); ++i) {
        if (fieldOf[i])
            fields += (fields.empty() ? "" : ", ") + quoted(fieldOf[i]->name.c_str());
    }
    if (fields.empty())
        return nullptr;
    std::string values;
    for (int r = 0; r < rows; ++r) {
        std::string one;
        for (size_t i = 0; i < cols.size(); ++i) {
            if (!fieldOf[i])
                continue;
            if (!one.empty())
                one += ", ";
            one += '?';
            one += std::to_string(size_t(r) * cols.size() + i + 1);
        }
        values += r ? ", (" : "(";
        values += one + ')';
    }
    const std::string insert = "INSERT INTO target." + quoted(typed.name.c_str()) + " (" + fields + ") VALUES " + values;
    sqlite3_stmt* st = nullptr;
    check(out, sqlite3_prepare_v2(out, insert.c_str(), -1, &st, nullptr), "prepare");
    return st;
}

// An insert trigger of the program's table that acts only on a row stored
// under a key below the table's highest never acts while the rows come in
// rising order of that key, yet its condition looks the highest up for every
// row, a third of the time of storing them. It is held back while the keys
// rise and put back, as it stood, before the first row that does not.
class HeldTriggers {
public:
    HeldTriggers(sqlite3* out, const std::string& table, const std::vector<const TypedField*>& fieldOf);
    // The Jet column whose value is the key; -1 where nothing is held.
    int keyColumn() const { return key_; }
    // Before storing rows with these keys in this order: a key unknown or
    // below the highest stored puts the triggers back.
    void before(const std::optional<sqlite3_int64>* keys, int n);
    // After storing a row with this key.
    void stored(const std::optional<sqlite3_int64>& key);
    void putBack();

private:
    sqlite3* out_;
    std::vector<std::string> sql_;
    int key_ = -1;
    bool held_ = false;
    std::optional<sqlite3_int64> highest_;
};

HeldTriggers::HeldTriggers(sqlite3* out, const std::string& table, const std::vector<const TypedField*>& fieldOf)
    : out_(out)
{
    // The trigger as the schema writes it; any other stays in place.
    static const std::regex risingOnly(
        R"(^CREATE TRIGGER (\[[^\]]+\]) AFTER INSERT ON \[([^\]]+)\]\s+WHEN NEW\.\[([^\]]+)\] < )"
        R"(\(SELECT max\(\[([^\]]+)\]\) FROM \[([^\]]+)\]\)\s+BEGIN\s)");
    const auto same = [](const std::string& a, const std::string& b) { return sameName(a.c_str(), b); };
    std::string key;
    std::vector<std::string> names;
    sqlite3_stmt* st = nullptr;
    check(out, sqlite3_prepare_v2(out, "SELECT sql FROM target.sqlite_master WHERE type = 'trigger' AND tbl_name = ?1",
                                  -1, &st, nullptr),
          "prepare");
    sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const std::string sql = text ? text : "";
        std::smatch m;
        if (!std::regex_search(sql, m, risingOnly) || !same(m[2].str(), table) || !same(m[5].str(), table) ||
            !same(m[3].str(), m[4].str()) || (!key.empty() && !same(m[3].str(), key)))
            continue;
        key = m[3].str();
        names.push_back(m[1].str());
        sql_.push_back(sql);
    }
    sqlite3_finalize(st);
    // Compared as whole numbers: the key's field keeps integers as such.
    bool integer = false;
    check(out, sqlite3_prepare_v2(out, ("PRAGMA target.table_info(" + quoted(table.c_str()) + ")").c_str(), -1, &st, nullptr),
          "prepare");
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        std::string upper = type ? type : "";
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        if (name && !key.empty() && same(name, key))
            integer = upper.find("INT") != std::string::npos;
    }
    sqlite3_finalize(st);
    for (size_t i = 0; i < fieldOf.size() && integer; ++i) {
        if (fieldOf[i] && same(fieldOf[i]->name, key))
            key_ = int(i);
    }
    if (key_ < 0)
        return;
    for (const std::string& name : names)
        run(out_, "DROP TRIGGER target." + name);
    held_ = true;
}

void HeldTriggers::before(const std::optional<sqlite3_int64>* keys, int n)
{
    std::optional<sqlite3_int64> highest = highest_;
    for (int r = 0; r < n && held_; ++r) {
        if (!keys[r] || (highest && *keys[r] < *highest))
            putBack();
        else
            highest = keys[r];
    }
}

void HeldTriggers::stored(const std::optional<sqlite3_int64>& key)
{
    if (key && (!highest_ || *key > *highest_))
        highest_ = key;
}

void HeldTriggers::putBack()
{
    if (!held_)
        return;
    // The schema keeps a trigger's text from its name on: given its database
    // here, it is kept word for word as it stood.
    static const std::string head = "CREATE TRIGGER ";
    for (const std::string& sql : sql_)
        run(out_, "CREATE TRIGGER target." + sql.substr(head.size()));
    held_ = false;
}

// A Jet moment as the text momentSql gives for it, worked out here: the
// engine's date functions took a quarter of the reader's time. The same
// arithmetic as the engine's, step by step, so every text is the one it
// gives; false past the years 1000 to 9998, left to the engine.
bool momentText(MomentForm form, double days, std::string& out)
{
    if (!(days > -328716.0 && days < 2958100.0))
        return false;
    // As momentSql: 2 * CAST(days AS INTEGER) - days below zero, then the
    // engine's Julian day in milliseconds.
    const double linear = days < 0 ? double(2 * sqlite3_int64(days)) - days : days;
    const double julian = 2415018.5 + linear;
    const sqlite3_int64 ms = sqlite3_int64(julian * 86400000.0 + 0.5);
    // The day as the engine reckons it.
    const int z = int((ms + 43200000) / 86400000);
    int a = int((z - 1867216.25) / 36524.25);
    a = z + 1 + a - (a / 4);
    const int b = a + 1524;
    const int c = int((b - 122.1) / 365.25);
    const int d = (36525 * (c & 32767)) / 100;
    const int e = int((b - d) / 30.6001);
    const int x1 = int(30.6001 * e);
    const int day = b - d - x1;
    const int month = e < 14 ? e - 1 : e - 13;
    const int year = month > 2 ? c - 4716 : c - 4715;
    // Its time of day in whole seconds.
    const int seconds = int(((ms + 43200000) % 86400000) / 1000);
    const auto digits = [&](int v, int n) {
        char text[4];
        for (int k = n - 1; k >= 0; --k, v /= 10)
            text[k] = char('0' + v % 10);
        out.append(text, size_t(n));
    };
    const auto date = [&] {
        digits(year, 4);
        out += '-';
        digits(month, 2);
        out += '-';
        digits(day, 2);
    };
    const auto time = [&] {
        digits(seconds / 3600, 2);
        out += ':';
        digits(seconds / 60 % 60, 2);
        out += ':';
        digits(seconds % 60, 2);
    };
    out.clear();
    if (form == MomentForm::ByValue)
        form = seconds == 0 ? MomentForm::Date : MomentForm::DateTime;
    switch (form) {
    case MomentForm::Date:
        date();
        break;
    case MomentForm::Time:
        time();
        break;
    case MomentForm::DateTime:
        date();
        out += ' ';
        time();
        break;
    case MomentForm::Days:
    case MomentForm::ByValue:
        return false;
    }
    return true;
}

// What was stored straight in the program's table, for the parent's report.
void noteStored(sqlite3* out, const std::string& name, unsigned long read, unsigned long stored,
                const std::map<std::pair<int, std::string>, long>& refused)
{
    sqlite3_stmt* note = nullptr;
    check(out, sqlite3_prepare_v2(out, "INSERT INTO \"jet stored\" VALUES (?, ?, ?)", -1, &note, nullptr), "prepare");
    sqlite3_bind_text(note, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(note, 2, sqlite3_int64(read));
    sqlite3_bind_int64(note, 3, sqlite3_int64(stored));
    check(out, sqlite3_step(note), "insert");
    sqlite3_finalize(note);
    for (const auto& [why, rows] : refused) {
        check(out, sqlite3_prepare_v2(out, "INSERT INTO \"jet refused\" VALUES (?, ?, ?, ?)", -1, &note, nullptr), "prepare");
        sqlite3_bind_text(note, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(note, 2, why.first);
        sqlite3_bind_text(note, 3, why.second.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(note, 4, rows);
        check(out, sqlite3_step(note), "insert");
        sqlite3_finalize(note);
    }
}

// Copies one table into the copy, or, given `typed`, straight into the
// program's table of its name.
void copyTable(MdbHandle* mdb, MdbCatalogEntry* entry, sqlite3* out, std::vector<char>& text, const TypedTable* typed)
{
    // libmdb gives UTF-8 unless told otherwise; Jet 3 texts are a code page.
    const bool plainUtf8 = !IS_JET3(mdb) && !std::getenv("MDB_ICONV");
    const std::string name = entry->object_name;
    checkDefinitionPages(mdb, entry->table_pg, tableNamed(name));
    MdbTableDef* table = mdb_read_table(entry);
    if (!table)
        throw tableFailure(name, " ilegible", " il·legible");
    checkRowPages(mdb, table, tableNamed(name));
    mdb_read_columns(table);
    const unsigned n = table->num_cols;
    std::string create = "CREATE TABLE " + quoted(name.c_str()) + " (";
    std::string insert = "INSERT INTO " + quoted(name.c_str()) + " VALUES (";
    std::vector<MdbColumn*> cols;
    // Jet never names two columns of a table alike, in any case: a damaged
    // definition that does would give each row's values to other columns.
    std::vector<std::string> names;
    for (unsigned i = 0; i < n; ++i) {
        MdbColumn* c = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        std::string folded = c->name;
        for (char& ch : folded)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        if (std::find(names.begin(), names.end(), folded) != names.end())
            throw tableFailure(name, std::string(": definición dañada, la columna ") + c->name + " está repetida",
                               std::string(": definició malmesa, la columna ") + c->name + " és repetida");
        names.push_back(folded);
        cols.push_back(c);
        create += (i ? ", " : "") + quoted(c->name) + " " + declaredType(c->col_type);
        insert += i ? ", ?" : "?";
    }
    checkDefinition(table, cols, name);
    // What the checks above leave for the engine to refuse is still the
    // file's doing: its names.
    if (sqlite3_exec(out, (create + ")").c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        if ((sqlite3_errcode(out) & 0xff) == SQLITE_ERROR)
            throw tableFailure(name, ": definición dañada, sus nombres no valen para una tabla",
                               ": definició malmesa, els seus noms no valen per a una taula");
        throw copyFailure(out, sqlite3_errmsg(out));
    }
    sqlite3_stmt* st = nullptr;
    check(out, sqlite3_prepare_v2(out, (insert + ")").c_str(), -1, &st, nullptr), "prepare");
    // A table without a field of the program's stays in the copy.
    sqlite3_stmt* into = nullptr;
    // The form each moment takes in the program's table.
    std::vector<MomentForm> formOf(n, MomentForm::Days);
    if (typed) {
        run(out, "DELETE FROM target." + quoted(typed->name.c_str()));
        into = typedInsert(out, *typed, cols, 1);
        const std::vector<const TypedField*> fieldOf = fieldsFor(*typed, cols);
        for (unsigned i = 0; i < n; ++i)
            formOf[i] = fieldOf[i] ? fieldOf[i]->form : MomentForm::Days;
    }
    sqlite3_stmt* row = into ? into : st;
    std::optional<HeldTriggers> heldTriggers;
    if (into)
        heldTriggers.emplace(out, typed->name, fieldsFor(*typed, cols));
    const int keyColumn = heldTriggers ? heldTriggers->keyColumn() : -1;
    // Moments momentText leaves to the engine, one statement a form.
    std::map<MomentForm, sqlite3_stmt*> byEngine;
    // A moment bound in its field's form by the engine's date functions.
    const auto bindByEngine = [&](sqlite3_stmt* stmt, int at, MomentForm form, double days) {
        sqlite3_stmt*& engine = byEngine[form];
        if (!engine)
            check(out, sqlite3_prepare_v2(out, ("SELECT " + momentSql(form, "?1")).c_str(), -1, &engine, nullptr), "prepare");
        sqlite3_reset(engine);
        sqlite3_bind_double(engine, 1, days);
        check(out, sqlite3_step(engine), "moment");
        const unsigned char* text = sqlite3_column_text(engine, 0);
        if (text)
            sqlite3_bind_text(stmt, at, reinterpret_cast<const char*>(text), sqlite3_column_bytes(engine, 0),
                              SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(stmt, at);
    };
    unsigned long stored = 0;
    std::map<std::pair<int, std::string>, long> refused;
    std::vector<MdbField> fields(n ? n : 1);
    std::vector<long> skipped(n, 0);
    // The bytes ahead of a row's values: its count of columns.
    const int countBytes = IS_JET3(mdb) ? 1 : 2;
    // A text as read, before it goes into its batch.
    std::string scratch;
    // The row at `place`, the table's row `number` from 1, read into row `r`
    // of `batch`, a cell a column; what it leaves out is counted. Gives the
    // row's key where triggers are held and it is a whole number. Runs on
    // the reading thread: libmdb alone.
    const auto readRow = [&](const RowPlace& place, unsigned long number, RowBatch& batch,
                             int r) -> std::optional<sqlite3_int64> {
        Cell* row = &batch.cells[size_t(r) * n];
        std::optional<sqlite3_int64> key;
        int start = 0;
        size_t length = 0;
        if (!onTablePage(mdb, table, place.page) ||
            place.row >= mdb_get_int16(mdb->pg_buf, mdb->fmt->row_count_offset) ||
            mdb_find_row(mdb, place.row, &start, &length) != 0 || (start & kMovedRow))
            throw tableFailure(name, ": fila ilegible", ": fila il·legible");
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
        int varBegin = rowEnd;
        for (unsigned i = 0; i < n; ++i) {
            if (!fields[i].is_null && !cols[i]->is_fixed && fields[i].siz > 0)
                varBegin = std::min(varBegin, fields[i].start);
        }
        for (unsigned i = 0; i < n; ++i) {
            const MdbColumn* c = cols[i];
            const MdbField& f = fields[i];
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
                if (!longValueWhole(mdb, s, f.siz, tableNamed(name)))
                    throw tableFailure(name, ": texto largo incompleto", ": text llarg incomplet");
                char* memo = mdb_col_to_string(mdb, mdb->pg_buf, s, c->col_type, f.siz);
                batch.bytes(cell, Cell::Text, memo ? memo : "", memo ? std::strlen(memo) : 0);
                g_free(memo);
                break;
            }
            default:
                ++skipped[i];
                cell.kind = Cell::Null;
                break;
            }
            if (int(i) == keyColumn && cell.kind == Cell::Whole)
                key = cell.integer;
        }
        return key;
    };
    // A row read bound to `stmt` from parameter `first` on. The statement
    // keeps its texts where the row has them: each is stored before its
    // batch of rows is read into again.
    const auto bindRow = [&](sqlite3_stmt* stmt, int first, const RowBatch& batch, int r) {
        for (unsigned i = 0; i < n; ++i) {
            const int at = first + int(i) + 1;
            const Cell& cell = batch.cells[size_t(r) * n + i];
            switch (cell.kind) {
            case Cell::Null:
                sqlite3_bind_null(stmt, at);
                break;
            case Cell::Whole:
                sqlite3_bind_int64(stmt, at, cell.integer);
                break;
            case Cell::Real:
                sqlite3_bind_double(stmt, at, cell.number);
                break;
            case Cell::Text:
                sqlite3_bind_text(stmt, at, batch.bytesOf(cell), int(cell.size), SQLITE_STATIC);
                break;
            case Cell::Blob:
                sqlite3_bind_blob(stmt, at, batch.bytesOf(cell), int(cell.size), SQLITE_STATIC);
                break;
            case Cell::Moment:
                bindByEngine(stmt, at, formOf[i], cell.number);
                break;
            }
        }
    };
    // One row alone: a row the program's table refuses is counted with the reason.
    const auto storeRow = [&](const RowBatch& batch, int r) {
        const std::optional<sqlite3_int64>& key = batch.keys[size_t(r)];
        sqlite3_reset(row);
        bindRow(row, 0, batch, r);
        if (heldTriggers)
            heldTriggers->before(&key, 1);
        const int rc = sqlite3_step(row);
        if (row == into && refusedRow(rc))
            ++refused[{sqlite3_extended_errcode(out), sqlite3_errmsg(out)}];
        else
            check(out, rc, "insert");
        stored += row == into && rc == SQLITE_DONE;
        if (heldTriggers && rc == SQLITE_DONE)
            heldTriggers->stored(key);
    };
    // The rows are read on a thread of their own while the engine stores
    // the rows read before them: each takes about half of a table's time.
    // That thread also finds where they are, page by page, so the first
    // rows are stored while it walks the pages after theirs.
    RowBatches batches(n);
    unsigned long read = 0;
    const auto readAll = [&] {
        try {
            LivePlaces places(mdb, table, name);
            RowPlace place{};
            bool more = places.next(place);
            while (more) {
                RowBatch* batch = batches.toFill();
                if (!batch)
                    return;
                int r = 0;
                for (; r < kRowsAStatement && more; ++r) {
                    batch->keys[size_t(r)] = readRow(place, ++read, *batch, r);
                    more = places.next(place);
                }
                batch->rows = r;
                batches.filled();
            }
            batches.finish(nullptr);
        } catch (...) {
            batches.finish(std::current_exception());
        }
    };
    std::thread reader;
    try {
        reader = std::thread(readAll);
    } catch (const std::system_error&) {
        // No thread without room for its stack.
        throw std::bad_alloc();
    }
    // Where the storing fails the reading stops.
    struct Joined {
        RowBatches& batches;
        std::thread& reader;
        void join()
        {
            batches.stop();
            if (reader.joinable())
                reader.join();
        }
        ~Joined() { join(); }
    } joined{batches, reader};
    // Into the program's table whole statements of rows; a statement refused
    // is stored again row by row, to say which rows and why.
    sqlite3_stmt* rows = nullptr;
    while (RowBatch* batch = batches.toStore()) {
        if (into && !rows && batch->rows == kRowsAStatement)
            rows = typedInsert(out, *typed, cols, kRowsAStatement);
        if (!rows || batch->rows < kRowsAStatement) {
            for (int r = 0; r < batch->rows; ++r)
                storeRow(*batch, r);
            batches.stored();
            continue;
        }
        sqlite3_reset(rows);
        for (int r = 0; r < kRowsAStatement; ++r)
            bindRow(rows, r * int(n), *batch, r);
        if (heldTriggers)
            heldTriggers->before(batch->keys.data(), kRowsAStatement);
        const int rc = sqlite3_step(rows);
        if (rc == SQLITE_DONE) {
            stored += kRowsAStatement;
            for (const std::optional<sqlite3_int64>& key : batch->keys) {
                if (heldTriggers)
                    heldTriggers->stored(key);
            }
        } else {
            if (!refusedRow(rc))
                check(out, rc, "insert");
            sqlite3_reset(rows);
            for (int r = 0; r < kRowsAStatement; ++r)
                storeRow(*batch, r);
        }
        batches.stored();
    }
    joined.join();
    sqlite3_finalize(rows);
    sqlite3_finalize(st);
    sqlite3_finalize(into);
    for (const auto& [form, engine] : byEngine)
        sqlite3_finalize(engine);
    if (heldTriggers)
        heldTriggers->putBack();
    for (unsigned i = 0; i < n; ++i) {
        if (!skipped[i])
            continue;
        sqlite3_stmt* note = nullptr;
        check(out, sqlite3_prepare_v2(out, "INSERT INTO \"jet skipped\" VALUES (?, ?, ?, ?)", -1, &note, nullptr), "prepare");
        sqlite3_bind_text(note, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(note, 2, cols[i]->name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(note, 3, "objeto binario u OLE", -1, SQLITE_STATIC);
        sqlite3_bind_int64(note, 4, skipped[i]);
        check(out, sqlite3_step(note), "insert");
        sqlite3_finalize(note);
    }
    if (typed)
        noteStored(out, name, read, stored, refused);
    const unsigned long declared = table->num_rows;
    mdb_free_tabledef(table);
    // libmdb stops quietly at a page it cannot read: a table that gives fewer
    // rows than its definition counts has lost some.
    if (read != declared)
        throw tableFailure(name, ": se leen " + std::to_string(read) + " de sus " + std::to_string(declared) + " filas",
                           ": es llegeixen " + std::to_string(read) + " de les seves " + std::to_string(declared) +
                               " files");
}

// The file as whole pages only: Jet may leave a part page past the last page
// it uses, which libmdb would read as a page filled out with zeros.
//
// The pages are read a window at a time and the last few windows kept:
// libmdb reads each page of a table about four times (its page map again
// before each, then the page again for its rows), each a call to the system.
constexpr size_t kWindowBytes = size_t(128) << 10;

struct PageWindow {
    off64_t start = -1;
    off64_t length = 0;
    unsigned long used = 0;
    std::vector<char> bytes;
};

struct WholePages {
    int fd;
    off64_t size;
    off64_t at;
    PageWindow windows[4];
    unsigned long reads = 0;
};

ssize_t wholePagesRead(void* cookie, char* buffer, size_t size)
{
    auto* w = static_cast<WholePages*>(cookie);
    const off64_t left = w->size - w->at;
    if (left <= 0)
        return 0;
    const off64_t wanted = std::min<off64_t>(off64_t(size), left);
    if (wanted > off64_t(kWindowBytes)) {
        const ssize_t got = pread(w->fd, buffer, size_t(wanted), w->at);
        if (got > 0)
            w->at += got;
        return got;
    }
    PageWindow* window = nullptr;
    PageWindow* oldest = &w->windows[0];
    for (PageWindow& p : w->windows) {
        if (p.start >= 0 && w->at >= p.start && w->at + wanted <= p.start + p.length) {
            window = &p;
            break;
        }
        if (p.used < oldest->used)
            oldest = &p;
    }
    if (!window) {
        window = oldest;
        window->bytes.resize(kWindowBytes);
        off64_t start = w->at - w->at % off64_t(kWindowBytes);
        if (w->at + wanted > start + off64_t(kWindowBytes))
            start = w->at;
        const ssize_t got =
            pread(w->fd, window->bytes.data(), size_t(std::min<off64_t>(off64_t(kWindowBytes), w->size - start)), start);
        if (got < 0) {
            window->start = -1;
            return got;
        }
        window->start = start;
        window->length = got;
    }
    window->used = ++w->reads;
    const off64_t got = std::clamp<off64_t>(window->start + window->length - w->at, 0, wanted);
    std::memcpy(buffer, window->bytes.data() + (w->at - window->start), size_t(got));
    w->at += got;
    return ssize_t(got);
}

int wholePagesSeek(void* cookie, off64_t* offset, int whence)
{
    auto* w = static_cast<WholePages*>(cookie);
    const off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? w->at : w->size;
    if (base + *offset < 0)
        return -1;
    w->at = *offset = base + *offset;
    return 0;
}

int wholePagesClose(void* cookie)
{
    auto* w = static_cast<WholePages*>(cookie);
    const int rc = close(w->fd);
    delete w;
    return rc;
}

// Every file is read so: libmdb's own stream seeks to the file's end and
// back and reads anew for each page, three calls to the system where one
// will do.
void readWholePagesOnly(MdbHandle* mdb, const std::string& jetPath)
{
    struct stat st{};
    if (fstat(fileno(mdb->f->stream), &st) != 0)
        throw ChildFailure{"libmdb no lo abre", "libmdb no l'obre"};
    const int fd = open(jetPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw ChildFailure{"libmdb no lo abre", "libmdb no l'obre"};
    auto* w = new WholePages{fd, st.st_size - st.st_size % mdb->fmt->pg_size, 0};
    filePages = static_cast<unsigned long>(w->size / mdb->fmt->pg_size);
    FILE* stream = fopencookie(w, "r", cookie_io_functions_t{wholePagesRead, nullptr, wholePagesSeek, wholePagesClose});
    if (!stream) {
        wholePagesClose(w);
        throw ChildFailure{"libmdb no lo abre", "libmdb no l'obre"};
    }
    fclose(mdb->f->stream);
    mdb->f->stream = stream;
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

// The program's table of that name the caller asked to fill, or null.
const TypedTable* typedTable(const TypedTarget* typed, const char* name)
{
    if (typed) {
        for (const TypedTable& t : typed->tables) {
            if (sameName(name, t.name))
                return &t;
        }
    }
    return nullptr;
}

void attachTarget(sqlite3* out, const TypedTarget& typed)
{
    sqlite3_stmt* attach = nullptr;
    check(out, sqlite3_prepare_v2(out, "ATTACH DATABASE ? AS target", -1, &attach, nullptr), "prepare");
    sqlite3_bind_text(attach, 1, typed.path.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(attach);
    sqlite3_finalize(attach);
    check(out, rc, "attach");
    // As the program's connections: relations checked. A refused row undoes
    // its own statement alone, so the journal stays, in memory: the caller
    // syncs the file once complete, and nothing reads it under its name.
    // The rows fill new pages in one pass: a large page cache would only
    // take fresh memory for each, half the time of the copy.
    run(out, "PRAGMA foreign_keys=ON; PRAGMA target.journal_mode=MEMORY; PRAGMA target.synchronous=OFF; "
             "PRAGMA target.cache_size=-2048");
}

void readInChild(const std::string& jetPath, const std::string& outPath, const std::vector<std::string>& only,
                 const TypedTarget* typed)
{
    MdbHandle* mdb = mdb_open(jetPath.c_str(), MDB_NOFLAGS);
    if (!mdb)
        throw ChildFailure{"libmdb no lo abre", "libmdb no l'obre"};
    readWholePagesOnly(mdb, jetPath);
    mdb_set_bind_size(mdb, kCatalogBindSize);
    const unsigned long live = checkCatalogPages(mdb);
    if (!mdb_read_catalog(mdb, MDB_ANY))
        throw ChildFailure{"catálogo ilegible", "catàleg il·legible"};
    checkCatalog(mdb, live);
    // A long text of a row comes whole up to the program's bound on a value.
    mdb_set_bind_size(mdb, kBindSize);
    sqlite3* out = nullptr;
    // Of the child's threads only the one that stores the rows calls the
    // engine (the other reads the Jet pages alone): the engine need not lock
    // the connection at each call.
    if (sqlite3_open_v2(outPath.c_str(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK)
        throw ChildFailure{"no se puede crear la copia", "no es pot crear la còpia"};
    run(out, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
    if (typed)
        attachTarget(out, *typed);
    run(out, "BEGIN");
    run(out, "CREATE TABLE \"jet skipped\" (tbl TEXT, col TEXT, reason TEXT, n INTEGER)");
    run(out, "CREATE TABLE \"jet tables\" (name TEXT, rows INTEGER)");
    if (typed) {
        run(out, "CREATE TABLE \"jet stored\" (tbl TEXT, rows INTEGER, stored INTEGER)");
        run(out, "CREATE TABLE \"jet refused\" (tbl TEXT, code INTEGER, reason TEXT, n INTEGER)");
    }
    sqlite3_stmt* listed = nullptr;
    check(out, sqlite3_prepare_v2(out, "INSERT INTO \"jet tables\" VALUES (?, ?)", -1, &listed, nullptr), "prepare");
    std::vector<char> text(kBindSize + 1);
    std::vector<MdbCatalogEntry*> tables;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
            continue;
        sqlite3_reset(listed);
        sqlite3_bind_text(listed, 1, entry->object_name, -1, SQLITE_TRANSIENT);
        // The rows its definition counts, read from that page alone.
        if (mdb_read_pg(mdb, entry->table_pg) == mdb->fmt->pg_size && mdb->pg_buf[0] == MDB_PAGE_TABLE)
            sqlite3_bind_int64(listed, 2, mdb_get_int32(mdb->pg_buf, mdb->fmt->tab_num_rows_offset));
        else
            sqlite3_bind_null(listed, 2);
        check(out, sqlite3_step(listed), "insert");
        tables.push_back(entry);
    }
    sqlite3_finalize(listed);
    // The tables asked for in the order asked, parents before the rows that
    // refer to them; all of them in the catalog's order when none is named.
    std::vector<MdbCatalogEntry*> copied;
    if (only.empty())
        copied = tables;
    for (const std::string& t : only) {
        for (MdbCatalogEntry*& entry : tables) {
            if (entry && sameName(entry->object_name, t)) {
                copied.push_back(entry);
                entry = nullptr;
            }
        }
    }
    // Jet names no two tables alike, in any case.
    for (size_t i = 0; i < copied.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (sameName(copied[i]->object_name, copied[j]->object_name))
                throw ChildFailure{std::string("catálogo dañado: la tabla ") + copied[i]->object_name + " figura dos veces",
                                   std::string("catàleg malmès: la taula ") + copied[i]->object_name +
                                       " hi figura dues vegades"};
        }
    }
    for (MdbCatalogEntry* entry : copied)
        copyTable(mdb, entry, out, text, typedTable(typed, entry->object_name));
    run(out, "COMMIT");
    if (sqlite3_close(out) != SQLITE_OK)
        throw ChildFailure{"no se puede cerrar la copia", "no es pot tancar la còpia"};
    mdb_close(mdb);
}

#ifndef KX_NO_MEMORY_LIMIT
// The address space the process holds, read without allocating: the child
// of a fork starts with all of the program's.
rlim_t addressSpace()
{
    char text[64] = {};
    const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0)
        return 0;
    return rlim_t(std::strtoull(text, nullptr, 10)) * rlim_t(sysconf(_SC_PAGESIZE));
}
#endif

[[noreturn]] void childMain(pid_t parent, int reportFd, const std::string& jetPath, const std::string& outPath,
                            const std::vector<std::string>& only, const TypedTarget* typed, const ReadLimits& limits,
                            int seconds)
{
    // The reading is the parent's: it ends with it, also when the parent
    // was gone before this was asked.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(3);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0)
        dup2(devNull, STDERR_FILENO), dup2(devNull, STDOUT_FILENO);
#ifndef KX_NO_MEMORY_LIMIT
    // The thread that reads the rows allocates from the process's one heap:
    // a heap of its own reserves more address space than the bound leaves,
    // and without one each of its allocations would be a call to the system.
    mallopt(M_ARENA_MAX, 1);
    const rlim_t bound = addressSpace() + rlim_t(limits.memoryBytes);
    const rlimit memory{bound, bound};
    setrlimit(RLIMIT_AS, &memory);
#else
    (void)limits;
#endif
    const rlimit cpu{rlim_t(seconds), rlim_t(seconds + 1)};
    setrlimit(RLIMIT_CPU, &cpu);
    // libmdb ends the process on some damage it meets: the child then ends
    // there, saying so, and never runs the exit handlers of the program it
    // was forked from, which may wait for threads the child does not have.
    static int exitReportFd = -1;
    exitReportFd = reportFd;
    on_exit(
        [](int, void*) {
            static const char said[] = "libmdb se detuvo a media lectura\0libmdb es va aturar a mitja lectura";
            (void)!write(exitReportFd, said, sizeof said - 1);
            _exit(3);
        },
        nullptr);
    ChildFailure failure;
    try {
        readInChild(jetPath, outPath, only, typed);
    } catch (const ChildFailure& f) {
        failure = f;
    } catch (const std::bad_alloc&) {
        failure = {"memoria agotada", "memòria esgotada"};
    }
    if (!failure.spanish.empty()) {
        // Both texts, parted by a NUL, which no name libmdb gives holds.
        const std::string both = failure.spanish + '\0' + failure.catalan;
        (void)!write(reportFd, both.data(), both.size());
        _exit(3);
    }
    _exit(0);
}

qint64 nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// ---- typing for the program's schema --------------------------------------

// Moments are rounded to the millisecond first, as SQLite's date functions
// do, so a time Jet holds as 0.60422453... is 14:30:05 and never 14:30:04.
struct Moment {
    qint64 day;
    qint64 msOfDay;
};

// Jet counts the time of day away from zero before 1899-12-30 (-1.25 is
// 1899-12-29 06:00): the same moment on a line that runs one way.
double linearDays(double days)
{
    return days < 0 ? 2 * std::trunc(days) - days : days;
}

Moment momentOf(double jetDays)
{
    const qint64 ms = std::llround(linearDays(jetDays) * 86400000.0);
    qint64 day = ms / 86400000;
    qint64 rest = ms % 86400000;
    if (rest < 0) {
        rest += 86400000;
        --day;
    }
    return {day, rest};
}

QString dayText(double days)
{
    return QDate(1899, 12, 30).addDays(momentOf(days).day).toString(Qt::ISODate);
}

QString timeText(double days)
{
    return QTime(0, 0).addMSecs(int(momentOf(days).msOfDay)).toString(QStringLiteral("HH:mm:ss"));
}

bool isNumberType(const QString& fieldType)
{
    const QString type = fieldType.toUpper();
    return type.contains(QLatin1String("INT")) || type.contains(QLatin1String("REAL"));
}

// How a Jet moment is kept in a field, by the field's type and name.
MomentForm momentForm(const QString& field, const QString& fieldType)
{
    if (isNumberType(fieldType))
        return MomentForm::Days;
    const QString name = field.toUpper();
    // The operators' log-in moment and last sign of life are whole moments
    // whatever their names begin with.
    if (name == QLatin1String("HORACONNEXIO") || name == QLatin1String("CONTROL"))
        return MomentForm::DateTime;
    if (name.startsWith(QLatin1String("HORA")))
        return MomentForm::Time;
    if (name.contains(QLatin1String("DATAHORA")))
        return MomentForm::DateTime;
    if (name.startsWith(QLatin1String("DATA")))
        return MomentForm::Date;
    return MomentForm::ByValue;
}

bool isJetDate(const QString& rawType)
{
    return rawType.compare(QLatin1String("JETDATE"), Qt::CaseInsensitive) == 0;
}

// The same as typedValue, in SQL over a column of the copy.
QString typedExpression(const QString& column, const QString& rawType, const QString& field, const QString& fieldType)
{
    if (!isJetDate(rawType))
        return column;
    return QString::fromStdString(momentSql(momentForm(field, fieldType), column.toStdString()));
}

}  // namespace

JetError::JetError(const QString& path, const QString& spanish, const QString& catalan)
    : DbError(QStringLiteral("%1: fichero Jet dañado o no válido (%2)").arg(QFileInfo(path).fileName(), spanish),
              QStringLiteral("%1: fitxer Jet malmès o no vàlid (%2)").arg(QFileInfo(path).fileName(), catalan)),
      spanish_(spanish), catalan_(catalan)
{
}

QString JetError::reason() const
{
    return language() == 1 ? catalan_ : spanish_;
}

Kind kindOf(const QString& path)
{
    // Opened without waiting and checked as opened: a pipe or a device
    // given as a file would hold the program for good.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Kind::NotJet;
    struct stat st {};
    QByteArray head(0x18, '\0');
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const ssize_t got = regular ? ::pread(fd, head.data(), size_t(head.size()), 0) : -1;
    ::close(fd);
    if (got != head.size())
        return Kind::NotJet;
    if (head.at(0) != 0)
        return Kind::NotJet;
    if (head.mid(4, 15) == QByteArray(kAceMagic))
        return Kind::Newer;
    if (head.mid(4, 15) != QByteArray(kJetMagic))
        return Kind::NotJet;
    const quint32 version = quint8(head.at(0x14)) | quint32(quint8(head.at(0x15))) << 8 |
                            quint32(quint8(head.at(0x16))) << 16 | quint32(quint8(head.at(0x17))) << 24;
    if (version == 0)
        return Kind::Jet3;
    if (version == 1)
        return Kind::Jet4;
    return Kind::Newer;
}

namespace {

void readJet(const QString& jetPath, const QString& sqlitePath, const QStringList& onlyTables, const ReadLimits& limits,
             const TypedTarget* typed)
{
    const Kind kind = kindOf(jetPath);
    if (kind == Kind::NotJet)
        refuse(jetPath, QStringLiteral("no es una base de datos Jet"), QStringLiteral("no és una base de dades Jet"));
    if (kind == Kind::Newer)
        refuse(jetPath, QStringLiteral("versión de Access posterior a Jet 4, no se lee"),
               QStringLiteral("versió d'Access posterior a Jet 4, no es llegeix"));
    const QFileInfo fi(jetPath);
    const qint64 page = pageSize(kind);
    // A part page past the whole ones is no damage: the reader sees whole
    // pages only, and a table or memo that needed the part page is refused
    // by the checks of each.
    if (fi.size() / page < 3)
        refuse(jetPath, QStringLiteral("fichero cortado: le faltan las páginas del catálogo"),
               QStringLiteral("fitxer tallat: li falten les pàgines del catàleg"));
    // Jet addresses no more (1 GB in Jet 3, 2 GB in Jet 4); the reader's
    // time grows with the size, so a larger file (a sparse one) would hold
    // it for hours.
    const qint64 largest = qint64(kind == Kind::Jet3 ? 1 : 2) << 30;
    if (fi.size() > largest)
        refuse(jetPath, QStringLiteral("pasa de %1 GB, más de lo que cabe en una base de datos Jet").arg(largest >> 30),
               QStringLiteral("passa de %1 GB, més del que cap en una base de dades Jet").arg(largest >> 30));
    if (QFileInfo::exists(sqlitePath))
        throw DbError(QStringLiteral("%1: ya existe").arg(sqlitePath), QStringLiteral("%1: ja existeix").arg(sqlitePath));

    const int seconds = limits.seconds > 0 ? limits.seconds : int(60 + 2 * (fi.size() >> 20));
    const std::string jet = QFile::encodeName(fi.absoluteFilePath()).toStdString();
    const std::string out = QFile::encodeName(sqlitePath).toStdString();
    std::vector<std::string> only;
    for (const QString& t : onlyTables)
        only.push_back(t.toStdString());

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        refuse(jetPath, kUnreadable, kUnreadableCa);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        refuse(jetPath, kUnreadable, kUnreadableCa);
    }
    if (pid == 0) {
        close(pipeFds[0]);
        childMain(parent, pipeFds[1], jet, out, only, typed, limits, seconds);
    }
    close(pipeFds[1]);
    QByteArray report;
    const qint64 deadline = nowMs() + qint64(seconds) * 1000;
    bool timedOut = false;
    for (;;) {
        const qint64 left = deadline - nowMs();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{pipeFds[0], POLLIN, 0};
        const int ready = poll(&p, 1, int(qMin<qint64>(left, 100)));
        if (limits.waiting)
            limits.waiting();
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        char buffer[512];
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;  // the child has ended and closed its end
        if (report.size() < 4096)
            report.append(buffer, int(got));
    }
    close(pipeFds[0]);
    if (timedOut)
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const auto fail = [&](const QString& spanish, const QString& catalan) {
        QFile::remove(sqlitePath);
        refuse(jetPath, spanish, catalan);
    };
    if (timedOut)
        fail(QStringLiteral("la lectura pasa de %1 segundos").arg(seconds),
             QStringLiteral("la lectura passa de %1 segons").arg(seconds));
    if (WIFSIGNALED(status))
        fail(QStringLiteral("el lector se detuvo con la señal %1").arg(WTERMSIG(status)),
             QStringLiteral("el lector es va aturar amb el senyal %1").arg(WTERMSIG(status)));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (report.isEmpty())
            fail(kUnreadable, kUnreadableCa);
        const qsizetype gap = report.indexOf('\0');
        const QString spanish = QString::fromUtf8(report.left(gap < 0 ? report.size() : gap));
        fail(spanish, gap < 0 ? spanish : QString::fromUtf8(report.mid(gap + 1)));
    }
}

struct Field {
    QString name;
    QString type;
};

QList<Field> fieldsOf(const Database& db, const QString& table)
{
    QList<Field> out;
    for (const QSqlRecord& r : db.select("PRAGMA table_info(" + bracket(table) + ")"))
        out << Field{r.value(1).toString(), r.value(2).toString()};
    return out;
}

// A table's name as the database spells it; "" where it has none.
QString tableIn(const Database& db, const QString& name)
{
    for (const QString& t : db.tables()) {
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    }
    return {};
}

// Why the program's table refused a row, for the report: a row whose list or
// contest the file lacks is told so, not by the engine's words about the
// file being built.
QString refusedWhy(const Database& target, const QString& table, const DbError& e)
{
    if (e.code() != SQLITE_CONSTRAINT_FOREIGNKEY)
        return e.message();
    const QList<QSqlRecord> keys = target.select("PRAGMA foreign_key_list(" + bracket(table) + ")");
    const QString parent = keys.isEmpty() ? QString() : keys.first().value(2).toString();
    if (parent.compare(QLatin1String("Llistes"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("su lista no está en el fichero");
    if (parent.compare(QLatin1String("Dades generals"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("su concurso no está en el fichero");
    return QStringLiteral("la fila a la que remite no está en el fichero");
}

}  // namespace

void copyToSqlite(const QString& jetPath, const QString& sqlitePath, const QStringList& onlyTables,
                  const ReadLimits& limits)
{
    readJet(jetPath, sqlitePath, onlyTables, limits, nullptr);
}

void copyIntoTarget(const QString& jetPath, const QString& sqlitePath, const QString& targetPath,
                    const QStringList& tables, const ReadLimits& limits)
{
    TypedTarget typed;
    typed.path = QFile::encodeName(QFileInfo(targetPath).absoluteFilePath()).toStdString();
    bool attachable = false;
    {
        const Database target = Database::openFile(targetPath);
        // The reader's copy is in UTF-8, and the engine attaches only a file
        // of the same text encoding: another file's rows go through the copy.
        attachable = target.encoding() == QLatin1String("UTF-8");
        for (const QString& wanted : tables) {
            const QString to = tableIn(target, wanted);
            if (to.isEmpty())
                continue;
            TypedTable t{to.toStdString(), {}};
            for (const Field& f : fieldsOf(target, to))
                t.fields.push_back({f.name.toStdString(), momentForm(f.name, f.type)});
            typed.tables.push_back(t);
        }
    }
    // The reader writes the file: no connection of this process may hold it meanwhile.
    Database::closeFile(targetPath);
    readJet(jetPath, sqlitePath, tables, limits, attachable ? &typed : nullptr);
}

QVariant typedValue(const QVariant& raw, const QString& rawType, const QString& field, const QString& fieldType)
{
    if (raw.isNull())
        return raw;
    if (rawType.compare(QLatin1String("JETBOOL"), Qt::CaseInsensitive) == 0)
        return raw.toInt() != 0 ? 1 : 0;
    if (!isJetDate(rawType))
        return raw;
    const double days = raw.toDouble();
    const MomentForm form = momentForm(field, fieldType);
    if (form == MomentForm::Days)
        return raw;
    // Past the days SQLite's date functions know (years 4713 BC to 9999): no day at all, as they give.
    if (!std::isfinite(days) || days < -2415018.5 || days >= 2958466.0)
        return QVariant(QMetaType::fromType<QString>());
    switch (form) {
    case MomentForm::Days:
        return raw;
    case MomentForm::Date:
        return dayText(days);
    case MomentForm::Time:
        return timeText(days);
    case MomentForm::DateTime:
        return dayText(days) + ' ' + timeText(days);
    case MomentForm::ByValue:
        break;
    }
    return momentOf(days).msOfDay < 1000 ? dayText(days) : dayText(days) + ' ' + timeText(days);
}

QList<TableCarry> carryTables(const Database& raw, const Database& target, const QStringList& tables, bool replace)
{
    // What the reader stored in the target itself (copyIntoTarget), by the
    // copy's table in lower case.
    QHash<QString, TableCarry> stored;
    if (raw.hasTable(QStringLiteral("jet stored"))) {
        for (const QSqlRecord& r : raw.select(QStringLiteral("SELECT tbl, rows, stored FROM [jet stored]"))) {
            TableCarry& c = stored[r.value(0).toString().toLower()];
            c.rows = r.value(1).toInt();
            c.carried = r.value(2).toInt();
        }
        for (const QSqlRecord& r :
             raw.select(QStringLiteral("SELECT tbl, code, reason, n FROM [jet refused] ORDER BY n DESC, reason"))) {
            const DbError e(r.value(1).toInt(), target.path(), r.value(2).toString(), QString());
            stored[r.value(0).toString().toLower()].notes
                << QStringLiteral("%1 filas rechazadas: %2")
                       .arg(r.value(3).toInt())
                       .arg(refusedWhy(target, r.value(0).toString(), e));
        }
    }
    QList<TableCarry> result;
    // The engine attaches only a file of the target's text encoding, and a
    // folder's Extres.mdb may be one another program laid out in UTF-16:
    // its rows then come one by one, the scratch file read on its own.
    const bool attached = target.canAttach(raw);
    const auto carryAll = [&] {
        for (const QString& wanted : tables) {
            TableCarry carry;
            carry.table = wanted;
            const QString from = tableIn(raw, wanted);
            const QString to = tableIn(target, wanted);
            if (from.isEmpty()) {
                carry.notes << QStringLiteral("no está en el fichero Jet");
                result << carry;
                continue;
            }
            if (to.isEmpty()) {
                carry.rows = raw.scalar("SELECT count(*) FROM " + bracket(from)).toInt();
                carry.notes << QStringLiteral("Kestrelog no tiene esta tabla: no se traspasa");
                result << carry;
                continue;
            }
            const QList<Field> source = fieldsOf(raw, from);
            const QList<Field> dest = fieldsOf(target, to);
            QStringList names, marks;
            QList<int> sourceAt;
            QList<Field> destField;
            for (int i = 0; i < source.size(); ++i) {
                bool found = false;
                for (const Field& d : dest) {
                    if (d.name.compare(source[i].name, Qt::CaseInsensitive) == 0) {
                        names << bracket(d.name);
                        marks << QStringLiteral("?");
                        sourceAt << i;
                        destField << d;
                        found = true;
                        break;
                    }
                }
                if (!found)
                    carry.notes << QStringLiteral("campo %1: Kestrelog no lo tiene, no se traspasa").arg(source[i].name);
            }
            for (const QSqlRecord& r :
                 raw.select(QStringLiteral("SELECT col, reason, n FROM [jet skipped] WHERE tbl = ?"), {from})) {
                carry.notes << QStringLiteral("campo %1: %2 en %3 filas, no se traspasa")
                                   .arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString());
            }
            const auto done = stored.constFind(from.toLower());
            if (done != stored.cend()) {
                carry.rows = done->rows;
                carry.carried = done->carried;
                carry.notes << done->notes;
                result << carry;
                continue;
            }
            if (replace)
                target.exec("DELETE FROM " + bracket(to));
            carry.rows = raw.scalar("SELECT count(*) FROM " + bracket(from)).toInt();
            if (names.isEmpty()) {
                result << carry;
                continue;
            }
            // One statement for the whole table; only when the target refuses
            // some row is the table copied again row by row, to say which and why.
            QStringList expressions;
            for (int k = 0; k < sourceAt.size(); ++k) {
                const Field& f = source[sourceAt[k]];
                expressions << typedExpression("s." + bracket(f.name), f.type, destField[k].name, destField[k].type);
            }
            const QString bulk = QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM [jet].%4 AS s ORDER BY s.rowid")
                                     .arg(bracket(to), names.join(QStringLiteral(", ")),
                                          expressions.join(QStringLiteral(", ")), bracket(from));
            if (attached) {
                try {
                    target.transaction([&] { carry.carried = target.exec(bulk); });
                    result << carry;
                    continue;
                } catch (const DbError&) {
                    carry.carried = 0;
                }
            }
            const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(bracket(to), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
            QHash<QString, int> refused;
            Cursor rows = raw.cursor("SELECT * FROM " + bracket(from) + " ORDER BY rowid");
            while (rows.next()) {
                QVariantList values;
                for (int k = 0; k < sourceAt.size(); ++k) {
                    const int i = sourceAt[k];
                    values << typedValue(rows.value(i), source[i].type, destField[k].name, destField[k].type);
                }
                try {
                    target.exec(insert, values);
                    ++carry.carried;
                } catch (const DbError& e) {
                    ++refused[refusedWhy(target, to, e)];
                }
            }
            for (auto it = refused.cbegin(); it != refused.cend(); ++it)
                carry.notes << QStringLiteral("%1 filas rechazadas: %2").arg(it.value()).arg(it.key());
            result << carry;
        }
    };
    if (attached)
        target.transactionWith(raw, QStringLiteral("jet"), carryAll);
    else
        target.transaction(carryAll);
    return result;
}

QStringList reportLines(const QList<TableCarry>& carried)
{
    QStringList lines;
    for (const TableCarry& c : carried) {
        lines << QStringLiteral("%1: %2 de %3 filas").arg(c.table).arg(c.carried).arg(c.rows);
        for (const QString& n : c.notes)
            lines << QStringLiteral("    ") + n;
    }
    return lines;
}

}  // namespace kx::jet
