#pragma once

#include <QObject>
#include <QString>

#include <deque>
#include <functional>

class QLabel;
class QTimer;

namespace kx {

class Database;
class LogWindow;

// The log's QSO writes take their turn on Contest.mdb. While another
// station holds the file (a recount, a list of changes) a write waits
// without freezing the window, which says that it waits; it runs as soon as
// the file is free, and the writes asked for meanwhile follow in order. The
// window is busy until then: its key path holds what is typed meanwhile
// until done().
class WaitingWrites : public QObject {
    Q_OBJECT
public:
    explicit WaitingWrites(LogWindow& log);

    // Runs `write` now when the file is free, else once it is. The write
    // runs inside the transaction its turn began; it finishes it with
    // commitTurn() (or rollbackTurn() on a failure), and whatever it leaves
    // open is committed after it.
    void run(std::function<void()> write);
    void commitTurn();
    void rollbackTurn();

    // The window goes: what waits is written now, waiting for the file as
    // any write does.
    void finishNow();

    // Writes wait for the file: the window is busy.
    bool waiting() const { return !queue_.empty(); }
    // A write asked for now runs at once, unless the file is held: none
    // waits or runs.
    bool idle() const { return queue_.empty() && !running_; }
    // They wait because another station held the file, not behind a write
    // of this station's own (a box up in it): since a look found it held,
    // until nothing waits any more.
    bool heldByAnother() const { return heldByAnother_ && !queue_.empty(); }

signals:
    // Nothing waits any more.
    void done();
    // A write found the file held by another station: it waits.
    void held();

private:
    const Database* contest() const;
    void runQueued();
    void showWaiting(bool on);

    LogWindow& log_;
    std::deque<std::function<void()>> queue_;
    QTimer* retry_ = nullptr;
    QLabel* notice_ = nullptr;
    bool turn_ = false;     // a transaction this object began is open
    bool running_ = false;  // a write of the queue runs now
    bool heldByAnother_ = false;
};

}  // namespace kx
