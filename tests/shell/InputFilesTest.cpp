/*
 * Checks how files from outside are read: as bytes, as pictures and as Unicode text. Each reading
 * test works in a temporary folder with a file, a link or something that is no regular file put at
 * the path. Refusals show in different ways: readInputFile throws InputFileError, readInputImage
 * gives a null image and unicodeText gives no value.
 */
#include "shell/InputFiles.h"
#include "shell/ProgramState.h"
#include "support/NotAFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kx {
namespace {

// Writes 14 bytes, a count the bound test relies on. The file is opened without text mode, so the
// line end stays as given, and f is closed and flushed when the function returns.
QString plainFile(const QTemporaryDir& dir)
{
    const QString plain = dir.filePath(QStringLiteral("plain.edi"));
    QFile f(plain);
    f.open(QIODevice::WriteOnly);
    f.write("[REG1TEST;1]\r\n");
    return plain;
}

TEST(InputFiles, ReadsARegularFileOrALinkToOne)
{
    QTemporaryDir dir;
    const QString plain = plainFile(dir);
    const QString link = dir.filePath(QStringLiteral("log.edi"));
    ASSERT_TRUE(QFile::link(plain, link));
    EXPECT_EQ(readInputFile(plain), QByteArray("[REG1TEST;1]\r\n"));
    EXPECT_EQ(readInputFile(link), QByteArray("[REG1TEST;1]\r\n"));
}

// A picture of another station's folder is read as any file from outside:
// what stands at its name that is no file, or is too large, gives none.
TEST(InputFiles, APictureIsReadWithinTheBoundOrNotAtAll)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("qths.GIF"));
    QImage made(4, 3, QImage::Format_RGB32);
    made.fill(Qt::red);
    // The data is PNG under a .GIF name, so reading it back also shows that the suffix does not
    // decide the format.
    ASSERT_TRUE(made.save(picture, "PNG"));
    EXPECT_EQ(readInputImage(picture).size(), QSize(4, 3));
    for (const test::NotAFileCase& c : test::notAFileCases()) {
        SCOPED_TRACE(c.name);
        // The kind's number goes into the name, so the cases do not collide in the shared folder.
        const QString path = dir.filePath(QStringLiteral("%1.GIF").arg(int(c.kind)));
        test::placeNotAFile(path, c.kind);
        EXPECT_TRUE(readInputImage(path).isNull());
    }
}

TEST(InputFiles, RefusesWhatIsNotARegularFileWithinTheBound)
{
    state().Idioma = 0;
    // No kind means that nothing is placed at the path.
    QList<std::pair<std::string, std::optional<test::NotAFile>>> cases{{"nothing there", std::nullopt}};
    for (const test::NotAFileCase& c : test::notAFileCases())
        cases.append({c.name, c.kind});
    for (const auto& [name, kind] : cases) {
        SCOPED_TRACE(name);
        // A new folder for each case lets them all use the name log.edi, which the message must
        // start with.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.edi"));
        if (kind)
            test::placeNotAFile(path, *kind);
        const QString expected = !kind                                 ? QStringLiteral("no se puede leer el fichero")
                                 : *kind == test::NotAFile::TooLarge ? QStringLiteral("el fichero pasa de 64 MB")
                                                                       : QStringLiteral("no es un fichero normal");
        try {
            readInputFile(path);
            // Reached only when the read did not throw.
            ADD_FAILURE() << "read";
        } catch (const InputFileError& e) {
            EXPECT_TRUE(e.reason().startsWith(expected)) << e.message().toStdString();
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("log.edi: "))) << e.message().toStdString();
            EXPECT_FALSE(e.catalan.isEmpty());
        }
    }
}

TEST(InputFiles, ASmallerBoundRefusesWhatPassesTheDefaultOne)
{
    QTemporaryDir dir;
    const QString path = plainFile(dir);
    // The bound is inclusive: 14 bytes pass a bound of 14 and are refused at 13.
    EXPECT_EQ(readInputFile(path, 14).size(), 14);
    EXPECT_THROW(readInputFile(path, 13), InputFileError);
}

TEST(InputFiles, UnicodeTextIsKnownByItsMarkOrItsZeroBytes)
{
    const QString text = QStringLiteral("[REG1TEST;1]\r\nPCall=EA3\u00d1\r\n");
    QByteArray le, be;
    for (const QChar c : text) {
        // Splits each UTF-16 unit by hand, so the result does not depend on the machine's byte
        // order. The letter U+00D1 becomes D1 00 here and 00 D1 in the other array.
        le.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    }
    // Without a mark, the zero byte beside each ASCII letter gives UTF-16 away. Cutting three
    // bytes from the UTF-8 text removes the line end and the second byte of the last letter, which
    // leaves a lone C3. Plain ASCII gives no value either.
    const struct {
        const char* name;
        QByteArray bytes;
        bool unicode;
    } cases[] = {
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + text.toUtf8(), true},
        {"UTF-16LE with its mark", "\xFF\xFE" + le, true},
        {"UTF-16BE with its mark", "\xFE\xFF" + be, true},
        {"UTF-16LE without a mark", le, true},
        {"UTF-16BE without a mark", be, true},
        {"UTF-8 without a mark", text.toUtf8(), true},
        {"a code page", QByteArray("[REG1TEST;1]\r\nPCall=EA3\xd1\r\n"), false},
        // A letter of a code page before one that could follow it in UTF-8.
        {"a code page with a lead byte", QByteArray("RCity=Vall\xc3\xa0s\xe8\r\n"), false},
        {"UTF-8 cut inside a letter", text.toUtf8().chopped(3), false},
        {"plain ASCII", QByteArray("[REG1TEST;1]\r\n"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> read = unicodeText(c.bytes);
        ASSERT_EQ(read.has_value(), c.unicode);
        if (read) {
            // The text compared has no mark at its start, so the mark must be dropped when
            // reading.
            EXPECT_EQ(*read, text);
        }
    }
}

}  // namespace
}  // namespace kx
