/*
 * Finds the row of [Periodes] that covers a moment, and the outermost dates of a set of such rows.
 * The overloads taking a Database only select one list's rows and pass them to the overloads that
 * scan them; no state is kept between calls.
 */
#include "log/Parts.h"

#include "schema/Database.h"

namespace kx {

namespace {

// The latest start at or before the moment, by the order of the index
// "Buscar" (start date, then start time); of equal starts the one added last.
const QString kLatestStart = QStringLiteral(
    "SELECT [NUM PERIODE], [DATA FINAL], [HORA FINAL] FROM [Periodes] "
    "WHERE [NUM LLISTA] = ? AND ([DATA INICI] < ? OR ([DATA INICI] = ? AND coalesce([HORA INICI], '') <= ?)) "
    "ORDER BY [DATA INICI] DESC, [HORA INICI] DESC, rowid DESC LIMIT 1");

const QString kPartsOfList = QStringLiteral("SELECT * FROM [Periodes] WHERE [NUM LLISTA] = ?");

// Starting points for the scans: a real date replaces them only if strictly earlier than the first
// or later than the second.
const QDate kNoStart(2900, 1, 1);
const QDate kNoEnd(1900, 1, 1);

}  // namespace

std::optional<int> QuinPeriode(const Database& db, int idLlista, const QDate& data, const QTime& hora)
{
    if (!data.isValid() || !hora.isValid())
        return 0;
    // Zero-padded text sorts in time order: "09:05:00" comes before "10:00:00".
    const QString day = data.toString(QStringLiteral("yyyy-MM-dd"));
    const QString time = hora.toString(QStringLiteral("HH:mm:ss"));
    // The day is bound twice, for the earlier-day and same-day tests.
    const QList<QSqlRecord> rows = db.select(kLatestStart, {idLlista, day, day, time});
    if (rows.isEmpty())
        return 0;
    const QSqlRecord& part = rows.first();
    const QDate endDay = dateFromDb(part.value(1));
    const QTime endTime = timeFromDb(part.value(2));
    if (!endDay.isValid() || !endTime.isValid())
        return 0;
    // Milliseconds are dropped, so 10:00:00.500 still falls in a part ending at 10:00:00.
    const QTime at(hora.hour(), hora.minute(), hora.second());
    // With parts 08:00-20:00 and 10:00-11:00 on one day, 12:00 gives 0: only the later start was
    // fetched.
    if (endDay < data || (endDay == data && endTime < at))
        return 0;
    // toInt() would turn Null into 0, which means outside.
    if (part.value(0).isNull())
        return std::nullopt;
    return part.value(0).toInt();
}

QDate DataIniciMinima(const QList<QSqlRecord>& periodes)
{
    QDate earliest = kNoStart;
    for (const QSqlRecord& r : periodes) {
        const QDate d = dateFromDb(r.value(QStringLiteral("DATA INICI")));
        if (d.isValid() && d < earliest)
            earliest = d;
    }
    return earliest;
}

QDate DataFinalMaxima(const QList<QSqlRecord>& periodes)
{
    QDate latest = kNoEnd;
    for (const QSqlRecord& r : periodes) {
        const QDate d = dateFromDb(r.value(QStringLiteral("DATA FINAL")));
        if (d.isValid() && d > latest)
            latest = d;
    }
    return latest;
}

QDate DataIniciMinima(const Database& db, int idLlista)
{
    return DataIniciMinima(db.select(kPartsOfList, {idLlista}));
}

QDate DataFinalMaxima(const Database& db, int idLlista)
{
    return DataFinalMaxima(db.select(kPartsOfList, {idLlista}));
}

}  // namespace kx
