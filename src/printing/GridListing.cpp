/*
 * Lays out a table of log rows in millimetres and prints it through an MmPrinter. The caller gives
 * the columns, a row count and a callback for the values; grid widths become column widths, and
 * the values pass through listingCell() on their way to the page. The heading is printed again
 * after a page break, and it leaves behind the font size, pen width and right edge that the rows
 * rely on.
 */
#include "printing/GridListing.h"

#include "log/QsoGridModel.h"
#include "printing/MmPrinter.h"
#include "printing/PrintedText.h"

namespace kx {

double listingWidth(QPageLayout::Orientation o) { return o == QPageLayout::Landscape ? 270 : 190; }
double listingHeight(QPageLayout::Orientation o) { return o == QPageLayout::Landscape ? 190 : 270; }

// With 190 mm and grid widths 100 and 300, 184 mm remain after the gaps, so the columns get 3 + 46
// = 49 and 3 + 138 = 141. If the grid widths add up to 0, the rest is shared equally.
QList<double> listingWidths(const QList<ListingColumn>& columns, double usable)
{
    const double text = usable - 3.0 * double(columns.size());
    double total = 0;
    for (const ListingColumn& c : columns)
        total += c.gridWidth;
    QList<double> widths;
    for (const ListingColumn& c : columns)
        widths << 3 + (total > 0 ? c.gridWidth * text / total : text / double(columns.size()));
    return widths;
}

QString listingCell(const QVariant& value, const ListingColumn& column)
{
    QString pattern = column.numberFormat;
    const bool exchange = column.field.compare(QLatin1String("CONTROL ENVIAT"), Qt::CaseInsensitive) == 0 ||
                          column.field.compare(QLatin1String("CONTROL REBUT"), Qt::CaseInsensitive) == 0;
    // The three-digit pattern replaces the column's own; a null, or a text with no leading number
    // above 0, keeps the column's pattern.
    if (exchange && !value.isNull() && printed::leadingNumber(value.toString()) > 0)
        pattern = QStringLiteral("000");
    return QsoGridModel::display(value, column.field, pattern);
}

void printGridListing(MmPrinter& p, QPageLayout::Orientation orientation, const QString& title,
                      const QList<ListingColumn>& columns, int rows,
                      const std::function<QVariant(int row, const QString& field)>& value)
{
    const double width = listingWidth(orientation);
    const double height = listingHeight(orientation);
    const double text = width - 3.0 * double(columns.size());
    const QList<double> widths = listingWidths(columns, width);
    p.setOrientation(orientation);
    p.setFont(QStringLiteral("Arial"), 10);

    double end = 3;
    const auto heading = [&] {
        double size = 14;
        p.setFontSize(size);
        // Drops one point at a time and stops at 1 point, so that an overlong title cannot loop
        // for ever.
        while (size > 1 && p.textWidth(title) >= text)
            p.setFontSize(--size);
        p.moveTo((text - p.textWidth(title)) / 2, 0);
        p.printLine(title);
        p.moveTo(3, 20);
        p.setFontSize(10);
        // A heading wider than its column goes on under itself, word by
        // word; only a single word wider than the column is cut.
        QList<QStringList> heads;
        qsizetype lines = 1;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            QStringList wrapped;
            const QString head = QsoGridModel::display(columns[i].caption, QString(), columns[i].numberFormat);
            for (QString word : head.split(u' ', Qt::SkipEmptyParts)) {
                while (!word.isEmpty() && p.textWidth(word) > widths[i])
                    word.chop(1);
                const QString joined = wrapped.isEmpty() ? QString() : wrapped.last() + u' ' + word;
                if (!wrapped.isEmpty() && p.textWidth(joined) <= widths[i])
                    wrapped.last() = joined;
                else
                    wrapped << word;
            }
            lines = qMax(lines, wrapped.size());
            heads << wrapped;
        }
        double x = 3;
        // The headings go out line by line across the columns, since the printer works down the
        // page; a column with fewer lines prints an empty text there.
        for (qsizetype line = 0; line < lines; ++line) {
            x = 3;
            for (qsizetype i = 0; i < columns.size(); ++i) {
                p.printAt(x, line < heads[i].size() ? heads[i][line] : QString());
                x += widths[i];
            }
            p.printLine();
        }
        // The row rules end where the heading's rule does.
        end = x;
        p.setPenWidth(10);
        const double y = p.y();
        p.line(3, y, end, y);
        p.setY(y + 1);
        p.setPenWidth(1);
    };

    heading();
    for (int r = 0; r < rows; ++r) {
        double x = 3;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const QString cell = listingCell(value(r, columns[i].field), columns[i]);
            // Right-aligned text stops 3 mm short of the next column: in a 49 mm column at 3, a 10
            // mm text runs from 39 to 49.
            p.setX(columns[i].rightAligned ? x + widths[i] - p.textWidth(cell) - 3 : x);
            p.print(cell);
            x += widths[i];
        }
        p.printLine();
        const double y = p.y() - 0.3;
        p.line(3, y, end, y);
        // line() leaves the position on the rule, so the row's y is put back.
        p.setY(y + 0.3);
        // Checked after the row is printed: the row that crosses the height stays on this page,
        // and the last row brings no page with headings alone.
        if (y > height && r + 1 < rows) {
            p.newPage();
            heading();
        }
    }
    p.endDocument();
}

}  // namespace kx
