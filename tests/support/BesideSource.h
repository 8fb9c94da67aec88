#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

namespace kx::test {

// A file kept beside a test's source: `source` is that source's __FILE__,
// which the compiler names relative to the build folder, the parent of the
// test program's folder.
inline QString besideSource(const char* source, const QString& name)
{
    QFileInfo here(QString::fromUtf8(source));
    if (here.isRelative())
        here = QFileInfo(QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).filePath(here.filePath()));
    return here.dir().filePath(name);
}

}  // namespace kx::test
