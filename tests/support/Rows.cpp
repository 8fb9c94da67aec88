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
        for (auto v = row.cbegin(); v != row.cend(); ++v)
            fields << v.key() + u'='
                          + (v->isNull() ? QStringLiteral("<null>")
                                         : QString::fromLatin1(v->typeName()) + u':' + v->toString());
        lines << fields.join(u'|');
    }
    return lines;
}

}  // namespace kx::test
