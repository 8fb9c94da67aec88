#include "log/WaitingWrites.h"

#include "log/LogSession.h"
#include "log/LogWindow.h"
#include "log/NewQso.h"
#include "log/Notices.h"
#include "shell/ProgramState.h"

#include <QApplication>
#include <QLabel>
#include <QTableView>
#include <QTimer>

namespace kx {

namespace {

// One look at the file: the window must not stall while another station
// holds it for seconds.
constexpr int kPatienceMs = 20;
constexpr int kRetryMs = 150;

}  // namespace

WaitingWrites::WaitingWrites(LogWindow& log) : QObject(&log), log_(log)
{
    setObjectName(QStringLiteral("WaitingWrites"));
    retry_ = new QTimer(this);
    retry_->setSingleShot(true);
    retry_->setInterval(kRetryMs);
    connect(retry_, &QTimer::timeout, this, &WaitingWrites::runQueued);
}

const Database* WaitingWrites::contest() const
{
    const LogSession* s = log_.session();
    return s ? &s->db() : nullptr;
}

void WaitingWrites::run(std::function<void()> write)
{
    queue_.push_back(std::move(write));
    if (queue_.size() == 1 && !retry_->isActive())
        runQueued();
}

void WaitingWrites::commitTurn()
{
    if (!turn_)
        return;
    turn_ = false;
    if (const Database* db = contest())
        db->commit();
}

void WaitingWrites::rollbackTurn()
{
    if (!turn_)
        return;
    turn_ = false;
    if (const Database* db = contest())
        db->rollback();
}

void WaitingWrites::runQueued()
{
    if (running_)
        return;
    while (!queue_.empty()) {
        if (const Database* db = contest()) {
            bool free = true;
            try {
                free = beginIfFree(*db, kPatienceMs);
                turn_ = free;
            } catch (const DbError&) {
                // Not another station's hold: the write meets the failure and tells it.
            }
            if (!free) {
                heldByAnother_ = true;
                emit held();
                showWaiting(true);
                retry_->start();
                return;
            }
        }
        const std::function<void()> write = std::move(queue_.front());
        queue_.pop_front();
        running_ = true;
        try {
            write();
        } catch (const DbError& e) {
            // Each write tells its own failures; one that slipped through
            // must not leave the turn's transaction open, nor leave through
            // the retry timer's slot, which would end the station.
            running_ = false;
            try {
                rollbackTurn();
            } catch (const DbError&) {
            }
            tellWriteFailure(&log_, e, QStringLiteral("No se ha podido completar la operación en el log."),
                             QStringLiteral("No s'ha pogut completar l'operació al log."));
        }
        running_ = false;
        try {
            commitTurn();
        } catch (const DbError&) {
            // The write finishes its own turn; one it left open had nothing to keep.
        }
    }
    showWaiting(false);
    heldByAnother_ = false;
    if (!waiting())
        emit done();
}

void WaitingWrites::finishNow()
{
    retry_->stop();
    while (!queue_.empty()) {
        const std::function<void()> write = std::move(queue_.front());
        queue_.pop_front();
        write();
    }
    showWaiting(false);
}

void WaitingWrites::showWaiting(bool on)
{
    if (!on) {
        if (notice_)
            notice_->hide();
        return;
    }
    showAtGridFoot(notice_, log_.grid(), QStringLiteral("WritesWaiting"), QStringLiteral("#ffff80"), true,
                   state().Idioma == 1 ? QStringLiteral("Un altre lloc està escrivint al log: el QSO es desarà quan "
                                                        "acabi. Podeu continuar escrivint.")
                                       : QStringLiteral("Otro puesto está escribiendo en el log: el QSO se guardará "
                                                        "en cuanto termine. Puede seguir escribiendo."),
                   0);
}

}  // namespace kx
