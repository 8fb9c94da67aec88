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
    oneRow_ = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    manyRows_ = rowsOf(kStagedRowsAStatement);
}

QString StagedRows::rowsOf(int rows) const
{
    QStringList all;
    for (int r = 0; r < rows; ++r)
        all << oneRow_;
    return QStringLiteral("INSERT INTO [temp].%1 (%2) VALUES ").arg(stage_, fields_) + all.join(QStringLiteral(", "));
}

void StagedRows::add(const QVariantList& values)
{
    if (!made_) {
        // Fields without a type keep each value as bound: the table's own
        // fields then make of it what they make of the value bound to them.
        db_.exec(QStringLiteral("DROP TABLE IF EXISTS [temp].%1").arg(stage_));
        db_.exec(QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(stage_, fields_));
        made_ = true;
    }
    pending_ += values;
    if (++pendingRows_ == kStagedRowsAStatement) {
        db_.exec(manyRows_, pending_);
        pending_.clear();
        pendingRows_ = 0;
    }
}

void StagedRows::store()
{
    if (!made_)
        return;
    if (pendingRows_ > 0)
        db_.exec(rowsOf(pendingRows_), pending_);
    pending_.clear();
    pendingRows_ = 0;
    db_.exec(QStringLiteral("INSERT INTO [main].%1 (%2) SELECT %2 FROM [temp].%3 ORDER BY rowid").arg(table_, fields_, stage_));
    db_.exec(QStringLiteral("DROP TABLE [temp].%1").arg(stage_));
    made_ = false;
}

}  // namespace kx
