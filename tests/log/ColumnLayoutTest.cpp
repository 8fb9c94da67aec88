/*
 * Checks how stored layout rows turn into grid columns and back. Rows are read from a table of the
 * contest database and applied over the designed columns, which yields the columns and, apart from
 * them, a code for each; storing writes the columns back to their rows. A row finds its column by
 * number when applied, but a column finds its row by field name when stored. Some tests work on
 * rows in memory, the others on the database in a temporary program folder.
 */
#include "log/ColumnLayout.h"

#include "support/TempFolder.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace kx;

namespace {

// Opens the database by its bare name, so a ProgramFolderFixture has to exist first; the tests
// that call this create one at their start.
Database contestDb()
{
    return Database::open(QStringLiteral("Contest.mdb"));
}

// Builds a layout row with defaults for what a case does not care about. The code and the column
// can both be empty, as they can be in a stored row.
LayoutRow row(const char* field, QVariant codi, std::optional<int> column, const char* caption,
              const char* format = "", int width = 600, bool visible = true, bool locked = false, int alignment = 0)
{
    return {QString::fromLatin1(field), codi, column, QString::fromLatin1(caption), QString::fromLatin1(format),
            width, visible, locked, alignment};
}

// The columns are numbered 0 to 34. Number 23 is designed without a field, and number 26 has one
// but is hidden.
TEST(ColumnLayoutTest, DesignedGridHas35ColumnsWithTheDesignedFields)
{
    const QList<GridColumn> g = designedGridColumns();
    ASSERT_EQ(g.size(), 35);
    EXPECT_EQ(g.at(1).dataField, "Data");
    EXPECT_EQ(g.at(1).numberFormat, "DD/MM/YY");
    EXPECT_EQ(g.at(12).numberFormat, "#,##0");
    EXPECT_EQ(g.at(26).dataField, "ID OFF");
    EXPECT_TRUE(g.at(23).dataField.isEmpty());
    EXPECT_FALSE(g.at(26).visible);
}

// Applies rows to a fresh designed grid and looks at one column and its code. Rows go in order, so
// of two rows for column 3 the second one decides both.
TEST(ColumnLayoutTest, AppliesEachRowToTheColumnItNames)
{
    struct Case {
        const char* name;
        QList<LayoutRow> rows;
        int column;
        GridColumn expected;
        std::optional<int> code;
    };
    // What column 3 looks like untouched. The cases with a skipped row compare against it to show
    // that nothing spilled over into the grid.
    GridColumn designed3 = designedGridColumns().at(3);
    // Column 35 is one past the end, since the last is 34. The caption of a field the program
    // knows is replaced by its own, "Indicatiu" by "Indicativo", while that of an unknown one such
    // as B FIELD is kept as stored.
    const std::vector<Case> cases = {
        {"every property",
         {row("INDICATIU", 4, 4, "Indicativo", ">", 1335, true, false, 0)},
         4,
         {"INDICATIU", "Indicativo", ">", 1335, true, false, 0},
         4},
        {"hidden and locked",
         {row("ID", 16, 16, "ID", "", 600, false, true, 1)},
         16,
         {"ID", "ID", "", 600, false, true, 1},
         16},
        {"a row past the last column is skipped", {row("X", 40, 35, "X")}, 3, designed3, std::nullopt},
        {"a row without a column is skipped", {row("X", 40, std::nullopt, "X")}, 3, designed3, std::nullopt},
        {"the later row of one column wins",
         {row("A FIELD", 1, 3, "first"), row("B FIELD", 2, 3, "second")},
         3,
         {"B FIELD", "second", "", 600, true, false, 0},
         2},
        {"a heading stored in another language gives way to the program's own",
         {row("INDICATIU", 4, 4, "Indicatiu", ">", 1335, true, false, 0)},
         4,
         {"INDICATIU", "Indicativo", ">", 1335, true, false, 0},
         4},
        {"a row without a code leaves the code empty",
         {row("PERIODE", QVariant(), 3, "Parte")},
         3,
         {"PERIODE", "Parte", "", 600, true, false, 0},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<GridColumn> columns = designedGridColumns();
        // Changes `columns` in place and returns the codes separately, because a GridColumn has no
        // member for them.
        const ColumnCodes codes = ColumnLayout::apply(c.rows, columns);
        EXPECT_EQ(columns.at(c.column), c.expected);
        // Empty both for a column no row reached and for one whose row has a null code.
        EXPECT_EQ(codes.at(c.column), c.code);
    }
}

// A NULL number format must arrive as an empty string, and the column number and width must arrive
// unchanged.
TEST(ColumnLayoutTest, ReadsTheShippedLayoutWithANullFormatAsNone)
{
    test::ProgramFolderFixture folder;
    const QList<LayoutRow> rows = ColumnLayout::rows(contestDb(), ColumnLayout::LogTable);
    ASSERT_FALSE(rows.isEmpty());
    for (const LayoutRow& r : rows) {
        if (r.dataField == "ID LLISTA") {
            EXPECT_TRUE(r.numberFormat.isEmpty());
            EXPECT_EQ(r.columna, 0);
            EXPECT_EQ(r.width, 1005);
        }
    }
    // A table such as QSO makes the call throw, so a caller cannot mistake it for a layout without
    // rows.
    EXPECT_THROW(ColumnLayout::rows(contestDb(), QStringLiteral("QSO")), DbError);
}

TEST(ColumnLayoutTest, TheCountryRowIsAddedOnceWhenMissing)
{
    test::ProgramFolderFixture folder;
    const Database db = contestDb();
    // Makes sure the row is missing, whatever the database came with, so that the first call below
    // has to add it.
    db.exec(QStringLiteral("DELETE FROM [ConfigColumns] WHERE [DATAFIELD] = 'DXCC'"));
    ColumnLayout::ensureDxccRow(db);
    // The second call finds the row and must leave it alone; the count of one below depends on
    // that.
    ColumnLayout::ensureDxccRow(db);
    const QList<QSqlRecord> rows = db.select(QStringLiteral(
        "SELECT [CODI], [COLUMNA], [CAPTION], [WIDTH], [VISIBLE], [NUMBERFORMAT] FROM [ConfigColumns] "
        "WHERE [DATAFIELD] = 'dxcc'"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).value(0).toInt(), 31);
    EXPECT_EQ(rows.at(0).value(1).toInt(), 31);
    EXPECT_EQ(rows.at(0).value(2).toString(), "DXCC");
    // The row starts out narrow and hidden, with no number format, so adding it does not change
    // what the user sees.
    EXPECT_EQ(rows.at(0).value(3).toInt(), 10);
    EXPECT_EQ(rows.at(0).value(4).toInt(), 0);
    EXPECT_TRUE(rows.at(0).value(5).isNull());
}

// Loads the stored layout, changes it as a user might, stores it and reads the rows one by one. It
// covers an updated row, a field that moved, a field new to the table and a field no longer shown.
TEST(ColumnLayoutTest, StoresEveryColumnThatShowsAFieldAndNothingElse)
{
    test::ProgramFolderFixture folder;
    const Database db = contestDb();
    QList<GridColumn> columns = designedGridColumns();
    // Puts the stored layout over the designed one first, so that the changes below are the
    // differences between grid and table.
    ColumnLayout::apply(ColumnLayout::rows(db, ColumnLayout::LogTable), columns);
    columns[4].width = 2000;                                       // a widened callsign column
    columns[4].caption = "Indicatiu";                              // shown in Catalan
    columns[0] = {"MULTIPLICADORS", "Mult.", "", 575, true, false, 1};  // a field moved to another column
    // Emptied so that the field sits in one column. With two, its single row could not tell which
    // position to keep.
    columns[23] = GridColumn();                                      // ... from the one it was in
    columns[30] = {"NEW FIELD", "New", "#,##0", 700, true, true, 2};   // a field without a row yet
    ColumnLayout::store(db, ColumnLayout::LogTable, columns);

    // The state expected of one field's row after storing. A null `codi` or `format` stands for
    // NULL in the table.
    struct Case {
        const char* field;
        int column, width, visible, locked, alignment;
        QVariant codi;
        QVariant format;
    };
    // The moved field keeps its code 23 although it is now in column 0, so a code is not rewritten
    // with the position. ID LLISTA keeps column 0 as well: it was pushed out of the grid, and its
    // row is not touched.
    const std::vector<Case> cases = {
        {"INDICATIU", 4, 2000, 1, 0, 0, 4, ">"},
        {"Multiplicadors", 0, 575, 1, 0, 1, 23, QVariant()},
        {"NEW FIELD", 30, 700, 1, 1, 2, QVariant(), "#,##0"},
        // No column shows it any more: its row stays as it was.
        {"ID LLISTA", 0, 1005, 0, 1, 1, 0, QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const QList<QSqlRecord> rows = db.select(
            QStringLiteral("SELECT [COLUMNA], [WIDTH], [VISIBLE], [LOCKED], [ALIGNMENT], [CODI], [NUMBERFORMAT] "
                           "FROM [ConfigColumns] WHERE [DATAFIELD] = ?"),
            {QString::fromLatin1(c.field)});
        // One row per field: storing updates the row that exists instead of adding another, even
        // though the grid spells the moved field in capitals.
        ASSERT_EQ(rows.size(), 1);
        const QSqlRecord& r = rows.first();
        EXPECT_EQ(r.value(0).toInt(), c.column);
        EXPECT_EQ(r.value(1).toInt(), c.width);
        EXPECT_EQ(r.value(2).toInt(), c.visible);
        EXPECT_EQ(r.value(3).toInt(), c.locked);
        EXPECT_EQ(r.value(4).toInt(), c.alignment);
        // Compared before the number, because toInt() gives 0 for NULL too and 0 is a real code,
        // that of ID LLISTA.
        EXPECT_EQ(r.value(5).isNull(), c.codi.isNull());
        if (!c.codi.isNull()) {
            EXPECT_EQ(r.value(5).toInt(), c.codi.toInt());
        }
        // The moved column has an empty format, which is stored as NULL and not as empty text.
        EXPECT_EQ(r.value(6).isNull(), c.format.isNull());
        EXPECT_EQ(r.value(6).toString(), c.format.toString());
    }
    // The stored heading stays the one the layout had: the language does not pin it.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT [CAPTION] FROM [ConfigColumns] WHERE [DATAFIELD] = 'INDICATIU'")),
              "Indicativo");
    // A new row has no earlier heading to keep, so it takes the one shown in the grid.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT [CAPTION] FROM [ConfigColumns] WHERE [DATAFIELD] = 'NEW FIELD'")), "New");
    // Columns without a field give no row.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM [ConfigColumns] WHERE [DATAFIELD] = ''")).toInt(), 0);
}

}  // namespace
