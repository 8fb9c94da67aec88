/*
 * Tests ExportText, which collects export lines in memory or writes them to a file, and the
 * conversion to Windows-1252. Stored dates and times are compared with what QDate and QTime make
 * of them, the conversion is tried on every UTF-16 unit, and the same output is sent to both kinds
 * of target. A file counts as complete after finish(); one dropped earlier is removed. Parts
 * filled separately land where they are appended.
 */
#include "exchange/ExportFiles.h"

#include "ExchangeFixture.h"

namespace kx {
namespace {

// Built without a path, ExportText keeps its lines in memory; endLine() closes the line so that
// takeLines() has one to return, even when nothing was written.
QString storedDate(const QString& stored, const QString& pattern)
{
    ExportText out;
    writeStoredDate(out, stored, pattern);
    out.endLine();
    return out.takeLines().first();
}

QString storedTime(const QString& stored, const QString& pattern)
{
    ExportText out;
    writeStoredTime(out, stored, pattern);
    out.endLine();
    return out.takeLines().first();
}

// Stored dates and times are copied digit by digit where they have the
// usual shape; every shape must come out as reading them through QDate and
// QTime gave it.
TEST(ExportText, StoredDatesAndTimesAsReadThroughQDateAndQTime)
{
    // Beside ordinary dates these hold days that do not exist (29 February is valid in 2024, not
    // in 2026), a year 0, which QDate does not know, and shapes with missing digits or other
    // separators.
    const char* dates[] = {"2026-07-04", "2026-07-04 00:00:00", "2027-01-01T10:00", "2024-02-29", "2026-02-29",
                           "2026-02-30", "2026-13-01", "2026-00-10", "2026-07-00", "0000-01-01", "0999-12-31",
                           "9999-12-31", "2026-7-4",   "",           " 2026-07-04", "2026/07/04", "2026-07-0",
                           "abcd-ef-gh", "1899-12-30"};
    // The last two patterns have parts without a fixed width or quoted text, so copying digits by
    // position is not enough for them.
    const char* datePatterns[] = {"yyMMdd", "yyyyMMdd", "yyyy-MM-dd", "dd/MM/yy", "dd/MM/yyyy", "ddMMyy",
                                  "ddMMyyyy", "d/M/yy", "dd 'de' MM"};
    for (const char* d : dates) {
        for (const char* p : datePatterns) {
            SCOPED_TRACE(std::string(d) + " " + p);
            const QDate date = dateFromDb(QString::fromLatin1(d));
            // A date that cannot be read must leave an empty line, not a partly copied one.
            EXPECT_EQ(storedDate(QString::fromLatin1(d), QString::fromLatin1(p)),
                      date.isValid() ? date.toString(QString::fromLatin1(p)) : QString());
        }
    }
    // 24:00:00, 23:60:00 and 23:59:60 have the usual shape but each is one past a limit.
    const char* times[] = {"14:05:00", "00:00:00", "23:59:59", "1899-12-30 10:30:00", "24:00:00", "23:60:00",
                           "23:59:60", "14:05",    "",         "9:05:00",             "14-05-00", "x14:05:00"};
    const char* timePatterns[] = {"HHmm", "HH:mm", "H:m", "HHmmss"};
    for (const char* t : times) {
        for (const char* p : timePatterns) {
            SCOPED_TRACE(std::string(t) + " " + p);
            const QTime time = timeFromDb(QString::fromLatin1(t));
            EXPECT_EQ(storedTime(QString::fromLatin1(t), QString::fromLatin1(p)),
                      time.isValid() ? time.toString(QString::fromLatin1(p)) : QString());
        }
    }
}

// Every UTF-16 unit goes out as one byte: its own where the code page holds
// it, "?" where it does not.
TEST(ExportText, EveryCharacterIsOneWindows1252Byte)
{
    QString all;
    // The counter is an int because a 16-bit one would wrap at 0xFFFF and the loop would not end.
    for (int u = 0; u <= 0xFFFF; ++u)
        all += QChar(char16_t(u));
    const QByteArray bytes = toWindows1252(all);
    // The loop below finds a character's byte by its position, which holds only if both lengths
    // agree.
    ASSERT_EQ(bytes.size(), all.size());
    int held = 0;
    for (int u = 0; u <= 0xFFFF; ++u) {
        const QByteArray one = bytes.mid(u, 1);
        // A unit is held if its byte reads back as the same character; the question mark itself
        // passes this way.
        if (fromWindows1252(one) == QString(QChar(char16_t(u))))
            ++held;
        else
            ASSERT_EQ(one, "?") << u;
    }
    EXPECT_EQ(held, 256 - 5);  // the five bytes the code page leaves unassigned
}

TEST(ExportText, FileAndKeptLinesHoldTheSameText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.txt");
    const auto write = [](ExportText& out) {
        out << QString::fromUtf8("Año Ω €") << ';';
        out.number(-42) << ';';
        out.number(0) << ';';
        out.padded(u"ab", 4) << '|';
        out.rightAligned(u"ab", 4) << '|';
        // Text longer than its column is written whole, not cut to three characters.
        out.padded(u"long text", 3);
        out.plainNumber(QVariant(3.5)) << ';';
        out.plainNumber(QVariant(qlonglong(7))) << ';';
        // A Null number writes nothing, so the line ends with the semicolon after 7.
        out.plainNumber(QVariant());
        out.endLine();
        out.endLine();
        // The part is filled before the main text goes on, yet its line comes last, because
        // append() decides the place.
        ExportText part = out.part();
        (part << QLatin1StringView("after")).endLine();
        out << QLatin1StringView("before");
        out.endLine();
        out.append(std::move(part));
    };
    ExportText kept;
    write(kept);
    EXPECT_EQ(kept.lineCount(), 4);
    const QStringList lines = kept.takeLines();
    EXPECT_EQ(lines, QStringList({QString::fromUtf8("Año Ω €;-42;0;ab  |  ab|long text3.5;7;"), "", "before",
                                  "after"}));
    {
        // The block ends the file object's life before the bytes are read back.
        ExportText file(path);
        write(file);
        file.finish();
    }
    EXPECT_EQ(test::readBytes(path), joinLines(lines));
}

TEST(ExportText, RemovesAFileLeftUnfinished)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.txt");
    try {
        ExportText out(path);
        (out << QLatin1StringView("half")).endLine();
        // The exception leaves the block before finish(), so the destructor finds an unfinished
        // file.
        throw DbError("refused");
    } catch (const DbError&) {
    }
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_THROW(ExportText(dir.filePath("missing/t.txt")), ExportError);
}


// Files several times the size of the write buffer, written straight and
// through a part appended after its heading: every byte once, in order.
TEST(ExportText, AFileLargerThanTheWriteBufferHoldsEveryLineOnce)
{
    struct Case {
        const char* name;
        int lines;
        bool throughPart;
    };
    // With 1600 lines the output is 68688 bytes, a little over 65536; with 20000 it is 859844.
    const Case cases[] = {{"straight", 20000, false}, {"appended part", 20000, true}, {"just past", 1600, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("big.txt");
        QByteArray expected;
        {
            ExportText out(path);
            (out << QLatin1StringView("heading")).endLine();
            expected += "heading\r\n";
            ExportText part = out.part();
            ExportText& to = c.throughPart ? part : out;
            for (int i = 0; i < c.lines; ++i) {
                // The number shows a lost or repeated line, and the changing length of 0 to 36
                // extra characters moves the point where a full buffer cuts a line.
                const QString line = QStringLiteral("line %1 of the log;").arg(i, 6, 10, QLatin1Char('0')) +
                                     QString(i % 37, QLatin1Char('x'));
                (to << line).endLine();
                expected += line.toLatin1() + "\r\n";
            }
            if (c.throughPart)
                out.append(std::move(part));
            (out << QLatin1StringView("end")).endLine();
            expected += "end\r\n";
            out.finish();
        }
        // Guards the test itself: if shorter lines brought the output down to 64 KiB or less, the
        // case would no longer show what it is for.
        ASSERT_GT(expected.size(), 1 << 16);
        const QByteArray written = test::readBytes(path);
        EXPECT_EQ(written.size(), expected.size());
        EXPECT_TRUE(written == expected);
    }
}

}  // namespace
}  // namespace kx
