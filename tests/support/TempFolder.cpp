#include "support/TempFolder.h"

#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "schema/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>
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

void layOutEarlierBuild(const QString& folder)
{
    for (const DatabaseKind kind : {DatabaseKind::Contest, DatabaseKind::Extres}) {
        const QString name = Schema::fileName(kind);
        QFile script(QStringLiteral(KX_EARLIER_SCHEMA_DIR "/") + name.chopped(4).toLower() + QStringLiteral(".sql"));
        ASSERT_TRUE(script.open(QIODevice::ReadOnly)) << script.fileName().toStdString();
        const QString current = QDir(folder).filePath(name);
        const QString earlier = current + QStringLiteral(".earlier");
        {
            const Database shipped = Database::openFile(current);
            const Database db = Database::create(earlier);
            db.execScript(QString::fromUtf8(script.readAll()));
            db.transaction([&] {
                for (const QString& table : db.tables()) {
                    if (db.isView(table) || !shipped.hasTable(table))
                        continue;
                    QStringList names, marks;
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
        ASSERT_TRUE(QFile::remove(current) && QFile::rename(earlier, current)) << current.toStdString();
    }
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    const bool written = QDir().mkpath(QFileInfo(path).absolutePath())
                         && f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size()
                         && f.flush();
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
