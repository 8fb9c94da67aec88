#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QMdiArea;
class QToolBar;
class QWidget;

namespace kx {

class Recordset;

// What the crash recovery and the program's closing need of the main
// window; the main window provides it, so this file knows nothing of it.
class RecoveryHost {
public:
    virtual QWidget* hostWidget() = 0;  // the main window itself
    virtual QMdiArea* mdiArea() const = 0;
    virtual QWidget* background() const = 0;
    virtual QToolBar* mainToolBar() const = 0;
    virtual Recordset& lists() = 0;  // indexed on its primary key
    // Opens the contest hub on `ConcursActual`; false when it did not open.
    virtual bool openContestHub() = 0;

protected:
    ~RecoveryHost() = default;
};

// The crash marker "Ultim.txt" of the program folder names the list whose
// log window is open; a clean close removes it, so a marker found at the
// start means the last run ended without closing.
//
// The list it names: the number its first line begins with (blanks before
// it skipped), 0 when there is no marker or no number.
int crashMarkerList();
// The marker's fourth line of a log being kept in quick entry: after a crash
// it goes on there.
inline constexpr char kCrashMarkerQuickEntry[] = "TACLOG";

// Lines typed and not yet stored that the last run kept on disk, to come
// back as lines still to come back once their log opens: how many, and the
// callsigns among them; and corrections of older QSOs, made once those
// lines are stored. The log, which alone reads them, tells them; until it
// does, none.
struct KeptTyping {
    int lines = 0;
    QStringList calls;
    int corrections = 0;
    // The lines among them cut short, their Enter never typed, as they stand.
    QStringList cut;
    // Deletes and annuls typed behind the lines.
    int commands = 0;
    // F7s typed behind the lines, each the next mode of its QSO.
    int modes = 0;
    // Keys typed in the grid while another station held the file, to be
    // typed again; the calls among the values they left waiting.
    int gridKeys = 0;
    QStringList gridCalls;
};
void setKeptTypingReader(std::function<KeptTyping()> reader);

// The start-up timer's one tick: when a marker exists, offers to go back to
// its list, telling the typed lines that will come back. On Yes the marker is removed, the list and its contest become
// current and the contest hub opens, which then opens the log window by
// itself. A marker that names no list is removed too and the main window is
// left as it was. On No the marker stays until the program ends.
void offerCrashRecovery(RecoveryHost& w);
// Runs the offer about 10 ms after start-up.
void scheduleCrashRecovery(RecoveryHost& w);

// The main window's closing: with other windows open it beeps and asks
// first (No is the default); then every window closes with its own closing
// steps, any of which may still stop the closing; at last the crash marker
// is removed. Once per window.
void installShutdown(RecoveryHost& w);

// Closes the program through the same steps, without the question. False
// when a window refused to close.
bool endProgram(RecoveryHost& w);

}  // namespace kx
