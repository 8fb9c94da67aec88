/*
 * Drops, while rows are stored, the insert triggers that act only on a key below the table's
 * highest: they cannot fire while keys never fall. The constructor finds and drops them, before
 * checks a batch of keys ahead of its insertion, and stored records what went in. putBack restores
 * them at the first missing or falling key, and without it the target would stay without them.
 */
#include "schema/JetHeldTriggers.h"

#include <cctype>
#include <regex>

namespace kx::jet::detail {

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
        // The first match fixes the key; a later trigger on another field is left in place, as one
        // key alone is watched.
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
    // No matching trigger, a key not declared as an integer, or no column that fills it: nothing
    // has been dropped yet, and held_ is not set.
    if (key_ < 0)
        return;
    for (const std::string& name : names)
        run(out_, "DROP TRIGGER target." + name);
    held_ = true;
}

void HeldTriggers::before(const std::optional<sqlite3_int64>* keys, int n)
{
    // A local copy, since the target may still refuse rows of this batch. With 7 stored, keys 8,
    // 9, 9 pass, an equal key not being below the highest; 8, 6 puts the triggers back before any
    // is inserted.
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
    // The pattern matched from the text's start, so cutting the head's length leaves the bracketed
    // name first.
    for (const std::string& sql : sql_)
        run(out_, "CREATE TRIGGER target." + sql.substr(head.size()));
    held_ = false;
}

}  // namespace kx::jet::detail
