#include "shell/OutputFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kx {
namespace {

// Whatever a stored name holds, the file it names lies directly in the folder.
TEST(OutputFiles, ANameFromStoredTextNamesAFileOfTheFolder)
{
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"log-EA3XYZ144.edi", "log-EA3XYZ144.edi"},
        {"log-EA3X/../../../outside/pwned-.edi", "log-EA3X_.._.._.._outside_pwned-.edi"},
        {"..\\..\\EA3X", ".._.._EA3X"},
        {"..", "_"},
        {".", "_"},
        {"", "_"},
        {"/etc/passwd", "_etc_passwd"},
        {"a\r\nb\tc", "a__b_c"},
        // C1 controls and the Unicode line and paragraph separators end
        // lines too, for the readers that list the names.
        {"EA\u00853X\u2028Y\u2029Z\u009f", "EA_3X_Y_Z_"},
        {"Espa\u00f1a\u00a0144", "Espa\u00f1a\u00a0144"},
    };
    QTemporaryDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = fileInFolder(folder.path(), QString::fromUtf8(c.name));
        EXPECT_EQ(QFileInfo(path).fileName(), QString::fromUtf8(c.file));
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
    }
}

// A link is a name taken even when it points nowhere, and clearing it
// removes the link alone.
TEST(OutputFiles, ALinkIsTakenAndClearedWithoutItsTarget)
{
    QTemporaryDir folder, elsewhere;
    const QString target = elsewhere.filePath("kept");
    const QString dangling = folder.filePath("dangling");
    const QString linked = folder.filePath("linked");
    ASSERT_TRUE(QFile::link(elsewhere.filePath("gone"), dangling));
    {
        QFile t(target);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("kept");
    }
    ASSERT_TRUE(QFile::link(target, linked));
    EXPECT_FALSE(pathTaken(folder.filePath("free")));
    for (const QString& path : {dangling, linked}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(pathTaken(path));
        EXPECT_TRUE(clearPath(path));
        EXPECT_FALSE(pathTaken(path));
    }
    EXPECT_TRUE(QFileInfo(target).isFile());
    EXPECT_TRUE(clearPath(folder.filePath("free")));
}

}  // namespace
}  // namespace kx
