/*
 * Reads, writes and deletes address records in the table Indicatius, keyed by callsign. Values
 * travel as plain lists whose positions follow fields(), so the column order in the SELECT and the
 * UPDATE, the names and the sizes must all change together. Callsigns are used exactly as given;
 * trimming and upper case are the caller's part.
 */
#include "tools/AddressBook.h"

#include <QSqlRecord>

namespace kx::addressbook {

namespace {

const QString kFind = QStringLiteral(
    "SELECT [Nom], [Direccio], [CodiPostal], [Poblacio], [Provincia], [Pais], [email] FROM [Indicatius] "
    "WHERE [Indicatiu] = ?");
// Adds a blank record and leaves an existing one alone, which relies on Indicatiu being unique in
// the table.
const QString kAdd = QStringLiteral(
    "INSERT OR IGNORE INTO [Indicatius] ([Indicatiu], [Nom], [Direccio], [CodiPostal], [Poblacio], [Provincia], "
    "[Pais], [email]) VALUES (?, '', '', '', '', '', '', '')");
const QString kUpdate = QStringLiteral(
    "UPDATE [Indicatius] SET [Nom] = ?, [Direccio] = ?, [CodiPostal] = ?, [Poblacio] = ?, [Provincia] = ?, "
    "[Pais] = ?, [email] = ? WHERE [Indicatiu] = ?");
const QString kRemove = QStringLiteral("DELETE FROM [Indicatius] WHERE [Indicatiu] = ?");

}  // namespace

const QStringList& fields()
{
    static const QStringList f = {QStringLiteral("Nom"),       QStringLiteral("Direccio"), QStringLiteral("CodiPostal"),
                                  QStringLiteral("Poblacio"),  QStringLiteral("Provincia"), QStringLiteral("Pais"),
                                  QStringLiteral("email")};
    return f;
}

// Matches fields() by position: the third entry, 15, is for CodiPostal. Nothing here cuts or
// rejects longer values.
const QList<int>& fieldSizes()
{
    static const QList<int> sizes = {100, 100, 15, 50, 50, 50, 200};
    return sizes;
}

std::optional<QStringList> find(const Database& contest, const QString& indicatiu)
{
    const QList<QSqlRecord> rows = contest.select(kFind, {indicatiu});
    if (rows.isEmpty())
        return std::nullopt;
    QStringList values;
    for (int i = 0; i < fields().size(); ++i)
        values.append(rows.first().value(i).toString());
    return values;
}

void save(const Database& contest, const QString& indicatiu, const QStringList& values)
{
    QVariantList params;
    // A short list or a null string becomes "", so the columns receive empty text and not NULL.
    for (int i = 0; i < fields().size(); ++i)
        params.append(i < values.size() && !values.at(i).isNull() ? values.at(i) : QStringLiteral(""));
    // Last, because the callsign fills the final placeholder, the one in the WHERE clause.
    params.append(indicatiu);
    // Both statements share a transaction, so a failed update does not leave a blank new record
    // behind.
    contest.transaction([&] {
        contest.exec(kAdd, {indicatiu});
        contest.exec(kUpdate, params);
    });
}

void remove(const Database& contest, const QString& indicatiu)
{
    contest.exec(kRemove, {indicatiu});
}

}  // namespace kx::addressbook
