/*
 * Steps through records held in memory; next() must have returned true before a column is read.
 */
#pragma once
// TEMPORARY until the data layer's cursor lands.
#include <QSqlRecord>
#include <QList>
namespace kx {
class Cursor {
public:
    explicit Cursor(QList<QSqlRecord> rows) : rows_(std::move(rows)) {}
    bool next() { return ++i_ < rows_.size(); }
    QVariant value(int i) const { return rows_.at(i_).value(i); }
    QString text(int i) const { const QVariant v = value(i); return v.isNull() ? QString() : v.toString(); }
    bool flag(int i) const { return value(i).toBool(); }
private:
    QList<QSqlRecord> rows_;
    // Starts before the first row, so the first next() lands on row 0.
    qsizetype i_ = -1;
};
}
