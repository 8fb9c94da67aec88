/*
 * Turns a key press into a decision value for the log window, working from the key code, the
 * modifiers, the typed text and a few facts the caller passes in. The functions keep no state
 * between calls. `windowKey` covers keys meant for the window as a whole, `boxKey` and its
 * neighbours cover typing around message boxes, and the grid functions split the work between key
 * codes (`gridKeyDown`) and typed text (`gridKeyPress`). A "none" result means no special handling
 * was chosen here.
 */
#include "log/LogKeys.h"

namespace kx::logkeys {

namespace {

// Compares Shift, Control and Alt alone, so Meta or the keypad flag doesn't spoil a match. Passing
// `NoModifier` asks that none of the three be held.
bool only(Qt::KeyboardModifiers modifiers, Qt::KeyboardModifier m)
{
    return (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == m;
}

}  // namespace

WindowKey windowKey(int key, Qt::KeyboardModifiers modifiers, int chooserEntries, bool keyerEnabled)
{
    WindowKey k;
    if (only(modifiers, Qt::AltModifier)) {
        // Alt+3 gives n = 2 and switches when the chooser has at least 3 entries; with 2 it falls
        // to the branch below and is swallowed. Alt+0 would give -1, which the lower bound on
        // `key` keeps out.
        const int n = key - Qt::Key_1;
        if (key >= Qt::Key_1 && key <= Qt::Key_9 && n < chooserEntries) {
            k.action = WindowKey::Action::SwitchList;
            k.listIndex = n;
        } else if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
            // A letter whose shortcut, if any, has had its chance already.
            k.action = WindowKey::Action::Swallow;
        }
        return k;
    }
    if (only(modifiers, Qt::ShiftModifier)) {
        static const char* const entries[] = {"M_BorrarQSO", "M_AnularQSO", "M_Info",  "M_Buscar", "M_Rumbo",
                                              "M_ImpreQSOs", "M_Mapas",     "M_Estadis", "M_Grafic"};
        if (key >= Qt::Key_F1 && key <= Qt::Key_F9) {
            k.action = WindowKey::Action::LogMenu;
            // Shift+F3 reads entries[2], "M_Info". The table must keep one name for each key from
            // F1 to F9, in key order.
            k.menuItem = QString::fromLatin1(entries[key - Qt::Key_F1]);
        } else if (key == Qt::Key_F12) {
            k.action = WindowKey::Action::LeaveLog;
            k.menuItem = QStringLiteral("M_Sal_Log");
        }
        return k;
    }
    if (only(modifiers, Qt::NoModifier) && key == Qt::Key_F10 && keyerEnabled)
        k.action = WindowKey::Action::VoiceKeyer;
    return k;
}

bool editsOrMoves(int key)
{
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

bool touchesTheLine(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    if (editsOrMoves(key))
        return true;
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Insert:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    // Must come before the modifier tests: a press of Control that itself carries
    // `ControlModifier` would otherwise count as touching the line.
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
        return false;
    default:
        break;
    }
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier))
        return true;
    if (modifiers & Qt::AltModifier)
        return false;
    // Tab and Esc end here as false, since a control character isn't printable.
    return !text.isEmpty() && text.at(0).isPrint();
}

// Shift is left out of the refused modifiers because capitals need it.
bool typesText(Qt::KeyboardModifiers modifiers, const QString& text)
{
    return !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !text.isEmpty()
           && text.at(0).isPrint();
}

BoxKey boxKey(int key, Qt::KeyboardModifiers modifiers, const QString& text, bool typedThrough)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return BoxKey::Answer;
    default:
        break;
    }
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier))
        return BoxKey::Drop;
    // Settled before `editsOrMoves`, so Alt+Left is dropped here, although `touchesTheLine` counts
    // it as a move.
    if (modifiers & Qt::AltModifier)
        return key >= Qt::Key_A && key <= Qt::Key_Z ? BoxKey::Answer : BoxKey::Drop;
    if (editsOrMoves(key))
        return BoxKey::Keep;
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return typedThrough ? BoxKey::Keep : BoxKey::Drop;
    default:
        return !text.isEmpty() && text.at(0).isPrint() ? BoxKey::Keep : BoxKey::Drop;
    }
}

bool movesWithinBox(int key, Qt::KeyboardModifiers modifiers)
{
    // Shift is allowed, as Shift+Tab arrives as Backtab with Shift held.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return true;
    default:
        return false;
    }
}

bool takesTheCell(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        return false;
    }
}

GridKey gridKeyDown(int key, Qt::KeyboardModifiers modifiers, const QString& field, bool noDate)
{
    const QString f = field.toUpper();
    if (key == Qt::Key_Delete && noDate)
        return GridKey::DeleteAsBackspace;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && f == QLatin1String("PUNTS"))
        return GridKey::NextRowFromPoints;
    if (only(modifiers, Qt::ControlModifier) && key == Qt::Key_End)
        return GridKey::LastRecord;
    if (only(modifiers, Qt::ControlModifier) && key == Qt::Key_Home)
        return GridKey::FirstRecord;
    if (key == Qt::Key_F8 && f == QLatin1String("INDICATIU"))
        return GridKey::PortableSuffix;
    return GridKey::None;
}

GridKey gridKeyPress(const QString& text, const QString& field, bool noDate, bool searchView)
{
    // Decided ahead of the column and search view tests, so on a row without a date Backspace is
    // swallowed in every column.
    if (text == QLatin1String("\b"))
        return noDate ? GridKey::Swallow : GridKey::None;
    if (searchView || field.toUpper() != QLatin1String("MODE") || text.isEmpty() || !text.at(0).isPrint())
        return GridKey::None;
    return GridKey::ModeLetter;
}

// `contestParts` must hold a callable: an empty one throws on Up or Down.
bool refreshesTitle(int key, const std::function<int()>& contestParts)
{
    return (key == Qt::Key_Up || key == Qt::Key_Down) && contestParts() > 1;
}

std::optional<int> columnAfterPoints(const ColumnCodes& codes, bool realTime)
{
    // The code placed at the callsign's (time's) designed position is the
    // column the operator types next.
    return codes.at(realTime ? 4 : 2);
}

std::optional<QString> nextModeLetter(const QList<ModeRow>& modes, const QString& current)
{
    // The first match wins. With three modes and the last one current, (2 + 1) % 3 gives 0, the
    // first; a single mode yields its own letter. An empty list skips the loop, so the modulo
    // never divides by zero.
    for (qsizetype i = 0; i < modes.size(); ++i)
        if (modes.at(i).mode.compare(current, Qt::CaseInsensitive) == 0)
            return modes.at((i + 1) % modes.size()).lletra;
    return std::nullopt;
}

}  // namespace kx::logkeys
