#include "log/LogEntry.h"

#include "log/CrashMarker.h"
#include "log/KeyMeaning.h"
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
#include "schema/ProgramFolder.h"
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
#include <QProgressBar>
#include <QScopeGuard>
#include <QScopedValueRollback>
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

}  // namespace

LogEntry::LogEntry(LogWindow& log) : QObject(&log), log_(log)
{
    setObjectName(QStringLiteral("LogEntry"));
    grid_ = log.grid();
    text3_ = log.findChild<QLineEdit*>(QStringLiteral("Text3"));
    // Found once: every key asks whether F10 calls the keyer, and searching
    // the window's widgets for it took about a tenth of each key's time.
    command3_ = log.findChild<QPushButton*>(QStringLiteral("Command3"));
    flagRetry_ = new QTimer(this);
    flagRetry_->setObjectName(QStringLiteral("FlagRetry"));
    flagRetry_->setSingleShot(true);
    flagRetry_->setInterval(1000);
    connect(flagRetry_, &QTimer::timeout, this, [this] { flagOthers(); });
    keepAtPause_ = new QTimer(this);
    keepAtPause_->setSingleShot(true);
    keepAtPause_->setInterval(TypedJournal::kLookUpMs);
    connect(keepAtPause_, &QTimer::timeout, this, [this] { keepLinesOnDisk(true); });
    qApp->installEventFilter(this);
    keys_ = new KeyPath(
        log, journal_, [this](QKeyEvent* key, QWidget* to) { return takeKey(key, to); },
        [this] { return readyForTypedAtBox(); });
    // Goes with this object, whose handling it calls.
    keys_->setParent(this);
    keys_->setTypingPlace([this](QWidget* to) -> QWidget* {
        if (!grid_ || inside(grid_, to) || to->testAttribute(Qt::WA_InputMethodEnabled))
            return nullptr;
        return quickEntryShown() ? static_cast<QWidget*>(text3_) : grid_;
    });
    keys_->setBeforeGivingBack([this](int line, bool down) { giveBackOnNewQso(line, down); });
    // In the grid a blind typist's cells go on past a box that only warns;
    // quick entry gives a line typed at a box back unrun instead.
    keys_->setTypedThrough([this] {
        return warningUp_ && !log_.isSearchView() && !quickEntryShown();
    });
    keys_->setEnterTakesKept([this] { return !log_.isSearchView() && !quickEntryShown(); });
    keys_->setOnlyWarns([this] { return warningUp_ && !log_.isSearchView(); });
    keys_->setLineStanding([this]() -> std::optional<QString> {
        if (!text3_ || !quickEntryShown())
            return std::nullopt;
        return text3_->text();
    });
    keys_->setWaitForLines([this](const QKeyEvent& key) { return waitsForLines(key); },
                           [this](const TypedJournal::Target& target) { return goToTarget(target); });
    if (log.isSearchView())
        return;
    keys_->setKeyWaitsForFile([this](const QKeyEvent& key) { return keyWaitsForFile(key); });
    keys_->setLinesChanged([this] { showLinesToComeBack(); });
    keys_->setUnreadChanged([this] { keepLinesOnDisk(); });
    writes_ = new WaitingWrites(log);
    connect(writes_, &WaitingWrites::done, this, [this] {
        writesHold_.release();
        unreadWhileHeld_.clear();
        keepLinesOnDisk();
    });
    // A line sent that was to be stored at once waits after all: from now on
    // it must outlive the machine too, not only the program.
    connect(writes_, &WaitingWrites::held, this, [this] {
        if (!keptSynced_ && TypedJournal::sync(keptLinesFile()))
            keptSynced_ = true;
        // In the grid the keys waiting now, typed before, go to the disk.
        if (!quickEntryShown())
            keepLinesOnDisk();
    });
    keys_->setLineKept([this](int line, bool down) { keepSerialFor(line, down); });
    keys_->setMovesKept([this](int line, const QList<bool>& ups) { return movesKeptAtBox(line, ups); });
    keys_->setLineGivenBack([this](int line) { lineCameBack(line); });
    if (text3_)
        connect(text3_, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (text.isEmpty())
                text3Resumed_ = false;
            else if (keys_->handlingResumed())
                text3Resumed_ = true;
            // The operator emptied the line that came back: it is not sent.
            if (text.isEmpty() && journal_.standingLine() != 0)
                letSerialGo(journal_.takeStanding());
            // A line begins while lines put aside lack their numbers (the
            // disk was full): kept now, they leave this one the number it
            // will be stored with to show, instead of none.
            else if (text.size() == 1 && journal_.anyUnnumbered())
                keepSerials();
            keepLinesOnDisk();
        });
    // What is left of the grid's held keys shrinks on disk as each is done.
    keys_->setKeyDone([this] {
        if (gridHeld_ && gridKeyInHand_ == 0 && !quickEntryShown())
            keepLinesOnDisk(true);
    });
    // A key typed on while a line's write waits starts the next line, or
    // changes the waiting one: the serial shown is that line's, and the next
    // one is known only once it is stored.
    keys_->setTypedWhileHeld([this] {
        keepLinesOnDisk();
        showSerialAhead();
    });
    keys_->setSwitchesTo([this](const QKeyEvent& key) {
        const logkeys::WindowKey k = windowKeyOf(&key);
        const QComboBox* chooser = MainWindow::instance() ? MainWindow::instance()->logChooser() : nullptr;
        return k.action == logkeys::WindowKey::Action::SwitchList && chooser
                   ? chooser->itemData(k.listIndex).toInt()
                   : 0;
    });

    // The digests kept for the grid's held keys last while the rows do:
    // through a hold nothing is read or written, so they are read once.
    const auto forgetDigests = [this] { gridDigests_.clear(); };
    QsoGridModel* rows = log.qsos();
    connect(rows, &QAbstractItemModel::dataChanged, this, forgetDigests);
    connect(rows, &QAbstractItemModel::modelReset, this, forgetDigests);
    connect(rows, &QAbstractItemModel::rowsInserted, this, forgetDigests);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, forgetDigests);
    connect(rows, &QsoGridModel::changesRead, this, forgetDigests);

    QsoGridModel::Hooks& hooks = log.qsos()->hooks();
    hooks.beforeColUpdate = [this](int column, const QVariant& before, bool&) { beforeColUpdate(column, before); };
    hooks.afterColUpdate = [this](int column) { afterColUpdate(column); };
    hooks.checksWaiting = [this] { return writes_->waiting(); };
    hooks.asSeen = [this](const ReadQso& read) { return asSeenBeforeCrash(read); };
    hooks.onAddNew = [this] { readOnceFree([this] { onAddNew(); }, [this] { startHeldRow(); }); };
    hooks.afterUpdate = [this](int row) { guarded(&log_, [this, row] { afterUpdate(row); }); };
    // Runs inside the row's write: a failure goes to whoever writes it.
    hooks.beforeInsert = [this](QVariantMap& values) {
        if (const LogSession* s = log_.session()) {
            startUnstarted(*s, values);
            giveMode(*s, values);
            confirmSerial(*s, values);
        }
    };
    connect(&log, &LogWindow::currentCellChanged, this, [this] {
        // A quick-entry line's moves from cell to cell show only where the
        // line ends: the hook runs once, there.
        if (lineMoving_) {
            lineMoved_ = true;
            return;
        }
        readOnceFree([this] { CanviFila(); });
    });
    connect(&log, &LogWindow::opened, this, [this] {
        guarded(&log_, [this] {
            MarcarGrids();
            CanviFila();
        });
        readRowsOfOtherLists();
        QMetaObject::invokeMethod(this, [this] { bringBackKeptLines(); }, Qt::QueuedConnection);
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
    const qint64 typedAt = journal_.runningTypedAt();
    const qint64 ago = typedAt > 0 ? QDateTime::currentMSecsSinceEpoch() - typedAt : 0;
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
    // The squares are among the figures being counted: marked once counted.
    if (log_.countingFigures())
        return;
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
        const QString field = qsos->column(column).dataField;
        checking_ << field;
        writes_->run([this, row, column, before, field] {
            checking_.removeOne(field);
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
    if (const std::optional<qint64> kept = journal_.runningNumber(s.idLlista()))
        input.serial = *kept;
    else if (lineShownAhead_)
        input.serial = lineShown_;
    input.copied = journal_.runningCopied(s.idLlista());
    if (const qint64 below = journal_.runningCopiesBelow(s.idLlista()); input.copied.isEmpty() && below > 0)
        input.copied = latestCopied(s.db(), s.idLlista(), below);
    return input;
}

void LogEntry::readOnceFree(const std::function<void()>& read, const std::function<void()>& again)
{
    guarded(&log_, [&] {
        // The serial shown may be another's by then; it shows again in turn,
        // and meanwhile the one a line typed now is expected to get.
        if (!readOrWait(read, again ? again : read)) {
            log_.label(20)->clear();
            showSerialAhead();
        }
    });
}

void LogEntry::showInTurn(const std::function<void()>& read)
{
    guarded(&log_, [&] { readOrWait(read, read); });
}

void LogEntry::showOnceFree(const std::function<void()>& show)
{
    const LogSession* s = log_.session();
    if (!s)
        return;
    // Made again in its turn it finds the file free: no look needed then.
    readOnceFree(
        [&] {
            const Database::Patience once(s->db(), Database::kOneLookMs);
            show();
        },
        show);
}

bool LogEntry::readOrWait(const std::function<void()>& read, const std::function<void()>& again)
{
    try {
        read();
        return true;
    } catch (const DbError& e) {
        if (!e.heldByAnother() || !writes_)
            throw;
        // Nothing typed is at stake: no box, whose answer the keys typed
        // blind would take, leaving the cells after it out of place.
        writes_->run([this, again] { guarded(&log_, again); });
        holdKeysWhileWriting();
        return false;
    }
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

void LogEntry::afterUpdate(int row)
{
    const QsoGridModel* qsos = log_.qsos();
    writtenQso_ = row >= 0 && row < qsos->count() ? qsos->id(row) : 0;
    keptQsoWritten(row);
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
    // The panel reads the figures the write kept: it follows every cell.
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

bool LogEntry::committed(const std::function<void()>& writes, const SentLine* line, bool retyped)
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
        // The grid shows again what the database holds. A line comes back
        // once the operator looks up, so that what he types meanwhile, at
        // the box or after it, is never joined to it: a correction on its
        // QSO, in the order typed.
        const QString typed = text3_ ? text3_->text() : QString();
        const keymeaning::RefusedMeaning refused =
            line && text3_ ? keymeaning::lineRefused({line->text.isEmpty(), line->newQso, line->on})
                           : keymeaning::RefusedMeaning{};
        const bool aside = refused.putAside;
        if (aside) {
            // Put aside, the line sent leaves the lines sent in the same
            // write of the disk that keeps it to come back: a crash while
            // the box below is up must not bring it back twice.
            const bool wasSent = sentLeaves();
            // A line that came back keeps its name, and the number kept for it.
            const QScopedValueRollback<qint64> on(refusedOn_, refused.corrects);
            keys_->putAside(line->text, journal_.takeRunning(), refused.down);
            if (line->inEntry)
                text3_->clear();
            if (wasSent)
                keepLinesOnDisk();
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
            if (!edit.outcome.refused)
                markGridStored(edit.outcome.row, newQso);
        }, nullptr, true)) {
        retype(newQso ? log_.newQsoRow() : qsos->rowOfId(id), column, typed);
        return -1;
    }
    if (newQso && !edit.outcome.refused)
        wrote(edit.outcome.row, 0);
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
    // The value is stored: what is read here only shows it, and waits its
    // turn while another station holds the file, its notices told meanwhile.
    if (outcome.title)
        showInTurn([this] { log_.PosarTitol(); });
    for (const MapMark& m : outcome.marks)
        Marcar(m.grid, m.mode);
    if (outcome.history)
        showHistory(*outcome.history);
    tell(outcome.notices);
    if (move && outcome.advance)
        nextVisibleColumn(outcome.row);
    if (rowsWritten_ && validating_ == 0) {
        rowsWritten_ = false;
        showInTurn([this] { AvisarOperadors(); });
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
    if (openEditor(grid)) {
        takeOpenCell();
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
            if (!outcome.refused && !s->countingFigures())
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
            journal_.refusedPastMode(givenBack);
        } else if (keys_->stillToComeBack(givenBack)) {
            journal_.refusedPastMode(givenBack);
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
        // Where the operator types: a quick-entry line left for the grid,
        // which takes no keys then, would lose his next line unseen.
        focusForTyping();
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

    showOnceFree([this] { showSerialOn(currentRow()); });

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

// ----- keys

logkeys::WindowKey LogEntry::windowKeyOf(const QKeyEvent* key) const
{
    MainWindow* m = MainWindow::instance();
    QComboBox* chooser = m ? m->logChooser() : nullptr;
    return logkeys::windowKey(key->key(), key->modifiers(), chooser ? chooser->count() : 0,
                              command3_ && command3_->isEnabled());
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
    // So from the list's blank first QSO that is this station's next, made
    // by another: the grid stays on it.
    if (column && row < qsos->count() && (rowBelow(row) != row + 1 || row == log_.newQsoRow())) {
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
    if (inGrid)
        ++gridKeyInHand_;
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
    // Its write done, before any box it raises: a key the grid itself
    // handles (a move) is kept done once done (see setKeyDone).
    if (inGrid && --gridKeyInHand_ == 0 && gridHeld_ && handled)
        keepLinesOnDisk(true);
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
    // While another station holds the file it is given in its turn, as a
    // write waits, and the keys wait behind it: no box comes up among them.
    readOnceFree([this] {
        LogSession* open = log_.session();
        QsoGridModel* rows = log_.qsos();
        if (!open || rows->count() > 0)
            return;
        NouQSO(*open, *rows);
        log_.showNextSerial();
        if (rows->count() > 0)
            log_.grid()->setCurrentIndex(rows->index(log_.newQsoRow(), qMax(0, currentColumn())));
    });
}

void LogEntry::holdKeysWhileWriting()
{
    if (writes_ && writes_->waiting() && !writesHold_.active())
        writesHold_ = keys_->hold();
}

bool LogEntry::waitForFile(std::function<void()> read)
{
    writes_->run([this, read = std::move(read)] { guarded(&log_, read); });
    holdKeysWhileWriting();
    return writesHold_.active();
}

bool LogEntry::keyWaitsForFile(const QKeyEvent&)
{
    const LogSession* s = log_.session();
    const QsoGridModel* qsos = log_.qsos();
    const int row = currentRow();
    if (!s || !writes_ || log_.isSearchView() || row < 0 || row >= qsos->count())
        return false;
    try {
        // Asked at every key: one look at a file another station holds.
        const Database::Patience once(s->db(), Database::kOneLookMs);
        if (qsos->readable(row))
            return false;
    } catch (const DbError&) {
        return false;  // not another station's hold: the key's own work meets it, and tells it
    }
    return waitForFile([this, id = qsos->id(row)] {
        if (const int at = log_.qsos()->rowOfId(id); at >= 0)
            log_.qsos()->readable(at);
    });
}

bool LogEntry::quickEntryShown() const
{
    return state().ModeTACLog && text3_ && text3_->isVisibleTo(&log_);
}

bool LogEntry::typingInCell() const
{
    return grid_ && openEditor(grid_);
}

QString LogEntry::cellTyping() const
{
    const auto* editor = grid_ ? qobject_cast<const QLineEdit*>(openEditor(grid_)) : nullptr;
    return editor ? editor->text() : QString();
}

void LogEntry::setCellTyping(const QString& text)
{
    if (auto* editor = grid_ ? qobject_cast<QLineEdit*>(openEditor(grid_)) : nullptr)
        editor->setText(text);
}

void LogEntry::takeOpenCell()
{
    QTableView* grid = log_.grid();
    QWidget* editor = grid ? openEditor(grid) : nullptr;
    if (!editor)
        return;
    QAbstractItemDelegate* delegate = grid->itemDelegateForIndex(grid->currentIndex());
    emit delegate->commitData(editor);
    // The commit may have closed it already (a reset of the rows).
    if (openEditor(grid) == editor)
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void LogEntry::showHeldNow()
{
    if (!heldMove_ && heldNotices_.isEmpty())
        return;
    // The keys typed meanwhile answer these boxes and what follows them.
    const KeyPath::Hold keys = std::move(heldKeys_);
    showHeld();
}

bool LogEntry::readyForTypedAtBox() const
{
    if (quickEntryShown())
        return text3_->text().isEmpty();
    return !grid_ || !openEditor(grid_);
}

bool LogEntry::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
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
