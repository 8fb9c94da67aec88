#include "exchange/StagedRows.h"

namespace kx {

namespace {

// Rows a statement into the gathering table; well within the engine's
// bound on parameters for any table of the logging database.
constexpr int kStagedRowsAStatement = 32;

}  // namespace

StagedRows::StagedRows(const Database& db, const QString& table, const QStringList& fields)
    : db_(db), stage_(bracket(QStringLiteral("kx staged ") + table)), table_(bracket(table))
{
    QStringList names, marks;
    for (const QString& f : fields) {
        names << bracket(f);
        marks << QStringLiteral("?");
    }
    fields_ = names.join(QStringLiteral(", "));
    const QString oneRow = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    QStringList all;
    for (int r = 0; r < kStagedRowsAStatement; ++r)
        all << oneRow;
    manyRows_ = QStringLiteral("INSERT INTO [temp].%1 (%2) VALUES ").arg(stage_, fields_) + all.join(QStringLiteral(", "));
}

BindingStatement& StagedRows::gathering()
{
    if (!rows_) {
        // Fields without a type keep each value as bound: the table's own
        // fields then make of it what they make of the value bound to them.
        db_.exec(QStringLiteral("DROP TABLE IF EXISTS [temp].%1").arg(stage_));
        db_.exec(QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(stage_, fields_));
        rows_.emplace(db_, manyRows_);
    }
    return *rows_;
}

void StagedRows::add(const QVariantList& values)
{
    addBound([&](BindingStatement& rows) {
        for (const QVariant& v : values)
            rows.add(v);
    });
}

void StagedRows::added()
{
    ++gathered_;
    if (++pendingRows_ == kStagedRowsAStatement) {
        rows_->run();
        pendingRows_ = 0;
    }
}

void StagedRows::store()
{
    if (!rows_)
        return;
    // The rows of a statement left short come after the gathered ones, all
    // Null, and stay behind.
    if (pendingRows_ > 0)
        rows_->run();
    pendingRows_ = 0;
    rows_.reset();
    db_.exec(QStringLiteral("INSERT INTO [main].%1 (%2) SELECT %2 FROM [temp].%3 WHERE rowid <= ? ORDER BY rowid")
                 .arg(table_, fields_, stage_),
             {gathered_});
    db_.exec(QStringLiteral("DROP TABLE [temp].%1").arg(stage_));
    gathered_ = 0;
}

}  // namespace kx
