#include "schema/Database.h"
#include "schema/OutsideFiles.h"
#include "schema/ProgramFolder.h"
#include "schema/Recordset.h"
#include "schema/Schema.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace kx;

namespace {

// A database of this version in a folder of its own, changed by `script`
// as a file from elsewhere may come.
QString madeFile(const QTemporaryDir& dir, DatabaseKind kind, const QString& script)
{
    const QString path = dir.filePath(Schema::fileName(kind));
    Schema::create(path, kind);
    if (!script.isEmpty()) {
        const Database db = Database::openFile(path);
        db.execScript("PRAGMA foreign_keys=OFF;" + script);
        Database::closeFile(path);
    }
    return path;
}

// The refusal of the file, or "" when it is taken.
QString verdict(const QString& path, const ExpectedSchema& expected)
{
    try {
        checkOutsideFile(Database::openOutside(path), expected, true);
    } catch (const DbError& e) {
        return e.message();
    }
    return {};
}

TEST(OutsideFiles, OnlyWhatThisVersionWritesIsTaken)
{
    struct Case {
        const char* what;
        DatabaseKind kind;
        const char* script;
        const char* refusal;  // "" when taken
    };
    const std::vector<Case> cases = {
        {"as written", DatabaseKind::Contest, "", ""},
        {"reference data as written", DatabaseKind::Extres, "", ""},
        {"templates as written", DatabaseKind::Predefinidos, "", ""},
        {"an older release without the address book", DatabaseKind::Contest, "DROP TABLE [Indicatius];", ""},
        {"a table and an index of its own", DatabaseKind::Contest,
         "CREATE TABLE [Notes] ([x] TEXT); CREATE INDEX [Notes.x] ON [Notes] ([x]);", ""},
        {"a view in place of a table", DatabaseKind::Extres,
         "DROP TABLE [Usuaris]; CREATE VIEW [Usuaris] AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
         "SELECT i AS [Usuari], '' AS [HoraConnexio], '' AS [Control], 0 AS [IDLlista], 0 AS [ActualitzarLlista] FROM n;",
         "[Usuaris] is a view, not a table"},
        {"a table in place of a view", DatabaseKind::Contest,
         "DROP VIEW [LLIBRE]; CREATE TABLE [LLIBRE] ([ID] INTEGER);", "[LLIBRE] is a table, not a view"},
        {"a trigger that drops new QSOs", DatabaseKind::Contest,
         "CREATE TRIGGER [keep.out] BEFORE INSERT ON [QSO] BEGIN SELECT RAISE(IGNORE); END;",
         "unknown trigger [keep.out]"},
        {"a view of its own", DatabaseKind::Predefinidos, "CREATE VIEW [Big] AS SELECT zeroblob(100000000);",
         "unknown view [Big]"},
        {"a saved query changed", DatabaseKind::Contest,
         "DROP VIEW [LLIBRE]; CREATE VIEW [LLIBRE] AS SELECT * FROM [QSO], [QSO], [QSO];",
         "the view [LLIBRE] is not this version's"},
        {"a write trigger changed", DatabaseKind::Contest,
         "DROP TRIGGER [LLIBRE.delete]; CREATE TRIGGER [LLIBRE.delete] INSTEAD OF DELETE ON [LLIBRE] BEGIN "
         "DELETE FROM [QSO]; END;",
         "the trigger [LLIBRE.delete] is not this version's"},
        {"a missing table", DatabaseKind::Contest, "DROP TABLE [Periodes];", "no table [Periodes]"},
        {"a computed column", DatabaseKind::Contest,
         "ALTER TABLE [QSO] ADD COLUMN [Big] BLOB AS (zeroblob(100000000));", "[QSO].[Big] is a computed column"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = madeFile(dir, c.kind, QString::fromUtf8(c.script));
        EXPECT_EQ(verdict(path, ExpectedSchema::of(c.kind)).toStdString(), c.refusal);
    }
}

TEST(OutsideFiles, AFileOfTablesOnlyRefusesEveryViewAndTrigger)
{
    const ExpectedSchema expected = ExpectedSchema::tablesOnly({"Dades generals", "QSO"});
    struct Case {
        const char* what;
        const char* script;
        const char* refusal;
    };
    const std::vector<Case> cases = {
        {"tables only, with one of its own", "CREATE TABLE [Extra] ([x])", ""},
        {"a view in place of a table", "DROP TABLE [QSO]; CREATE VIEW [QSO] AS SELECT 1 AS [ID]",
         "[QSO] is a view, not a table"},
        {"a trigger", "CREATE TRIGGER [t] AFTER INSERT ON [QSO] BEGIN SELECT 1; END", "unknown trigger [t]"},
        {"no contest table", "DROP TABLE [Dades generals]", "no table [Dades generals]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("KXfile.Mdb");
        {
            const Database db = Database::create(path);
            db.execScript(QStringLiteral("CREATE TABLE [Dades generals] ([NUM CONTEST] INTEGER, [DENOMINACIO] TEXT);"
                                         "CREATE TABLE [QSO] ([ID] INTEGER, [ID LLISTA] INTEGER);")
                          + QString::fromUtf8(c.script));
            Database::closeFile(path);
        }
        EXPECT_EQ(verdict(path, expected).toStdString(), c.refusal);
    }
}

// Whatever passes the schema check, no statement over the file runs past the
// time given, and no value longer than the size given is read.
TEST(OutsideFiles, StatementsOverAFileFromOutsideAreBounded)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("KXbig.Mdb");
    {
        const Database db = Database::create(path);
        db.exec("CREATE TABLE [Dades generals] ([NUM CONTEST] INTEGER, [DENOMINACIO] TEXT)");
        db.exec("INSERT INTO [Dades generals] VALUES (1, ?), (2, 'short')", {QString(300000, QChar('x'))});
        Database::closeFile(path);
    }
    const Database f = Database::openOutside(path, {500, 100000});
    EXPECT_EQ(f.scalar("SELECT [DENOMINACIO] FROM [Dades generals] WHERE [NUM CONTEST] = 2").toString(), "short");
    const struct {
        const char* what;
        const char* sql;
        const char* error;
    } cases[] = {
        {"an endless query", "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n",
         "stopped after 0.5 s"},
        {"a value longer than allowed", "SELECT [DENOMINACIO] FROM [Dades generals] WHERE [NUM CONTEST] = 1",
         "string or blob too big"},
        {"a value made longer than allowed", "SELECT zeroblob(100000000)", "string or blob too big"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            f.scalar(QString::fromUtf8(c.sql));
            ADD_FAILURE() << "read";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.error))) << e.message().toStdString();
        }
    }
    // The bounds belong to that file alone.
    QTemporaryDir own;
    ProgramFolder::setPath(own.path());
    Schema::layOut(own.path());
    EXPECT_EQ(Database::open("Contest.mdb").scalar("SELECT length(zeroblob(2000000))").toInt(), 2000000);
    Database::closeAll();
    ProgramFolder::setPath({});
}

// A write that the database drops (a trigger ignoring it) is an error, and
// never gives the key of another row.
TEST(OutsideFiles, AWriteThatChangedNothingIsAnError)
{
    QTemporaryDir dir;
    ProgramFolder::setPath(dir.path());
    Schema::layOut(dir.path());
    const Database db = Database::open("Contest.mdb");
    db.exec("INSERT INTO [Dades generals] ([DENOMINACIO]) VALUES ('Kept')");
    const qint64 kept = db.lastInsertId();
    db.exec("CREATE TRIGGER [keep.out] BEFORE INSERT ON [Dades generals] BEGIN SELECT RAISE(IGNORE); END");
    db.exec("CREATE TRIGGER [keep.still] BEFORE UPDATE ON [Dades generals] BEGIN SELECT RAISE(IGNORE); END");
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"an insert, then its key", [&] {
             db.exec("INSERT INTO [Dades generals] ([DENOMINACIO]) VALUES ('Dropped')");
             (void)db.lastInsertId();
         }},
        {"a recordset's new row", [&] {
             Recordset rs = db.table("Dades generals");
             rs.addNew();
             rs.setValue("DENOMINACIO", "Dropped");
             rs.update();
         }},
        {"a recordset's changed row", [&] {
             Recordset rs = db.query("SELECT * FROM [Dades generals]");
             rs.edit();
             rs.setValue("DENOMINACIO", "Changed");
             rs.update();
         }},
    };
    for (const auto& [what, write] : cases) {
        SCOPED_TRACE(what);
        EXPECT_THROW(write(), DbError);
        EXPECT_EQ(db.scalar("SELECT count(*) FROM [Dades generals]").toInt(), 1);
        EXPECT_EQ(db.scalar("SELECT [DENOMINACIO] FROM [Dades generals] WHERE [NUM CONTEST] = ?", {kept}).toString(),
                  "Kept");
    }
    // A stored row gives its key again.
    db.exec("DROP TRIGGER [keep.out]");
    db.exec("INSERT INTO [Dades generals] ([DENOMINACIO]) VALUES ('Stored')");
    EXPECT_EQ(db.scalar("SELECT [DENOMINACIO] FROM [Dades generals] WHERE [NUM CONTEST] = ?", {db.lastInsertId()})
                  .toString(),
              "Stored");
    Database::closeAll();
    ProgramFolder::setPath({});
}

}  // namespace
