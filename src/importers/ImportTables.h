#pragma once

#include "exchange/EdiImport.h"   // ImportError
#include "importers/DbaseTable.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kx {

// The dBASE table `fileName` of `folder`, found whatever its case; none when
// absent. A damaged table throws ImportError naming it.
std::optional<DbaseTable> openImportTable(const QString& folder, const QString& fileName);

// Throws ImportError naming `file` and the first of `fields` it lacks.
void needImportFields(const DbaseTable& table, const QString& file, const QStringList& fields);

}  // namespace kx
