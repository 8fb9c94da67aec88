#pragma once

#include "schema/Recordset.h"

#include <QAbstractTableModel>
#include <QList>

#include <functional>
#include <optional>

namespace kx {

struct WizardColumn {
    enum class Kind { Text, Date, Time, Number };
    QString field;    // the bound field; its name keys the column's caption
    QString caption;
    Kind kind = Kind::Text;
};

// A grid bound to a recordset of the wizard: what is typed in a cell is
// checked and written to its row at once; a refused cell keeps the value it
// had before the edit. An extra empty row at the end, where allowed, takes a
// new row.
class WizardGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    WizardGridModel(QList<WizardColumn> columns, QObject* parent = nullptr);

    void setSource(Recordset* rs);
    Recordset* source() const { return rs_; }
    void setAllowAdd(bool allow);
    void setReadOnly(bool readOnly);
    // Reads the rows again.
    void refresh();

    // The value to store for a typed cell, or nothing to refuse it.
    std::function<std::optional<QVariant>(int column, const QString& typed)> check;
    // Fills the keys of a row begun in the extra row.
    std::function<void(Recordset&)> onNewRow;
    // A database refusal of a write, for the window to report.
    std::function<void(const QString& message)> onWriteFailed;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

signals:
    void written();

private:
    QString display(int row, int column) const;

    QList<WizardColumn> columns_;
    Recordset* rs_ = nullptr;
    bool allowAdd_ = false;
    bool readOnly_ = false;
};

}  // namespace kx
