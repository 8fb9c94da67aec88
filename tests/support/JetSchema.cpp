/*
 * Turns today's schema into test fixtures for Jet files and checks what came out of them. The
 * columns are read from a fresh SQLite file made by Schema::create, and each is given a Jet type
 * from its declared type, default and name. jetValueOf turns a stored value into what the Jet
 * writer takes, and expectedValue goes the other way, giving what the database should hold
 * afterwards. expectSameRows uses the latter to compare a whole table, so a change to one
 * conversion usually needs its counterpart changed too.
 */
#include "support/JetSchema.h"

#include <QHash>
#include <QPair>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>

namespace kx::test {

namespace {

// Dates and times can't be told from other texts by their declared type, so the name decides, in
// any case of letters.
bool isMoment(const QString& name)
{
    static const QStringList moments = {"DATA", "HORA", "DATA INICI", "HORA INICI", "DATA FINAL", "HORA FINAL",
                                        "DATA OPTIMITZACIO", "DATA BACKUP", "ENVIO QSL", "HORACONNEXIO", "CONTROL", "DATAHORA",
                                        "DIF"};
    return moments.contains(name.toUpper());
}

}  // namespace

QList<SchemaColumn> schemaColumns(DatabaseKind kind, const QString& table)
{
    static QHash<int, QString> files;
    // Static, so the schema files last as long as the cached paths to them and are removed when
    // the program ends.
    static QTemporaryDir dir;
    // Asked for every row a fixture makes: each table is read once a run.
    static QHash<QPair<int, QString>, QList<SchemaColumn>> read;
    const QPair<int, QString> key(int(kind), table);
    if (const auto it = read.constFind(key); it != read.constEnd())
        return *it;
    if (!files.contains(int(kind))) {
        const QString f = dir.filePath(QStringLiteral("schema%1.sqlite").arg(int(kind)));
        Schema::create(f, kind);
        files.insert(int(kind), f);
    }
    QList<SchemaColumn> out;
    const Database db = Database::openFile(files.value(int(kind)));
    // The default comes as SQL text, so a zero default is the string "0". The last value is the
    // column's place in the primary key, 0 where it has none.
    for (const QSqlRecord& r : db.select("PRAGMA table_info(" + bracket(table) + ")"))
        out << SchemaColumn{r.value(1).toString(), r.value(2).toString().toUpper(), r.value(3).toInt() != 0,
                            r.value(4).toString(), r.value(5).toInt() != 0};
    read.insert(key, out);
    return out;
}

QList<JetColumn> jetColumnsOf(DatabaseKind kind, const QString& table)
{
    QList<JetColumn> out;
    for (const SchemaColumn& s : schemaColumns(kind, table)) {
        JetColumn c{s.name, JetType::Text, 255};
        const QString n = s.name.toUpper();
        if (s.type.contains(QLatin1String("INT"))) {
            // A required integer that defaults to 0 counts as a flag. This is tested before the
            // names, so it wins over them.
            if (s.notNull && s.defaultValue == QLatin1String("0"))
                c.type = JetType::Bool;
            else if (n == QLatin1String("PERIODE") || n == QLatin1String("NUM PERIODE"))
                c.type = JetType::Int;
            else
                c.type = JetType::Long;
        } else if (s.type.contains(QLatin1String("REAL"))) {
            c.type = n == QLatin1String("FACTORMULTIPLICADOR") ? JetType::Single : JetType::Double;
            // Overrides the Double just set: this REAL column holds a moment as a number of days.
            if (n == QLatin1String("DIF"))
                c.type = JetType::DateTime;
        } else if (isMoment(s.name)) {
            c.type = JetType::DateTime;
        } else if (n.startsWith(QLatin1String("COMENTARIS"))) {
            c.type = JetType::Memo;
        }
        out << c;
    }
    return out;
}

QVariant jetValueOf(const JetColumn& column, const QVariant& stored)
{
    // Ahead of the null test because a Yes/No column has no null: a null becomes false.
    if (column.type == JetType::Bool)
        return stored.toInt() != 0;
    if (stored.isNull())
        return {};
    if (column.type == JetType::DateTime) {
        const QString text = stored.toString();
        // The length tells the form: "21:35:00" has 8 characters, "2024-05-01" has 10, and the
        // rest are read as date and time together.
        if (text.size() == 8)
            return QTime::fromString(text, QStringLiteral("HH:mm:ss"));
        if (text.size() == 10)
            return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (column.type == JetType::Single)
        return QVariant::fromValue(stored.toFloat());
    return stored;
}

QVariant expectedValue(const JetColumn& column, const QVariant& written)
{
    if (column.type == JetType::Bool)
        return written.toBool() ? 1 : 0;
    if (written.isNull() || !written.isValid())
        return {};
    switch (column.type) {
    case JetType::DateTime:
        // Stays a number of days, as its column is REAL: a time of 06:00 is expected as 0.25.
        if (column.name.compare(QLatin1String("DIF"), Qt::CaseInsensitive) == 0)
            return jetDays(written);
        if (written.typeId() == QMetaType::QTime)
            return written.toTime().toString(QStringLiteral("HH:mm:ss"));
        if (written.typeId() == QMetaType::QDate)
            return written.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        return written.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case JetType::Single: {
        // The shortest text that reads back as the same single.
        char text[32];
        // Widening the single 0.1 directly would give 0.10000000149; going through the text "0.1"
        // gives the double 0.1. to_chars writes no terminator, hence the length.
        const auto end = std::to_chars(text, text + sizeof text, written.toFloat()).ptr;
        return QString::fromLatin1(text, int(end - text)).toDouble();
    }
    case JetType::Double:
        return written.toDouble();
    case JetType::Byte:
    case JetType::Int:
    case JetType::Long:
        return written.toLongLong();
    default:
        return written.toString();
    }
}

void expectSameRows(const Database& db, const JetTable& written, const QStringList& skip,
                    const QHash<QString, QVariant>& fixed)
{
    const QList<QVariantMap> rows = rowsOf(db, written.name);
    // Fatal, since the loop below indexes both lists with the same r. It leaves only this
    // function, and the calling test goes on.
    ASSERT_EQ(rows.size(), written.rows.size()) << written.name.toStdString();
    for (int r = 0; r < rows.size(); ++r) {
        for (int i = 0; i < written.columns.size(); ++i) {
            const JetColumn& c = written.columns[i];
            if (skip.contains(c.name, Qt::CaseInsensitive))
                continue;
            // Stays invalid, which counts as null below, if the row has no such field.
            QVariant actual;
            for (auto it = rows[r].cbegin(); it != rows[r].cend(); ++it) {
                if (it.key().compare(c.name, Qt::CaseInsensitive) == 0)
                    actual = it.value();
            }
            // Names in `fixed` must match the column's case exactly, unlike those in `skip`. A
            // written row shorter than the column list gives an invalid value here, expected as
            // null, or as 0 for a flag.
            const QVariant expected = fixed.contains(c.name) ? fixed.value(c.name) : expectedValue(c, written.rows[r].value(i));
            const std::string where = QStringLiteral("%1 row %2 field %3").arg(written.name).arg(r + 1).arg(c.name).toStdString();
            if (expected.isNull()) {
                EXPECT_TRUE(actual.isNull()) << where << ": " << actual.toString().toStdString();
            } else if (expected.typeId() == QMetaType::Double) {
                // Checked apart because a null converts to 0 and would pass as a written zero.
                EXPECT_FALSE(actual.isNull()) << where;
                EXPECT_NEAR(actual.toDouble(), expected.toDouble(), 1e-9) << where;
            } else if (expected.typeId() == QMetaType::LongLong || expected.typeId() == QMetaType::Int) {
                EXPECT_FALSE(actual.isNull()) << where;
                EXPECT_EQ(actual.toLongLong(), expected.toLongLong()) << where;
            } else {
                EXPECT_FALSE(actual.isNull()) << where;
                EXPECT_EQ(actual.toString().toStdString(), expected.toString().toStdString()) << where;
            }
        }
    }
}

}  // namespace kx::test
