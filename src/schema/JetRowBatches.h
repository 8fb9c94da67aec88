#pragma once

#include <sqlite3.h>

#include <array>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kx::jet::detail {

// Rows a statement stores in the program's table: the engine keeps a table's
// key counter, and undoes a refused statement, once a statement, which row
// by row costs as much as storing the row itself.
constexpr int kRowsAStatement = 64;

// A value of a Jet row as read, held until the engine stores it: a text's
// bytes are in its batch's arena.
struct Cell {
    enum Kind : unsigned char { Null, Whole, Real, Text, Blob, Moment };
    Kind kind = Null;
    unsigned size = 0;
    union {
        sqlite3_int64 integer = 0;
        double number;  // a moment's days where the engine words it
        size_t at;
    };
    void whole(sqlite3_int64 v)
    {
        kind = Whole;
        integer = v;
    }
    void real(double v)
    {
        kind = Real;
        number = v;
    }
};

// Rows read, a statement's worth at a time.
struct RowBatch {
    std::vector<Cell> cells;  // a row's columns after another's
    std::string arena;
    int rows = 0;
    std::array<std::optional<sqlite3_int64>, kRowsAStatement> keys;
    void bytes(Cell& cell, Cell::Kind kind, const char* p, size_t n)
    {
        cell.kind = kind;
        cell.at = arena.size();
        cell.size = unsigned(n);
        arena.append(p, n);
    }
    const char* bytesOf(const Cell& cell) const { return arena.data() + cell.at; }
};

// The batches between the thread that reads the rows and the one that
// stores them, in the order read; each is read into again once stored.
// Each side that has to wait sleeps until the other is well ahead: on a
// busy machine a thread woken takes milliseconds to run again, and woken
// at each batch the two would wait for each other most of the time.
class RowBatches {
public:
    // For rows of `columns` columns; a batch takes room for its cells when
    // first filled, so a small table uses one.
    explicit RowBatches(size_t columns) : columns_(columns), batches_(kHeld) {}
    // The reader's next batch; null once the storing has stopped.
    RowBatch* toFill()
    {
        std::unique_lock lock(mutex_);
        if (filled_ - stored_ == batches_.size()) {
            readerWaits_ = true;
            toRead_.wait(lock, [&] { return stopped_ || filled_ - stored_ <= batches_.size() / 2; });
            readerWaits_ = false;
        }
        if (stopped_)
            return nullptr;
        RowBatch* batch = &batches_[filled_ % batches_.size()];
        batch->cells.resize(columns_ * kRowsAStatement);
        batch->arena.clear();
        return batch;
    }
    void filled()
    {
        const std::lock_guard lock(mutex_);
        ++filled_;
        if (storerWaits_ && filled_ - stored_ >= kHeld / 8)
            toStore_.notify_one();
    }
    // The reading is over, failed where `failure`.
    void finish(std::exception_ptr failure)
    {
        const std::lock_guard lock(mutex_);
        finished_ = true;
        failure_ = failure;
        toStore_.notify_one();
    }
    // The next batch to store; null once all are stored. Throws what the reading threw.
    RowBatch* toStore()
    {
        std::unique_lock lock(mutex_);
        if (!failure_ && filled_ == stored_ && !finished_) {
            storerWaits_ = true;
            toStore_.wait(lock, [&] { return failure_ || finished_ || filled_ - stored_ >= kHeld / 8; });
            storerWaits_ = false;
        }
        if (failure_)
            std::rethrow_exception(failure_);
        return filled_ > stored_ ? &batches_[stored_ % batches_.size()] : nullptr;
    }
    void stored()
    {
        const std::lock_guard lock(mutex_);
        ++stored_;
        if (readerWaits_ && filled_ - stored_ <= batches_.size() / 2)
            toRead_.notify_one();
    }
    void stop()
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        toRead_.notify_one();
    }

private:
    // At most about 8,000 rows, a few megabytes.
    static constexpr size_t kHeld = 128;
    size_t columns_;
    std::mutex mutex_;
    std::condition_variable toRead_, toStore_;
    std::vector<RowBatch> batches_;
    size_t filled_ = 0;
    size_t stored_ = 0;
    bool readerWaits_ = false;
    bool storerWaits_ = false;
    bool finished_ = false;
    bool stopped_ = false;
    std::exception_ptr failure_;
};

}  // namespace kx::jet::detail
