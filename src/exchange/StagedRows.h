#pragma once

#include "schema/Database.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace kx {

// Rows an import writes into one table of the logging database, many at a
// time. A statement a row costs the engine about as much again as the row
// itself (the table's key counter read and written, each of its indexes
// looked up afresh), and a statement of several rows keeps its own undo,
// page by page, of every page it changes. So the rows are gathered in a
// table of the connection's temporary schema, which has no index, rule or
// undo of its own, several rows a statement, and stored by one statement.
//
// The gathering table is made inside the caller's transaction, and goes
// with it where the transaction is undone.
class StagedRows {
public:
    // `fields`: the table's own names of the fields each row gives, in order.
    StagedRows(const Database& db, const QString& table, const QStringList& fields);
    StagedRows(const StagedRows&) = delete;
    StagedRows& operator=(const StagedRows&) = delete;

    // One row's values, in the order of the fields.
    void add(const QVariantList& values);
    // One row whose values `bind` adds to the statement that gathers it, in
    // the order of the fields: a cursor's on another file among them.
    template <class Bind>
    void addBound(Bind&& bind)
    {
        bind(gathering());
        added();
    }
    // The rows added since the last store, stored in the table in the order
    // added.
    void store();

private:
    BindingStatement& gathering();
    void added();

    Database db_;
    QString stage_;
    QString fields_;
    QString table_;
    QString manyRows_;
    std::optional<BindingStatement> rows_;
    int pendingRows_ = 0;
    qint64 gathered_ = 0;
};

}  // namespace kx
