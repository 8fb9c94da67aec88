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

QVariantList TypedJournal::runningCopied(int list) const
{
    const std::optional<Serial> kept = numberOf(running_);
    if (running_ == 0 || !kept || kept->list != list)
        return {};
    return kept->copied;
}

std::optional<TypedJournal::GridRow> TypedJournal::takeRow(int line)
{
    return take(rows_, line);
}

void TypedJournal::logged(qint64 id, int line)
{
    lastLogged_ = id;
    if (line != 0)
        storedAs_[line] = id;
    else
        lastTyped_ = {0, id};
}

void TypedJournal::waitFrom(bool newQso, qint64 id, bool up)
{
    waitingFrom_.newQso = newQso;
    waitingFrom_.id = newQso ? 0 : id;
    waitingFrom_.lastLogged = !newQso && id != 0 && id == lastLogged_;
    waitingFrom_.below = newQso && up ? lastTyped_ : Typed{};
}

std::optional<qint64> TypedJournal::resumeBelow() const
{
    const Typed& last = waitingFrom_.below;
    if (!waitingFrom_.newQso || (last.line == 0 && last.qso == 0))
        return std::nullopt;
    if (last.line == 0)
        return last.qso;
    const auto stored = storedAs_.find(last.line);
    if (stored == storedAs_.end())
        return std::nullopt;
    return stored->second;
}

std::optional<qint64> TypedJournal::resumeOn() const
{
    if (waitingFrom_.newQso)
        return std::nullopt;
    return waitingFrom_.lastLogged ? lastLogged_ : waitingFrom_.id;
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
