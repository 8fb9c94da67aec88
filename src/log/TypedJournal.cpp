#include "log/TypedJournal.h"

#include "log/LogKeys.h"

#include <QDataStream>
#include <QVariant>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <limits>
#include <unistd.h>
#include <utility>

namespace kx {

namespace {

// Marks a line or a correction whose Enter never came.
const QByteArray kCutMark = QByteArrayLiteral("cut");
const QByteArray kGridMark = QByteArrayLiteral("grid");
const QByteArray kGridKeysMark = QByteArrayLiteral("gridkeys");
const QByteArray kGridReadsMark = QByteArrayLiteral("gridreads");

// One of the grid's lines of the kept file, split at its Tabs; a line
// not understood leaves the grid as it was.
void readGridLine(const QStringList& parts, std::optional<TypedJournal::Kept::Grid>& grid)
{
    const QByteArray mark = parts.value(2).toUtf8();
    bool listed = false;
    const int list = parts.value(3).toInt(&listed);
    if (!listed)
        return;
    if (mark == kGridMark) {
        TypedJournal::Kept::Grid g;
        g.list = list;
        g.number = qMax(0LL, parts.value(4).toLongLong());
        g.id = qMax(0LL, parts.value(5).toLongLong());
        g.field = parts.value(6);
        QDataStream values(QByteArray::fromBase64(parts.value(7).toLatin1()));
        values >> g.pending;
        g.checking = parts.value(8).split(u'\x1f', Qt::SkipEmptyParts);
        g.editing = QString::fromUtf8(QByteArray::fromHex(parts.value(9).toLatin1()));
        g.storedId = qMax(0LL, parts.value(10).toLongLong());
        g.storedRead = g.storedId != 0 ? parts.value(11) : QString();
        g.storedNumber = g.storedId != 0 ? parts.value(12).toLongLong() : 0;
        grid = g;
        return;
    }
    if (!grid || grid->list != list)
        return;
    if (mark == kGridKeysMark) {
        for (const QString& k : parts.value(4).split(u' ', Qt::SkipEmptyParts)) {
            const QStringList f = k.split(u':');
            if (f.size() == 3)
                grid->keys.push_back({f.at(0).toInt(), f.at(1).toInt(), QString::fromUtf8(QByteArray::fromHex(f.at(2).toLatin1()))});
        }
    } else if (mark == kGridReadsMark) {
        for (const QString& r : parts.value(4).split(u' ', Qt::SkipEmptyParts))
            if (const QStringList f = r.split(u':'); f.size() == 2 && f.at(0).toLongLong() > 0)
                grid->reads[f.at(0).toLongLong()] = f.at(1);
    }
}

std::atomic<qint64> syncsToDisk{0};

// fsync on the folder of `path`, so that the name a rename gave it is on
// the disk too.
bool syncFolderOf(const QString& path)
{
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    const bool ok = ::fsync(dir) == 0;
    ::close(dir);
    return ok;
}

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

TypedJournal::Sight TypedJournal::sight(unsigned long keyAt, unsigned long boxAt)
{
    if (keyAt == 0 || boxAt == 0)
        return Sight::Unknown;
    const qint32 after = msAfter(keyAt, boxAt);
    if (after < kThroughMs)
        return Sight::Through;
    return after < kReadMs ? Sight::Unread : Sight::Read;
}

bool TypedJournal::answerEndedLine(unsigned long answerAt, const Key& next)
{
    // An Enter of its own ends it instead.
    if (next.enter)
        return false;
    return !(next.at != 0 && answerAt != 0 && rightAfter(next.at, answerAt) && next.text);
}

TypedJournal::KeptLine TypedJournal::keyGoesOnWithKeptLine(unsigned long lastAt, const Key& next, bool tokenCut)
{
    // A token begun goes on after a look-up too; a line at a token's end
    // was over by then.
    if (next.text && tokenCut)
        return KeptLine::Joins;
    if (next.at == 0 || !rightAfter(next.at, lastAt) || !(next.text || next.enter))
        return KeptLine::No;
    return next.text ? KeptLine::Joins : KeptLine::Ends;
}

TypedJournal::KeptLine TypedJournal::goesOnWithKeptLine(const Key& next, bool tokenCut)
{
    const KeptLine goes = keptLine_.line == 0 ? KeptLine::No : keyGoesOnWithKeptLine(keptLine_.lastAt, next, tokenCut);
    if (goes == KeptLine::Joins)
        keptLine_.lastAt = next.at;
    else
        keptLine_ = {};
    return goes;
}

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

qint64 TypedJournal::shownWith(int line) const
{
    const auto wanted = shownWith_.find(line);
    return wanted == shownWith_.end() ? 0 : wanted->second;
}

std::optional<TypedJournal::Serial> TypedJournal::forget(int line)
{
    unnumbered_.erase(line);
    shownWith_.erase(line);
    cut_.erase(line);
    return take(numbers_, line);
}

bool TypedJournal::storedAsNew(int line)
{
    unnumbered_.erase(line);
    shownWith_.erase(line);
    cut_.erase(line);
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

void TypedJournal::running(int line, qint64 typedAt, bool seen)
{
    running_ = line;
    runningTypedAt_ = typedAt;
    runningSeen_ = seen;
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

qint64 TypedJournal::runningCopiesBelow(int list) const
{
    const std::optional<Serial> kept = numberOf(running_);
    if (running_ == 0 || !kept || kept->list != list)
        return 0;
    return kept->copiesBelow;
}

std::optional<TypedJournal::GridRow> TypedJournal::takeRow(int line)
{
    return take(rows_, line);
}

qint64 TypedJournal::takeCorrecting(int line)
{
    return take(corrections_, line).value_or(0);
}

std::optional<TypedJournal::Typed> TypedJournal::movedAtBoxOf(int line) const
{
    const auto at = movedAtBox_.find(line);
    return at == movedAtBox_.end() ? std::nullopt : std::optional(at->second);
}

std::optional<TypedJournal::Typed> TypedJournal::takeMovedAtBox(int line)
{
    return take(movedAtBox_, line);
}

qint64 TypedJournal::correctingOf(int line) const
{
    const auto at = corrections_.find(line);
    return at == corrections_.end() ? 0 : at->second;
}

void TypedJournal::logged(qint64 id, int line, bool seen)
{
    lastLogged_ = id;
    // A line that came back is stored by an Enter the operator typed on
    // it, after every line typed before: it is the line typed last now.
    // An Enter typed before it came back (his answer to a box, landing on
    // it) typed nothing anew: the lines typed after it still come after.
    if (line != 0)
        storedAs_[line] = id;
    if (line == 0 || seen || lastTyped_.line == line)
        lastTyped_ = {0, id};
}

TypedJournal::Target TypedJournal::aim(bool newQso, qint64 id, bool up) const
{
    if (newQso)
        return {Target::From::NewQso, 0, up ? lastTyped_ : Typed{}};
    // On the QSO logged last the operator stands where the line he typed
    // last leaves him, though lines typed before that one are still to
    // come back: that line's QSO, named now.
    return {Target::From::Qso, id, id != 0 && id == lastLogged_ ? lastTyped_ : Typed{}};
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

std::optional<qint64> TypedJournal::aboveAimed(const Target& target) const
{
    if (target.from != Target::From::NewQso)
        return std::nullopt;
    return qsoOf(target.typed);
}

std::optional<qint64> TypedJournal::qsoAimed(const Target& target) const
{
    switch (target.from) {
    case Target::From::Follows:
    case Target::From::NewQso:
    case Target::From::Numbered:
        return std::nullopt;
    case Target::From::Qso:
        if (target.typed == Typed{})
            return target.id;
        break;
    case Target::From::LoggedLast:
        break;
    case Target::From::Line:
        return qsoOf(target.typed);
    }
    // That line dropped unstored: the QSO logged last by then.
    return qsoOf(target.typed).value_or(lastLogged_);
}

std::vector<TypedJournal::Entry> TypedJournal::entriesOf(int list, const std::vector<KeyTyped>& keys, const Rows& rows)
{
    std::vector<Entry> entries;
    // Each row by its QSO's number, or by the line kept that is to be that
    // QSO (see Entry::line).
    struct Row {
        qint64 number = 0;
        int line = 0;
    };
    std::vector<Row> numbers;
    for (const qint64 n : rows.numbers)
        numbers.push_back({n, 0});
    for (int l = 1; l <= rows.lines; ++l) {
        const qint64 shown = std::size_t(rows.earlier + l) <= rows.shown.size() ? rows.shown.at(rows.earlier + l - 1) : 0;
        const auto below = shown <= 0 ? numbers.end() : std::find_if(numbers.begin(), numbers.end(), [shown](const Row& r) {
            return r.number > shown;
        });
        numbers.insert(below, {0, rows.earlier + l});
    }
    // The lines of each list kept so far, the keys' own after those.
    std::map<int, int> linesKept{{list, rows.earlier + rows.lines}};
    for (const auto& [other, r] : rows.lists)
        if (other != list)
            linesKept[other] = r.kept;
    QString line;
    int lineAheadOf = 0;  // the line's first key's place (see KeyTyped::aheadOf)
    int above = rows.lines > 0 ? 1 : 0;  // rows above the new QSO's line
    qint64 numbered = 0;  // the number of the QSO the cursor was put on, while it stays there
    // The row the cursor stands on; none (0, 0) where unknown.
    const auto on = [&]() -> Row {
        if (above == 0)
            return {};
        if (numbered != 0)
            return {numbered, 0};
        return above <= qsizetype(numbers.size()) ? numbers.at(numbers.size() - above) : Row{};
    };
    const auto known = [](const Row& r) { return r.number != 0 || r.line != 0; };
    // Whether a line was stored as a new QSO; `cut`: its Enter never came.
    const auto end = [&](bool cut = false) {
        line = line.trimmed();
        const bool stored = !line.isEmpty() && above == 0;
        if (stored) {
            entries.push_back({Entry::Kind::Line, line, list, 0, cut});
            ++linesKept[list];
        } else if (const Row r = on(); !line.isEmpty() && known(r)) {
            entries.push_back({Entry::Kind::Correction, line, list, r.number, cut, r.line, lineAheadOf});
        }
        line.clear();
        return stored;
    };
    for (const KeyTyped& k : keys) {
        if (k.target && k.target->from == Target::From::Numbered) {
            end();
            // Among the rows known the keys go on from its row; else from
            // that QSO alone.
            const auto at = std::find_if(numbers.rbegin(), numbers.rend(),
                                         [&k](const Row& r) { return r.number == k.target->id; });
            if (at != numbers.rend()) {
                above = int(at - numbers.rbegin()) + 1;
                numbered = 0;
            } else {
                above = 1;
                numbered = k.target->id;
                numbers.clear();
            }
        } else if (const auto named = k.target && k.target->from == Target::From::Line
                                          ? rows.named.find(k.target->typed.line)
                                          : rows.named.end();
                   named != rows.named.end()) {
            // On the QSO that line is to be: among the rows known, from its
            // row; else from it alone. Never a new QSO's line.
            end();
            const auto at = std::find_if(numbers.rbegin(), numbers.rend(),
                                         [named](const Row& r) { return r.line == named->second; });
            if (at != numbers.rend()) {
                above = int(at - numbers.rbegin()) + 1;
            } else {
                numbers = {{0, named->second}};
                above = 1;
            }
            numbered = 0;
        } else if (k.target && k.target->from == Target::From::NewQso) {
            // Typed on the new QSO's line, below the lines kept (those put
            // aside never stood in the grid; a key before it took the
            // cursor down from the last): an Up from there reaches the last.
            end();
            above = 0;
            numbered = 0;
        }
        if (k.switchesTo != 0) {
            end();
            list = k.switchesTo;
            above = 0;
            numbered = 0;
            // Its QSOs, where known, and below them its lines kept, stored
            // before the keys after the switch act.
            numbers.clear();
            if (const auto listed = rows.lists.find(list); listed != rows.lists.end()) {
                for (const qint64 n : listed->second.numbers)
                    numbers.push_back({n, 0});
                for (int l = 1; l <= linesKept[list]; ++l)
                    numbers.push_back({0, l});
            }
            entries.push_back({Entry::Kind::Switch, {}, list});
        } else if (k.key == Qt::Key_Return || k.key == Qt::Key_Enter) {
            // The cursor stays on the QSO stored or corrected: where the rows
            // are known, the keys after go on from there.
            const bool rowsKnown = !numbers.empty() || numbered != 0;
            const bool onQso = above != 0;
            if (end()) {
                // On the QSO the line is stored as.
                numbers.push_back({0, linesKept[list]});
                above = 1;
                numbered = 0;
            } else if (!rowsKnown || !onQso) {
                above = 0;
            }
        } else if (!k.command.isEmpty()) {
            // On the QSO the cursor stands on, once the line before it ends.
            end();
            if (const Row r = on(); known(r))
                entries.push_back({Entry::Kind::Command, k.command, list, r.number, false, r.line, k.aheadOf});
        } else if (k.modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            continue;
        } else if (k.key == Qt::Key_Up) {
            ++above;
            numbered = 0;
        } else if (k.key == Qt::Key_PageUp) {
            above = std::numeric_limits<int>::max() / 2;
            numbered = 0;
        } else if (k.key == Qt::Key_Down) {
            above = std::max(0, above - 1);
            numbered = 0;
        } else if (k.key == Qt::Key_PageDown) {
            above = 0;
            numbered = 0;
        } else if (k.key == Qt::Key_Backspace) {
            line.chop(1);
        } else if (!k.text.isEmpty() && k.text.at(0).isPrint()) {
            if (line.isEmpty())
                lineAheadOf = k.aheadOf;
            line += k.text;
        }
    }
    end(true);
    return entries;
}

TypedJournal::Kept::Grid TypedJournal::Kept::Grid::sent() const
{
    // Up to the last key that took a cell's value or ran a command: the
    // text and the moves after it are still being typed, kept at the
    // operator's pause rather than at each key.
    Grid out = *this;
    while (!out.keys.empty()) {
        const GridKey& k = out.keys.back();
        const bool plain = !(k.modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        const bool typing = (plain && !k.text.isEmpty() && k.text.at(0).isPrint()) || k.key == Qt::Key_Backspace
                            || (plain && logkeys::editsOrMoves(k.key)) || k.key == Qt::Key_PageUp
                            || k.key == Qt::Key_PageDown;
        if (!typing)
            break;
        out.keys.pop_back();
    }
    // With no key taking it, the cell's text is still being typed too.
    if (out.keys.empty())
        out.editing.clear();
    return out;
}

bool TypedJournal::Kept::empty() const
{
    return lines.isEmpty() && corrections.empty() && !grid
           && std::all_of(switched.begin(), switched.end(), [](const Block& b) { return b.lines.isEmpty(); });
}

TypedJournal::Kept TypedJournal::Kept::sent() const
{
    Kept out = *this;
    const auto unsent = [](const Line& line) { return line.cut; };
    out.lines.removeIf(unsent);
    for (Block& b : out.switched)
        b.lines.removeIf(unsent);
    std::erase_if(out.switched, [](const Block& b) { return b.lines.isEmpty(); });
    std::erase_if(out.corrections, [](const Correction& c) { return c.open; });
    if (out.grid)
        out.grid = out.grid->sent();
    return out;
}

bool TypedJournal::Kept::within(const Kept& other) const
{
    // The grid's keys go on from where they wait: fewer of them, or none,
    // is what was done of them.
    if (grid && (!other.grid || grid->list != other.grid->list || grid->keys.size() > other.grid->keys.size()
                 || !std::equal(grid->keys.rbegin(), grid->keys.rend(), other.grid->keys.rbegin())))
        return false;
    // Each line and correction matched once: a line kept twice is two.
    QList<std::pair<int, Line>> theirs;
    for (const Line& l : other.lines)
        theirs.append({other.list, l});
    for (const Block& b : other.switched)
        for (const Line& l : b.lines)
            theirs.append({b.list, l});
    const auto found = [&theirs](int of, const Line& l) { return theirs.removeOne(std::pair{of, l}); };
    for (const Line& l : lines)
        if (!found(list, l))
            return false;
    for (const Block& b : switched)
        for (const Line& l : b.lines)
            if (!found(b.list, l))
                return false;
    // A line stored before a correction moves it up, and adds nothing.
    const auto unplaced = [](Correction c) {
        c.before = -1;
        return c;
    };
    std::vector<Correction> left;
    std::transform(other.corrections.begin(), other.corrections.end(), std::back_inserter(left), unplaced);
    for (const Correction& c : corrections) {
        const auto at = std::find(left.begin(), left.end(), unplaced(c));
        if (at == left.end())
            return false;
        left.erase(at);
    }
    return true;
}

int TypedJournal::Kept::typing() const
{
    const auto unsent = [](const Lines& of) {
        return int(std::count_if(of.begin(), of.end(), [](const Line& line) { return line.cut; }));
    };
    int n = unsent(lines);
    for (const Block& b : switched)
        n += unsent(b.lines);
    n += grid ? int(grid->keys.size() - grid->sent().keys.size()) : 0;
    return n + int(std::count_if(corrections.begin(), corrections.end(), [](const Correction& c) { return c.open; }));
}

void TypedJournal::Kept::add(const std::vector<Entry>& entries, const std::map<int, int>& keptAs)
{
    for (const Entry& e : entries) {
        if (e.kind == Entry::Kind::Correction || e.kind == Entry::Kind::Command) {
            const bool command = e.kind == Entry::Kind::Command;
            // Names grow in the order the lines were put aside: those stored
            // since it was placed no longer count.
            int before = linesOf(e.list);
            if (const auto next = keptAs.lower_bound(e.aheadOf); e.aheadOf != 0 && e.list == list && next != keptAs.end())
                before = next->second - 1;
            // Of a QSO neither numbered nor kept as a line: nowhere to come back to.
            if (e.number != 0 || e.line != 0)
                corrections.push_back({e.list, e.number, command ? QString() : e.text, e.cut,
                                       command ? e.text : QString(), e.line, 0, {}, e.cut, before});
        } else if (e.kind == Entry::Kind::Switch) {
            switched.push_back({e.list, {}});
        } else if (switched.empty() && e.list == list) {
            lines << Line{e.text, e.number, e.cut};
        } else {
            if (switched.empty() || switched.back().list != e.list)
                switched.push_back({e.list, {}});
            switched.back().lines << Line{e.text, e.number, e.cut};
        }
    }
    std::erase_if(switched, [](const Block& b) { return b.lines.isEmpty(); });
}

TypedJournal::Kept::Lines TypedJournal::Kept::take(int of)
{
    Lines taken;
    if (list == of)
        taken = std::exchange(lines, {});
    else if (!lines.isEmpty())
        switched.insert(switched.begin(), Block{list, std::exchange(lines, {})});
    for (const Block& b : switched)
        if (b.list == of)
            taken += b.lines;
    std::erase_if(switched, [of](const Block& b) { return b.list == of || b.lines.isEmpty(); });
    list = of;
    return taken;
}

int TypedJournal::Kept::linesOf(int of) const
{
    qsizetype n = list == of ? lines.size() : 0;
    for (const Block& b : switched)
        if (b.list == of)
            n += b.lines.size();
    return int(n);
}

std::vector<TypedJournal::Kept::Correction> TypedJournal::Kept::takeCorrections(int of)
{
    std::vector<Correction> taken;
    std::copy_if(corrections.begin(), corrections.end(), std::back_inserter(taken),
                 [of](const Correction& c) { return c.list == of; });
    std::erase_if(corrections, [of](const Correction& c) { return c.list == of; });
    return taken;
}

bool TypedJournal::keep(const QString& path, const Kept& kept, bool durable)
{
    if (kept.empty())
        return !QFile::exists(path) || QFile::remove(path);
    // A whole file or the one before: never half of one. Written beside it
    // and renamed over it, which a killed program cannot leave half done;
    // what was written is the system's to keep from then on, and only a
    // machine's crash needs it synced.
    const QString beside = path + QStringLiteral(".new");
    QFile file(beside);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray text = QByteArray::number(kept.list) + "\r\n";
    // A line as typed, which holds no Tab; after a Tab the number shown for
    // it, and after another the mark of a line cut short.
    const auto lineOf = [](const Kept::Line& line) {
        QByteArray out = line.text.toUtf8();
        if (line.number > 0 || line.cut)
            out += "\t" + (line.number > 0 ? QByteArray::number(line.number) : QByteArray());
        if (line.cut)
            out += "\t" + kCutMark;
        return out + "\r\n";
    };
    for (const Kept::Line& line : kept.lines)
        text += lineOf(line);
    // A block's list on a line of its own after a Tab, which no typed line
    // holds.
    for (const Kept::Block& b : kept.switched) {
        if (b.lines.isEmpty())
            continue;
        text += "\t" + QByteArray::number(b.list) + "\r\n";
        for (const Kept::Line& line : b.lines)
            text += lineOf(line);
    }
    // A correction after a Tab, its list, another Tab, its QSO's number and
    // a third Tab: no block's line, which ends at its list. Then the mark of
    // one cut short; a command after a fifth Tab, its text empty; the line
    // whose QSO it acts on, and the QSO as read, its key and digest, after a
    // sixth, seventh and eighth; how many of its list's lines came before it
    // after a ninth.
    for (const Kept::Correction& c : kept.corrections) {
        text += "\t" + QByteArray::number(c.list) + "\t" + QByteArray::number(c.number) + "\t" + c.text.toUtf8();
        const bool placed = c.before >= 0;
        const bool named = c.line != 0 || c.id != 0 || placed;
        if (c.cut || !c.command.isEmpty() || named)
            text += "\t" + (c.cut ? kCutMark : QByteArray());
        if (!c.command.isEmpty() || named)
            text += "\t" + c.command.toUtf8();
        if (named)
            text += "\t" + QByteArray::number(c.line) + "\t" + QByteArray::number(c.id) + "\t" + c.read.toUtf8();
        if (placed)
            text += "\t" + QByteArray::number(c.before);
        text += "\r\n";
    }
    // The grid's keys on lines of their own after two Tabs and a word,
    // which no line, block or correction begins with.
    if (const std::optional<Kept::Grid>& g = kept.grid) {
        const QByteArray list = QByteArray::number(g->list);
        QByteArray values;
        QDataStream out(&values, QIODevice::WriteOnly);
        out << g->pending;
        text += "\t\t" + kGridMark + "\t" + list + "\t" + QByteArray::number(g->number) + "\t"
                + QByteArray::number(g->id) + "\t" + g->field.toUtf8() + "\t" + values.toBase64() + "\t"
                + g->checking.join(u'\x1f').toUtf8() + "\t" + g->editing.toUtf8().toHex();
        if (g->storedId != 0)
            text += "\t" + QByteArray::number(g->storedId) + "\t" + g->storedRead.toLatin1() + "\t"
                    + QByteArray::number(g->storedNumber);
        text += "\r\n";
        QByteArrayList keys;
        for (const Kept::GridKey& k : g->keys)
            keys << QByteArray::number(k.key) + ':' + QByteArray::number(k.modifiers) + ':' + k.text.toUtf8().toHex();
        text += "\t\t" + kGridKeysMark + "\t" + list + "\t" + keys.join(' ') + "\r\n";
        QByteArrayList reads;
        for (const auto& [id, digest] : g->reads)
            reads << QByteArray::number(id) + ':' + digest.toLatin1();
        text += "\t\t" + kGridReadsMark + "\t" + list + "\t" + reads.join(' ') + "\r\n";
    }
    bool written = file.write(text) == text.size() && file.flush();
    if (written && durable) {
        written = ::fdatasync(file.handle()) == 0;
        ++syncsToDisk;
    }
    file.close();
    if (!written || std::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(beside);
        return false;
    }
    return !durable || syncFolderOf(path);
}

bool TypedJournal::sync(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return !QFile::exists(path);
    const bool ok = ::fdatasync(fd) == 0;
    ::close(fd);
    ++syncsToDisk;
    return ok && syncFolderOf(path);
}

qint64 TypedJournal::syncs()
{
    return syncsToDisk;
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
    const QString cutMark = QString::fromUtf8(kCutMark);
    for (const QString& line : std::as_const(lines)) {
        const QStringList parts = line.split(u'\t');
        if (line.startsWith(QStringLiteral("\t\t"))) {
            readGridLine(parts, kept.grid);
            continue;
        }
        if (parts.size() >= 4 && parts.size() <= 10 && parts.at(0).isEmpty()) {
            bool list = false;
            bool number = false;
            bool placed = false;
            const int before = parts.value(9).toInt(&placed);
            Kept::Correction c{parts.at(1).toInt(&list), parts.at(2).toLongLong(&number), parts.at(3),
                               parts.value(4) == cutMark, parts.value(5), qMax(0, parts.value(6).toInt()),
                               qMax(0LL, parts.value(7).toLongLong()), parts.value(8), false,
                               placed ? qMax(0, before) : -1};
            if (list && number && (c.number > 0 || c.line > 0)
                && (!c.text.trimmed().isEmpty() || !c.command.isEmpty()))
                kept.corrections.push_back(c);
            continue;
        }
        bool block = false;
        const int list = line.startsWith(u'\t') ? line.mid(1).trimmed().toInt(&block) : 0;
        if (block) {
            kept.switched.push_back({list, {}});
            continue;
        }
        if (parts.at(0).trimmed().isEmpty())
            continue;
        const Kept::Line typed{parts.at(0), qMax(0LL, parts.value(1).toLongLong()), parts.value(2) == cutMark};
        if (kept.switched.empty())
            kept.lines << typed;
        else
            kept.switched.back().lines << typed;
    }
    std::erase_if(kept.switched, [](const Kept::Block& b) { return b.lines.isEmpty(); });
    return kept;
}

}  // namespace kx
