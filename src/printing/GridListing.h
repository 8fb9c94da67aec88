#pragma once

#include <QList>
#include <QPageLayout>
#include <QString>
#include <QVariant>

#include <functional>

namespace kx {

class MmPrinter;

// One column of the printed listing of the log grid, as the grid shows it.
struct ListingColumn {
    QString caption;
    QString field;
    QString numberFormat;
    double gridWidth = 0;   // only the ratios between columns count
    bool rightAligned = false;
};

// The usable width and height of a listing page in mm: 190 x 270 upright,
// 270 x 190 turned.
double listingWidth(QPageLayout::Orientation orientation);
double listingHeight(QPageLayout::Orientation orientation);

// Column widths in mm: each 3 mm of gap plus its share of the rest in
// proportion to its grid width, so that they fill `usable` exactly.
QList<double> listingWidths(const QList<ListingColumn>& columns, double usable);

// A cell as the grid shows it: the value by the column's pattern, except
// that a sent or received exchange starting with a number above 0 shows at
// least three digits (7 as 007).
QString listingCell(const QVariant& value, const ListingColumn& column);

// Prints the listing: on each page the title (shrunk until it fits) and the
// column headings (cut to their column), then one ruled line per row. The
// document is ended.
void printGridListing(MmPrinter& printer, QPageLayout::Orientation orientation, const QString& title,
                      const QList<ListingColumn>& columns, int rows,
                      const std::function<QVariant(int row, const QString& field)>& value);

}  // namespace kx
