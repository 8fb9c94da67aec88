#include "exchange/JetTransfer.h"

#include "exchange/TransferFile.h"
#include "schema/Database.h"
#include "schema/JetFile.h"
#include "schema/OutsideFiles.h"
#include "schema/Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlRecord>
#include <QTemporaryDir>

namespace kx {

namespace {

QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        throw DbError(QStringLiteral("No se puede crear una carpeta temporal"));
    return dir;
}

// Today's logging database, whose fields a transfer file takes.
QString schemaFile()
{
    static QString path;
    if (path.isEmpty()) {
        const QString p = scratch().filePath(QStringLiteral("schema.sqlite"));
        Schema::create(p, DatabaseKind::Contest);
        path = p;
    }
    return path;
}

// The same file unchanged is read only once: the listing, the gathering
// window and the import each open it, and it may change in between. Told
// by what the system says of it, so that nothing is read of a file before
// the reader's bounds hold (a sparse or an endlessly growing one).
QString identity(const QString& path)
{
    return fileStamp(path);
}

}  // namespace

QString readableTransferFile(const QString& path)
{
    if (!jet::isJetFile(path)) {
        const QString journal = QFileInfo(path).isFile() ? pendingJournalOf(path) : QString();
        if (journal.isEmpty())
            return path;
        // Its committed rows are partly in the journal beside it, which a
        // file opened as immutable never reads: a settled copy is read, made
        // again only when the file or its journal changed.
        static QHash<QString, QString> settled;
        static int copies = 0;
        const QString stamp = fileStamp(path) + QLatin1Char('|') + fileStamp(journal);
        if (const auto it = settled.constFind(stamp); it != settled.cend() && QFileInfo::exists(it.value()))
            return it.value();
        const QString copy = scratch().filePath(QStringLiteral("settled%1.sqlite").arg(++copies));
        copySettled(path, copy);
        settled.insert(stamp, copy);
        return copy;
    }
    static QHash<QString, QString> copies;
    static int counter = 0;
    const QString id = identity(path);
    if (id.isEmpty())
        throw jet::JetError(path, QStringLiteral("no se puede leer"), QStringLiteral("no es pot llegir"));
    if (const auto it = copies.constFind(id); it != copies.cend())
        return it.value();

    const QString raw = scratch().filePath(QStringLiteral("jet%1.raw").arg(++counter));
    const QString typed = scratch().filePath(QStringLiteral("jet%1.sqlite").arg(counter));
    jet::copyToSqlite(path, raw, transferTables());
    {
        const Database rawDb = Database::openReadOnly(raw);
        const Database schema = Database::openReadOnly(schemaFile());
        const Database out = Database::create(typed);
        QStringList present;
        for (const QString& table : transferTables()) {
            bool inFile = false;
            for (const QString& t : rawDb.tables())
                inFile = inFile || t.compare(table, Qt::CaseInsensitive) == 0;
            if (!inFile)
                continue;
            present << table;
            // The fields and types a transfer file of this program has, as its writer makes them.
            QStringList fields;
            for (const QSqlRecord& f : schema.select(QStringLiteral("PRAGMA table_info(%1)").arg(bracket(table))))
                fields << bracket(f.value(1).toString()) + QLatin1Char(' ') + f.value(2).toString();
            out.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(bracket(table), fields.join(QStringLiteral(", "))));
        }
        jet::carryTables(rawDb, out, present, false);
    }
    Database::closeFile(typed);
    Database::closeFile(raw);
    QFile::remove(raw);
    copies.insert(id, typed);
    return typed;
}

}  // namespace kx
