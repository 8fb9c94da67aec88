#include "schema/Schema.h"

#include "schema/Csv.h"
#include "schema/Database.h"
#include "schema/OutsideFiles.h"
#include "schema/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kx {

namespace {

QString resourceName(DatabaseKind kind)
{
    switch (kind) {
    case DatabaseKind::Contest:
        return QStringLiteral("contest");
    case DatabaseKind::Extres:
        return QStringLiteral("extres");
    case DatabaseKind::Predefinidos:
        return QStringLiteral("predefinidos");
    }
    return {};
}

QString readResource(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Missing built-in data %1").arg(path));
    return QString::fromUtf8(f.readAll());
}

void loadRows(const Database& db, const QString& table, const QString& csvText)
{
    const QList<QVariantList> rows = parseCsv(csvText);
    if (rows.isEmpty())
        return;
    QStringList names;
    for (const QVariant& h : rows.first())
        names << bracket(h.toString().trimmed());
    const QStringList marks(names.size(), QStringLiteral("?"));
    const QString sql = "INSERT INTO " + bracket(table) + " (" + names.join(',') + ") VALUES (" + marks.join(',') + ')';
    for (qsizetype i = 1; i < rows.size(); ++i) {
        QVariantList values = rows.at(i);
        if (values.size() != names.size())
            throw DbError(QStringLiteral("Row %1 of %2 has %3 fields, not %4")
                              .arg(i + 1)
                              .arg(table)
                              .arg(values.size())
                              .arg(names.size()));
        db.exec(sql, values);
    }
}

}  // namespace

QString Schema::fileName(DatabaseKind kind)
{
    switch (kind) {
    case DatabaseKind::Contest:
        return QStringLiteral("Contest.mdb");
    case DatabaseKind::Extres:
        return QStringLiteral("Extres.mdb");
    case DatabaseKind::Predefinidos:
        return QStringLiteral("Predefinidos.mdb");
    }
    return {};
}

void Schema::create(const QString& path, DatabaseKind kind)
{
    const QString name = resourceName(kind);
    // Built beside the target and renamed at the end, so a failure never
    // leaves a half-made database under the real name.
    const QString temp = path + QStringLiteral(".new");
    QFile::remove(temp);
    try {
        Database db = Database::create(temp);
        // A temporary file that is thrown away on failure needs no syncing.
        db.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        db.transaction([&] {
            db.execScript(readResource(":/kx/sql/" + name + ".sql"));
            const QDir data(":/kx/data/" + name);
            for (const QString& csv : data.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name))
                loadRows(db, QFileInfo(csv).completeBaseName(), readResource(data.filePath(csv)));
            // A folder named after a table holds more of its rows, one file per
            // subsystem, so each subsystem ships its own captions.
            for (const QString& table : data.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
                const QDir part(data.filePath(table));
                for (const QString& csv : part.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name))
                    loadRows(db, table, readResource(part.filePath(csv)));
            }
        });
        Database::closeFile(temp);
    } catch (...) {
        Database::closeFile(temp);
        QFile::remove(temp);
        throw;
    }
    if (QFileInfo::exists(path) || !QFile::rename(temp, path)) {
        QFile::remove(temp);
        throw DbError(QStringLiteral("No se puede crear %1.").arg(path),
                      QStringLiteral("No es pot crear %1.").arg(path));
    }
}

void Schema::layOut(const QString& folder, bool replaceShipped)
{
    if (!QDir().mkpath(folder))
        throw DbError(QStringLiteral("No se puede crear la carpeta del programa %1.").arg(folder),
                      QStringLiteral("No es pot crear la carpeta del programa %1.").arg(folder));
    for (DatabaseKind kind : {DatabaseKind::Contest, DatabaseKind::Extres, DatabaseKind::Predefinidos}) {
        const QString existing = ProgramFolder::fileIn(folder, fileName(kind));
        // Nothing of the user's is in an empty file, and the engine would
        // take it as an empty database with no tables.
        if (QFileInfo(existing).isFile() && QFileInfo(existing).size() == 0) {
            Database::closeFile(existing);
            if (!QFile::remove(existing))
                throw DbError(QStringLiteral("No se puede sustituir %1.").arg(existing),
                              QStringLiteral("No es pot substituir %1.").arg(existing));
        }
        if (QFileInfo::exists(existing)) {
            if (kind == DatabaseKind::Contest || !replaceShipped)
                continue;
            Database::closeFile(existing);
            const QString fresh = QDir(folder).filePath(fileName(kind) + QStringLiteral(".fresh"));
            QFile::remove(fresh);
            create(fresh, kind);
            QFile::remove(existing);
            if (!QFile::rename(fresh, existing))
                throw DbError(QStringLiteral("No se puede sustituir %1.").arg(existing),
                              QStringLiteral("No es pot substituir %1.").arg(existing));
            continue;
        }
        create(QDir(folder).filePath(fileName(kind)), kind);
    }
}

QStringList Schema::damaged(const QString& folder)
{
    QStringList out;
    for (DatabaseKind kind : {DatabaseKind::Contest, DatabaseKind::Extres, DatabaseKind::Predefinidos}) {
        const QString file = ProgramFolder::fileIn(folder, fileName(kind));
        try {
            const Database db = Database::openFile(file);
            for (const QString& table : ExpectedSchema::of(kind).required)
                if (!db.hasTable(table))
                    throw DbError(table);
        } catch (const DbError&) {
            Database::closeFile(file);
            out << QFileInfo(file).fileName();
        }
    }
    return out;
}

}  // namespace kx
