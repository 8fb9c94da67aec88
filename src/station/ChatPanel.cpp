#include "station/ChatPanel.h"

#include "log/KeyPath.h"
#include "log/LogEntry.h"
#include "log/LogSession.h"
#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "log/WaitingWrites.h"
#include "schema/Database.h"
#include "shell/ProgramState.h"
#include "shell/WindowRoutines.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <optional>

namespace kx {

namespace {
constexpr int kChatTab = 3;
}  // namespace

ChatPanel::ChatPanel(LogWindow& log, QWidget* page, station::Operators::Elapsed elapsed)
    : QObject(page), log_(log), operators_(std::move(elapsed))
{
    setObjectName(QStringLiteral("ChatPanel"));
    text10_ = new QPlainTextEdit(page);
    text10_->setObjectName(QStringLiteral("Text10"));
    text10_->setReadOnly(true);
    outlinedWhileFocused(text10_);
    text10_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::TypeWriter);
    text10_->setFont(courier);
    dbList1_ = new QListWidget(page);
    dbList1_->setObjectName(QStringLiteral("DBList1"));
    outlinedWhileFocused(dbList1_);
    text9_ = new QLineEdit(page);
    text9_->setObjectName(QStringLiteral("Text9"));
    command10_ = new QPushButton(QStringLiteral("Enviar"), page);
    command10_->setObjectName(QStringLiteral("Command10"));

    auto* grid = new QGridLayout(page);
    grid->addWidget(text10_, 0, 0, 1, 2);
    grid->addWidget(dbList1_, 0, 2);
    grid->addWidget(text9_, 1, 0);
    grid->addWidget(command10_, 1, 1);
    grid->setColumnStretch(0, 1);

    timer4_ = new QTimer(this);
    timer4_->setObjectName(QStringLiteral("Timer4"));
    timer4_->setInterval(3000);
    timer6_ = new QTimer(this);
    timer6_->setObjectName(QStringLiteral("Timer6"));
    timer6_->setInterval(60000);
    connect(timer4_, &QTimer::timeout, this, &ChatPanel::poll);
    connect(timer6_, &QTimer::timeout, this, &ChatPanel::heartbeat);
    connect(command10_, &QPushButton::clicked, this, &ChatPanel::send);
    // Enter in the message box is "Enviar", and like it does nothing while the button is off.
    connect(text9_, &QLineEdit::returnPressed, command10_, &QPushButton::click);
    timer4_->start();
    timer6_->start();
}

void ChatPanel::heartbeat()
{
    try {
        const ProgramState& s = state();
        const bool logging = !log_.isSearchView() && log_.session();
        // Judged gone while it stood still (its machine asleep, its share
        // hung), its numbers went to the others: a log comes back, and shows
        // a number it holds again instead of one another station stores.
        if (!station::Operators::heartbeat(s.UsuariXarxa, s.LlistaActual) && logging)
            holdAgain_ = station::Operators::comeBack(s.UsuariXarxa, s.LlistaActual) || holdAgain_;
        if (holdAgain_ && logging) {
            log_.session()->holdSerial();
            holdAgain_ = false;
            log_.showNextSerial();
        }
    } catch (const DbError&) {
        // A busy or unreachable share: the next minute tries again, well
        // within the five minutes that would judge this station gone.
    }
}

void ChatPanel::poll()
{
    // Reading the list in closes the grid's cell editor, and moves the rows
    // under a key still being handled (its box up): what is typed would be
    // lost, or land on another QSO. The flag waits for the next poll.
    const LogEntry* entry = LogEntry::of(log_);
    const bool canRefresh = !log_.isSearchView() && log_.ready() && log_.qsos()->editingRow() < 0
                            && !(entry && (entry->typingInCell() || !entry->keys()->caughtUp()));
    station::Operators::Poll p;
    try {
        p = operators_.poll(state().UsuariXarxa, canRefresh);
    } catch (const DbError&) {
        // The next poll comes in 3 s. A refresh flag it took before failing
        // is not asked again: the list is read in then all the same.
        readAgain_ = readAgain_ || canRefresh;
        return;
    }
    if (p.refresh || (readAgain_ && canRefresh))
        readLogAgain();
    // The numbers the lines typed behind a held file will show, as fresh
    // as the poll: another station's new hold is passed over.
    if (LogEntry* own = LogEntry::of(log_); own && canRefresh)
        own->readNumbers();
    // Filled again only when it changed: cleared and filled, it is drawn
    // again at every poll of every station.
    if (p.operators != operatorsShown_) {
        dbList1_->clear();
        dbList1_->addItems(p.operators);
        operatorsShown_ = p.operators;
    }
    command10_->setEnabled(p.count != 1);
    // Only a message shown here takes the tabs: one left for another
    // operator would pull every station back to the chat at each poll.
    if (!p.received.isEmpty())
        log_.tabs()->setCurrentIndex(kChatTab);
    for (const QString& line : p.received)
        text10_->appendPlainText(line);
}

void ChatPanel::send()
{
    try {
        station::Operators::send(state().UsuariXarxa, text9_->text());
    } catch (const DbError&) {
        return;  // the text stays to be sent again
    }
    text9_->clear();
}

void ChatPanel::readLogAgain()
{
    if (const LogEntry* entry = LogEntry::of(log_); entry && entry->writes() && entry->writes()->waiting()) {
        // Reading the list again would drop the QSO that waits its turn: once it is stored.
        connect(entry->writes(), &WaitingWrites::done, this, &ChatPanel::readLogAgain, Qt::SingleShotConnection);
        return;
    }
    try {
        // A look at the file, not a wait: held, the window would stall at every poll.
        const LogSession* session = log_.session();
        const std::optional<Database::Patience> once =
            session ? std::optional<Database::Patience>(std::in_place, session->db(), Database::kOneLookMs) : std::nullopt;
        // After a reading cut short, the figures are read again whatever the rows say.
        readAgain_ = !readLogAgainNow(readAgain_);
    } catch (const DbError&) {
        // Another station holds the whole file past the wait: the rows shown
        // stay, and the next poll reads them again, the flag already taken.
        readAgain_ = true;
    }
}

bool ChatPanel::readLogAgainNow(bool whole)
{
    QTableView* grid = log_.grid();
    QsoGridModel* qsos = log_.qsos();
    const bool focused = grid->hasFocus();
    const QModelIndex current = grid->currentIndex();
    const int row = current.row();
    const qint64 id = row >= 0 && row < qsos->count() ? qsos->storedValue(row, QStringLiteral("ID")).toLongLong() : 0;
    // No cell is current on a list switched to while empty, before any
    // move: the operator is about to log its next QSO, in the callsign, as
    // the row change would have put him there. It may be the list's first
    // QSO, held by this station and made by another meanwhile.
    const bool newQso = !current.isValid() || log_.isNewQsoRow(row);
    const int column = current.isValid() ? current.column() : qsos->lastColumnOf(QStringLiteral("INDICATIU"));
    // The panels are read under the rows' lock: figures of one commit
    // beside rows of another would add up to nothing shown.
    const LogSession* session = log_.session();
    std::optional<LogSession::Panels> panels;
    const auto readPanels = [&] {
        if (session && !log_.countingFigures())
            panels = session->readPanels();
    };
    // Not one commit since the last reading: the rows, totals and figures
    // shown are the file's, and nothing is read or drawn again.
    if (!qsos->readChanges(readPanels, whole) && !whole)
        return true;
    // Standing on the next QSO, the operator stays there, wherever another
    // station's QSOs went; also where the figures could not be read after.
    const auto standBack = qScopeGuard([&] {
        const int back = newQso ? log_.newQsoRow() : id == 0 ? qsos->count() : qsos->rowOfId(id);
        const int at = back >= 0 ? back : qsos->count();
        grid->setCurrentIndex(qsos->index(at, qMax(0, column)));
        if (focused)
            grid->setFocus();
    });
    return log_.showPanels(std::move(panels));
}

}  // namespace kx
