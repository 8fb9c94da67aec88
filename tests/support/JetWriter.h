#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

namespace kx::test {

// A small writer of Jet (Access) database files for fixtures: tables with
// their columns and rows, laid out in pages the way the mdbtools format notes
// describe, without indexes or saved queries. Only what a reader needs to
// list the tables and read every row. Memos of more than 1000 stored bytes
// are kept on pages of their own (one page, or a chain of pages), shorter
// ones in the row. Jet 4 texts of one-byte characters are
// written compressed, the others in UCS-2, as Access does; Jet 3 texts in
// Windows-1252.

enum class JetVersion { Jet3, Jet4 };

enum class JetType : unsigned char {
    Bool = 0x01,
    Byte = 0x02,
    Int = 0x03,     // 16-bit
    Long = 0x04,    // 32-bit
    Money = 0x05,   // ten-thousandths in 64 bits
    Single = 0x06,
    Double = 0x07,
    DateTime = 0x08,
    Binary = 0x09,
    Text = 0x0A,
    Ole = 0x0B,     // written Null, or the bytes given, inline
    Memo = 0x0C,
    Guid = 0x0F     // a replication id
};

struct JetColumn {
    QString name;
    JetType type = JetType::Text;
    int size = 50;  // characters of a text column, bytes of a binary one
    // A text or binary column kept at its whole size among the fixed ones,
    // a text padded with blanks.
    bool fixedLength = false;
};

// A row's values by column; a null QVariant is Null. A DateTime column takes
// a QDateTime, a QDate or a QTime (a time alone is a moment of day zero). A
// text given as a QByteArray is its stored form, written as it stands; a
// Binary column takes a QByteArray, a Guid column a QUuid.
struct JetTable {
    QString name;
    QList<JetColumn> columns;
    QList<QVariantList> rows;
    // Rows deleted and still in the pages, as Jet leaves them until the file
    // is compacted, marked 0x8000|0x4000: the one of index i right after live
    // row i (none where it is empty).
    QList<QVariantList> deletedRows;
    // Live rows (by index) an update moved: their slot, marked 0x4000, names
    // where the row went, after the table's other rows, where it is marked
    // 0x8000 so that a walk over the pages meets it only through its slot.
    QList<int> movedRows;
    // The table's properties, as Access keeps them in its catalog row
    // ("LvProp"): inline, or on pages of their own when long; none where
    // empty.
    QByteArray properties;
};

// A property as Access's table designer keeps it for a table or a column: a
// text (Description, Caption, Format) or a 16-bit number (ColumnWidth).
struct JetProperty {
    QString name;
    QVariant value;  // a QString, or an int
};
struct JetColumnProperties {
    QString column;
    QList<JetProperty> properties;
};

// A table's properties in Access's own form for its catalog row ("KKD" in
// Jet 3, "MR2" in Jet 4): the names once, then the table's own properties,
// then each column's. Longer ones than a row holds go on pages of their own.
QByteArray jetProperties(JetVersion version, const QString& table, const QList<JetProperty>& own,
                         const QList<JetColumnProperties>& columns);

// The position of a column by name, in any case; -1 when there is none.
int columnIndexOf(const JetTable& table, const QString& name);

// Writes the tables into a new file; throws std::runtime_error when a row or
// a table's page map does not fit the format's pages.
void writeJetFile(const QString& path, JetVersion version, const QList<JetTable>& tables);

// Writes the file, then reads it back with libmdb's own tools and with a
// second reader (otherReaderRows): every table must be listed and give as
// many rows as were written, and the second reader the values written (its
// integers, texts, flags, ids and binary values). Throws std::runtime_error
// otherwise, so no test runs on a fixture either reads otherwise than the
// writer meant.
void writeCheckedJetFile(const QString& path, JetVersion version, const QList<JetTable>& tables);

// Every user table of a Jet file as the npm package mdb-reader reads it, a
// reader nobody here wrote: its rows in the order it meets them, values as
// JSON gives them (moments as ISO texts, binary values as hex). Throws
// std::runtime_error, saying to run scripts/setup-deps, when node or the
// package is not installed.
QMap<QString, QList<QVariantList>> otherReaderRows(const QString& path);

// The page size of a version: 2048 or 4096 bytes.
int jetPageSize(JetVersion version);

// Days since 1899-12-30, the way Jet holds a moment: the whole days signed,
// the time of day as a fraction away from zero. A double is taken as such days.
double jetDays(const QVariant& moment);

// `mdb-export` of a table, dates as "YYYY-MM-DD HH:MM:SS"; the tool's exit
// status must be 0 or the text is empty.
QString mdbExport(const QString& path, const QString& table);
// `mdb-tables -1`: the user tables, one per line.
QStringList mdbTables(const QString& path);

}  // namespace kx::test
