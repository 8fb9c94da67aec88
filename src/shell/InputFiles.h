#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>
#include <stdexcept>

namespace kx {

// Files that come from outside the program (logs and tables of other
// programs, files a user picked, a file a link may have replaced) are read
// through here: only a regular file, and only up to a bound, so that a link
// to a device, a pipe or an endlessly growing file can neither hang the
// program nor exhaust its memory.

// A file that was not read. Both languages are kept; message() gives the
// one of the run, after the file's name.
class InputFileError : public std::runtime_error {
public:
    InputFileError(const QString& path, const QString& spanish, const QString& catalan);
    QString path;
    QString spanish, catalan;  // why, without the file's name
    QString reason() const;    // why, in the language of the run
    QString message() const;   // the file's name, ": " and why
};

// Far above the largest log or table another contest program writes.
inline constexpr qint64 kInputFileLimit = 64 * 1024 * 1024;

// The whole file at `path` when it is a regular file (a link to one counts)
// of at most `limit` bytes. Throws InputFileError otherwise.
QByteArray readInputFile(const QString& path, qint64 limit = kInputFileLimit);

// The picture in the file at `path`, read as readInputFile reads it: a
// picture of another station's folder may be anything. A null image when
// the file is none, is too large or holds no picture.
QImage readInputImage(const QString& path, qint64 limit = kInputFileLimit);

// What is told of a name that stands for a folder, a device or a pipe.
InputFileError notARegularFile(const QString& path);

// The text of bytes that say they are Unicode: UTF-8 or UTF-16 after a
// byte-order mark, UTF-16 without one (ASCII text whose every other byte
// is zero, as some loggers write it), or UTF-8 without one (bytes above
// ASCII that all make well-formed UTF-8). Nothing for any other bytes (plain
// ASCII among them), which the caller reads in its own code page.
std::optional<QString> unicodeText(const QByteArray& bytes);

// The text of a file this program or a Windows program wrote: Unicode as
// unicodeText finds it, else the Windows code page, windows-1252.
QString windowsText(const QByteArray& bytes);

// Text without the Ctrl-Z with which DOS programs close a text file. Only at
// the end, among the trailing blanks, does it mean that: one before other
// text stays, a fault for the reader to report.
QString withoutDosEnd(const QString& text);

}  // namespace kx
