#include "log/CrashMarker.h"

#include "schema/ProgramFolder.h"

#include <QFile>
#include <QSaveFile>

namespace kx {

namespace {
const QString kWriteName = QStringLiteral("Ultim.txt");
const QString kDeleteName = QStringLiteral("ULTIM.TXT");
}  // namespace

bool CrashMarker::write(int idLlista)
{
    // Rewritten at every move in the grid: a crash in the middle of a write
    // must not leave a half file behind.
    QSaveFile f(ProgramFolder::file(kWriteName));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QByteArray(" ") + QByteArray::number(idLlista) + " \r\n");
    return f.commit();
}

std::optional<int> CrashMarker::read()
{
    QFile f(ProgramFolder::file(kWriteName));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = f.readLine().trimmed();
    qsizetype end = 0;
    if (end < line.size() && (line.at(end) == '-' || line.at(end) == '+'))
        ++end;
    while (end < line.size() && line.at(end) >= '0' && line.at(end) <= '9')
        ++end;
    bool ok = false;
    const int id = line.left(end).toInt(&ok);
    return ok ? std::optional<int>(id) : std::nullopt;
}

bool CrashMarker::exists()
{
    return ProgramFolder::exists(kWriteName);
}

bool CrashMarker::remove()
{
    return ProgramFolder::remove(kDeleteName);
}

}  // namespace kx
