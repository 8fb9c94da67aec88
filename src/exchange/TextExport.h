#pragma once

#include "exchange/ExportFiles.h"

namespace kx {

// Plain-text logs in a layout the user designs: which QSO fields in which
// order, fixed widths or widths and a separator, date and time patterns,
// and which summary lines head the file.

struct TextField {
    const char* field;  // QSO field
    int width;          // 0 for the date and the time, which have no width
    const char* es;
    const char* ca;
};
// The ten fields, in their first order.
const QList<TextField>& textFieldCatalogue();

struct TextHeaderRow {
    const char* es;
    const char* ca;
};
// The nine header rows, in their fixed order.
const QList<TextHeaderRow>& textHeaderRows();

inline const QStringList TextDatePatterns = {QStringLiteral("DD/MM/YY"), QStringLiteral("DD/MM/YYYY"),
                                             QStringLiteral("DDMMYY"), QStringLiteral("DDMMYYYY"),
                                             QStringLiteral("YYYYMMDD")};
inline const QStringList TextTimePatterns = {QStringLiteral("HH:MM"), QStringLiteral("HHMM")};

struct TextLayout {
    TextLayout();
    // Row by row: the catalogue entry it shows and whether it is ticked.
    QList<int> fields;
    QList<bool> ticked;
    QList<bool> header;  // nine rows, none ticked at first
    bool separated = false;
    QString separator = QStringLiteral(";");
    QString datePattern = TextDatePatterns.first();
    QString timePattern = TextTimePatterns.first();

    // Exchanges field row `row` with the row above or below; the ticks stay
    // where they are. False when there is no such row.
    bool moveUp(int row);
    bool moveDown(int row);
};

QString textDate(const QDate& d, const QString& pattern);
QString textTime(const QTime& t, const QString& pattern);
QString textQsoLine(const QSqlRecord& qso, const TextLayout& layout);
QStringList textHeader(const ExportSource& source, const QSqlRecord& list, const TextLayout& layout);
// Header and one line per QSO.
QStringList textFile(const ExportSource& source, const QSqlRecord& list, const TextLayout& layout);
// The same written straight to a file, read and encoded as it goes.
void writeTextFile(const QString& path, const ExportSource& source, const QSqlRecord& list, const TextLayout& layout);

}  // namespace kx
