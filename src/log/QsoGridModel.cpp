#include "log/QsoGridModel.h"

#include "shell/Formats.h"
#include "shell/Translation.h"

#include <QDate>
#include <QRegularExpression>
#include <QSqlField>
#include <QTime>

#include <algorithm>
#include <optional>
#include <utility>
#include <cmath>

namespace kx {

namespace {

const QString kReadBack = QStringLiteral("SELECT * FROM [LLIBRE] WHERE [ID] = ?");
const QString kDelete = QStringLiteral("DELETE FROM [QSO] WHERE [ID] = ?");
const QString kTable = QStringLiteral("QSO");
const QString kChangeLog = QStringLiteral("QSO canvis");
const QString kLatestChange = QStringLiteral("SELECT coalesce(max([VERSIO]), 0) FROM [QSO canvis]");
// More changes than these (a recount, an import) are read in with the whole list.
constexpr int kMostChanges = 256;
const QString kKey = QStringLiteral("ID");

constexpr std::size_t kSessionRoom = 4096;

// The keys as read, held with room for a session's QSOs beyond them and no
// more: grown by its first QSO, a list of 200,000 would be copied whole
// into fresh memory as that QSO is stored.
std::vector<qint64> withRoom(const std::vector<qint64>& keys)
{
    std::vector<qint64> held;
    held.reserve(keys.size() + kSessionRoom);
    held.assign(keys.begin(), keys.end());
    return held;
}

void keepRoom(std::vector<qint64>& held)
{
    if (held.capacity() < held.size() + kSessionRoom || held.capacity() > held.size() + 2 * kSessionRoom)
        held = withRoom(held);
}

enum class Kind { Text, Date, Time, Integer, Flag };

// Asked for every cell painted: compared in place, nothing allocated.
Kind kindOf(const QString& field)
{
    static constexpr std::pair<QLatin1StringView, Kind> kinds[] = {
        {QLatin1StringView("DATA"), Kind::Date},         {QLatin1StringView("ENVIO QSL"), Kind::Date},
        {QLatin1StringView("HORA"), Kind::Time},         {QLatin1StringView("ID"), Kind::Integer},
        {QLatin1StringView("ID LLISTA"), Kind::Integer}, {QLatin1StringView("NUM QSO"), Kind::Integer},
        {QLatin1StringView("PERIODE"), Kind::Integer},   {QLatin1StringView("BANDA"), Kind::Integer},
        {QLatin1StringView("QRB"), Kind::Integer},       {QLatin1StringView("PUNTS"), Kind::Integer},
        {QLatin1StringView("PUNTS2"), Kind::Integer},    {QLatin1StringView("MULTIPLICADORS"), Kind::Integer},
        {QLatin1StringView("NUL"), Kind::Flag},          {QLatin1StringView("REPETIT"), Kind::Flag},
        {QLatin1StringView("MARCA"), Kind::Flag},
    };
    for (const auto& [name, kind] : kinds)
        if (field.size() == name.size() && field.compare(name, Qt::CaseInsensitive) == 0)
            return kind;
    return Kind::Text;
}

// How the rows of a query are read: its keys, then blocks of rows by key.
struct Reads {
    QString keys;
    QString block;
    bool blockTakesParams = false;
    // One row by its key alone: a list of keys is sought through a table the
    // engine builds for it at each read, a cost most refreshes, which bring
    // one QSO, need not pay.
    QString one;
    // Reading in only what changed, for a query over one source by key in
    // an order that ends on the key; empty otherwise.
    QString changed;  // the latest change, then the QSOs changed after a change, in the order of their changes
    QString present;  // the rows of some keys (a JSON list) the query gives, in its order
    // The row of one key where the query gives it: most refreshes bring one
    // QSO, which a list of keys would seek through tables built for it.
    QString presentOne;
    QString added;    // the query's keys above a key
    QString before;   // of two keys, the one the query gives first
    // Whether the row of one key comes before another's, compared in place
    // where the order is of plain columns: a sort of the two would build
    // its tables at each of a refresh's questions. Null where a column
    // compared is Null, which a comparison cannot place.
    QString beforeInPlace;
};

Reads readsOf(const QString& sql, int blockRows)
{
    // Over one source, a block of rows is read by key from the source: the
    // filter chose the keys already, and left inside the query it would make
    // the engine go through the whole list for each block. The keys are then
    // read alone, from an index that holds them in the query's order where
    // there is one, when the order ends on them (another plan could order
    // equal rows otherwise). Any other query is read whole for its keys and
    // its rows picked by key. The key list is padded to one length so that
    // the statement is prepared once.
    static const QRegularExpression oneSource(
        QStringLiteral(R"(^\s*SELECT\s+\*\s+FROM\s+(\[[^\]]+\](?:\s+AS\s+\[[^\]]+\])?)\s+(?:WHERE|ORDER\s+BY)\s)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression orderEndsOnKey(QStringLiteral(R"(\sORDER\s+BY\s[^()]*\[ID\]\s*$)"),
                                                   QRegularExpression::CaseInsensitiveOption);
    // Only a source with one row per key (the QSOs, or the log's view of
    // them) can be read by key alone: a view that joins a QSO to several
    // rows (two parts of one number) would give any of them, whatever the
    // filter chose.
    static const QRegularExpression onePerKey(QStringLiteral(R"(^\[(QSO|LLIBRE)\])"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression filterAndOrder(
        QStringLiteral(R"(^\s*SELECT\s+\*\s+FROM\s+\[[^\]]+\](?:\s+AS\s+\[[^\]]+\])?\s+(?:WHERE\s+(.*\S)\s+)?)"
                       R"(ORDER\s+BY\s+([^()]*\[ID\])\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QString byKey = " WHERE [ID] IN (" + QStringList(blockRows, QStringLiteral("?")).join(',') + ')';
    const QRegularExpressionMatch source = oneSource.match(sql);
    if (!source.hasMatch() || !onePerKey.match(source.captured(1)).hasMatch())
        return {sql, "SELECT * FROM (" + sql + ')' + byKey, true, {}, {}, {}, {}, {}, {}, {}};
    // The keys come with their QSOs' numbers, from the same index: while
    // another station holds the file a QSO never read is still named.
    Reads reads{orderEndsOnKey.match(sql).hasMatch() ? "SELECT [ID], [NUM QSO] FROM " + sql.mid(source.capturedStart(1))
                                                    : sql,
                "SELECT * FROM " + source.captured(1) + byKey,
                false,
                "SELECT * FROM " + source.captured(1) + " WHERE [ID] = ?",
                {},
                {},
                {},
                {},
                {},
                {}};
    if (const QRegularExpressionMatch m = filterAndOrder.match(sql); m.hasMatch()) {
        const QString from = "SELECT [ID] FROM " + source.captured(1) + " WHERE ";
        const QString filter = m.captured(1).isEmpty() ? QString() : '(' + m.captured(1) + ") AND ";
        const QString order = " ORDER BY " + m.captured(2);
        // The latest change first, its key Null, then those after a change.
        reads.changed = QStringLiteral("SELECT NULL, coalesce(max([VERSIO]), 0) FROM [QSO canvis] UNION ALL "
                                       "SELECT * FROM (SELECT [ID], [VERSIO] FROM [QSO canvis] WHERE [VERSIO] > ? "
                                       "ORDER BY [VERSIO] LIMIT %1)")
                            .arg(kMostChanges + 1);
        // Sought by key, then ordered: with the filter beside the order the
        // engine would rather go through the list in its order. Whole rows,
        // so that those new to the grid need no read of their own.
        reads.present = "SELECT * FROM " + source.captured(1) + " WHERE [ID] IN (" + from + filter
                        + "[ID] IN (SELECT [value] FROM json_each(?)))" + order;
        reads.presentOne = "SELECT * FROM " + source.captured(1) + " WHERE " + filter + "[ID] = ?";
        reads.added = from + filter + QStringLiteral("[ID] > ? LIMIT %1").arg(kMostChanges + 1);
        reads.before = from + "[ID] IN (?, ?)" + order + " LIMIT 1";
        // Ascending plain columns only: a comparison of them is the order's,
        // each by its column's collation.
        static const QRegularExpression plainColumn(QStringLiteral(R"(^\[[^\]\[.]+\]$)"));
        QStringList a;
        QStringList b;
        for (const QString& term : m.captured(2).split(u',')) {
            const QString column = term.trimmed();
            if (!plainColumn.match(column).hasMatch()) {
                a.clear();
                break;
            }
            a << "[a]." + column;
            b << "[b]." + column;
        }
        if (!a.isEmpty())
            reads.beforeInPlace = "SELECT (" + a.join(u',') + ") < (" + b.join(u',') + ") FROM (SELECT * FROM "
                                  + source.captured(1) + " WHERE [ID] = ?1) AS [a], (SELECT * FROM " + source.captured(1)
                                  + " WHERE [ID] = ?2) AS [b]";
    }
    return reads;
}

// What identifies a QSO as read: the values typed or given when it was
// made, never those worked out from them.
const QStringList& identityFields()
{
    static const QStringList fields = {
        QStringLiteral("ID LLISTA"),   QStringLiteral("NUM QSO"),        QStringLiteral("DATA"),
        QStringLiteral("HORA"),        QStringLiteral("PERIODE"),        QStringLiteral("INDICATIU"),
        QStringLiteral("RST ENVIAT"),  QStringLiteral("CONTROL ENVIAT"), QStringLiteral("RST REBUT"),
        QStringLiteral("CONTROL REBUT"), QStringLiteral("QTH LOCATOR"),  QStringLiteral("MODE"),
        QStringLiteral("NUL")};
    return fields;
}

bool isNumericPattern(const QString& format)
{
    return format.contains(u'0') || format.contains(u'#');
}

}  // namespace

RowChanged::RowChanged(qint64 id)
    : DbError(QStringLiteral("Otro puesto ha cambiado o borrado este QSO; se muestra como está ahora."),
              QStringLiteral("Un altre lloc ha canviat o esborrat aquest QSO; es mostra tal com és ara.")),
      id_(id)
{
}

QsoGridModel::QsoGridModel(QObject* parent) : QAbstractTableModel(parent), columns_(designedGridColumns()) {}

void QsoGridModel::setColumns(const QList<GridColumn>& columns)
{
    // A layout over the same columns keeps the grid's current cell.
    forgetColumns();
    if (columns.size() == columns_.size()) {
        columns_ = columns;
        if (!columns_.isEmpty()) {
            emit headerDataChanged(Qt::Horizontal, 0, int(columns_.size()) - 1);
            if (rowCount() > 0)
                emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        }
        return;
    }
    beginResetModel();
    columns_ = columns;
    endResetModel();
}

void QsoGridModel::setColumn(int c, const GridColumn& column)
{
    columns_[c] = column;
    forgetColumns();
    emit headerDataChanged(Qt::Horizontal, c, c);
    if (rowCount() > 0)
        emit dataChanged(index(0, c), index(rowCount() - 1, c));
}

void QsoGridModel::insertGridColumn(int at, const GridColumn& column)
{
    beginInsertColumns(QModelIndex(), at, at);
    columns_.insert(at, column);
    forgetColumns();
    endInsertColumns();
}

int QsoGridModel::columnOf(const QString& field) const
{
    for (int c = 0; c < columns_.size(); ++c)
        if (columns_.at(c).dataField.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int QsoGridModel::lastColumnOf(const QString& field) const
{
    for (int c = int(columns_.size()) - 1; c >= 0; --c)
        if (columns_.at(c).dataField.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void QsoGridModel::setSource(const Database& db, const QString& sql, const QVariantList& params, bool readOnly)
{
    // Rows that cannot be read leave the grid on the source it had: never
    // its rows under another's query. The fields it may write are read
    // before anything changes, and the source it had gets its own back
    // unread: a file held meanwhile must not leave it none to write.
    QStringList writable;
    if (!readOnly)
        for (const QString& f : db.fields(kTable))
            if (f.compare(kKey, Qt::CaseInsensitive) != 0)
                writable << f;
    const Database previousDb = db_;
    const QString previousSql = sql_;
    const QVariantList previousParams = params_;
    const bool previousReadOnly = readOnly_;
    const QStringList previousWritable = writable_;
    try {
        bindSource(db, sql, params, readOnly, writable);
        requery();
    } catch (...) {
        bindSource(previousDb, previousSql, previousParams, previousReadOnly, previousWritable);
        throw;
    }
}

void QsoGridModel::bindSource(const Database& db, const QString& sql, const QVariantList& params, bool readOnly,
                              const QStringList& writable)
{
    // Rows read stay as read by their keys (another list of the file may
    // come back); another file's keys name other QSOs.
    for (Block& b : blocks_)
        forget(b);
    if (db.path() != db_.path())
        lastRead_.clear();
    db_ = db;
    sql_ = sql;
    params_ = params;
    readOnly_ = readOnly;
    const Reads reads = readsOf(sql_, kBlockRows);
    keysSql_ = reads.keys;
    blockSql_ = reads.block;
    oneSql_ = reads.one;
    blockTakesParams_ = reads.blockTakesParams;
    changedSql_ = reads.changed;
    presentSql_ = reads.present;
    presentOneSql_ = reads.presentOne;
    addedSql_ = reads.added;
    beforeSql_ = reads.before;
    beforeInPlaceSql_ = reads.beforeInPlace;
    readChange_ = -1;
    writable_ = writable;
}

void QsoGridModel::requery(const std::function<void()>& alongside)
{
    std::vector<qint64> keys;
    std::vector<qint64> numbers;
    QStringList names;
    QHash<QString, int> byName;
    qint64 change = -1;
    qint64 commits = -1;
    if (db_.isValid()) {
        db_.readTogether([&] {
            // Taken before the rows: a change made between the two is read in
            // again next time, which places its QSO where it already is.
            if (!changedSql_.isEmpty() && !readOnly_ && db_.hasTable(kChangeLog)) {
                commits = db_.commitStamp().commits;
                change = latestChange();
            }
            Cursor rows = db_.cursor(sql_, params_);
            for (int i = 0; i < rows.columnCount(); ++i)
                names << rows.columnName(i);
            // The first column of a name wins, as in a record.
            for (int i = int(names.size()) - 1; i >= 0; --i)
                byName.insert(names.at(i).toLower(), i);
            // Each name also as the query spells it, for the same column: a
            // look-up by that spelling (every read of a cell) lowers nothing.
            for (const QString& name : std::as_const(names))
                if (!byName.contains(name))
                    byName.insert(name, byName.value(name.toLower()));
            int key = byName.value(kKey.toLower(), -1);
            if (key < 0)
                throw DbError(QStringLiteral("The log's query gives no %1").arg(kKey));
            int number = byName.value(QStringLiteral("num qso"), -1);
            if (keysSql_ != sql_) {
                rows = db_.cursor(keysSql_, params_);
                key = 0;
                number = rows.columnCount() > 1 ? 1 : -1;
            }
            // Read into room made once, for the rows read last time or expected:
            // grown by doubling, 200,000 keys would be copied over and over.
            keys.reserve(std::max(keys_.size(), expectedRows_) + kSessionRoom);
            numbers.reserve(keys.capacity());
            while (rows.next()) {
                keys.push_back(rows.integer(key));
                numbers.push_back(number >= 0 && !rows.isNull(number) ? rows.integer(number) : kNoNumber);
            }
            keepRoom(keys);
            keepRoom(numbers);
            if (alongside)
                alongside();
        });
    } else if (alongside) {
        alongside();
    }
    beginResetModel();
    editRow_ = -1;
    editNew_ = false;
    pending_.clear();
    editRead_ = {};
    forgetRows();
    if (names != names_)
        lastRead_.clear();  // laid out by other columns
    keys_ = std::move(keys);
    numbers_ = std::move(numbers);
    names_ = names;
    byName_ = byName;
    forgetColumns();
    keyColumn_ = byName_.value(kKey.toLower(), -1);
    readChange_ = change;
    readCommits_ = commits;
    keptSinceRead_ = false;
    readHighest_ = keys_.empty() ? 0 : *std::max_element(keys_.begin(), keys_.end());
    highestKey_ = readHighest_;
    sortedKeys_.clear();
    keysSorted_ = false;
    forgetRows();
    endResetModel();
}

qint64 QsoGridModel::latestChange() const
{
    return db_.scalar(kLatestChange).toLongLong();
}

bool QsoGridModel::before(qint64 a, qint64 b) const
{
    if (a != b && !beforeInPlaceSql_.isEmpty())
        if (Cursor c = db_.cursor(beforeInPlaceSql_, {a, b}); c.next() && !c.isNull(0))
            return c.integer(0) != 0;
    return db_.scalar(beforeSql_, {a, b}).toLongLong() == a;
}

bool QsoGridModel::unchangedSince(const Database::CommitStamp& stamp) const
{
    // Not one commit since the rows were read, and none of them written here
    // since (a write undone leaves the count as it was): the rows shown are
    // the file's.
    return readChange_ >= 0 && editRow_ < 0 && stamp.commits >= 0 && stamp.commits == readCommits_
           && !keptSinceRead_;
}

bool QsoGridModel::unchangedSinceRead() const
{
    return readChange_ >= 0 && editRow_ < 0 && !keptSinceRead_ && unchangedSince(db_.commitStamp());
}

bool QsoGridModel::readChanges(const std::function<void()>& alongside, bool evenUnchanged)
{
    if (readChange_ < 0 || editRow_ >= 0 || names_.isEmpty()) {
        requery(alongside);
        return true;
    }
    // What changed is read under one lock, so that the reads agree with one
    // another and the file is locked once, not at each statement.
    enum class Reading { Changes, Whole, Nothing };
    Reading reading = Reading::Changes;
    Database::CommitStamp stamp;
    qint64 change = 0;
    QList<qint64> touched;  // changed, deleted or added: each goes, and comes back where the query puts it
    std::vector<qint64> present;
    QHash<qint64, qint64> presentNumbers;  // as read now, for the rows they go to
    // Whether the first QSO new to the list comes after the last row, asked
    // with the rest: most refreshes bring only QSOs that go at the end.
    std::optional<std::pair<qint64, qint64>> asked;
    bool askedBefore = false;
    QHash<qint64, Row> fresh;
    fresh_.clear();
    const auto readThem = [&] {
        // A station that keeps no record of its changes wrote last, and the
        // file was written since the rows were read: what it changed is unknown.
        stamp = db_.commitStamp();
        if (stamp.commits < 0 || (stamp.commits != stamp.recorded && stamp.commits != readCommits_)) {
            reading = Reading::Whole;
            return;
        }
        if (unchangedSince(stamp)) {
            reading = Reading::Nothing;
            return;
        }
        for (Cursor c = db_.cursor(changedSql_, {readChange_}); c.next();) {
            if (c.isNull(0))
                change = c.integer(1);
            else
                touched << c.integer(0);
        }
        if (change < readChange_) {
            // Another file in its place (a backup put back): its record is not the one read.
            reading = Reading::Whole;
            return;
        }
        if (touched.contains(Database::kEveryQsoChanged)) {
            reading = Reading::Whole;  // such a station wrote before a recording one
            return;
        }
        for (Cursor c = db_.cursor(addedSql_, params_ + QVariantList{readHighest_}); c.next();)
            touched << c.integer(0);
        if (touched.size() > kMostChanges) {
            reading = Reading::Whole;
            return;
        }
        // The rows of the QSOs new to the list are taken now, under the same
        // lock, rather than read at the next paint under another.
        const auto take = [&](const Cursor& c) {
            const qint64 id = c.integer(keyColumn_);
            present.push_back(id);
            if (const int number = position(QStringLiteral("NUM QSO")); number >= 0 && !c.isNull(number))
                presentNumbers.insert(id, c.integer(number));
            if (!holds(id) && fresh.size() < kBlockRows)
                fresh.insert(id, rowAt(c));
        };
        std::optional<std::size_t> lastAt;
        if (std::all_of(touched.cbegin(), touched.cend(), [&](qint64 id) { return id == touched.first(); })) {
            // One QSO, sought by its key alone.
            if (!touched.isEmpty())
                if (Cursor c = db_.cursor(presentOneSql_, params_ + QVariantList{touched.first()}); c.next())
                    take(c);
        } else {
            QStringList list;
            for (const qint64 id : std::as_const(touched))
                list << QString::number(id);
            // The last row goes in with them: where the query puts it among
            // them tells whether they go after it, without a sort of their own.
            const qint64 last = keys_.empty() || touched.contains(keys_.back()) ? 0 : keys_.back();
            if (last != 0)
                list << QString::number(last);
            for (Cursor c = db_.cursor(presentSql_, params_ + QVariantList{'[' + list.join(',') + ']'}); c.next();) {
                if (last != 0 && c.integer(keyColumn_) == last)
                    lastAt = present.size();
                else
                    take(c);
            }
        }
        if (keys_.empty() || std::any_of(touched.cbegin(), touched.cend(), [&](qint64 id) { return holds(id); }))
            return;
        if (const auto first = std::find_if(present.cbegin(), present.cend(), [&](qint64 id) { return !holds(id); });
            first != present.cend()) {
            asked = std::pair(keys_.back(), *first);
            askedBefore = lastAt ? *lastAt <= std::size_t(first - present.cbegin()) : before(keys_.back(), *first);
        }
    };
    db_.readTogether([&] {
        readThem();
        if (alongside && (reading == Reading::Changes || (reading == Reading::Nothing && evenUnchanged)))
            alongside();
    });
    if (reading == Reading::Whole) {
        requery(alongside);
        return true;
    }
    if (reading == Reading::Nothing)
        return false;
    fresh_ = std::move(fresh);
    const auto comesBefore = [&](qint64 a, qint64 b) {
        return asked && *asked == std::pair(a, b) ? askedBefore : before(a, b);
    };

    // Taken in row by row, so that the view keeps its current cell and its
    // place: a reset under the operator's cursor would lose both. Each QSO
    // still in the list either stays in its row (the rows beside it still
    // before and after it) or moves; one gone from the list loses its row;
    // one new to it gets a row where the query puts it.
    const QSet<qint64> inList(present.begin(), present.end());
    QList<qint64> held;  // of the QSOs touched, those that have a row
    QSet<qint64> heldSet;
    QSet<qint64> seen;
    for (const qint64 id : std::as_const(touched))
        if (!seen.contains(id)) {
            seen.insert(id);
            if (holds(id)) {
                held << id;
                heldSet.insert(id);
            }
        }
    const bool any = !held.isEmpty() || !present.empty();
    if (any)
        emit aboutToReadChanges();
    // Whether any row was taken in, dropped or moved: QSOs changed where
    // they stand leave every row in its place.
    bool shifted = false;
    for (const qint64 id : std::as_const(held)) {
        if (inList.contains(id))
            continue;
        shifted = true;
        const int row = rowOfId(id);
        beginRemoveRows(QModelIndex(), row, row);
        eraseKey(row);
        endRemoveRows();
    }
    // The rows not touched keep their order; each QSO changed is placed
    // among them and those placed before it.
    QSet<qint64> unplaced;
    for (const qint64 id : std::as_const(held))
        if (inList.contains(id))
            unplaced.insert(id);
    QList<qint64> inPlace;
    for (const qint64 id : present) {
        if (!unplaced.contains(id))
            continue;
        unplaced.remove(id);
        const int row = rowOfId(id);
        int previous = row - 1;
        while (previous >= 0 && unplaced.contains(keys_[previous]))
            --previous;
        int next = row + 1;
        while (next < count() && unplaced.contains(keys_[next]))
            ++next;
        if ((previous < 0 || before(keys_[previous], id)) && (next >= count() || before(id, keys_[next]))) {
            inPlace << id;
            continue;
        }
        const int to = placeOf(id, row, unplaced);
        if (to == row || to == row + 1) {
            inPlace << id;
            continue;
        }
        shifted = true;
        beginMoveRows(QModelIndex(), row, row, QModelIndex(), to);
        const auto move = [&](std::vector<qint64>& v) {
            if (to > row)
                std::rotate(v.begin() + row, v.begin() + row + 1, v.begin() + to);
            else
                std::rotate(v.begin() + to, v.begin() + row, v.begin() + row + 1);
        };
        move(keys_);
        move(numbers_);
        numbers_[size_t(to > row ? to - 1 : to)] = presentNumbers.value(id, kNoNumber);
        forgetFrom(std::min(row, to), std::max(row, to));
        endMoveRows();
    }
    // The QSOs new to the list, in the query's order: each goes after the
    // one before it, and most go at the end.
    int from = 0;
    for (const qint64 id : present) {
        if (heldSet.contains(id))
            continue;
        int at = count();
        if (from < at && !comesBefore(keys_.back(), id))
            at = std::max(from, placeOf(id, -1, {}));
        shifted = true;
        beginInsertRows(QModelIndex(), at, at);
        insertKey(at, id, presentNumbers.value(id, kNoNumber));
        endInsertRows();
        from = at + 1;
    }
    for (const qint64 id : std::as_const(inPlace)) {
        const int row = rowOfId(id);
        numbers_[size_t(row)] = presentNumbers.value(id, kNoNumber);
        forgetFrom(row, row);
        if (columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }

    readChange_ = change;
    readCommits_ = stamp.commits;
    keptSinceRead_ = false;
    // The highest key deleted may come back, stored again under its key.
    readHighest_ = highestKey_;
    if (any)
        emit changesRead(shifted);
    return true;
}

int QsoGridModel::placeOf(qint64 id, int self, const QSet<qint64>& unplaced) const
{
    // The first row placed that does not come before `id`; rows not placed
    // yet are passed over, as they are no guide to the order.
    int lo = 0;
    int hi = count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        int at = mid;
        while (at < hi && (at == self || unplaced.contains(keys_[at])))
            ++at;
        if (at < hi && before(keys_[at], id))
            lo = at + 1;
        else
            hi = mid;
    }
    return lo;
}

bool QsoGridModel::holds(qint64 id) const
{
    if (id > highestKey_)
        return false;
    if (!keysSorted_) {
        sortedKeys_ = withRoom(keys_);
        if (!std::is_sorted(sortedKeys_.begin(), sortedKeys_.end()))
            std::sort(sortedKeys_.begin(), sortedKeys_.end());
        keysSorted_ = true;
    }
    return std::binary_search(sortedKeys_.begin(), sortedKeys_.end(), id);
}

void QsoGridModel::insertKey(int at, qint64 id, qint64 number)
{
    keys_.insert(keys_.begin() + at, id);
    numbers_.insert(numbers_.begin() + at, number);
    highestKey_ = std::max(highestKey_, id);
    if (keysSorted_)
        sortedKeys_.insert(std::upper_bound(sortedKeys_.begin(), sortedKeys_.end(), id), id);
    // Rows read after it moved down; a row added last moves none.
    if (at + 1 < count())
        forgetFrom(at);
}

void QsoGridModel::eraseKey(int at)
{
    const qint64 id = keys_[at];
    keys_.erase(keys_.begin() + at);
    numbers_.erase(numbers_.begin() + at);
    if (keysSorted_) {
        const auto it = std::lower_bound(sortedKeys_.begin(), sortedKeys_.end(), id);
        if (it != sortedKeys_.end() && *it == id)
            sortedKeys_.erase(it);
    }
    if (id == highestKey_) {
        if (keysSorted_)
            highestKey_ = sortedKeys_.empty() ? 0 : sortedKeys_.back();
        else
            highestKey_ = keys_.empty() ? 0 : *std::max_element(keys_.begin(), keys_.end());
    }
    forgetFrom(at);
}

void QsoGridModel::reread()
{
    forgetRows();
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int QsoGridModel::position(const QString& field) const
{
    const auto exact = byName_.constFind(field);
    if (exact != byName_.constEnd())
        return *exact;
    return byName_.value(field.toLower(), -1);
}

void QsoGridModel::forgetRows() const
{
    fresh_.clear();
    for (Block& b : blocks_)
        forget(b);
}

void QsoGridModel::forget(Block& b) const
{
    keepAsLastRead(b);
    b.first = -1;
    b.rows.clear();
    b.texts.clear();
}

void QsoGridModel::keepAsLastRead(const Block& b) const
{
    if (b.first < 0 || keyColumn_ < 0)
        return;
    // Enough for the rows a refresh forgets around the operator, not a copy
    // of a long list scrolled through.
    if (lastRead_.size() + b.rows.size() > kMostKeptAsRead)
        lastRead_.clear();
    // By the key each row holds: the keys may have moved already.
    for (const Row& r : b.rows)
        if (keyColumn_ < r.size())
            lastRead_.insert(r.at(keyColumn_).toLongLong(), r);
}

void QsoGridModel::forgetFrom(int row, int through) const
{
    fresh_.clear();
    for (Block& b : blocks_)
        if (b.first >= 0 && b.first + kBlockRows > row && b.first <= through)
            forget(b);
}

const QsoGridModel::Block& QsoGridModel::block(int row) const
{
    const int first = row - row % kBlockRows;
    Block* oldest = &blocks_.front();
    for (Block& b : blocks_) {
        if (b.first == first && row - first < b.rows.size()) {
            b.used = ++clock_;
            return b;
        }
        if (b.first == first && !b.rows.isEmpty()) {
            // The block's rows still stand; only the QSOs added after them
            // are read (a refresh bringing a QSO at the end reads that one).
            b.rows << readRows(first + int(b.rows.size()), std::min(kBlockRows, count() - first) - int(b.rows.size()));
            b.used = ++clock_;
            return b;
        }
        if (b.first == first || b.used < oldest->used)
            oldest = &b;
    }
    Block& b = *oldest;
    forget(b);
    b.rows = readRows(first, std::min(kBlockRows, count() - first));
    foundHeld_.invalidate();
    b.first = first;
    b.used = ++clock_;
    const int number = position(QStringLiteral("NUM QSO"));
    for (int i = 0; i < b.rows.size(); ++i) {
        lastRead_.remove(keys_[size_t(first + i)]);
        if (number >= 0 && number < b.rows.at(i).size() && !b.rows.at(i).at(number).isNull())
            numbers_[size_t(first + i)] = b.rows.at(i).at(number).toLongLong();
    }
    return b;
}

QHash<qint64, QList<QsoGridModel::Row>> QsoGridModel::readKeys(const qint64* keys, int n) const
{
    // The statement takes a whole block of keys: the last one fills it.
    QVariantList params = blockTakesParams_ ? params_ : QVariantList();
    const bool one = n == 1 && !oneSql_.isEmpty();
    for (int i = 0; i < (one ? 1 : kBlockRows); ++i)
        params << keys[std::min(i, n - 1)];
    // A query may give one key in several rows (a QSO joined to two parts).
    QHash<qint64, QList<Row>> found;
    found.reserve(n);
    Cursor read = db_.cursor(one ? oneSql_ : blockSql_, params);
    while (read.next())
        found[read.integer(keyColumn_)] << rowAt(read);
    return found;
}

QsoGridModel::Row QsoGridModel::rowAt(const Cursor& c) const
{
    Row r(names_.size());
    const int width = std::min(int(names_.size()), c.columnCount());
    for (int i = 0; i < width; ++i)
        r[i] = c.value(i);
    return r;
}

QList<QsoGridModel::Row> QsoGridModel::readRows(int from, int n) const
{
    QList<Row> rows;
    if (n <= 0)
        return rows;
    // The QSOs new to the list were read with the changes that brought them.
    QHash<qint64, QList<Row>> found;
    if (std::all_of(keys_.begin() + from, keys_.begin() + from + n, [&](qint64 key) { return fresh_.contains(key); }))
        for (int i = 0; i < n; ++i)
            found.insert(keys_[from + i], {fresh_.value(keys_[from + i])});
    else
        found = readKeys(keys_.data() + from, n);
    rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        const qint64 key = keys_[from + i];
        auto it = found.find(key);
        // Each place of a key given in several rows takes its own, in turn.
        const qsizetype turn = it != found.end() && it->size() > 1
            ? std::count(keys_.begin(), keys_.begin() + from + i, key) % it->size()
            : 0;
        if (it != found.end()) {
            rows << it->at(turn);
        } else {
            // Deleted (or moved out of the list) since the keys were read.
            Row gone(names_.size());
            gone[keyColumn_] = QVariant(key);
            rows << gone;
        }
    }
    return rows;
}

const QsoGridModel::Row& QsoGridModel::storedRow(int row) const
{
    try {
        const Block& b = block(row);
        return b.rows.at(row - b.first);
    } catch (const DbError& e) {
        if (e.heldByAnother())
            foundHeld_.start();
        // Another station holds the file past the wait: the QSO as this
        // station last read it, never a blank row. A write still names it
        // as read and is refused where it changed meanwhile. A key given
        // in several rows has no one row to stand for it.
        const qint64 key = keys_[size_t(row)];
        const auto it = lastRead_.constFind(key);
        if (!e.heldByAnother() || it == lastRead_.constEnd() || std::count(keys_.begin(), keys_.end(), key) > 1)
            throw;
        return *it;
    }
}

bool QsoGridModel::readable(int row) const
{
    if (row < 0 || row >= count())
        return true;
    try {
        storedRow(row);
        return true;
    } catch (const DbError& e) {
        if (!e.heldByAnother())
            throw;
        return false;
    }
}

void QsoGridModel::keepWritten(int row, const Row& written)
{
    fresh_.clear();
    keptSinceRead_ = true;
    // Kept as last read too: a row moved by the write may have no block now.
    if (row >= 0 && row < count()) {
        if (lastRead_.size() >= kMostKeptAsRead)
            lastRead_.clear();
        lastRead_.insert(keys_[size_t(row)], written);
        if (const int number = position(QStringLiteral("NUM QSO"));
            number >= 0 && number < written.size() && !written.at(number).isNull())
            numbers_[size_t(row)] = written.at(number).toLongLong();
    }
    const int first = row - row % kBlockRows;
    for (Block& b : blocks_) {
        if (b.first != first)
            continue;
        if (row - first < b.texts.size())
            b.texts[row - first].clear();
        if (row - first < b.rows.size())
            b.rows[row - first] = written;
        else if (row - first == b.rows.size())
            b.rows << written;
    }
}

QVariant QsoGridModel::storedValue(int row, const QString& field) const
{
    if (row < 0 || row >= count())
        return {};
    const int at = position(field);
    if (at < 0)
        return {};
    if (at == keyColumn_)
        return QVariant(keys_[row]);
    if (field.compare(QLatin1String("NUM QSO"), Qt::CaseInsensitive) != 0)
        return storedRow(row).at(at);
    // A QSO never read here while another station holds the file: its
    // number as the keys were last read names it. Once a read found the
    // file held, the rows after are not each read again for it.
    const std::optional<qint64> known = numberAsRead(row);
    if (known && foundHeld_.isValid() && !inBlock(row))
        return QVariant(*known);
    try {
        return storedRow(row).at(at);
    } catch (const DbError& e) {
        if (!e.heldByAnother() || !known)
            throw;
        return QVariant(*known);
    }
}

std::optional<qint64> QsoGridModel::numberAsRead(int row) const
{
    if (row < 0 || size_t(row) >= numbers_.size() || numbers_[size_t(row)] == kNoNumber)
        return std::nullopt;
    return numbers_[size_t(row)];
}

bool QsoGridModel::inBlock(int row) const
{
    const int first = row - row % kBlockRows;
    return std::any_of(blocks_.begin(), blocks_.end(),
                       [&](const Block& b) { return b.first == first && row - first < b.rows.size(); });
}

QSqlRecord QsoGridModel::record(int row) const
{
    const Row& r = storedRow(row);
    QSqlRecord rec;
    for (int i = 0; i < names_.size(); ++i) {
        QSqlField f(names_.at(i), r.at(i).metaType());
        f.setValue(r.at(i));
        rec.append(f);
    }
    return rec;
}

QSqlRecord QsoGridModel::recordAsEdited(int row) const
{
    QSqlRecord rec = record(row);
    if (row != editRow_ || editNew_)
        return rec;
    for (auto it = pending_.constBegin(); it != pending_.constEnd(); ++it) {
        const int at = position(it.key());
        // A value its field cannot hold is not written: the stored one stays.
        if (const std::optional<QVariant> v = toStored(it.key(), it.value()); at >= 0 && v)
            rec.setValue(at, *v);
    }
    return rec;
}

QString QsoGridModel::writableName(const QString& field) const
{
    for (const QString& f : writable_)
        if (f.compare(field, Qt::CaseInsensitive) == 0)
            return f;
    return {};
}

QVariant QsoGridModel::value(int row, const QString& field) const
{
    if (row == editRow_) {
        const QString name = writableName(field);
        const auto it = pending_.constFind(name);
        if (!name.isEmpty() && it != pending_.constEnd())
            return *it;
        if (editNew_)
            return {};
    }
    return storedValue(row, field);
}

void QsoGridModel::forgetColumns() const
{
    columnPositions_.clear();
    for (Block& b : blocks_)
        b.texts.clear();
}

QVariant QsoGridModel::shownText(int row, int column) const
{
    const GridColumn& c = columns_.at(column);
    // The new-row line, nothing typed into it yet, shows no value.
    if (row == count() && row != editRow_ && !readOnly_)
        return QString();
    if (row == editRow_ || row < 0 || row >= count())
        return display(shownIn(row, column), c.dataField, c.numberFormat);
    // A row's texts are made once, not at every paint of the grid: only the
    // rows the file changed are read and made again. The text made is given
    // as kept, not copied out and wrapped again, at each of a screen's cells.
    const int first = row - row % kBlockRows;
    const auto holding = [&]() -> Block* {
        if (const Block& last = blocks_[shownBlock_]; last.first == first && row - first < last.rows.size())
            return &blocks_[shownBlock_];
        for (std::size_t i = 0; i < blocks_.size(); ++i)
            if (blocks_[i].first == first && row - first < blocks_[i].rows.size()) {
                shownBlock_ = i;
                return &blocks_[i];
            }
        return nullptr;
    };
    Block* b = holding();
    if (b && row - first < b->texts.size()) {
        const QList<QVariant>& texts = b->texts.at(row - first);
        if (column < texts.size() && texts.at(column).isValid()) {
            b->used = ++clock_;
            return texts.at(column);
        }
    }
    // Reading the row leaves a block that holds it as it was; one that
    // did not is read now.
    const QVariant value = shownIn(row, column);
    if (!b)
        b = holding();
    if (!b)
        return display(value, c.dataField, c.numberFormat);
    if (b->texts.size() < b->rows.size())
        b->texts.resize(b->rows.size());
    QList<QVariant>& texts = b->texts[row - first];
    if (texts.size() != columns_.size())
        texts.resize(columns_.size());
    QVariant& text = texts[column];
    if (!text.isValid())
        text = display(value, c.dataField, c.numberFormat);
    return text;
}

QVariant QsoGridModel::shownIn(int row, int column) const
{
    // A cell is read at every paint: its field's place in the query is
    // found once per layout, not by name at each read.
    if (row == editRow_ || row < 0 || row >= count())
        return shown(row, columns_.at(column).dataField);
    if (columnPositions_.size() != size_t(columns_.size())) {
        forgetColumns();
        for (const GridColumn& c : std::as_const(columns_))
            columnPositions_.push_back(c.dataField.isEmpty() ? -1 : position(c.dataField));
    }
    const int at = columnPositions_[size_t(column)];
    if (at < 0)
        return {};
    if (at == keyColumn_)
        return QVariant(keys_[row]);
    try {
        // Once a paint found the file held by another station, a row never
        // read here paints blank, the file looked at once a while later:
        // cell after cell waiting the busy timeout would hold up the keys.
        if (foundHeld_.isValid() && !inBlock(row) && !lastRead_.contains(keys_[size_t(row)])) {
            if (foundHeld_.elapsed() < kPaintLookMs)
                return {};
            foundHeld_.start();
            const Database::Patience once(db_, Database::kOneLookMs);
            return storedRow(row).at(at);
        }
        return storedRow(row).at(at);
    } catch (const DbError&) {
        return {};
    }
}

QVariant QsoGridModel::shown(int row, const QString& field) const
{
    // The grid paints rows it reads as it goes: a file held by another
    // station past the wait leaves a row never read here blank until the
    // next paint.
    try {
        return value(row, field);
    } catch (const DbError&) {
        return {};
    }
}

QString QsoGridModel::text(int row, const QString& field) const
{
    const QVariant v = value(row, field);
    return v.isNull() ? QString() : v.toString();
}

void QsoGridModel::beginEdit(int row)
{
    if (editRow_ == row)
        return;
    if (editRow_ >= 0)
        storeRow();
    // What the station saw of the QSO as it began changing it.
    ReadQso read = asRead(row);
    // Named as no QSO stands: the write is refused, and the row read again.
    if (hooks_.asSeen && !hooks_.asSeen(read))
        std::fill(read.values.begin(), read.values.end(), QVariant(QStringLiteral("\x1f(seen otherwise)")));
    editRow_ = row;
    editNew_ = false;
    pending_.clear();
    editRead_ = read;
}

void QsoGridModel::setValue(int row, const QString& field, const QVariant& value)
{
    const QString name = writableName(field);
    if (name.isEmpty())
        throw DbError(QStringLiteral("The field %1 cannot be written from the log").arg(field));
    if (isNewRowLine(row) && !(editRow_ == row && editNew_)) {
        if (editRow_ >= 0)
            storeRow();
        editRow_ = row;
        editNew_ = true;
        editRead_ = {};
        pending_.clear();
    } else {
        beginEdit(row);
    }
    const std::optional<QVariant> stored = toStored(name, value);
    pending_.insert(name, stored ? *stored : value);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

bool QsoGridModel::startNewRow()
{
    if (readOnly_ || (editRow_ == count() && editNew_))
        return false;
    if (editRow_ >= 0)
        storeRow();
    const int row = count();
    editRow_ = row;
    editNew_ = true;
    editRead_ = {};
    pending_.clear();
    if (hooks_.onAddNew)
        hooks_.onAddNew();
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    return true;
}

bool QsoGridModel::changedSinceRead(int row, const QStringList& fields) const
{
    if (row < 0 || row >= count())
        return false;
    Row now;
    try {
        now = readBack(id(row));
    } catch (const DbError&) {
        return true;
    }
    const Row& read = storedRow(row);
    for (const QString& field : fields) {
        const int at = position(field);
        if (at >= 0 && at != keyColumn_ && now.at(at) != read.at(at))
            return true;
    }
    return false;
}

ReadQso QsoGridModel::asRead(int row) const
{
    ReadQso read{keys_.at(row), {}};
    const Row& r = storedRow(row);
    for (const QString& field : identityFields()) {
        const int at = position(field);
        read.values << (at >= 0 ? r.at(at) : QVariant());
    }
    return read;
}

std::optional<ReadQso> QsoGridModel::asReadKept(int row) const
{
    if (row < 0 || row >= count())
        return std::nullopt;
    const Row* r = nullptr;
    const int first = row - row % kBlockRows;
    for (const Block& b : blocks_)
        if (b.first == first && row - first < b.rows.size())
            r = &b.rows.at(row - first);
    if (const auto last = lastRead_.constFind(keys_[size_t(row)]); !r && last != lastRead_.constEnd())
        r = &*last;
    if (!r)
        return std::nullopt;
    ReadQso read{keys_.at(row), {}};
    for (const QString& field : identityFields()) {
        const int at = position(field);
        read.values << (at >= 0 ? r->at(at) : QVariant());
    }
    return read;
}

bool QsoGridModel::storedAsRead(const ReadQso& read) const
{
    Row now;
    try {
        now = readBack(read.id);
    } catch (const DbError& e) {
        if (e.code() != 0)
            throw;  // the file, not the QSO
        return false;
    }
    for (int i = 0; i < identityFields().size() && i < read.values.size(); ++i) {
        const int at = position(identityFields().at(i));
        if (at >= 0 && now.at(at) != read.values.at(i))
            return false;
    }
    return true;
}

bool QsoGridModel::editAsRead(int row, const ReadQso& read)
{
    if (row < 0 || row >= count() || keys_.at(row) != read.id)
        return false;
    beginEdit(row);
    editRead_ = read;
    return true;
}

void QsoGridModel::rereadRow(int row)
{
    if (row < 0 || row >= count())
        return;
    try {
        keepWritten(row, readBack(keys_.at(row)));
    } catch (const DbError& e) {
        if (e.code() != 0)
            throw;
        forgetRows();  // gone: shown by its key alone at the next paint
    }
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

QString QsoGridModel::updateAsRead(const QStringList& names, QVariantList& values, const ReadQso& read) const
{
    QStringList sets;
    for (const QString& n : names)
        sets << n + QStringLiteral(" = ?");
    // What identified the QSO as read is compared as stored, case and all,
    // as storedAsRead() compares it.
    QStringList asRead{QStringLiteral("[ID] = ?")};
    values << read.id;
    for (int i = 0; i < identityFields().size() && i < read.values.size(); ++i) {
        if (position(identityFields().at(i)) < 0)
            continue;
        asRead << bracket(identityFields().at(i)) + QStringLiteral(" IS ? COLLATE BINARY");
        values << read.values.at(i);
    }
    return "UPDATE [QSO] SET " + sets.join(',') + " WHERE " + asRead.join(QStringLiteral(" AND "));
}

QsoGridModel::Row QsoGridModel::readBack(qint64 id) const
{
    Cursor c = db_.cursor(kReadBack, {id});
    if (!c.next())
        throw DbError(QStringLiteral("The QSO %1 is gone").arg(id));
    Row r(names_.size());
    for (int i = 0; i < c.columnCount(); ++i) {
        const int at = position(c.columnName(i));
        if (at >= 0)
            r[at] = c.value(i);
    }
    return r;
}

int QsoGridModel::storeRow()
{
    if (editRow_ < 0)
        return -1;
    QStringList names;
    QVariantList values;
    for (auto it = pending_.constBegin(); it != pending_.constEnd(); ++it) {
        // A value its field cannot hold is left out: the stored one stays.
        const std::optional<QVariant> v = toStored(it.key(), it.value());
        if (!v)
            continue;
        names << bracket(it.key());
        values << *v;
    }
    int row = editRow_;
    if (editNew_) {
        db_.transaction([&] {
            if (hooks_.beforeInsert) {
                hooks_.beforeInsert(pending_);
                names.clear();
                values.clear();
                for (auto it = pending_.constBegin(); it != pending_.constEnd(); ++it)
                    if (const std::optional<QVariant> v = toStored(it.key(), it.value())) {
                        names << bracket(it.key());
                        values << *v;
                    }
            }
            if (names.isEmpty()) {
                db_.exec(QStringLiteral("INSERT INTO [QSO] DEFAULT VALUES"));
            } else {
                const QStringList marks(names.size(), QStringLiteral("?"));
                db_.exec("INSERT INTO [QSO] (" + names.join(',') + ") VALUES (" + marks.join(',') + ')', values);
            }
            lastModified_ = lastInserted_ = db_.lastInsertId();
        });
        madeHere_.insert(lastInserted_);
        const Row written = readBack(lastModified_);
        editRow_ = -1;
        editNew_ = false;
        pending_.clear();
        // The written row takes the new-row line's place; a new line follows it.
        row = count();
        beginInsertRows(QModelIndex(), row + 1, row + 1);
        insertKey(row, lastModified_);
        keepWritten(row, written);
        endInsertRows();
    } else {
        const qint64 id = keys_.at(row);
        const ReadQso read = editRead_.id == id ? editRead_ : asRead(row);
        Row written;
        db_.transaction([&] {
            if (names.isEmpty()) {
                if (!storedAsRead(read))
                    throw RowChanged(id);
            } else if (db_.exec(updateAsRead(names, values, read), values) == 0) {
                // The statement names the QSO as read: nothing written means
                // another station changed or deleted it, or, where it is
                // still as read, a trigger dropped the write.
                if (!storedAsRead(read))
                    throw RowChanged(id);
                throw DbError(QStringLiteral("The QSO %1 was not stored").arg(id));
            }
            // Read under the write's lock: the row as written, with what the
            // log's view works out from it.
            written = readBack(id);
        });
        keepWritten(row, written);
        lastModified_ = id;
        editRow_ = -1;
        pending_.clear();
        editRead_ = {};
    }
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    if (hooks_.afterUpdate)
        hooks_.afterUpdate(row);
    return row;
}

void QsoGridModel::cancelRow()
{
    if (editRow_ < 0)
        return;
    const int row = editRow_;
    editRow_ = -1;
    editNew_ = false;
    pending_.clear();
    editRead_ = {};
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int QsoGridModel::addRecord(const QVariantMap& values)
{
    QStringList names;
    QVariantList params;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const QString name = writableName(it.key());
        if (name.isEmpty())
            throw DbError(QStringLiteral("The field %1 cannot be written from the log").arg(it.key()));
        const std::optional<QVariant> v = toStored(name, it.value());
        names << bracket(name);
        params << (v ? *v : it.value());
    }
    const QStringList marks(names.size(), QStringLiteral("?"));
    db_.exec(names.isEmpty() ? QStringLiteral("INSERT INTO [QSO] DEFAULT VALUES")
                             : "INSERT INTO [QSO] (" + names.join(',') + ") VALUES (" + marks.join(',') + ')',
             params);
    lastModified_ = lastInserted_ = db_.lastInsertId();
    madeHere_.insert(lastInserted_);
    const Row written = readBack(lastModified_);
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    insertKey(row, lastModified_);
    keepWritten(row, written);
    if (editRow_ >= row)
        ++editRow_;
    endInsertRows();
    return row;
}

void QsoGridModel::removeRecord(int row, const std::function<void()>& alongside, const ReadQso* read)
{
    const ReadQso named = read ? *read : asRead(row);
    if (named.id != keys_.at(row))
        throw RowChanged(named.id);
    if (row == editRow_)
        cancelRow();
    try {
        db_.transaction([&] {
            if (!storedAsRead(named) || db_.exec(kDelete, {named.id}) == 0)
                throw RowChanged(named.id);
            if (alongside)
                alongside();
        });
    } catch (const DbError&) {
        reread();  // rows `alongside` read back within the write undone
        throw;
    }
    forgetRow(row);
}

void QsoGridModel::forgetRow(int row)
{
    if (row == editRow_)
        cancelRow();
    beginRemoveRows(QModelIndex(), row, row);
    keptSinceRead_ = true;
    eraseKey(row);  // every later row moved up
    if (editRow_ > row)
        --editRow_;
    endRemoveRows();
}

int QsoGridModel::rowOfId(qint64 id) const
{
    // From the end: the rows looked up are those just entered, and a scan of
    // the keys costs less than a table of them in memory and time to build.
    const auto it = std::find(keys_.rbegin(), keys_.rend(), id);
    return it == keys_.rend() ? -1 : int(keys_.rend() - it) - 1;
}

std::optional<QVariant> QsoGridModel::toStored(const QString& field, const QVariant& typed)
{
    const bool blank = typed.isNull() || (typed.typeId() == QMetaType::QString && typed.toString().trimmed().isEmpty());
    switch (kindOf(field)) {
    case Kind::Text:
        return blank ? QVariant() : typed;
    case Kind::Date: {
        if (blank)
            return QVariant();
        if (typed.typeId() == QMetaType::QDate)
            return typed.toDate().isValid() ? std::optional<QVariant>(typed) : std::nullopt;
        QDate d = parseDate(typed.toString().trimmed());
        if (!d.isValid())
            d = QDate::fromString(typed.toString().trimmed(), QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? std::optional<QVariant>(d) : std::nullopt;
    }
    case Kind::Time: {
        if (blank)
            return QVariant();
        if (typed.typeId() == QMetaType::QTime)
            return typed.toTime().isValid() ? std::optional<QVariant>(typed) : std::nullopt;
        const QTime t = parseTime(typed.toString().trimmed());
        return t.isValid() ? std::optional<QVariant>(t) : std::nullopt;
    }
    case Kind::Integer: {
        if (blank)
            return QVariant();
        bool ok = false;
        const qint64 whole = typed.toString().trimmed().toLongLong(&ok);
        if (ok)
            return QVariant(whole);
        const double real = typed.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(real))
            return QVariant(qint64(std::llround(real)));
        return std::nullopt;
    }
    case Kind::Flag: {
        if (blank)
            return QVariant(0);
        if (typed.typeId() == QMetaType::Bool)
            return QVariant(typed.toBool() ? 1 : 0);
        bool ok = false;
        const int n = typed.toString().trimmed().toInt(&ok);
        if (ok)
            return QVariant(n != 0 ? 1 : 0);
        const QString t = typed.toString().trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("sí") || t == QLatin1String("si"))
            return QVariant(1);
        if (t == QLatin1String("false") || t == QLatin1String("no"))
            return QVariant(0);
        return std::nullopt;
    }
    }
    return std::nullopt;
}

QString QsoGridModel::display(const QVariant& value, const QString& field, const QString& numberFormat)
{
    if (value.isNull())
        return {};
    const QString f = numberFormat.trimmed();
    switch (kindOf(field)) {
    case Kind::Date: {
        const QDate d = dateFromDb(value);
        if (!d.isValid())
            return value.toString();  // typed and not taken yet
        return f.compare(QLatin1String("DD/MM/YYYY"), Qt::CaseInsensitive) == 0 ? formatDateLong(d) : formatDate(d);
    }
    case Kind::Time: {
        const QTime t = timeFromDb(value);
        if (!t.isValid())
            return value.toString();
        return f.compare(QLatin1String("HH:MM"), Qt::CaseInsensitive) == 0 ? formatTime(t)
                                                                          : t.toString(QStringLiteral("HH:mm:ss"));
    }
    case Kind::Flag:
        return value.toInt() != 0 ? QStringLiteral("Sí") : QStringLiteral("No");
    default:
        break;
    }
    if (f == QLatin1String(">"))
        return value.toString().toUpper();
    if (f == QLatin1String("<"))
        return value.toString().toLower();
    if (isNumericPattern(f)) {
        bool ok = false;
        const double n = value.toDouble(&ok);
        if (ok)
            return formatNumber(n, f);
    }
    return value.toString();
}

QModelIndex QsoGridModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= count() + (readOnly_ ? 0 : 1) || column >= columns_.size())
        return {};
    return createIndex(row, column);
}

int QsoGridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return count() + (readOnly_ ? 0 : 1);
}

int QsoGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant QsoGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const GridColumn& c = columns_.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        if (c.dataField.isEmpty())
            return {};
        return shownText(index.row(), index.column());
    case Qt::EditRole: {
        if (c.dataField.isEmpty())
            return {};
        const QVariant v = shownIn(index.row(), index.column());
        const Kind k = kindOf(c.dataField);
        if (k == Kind::Date || k == Kind::Time)
            return display(v, c.dataField, k == Kind::Date ? QStringLiteral("DD/MM/YY") : QStringLiteral("HH:MM"));
        return v.isNull() ? QString() : v.toString();
    }
    case Qt::TextAlignmentRole: {
        int h = Qt::AlignLeft;
        if (c.alignment == 1 || (c.alignment == 3 && kindOf(c.dataField) == Kind::Integer))
            h = Qt::AlignRight;
        else if (c.alignment == 2)
            h = Qt::AlignHCenter;
        return QVariant::fromValue(Qt::Alignment(h) | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

bool QsoGridModel::setData(const QModelIndex& index, const QVariant& typed, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int row = index.row();
    const int col = index.column();
    const QString field = columns_.at(col).dataField;
    // An editor closed without a change is no edit.
    if (typed.toString() == data(index, Qt::EditRole).toString())
        return true;
    if (isNewRowLine(row) && !(editRow_ == row && editNew_))
        startNewRow();
    else
        beginEdit(row);

    const QVariant before = value(row, field);
    bool cancel = false;
    if (hooks_.beforeColUpdate)
        hooks_.beforeColUpdate(col, before, cancel);
    if (cancel)
        return false;
    const QString name = writableName(field);
    const std::optional<QVariant> stored = toStored(name, typed);
    pending_.insert(name, stored ? *stored : typed);
    emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
    if (hooks_.afterColUpdate)
        hooks_.afterColUpdate(col);
    if (!hooks_.checksWaiting || !hooks_.checksWaiting())
        keepOnlyHoldable(row, col, before);
    return true;
}

void QsoGridModel::keepOnlyHoldable(int row, int column, const QVariant& before)
{
    const QString name = writableName(columns_.at(column).dataField);
    if (editRow_ != row || !pending_.contains(name) || toStored(name, pending_.value(name)))
        return;
    pending_.insert(name, before);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit valueRefused(row, column);
}

Qt::ItemFlags QsoGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const GridColumn& c = columns_.at(index.column());
    if (!readOnly_ && !c.locked && !writableName(c.dataField).isEmpty())
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant QsoGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return isNewRowLine(section) ? QStringLiteral("*") : QString();
        return {};
    }
    if (section < 0 || section >= columns_.size())
        return {};
    const GridColumn& c = columns_.at(section);
    if (role == Qt::DisplayRole)
        return c.caption;
    if (role == FieldNameRole)
        return c.dataField;
    return {};
}

bool QsoGridModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size()
        || (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    columns_[section].caption = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

}  // namespace kx
