/*
 * Shows the rows of one recordset in a table view and writes each accepted cell edit back to its
 * record at once. Typed text goes through `check`, then into the row through the shared recordset,
 * and `written` tells listeners that stored data changed. Where adding is allowed, one row past
 * the records stands for a record not yet stored, and the first text accepted there creates it.
 * The recordset is borrowed, so it must outlive its use here or be replaced through setSource
 * first.
 */
#include "contest/WizardGrid.h"

#include "contest/WizardChecks.h"
#include "shell/Translation.h"

namespace kx {

WizardGridModel::WizardGridModel(QList<WizardColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns))
{
}

void WizardGridModel::setSource(Recordset* rs)
{
    beginResetModel();
    rs_ = rs;
    endResetModel();
}

void WizardGridModel::setAllowAdd(bool allow)
{
    beginResetModel();
    allowAdd_ = allow;
    endResetModel();
}

void WizardGridModel::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
}

void WizardGridModel::refresh()
{
    beginResetModel();
    if (rs_)
        rs_->requery();
    endResetModel();
}

int WizardGridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !rs_)
        return 0;
    // With 3 records the extra row has index 3, so `row >= rs_->count()` is how the other methods
    // recognise it.
    return rs_->count() + (allowAdd_ && !readOnly_ ? 1 : 0);
}

int WizardGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QString WizardGridModel::display(int row, int column) const
{
    if (!rs_ || row >= rs_->count())
        return {};
    // The move is made on a local Recordset, not on the one behind rs_, which setData positions
    // for its own writes.
    Recordset rs = *rs_;
    rs.moveTo(row);
    const WizardColumn& c = columns_.at(column);
    switch (c.kind) {
    case WizardColumn::Kind::Date:
        return gridDateText(rs.date(c.field));
    case WizardColumn::Kind::Time:
        return gridTimeText(rs.time(c.field));
    case WizardColumn::Kind::Number:
        return numberText(rs.value(c.field));
    case WizardColumn::Kind::Text:
        break;
    }
    return rs.text(c.field);
}

QVariant WizardGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return display(index.row(), index.column());
    if (role == Qt::TextAlignmentRole && columns_.at(index.column()).kind == WizardColumn::Kind::Number)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant WizardGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole && rs_ && section >= rs_->count() ? QVariant(QStringLiteral("*")) : QVariant();
    if (section < 0 || section >= columns_.size())
        return {};
    if (role == Qt::DisplayRole)
        return columns_.at(section).caption;
    if (role == FieldNameRole)
        return columns_.at(section).field;
    return {};
}

bool WizardGridModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns_.size())
        return false;
    columns_[section].caption = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags WizardGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!readOnly_)
        f |= Qt::ItemIsEditable;
    return f;
}

bool WizardGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!rs_ || !index.isValid() || role != Qt::EditRole || readOnly_)
        return false;
    const QString typed = value.toString();
    // An editor closed without a change still commits its text; this comparison keeps that from
    // becoming a write and a `written` signal.
    if (index.row() < rs_->count() && typed == display(index.row(), index.column()))
        return false;
    // Tabbing on through the new row types nothing: that is no row.
    if (index.row() >= rs_->count() && typed.trimmed().isEmpty())
        return false;
    QVariant stored = typed;
    if (check) {
        const std::optional<QVariant> v = check(index.column(), typed);
        if (!v) {
            emit dataChanged(index, index);  // the old value stays in view
            return false;
        }
        stored = *v;
    }
    const QString& field = columns_.at(index.column()).field;
    try {
        if (index.row() >= rs_->count()) {
            // The row typed in becomes the record and a fresh extra row follows it: with 3
            // records, row 3 is filled and row 4 is announced as inserted.
            beginInsertRows({}, rs_->count() + 1, rs_->count() + 1);
            rs_->addNew();
            if (onNewRow)
                onNewRow(*rs_);
            rs_->setValue(field, stored);
            rs_->update();
            endInsertRows();
            // onNewRow may have filled other fields too, so the whole row is repainted, not just
            // the typed cell.
            emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
        } else {
            rs_->moveTo(index.row());
            rs_->edit();
            rs_->setValue(field, stored);
            rs_->update();
            emit dataChanged(index, index);
        }
    } catch (const DbError& e) {
        // Drops the unfinished record or edit, lets the window report the refusal, then reads the
        // rows again so the grid shows what is stored.
        rs_->cancelUpdate();
        if (onWriteFailed)
            onWriteFailed(e.message());
        refresh();
        return false;
    }
    emit written();
    return true;
}

bool WizardGridModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (!rs_ || parent.isValid() || readOnly_ || row < 0 || row + count > rs_->count())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    for (int i = 0; i < count; ++i) {
        // The loop relies on later rows moving up as one goes, so removing 2 rows from row 4
        // removes index 4 twice.
        rs_->moveTo(row);
        rs_->remove();
    }
    endRemoveRows();
    emit written();
    return true;
}

}  // namespace kx
