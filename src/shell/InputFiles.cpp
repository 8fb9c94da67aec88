/*
 * Reads files from outside into memory under a size bound and works out which encoding their bytes
 * are in. readInputFile opens, checks and reads through one descriptor, and reports failure by
 * throwing an InputFileError with its reason in two languages; readInputImage turns that into a
 * null image. The text functions work on bytes already read, trying byte-order marks first, then
 * the zero bytes of UTF-16, then well-formed UTF-8, and in windowsText the code page last.
 */
#include "shell/InputFiles.h"

#include "shell/ProgramState.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx {

// The text for what() is fixed here, in Spanish and as UTF-8; the language of the run counts only
// in reason() and message().
InputFileError::InputFileError(const QString& p, const QString& es, const QString& ca)
    : std::runtime_error((QFileInfo(p).fileName() + QStringLiteral(": ") + es).toStdString()),
      path(p),
      spanish(es),
      catalan(ca)
{
}

QString InputFileError::reason() const
{
    return state().Idioma == 1 ? catalan : spanish;
}

QString InputFileError::message() const
{
    return QFileInfo(path).fileName() + QStringLiteral(": ") + reason();
}

namespace {

// Owns one open descriptor, so that each throw in readInputFile still closes it. It cannot be
// copied, since two owners would close the same number twice. A negative value, from a failed
// open, is held but not closed.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void tooLarge(const QString& path, qint64 limit)
{
    // Whole megabytes from 1 MB up, any fraction dropped; smaller limits are told in bytes.
    const QString size = limit >= 1024 * 1024 ? QStringLiteral("%1 MB").arg(limit / (1024 * 1024))
                                               : QStringLiteral("%1 bytes").arg(limit);
    throw InputFileError(path, QStringLiteral("el fichero pasa de %1").arg(size),
                         QStringLiteral("el fitxer passa de %1").arg(size));
}

[[noreturn]] void unreadable(const QString& path, int error)
{
    const QString why = QString::fromLocal8Bit(std::strerror(error));
    throw InputFileError(path, QStringLiteral("no se puede leer el fichero (%1)").arg(why),
                         QStringLiteral("no es pot llegir el fitxer (%1)").arg(why));
}

}  // namespace

InputFileError notARegularFile(const QString& path)
{
    return InputFileError(path, QStringLiteral("no es un fichero normal (es una carpeta, un dispositivo o una tubería)"),
                          QStringLiteral("no és un fitxer normal (és una carpeta, un dispositiu o una canonada)"));
}

QByteArray readInputFile(const QString& path, qint64 limit)
{
    // Opened without waiting, so that a pipe with no writer cannot hold the
    // program; what was opened is then checked, not the name, which a link
    // could change in between.
    const Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        unreadable(path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        unreadable(path, errno);
    // Opening a folder for reading succeeds on Linux, so it is here that one is turned away.
    if (!S_ISREG(st.st_mode))
        throw notARegularFile(path);
    if (st.st_size > limit)
        tooLarge(path, limit);
    QByteArray bytes;
    // One byte more than the reported size lets the end show without growing the buffer: a file of
    // 100 bytes gets 101, the first read may take 100, and the next finds room for one and returns
    // 0. A full buffer therefore means more data than was reported.
    bytes.resize(qsizetype(std::min<qint64>(st.st_size, limit)) + 1);
    qint64 used = 0;
    for (;;) {
        if (used == bytes.size()) {
            // The file grew while it was read.
            if (used > limit)
                tooLarge(path, limit);
            // Never beyond limit + 1, as one byte too many is enough to refuse the file. Since
            // `used` is at most `limit` here, the buffer always gains room and read is not asked
            // for zero bytes, which would look like the end.
            bytes.resize(qsizetype(std::min<qint64>(limit + 1, used * 2 + 4096)));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + used, size_t(bytes.size() - used));
        if (n < 0) {
            // A signal interrupted the read before any byte came; it is tried again.
            if (errno == EINTR)
                continue;
            unreadable(path, errno);
        }
        if (n == 0)
            break;
        used += n;
    }
    if (used > limit)
        tooLarge(path, limit);
    bytes.truncate(qsizetype(used));
    return bytes;
}

QImage readInputImage(const QString& path, qint64 limit)
{
    try {
        return QImage::fromData(readInputFile(path, limit));
    } catch (const InputFileError&) {
        return {};
    }
}

namespace {

// UTF-16 without a mark: a text of ASCII lines whose every other byte is zero.
std::optional<QStringConverter::Encoding> unmarkedUtf16(const QByteArray& bytes)
{
    // Looks at 256 bytes at most, rounded down to an even number so that the loop can take them in
    // pairs.
    const qsizetype sample = std::min<qsizetype>(bytes.size(), 256) & ~qsizetype(1);
    if (sample < 2)
        return std::nullopt;
    bool evenZero = true, oddZero = true;
    // Each pair must have exactly one zero, on the same side throughout: "A" is 41 00 in
    // little-endian and 00 41 in big-endian. A pair of two zeros, or of none, rules out both.
    for (qsizetype i = 0; i < sample; i += 2) {
        evenZero = evenZero && bytes.at(i) == 0 && bytes.at(i + 1) != 0;
        oddZero = oddZero && bytes.at(i + 1) == 0 && bytes.at(i) != 0;
    }
    if (oddZero)
        return QStringConverter::Utf16LE;
    if (evenZero)
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

QString decoded(const QByteArray& bytes, QStringConverter::Encoding encoding, qsizetype skip)
{
    QStringDecoder decoder(encoding);
    return decoder(QByteArrayView(bytes).sliced(skip));
}

// UTF-8 without a mark, as loggers on Linux and newer ones elsewhere write:
// bytes above ASCII that are all well-formed UTF-8. Text in a code page of
// one byte per letter never is (an accented letter there is a lone byte
// above 0x7F), so such text is left to the caller.
std::optional<QString> unmarkedUtf8(const QByteArray& bytes)
{
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return quint8(c) < 0x80; }))
        return std::nullopt;
    // Stateless makes a sequence cut off at the end an error at once, instead of being held for a
    // next call.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

}  // namespace

std::optional<QString> unicodeText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decoded(bytes, QStringConverter::Utf8, 3);
    if (bytes.startsWith("\xFF\xFE"))
        return decoded(bytes, QStringConverter::Utf16LE, 2);
    if (bytes.startsWith("\xFE\xFF"))
        return decoded(bytes, QStringConverter::Utf16BE, 2);
    // Has to come before the UTF-8 test, which finds only bytes below 0x80 in such text and would
    // give nothing.
    if (const auto utf16 = unmarkedUtf16(bytes))
        return decoded(bytes, *utf16, 0);
    return unmarkedUtf8(bytes);
}

QString windowsText(const QByteArray& bytes)
{
    if (const std::optional<QString> unicode = unicodeText(bytes))
        return *unicode;
    QStringDecoder cp1252("windows-1252");
    // Not every Qt build has a windows-1252 converter. Latin-1 stands in for it, with the same
    // letters from 0xA0 up but control characters from 0x80 to 0x9F.
    return cp1252.isValid() ? cp1252(bytes) : QString::fromLatin1(bytes);
}

QString withoutDosEnd(const QString& text)
{
    // `end` stops behind the last character that is neither blank nor Ctrl-Z. Only the tail after
    // it loses its Ctrl-Zs, and its blanks stay: "QSO", CR LF, Ctrl-Z becomes "QSO", CR LF.
    qsizetype end = text.size();
    while (end > 0 && (text.at(end - 1) == QChar(0x1A) || text.at(end - 1).isSpace()))
        --end;
    if (text.indexOf(QChar(0x1A), end) < 0)
        return text;
    return text.left(end) + text.mid(end).remove(QChar(0x1A));
}

}  // namespace kx
