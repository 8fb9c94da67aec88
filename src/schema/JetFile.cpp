#include "schema/JetFile.h"

#include "schema/JetChild.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The reader of Jet files in parts, as the field's readers lay theirs out:
// JetPages (the file as whole pages, each checked before libmdb reads it),
// JetCatalog (the catalog and the tables' definitions), JetValues (moments,
// singles, replication ids, texts), JetChild (the reading child and its
// bounds), JetTableCopy (a table's rows into the copy or the program's
// table) and JetCarry (a copy's rows into the program's tables).

namespace kx::jet {

namespace {

const char kJetMagic[] = "Standard Jet DB";
const char kAceMagic[] = "Standard ACE DB";

}  // namespace

JetError::JetError(const QString& path, const QString& spanish, const QString& catalan)
    : DbError(QStringLiteral("%1: fichero Jet dañado o no válido (%2)").arg(QFileInfo(path).fileName(), spanish),
              QStringLiteral("%1: fitxer Jet malmès o no vàlid (%2)").arg(QFileInfo(path).fileName(), catalan)),
      spanish_(spanish), catalan_(catalan)
{
}

QString JetError::reason() const
{
    return language() == 1 ? catalan_ : spanish_;
}

Kind kindOf(const QString& path)
{
    // Opened without waiting and checked as opened: a pipe or a device
    // given as a file would hold the program for good.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Kind::NotJet;
    struct stat st {};
    QByteArray head(0x18, '\0');
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const ssize_t got = regular ? ::pread(fd, head.data(), size_t(head.size()), 0) : -1;
    ::close(fd);
    if (got != head.size())
        return Kind::NotJet;
    if (head.at(0) != 0)
        return Kind::NotJet;
    if (head.mid(4, 15) == QByteArray(kAceMagic))
        return Kind::Newer;
    if (head.mid(4, 15) != QByteArray(kJetMagic))
        return Kind::NotJet;
    const quint32 version = quint8(head.at(0x14)) | quint32(quint8(head.at(0x15))) << 8 |
                            quint32(quint8(head.at(0x16))) << 16 | quint32(quint8(head.at(0x17))) << 24;
    if (version == 0)
        return Kind::Jet3;
    if (version == 1)
        return Kind::Jet4;
    return Kind::Newer;
}

void copyToSqlite(const QString& jetPath, const QString& sqlitePath, const QStringList& onlyTables,
                  const ReadLimits& limits)
{
    detail::readJet(jetPath, sqlitePath, onlyTables, limits, nullptr);
}

}  // namespace kx::jet
