#pragma once

#include "schema/Database.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace kx {

// One hour of a part: when it starts, its label ("14 a 15") and the QSOs
// logged in it.
struct HourSlot {
    QDateTime start;
    QString label;
    qint64 quants = 0;
};

// The hours of one part of a list, from the whole hour of its start to its
// end; a part always has at least one hour.
struct PartActivity {
    int numPeriode = 0;
    QString label;  // "Parte 1"
    QList<HourSlot> hours;
};

// The QSOs per hour of every part of a list, in the order of the parts'
// rows. The QSOs of the part's closing minute count in its last hour; QSOs
// at other times outside every hour of their part are not counted.
QList<PartActivity> activityByHour(const Database& contest, int idLlista);

// The hours of a part from its start to its end.
QList<HourSlot> hourSlots(const QDateTime& from, const QDateTime& to);

// The number of rows of the chart: the most hours of any part.
int hourRows(const QList<PartActivity>& parts);

}  // namespace kx
