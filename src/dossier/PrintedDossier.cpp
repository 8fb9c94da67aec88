/*
 * Draws the dossier on paper, one chosen list after another. printDossiers loads a list, calls the
 * function of each ticked section, and then adds the picture pages and the contact log. The
 * sections share the printer's current position, font size and style: most start where the last
 * one stopped, so their order matters and each sets the style it needs. The summary is the
 * exception, with its frame and heading at fixed positions.
 */
#include "dossier/PrintedDossier.h"

#include "printing/MmPrinter.h"
#include "printing/PrintedText.h"
#include "printing/QsoLog.h"
#include "schema/Recordset.h"
#include "scoring/Recount.h"
#include "shell/Formats.h"

#include <QDateTime>
#include <QTemporaryDir>

namespace kx::dossier {

namespace {

QString tr(int idioma, const char* es, const char* ca)
{
    // Both texts are UTF-8 literals; any language other than 0 gets the Catalan one.
    return QString::fromUtf8(idioma == 0 ? es : ca);
}

// The grey box with its shadow and the heading text in it, at height y.
void headingBox(MmPrinter& p, double y, const QString& text, bool endLine)
{
    // The fill comes first so that the text lands on top of it. With y = 25 the box covers 25 to
    // 30, and the shadow runs one unit outside it, at 31 below and 81 to the right.
    p.fill(15, y, 80, y + 5, QColor(128, 128, 128));
    p.line(15, y + 6, 81, y + 6);
    p.line(81, y, 81, y + 6);
    p.moveTo(18, y);
    p.print(text, endLine);
}

// Leaves the printer bold and italic at size 12, so callers reset what they don't want. With
// endLine false the position stays on the heading's line, where countAfterHeading puts its number.
void sectionHeading(MmPrinter& p, const QString& text, bool endLine)
{
    p.setFontSize(12);
    p.setBold(true);
    p.setItalic(true);
    p.printLine();
    headingBox(p, p.y(), text, endLine);
}

// Entries in n columns from x0; the line ends after the last column, and
// once more at the end unless the last entry ended it (or always).
void columns(MmPrinter& p, const QStringList& texts, int n, double x0, double pitch, bool alwaysEnd)
{
    int k = 0;
    for (const QString& t : texts) {
        ++k;
        // The column runs from 1 to n. With n = 6, entry 6 has remainder 0 and goes to column 6,
        // which ends the line; entry 7 goes back to column 1. From x0 20 and pitch 30 these stand
        // at 170 and 20.
        const int c = k % n == 0 ? n : k % n;
        p.printAt(x0 + (c - 1) * pitch, t, c == n);
    }
    // Twelve entries in six columns have already ended their line, so only alwaysEnd adds another.
    // An empty list still moves down one line.
    if (alwaysEnd || k == 0 || k % n != 0)
        p.printLine();
}

QStringList entryTexts(const QList<Entry>& entries, bool withEmptyKey)
{
    QStringList out;
    // A key "JN11" with count 3 becomes "JN11 (3)". Dropping empty keys here also keeps them out
    // of the count, since callers count the texts returned.
    for (const Entry& e : entries)
        if (withEmptyKey || !e.key.isEmpty())
            out << e.key + QStringLiteral(" (") + QString::number(e.quants) + QStringLiteral(")");
    return out;
}

// The count after a heading at x 82, then an empty line.
void countAfterHeading(MmPrinter& p, qsizetype n)
{
    p.setItalic(false);
    p.setBold(false);
    // The box shadow ends at 81, so the number stands just to its right, in plain type, and ends
    // the heading's line.
    p.printAt(82, printed::bare(n), true);
    p.printLine();
}

}  // namespace

void printFrame(MmPrinter& p, const QString& title, const QString& dates)
{
    p.line(10, 10, 200, 10);
    p.line(10, 10, 10, 280);
    p.line(10, 280, 200, 280);
    // The right side starts at 20, not 10, and the short line at 20 closes it, which leaves the
    // upper right corner open for the title.
    p.line(200, 280, 200, 20);
    p.line(100, 20, 200, 20);
    p.setFont(QStringLiteral("Times New Roman"), 14, MmPrinter::Bold | MmPrinter::Italic);
    // textWidth depends on the current font, so the font is set before measuring. A title 80 wide
    // starts at 120 and ends at 200. The font name stays in force for the sections that follow,
    // which change only size and style.
    p.moveTo(200 - p.textWidth(title), 12);
    p.printLine(title);
    p.setFontSize(12);
    p.setBold(false);
    p.moveTo(195 - p.textWidth(dates), 22);
    p.printLine(dates);
    p.setItalic(false);
}

void printSummary(MmPrinter& p, const ListDossier& l, int idioma)
{
    p.setFontSize(12);
    p.setBold(true);
    p.setItalic(true);
    p.printLine();
    // This heading has a fixed height, so the summary has to be the first section on its page,
    // right after printFrame.
    headingBox(p, 25, tr(idioma, "Datos generales", "Dades generals"), true);
    p.setItalic(false);
    p.printLine();
    p.setFontSize(14);
    p.printAt(18, l.titol, true);
    p.setFontSize(8);
    p.printLine();
    p.setFontSize(10);
    p.setBold(false);
    p.printAt(18,
              QString::number(l.qsos) + QStringLiteral(" QSOs, ") + QString::number(l.repetits)
                  + tr(idioma, " duplicados, ", " duplicats, ") + QString::number(l.nuls) + tr(idioma, " nulos.", " nuls."),
              true);
    p.printLine();
    p.setFontSize(11);
    // Switches bold on for the value only and off again, so the next label comes out plain.
    const auto figure = [&](const QString& label, qint64 value) {
        p.printAt(18, label);
        p.setBold(true);
        p.printAt(60, printed::grouped(value), true);
        p.setBold(false);
    };
    figure(tr(idioma, "Puntos QSOs : ", "Punts QSOs : "), l.sumaPunts);
    figure(tr(idioma, "Multiplicadores : ", "Multiplicadors : "), l.multiplicadors);
    figure(tr(idioma, "PUNTUACION FINAL : ", "PUNTUACIÓ FINAL : "), l.puntuacioFinal);
    p.printLine();
    p.setFontSize(10);
    p.printAt(18, tr(idioma, "Mejor DX : ", "Millor DX : "));
    // Without a best contact only the label is printed, and the line is still ended below.
    if (l.bestDx) {
        p.print(l.bestDx->indicatiu + QStringLiteral(", "));
        p.print(formatNumber(l.bestDx->qrb.toDouble(), u"#,###") + QStringLiteral(" Kms. en ") + l.bestDx->locator);
    }
    p.printLine();
    // Without a valid square the line starts from a count of none.
    QString line = QString::number(l.validSquares) + tr(idioma, " cuadrículas", " quadrícules");
    // The country part is left out at zero: 12 squares and 3 countries read "12 cuadrículas, 3
    // DXCCs", no countries just "12 cuadrículas".
    if (l.validCountries >= 1)
        line += QStringLiteral(", ") + QString::number(l.validCountries) + QStringLiteral(" DXCCs");
    line += QStringLiteral(", ") + (l.meanDistance ? formatNumber(*l.meanDistance, u"#,##0") : QString())
        + QStringLiteral(" Kms/QSO.");
    p.printAt(18, line, true);
    p.printLine();
}

void printTop10(MmPrinter& p, const ListDossier& l)
{
    sectionHeading(p, QStringLiteral("Top 10 DX"), true);
    p.setItalic(false);
    p.printLine();
    // The heading is already printed, so an empty list shows "Top 10 DX" with nothing under it;
    // the mail leaves the heading out as well.
    if (l.qsoRecords == 0)
        return;
    p.setFontSize(10);
    p.setBold(false);
    const double y0 = p.y();
    double bottom = y0;
    int rank = 0;
    for (const DxQso& q : l.top10) {
        ++rank;
        const double x0 = rank <= 5 ? 13 : 108;
        // Ranks 1 to 5 fill the column at 13. Rank 6 goes back up to the first row and starts the
        // column at 108. With seven contacts the right column has two rows, so the left one
        // decides where the section ends.
        if (rank == 6)
            p.setY(y0);
        p.printAt(x0, QString::number(rank) + QStringLiteral(". ") + q.indicatiu);
        p.printAt(x0 + 30, q.locator);
        p.printAt(x0 + 47, q.qrb.toString() + QStringLiteral(" kms."));
        p.setItalic(true);
        p.printAt(x0 + 63, QStringLiteral("(") + formatDate(q.data) + QStringLiteral(" ") + formatTime(q.hora)
                               + QStringLiteral(")"),
                  true);
        p.setItalic(false);
        bottom = std::max(bottom, p.y());
    }
    // The next section starts below the longer column, never over it.
    p.setY(bottom);
}

void printSquares(MmPrinter& p, const ListDossier& l, int idioma)
{
    // Built before the heading because the heading's count is the number of these texts.
    const QStringList texts = entryTexts(l.squares, false);
    sectionHeading(p, tr(idioma, "Resumen QTHs", "Resum QTHs"), false);
    countAfterHeading(p, texts.size());
    if (texts.isEmpty())
        return;
    p.setFontSize(10);
    columns(p, texts, 6, 20, 30, true);
}

void printCountries(MmPrinter& p, const ListDossier& l, int idioma)
{
    // Countries with an empty key are printed and counted, unlike the squares.
    const QStringList texts = entryTexts(l.countries, true);
    sectionHeading(p, tr(idioma, "Resumen DXCC", "Resum DXCC"), false);
    countAfterHeading(p, texts.size());
    if (texts.isEmpty())
        return;
    p.setFontSize(10);
    columns(p, texts, 6, 20, 30, false);
}

void printDistricts(MmPrinter& p, const ListDossier& l, int idioma)
{
    sectionHeading(p, tr(idioma, "Distritos EA", "Districtes EA"), true);
    p.setItalic(false);
    p.setFontSize(10);
    p.setBold(false);
    p.printLine();
    // With no districts, columns() still moves down one line, so the next heading keeps its
    // distance.
    columns(p, entryTexts(l.districts, true), 6, 20, 30, false);
}

void printBands(MmPrinter& p, const ListDossier& l, int idioma)
{
    sectionHeading(p, tr(idioma, "Distancias", "Distàncies"), true);
    p.setItalic(false);
    p.setBold(false);
    p.setFontSize(10);
    p.printLine();
    QStringList texts;
    // A null pK would also convert to 0, so it is ruled out first and such a band gets no padding.
    // Only a real 0 puts "00" before the text.
    for (const DistanceBand& b : l.bands) {
        // Only the band from 0 km is padded: "000 - 100 Kms.".
        const bool first = !b.pK.isNull() && b.pK.toLongLong() == 0;
        texts << (first ? QStringLiteral("00") : QString()) + b.mensa + QStringLiteral(" (") + QString::number(b.quants)
                + QStringLiteral(")");
    }
    // Four wider columns, at 20, 60, 100 and 140, because the band texts are longer than the keys
    // of the other sections.
    columns(p, texts, 4, 20, 40, false);
}

QString datesText(const Database& db, int idLlista)
{
    // A list without periods gives an empty string, so printFrame prints an empty dates line.
    Recordset parts = db.query(
        QStringLiteral("SELECT * FROM [Periodes] WHERE [NUM LLISTA] = ? ORDER BY [NUM PERIODE]"), {idLlista});
    if (parts.isEmpty())
        return {};
    // Starts from a far future and a far past value, so that the first valid period replaces both.
    QDateTime first(QDate(2099, 12, 31), QTime(0, 0));
    QDateTime last(QDate(1901, 1, 1), QTime(0, 0));
    for (parts.moveFirst(); !parts.eof(); parts.moveNext()) {
        // All periods are compared, because their numbers need not follow time. Qt takes midnight
        // when the date is valid but the time is not; an invalid date is passed over.
        const QDateTime start(parts.date(QStringLiteral("DATA INICI")), parts.time(QStringLiteral("HORA INICI")));
        const QDateTime end(parts.date(QStringLiteral("DATA FINAL")), parts.time(QStringLiteral("HORA FINAL")));
        if (start.isValid() && start <= first)
            first = start;
        if (end.isValid() && end >= last)
            last = end;
    }
    return QStringLiteral("Del ") + formatDate(first.date()) + QStringLiteral(" (") + formatTime(first.time())
        + QStringLiteral(") al ") + formatDate(last.date()) + QStringLiteral(" (") + formatTime(last.time())
        + QStringLiteral(")");
}

bool printDossiers(MmPrinter& p, const Database& db, const ContestDossier& contest, const QList<int>& lists,
                   const Sections& s, int idioma, const PictureMaker& map, const PictureMaker& chart,
                   QWidget* parent)
{
    bool printed = false;
    // Holds the pictures and is deleted with its contents on return. The file names are the same
    // for each list, so a picture has to be placed before the next list is started.
    QTemporaryDir pictures;
    for (int id : lists) {
        const ListDossier l = listDossier(db, id, contest.tipusDeControls);
        const QString title = contest.denominacio + QStringLiteral(" - ") + l.titol;
        // The frame, with title and dates, belongs to the summary; without that tick the period
        // dates are not even read.
        if (s.summary) {
            printFrame(p, title, datesText(db, id));
            printSummary(p, l, idioma);
        }
        if (s.top10)
            printTop10(p, l);
        if (s.squares)
            printSquares(p, l, idioma);
        if (s.countries)
            printCountries(p, l, idioma);
        if (s.districts)
            printDistricts(p, l, idioma);
        if (s.bands)
            printBands(p, l, idioma);
        // Ends the text sections before the picture pages change the orientation.
        p.endDocument();
        printed = printed || s.summary || s.top10 || s.squares || s.countries || s.districts || s.bands;

        const auto picturePage = [&](const PictureMaker& maker, const QString& name) {
            printed = true;
            const QString file = pictures.filePath(name);
            QString why;
            // An empty maker or a failed picture is not an error: the page still goes out with its
            // title.
            const bool made = maker && maker(id, file, &why);
            p.setOrientation(QPageLayout::Landscape);
            p.setFontName(QStringLiteral("Arial"));
            p.setFontSize(14);
            // Centres the title over the 270 wide picture, moved 5 to the right: a title 70 wide
            // starts at 105.
            p.moveTo((270 - p.textWidth(title)) / 2 + 5, 5);
            p.printLine(title);
            if (made)
                p.picture(file, 0, 20, 270, 190);
            p.newPage();
            // Set back after the new page so that the following log or the next list starts in
            // portrait.
            p.setOrientation(QPageLayout::Portrait);
        };
        if (s.map)
            picturePage(map, QStringLiteral("map.jpg"));
        if (s.chart)
            picturePage(chart, QStringLiteral("chart.jpg"));
        if (s.log) {
            printed = true;
            // Opening a log takes its multiplier credits off; the log shows them counted again.
            RecalcularMultiplicadors(db, id);
            ImprimirLog(p, db, contest.numContest, id, 1, 1000, parent);
        }
        p.endDocument();
    }
    // True as soon as one section was ticked for any list; false for an empty list of ids or no
    // ticks at all.
    return printed;
}

}  // namespace kx::dossier
