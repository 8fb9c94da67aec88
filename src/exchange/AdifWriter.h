#pragma once

#include "exchange/ExportFiles.h"

namespace kx {

// ADIF files of a contest: one file for every active list together, or one
// per list. The version text "1.1" gives the plain field set; any other text
// adds FREQ_RX, QSO_COMPL, RANDOM and OWN_GRIDSQ.

inline const QString AdifPlainVersion = QStringLiteral("1.1");
inline const QString AdifExtendedVersion = QStringLiteral("2.2");

// "<TAG:n>value " with n the value's length.
QString adifField(const QString& tag, const QString& value);
// ADIF's band name ("2M", "70CM", "1.25CM"...) of a band given in MHz, or
// "" when ADIF names no band there.
QString adifBand(double mhz);

// The header block; `lists` are the lists the file covers.
QStringList adifHeader(const ExportSource& source, const QList<QSqlRecord>& lists, bool perList,
                       const QString& version);
// The records of one list.
QStringList adifRecords(const ExportSource& source, const QSqlRecord& list, const QString& version);

// base path + ".adi", or base path + "-" + cleaned callsign + band + mode + ".adi".
QString adifFileName(const QString& basePath, const QSqlRecord* list);
ExportOutcome exportAdif(const ExportSource& source, const QString& basePath, const QString& version, bool perList,
                         const OverwriteQuestion& ask);

}  // namespace kx
