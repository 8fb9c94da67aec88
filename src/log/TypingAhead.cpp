// The quick-entry line and the lines typed ahead of the log: a line typed
// at a box or put aside when its write failed, its number, the line that
// came back and stands, what is kept on disk, and where the keys waiting
// for those lines go on. The journal decides; this carries it out on the
// window.
#include "log/LogEntry.h"

#include "log/KeyMeaning.h"
#include "log/KeyPath.h"
#include "log/LogKeys.h"
#include "log/LogSession.h"
#include "log/LogWindow.h"
#include "log/NewQso.h"
#include "log/Notices.h"
#include "log/QsoGridModel.h"
#include "log/QuickEntry.h"
#include "log/RowChange.h"
#include "log/WaitingWrites.h"
#include "schema/ProgramFolder.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"

#include <QAction>
#include <QComboBox>
#include <QCryptographicHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSqlRecord>
#include <QScopedValueRollback>
#include <QTimer>
#include <QTableView>

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

namespace kx {

namespace {

// The Log menu's entries that act on the QSO the cursor stands on and
// change it: typed behind lines, they are kept until done.
bool isQsoCommand(const QString& menuItem)
{
    return menuItem == QLatin1String("M_BorrarQSO") || menuItem == QLatin1String("M_AnularQSO");
}

// F7 kept behind lines: the next mode of the QSO the cursor stands on,
// which changes what that QSO stores.
const QString kNextMode = QStringLiteral("F7");

// Names the keys that act on the QSO the cursor stands on (a delete, an
// annul, F7): on disk they come back with that QSO, and ask again.
void nameCommands(std::vector<TypedJournal::KeyTyped>& keys)
{
    for (TypedJournal::KeyTyped& k : keys) {
        if (k.key == Qt::Key_F7 && k.modifiers == Qt::NoModifier)
            k.command = kNextMode;
        else if (const logkeys::WindowKey w = logkeys::windowKey(k.key, k.modifiers, 0, false);
                 w.action == logkeys::WindowKey::Action::LogMenu && isQsoCommand(w.menuItem))
            k.command = w.menuItem;
    }
}

// A QSO as read, short enough for a line of the kept file: what identifies
// it, hashed.
QString digestOfRead(const ReadQso& read)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QVariant& v : read.values) {
        hash.addData(v.isNull() ? QByteArrayView("\x01") : QByteArrayView(v.toString().toUtf8()));
        hash.addData(QByteArrayView("\x1f"));
    }
    return QString::fromLatin1(hash.result().toHex().left(20));
}

// The rows above the new QSO's line that keys typed ahead are followed
// onto: far enough for any run of Ups typed blind.
constexpr int kRowsReached = 100;

// How long a renumbering stays told once lines are stored as shown again.
constexpr qint64 kRenumberedShownMs = 5000;

// The picture of a QSO named by a correction behind an earlier one of the
// same QSO brought back with it: as that one leaves it.
const QString kAsLeftBefore = QStringLiteral("=");

// What a line begun now (with Down or not, on QSO `typedOn`) corrects, typed
// behind line `before` (LogEntry::lineTypedBehind; 0 for none), as `keys`
// judge its first key and the last box.
keymeaning::KeptCorrects correctsBehind(const KeyPath& keys, bool down, qint64 typedOn, int before)
{
    const unsigned long ended = before != 0 ? keys.lastKeyAt(before) : 0;
    return keymeaning::keptLineCorrects({down, typedOn, before, keys.judgedTypedUnread(), keys.lastBoxAt(), ended,
                                         keymeaning::typedOnSince(keys.judgedKeysAt(), ended)});
}

}  // namespace

void LogEntry::runQuickLine(const QString& sent)
{
    LogSession* s = log_.session();
    if (!text3_ || !s)
        return;
    QsoGridModel* qsos = log_.qsos();
    QTableView* grid = log_.grid();
    // The line stays in the entry line until it is done, boxes and all.
    const QScopedValueRollback<bool> running(quickLineRunning_, true);
    // What is stored is the line as sent, whatever the entry line came to
    // hold while its write waited: anything else standing there is not
    // this line, and stays for the operator.
    const bool inEntry = text3_->text().trimmed() == sent;
    const QString line = unglueReportAndSerial(sent);
    if (inEntry)
        text3_->setText(line);
    // The line goes exactly where the indicator says it goes.
    const int row = quickLineRow();
    const bool newQso = log_.isNewQsoRow(row);
    EditContext context = editContext();
    context.newQso = newQso;

    CommittedLine done;
    const SentLine asSent{line, newQso, !newQso && row >= 0 && row < qsos->count() ? qsos->id(row) : 0, inEntry};
    const bool ok = committed([&] {
        const auto settle = qScopeGuard([this] { addNewColumn_ = -1; });
        lineMoved_ = false;
        {
            const QScopedValueRollback<bool> moving(lineMoving_, true);
            done = enterQuickLine(*s, *qsos, row, line, context, [this, grid, qsos](int r, int column) {
                grid->setFocus();
                grid->setCurrentIndex(qsos->index(r, column));
                addNewColumn_ = column;
            });
        }
        // A line that failed leaves the grid as it stood before it, and the
        // hook's last run with it.
        if (std::exchange(lineMoved_, false))
            readOnceFree([this] { CanviFila(); });
    }, &asSent);
    if (!ok)
        return;
    // Stored: off the disk before any box about it comes up.
    sentDone();
    bool reorder = false;
    const int cameBackLine = journal_.runningLine();
    const bool seen = journal_.runningSeen();
    if (const int cameBack = journal_.takeRunning()) {
        // A line that came back stored as a new QSO took its number.
        if (newQso && !done.outcomes.isEmpty()) {
            reorder = journal_.storedAsNew(cameBack);
        } else {
            letSerialGo(cameBack);
        }
    }
    if (newQso && !done.outcomes.isEmpty()) {
        wrote(done.row, cameBackLine, seen);
        tellRenumbered(done.row, lineShown_);
    }
    // The line is stored: what is read from here on only shows it. While
    // another station holds the file it is read in its turn, and the line
    // still leaves the entry, never to be sent twice.
    showOnceFree([this, row = done.row] { showNextOnceLogged(row); });
    if (done.totals)
        log_.showTotals(*done.totals);
    {
        // A line typed at its boxes without Down corrects this QSO, where
        // the cursor stands once they are answered.
        const qint64 storedAs = done.row >= 0 && done.row < qsos->count() ? qsos->id(done.row) : 0;
        const QScopedValueRollback<qint64> during(lineStoredAs_, storedAs);
        for (const EditOutcome& outcome : done.outcomes)
            showOutcome(outcome, false);
    }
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
        showInTurn([this, atNew, id] {
            QsoGridModel* rows = log_.qsos();
            rows->requery();
            standOn(atNew || id == 0, id);
            if (!atNew && id != 0)
                selectOnly(rows->rowOfId(id));
        });
    }
    showNewQsoIndicator();
    if (inEntry && text3_->text() == line)
        text3_->clear();
    text3_->setFocus();
}

bool LogEntry::putBackLineGivenBack()
{
    if (!(keys_->givenBackUntouched() || keys_->cutLineUntouched()) || text3_->text().isEmpty())
        return false;
    // A correction goes back to its QSO when it comes back again.
    if (const int row = currentRow(); !atNewQso() && row >= 0 && row < log_.qsos()->count())
        journal_.correcting(keys_->lineUntouched(), log_.qsos()->id(row));
    keys_->giveBackAgain();
    journal_.takeStanding();
    text3_->clear();
    // Its number stays kept for it: the line typed now shows its own.
    showOnceFree([this] { showSerialOn(currentRow()); });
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
    // The numbers given behind a held file are all sent: the log's own show again.
    if (!aheadNumbers_.empty() && writes_ && !writes_->waiting() && keys_->caughtUp() && text3_ && text3_->text().isEmpty()) {
        aheadNumbers_.clear();
        numbersBefore_.clear();
    }
    if (showTypedSerial(log_.isNewQsoRow(row)))
        return;
    if (const std::optional<QString> next =
            rowchange::nextSerial(s->db(), s->idLlista(), s->heldSerial(), log_.isNewQsoRow(row)))
        showSerialNow(*next);
    if (log_.isNewQsoRow(row))
        readNumbers();
}

void LogEntry::readNumbers()
{
    const LogSession* s = log_.session();
    if (!s || s->contest().tipusDeControls != 1)
        return;
    try {
        const Database::Patience once(s->db(), Database::kOneLookMs);
        // Not one commit since the last read: no number was taken or held
        // meanwhile, and the file is not read again.
        const qint64 commits = s->db().commitStamp().commits;
        if (commits >= 0 && commits == outlookRead_.commits && s->idLlista() == outlookRead_.list)
            return;
        outlook_ = serialholds::outlook(s->db(), s->idLlista(), s->usuari());
        outlookRead_ = {s->idLlista(), commits};
    } catch (const DbError&) {
    }
}

std::vector<qint64> LogEntry::sentLineNumbers() const
{
    const LogSession* s = log_.session();
    std::vector<qint64> numbers;
    for (const TypedJournal::Entry& e : sentWaiting_)
        if (s && e.kind == TypedJournal::Entry::Kind::Line && e.list == s->idLlista())
            numbers.push_back(e.number);
    return numbers;
}

std::optional<qint64> LogEntry::serialAhead() const
{
    const LogSession* s = log_.session();
    if (!s || !writes_ || s->contest().tipusDeControls != 1 || !quickEntryShown())
        return std::nullopt;
    // Behind a switch that waits for the file the keys are for the list it
    // chose, whose number is known only once it is read.
    if (switchWaiting_ != 0 && switchWaiting_ != s->idLlista())
        return std::nullopt;
    if (!writes_->heldByAnother())
        return aheadNumbers_.empty() ? std::nullopt : std::optional(aheadNumbers_.front());
    if (!outlook_ || outlook_->list != s->idLlista())
        return std::nullopt;
    // The line being typed, or the one just sent, its QSO still being
    // worked; else the one typed next.
    const int index = linesAhead_ > 0 && (lastAheadOpen_ || lastAheadEnded_) ? linesAhead_ - 1 : linesAhead_;
    if (index < int(aheadNumbers_.size()))
        return aheadNumbers_.at(std::size_t(index));
    return serialholds::expectedNumbers(*outlook_, numbersGiven(), index + 1 - int(aheadNumbers_.size())).back();
}

qint64 LogEntry::highestShownWaiting() const
{
    std::vector<qint64> given = sentLineNumbers();
    given.insert(given.end(), aheadNumbers_.begin(), aheadNumbers_.end());
    return given.empty() ? 0 : *std::max_element(given.begin(), given.end());
}

std::vector<qint64> LogEntry::numbersGiven() const
{
    std::vector<qint64> given = sentLineNumbers();
    given.insert(given.end(), numbersBefore_.begin(), numbersBefore_.end());
    given.insert(given.end(), aheadNumbers_.begin(), aheadNumbers_.end());
    return given;
}

void LogEntry::switchWaits(int list)
{
    switchWaiting_ = list;
    if (list != 0)
        showSerialAhead();
}

void LogEntry::showSerialAhead()
{
    const LogSession* s = log_.session();
    if (!s || !writes_ || !writes_->waiting() || s->contest().tipusDeControls != 1)
        return;
    // Behind a write of its own (a box up in it) the next number is known
    // only once that is stored; the lines typed at the box keep their own.
    if (!writes_->heldByAnother())
        log_.label(20)->clear();
    else if (const std::optional<qint64> n = serialAhead())
        showSerialNow(nextSentSerial(*n - 1));
    else
        log_.label(20)->clear();
}

void LogEntry::numberLinesAhead(TypedJournal::Kept& kept, qsizetype from)
{
    const LogSession* s = log_.session();
    linesAhead_ = 0;
    lastAheadOpen_ = false;
    if (!s || !writes_->heldByAnother() || s->contest().tipusDeControls != 1 || !outlook_
        || outlook_->list != s->idLlista())
        return;
    const int count = int(kept.lines.size() - from);
    linesAhead_ = count;
    lastAheadOpen_ = count > 0 && kept.lines.last().cut;
    // The lines before them (sent, or kept at a box) keep their numbers: one
    // given ahead that another line now has would be given twice.
    // One still waiting for its number (put aside with the disk full) takes
    // the next expected after those before it: two such lines never count
    // as one number.
    numbersBefore_.clear();
    for (qsizetype i = 0; i < from; ++i) {
        const qint64 shown = kept.lines.at(i).number;
        numbersBefore_.push_back(shown > 0 ? shown : serialholds::expectedNumbers(*outlook_, numbersBefore_, 1).front());
    }
    if (!aheadNumbers_.empty() && !numbersBefore_.empty()
        && aheadNumbers_.front() <= *std::max_element(numbersBefore_.begin(), numbersBefore_.end()))
        aheadNumbers_.clear();
    if (count > int(aheadNumbers_.size()))
        for (const qint64 n : serialholds::expectedNumbers(*outlook_, numbersGiven(), count - int(aheadNumbers_.size())))
            aheadNumbers_.push_back(n);
    for (int i = 0; i < count; ++i)
        kept.lines[from + i].number = aheadNumbers_.at(std::size_t(i));
}

void LogEntry::tellRenumbered(int row, qint64 shown)
{
    const QsoGridModel* qsos = log_.qsos();
    if (row < 0 || row >= qsos->count())
        return;
    const qint64 stored = qsos->storedValue(row, QStringLiteral("NUM QSO")).toLongLong();
    // The lines of this station go on from the one just stored.
    if (outlook_ && stored >= outlook_->own) {
        outlook_->own = serialholds::expectedNumbers(*outlook_, {stored}, 1).front();
        std::erase_if(outlook_->taken, [&](qint64 n) { return n <= outlook_->own; });
    }
    if (shown <= 0 || stored == shown || stored <= 0) {
        // Told long enough before: gone once a line is stored as shown.
        if (renumbered_ && renumberedFor_.isValid() && renumberedFor_.elapsed() > kRenumberedShownMs) {
            renumberings_.clear();
            renumbered_->hide();
        }
        return;
    }
    const bool ca = state().Idioma == 1;
    const QString call = qsos->text(row, QStringLiteral("INDICATIU"));
    const QString was = nextSentSerial(shown - 1);
    const QString now = nextSentSerial(stored - 1);
    renumberings_ << (ca ? QStringLiteral("%1 s'ha desat amb el núm. %2, no amb el %3 mostrat: un altre lloc l'ha pres")
                         : QStringLiteral("%1 se ha guardado con el nº %2, no con el %3 mostrado: otro puesto lo tomó"))
                         .arg(call, now, was);
    while (renumberings_.size() > 3)
        renumberings_.removeFirst();
    // Above the notes of lines to come back and of a write that waits.
    showAtGridFoot(renumbered_, log_.grid(), QStringLiteral("SerialChanged"), QStringLiteral("#ffb0b0"), true,
                   renumberings_.join(QStringLiteral(" — ")), 2);
    renumbered_->repaint();
    renumberedFor_.start();
}

void LogEntry::showSerialNow(const QString& serial)
{
    // Painted with the rest of what the key changed, as soon as it is done:
    // a paint forced here paints every pending change of the window, the
    // grid's too, and the grid is painted again for the changes after it.
    QLabel* shown = log_.label(20);
    if (shown->text() != serial)
        shown->setText(serial);
}

bool LogEntry::showTypedSerial(bool onNewQso)
{
    const LogSession* s = log_.session();
    if (!s)
        return false;
    if (switchWaiting_ != 0 && switchWaiting_ != s->idLlista()) {
        log_.label(20)->clear();
        return true;
    }
    // A line still to come back whose number could not be kept yet (the
    // disk full) takes the station's held number first: what is typed
    // meanwhile is numbered only once it is stored.
    // A line that came back and stands on the new QSO's line is stored
    // with the number kept for it as it was typed.
    const std::optional<qint64> held = journal_.anyUnnumbered() ? s->heldSerial() : std::nullopt;
    const std::optional<TypedJournal::Shown> shown = journal_.nextShown(s->idLlista(), onNewQso, held);
    if (!shown) {
        // Typed behind a held file, a line keeps the number it was shown.
        const std::optional<qint64> ahead = onNewQso ? serialAhead() : std::nullopt;
        if (ahead)
            showSerialNow(nextSentSerial(*ahead - 1));
        return ahead.has_value();
    }
    if (shown->blank) {
        log_.label(20)->clear();
    } else {
        showSerialNow(nextSentSerial(shown->number - 1));
    }
    return true;
}

void LogEntry::askingAbout(qint64 id)
{
    std::vector<TypedJournal::KeyTyped> typed;
    if (const auto [key, modifiers] = keys_ ? keys_->pressHandled() : std::pair<int, Qt::KeyboardModifiers>{};
        id != 0 && key != 0)
        typed.push_back({key, modifiers});
    nameCommands(typed);
    const Asking now = !typed.empty() && isQsoCommand(typed.front().command) ? Asking{typed.front().command, id} : Asking{};
    if (now.id == asking_.id && now.command == asking_.command)
        return;
    asking_ = now;
    keepLinesOnDisk(true);
}

QString LogEntry::keptLinesFile()
{
    // Found once for its folder: the file is looked for at every line and
    // mostly absent, and a look without regard to case lists the folder.
    static QString folder;
    static QString file;
    const QString own = ProgramFolder::ownPath();
    if (file.isEmpty() || own != folder) {
        folder = own;
        file = ProgramFolder::fileIn(own, QStringLiteral("Pendents.txt"));
    }
    return file;
}

void LogEntry::keepLinesOnDisk(bool atPause)
{
    std::vector<int> switchedTo;
    bool onDisk = false;
    try {
        // Once a look found the file held, or while writes wait for it, one
        // look at each key after, not the whole wait.
        std::optional<Database::Patience> once;
        if (const LogSession* s = log_.session(); s && (keptFoundHeld_ || (writes_ && writes_->waiting())))
            once.emplace(s->db(), Database::kOneLookMs);
        onDisk = keepOnDisk(atPause, switchedTo);
        keptFoundHeld_ = false;
    } catch (const DbError& e) {
        // A QSO the keys name was never read here (or has been forgotten)
        // and another station holds the file: the disk keeps what it held,
        // and is brought up to date at the next pause, or once the writes
        // waiting for the file are done.
        if (!e.heldByAnother())
            throw;
        keptFoundHeld_ = true;
        keepAtPause_->start();
        return;
    }
    if (switchedTo.empty())
        rowsSwitchedToHeld_ = false;
    if (!onDisk || switchedTo.empty())
        return;
    // Once a look found the file held, the next waits for the operator's
    // pause: not a look at every key he types meanwhile.
    if (rowsSwitchedToHeld_ && !atPause) {
        keepAtPause_->start();
        return;
    }
    readRowsSwitchedTo(switchedTo);
}

void LogEntry::readRowsSwitchedTo(const std::vector<int>& lists)
{
    const LogSession* s = log_.session();
    if (!s)
        return;
    std::map<int, std::vector<qint64>> read;
    try {
        const Database::Patience once(s->db(), Database::kOneLookMs);
        for (const int list : lists)
            read[list] = s->lastNumbers(list, kRowsReached);
    } catch (const DbError& e) {
        // Unread: the keys on disk reach the rows read before, or only the
        // new QSO's line there; held, looked at again at the next pause.
        rowsSwitchedToHeld_ = e.heldByAnother();
        if (rowsSwitchedToHeld_)
            keepAtPause_->start();
        return;
    }
    rowsSwitchedToHeld_ = false;
    bool changed = false;
    for (auto& [list, numbers] : read) {
        rowsSeen_[list] = numbers;
        const auto before = rowsSwitchedTo_.find(list);
        changed = changed || before == rowsSwitchedTo_.end() || before->second != numbers;
        rowsSwitchedTo_[list] = std::move(numbers);
    }
    if (changed)
        keepLinesOnDisk(true);
}

bool LogEntry::keepOnDisk(bool atPause, std::vector<int>& switchedToLists)
{
    const LogSession* s = log_.session();
    if (!s || !writes_ || !keys_)
        return false;
    TypedJournal::Kept kept{s->idLlista(), {}};
    // A line's number as it was shown when typed: the one kept for it, else,
    // while that waits its turn, the one it is to be kept with.
    const auto numberOf = [this, list = s->idLlista()](int line) -> qint64 {
        const std::optional<TypedJournal::Serial> kept = journal_.numberOf(line);
        if (!kept)
            return journal_.shownWith(line);
        return kept->list == list ? kept->number : 0;
    };
    // The lines sent and waiting for another station's write, or standing
    // unsent, were typed before the lines still to come back.
    kept.add({sentWaiting_.begin(), sentWaiting_.end()});
    // So is one typed earlier that waited for them, standing as it came.
    // Else what the line holds is the beginning of one still being typed,
    // kept only with the keys received behind it (see keysTypedAhead).
    QString typing;
    std::map<int, int> standingAs;  // the line standing, by its name, the how-manieth kept
    if (const int standing = journal_.standingLine();
        text3_ && (quickLineRunning_ || (!sentWaiting_.empty() && sentWaiting_.back().text == text3_->text().trimmed()))) {
        // Still in the line until stored: the one sent, kept as such, or
        // once stored none; split as it runs, it no longer reads as sent.
    } else if (const std::vector<TypedJournal::KeyTyped> goingOn =
                   text3Resumed_ && standing == 0 ? keys_->keysTypedAhead() : std::vector<TypedJournal::KeyTyped>{};
               text3_ && quickEntryShown() && atNewQso() && !goingOn.empty() && !goingOn.front().target) {
        // Keys that waited are still reaching it: the beginning of the line
        // they go on with, kept as one line with them, never split in two.
        typing = text3_->text();
    } else if (text3_ && quickEntryShown() && (standing != 0 || (text3Resumed_ && atNewQso()))
        && !text3_->text().trimmed().isEmpty()) {
        kept.lines << TypedJournal::Kept::Line{text3_->text().trimmed(), numberOf(standing), journal_.isCut(standing)};
        if (standing != 0)
            standingAs[standing] = int(kept.lines.size());
    } else if (const int row = currentRow();
               text3_ && quickEntryShown() && (text3Resumed_ || keys_->givenBackUntouched()) && standing == 0
               && !atNewQso() && row >= 0 && row < log_.qsos()->count() && !text3_->text().trimmed().isEmpty()) {
        // A correction that came back (or waited behind lines) and stands
        // unsent on its QSO was owed to the disk before: it stays there
        // until sent, ahead of the lines still to come back.
        kept.corrections.push_back({kept.list, log_.qsos()->storedValue(row, QStringLiteral("NUM QSO")).toLongLong(),
                                    text3_->text().trimmed(), true, {}, 0, log_.qsos()->id(row), {}, true,
                                    kept.linesOf(kept.list)});
    } else if (text3_ && sentWaiting_.empty() && !quickLineRunning_ && keys_->lineGivingBack() == 0) {
        typing = text3_->text();
    }
    // Refused, told, and still to stand in the line again. Standing there or
    // about to, each is ahead of the lines still to come back: it ran, or
    // came back, before them.
    for (TypedJournal::Kept::Correction c : refused_) {
        c.before = kept.linesOf(kept.list);
        kept.corrections.push_back(c);
    }
    // A delete or an annul asking: it left the keys as its question showed,
    // and is not done until answered.
    // Among the grid's held keys, the delete is kept as its key, not yet done.
    if (const int row = asking_.id != 0 && !(gridHeld_ && !quickEntryShown()) ? log_.qsos()->rowOfId(asking_.id) : -1;
        row >= 0)
        kept.corrections.push_back({kept.list, log_.qsos()->storedValue(row, QStringLiteral("NUM QSO")).toLongLong(),
                                    {}, false, asking_.command, 0, asking_.id, {}, false, kept.linesOf(kept.list)});
    // By their names, the lines to come back as kept, the how-manieth of the list each is.
    const std::map<int, int> keptAs = keepLinesToComeBack(kept, numberOf);
    // Typed at the box up before it could be read, they were typed after
    // the lines kept at boxes before it, and go on as typed from the QSO the
    // box is about: a line without Down corrects it. The keys waiting
    // behind a move, a list switch or a write come after all of them.
    if (quickEntryShown()) {
        gridHeld_ = false;
        // The lines typed at the box before it could be read are sent unnamed
        // like those typed ahead, and first: numbered among them.
        const qsizetype before = kept.lines.size();
        if (std::vector<TypedJournal::KeyTyped> unread = keys_->keysTypedUnread(); !unread.empty()) {
            const QsoGridModel* qsos = log_.qsos();
            if (const int row = lineStoredAs_ != 0 ? qsos->rowOfId(lineStoredAs_) : -1; row >= 0 && !unread.front().target)
                unread.front().target = TypedJournal::Target{
                    TypedJournal::Target::From::Numbered, qsos->storedValue(row, QStringLiteral("NUM QSO")).toLongLong()};
            // Else, typed right behind the last line kept, they begin on its QSO.
            const int keptLines = kept.linesOf(kept.list);
            const auto behind = keptAs.find(lineStoredAs_ == 0 ? lineTypedBehind() : 0);
            const bool onLine = !unread.front().target && behind != keptAs.end() && behind->second == keptLines;
            nameCommands(unread);
            // On the QSO stored, the rows around it are those typed on: an Up
            // after Down from there lands on it again, not on no row.
            const bool onStored = unread.front().target && unread.front().target->from == TypedJournal::Target::From::Numbered;
            kept.add(TypedJournal::entriesOf(
                kept.list, unread,
                {onStored ? rowsTypedOn().numbers : std::vector<qint64>{}, onLine ? keptLines : 0, onLine ? 0 : keptLines}));
        }
        // Typed right behind the lines sent, or on the new QSO's line, with
        // nothing else before them: the rows they move onto are known.
        std::vector<TypedJournal::KeyTyped> ahead = keys_->keysTypedAhead();
        qsizetype begunKeys = 0;
        if (!ahead.empty() && !ahead.front().target && !typing.isEmpty()) {
            std::vector<TypedJournal::KeyTyped> begun;
            for (const QChar c : std::as_const(typing))
                begun.push_back({KeyPath::keyTyping(c), Qt::NoModifier, QString(c)});
            ahead.insert(ahead.begin(), begun.begin(), begun.end());
            begunKeys = typing.size();
        }
        // The keys held behind a switch waiting for the file were typed for
        // the list it chose, not for the one still shown.
        if (switchWaiting_ != 0 && switchWaiting_ != kept.list && std::ssize(ahead) > begunKeys)
            ahead.insert(ahead.begin() + begunKeys, TypedJournal::KeyTyped{0, Qt::NoModifier, {}, switchWaiting_});
        // A delete, an annul or F7 comes back with the QSO it acts on; after
        // a list switch, among the rows of the list chosen.
        std::map<int, TypedJournal::ListRows> switchedTo;
        nameCommands(ahead);
        for (const TypedJournal::KeyTyped& k : ahead)
            if (k.switchesTo != 0)
                switchedTo.try_emplace(k.switchesTo);
        using Kind = TypedJournal::Entry::Kind;
        const auto sentLines = std::size_t(std::count_if(
            sentWaiting_.begin(), sentWaiting_.end(), [](const TypedJournal::Entry& e) { return e.kind == Kind::Line; }));
        // Behind a correction still waiting the cursor stays on the QSO it
        // corrects: a line typed there without Down corrects it again.
        const bool afterCorrection = !sentWaiting_.empty() && sentWaiting_.back().kind == Kind::Correction
                                     && sentWaiting_.back().number > 0;
        const bool fromRows = !ahead.empty() && std::size_t(kept.lines.size()) == sentLines
                              && kept.corrections.size() == sentWaiting_.size() - sentLines
                              && keys_->keysWaitingForLines() == 0
                              && (sentWaiting_.empty() ? atNewQso()
                                                       : sentWaiting_.back().kind == Kind::Line || afterCorrection);
        if (fromRows && afterCorrection && !ahead.front().target)
            ahead.front().target =
                TypedJournal::Target{TypedJournal::Target::From::Numbered, sentWaiting_.back().number};
        // Received behind a key whose box is up, or behind a correction,
        // with nothing typed before them still to be done: they begin on the
        // QSO the cursor stands on, where a line without Down corrects it,
        // and go on among the rows around it.
        const int row = lineStoredAs_ != 0 ? log_.qsos()->rowOfId(lineStoredAs_) : currentRow();
        const bool onRow = !fromRows && !ahead.empty() && !ahead.front().target && kept.empty() && sentWaiting_.empty()
                           && keys_->keysWaitingForLines() == 0 && !atNewQso() && row >= 0
                           && row < log_.qsos()->count() && !log_.isNewQsoRow(row);
        if (onRow)
            ahead.front().target = TypedJournal::Target{TypedJournal::Target::From::Numbered,
                                                        log_.qsos()->storedValue(row, QStringLiteral("NUM QSO")).toLongLong()};
        // An Up typed on the new QSO's line goes on from the row below the
        // line typed last: one still to come back is the last of the lines
        // kept, reached as it will be stored; from one stored the keys go
        // on up the rows above it, the lines kept standing among them where
        // their numbers put them. Else the lines kept are out of the keys'
        // reach.
        const int keptLines = kept.linesOf(kept.list);
        TypedJournal::Rows rows{{}, 0, keptLines};
        if (fromRows || onRow) {
            rows = rowsTypedOn();
        } else if (const std::optional<TypedJournal::Target>& first = ahead.empty() ? std::nullopt : ahead.front().target;
                   first && first->from == TypedJournal::Target::From::LoggedLast && first->typed.line != 0) {
            // A line typed right behind the last line kept, unread: it
            // corrects that line's QSO. A move typed behind a line that came
            // back was typed on the new QSO's line, where that line stood.
            if (const auto as = keptAs.find(first->typed.line);
                as != keptAs.end() && as->second == keptLines
                && logkeys::typesText(ahead.front().modifiers, ahead.front().text))
                rows = {{}, keptLines, 0};
        } else if (first && first->from == TypedJournal::Target::From::NewQso) {
            const QsoGridModel* qsos = log_.qsos();
            if (first->typed.line != 0)
                rows = {{}, keptLines, 0};
            else if (const int row = first->typed.qso != 0 ? qsos->rowOfId(first->typed.qso) : -1; row >= 0) {
                rows = {{}, keptLines, 0};
                for (int above = qMax(0, row + 1 - kRowsReached); above <= row; ++above)
                    if (!log_.isNewQsoRow(above))
                        rows.numbers.push_back(qsos->storedValue(above, QStringLiteral("NUM QSO")).toLongLong());
                for (const TypedJournal::Kept::Line& line : std::as_const(kept.lines))
                    rows.shown.push_back(line.number);
            }
        }
        for (auto& [list, listed] : switchedTo) {
            if (list == kept.list) {
                listed.numbers = rowsTypedOn().numbers;
                continue;
            }
            listed.kept = othersKept_.linesOf(list) + kept.linesOf(list);
            // As read last: read again once the disk holds these keys. Not
            // read since the switch was typed (the file held from before
            // it), as seen before then; never read, they reach none of its
            // QSOs, only its new QSO's line.
            if (const auto read = rowsSwitchedTo_.find(list); read != rowsSwitchedTo_.end())
                listed.numbers = read->second;
            else if (const auto seen = rowsSeen_.find(list); seen != rowsSeen_.end())
                listed.numbers = seen->second;
            switchedToLists.push_back(list);
        }
        std::erase_if(rowsSwitchedTo_, [&](const auto& read) { return !switchedTo.contains(read.first); });
        rows.lists = std::move(switchedTo);
        // Keys brought back to act on the QSO a line is to be: that line's
        // while still to come back, that QSO's by its number once stored.
        rows.named = keptAs;
        rows.named.insert(standingAs.begin(), standingAs.end());
        for (TypedJournal::KeyTyped& k : ahead) {
            if (!k.target || k.target->from != TypedJournal::Target::From::Line || keptAs.contains(k.target->typed.line))
                continue;
            const std::optional<qint64> stored = journal_.qsoAimed(*k.target);
            if (const int row = stored ? log_.qsos()->rowOfId(*stored) : -1; row >= 0)
                k.target = TypedJournal::Target{TypedJournal::Target::From::Numbered,
                                                log_.qsos()->storedValue(row, QStringLiteral("NUM QSO")).toLongLong()};
        }
        kept.add(TypedJournal::entriesOf(kept.list, ahead, rows), keptAs);
        numberLinesAhead(kept, before);
        lastAheadEnded_ = !ahead.empty() && (ahead.back().key == Qt::Key_Return || ahead.back().key == Qt::Key_Enter);
    } else {
        linesAhead_ = 0;
        rowsSwitchedTo_.clear();
        if (gridHeld_ && gridKeyInHand_ > 0 && writes_ && !writes_->waiting()) {
            // Half done, a key is kept as it was before it.
            kept.grid = keptOnDisk_.grid;
        } else {
            kept.grid = gridWaiting();
            gridHeld_ = kept.grid && !gridBack_;
        }
        if (!kept.grid && !gridBack_ && !keys_->keysQueued())
            gridReads_.clear();
        if (!kept.grid)
            gridDigests_.clear();
    }
    // Another list's grid keys stay until their log opens.
    if (!kept.grid && othersKept_.grid)
        kept.grid = othersKept_.grid;
    kept.lines.removeIf([](const TypedJournal::Kept::Line& line) { return line.text.isEmpty(); });
    nameCorrections(kept);
    // Other lists' lines brought back from disk stay until their log opens,
    // ahead of those typed for them since.
    for (TypedJournal::Kept::Correction& c : kept.corrections)
        if (c.before >= 0)
            c.before += othersKept_.linesOf(c.list);
    kept.switched.insert(kept.switched.begin(), othersKept_.switched.begin(), othersKept_.switched.end());
    kept.corrections.insert(kept.corrections.begin(), othersKept_.corrections.begin(), othersKept_.corrections.end());
    if (kept == keptOnDisk_) {
        keepAtPause_->stop();
        return true;
    }
    // Another list's lines, not yet brought back, stay until there is
    // something of this one's to keep.
    if (kept.empty() && keptOnDisk_.empty())
        return true;
    // Only a line or correction still being typed changed, or began: the
    // disk need not follow each key of it, only the operator's pause. One
    // sent or dropped leaves the disk at once, never to come back done.
    if (!atPause && kept.sent() == keptOnDisk_.sent() && kept.typing() >= keptOnDisk_.typing()) {
        keepAtPause_->start();
        return false;
    }
    keepAtPause_->stop();
    // A kill leaves what was written to the system; only a machine's crash
    // needs it synced, at milliseconds a write. Not needed where what was
    // sent only lost what is done (the QSO's own commit is synced), where
    // only a line still being typed changed, nor for a line sent whose write
    // runs at once: should that write find the file held, the journal is
    // synced then (WaitingWrites::held).
    const bool lessOnly = kept.sent().within(keptOnDisk_.sent());
    const bool durable = !sendingNow_ && !lessOnly;
    if (!TypedJournal::keep(keptLinesFile(), kept, durable))
        return false;
    keptOnDisk_ = kept;
    keptSynced_ = durable || kept.empty() || (keptSynced_ && lessOnly);
    return true;
}

void LogEntry::sentDone()
{
    if (sentLeaves())
        keepLinesOnDisk();
}

bool LogEntry::sentLeaves()
{
    if (!std::exchange(sentRunning_, false) || sentWaiting_.empty())
        return false;
    sentWaiting_.pop_front();
    return true;
}

std::map<int, int> LogEntry::keepLinesToComeBack(TypedJournal::Kept& kept, const std::function<qint64(int)>& numberOf) const
{
    const QsoGridModel* qsos = log_.qsos();
    std::map<int, int> keptAs;  // lines kept here, by the how-manieth of the list's each is
    // Moved at their heads onto a line kept: corrections of that line's QSO,
    // each where it stands among the lines.
    struct OfLine {
        int of = 0;
        KeyPath::LineToComeBack line;
        int before = 0;
    };
    std::vector<OfLine> ofLines;
    for (const KeyPath::LineToComeBack& line : keys_->linesOwedToDisk()) {
        const bool cut = line.open || journal_.isCut(line.line);
        const std::optional<TypedJournal::Typed> at = journal_.movedAtBoxOf(line.line);
        const std::optional<qint64> stored =
            at && at->line != 0 ? journal_.qsoAimed({TypedJournal::Target::From::Line, 0, *at}) : std::nullopt;
        if (at && at->line != 0 && !stored) {
            ofLines.push_back({at->line, line, kept.linesOf(kept.list)});
            continue;
        }
        // Typed at a box on a QSO, without Down, it corrects that QSO: it
        // comes back so, unsent, never as a new QSO's line.
        if (const qint64 qso = stored ? *stored : journal_.correctingOf(line.line)) {
            const int row = qsos->rowOfId(qso);
            const qint64 number = row >= 0 ? qsos->storedValue(row, QStringLiteral("NUM QSO")).toLongLong() : 0;
            if (number > 0 && !line.text.isEmpty())
                kept.corrections.push_back(
                    {kept.list, number, line.text, true, {}, 0, qso, {}, line.open, kept.linesOf(kept.list)});
            continue;
        }
        if (!line.text.isEmpty()) {
            kept.lines << TypedJournal::Kept::Line{line.text, numberOf(line.line), cut};
            keptAs[line.line] = int(kept.lines.size());
        }
    }
    for (const OfLine& o : ofLines)
        if (const auto as = keptAs.find(o.of); as != keptAs.end() && !o.line.text.isEmpty())
            kept.corrections.push_back({kept.list, 0, o.line.text, true, {}, as->second, 0, {}, o.line.open, o.before});
    return keptAs;
}

void LogEntry::nameCorrections(TypedJournal::Kept& kept)
{
    const QsoGridModel* qsos = log_.qsos();
    std::map<qint64, QString> still;
    for (TypedJournal::Kept::Correction& c : kept.corrections) {
        // Other lists' came from disk named already; a line's QSO is not yet stored.
        if (c.list != kept.list || c.number == 0)
            continue;
        if (const int row = c.id == 0 ? rowNumbered(c.number) : -1; row >= 0)
            c.id = qsos->id(row);
        const int row = qsos->rowOfId(c.id);
        if (row < 0)
            continue;
        // As read when the first of them was kept: a later read of what
        // another station wrote meanwhile does not name it anew.
        auto read = readFor_.find(c.id);
        if (read == readFor_.end()) {
            // Never read here, and the file held by another station: no
            // picture of it to keep. Named by its number alone, it acts on
            // the QSO as read once the file is free, as the key waiting for
            // it does. Looked at once while the writes wait, not at each key.
            if (unreadWhileHeld_.contains(c.id)) {
                c.id = 0;
                continue;
            }
            try {
                read = readFor_.emplace(c.id, digestOfRead(qsos->asRead(row))).first;
            } catch (const DbError& e) {
                if (!e.heldByAnother())
                    throw;
                if (writes_ && writes_->waiting())
                    unreadWhileHeld_.insert(c.id);
                c.id = 0;
                continue;
            }
        }
        c.read = read->second;
        still.insert(*read);
    }
    readFor_ = std::move(still);
}

std::optional<TypedJournal::Kept::Grid> LogEntry::gridWaiting() const
{
    // Not yet where they began: as they came from disk.
    if (gridBack_)
        return gridBack_;
    const LogSession* s = log_.session();
    const QsoGridModel* qsos = log_.qsos();
    // A move done and not yet shown (see showHeld) is where the next key goes on.
    QModelIndex at = log_.grid()->currentIndex();
    if (heldMove_ && heldMove_->to.isValid() && at == heldMove_->from)
        at = heldMove_->to;
    const int row = at.isValid() ? at.row() : -1;
    if (!s || !writes_ || (!writes_->waiting() && !gridHeld_) || log_.isSearchView() || row < 0)
        return std::nullopt;
    TypedJournal::Kept::Grid g;
    g.list = s->idLlista();
    if (row < qsos->count()) {
        g.id = qsos->id(row);
        g.number = qsos->storedValue(row, QStringLiteral("NUM QSO")).toLongLong();
    }
    if (at.column() >= 0)
        g.field = qsos->column(at.column()).dataField;
    if (qsos->editingRow() == row) {
        g.pending = qsos->pendingValues();
        g.checking = checking_;
    }
    g.editing = cellTyping();
    // Those held at a box the keys raised once the file was free, then
    // those still waiting, in the order typed.
    for (const std::vector<TypedJournal::KeyTyped>& of : {keys_->keysTypedUnread(), keys_->keysTypedAhead()})
        for (const TypedJournal::KeyTyped& k : of)
            g.keys.push_back({k.key, int(k.modifiers), k.text});
    // Once the file is free the last key done ends them: what it left in
    // the row stands as anything typed there does.
    if (g.keys.empty() && (!writes_->waiting() || (g.pending.isEmpty() && g.editing.isEmpty())))
        return std::nullopt;
    // The QSOs the keys may reach, as read: an edit of one another station
    // changed meanwhile is refused, as it would have been without a crash.
    // Those never read are done on the QSO as read once the file is free.
    const QTableView* grid = log_.grid();
    const int page = qMax(1, grid->viewport()->height() / qMax(1, grid->rowHeight(qMax(0, qMin(row, qsos->count() - 1)))));
    int up = 0;
    int down = 0;
    for (const TypedJournal::Kept::GridKey& k : g.keys) {
        const bool control = k.modifiers & Qt::ControlModifier;
        if (k.key == Qt::Key_Up || k.key == Qt::Key_PageUp || (control && k.key == Qt::Key_Home))
            up += control ? qsos->count() : k.key == Qt::Key_PageUp ? page : 1;
        else if (k.key == Qt::Key_Down || k.key == Qt::Key_PageDown || (control && k.key == Qt::Key_End)
                 || k.key == Qt::Key_Return || k.key == Qt::Key_Enter || k.key == Qt::Key_Tab)
            down += control ? qsos->count() : k.key == Qt::Key_PageDown ? page : 1;
    }
    constexpr int kMostReads = 1000;
    for (int r = qMax(0, row - up); r <= qMin(qsos->count() - 1, row + down) && int(g.reads.size()) < kMostReads; ++r) {
        const qint64 id = qsos->id(r);
        // Still to be checked as read before a crash: kept so across another.
        if (const auto before = gridReads_.find(id); before != gridReads_.end()) {
            g.reads[id] = before->second;
            continue;
        }
        auto digest = gridDigests_.find(id);
        if (digest == gridDigests_.end()) {
            const std::optional<ReadQso> read = qsos->asReadKept(r);
            if (!read)
                continue;
            digest = gridDigests_.emplace(id, digestOfRead(*read)).first;
        }
        g.reads[id] = digest->second;
    }
    return g;
}

void LogEntry::bringBackGrid(const TypedJournal::Kept::Grid& grid)
{
    gridBack_ = grid;
    gridReads_ = grid.reads;
    gridHeld_ = true;
    // The text that stood in the cell goes in again as typed there; where
    // a write of it may have committed, once that is known (placeGridBack).
    std::vector<TypedJournal::KeyTyped> keys;
    for (const QChar c : grid.storedId == 0 ? grid.editing : QString())
        keys.push_back({KeyPath::keyTyping(c), Qt::NoModifier, QString(c)});
    for (const TypedJournal::Kept::GridKey& k : grid.keys)
        keys.push_back({k.key, Qt::KeyboardModifiers(k.modifiers), k.text});
    // Ahead of anything typed since the log opened, behind the cursor's
    // return to where they began.
    const KeyPath::Hold keysWait = keys_->hold();
    keys_->typeAgain(keys);
    waitForFile([this] { placeGridBack(); });
}

void LogEntry::placeGridBack()
{
    if (!gridBack_)
        return;
    const TypedJournal::Kept::Grid g = *gridBack_;
    QsoGridModel* qsos = log_.qsos();
    // Killed once the write of the row's values committed, before the disk
    // followed: stored, they are not typed again, and the keys go on from
    // where that write left them, on the QSO as this station wrote it. A
    // QSO it changed is stored so if it stands as written (changed since,
    // the values are typed again, refused and told as read otherwise); the
    // new QSO it started, if it stands with the number it was given.
    if (const int stored = g.storedId != 0 ? qsos->rowOfId(g.storedId) : -1; stored >= 0) {
        bool asWritten = false;
        try {
            asWritten = g.id == 0 ? qsos->storedValue(stored, QStringLiteral("NUM QSO")).toLongLong() == g.storedNumber
                                  : digestOfRead(qsos->asRead(stored)) == g.storedRead;
        } catch (const DbError&) {
            // Unread: taken as not stored, and typed again against the QSO as read before.
        }
        if (asWritten) {
            gridBack_.reset();
            gridReads_[g.storedId] = g.storedRead;
            log_.grid()->setCurrentIndex(qsos->index(stored, qMax(0, qsos->columnOf(g.field))));
            // A value whose check waited for the file moves on once checked;
            // else the key that took it is still among the keys, and moves on.
            if (!g.checking.isEmpty())
                nextVisibleColumn(stored);
            keepLinesOnDisk(true);
            return;
        }
    }
    int row = qsos->readOnly() ? -1 : qsos->count();
    if (g.id != 0) {
        row = qsos->rowOfId(g.id);
        if (row < 0)
            row = rowNumbered(g.number);
    }
    gridBack_.reset();
    if (row < 0) {
        // Gone meanwhile: typed from there, the keys would land on other
        // QSOs. None is done, and the operator is told.
        keys_->dropTypedAgain();
        gridReads_.clear();
        keepLinesOnDisk(true);
        say(&log_, MsgIcon::Exclamation,
            QStringLiteral("El QSO %1, donde se tecleó en la tabla mientras otro puesto escribía en el log, ya no "
                           "está: no se ha hecho nada de lo tecleado.")
                .arg(g.number),
            QStringLiteral("El QSO %1, on es va teclejar a la taula mentre un altre lloc escrivia al log, ja no hi "
                           "és: no s'ha fet res del que es va teclejar.")
                .arg(g.number),
            QStringLiteral("QSO borrado"), QStringLiteral("QSO esborrat"));
        return;
    }
    log_.grid()->setCurrentIndex(qsos->index(row, qMax(0, qsos->columnOf(g.field))));
    // The values stored with the row as it was started, then those whose
    // checks waited, each checked as it would have been.
    for (auto it = g.pending.cbegin(); it != g.pending.cend(); ++it)
        if (!g.checking.contains(it.key(), Qt::CaseInsensitive))
            qsos->setValue(row, it.key(), it.value());
    for (const QString& field : g.checking) {
        const int column = qsos->columnOf(field);
        if (column >= 0)
            qsos->setData(qsos->index(row, column), g.pending.value(field));
        else
            qsos->setValue(row, field, g.pending.value(field));
    }
    // Not stored: the text that stood in its cell stands there again.
    if (g.storedId != 0 && !g.editing.isEmpty()) {
        QTableView* grid = log_.grid();
        grid->edit(grid->currentIndex());
        setCellTyping(g.editing);
    }
    keepLinesOnDisk(true);
}

void LogEntry::markGridStored(int row, bool newQso)
{
    const LogSession* s = log_.session();
    const QsoGridModel* qsos = log_.qsos();
    const std::optional<TypedJournal::Kept::Grid>& g = keptOnDisk_.grid;
    // Another value of the row whose check still waits is not stored by it.
    if (!s || !g || g->list != s->idLlista() || gridBack_ || !checking_.isEmpty() || row < 0 || row >= qsos->count()
        || (g->id != 0 ? g->id != qsos->id(row) : !newQso))
        return;
    // The disk still keeps the keys as they stood before this write, and is
    // rewritten once it is done: a kill in between would type its values
    // again. It names the QSO as this write leaves it, before the commit.
    TypedJournal::Kept kept = keptOnDisk_;
    try {
        kept.grid->storedId = qsos->id(row);
        kept.grid->storedRead = digestOfRead(qsos->asRead(row));
        kept.grid->storedNumber = qsos->storedValue(row, QStringLiteral("NUM QSO")).toLongLong();
    } catch (const DbError&) {
        return;
    }
    if (TypedJournal::keep(keptLinesFile(), kept, true))
        keptOnDisk_ = kept;
}

bool LogEntry::asSeenBeforeCrash(const ReadQso& read)
{
    const auto seen = gridReads_.find(read.id);
    if (seen == gridReads_.end())
        return true;
    // The first edit alone: after it the station has read it anew.
    const bool same = digestOfRead(read) == seen->second;
    gridReads_.erase(seen);
    return same;
}

void LogEntry::keptQsoWritten(int row)
{
    // This station's own write (a correction kept before it done): the
    // ones kept after it act on the QSO as it leaves it.
    const QsoGridModel* qsos = log_.qsos();
    if (row < 0 || row >= qsos->count())
        return;
    if (const auto read = readFor_.find(qsos->id(row)); read != readFor_.end())
        read->second = digestOfRead(qsos->asRead(row));
}

void LogEntry::bringBackKeptLines()
{
    // Reopened after a crash, the log goes on in quick entry if it was there.
    const bool wasQuick = std::exchange(state().recoveredInQuickEntry, false);
    const LogSession* s = log_.session();
    std::optional<TypedJournal::Kept> kept = TypedJournal::kept(keptLinesFile());
    if (!s || !writes_ || !kept) {
        if (wasQuick)
            toQuickEntry();
        return;
    }
    keptOnDisk_ = *kept;
    // The grid's keys go on in the grid, as they waited.
    const bool gridBack = kept->grid && kept->grid->list == s->idLlista();
    if (gridBack)
        bringBackGrid(*std::exchange(kept->grid, std::nullopt));
    // Each QSO a correction names stays named as its station read it, not
    // as another station may have left it since.
    for (const TypedJournal::Kept::Correction& c : kept->corrections)
        if (c.list == s->idLlista() && c.id != 0 && !c.read.isEmpty())
            readFor_.try_emplace(c.id, c.read);
    const bool anyStored = bringBack(*kept, wasQuick && !gridBack);
    othersKept_ = *kept;
    // Lines found stored leave the disk.
    if (anyStored)
        keepLinesOnDisk();
}

qint64 LogEntry::storedBeforeTheCrash(const TypedJournal::Kept::Line& line) const
{
    const LogSession* s = log_.session();
    if (!s || line.number <= 0 || line.cut)
        return 0;
    QString call;
    for (const QuickValue& v : classifyQuickLine(unglueReportAndSerial(line.text)))
        if (v.field == QLatin1String("INDICATIU"))
            call = v.value;
    if (call.isEmpty())
        return 0;
    try {
        for (const QSqlRecord& r : s->db().select(
                 QStringLiteral("SELECT [ID], [INDICATIU] FROM [QSO] WHERE [ID LLISTA] = ? AND [NUM QSO] = ?"),
                 {s->idLlista(), line.number}))
            if (r.value(1).toString().compare(call, Qt::CaseInsensitive) == 0)
                return r.value(0).toLongLong();
    } catch (const DbError&) {
        // Unread (the file held): it comes back, for the operator to see.
    }
    return 0;
}

bool LogEntry::bringBack(TypedJournal::Kept& kept, bool toQuick)
{
    const LogSession* s = log_.session();
    const TypedJournal::Kept::Lines lines = kept.take(s->idLlista());
    std::vector<TypedJournal::Kept::Correction> corrections = kept.takeCorrections(s->idLlista());
    // In the order of their places: each lets the next go on (see
    // KeyPath::resumeAheadOfLine). An older file's go behind every line.
    const auto place = [](const TypedJournal::Kept::Correction& c) {
        return c.before < 0 ? std::numeric_limits<int>::max() : c.before;
    };
    std::stable_sort(corrections.begin(), corrections.end(),
                     [&place](const auto& a, const auto& b) { return place(a) < place(b); });
    // Lines typed in quick entry go on there too.
    if (toQuick || !lines.isEmpty() || !corrections.empty())
        toQuickEntry();
    // Each with the number it was shown with, and cut short as it was;
    // but one stored before the program died, the disk not yet told, stays
    // stored once.
    std::vector<int> named;  // each line's name, in the order kept
    std::map<std::size_t, qint64> stored;  // by the index of those stored, their QSOs
    for (const TypedJournal::Kept::Line& line : lines) {
        if (const qint64 id = storedBeforeTheCrash(line)) {
            stored[named.size()] = id;
            named.push_back(0);
            continue;
        }
        comingBack_ = line;
        named.push_back(keys_->putAside(line.text));
    }
    comingBack_.reset();
    // Once the lines typed before it are stored, ahead of those typed after
    // it, on the QSOs they were typed for, each only where still as its
    // station read it, else told; a delete or an annul by its key, which
    // asks as it did.
    std::set<qint64> corrected;
    for (const TypedJournal::Kept::Correction& c : corrections) {
        int aheadOf = 0;
        for (std::size_t after = std::size_t(qMax(0, c.before)); c.before >= 0 && after < named.size() && aheadOf == 0;
             ++after)
            aheadOf = named.at(after);
        using From = TypedJournal::Target::From;
        TypedJournal::Target on{From::Numbered, c.number};
        if (const auto done = stored.find(std::size_t(c.line - 1)); c.line != 0 && done != stored.end()) {
            // That line was stored already: its QSO.
            on = {From::Qso, done->second};
        } else if (c.line != 0) {
            // The QSO that line is stored as; none where it was not.
            on = {From::Line, 0, {c.line <= qsizetype(named.size()) ? named.at(c.line - 1) : 0, 0}};
        } else if (c.id != 0) {
            on.typed.qso = c.id;
            on.read = corrected.insert(c.id).second ? c.read : kAsLeftBefore;
        }
        on.said = c.command.isEmpty() ? c.text : c.command;
        if (c.command.isEmpty()) {
            keys_->correctBehindLines(on, c.text, c.cut, aheadOf);
            continue;
        }
        if (c.command == kNextMode) {
            keys_->commandBehindLines(on, Qt::Key_F7, Qt::NoModifier, aheadOf);
            continue;
        }
        for (int f = Qt::Key_F1; f <= Qt::Key_F9; ++f)
            if (isQsoCommand(c.command) && logkeys::windowKey(f, Qt::ShiftModifier, 0, false).menuItem == c.command) {
                keys_->commandBehindLines(on, f, Qt::ShiftModifier, aheadOf);
                break;
            }
    }
    return !stored.empty();
}

bool LogEntry::stillAsKept(const TypedJournal::Target& target, int row)
{
    using From = TypedJournal::Target::From;
    const QsoGridModel* qsos = log_.qsos();
    const qint64 id = target.from == From::Line ? journal_.qsoAimed(target).value_or(0) : target.typed.qso;
    bool as = row >= 0 && row < qsos->count() && qsos->id(row) == id;
    std::optional<DbError> failed;
    if (as && target.from == From::Numbered) {
        try {
            const ReadQso read = qsos->asRead(row);
            as = (target.read == kAsLeftBefore ? !refusedAfterCrash_.contains(id) : digestOfRead(read) == target.read)
                 && qsos->storedAsRead(read);
        } catch (const DbError& e) {
            // Held by another station: it waits for the file, not told as refused.
            if (e.heldByAnother())
                throw;
            as = false;
            failed = e;
        }
    }
    if (as)
        return true;
    // A correction refused because another station changed its QSO is not
    // lost: once told, it stands unsent on the QSO as it now is, for the
    // operator to send or drop; on disk meanwhile.
    bool standsAgain = !failed && target.from == From::Numbered && id != 0 && !isQsoCommand(target.said) && target.said != kNextMode && row >= 0
                       && row < qsos->count() && qsos->id(row) == id;
    std::optional<TypedJournal::Kept::Correction> again;
    if (standsAgain) {
        try {
            const QString now = digestOfRead(qsos->asRead(row));
            readFor_[id] = now;
            // A second one of the same QSO goes on with the first in the line.
            again = TypedJournal::Kept::Correction{
                log_.session()->idLlista(), qsos->storedValue(row, QStringLiteral("NUM QSO")).toLongLong(),
                refusedAfterCrash_.contains(id) ? u' ' + target.said : target.said, true, {}, 0, id, now};
            refused_.push_back(*again);
        } catch (const DbError& e) {
            failed = e;
            standsAgain = false;
        }
    }
    if (id != 0)
        refusedAfterCrash_.insert(id);
    // Told once the key being handled is over: no box inside the keys' turn.
    const QString number = target.from == From::Numbered ? QString::number(target.id) : QString();
    auto [es, ca] = notDone(target.said, number);
    if (target.from == From::Line) {
        es = QStringLiteral("No se ha hecho «%1»: la línea del QSO al que iba no se ha guardado.").arg(target.said);
        ca = QStringLiteral("No s'ha fet «%1»: la línia del QSO al qual anava no s'ha desat.").arg(target.said);
    } else if (!failed) {
        const RowChanged changed(id);
        es += u' ' + changed.message(0);
        ca += u' ' + changed.message(1);
        if (standsAgain) {
            es += QStringLiteral(" La corrección queda en la línea, sin enviar.");
            ca += QStringLiteral(" La correcció queda a la línia, sense enviar.");
        }
    }
    const DbError told = failed ? *failed : DbError(es, ca);
    QMetaObject::invokeMethod(
        &log_,
        [log = QPointer<LogWindow>(&log_), entry = QPointer<LogEntry>(this), told, es, ca, again] {
            if (log)
                tellWriteFailure(log, told, es, ca);
            if (entry && again)
                entry->standAgain(*again);
        },
        Qt::QueuedConnection);
    return false;
}

std::pair<QString, QString> LogEntry::notDone(const QString& said, const QString& number)
{
    // A QSO known by no number (not yet numbered where it was named) goes without one.
    const QString qso = number.isEmpty() ? QStringLiteral("QSO") : QStringLiteral("QSO ") + number;
    if (said == QLatin1String("M_BorrarQSO"))
        return {QStringLiteral("No se ha borrado el %1.").arg(qso), QStringLiteral("No s'ha esborrat el %1.").arg(qso)};
    if (said == QLatin1String("M_AnularQSO"))
        return {QStringLiteral("No se ha anulado ni recuperado el %1.").arg(qso),
                QStringLiteral("No s'ha anul·lat ni recuperat el %1.").arg(qso)};
    if (said == kNextMode)
        return {QStringLiteral("No se ha cambiado el modo del %1.").arg(qso),
                QStringLiteral("No s'ha canviat el mode del %1.").arg(qso)};
    return {QStringLiteral("No se ha hecho la corrección «%1» del %2.").arg(said, qso),
            QStringLiteral("No s'ha fet la correcció «%1» del %2.").arg(said, qso)};
}

void LogEntry::tellNotDone(const TypedJournal::Target& target, const QString& whyEs, const QString& whyCa)
{
    // What the keys dropped with it did: a command, else the correction
    // they typed. A move alone changed nothing to tell.
    QString said = target.said;
    if (said.isEmpty()) {
        std::vector<TypedJournal::KeyTyped> keys = keys_->keysOfTarget();
        nameCommands(keys);
        for (const TypedJournal::KeyTyped& k : keys) {
            if (!k.command.isEmpty()) {
                said = k.command;
                break;
            }
            if (logkeys::typesText(k.modifiers, k.text) && k.key != Qt::Key_Return && k.key != Qt::Key_Enter)
                said += k.text;
        }
        said = said.trimmed();
    }
    if (said.isEmpty())
        return;
    const QString number = target.from == TypedJournal::Target::From::Numbered ? QString::number(target.id) : QString();
    auto [es, ca] = notDone(said, number);
    es += u' ' + whyEs;
    ca += u' ' + whyCa;
    QMetaObject::invokeMethod(
        &log_,
        [log = QPointer<LogWindow>(&log_), es, ca] {
            if (log)
                tellWriteFailure(log, DbError(es, ca), es, ca);
        },
        Qt::QueuedConnection);
}

void LogEntry::standAgain(const TypedJournal::Kept::Correction& c)
{
    const auto at = std::find(refused_.begin(), refused_.end(), c);
    if (at == refused_.end())
        return;
    refused_.erase(at);
    using From = TypedJournal::Target::From;
    // Ahead of the lines still to come back, as it ran: typed before them.
    const QList<KeyPath::LineToComeBack> lines = keys_->linesToComeBackNamed();
    keys_->correctBehindLines({From::Numbered, c.number, {0, c.id}, c.read, c.text.trimmed()}, c.text, true,
                              lines.isEmpty() ? 0 : lines.first().line);
}

void LogEntry::toQuickEntry()
{
    if (quickEntryShown())
        return;
    if (MainWindow* m = MainWindow::instance())
        if (QAction* taclog = MainWindow::button(m->logToolBar(), QStringLiteral("TACLOG"));
            taclog && taclog->isVisible() && taclog->isEnabled() && !taclog->isChecked())
            taclog->trigger();
}

void LogEntry::readRowsOfOtherLists()
{
    const LogSession* s = log_.session();
    const QComboBox* chooser = MainWindow::instance() ? MainWindow::instance()->logChooser() : nullptr;
    if (!s || !chooser || log_.isSearchView())
        return;
    try {
        const Database::Patience once(s->db(), Database::kOneLookMs);
        for (int i = 0; i < chooser->count(); ++i)
            if (const int list = chooser->itemData(i).toInt(); list != 0 && list != s->idLlista())
                rowsSeen_[list] = s->lastNumbers(list, kRowsReached);
    } catch (const DbError&) {
        // Held: the rows seen before stand.
    }
}

void LogEntry::listSwitched()
{
    // Numbers of the list left.
    aheadNumbers_.clear();
    numbersBefore_.clear();
    readRowsOfOtherLists();
    const LogSession* s = log_.session();
    if (!s || !keys_ || othersKept_.empty())
        return;
    (void)bringBack(othersKept_);
    keepLinesOnDisk();
}

void LogEntry::showLinesToComeBack()
{
    // On disk before anything is read for it: a read may meet another
    // station's hold, and a crash meanwhile must not take what was typed.
    keepLinesOnDisk();
    if (!log_.isSearchView())
        showOnceFree([this] { showSerialOn(currentRow()); });
    const bool ca = state().Idioma == 1;
    QStringList lines;
    for (const KeyPath::LineToComeBack& line : keys_->linesToComeBackNamed())
        lines << (journal_.isCut(line.line) ? line.text + (ca ? QStringLiteral(" (tallada)") : QStringLiteral(" (cortada)"))
                                            : line.text);
    const bool waiting = keys_->keysWaitingForLines() > 0;
    if (lines.isEmpty() && !waiting) {
        if (linesToComeBack_)
            linesToComeBack_->hide();
        return;
    }
    QStringList said;
    if (!lines.isEmpty())
        said << (ca ? QStringLiteral("Línies pendents (%1): ") : QStringLiteral("Líneas pendientes (%1): "))
                        .arg(lines.size())
                    + lines.join(QStringLiteral("  |  "));
    if (waiting) {
        QString waits = ca ? QStringLiteral("les ordres teclejades després esperen que es desi la línia")
                           : QStringLiteral("las órdenes tecleadas después esperan a que se guarde la línea");
        // Alone, a sentence of its own: never read as the tail of a longer note.
        if (lines.isEmpty())
            waits[0] = waits[0].toUpper();
        said << waits;
    }
    // Above the note of a write that waits, which takes the grid's foot.
    showAtGridFoot(linesToComeBack_, log_.grid(), QStringLiteral("LinesToComeBack"), QStringLiteral("#ffd0a0"), false,
                   said.join(QStringLiteral(" — ")), 1);
}

void LogEntry::keepSerialFor(int line, bool down)
{
    if (!log_.session())
        return;
    // A line typed in the grid is numbered as its row starts.
    if (!quickEntryShown()) {
        const QsoGridModel* qsos = log_.qsos();
        const int row = currentRow();
        journal_.typedOnRow(line, {row >= 0 && row < qsos->count() ? qsos->id(row) : 0,
                                   qsos->editingNewRow() && qsos->editingRow() == row
                                       && !qsos->pendingValues().isEmpty(),
                                   qsos->lastInserted()});
        return;
    }
    // Moves at its head named where it lands as typed: a QSO, or a line still
    // to come back, it corrects; else it is a new QSO's line.
    if (const std::optional<TypedJournal::Typed> at = journal_.movedAtBoxOf(line)) {
        if (at->qso != 0)
            journal_.correcting(line, at->qso);
        if (at->qso != 0 || at->line != 0)
            return;
        down = true;
    }
    const int row = currentRow();
    const qint64 typedOn = refusedOn_ != 0                                 ? refusedOn_
                           : lineStoredAs_ != 0                            ? lineStoredAs_
                           : atNewQso() || row >= log_.qsos()->count() ? 0
                                                                        : log_.qsos()->id(row);
    const int before = refusedOn_ == 0 ? lineTypedBehind() : 0;
    const keymeaning::KeptCorrects corrects = correctsBehind(*keys_, down, typedOn, before != line ? before : 0);
    if (corrects.line != 0) {
        journal_.movedAtBox(line, {corrects.line, 0});
        return;
    }
    if (corrects.qso != 0) {
        journal_.correcting(line, corrects.qso);
        return;
    }
    // Typed at a box with nothing before it waiting to be stored or
    // numbered, the line takes the number "Siguiente nº" shows as it
    // begins. Its own is kept only once the write the box is in is done: a
    // crash meanwhile must bring it back with that one, not the next free.
    const bool shownAtBox = !comingBack_ && keys_->boxUp() && !journal_.anyUnnumbered() && sentWaiting_.empty()
                            && journal_.standingLine() == 0 && aheadNumbers_.empty() && writes_
                            && !writes_->heldByAnother();
    journal_.needsNumber(line);
    if (comingBack_) {
        copiesAsStored_.insert(line);
        journal_.shownWith(line, comingBack_->number);
        if (comingBack_->cut)
            journal_.cutShort(line);
    } else if (shownAtBox) {
        journal_.shownWith(line, log_.label(20)->text().toLongLong());
    }
    journal_.typedLine(line);
    reachedAtLineTyped_ = keys_->keysReached();
    keepSerials();
}

int LogEntry::lineTypedBehind() const
{
    const TypedJournal::Typed last = journal_.lastTyped();
    return last.line != 0 && keys_->keysReached() == reachedAtLineTyped_ && keys_->stillToComeBack(last.line)
                   && !journal_.leftLine(last.line)
               ? last.line
               : 0;
}

bool LogEntry::movesKeptAtBox(int line, const QList<bool>& ups)
{
    if (!log_.session() || !quickEntryShown() || log_.isSearchView())
        return false;
    const QsoGridModel* qsos = log_.qsos();
    // Where he typed the first of them: the QSO the window stands on, else
    // the line he typed last while it is still to come back (a line's Enter
    // leaves him on its QSO), else the new QSO's line.
    TypedJournal::Typed at;
    if (const std::optional<TypedJournal::Typed> moved = journal_.movedAtBoxOf(line)) {
        at = *moved;
    } else if (const int row = currentRow(); lineStoredAs_ != 0) {
        at.qso = lineStoredAs_;
    } else if (!atNewQso() && row >= 0 && row < qsos->count()) {
        at.qso = qsos->id(row);
    } else if (const TypedJournal::Typed last = journal_.lastTyped();
               last.line != 0 && keys_->stillToComeBack(last.line) && !journal_.leftLine(last.line)) {
        at = last;
    }
    keymeaning::RowsAtBox rows;
    const int from = at.qso != 0 ? qsos->rowOfId(at.qso) : qsos->count();
    for (int r = qMax(0, qMin(from, qsos->count()) - kRowsReached); r < qsos->count(); ++r)
        if (!log_.isNewQsoRow(r))
            rows.stored.push_back(qsos->id(r));
    // The new QSOs' lines still to come back; not those that correct a QSO.
    for (const KeyPath::LineToComeBack& kept : keys_->linesToComeBackNamed()) {
        const std::optional<TypedJournal::Typed> moved = journal_.movedAtBoxOf(kept.line);
        if (kept.line != line && !kept.text.isEmpty() && journal_.correctingOf(kept.line) == 0
            && (!moved || *moved == TypedJournal::Typed{}))
            rows.lines.push_back(kept.line);
    }
    rows.loggedLast = journal_.lastLogged() != 0 ? journal_.lastLogged() : qsos->lastInserted();
    for (const bool up : ups)
        at = keymeaning::movedAtBox(at, up, rows);
    journal_.movedAtBox(line, at);
    return true;
}

void LogEntry::keepSerials()
{
    const LogSession* s = log_.session();
    if (!s)
        return;
    // In turn with the writes, in the order typed: after the line before,
    // before the line after. A number not kept for a failed write (a full
    // disk) is tried again before the next line is stored.
    for (const int line : journal_.takeUnnumbered())
        serialWrite(
            s->idLlista(),
            [this, line](const LogSession& session) {
                // Kept for the line, the list's blank first QSO is no longer
                // the new QSO's row: what is typed next goes to the new one.
                const bool atNew = atNewQso();
                const qint64 shown = journal_.shownWith(line);
                if (const std::optional<qint64> kept = session.reserveSerial(shown)) {
                    // Brought back, it copies as stored from the QSOs typed
                    // before it: those below the number it was shown with.
                    if (copiesAsStored_.erase(line) > 0)
                        journal_.numbered(line, {session.idLlista(), *kept, {}, shown > 0 ? shown : *kept});
                    else
                        journal_.numbered(line, {session.idLlista(), *kept,
                                                 latestCopied(session.db(), session.idLlista())});
                    aheadNumbers_.keptForLine(*kept);
                    if (atNew && !atNewQso())
                        log_.goToNewQso();
                }
            },
            [this, line] {
                journal_.needsNumber(line);
                showLinesToComeBack();
            });
}

void LogEntry::lineCameBack(int line)
{
    // It stands whole where it was typed for: the line in the entry tells
    // from here on.
    journal_.takeCorrecting(line);
    journal_.takeMovedAtBox(line);
    if (text3_ && !text3_->text().isEmpty() && quickEntryShown() && atNewQso()) {
        journal_.standing(line);
        if (journal_.isCut(line))
            keys_->goOnWithLineGivenBack();
        keepLinesOnDisk();
        showOnceFree([this] { showSerialOn(currentRow()); });
    } else {
        // A correction stands on its QSO, kept on disk so until sent.
        letSerialGo(line);
        keepLinesOnDisk();
    }
}

void LogEntry::letSerialGo(int line)
{
    const std::optional<TypedJournal::Serial> kept = journal_.forget(line);
    if (!kept)
        return;
    const TypedJournal::Serial serial = *kept;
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

void LogEntry::wrote(int row, int line, bool seen)
{
    const QsoGridModel* qsos = log_.qsos();
    if (row >= 0 && row < qsos->count())
        journal_.logged(qsos->id(row), line, seen);
}

void LogEntry::showNextOnceLogged(int row)
{
    // A row started by its time is still the QSO about to be worked: its
    // number is the one read on air until it holds a callsign, an exchange
    // or a locator. Then the next one shows at once, though the cursor
    // stays on that QSO while its other cells are typed.
    const QsoGridModel* qsos = log_.qsos();
    if (row >= 0 && row < qsos->count() && qsos->id(row) == journal_.lastLogged() && !isBlankRow(*qsos, row))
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
    return id == journal_.lastLogged() || id == qsos->lastInserted() ? log_.newQsoRow() : row + 1;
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
    // A key on a line that came back and stands as it came (on the new QSO's
    // line, or a correction on its QSO): one that starts another line, or
    // typed before a line cut short came back, leaves it to wait for his
    // next pause.
    bool putBack = false;
    if (!text3_->text().isEmpty() && (keys_->givenBackUntouched() || keys_->cutLineUntouched())) {
        const keymeaning::OnLineCameBack on{keys_->cutLineUntouched(),
                                            key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter,
                                            key->key() == Qt::Key_Down,
                                            logkeys::typesText(key->modifiers(), key->text()),
                                            keys_->typedBeforeLineGivenBack(key->timestamp()),
                                            keys_->typedBlindBehindDownBeforeLineGivenBack(key->timestamp())};
        if (keymeaning::onLineCameBack(on) == keymeaning::CameBackKey::PutsBack)
            putBack = putBackLineGivenBack();
    }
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
        const bool seen = !cameBack || keys_->typedSeeingLineGivenBack(key->timestamp());
        const int line = journal_.takeStanding();
        keepSerials();
        const QString sent = text3_->text().trimmed();
        // The number it shows with as sent: a line that came back keeps its own.
        const std::optional<TypedJournal::Serial> numbered = journal_.numberOf(line);
        // Typed behind a held file: the number shown for it then.
        const bool ahead = toNew && !numbered && line == 0 && !sent.isEmpty() && !aheadNumbers_.empty();
        const qint64 shown = numbered ? numbered->number
                             : ahead  ? aheadNumbers_.take()
                                      : log_.label(20)->text().toLongLong();
        const LogSession* s = log_.session();
        const bool kept = !sent.isEmpty() && s;
        // Sent, it is on disk before its write begins: a write that meets
        // another station's hold may wait inside the engine, and a crash
        // then must not take the line with it. It leaves the disk once
        // stored, or put aside to come back; after the lines sent before it.
        if (kept) {
            using Kind = TypedJournal::Entry::Kind;
            const qint64 number = toNew ? shown : qsos->storedValue(row, QStringLiteral("NUM QSO")).toLongLong();
            sentWaiting_.push_back({toNew ? Kind::Line : Kind::Correction, sent, s->idLlista(), number});
            const QScopedValueRollback<bool> now(sendingNow_, writes_->idle());
            keepLinesOnDisk();
        }
        writes_->run([this, toNew, id, cameBack, typedAt, seen, line, kept, shown, ahead, sent] {
            journal_.running(line, typedAt, seen);
            sentRunning_ = kept;
            const QScopedValueRollback<qint64> shownAs(lineShown_, toNew ? shown : 0);
            const QScopedValueRollback<bool> numberedAhead(lineShownAhead_, ahead);
            guarded(&log_, [&] {
                // The QSO the line corrects is gone meanwhile (another
                // station deleted it): the line stays, unsent, and says why.
                if (!toNew && log_.qsos()->rowOfId(id) < 0) {
                    tellWriteFailure(&log_, RowChanged(id), QStringLiteral("No se ha podido guardar el QSO."),
                                     QStringLiteral("No s'ha pogut desar el QSO."));
                    return;
                }
                standOn(toNew, id);
                runQuickLine(sent);
            });
            journal_.runOver();
            if (const int unsent = journal_.takeRunning())
                letSerialGo(unsent);
            // Stored, or put aside to come back: no longer waiting.
            sentDone();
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
            // than take what he types now. With that line still to come back
            // he leaves it all the same. The Down a line given back begins
            // with was typed with that line, long before: it leaves nothing.
            if (!putBack && keys_->boxesTypedAt() > 0 && keys_->lineGivingBack() == 0)
                journal_.leftLineTypedLast();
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
        return false;
    }
}

TypedJournal::Rows LogEntry::rowsTypedOn() const
{
    const QsoGridModel* qsos = log_.qsos();
    TypedJournal::Rows rows;
    for (int row = qMax(0, qsos->count() - kRowsReached); row < qsos->count(); ++row)
        if (!log_.isNewQsoRow(row))
            rows.numbers.push_back(qsos->storedValue(row, QStringLiteral("NUM QSO")).toLongLong());
    // The lines sent and waiting are stored below them, the cursor then on
    // the last: a correction of one is named by its line, whatever number
    // it comes to be stored with.
    rows.lines = int(std::count_if(sentWaiting_.begin(), sentWaiting_.end(), [](const TypedJournal::Entry& sent) {
        return sent.kind == TypedJournal::Entry::Kind::Line;
    }));
    return rows;
}

std::optional<TypedJournal::Target> LogEntry::waitsForLines(const QKeyEvent& key)
{
    if (log_.isSearchView())
        return std::nullopt;
    bool waits = false;
    using A = logkeys::WindowKey::Action;
    const A action = windowKeyOf(&key).action;
    const bool grid = !quickEntryShown();
    // At a box only a list switch: it waits for the line the box is about
    // too. Other commands typed without seeing the box are dropped.
    const bool atBox = keys_->boxUp() != nullptr;
    if (atBox && action != A::SwitchList)
        return std::nullopt;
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
    // (The grid's cursor stands where the cells before left it.)
    if (grid) {
        if ((waits && (atBox || keys_->boxesTypedAt() > 0 || (action == A::SwitchList && typingInCell())))
            || (!atBox && keys_->boxesTypedAt() > 0 && !typingInCell()
                && logkeys::takesTheCell(key.key(), key.modifiers())))
            return TypedJournal::Target{};
        return std::nullopt;
    }
    // Keys typed before wait for the lines: a new QSO's line begun over a
    // line given back untouched (Down, or its first letter) was typed after
    // them. That line goes back, to come back at the operator's pause, and
    // the key follows them.
    if (!atBox && keys_->keysWaitingForLines() > 0
        && (key.key() == Qt::Key_Down || logkeys::typesText(key.modifiers(), key.text())) && atNewQso()
        && putBackLineGivenBack())
        return TypedJournal::Target{};
    // Text begun on the new QSO's line (empty, or over a line given back
    // untouched, which goes back) right behind a line still to come back,
    // no key typed between having reached the window, where nothing he could
    // read told him that line was not saved: its Enter left the cursor on
    // its QSO, which this line corrects once that line is stored, as typed.
    if (const int before = lineTypedBehind();
        before != 0 && !atBox && !waits && text3_ && atNewQso() && keys_->keysWaitingForLines() == 0
        && logkeys::typesText(key.modifiers(), key.text()) && correctsBehind(*keys_, false, 0, before).line == before
        && (text3_->text().isEmpty() || putBackLineGivenBack()))
        return TypedJournal::aimBehind(before);
    if (!waits)
        return std::nullopt;
    // A line given back and not yet touched is still to be stored too: it
    // goes back, to come back at the operator's pause, and the key waits.
    const int standing = journal_.standingLine();
    const bool behindLine = !atBox && keys_->boxesTypedAt() == 0 && atNewQso() && putBackLineGivenBack();
    if (!atBox && keys_->boxesTypedAt() == 0 && !behindLine)
        return std::nullopt;
    // Typed right behind it, the key acts as had the line been sent then:
    // on the QSO it is stored as. Typed once he had moved off it, it acts
    // where he moved to.
    const bool up = key.key() == Qt::Key_Up && key.modifiers() == Qt::NoModifier;
    if (behindLine && !journal_.leftLine(standing))
        return TypedJournal::aimBehind(standing);
    // Keys waiting already go on first: this one follows them.
    if (keys_->keysWaitingForLines() > 0)
        return TypedJournal::Target{};
    const QsoGridModel* qsos = log_.qsos();
    const int row = currentRow();
    const bool newQso = atNewQso();
    return journal_.aim(newQso, !newQso && row < qsos->count() ? qsos->id(row) : 0, up);
}

int LogEntry::rowNumbered(qint64 number) const
{
    const QsoGridModel* qsos = log_.qsos();
    int row = qsos->count() - 1;
    while (row >= 0 && qsos->storedValue(row, QStringLiteral("NUM QSO")).toLongLong() != number)
        --row;
    return row;
}

std::optional<bool> LogEntry::goToTarget(const TypedJournal::Target& target)
{
    try {
        return goToTargetNow(target);
    } catch (const DbError& e) {
        if (!e.heldByAnother() || !writes_)
            throw;
    }
    // A QSO never read here: found in its turn, and gone to then.
    waitForFile([this, target] {
        using From = TypedJournal::Target::From;
        if (target.from == From::Numbered && target.typed.qso == 0)
            rowNumbered(target.id);
        else if (const int row = log_.qsos()->rowOfId(target.typed.qso); row >= 0)
            log_.qsos()->readable(row);
    });
    return std::nullopt;
}

bool LogEntry::goToTargetNow(const TypedJournal::Target& target)
{
    using From = TypedJournal::Target::From;
    // A correction is a line of quick entry: in the grid it has no place.
    if (!quickEntryShown())
        return target.from != From::Numbered;
    if (target.from == From::Follows)
        return true;
    QsoGridModel* qsos = log_.qsos();
    QTableView* grid = log_.grid();
    if (target.from == From::Numbered || target.from == From::Line) {
        int row = qsos->count() - 1;
        if (target.from == From::Line || target.typed.qso != 0) {
            // Kept across a crash: the QSO named, only while still as read.
            const std::optional<qint64> id = target.from == From::Line ? journal_.qsoAimed(target) : target.typed.qso;
            row = id ? qsos->rowOfId(*id) : -1;
            if (row < 0 && id && deletedHere_.contains(*id)) {
                // Typed behind the operator's own deletes of that QSO and of
                // those above it: on the QSO Up reached once they were gone.
                // None left, it acts on none (never on the new QSO's row,
                // which the next line fills), and he is told.
                for (auto gone = deletedHere_.find(*id); row < 0 && gone != deletedHere_.end() && gone->second != 0;
                     gone = deletedHere_.find(gone->second))
                    row = qsos->rowOfId(gone->second);
                if (row < 0 || log_.isNewQsoRow(row)) {
                    tellNotDone(target, QStringLiteral("Ya no queda ningún QSO encima del que se ha borrado."),
                                QStringLiteral("Ja no queda cap QSO damunt del que s'ha esborrat."));
                    return false;
                }
            } else if (!stillAsKept(target, row)) {
                return false;
            }
        } else {
            row = rowNumbered(target.id);
        }
        if (row < 0)
            return false;
        grid->setCurrentIndex(qsos->index(row, qMax(0, currentColumn())));
        selectOnly(row);
    } else if (const std::optional<qint64> on = journal_.qsoAimed(target); !on) {
        // A move up from the new QSO's line goes on from the row right below
        // the QSO typed last before it, lines typed after it and stored
        // meanwhile standing there: Up reaches that QSO, as it did then.
        const std::optional<qint64> below = journal_.aboveAimed(target);
        const int row = below ? qsos->rowOfId(*below) + 1 : 0;
        if (row > 0 && row < qsos->count() && !log_.isNewQsoRow(row)) {
            grid->setCurrentIndex(qsos->index(row, qMax(0, currentColumn())));
            selectOnly(row);
        } else if (!atNewQso()) {
            grid->clearSelection();
            log_.goToNewQso();
        }
    } else {
        const int row = qsos->rowOfId(*on);
        if (row >= 0) {
            grid->setCurrentIndex(qsos->index(row, qMax(0, currentColumn())));
            selectOnly(row);
        }
    }
    showNewQsoIndicator();
    text3_->setFocus();
    return true;
}

void LogEntry::giveBackOnNewQso(int line, bool down)
{
    if (const std::optional<TypedJournal::GridRow> typed = journal_.takeRow(line))
        giveBackOnRowTyped(*typed);
    // The rest of a line the mode cell refused stands, untaken, in the
    // nearest cell that takes text: the one after the mode, else before it.
    if (journal_.takePastMode(line) && !quickEntryShown() && currentRow() >= 0 && currentColumn() >= 0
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
    // Keys typed at a box come back where they were typed, whatever the
    // box's answer left current: on the QSO they correct, else on the new
    // QSO's line, where a Down among them took them from the QSO then the
    // latest.
    if (!quickEntryShown() || log_.isSearchView())
        return;
    // Named so until it stands whole: the disk keeps it as that QSO's
    // correction while its keys are handed over.
    qint64 typedOn = journal_.correctingOf(line);
    // Where moves kept at its head led as typed: on the QSO a line still to
    // come back then is stored as by now.
    if (const std::optional<TypedJournal::Typed> at = journal_.movedAtBoxOf(line)) {
        using From = TypedJournal::Target::From;
        typedOn = *at == TypedJournal::Typed{}
                      ? 0
                      : journal_.qsoAimed(at->line != 0 ? TypedJournal::Target{From::Line, 0, *at}
                                                        : TypedJournal::Target{From::Qso, at->qso})
                            .value_or(0);
        down = typedOn == 0;
    }
    if (const std::optional<qint64> on =
            TypedJournal::standsOn(down, typedOn, typedOn != 0 && log_.qsos()->rowOfId(typedOn) >= 0)) {
        standOn(false, *on);
        selectOnly(currentRow());
        showNewQsoIndicator();
        text3_->setFocus();
        return;
    }
    if (!atNewQso()) {
        log_.grid()->clearSelection();
        log_.goToNewQso();
    }
    showNewQsoIndicator();
    text3_->setFocus();
}

void LogEntry::giveBackOnRowTyped(const TypedJournal::GridRow& typed)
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

}  // namespace kx
