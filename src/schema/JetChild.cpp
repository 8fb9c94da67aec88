#include "schema/JetChild.h"

#include "schema/JetCatalog.h"
#include "schema/JetPages.h"
#include "schema/JetTableCopy.h"

#include <QFile>
#include <QFileInfo>

#include "schema/Libmdb.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define KX_NO_MEMORY_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define KX_NO_MEMORY_LIMIT 1
#endif
#endif

namespace kx::jet::detail {

std::string quoted(const char* name)
{
    std::string q = "\"";
    for (const char* p = name; *p; ++p) {
        q += *p;
        if (*p == '"')
            q += '"';
    }
    return q + "\"";
}

bool sameName(const char* a, const std::string& b)
{
    return g_ascii_strcasecmp(a, b.c_str()) == 0;
}

bool sameFieldName(const char* a, const std::string& b)
{
    // A name of a damaged file may be no UTF-8 at all: glib walks only valid text.
    if (!g_utf8_validate(a, -1, nullptr) || !g_utf8_validate(b.c_str(), -1, nullptr))
        return g_ascii_strcasecmp(a, b.c_str()) == 0;
    gchar* x = g_utf8_casefold(a, -1);
    gchar* y = g_utf8_casefold(b.c_str(), -1);
    const bool same = std::strcmp(x, y) == 0;
    g_free(x);
    g_free(y);
    return same;
}

ChildFailure tableFailure(const std::string& table, const std::string& spanish, const std::string& catalan)
{
    return {"tabla " + table + spanish, "taula " + table + catalan};
}

ChildFailure copyFailure(sqlite3* db, const std::string& engineText)
{
    switch (sqlite3_errcode(db) & 0xff) {
    case SQLITE_FULL:
        return {"no queda sitio en el disco para la copia", "no queda espai al disc per a la còpia"};
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        return {"el disco no deja escribir la copia", "el disc no deixa escriure la còpia"};
    default:
        return {"no se puede escribir la copia: " + engineText, "no es pot escriure la còpia: " + engineText};
    }
}

void check(sqlite3* db, int rc, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw copyFailure(db, std::string(what) + ": " + sqlite3_errmsg(db));
}

void run(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "error";
        sqlite3_free(error);
        throw copyFailure(db, text);
    }
}

namespace {

// libmdb takes a buffer of its bind size for every text property it reads
// from the catalog (a description, a caption of each column), and keeps it:
// while the catalog is read the size is that of the longest name or property
// text Access writes, in UTF-8.
constexpr size_t kCatalogBindSize = 4096;

const QString kUnreadable = QStringLiteral("no se puede leer");
const QString kUnreadableCa = QStringLiteral("no es pot llegir");

[[noreturn]] void refuse(const QString& path, const QString& spanish, const QString& catalan)
{
    throw JetError(path, spanish, catalan);
}

int pageSize(Kind k)
{
    return k == Kind::Jet3 ? 2048 : 4096;
}

// The program's table of that name the caller asked to fill, or null.
const TypedTable* typedTable(const TypedTarget* typed, const char* name)
{
    if (typed) {
        for (const TypedTable& t : typed->tables) {
            if (sameName(name, t.name))
                return &t;
        }
    }
    return nullptr;
}

void attachTarget(sqlite3* out, const TypedTarget& typed)
{
    sqlite3_stmt* attach = nullptr;
    check(out, sqlite3_prepare_v2(out, "ATTACH DATABASE ? AS target", -1, &attach, nullptr), "prepare");
    sqlite3_bind_text(attach, 1, typed.path.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(attach);
    sqlite3_finalize(attach);
    check(out, rc, "attach");
    // As the program's connections: relations checked. A refused row undoes
    // its own statement alone, so the journal stays, in memory: the caller
    // syncs the file once complete, and nothing reads it under its name.
    // The rows fill new pages in one pass: a large page cache would only
    // take fresh memory for each, half the time of the copy.
    run(out, "PRAGMA foreign_keys=ON; PRAGMA target.journal_mode=MEMORY; PRAGMA target.synchronous=OFF; "
             "PRAGMA target.cache_size=-2048");
}

void readInChild(const std::string& jetPath, const std::string& outPath, const std::vector<std::string>& only,
                 const TypedTarget* typed)
{
    MdbHandle* mdb = mdb_open(jetPath.c_str(), MDB_NOFLAGS);
    if (!mdb)
        throw ChildFailure{"libmdb no lo abre", "libmdb no l'obre"};
    readWholePagesOnly(mdb, jetPath);
    mdb_set_bind_size(mdb, kCatalogBindSize);
    const unsigned long live = checkCatalogPages(mdb);
    if (!mdb_read_catalog(mdb, MDB_ANY))
        throw ChildFailure{"catálogo ilegible", "catàleg il·legible"};
    checkCatalog(mdb, live);
    // A long text of a row comes whole up to the program's bound on a value.
    mdb_set_bind_size(mdb, kBindSize);
    sqlite3* out = nullptr;
    // Of the child's threads only the one that stores the rows calls the
    // engine (the other reads the Jet pages alone): the engine need not lock
    // the connection at each call.
    if (sqlite3_open_v2(outPath.c_str(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK)
        throw ChildFailure{"no se puede crear la copia", "no es pot crear la còpia"};
    run(out, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
    if (typed)
        attachTarget(out, *typed);
    run(out, "BEGIN");
    run(out, "CREATE TABLE \"jet skipped\" (tbl TEXT, col TEXT, reason TEXT, n INTEGER)");
    run(out, "CREATE TABLE \"jet tables\" (name TEXT, rows INTEGER)");
    if (typed) {
        run(out, "CREATE TABLE \"jet stored\" (tbl TEXT, rows INTEGER, stored INTEGER)");
        run(out, "CREATE TABLE \"jet refused\" (tbl TEXT, code INTEGER, reason TEXT, n INTEGER)");
    }
    sqlite3_stmt* listed = nullptr;
    check(out, sqlite3_prepare_v2(out, "INSERT INTO \"jet tables\" VALUES (?, ?)", -1, &listed, nullptr), "prepare");
    std::vector<char> text(kBindSize + 1);
    std::vector<MdbCatalogEntry*> tables;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
            continue;
        sqlite3_reset(listed);
        sqlite3_bind_text(listed, 1, entry->object_name, -1, SQLITE_TRANSIENT);
        // The rows its definition counts, read from that page alone.
        if (mdb_read_pg(mdb, entry->table_pg) == mdb->fmt->pg_size && mdb->pg_buf[0] == MDB_PAGE_TABLE)
            sqlite3_bind_int64(listed, 2, mdb_get_int32(mdb->pg_buf, mdb->fmt->tab_num_rows_offset));
        else
            sqlite3_bind_null(listed, 2);
        check(out, sqlite3_step(listed), "insert");
        tables.push_back(entry);
    }
    sqlite3_finalize(listed);
    // The tables asked for in the order asked, parents before the rows that
    // refer to them; all of them in the catalog's order when none is named.
    std::vector<MdbCatalogEntry*> copied;
    if (only.empty())
        copied = tables;
    for (const std::string& t : only) {
        for (MdbCatalogEntry*& entry : tables) {
            if (entry && sameName(entry->object_name, t)) {
                copied.push_back(entry);
                entry = nullptr;
            }
        }
    }
    // Jet names no two tables alike, in any case.
    for (size_t i = 0; i < copied.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (sameName(copied[i]->object_name, copied[j]->object_name))
                throw ChildFailure{std::string("catálogo dañado: la tabla ") + copied[i]->object_name + " figura dos veces",
                                   std::string("catàleg malmès: la taula ") + copied[i]->object_name +
                                       " hi figura dues vegades"};
        }
    }
    for (MdbCatalogEntry* entry : copied)
        copyTable(mdb, entry, out, text, typedTable(typed, entry->object_name));
    run(out, "COMMIT");
    if (sqlite3_close(out) != SQLITE_OK)
        throw ChildFailure{"no se puede cerrar la copia", "no es pot tancar la còpia"};
    mdb_close(mdb);
}

#ifndef KX_NO_MEMORY_LIMIT
// The address space the process holds, read without allocating: the child
// of a fork starts with all of the program's.
rlim_t addressSpace()
{
    char text[64] = {};
    const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0)
        return 0;
    return rlim_t(std::strtoull(text, nullptr, 10)) * rlim_t(sysconf(_SC_PAGESIZE));
}
#endif

[[noreturn]] void childMain(pid_t parent, int reportFd, const std::string& jetPath, const std::string& outPath,
                            const std::vector<std::string>& only, const TypedTarget* typed, const ReadLimits& limits,
                            int seconds)
{
    // The reading is the parent's: it ends with it, also when the parent
    // was gone before this was asked.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(3);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0)
        dup2(devNull, STDERR_FILENO), dup2(devNull, STDOUT_FILENO);
#ifndef KX_NO_MEMORY_LIMIT
    // The thread that reads the rows allocates from the process's one heap:
    // a heap of its own reserves more address space than the bound leaves,
    // and without one each of its allocations would be a call to the system.
    mallopt(M_ARENA_MAX, 1);
    const rlim_t bound = addressSpace() + rlim_t(limits.memoryBytes);
    const rlimit memory{bound, bound};
    setrlimit(RLIMIT_AS, &memory);
#else
    (void)limits;
#endif
    const rlimit cpu{rlim_t(seconds), rlim_t(seconds + 1)};
    setrlimit(RLIMIT_CPU, &cpu);
    // libmdb ends the process on some damage it meets: the child then ends
    // there, saying so, and never runs the exit handlers of the program it
    // was forked from, which may wait for threads the child does not have.
    static int exitReportFd = -1;
    exitReportFd = reportFd;
    on_exit(
        [](int, void*) {
            static const char said[] = "libmdb se detuvo a media lectura\0libmdb es va aturar a mitja lectura";
            (void)!write(exitReportFd, said, sizeof said - 1);
            _exit(3);
        },
        nullptr);
    ChildFailure failure;
    try {
        readInChild(jetPath, outPath, only, typed);
    } catch (const ChildFailure& f) {
        failure = f;
    } catch (const std::bad_alloc&) {
        failure = {"memoria agotada", "memòria esgotada"};
    }
    if (!failure.spanish.empty()) {
        // Both texts, parted by a NUL, which no name libmdb gives holds.
        const std::string both = failure.spanish + '\0' + failure.catalan;
        (void)!write(reportFd, both.data(), both.size());
        _exit(3);
    }
    _exit(0);
}

qint64 nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

void readJet(const QString& jetPath, const QString& sqlitePath, const QStringList& onlyTables, const ReadLimits& limits,
             const TypedTarget* typed)
{
    const Kind kind = kindOf(jetPath);
    if (kind == Kind::NotJet)
        refuse(jetPath, QStringLiteral("no es una base de datos Jet"), QStringLiteral("no és una base de dades Jet"));
    if (kind == Kind::Newer)
        refuse(jetPath, QStringLiteral("versión de Access posterior a Jet 4, no se lee"),
               QStringLiteral("versió d'Access posterior a Jet 4, no es llegeix"));
    const QFileInfo fi(jetPath);
    const qint64 page = pageSize(kind);
    // A part page past the whole ones is no damage: the reader sees whole
    // pages only, and a table or memo that needed the part page is refused
    // by the checks of each.
    if (fi.size() / page < 3)
        refuse(jetPath, QStringLiteral("fichero cortado: le faltan las páginas del catálogo"),
               QStringLiteral("fitxer tallat: li falten les pàgines del catàleg"));
    // Jet addresses no more (1 GB in Jet 3, 2 GB in Jet 4); the reader's
    // time grows with the size, so a larger file (a sparse one) would hold
    // it for hours.
    const qint64 largest = qint64(kind == Kind::Jet3 ? 1 : 2) << 30;
    if (fi.size() > largest)
        refuse(jetPath, QStringLiteral("pasa de %1 GB, más de lo que cabe en una base de datos Jet").arg(largest >> 30),
               QStringLiteral("passa de %1 GB, més del que cap en una base de dades Jet").arg(largest >> 30));
    if (QFileInfo::exists(sqlitePath))
        throw DbError(QStringLiteral("%1: ya existe").arg(sqlitePath), QStringLiteral("%1: ja existeix").arg(sqlitePath));

    const int seconds = limits.seconds > 0 ? limits.seconds : int(60 + 2 * (fi.size() >> 20));
    const std::string jet = QFile::encodeName(fi.absoluteFilePath()).toStdString();
    const std::string out = QFile::encodeName(sqlitePath).toStdString();
    std::vector<std::string> only;
    for (const QString& t : onlyTables)
        only.push_back(t.toStdString());

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        refuse(jetPath, kUnreadable, kUnreadableCa);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        refuse(jetPath, kUnreadable, kUnreadableCa);
    }
    if (pid == 0) {
        close(pipeFds[0]);
        childMain(parent, pipeFds[1], jet, out, only, typed, limits, seconds);
    }
    close(pipeFds[1]);
    QByteArray report;
    const qint64 deadline = nowMs() + qint64(seconds) * 1000;
    bool timedOut = false;
    for (;;) {
        const qint64 left = deadline - nowMs();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{pipeFds[0], POLLIN, 0};
        const int ready = poll(&p, 1, int(qMin<qint64>(left, 100)));
        if (limits.waiting)
            limits.waiting();
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        char buffer[512];
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;  // the child has ended and closed its end
        if (report.size() < 4096)
            report.append(buffer, int(got));
    }
    close(pipeFds[0]);
    if (timedOut)
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const auto fail = [&](const QString& spanish, const QString& catalan) {
        QFile::remove(sqlitePath);
        refuse(jetPath, spanish, catalan);
    };
    if (timedOut)
        fail(QStringLiteral("la lectura pasa de %1 segundos").arg(seconds),
             QStringLiteral("la lectura passa de %1 segons").arg(seconds));
    if (WIFSIGNALED(status))
        fail(QStringLiteral("el lector se detuvo con la señal %1").arg(WTERMSIG(status)),
             QStringLiteral("el lector es va aturar amb el senyal %1").arg(WTERMSIG(status)));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (report.isEmpty())
            fail(kUnreadable, kUnreadableCa);
        const qsizetype gap = report.indexOf('\0');
        const QString spanish = QString::fromUtf8(report.left(gap < 0 ? report.size() : gap));
        fail(spanish, gap < 0 ? spanish : QString::fromUtf8(report.mid(gap + 1)));
    }
}

}  // namespace kx::jet::detail
