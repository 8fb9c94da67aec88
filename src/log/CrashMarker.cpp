#include "log/CrashMarker.h"

#include "log/LogEntry.h"
#include "log/LogKeys.h"
#include "log/QuickEntry.h"
#include "log/TypedJournal.h"
#include "schema/ProgramFolder.h"
#include "shell/ProgramState.h"

#include <QFile>
#include <QSaveFile>

namespace kx {

namespace {
const QString kWriteName = QStringLiteral("Ultim.txt");

// In this station's own folder even while it logs into another's: each
// station is offered its own recovery, and the folder's station never finds
// a joined station's marker.
QString marker()
{
    return ProgramFolder::fileIn(ProgramFolder::ownPath(), kWriteName);
}

// Whether the marker holds `text` already: a move in the grid that changes
// nothing of it (most do) leaves the file as it stands, where rewriting it
// whole costs a sync of the disk at each move.
bool holds(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.size() == text.size() && f.readAll() == text;
}
}  // namespace

bool CrashMarker::write(int idLlista)
{
    // Rewritten at every move in the grid: a crash in the middle of a write
    // must not leave a half file behind.
    const QString path = marker();
    QByteArray text = QByteArray(" ") + QByteArray::number(idLlista) + " \r\n";
    const bool joined = ProgramFolder::path() != ProgramFolder::ownPath();
    const bool quick = state().ModeTACLog;
    // Logging into another station's folder: that folder and the operator's
    // network name follow, for the next start to go back there (blank lines
    // when the folder is the station's own).
    if (joined || quick)
        text += (joined ? ProgramFolder::path().toUtf8() : QByteArray()) + "\r\n"
                + (joined ? state().UsuariXarxa.toUtf8() : QByteArray()) + "\r\n";
    // Logging in quick entry: after a crash the log goes on there.
    if (quick)
        text += QByteArray(kCrashMarkerQuickEntry) + "\r\n";
    if (holds(path, text))
        return true;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(text);
    return f.commit();
}

std::optional<int> CrashMarker::read()
{
    QFile f(marker());
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = f.readLine().trimmed();
    qsizetype end = 0;
    if (end < line.size() && (line.at(end) == '-' || line.at(end) == '+'))
        ++end;
    while (end < line.size() && line.at(end) >= '0' && line.at(end) <= '9')
        ++end;
    bool ok = false;
    const int id = line.left(end).toInt(&ok);
    return ok ? std::optional<int>(id) : std::nullopt;
}

bool CrashMarker::exists()
{
    return QFile::exists(marker());
}

bool CrashMarker::remove()
{
    return QFile::remove(marker());
}

KeptTyping CrashMarker::keptTyping()
{
    KeptTyping told;
    const std::optional<TypedJournal::Kept> kept = TypedJournal::kept(LogEntry::keptLinesFile());
    if (!kept)
        return told;
    TypedJournal::Kept::Lines lines = kept->lines;
    for (const TypedJournal::Kept::Block& b : kept->switched)
        lines += b.lines;
    told.lines = int(lines.size());
    // An F7 is no delete or annul: told as what it does.
    for (const TypedJournal::Kept::Correction& c : kept->corrections)
        ++(c.command.isEmpty() ? told.corrections : c.command == QLatin1String("F7") ? told.modes : told.commands);
    if (const std::optional<TypedJournal::Kept::Grid>& grid = kept->grid) {
        told.gridKeys = int(grid->keys.size());
        // Values whose write was committing as the station died are stored,
        // all but surely: not told as kept.
        for (auto it = grid->pending.cbegin(); it != grid->pending.cend() && grid->storedId == 0; ++it)
            if (it.key().compare(QLatin1String("INDICATIU"), Qt::CaseInsensitive) == 0 && !it.value().toString().isEmpty())
                told.gridCalls << it.value().toString().toUpper();
        // A delete or an annul among them is told as one kept.
        for (const TypedJournal::Kept::GridKey& k : grid->keys) {
            const logkeys::WindowKey w = logkeys::windowKey(k.key, Qt::KeyboardModifiers(k.modifiers), 0, false);
            if (w.action == logkeys::WindowKey::Action::LogMenu
                && (w.menuItem == QLatin1String("M_BorrarQSO") || w.menuItem == QLatin1String("M_AnularQSO")))
                ++told.commands;
        }
    }
    for (const TypedJournal::Kept::Line& line : std::as_const(lines)) {
        // What a line cut short would have held is not known: it is told as
        // it stands.
        if (line.cut) {
            told.cut << line.text;
            continue;
        }
        for (const QuickValue& value : classifyQuickLine(unglueReportAndSerial(line.text)))
            if (value.field == QLatin1String("INDICATIU"))
                told.calls << value.value;
    }
    return told;
}

}  // namespace kx
