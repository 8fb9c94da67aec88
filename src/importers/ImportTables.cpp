/*
 * Opens the dBASE tables of an import folder and checks their fields, turning a DbaseError into
 * the ImportError that importers report.
 */
#include "importers/ImportTables.h"

namespace kx {

std::optional<DbaseTable> openImportTable(const QString& folder, const QString& fileName)
{
    const QString path = findFileAnyCase(folder, fileName);
    // An absent table is no error here: the caller decides whether it can go without.
    if (path.isEmpty())
        return std::nullopt;
    try {
        return DbaseTable::readFile(path);
    } catch (const DbaseError& e) {
        throw ImportError(e.message());
    }
}

void needImportFields(const DbaseTable& table, const QString& file, const QStringList& fields)
{
    for (const QString& f : fields)
        if (!table.hasField(f))
            throw ImportError(QStringLiteral("No se importa el concurso: al fichero %1 le falta el campo %2.").arg(file, f));
}

}  // namespace kx
