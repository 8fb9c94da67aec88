#include "log/TypedJournal.h"

#include <QFile>
#include <QSaveFile>

#include <utility>

namespace kx {

namespace {

template <class Map>
std::optional<typename Map::mapped_type> take(Map& map, int line)
{
    const auto at = map.find(line);
    if (at == map.end())
        return std::nullopt;
    const typename Map::mapped_type taken = at->second;
    map.erase(at);
    return taken;
}

}  // namespace

std::vector<int> TypedJournal::takeUnnumbered()
{
    const std::set<int> lines = std::exchange(unnumbered_, {});
    return {lines.begin(), lines.end()};
}

std::optional<TypedJournal::Serial> TypedJournal::numberOf(int line) const
{
    const auto kept = numbers_.find(line);
    if (kept == numbers_.end())
        return std::nullopt;
    return kept->second;
}

std::optional<TypedJournal::Serial> TypedJournal::forget(int line)
{
    unnumbered_.erase(line);
    return take(numbers_, line);
}

bool TypedJournal::storedAsNew(int line)
{
    unnumbered_.erase(line);
    return numbers_.erase(line) > 0;
}

std::optional<TypedJournal::Shown> TypedJournal::nextShown(int list, bool onNewQso, std::optional<qint64> held) const
{
    // The first line still without a number takes the one the station
    // holds; what is typed meanwhile is numbered only once the line before
    // it is.
    if (!unnumbered_.empty()) {
        if (held && onNewQso && standing_ != 0 && *unnumbered_.begin() == standing_)
            return Shown{false, *held};
        return Shown{true, 0};
    }
    const std::optional<Serial> standing = numberOf(standing_);
    if (standing_ != 0 && onNewQso && standing && standing->list == list)
        return Shown{false, standing->number};
    return std::nullopt;
}

void TypedJournal::running(int line, qint64 typedAt)
{
    running_ = line;
    runningTypedAt_ = typedAt;
}

std::optional<qint64> TypedJournal::runningNumber(int list) const
{
    const std::optional<Serial> kept = numberOf(running_);
    if (running_ == 0 || !kept || kept->list != list)
        return std::nullopt;
    return kept->number;
}

std::optional<TypedJournal::GridRow> TypedJournal::takeRow(int line)
{
    return take(rows_, line);
}

void TypedJournal::logged(qint64 id, int line)
{
    lastLogged_ = id;
    // A line that came back is stored by an Enter the operator typed on
    // it, after every line typed before: it is the line typed last now.
    if (line != 0)
        storedAs_[line] = id;
    lastTyped_ = {0, id};
}

void TypedJournal::waitFrom(bool newQso, qint64 id, bool up)
{
    waitingFrom_.newQso = newQso;
    waitingFrom_.lastLogged = false;
    waitingFrom_.id = newQso ? 0 : id;
    // On the QSO logged last the operator stands where the line he typed
    // last leaves him, though lines typed before that one are still to
    // come back: that line's QSO, named now.
    waitingFrom_.on = !newQso && id != 0 && id == lastLogged_ ? lastTyped_ : Typed{};
    waitingFrom_.below = newQso && up ? lastTyped_ : Typed{};
}

std::optional<qint64> TypedJournal::qsoOf(const Typed& typed) const
{
    if (typed.line == 0)
        return typed.qso != 0 ? std::optional(typed.qso) : std::nullopt;
    const auto stored = storedAs_.find(typed.line);
    if (stored == storedAs_.end())
        return std::nullopt;
    return stored->second;
}

std::optional<qint64> TypedJournal::resumeBelow() const
{
    if (!waitingFrom_.newQso)
        return std::nullopt;
    return qsoOf(waitingFrom_.below);
}

std::optional<qint64> TypedJournal::resumeOn() const
{
    if (waitingFrom_.newQso)
        return std::nullopt;
    if (waitingFrom_.lastLogged)
        return lastLogged_;
    if (waitingFrom_.on.line == 0 && waitingFrom_.on.qso == 0)
        return waitingFrom_.id;
    // That line dropped unstored: the QSO logged last by then.
    return qsoOf(waitingFrom_.on).value_or(lastLogged_);
}

bool TypedJournal::keep(const QString& path, const Kept& kept)
{
    if (kept.lines.isEmpty())
        return !QFile::exists(path) || QFile::remove(path);
    // A whole file or the one before: never half of one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = QByteArray::number(kept.list) + "\r\n";
    for (const QString& line : kept.lines)
        text += line.toUtf8() + "\r\n";
    file.write(text);
    return file.commit();
}

std::optional<TypedJournal::Kept> TypedJournal::kept(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    bool number = false;
    Kept kept;
    kept.list = lines.isEmpty() ? 0 : lines.takeFirst().trimmed().toInt(&number);
    if (!number)
        return std::nullopt;
    for (const QString& line : std::as_const(lines))
        if (!line.trimmed().isEmpty())
            kept.lines << line;
    return kept;
}

}  // namespace kx
