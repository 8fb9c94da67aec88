// A TACLog band log laid into a TACLog folder and read as the import window
// reads one: the folder scanned, each contest listed and imported. The input
// is the ".DAT" file, then, after the first NUL byte, the ".SSI" file (absent
// when the input has no NUL); an input that starts with a UTF-16 byte-order
// mark is a ".DAT" file whole, without ".SSI".
#include "FuzzSupport.h"

#include "importers/TacLog.h"

#include <QDir>
#include <QFile>

using namespace kx;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = fuzz::bytes(data, size);
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    const qsizetype nul = utf16 ? -1 : bytes.indexOf('\0');
    const QString root = fuzz::scratch(QStringLiteral("taclog"));
    const QString log = QStringLiteral("TL_C_144/TL040501/TL040501");
    fuzz::writeFile(QDir(root).filePath(log + QStringLiteral(".DAT")), nul < 0 ? bytes : bytes.left(nul));
    const QString ssi = QDir(root).filePath(log + QStringLiteral(".SSI"));
    if (nul < 0)
        QFile::remove(ssi);
    else
        fuzz::writeFile(ssi, bytes.mid(nul + 1));

    QList<TacContest> contests;
    try {
        contests = scanTacFolder(root);
    } catch (const ImportError&) {
        return 0;
    }
    const fuzz::ContestsAdded added;
    for (const TacContest& c : contests) {
        for (const int idioma : {0, 1})
            (void)tacListEntry(c, idioma);
        int lastList = 0;
        try {
            (void)importTacContest(fuzz::contestDb(), fuzz::extresDb(), c, &lastList);
        } catch (const ImportError&) {
        } catch (const DbError&) {
        }
    }
    return 0;
}
