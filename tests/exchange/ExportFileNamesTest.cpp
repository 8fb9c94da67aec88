/*
 * Checks on a real disk where exported files land and what they are called. The first test feeds
 * path pieces through the stored band, calls and mode and expects a single file inside the chosen
 * folder; the next gives two lists clashing names and expects two files; the last puts a symbolic
 * link where a file should go. Writers come from two tables, namingWriters for the first two tests
 * and linkedWriters for the last. Each pass builds its own contest and temporary folders, so file
 * counts concern that pass alone.
 */
#include "exchange/AdifWriter.h"
#include "exchange/CabrilloLog.h"
#include "exchange/EdiWriter.h"
#include "exchange/TextExport.h"
#include "exchange/TransferFile.h"

#include "ExchangeFixture.h"

#include <QDirIterator>

#include <functional>

namespace kx {
namespace {

using test::ContestBuilder;
using test::List;
using test::Qso;

// Every file under `root`, relative to it.
QStringList filesUnder(const QString& root)
{
    QStringList out;
    // System lets the walk list links whose target is missing and Hidden adds dot files, so a
    // stray entry of either kind is still counted.
    for (QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// A contest whose list carries path pieces in every stored value that goes
// into a file name, and an export folder three levels down a scratch root.
struct StoredNames {
    test::ProgramFolderFixture folder;
    QTemporaryDir root;
    QString exportFolder;
    ContestBuilder b;

    StoredNames()
    {
        startup::buildBandTables(state());
        // Export is the fourth folder below root, so a name that climbs up to four levels still
        // lands where filesUnder sees it.
        exportFolder = root.filePath("a/b/c/Export");
        QDir().mkpath(exportFolder);
        const int l = b.list(List()
                                 .set("BANDA", "/../../../outside/pwned-")
                                 .set("INDICATIU", "EA3X/../../y")
                                 .set("INDICATIU NET", "..\\..\\EA3X")
                                 .mode("../m"));
        b.qso(l, Qso().call("F6ABC"));
    }
    ExportSource source() const { return ExportSource(b.db(), b.contest()); }
};

// How each writer that names files from stored text is run.
struct NamingWriter {
    const char* name;
    std::function<QStringList(const ExportSource&, const QString& folder)> write;
};

// The EDI and ADIF entries pass an empty overwrite question, as they run into a fresh folder.
// Cabrillo takes the folder itself instead of a base path, and no question.
const QList<NamingWriter>& namingWriters()
{
    static const QList<NamingWriter> writers = {
        {"EDI", [](const ExportSource& s, const QString& f) { return exportEdi(s, basePath(f, "log"), {}).written; }},
        {"ADIF per list",
         [](const ExportSource& s, const QString& f) {
             return exportAdif(s, basePath(f, "log"), AdifExtendedVersion, true, {}).written;
         }},
        {"Cabrillo",
         [](const ExportSource& s, const QString& f) { return writeCabrilloLogs(f, cabrilloLogs(s)); }},
    };
    return writers;
}

TEST(ExportFileNames, StoredTextNeverLeadsAFileOutOfTheChosenFolder)
{
    for (const NamingWriter& w : namingWriters()) {
        SCOPED_TRACE(w.name);
        StoredNames n;
        QStringList written;
        try {
            written = w.write(n.source(), n.exportFolder);
        } catch (const ExportError& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
        ASSERT_EQ(written.size(), 1);
        EXPECT_EQ(QFileInfo(written.first()).absolutePath(), QFileInfo(n.exportFolder).absoluteFilePath());
        // The returned path is only the writer's word, so the disk is searched too: exactly one
        // file may exist anywhere under root.
        const QStringList all = filesUnder(n.root.path());
        ASSERT_EQ(all.size(), 1) << all.join(' ').toStdString();
        EXPECT_TRUE(all.first().startsWith("a/b/c/Export/")) << all.first().toStdString();
        EXPECT_FALSE(QFileInfo(written.first()).fileName().contains('/'));
    }
}

TEST(ExportFileNames, EveryListOfOneExportGetsAFileOfItsOwn)
{
    // Lists whose stored call, band and mode give one file name: the same
    // values twice, or calls that differ only in characters a name cannot
    // hold or in letter case.
    const struct {
        const char* name;
        const char* firstCall;
        const char* secondCall;
    } cases[] = {
        {"same call, band and mode", "EA3XYZ", "EA3XYZ"},
        {"calls that clean to one name", "EA/1", "EA_1"},
        {"calls that differ in case", "EA3xyz", "EA3XYZ"},
    };
    for (const NamingWriter& w : namingWriters()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(w.name) + ", " + c.name);
            test::ProgramFolderFixture folder;
            QTemporaryDir out;
            startup::buildBandTables(state());
            ContestBuilder b;
            const int first = b.list(List().band(432).mode("CW").set("INDICATIU NET", c.firstCall));
            const int second = b.list(List().band(432).mode("CW").set("INDICATIU NET", c.secondCall));
            b.qso(first, Qso().call("F6ABC"));
            b.qso(second, Qso().call("I1XYZ"));
            // Collects each path a writer asks about. Both files are new, so a question would mean
            // that the second list was about to replace the first list's file.
            QStringList asked;
            QStringList written;
            // Cabrillo takes no question and runs through its table entry; the other two are
            // called directly to pass the recording one. The last branch runs ADIF for any other
            // name, so a new table entry needs a branch of its own here.
            if (QLatin1String(w.name) == QLatin1String("Cabrillo"))
                written = w.write(ExportSource(b.db(), b.contest()), out.path());
            else if (QLatin1String(w.name) == QLatin1String("EDI"))
                written = exportEdi(ExportSource(b.db(), b.contest()), basePath(out.path(), "log"),
                                    [&asked](const QString& p) { asked << p; return true; }).written;
            else
                written = exportAdif(ExportSource(b.db(), b.contest()), basePath(out.path(), "log"),
                                     AdifExtendedVersion, true, [&asked](const QString& p) { asked << p; return true; })
                              .written;
            EXPECT_EQ(asked, QStringList());
            ASSERT_EQ(written.size(), 2);
            // Lower case on both sides, because names that differ only in case are one file on a
            // case-insensitive file system.
            EXPECT_NE(written.at(0).toLower(), written.at(1).toLower());
            EXPECT_EQ(filesUnder(out.path()).size(), 2);
            // Each file holds its own list's QSO.
            EXPECT_TRUE(test::readBytes(written.at(0)).contains("F6ABC"));
            EXPECT_TRUE(test::readBytes(written.at(1)).contains("I1XYZ"));
            if (QLatin1String(w.name) != QLatin1String("Cabrillo")) {
                // The second file takes the first one's name with -2 before the suffix: for x.edi,
                // chopping 3 + 1 characters leaves x, which gives x-2.edi. Case is ignored because
                // the two calls may differ in it.
                const QString ext = QFileInfo(written.at(0)).suffix();
                EXPECT_EQ(written.at(1).toLower(), (written.at(0).chopped(ext.size() + 1) + "-2." + ext).toLower());
            }
        }
    }
}

// A symbolic link standing where an export file goes, pointing at a file out
// of the folder that exists or does not (yet).
struct LinkAtName {
    QString target;
    bool targetExists;
};

// What a writer does with a file name of its own choosing: `asks` tells
// whether it asks before replacing what is there.
struct LinkedWriter {
    const char* name;
    bool asks;
    // The one path the writer will write, made before it runs.
    std::function<QString(const test::FixtureContest&)> path;
    std::function<ExportOutcome(const test::FixtureContest&, const OverwriteQuestion&)> write;
};

// Each path function must predict exactly the name its writer picks; otherwise the link stands
// beside the file and the checks on that path fail. For Cabrillo the slash in EA3XYZ/P becomes an
// underscore.
const QList<LinkedWriter>& linkedWriters()
{
    static const QList<LinkedWriter> writers = {
        {"EDI", true, [](const test::FixtureContest& f) { return f.base() + "-EA3XYZ144.edi"; },
         [](const test::FixtureContest& f, const OverwriteQuestion& ask) { return exportEdi(f.source(), f.base(), ask); }},
        {"ADIF", true, [](const test::FixtureContest& f) { return f.base() + ".adi"; },
         [](const test::FixtureContest& f, const OverwriteQuestion& ask) {
             return exportAdif(f.source(), f.base(), AdifPlainVersion, false, ask);
         }},
        {"transfer", true, [](const test::FixtureContest& f) { return f.base("KXt") + ".Mdb"; },
         [](const test::FixtureContest& f, const OverwriteQuestion& ask) {
             return writeTransferFile(f.b.db(), f.base("KXt"), {f.b.contest()}, ask);
         }},
        {"Cabrillo", false, [](const test::FixtureContest& f) { return f.out.filePath("EA3XYZ_P-144.log"); },
         [](const test::FixtureContest& f, const OverwriteQuestion&) {
             return ExportOutcome{writeCabrilloLogs(f.out.path(), cabrilloLogs(f.source())), false};
         }},
        {"text", false, [](const test::FixtureContest& f) { return f.out.filePath("t.txt"); },
         [](const test::FixtureContest& f, const OverwriteQuestion&) {
             const ExportSource src = f.source();
             writeTextFile(f.out.filePath("t.txt"), src, src.activeLists().first(), TextLayout());
             return ExportOutcome{{f.out.filePath("t.txt")}, false};
         }},
    };
    return writers;
}

TEST(ExportFileNames, NoFileIsWrittenThroughALinkAndALinkIsAskedAbout)
{
    for (const LinkedWriter& w : linkedWriters()) {
        for (const bool targetExists : {false, true}) {
            for (const bool agree : {true, false}) {
                // A writer that doesn't ask can't be refused, so it gets only the agreeing passes:
                // two, against four for a writer that asks.
                if (!w.asks && !agree)
                    continue;
                SCOPED_TRACE(std::string(w.name) + (targetExists ? " to a file" : " dangling") +
                             (agree ? " yes" : " no"));
                test::FixtureContest f;
                QTemporaryDir elsewhere;
                const QString target = elsewhere.filePath("victim");
                // When the target is left out its folder still exists, so a write through the link
                // would create the file there and the checks below would see it.
                if (targetExists) {
                    QFile t(target);
                    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
                    t.write("the user's own file");
                }
                const QString path = w.path(f);
                ASSERT_TRUE(QFile::link(target, path));
                QStringList asked;
                const ExportOutcome o = w.write(f, [&asked, agree](const QString& p) {
                    asked << p;
                    return agree;
                });
                if (w.asks) {
                    EXPECT_EQ(asked.value(0), path);
                }
                // A missing file is expected to read as empty, so the existence check that follows
                // tells an absent target from one created empty.
                EXPECT_EQ(test::readBytes(target), targetExists ? QByteArray("the user's own file") : QByteArray());
                EXPECT_EQ(QFileInfo::exists(target), targetExists);
                if (agree) {
                    // After a yes, a regular file with content must stand in place of the link.
                    // The path is looked up with contains because a writer may return several.
                    EXPECT_FALSE(o.refused);
                    EXPECT_TRUE(o.written.contains(path));
                    EXPECT_FALSE(QFileInfo(path).isSymLink());
                    EXPECT_FALSE(test::readBytes(path).isEmpty());
                } else {
                    // After a no, the link must still be there, so a writer has to ask before it
                    // removes anything.
                    EXPECT_TRUE(o.refused);
                    EXPECT_TRUE(QFileInfo(path).isSymLink());
                }
            }
        }
    }
}

}  // namespace
}  // namespace kx
