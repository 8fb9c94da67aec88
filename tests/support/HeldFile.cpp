/*
 * Begins a write transaction on a connection of its own and never commits it, so closing the
 * connection rolls it back.
 */
#include "support/HeldFile.h"

#include <sqlite3.h>

namespace kx::test {

HeldFile::HeldFile(const QString& path, bool whole)
{
    held_ = sqlite3_open(path.toUtf8().constData(), &db_) == SQLITE_OK
            && sqlite3_exec(db_, whole ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE", nullptr, nullptr, nullptr)
                   == SQLITE_OK;
}

HeldFile::~HeldFile()
{
    sqlite3_close(db_);
}

}  // namespace kx::test
