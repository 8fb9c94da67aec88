#pragma once

#include "log/CellValidation.h"
#include "log/KeyPath.h"
#include "log/LogKeys.h"
#include "log/RowChange.h"
#include "log/SerialHolds.h"
#include "log/TypedJournal.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace kx {

class LogSession;
class LogWindow;
struct NewRowInput;
struct ReadQso;
class WaitingWrites;

// How the log window takes QSOs: the grid's hooks (the previous value of a
// cell, the defaults of a new row, the validation of each typed value, the
// operators told after a row is written), the row change with its crash
// marker, the window's and the grid's keys, and the quick-entry line
// `Text3`. The rules themselves live in NewQso, CellValidation, LogKeys and
// QuickEntry; this object only reads the controls and shows the results.
class LogEntry : public QObject {
    Q_OBJECT
public:
    explicit LogEntry(LogWindow& log);
    ~LogEntry() override;

    // Attaches the entry to an opened log window (both views: the search
    // view uses only the window's keys).
    static LogEntry* install(LogWindow& log);
    static LogEntry* of(const LogWindow& log);
    // The file of this station's own folder that keeps the lines typed and
    // not yet stored.
    static QString keptLinesFile();
    // The highest number shown for a line of the list typed behind a held
    // file and still to be stored; 0 for none.
    qint64 highestShownWaiting() const;
    // QSO `id` was deleted here by the operator's own delete, QSO `above`
    // (0 for none) standing right above it: keys typed behind it for that
    // QSO were typed on the row Up reached once it was gone.
    void deletedHere(qint64 id, qint64 above) { deletedHere_[id] = above; }
    // A delete or an annul typed asks about QSO `id`, as read (0 once
    // answered): until done or answered No it stays on disk, to ask again
    // after a crash. Not kept where no typed key runs it (a click).
    void askingAbout(qint64 id);

    // The grid's `Tag`.
    QString tag() const { return tag_; }

    // The program clock the real-time stamps read; tests give their own.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    QDateTime clock() const;

    // `Marcar` and `MarcarGrids` on the window's map.
    void Marcar(const QString& grid, const QString& mode);
    void MarcarGrids();

    // `ValidarCamp` for the value just put into `column` of `row`, its
    // writes in one transaction; shows what it found. The row afterwards.
    int validate(int row, int column);
    // A mode letter typed in the mode column of the current row.
    // `givenBack`: the line typed at a box the letter came back with, 0 for none.
    void modeLetter(const QString& letter, int givenBack = 0);
    // Enter in `Text3`: the line `sent` (as it stood at that Enter) is
    // split, each value written and validated.
    void runQuickLine(const QString& sent);
    // `CanviFila`: after every change of the grid's current cell.
    void CanviFila();
    // The main window's log commands of one row (or of none, on an empty
    // list): captions, tool tips, availability and the annul button's state.
    void showRowCommands(const rowchange::RowCommands& commands);
    // "Siguiente nº" as the lines typed and not yet stored decide it, on the
    // new QSO's line when `onNewQso`; false when none of them has a say.
    bool showTypedSerial(bool onNewQso);
    // Reads what the lines typed while another station holds the file will
    // show (see serialholds::outlook), looking once: a file held, or one
    // with nothing committed since, keeps the last read.
    void readNumbers();
    // `AvisarOperadors`: after the grid wrote a row.
    void AvisarOperadors();
    // Asks the other operators of the list to refresh, outside any write of
    // this station's; while another station holds Extres.mdb the request is
    // repeated quietly a moment later.
    void flagOthers();

    // The grid stands on its new-row line (or on no row): a quick-entry line
    // makes a new QSO. The indicator `Label25` shows exactly then.
    bool atNewQso() const;
    // The row a quick-entry line fills: the new-row line or the current QSO.
    int quickLineRow() const;
    void showNewQsoIndicator();
    // The history panel, while it is on, tells of the station of the QSO on
    // `row`; with no QSO (-1), or with it off, it is emptied. For a list
    // newly shown, whose QSOs are not those the panel told of.
    void historyOf(int row);
    // F10's toggle: starts the voice keyer's call, or stops the running one.
    void voiceKeyer();
    // Where the operator types next, after a box or a command: the
    // quick-entry line in one-line entry mode, else the grid.
    void focusForTyping();
    // The log now shows another list: the lines kept for it before a crash,
    // typed behind a list switch, come back.
    void listSwitched();
    // A list switch typed waits for the file (0: none): the keys held behind
    // it were typed for that list, whatever list is shown meanwhile, and
    // "Siguiente nº" shows none of the list shown.
    void switchWaits(int list);
    // The road of every key of the window: a write that must wait holds it
    // (KeyPath::hold) so that the keys typed meanwhile wait in order.
    KeyPath* keys() const { return keys_; }
    // The QSO writes, which wait their turn while another station holds the
    // file; null in the search view.
    WaitingWrites* writes() const { return writes_; }
    // A grid cell holds text being typed, not yet taken into the row.
    bool typingInCell() const;
    // The text standing in the grid's open cell editor, "" for none.
    QString cellTyping() const;
    // Puts `text` into the cell editor open, where one is.
    void setCellTyping(const QString& text);
    // Takes the text typed in an open cell into its row, as Enter would,
    // and closes the cell: before a command asks about that QSO, so that
    // the question's box, taking the focus, writes nothing behind it.
    void takeOpenCell();
    // Shows at once what a commit held (its move, then its boxes), each box
    // answered before the caller goes on: a command's question comes after
    // the boxes of the cell it took, never under them.
    void showHeldNow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A key of the window in its turn, about to reach `to`: true when taken.
    bool takeKey(QKeyEvent* key, QWidget* to);
    // Whether keys typed at a box may stand where the operator types now.
    bool readyForTypedAtBox() const;
    // The operator types lines in quick entry, not cells of the grid.
    bool quickEntryShown() const;
    void giveBackOnNewQso(int line, bool down);
    // Up and Down kept at a box ahead of the other keys of line `line`
    // (`ups`: which is which): where they lead, named as typed against the
    // rows as the operator had them; false in the grid.
    bool movesKeptAtBox(int line, const QList<bool>& ups);
    void giveBackOnRowTyped(const TypedJournal::GridRow& typed);
    // Holds the keys while a write waits for the file, until it is done.
    void holdKeysWhileWriting();
    // A key's work needs what another station holds the file from being
    // read: `read` reads it in its turn with the writes, the keys waiting
    // meanwhile. Whether they wait (the file may be free at once).
    bool waitForFile(std::function<void()> read);
    // Whether `key` must wait for the file before it is handled: the QSO
    // it acts on was never read here (or has been forgotten) and another
    // station holds the file past a look.
    bool keyWaitsForFile(const QKeyEvent& key);
    // Gives an empty list its first QSO before a key typed there is taken.
    void firstQsoBeforeTyping();
    // Whether `key` acts on the QSO the lines still to come back would have
    // left current; then where it acts, named as it is typed.
    std::optional<TypedJournal::Target> waitsForLines(const QKeyEvent& key);
    // Onto the place a key waiting for those lines was typed for; false
    // where it is no more; nullopt while the file held by another station
    // keeps it from being told, the keys waiting for it.
    std::optional<bool> goToTarget(const TypedJournal::Target& target);
    bool goToTargetNow(const TypedJournal::Target& target);
    // The last row of the list shown whose QSO is numbered `number`, -1 for none.
    int rowNumbered(qint64 number) const;
    // The numbers of the QSOs of the list shown the keys typed ahead move
    // up onto, where they are known.
    TypedJournal::Rows rowsTypedOn() const;
    // Brings back the lines and corrections of the list shown kept in
    // `kept`, in quick entry (there too with none, `toQuick`): whether any
    // line was found stored already, and left out.
    bool bringBack(TypedJournal::Kept& kept, bool toQuick = false);
    // The QSO a line kept on disk was stored as before the program died,
    // the disk not yet told: its list's QSO of the number it was shown with,
    // with its callsign. 0 for none, or where that cannot be told.
    qint64 storedBeforeTheCrash(const TypedJournal::Kept::Line& line) const;
    // Once the key being handled is over, the next line still to come back
    // comes back, unless the operator is typing or the line holds text.
    void giveBackSoon();
    // The line given back, untouched, waits for the operator's next pause
    // again rather than take the key being typed; false when none stands.
    bool putBackLineGivenBack();
    // Which lines are still to come back, and whether keys wait for them.
    void showLinesToComeBack();
    // The lines typed and not yet stored, on disk as they change; brought
    // back when the log of their list opens (after a crash). What was sent
    // goes at once; what is only being typed once the operator pauses
    // (`atPause`: he has).
    void keepLinesOnDisk(bool atPause = false);
    // Builds the picture of what is typed and not yet done and writes it when
    // due; true when the disk then holds it. `switchedToLists`: the other
    // lists a key typed ahead switches to, whose last rows the keys after
    // it reach.
    bool keepOnDisk(bool atPause, std::vector<int>& switchedToLists);
    // Reads those rows, with one look at a held file, once the disk holds
    // the keys typed; where they changed, the disk is told again.
    void readRowsSwitchedTo(const std::vector<int>& lists);
    // Reads the last rows of the chooser's other lists, with one look: a
    // switch typed while another station holds the file reaches them as
    // seen then.
    void readRowsOfOtherLists();
    void bringBackKeptLines();
    // The grid's keys waiting for another station's write, as the disk
    // keeps them (see TypedJournal::Kept::Grid), and, once the file is
    // free, those of them still to be done; none while nothing waits.
    std::optional<TypedJournal::Kept::Grid> gridWaiting() const;
    // Brings them back from disk: once the file is free, the cursor on the
    // cell they began on, the row's values as they waited, and the keys
    // typed again in order, as the grid's waiting keys go on.
    void bringBackGrid(const TypedJournal::Kept::Grid& grid);
    void placeGridBack();
    // A write of the grid's row being committed: where the disk keeps that
    // row's values with the keys held, it names the QSO `row` as stored
    // (see TypedJournal::Kept::Grid::storedId). `newQso`: the write stored
    // the new QSO's line.
    void markGridStored(int row, bool newQso);
    // Whether QSO `read` is as this station read it before a crash where
    // its grid's keys brought back may edit it (see gridReads_).
    bool asSeenBeforeCrash(const ReadQso& read);
    // Switches the log to quick entry, where lines typed there go on.
    void toQuickEntry();
    // A line typed at a box keeps the number shown as it was typed: the
    // next one typed gets the number after it. One typed without Down
    // (`down`) on a QSO corrects it instead, and keeps none.
    void keepSerialFor(int line, bool down);
    // The line typed last while it is still to come back, no key having
    // reached the window since its Enter (so no Down has left it either):
    // what is typed next without Down, where no box he could read told him
    // that line was not saved (keymeaning::keptLineCorrects), was typed on
    // its QSO, as that Enter left the cursor. 0 for none: the window shows
    // where he types.
    int lineTypedBehind() const;
    int reachedAtLineTyped_ = -1;  // the keys typed that had reached the window as it was named
    // Keeps the numbers of the lines still without one, in the order typed.
    void keepSerials();
    // Line `line` is back in the quick-entry line, or lets its number go.
    void lineCameBack(int line);
    // Line `line` will not be stored: its number goes back.
    void letSerialGo(int line);
    // A write of the numbers held in list `list`, in turn with the QSOs'; a
    // failure is quiet, as nothing typed is lost by it: `failed` runs then.
    void serialWrite(int list, std::function<void(const LogSession&)> write, std::function<void()> failed = {});
    // "Siguiente nº" on a blank row: the number its QSO will store.
    void showSerialOn(int row);
    // Behind a held file: what "Siguiente nº" shows for the line being
    // typed, or for the next one; nothing where no read tells.
    std::optional<qint64> serialAhead() const;
    // Numbers the lines typed behind a held file added to `kept` from
    // `from` on, each as shown (see serialholds::expectedNumbers).
    void numberLinesAhead(TypedJournal::Kept& kept, qsizetype from);
    // The line just stored as a new QSO on `row` was shown `shown`; told
    // at once in the log's notice line where another number was stored.
    void tellRenumbered(int row, qint64 shown);
    void showSerialNow(const QString& serial);
    bool windowKey(QKeyEvent* key);
    logkeys::WindowKey windowKeyOf(const QKeyEvent* key) const;
    bool gridKey(QKeyEvent* key);
    bool quickEntryKey(QKeyEvent* key);
    // This station logged the QSO on `row` at the new-QSO position: a new
    // row, or the list's first QSO filled in.
    // `line`: the line typed before and come back it was stored from, 0 for none.
    void wrote(int row, int line, bool seen = true);
    // Once the QSO this station logs last, on `row`, holds its data, "Siguiente
    // nº" shows the number of the QSO after it.
    void showNextOnceLogged(int row);
    // Where Down from the QSO on `row` leads.
    int rowBelow(int row) const;
    // The column Enter in the points leads to on the next row.
    int columnAfterPoints() const;
    // The first column shown after `column`, if any.
    std::optional<int> visibleColumnAfter(int column) const;
    // Puts the cursor back on the next QSO, or on QSO `id`.
    void standOn(bool newQso, qint64 id);
    void runMenuItem(const QString& name);
    void beforeColUpdate(int column, const QVariant& before);
    void afterColUpdate(int column);
    void onAddNew();
    // What a new row of `s` starts from, the column typed in not prefilled.
    NewRowInput newRowInput(const LogSession& s, const QString& typedField) const;
    // Runs a step that only reads the file, to show it or to prefill a new
    // row (the row change, a row's start). While another station holds the
    // file past the wait it runs `again` (the same step, if none) in turn
    // with the writes instead, the keys typed meanwhile waiting for it.
    void readOnceFree(const std::function<void()>& read, const std::function<void()>& again = {});
    // As readOnceFree, for a read after a write that only shows what was
    // stored (a title, the figures): the serial shown stays.
    void showInTurn(const std::function<void()>& read);
    // As readOnceFree, for a step that only shows what the file holds (the
    // next serial) while keys are handled: one look at a file another
    // station holds, never the whole wait, before it is put off.
    void showOnceFree(const std::function<void()>& show);
    // Runs `read`; false when it waits, to run `again` in turn.
    bool readOrWait(const std::function<void()>& read, const std::function<void()>& again);
    // A new row started while another station held the file gets its
    // starting values once the file is free, what was typed in it staying.
    void startHeldRow();
    // Gives a new row about to be stored the starting values it never got.
    void startUnstarted(const LogSession& s, QVariantMap& values) const;
    void afterUpdate(int row);
    // Runs the writes of a typed value, telling the other operators of the
    // rows written only once they are done. A database failure is told and
    // the grid shows again what the database holds: false then.
    // A quick-entry line (`line`) whose write failed is put aside, to come
    // back once the operator looks up, as the line it was (see
    // keymeaning::lineRefused).
    // A grid value whose write failed goes back into its cell (`retyped`).
    struct SentLine {
        QString text;
        bool newQso = false;
        qint64 on = 0;  // the QSO a correction was sent on
        bool inEntry = true;  // it stands in the entry line as it runs
    };
    bool committed(const std::function<void()>& writes, const SentLine* line = nullptr, bool retyped = false);
    // What a typed value is checked with, read from the window's controls.
    EditContext editContext() const;
    void showOutcome(const EditOutcome& outcome, bool move);
    void showHistory(const CallHistory& h);
    // Boxes for the operator: shown now, or held while a cell's value is
    // being committed (no event loop may turn inside a commit).
    void tell(const QList<Notice>& notices);
    // One box; false when the window went while it was up.
    bool showNotice(const Notice& notice);
    // A value whose write failed goes back into its cell, the editor open.
    void retype(int row, int column, const QVariant& typed);
    void moveTo(int row, int column);
    bool commitOnEnter(QKeyEvent* key);
    // Shows what the commits held: the move first, then the boxes.
    void showHeld();
    void schedule();
    void nextVisibleColumn(int row);
    void selectOnly(int row);
    int currentRow() const;
    int currentColumn() const;
    QString currentField() const;
    bool checked(const char* name) const;
    int contestParts() const;

    LogWindow& log_;
    QPointer<QTableView> grid_;  // gone first while the window is destroyed
    QPointer<QLineEdit> text3_;
    QPointer<QPushButton> command3_;
    QString tag_;
    std::function<QDateTime()> clock_;
    int addNewColumn_ = -1;    // the column a quick-entry value starts its row in
    int validating_ = 0;       // rows written meanwhile are told to the others at the end
    bool rowsWritten_ = false;
    qint64 writtenQso_ = 0;    // the QSO written last
    bool titolPendent_ = false;
    int holding_ = 0;          // a grid key or a cell's commit is being handled
    int cellEdits_ = 0;        // values the grid has taken, counted to tell a kept one
    QList<Notice> heldNotices_;
    struct HeldMove {
        QPersistentModelIndex from, to;  // taken only while the cursor is still on `from`
    };
    std::optional<HeldMove> heldMove_;
    bool heldScheduled_ = false;
    bool retyping_ = false;    // a value whose write failed goes in again
    bool warningUp_ = false;   // the box up only warns: the QSO stands as typed and the run goes on
    qint64 lineStoredAs_ = 0;  // while the boxes of a quick-entry line are up: the QSO it stored or corrected
    qint64 refusedOn_ = 0;     // while a refused correction is put aside: its QSO
    KeyPath::Hold heldKeys_;   // keys wait while what a commit held is shown
    QTimer* flagRetry_ = nullptr;
    QTimer* keepAtPause_ = nullptr;
    bool keptFoundHeld_ = false;  // the last keep met a QSO the held file kept from being read
    std::set<qint64> unreadWhileHeld_;  // QSOs a keep found unread while the writes wait for the file
    // The last rows of each list a key typed ahead switches to, as read.
    std::map<int, std::vector<qint64>> rowsSwitchedTo_;
    bool rowsSwitchedToHeld_ = false;  // the last look at them found the file held
    int switchWaiting_ = 0;            // see switchWaits
    // The last rows of the other lists, as last read.
    std::map<int, std::vector<qint64>> rowsSeen_;
    KeyPath* keys_ = nullptr;
    WaitingWrites* writes_ = nullptr;
    QLabel* linesToComeBack_ = nullptr;
    KeyPath::Hold writesHold_;  // the keys wait while a write does
    int flagTries_ = 0;
    // The lines typed ahead of what the log shows, and where the keys
    // waiting for them go on.
    TypedJournal journal_;
    TypedJournal::Kept keptOnDisk_;
    // Whether the file holding it is synced to the disk.
    bool keptSynced_ = true;
    // A line is sent whose write runs at once (see keepLinesOnDisk).
    bool sendingNow_ = false;
    // The quick-entry line is being run: what it holds is the line sent.
    bool quickLineRunning_ = false;
    bool lineMoving_ = false;  // a quick-entry line moves the cursor from value to value
    bool lineMoved_ = false;   // ... and the row-change hook waits for its end
    // Other lists' lines and corrections kept before a crash, until their
    // log brings them back.
    TypedJournal::Kept othersKept_;
    // The lines sent while writes wait, in the order sent, each until its
    // write is done: a new QSO's, or the correction of the QSO it was sent on.
    std::deque<TypedJournal::Entry> sentWaiting_;
    // The write of the first of them runs now.
    bool sentRunning_ = false;
    // What this station last read of its list's numbers, and the numbers
    // shown for the new QSOs' lines typed while a write waited, in the
    // order typed, each until sent; a line typed on after them shows and
    // keeps the next (see serialholds::expectedNumbers).
    std::optional<serialholds::Outlook> outlook_;
    // Of which list it was read, and the file's count of commits then.
    struct OutlookRead {
        int list = 0;
        qint64 commits = -1;
    } outlookRead_;
    TypedJournal::AheadNumbers aheadNumbers_;
    int linesAhead_ = 0;        // such lines typed and not yet let go
    bool lastAheadOpen_ = false;  // the last of them is still being typed
    bool lastAheadEnded_ = false;  // the last key typed ahead was its Enter
    // The line being stored: the number it was shown with, and whether
    // that is the number given to it behind a held file.
    qint64 lineShown_ = 0;
    bool lineShownAhead_ = false;
    QLabel* renumbered_ = nullptr;
    QStringList renumberings_;
    QElapsedTimer renumberedFor_;
    // Behind a held file: "Siguiente nº" shows serialAhead(), or nothing.
    void showSerialAhead();
    // The numbers the lines sent and waiting were shown with, in order.
    std::vector<qint64> sentLineNumbers() const;
    // The numbers of the lines typed before those typed ahead, as last
    // kept; and with them, those of every line that goes before the next.
    std::vector<qint64> numbersBefore_;
    std::vector<qint64> numbersGiven() const;
    // That line is stored or put aside: it leaves them, and the disk.
    void sentDone();
    // It leaves them, the disk not yet told: whether one was running.
    bool sentLeaves();
    // The line brought back from disk as it is named: its number and mark.
    std::optional<TypedJournal::Kept::Line> comingBack_;
    // Lines brought back from disk, until numbered: each copies, as it is
    // stored once what was typed before it is done, the latest of the QSOs
    // typed before it (see TypedJournal::Serial::copiesBelow), not as the
    // log stood when they came back.
    std::set<int> copiesAsStored_;
    // The QSOs corrections kept on disk act on, each as this station read it
    // when the first of them was kept (see TypedJournal::Kept::Correction).
    std::map<qint64, QString> readFor_;
    // The grid's keys brought back from disk, kept as they came until the
    // cursor stands where they began; and the QSOs they may edit, as this
    // station read them before the crash, until those keys are handled.
    std::optional<TypedJournal::Kept::Grid> gridBack_;
    std::map<qint64, QString> gridReads_;
    // Keys held in the grid behind a write are still to be done: the disk
    // keeps what is left of them, as each is done, until the last is.
    bool gridHeld_ = false;
    // A grid key is being done (its question may be up): what the disk
    // keeps of them stays as it was before that key until it is done.
    int gridKeyInHand_ = 0;
    // The QSOs the grid's held keys may reach, by key, each as first read
    // since the rows last changed: not read again at every key.
    mutable std::map<qint64, QString> gridDigests_;
    // The fields of the row being edited whose checks wait for the file.
    QStringList checking_;
    // QSOs a correction brought back after a crash was refused on, as
    // another station changed them: the corrections typed after it there
    // are refused too.
    std::set<qint64> refusedAfterCrash_;
    // See deletedHere().
    std::map<qint64, qint64> deletedHere_;
    // Such corrections, told and not yet standing in the line again.
    std::vector<TypedJournal::Kept::Correction> refused_;
    // The delete or annul typed whose question is up, by the QSO's key.
    struct Asking {
        QString command;
        qint64 id = 0;
    } asking_;
    // Once told, a refused correction stands unsent on its QSO as it now is.
    void standAgain(const TypedJournal::Kept::Correction& c);
    // The quick-entry line holds keys that waited for lines before them (a
    // line typed behind a list switch at a box, its Enter that box's answer).
    bool text3Resumed_ = false;
    // Names each correction kept in `kept` by its QSO as read, and keeps it
    // so while it is kept.
    void nameCorrections(TypedJournal::Kept& kept);
    // This station wrote the QSO on `row`.
    void keptQsoWritten(int row);
    // Whether the QSO a key kept across a crash acts on (`target`) stands on
    // `row` as its station read it; else the operator is told.
    bool stillAsKept(const TypedJournal::Target& target, int row);
    // What a key said (a command of the Log menu, F7, or a correction's
    // text) was not done on the QSO of that number: the start of what he is told.
    static std::pair<QString, QString> notDone(const QString& said, const QString& number);
    // The keys of `target` go undone (see KeyPath::keysOfTarget), for the
    // reason given: the operator is told what they did, once the key being
    // handled is over.
    void tellNotDone(const TypedJournal::Target& target, const QString& whyEs, const QString& whyCa);
    // Adds the lines still to come back to `kept`: a new QSO's as a line, one
    // correcting a QSO as a correction of it. The new QSOs' lines by name,
    // each the how-manieth of the list kept.
    std::map<int, int> keepLinesToComeBack(TypedJournal::Kept& kept, const std::function<qint64(int)>& numberOf) const;
};

}  // namespace kx
