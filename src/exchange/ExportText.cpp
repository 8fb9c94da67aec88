/*
 * Collects the text of an export in one of three forms: lines for a window, bytes in memory, or
 * bytes that go to a file in large pieces. Stored text passes through operator<<(QStringView),
 * which blanks control characters and, outside lines mode, encodes; constants and digits skip both
 * steps. A full buffer is written out only at endLine and append. In file mode finish must come
 * last: an object destroyed without it removes its file.
 */
#include "exchange/ExportText.h"

#include "exchange/ExportFiles.h"

#include <QDir>

#include <algorithm>

namespace kx {

namespace {

// Written to the disk in pieces of this size.
constexpr qsizetype kFlushAt = 1 << 16;

// The control characters a stored text may not carry into a line: all but the tab.
bool control(char16_t u)
{
    return (u < 0x20 && u != u'\t') || u == 0x7f;
}

// Bytes 0x80 to 0x9F by code point; every other character of the code page
// is its own Latin-1 byte.
char highByte(char16_t u)
{
    switch (u) {
    case 0x20AC: return char(0x80);
    case 0x201A: return char(0x82);
    case 0x0192: return char(0x83);
    case 0x201E: return char(0x84);
    case 0x2026: return char(0x85);
    case 0x2020: return char(0x86);
    case 0x2021: return char(0x87);
    case 0x02C6: return char(0x88);
    case 0x2030: return char(0x89);
    case 0x0160: return char(0x8A);
    case 0x2039: return char(0x8B);
    case 0x0152: return char(0x8C);
    case 0x017D: return char(0x8E);
    case 0x2018: return char(0x91);
    case 0x2019: return char(0x92);
    case 0x201C: return char(0x93);
    case 0x201D: return char(0x94);
    case 0x2022: return char(0x95);
    case 0x2013: return char(0x96);
    case 0x2014: return char(0x97);
    case 0x02DC: return char(0x98);
    case 0x2122: return char(0x99);
    case 0x0161: return char(0x9A);
    case 0x203A: return char(0x9B);
    case 0x0153: return char(0x9C);
    case 0x017E: return char(0x9E);
    case 0x0178: return char(0x9F);
    default: return '?';
    }
}

QString where(const QFile& f)
{
    return QDir::toNativeSeparators(f.fileName()) + QStringLiteral(": ") + f.errorString();
}

}  // namespace

void appendWindows1252(QByteArray& out, QStringView text)
{
    const qsizetype at = out.size();
    // Each UTF-16 unit becomes one byte, so the final size is known beforehand and the bytes are
    // written straight into place.
    out.resize(at + text.size());
    char* p = out.data() + at;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        *p++ = u < 0x80 || (u >= 0xA0 && u <= 0xFF) ? char(u) : highByte(u);
    }
}

ExportText::ExportText(const QString& path) : mode_(Mode::File), file_(path)
{
    // What stands at the name, a link included, goes first, and the file is
    // made new: nothing is ever written through a link to somewhere else.
    clearPath(path);
    // NewOnly makes the open fail if something stands at the name after clearPath, instead of
    // writing into it.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw ExportError(where(file_));
    bytes_.reserve(kFlushAt + 1024);
}

ExportText::~ExportText()
{
    // A file whose writer stopped half-way (a refused statement) is not left
    // looking like an export.
    if (mode_ == Mode::File && !finished_ && file_.isOpen()) {
        file_.close();
        file_.remove();
    }
}

ExportText& ExportText::operator<<(QStringView text)
{
    // The old size marks where the new text begins, so that only this text is searched and not the
    // whole buffer again.
    const qsizetype at = size();
    if (mode_ == Mode::Lines) {
        line_ += text;
        for (qsizetype i = at; i < line_.size(); ++i) {
            if (control(line_.at(i).unicode()))
                line_[i] = QLatin1Char(' ');
        }
    } else {
        appendWindows1252(bytes_, text);
        char* p = bytes_.data();
        for (qsizetype i = at; i < bytes_.size(); ++i) {
            // Control characters keep their values in the code page, so they can be looked for
            // after encoding. The cast keeps bytes from 0x80 up from turning negative where char
            // is signed.
            if (control(static_cast<unsigned char>(p[i])))
                p[i] = ' ';
        }
    }
    return *this;
}

ExportText& ExportText::value(QStringView text, QStringView separators)
{
    const qsizetype at = size();
    *this << text;
    // One character is replaced by one, so the length stays the same and paddedValue can reckon
    // its blanks from the text it was given.
    replaceSince(at, separators, '_');
    return *this;
}

ExportText& ExportText::paddedValue(QStringView text, int width, QStringView separators)
{
    return value(text, separators).blanks(width - text.size());
}

qsizetype ExportText::size() const
{
    return mode_ == Mode::Lines ? line_.size() : bytes_.size();
}

void ExportText::replaceSince(qsizetype from, QStringView chars, char with)
{
    if (chars.isEmpty())
        return;
    const auto among = [chars](char16_t u) {
        for (const QChar c : chars) {
            if (c.unicode() == u)
                return true;
        }
        return false;
    };
    if (mode_ == Mode::Lines) {
        for (qsizetype i = from; i < line_.size(); ++i) {
            if (among(line_.at(i).unicode()))
                line_[i] = QLatin1Char(with);
        }
        return;
    }
    // The characters to replace are Latin-1 ones: the same bytes in the code page.
    char* p = bytes_.data();
    for (qsizetype i = from; i < bytes_.size(); ++i) {
        if (among(static_cast<unsigned char>(p[i])))
            p[i] = with;
    }
}

ExportText& ExportText::operator<<(QLatin1StringView text)
{
    // Our own constants are ASCII: the same bytes in the code page.
    if (mode_ == Mode::Lines)
        line_ += text;
    else
        bytes_.append(text.data(), text.size());
    return *this;
}

ExportText& ExportText::operator<<(char c)
{
    if (mode_ == Mode::Lines)
        line_ += QLatin1Char(c);
    else
        bytes_.append(c);
    return *this;
}

ExportText& ExportText::number(qint64 n)
{
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    const bool negative = n < 0;
    // Negating as unsigned also works for the lowest qint64, whose positive counterpart does not
    // fit in a qint64.
    quint64 u = negative ? 0 - quint64(n) : quint64(n);
    // The digits come out last first and fill the buffer from its end: -305 puts down 5, 0, 3 and
    // then "-". The do loop runs once even for 0, which gives "0".
    do {
        *--p = char('0' + u % 10);
        u /= 10;
    } while (u);
    if (negative)
        *--p = '-';
    return *this << QLatin1StringView(p, end - p);
}

ExportText& ExportText::blanks(qsizetype count)
{
    static constexpr char kBlanks[] = "                                ";
    // sizeof counts the closing zero of the constant, hence the - 1. For a text longer than its
    // width the callers pass a negative count, and the loop does not run.
    for (; count > 0; count -= qsizetype(sizeof kBlanks) - 1)
        *this << QLatin1StringView(kBlanks, std::min(count, qsizetype(sizeof kBlanks) - 1));
    return *this;
}

ExportText& ExportText::padded(QStringView text, int width)
{
    return (*this << text).blanks(width - text.size());
}

ExportText& ExportText::rightAligned(QStringView text, int width)
{
    return blanks(width - text.size()) << text;
}

ExportText& ExportText::plainNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return number(v.toLongLong());
    default:
        return *this << kx::plainNumber(v);
    }
}

ExportText& ExportText::endLine()
{
    ++lineCount_;
    if (mode_ == Mode::Lines) {
        const qsizetype size = line_.size();
        // The exchange leaves line_ empty for the next line, which gets room for the length of
        // this one plus 16.
        lines_ << std::exchange(line_, QString());
        line_.reserve(size + 16);
        return *this;
    }
    bytes_.append("\r\n", 2);
    flushIfFull();
    return *this;
}

ExportText ExportText::part() const
{
    // A part of a file's text is kept as bytes in memory, so nothing of it reaches the disk before
    // append puts it in its place.
    return ExportText(mode_ == Mode::Lines ? Mode::Lines : Mode::Bytes);
}

void ExportText::append(ExportText&& part)
{
    lineCount_ += part.lineCount_;
    if (mode_ == Mode::Lines) {
        lines_ += std::move(part.lines_);
        return;
    }
    bytes_ += part.bytes_;
    part.bytes_.resize(0);
    flushIfFull();
}

void ExportText::flushIfFull()
{
    // The size is looked at only after a whole line or part, so the buffer can pass 65536: at
    // 65500 bytes a line of 100 brings it to 65600, and all of that is written at once.
    if (mode_ != Mode::File || bytes_.size() < kFlushAt)
        return;
    if (file_.write(bytes_) != bytes_.size())
        fail();
    bytes_.resize(0);  // keeps its capacity
}

void ExportText::fail()
{
    // The message is taken first, because closing and removing the file can clear the error it
    // reports.
    const QString message = where(file_);
    file_.close();
    file_.remove();
    throw ExportError(message);
}

void ExportText::finish()
{
    if (mode_ != Mode::File || finished_)
        return;
    // QFile may hold back bytes that write has accepted, so a full disk may show only at the
    // flush.
    if (file_.write(bytes_) != bytes_.size() || !file_.flush())
        fail();
    bytes_.clear();
    file_.close();
    // Set once everything has succeeded; a second finish then does nothing.
    finished_ = true;
}

}  // namespace kx
