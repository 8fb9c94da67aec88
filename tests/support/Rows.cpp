/*
 * Reads database rows into forms that tests can compare and print. rowsOf keeps the values as
 * variants and linesOf writes them out with their types, while the two QSO readers flatten each
 * row to plain text through joinedFrom.
 */
#include "support/Rows.h"

#include <QSqlRecord>

namespace kx::test {

QList<QVariantMap> rowsOf(const Database& db, const QString& table, const QStringList& fields)
{
    QStringList names;
    for (const QString& f : fields)
        names << bracket(f);
    QList<QVariantMap> out;
    for (const QSqlRecord& r :
         db.select("SELECT " + (names.isEmpty() ? QStringLiteral("*") : names.join(',')) + " FROM " + bracket(table) +
                   " ORDER BY rowid")) {
        QVariantMap row;
        for (int i = 0; i < r.count(); ++i)
            row.insert(r.fieldName(i), r.value(i));
        out << row;
    }
    return out;
}

QStringList linesOf(const QList<QVariantMap>& rows)
{
    QStringList lines;
    for (const QVariantMap& row : rows) {
        QStringList fields;
        // A QVariantMap runs in key order, so fields come out sorted by name whatever the table's
        // order: a null in A and a qlonglong 5 in B give "A=<null>|B=qlonglong:5".
        for (auto v = row.cbegin(); v != row.cend(); ++v)
            fields << v.key() + u'='
                          + (v->isNull() ? QStringLiteral("<null>")
                                         : QString::fromLatin1(v->typeName()) + u':' + v->toString());
        lines << fields.join(u'|');
    }
    return lines;
}

namespace {

// Columns before first are left out: qsoLinesByKey passes 1 to skip the key it selects in front.
QString joinedFrom(const QSqlRecord& r, int first)
{
    QStringList values;
    for (int i = first; i < r.count(); ++i)
        values << r.value(i).toString();
    return values.join(u' ');
}

}  // namespace

QStringList qsoLines(const Database& db, int list, const QString& fields, const QString& order)
{
    QStringList out;
    // fields and order become part of the SQL as they stand; only the list number is bound.
    for (const QSqlRecord& r :
         db.select("SELECT " + fields + " FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY " + order, {list}))
        out << joinedFrom(r, 0);
    return out;
}

QMap<qint64, QString> qsoLinesByKey(const Database& db, int list, const QString& fields)
{
    QMap<qint64, QString> out;
    // The map sorts by key, so the query needs no ORDER BY.
    for (const QSqlRecord& r : db.select("SELECT [ID], " + fields + " FROM [QSO] WHERE [ID LLISTA] = ?", {list}))
        out.insert(r.value(0).toLongLong(), joinedFrom(r, 1));
    return out;
}

}  // namespace kx::test
