/*
 * Carries the log grid's column layout between the two layout tables of the database and a list of
 * grid columns. A column's position in that list is its number, kept as COLUMNA, while a row is
 * found by its field. Reading goes in two steps: the rows are fetched in key order, then laid over
 * a list the caller has already filled, so columns no row names keep what they had. Storing goes
 * the other way, field by field, in one transaction. Both directions take a table name, and a name
 * other than the two known ones raises a DbError.
 */
#include "log/ColumnLayout.h"

#include <QSqlRecord>

namespace kx {

const QString ColumnLayout::LogTable = QStringLiteral("ConfigColumns");
const QString ColumnLayout::SearchTable = QStringLiteral("CONFIGCONSULT");

namespace {

const QString kHasDxcc = QStringLiteral("SELECT count(*) FROM [ConfigColumns] WHERE [DATAFIELD] = 'DXCC'");
// The row starts hidden, in column 31, which the designed columns leave without a field.
// NUMBERFORMAT, LOCKED and ALIGNMENT are not named and take the table's defaults.
const QString kAddDxcc = QStringLiteral(
    "INSERT INTO [ConfigColumns] ([DATAFIELD], [CODI], [COLUMNA], [CAPTION], [WIDTH], [VISIBLE]) "
    "VALUES ('DXCC', 31, 31, 'DXCC', 10, 0)");
// The order matters to apply(): of two rows with the same COLUMNA, the one whose field sorts later
// is applied last and wins. rows() reads the values by their position in this list, so the two
// must change together.
const QString kRows = QStringLiteral(
    "SELECT [DATAFIELD], [CODI], [COLUMNA], [CAPTION], [NUMBERFORMAT], [WIDTH], [VISIBLE], [LOCKED], [ALIGNMENT] "
    "FROM %1 ORDER BY [DATAFIELD]");
// CAPTION is written only when the row is new; the update part leaves it out, so an existing row
// keeps its stored heading. The conflict clause needs a unique key on DATAFIELD.
const QString kStore = QStringLiteral(
    "INSERT INTO %1 ([DATAFIELD], [COLUMNA], [CAPTION], [NUMBERFORMAT], [WIDTH], [VISIBLE], [LOCKED], [ALIGNMENT]) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT ([DATAFIELD]) DO UPDATE SET "
    "[COLUMNA] = excluded.[COLUMNA], [NUMBERFORMAT] = excluded.[NUMBERFORMAT], "
    "[WIDTH] = excluded.[WIDTH], [VISIBLE] = excluded.[VISIBLE], [LOCKED] = excluded.[LOCKED], "
    "[ALIGNMENT] = excluded.[ALIGNMENT]");

// Only the two layout tables are ever named in a statement.
QString layoutTable(const QString& table)
{
    // Any case is accepted, but the constant's own spelling is returned, so the caller's text
    // never enters a statement.
    if (table.compare(ColumnLayout::SearchTable, Qt::CaseInsensitive) == 0)
        return bracket(ColumnLayout::SearchTable);
    if (table.compare(ColumnLayout::LogTable, Qt::CaseInsensitive) == 0)
        return bracket(ColumnLayout::LogTable);
    throw DbError(QStringLiteral("%1 is not a column layout table").arg(table));
}

// An empty format is stored as NULL; rows() reads it back as an empty string.
QVariant orNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

}  // namespace

QList<GridColumn> designedGridColumns()
{
    struct Designed {
        int column;
        const char* caption;
        const char* field;
        const char* format;
    };
    static const Designed designed[] = {
        {0, "Id llista", "Id llista", ""},
        {1, "Fecha", "Data", "DD/MM/YY"},
        {2, "Hora", "Hora", "HH:MM"},
        {3, "Parte", "Periode", ""},
        {4, "Indicativo", "Indicatiu", ""},
        {5, "RST env.", "RST Enviat", ""},
        {6, "Control Env.", "Control Enviat", ""},
        {7, "RST rec.", "RST Rebut", ""},
        {8, "Control Rec.", "Control Rebut", ""},
        {9, "QTH Locator", "QTH Locator", ""},
        {10, "Modo", "Mode", ""},
        {11, "Kms.", "qrb", ""},
        {12, "Puntos", "Punts", "#,##0"},
        {13, "iNDINET", "Indicatiu net", ""},
        {14, "ID Repeticio", "ID Repeticio", ""},
        {15, "ID Multiplicador", "ID Multiplicador", ""},
        {16, "ID", "ID", ""},
        {17, "Num QSO", "Num QSO", ""},
        {18, "GRID", "GRID", ""},
        {19, "Status", "Status", ""},
        {20, "NUL", "NUL", ""},
        {21, "Repe", "Repetit", ""},
        {22, "ID MULTIPLICADOR 2", "ID MULTIPLICADOR 2", ""},
        {26, "ID OFF", "ID OFF", ""},
    };
    QList<GridColumn> columns(35);
    // The columns the layout has not configured yet stay out of sight.
    for (int c = 23; c < columns.size(); ++c)
        columns[c].visible = false;
    // Columns without an entry here (23 to 25, 27 to 34) keep an empty field, so store() passes
    // over them. Column 26 gets a field and a heading but stays hidden, as visibility is not
    // touched here.
    for (const Designed& d : designed) {
        GridColumn& g = columns[d.column];
        g.caption = QString::fromUtf8(d.caption);
        g.dataField = QString::fromUtf8(d.field);
        g.numberFormat = QString::fromUtf8(d.format);
    }
    return columns;
}

namespace {

// The program's own (Spanish) heading of a field it designed a column for.
QString designedCaption(const QString& field)
{
    static const QList<GridColumn> designed = designedGridColumns();
    for (const GridColumn& g : designed)
        if (!g.dataField.isEmpty() && g.dataField.compare(field, Qt::CaseInsensitive) == 0)
            return g.caption;
    return {};
}

}  // namespace

void ColumnLayout::ensureDxccRow(const Database& db)
{
    // Asked at every opening: the write lock only where the row is missing.
    if (db.scalar(kHasDxcc).toInt() != 0)
        return;
    db.transaction([&] {
        // Asked again inside the transaction, as another station may have added the row since the
        // first look.
        if (db.scalar(kHasDxcc).toInt() == 0)
            db.exec(kAddDxcc);
    });
}

QList<LayoutRow> ColumnLayout::rows(const Database& db, const QString& table)
{
    QList<LayoutRow> out;
    for (const QSqlRecord& r : db.select(kRows.arg(layoutTable(table)))) {
        LayoutRow row;
        row.dataField = r.value(0).toString();
        row.codi = r.value(1);
        // A NULL must stay apart from 0: toInt() would turn it into 0 and the row would claim the
        // first column.
        if (!r.value(2).isNull())
            row.columna = r.value(2).toInt();
        row.caption = r.value(3).toString();
        row.numberFormat = r.value(4).toString();
        row.width = r.value(5).toInt();
        row.visible = r.value(6).toInt() != 0;
        row.locked = r.value(7).toInt() != 0;
        row.alignment = r.value(8).toInt();
        out << row;
    }
    return out;
}

ColumnCodes ColumnLayout::apply(const QList<LayoutRow>& rows, QList<GridColumn>& columns)
{
    ColumnCodes codes;
    for (const LayoutRow& row : rows) {
        // With 35 columns, 0 to 34 pass; 35, -1 or no number at all leave the row out.
        if (!row.columna || *row.columna < 0 || *row.columna >= columns.size())
            continue;
        GridColumn& c = columns[*row.columna];
        c.dataField = row.dataField;
        // The layout keeps widths, order and visibility; a heading the program
        // knows is its own, translated with the window, whatever a layout
        // stored in another language.
        const QString own = designedCaption(row.dataField);
        c.caption = own.isEmpty() ? row.caption : own;
        c.alignment = row.alignment;
        c.locked = row.locked;
        c.visible = row.visible;
        c.numberFormat = row.numberFormat;
        c.width = row.width;
        // The codes have their own bound, 51, whatever the length of the column list. A row
        // without a code clears one that an earlier row put there for the same column.
        if (*row.columna < int(codes.size()))
            codes[*row.columna] = row.codi.isNull() ? std::nullopt : std::optional<int>(row.codi.toInt());
    }
    return codes;
}

void ColumnLayout::store(const Database& db, const QString& table, const QList<GridColumn>& columns)
{
    // Made before the transaction begins, so an unknown table name throws with nothing started.
    const QString sql = kStore.arg(layoutTable(table));
    db.transaction([&] {
        for (int i = 0; i < columns.size(); ++i) {
            const GridColumn& c = columns.at(i);
            if (c.dataField.isEmpty())
                continue;
            // The values follow the order of the question marks in kStore. If two columns show the
            // same field, both write the same row and the higher column number stays.
            db.exec(sql, {c.dataField, i, c.caption, orNull(c.numberFormat), c.width, c.visible ? 1 : 0,
                          c.locked ? 1 : 0, c.alignment});
        }
    });
}

}  // namespace kx
