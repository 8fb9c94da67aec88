#pragma once

#include "schema/JetChild.h"

#include <optional>
#include <string>
#include <vector>

namespace kx::jet::detail {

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

}  // namespace kx::jet::detail
