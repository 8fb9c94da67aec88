#pragma once

#include "log/TypedJournal.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"
#include "support/XServer.h"

#include <QMap>
#include <QProcess>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace kx::test {

// An operator's reading time: he answers a box this long after it shows.
constexpr int kReadingMs = 250;
// A key typed this long before he answers may already count as typed seeing
// the box (the program counts a box read 200 ms after it shows).
constexpr int kReadMarginMs = 100;
// The program's own times: a key typed this long after a box showed, by the
// X server's times, counts as typed once it could be read; a pause this long
// between keys counts as the operator looking up.
constexpr int kCountedReadMs = TypedJournal::kReadMs;
constexpr int kLookUpMs = TypedJournal::kLookUpMs;

// Where a case's real keys went, for its trace.
inline std::string screenOf(bool managed)
{
    return managed ? "under a window manager" : "bare X";
}
// How fast and where a case's real keys went, for its trace.
inline std::string paceOf(int msPerKey, bool managed)
{
    return std::to_string(msPerKey) + " ms a key, " + screenOf(managed);
}

// The log window of a station process of its own, shown on a virtual X
// server, typed at through the server's keyboard (XTest): every key takes
// the road a real key takes, Qt's dropping of keys at windows a box blocks
// included. The station answers "state" on its input with what the operator
// sees, and tells each box it shows ("BOX <text>").
class RealKeysStation {
public:
    // A contest of two lists, 144 and 432 MHz, each holding two QSOs at
    // 2026-07-04 15:00: EA3AAA and EA3BBB, DL1ABC and DL1ABD; its maps'
    // pictures in the program folder.
    RealKeysStation();
    ~RealKeysStation();

    // The X server every station of a test program shares, bare or with a
    // window manager; null (with the reason) where none can be started.
    static XServer* server(bool managed, QString* why = nullptr);

    // Starts the station on the 144 MHz list, in quick entry or in the grid
    // (on the new-QSO line's time), on the bare or the managed server;
    // false (with the reason in failure) when it did not come up.
    bool start(bool quickEntry, bool managed = false);
    void type(const QString& script, int msPerKey);
    // Types `keys` back to back, handed over together (XKeyboard::typeTogether):
    // false where the server stamped them further apart than `withinMs`.
    bool typeTogether(const QString& keys, int withinMs = XKeyboard::kTogetherMs);
    // What an operator types at a box, by its text; nothing for a box he
    // leaves alone.
    using Answer = std::function<QString(const QString& box)>;
    // Alt+S (Sí) at a question, Enter at a box that only tells.
    static QString answerWhenMeant(const QString& box);
    // The blind operator types each box's answer in the burst, in the
    // script itself (type()). This one types `script` as an operator who
    // reads each box that shows and answers it kReadingMs after it showed,
    // while his fingers go on with the script meanwhile (his answer falls in
    // among its keys); a box gone before then, answered by keys typed
    // before, he never saw.
    void typeReacting(const QString& script, int msPerKey, const Answer& answer = answerWhenMeant);
    // His Return is on its way before he sees the box go: he answers each
    // box that only tells and that he saw (up kReadMarginMs or longer) as he
    // reads it, gone meanwhile or answered by his fingers' Enter too; never
    // more than kReadMarginMs later.
    bool answersEveryBoxSeen = false;
    // How long he takes to read a box.
    int readingMs = kReadingMs;
    // He reads each box in a time drawn anew for it from 120 to 700 ms
    // (from `seed`), rather than in kReadingMs: his answer falls wherever
    // his fingers are by then.
    void lookUpVaries(quint32 seed);
    // Waits until the station has handled every key typed so far, each box
    // they raise answered kReadingMs after it shows with what `answer` gives
    // (a box it leaves alone ends the wait): as before the disk fills.
    void waitForKeysHandled(int msPerKey, const Answer& answer);
    // The operator looks up: he reads and answers each box, and sends each
    // line he finds standing on the new-QSO line (and each cell that came
    // back in the grid), until nothing more comes back; then it settles.
    // Without `answer` every box is answered with Enter. A line must stand
    // on the new-QSO line, unless not `onTheNewQsoLine` (a correction that
    // came back may stand on its QSO: it is sent there).
    void lookUpAndSendWhatCameBack(int msPerKey, const Answer& answer = {}, bool onTheNewQsoLine = true);
    // The station gets no time at all, as on a machine busy with other work,
    // or gets it again: the keys typed meanwhile wait at the X server for it,
    // each sent to the window that had the keyboard as it was typed.
    void fallBehind(bool behind);
    // Behind, the station catches up until a box of it has the keyboard on
    // the server, and falls behind again at once: the keys typed next reach
    // that box's window, whatever the station makes of them once it gets
    // time again.
    void catchUpToABox();
    // Kills the station as a crash does (SIGKILL), whatever it was doing;
    // start() starts it again on the same folder.
    void kill();
    // The operator's view once the keys typed so far have come in: caught
    // (1 when no key waits), box (the text of the box up), held (boxes whose
    // keys are still to come back), line (the quick-entry line), cell (the
    // grid's cell editor open, as it stands), new (1 while "QSO nuevo"
    // shows), focus (the focused widget's name), row (the call of the QSO
    // the cursor is on), waiting (keys waiting for lines still to come back
    // to be stored); and of the windows, by name: active
    // (Qt's active window), modal (the modal window up), sub (the frame's
    // active child), xfocus (the window the X server sends the keys to) and
    // wm (the one the window manager calls active), each "" for none of the
    // station's (a box goes by its class); holder (the child window holding
    // the focus, "Menu" for the frame's toolbars), column (the grid's
    // current column's field), panel (the page of the log's lower panel),
    // mapkeys (the map toolbar's keys pressed) and marked (the squares of
    // the QSOs stored, in any list, that the open map marks worked).
    QMap<QString, QString> look();
    // Looks until `seen` holds of what the operator sees, or the time is
    // up; the last look.
    QMap<QString, QString> lookUntil(const std::function<bool(const QMap<QString, QString>&)>& seen,
                                     int timeoutMs = 15000);
    // Clicks the key of the contest hub's toolbar (LOGS, SALIR...).
    void pressHubButton(const QString& key);
    // Puts the focus on the widget of that name shown, as Tab would.
    void focus(const QString& name);
    // Picks entry `entry` of the frame's list chooser with the mouse: a click
    // on the chooser, and one on the entry once its list shows. False where
    // either was not on the screen to click.
    bool pickListWithTheMouse(int entry);
    // The text of the label or box of that name shown.
    QString text(const QString& name);
    // Waits until every key typed has come in, no key waits, no box is up
    // and nothing typed at a box is still to come back (nor any key behind it).
    bool settle(int timeoutMs = 60000);
    // The same, but a line that came back after a crash may stand unsent,
    // as the operator finds it: settled once no key waits, no box is up and
    // each line still to come back stands in the quick-entry line in turn.
    // Meanwhile he answers each box that comes up, once he has read it, as
    // `answer` says: a command kept across the crash asks again as it runs,
    // before or after any line comes back.
    bool settleOnWhatCameBack(int msPerKey, const Answer& answer, int timeoutMs = 60000);
    // Keys handed to a window of the station's connection that Qt does not
    // know, as a key typed at a box reaches the station after the box's
    // window is gone.
    void typeAtAGoneWindow(const QString& text);
    // Waits until a box is up; its text.
    QString waitForBox(int timeoutMs = 10000);
    // How many keys have been typed so far (the index of the next one).
    qsizetype keysTyped() const;
    // This process may be held up by a busy machine between two keys: the
    // server then stamps them further apart than typed, or stamps the keys
    // typed late to catch up together, and the program reads what he did by
    // those stamps. Keys caught up on behind a key typed blind read as typed
    // blind with it, as a stalled server's do; but a wait the program takes
    // for his looking up, a wait that carried a key he would have typed
    // before he could read a box past the time he could (typed
    // TypedJournal::kThroughMs or more behind his pace),
    // or an answer of his taken together with the key before it, tells of
    // another operator than the one meant, who typed in one burst and
    // answered as he read. Where keys typed since key `from` (keysTyped())
    // were so held up while a box was up and not yet answered as read, what
    // was held up; empty where they went as meant.
    QString heldUpAtABox(qsizetype from, int msPerKey);
    // The same for keys typed blind in bursts, the test's own waits between
    // them meant (a wait for a box, a hesitation): a key this thread typed
    // TypedJournal::kThroughMs or more behind its pace, not handed over
    // with the key before it, where its wait made a look-up, or fell across
    // the time a box up could be read.
    QString heldUpInABurst(qsizetype from);
    // Of keys `from` to `to` (keysTyped() each), meant in one burst,
    // wherever a box stood: the first the program takes as typed after a
    // look-up.
    QString heldUp(qsizetype from, qsizetype to) const;
    // The ms from the last box that showed before key `at` (keysTyped())
    // to that key, by the server's times; nullopt where none is known.
    std::optional<int> keyAfterBox(qsizetype at) const;
    // Returns once `ms` have passed since the last box showed, by the X
    // server's clock: the operator times what he does from what the screen
    // showed him, however late the test learnt of it.
    void untilBoxShownFor(int ms);
    // How long after the last box showed the last Return was typed, by the
    // X server's clock; nullopt where either time is unknown.
    std::optional<int> lastReturnAfterBox();
    // Waits until a box is up and he has read it (kReadingMs after it
    // showed); its text.
    QString readBox(int timeoutMs = 10000);

    // The QSOs of a list in the order stored: "CALL RST SERIAL LOCATOR HH:MM [NUL]".
    QStringList stored(int list) const;
    // The same in the order the log lists them, by number: a line kept at a
    // box is stored after lines typed on behind it, with the number it was
    // typed with.
    QStringList listed(int list) const;
    // The same by number: "NUM SERIAL-SENT CALL HH:MM [REPETIT]".
    QStringList numbered(int list) const;
    // Another station holding the file 80 ms in every 150.
    void holdLocks();
    // Another station holding the whole file once, for `ms`.
    // `typingOn`: the operator types on as that station starts, without
    // waiting for it to hold the file.
    void holdFile(int ms, bool typingOn = false);
    // Returns once the station started with holdFile(ms, true) holds the file.
    void waitUntilFileHeld();
    // Another station writing, its write held until letGoOfFile().
    void holdWrites();
    void letGoOfFile();
    // Until that station has let go of the file.
    void waitForFileFree();
    // The disk under the station's files full (every write fails as a full
    // disk's does), or with room again.
    void fillDisk(bool full);

    ProgramFolderFixture folder;
    ContestBuilder contest;
    int vhf = 0;
    int uhf = 0;
    QStringList boxes;  // every box shown, in order
    QString failure;
    // The windows the station opens, by name, before its log window; with
    // no log window the last of them is where the operator starts.
    QStringList opening;
    bool withLog = true;
    // Started as the program starts after a crash: its recovery offered and
    // taken, the log opened by it. What the question said.
    bool recovering = false;
    QString recoveryQuestion;
    // Logging beside other stations, on their folder: start() opens the log
    // of `list` there under the network name `name`, instead of the 144 MHz
    // list of the station's own folder.
    struct Beside {
        QString folder;
        int contest = 0;
        int list = 0;
        QString name;
    };
    std::optional<Beside> beside;
    // Each QSO of the grid as the station shows it: "CALL|SERIAL SENT|NUMBER".
    QStringList shownRows();

private:
    // The keys typed by the X server's times, the boxes among them.
    QString keyTrace() const;
    void read();
    // With `answer`, each box up is answered once read, as `answer` says.
    bool settleUntil(int timeoutMs, bool lineMayStand, const Answer& answer = {}, int msPerKey = 0);
    // What the station answers to `command` with a line "TEXT ...".
    QString askText(const QByteArray& command);
    // He reads the box up: whether it is still up once he has.
    bool stillUpOnceRead(const QString& box);
    struct ShownBox;
    // Returns once `ms` have passed since `box` showed, by the X server's
    // clock where its time there is known.
    void untilShownFor(const ShownBox& box, int ms);

    QProcess station_;
    bool grid_ = false;  // started in the grid
    std::unique_ptr<XKeyboard> keyboard_;
    QStringList gaps_;  // of the keyboards before the last start()
    std::unique_ptr<QProcess> holder_;
    QByteArray pending_;
    // Every box shown: when (the steady clock, ms), and whether it has gone
    // or been answered by typeReacting().
    struct ShownBox {
        QString text;
        qint64 shownAt = 0;
        unsigned long shownAtX = 0;  // the X server's time then, 0 where unknown
        bool shut = false;
        bool answered = false;
        qint64 shutAt = 0;  // when it went, on the steady clock
        int readMs = kReadingMs;  // how long he takes to read it
    };
    QList<ShownBox> shown_;
    std::optional<std::mt19937> lookUps_;
    QList<QMap<QString, QString>> looks_;
    QStringList texts_;
};

}  // namespace kx::test
