#pragma once

#include "schema/Database.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>

namespace kx {

// One column of the log grid: the QSO field it shows and how.
struct GridColumn {
    QString dataField;     // empty: the column shows nothing and is never stored
    QString caption;
    QString numberFormat;  // "#,##0", "DD/MM/YY", "HH:MM", ">" (upper case) or ""
    int width = 1005;      // twips
    bool visible = true;
    bool locked = false;
    int alignment = 3;     // 0 left, 1 right, 2 centre, 3 general
    bool operator==(const GridColumn&) const = default;
};

// The 35 columns (0 to 34) the log grid is built with, before any layout.
QList<GridColumn> designedGridColumns();

// One row of a layout table (ConfigColumns, CONFIGCONSULT).
struct LayoutRow {
    QString dataField;
    QVariant codi;
    std::optional<int> columna;
    QString caption;
    QString numberFormat;  // Null reads as ""
    int width = 0;
    bool visible = false;
    bool locked = false;
    int alignment = 0;
};

// `CodisColumna`: the layout code shown in each grid column, 0 to 50;
// columns no row configured hold nothing.
using ColumnCodes = std::array<std::optional<int>, 51>;

// The grid's column layout as the logging database keeps it: applied when
// a log window opens, stored back when it closes.
class ColumnLayout {
public:
    static const QString LogTable;     // "ConfigColumns", the log of one list
    static const QString SearchTable;  // "CONFIGCONSULT", the search view

    // The log view's table always holds the country column's row.
    static void ensureDxccRow(const Database& db);
    // The rows of a layout table in key order.
    static QList<LayoutRow> rows(const Database& db, const QString& table);
    // Puts each row into the column it names (rows past the last column are
    // skipped; of two rows for one column the later wins) and returns the
    // codes of the columns.
    static ColumnCodes apply(const QList<LayoutRow>& rows, QList<GridColumn>& columns);
    // Writes every column that shows a field into the row of that field,
    // adding the row when missing. Codes are never written and rows of
    // fields no column shows stay as they are.
    static void store(const Database& db, const QString& table, const QList<GridColumn>& columns);
};

}  // namespace kx
