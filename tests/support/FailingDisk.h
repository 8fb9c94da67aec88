#pragma once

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

}  // namespace kx::test
