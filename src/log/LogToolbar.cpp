#include "log/LogToolbar.h"

#include "log/CellValidation.h"
#include "log/CrashMarker.h"
#include "log/LogEntry.h"
#include "log/LogMap.h"
#include "log/LogSession.h"
#include "log/LogWindow.h"
#include "log/NewQso.h"
#include "log/QsoGridModel.h"
#include "schema/ProgramFolder.h"
#include "scoring/ContestKeys.h"
#include "scoring/Points.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "tools/Bearing.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTableView>
#include <QToolBar>

namespace kx {

namespace {

// After a command and its question the operator types where he typed before.
void focusForTyping(LogWindow& log)
{
    if (LogEntry* entry = LogEntry::of(log))
        entry->focusForTyping();
    else
        log.grid()->setFocus();
}

const QString kValidInSquare =
    QStringLiteral("SELECT count(*) FROM [QSO] WHERE [ID LLISTA] = ? AND [GRID] = ? AND [NUL] = 0");

// The tool windows of other subsystems, by the names they register with.
const QString kPrintout = QStringLiteral("QueImpre");
const QString kMap = QStringLiteral("VerMapa");
const QString kEarlierQsos = QStringLiteral("Info");
const QString kBearing = QStringLiteral("Rumbo");
const QString kStatistics = QStringLiteral("Estadis");
const QString kActivityChart = QStringLiteral("ActiHores");
const QString kLabels = QStringLiteral("Etis");

QString byLanguage(const char* es, const char* ca)
{
    return QString::fromUtf8(state().Idioma == 1 ? ca : es);
}

}  // namespace

LogToolbar::LogToolbar(LogWindow& log) : QObject(&log), log_(log)
{
    setObjectName(QStringLiteral("LogToolbarCommands"));
}

LogToolbar* LogToolbar::install(LogWindow& log)
{
    auto* commands = new LogToolbar(log);
    MainWindow* m = MainWindow::instance();
    if (!m)
        return commands;
    for (QAction* a : m->logToolBar()->actions()) {
        const QString key = a->objectName();
        if (key.isEmpty() || a->isSeparator())
            continue;
        connect(a, &QAction::triggered, commands, [commands, key] {
            try {
                commands->click(key);
            } catch (const DbError& e) {
                sayAsIs(&commands->log_, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
            }
        });
    }
    return commands;
}

void LogToolbar::click(const QString& key)
{
    MainWindow* m = MainWindow::instance();
    const QAction* button = m ? MainWindow::button(m->logToolBar(), key) : nullptr;
    const bool pressed = button && button->isChecked();
    if (key == QLatin1String("BORRAR"))
        deleteQso();
    else if (key == QLatin1String("IMPRE"))
        runDialog(kPrintout, nullptr);
    else if (key == QLatin1String("MAPA"))
        openMap();
    else if (key == QLatin1String("SALIR"))
        closeLog();
    else if (key == QLatin1String("ANULAR"))
        annulOrRestore(pressed);
    else if (key == QLatin1String("INFO"))
        runDialog(kEarlierQsos, m);
    else if (key == QLatin1String("RUMBO")) {
        prepareBearing(bearingStart());
        runDialog(kBearing, m);
    }
    else if (key == QLatin1String("BUSCAR"))
        findCallsign();
    else if (key == QLatin1String("ESTADIS"))
        runDialog(kStatistics, m);
    else if (key == QLatin1String("GRAFICA"))
        runDialog(kActivityChart, m);
    else if (key == QLatin1String("TACLOG"))
        quickEntry(pressed);
    else if (key == QLatin1String("QSL"))
        showNamedWindow(kLabels);
}

int LogToolbar::currentStoredRow() const
{
    // The list's first QSO, not yet worked, stands for the new QSO: the
    // next line fills it, and a command there would act on that QSO.
    const int row = log_.currentRow();
    return row >= 0 && row < log_.qsos()->count() && !log_.isNewQsoRow(row) ? row : -1;
}

int LogToolbar::rowAskedAbout(qint64 id, int row) const
{
    // While a question is up the station's poll may read the list in, and
    // another station's QSOs move the rows: the QSO asked about is found
    // again by its key; -1 once another station deleted it.
    const QsoGridModel* qsos = log_.qsos();
    if (row < qsos->count() && qsos->id(row) == id)
        return row;
    return qsos->rowOfId(id);
}

BearingStart LogToolbar::bearingStart() const
{
    BearingStart start;
    const QsoGridModel* qsos = log_.qsos();
    const int row = log_.currentRow();
    if (row < 0)
        return start;
    if (log_.isSearchView()) {
        if (row < qsos->count())
            start.own = qsos->text(row, QStringLiteral("MEUQTH"));
    } else if (const LogSession* session = log_.session()) {
        // A new row not begun yet stands in the part of the list's latest QSO.
        QVariant periode = qsos->value(row, QStringLiteral("PERIODE"));
        if (periode.isNull() && qsos->count() > 0)
            periode = qsos->value(qsos->count() - 1, QStringLiteral("PERIODE"));
        if (const std::optional<PartRow> part =
                rules::part(session->db(), session->contest().numContest, session->idLlista(), periode.toInt()))
            start.own = part->qthLocator;
    }
    if (!qsos->text(row, QStringLiteral("DATA")).isEmpty() && !qsos->text(row, QStringLiteral("HORA")).isEmpty())
        start.worked = qsos->text(row, QStringLiteral("QTH LOCATOR"));
    return start;
}

void LogToolbar::setButtonChecked(const QString& key, bool on) const
{
    MainWindow* m = MainWindow::instance();
    if (QAction* a = m ? MainWindow::button(m->logToolBar(), key) : nullptr) {
        const QSignalBlocker quiet(a);
        a->setChecked(on);
    }
}

void LogToolbar::deleteQso()
{
    LogSession* session = log_.session();
    QsoGridModel* qsos = log_.qsos();
    QTableView* grid = log_.grid();
    takeOpenCell();
    int row = currentStoredRow();
    if (!session || row < 0) {
        focusForTyping(log_);
        return;
    }
    // The delete names the QSO as the question showed it.
    ReadQso asked = qsos->asRead(row);
    const auto answered = keepAsking(asked.id);
    QString square;
    bool deleted = false;
    for (bool yes = true; yes && row >= 0 && !deleted;) {
        square = qsos->text(row, QStringLiteral("GRID"));
        const QString callsign = qsos->text(row, QStringLiteral("INDICATIU"));
        yes = ask(&log_, QStringLiteral("¿ Desea borrar el QSO con ") + callsign + QStringLiteral(" ?"),
                  QStringLiteral("Vol esborrar el QSO amb ") + callsign + QStringLiteral(" ?"),
                  QStringLiteral("¿Borrar QSO?"), QStringLiteral("¿Esborrar QSO?"), MsgAnswer::No);
        row = rowAskedAbout(asked.id, row);
        if (!yes || row < 0)
            break;
        const QString group = qsos->text(row, QStringLiteral("ID REPETICIO"));
        const qint64 above = row > 0 && !log_.isNewQsoRow(row - 1) ? qsos->id(row - 1) : 0;
        try {
            // The QSO, its number's hold and its group's judgement go in one
            // write: a file held past the wait refuses them all, and the
            // operator is told; once done, nothing after it can say otherwise.
            LogEntry* entry = LogEntry::of(log_);
            qsos->removeRecord(row, [this, session, &group, entry] {
                session->afterDelete(entry ? entry->highestShownWaiting() : 0);
                rejudgeDuplicates(group);
            }, &asked);
            deleted = true;
            if (entry)
                entry->deletedHere(asked.id, above);
        } catch (const RowChanged&) {
            // Another station changed or deleted it while the question was
            // up: the list is read again, and the question asked again on
            // the QSO as it is now, if it is still there.
            row = readAgainOn(asked.id);
            if (row >= 0)
                asked = qsos->asRead(row);
        }
    }
    const int column = qMax(0, grid->currentIndex().column());
    if (deleted) {
        // Held since the delete, the file leaves the number and the map to
        // the next change.
        try {
            log_.showNextSerial();
        } catch (const DbError&) {
        }
        if (qsos->count() > 0)
            grid->setCurrentIndex(qsos->index(qMin(row, qsos->rowCount() - 1), column));
        try {
            // Duplicates still show the square as worked; annulled QSOs do not.
            if (!square.isEmpty()
                && session->db().scalar(kValidInSquare, {session->idLlista(), square}).toInt() == 0) {
                logmap::Marcar(log_.shownMap(), log_.cleanMap(), square, QStringLiteral("E"));
                log_.updateMap();
            }
        } catch (const DbError&) {
        }
    } else if (row >= 0) {
        grid->setCurrentIndex(qsos->index(row, column));
    }
    log_.refreshTotals();
    flagOtherOperators();
    focusForTyping(log_);
}

void LogToolbar::takeOpenCell() const
{
    // The question's box would write the cell as it takes the focus, after
    // the QSO was read: the command would find its QSO changed by this
    // station's own write and ask again. A new QSO's cell stays open: the
    // command has no QSO to ask about there. The cell's own boxes (a value
    // refused) are answered first: shown later they would stand over the
    // question and take the answer typed for it.
    if (LogEntry* entry = log_.isSearchView() ? nullptr : LogEntry::of(log_); entry && currentStoredRow() >= 0) {
        entry->takeOpenCell();
        entry->showHeldNow();
    }
}

QScopeGuard<std::function<void()>> LogToolbar::keepAsking(qint64 id) const
{
    // Typed, the command stays on disk until done or answered No: a crash
    // with its question up asks it again.
    LogEntry* entry = log_.isSearchView() ? nullptr : LogEntry::of(log_);
    if (entry)
        entry->askingAbout(id);
    return QScopeGuard<std::function<void()>>([entry = QPointer<LogEntry>(entry)] {
        if (entry)
            entry->askingAbout(0);
    });
}

int LogToolbar::readAgainOn(qint64 id) const
{
    QsoGridModel* qsos = log_.qsos();
    qsos->cancelRow();
    qsos->readChanges();
    const int row = qsos->rowOfId(id);
    if (row >= 0)
        log_.grid()->setCurrentIndex(qsos->index(row, qMax(0, log_.grid()->currentIndex().column())));
    return row;
}

void LogToolbar::annulOrRestore(bool annul)
{
    LogSession* session = log_.session();
    QsoGridModel* qsos = log_.qsos();
    takeOpenCell();
    int row = currentStoredRow();
    if (!session || row < 0) {
        setButtonChecked(QStringLiteral("ANULAR"), !annul);
        focusForTyping(log_);
        return;
    }
    // The write names the QSO as the question showed it.
    ReadQso asked = qsos->asRead(row);
    const auto answered = keepAsking(asked.id);
    for (;;) {
        const QString callsign = qsos->text(row, QStringLiteral("INDICATIU"));
        // The QSO's own mark decides what is done, whatever the button showed:
        // the question says that, and the button ends showing the QSO.
        const bool annulling = !qsos->value(row, QStringLiteral("NUL")).toBool();
        const bool yes =
            annulling ? ask(&log_, QStringLiteral("¿ Desea anular el QSO con ") + callsign + QStringLiteral(" ?"),
                            QStringLiteral("Vol anular el QSO con ") + callsign + QStringLiteral(" ?"),
                            QStringLiteral("¿Anular QSO?"), QStringLiteral("Anular QSO?"), MsgAnswer::No)
                      : ask(&log_, QStringLiteral("¿ Desea recuperar el QSO con ") + callsign + QStringLiteral(" ?"),
                            QStringLiteral("Vol recuperar el QSO amb ") + callsign + QStringLiteral(" ?"),
                            QStringLiteral("Recuperar QSO"), QStringLiteral("Recuperar QSO"), MsgAnswer::No);
        row = rowAskedAbout(asked.id, row);
        // Another station deleted the QSO meanwhile: nothing is done, and the
        // button shows the QSO the cursor stands on now.
        const auto showButton = [&] {
            const int current = currentStoredRow();
            setButtonChecked(QStringLiteral("ANULAR"),
                             row >= 0 ? yes == annulling
                                      : current >= 0 && qsos->value(current, QStringLiteral("NUL")).toBool());
        };
        showButton();
        if (!yes || row < 0)
            break;
        const ContestRules& contest = session->contest();
        try {
            session->db().transaction([&] { storeAnnulOrRestore(row, annulling, asked); });
        } catch (const RowChanged&) {
            // Changed or deleted by another station while the question was
            // up: asked again on the QSO as it is now, if it is still there.
            row = readAgainOn(asked.id);
            if (row < 0) {
                showButton();
                break;
            }
            asked = qsos->asRead(row);
            continue;
        } catch (const DbError&) {
            // Not done, and told so: the grid and the button show the QSO as
            // stored, so that pressing again asks the same.
            qsos->cancelRow();
            qsos->reread();
            setButtonChecked(QStringLiteral("ANULAR"), !annulling);
            throw;
        }
        if (!annulling && contest.hasRegionalScore())
            judgeCellsAgain(row);
        rejudgeDuplicates(qsos->text(row, QStringLiteral("ID REPETICIO")));
        log_.refreshTotals();
        break;
    }
    focusForTyping(log_);
}

void LogToolbar::storeAnnulOrRestore(int row, bool annulling, const ReadQso& asked) const
{
    LogSession* session = log_.session();
    QsoGridModel* qsos = log_.qsos();
    const ContestRules& contest = session->contest();
    if (!qsos->editAsRead(row, asked))
        throw RowChanged(asked.id);
    if (annulling) {
        qsos->setValue(row, QStringLiteral("NUL"), true);
        const PointFields none = pointFields(contest, QsoPoints{0.0, 0});
        qsos->setValue(row, QStringLiteral("PUNTS"), none.punts);
        if (none.punts2)
            qsos->setValue(row, QStringLiteral("PUNTS2"), *none.punts2);
        for (const char* key : {"ID MULTIPLICADOR", "ID MULTIPLICADOR 2", "ID MULTIPLICADOR 3"})
            qsos->setValue(row, QString::fromLatin1(key), QString());
        qsos->storeRow();
    } else {
        qsos->setValue(row, QStringLiteral("NUL"), false);
        qsos->storeRow();
        const QsoValues values = QsoValues::fromRecord(qsos->record(row));
        const QsoScorer scorer(session->db(), contest, session->estacioCatalana());
        const PointFields points = scorer.fields(values, state().FactorLlista);
        qsos->setValue(row, QStringLiteral("PUNTS"), points.punts);
        if (points.punts2)
            qsos->setValue(row, QStringLiteral("PUNTS2"), *points.punts2);
        if (const std::optional<QString> key =
                multiplierKey(contest, qsos->text(row, QStringLiteral("GRID")),
                              qsos->text(row, QStringLiteral("CONTROL REBUT")), values.periode))
            qsos->setValue(row, QStringLiteral("ID MULTIPLICADOR"), *key);
        qsos->storeRow();
    }
}

void LogToolbar::findCallsign()
{
    QsoGridModel* qsos = log_.qsos();
    QTableView* grid = log_.grid();
    const std::optional<QString> answer =
        askText(&log_, byLanguage("Indicativo a buscar", "Indicatiu a buscar"), QStringLiteral("Buscar indicativo"));
    const QString wanted = answer ? answer->toUpper() : QString();
    if (!wanted.isEmpty()) {
        int found = -1;
        for (int r = 0; r < qsos->count() && found < 0; ++r)
            if (qsos->text(r, QStringLiteral("INDICATIU NET")).compare(wanted, Qt::CaseInsensitive) == 0)
                found = r;
        if (found >= 0) {
            grid->setCurrentIndex(qsos->index(found, qMax(0, grid->currentIndex().column())));
        } else {
            beep();
            say(&log_, MsgIcon::Exclamation, QStringLiteral("No se ha encontrado a ") + wanted,
                QStringLiteral("No s'ha trobat a ") + wanted, QStringLiteral("No encontrado"),
                QStringLiteral("No s'ha trobat"));
        }
    }
    focusForTyping(log_);
}

void LogToolbar::quickEntry(bool on)
{
    // The Log menu's entry shows the switch as the button does.
    if (MainWindow* m = MainWindow::instance())
        if (QAction* item = m->menuItem(QStringLiteral("M_TACL"))) {
            const QSignalBlocker quiet(item);
            item->setChecked(on);
        }
    QTableView* grid = log_.grid();
    auto* line = log_.findChild<QWidget*>(QStringLiteral("Picture7"));
    auto* text3 = log_.findChild<QLineEdit*>(QStringLiteral("Text3"));
    if (!line || !text3)
        return;
    if (on) {
        // The grid makes room for the entry line below it.
        if (gridReach_ < 0)
            gridReach_ = grid->y() + grid->height() - line->y();
        grid->resize(grid->width(), qMax(0, line->y() - grid->y() - 2));
        line->show();
        text3->clear();
        log_.label(25)->setText(byLanguage("QSO nuevo", "QSO nou"));
        text3->setEnabled(true);
        if (editTriggers_ < 0)
            editTriggers_ = int(grid->editTriggers());
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        if (log_.qsos()->count() > 0 && grid->currentIndex().isValid())
            grid->selectionModel()->select(grid->currentIndex(),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        text3->setFocus();
        state().ModeTACLog = true;
        if (LogEntry* entry = LogEntry::of(log_))
            entry->showNewQsoIndicator();
    } else {
        line->hide();
        const QModelIndexList rows = grid->selectionModel()->selectedRows();
        if (!rows.isEmpty())
            grid->selectionModel()->select(rows.first(), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        if (gridReach_ >= 0)
            grid->resize(grid->width(), qMax(0, line->y() + gridReach_ - grid->y()));
        if (editTriggers_ >= 0)
            grid->setEditTriggers(QAbstractItemView::EditTriggers(editTriggers_));
        const int call = log_.qsos()->columnOf(QStringLiteral("INDICATIU"));
        const QModelIndex current = grid->currentIndex();
        if (call >= 0 && current.isValid())
            grid->setCurrentIndex(log_.qsos()->index(current.row(), call));
        grid->setFocus();
        state().ModeTACLog = false;
    }
    // The marker tells the entry the log goes on in after a crash.
    if (const LogSession* s = log_.session(); s && !log_.isSearchView())
        CrashMarker::write(s->idLlista());
}

void LogToolbar::openMap()
{
    if (!ProgramFolder::exists(QStringLiteral("EUROPA.gif"))) {
        beep();
        sayAsIs(&log_, MsgIcon::Critical, QStringLiteral("No se encuentra Europa.gif"), QStringLiteral("Atención"));
        return;
    }
    if (MainWindow* m = MainWindow::instance()) {
        // The map window reads these buttons when it opens.
        const struct {
            const char* key;
            bool on;
        } buttons[] = {{"GRIDGRAN", true}, {"GRIDPETIT", true}, {"LLETRA", false}, {"EUROPA", true}};
        for (const auto& b : buttons)
            if (QAction* a = MainWindow::button(m->mapToolBar(), QString::fromLatin1(b.key))) {
                const QSignalBlocker quiet(a);
                a->setChecked(b.on);
            }
    }
    showNamedWindow(kMap);
}

void LogToolbar::closeLog()
{
    MainWindow::closeChild(&log_);
}

void LogToolbar::flagOtherOperators() const
{
    if (LogEntry* entry = LogEntry::of(log_))
        entry->flagOthers();
}

void LogToolbar::rejudgeDuplicates(const QString& key) const
{
    // Deleting the group's first QSO makes the next one count.
    CellValidation(*log_.session(), *log_.qsos()).rejudge(key);
}

void LogToolbar::judgeCellsAgain(int row) const
{
    // The regional keys and the second score of a restored QSO come back as
    // if its callsign, exchange and locator were typed again. Real time is
    // left out: bringing back an old QSO must not stamp it with the clock.
    QsoGridModel* qsos = log_.qsos();
    CellValidation validation(*log_.session(), *qsos);
    QList<Notice> notices;
    for (int column = 0; column < qsos->columnCount() && row >= 0; ++column) {
        const QString field = qsos->column(column).dataField.toUpper();
        if (field != QLatin1String("INDICATIU") && field != QLatin1String("CONTROL REBUT")
            && field != QLatin1String("QTH LOCATOR"))
            continue;
        EditContext context;
        context.tag = qsos->text(row, field);
        const EditOutcome outcome = validation.ValidarCamp(row, column, context);
        reloadStoredQsos(*qsos, outcome.otherQsos);
        for (const MapMark& mark : outcome.marks)
            logmap::Marcar(log_.shownMap(), log_.cleanMap(), mark.grid, mark.mode);
        notices += outcome.notices;
        row = outcome.row;
    }
    qsos->storeRow();
    log_.updateMap();
    showNotices(&log_, notices);
}

}  // namespace kx
