#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

namespace kx {

// The text of one exported file, put together piece by piece and encoded as
// it comes: into Windows-1252 bytes with CR LF line ends, flushed to the file
// as the buffer fills, or kept as lines for a window to show. Every writer
// goes through here, so a file has one encoding path and no line of it is
// built, converted and copied on its own.
class ExportText {
public:
    // Lines kept for a window (no file).
    ExportText() = default;
    // A new file at `path` (an existing file or link there is replaced, a
    // link never followed). Throws ExportError when it cannot be written; a
    // file left unfinished is removed.
    explicit ExportText(const QString& path);
    ~ExportText();
    ExportText(const ExportText&) = delete;
    ExportText& operator=(const ExportText&) = delete;

    // Text that may come from the database: a line end or other control
    // character in it (a tab aside) is written as a blank, so that only
    // endLine ends a line.
    ExportText& operator<<(QStringView text);
    ExportText& operator<<(const QString& text) { return *this << QStringView(text); }
    // A stored value inside a line whose fields `separators` (Latin-1
    // characters) part: each of them in it is written as "_", so the value
    // stays one field.
    ExportText& value(QStringView text, QStringView separators);
    // The value, then blanks up to `width` characters.
    ExportText& paddedValue(QStringView text, int width, QStringView separators);
    ExportText& operator<<(QLatin1StringView text);
    ExportText& operator<<(char c);
    // A whole number in plain decimal.
    ExportText& number(qint64 n);
    // `count` blanks (none when it is not above 0).
    ExportText& blanks(qsizetype count);
    // The text, then blanks up to `width` characters; a longer text is kept whole.
    ExportText& padded(QStringView text, int width);
    // Blanks up to `width` characters, then the text; a longer text is kept whole.
    ExportText& rightAligned(QStringView text, int width);
    // A stored number as plain decimal text ("12", "3.5"); Null gives nothing.
    ExportText& plainNumber(const QVariant& v);
    ExportText& endLine();

    // Appends every line of `part`, which must be kept as lines or bytes the
    // same way as this text (a part built in memory before its heading).
    void append(ExportText&& part);
    // A part of this text kept apart in the same form, for `append`.
    ExportText part() const;

    // Flushes and closes the file; throws ExportError when the disk refused.
    void finish();
    // The lines kept (lines mode).
    QStringList takeLines() { return std::move(lines_); }
    int lineCount() const { return lineCount_; }

private:
    enum class Mode { Lines, Bytes, File };
    explicit ExportText(Mode mode) : mode_(mode) {}
    void flushIfFull();
    void fail();
    qsizetype size() const;
    // Replaces, in what was put out since `from`, each of `chars` by `with`.
    void replaceSince(qsizetype from, QStringView chars, char with);

    Mode mode_ = Mode::Lines;
    QByteArray bytes_;     // Bytes and File: encoded, not yet written
    QString line_;         // Lines: the line being built
    QStringList lines_;    // Lines: the lines done
    qsizetype lineStart_ = 0;
    int lineCount_ = 0;
    QFile file_;
    bool finished_ = false;
};

// Appends the text in Windows-1252 to `out`: a character the code page
// cannot hold is written as "?", so one character is always one byte.
void appendWindows1252(QByteArray& out, QStringView text);

}  // namespace kx
