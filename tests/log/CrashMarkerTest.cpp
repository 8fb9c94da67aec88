/*
 * Checks the small text file that holds the number of the list in use: its exact bytes when
 * written, what is read back from it, and its removal. Each test works in its own temporary
 * program folder, so no marker is left over from another.
 */
#include "log/CrashMarker.h"
#include "shell/ProgramState.h"

#include "support/TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kx;

namespace {

using kx::test::writeFile;

TEST(CrashMarkerTest, WritesTheListBetweenBlanksWithCrLfAndRewritesIt)
{
    test::ProgramFolderFixture folder;
    ASSERT_TRUE(CrashMarker::write(7));
    // The second write replaces the first, so the file holds 12 alone and nothing of the 7.
    ASSERT_TRUE(CrashMarker::write(12));
    EXPECT_EQ(test::readBytes(folder.file("Ultim.txt")), QByteArray(" 12 \r\n"));
    EXPECT_EQ(CrashMarker::read(), 12);
}

// Logging in quick entry, a fourth line says so; the list is read as ever.
TEST(CrashMarkerTest, InQuickEntryAFourthLineSaysSo)
{
    test::ProgramFolderFixture folder;
    state().ModeTACLog = true;
    const bool written = CrashMarker::write(12);
    // Reset before the first assertion, since a failing ASSERT_TRUE leaves the test at once and
    // the shared state would stay switched on for later tests.
    state().ModeTACLog = false;
    ASSERT_TRUE(written);
    // Two empty lines keep TACLOG on the fourth line.
    EXPECT_EQ(test::readBytes(folder.file("Ultim.txt")), QByteArray(" 12 \r\n\r\n\r\nTACLOG\r\n"));
    EXPECT_EQ(CrashMarker::read(), 12);
}

// Text after the number is ignored, but a first line without one gives no value instead of 0.
TEST(CrashMarkerTest, ReadsTheNumberTheFirstLineStartsWith)
{
    struct Case {
        const char* name;
        QByteArray file;
        std::optional<int> expected;
    };
    const std::vector<Case> cases = {
        {"as written", " 31 \r\n", 31},
        {"without blanks or line end", "31", 31},
        {"a second line is ignored", " 5 \r\n 9 \r\n", 5},
        {"text after the number", " 44 abc\r\n", 44},
        {"no number", "abc\r\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProgramFolderFixture folder;
        writeFile(folder.file("Ultim.txt"), c.file);
        EXPECT_EQ(CrashMarker::read(), c.expected);
    }
}

TEST(CrashMarkerTest, IsDeletedWhateverTheCaseOfItsName)
{
    struct Case {
        const char* name;
        const char* file;  // nullptr: no marker
        bool removed;
    };
    const std::vector<Case> cases = {
        {"as written", "Ultim.txt", true},
        {"upper case", "ULTIM.TXT", true},
        {"lower case", "ultim.txt", true},
        {"no marker", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProgramFolderFixture folder;
        if (c.file)
            writeFile(folder.file(QString::fromLatin1(c.file)), " 3 \r\n");
        // The result tells whether there was a marker to delete; without one the call returns
        // false.
        EXPECT_EQ(CrashMarker::remove(), c.removed);
        EXPECT_FALSE(CrashMarker::exists());
        EXPECT_EQ(CrashMarker::read(), std::nullopt);
    }
}

}  // namespace
