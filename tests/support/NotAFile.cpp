/*
 * Sets up, for each kind in the case table, a path that a file reader must refuse: endless,
 * blocking, not a file, or too big.
 */
#include "support/NotAFile.h"

#include "shell/InputFiles.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace kx::test {

const QList<NotAFileCase>& notAFileCases()
{
    static const QList<NotAFileCase> cases = {
        {"link to /dev/zero", NotAFile::LinkToZero},
        {"pipe without a writer", NotAFile::Fifo},
        {"folder", NotAFile::Folder},
        {"file larger than the bound", NotAFile::TooLarge},
    };
    return cases;
}

void placeNotAFile(const QString& path, NotAFile kind)
{
    switch (kind) {
    case NotAFile::LinkToZero:
        QFile::link(QStringLiteral("/dev/zero"), path);
        return;
    // Opening a pipe for reading normally blocks until some process opens it for writing, and none
    // does here.
    case NotAFile::Fifo:
        ::mkfifo(QFile::encodeName(path).constData(), 0600);
        return;
    case NotAFile::Folder:
        QDir().mkpath(path);
        return;
    case NotAFile::TooLarge: {
        // Sparse: larger than the bound without taking the disk it claims.
        QFile big(path);
        // One byte past kInputFileLimit is the smallest size over the bound.
        if (big.open(QIODevice::WriteOnly))
            big.resize(kInputFileLimit + 1);
        return;
    }
    }
}

}  // namespace kx::test
