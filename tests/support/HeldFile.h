#pragma once

#include <QString>

struct sqlite3;

namespace kx::test {

// Another station writing a database file: it holds the file's write lock
// from its making until it goes, and its write is then undone. `whole`: it
// holds the whole file, which nobody may then read either (a recount).
class HeldFile {
public:
    explicit HeldFile(const QString& path, bool whole = false);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool held() const { return held_; }

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};

}  // namespace kx::test
