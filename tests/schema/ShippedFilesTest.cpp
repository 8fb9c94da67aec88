/*
 * Checks that the files embedded in the program can be read and that laying them out in a folder
 * respects what is already there. Expected bytes come straight from the Qt resources, and each
 * layout runs in its own temporary folder, so no test depends on another. The replacement test
 * plants a file and, for some cases, a manifest before calling layOut, then compares both the
 * returned names and the bytes on disk.
 */
#include "schema/ShippedFiles.h"
#include "support/BesideSource.h"
#include "support/TempFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kx;

namespace {

// Returns void because a fatal gtest assertion needs it. A failed open leaves only this helper, so
// the calling test carries on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray shipped(const QString& name)
{
    return test::readBytes(QStringLiteral(":/kx/shipped/") + name);
}

TEST(ShippedFilesTest, TheProgramShipsItsPicturesAndSounds)
{
    const QStringList names = ShippedFiles::names();
    for (const char* name : {"QTHS.GIF", "RogerBeep.wav", "RogerBeepK.wav"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(names.contains(QString::fromLatin1(name)));
        EXPECT_FALSE(shipped(QString::fromLatin1(name)).isEmpty());
    }
}

TEST(ShippedFilesTest, TheBackgroundsTheProgramNamesAreShippedPictures)
{
    // The about box and main window show KXFondo.jpg; every dossier web page names fondo.jpg.
    const struct {
        const char* name;
        QSize size;
    } cases[] = {{"KXFondo.jpg", QSize(584, 349)}, {"fondo.jpg", QSize(256, 256)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ShippedFiles::names().contains(QString::fromLatin1(c.name)));
        QImage picture;
        // Fatal, since the size of a picture that failed to decode would tell nothing.
        ASSERT_TRUE(picture.loadFromData(shipped(QString::fromLatin1(c.name)), "JPG"));
        EXPECT_EQ(picture.size(), c.size);
    }
}

TEST(ShippedFilesTest, ANewFolderReceivesEveryFile)
{
    QTemporaryDir dir;
    // Two levels that do not exist yet, so layOut has to create the parent as well.
    const QString folder = dir.filePath(QStringLiteral("new/Kestrelog"));
    // List equality also compares order: the written names must come back in the order names()
    // gives them.
    EXPECT_EQ(ShippedFiles::layOut(folder), ShippedFiles::names());
    for (const QString& name : ShippedFiles::names()) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(test::readBytes(QDir(folder).filePath(name)), shipped(name));
    }
    // A second start finds nothing to do.
    EXPECT_TRUE(ShippedFiles::layOut(folder).isEmpty());
}

TEST(ShippedFilesTest, FilesAlreadyThereAreReplacedOnlyWhileUnchanged)
{
    const QString name = QStringLiteral("QTHS.GIF");
    const QByteArray older = "an earlier edition of the map";
    const QByteArray olderDigest = QCryptographicHash::hash(older, QCryptographicHash::Sha256).toHex();
    const QByteArray earlierMap = test::readBytes(test::besideSource(__FILE__, QStringLiteral("../support/earlier/QTHS.GIF")));
    struct Case {
        const char* what;
        QString fileName;     // spelling of the file in the folder
        QByteArray content;   // what the folder holds
        QByteArray recorded;  // the digest recorded when it was laid ("" none)
        bool replaced;
    };
    // In the second case the digest of the older map is recorded but the folder holds other bytes;
    // the digests differ, so the file must stay.
    const std::vector<Case> cases = {
        {"laid earlier and unchanged: the new edition replaces it", name, older, olderDigest, true},
        {"laid earlier, then changed by the user", name, "the user's own map", olderDigest, false},
        {"the user's own file, never laid by the program", name, "the user's own map", "", false},
        {"the user's file spelt in other case", QStringLiteral("qths.gif"), "the user's own map", "", false},
        {"already the shipped file", name, shipped(name), "", false},
        // Builds before the record of what was laid drew their own map.
        {"laid by a build that recorded nothing, unchanged", name, earlierMap, "", true},
        {"laid by a build that recorded nothing, then changed by the user", name, earlierMap + "edited", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QDir folder(dir.path());
        writeAll(folder.filePath(c.fileName), c.content);
        // The manifest line is the hex digest, two spaces and the name in lower case. The file on
        // disk is QTHS.GIF, so the first case passes only if the lookup ignores case.
        if (!c.recorded.isEmpty())
            writeAll(folder.filePath(ShippedFiles::ManifestName), c.recorded + "  qths.gif\n");
        const QStringList written = ShippedFiles::layOut(dir.path());
        EXPECT_EQ(written.contains(name), c.replaced);
        EXPECT_EQ(test::readBytes(folder.filePath(c.fileName)), c.replaced ? shipped(name) : c.content);
        // QDir name filters ignore case by default, so this also counts a QTHS.GIF laid beside the
        // user's qths.gif on a case-sensitive file system.
        EXPECT_EQ(folder.entryList({QStringLiteral("qths.gif")}, QDir::Files).size(), 1);
        // Whatever stays the user's is never taken for the program's later.
        if (!c.replaced && c.content != shipped(name)) {
            // If the first run recorded the digest of a file it had kept, this second run would
            // see it as unchanged and overwrite it.
            EXPECT_FALSE(ShippedFiles::layOut(dir.path()).contains(name));
        }
    }
}

TEST(ShippedFilesTest, AFolderThatCannotBeMadeIsAnError)
{
    QTemporaryDir dir;
    writeAll(dir.filePath(QStringLiteral("file")), "x");
    // A regular file stands where the parent folder should be, so the path cannot be created; any
    // exception type is accepted.
    EXPECT_ANY_THROW(ShippedFiles::layOut(dir.filePath(QStringLiteral("file/sub"))));
}

}  // namespace
