/*
 * Presents a list of SQL records as a flat, read-only table for Qt views. Each column names the
 * record field it shows, with a caption, an optional formatter and an alignment. Rows are replaced
 * as a whole, while captions can be changed one at a time.
 */
#include "tools/RecordTable.h"

#include "shell/Translation.h"

namespace kx {

RecordTable::RecordTable(QList<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns))
{
}

void RecordTable::setRows(QList<QSqlRecord> rows)
{
    // The reset pair makes attached views drop their old indexes, selection included.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

QVariant RecordTable::value(int row, const QString& field) const
{
    // Accepts any row number, such as the -1 of an invalid index, and answers with an invalid
    // value.
    if (row < 0 || row >= rows_.size())
        return {};
    return rows_.at(row).value(field);
}

int RecordTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int RecordTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant RecordTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size() || index.column() >= columns_.size())
        return {};
    const Column& c = columns_.at(index.column());
    if (role == Qt::DisplayRole) {
        const QVariant v = rows_.at(index.row()).value(c.field);
        // Nulls show as empty text and never reach the formatter.
        if (v.isNull())
            return QString();
        return c.format ? c.format(v) : v.toString();
    }
    if (role == Qt::TextAlignmentRole && c.alignRight)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant RecordTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return columns_.at(section).caption;
    // Gives the field name, which stays the same when setHeaderData changes the caption.
    if (role == FieldNameRole)
        return columns_.at(section).field;
    return {};
}

bool RecordTable::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns_.size())
        return false;
    columns_[section].caption = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

}  // namespace kx
