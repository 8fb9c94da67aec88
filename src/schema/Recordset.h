#pragma once

#include "schema/Database.h"

#include <QDate>
#include <QHash>
#include <QTime>

namespace kx {

// A set of rows with a current row, edited in place the way the log's
// windows expect: addNew/edit, setValue, update; remove; seek on an index.
//
// A table recordset loads its rows (in primary-key order) the first time it
// is moved through; after a seek it holds the rows found: every row equal to
// the key for "=", the one row found for the other operators.
class Recordset {
public:
    Recordset() = default;

    QString source() const { return base_; }

    int count() const;
    bool isEmpty() const { return count() == 0; }
    bool eof() const;
    bool bof() const;
    int position() const { return pos_; }
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    void moveTo(int position);

    const QSqlRecord& record() const;
    QVariant value(const QString& field) const;
    // Typed reads; a Null field gives "", 0, false or an invalid date/time.
    QString text(const QString& field) const;
    qint64 integer(const QString& field) const;
    double real(const QString& field) const;
    bool flag(const QString& field) const;
    QDate date(const QString& field) const;
    QTime time(const QString& field) const;

    // Seek: op is "=", "<=", ">=", "<" or ">" on the leading fields of the index.
    void setIndex(const QString& name);
    bool seek(const QString& op, const QVariantList& key);
    bool noMatch() const { return noMatch_; }

    void addNew();
    void edit();
    void setValue(const QString& field, const QVariant& value);
    // Writes the pending row; the current row is read back from the table.
    void update();
    void cancelUpdate();
    bool editing() const { return mode_ != Mode::None; }
    // Deletes the current row; the position stays on the next one.
    void remove();
    // The key (the table's integer key or rowid) of the row added or changed last.
    qint64 lastModified() const { return lastModified_; }
    // Makes the row added or changed last current (a table recordset not yet
    // read then holds that row alone, as after a seek).
    void moveToLastModified();

    // Reads the rows again.
    void requery();

private:
    friend class Database;
    enum class Mode { None, Add, Edit };

    void ensureLoaded() const;
    void requireCurrent() const;
    QSqlRecord readRow(qint64 key) const;
    qint64 keyOf(const QSqlRecord& r) const;

    Database db_;
    QString base_;       // table written by edits
    QString readSource_; // where a changed row is read back (the view, for a view)
    QString keyField_;   // "rowid" or the table's integer key
    QString sql_;        // query of a query recordset; empty for a table
    QVariantList params_;
    QString order_;      // fields of the table's order
    QString index_;
    bool tableMode_ = false;
    bool editable_ = false;
    mutable bool loaded_ = false;
    mutable QList<QSqlRecord> rows_;
    int pos_ = 0;
    bool noMatch_ = false;
    Mode mode_ = Mode::None;
    QSqlRecord pending_;
    QHash<QString, QVariant> changes_;
    qint64 lastModified_ = 0;
};

}  // namespace kx
