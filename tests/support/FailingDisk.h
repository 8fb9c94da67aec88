#pragma once

#include <functional>

namespace kx::test {

// A disk that fails on demand, under every database file this process opens
// while it lives: once armed, every write (a journal's first, as a rule)
// fails with `code`, the way a full disk (SQLITE_FULL) or a failing one
// (SQLITE_IOERR_WRITE) does. Open the files after making it; close them
// before it goes.
class FailingDisk {
public:
    FailingDisk();
    ~FailingDisk();
    FailingDisk(const FailingDisk&) = delete;
    FailingDisk& operator=(const FailingDisk&) = delete;

    void fail(int code);
    void heal();
};

// A way the disk fails while Contest.mdb is written, and what the operator
// is told of it.
struct DiskFailure {
    const char* name;
    int code;            // the engine's code, as FailingDisk::fail() takes it
    int idioma;          // the interface language
    const char* message; // the message shown
};

// Runs `body` for a full disk with the interface in Spanish and a failing
// one in Catalan, each on a FailingDisk of its own (not yet failing); the
// interface is in Spanish again afterwards.
void forEachDiskFailure(const std::function<void(FailingDisk& disk, const DiskFailure& failure)>& body);

}  // namespace kx::test
