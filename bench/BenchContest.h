#pragma once

// What the side-by-side benchmarks share: a contest of 5,000, 50,000 or
// 200,000 QSOs over ten lists, built once per process and size; program
// folders made from it; and the plain SQLite connection the baselines use.
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kx::bench {

inline constexpr int kLists = 10;
// The rows a log window shows at once, read as it opens or follows a list.
inline constexpr int kScreenRows = 40;

// Every benchmark of a program/baseline pair: the three contest sizes
// (total QSOs over the ten lists), each run once per repetition, three
// repetitions reported as their median, wall time.
void atSizes(benchmark::internal::Benchmark* b);

// A contest of a serial-number exchange scored by distance, with squares as
// multipliers, two parts, three modes and ten lists of one band each (or one
// list of 144 MHz holding every QSO, for the log's opening). Its
// QSOs are spread over a quarter as many stations, each worked on about
// four bands; one in 25 has a locator one square off and one in 25 a
// wrong digit in the callsign (so the log check runs its candidate
// look-ups), one in 97 is a duplicate and one in 211 is annulled. Built
// once per process and size into a program folder that no benchmark changes.
struct SizedContest {
    int qsos = 0;
    int lists = kLists;
    QString folder;
    int contest = 0;
    QList<int> listIds;   // by band
    int openedList = 0;   // the 144 MHz list: opened in the log and checked
    int qsosPerList() const { return qsos / lists; }

    static const SizedContest& of(int qsos, int lists = kLists);
};

// The program folder a benchmark works in, current while it lives: the
// contest's own folder for one that only reads, a copy for one that writes.
class Workspace {
public:
    Workspace(int qsos, bool copy, int lists = kLists);
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    const SizedContest& contest;
    QString folder() const { return folder_; }
    QString file(const QString& name) const;
    // Puts the contest's databases back as they were built (every connection
    // closed first).
    void restore();
    // A scratch folder for files a benchmark writes.
    QString out() const { return out_.path(); }
    QString outFile(const QString& name) const { return out_.filePath(name); }

private:
    std::unique_ptr<QTemporaryDir> copy_;
    QString folder_;
    QTemporaryDir out_;
};

// A connection of its own on a database file, straight on the SQLite C API,
// opened as the program opens its files (rollback journal, full sync,
// foreign keys on).
class Sqlite {
public:
    explicit Sqlite(const QString& path);
    ~Sqlite();
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;
    sqlite3* handle() const { return db_; }
    void exec(const char* sql) const;
    // A scalar of a query without parameters.
    std::int64_t integer(const char* sql) const;

private:
    sqlite3* db_ = nullptr;
};

// A prepared statement, finalized with the object.
class Statement {
public:
    Statement(const Sqlite& db, const char* sql);
    Statement(const Sqlite& db, const std::string& sql) : Statement(db, sql.c_str()) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int i, std::int64_t v);
    Statement& bind(int i, const char* text, int size = -1);
    Statement& bind(int i, const std::string& text) { return bind(i, text.data(), int(text.size())); }
    Statement& bindNull(int i);
    // The next row; false at the end (the statement is then reset).
    bool step();
    // Runs a statement that returns no rows.
    void run();
    void reset();

    std::int64_t integer(int c) const { return sqlite3_column_int64(st_, c); }
    double real(int c) const { return sqlite3_column_double(st_, c); }
    // "" for Null.
    const char* text(int c) const;
    int bytes(int c) const { return sqlite3_column_bytes(st_, c); }
    bool isNull(int c) const { return sqlite3_column_type(st_, c) == SQLITE_NULL; }
    int columns() const { return sqlite3_column_count(st_); }
    sqlite3_stmt* handle() const { return st_; }

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

// The distance in whole km between the centres of two six-character
// locators (four characters are taken as their centre), on an earth of
// 40009 km; 0 when either is missing or malformed.
int plainDistance(const char* a, const char* b);
// Registers plainDistance as SQL function kx_qrb(a, b).
void addDistanceFunction(const Sqlite& db);

// Bytes the heap holds now.
std::int64_t heapInUse();

// The callsign and locator of station `n`, as the contest logs them.
std::string stationCall(int n);
std::string stationLocator(int n);

// The transfer file of `contest` the plain way: a new database beside
// `path`, the logging database `source` attached to it, each of the eight
// tables made with the logging database's columns and types and filled with
// the contest's rows in one statement inside the engine, one transaction,
// then the file put in place under its name.
void writePlainTransferFile(const QString& source, int contest, const QString& path);

// Total size of the files in a folder.
std::int64_t folderBytes(const QString& folder);

}  // namespace kx::bench
