/*
 * Gives a test program a temporary folder of its own and each fixture a program folder with fresh
 * copies of the databases. useOwnTemporaryFolder has to come first, because it sets TMPDIR and the
 * temporary folders made later are placed by it. pristine provides one finished layout per
 * process, the fixture copies its files and points ProgramFolder at the copy, and the remaining
 * helpers change or read files in such folders.
 */
#include "support/TempFolder.h"

#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "schema/Schema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace kx::test {

namespace {
// Connections are closed before the folder is handed on, since callers copy or rename it.
QString layOutIn(const QString& folder)
{
    Schema::layOut(folder);
    Database::closeAll();
    return folder;
}

// The databases are laid out once per test program and copied for each test.
// Under ctest each test is a process of its own, and laying them out costs
// more than many a test: there the processes of one build of the program
// share one layout in KX_TEST_PRISTINE_DIR, named by the program's file.
QString pristine()
{
    // The lambda runs once, on the first call; whichever return it takes fixes the folder for the
    // life of the process.
    static const QString path = [] {
        // Made only where needed: a process killed midway leaves it behind.
        const auto own = [] {
            static QTemporaryDir dir;
            return layOutIn(dir.path());
        };
        const QString shared = qEnvironmentVariable("KX_TEST_PRISTINE_DIR");
        if (shared.isEmpty())
            return own();
        const QFileInfo program(QCoreApplication::applicationFilePath());
        // File name, time of change in milliseconds and size, as in "tests-1700000000000-52000": a
        // rebuilt program gets a new name and so a new layout.
        const QString name = program.fileName() + QLatin1Char('-')
                             + QString::number(program.lastModified().toMSecsSinceEpoch()) + QLatin1Char('-')
                             + QString::number(program.size());
        const QDir root(shared);
        const QString done = root.filePath(name);
        // Only a complete layout is ever under its name.
        if (QFileInfo(done).isDir())
            return done;
        if (!root.mkpath(QStringLiteral(".")))
            return own();
        // Made beside its final place and not in the temporary folder, so that the rename stays
        // within one file system and shows the whole layout in one step.
        QTemporaryDir made(root.filePath(name + QStringLiteral("-XXXXXX")));
        if (!made.isValid())
            return own();
        layOutIn(made.path());
        // Whoever renames first wins; a process that lost uses the winner's.
        if (::rename(QFile::encodeName(made.path()).constData(), QFile::encodeName(done).constData()) == 0) {
            // The folder now lives on under its final name, so this object must no longer try to
            // remove it.
            made.setAutoRemove(false);
            // The layouts of earlier builds of this program.
            for (const QFileInfo& old : root.entryInfoList({program.fileName() + QStringLiteral("-*")},
                                                           QDir::Dirs | QDir::NoDotAndDotDot))
                if (!old.fileName().startsWith(name))
                    QDir(old.filePath()).removeRecursively();
            return done;
        }
        // When the rename failed for a reason other than a lost race, nothing stands under the
        // name and the process lays out its own.
        return QFileInfo(done).isDir() ? done : own();
    }();
    return path;
}
}  // namespace

namespace {
// "kxtest-<program>-<pid>-XXXXXX": the pid tells whether its process still runs.
const char* const kOwnPrefix = "kxtest-";
// A plain array outlives the static objects, so the exit handler can still read it; mkdtemp writes
// the final name into it.
char ownFolder[4096];
}  // namespace

void useOwnTemporaryFolder(const char* program, bool child)
{
    if (child)
        return;
    const char* tmp = std::getenv("TMPDIR");
    const QString base = tmp && *tmp ? QString::fromLocal8Bit(tmp) : QStringLiteral("/tmp");
    // Those of processes gone: a kill left them.
    for (const QFileInfo& left : QDir(base).entryInfoList({QString::fromLatin1(kOwnPrefix) + QStringLiteral("*")},
                                                          QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const QStringList parts = left.fileName().split(u'-');
        bool number = false;
        // Hyphens in the program's name become underscores below, so the pid is always second from
        // the end: "kxtest-my_tests-4242-Ab3dEf" has four parts, with 4242 at index 2.
        const qint64 pid = parts.size() >= 4 ? parts.at(parts.size() - 2).toLongLong(&number) : 0;
        // Signal 0 sends nothing and only asks whether the process exists. ESRCH means it is gone;
        // a process of another user gives EPERM, and its folder stays.
        if (number && pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            QDir(left.filePath()).removeRecursively();
    }
    const QByteArray name = QFile::encodeName(QFileInfo(QFile::decodeName(program)).fileName()).replace('-', '_');
    const QByteArray made = QFile::encodeName(base) + '/' + kOwnPrefix + name + '-' + QByteArray::number(getpid())
                            + "-XXXXXX";
    // Equal size is refused too, as the closing zero byte needs room. A path too long leaves
    // TMPDIR as it was.
    if (made.size() >= qsizetype(sizeof ownFolder))
        return;
    std::memcpy(ownFolder, made.constData(), size_t(made.size()) + 1);
    if (!::mkdtemp(ownFolder)) {
        std::fprintf(stderr, "no temporary folder of its own in %s: %s\n", made.constData(), std::strerror(errno));
        ownFolder[0] = 0;
        return;
    }
    ::setenv("TMPDIR", ownFolder, 1);
    // Registered before any static is made, it runs after every one is gone.
    std::atexit([] { QDir(QFile::decodeName(ownFolder)).removeRecursively(); });
}

ProgramFolderFixture::ProgramFolderFixture() : current_(QDir::currentPath())
{
    const QDir from(pristine());
    for (const QString& f : from.entryList(QDir::Files))
        QFile::copy(from.filePath(f), file(f));
    // Set once the copies are in place, so the current folder already has its databases.
    ProgramFolder::setPath(dir_.path());
}

// dir_ removes its folder only after this body, by which time the connections are closed and the
// process has gone back to its earlier directory.
ProgramFolderFixture::~ProgramFolderFixture()
{
    Database::closeAll();
    ProgramFolder::setPath({});
    QDir::setCurrent(current_);
}

QString ProgramFolderFixture::file(const QString& name) const
{
    return QDir(dir_.path()).filePath(name);
}

void ProgramFolderFixture::copyDatabasesTo(const QString& other) const
{
    // In write-ahead mode SQLite folds the log into the file when the last connection closes, so
    // the file alone then carries all the rows.
    Database::closeAll();
    // A failed ASSERT_TRUE leaves this helper only; the calling test runs on.
    for (const QString name : {"Contest.mdb", "Predefinidos.mdb", "Extres.mdb"})
        ASSERT_TRUE(QFile::copy(file(name), QDir(other).filePath(name))) << name.toStdString();
}

void layOutEarlierBuild(const QString& folder)
{
    for (const DatabaseKind kind : {DatabaseKind::Contest, DatabaseKind::Extres}) {
        const QString name = Schema::fileName(kind);
        // Dropping four characters removes the extension: a name such as "Contest.mdb" leads to
        // "contest.sql".
        QFile script(QStringLiteral(KX_EARLIER_SCHEMA_DIR "/") + name.chopped(4).toLower() + QStringLiteral(".sql"));
        ASSERT_TRUE(script.open(QIODevice::ReadOnly)) << script.fileName().toStdString();
        const QString current = QDir(folder).filePath(name);
        const QString earlier = current + QStringLiteral(".earlier");
        {
            // Both databases end with this block, before the connections are closed and the files
            // swapped.
            const Database shipped = Database::openFile(current);
            const Database db = Database::create(earlier);
            db.execScript(QString::fromUtf8(script.readAll()));
            db.transaction([&] {
                for (const QString& table : db.tables()) {
                    // Views have no rows of their own, and a table found only in the earlier
                    // schema keeps just what the script put there.
                    if (db.isView(table) || !shipped.hasTable(table))
                        continue;
                    QStringList names, marks;
                    // The fields come from the earlier table, so columns added since are left
                    // behind, and each earlier field must still exist in the shipped table for the
                    // select to work. Two fields give two "?" marks.
                    for (const QString& f : db.fields(table)) {
                        names << bracket(f);
                        marks << QStringLiteral("?");
                    }
                    const QString insert = "INSERT INTO " + bracket(table) + " (" + names.join(',') + ") VALUES ("
                                           + marks.join(',') + ')';
                    for (const QSqlRecord& r : shipped.select("SELECT " + names.join(',') + " FROM " + bracket(table))) {
                        QVariantList values;
                        for (int i = 0; i < r.count(); ++i)
                            values << r.value(i);
                        db.exec(insert, values);
                    }
                }
            });
        }
        Database::closeAll();
        // The old file goes first because QFile::rename does not overwrite.
        ASSERT_TRUE(QFile::remove(current) && QFile::rename(earlier, current)) << current.toStdString();
    }
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // The chain stops at the first failure. flush belongs to it because write may only fill a
    // buffer, and a full disk would show up only here.
    const bool written = QDir().mkpath(QFileInfo(path).absolutePath())
                         && f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size()
                         && f.flush();
    // EXPECT and not ASSERT: gtest's ASSERT macros need a function that returns void.
    EXPECT_TRUE(written) << path.toStdString() << ": " << f.errorString().toStdString();
    return path;
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void emptyCaptionTable()
{
    Database::open(QStringLiteral("Extres.mdb")).exec(QStringLiteral("DELETE FROM [Retols]"));
}

}  // namespace kx::test
