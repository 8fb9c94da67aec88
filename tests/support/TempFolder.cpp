#include "support/TempFolder.h"

#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "schema/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace kx::test {

namespace {
// The databases are laid out once per test program and copied for each test.
QString pristine()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        Schema::layOut(dir.path());
        Database::closeAll();
        made = true;
    }
    return dir.path();
}
}  // namespace

ProgramFolderFixture::ProgramFolderFixture() : current_(QDir::currentPath())
{
    const QDir from(pristine());
    for (const QString& f : from.entryList(QDir::Files))
        QFile::copy(from.filePath(f), file(f));
    ProgramFolder::setPath(dir_.path());
}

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
    Database::closeAll();
    for (const QString name : {"Contest.mdb", "Predefinidos.mdb", "Extres.mdb"})
        ASSERT_TRUE(QFile::copy(file(name), QDir(other).filePath(name))) << name.toStdString();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath())) << path.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}

void emptyCaptionTable()
{
    Database::open(QStringLiteral("Extres.mdb")).exec(QStringLiteral("DELETE FROM [Retols]"));
}

}  // namespace kx::test
