#pragma once

#include <QList>
#include <QString>

namespace kx::test {

// What may stand at a name a reader of outside files is given instead of a
// file: each must be refused with a message, never read without end.
enum class NotAFile { LinkToZero, Fifo, Folder, TooLarge };

struct NotAFileCase {
    const char* name;
    NotAFile kind;
};
const QList<NotAFileCase>& notAFileCases();

// Puts `kind` at `path` (nothing may be there yet).
void placeNotAFile(const QString& path, NotAFile kind);

}  // namespace kx::test
