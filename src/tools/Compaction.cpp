/*
 * Compacts the logging database in place, optionally records the date, and tells which other
 * operators still seem to be at work. Compacting and stamping are two separate steps with their
 * own errors, so a failed stamp is reported as such and not as a failed compaction. Operators are
 * judged by the age of their last stored sign of life.
 */
#include "tools/Compaction.h"

#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "tools/DatabaseCopies.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>

namespace kx {

namespace {

const QString kStamp = QStringLiteral("UPDATE [Dates] SET [DATA OPTIMITZACIO] = ?");
const QString kOperators =
    QStringLiteral("SELECT [Usuari], [Control] FROM [Usuaris] WHERE [Usuari] <> ? ORDER BY rowid");
// A station's heartbeat renews `Control` every minute; a row older than
// 0.0035 day is a station gone.
constexpr qint64 kGoneAfterSecs = 302;

// A stored moment read as the wall clock it was written from.
QDateTime wallClock(const QVariant& stored)
{
    // The first 19 characters are exactly date and time, as in "2024-03-05 14:07:09"; a fraction
    // of a second after them is dropped.
    const QDateTime t = QDateTime::fromString(stored.toString().left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Marked as UTC only so that differences count plain clock time, with no jump when summer time
    // begins or ends.
    return t.isValid() ? QDateTime(t.date(), t.time(), Qt::UTC) : QDateTime();
}

}  // namespace

void compactDatabase(const QString& database, bool stamp, const QDate& today)
{
    // The result is ignored, as usually there is no such file.
    QFile::remove(ProgramFolder::fileIn(QFileInfo(database).absolutePath(), QStringLiteral("Compact.mdb")));
    try {
        const Database db = Database::openFile(database);
        db.vacuum();
    } catch (const DbError& e) {
        if (e.heldByAnother())
            throw ToolFailure(QStringLiteral("Otro puesto está usando la base de datos; inténtelo más tarde."),
                              QStringLiteral("Un altre lloc està fent servir la base de dades; torneu-ho a provar més tard."));
        throw ToolFailure(e.message(), e.message());
    }
    if (!stamp)
        return;
    try {
        // Opened again within its own try, because the compaction is already done here and a
        // failure concerns the date alone.
        const Database db = Database::openFile(database);
        db.transaction([&] { db.exec(kStamp, {today}); });
    } catch (const DbError&) {
        throw ToolFailure(QStringLiteral("La base de datos se ha optimizado, pero no se ha podido anotar la fecha."),
                          QStringLiteral("La base de dades s'ha optimitzat, però no s'ha pogut anotar la data."));
    }
}

QStringList operatorsAtWork(const Database& extres, const QString& usuari, const QDateTime& now)
{
    // Goes through the stored form and back, so that both moments are read the same way and can be
    // compared.
    const QDateTime clock = wallClock(toDb(now));
    QStringList names;
    for (const QSqlRecord& r : extres.select(kOperators, {usuari})) {
        // A sign of life 302 seconds old still counts as at work, one of 303 does not. One ahead
        // of this clock gives a negative age and counts too.
        const QDateTime control = wallClock(r.value(1));
        // A sign of life that cannot be read is not taken for a station gone.
        if (!control.isValid() || control.secsTo(clock) <= kGoneAfterSecs)
            names << r.value(0).toString();
    }
    return names;
}

QString lastCompactionText(const Database& contest, int idioma)
{
    // Shown with a two-digit year; an empty text means that no readable date is stored.
    const QString date =
        storedDateText(contest.scalar(QStringLiteral("SELECT [DATA OPTIMITZACIO] FROM [Dates] LIMIT 1")), false);
    if (date.isEmpty())
        return idioma == 1 ? QStringLiteral("Mai ha optimitzat la base de dades")
                           : QStringLiteral("Nunca ha optimizado la base de datos");
    return (idioma == 1 ? QStringLiteral("Ultima optimizació feta el ") : QStringLiteral("Ultima optimización realizada el ")) +
           date;
}

}  // namespace kx
