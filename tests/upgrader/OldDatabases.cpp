/*
 * Builds the two folders an upgrade test works on: an installation of an earlier release and the
 * release folder that replaces it. The old database starts as today's schema, gets its QSOs while
 * that schema is whole, and is then cut down to the asked shape. The program files and the old
 * shipped files hold short texts, so a test can tell by content which folder a file came from.
 */
#include "upgrader/OldDatabases.h"

#include "schema/Schema.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QSqlField>
#include <QSqlRecord>

namespace kx::test {

namespace {

using kx::test::writeFile;

void fillLog(const Database& db)
{
    ContestBuilder b(db);
    const int two = b.list(List().band(144));
    const int seventy = b.list(List().band(432).factor(2.0));
    for (const char* call : {"EA6AB", "EB8CD", "EA9EF", "EA1ABC", "F6ABC", "F6ABC/P1", "F6ABC/P", "DL/EA3XYZ",
                             "EA3XYZ/5"})
        b.qso(two, Qso().call(QString::fromLatin1(call)).dxcc(QStringLiteral("??")));
    b.qso(two, Qso().set(QStringLiteral("INDICATIU"), QVariant()).set(QStringLiteral("INDICATIU NET"), QVariant()).dxcc(QStringLiteral("??")));
    b.qso(seventy, Qso().call(QStringLiteral("G4ABC")).locator(QStringLiteral("IO91AA")).dxcc(QStringLiteral("??")));
}

void dropField(const Database& db, const QString& table, const QString& field)
{
    db.exec("ALTER TABLE " + bracket(table) + " DROP COLUMN " + bracket(field));
}

}  // namespace

// Places in the list are compared, since as text "2.10" sorts before "2.4". For "2.9", at place
// 10, the countries are there (2.4 is at 4) and the list factor is not (2.10 is at 11). A version
// outside the list, such as "1.03", keeps all four parts.
OldShape shapeOf(const QString& version)
{
    static const QStringList order = {"2.0", "2.1", "2.2", "2.3", "2.4", "2.4b", "2.5", "2.6", "2.7", "2.8", "2.9",
                                      "2.10", "2.11", "2.11.2", "2.12", "2.13", "2.14", "2.15", "2.16", "2.17"};
    const qsizetype at = order.indexOf(version);
    OldShape s;
    if (at < 0)
        return s;
    s.countries = at >= order.indexOf("2.4");
    s.listFactor = at >= order.indexOf("2.10");
    s.labelSlots = at >= order.indexOf("2.11");
    s.addressBook = at >= order.indexOf("2.12");
    return s;
}

OldInstallation::OldInstallation(const QString& version) : OldInstallation(version, shapeOf(version)) {}

OldInstallation::OldInstallation(const QString& version, const OldShape& shape)
{
    writeFile(file("kestrelog"), "old program");
    writeFile(file("Extres.mdb"), "old reference data");
    writeFile(file("Predefinidos.mdb"), "old templates");
    QDir(path()).mkdir("VoiceKeyer");
    Schema::create(contestFile(), DatabaseKind::Contest);
    const Database d = db();
    fillLog(d);
    d.execScript(QStringLiteral("PRAGMA foreign_keys=OFF"));
    // SQLite refuses to drop a column that a view or trigger names, so these go before dropField
    // runs. IF EXISTS is needed because dropping a view also drops its triggers, which may still
    // follow in these rows.
    for (const QSqlRecord& r : d.select("SELECT type, name FROM sqlite_master WHERE type IN ('view', 'trigger')"))
        d.exec("DROP " + r.value(0).toString() + " IF EXISTS " + bracket(r.value(1).toString()));
    for (const char* index : {"QSO.ix_list_scoring", "QSO.ix_list_distance", "QSO.ix_list_time", "QSO.ix_list_serial",
                              "QSO.ix_list_sent", "QSO.ix_list_credited", "QSO.ix_list_country"})
        d.exec("DROP INDEX " + bracket(QString::fromLatin1(index)));
    d.exec("CREATE VIEW [LLIBRE] AS SELECT * FROM [QSO]");
    // The stations' serial holds and the record of the QSOs' changes came with this program.
    d.exec("DROP TABLE [SerialHolds]");
    d.exec("DROP TABLE [QSO canvis]");
    if (!shape.countries)
        dropField(d, "QSO", "DXCC");
    if (!shape.listFactor)
        dropField(d, "Llistes", "FactorMultiplicador");
    if (!shape.labelSlots) {
        dropField(d, "Etiqueta Usuari", "NumQSOs");
        dropField(d, "Etiquetes Predefinides", "NumQSOs");
        dropField(d, "Contingut Etiqueta Usuari", "NumQSO");
        dropField(d, "Contingut Etiquetes Predefinides", "NumQSO");
    }
    if (!shape.addressBook)
        d.exec("DROP TABLE [Indicatius]");
    d.exec("UPDATE [Versio] SET [VERSIO] = ?", {version});
    d.execScript(QStringLiteral("PRAGMA foreign_keys=ON"));
    Database::closeFile(contestFile());
}

QString OldInstallation::file(const QString& name) const
{
    return QDir(path()).filePath(name);
}

Database OldInstallation::db() const
{
    return Database::openFile(contestFile());
}

ReleaseFolder::ReleaseFolder()
{
    Schema::layOut(path());
    // Unlike closeFile this takes no path, so the tests build their ReleaseFolder before they open
    // a database themselves.
    Database::closeAll();
    writeFile(file("kestrelog"), "new program");
    writeFile(file("RogerBeep.wav"), "beep");
    writeFile(file("RogerBeepK.wav"), "beep k");
    writeFile(file("Stop.wav"), "stop");
}

QString ReleaseFolder::file(const QString& name) const
{
    return QDir(path()).filePath(name);
}

QString fileText(const QString& path)
{
    return QString::fromUtf8(readBytes(path));
}

}  // namespace kx::test
