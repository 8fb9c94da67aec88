/*
 * Counts a field's distinct values in one list by one of two queries, choosing the seek only when
 * the named index is found in the file.
 */
#include "scoring/DistinctValues.h"

namespace kx {

namespace {

const QString kHasIndex = QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?");

// Every value but Null is above ''.
const QString kSeekEach = QStringLiteral(
    "WITH RECURSIVE [v]([x]) AS ("
    "SELECT (SELECT %1 FROM [QSO] INDEXED BY [%2] WHERE [ID LLISTA] = ?1 AND %1 > '' AND [NUL] = 0 "
    "AND [REPETIT] = 0 ORDER BY %1 LIMIT 1) "
    "UNION ALL SELECT (SELECT %1 FROM [QSO] INDEXED BY [%2] WHERE [ID LLISTA] = ?1 AND %1 > [v].[x] "
    "AND [NUL] = 0 AND [REPETIT] = 0 ORDER BY %1 LIMIT 1) FROM [v] WHERE [v].[x] IS NOT NULL) "
    "SELECT count([x]) FROM [v]");

const QString kOnePass = QStringLiteral(
    "SELECT count(DISTINCT %1) FROM [QSO] WHERE [ID LLISTA] = ? AND [NUL] = 0 AND [REPETIT] = 0 AND %1 <> ''");

}  // namespace

int distinctValidValues(const Database& db, int idLlista, const QString& column, const QString& index)
{
    // INDEXED BY makes SQLite refuse the statement when the index is missing, so its name is
    // looked up first. Values A, A, B give the seek rows A, B and a closing Null, which count([x])
    // skips: 2.
    if (!index.isEmpty() && !db.scalar(kHasIndex, {index}).isNull())
        return db.scalar(kSeekEach.arg(column, index), {idLlista}).toInt();
    return db.scalar(kOnePass.arg(column), {idLlista}).toInt();
}

}  // namespace kx
