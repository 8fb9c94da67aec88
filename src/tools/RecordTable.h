#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QSqlRecord>

#include <functional>

namespace kx {

// A read-only grid over rows read from the database: each column shows one
// field, through its own format when it has one. Captions can be replaced
// (the caption translation does), and each column names its field for it.
class RecordTable : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString caption;
        std::function<QString(const QVariant&)> format;  // empty: the value as text
        bool alignRight = false;
    };

    explicit RecordTable(QList<Column> columns, QObject* parent = nullptr);

    void setRows(QList<QSqlRecord> rows);
    const QList<QSqlRecord>& rows() const { return rows_; }
    QVariant value(int row, const QString& field) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) override;

private:
    QList<Column> columns_;
    QList<QSqlRecord> rows_;
};

}  // namespace kx
