#include "schema/JetTableCopy.h"

#include "schema/JetCatalog.h"
#include "schema/JetHeldTriggers.h"
#include "schema/JetPages.h"
#include "schema/JetRowBatches.h"
#include "schema/JetRows.h"
#include "schema/JetValues.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <system_error>
#include <thread>

namespace kx::jet::detail {

namespace {

// Whether the engine refused one row for what it holds (a rule of the
// table), rather than failing as a whole.
bool refusedRow(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_CONSTRAINT || primary == SQLITE_MISMATCH || primary == SQLITE_TOOBIG;
}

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

}  // namespace

void copyTable(MdbHandle* mdb, MdbCatalogEntry* entry, sqlite3* out, std::vector<char>& text, const TypedTable* typed)
{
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
    // Runs on the reading thread: libmdb alone.
    RowReader rowReader(mdb, table, name, cols, formOf, keyColumn, text);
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
                    batch->keys[size_t(r)] = rowReader.read(place, ++read, *batch, r);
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
        if (!rowReader.skipped[i])
            continue;
        sqlite3_stmt* note = nullptr;
        check(out, sqlite3_prepare_v2(out, "INSERT INTO \"jet skipped\" VALUES (?, ?, ?, ?)", -1, &note, nullptr), "prepare");
        sqlite3_bind_text(note, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(note, 2, cols[i]->name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(note, 3, "objeto binario u OLE", -1, SQLITE_STATIC);
        sqlite3_bind_int64(note, 4, rowReader.skipped[i]);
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

}  // namespace kx::jet::detail
