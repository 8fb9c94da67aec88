#pragma once

#include "support/JetWriter.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace kx::test {

// Damage a Jet file from outside may carry, each kind made on a file the
// fixture writer wrote: cut short, a table's definition changed, long texts
// pointing past the end, looping or longer than the file, the catalog's own
// long values looping. `reason` is what the refusal says, in Spanish.
struct JetDamage {
    const char* name;
    std::function<void(QByteArray& file, JetVersion v)> apply;
    const char* reason;
};

// Every kind. The file must hold the table `Llistes` with its column
// `ID LLISTA` and at least two fixed columns (Yes/No ones aside), a long text kept on a page of its own and one kept on a chain
// of pages, and properties in a table's catalog row (withLongTexts gives
// the last three).
const QList<JetDamage>& jetDamages();
// The one of that name.
const JetDamage& jetDamage(const char* name);

// Gives row `row` of `t` a long text on a page of its own in its memo column
// `onePage` and one on a chain of pages in `chain`, and `t` properties in
// its catalog row.
void withLongTexts(JetTable& t, int row, const QString& onePage, const QString& chain, JetVersion v);

// Applies `damage` to the file at `path`.
void damageJetFile(const QString& path, JetVersion v, const JetDamage& damage);

}  // namespace kx::test
