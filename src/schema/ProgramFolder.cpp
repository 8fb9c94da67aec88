/*
 * Resolves the folder the program works in and finds files there even when their names differ in
 * case. A connected folder wins over the program's own, which is the override, else the
 * environment variable, else the executable's directory. Both settings are process-wide and read
 * afresh on each call.
 */
#include "schema/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <utility>

namespace kx {

namespace {
QString& overridden()
{
    static QString folder;
    return folder;
}
QString& connected()
{
    static QString folder;
    return folder;
}
}  // namespace

QString ProgramFolder::path()
{
    return connected().isEmpty() ? ownPath() : connected();
}

QString ProgramFolder::ownPath()
{
    if (!overridden().isEmpty())
        return overridden();
    const QString env = qEnvironmentVariable("KESTRELOG_HOME");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    return QCoreApplication::applicationDirPath();
}

void ProgramFolder::setPath(const QString& folder)
{
    overridden() = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
    // A connection left standing would hide the folder just set.
    connected().clear();
}

QString ProgramFolder::connectTo(const QString& folder)
{
    // Returns the previous connection, empty if none; passing that back restores it.
    return std::exchange(connected(), folder.isEmpty() ? QString() : QDir(folder).absolutePath());
}

QString ProgramFolder::fileIn(const QString& folder, const QString& name)
{
    QDir dir(folder);
    const QString exact = dir.filePath(name);
    if (QFile::exists(exact))
        return exact;
    // Where case matters, asking for `Log.db` still finds `log.db`; the first match listed wins.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    // Without a match the result is a path that did not exist when looked up.
    return exact;
}

QString ProgramFolder::file(const QString& name)
{
    return fileIn(path(), name);
}

bool ProgramFolder::exists(const QString& name)
{
    return QFile::exists(file(name));
}

bool ProgramFolder::remove(const QString& name)
{
    const QString f = file(name);
    return QFile::exists(f) && QFile::remove(f);
}

}  // namespace kx
