#include "log/LogEntry.h"

#include "log/CrashMarker.h"
#include "log/KeyPath.h"
#include "log/LogKeys.h"
#include "log/LogMap.h"
#include "log/LogSession.h"
#include "log/LogWindow.h"
#include "log/NewQso.h"
#include "log/Notices.h"
#include "log/QsoGridModel.h"
#include "log/QuickEntry.h"
#include "log/RowChange.h"
#include "log/WaitingWrites.h"
#include "shell/KeySender.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolBar>

#include <memory>

namespace kx {

namespace {

const QString kContestParts = QStringLiteral("SELECT [PERIODES] FROM [Dades generals] WHERE [NUM CONTEST] = ?");

bool inside(const QWidget* outer, const QObject* o)
{
    const auto* w = qobject_cast<const QWidget*>(o);
    return w && (w == outer || outer->isAncestorOf(w));
}

// The cell editor the grid has open, if any: editors live on its viewport.
QWidget* openEditor(const QTableView* grid)
{
    for (QWidget* w : grid->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isHidden())
            return w;
    return nullptr;
}

// Runs a hook of the grid or the window; a database failure is told, not thrown
// through Qt's event handling.
template <class F>
void guarded(QWidget* parent, F&& body)
{
    tryWrite(parent, QStringLiteral("No se ha podido completar la operación en el log."),
             QStringLiteral("No s'ha pogut completar l'operació al log."), std::forward<F>(body));
}

}  // namespace

LogEntry::LogEntry(LogWindow& log) : QObject(&log), log_(log)
{
    setObjectName(QStringLiteral("LogEntry"));
    grid_ = log.grid();
    text3_ = log.findChild<QLineEdit*>(QStringLiteral("Text3"));
    flagRetry_ = new QTimer(this);
    flagRetry_->setObjectName(QStringLiteral("FlagRetry"));
    flagRetry_->setSingleShot(true);
    flagRetry_->setInterval(1000);
    connect(flagRetry_, &QTimer::timeout, this, [this] { flagOthers(); });
    qApp->installEventFilter(this);
    keys_ = new KeyPath(
        log, [this](QKeyEvent* key, QWidget* to) { return takeKey(key, to); },
        [this] { return readyForTypedAtBox(); });
    // Goes with this object, whose handling it calls.
    keys_->setParent(this);
    keys_->setTypingPlace([this](QWidget* to) -> QWidget* {
        if (!grid_ || inside(grid_, to) || to->testAttribute(Qt::WA_InputMethodEnabled))
            return nullptr;
        return quickEntryShown() ? static_cast<QWidget*>(text3_) : grid_;
    });
    keys_->setBeforeGivingBack([this](int line) { giveBackOnNewQso(line); });
    // In the grid a blind typist's cells go on past a box that only warns;
    // quick entry gives a line typed at a box back unrun instead.
    keys_->setTypedThrough([this] {
        return warningUp_ && !log_.isSearchView() && !quickEntryShown();
    });
    keys_->setEnterTakesKept([this] { return !log_.isSearchView() && !quickEntryShown(); });
    keys_->setWaitForLines([this](const QKeyEvent& key) { return waitsForLines(key); },
                           [this] { resumeAfterLines(); });
    if (log.isSearchView())
        return;
    keys_->setLinesChanged([this] { showLinesToComeBack(); });
    writes_ = new WaitingWrites(log);
    connect(writes_, &WaitingWrites::done, this, [this] { writesHold_.release(); });
    keys_->setLineKept([this](int line) { keepSerialFor(line); });
    keys_->setLineGivenBack([this](int line) { lineCameBack(line); });
    if (text3_)
        connect(text3_, &QLineEdit::textChanged, this, [this](const QString& text) {
            // The operator emptied the line that came back: it is not sent.
            if (text.isEmpty() && standingLine_ != 0)
                letSerialGo(std::exchange(standingLine_, 0));
            // A line begins while lines put aside lack their numbers (the
            // disk was full): kept now, they leave this one the number it
            // will be stored with to show, instead of none.
            else if (text.size() == 1 && !unkept_.empty())
                keepSerials();
        });
    // A key typed on while a line's write waits starts the next line, or
    // changes the waiting one: the serial shown is that line's, and the next
    // one is known only once it is stored.
    keys_->setTypedWhileHeld([this] {
        const LogSession* s = log_.session();
        if (writes_->waiting() && s && s->contest().tipusDeControls == 1)
            log_.label(20)->clear();
    });

    QsoGridModel::Hooks& hooks = log.qsos()->hooks();
    hooks.beforeColUpdate = [this](int column, const QVariant& before, bool&) { beforeColUpdate(column, before); };
    hooks.afterColUpdate = [this](int column) { afterColUpdate(column); };
    hooks.checksWaiting = [this] { return writes_->waiting(); };
    hooks.onAddNew = [this] { readOnceFree([this] { onAddNew(); }, [this] { startHeldRow(); }); };
    hooks.afterUpdate = [this](int) { guarded(&log_, [this] { afterUpdate(); }); };
    // Runs inside the row's write: a failure goes to whoever writes it.
    hooks.beforeInsert = [this](QVariantMap& values) {
        if (const LogSession* s = log_.session()) {
            startUnstarted(*s, values);
            confirmSerial(*s, values);
        }
    };
    connect(&log, &LogWindow::currentCellChanged, this, [this] {
        readOnceFree([this] { CanviFila(); });
    });
    connect(&log, &LogWindow::opened, this, [this] {
        guarded(&log_, [this] {
            MarcarGrids();
            CanviFila();
        });
    });
}

LogEntry::~LogEntry()
{
    qApp->removeEventFilter(this);
}

LogEntry* LogEntry::install(LogWindow& log)
{
    if (LogEntry* e = of(log))
        return e;
    auto* e = new LogEntry(log);
    QPointer<QsoGridModel> model = log.qsos();
    // The grid may outlive this object by a moment while the window goes.
    connect(e, &QObject::destroyed, log.qsos(), [model] {
        if (model)
            model->hooks() = {};
    });
    return e;
}

LogEntry* LogEntry::of(const LogWindow& log)
{
    return log.findChild<LogEntry*>(QStringLiteral("LogEntry"), Qt::FindDirectChildrenOnly);
}

QDateTime LogEntry::clock() const
{
    // A line that came back from a box keeps the moment it was typed.
    const qint64 ago = lineTypedAt_ > 0 ? QDateTime::currentMSecsSinceEpoch() - lineTypedAt_ : 0;
    if (clock_)
        return clock_().addMSecs(-ago);
    const LogSession* s = log_.session();
    const QDateTime now = QDateTime::currentDateTimeUtc().addMSecs(-ago);
    return s ? programClock(s->db(), now) : now;
}

bool LogEntry::checked(const char* name) const
{
    const auto* box = log_.findChild<QCheckBox*>(QString::fromLatin1(name));
    return box && box->isChecked();
}

int LogEntry::currentRow() const
{
    const QModelIndex i = log_.grid()->currentIndex();
    return i.isValid() ? i.row() : -1;
}

int LogEntry::currentColumn() const
{
    const QModelIndex i = log_.grid()->currentIndex();
    return i.isValid() ? i.column() : -1;
}

QString LogEntry::currentField() const
{
    const int c = currentColumn();
    return c >= 0 ? log_.qsos()->column(c).dataField : QString();
}

int LogEntry::contestParts() const
{
    const LogSession* s = log_.session();
    return s ? s->db().scalar(kContestParts, {s->contest().numContest}).toInt() : 0;
}

// ----- map

void LogEntry::Marcar(const QString& grid, const QString& mode)
{
    logmap::Marcar(log_.shownMap(), log_.cleanMap(), grid, mode);
    log_.updateMap();
}

void LogEntry::MarcarGrids()
{
    if (const LogSession* s = log_.session()) {
        logmap::MarcarGrids(log_.shownMap(), log_.cleanMap(), s->db(), s->idLlista());
        log_.updateMap();
    }
}

// ----- grid hooks

void LogEntry::beforeColUpdate(int, const QVariant& before)
{
    // The previous value, an empty one included: a refused value goes back
    // to it, and a new callsign is judged against it.
    tag_ = before.isNull() ? QString() : before.toString();
}

void LogEntry::afterColUpdate(int column)
{
    ++cellEdits_;
    QsoGridModel* qsos = log_.qsos();
    const int row = qsos->editingRow();
    if (row >= 0) {
        const QVariant before = tag_.isEmpty() ? QVariant() : QVariant(tag_);
        writes_->run([this, row, column, before] {
            guarded(&log_, [&] {
                // Checked now, after waiting its turn: as typed until here.
                if (validate(row, column) == row)
                    log_.qsos()->keepOnlyHoldable(row, column, before);
            });
        });
    }
    holdKeysWhileWriting();
}

void LogEntry::onAddNew()
{
    LogSession* s = log_.session();
    if (!s)
        return;
    QsoGridModel* qsos = log_.qsos();
    const int column = addNewColumn_ >= 0 ? addNewColumn_ : currentColumn();
    const NewRow row = NovaFila(*s, newRowInput(*s, column >= 0 ? qsos->column(column).dataField : QString()));
    const int line = qsos->count();
    for (auto it = row.values.cbegin(); it != row.values.cend(); ++it)
        qsos->setValue(line, it.key(), it.value());
    if (row.tag) {
        tag_ = *row.tag;
        log_.PosarTitol();
    }
    // Told once the row's writes are done, never from inside them.
    if (validating_ > 0)
        rowsWritten_ = true;
    else
        flagOthers();
    tell(row.notices);
}

NewRowInput LogEntry::newRowInput(const LogSession& s, const QString& typedField) const
{
    NewRowInput input;
    input.typedField = typedField;
    input.realTime = checked("Check1");
    input.clock = clock();
    if (const auto kept = keptSerials_.find(lineRunning_);
        lineRunning_ != 0 && kept != keptSerials_.end() && kept->second.list == s.idLlista())
        input.serial = kept->second.number;
    return input;
}

void LogEntry::readOnceFree(const std::function<void()>& read, const std::function<void()>& again)
{
    guarded(&log_, [&] {
        try {
            read();
        } catch (const DbError& e) {
            if (!e.heldByAnother() || !writes_)
                throw;
            // Nothing typed is at stake: no box, whose answer the keys typed
            // blind would take, leaving the cells after it out of place. The
            // serial shown may be another's by then; it shows again in turn.
            log_.label(20)->clear();
            writes_->run([this, step = again ? again : read] { guarded(&log_, step); });
            holdKeysWhileWriting();
        }
    });
}

void LogEntry::startHeldRow()
{
    const LogSession* s = log_.session();
    QsoGridModel* qsos = log_.qsos();
    if (!s || !qsos->editingNewRow())
        return;
    QVariantMap values = qsos->pendingValues();
    startUnstarted(*s, values);
    // The grid puts a changed row's values back into the cell editor open
    // on it, over what the operator is typing there.
    auto* editor = qobject_cast<QLineEdit*>(openEditor(grid_));
    const QString typing = editor ? editor->text() : QString();
    const int at = editor ? editor->cursorPosition() : 0;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (!qsos->pendingValues().contains(it.key()))
            qsos->setValue(qsos->editingRow(), it.key(), it.value());
    if (editor && editor == openEditor(grid_) && editor->text() != typing) {
        editor->setText(typing);
        editor->setCursorPosition(at);
    }
}

void LogEntry::startUnstarted(const LogSession& s, QVariantMap& values) const
{
    // A row whose start failed while another station held the file has no
    // list, number or moment: it gets them now, under the write lock, and
    // what was typed in it stays as typed.
    if (values.contains(QStringLiteral("ID LLISTA")))
        return;
    const NewRow row = NovaFila(s, newRowInput(s, QString()));
    for (auto it = row.values.cbegin(); it != row.values.cend(); ++it)
        if (!values.contains(it.key()))
            values.insert(it.key(), it.value());
}

void LogEntry::focusForTyping()
{
    // In quick entry the operator goes on typing lines: keys given to the
    // grid would be lost.
    if (quickEntryShown())
        text3_->setFocus();
    else
        log_.grid()->setFocus();
}

void LogEntry::afterUpdate()
{
    if (const LogSession* s = log_.session())
        s->keepHolding();
    if (validating_ > 0)
        rowsWritten_ = true;
    else
        AvisarOperadors();
}

void LogEntry::AvisarOperadors()
{
    if (log_.isSearchView() || !log_.session())
        return;
    log_.refreshFigures();
    flagOthers();
}

void LogEntry::flagOthers()
{
    const LogSession* s = log_.session();
    if (log_.isSearchView() || !s)
        return;
    if (flagOtherOperators(state().UsuariXarxa, s->idLlista())) {
        flagTries_ = 0;
        flagRetry_->stop();
        return;
    }
    // After a minute of a busy file the others will have refreshed anyway.
    if (++flagTries_ <= 60)
        flagRetry_->start();
    else
        flagTries_ = 0;
}

// ----- validation

bool LogEntry::committed(const std::function<void()>& writes, const QString* line, bool retyped)
{
    ++validating_;
    try {
        writes();
        writes_->commitTurn();
    } catch (const DbError& e) {
        --validating_;
        try {
            writes_->rollbackTurn();
        } catch (const DbError&) {
            // The engine gave the transaction up already.
        }
        // The grid shows again what the database holds; what was typed stays
        // in the line, to be sent again. A new QSO's line comes back once the
        // operator looks up, so that what he types meanwhile, at the box
        // or after it, is never joined to it.
        const QString typed = text3_ ? text3_->text() : QString();
        const bool aside = line && !line->isEmpty() && text3_;
        if (aside) {
            // A line that came back keeps its name, and the number kept for it.
            keys_->putAside(*line, std::exchange(lineRunning_, 0));
            text3_->clear();
        }
        log_.qsos()->requery();
        // The cells typed blind at the box go on behind the value given
        // back, as typed: their Tabs and Enters are what place them. Should
        // it fail again as it goes in again, what is typed at that box waits
        // for the operator's pause, so the keys that answered the first box
        // never answer the next: the keys typed on blind wait behind the
        // value until the operator has taken it from its cell.
        const bool failedAgain = retyped && (retyping_ || keys_->waitingBehindCell());
        if (failedAgain)
            keys_->waitBehindCell();
        warningUp_ = retyped && !failedAgain;
        tellWriteFailure(&log_, e, QStringLiteral("No se ha podido guardar el QSO."),
                    QStringLiteral("No s'ha pogut desar el QSO."));
        warningUp_ = false;
        if (text3_ && !aside)
            text3_->setText(typed);
        focusForTyping();
        // With nothing typed meanwhile it comes back at once, where it was typed.
        if (aside)
            giveBackSoon();
        return false;
    }
    --validating_;
    return true;
}

EditContext LogEntry::editContext() const
{
    EditContext context;
    context.realTime = checked("Check1");
    context.history = checked("Check4");
    const int part = log_.qsos()->columnOf(QStringLiteral("PERIODE"));
    context.partColumnVisible = part >= 0 && !log_.grid()->isColumnHidden(part);
    context.clock = clock();
    return context;
}

int LogEntry::validate(int row, int column)
{
    LogSession* s = log_.session();
    if (!s)
        return row;
    QsoGridModel* qsos = log_.qsos();
    EditContext context = editContext();
    context.tag = tag_;

    const QVariant typed = qsos->value(row, qsos->column(column).dataField);
    // The list's first QSO this station logs into is its new QSO, though the
    // grid shows it with the value just typed.
    const auto stored = [&](const char* field) { return qsos->storedValue(row, QLatin1String(field)); };
    const bool newQso = log_.isNewQsoRow(row)
                        || (row == 0 && row < qsos->count()
                            && isBlankQso(stored("INDICATIU").toString(), stored("CONTROL REBUT").toString(),
                                          stored("QTH LOCATOR").toString())
                            && s->heldSerial() == stored("NUM QSO").toLongLong());
    context.newQso = newQso;
    const qint64 id = row < qsos->count() ? qsos->id(row) : 0;
    CommittedEdit edit;
    if (!committed([&] {
            // A QSO gone meanwhile starts a new row for the value typed in `column`.
            addNewColumn_ = column;
            const auto settle = qScopeGuard([this] { addNewColumn_ = -1; });
            edit = validateAndCommit(*s, *qsos, row, column, context);
        }, nullptr, true)) {
        retype(newQso ? log_.newQsoRow() : qsos->rowOfId(id), column, typed);
        return -1;
    }
    if (newQso && !edit.outcome.refused)
        wrote(edit.outcome.row);
    showNextOnceLogged(edit.outcome.row);
    // The row typed in may have gone with its editor, and the focus with it
    // once the editor is let go.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!QApplication::focusWidget() && log_.isActiveWindow())
                focusForTyping();
        },
        Qt::QueuedConnection);
    if (edit.totals)
        log_.showTotals(*edit.totals);
    showOutcome(edit.outcome, true);
    return edit.outcome.row;
}

void LogEntry::showOutcome(const EditOutcome& outcome, bool move)
{
    tag_ = outcome.tag;
    if (outcome.title)
        log_.PosarTitol();
    for (const MapMark& m : outcome.marks)
        Marcar(m.grid, m.mode);
    if (outcome.history)
        showHistory(*outcome.history);
    tell(outcome.notices);
    if (move && outcome.advance)
        nextVisibleColumn(outcome.row);
    if (rowsWritten_ && validating_ == 0) {
        rowsWritten_ = false;
        AvisarOperadors();
    }
}

void LogEntry::showHistory(const CallHistory& h)
{
    log_.label(65)->setText(h.nom);
    log_.label(32)->setText(h.indicatiuNet);
    if (h.earlierQsos) {
        log_.label(30)->setText(h.bands);
        log_.label(31)->setText(h.locators);
    }
}

void LogEntry::historyOf(int row)
{
    for (int n : {65, 32, 30, 31})
        log_.label(n)->clear();
    LogSession* s = log_.session();
    if (s && row >= 0 && checked("Check4"))
        showHistory(CellValidation(*s, *log_.qsos()).stationHistory(row));
}

void LogEntry::retype(int row, int column, const QVariant& typed)
{
    if (row < 0)
        return;
    // Once the grid has closed the editor the value came from; the keys
    // typed meanwhile wait for it, to go on in its cell. Failing again as it
    // went in again, it comes back into its cell as the keys typed at a box
    // do, at the operator's pause, for him to see; what was typed after it
    // waits behind it.
    const bool again = retyping_ || keys_->waitingBehindCell();
    QMetaObject::invokeMethod(
        this,
        [this, row, column, typed, again, held = std::make_shared<KeyPath::Hold>(keys_->hold())] {
            QTableView* grid = log_.grid();
            if (row >= log_.qsos()->rowCount())
                return;
            const QModelIndex at = log_.qsos()->index(row, column);
            grid->setFocus();
            grid->setCurrentIndex(at);
            if (again) {
                keys_->putAside(typed.toString());
                return;
            }
            grid->edit(at);
            auto* editor = qobject_cast<QLineEdit*>(openEditor(grid));
            if (!editor)
                return;
            editor->setText(typed.toString());
            // The operator typed on past the box: the value goes in again
            // as his Enter took it, and his next cells follow it.
            if (!keys_->keysQueued() && keys_->keysWaitingForLines() == 0)
                return;
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            ++holding_;
            retyping_ = true;
            guarded(&log_, [&] { commitOnEnter(&enter); });
            retyping_ = false;
            --holding_;
            if (heldMove_ || !heldNotices_.isEmpty())
                showHeld();
        },
        Qt::QueuedConnection);
}

void LogEntry::nextVisibleColumn(int row)
{
    const QTableView* grid = log_.grid();
    const int last = log_.qsos()->columnCount() - 1;
    int c = currentColumn();
    if (c < 0 || c >= last)
        return;
    ++c;
    while (c < last && grid->isColumnHidden(c))
        ++c;
    moveTo(row, c);
}

void LogEntry::tell(const QList<Notice>& notices)
{
    if (notices.isEmpty())
        return;
    if (holding_ == 0 && !openEditor(log_.grid())) {
        for (const Notice& n : notices)
            if (!showNotice(n))
                return;
        focusForTyping();
        return;
    }
    heldNotices_ += notices;
    schedule();
}

bool LogEntry::showNotice(const Notice& notice)
{
    const QPointer<LogEntry> alive(this);
    warningUp_ = notice.onlyWarns;
    showNotices(&log_, {notice});
    // The window may have been closed meanwhile.
    if (!alive)
        return false;
    warningUp_ = false;
    return true;
}

void LogEntry::moveTo(int row, int column)
{
    QTableView* grid = log_.grid();
    const QModelIndex to = log_.qsos()->index(row, column);
    if (!openEditor(grid)) {
        grid->setCurrentIndex(to);
        return;
    }
    // The value came from the cell's editor: move once it has closed, unless
    // the operator's own key moved the cursor meanwhile.
    heldMove_ = HeldMove{grid->currentIndex(), to};
    schedule();
}

void LogEntry::schedule()
{
    // A grid key shows what it held once it is handled; a commit from
    // elsewhere (the focus leaving the editor) right after it, the keys
    // typed meanwhile waiting their turn.
    if (holding_ > 0 || heldScheduled_)
        return;
    heldScheduled_ = true;
    heldKeys_ = keys_->hold();
    QMetaObject::invokeMethod(
        this,
        [this] {
            heldScheduled_ = false;
            KeyPath::Hold keys = std::move(heldKeys_);
            if (holding_ == 0)
                showHeld();
        },
        Qt::QueuedConnection);
}

void LogEntry::showHeld()
{
    QTableView* grid = log_.grid();
    while (grid) {
        if (const std::optional<HeldMove> move = std::exchange(heldMove_, std::nullopt);
            move && move->to.isValid() && grid->currentIndex() == move->from && !openEditor(grid))
            grid->setCurrentIndex(move->to);
        const QList<Notice> notices = std::exchange(heldNotices_, {});
        if (notices.isEmpty())
            return;
        for (const Notice& n : notices)
            if (!showNotice(n))
                return;
        // A box over an open editor closes it: the window is given back its
        // activation here, where no window manager does it. What was typed at
        // the boxes comes back through the key path once no editor is open.
        if (!log_.isActiveWindow())
            log_.activateWindow();
        focusForTyping();
    }
}

bool LogEntry::commitOnEnter(QKeyEvent* key)
{
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    QTableView* grid = log_.grid();
    const int row = currentRow();
    if (row < 0)
        return false;
    const int edits = cellEdits_;
    if (QWidget* editor = openEditor(grid)) {
        QAbstractItemDelegate* delegate = grid->itemDelegateForIndex(grid->currentIndex());
        emit delegate->commitData(editor);
        // The commit may have closed it already (a reset of the rows).
        if (openEditor(grid) == editor)
            emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        // Just after a box the window is not active yet and the view does not
        // take the focus back from its editor: once active, the window would
        // give it to the first control of the frame, off the key path.
        if (const QWidget* f = grid->window()->focusWidget(); !f || !f->isVisible() || !inside(grid, f))
            grid->setFocus();
    }
    // A value the grid took moves on once validated; one kept as it stood
    // (a default typed again, or Enter alone) moves on here.
    if (cellEdits_ == edits && currentRow() == row)
        nextVisibleColumn(row);
    return true;
}

void LogEntry::selectOnly(int row)
{
    QTableView* grid = log_.grid();
    const QsoGridModel* qsos = log_.qsos();
    grid->selectionModel()->select(QItemSelection(qsos->index(row, 0), qsos->index(row, qsos->columnCount() - 1)),
                                   QItemSelectionModel::ClearAndSelect);
}

void LogEntry::modeLetter(const QString& letter, int givenBack)
{
    LogSession* s = log_.session();
    QsoGridModel* qsos = log_.qsos();
    int row = currentRow();
    if (!s || row < 0)
        return;
    if (qsos->isNewRowLine(row) && !qsos->editingNewRow()) {
        addNewColumn_ = currentColumn();
        qsos->startNewRow();
        addNewColumn_ = -1;
    }
    EditOutcome outcome;
    std::optional<LiveTotals> totals;
    const bool ok = committed([&] {
        s->db().transaction([&] {
            outcome = CellValidation(*s, *qsos).modeLetter(row, letter);
            if (!outcome.refused)
                totals = s->totals().refresh();
        });
    });
    if (!ok)
        return;
    if (totals)
        log_.showTotals(*totals);
    // Keys typed at a box are text for a cell: one wrong letter tells so,
    // not every key after it, and the cell stays for the operator to correct.
    // Judged once another station let go of the file, the letter's line has
    // its rest still to come back.
    if (outcome.refused && givenBack != 0) {
        if (keys_->lineGivingBack() == givenBack) {
            keys_->keepRestOfLine();
            pastMode_.insert(givenBack);
        } else if (keys_->stillToComeBack(givenBack)) {
            pastMode_.insert(givenBack);
        }
    }
    outcome.tag = tag_;
    showOutcome(outcome, true);
}

// ----- row change

void LogEntry::CanviFila()
{
    LogSession* s = log_.session();
    if (log_.isSearchView() || !s)
        return;
    QsoGridModel* qsos = log_.qsos();
    QTableView* grid = log_.grid();
    CrashMarker::write(s->idLlista());

    for (const QString& field : rowchange::lockedFields(s->contest().codiPredefinit)) {
        const int c = qsos->columnOf(field);
        if (c >= 0 && !qsos->column(c).locked) {
            GridColumn locked = qsos->column(c);
            locked.locked = true;
            qsos->setColumn(c, locked);
        }
    }

    if (qsos->count() == 0) {
        // A line or a value being stored makes the list's first QSO itself:
        // reading the list in under it would put it in another's row.
        if (validating_ > 0)
            return;
        NouQSO(*s, *qsos);
        // The first QSO is this station's to log into, or another's that came first.
        log_.showNextSerial();
        grid->setFocus();
        grid->setCurrentIndex(qsos->index(log_.newQsoRow(), qMax(0, qsos->lastColumnOf(QStringLiteral("INDICATIU")))));
        // A list switched to while empty still shows the list left: its
        // first QSO's part gives the title.
        log_.PosarTitol();
        return;
    }
    if (titolPendent_) {
        log_.PosarTitol();
        titolPendent_ = false;
    }
    const int row = currentRow();
    if (row < 0)
        return;

    const bool hasMoment = !qsos->text(row, QStringLiteral("DATA")).isEmpty()
                           || !qsos->text(row, QStringLiteral("HORA")).isEmpty();
    const rowchange::RowCommands commands = rowchange::rowCommands(
        qsos->text(row, QStringLiteral("INDICATIU")), qsos->value(row, QStringLiteral("NUL")).toInt() != 0, hasMoment);
    showRowCommands(commands);

    showSerialOn(row);

    if (state().ModeTACLog) {
        if (qsos->isNewRowLine(row)) {
            grid->clearSelection();
        } else {
            selectOnly(row);
            if (text3_)
                text3_->setFocus();
        }
        showNewQsoIndicator();
    }
}

void LogEntry::showRowCommands(const rowchange::RowCommands& commands)
{
    if (MainWindow* m = MainWindow::instance()) {
        const struct {
            const char *button, *item;
            QString text;
        } commandTexts[] = {{"BORRAR", "M_BorrarQSO", commands.borrar},
                            {"ANULAR", "M_AnularQSO", commands.anular},
                            {"INFO", "M_Info", commands.info}};
        for (const auto& c : commandTexts) {
            if (QAction* b = MainWindow::button(m->logToolBar(), QString::fromLatin1(c.button))) {
                b->setEnabled(commands.enabled);
                b->setToolTip(c.text);
                if (b->isCheckable())
                    b->setChecked(commands.enabled && QLatin1String(c.button) == QLatin1String("ANULAR")
                                  && commands.annulled);
            }
            if (QAction* item = m->menuItem(QString::fromLatin1(c.item))) {
                item->setText(c.text);
                item->setEnabled(commands.enabled);
            }
        }
    }
}

bool LogEntry::atNewQso() const
{
    const int row = currentRow();
    return row < 0 || log_.isNewQsoRow(row);
}

int LogEntry::quickLineRow() const
{
    return atNewQso() ? log_.newQsoRow() : currentRow();
}

void LogEntry::showNewQsoIndicator()
{
    if (state().ModeTACLog)
        log_.label(25)->setVisible(atNewQso());
}

// ----- quick entry

void LogEntry::runQuickLine()
{
    LogSession* s = log_.session();
    if (!text3_ || !s)
        return;
    QsoGridModel* qsos = log_.qsos();
    QTableView* grid = log_.grid();
    const QString line = unglueReportAndSerial(text3_->text());
    text3_->setText(line);
    // The line goes exactly where the indicator says it goes.
    const int row = quickLineRow();
    const bool newQso = log_.isNewQsoRow(row);
    EditContext context = editContext();
    context.newQso = newQso;

    CommittedLine done;
    const QString aside = newQso ? line : QString();
    const bool ok = committed([&] {
        const auto settle = qScopeGuard([this] { addNewColumn_ = -1; });
        done = enterQuickLine(*s, *qsos, row, line, context, [this, grid, qsos](int r, int column) {
            grid->setFocus();
            grid->setCurrentIndex(qsos->index(r, column));
            addNewColumn_ = column;
        });
    }, &aside);
    if (!ok)
        return;
    bool reorder = false;
    if (const int cameBack = std::exchange(lineRunning_, 0)) {
        // A line that came back stored as a new QSO took its number.
        if (newQso && !done.outcomes.isEmpty()) {
            reorder = keptSerials_.erase(cameBack) > 0;
            unkept_.erase(cameBack);
        } else {
            letSerialGo(cameBack);
        }
    }
    if (newQso && !done.outcomes.isEmpty())
        wrote(done.row);
    showNextOnceLogged(done.row);
    if (done.totals)
        log_.showTotals(*done.totals);
    for (const EditOutcome& outcome : done.outcomes)
        showOutcome(outcome, false);
    if (done.started) {
        grid->setCurrentIndex(qsos->index(done.row, qMax(0, currentColumn())));
        selectOnly(done.row);
    }
    if (reorder && log_.session()) {
        // Numbered as typed, the QSO stands among the others where its
        // number puts it: a move or a command then reaches what it would
        // had the lines been stored in the order typed.
        const bool atNew = atNewQso();
        const int on = currentRow();
        const qint64 id = !atNew && on >= 0 ? qsos->id(on) : 0;
        qsos->requery();
        standOn(atNew || id == 0, id);
        if (!atNew && id != 0)
            selectOnly(qsos->rowOfId(id));
    }
    showNewQsoIndicator();
    text3_->clear();
    text3_->setFocus();
}

bool LogEntry::putBackLineGivenBack()
{
    if (!keys_->givenBackUntouched() || text3_->text().isEmpty())
        return false;
    keys_->giveBackAgain();
    standingLine_ = 0;
    text3_->clear();
    return true;
}

void LogEntry::giveBackSoon()
{
    QMetaObject::invokeMethod(
        keys_,
        [keys = QPointer<KeyPath>(keys_)] {
            if (keys)
                keys->giveBackNow();
        },
        Qt::QueuedConnection);
}

void LogEntry::showSerialOn(int row)
{
    const LogSession* s = log_.session();
    const QsoGridModel* qsos = log_.qsos();
    if (!s || s->contest().tipusDeControls != 1 || row < 0 || row >= qsos->rowCount()
        || !qsos->text(row, QStringLiteral("INDICATIU")).isEmpty()
        || !qsos->text(row, QStringLiteral("CONTROL REBUT")).isEmpty()
        || !qsos->text(row, QStringLiteral("QTH LOCATOR")).isEmpty())
        return;
    // A line still to come back whose number could not be kept yet (the
    // disk full) takes the station's held number first: what is typed
    // meanwhile is numbered only once it is stored.
    if (!unkept_.empty()) {
        log_.label(20)->clear();
        return;
    }
    if (const std::optional<QString> next =
            rowchange::nextSerial(s->db(), s->idLlista(), s->heldSerial(), log_.isNewQsoRow(row))) {
        log_.label(20)->setText(*next);
        log_.label(20)->repaint();
    }
}

void LogEntry::showLinesToComeBack()
{
    if (!log_.isSearchView())
        readOnceFree([this] { showSerialOn(currentRow()); });
    const QStringList lines = keys_->linesToComeBack();
    const bool waiting = keys_->keysWaitingForLines() > 0;
    QTableView* grid = log_.grid();
    if (lines.isEmpty() && !waiting) {
        if (linesToComeBack_)
            linesToComeBack_->hide();
        return;
    }
    if (!linesToComeBack_) {
        linesToComeBack_ = new QLabel(grid->parentWidget());
        linesToComeBack_->setObjectName(QStringLiteral("LinesToComeBack"));
        linesToComeBack_->setStyleSheet(QStringLiteral("background: #ffd0a0; color: black; padding: 0px 6px;"));
    }
    const bool ca = state().Idioma == 1;
    QStringList said;
    if (!lines.isEmpty())
        said << (ca ? QStringLiteral("Línies pendents (%1): ") : QStringLiteral("Líneas pendientes (%1): "))
                        .arg(lines.size())
                    + lines.join(QStringLiteral("  |  "));
    if (waiting)
        said << (ca ? QStringLiteral("les ordres teclejades després esperen que es desi la línia")
                    : QStringLiteral("las órdenes tecleadas después esperan a que se guarde la línea"));
    linesToComeBack_->setText(said.join(QStringLiteral(" — ")));
    // Above the note of a write that waits, which takes the grid's foot.
    linesToComeBack_->setGeometry(grid->x(), grid->y() + grid->height() - 46, grid->width(), 22);
    linesToComeBack_->raise();
    linesToComeBack_->show();
}

void LogEntry::keepSerialFor(int line)
{
    if (!log_.session())
        return;
    // A line typed in the grid is numbered as its row starts.
    if (!quickEntryShown()) {
        const QsoGridModel* qsos = log_.qsos();
        const int row = currentRow();
        gridLines_[line] = {row >= 0 && row < qsos->count() ? qsos->id(row) : 0,
                            qsos->editingNewRow() && qsos->editingRow() == row && !qsos->pendingValues().isEmpty(),
                            qsos->lastInserted()};
        return;
    }
    unkept_.insert(line);
    keepSerials();
}

void LogEntry::keepSerials()
{
    const LogSession* s = log_.session();
    if (!s)
        return;
    // In turn with the writes, in the order typed: after the line before,
    // before the line after. A number not kept for a failed write (a full
    // disk) is tried again before the next line is stored.
    for (const int line : std::exchange(unkept_, {}))
        serialWrite(
            s->idLlista(),
            [this, line](const LogSession& session) {
                // Kept for the line, the list's blank first QSO is no longer
                // the new QSO's row: what is typed next goes to the new one.
                const bool atNew = atNewQso();
                if (const std::optional<qint64> kept = session.reserveSerial()) {
                    keptSerials_[line] = {session.idLlista(), *kept};
                    if (atNew && !atNewQso())
                        log_.goToNewQso();
                }
            },
            [this, line] {
                unkept_.insert(line);
                showLinesToComeBack();
            });
}

void LogEntry::lineCameBack(int line)
{
    if (text3_ && !text3_->text().isEmpty() && quickEntryShown() && atNewQso())
        standingLine_ = line;
    else
        letSerialGo(line);
}

void LogEntry::letSerialGo(int line)
{
    unkept_.erase(line);
    const auto kept = keptSerials_.find(line);
    if (kept == keptSerials_.end())
        return;
    const KeptSerial serial = kept->second;
    keptSerials_.erase(kept);
    // Should the write fail, the number stays held until the log closes.
    serialWrite(serial.list, [serial](const LogSession& session) { session.unreserveSerial(serial.number); });
}

void LogEntry::serialWrite(int list, std::function<void(const LogSession&)> write, std::function<void()> failed)
{
    if (!writes_)
        return;
    writes_->run([this, list, write = std::move(write), failed = std::move(failed)] {
        const LogSession* s = log_.session();
        // Leaving its list let go of every number held there.
        if (!s || s->idLlista() != list)
            return;
        try {
            write(*s);
            writes_->commitTurn();
            log_.showNextSerial();
        } catch (const DbError&) {
            try {
                writes_->rollbackTurn();
            } catch (const DbError&) {
                // The engine gave the transaction up already.
            }
            if (failed)
                failed();
        }
    });
    holdKeysWhileWriting();
}

void LogEntry::wrote(int row)
{
    const QsoGridModel* qsos = log_.qsos();
    if (row >= 0 && row < qsos->count())
        lastWritten_ = qsos->id(row);
}

void LogEntry::showNextOnceLogged(int row)
{
    // A row started by its time is still the QSO about to be worked: its
    // number is the one read on air until it holds a callsign, an exchange
    // or a locator. Then the next one shows at once, though the cursor
    // stays on that QSO while its other cells are typed.
    const QsoGridModel* qsos = log_.qsos();
    if (row >= 0 && row < qsos->count() && qsos->id(row) == lastWritten_ && !isBlankRow(*qsos, row))
        showSerialOn(log_.newQsoRow());
}

int LogEntry::rowBelow(int row) const
{
    // From the QSO this station logged last, however it was written (a new
    // row, or the list's first QSO filled in), Down leads to the next new
    // QSO: what another station logged meanwhile may have been read in
    // after it, and what is typed blind must not rewrite that.
    const QsoGridModel* qsos = log_.qsos();
    const qint64 id = qsos->id(row);
    return id == lastWritten_ || id == qsos->lastInserted() ? log_.newQsoRow() : row + 1;
}

void LogEntry::standOn(bool newQso, qint64 id)
{
    QsoGridModel* qsos = log_.qsos();
    if (newQso) {
        if (!atNewQso())
            log_.goToNewQso();
        return;
    }
    const int row = qsos->rowOfId(id);
    if (row >= 0 && row != currentRow())
        log_.grid()->setCurrentIndex(qsos->index(row, qMax(0, currentColumn())));
}

bool LogEntry::quickEntryKey(QKeyEvent* key)
{
    QsoGridModel* qsos = log_.qsos();
    QTableView* grid = log_.grid();
    const int row = currentRow();
    const bool pastLast = atNewQso();
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // The line goes where the cursor stood at Enter, whatever is clicked while it waits.
        const bool toNew = pastLast;
        const qint64 id = toNew ? 0 : qsos->id(row);
        // The operator sends a line that came back as he saw it: the next
        // one still to come back need not wait for another pause.
        const bool cameBack = keys_->givenBackUntouched() && !text3_->text().isEmpty();
        const qint64 typedAt = cameBack ? keys_->givenBackTypedAt() : 0;
        const int line = std::exchange(standingLine_, 0);
        keepSerials();
        writes_->run([this, toNew, id, cameBack, typedAt, line] {
            lineTypedAt_ = typedAt;
            lineRunning_ = line;
            guarded(&log_, [&] {
                standOn(toNew, id);
                runQuickLine();
            });
            lineTypedAt_ = 0;
            if (const int unsent = std::exchange(lineRunning_, 0))
                letSerialGo(unsent);
            if (cameBack && keys_->boxesTypedAt() > 0)
                giveBackSoon();
        });
        return true;
    }
    case Qt::Key_Up: {
        const int to = pastLast ? qsos->count() - 1 : qMax(0, row - 1);
        if (to >= 0) {
            grid->setCurrentIndex(qsos->index(to, qMax(0, currentColumn())));
            selectOnly(to);
        }
        showNewQsoIndicator();
        return true;
    }
    case Qt::Key_Down: {
        if (pastLast) {
            // Down on a line given back from a box, untouched, starts the
            // next QSO: the line waits for the operator's next pause rather
            // than take what he types now.
            putBackLineGivenBack();
            return true;
        }
        const int to = rowBelow(row);
        grid->clearSelection();
        grid->setCurrentIndex(qsos->index(to, qMax(0, currentColumn())));
        if (!qsos->isNewRowLine(to))
            selectOnly(to);
        showNewQsoIndicator();
        return true;
    }
    case Qt::Key_F7: {
        const LogSession* s = log_.session();
        const int mode = qsos->columnOf(QStringLiteral("MODE"));
        if (pastLast || !s || mode < 0)
            return true;
        const std::optional<QString> letter = logkeys::nextModeLetter(
            rules::modes(s->db(), s->contest().numContest), qsos->text(row, QStringLiteral("MODE")));
        if (!letter)
            return true;
        grid->setFocus();
        grid->setCurrentIndex(qsos->index(row, mode));
        tag_ = qsos->text(row, QStringLiteral("MODE"));
        writes_->run([this, l = *letter] { guarded(&log_, [&] { modeLetter(l); }); });
        return true;
    }
    default:
        // What is typed on a line that came back, untouched, starts a line
        // of its own: the line waits for the operator's next pause.
        if (pastLast && !key->text().isEmpty() && key->text().at(0).isPrint()
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            putBackLineGivenBack();
        return false;
    }
}

// ----- keys

logkeys::WindowKey LogEntry::windowKeyOf(const QKeyEvent* key) const
{
    MainWindow* m = MainWindow::instance();
    QComboBox* chooser = m ? m->logChooser() : nullptr;
    auto* call = log_.findChild<QPushButton*>(QStringLiteral("Command3"));
    return logkeys::windowKey(key->key(), key->modifiers(), chooser ? chooser->count() : 0, call && call->isEnabled());
}

bool LogEntry::windowKey(QKeyEvent* key)
{
    QComboBox* chooser = MainWindow::instance() ? MainWindow::instance()->logChooser() : nullptr;
    const logkeys::WindowKey k = windowKeyOf(key);
    using A = logkeys::WindowKey::Action;
    switch (k.action) {
    case A::None:
        return false;
    case A::SwitchList:
        // With a line typed at a box still held the log stays on its list,
        // and the row being typed stays being typed.
        if (keys_->boxesTypedAt() == 0)
            log_.qsos()->storeRow();
        chooser->setCurrentIndex(k.listIndex);
        emit chooser->activated(k.listIndex);
        return true;
    case A::LogMenu:
        runMenuItem(k.menuItem);
        return true;
    case A::Swallow:
        return true;
    case A::LeaveLog:
        if (ask(&log_, QStringLiteral("¿Desea abandonar este log?"), QStringLiteral("Desea abandonar aquest log?"),
                QStringLiteral("¿Salir del log?"), QStringLiteral("Sortir del log?"), MsgAnswer::No))
            runMenuItem(k.menuItem);
        return true;
    case A::VoiceKeyer:
        voiceKeyer();
        return true;
    }
    return false;
}

void LogEntry::runMenuItem(const QString& name)
{
    // A disabled entry does nothing, as in the menu itself. The entry runs
    // now, on the QSO current when its key was typed; the keys typed after
    // it wait for it and answer its question.
    MainWindow* m = MainWindow::instance();
    QAction* item = m ? m->menuItem(name) : nullptr;
    if (item && item->isEnabled())
        item->trigger();
}

void LogEntry::voiceKeyer()
{
    ProgramState& s = state();
    auto* call = log_.findChild<QPushButton*>(QStringLiteral("Command3"));
    auto* progress = log_.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
    if (s.CridaActiva) {
        call->setText(s.Idioma == 1 ? QStringLiteral("Cridar (F10)") : QStringLiteral("Llamar (F10)"));
        if (progress)
            progress->hide();
        s.CridaActiva = false;
    } else {
        call->setText(QStringLiteral("Parar (F10)"));
        if (progress)
            progress->show();
        s.CridaActiva = true;
    }
    emit log_.voiceKeyerToggled(s.CridaActiva);
}

bool LogEntry::gridKey(QKeyEvent* key)
{
    QsoGridModel* qsos = log_.qsos();
    QTableView* grid = log_.grid();
    const int row = currentRow();
    if (row < 0)
        return false;
    const QString field = currentField();
    const bool noDate = qsos->text(row, QStringLiteral("DATA")).isEmpty();
    logkeys::GridKey k = logkeys::gridKeyDown(key->key(), key->modifiers(), field, noDate);
    // Down, Enter in the points and Tab past the last column lead to the
    // next row: from the QSO this station logs, to its own next QSO, never
    // into a QSO of another station read in after it.
    std::optional<int> column;  // where such a key leads on the next row
    if (key->modifiers() == Qt::NoModifier && key->key() == Qt::Key_Down)
        column = qMax(0, currentColumn());
    else if (k == logkeys::GridKey::NextRowFromPoints)
        column = columnAfterPoints();
    else if (key->modifiers() == Qt::NoModifier && key->key() == Qt::Key_Tab && !visibleColumnAfter(currentColumn()))
        column = visibleColumnAfter(-1);
    if (column && row < qsos->count() && rowBelow(row) != row + 1) {
        if (QWidget* editor = openEditor(grid)) {
            emit grid->itemDelegate()->commitData(editor);
            emit grid->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
        // A value whose write waits keeps the cursor on its row until it is stored.
        if (writes_ && writes_->waiting())
            connect(writes_, &WaitingWrites::done, this, [this, c = *column] { moveTo(log_.newQsoRow(), c); },
                    Qt::SingleShotConnection);
        else
            moveTo(log_.newQsoRow(), *column);
        return true;
    }
    if (k == logkeys::GridKey::None)
        k = logkeys::gridKeyPress(key->text(), field, noDate, log_.isSearchView());
    switch (k) {
    case logkeys::GridKey::None:
        return false;
    case logkeys::GridKey::DeleteAsBackspace:
        EnviarTecles(QStringLiteral("{BS}"));
        return true;
    case logkeys::GridKey::Swallow:
        return true;
    case logkeys::GridKey::PortableSuffix:
        EnviarTecles(QStringLiteral("/P"));
        return true;
    case logkeys::GridKey::LastRecord:
    case logkeys::GridKey::FirstRecord:
        if (qsos->count() > 0)
            grid->setCurrentIndex(qsos->index(k == logkeys::GridKey::LastRecord ? qsos->count() - 1 : 0,
                                              qMax(0, currentColumn())));
        return true;
    case logkeys::GridKey::NextRowFromPoints: {
        if (QWidget* editor = openEditor(grid)) {
            // The points typed are taken first, as Enter would.
            emit grid->itemDelegate()->commitData(editor);
            emit grid->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
        const int at = currentRow();
        if (at + 1 < qsos->rowCount())
            moveTo(at + 1, columnAfterPoints());
        return true;
    }
    case logkeys::GridKey::ModeLetter:
        writes_->run([this, l = key->text(), back = keys_->lineGivingBack()] {
            guarded(&log_, [&] { modeLetter(l, back); });
        });
        // While another station holds the file the letter is judged later:
        // the rest of a line given back waits for its verdict, rather than
        // follow it into the mode cell letter by letter.
        if (writes_->waiting())
            keys_->keepRestOfLine();
        return true;
    }
    return false;
}

int LogEntry::columnAfterPoints() const
{
    const std::optional<int> column = logkeys::columnAfterPoints(log_.CodisColumna(), checked("Check1"));
    return column && *column < log_.qsos()->columnCount() ? *column : currentColumn();
}

std::optional<int> LogEntry::visibleColumnAfter(int column) const
{
    for (int c = column + 1; c < log_.qsos()->columnCount(); ++c)
        if (!log_.grid()->isColumnHidden(c))
            return c;
    return std::nullopt;
}

bool LogEntry::takeKey(QKeyEvent* key, QWidget* to)
{
    if (!grid_)
        return false;
    const bool inGrid = inside(grid_, to);
    if (key->type() == QEvent::KeyRelease) {
        // Only the title follows the row here: while another station holds
        // the file past the wait it stays as it is, and the keys go on.
        try {
            if (inGrid && logkeys::refreshesTitle(key->key(), [this] { return contestParts(); }))
                log_.PosarTitol();
        } catch (const DbError&) {
        }
        return false;
    }
    bool handled = false;
    guarded(&log_, [&] {
        if (windowKey(key))
            handled = true;
        else if (log_.isSearchView())
            handled = false;
        else if (to == text3_) {
            firstQsoBeforeTyping();
            handled = quickEntryKey(key);
        } else if (inGrid) {
            firstQsoBeforeTyping();
            // Handled whole before the next key: a value's commit, its move,
            // then its boxes.
            ++holding_;
            const auto done = qScopeGuard([this] { --holding_; });
            handled = gridKey(key) || commitOnEnter(key);
        }
    });
    if (holding_ == 0 && (heldMove_ || !heldNotices_.isEmpty()))
        showHeld();
    holdKeysWhileWriting();
    return handled;
}

void LogEntry::firstQsoBeforeTyping()
{
    // An empty list gets its first QSO, as a row change gives it, before the
    // first key typed: given under a line or a value being stored, it would
    // change the row that goes to, maybe to a QSO another station fills.
    LogSession* s = log_.session();
    QsoGridModel* qsos = log_.qsos();
    if (!s || qsos->count() > 0 || validating_ > 0 || qsos->editingNewRow() || typingInCell()
        || (writes_ && writes_->waiting()))
        return;
    NouQSO(*s, *qsos);
    log_.showNextSerial();
    if (qsos->count() > 0)
        log_.grid()->setCurrentIndex(qsos->index(log_.newQsoRow(), qMax(0, currentColumn())));
}

void LogEntry::holdKeysWhileWriting()
{
    if (writes_ && writes_->waiting() && !writesHold_.active())
        writesHold_ = keys_->hold();
}

bool LogEntry::waitsForLines(const QKeyEvent& key)
{
    if (log_.isSearchView())
        return false;
    bool waits = false;
    using A = logkeys::WindowKey::Action;
    const A action = windowKeyOf(&key).action;
    const bool grid = !quickEntryShown();
    // At a box only a list switch: it waits for the line the box is about
    // too. Other commands typed without seeing the box are dropped.
    const bool atBox = keys_->boxUp() != nullptr;
    if (atBox && action != A::SwitchList)
        return false;
    // A list switch too: the lines were typed for the list shown, and what is
    // typed after the switch for the list chosen.
    if (action == A::LogMenu || action == A::SwitchList) {
        waits = true;
    } else if (key.modifiers() == Qt::ControlModifier) {
        waits = key.key() == Qt::Key_Home || key.key() == Qt::Key_End;
    } else if (key.modifiers() == Qt::NoModifier || key.modifiers() == Qt::KeypadModifier) {
        switch (key.key()) {
        case Qt::Key_Up:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_F7:
            waits = true;
            break;
        case Qt::Key_Down:
            // Onto the new-QSO line it goes wherever the lines are stored.
            waits = grid || (!atNewQso() && rowBelow(currentRow()) != log_.newQsoRow());
            break;
        default:
            break;
        }
    }
    // In the grid the keys typed at a box come back into the cell they were
    // typed for: a move to another row or a command waits for them, never
    // leaving them to land on another QSO. The cells typed before a list
    // switch, at a box or given back from one and still in their cell, were
    // typed for the list shown. Other keys act on the cell current, as typed.
    // A Tab or an Enter typed blind once the box is answered, with nothing
    // typed since standing in a cell, takes the cell they come back into:
    // it goes on right behind them.
    if (grid)
        return (waits && (atBox || keys_->boxesTypedAt() > 0 || (action == A::SwitchList && typingInCell())))
               || (!atBox && keys_->boxesTypedAt() > 0 && !typingInCell()
                   && logkeys::takesTheCell(key.key(), key.modifiers()));
    // A line given back and not yet touched is still to be stored too: it
    // goes back, to come back at the operator's pause, and the key waits.
    if (waits && !atBox && keys_->boxesTypedAt() == 0 && !(atNewQso() && putBackLineGivenBack()))
        return false;
    if (waits) {
        const QsoGridModel* qsos = log_.qsos();
        const int row = currentRow();
        waitingFrom_ = {};
        waitingFrom_.newQso = atNewQso();
        if (!waitingFrom_.newQso && row < qsos->count()) {
            waitingFrom_.id = qsos->id(row);
            waitingFrom_.lastLogged = waitingFrom_.id == lastWritten_;
        }
    }
    return waits;
}

void LogEntry::resumeAfterLines()
{
    // The grid's cursor already stands where the cells before left it.
    if (!quickEntryShown())
        return;
    QsoGridModel* qsos = log_.qsos();
    QTableView* grid = log_.grid();
    if (waitingFrom_.newQso) {
        if (!atNewQso()) {
            grid->clearSelection();
            log_.goToNewQso();
        }
    } else {
        const int row = qsos->rowOfId(waitingFrom_.lastLogged ? lastWritten_ : waitingFrom_.id);
        if (row >= 0) {
            grid->setCurrentIndex(qsos->index(row, qMax(0, currentColumn())));
            selectOnly(row);
        }
    }
    showNewQsoIndicator();
    text3_->setFocus();
}

void LogEntry::giveBackOnNewQso(int line)
{
    const auto grid = gridLines_.find(line);
    if (grid != gridLines_.end()) {
        const GridLine typed = grid->second;
        gridLines_.erase(grid);
        giveBackOnRowTyped(typed);
    }
    // The rest of a line the mode cell refused stands, untaken, in the
    // nearest cell that takes text: the one after the mode, else before it.
    if (pastMode_.erase(line) > 0 && !quickEntryShown() && currentRow() >= 0 && currentColumn() >= 0
        && log_.qsos()->column(currentColumn()).dataField.toUpper() == QLatin1String("MODE")) {
        const QsoGridModel* qsos = log_.qsos();
        const auto takesText = [&](int c) { return !log_.grid()->isColumnHidden(c) && !qsos->column(c).locked; };
        int to = currentColumn() + 1;
        while (to < qsos->columnCount() && !takesText(to))
            ++to;
        if (to == qsos->columnCount())
            for (to = currentColumn() - 1; to > 0 && !takesText(to);)
                --to;
        if (to >= 0 && takesText(to))
            moveTo(currentRow(), to);
    }
    // Keys typed at a box come back as a new QSO's line, whatever the box's
    // answer left current: sent as they stand they must not rewrite a QSO.
    if (!quickEntryShown() || log_.isSearchView())
        return;
    if (!atNewQso()) {
        log_.grid()->clearSelection();
        log_.goToNewQso();
    }
    showNewQsoIndicator();
    text3_->setFocus();
}

void LogEntry::giveBackOnRowTyped(const GridLine& typed)
{
    // Cells typed at a box stand on the row they were typed on, or on the
    // new QSO's row: never on a QSO the keys typed on after the box stored,
    // which Enter on them would rewrite.
    const QsoGridModel* qsos = log_.qsos();
    const int row = currentRow();
    if (log_.isSearchView() || row < 0 || row >= qsos->count() || log_.isNewQsoRow(row))
        return;
    const qint64 now = qsos->id(row);
    if (now == typed.qso)
        return;
    // The new QSO's row, once started, became the first QSO stored after.
    if (typed.qso == 0 && typed.started) {
        qint64 first = 0;
        for (const qint64 id : qsos->madeHere())
            if (id > typed.lastStored && (first == 0 || id < first))
                first = id;
        if (now == first)
            return;
    }
    moveTo(log_.newQsoRow(), qMax(0, currentColumn()));
}

bool LogEntry::quickEntryShown() const
{
    return state().ModeTACLog && text3_ && text3_->isVisibleTo(&log_);
}

bool LogEntry::typingInCell() const
{
    return grid_ && openEditor(grid_);
}

bool LogEntry::readyForTypedAtBox() const
{
    if (quickEntryShown())
        return text3_->text().isEmpty();
    return !grid_ || !openEditor(grid_);
}

bool LogEntry::keyAtMap(QObject* watched, QKeyEvent* key)
{
    MainWindow* m = MainWindow::instance();
    if (!m || log_.isSearchView() || !inside(m, watched))
        return false;
    QWidget* map = m->openWindow(QStringLiteral("VerMapa"));
    if (!(map && inside(map, watched)) && !inside(m->mapToolBar(), watched))
        return false;
    using A = logkeys::WindowKey::Action;
    if (const A action = windowKeyOf(key).action; action == A::None || action == A::Swallow)
        return false;
    // The map opened from the log leaves the log's keys working: the log
    // comes forward and takes the key as if typed there.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(log_.parentWidget()))
        m->mdiArea()->setActiveSubWindow(sub);
    focusForTyping();
    guarded(&log_, [&] { windowKey(key); });
    return true;
}

bool LogEntry::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress)
        return keyAtMap(watched, static_cast<QKeyEvent*>(event));
    if (type != QEvent::MouseButtonPress && type != QEvent::FocusIn)
        return false;
    if (!grid_ || !inside(&log_, watched))
        return false;
    QTableView* grid = log_.grid();
    // While a QSO waits for another station's write the grid stays on the
    // row that waits: leaving it would write it at once. (What is typed
    // meanwhile waits on the key path.)
    if (writes_ && writes_->waiting() && type == QEvent::MouseButtonPress && inside(grid, watched))
        return true;
    const bool inGrid = inside(grid, watched);

    if (type == QEvent::FocusIn) {
        if (watched == text3_ && state().ModeTACLog && currentRow() >= 0 && !log_.qsos()->isNewRowLine(currentRow()))
            selectOnly(currentRow());
        return false;
    }
    // A click may change the part under the cursor: the next row change shows its title.
    if (inGrid) {
        titolPendent_ = true;
        // In quick entry the click chooses the row; the keys still go to the line.
        if (state().ModeTACLog)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The view's own selection of the clicked cell came after the row change's.
                    const int row = currentRow();
                    if (row >= 0 && !log_.qsos()->isNewRowLine(row))
                        selectOnly(row);
                    else
                        log_.grid()->clearSelection();
                    showNewQsoIndicator();
                    focusForTyping();
                },
                Qt::QueuedConnection);
    }
    return false;
}

}  // namespace kx
