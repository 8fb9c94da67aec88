#pragma once

#include <QString>

namespace kx {

// Files the program writes under names partly made from stored text (a
// callsign, a band, a mode, a title): every writer names and opens them
// through here, so no stored value can lead a file out of the chosen folder
// or through a symbolic link.

// A piece of a file name taken from stored text: path separators, NUL and
// other control characters (C1 ones too) and the line and paragraph
// separators become "_".
QString fileNamePart(const QString& text);

// The same, for a name that goes to another computer or a memory stick as
// it stands (a log sent to the contest's checker): the characters a FAT
// volume refuses (" * : < > ? |) become "_" as well, and so does a leading
// "." that would hide the file.
QString portableFileNamePart(const QString& text);

// The file `name` (cleaned as one piece) inside `folder`; a name that would
// be the folder itself or its parent ("", ".", "..") becomes "_".
QString fileInFolder(const QString& folder, const QString& name);

// True when anything is at `path`, a symbolic link included, even one whose
// target is gone: what the question before replacing a file must see.
bool pathTaken(const QString& path);

// Removes what is at `path`: a link itself, never the file it points to.
// True when nothing is left there.
bool clearPath(const QString& path);

}  // namespace kx
