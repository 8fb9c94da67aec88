#include "FuzzSupport.h"

#include "exchange/TransferFile.h"
#include "schema/ProgramFolder.h"
#include "schema/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace kx::fuzz {

namespace {

QTemporaryDir* scratchDir = nullptr;
// Held for the whole run: the shared connections stay open between inputs.
Database* contest = nullptr;
Database* extres = nullptr;

}  // namespace

void start(int* argc, char*** argv)
{
    // Before the engine starts: counting memory would serialise every
    // allocation of the runs on one lock.
    if (sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) != SQLITE_OK) {
        std::fprintf(stderr, "cannot configure the engine\n");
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

namespace {

template <class Logs, class Contests>
void readTransfer(TransferReader reader, Logs logs, Contests contests)
{
    if (reader != TransferReader::Import) {
        try {
            (void)logs();
        } catch (const ImportError&) {
        }
    }
    if (reader == TransferReader::Gathering)
        return;
    TransferListing listing;
    try {
        listing = contests();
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

}  // namespace

void readTransferFile(const QString& path, TransferReader reader)
{
    readTransfer(reader, [&] { return readTransferLogs(path); }, [&] { return readTransferContests(path); });
}

void readTransferImage(const QByteArray& bytes, TransferReader reader)
{
    static const QString name = QStringLiteral("KXfuzz.Mdb");
    readTransfer(reader, [&] { return readTransferLogs(name, bytes); }, [&] { return readTransferContests(name, bytes); });
}

}  // namespace kx::fuzz

// Defaults of the address checker for every harness (ASAN_OPTIONS still
// overrides them). Freed blocks wait in a quarantine of 2 MB before reuse,
// not 256: an input frees far more than either, so the larger one only sent
// each allocation to memory long out of the caches, which cost a quarter of
// the inputs a second; a block used soon after it was freed is still caught.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=2";
}
