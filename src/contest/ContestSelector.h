#pragma once

#include "schema/Database.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kx {

// A contest as the selectors list it: its name and its date (the start of
// its first part; none for a contest without parts).
struct ContestEntry {
    int numContest = 0;
    QString denominacio;
    QDate data;
};

enum class ContestOrder { NewestFirst, OldestFirst, NameAToZ, NameZToA };

QList<ContestEntry> listContests(const Database& contest, ContestOrder order);

// The list line: the name in a column of `nameWidth` characters (60 in the
// selector, 59 in the deletion window), then the date "dd/mm/yy". A longer
// name is cut so that the dates stay in one column.
QString contestLine(const ContestEntry& e, int nameWidth);

// The name the deletion messages quote: the first 48 characters of the line.
QString deletionName(const QString& line);

// The two sort buttons each remember the direction of their last sort ("A",
// "D" or nothing yet); a click gives the order and the new direction.
ContestOrder clickSortByName(QString& direction);
ContestOrder clickSortByDate(QString& direction);

// Whether contest `numContest` is still there.
bool contestExists(const Database& contest, int numContest);

// Deletes a contest with its lists, parts, QSOs, modes, special stations and
// other operators. False when the contest is no longer there.
bool deleteContest(const Database& contest, int numContest);

}  // namespace kx
