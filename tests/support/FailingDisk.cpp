/*
 * Puts a SQLite VFS in front of the platform's default one, so that writes can be made to fail on
 * demand. A FailingDisk fills the static tables and registers the shim as the default; a file then
 * opened goes through shimOpen(), which keeps the real file's state behind the shim's own, and
 * later calls on it are handed on to that state. Only shimWrite() looks at failWith, which fail()
 * and heal() set. All this state is shared by the whole process.
 */
#include "support/FailingDisk.h"

#include "shell/ProgramState.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>

namespace kx::test {

namespace {

// The default VFS found when a FailingDisk is made. One disk at a time: a second would find the
// shim here and forward to itself without end.
sqlite3_vfs* real = nullptr;
sqlite3_vfs shim;
int failWith = 0;  // 0: writes go through

// The file as the engine holds it, the real one's state right after.
struct ShimFile {
    // Stays the first member: the engine's sqlite3_file pointer is cast to a ShimFile, so both
    // must be the same address.
    sqlite3_file base;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

ShimFile* shimOf(sqlite3_file* f)
{
    return reinterpret_cast<ShimFile*>(f);
}

sqlite3_io_methods methods;

int shimClose(sqlite3_file* f)
{
    sqlite3_file* r = shimOf(f)->real();
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int shimRead(sqlite3_file* f, void* p, int n, sqlite3_int64 at)
{
    return shimOf(f)->real()->pMethods->xRead(shimOf(f)->real(), p, n, at);
}
int shimWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 at)
{
    // The real file is left as it was; reads, locks, truncations and syncs still go through while
    // writes fail.
    if (failWith != 0)
        return failWith;
    return shimOf(f)->real()->pMethods->xWrite(shimOf(f)->real(), p, n, at);
}
int shimTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    return shimOf(f)->real()->pMethods->xTruncate(shimOf(f)->real(), size);
}
int shimSync(sqlite3_file* f, int flags)
{
    return shimOf(f)->real()->pMethods->xSync(shimOf(f)->real(), flags);
}
int shimFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return shimOf(f)->real()->pMethods->xFileSize(shimOf(f)->real(), size);
}
int shimLock(sqlite3_file* f, int level)
{
    return shimOf(f)->real()->pMethods->xLock(shimOf(f)->real(), level);
}
int shimUnlock(sqlite3_file* f, int level)
{
    return shimOf(f)->real()->pMethods->xUnlock(shimOf(f)->real(), level);
}
int shimCheckReservedLock(sqlite3_file* f, int* out)
{
    return shimOf(f)->real()->pMethods->xCheckReservedLock(shimOf(f)->real(), out);
}
int shimFileControl(sqlite3_file* f, int op, void* arg)
{
    return shimOf(f)->real()->pMethods->xFileControl(shimOf(f)->real(), op, arg);
}
int shimSectorSize(sqlite3_file* f)
{
    return shimOf(f)->real()->pMethods->xSectorSize(shimOf(f)->real());
}
int shimDeviceCharacteristics(sqlite3_file* f)
{
    return shimOf(f)->real()->pMethods->xDeviceCharacteristics(shimOf(f)->real());
}

int shimOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    ShimFile* s = shimOf(f);
    // Zeroed so that pMethods reads as null below if the real open fails without setting it.
    std::memset(s->real(), 0, real->szOsFile);
    const int rc = real->xOpen(real, name, s->real(), flags, outFlags);
    // Without methods the engine never closes the file.
    s->base.pMethods = s->real()->pMethods ? &methods : nullptr;
    return rc;
}

// The rest as the real disk does it.
int shimDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    return real->xDelete(real, name, syncDir);
}
int shimAccess(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return real->xAccess(real, name, flags, out);
}
int shimFullPathname(sqlite3_vfs*, const char* name, int n, char* out)
{
    return real->xFullPathname(real, name, n, out);
}
int shimRandomness(sqlite3_vfs*, int n, char* out)
{
    return real->xRandomness(real, n, out);
}
int shimSleep(sqlite3_vfs*, int micro)
{
    return real->xSleep(real, micro);
}
int shimCurrentTime(sqlite3_vfs*, double* now)
{
    return real->xCurrentTime(real, now);
}
int shimGetLastError(sqlite3_vfs*, int n, char* out)
{
    return real->xGetLastError ? real->xGetLastError(real, n, out) : 0;
}
int shimCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now)
{
    return real->xCurrentTimeInt64(real, now);
}

}  // namespace

FailingDisk::FailingDisk()
{
    // Before the shim is registered: asked with null, the engine gives the present default, which
    // would then be the shim.
    real = sqlite3_vfs_find(nullptr);
    methods = sqlite3_io_methods{};
    methods.iVersion = 1;  // no shared memory: the files are in rollback-journal mode
    methods.xClose = shimClose;
    methods.xRead = shimRead;
    methods.xWrite = shimWrite;
    methods.xTruncate = shimTruncate;
    methods.xSync = shimSync;
    methods.xFileSize = shimFileSize;
    methods.xLock = shimLock;
    methods.xUnlock = shimUnlock;
    methods.xCheckReservedLock = shimCheckReservedLock;
    methods.xFileControl = shimFileControl;
    methods.xSectorSize = shimSectorSize;
    methods.xDeviceCharacteristics = shimDeviceCharacteristics;
    shim = sqlite3_vfs{};
    // Version 2 is what lets the engine call xCurrentTimeInt64; the system call hooks of version 3
    // are not offered.
    shim.iVersion = 2;
    // The engine allocates this much for each file. With a ShimFile of 8 bytes and a real state of
    // 120 it is 128, the real state starting at byte 8, where ShimFile::real() looks.
    shim.szOsFile = int(sizeof(ShimFile)) + real->szOsFile;
    shim.mxPathname = real->mxPathname;
    shim.zName = "kx-failing-disk";
    shim.xOpen = shimOpen;
    shim.xDelete = shimDelete;
    shim.xAccess = shimAccess;
    shim.xFullPathname = shimFullPathname;
    shim.xRandomness = shimRandomness;
    shim.xSleep = shimSleep;
    shim.xCurrentTime = shimCurrentTime;
    shim.xGetLastError = shimGetLastError;
    shim.xCurrentTimeInt64 = shimCurrentTimeInt64;
    failWith = 0;
    // The 1 makes it the default, so code that names no VFS gets it without knowing.
    sqlite3_vfs_register(&shim, 1);
}

FailingDisk::~FailingDisk()
{
    failWith = 0;
    sqlite3_vfs_unregister(&shim);
    // Registered again to be the default: after the shim goes, the engine's own choice of a
    // default is arbitrary.
    sqlite3_vfs_register(real, 1);
}

// Holds from the next write on, also for files already open through the shim; a code of 0 does the
// same as heal().
void FailingDisk::fail(int code)
{
    failWith = code;
}

void FailingDisk::heal()
{
    failWith = 0;
}

void forEachDiskFailure(const std::function<void(FailingDisk& disk, const DiskFailure& failure)>& body)
{
    static const DiskFailure failures[] = {
        {"disk full", SQLITE_FULL, 0, "No queda espacio en el disco: no se ha podido guardar en Contest.mdb."},
        {"write error", SQLITE_IOERR_WRITE, 1, "Error de lectura o escriptura del disc a Contest.mdb."},
    };
    for (const DiskFailure& f : failures) {
        SCOPED_TRACE(f.name);
        // New for each turn and gone at its end, so `body` must have closed its databases by the
        // time it returns.
        FailingDisk disk;
        state().Idioma = f.idioma;
        body(disk, f);
    }
    state().Idioma = 0;
}

}  // namespace kx::test
