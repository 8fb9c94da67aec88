/*
 * Makes single file names out of stored text and checks or empties the path a file will be written
 * to. The portable cleaner and the folder join both start from the basic cleaner.
 */
#include "shell/OutputFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kx {

QString fileNamePart(const QString& text)
{
    QString s = text;
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        // C0 and C1 controls and the Unicode line and paragraph separators.
        if (u == u'/' || u == u'\\' || u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029)
            c = QLatin1Char('_');
    }
    return s;
}

QString portableFileNamePart(const QString& text)
{
    QString s = fileNamePart(text);
    for (QChar& c : s) {
        if (QStringView(u"\"*:<>?|").contains(c))
            c = QLatin1Char('_');
    }
    if (s.startsWith(QLatin1Char('.')))
        s[0] = QLatin1Char('_');
    return s;
}

QString fileInFolder(const QString& folder, const QString& name)
{
    QString clean = fileNamePart(name);
    // Tested after cleaning: "a/b" is "a_b" by now, but ".." holds nothing to replace and would
    // still lead to the parent.
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
        clean = QStringLiteral("_");
    return QDir(folder).filePath(clean);
}

bool pathTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool clearPath(const QString& path)
{
    // QFile::remove unlinks a link itself; it refuses only what cannot go.
    if (!pathTaken(path))
        return true;
    QFile::remove(path);
    // Looking again decides, not the result of remove(), so a file that vanished meanwhile counts
    // as cleared.
    return !pathTaken(path);
}

}  // namespace kx
