/*
 * Reads the contests for the windows that list them, formats their lines and deletes one on
 * request. listContests() maps the wanted order to one of four fixed queries. The two sort clicks
 * derive that order from the direction text they are given and update it in place, so the caller
 * must keep one text per button.
 */
#include "contest/ContestSelector.h"

#include <QSqlRecord>

namespace kx {

namespace {

const QString kNewestFirst = QStringLiteral("SELECT * FROM [SELCONTEST] ORDER BY [DATA] DESC;");
const QString kOldestFirst = QStringLiteral("SELECT * FROM [SELCONTEST] ORDER BY [DATA];");
const QString kNameAToZ = QStringLiteral("SELECT * FROM [SELCONTEST] ORDER BY [DENOMINACIO]");
const QString kNameZToA = QStringLiteral("SELECT * FROM [SELCONTEST] ORDER BY [DENOMINACIO] DESC;");
const QString kFind = QStringLiteral("SELECT count(*) FROM [DADES GENERALS] WHERE [NUM CONTEST] = ?");
const QString kDelete = QStringLiteral("DELETE FROM [DADES GENERALS] WHERE [NUM CONTEST] = ?");

}  // namespace

QList<ContestEntry> listContests(const Database& contest, ContestOrder order)
{
    const QString* sql = &kNewestFirst;
    switch (order) {
    case ContestOrder::NewestFirst:
        break;
    case ContestOrder::OldestFirst:
        sql = &kOldestFirst;
        break;
    case ContestOrder::NameAToZ:
        sql = &kNameAToZ;
        break;
    case ContestOrder::NameZToA:
        sql = &kNameZToA;
        break;
    }
    QList<ContestEntry> entries;
    for (const QSqlRecord& r : contest.select(*sql))
        entries.append({r.value(QStringLiteral("NUM CONTEST")).toInt(), r.value(QStringLiteral("DENOMINACIO")).toString(),
                        dateFromDb(r.value(QStringLiteral("DATA")))});
    return entries;
}

QString contestLine(const ContestEntry& e, int nameWidth)
{
    // Shorter names are padded and longer ones cut to the same width, so the date starts at the
    // same character in each line.
    return e.denominacio.left(nameWidth).leftJustified(nameWidth, ' ')
        + (e.data.isValid() ? e.data.toString(QStringLiteral("dd/MM/yy")) : QString());
}

QString deletionName(const QString& line)
{
    // 48 is less than either name column (59 or 60), so no part of the date gets in; trimming
    // removes the padding of short names.
    return line.left(48).trimmed();
}

ContestOrder clickSortByName(QString& direction)
{
    // Anything but "A" sorts from A to Z, so an empty direction does so on the first click and the
    // second click reverses it.
    if (direction != QLatin1String("A")) {
        direction = QStringLiteral("A");
        return ContestOrder::NameAToZ;
    }
    direction = QStringLiteral("D");
    return ContestOrder::NameZToA;
}

ContestOrder clickSortByDate(QString& direction)
{
    // The mirror of the name button: an empty direction gives newest first, and a stored "D" turns
    // to oldest first.
    if (direction != QLatin1String("D")) {
        direction = QStringLiteral("D");
        return ContestOrder::NewestFirst;
    }
    direction = QStringLiteral("A");
    return ContestOrder::OldestFirst;
}

bool contestExists(const Database& contest, int numContest)
{
    return contest.scalar(kFind, {numContest}).toInt() != 0;
}

bool deleteContest(const Database& contest, int numContest)
{
    // Looking first lets the caller tell a deletion from a contest that was already gone.
    if (!contestExists(contest, numContest))
        return false;
    // The relations take the lists, parts, QSOs, modes, special stations and operators along.
    contest.exec(kDelete, {numContest});
    return true;
}

}  // namespace kx
