#pragma once

#include "exchange/ExportFiles.h"

namespace kx {

// Cabrillo 2.0 logs in the layout of the national society's contests: one
// per active list, built whole so that the user can see and correct the
// name and address lines before they are written.
struct CabrilloLog {
    QString fileName;   // name only, no folder
    QStringList lines;  // the file, line by line
    // The contest's name and address as stored, for the edit boxes.
    QString name, address, city, country;
};

// Entries of the name and address lines.
inline constexpr int CabrilloNameLine = 6;

// Every log has a file name of its own: lists that would share one (two
// modes on one band) carry their mode in it, "EA3XYZ-432CW.log".
QList<CabrilloLog> cabrilloLogs(const ExportSource& source);
// The name of a contest template's Cabrillo contest line, or "".
QString cabrilloContestName(int codiPredefinit);
// "CW ", "FM ", "RY " (RTTY and FSK), "DG " (other digital modes) or "PH ".
QString cabrilloMode(const QString& mode);
// An edit of the name (box 0) or of an address line (boxes 1 to 3): the
// line it stands for, in upper case. A log without lines stays as it is.
void setCabrilloNameLine(QStringList& lines, int box, const QString& text);
// Writes every log into the folder; the paths written, in order.
QStringList writeCabrilloLogs(const QString& folder, const QList<CabrilloLog>& logs);

}  // namespace kx
