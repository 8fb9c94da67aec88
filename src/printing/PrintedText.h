#pragma once

#include "schema/Recordset.h"

#include <QString>

#include <functional>

class QWidget;

namespace kx {

class MmPrinter;

// What the printed logs and summary sheets share: their number texts, the
// paging of a log, the heading of a log page and the footer.
namespace printed {

// The maker's web address that ends the printed footers.
inline const QString WebAddress = QStringLiteral("www.kestrelog.org");

// "Log printed with Kestrelog software. Ver. 2.17. " and the web address.
QString versionFooter();
// "Log printed with Kestrelog software. " and the web address.
QString plainFooter();
// Prints a footer at (5, 262) in 8 points, regular, ending the line.
void printFooter(MmPrinter& p, const QString& footer);

// A count printed by itself: its digits after the blank of its sign.
QString bare(qint64 value);
// Prints a count by itself at right minus the width of its digits, so the
// digits end one blank right of it.
void printBareRight(MmPrinter& p, double right, qint64 value, bool endLine = false);
// "#,##0" and "#,###" (zero as nothing).
QString grouped(qint64 value);
QString groupedOrBlank(qint64 value);

// The number at the start of a typed text ("3", " 2.5x"), 0 when none.
double leadingNumber(const QString& text);

// A log's QSOs come 40 to a page; a list of n QSOs has ceil(n / 40) pages.
inline constexpr int QsosPerPage = 40;
int pageCount(int qsos);

// The empty-list notice of the printed logs, Spanish in both languages.
void sayNoQsos(QWidget* parent, const QString& listTitle);

// Walks positions 1 to count of a log: a page of the range opens before its
// first printed row and closes after its last; pages outside firstPage to
// lastPage are passed over. page is numbered over the whole log.
void walkLogPages(int count, double firstPage, double lastPage, const std::function<void(int page)>& openPage,
                  const std::function<void(int position)>& row, const std::function<void()>& closePage);

// The upper part of a log page down to the page number: title, contest name,
// the station line with its three labels and values, "page" text at x 180.
struct LogHeading {
    QString callLabel, bandLabel;  // "Callsign.: ", "Band.: "
    QString contestName, callsign, band, locator;
    QString pageText;              // "Page 1 of 3"
};
void printLogHeading(MmPrinter& p, const LogHeading& h);
// A column heading row at y 44, size 8 bold, the last heading ending the
// line, and the heavy rule under it; leaves the pen thin, bold off, y at 50.
void printColumnHeads(MmPrinter& p, const QList<QPair<double, QString>>& heads);
// A row's text for a stored date or time ("DD/MM/YY", "HH:MM").
QString dateText(const Recordset& r, const QString& field);
QString timeText(const Recordset& r, const QString& field);
// "Null", "Rpt" or the points grouped: what a log's points cell shows.
QString pointsCell(const Recordset& qso, const QString& pointsField);

// The part rows of a contest merged across its lists, as the summary sheets
// list their dates and sites.
struct PartRow {
    int number = 0;
    QDate startDate, endDate;
    QTime startTime, endTime;
    QString locator, site;
    qint64 altitude = 0;
};
QList<PartRow> mergedParts(const Database& db, int numContest);

}  // namespace printed
}  // namespace kx
