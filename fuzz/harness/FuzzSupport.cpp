#include "FuzzSupport.h"

#include "exchange/TransferFile.h"
#include "schema/ProgramFolder.h"
#include "schema/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace kx::fuzz {

namespace {

QTemporaryDir* scratchDir = nullptr;
// Held for the whole run: the shared connections stay open between inputs.
Database* contest = nullptr;
Database* extres = nullptr;

// The engine's small blocks, kept by size when freed and given out again:
// each of its allocations through the sanitizer's allocator (a cold block, a
// stack taken) cost a third of a run. Every block is still the sanitizer's,
// of the size asked for rounded to 8, so reading past one is caught and one
// never freed is still a leak; only a block used after the engine freed it
// goes unseen, as it does inside the engine, which is not instrumented.
constexpr std::size_t kSmallest = 8;
constexpr std::size_t kLargestKept = 4096;
constexpr int kKeptPerSize = 2048;

struct FreeBlock {
    FreeBlock* next;
};

FreeBlock* kept[kLargestKept / kSmallest + 1];
int keptCount[kLargestKept / kSmallest + 1];

std::size_t roundUp(std::size_t n) { return (n + kSmallest - 1) & ~(kSmallest - 1); }

// The engine counts no memory (which would ask each block's size on every
// allocation and free), so it no longer serializes these calls.
std::mutex keptLock;

void* engineMalloc(int n)
{
    const std::size_t size = roundUp(std::size_t(std::max(n, 1)));
    if (size <= kLargestKept) {
        const std::size_t c = size / kSmallest;
        const std::lock_guard<std::mutex> hold(keptLock);
        if (FreeBlock* b = kept[c]) {
            kept[c] = b->next;
            --keptCount[c];
            return b;
        }
    }
    return std::malloc(size);
}

void engineFree(void* p)
{
    if (!p)
        return;
    const std::size_t size = malloc_usable_size(p);
    if (size <= kLargestKept && size % kSmallest == 0) {
        const std::size_t c = size / kSmallest;
        const std::lock_guard<std::mutex> hold(keptLock);
        if (keptCount[c] < kKeptPerSize) {
            kept[c] = new (p) FreeBlock{kept[c]};
            ++keptCount[c];
            return;
        }
    }
    std::free(p);
}

int engineSize(void* p) { return p ? int(malloc_usable_size(p)) : 0; }

void* engineRealloc(void* p, int n)
{
    const std::size_t size = roundUp(std::size_t(std::max(n, 1)));
    const std::size_t old = malloc_usable_size(p);
    if (old == size)
        return p;
    void* q = engineMalloc(n);
    if (q) {
        std::memcpy(q, p, std::min(old, size));
        engineFree(p);
    }
    return q;
}

int engineRoundup(int n) { return int(roundUp(std::size_t(n))); }
int engineInit(void*) { return SQLITE_OK; }
void engineShutdown(void*) {}

}  // namespace

void start(int* argc, char*** argv)
{
    // Before the engine starts: it takes its allocator only then.
    static const sqlite3_mem_methods methods{&engineMalloc, &engineFree, &engineRealloc, &engineSize,
                                             &engineRoundup, &engineInit, &engineShutdown, nullptr};
    if (sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) != SQLITE_OK
        || sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) != SQLITE_OK) {
        std::fprintf(stderr, "cannot give the engine its allocator\n");
        std::abort();
    }
    static QCoreApplication app(*argc, *argv);
    // In memory where the system has a folder there: the files of an input
    // then cost no disk writes, which would bound how many inputs run.
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    scratchDir = shm.isDir() && shm.isWritable() ? new QTemporaryDir(QStringLiteral("/dev/shm/kx-fuzz-XXXXXX"))
                                                 : new QTemporaryDir;
    // A run ends by exit(): the folder, in memory, goes with it.
    std::atexit([] { delete scratchDir; });
    const QString folder = QDir(scratchDir->path()).filePath(QStringLiteral("program"));
    QDir().mkpath(folder);
    try {
        Schema::layOut(folder);
    } catch (const DbError& e) {
        std::fprintf(stderr, "cannot lay out the program folder: %s\n", e.what());
        std::abort();
    }
    ProgramFolder::setPath(folder);
    contest = new Database(Database::open(QStringLiteral("Contest.mdb")));
    extres = new Database(Database::open(QStringLiteral("Extres.mdb")));
    // A scratch folder: nothing needs to reach the disk.
    for (const Database* db : {contest, extres})
        db->exec(QStringLiteral("PRAGMA synchronous = OFF"));
}

QByteArray bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

QString scratch(const QString& relative) { return QDir(scratchDir->path()).filePath(relative); }

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

Database contestDb() { return *contest; }
Database extresDb() { return *extres; }

ContestsAdded::ContestsAdded()
    : last_(contestDb().scalar(QStringLiteral("SELECT coalesce(max([NUM CONTEST]), 0) FROM [Dades generals]")).toLongLong())
{
}

ContestsAdded::~ContestsAdded()
{
    contestDb().exec(QStringLiteral("DELETE FROM [Dades generals] WHERE [NUM CONTEST] > ?"), {last_});
}

void readTransferFile(const QString& path)
{
    try {
        (void)readTransferLogs(path);
    } catch (const ImportError&) {
    }
    TransferListing listing;
    try {
        listing = readTransferContests(path);
    } catch (const ImportError&) {
        return;
    }
    const ContestsAdded added;
    for (const TransferContest& c : listing.contests.mid(0, 4)) {
        try {
            (void)importTransferContest(contestDb(), c);
        } catch (const ImportError&) {
        }
    }
}

}  // namespace kx::fuzz
