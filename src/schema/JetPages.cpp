#include "schema/JetPages.h"

#include "schema/JetChild.h"

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::jet::detail {

unsigned long filePages = 0;

Named tableNamed(const std::string& table)
{
    return {"la tabla " + table, "la taula " + table, "de la tabla " + table, "de la taula " + table};
}
const Named kCatalog{"el catálogo", "el catàleg", "del catálogo", "del catàleg"};

namespace {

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

// A file cut short, with what of it lies past its end and where.
ChildFailure cutFailure(const std::string& spanish, const std::string& catalan, unsigned long page)
{
    // Counted from 1, as a user counts the pages of a file.
    const std::string at = std::to_string(page + 1);
    const std::string pages = std::to_string(filePages);
    return {"fichero cortado: " + spanish + " en la página " + at + ", y el fichero solo tiene " + pages + " páginas",
            "fitxer tallat: " + catalan + " a la pàgina " + at + ", i el fitxer només té " + pages + " pàgines"};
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

}  // namespace

bool onTablePage(MdbHandle* mdb, MdbTableDef* table, unsigned long page)
{
    return page > 0 && mdb_read_pg(mdb, page) == mdb->fmt->pg_size && mdb->pg_buf[0] == MDB_PAGE_DATA &&
           static_cast<unsigned long>(mdb_get_int32(mdb->pg_buf, 4)) == table->entry->table_pg;
}

LivePlaces::LivePlaces(MdbHandle* mdb, MdbTableDef* table, const std::string& name) : mdb_(mdb), table_(table), name_(name)
{
    mdb_rewind_table(table);
}

bool LivePlaces::next(RowPlace& place)
{
    while (at_ == page_.size()) {
        if (!mdb_read_next_dpg(table_))
            return false;
        takePage();
    }
    place = page_[at_++];
    return true;
}

void LivePlaces::takePage()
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

std::vector<RowPlace> livePlaces(MdbHandle* mdb, MdbTableDef* table, const std::string& name)
{
    std::vector<RowPlace> places;
    LivePlaces walk(mdb, table, name);
    for (RowPlace place{}; walk.next(place);)
        places.push_back(place);
    return places;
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

}  // namespace kx::jet::detail
