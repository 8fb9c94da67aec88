/*
 * Turns stored values into printed text, splits a log into pages and draws the fixed parts of a
 * page. walkLogPages() only works out positions and calls back for opening, rows and closing, so
 * the drawing stays with its caller. The heading, column heads and footer go to set millimetre
 * positions and change the printer's font and position as they go, so a caller sets its own font
 * afterwards.
 */
#include "printing/PrintedText.h"

#include "printing/MmPrinter.h"
#include "shell/Formats.h"
#include "shell/Messages.h"
#include "shell/StartUp.h"

#include <cmath>

namespace kx::printed {

namespace {

// Part rows that are the same in every list print once.
const QString kMergedParts = QStringLiteral(
    "SELECT [NUM PERIODE], [DATA INICI], [HORA INICI], [DATA FINAL], [HORA FINAL], [QTH LOCATOR], [NOM QTH], "
    "[ALTITUD] FROM [Periodes] WHERE [NUM CONTEST] = ? "
    "GROUP BY [NUM PERIODE], [DATA INICI], [HORA INICI], [DATA FINAL], [HORA FINAL], [QTH LOCATOR], [NOM QTH], "
    "[ALTITUD] ORDER BY [NUM PERIODE], [DATA INICI], [HORA INICI], [DATA FINAL], [HORA FINAL], [QTH LOCATOR], "
    "[NOM QTH], [ALTITUD]");

}  // namespace

QString versionFooter()
{
    return QStringLiteral("Log printed with Kestrelog software. Ver. %1.%2. %3")
        .arg(kProgramVersion.major)
        .arg(kProgramVersion.minor)
        .arg(WebAddress);
}

QString plainFooter() { return QStringLiteral("Log printed with Kestrelog software. ") + WebAddress; }

void printFooter(MmPrinter& p, const QString& footer)
{
    p.setFontSize(8);
    p.setBold(false);
    p.setItalic(false);
    p.moveTo(5, 262);
    p.printLine(footer);
}

QString bare(qint64 value) { return QLatin1Char(' ') + QString::number(value); }

void printBareRight(MmPrinter& p, double right, qint64 value, bool endLine)
{
    p.setX(right - p.textWidth(QString::number(value)));
    p.print(bare(value), endLine);
}

QString grouped(qint64 value) { return formatNumber(double(value), u"#,##0"); }
QString groupedOrBlank(qint64 value) { return formatNumber(double(value), u"#,###"); }

// Blanks are skipped even between digits, so "1 2" gives 12. A second point or any other character
// ends the number: "1.2.3" gives 1.2 and "2,5" gives 2. A lone sign or an empty text fails the
// conversion and gives 0.
double leadingNumber(const QString& text)
{
    QString digits;
    bool point = false;
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        digits += text[i++];
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isSpace())
            continue;
        if (c.isDigit())
            digits += c;
        else if (c == QLatin1Char('.') && !point) {
            point = true;
            digits += c;
        } else
            break;
    }
    bool ok = false;
    const double v = digits.toDouble(&ok);
    return ok ? v : 0;
}

// Adding 39 before the whole division rounds up: 80 QSOs give 119 / 40 = 2 pages, 81 give 120 / 40
// = 3, and none give 0.
int pageCount(int qsos) { return (qsos + QsosPerPage - 1) / QsosPerPage; }

void sayNoQsos(QWidget* parent, const QString& listTitle)
{
    beep();
    sayAsIs(parent, MsgIcon::Exclamation, QStringLiteral("No hay QSOs en la lista ") + listTitle,
            QStringLiteral("Atención"));
}

void walkLogPages(int count, double firstPage, double lastPage, const std::function<void(int page)>& openPage,
                  const std::function<void(int position)>& row, const std::function<void()>& closePage)
{
    // Pages 2 to 3 cover positions 41 to 120. The limits may be fractional: from page 1.5 the
    // range starts at 21, but a page opens only at its first position, so nothing prints before
    // 41. That is why a row needs open as well as printed.
    const double first = (firstPage - 1) * QsosPerPage + 1;
    const double last = lastPage * QsosPerPage;
    bool open = false;
    for (int n = 1; n <= count; ++n) {
        const bool printed = first <= n && n <= last;
        if (n % QsosPerPage == 1 && printed) {
            openPage((n - 1) / QsosPerPage + 1);
            open = true;
        }
        if (printed && open)
            row(n);
        // A page closes when full or at the log's end, so 85 QSOs close at 40, 80 and 85, even
        // where the range stopped earlier within the page.
        if ((n % QsosPerPage == 0 || n == count) && open) {
            closePage();
            open = false;
        }
    }
}

void printLogHeading(MmPrinter& p, const LogHeading& h)
{
    p.setFont(QStringLiteral("Arial"), 24);
    p.moveTo(60, 0);
    p.printLine(QStringLiteral("V-U-SHF Contest Log"));
    p.setFontSize(18);
    // Centres the name on x 100: a name 40 mm wide starts at 80 and ends at 120.
    p.printAt((200 - p.textWidth(h.contestName)) / 2, h.contestName, true);
    p.printLine();
    p.setY(p.y() + 2);
    p.setFontSize(12);
    p.setItalic(true);
    // Labels in italics and values in bold share one line: no call here ends it, so y stays put
    // until the printLine() after the values.
    p.printAt(5, h.callLabel);
    p.printAt(60, h.bandLabel);
    p.printAt(105, QStringLiteral("QTH Locator.: "));
    p.setItalic(false);
    p.setBold(true);
    p.printAt(25, h.callsign);
    p.printAt(75, h.band + QStringLiteral(" Mhz."));
    p.printAt(135, h.locator);
    p.setBold(false);
    p.printLine();
    p.printLine();
    p.setFontSize(8);
    p.printAt(180, h.pageText, true);
}

void printColumnHeads(MmPrinter& p, const QList<QPair<double, QString>>& heads)
{
    p.setY(44);
    p.setFontSize(8);
    p.setBold(true);
    // Only the last heading ends the line, so that y then lies below the row and the rule can be
    // placed 1 mm under it.
    for (qsizetype i = 0; i < heads.size(); ++i)
        p.printAt(heads[i].first, heads[i].second, i == heads.size() - 1);
    p.setPenWidth(10);
    const double y = p.y() + 1;
    p.line(3, y, 197, y);
    p.setPenWidth(1);
    p.setBold(false);
    p.setY(50);
}

QString dateText(const Recordset& r, const QString& field) { return formatDate(r.date(field)); }
QString timeText(const Recordset& r, const QString& field) { return formatTime(r.time(field)); }

// The order decides: a QSO flagged both NUL and REPETIT shows "Null".
QString pointsCell(const Recordset& qso, const QString& pointsField)
{
    if (qso.flag(QStringLiteral("NUL")))
        return QStringLiteral("Null");
    if (qso.flag(QStringLiteral("REPETIT")))
        return QStringLiteral("Rpt");
    return grouped(qso.integer(pointsField));
}

// Parts merge only when all eight fields agree; if one list has another locator, the same part
// number comes out twice.
QList<PartRow> mergedParts(const Database& db, int numContest)
{
    QList<PartRow> parts;
    Recordset r = db.query(kMergedParts, {numContest});
    for (r.moveFirst(); !r.eof(); r.moveNext()) {
        PartRow part;
        part.number = int(r.integer(QStringLiteral("NUM PERIODE")));
        part.startDate = r.date(QStringLiteral("DATA INICI"));
        part.startTime = r.time(QStringLiteral("HORA INICI"));
        part.endDate = r.date(QStringLiteral("DATA FINAL"));
        part.endTime = r.time(QStringLiteral("HORA FINAL"));
        part.locator = r.text(QStringLiteral("QTH LOCATOR"));
        part.site = r.text(QStringLiteral("NOM QTH"));
        part.altitude = r.integer(QStringLiteral("ALTITUD"));
        parts << part;
    }
    return parts;
}

}  // namespace kx::printed
