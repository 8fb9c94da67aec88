#pragma once

#include "log/ColumnLayout.h"
#include "schema/Database.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace kx {

// A write refused because the QSO it names is no longer stored as this
// station read it: another station changed or deleted it meanwhile.
// Nothing was written; the station reads the list again.
class RowChanged : public DbError {
public:
    explicit RowChanged(qint64 id);
    qint64 id() const { return id_; }

private:
    qint64 id_;
};

// A stored QSO as this station read it: its key and what identified it
// then (its list, number, moment, part, the values typed into it and its
// annulment). Worked-out values (points, keys, marks) are left out: any
// station may recount them without making the QSO another.
struct ReadQso {
    qint64 id = 0;
    QVariantList values;
    bool operator==(const ReadQso&) const = default;
};

// The QSOs behind the log grid (`QSO` of the log window): the rows of one
// query over LLIBRE (or LLIBRE CONSULTA, read-only) in the query's order,
// shown through the grid's columns. Editable like the bound grid it stands
// for: typed values wait in the row being edited, which is written to table
// QSO when the operator leaves the row (or at once through storeRow()). The
// last line of an editable log is the new-row line: typing into it starts a
// new QSO. Rows keep their places after a write; requery() orders them anew.
//
// Only the rows' keys are held, in the query's order; the rows themselves are
// read by key in blocks as the grid shows them, into a small cache, so a list
// costs the same per QSO at any size. A block read later shows the QSO as
// stored then; one deleted meanwhile shows as a line with its key alone.
class QsoGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The grid's events, for the window's procedures.
    struct Hooks {
        // Before a typed value is taken into the row: the column and the
        // value it had; setting `cancel` refuses the value.
        std::function<void(int column, const QVariant& before, bool& cancel)> beforeColUpdate;
        // After a typed value has been taken into the row.
        std::function<void(int column)> afterColUpdate;
        // After afterColUpdate: true while the value's checks wait their turn
        // (another station holds the file); the value stays as typed until
        // they have run, and keepOnlyHoldable() then judges it.
        std::function<bool()> checksWaiting;
        // A new row has been started on the new-row line, before its first value.
        std::function<void()> onAddNew;
        // A row has been written to the database.
        std::function<void(int row)> afterUpdate;
        // A new row's values, under the write lock just before they are
        // inserted: what another station stored meanwhile can still be seen.
        std::function<void(QVariantMap& values)> beforeInsert;
        // As an edit of a stored QSO begins, the QSO as read now: false
        // where the keys editing it were typed on it as read otherwise (kept
        // across a crash); its write is then refused as one another station
        // changed meanwhile.
        std::function<bool(const ReadQso& read)> asSeen;
    };

    explicit QsoGridModel(QObject* parent = nullptr);

    Hooks& hooks() { return hooks_; }
    // A value typed in `column` of the row being edited that its field
    // cannot hold, whatever the checks made of it, goes back to `before`.
    void keepOnlyHoldable(int row, int column, const QVariant& before);

    // Columns.
    const QList<GridColumn>& columns() const { return columns_; }
    void setColumns(const QList<GridColumn>& columns);
    const GridColumn& column(int c) const { return columns_.at(c); }
    void setColumn(int c, const GridColumn& column);
    void insertGridColumn(int at, const GridColumn& column);
    // The first column showing `field` (any case), or -1.
    int columnOf(const QString& field) const;
    // The last one, or -1.
    int lastColumnOf(const QString& field) const;

    // Record source. `readOnly` makes a snapshot: no edit, no new-row line.
    void setSource(const Database& db, const QString& sql, const QVariantList& params, bool readOnly);
    // Reads the rows again; a row being edited is dropped. `alongside` runs
    // under the same read lock as the rows' reads.
    void requery(const std::function<void()>& alongside = {});
    // How many rows the next read is likely to bring (a list's kept count):
    // its keys are then read into room made once. A count past any real
    // list's (a damaged figure) is no guide and makes no room.
    void expectRows(qint64 rows) { expectedRows_ = rows > 0 && rows <= 2'000'000 ? std::size_t(rows) : 0; }
    // Reads in what was added, changed or deleted since the rows were last
    // read, as requery() would, reading only those QSOs where the file keeps
    // a record of its changes and the query is one the rows can be placed
    // by, and telling the views each row added, gone, moved or changed;
    // else, or after many changes, reads the rows again whole (a reset).
    // With not one commit since the rows were read it reads no row and
    // tells nothing: false. `alongside` runs under the lock the changes were
    // read under, so that what it reads is of the same commit as the rows;
    // where nothing changed, only when `evenUnchanged`.
    bool readChanges(const std::function<void()>& alongside = {}, bool evenUnchanged = false);
    // Whether readChanges() would find nothing to read, asking the file only
    // its count of commits.
    bool unchangedSinceRead() const;
    // Reads the stored rows again in their places: after writes that change
    // their values, not which QSOs the list holds nor their order.
    void reread();
    bool readOnly() const { return readOnly_; }
    QString sql() const { return sql_; }

    // Stored rows, without the new-row line.
    int count() const { return int(keys_.size()); }
    bool isNewRowLine(int row) const { return !readOnly_ && row == count(); }
    // The stored row as one record, built on demand.
    QSqlRecord record(int row) const;
    // The same with the values waiting in it as its write would store
    // them: what a read of it back after that write gives.
    QSqlRecord recordAsEdited(int row) const;
    // The key (`ID`) of a stored row.
    qint64 id(int row) const { return keys_.at(row); }
    // A field of a stored row as stored, whatever is pending. Its number is
    // known as last read while another station holds the file.
    QVariant storedValue(int row, const QString& field) const;
    // The number (`NUM QSO`) of the QSO on a stored row as this station last
    // read it, with the keys or with its row, asking the file nothing;
    // nothing where none was read (a query without it).
    std::optional<qint64> numberAsRead(int row) const;
    // Whether the stored row can be given now: read, kept as last read, or
    // read at once. False only where another station holds the file past
    // the wait and this station never read the row (or has forgotten it).
    bool readable(int row) const;
    // A field of a row as the grid shows it now: the pending value while the
    // row is edited, else the stored one. The new-row line reads Null until
    // a row is started there.
    QVariant value(int row, const QString& field) const;
    QString text(int row, const QString& field) const;
    // Puts a value into a row, starting its edit (or a new row on the
    // new-row line) when needed. No hook runs.
    void setValue(int row, const QString& field, const QVariant& value);

    // The row with pending values (-1 for none), and whether it is new.
    int editingRow() const { return editRow_; }
    bool editingNewRow() const { return editRow_ >= 0 && editNew_; }
    // The values of the row being edited not yet stored, by field.
    const QVariantMap& pendingValues() const { return pending_; }
    // Starts a new row on the new-row line (runs onAddNew); false when one
    // is started already or the log is read-only.
    bool startNewRow();
    // Writes the edited row now and returns its row (a new row takes the
    // place of the new-row line); -1 when nothing was pending. A stored QSO
    // is written only where it is still as the grid read it when its edit
    // began: else RowChanged, and nothing is written.
    int storeRow();
    // Forgets the pending values.
    void cancelRow();
    // Adds and writes a QSO directly (not through the new-row line); its row.
    int addRecord(const QVariantMap& values);
    // Deletes a stored QSO, as `read` names it (as the grid holds it now when
    // none is given); `alongside` runs in the same write, and the row goes
    // from the grid only once that write is committed. Throws RowChanged,
    // deleting nothing, where the QSO is not stored as read.
    void removeRecord(int row, const std::function<void()>& alongside = {}, const ReadQso* read = nullptr);
    // The QSO of a stored row as the grid read it.
    ReadQso asRead(int row) const;
    // The same where the row is read or kept as last read, with no look at
    // the file.
    std::optional<ReadQso> asReadKept(int row) const;
    // Whether the QSO `read` names is still stored as read.
    bool storedAsRead(const ReadQso& read) const;
    // Starts editing the QSO on `row` as `read` names it (a question was
    // asked on it): its write is refused where the QSO is no longer so.
    // False, starting nothing, where the row holds another QSO.
    bool editAsRead(int row, const ReadQso& read);
    // Reads a stored row again into the grid, without writing it.
    void rereadRow(int row);
    // The key (`ID`) of the row added or changed last.
    qint64 lastModified() const { return lastModified_; }
    // The key of the QSO added last (on the new-row line or by addRecord).
    qint64 lastInserted() const { return lastInserted_; }
    int rowOfId(qint64 id) const;
    // Whether this model inserted QSO `id` (on the new-row line or by
    // addRecord): another station's rows are not this station's to drop.
    bool madeHere(qint64 id) const { return madeHere_.contains(id); }
    const QSet<qint64>& madeHere() const { return madeHere_; }
    // Whether the QSO of a stored row now holds, in one of `fields`, another
    // value than the grid read: another station wrote into it since.
    bool changedSinceRead(int row, const QStringList& fields) const;
    // Drops a row whose QSO is gone from the database (another station
    // deleted it) without touching the database.
    void forgetRow(int row);

    // The value a field stores for what was typed, or nothing when the
    // field cannot hold it (a date that is no date).
    static std::optional<QVariant> toStored(const QString& field, const QVariant& typed);
    // How a value is shown by a column format.
    static QString display(const QVariant& value, const QString& field, const QString& numberFormat);

    // Asked for every cell painted: its bounds are checked here, not through
    // the counts' virtual calls.
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;

signals:
    // A typed value was refused by its field; the cell keeps its value.
    void valueRefused(int row, int column);
    // Around readChanges() taking in what other stations changed, row by row
    // rather than by a reset: the rows then hold the file's QSOs in order.
    // `rowsMoved`: a row was taken in, dropped or moved; without, the QSOs
    // changed in their rows show by dataChanged() alone.
    void aboutToReadChanges();
    void changesRead(bool rowsMoved);

private:
    using Row = QVariantList;  // by the query's column positions
    // Rows read at a time, and blocks kept: a grid page is some 40 rows.
    static constexpr int kBlockRows = 64;
    static constexpr int kBlocks = 8;
    // Rows kept as last read for a file held past the wait: two sets of blocks.
    static constexpr qsizetype kMostKeptAsRead = 2 * kBlocks * kBlockRows;
    struct Block {
        int first = -1;  // row of its first QSO, -1 when free
        QList<Row> rows;
        QList<QList<QVariant>> texts;  // each row's cells as shown, by grid column; invalid until made
        quint64 used = 0;
    };

    // The query and how its rows are read, without reading them.
    void bindSource(const Database& db, const QString& sql, const QVariantList& params, bool readOnly,
                    const QStringList& writable);
    Row readBack(qint64 id) const;
    // Whether a block read holds the row, with no read.
    bool inBlock(int row) const;
    // The write of `names` (their values in `values`, to which the
    // statement's others are added) to the QSO `read` names, changing
    // nothing where it is no longer stored as read.
    QString updateAsRead(const QStringList& names, QVariantList& values, const ReadQso& read) const;
    // Whether QSO `a` comes before QSO `b` in the query's order.
    bool before(qint64 a, qint64 b) const;
    // The latest change the file records.
    qint64 latestChange() const;
    const Row& storedRow(int row) const;
    QVariant shown(int row, const QString& field) const;
    // The same for the grid's column `column`.
    QVariant shownIn(int row, int column) const;
    QVariant shownText(int row, int column) const;
    // Forgets what depends on the grid's columns.
    void forgetColumns() const;
    const Block& block(int first) const;
    // The rows of the `n` QSOs from row `from` on, read from the file.
    QList<Row> readRows(int from, int n) const;
    // The rows of `n` keys (at most a block's), by key.
    QHash<qint64, QList<Row>> readKeys(const qint64* keys, int n) const;
    // The row `c` stands on, of a read of the source's whole rows.
    Row rowAt(const Cursor& c) const;
    void forgetRows() const;
    // Frees a block, its rows kept as last read.
    void forget(Block& b) const;
    // Keeps a block's rows as last read before it is forgotten.
    void keepAsLastRead(const Block& b) const;
    // Forgets the blocks holding any row from `row` through `through`.
    void forgetFrom(int row, int through = std::numeric_limits<int>::max()) const;
    // The keys held, kept in step with keys_, numbers_ and the bound of the highest.
    void insertKey(int at, qint64 id, qint64 number = kNoNumber);
    void eraseKey(int at);
    // Whether QSO `id` has a row.
    bool holds(qint64 id) const;
    // Where `id` goes in the query's order among the rows, passing over the
    // row `self` and those of `unplaced` (not in their places yet).
    int placeOf(qint64 id, int self, const QSet<qint64>& unplaced) const;
    void keepWritten(int row, const Row& written);
    bool unchangedSince(const Database::CommitStamp& stamp) const;
    int position(const QString& field) const;
    QString writableName(const QString& field) const;
    void beginEdit(int row);

    Database db_;
    QString sql_;
    QString keysSql_;
    QString blockSql_;
    QString oneSql_;
    bool blockTakesParams_ = false;
    // Reading in only the changes: the QSOs changed, those of the query
    // among some keys and those added after a key, and their order.
    QString changedSql_;
    QString presentSql_;
    QString presentOneSql_;
    QString addedSql_;
    QString orderSql_;
    QString beforeSql_;
    QString beforeInPlaceSql_;
    qint64 readChange_ = -1;  // the latest change when the rows were read; -1: no record of changes
    qint64 readCommits_ = -1; // the file's count of commits then
    bool keptSinceRead_ = false;  // rows written or dropped here since, in a write that may be undone
    qint64 readHighest_ = 0;  // the highest key read
    qint64 highestKey_ = 0;   // of the keys held now, rows added here among them
    // The keys held in their own order, for telling whether a QSO has a
    // row; made at the first need, since most refreshes bring only new QSOs.
    mutable std::vector<qint64> sortedKeys_;
    mutable bool keysSorted_ = false;
    QVariantList params_;
    bool readOnly_ = true;
    std::vector<qint64> keys_;
    std::size_t expectedRows_ = 0;
    // Each row's QSO number as last read, with the keys or with its row, in
    // step with keys_: beside the keys rather than looked up by them, so
    // that reading a long list pays no table of its numbers.
    static constexpr qint64 kNoNumber = std::numeric_limits<qint64>::min();
    mutable std::vector<qint64> numbers_;
    QStringList names_;            // the query's columns
    QHash<QString, int> byName_;   // by lower-case name
    int keyColumn_ = -1;
    mutable std::array<Block, kBlocks> blocks_;
    // Rows of QSOs new to the list, read with the changes and not shown yet;
    // dropped at any other change of the rows.
    mutable QHash<qint64, Row> fresh_;
    // Rows read here and since forgotten (a refresh, a block reused), by
    // key, for the rows not read again yet: while another station holds the
    // file past the wait, a key's work goes on with the QSO as last read.
    mutable QHash<qint64, Row> lastRead_;
    // When a read last found the file held past the wait; invalid once a
    // block is read again.
    mutable QElapsedTimer foundHeld_;
    static constexpr qint64 kPaintLookMs = 1000;
    mutable quint64 clock_ = 0;
    // The block a cell was last shown from: a screen's cells come from one
    // or two blocks, looked up first there.
    mutable std::size_t shownBlock_ = 0;
    QList<GridColumn> columns_;
    mutable std::vector<int> columnPositions_;  // each column's place in the query, -1 for none
    QStringList writable_;  // fields of table QSO
    int editRow_ = -1;
    bool editNew_ = false;
    QVariantMap pending_;   // by the table's spelling of the field
    ReadQso editRead_;      // the stored QSO being edited, as read when its edit began
    qint64 lastModified_ = 0;
    qint64 lastInserted_ = 0;
    QSet<qint64> madeHere_;
    Hooks hooks_;
};

}  // namespace kx
