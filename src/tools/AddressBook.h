#pragma once

#include "schema/Database.h"

#include <QStringList>

#include <optional>

namespace kx {

// The station address book, table `Indicatius` of Contest.mdb: one postal
// and e-mail address per callsign.
namespace addressbook {

// The address fields, in the order the window shows them.
const QStringList& fields();
// Their longest lengths, in the same order.
const QList<int>& fieldSizes();
inline constexpr int CallsignSize = 15;

// The seven address fields of a callsign (a missing one as ""), or nothing
// when the book has no record of it.
std::optional<QStringList> find(const Database& contest, const QString& indicatiu);
// Writes the record of a callsign, added when it has none.
void save(const Database& contest, const QString& indicatiu, const QStringList& values);
void remove(const Database& contest, const QString& indicatiu);

}  // namespace addressbook

}  // namespace kx
