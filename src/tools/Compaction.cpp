#include "tools/Compaction.h"

#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "tools/DatabaseCopies.h"

#include <QFile>
#include <QFileInfo>

namespace kx {

void compactDatabase(const QString& database, bool stamp, const QDate& today)
{
    const QString compact = ProgramFolder::fileIn(QFileInfo(database).absolutePath(), QStringLiteral("Compact.mdb"));
    Database::closeFile(compact);
    QFile::remove(compact);

    QVariant before;
    {
        const Database db = Database::openFile(database);
        before = db.scalar(QStringLiteral("PRAGMA data_version"));
    }
    snapshotDatabase(database, compact);
    {
        // Another window or station that wrote meanwhile would lose its write.
        const Database db = Database::openFile(database);
        if (db.scalar(QStringLiteral("PRAGMA data_version")) != before) {
            QFile::remove(compact);
            throw ToolFailure(
                QStringLiteral("La base de datos ha cambiado mientras se optimizaba; vuelva a intentarlo."),
                QStringLiteral("La base de dades ha canviat mentre s'optimitzava; torni-ho a provar."));
        }
    }
    // Handles still open keep reading the old file until the program ends;
    // new ones open the compacted one.
    Database::closeFile(database);
    try {
        replaceAtomically(compact, database);
    } catch (...) {
        QFile::remove(compact);
        throw;
    }
    if (!stamp)
        return;
    try {
        Database::openFile(database).exec(QStringLiteral("UPDATE [Dates] SET [DATA OPTIMITZACIO] = ?"), {today});
    } catch (const DbError& e) {
        throw ToolFailure(
            QStringLiteral("La base de datos se ha optimizado, pero no se ha podido anotar la fecha:\n%1").arg(e.message()),
            QStringLiteral("La base de dades s'ha optimitzat, però no s'ha pogut anotar la data:\n%1").arg(e.message()));
    }
}

QString lastCompactionText(const Database& contest, int idioma)
{
    const QString date =
        storedDateText(contest.scalar(QStringLiteral("SELECT [DATA OPTIMITZACIO] FROM [Dates] LIMIT 1")), false);
    if (date.isEmpty())
        return idioma == 1 ? QStringLiteral("Mai ha optimitzat la base de dades")
                           : QStringLiteral("Nunca ha optimizado la base de datos");
    return (idioma == 1 ? QStringLiteral("Ultima optimizació feta el ") : QStringLiteral("Ultima optimización realizada el ")) +
           date;
}

}  // namespace kx
