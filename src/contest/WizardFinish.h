#pragma once

#include "contest/ChangeList.h"
#include "contest/DefinitionSnapshot.h"

namespace kx {

// What finishing the definition wizard does once the definition is stored
// (the contest row, and the station's place in the parts): a new contest
// leaves its holder's data in "Default.txt" for the next one; an edited
// contest tells what changed since the wizard opened, for the list of
// changes.
class WizardFinish {
public:
    WizardFinish(Database db, int numContest, bool isNew, DefinitionSnapshot before);

    // Both steps; the change lines are in language `idioma`, none for a new
    // contest. Throws DbError when the stored definition cannot be read.
    QList<ChangeItem> finish(int idioma) const;

    // The changes between the definition as the wizard found it and as it
    // is stored now, in the order the list of changes shows them.
    QList<ChangeItem> changes(int idioma) const;

    // "Default.txt": the holder's name, address, town, country and e-mail
    // from the stored contest row, one a line, each ended by CR LF, an empty
    // line for an empty field. False when the file cannot be written.
    static bool writeDefaultHolder(const Database& db, int numContest, const QString& path);

private:
    Database db_;
    int numContest_;
    bool isNew_;
    DefinitionSnapshot before_;
};

}  // namespace kx
