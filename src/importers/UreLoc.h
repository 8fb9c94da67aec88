#pragma once

#include "schema/Database.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kx {

class DbaseTable;

// One of the society's contests that the URELOC program keeps.
struct UreContest {
    int entry = 0;          // 1 to 10
    QString name;           // becomes DENOMINACIO
    int code = 0;           // the contest's template code
    QString participant;    // base name of the participant file
    QStringList qsoFiles;   // base names of the QSO files, one per band
};

const QList<UreContest>& ureContests();

// A contest found in a URELOC folder: its entry and the list's line
// ("Tacita de Plata - EA7XX - 12/03/2004").
struct UreFound {
    int entry = 0;
    QString line;
};
// The contests whose participant file lies in `folder` and holds a record.
// Throws ImportError naming a participant file that cannot be read.
QList<UreFound> listUreFolder(const QString& folder);

// Imports one contest of `folder` in one transaction: the contest, its
// operators and modes, one list per QSO file present with its part and QSOs,
// then the recount. Throws ImportError, with nothing written, when a file is
// damaged or lacks a field.
// `read` sees each table read, with its file's name.
int importUreContest(const Database& db, const QString& folder, int entry,
                     const std::function<void(const DbaseTable&, const QString&)>& read = {});

}  // namespace kx
