#pragma once

#include <QString>

namespace kx::test {

// Databases as other programs and other machines leave them.

// A copy of a database made by another program: its objects and rows in a
// new file whose layout `pragma` sets ("PRAGMA encoding = 'UTF-16le'",
// "PRAGMA page_size = 1024").
void copyLaidOut(const QString& from, const QString& to, const QString& pragma);

// The file switched to a write-ahead log and `sql` run in one transaction
// that stays in the log, never checkpointed into the file: what a writer
// that stopped with the file open leaves beside it.
void writeIntoPendingLog(const QString& path, const QString& sql);

// Runs `script` on the file in a process of its own, as another station or
// another program would, while this one may hold it open.
void alterElsewhere(const QString& path, const QString& script);
// What `script` prints, run on the file in a process of its own.
QString readElsewhere(const QString& path, const QString& script);

// A script that makes the log's [GRID] a computed column of 200,000
// characters by rewriting the schema's text, its counter of changes left
// as it was: what another program may do to a shared Contest.mdb.
QString gridMadeComputed();

}  // namespace kx::test
