#include "log/ListSwitch.h"

#include "log/KeyPath.h"
#include "log/LogEntry.h"
#include "log/LogMap.h"
#include "log/LogSession.h"
#include "log/LogWindow.h"
#include "log/NewQso.h"
#include "log/QsoGridModel.h"
#include "log/RowChange.h"
#include "log/StationTables.h"
#include "log/WaitingWrites.h"
#include "scoring/ListTotals.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"

#include <QComboBox>
#include <QPointer>
#include <QLabel>
#include <QTableView>

#include <memory>

namespace kx::listswitch {

namespace {

const QString kListSelection = QStringLiteral("[qso].[id] > 0 AND [id llista] = ?");

// The chooser names the list the log shows, the one its lines go to.
void showOpenList(const LogWindow& log, QComboBox* chooser)
{
    if (const LogSession* open = log.session())
        if (const int shown = chooser->findData(open->idLlista()); shown >= 0)
            chooser->setCurrentIndex(shown);
}

}  // namespace

void install(LogWindow& log)
{
    MainWindow* m = MainWindow::instance();
    if (!m || log.isSearchView())
        return;
    QComboBox* chooser = m->logChooser();
    QObject::connect(chooser, &QComboBox::activated, &log, [&log, chooser](int entry) {
        // A QSO waiting for another station's write goes to the list it was
        // typed for: the switch waits behind it (below). Keys typed before
        // the pick and not yet handled would go to the list picked: with
        // them waiting the chooser stays on the list they were typed for.
        LogEntry* e = LogEntry::of(log);
        // Picked with the mouse, the chooser has the keyboard: what he types
        // next goes where he types, never into the chooser, whose arrows
        // would pick again.
        if (e && chooser->hasFocus())
            e->focusForTyping();
        if (e && e->writes() && e->writes()->waiting() && e->keys() && e->keys()->keysQueued()) {
            showOpenList(log, chooser);
            return;
        }
        // So does a line typed at a box and not given back yet: it would come
        // back on the other list's line. It comes back now, on its own list.
        if (e && e->keys() && e->keys()->boxesTypedAt() > 0) {
            showOpenList(log, chooser);
            e->keys()->giveBackNow();
            return;
        }
        const int chosen = chooser->itemData(entry).toInt();
        const QPointer<LogWindow> alive(&log);
        const auto switchNow = [alive, chooser, chosen] {
            if (!alive)
                return;
            if (LogEntry* waited = LogEntry::of(*alive))
                waited->switchWaits(0);
            try {
                switchList(*alive, chosen);
            } catch (const DbError& failure) {
                showOpenList(*alive, chooser);
                sayAsIs(alive, MsgIcon::Critical, failure.message(), QStringLiteral("Error"));
            }
        };
        if (!e || !e->writes()) {
            switchNow();
            return;
        }
        // The switch writes the list left: while another station holds the
        // file it waits its turn as a QSO's write does, never failing for
        // it, and the keys typed after it wait with it, for the list chosen.
        e->writes()->run(switchNow);
        if (e->writes()->waiting())
            e->switchWaits(chosen);
        if (e->writes()->waiting() && e->keys())
            QObject::connect(e->writes(), &WaitingWrites::done, &log,
                             [held = std::make_shared<KeyPath::Hold>(e->keys()->hold())] {}, Qt::SingleShotConnection);
    });
}

bool switchList(LogWindow& log, int idLlista)
{
    ProgramState& s = state();
    LogSession* leaving = log.session();
    // The list shown, not the current one: another window may have made
    // another list current meanwhile.
    if (!leaving || idLlista == leaving->idLlista())
        return false;
    auto chosen = std::make_unique<LogSession>(s.ConcursActual, idLlista);

    // The list being left keeps its true totals: a row being typed is
    // written first, and both sets are counted afresh rather than taken
    // from labels that may lag behind.
    QsoGridModel* qsos = log.qsos();
    qsos->storeRow();
    dropEmptyLastQso(leaving->db(), leaving->contest(), leaving->idLlista(),
                     [qsos](qint64 id) { return qsos->madeHere(id); });
    dropOwnFirstQso(*leaving, [qsos](qint64 id) { return qsos->madeHere(id); });
    leaving->totals().store();

    // The chosen list's QSOs are read before anything names it: where they
    // cannot be, the log stays whole on the list it shows, and its lines
    // go on being stored there.
    LogSession& session = *chosen;
    qsos->setSource(session.db(), session.logSql(), session.logParams(), false);
    s.LlistaActual = idLlista;
    s.FactorLlista = float(chosen->list().factorMultiplicador);
    log.replaceSession(std::move(chosen));
    // Lets go of the number held in the list left.
    log.holdSerial();
    s.FiltreQSOs = {kListSelection, {idLlista}};
    s.DescripcioFiltre.clear();

    // Both score panels are counted as the opening counts them, the second
    // set included; a two-part list shows its own panels.
    const ContestRules& rules = session.contest();
    const bool twoPart = rules.isTwoPartList(session.list().mode);
    if (rules.codiPredefinit == 6 || rules.codiPredefinit == 39) {
        for (int n : {8, 9, 10, 39, 40, 41})
            log.label(n)->setVisible(twoPart);
        for (int n : {22, 23})
            log.label(n)->setVisible(twoPart);
    }
    log.showOpeningTotals();

    log.shownMap() = log.cleanMap();
    QTableView* grid = log.grid();
    if (qsos->count() == 0) {
        // The number this station holds: another station on the list may hold 1.
        const std::optional<qint64> held = session.heldSerial();
        log.label(20)->setText(held ? nextSentSerial(*held - 1) : QStringLiteral("001"));
        log.PosarTitol();
        // No row change follows until the operator moves, and the commands
        // must not go on naming the last QSO of the list just left.
        if (LogEntry* entry = LogEntry::of(log))
            entry->showRowCommands(rowchange::rowCommands({}, false, false));
    } else {
        const int call = qMax(0, qsos->columnOf(QStringLiteral("INDICATIU")));
        grid->setFocus();
        grid->setCurrentIndex(qsos->index(qsos->count() - 1, call));
        log.PosarTitol();
        log.PosarPart();
        if (!log.countingFigures())
            logmap::MarcarGrids(log.shownMap(), log.cleanMap(), session.db(), idLlista);
        log.label(20)->setText(QString::number(qsos->count()));
        log.goToNewQso();
    }
    // The statistics panel would otherwise go on showing the list just left.
    log.refreshFigures();
    log.updateMap();
    if (LogEntry* entry = LogEntry::of(log)) {
        entry->showNewQsoIndicator();
        entry->historyOf(qsos->count() - 1);
        entry->focusForTyping();
        entry->listSwitched();
    }

    station::moveOperator(s.UsuariXarxa, idLlista);
    return true;
}

}  // namespace kx::listswitch
