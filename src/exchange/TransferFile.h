#pragma once

#include "exchange/EdiImport.h"
#include "exchange/ExportFiles.h"
#include "schema/Database.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kx {

struct CheckedTransfer;

// The transfer file: whole contests (contest row, operators, special
// stations, lists, modes, parts, QSOs and the version rows) carried from one
// installation to another in a database of their own. Its tables have the
// fields of the logging database's tables of the same name, without keys or
// indexes, and keep the writer's contest numbers and list ids.

// The tables of a transfer file, in the order they are made.
const QStringList& transferTables();

// Writes the contests into the new file base path + ".Mdb". An existing file
// is replaced only when `ask` agrees. The file appears under its name only
// once it is complete. Throws ExportError or DbError.
ExportOutcome writeTransferFile(const Database& db, const QString& basePath, const QList<int>& contests,
                                const OverwriteQuestion& ask);

// One contest of a transfer file: the file and its number there.
struct TransferContest {
    QString path;
    int numContest = 0;
    QString denominacio;
    int codiPredefinit = 0;
    // The file as the listing opened and checked it: the import reads it
    // again through the same connection while the file stays as it was.
    std::shared_ptr<const CheckedTransfer> checked;
};

// What a chosen file holds.
struct TransferListing {
    enum Status { Contests, NotTransfer, NoContests } status = NotTransfer;
    QList<TransferContest> contests;
};

// The contests of a transfer file, opened read-only. A file that is no
// database at all, or has no contest table, is NotTransfer. Throws
// ImportError, naming the file, when the file is damaged.
TransferListing readTransferContests(const QString& path);
// The same of a file's bytes already read, named `name` in what is told:
// a copy that nothing changes, read through the same checks.
TransferListing readTransferContests(const QString& name, const QByteArray& image);

// Called as the QSOs are copied: read so far, of how many in the file.
using TransferProgress = std::function<void(int done, int total)>;
// The longest a whole import may take: far above what the largest contest
// takes on a slow computer.
constexpr int kTransferImportSeconds = 300;

// Copies one contest of a transfer file into the logging database as a new
// contest with new list ids, in one transaction; fields are matched by name
// and those the logging database lacks are left out. The contest's parts
// that name no list come naming none. A QSO that the log cannot hold (no
// call, a date or time that is none, a value of another type) refuses the
// contest; QSOs of lists the file lacks are left out, and `report` gets a
// line, in the interface language, naming the file and how many. Each table
// of the file is read once. Returns the new contest's number. Throws
// ImportError naming the file, also when the whole import takes longer than
// `wholeSeconds`.
int importTransferContest(const Database& db, const TransferContest& contest, const TransferProgress& progress = {},
                          int wholeSeconds = kTransferImportSeconds, QStringList* report = nullptr);

// The lists of a transfer file's first contest, for the gathering window:
// its name, its template code and its lists' titles. Status as above.
struct TransferLogs {
    TransferListing::Status status = TransferListing::NotTransfer;
    QString denominacio;
    int codiPredefinit = 0;
    QStringList lists;
};
TransferLogs readTransferLogs(const QString& path);
TransferLogs readTransferLogs(const QString& name, const QByteArray& image);

}  // namespace kx
