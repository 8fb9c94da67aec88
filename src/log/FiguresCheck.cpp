#include "log/FiguresCheck.h"

#include "schema/Database.h"

#include <QMetaObject>

namespace kx {

FiguresCheck::FiguresCheck(QObject* parent) : QObject(parent) {}

FiguresCheck::~FiguresCheck()
{
    stop();
}

void FiguresCheck::stop()
{
    stop_->store(true);
    if (thread_.joinable())
        thread_.join();
}

void FiguresCheck::start(const Database& db, int idLlista)
{
    if (running_->load() && idLlista_ == idLlista)
        return;
    stop();
    // A check stopped keeps its own flag: nothing it says reaches this one.
    stop_ = std::make_shared<std::atomic_bool>(false);
    idLlista_ = idLlista;
    running_->store(true);
    const QString path = db.path();
    const bool peer = db.outsideSchema() != nullptr;
    thread_ = std::thread([this, path, peer, idLlista, stop = stop_, running = running_] {
        bool differed = false;
        try {
            const Database own = Database::openAlone(path, peer);
            differed = own.putListFiguresRightInTurns(idLlista, [stop] { return stop->load(); });
        } catch (const DbError&) {
            // Held past the waits, or gone: the next opening checks again.
        }
        running->store(false);
        // Queued to this object's thread; the destructor waits for this thread first.
        if (!stop->load())
            QMetaObject::invokeMethod(
                this,
                [this, idLlista, differed] {
                    if (differed)
                        emit putRight(idLlista);
                    emit ended(idLlista);
                },
                Qt::QueuedConnection);
    });
}

}  // namespace kx
