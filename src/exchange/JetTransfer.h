#pragma once

#include <QString>

namespace kx {

// A transfer file written on the other platform is a Jet database. The
// transfer import reads a SQLite copy of it, made once per file for the
// life of the program: the same tables and fields as a transfer file of this
// program, so the same checks apply to both.

// The file to open for `path`: `path` itself when it is no Jet file, else
// its SQLite copy; a SQLite file left with its journal beside it is read
// from a copy brought to its last committed state. Throws jet::JetError when
// the Jet file is damaged, DbError when the copy cannot be made.
QString readableTransferFile(const QString& path);

}  // namespace kx
