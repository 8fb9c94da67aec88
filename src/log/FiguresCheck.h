#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

namespace kx {

class Database;

// A list's kept figures checked against a whole count once its log is open,
// on a thread and a connection of their own: the window goes on meanwhile,
// and other stations' writes pass between the count's turns.
class FiguresCheck : public QObject {
    Q_OBJECT
public:
    explicit FiguresCheck(QObject* parent = nullptr);
    // Stops the check and waits for its turn to end.
    ~FiguresCheck() override;

    // Checks `idLlista` on `db`'s file, unless a check of it is running; a
    // check of another list is stopped first.
    void start(const Database& db, int idLlista);
    bool running() const { return running_->load(); }

signals:
    // The figures differed and are put right: on the thread that started the check.
    void putRight(int idLlista);
    // The check ended, whether or not it kept the figures (held, or the file
    // kept changing): on the thread that started it. Not where it was stopped.
    void ended(int idLlista);

private:
    void stop();
    std::thread thread_;
    std::shared_ptr<std::atomic_bool> stop_ = std::make_shared<std::atomic_bool>(false);
    std::shared_ptr<std::atomic_bool> running_ = std::make_shared<std::atomic_bool>(false);
    int idLlista_ = 0;
};

}  // namespace kx
