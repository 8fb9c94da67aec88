#pragma once

#include "exchange/ExportText.h"
#include "schema/Database.h"
#include "shell/OutputFiles.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <stdexcept>

namespace kx {

// What the exchange writers share: the single-byte code page, CR LF lines,
// safe file names, and the rows of the contest they all read.

// A file that cannot be written; the text is meant for a message box.
class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Windows-1252, the code page contest robots and the other loggers read.
// A character it cannot hold is written as "?", so one character is always
// one byte (ADIF lengths count bytes).
QByteArray toWindows1252(const QString& text);
QString fromWindows1252(const QByteArray& bytes);

// Every line, the last one included, ends with CR LF.
QByteArray joinLines(const QStringList& lines);
// Writes the lines as a new file (an existing one is replaced). Throws
// ExportError when the file cannot be written.
void writeLines(const QString& path, const QStringList& lines);

// The folder and the name typed (without extension) as one path.
QString basePath(const QString& folder, const QString& name);
// A file beside `basePath` whose name is the base name followed by `rest`
// (pieces of stored text and an extension), kept in the base path's folder.
QString besideBase(const QString& basePath, const QString& rest);

// The file of one list beside `basePath`: base name, "-", the list's cleaned
// callsign, band and mode, then `extension`.
QString listFileName(const QString& basePath, const QSqlRecord& list, const QString& extension);

// A stored value put together with others into one field of a line before
// it is written: each of `separators` in it becomes "_" (ExportText::value
// does the same as it writes).
QString withinField(QString text, QStringView separators);

// A stored number as plain decimal text: "12", "3.5"; Null gives "".
QString plainNumber(const QVariant& v);
// A list's band in MHz as plain decimal text ("144"), however the list holds
// it: a number, or a text with blanks of any kind around the number.
QString listBand(const QSqlRecord& list);

// A stored date ("YYYY-MM-DD...") or time ("...HH:MM:SS") written in a Qt
// pattern of its parts ("yyMMdd", "dd/MM/yyyy", "HHmm"): the digits are
// copied as they stand; a value of another shape is read as dateFromDb and
// timeFromDb read it. An invalid one writes nothing.
void writeStoredDate(ExportText& out, QStringView stored, QStringView pattern);
void writeStoredTime(ExportText& out, QStringView stored, QStringView pattern);
void appendStoredDate(QString& out, QStringView stored, QStringView pattern);
void appendStoredTime(QString& out, QStringView stored, QStringView pattern);

// Asked before an existing file is replaced; false ends the whole export.
using OverwriteQuestion = std::function<bool(const QString& path)>;

// What a writer did: the files written, in order, and whether the user
// refused to replace a file (which ended the export there).
struct ExportOutcome {
    QStringList written;
    bool refused = false;
};

// The rows the writers read, in a fixed order so that every export of the
// same contest comes out the same.
struct ExportSource {
    explicit ExportSource(Database db, int contest);

    Database db;
    int contest = 0;
    QSqlRecord general;  // the row of `Dades generals`

    int exchangeKind() const;  // `TIPUS DE CONTROLS`
    QString generalText(const QString& field) const;
    // The contest's active lists, by key.
    QList<QSqlRecord> activeLists() const;
    // The callsigns of `Altres operadors`, in the order they were entered.
    QStringList otherOperators() const;
    // A list's parts, in the order they were entered.
    QList<QSqlRecord> parts(qint64 idLlista) const;
    // A list's QSOs, annulled and duplicates included: by sent serial as a
    // number in a serial-number contest (so 1000 follows 999), else by date
    // and time; the key settles ties.
    QList<QSqlRecord> qsos(qint64 idLlista) const;
    // The same QSOs read forward, the fields of QsoField by position.
    Cursor qsoRows(qint64 idLlista) const;
    bool hasQsos(qint64 idLlista) const;
};

// The QSO fields the writers read, in the order qsoRows gives them.
enum QsoField {
    QsoDate, QsoTime, QsoCall, QsoMode, QsoRstSent, QsoSent, QsoRstReceived, QsoReceived, QsoLocator,
    QsoGrid, QsoDxcc, QsoBand, QsoPoints, QsoDuplicate, QsoAnnulled
};

// A field of a row as text; Null gives "".
QString fieldText(const QSqlRecord& r, const QString& field);

// `stem` + `extension`, or, where that name is in `taken` (compared without
// regard to case, as some file systems compare names), `stem` + "-2",
// "-3"... + `extension`. The name given is added to `taken`.
QString unusedName(const QString& stem, const QString& extension, QSet<QString>& taken);

// Runs the files of one export in order: a file that exists (or a link, even
// one to nothing) is replaced only when `ask` agrees, and a link is replaced
// itself, never written through; a refusal stops the run at that file. Two
// files of one run that would share a name (two lists of one call, band and
// mode) get names of their own, "-2" before the extension of the later one,
// so that no file of the run replaces another. `write` puts the file's text
// out as it is read.
struct PlannedFile {
    QString path;
    std::function<void(ExportText&)> write;
};
ExportOutcome writeFiles(const QList<PlannedFile>& files, const OverwriteQuestion& ask);

}  // namespace kx
