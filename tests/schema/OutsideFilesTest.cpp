/*
 * Checks how the database layer treats files that other programs or other stations wrote. The
 * first tests build a file, alter it with SQL and compare the refusal text word for word, or read
 * it under limits on time, value size and memory. The later ones lay out a shared folder, connect
 * to it, let another process alter a file there, and then read or write through the connection
 * already open. Refusals arrive as DbError, whose message() is what the user reads and whose
 * what() carries the engine's own words. The program folder and the open databases are shared by
 * the whole process, so tests that set or connect a folder close the databases and reset it before
 * they end.
 */
#include "schema/Database.h"
#include "schema/OutsideFiles.h"
#include "schema/ProgramFolder.h"
#include "schema/Recordset.h"
#include "schema/Schema.h"

#include "support/ContestBuilder.h"
#include "support/OtherMachines.h"
#include "support/PeakMemory.h"
#include "support/TempFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

using namespace kx;
using namespace kx::test;

namespace {

// A database of this version in a folder of its own, changed by `script`
// as a file from elsewhere may come.
QString madeFile(const QTemporaryDir& dir, DatabaseKind kind, const QString& script)
{
    const QString path = dir.filePath(Schema::fileName(kind));
    Schema::create(path, kind);
    if (!script.isEmpty()) {
        // With foreign keys enforced, SQLite deletes a table's rows before dropping it, which
        // could cascade into other tables or fail. Switching enforcement off lets a script drop or
        // rebuild a table and touch nothing else.
        const Database db = Database::openFile(path);
        db.execScript("PRAGMA foreign_keys=OFF;" + script);
        // The connection is closed before the path is handed back, so whoever checks the file next
        // opens it with the script's changes in place.
        Database::closeFile(path);
    }
    return path;
}

// The refusal of the file, or "" when it is taken.
QString verdict(const QString& path, const ExpectedSchema& expected)
{
    // Opening and checking sit in the same try, because a refusal may come from either: the engine
    // may reject the schema while the file is opened, before checkOutsideFile compares anything.
    // Both end up as the same kind of text for the caller.
    try {
        checkOutsideFile(Database::openOutside(path), expected, true);
    } catch (const DbError& e) {
        return e.message();
    }
    return {};
}

// The rule shown by the table: tables unknown to the program are accepted, and so are plain,
// non-unique indexes on columns of known tables, the absence of some objects that earlier releases
// lacked, and other quoting or spacing. Anything that could run code, compute values or reject and
// replace rows is refused, whatever it is called.
TEST(OutsideFiles, OnlyWhatThisVersionWritesIsTaken)
{
    // The texts are plain pointers, so a script built at run time has to stay alive in a variable
    // of the test for as long as the cases are used.
    struct Case {
        const char* what;
        DatabaseKind kind;
        const char* script;
        const char* refusal;  // "" when taken
    };
    // These two arrays own the bytes that grid.constData() and retired.constData() point to in the
    // table below. They must be declared before it and must not be changed or replaced by
    // temporaries.
    const QByteArray grid = gridMadeComputed().toUtf8();
    const QByteArray retired = Schema::retiredObjects(DatabaseKind::Contest).toUtf8();
    // Scripts that set writable_schema edit the text in sqlite_master directly, which gives files
    // that no ordinary CREATE or ALTER would produce, such as a trigger whose name starts with
    // sqlite_. The refusals are compared whole, so a change in the wording of a message has to be
    // made here too. A %1 in a refusal stands for the absolute path of the file, which is known
    // only once the case has its folder.
    const std::vector<Case> cases = {
        {"as written", DatabaseKind::Contest, "", ""},
        {"reference data as written", DatabaseKind::Extres, "", ""},
        {"templates as written", DatabaseKind::Predefinidos, "", ""},
        {"an older release without the address book", DatabaseKind::Contest, "DROP TABLE [Indicatius];", ""},
        {"an earlier release without the serial holds", DatabaseKind::Contest, "DROP TABLE [SerialHolds];", ""},
        {"a table of its own", DatabaseKind::Contest, "CREATE TABLE [Notes] ([x] TEXT UNIQUE);", ""},
        {"an index of its own on a table of its own", DatabaseKind::Contest,
         "CREATE TABLE [Notes] ([x] TEXT); CREATE INDEX [Notes.x] ON [Notes] ([x]);", "[Notes.x] (índice) no es de esta versión"},
        {"an earlier release without an index", DatabaseKind::Contest, "DROP INDEX [QSO.ix_list_grid];", ""},
        {"the triggers an earlier build kept the record of changes with", DatabaseKind::Contest, retired.constData(),
         ""},
        {"a plain index another build added", DatabaseKind::Contest,
         "CREATE INDEX [my_hora] ON [QSO] ([DATA], [HORA] DESC);", ""},
        {"a plain index spelt otherwise", DatabaseKind::Contest,
         "CREATE INDEX IF NOT EXISTS my_hora ON QSO (\"ID LLISTA\" ASC, hora);", ""},
        {"a plain index made unique", DatabaseKind::Contest,
         "CREATE UNIQUE INDEX [my_hora] ON [QSO] ([DATA], [HORA], [ID]);", "[my_hora] (índice) no es de esta versión"},
        {"a plain index with a condition", DatabaseKind::Contest,
         "CREATE INDEX [my_hora] ON [QSO] ([HORA]) WHERE [NUL] = 0;", "[my_hora] (índice) no es de esta versión"},
        {"an index on an expression of known columns", DatabaseKind::Contest,
         "CREATE INDEX [my_hora] ON [QSO] ([DATA] || [HORA]);", "[my_hora] (índice) no es de esta versión"},
        {"a plain index with a collation", DatabaseKind::Contest,
         "CREATE INDEX [my_hora] ON [QSO] ([HORA] COLLATE RTRIM);", "[my_hora] (índice) no es de esta versión"},
        {"a unique index on the serial holds", DatabaseKind::Contest,
         "CREATE UNIQUE INDEX [uq] ON [SerialHolds] ([ID LLISTA]);", "[uq] (índice) no es de esta versión"},
        {"a partial unique index on an expression", DatabaseKind::Contest,
         "CREATE UNIQUE INDEX [uq] ON [QSO] (1) WHERE [ID] > 2000;", "[uq] (índice) no es de esta versión"},
        {"an index that runs a function", DatabaseKind::Contest,
         "CREATE INDEX [j] ON [QSO] (upper([GRID]));", "[j] (índice) no es de esta versión"},
        {"an index whose function the engine runs only from a trusted file", DatabaseKind::Contest,
         "CREATE INDEX [j] ON [QSO] (json_extract([GRID], '$.a'));", "La base de datos %1 está dañada."},
        {"an index that grows the file", DatabaseKind::Contest, "CREATE INDEX [z] ON [QSO] (zeroblob(990000));",
         "[z] (índice) no es de esta versión"},
        {"the program's index made unique", DatabaseKind::Contest,
         "DROP INDEX [QSO.ix_list]; CREATE UNIQUE INDEX [QSO.ix_list] ON [QSO] ([ID LLISTA]);",
         "[QSO.ix_list] (índice) no es de esta versión"},
        {"the program's index with a collation the program lacks", DatabaseKind::Contest,
         "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = replace(sql, '([ID LLISTA])', "
         "'([ID LLISTA] COLLATE kxnone)') WHERE name = 'QSO.ix_list'; PRAGMA writable_schema=OFF;",
         "[QSO.ix_list] (índice) no es de esta versión"},
        {"the program's index under another table", DatabaseKind::Contest,
         "DROP INDEX [Llistes.ix_contest]; CREATE INDEX [Llistes.ix_contest] ON [Periodes] ([NUM CONTEST]);",
         "[Llistes.ix_contest] (índice) no es de esta versión"},
        {"a column made computed behind the engine", DatabaseKind::Contest, grid.constData(),
         "la tabla [QSO] no es de esta versión"},
        {"a view in place of a table", DatabaseKind::Extres,
         "DROP TABLE [Usuaris]; CREATE VIEW [Usuaris] AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
         "SELECT i AS [Usuari], '' AS [HoraConnexio], '' AS [Control], 0 AS [IDLlista], 0 AS [ActualitzarLlista] FROM n;",
         "[Usuaris] es de tipo vista, no tabla"},
        {"a table in place of a view", DatabaseKind::Contest,
         "DROP VIEW [LLIBRE]; CREATE TABLE [LLIBRE] ([ID] INTEGER);", "[LLIBRE] es de tipo tabla, no vista"},
        {"a trigger that drops new QSOs", DatabaseKind::Contest,
         "CREATE TRIGGER [keep.out] BEFORE INSERT ON [QSO] BEGIN SELECT RAISE(IGNORE); END;",
         "[keep.out] (disparador) no es de esta versión"},
        {"a view of its own", DatabaseKind::Predefinidos, "CREATE VIEW [Big] AS SELECT zeroblob(100000000);",
         "[Big] (vista) no es de esta versión"},
        {"a saved query changed", DatabaseKind::Contest,
         "DROP VIEW [LLIBRE]; CREATE VIEW [LLIBRE] AS SELECT * FROM [QSO], [QSO], [QSO];",
         "[LLIBRE] (vista) no es de esta versión"},
        {"a write trigger changed", DatabaseKind::Contest,
         "DROP TRIGGER [LLIBRE.delete]; CREATE TRIGGER [LLIBRE.delete] INSTEAD OF DELETE ON [LLIBRE] BEGIN "
         "DELETE FROM [QSO]; END;",
         "[LLIBRE.delete] (disparador) no es de esta versión"},
        {"a missing table", DatabaseKind::Contest, "DROP TABLE [Periodes];", "falta la tabla [Periodes]"},
        {"a computed column", DatabaseKind::Contest,
         "ALTER TABLE [QSO] ADD COLUMN [Big] BLOB AS (zeroblob(100000000));", "la tabla [QSO] no es de esta versión"},
        {"a computed column in a table of its own", DatabaseKind::Contest,
         "CREATE TABLE [Notes] ([x] TEXT, [y] AS (zeroblob(100000000)) STORED);", "[Notes].[y] es una columna calculada"},
        {"a trigger under the engine's names", DatabaseKind::Contest,
         "PRAGMA writable_schema=ON; INSERT INTO sqlite_master VALUES ('trigger', 'sqlite_t', 'QSO', 0, "
         "'CREATE TRIGGER sqlite_t BEFORE INSERT ON QSO BEGIN SELECT RAISE(IGNORE); END'); PRAGMA writable_schema=OFF;",
         "[sqlite_t] (disparador) no es del motor de datos"},
        {"the engine's sequence table rewritten", DatabaseKind::Contest,
         "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = 'CREATE TABLE sqlite_sequence(name,seq,x "
         "REFERENCES QSO(ID) ON DELETE CASCADE)' WHERE name = 'sqlite_sequence'; PRAGMA writable_schema=OFF;",
         "[sqlite_sequence] (tabla) no es del motor de datos"},
        {"a foreign key added to a table", DatabaseKind::Contest,
         "ALTER TABLE [Dades generals] ADD COLUMN [q] INTEGER REFERENCES [QSO]([ID]) ON DELETE CASCADE;",
         "la tabla [Dades generals] no es de esta versión"},
        {"a constraint that replaces rows", DatabaseKind::Extres,
         "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = replace(sql, 'PRIMARY KEY ([Usuari])', "
         "'PRIMARY KEY ([Usuari]) ON CONFLICT REPLACE') WHERE name = 'Usuaris'; PRAGMA writable_schema=OFF;",
         "la tabla [Usuaris] no es de esta versión"},
        {"a column of its own in a known table", DatabaseKind::Predefinidos,
         "ALTER TABLE [Predefinits] ADD COLUMN [x] TEXT;", "la tabla [Predefinits] no es de esta versión"},
        {"a table quoted and spaced otherwise", DatabaseKind::Contest,
         "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = replace(replace(sql, '[COMODIN]', '\"comodin\"'), "
         "'  ', ' ') WHERE name = 'COMODIN'; PRAGMA writable_schema=OFF;",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder for each case: madeFile names the file by its kind alone, so two cases of the
        // same kind would otherwise meet in the same file.
        QTemporaryDir dir;
        const QString path = madeFile(dir, c.kind, QString::fromUtf8(c.script));
        // The engine's refusal names a file from outside by its whole path.
        EXPECT_EQ(verdict(path, ExpectedSchema::of(c.kind)),
                  QString::fromUtf8(c.refusal).replace(QStringLiteral("%1"), QFileInfo(path).absoluteFilePath()));
    }
}

// Here the expectation is a bare list of table names, with no text to compare their columns
// against. A further table is still accepted, while views, triggers and computed columns are
// refused and a listed table that is absent is reported.
TEST(OutsideFiles, AFileOfTablesOnlyRefusesEveryViewAndTrigger)
{
    // The names are given without brackets; the refusals show them with brackets, as in "falta la
    // tabla [Dades generals]".
    const ExpectedSchema expected = ExpectedSchema::tablesOnly({"Dades generals", "QSO"});
    struct Case {
        const char* what;
        const char* script;
        const char* refusal;
    };
    // Each script runs after the two expected tables have been created, so it may drop one of them
    // or put a view in its place. Both kinds of computed column are tried, the one worked out on
    // reading and the STORED one, because neither may pass.
    const std::vector<Case> cases = {
        {"tables only, with one of its own", "CREATE TABLE [Extra] ([x])", ""},
        {"a view in place of a table", "DROP TABLE [QSO]; CREATE VIEW [QSO] AS SELECT 1 AS [ID]",
         "[QSO] es de tipo vista, no tabla"},
        {"a trigger", "CREATE TRIGGER [t] AFTER INSERT ON [QSO] BEGIN SELECT 1; END", "[t] (disparador) no es de esta versión"},
        {"a computed column", "CREATE TABLE [Big] ([x], [y] AS (zeroblob(100000000)))", "[Big].[y] es una columna calculada"},
        {"a stored computed column", "CREATE TABLE [Big] ([x], [y] AS (zeroblob(100000000)) STORED)",
         "[Big].[y] es una columna calculada"},
        {"no contest table", "DROP TABLE [Dades generals]", "falta la tabla [Dades generals]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("KXfile.Mdb");
        {
            // The block ends the life of the writing handle before verdict opens the same path for
            // checking.
            const Database db = Database::create(path);
            db.execScript(QStringLiteral("CREATE TABLE [Dades generals] ([NUM CONTEST] INTEGER, [DENOMINACIO] TEXT);"
                                         "CREATE TABLE [QSO] ([ID] INTEGER, [ID LLISTA] INTEGER);")
                          + QString::fromUtf8(c.script));
            Database::closeFile(path);
        }
        // An empty refusal equals the empty string that verdict gives for a file it accepts, so
        // accepted and refused cases share this one comparison.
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
        // Row 1 holds 300,000 characters, three times the size allowed below, and row 2 holds
        // five. The same table thus offers one value that must be refused and one that must be
        // read.
        db.exec("INSERT INTO [Dades generals] VALUES (1, ?), (2, 'short')", {QString(300000, QChar('x'))});
        Database::closeFile(path);
    }
    // The limits are 500 milliseconds for a statement and 100,000 bytes for a value. The first
    // shows up in the engine's words as "stopped after 0.5 s".
    const Database f = Database::openOutside(path, {500, 100000});
    // A value within the limits can be read although its table also holds one that is too long:
    // the limit falls on the values a statement handles, not on the file as a whole.
    EXPECT_EQ(f.scalar("SELECT [DENOMINACIO] FROM [Dades generals] WHERE [NUM CONTEST] = 2").toString(), "short");
    // The last case reads nothing from the file: zeroblob makes its 100,000,000 bytes inside the
    // statement, so the limit must also hold for values that are only computed.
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
            // The result is dropped, since only the error matters; coming back from this call at
            // all is the failure. For the endless query that also means the time limit is what
            // ends the test.
            f.scalar(QString::fromUtf8(c.sql));
            ADD_FAILURE() << "read";
        } catch (const DbError& e) {
            // The engine's words are kept for whoever looks into it; the user reads the language's.
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.error))) << e.what();
            EXPECT_FALSE(e.message().contains(QString::fromUtf8(c.error))) << e.message().toStdString();
        }
    }
    // The bounds belong to that file alone.
    QTemporaryDir own;
    // The program's own database is laid out while the limited file is still open, so limits kept
    // for the whole process instead of for one connection would show in the next read.
    ProgramFolder::setPath(own.path());
    Schema::layOut(own.path());
    // 2,000,000 bytes is twenty times the limit set on the other file, and this connection must
    // still produce it.
    EXPECT_EQ(Database::open("Contest.mdb").scalar("SELECT length(zeroblob(2000000))").toInt(), 2000000);
    // The databases are closed before the program folder is cleared and before the temporary
    // folder that holds them is deleted at the end of the test.
    Database::closeAll();
    ProgramFolder::setPath({});
}

// A look-up made while another statement over the same file is still
// reading counts against that statement's bounds: it gives it neither a
// fresh memory bound nor a fresh time.
TEST(OutsideFiles, ALookUpBetweenRowsDoesNotRestartTheReadsBounds)
{
    // The file needs rows big enough to pass a memory limit after a few of them, so that the row
    // at which the reading stops tells whether the look-ups in between reset the running total.
    QTemporaryDir dir;
    const QString path = dir.filePath("KXnested.Mdb");
    {
        const Database db = Database::create(path);
        db.exec("CREATE TABLE [Dades generals] ([NUM CONTEST] INTEGER, [DENOMINACIO] TEXT)");
        // 400 KB a row as read: the bound of 1 MB is passed at the third.
        for (int i = 1; i <= 8; ++i)
            db.exec("INSERT INTO [Dades generals] VALUES (?, ?)", {i, QString(200000, QChar('x'))});
        Database::closeFile(path);
    }
    // 300 milliseconds and 1,048,576 bytes. Two rows of 400,000 bytes make 800,000 and fit; the
    // third brings the total to 1,200,000 and passes the limit.
    OutsideLimits limits;
    limits.statementMilliseconds = 300;
    limits.readBytes = 1 << 20;
    const Database f = Database::openOutside(path, limits);
    // The look-up uses the same connection as the open cursor, which is the situation under test:
    // a second statement starts and ends while the first is still part way through its rows.
    const auto lookUp = [&] { (void)f.scalar("SELECT count(*) FROM [Dades generals]"); };
    {
        SCOPED_TRACE("memory");
        // Declared outside the try so that it outlives the exception. It goes up only after the
        // loop's body has finished, so the row that meets the limit is not counted.
        int rows = 0;
        try {
            for (Cursor c = f.cursor("SELECT [DENOMINACIO] FROM [Dades generals]"); c.next(); ++rows) {
                (void)c.value(0);
                lookUp();
            }
            ADD_FAILURE() << "read whole";
        } catch (const DbError& e) {
            // The refusal has to be the one about memory; a timeout here would also be a DbError
            // but would prove nothing about the running total.
            EXPECT_TRUE(e.message().contains("una lectura pasa de 1 MB")) << e.message().toStdString();
        }
        // Exactly two. If the look-ups reset the total, each row would be measured alone at
        // 400,000 bytes and the loop would read the whole table.
        EXPECT_EQ(rows, 2);
    }
    {
        SCOPED_TRACE("time");
        // Endless rows, a look-up after each: stopped at the read's bound,
        // or it would run for the whole wait.
        bool stopped = false;
        // The clock is a way out in case the limit never strikes. At 30,000 milliseconds it allows
        // a hundred times the limit of 300, so a slow machine doesn't end the loop before the
        // limit does.
        QElapsedTimer clock;
        clock.start();
        try {
            for (Cursor c = f.cursor("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i FROM n");
                 c.next() && clock.elapsed() < 30000;)
                lookUp();
        } catch (const DbError& e) {
            // A DbError alone is not enough: it has to be the time limit, and with the figure of
            // this file, 300 milliseconds written as 0.3 s.
            stopped = QString::fromUtf8(e.what()).contains("stopped after 0.3 s");
            EXPECT_TRUE(stopped) << e.what();
        }
        // This catches the loop that left by the clock: no exception was thrown then, and stopped
        // is still false.
        EXPECT_TRUE(stopped);
    }
    // Each read by itself has its own bounds again.
    EXPECT_EQ(f.scalar("SELECT count(*) FROM [Dades generals]").toInt(), 8);
    // Row 8 lies beyond the two rows the long read got through. It can be reached now, so the
    // total that stopped that read was not carried over to later statements.
    EXPECT_EQ(f.scalar("SELECT length([DENOMINACIO]) FROM [Dades generals] WHERE [NUM CONTEST] = 8").toInt(), 200000);
}

// A value bound into another file's statement as its file stores it comes
// whole, and counts against the reading's bound on memory as a value read
// for Qt does: a text two bytes a UTF-16 unit, a blob its bytes.
TEST(OutsideFiles, ValuesBoundAsStoredKeepThemselvesAndTheReadsBound)
{
    QTemporaryDir dir;
    // Worked against 1,048,576 bytes: 200,000 ASCII characters count as 400,000, so two rows fit
    // and the third makes 1,200,000. 100,000 letters of one UTF-16 unit count as 200,000, so five
    // fit and the sixth makes 1,200,000. Characters past the basic plane take two units, 400,000
    // for each row, and two fit. Blobs count as stored, so three make 900,000 and the fourth
    // 1,200,000. The last two cases stay far below and copy the 8 rows.
    const struct {
        const char* what;
        const char* value;  // of each of the 8 rows, as SQL
        int stored;         // rows copied before the bound of 1 MB is passed
    } cases[] = {
        {"ASCII text, 400 KB as held", "printf('%.*c', 200000, 'x')", 2},
        {"two-byte letters, 200 KB as held from 200 KB stored", "replace(printf('%.*c', 100000, 'x'), 'x', char(233))", 5},
        {"letters past the basic plane, 400 KB as held", "replace(printf('%.*c', 100000, 'x'), 'x', char(128512))", 2},
        {"a blob of 300 KB", "zeroblob(300000)", 3},
        {"text holding NUL", "'EA' || char(0) || 'X'", 8},
        {"numbers", "12.5", 8},
    };
    // The cases share one folder, so this number keeps their source and target files apart.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString from = dir.filePath(QStringLiteral("KXfrom%1.Mdb").arg(++n));
        {
            const Database db = Database::create(from);
            db.exec("CREATE TABLE [QSO] ([ID] INTEGER, [V])");
            // The value goes into the statement as SQL text, so the engine builds it and decides
            // its type, NUL characters included; only the ID is bound.
            for (int i = 1; i <= 8; ++i)
                db.exec(QStringLiteral("INSERT INTO [QSO] VALUES (?, %1)").arg(QString::fromUtf8(c.value)), {i});
            Database::closeFile(from);
        }
        OutsideLimits limits;
        limits.readBytes = 1 << 20;
        // Only the source is opened with limits. The target is an ordinary database, so a refusal
        // in the loop comes from what was read and not from what was written.
        const Database f = Database::openOutside(from, limits);
        const Database to = Database::create(dir.filePath(QStringLiteral("to%1.db").arg(n)));
        to.exec("CREATE TABLE [QSO] ([ID] INTEGER, [V])");
        // The rows are inserted in one transaction, which is committed below even when the reading
        // is refused part way.
        to.begin();
        int rows = 0;
        try {
            // add binds the placeholders in the order of its calls, here column 0 of the cursor to
            // the first and column 1 to the second, and run stores the row. All the calls to add
            // must come before run, and in the order of the column list.
            BindingStatement insert(to, "INSERT INTO [QSO] ([ID], [V]) VALUES (?, ?)");
            for (Cursor r = f.cursor("SELECT [ID], [V] FROM [QSO] ORDER BY [ID]"); r.next(); ++rows) {
                insert.add(r, 0);
                insert.add(r, 1);
                insert.run();
            }
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains("una lectura pasa de 1 MB")) << e.message().toStdString();
        }
        // Placed after the catch on purpose of the comparison below: the rows copied before the
        // limit struck are kept and can be checked against their source. The statement and the
        // cursor are already gone, as both lived inside the try.
        to.commit();
        EXPECT_EQ(rows, c.stored);
        // Attaching the source lets the engine compare the two tables itself, with no value
        // passing through Qt on the way.
        to.exec("ATTACH DATABASE ? AS [kxfrom]", {from});
        // A row counts only if its type and its bytes both agree. Casting to BLOB compares the raw
        // content, including what follows a NUL, and typeof tells a number from a text with the
        // same digits. The count must equal the rows copied, so a single altered row makes it fall
        // short.
        EXPECT_EQ(to.scalar("SELECT count(*) FROM [QSO] t JOIN [kxfrom].[QSO] f USING ([ID]) "
                            "WHERE typeof(t.[V]) = typeof(f.[V]) AND CAST(t.[V] AS BLOB) = CAST(f.[V] AS BLOB)")
                      .toInt(),
                  c.stored);
        to.exec("DETACH DATABASE [kxfrom]");
    }
}

// Another station's folder with a contest of 20 QSOs, its Contest.mdb
// changed by `earlier` before this station connects to it.
QString sharedContest(const QTemporaryDir& share, const QString& earlier)
{
    // The folder is laid out like a program folder of its own, so it can later serve as the other
    // station's folder in ProgramFolder::connectTo.
    Schema::layOut(share.path());
    const QString path = ProgramFolder::fileIn(share.path(), "Contest.mdb");
    {
        ContestBuilder b(Database::openFile(path));
        const int list = b.list(List());
        // The calls run from EA3AA to EA3AT, twenty different ones. None is EA3NEW, the call the
        // tests log themselves, so a count without EA3NEW gives the rows that were there before.
        for (int i = 0; i < 20; ++i)
            b.qso(list, Qso().call(QStringLiteral("EA3A%1").arg(QChar('A' + i))));
    }
    // Nothing of this process stays open on the folder, so the other process alters a file at rest
    // and the test that follows opens its own connections.
    Database::closeAll();
    if (!earlier.isEmpty())
        alterElsewhere(path, earlier);
    return path;
}

// Another station's databases, connected to and in use, then changed by
// another process: none of what was added runs on this station's writes,
// whatever its name; the write is refused and nothing is lost.
TEST(OutsideFiles, APeerFileChangedAfterConnectingRunsNothingOfItsOwn)
{
    // The count has to be unaffected by the station's own write, whether that write is accepted or
    // not: the logging cases leave out EA3NEW for this reason.
    struct Case {
        const char* what;
        const char* file;
        const char* script;
        const char* write;   // by this station, after the change
        const char* count;   // what must stay as it was
    };
    // It adds one QSO for each list, taking the list's key from the table, so the text needs no
    // number known in advance.
    const char* insertQso = "INSERT INTO [QSO] ([ID LLISTA], [INDICATIU]) SELECT [ID LLISTA], 'EA3NEW' FROM [Llistes]";
    // Editing sqlite_master directly does not move SQLite's schema counter, so other connections
    // would go on with the schema they have in memory. Creating and dropping zz moves it and makes
    // them load the added trigger. In the cascade case the count weighs contests by 1000: one
    // contest with 20 QSOs would read 1020, so the loss of either kind of row changes the number.
    const std::vector<Case> cases = {
        {"an engine-named trigger that drops new QSOs", "Contest.mdb",
         "PRAGMA writable_schema=ON; INSERT INTO sqlite_master VALUES ('trigger', 'sqlite_t', 'QSO', 0, "
         "'CREATE TRIGGER sqlite_t BEFORE INSERT ON QSO BEGIN SELECT RAISE(IGNORE); END'); "
         "PRAGMA writable_schema=OFF; CREATE TABLE zz (x); DROP TABLE zz;",
         insertQso, "SELECT count(*) FROM [QSO] WHERE [INDICATIU] <> 'EA3NEW'"},
        {"an engine-named trigger that empties the list", "Contest.mdb",
         "PRAGMA writable_schema=ON; INSERT INTO sqlite_master VALUES ('trigger', 'sqlite_w', 'QSO', 0, "
         "'CREATE TRIGGER sqlite_w AFTER INSERT ON [QSO] BEGIN DELETE FROM [QSO] WHERE ID<>NEW.ID; END'); "
         "PRAGMA writable_schema=OFF; CREATE TABLE zz (x); DROP TABLE zz;",
         insertQso, "SELECT count(*) FROM [QSO] WHERE [INDICATIU] <> 'EA3NEW'"},
        {"a plain trigger that empties the list", "Contest.mdb",
         "CREATE TRIGGER wipe AFTER INSERT ON [QSO] BEGIN DELETE FROM [QSO] WHERE ID<>NEW.ID; END;", insertQso,
         "SELECT count(*) FROM [QSO] WHERE [INDICATIU] <> 'EA3NEW'"},
        {"the log's own delete trigger rewritten", "Contest.mdb",
         "DROP TRIGGER [LLIBRE.delete]; CREATE TRIGGER [LLIBRE.delete] INSTEAD OF DELETE ON [LLIBRE] BEGIN "
         "DELETE FROM [QSO]; END;",
         "DELETE FROM [LLIBRE] WHERE [ID] = (SELECT min([ID]) FROM [QSO])", "SELECT count(*) FROM [QSO]"},
        {"a contest that goes with one of its QSOs", "Contest.mdb",
         "ALTER TABLE [Dades generals] ADD COLUMN [q] INTEGER REFERENCES [QSO]([ID]) ON DELETE CASCADE; "
         "UPDATE [Dades generals] SET [q] = (SELECT min([ID]) FROM [QSO]);",
         "DELETE FROM [QSO] WHERE [ID] = (SELECT min([ID]) FROM [QSO])",
         "SELECT (SELECT count(*) FROM [Dades generals]) * 1000 + (SELECT count(*) FROM [QSO])"},
        {"a trigger in the shared tables", "Extres.mdb",
         "CREATE TRIGGER wipe AFTER INSERT ON [Chat] BEGIN DELETE FROM [Usuaris]; END;",
         "INSERT INTO [Chat] DEFAULT VALUES", "SELECT count(*) FROM [Usuaris]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolderFixture own;
        QTemporaryDir share;
        sharedContest(share, {});
        // The case on the shared tables counts users, so there must be some; two are added before
        // the station connects.
        Database::openFile(ProgramFolder::fileIn(share.path(), "Extres.mdb"))
            .exec("INSERT INTO [Usuaris] ([Usuari]) VALUES ('Op1'), ('Op2')");
        Database::closeAll();
        ProgramFolder::connectTo(share.path());
        // Opened before the change, and the same handle is used after it. That is the point of the
        // test: checking the file on opening alone would not notice what is added later.
        const Database db = Database::open(QString::fromUtf8(c.file));
        const QString path = db.path();
        const QString count = QString::fromUtf8(c.count);
        const QVariant before = db.scalar(count);
        // A count of zero would stay zero whatever the added trigger deleted, and the case would
        // pass without showing anything.
        ASSERT_GT(before.toInt(), 0);
        alterElsewhere(path, QString::fromUtf8(c.script));
        try {
            db.exec(QString::fromUtf8(c.write));
            ADD_FAILURE() << "the write was taken";
        } catch (const DbError& e) {
            // Naming the whole path tells the user which station's file was refused, as this
            // station has files of the same name.
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        }
        Database::closeAll();
        ProgramFolder::connectTo({});
        // The file refused stays so: what it holds is read as it lies.
        EXPECT_EQ(Database::openReadOnly(path).scalar(count), before);
        // The file opened for the final count is closed before the case's folders are deleted.
        Database::closeFile(path);
    }
}

// Another process changes the shared Contest.mdb while this station reads
// it, or before it reads again, then sets the schema's counter of changes
// back to what this station saw when it connected: whatever the names, only
// the program's own views and triggers run, on reads and writes, a table the
// program does not know never acts on its writes, and its writes keep the
// file whole.
TEST(OutsideFiles, APeerFileChangedBehindItsCounterRunsOnlyTheProgramsOwnCode)
{
    // A case may end in two ways, both accepted: the file is refused, or the final read gives
    // exactly the expected number. What is not accepted is a different number, since that would
    // mean the other process's code had run.
    struct Case {
        const char* what;
        const char* earlier;  // the file as an earlier release left it, before connecting
        const char* before;   // a statement of the program, run before the change
        const char* script;   // the other process's change
        const char* write;    // by this station, after the counter was set back; may be refused
        const char* count;    // read by this station at the end
        int expected;
        bool unseen = false;  // the counter set back at once, before this station reads again
    };
    const char* insertQso = "INSERT INTO [QSO] ([ID LLISTA], [INDICATIU]) SELECT [ID LLISTA], 'EA3NEW' FROM [Llistes]";
    const char* others = "SELECT count(*) FROM [QSO] WHERE [INDICATIU] <> 'EA3NEW'";
    const char* deleteFirst = "DELETE FROM [QSO] WHERE [ID] = (SELECT min([ID]) FROM [QSO])";
    // The expression gives JN11 and then a NULL, and stops because the NULL fails its condition.
    // It matters for its name: running it first lets a case then add an object that is also called
    // worked.
    const char* map = "WITH RECURSIVE [worked]([GRID]) AS (SELECT 'JN11' UNION ALL SELECT NULL FROM [worked] "
                      "WHERE [GRID] IS NOT NULL) SELECT count(*) FROM [worked]";
    // The %1 takes the action on deletion. One note is added for each QSO, so after a deletion by
    // this station the notes that are missing, or have lost their QSO, show whether the foreign
    // key acted.
    const char* notes = "CREATE TABLE [Notes] ([q] INTEGER REFERENCES [QSO]([ID]) ON DELETE %1, [t] TEXT); "
                        "INSERT INTO [Notes] SELECT [ID], 'x' FROM [QSO];";
    // Like the scripts of the other tables, these three must outlive the cases, which keep only
    // pointers to their bytes.
    const QByteArray cascade = QString::fromLatin1(notes).arg("CASCADE").toUtf8();
    const QByteArray setNull = QString::fromLatin1(notes).arg("SET NULL").toUtf8();
    const QByteArray restrict = QString::fromLatin1(notes).arg("RESTRICT").toUtf8();
    // Where the station logs a QSO and the log is counted, 21 is the 20 there were plus the new
    // one. Where 20 is expected, either EA3NEW is left out of the count or nothing may have been
    // lost. The rewritten delete trigger is judged by a yes or no, 1 for at least 19 QSOs, because
    // the station's own deletion may rightly take one. count([q]) skips NULLs, so it falls when a
    // note loses its QSO.
    const std::vector<Case> cases = {
        {"left as it was: the log's own view", "", nullptr, "SELECT 1;", insertQso,
         "SELECT count(*) FROM [LLIBRE] WHERE [Status] = 'Ok'", 21},
        {"left as it was: the program's expressions, several in one statement", "",
         "WITH [a] AS (SELECT 1 AS [x]), [b] AS (SELECT [x] FROM [a]) SELECT count(*) FROM [b]", "SELECT 1;",
         nullptr, "WITH [a] AS (SELECT [ID] FROM [QSO]), [b] AS (SELECT [ID] FROM [a]) SELECT count(*) FROM [b]", 20},
        {"a trigger under a view's name that empties the list", "", nullptr,
         "CREATE TRIGGER [SELCONTEST] AFTER INSERT ON [QSO] BEGIN DELETE FROM [QSO] WHERE [ID] <> NEW.[ID]; END;",
         insertQso, others, 20},
        {"a trigger under the map's expression's name", "", map,
         "CREATE TRIGGER [worked] AFTER INSERT ON [QSO] BEGIN DELETE FROM [QSO] WHERE [ID] <> NEW.[ID]; END;",
         insertQso, others, 20},
        {"a trigger under the name of a statement's second expression", "",
         "WITH [a] AS (SELECT 1 AS [x]), [squares] AS (SELECT [x] FROM [a]) SELECT count(*) FROM [squares]",
         "CREATE TRIGGER [squares] AFTER INSERT ON [QSO] BEGIN DELETE FROM [QSO] WHERE [ID] <> NEW.[ID]; END;",
         insertQso, others, 20},
        {"the log's delete trigger rewritten", "", nullptr,
         "DROP TRIGGER [LLIBRE.delete]; CREATE TRIGGER [LLIBRE.delete] INSTEAD OF DELETE ON [LLIBRE] BEGIN "
         "DELETE FROM [QSO]; END;",
         "DELETE FROM [LLIBRE] WHERE [ID] = (SELECT min([ID]) FROM [QSO])", "SELECT count(*) >= 19 FROM [QSO]", 1},
        {"the log joined with itself", "", nullptr,
         "DROP VIEW [LLIBRE]; CREATE VIEW [LLIBRE] AS SELECT [QSO].*, 'Ok' AS [Status] FROM [QSO], [QSO] [b];",
         nullptr, "SELECT count(*) FROM [LLIBRE]", 20},
        {"the log as a long expression under the map's name", "", map,
         "DROP VIEW [LLIBRE]; CREATE VIEW [LLIBRE] AS WITH RECURSIVE [worked]([n]) AS (SELECT 1 UNION ALL "
         "SELECT [n] + 1 FROM [worked] WHERE [n] < 5000) SELECT [QSO].*, 'Ok' AS [Status] FROM [QSO], [worked];",
         nullptr, "SELECT count(*) FROM [LLIBRE]", 20},
        {"a table of its own whose rows go with the QSOs", "", nullptr, cascade.constData(), deleteFirst,
         "SELECT count(*) FROM [Notes]", 20},
        {"a table of its own whose rows lose their QSO", "", nullptr, setNull.constData(), deleteFirst,
         "SELECT count([q]) FROM [Notes]", 20},
        {"a table of its own that keeps its QSOs", "", nullptr, restrict.constData(), deleteFirst,
         "SELECT count(*) FROM [QSO]", 20},
        {"an earlier release without the country column",
         "DROP TRIGGER [LLIBRE.insert]; DROP TRIGGER [LLIBRE.update]; DROP TRIGGER [LLIBRE.delete]; "
         "DROP TABLE [QSO canvis]; "
         "DROP VIEW [LLIBRE]; CREATE VIEW [LLIBRE] AS SELECT * FROM [QSO]; DROP INDEX [QSO.ix_list_distance]; "
         "DROP INDEX [QSO.ix_list_country]; "
         "ALTER TABLE [QSO] DROP COLUMN [DXCC];",
         nullptr, "SELECT 1;", insertQso, "SELECT count(*) FROM [LLIBRE]", 21},
        {"an index of its own on the QSOs, never read by this station", "", nullptr,
         "CREATE INDEX [peer] ON [QSO] ([INDICATIU]);", insertQso, others, 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolderFixture own;
        QTemporaryDir share;
        const QString path = sharedContest(share, QString::fromUtf8(c.earlier));
        ProgramFolder::connectTo(share.path());
        const Database db = Database::open("Contest.mdb");
        // Run before the change, so the connection has already met the names of this statement's
        // expressions when an object with one of those names appears in the file.
        if (c.before)
            db.scalar(QString::fromUtf8(c.before));
        // The counter is read after the connection is in use, so it is the value the station
        // knows; writing it back makes the altered schema look unchanged to anything that compares
        // only that number.
        const int version = db.scalar("PRAGMA schema_version").toInt();
        const QString back = QStringLiteral("PRAGMA schema_version = %1;").arg(version);
        // Once the file was refused, it stays refused.
        bool refused = false;
        // Used wherever a statement may be refused. It accepts only a refusal that names the file:
        // a foreign key error would mean that the other process's constraint had acted on this
        // station's write.
        const auto refusal = [&](const DbError& e) {
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains("FOREIGN KEY")) << e.message().toStdString();
            refused = true;
        };
        // Two orders are tried. With unseen, the change and the old counter arrive together and
        // the station has no chance to notice. Otherwise the station reads between the two, so it
        // may already have loaded the altered schema when the counter goes back.
        if (c.unseen) {
            alterElsewhere(path, QString::fromUtf8(c.script) + back);
        } else {
            alterElsewhere(path, QString::fromUtf8(c.script));
            try {
                db.scalar("SELECT count(*) FROM [QSO]");  // this station reads meanwhile
            } catch (const DbError& e) {
                refusal(e);
            }
            alterElsewhere(path, back);
        }
        // Cases without a write test reading alone, such as the log view that has been joined with
        // itself.
        if (c.write) {
            try {
                db.exec(QString::fromUtf8(c.write));
            } catch (const DbError& e) {
                refusal(e);
            }
        }
        // If this read succeeds, no earlier statement may have been refused: a file refused once
        // has to stay refused, even though its counter looks right again.
        try {
            EXPECT_EQ(db.scalar(QString::fromUtf8(c.count)).toInt(), c.expected);
            EXPECT_FALSE(refused);
        } catch (const DbError& e) {
            refusal(e);
        }
        // As the other station's engine reads it, with the whole schema.
        EXPECT_EQ(readElsewhere(path, QStringLiteral("PRAGMA integrity_check;")).toStdString(), "ok");
        Database::closeAll();
        ProgramFolder::connectTo({});
        // The scripts that change nothing are the control: a check that refused whatever had its
        // counter written would pass the cases above but fail here.
        if (QString::fromUtf8(c.script) == "SELECT 1;") {
            EXPECT_FALSE(refused);
        }
        // Nothing lost of what another station logged.
        const Database f = Database::openReadOnly(path);
        // The number is 19 and not 20 because some cases have this station delete one of the QSOs
        // itself.
        EXPECT_GE(f.scalar("SELECT count(*) FROM [QSO] WHERE [INDICATIU] <> 'EA3NEW'").toInt(), 19);
        Database::closeFile(path);
    }
}

// Another process adds to the shared Contest.mdb, after this station
// connected, what would act on this station's reads and writes: an index
// of its own, a computed column. The statement that would run it is
// refused, naming the file, and nothing of the file changes.
TEST(OutsideFiles, APeerFileChangedAfterConnectingIsCheckedWholeBeforeAnyStatement)
{
    // Unlike the test before, no case here may go through: each statement has to be refused, and
    // the count has to be the same before and after.
    struct Case {
        const char* what;
        const char* script;  // the other process's change; %1: the schema's counter this station saw
        const char* statement;
        bool read;           // else written
        const char* count;   // what must stay as it was
    };
    const char* insertQso = "INSERT INTO [QSO] ([ID LLISTA], [INDICATIU]) SELECT [ID LLISTA], 'EA3NEW' FROM [Llistes]";
    // OR REPLACE deletes any row that collides with the new one on a unique index. The folder
    // starts with Op1's hold on the list, so with the added index on the list alone, storing Op2's
    // would silently remove it.
    const char* replaceHold = "INSERT OR REPLACE INTO [SerialHolds] ([ID LLISTA], [Usuari], [NUM QSO]) "
                              "SELECT [ID LLISTA], 'Op2', 7 FROM [Llistes]";
    const char* log = "SELECT * FROM [LLIBRE] WHERE [ID LLISTA] = (SELECT min([ID LLISTA]) FROM [Llistes])";
    // The names are joined instead of counted, because one hold replaced by another would leave
    // the number as it was.
    const char* holds = "SELECT group_concat([Usuari]) FROM [SerialHolds]";
    const char* qsos = "SELECT count(*) FROM [QSO]";
    // The same change in two forms: here the counter is put back to what the station saw, and in
    // the next line a table is created and dropped so that the counter moves.
    const QByteArray gridBehind = (gridMadeComputed() + " PRAGMA schema_version = %1;").toUtf8();
    const QByteArray gridCounted = (gridMadeComputed() + " CREATE TABLE [t] ([x]); DROP TABLE [t];").toUtf8();
    const std::vector<Case> cases = {
        {"a unique index that makes the program's replace delete another station's hold",
         "CREATE UNIQUE INDEX [uq] ON [SerialHolds] ([ID LLISTA]);", replaceHold, false, holds},
        {"a unique index on an expression that stops logging", "CREATE UNIQUE INDEX [uq] ON [QSO] (1) WHERE [ID] > 2000;",
         insertQso, false, qsos},
        {"an index that runs a function", "CREATE INDEX [j] ON [QSO] (json_quote([GRID]));", insertQso, false,
         qsos},
        {"an index that grows the file", "CREATE INDEX [z] ON [QSO] (zeroblob(990000));", insertQso, false, qsos},
        {"a computed column added, read by the log", "ALTER TABLE [QSO] ADD COLUMN [zz] TEXT AS (printf('%.*c', 200000, 'x'));",
         log, true, qsos},
        {"a column made computed, read by the log", gridCounted.constData(), log, true, qsos},
        {"a column made computed behind the counter, then written", gridBehind.constData(), insertQso, false, qsos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolderFixture own;
        QTemporaryDir share;
        // The hold and the grids are put in before the station connects: the first gives the
        // unique index something to collide with, the second gives the column that turns computed
        // a stored value.
        const QString path = sharedContest(share, QStringLiteral("INSERT INTO [SerialHolds] SELECT [ID LLISTA], 'Op1', 21 "
                                                                 "FROM [Llistes]; UPDATE [QSO] SET [GRID] = 'JN11';"));
        // The file is opened and closed at each call, and outside the connection under test, so
        // both counts are taken from the file itself.
        const auto count = [&] {
            const Database f = Database::openReadOnly(path);
            const QString n = f.scalar(QString::fromUtf8(c.count)).toString();
            Database::closeFile(path);
            return n;
        };
        const QString before = count();
        ProgramFolder::connectTo(share.path());
        {
            const Database db = Database::open("Contest.mdb");
            // Reading the log first makes sure the station has already used the view and its
            // tables before they are altered.
            db.select(QString::fromUtf8(log));
            QString script = QString::fromUtf8(c.script);
            // Only one script carries the marker. The number is read just before the change, so it
            // is the counter this connection has last seen.
            if (script.contains("%1"))
                script = script.arg(db.scalar("PRAGMA schema_version").toInt());
            alterElsewhere(path, script);
            try {
                if (c.read)
                    db.select(QString::fromUtf8(c.statement));
                else
                    db.exec(QString::fromUtf8(c.statement));
                ADD_FAILURE() << "run";
            } catch (const DbError& e) {
                EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
                // The message must not say that the file is damaged: it is a sound database whose
                // schema is not the program's, and the user has to be told so.
                EXPECT_FALSE(e.message().contains("dañada")) << e.what();
            }
        }
        Database::closeAll();
        ProgramFolder::connectTo({});
        EXPECT_EQ(count(), before);
    }
}

// Another station's log given values too long by another process: one
// longer than a value may be, and many just short of it. The log's read is
// refused, naming the file, and takes a bounded amount of memory.
TEST(OutsideFiles, HugeValuesInAPeerFileAreRefusedNamedInBoundedMemory)
{
    // Each run doubles the table, so two runs take the 20 QSOs to 40 and then 80. With 990,000
    // characters each, that is 79.2 MB stored and about 158 MB once held as UTF-16.
    const char* doubled = "INSERT INTO [QSO] ([ID LLISTA], [INDICATIU]) SELECT [ID LLISTA], [INDICATIU] FROM [QSO];";
    const QByteArray many = QByteArray(doubled).repeated(2) + "UPDATE [QSO] SET [GRID] = printf('%.*c', 990000, 'x');";
    const struct {
        const char* what;
        const char* script;
        // Null means that the whole path is expected; the case with one long value asks only for
        // the name of the file.
        const char* file;  // as the refusal names it
    } cases[] = {
        {"one value too long", "UPDATE [QSO] SET [GRID] = printf('%.*c', 1500000, 'x') WHERE [ID] = (SELECT min([ID]) FROM [QSO]);",
         "Contest.mdb"},
        {"80 values just short of the bound", many.constData(), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolderFixture own;
        QTemporaryDir share;
        const QString path = sharedContest(share, {});
        ProgramFolder::connectTo(share.path());
        {
            const Database db = Database::open("Contest.mdb");
            // The key is fetched before the change, so the read of the log is the first statement
            // of this station to meet the long values.
            const QVariant list = db.scalar("SELECT min([ID LLISTA]) FROM [Llistes]");
            alterElsewhere(path, QString::fromUtf8(c.script));
            // Started after the file has been altered, so the growth it reports belongs to the
            // read and not to the setting up.
            const test::PeakMemory memory;
            try {
                db.query("SELECT * FROM [LLIBRE] WHERE [ID LLISTA] = ? ORDER BY [ID]", {list});
                ADD_FAILURE() << "read";
            } catch (const DbError& e) {
                EXPECT_TRUE(e.message().contains(c.file ? QString::fromUtf8(c.file) : path)) << e.message().toStdString();
                // These are the engine's words for a value over its limit; they must not reach the
                // message the user reads.
                EXPECT_FALSE(e.message().contains("too big")) << e.message().toStdString();
            }
            // Well above the memory one limited read needs, yet low enough to notice a result that
            // is held more than once before it is refused.
            EXPECT_LT(memory.growthMb(), 300);
        }
        Database::closeAll();
        ProgramFolder::connectTo({});
    }
}

// Another station's file holding a value longer than a value may be, put
// there before this station connects or after: before, the file is refused
// as the station connects, before anything counts, stores or reads in it;
// after, by the read that meets it. Either way named by its whole path, in
// each of the shared files.
TEST(OutsideFiles, APeerValueTooLongIsRefusedWithThePath)
{
    // 2,000,000 bytes is twice the 1,000,000 that the refusal names, so these values are clearly
    // over it and not at its edge.
    const char* longGrid = "UPDATE [QSO] SET [GRID] = printf('%.*c', 2000000, 'x');";
    const char* longUser = "INSERT INTO [Usuaris] ([Usuari]) VALUES (printf('%.*c', 2000000, 'x'));";
    const char* atConnecting = "la tabla %1 tiene un dato de más de 1000000 bytes";
    const char* atReading = "La base de datos %2 tiene un dato más largo de lo que se lee de otro puesto o de otro "
                            "programa: no se usa.";
    // A case without a statement to read has its file altered before connecting and expects the
    // refusal that names the table; one with a statement is altered afterwards and expects the
    // refusal that names the path.
    const struct {
        const char* file;
        const char* script;
        const char* read;  // after connecting; none: the change comes before
        const char* told;  // %1 the table, %2 the path
        const char* table;
    } cases[] = {
        {"Contest.mdb", longGrid, nullptr, atConnecting, "[QSO]"},
        {"Extres.mdb", longUser, nullptr, atConnecting, "[Usuaris]"},
        {"Contest.mdb", "UPDATE [QSO] SET [GRID] = zeroblob(2000000);", nullptr, atConnecting, "[QSO]"},
        {"Contest.mdb", longGrid, "SELECT [GRID] FROM [QSO]", atReading, "[QSO]"},
        {"Extres.mdb", longUser, "SELECT * FROM [Usuaris]", atReading, "[Usuaris]"},
    };
    // Every folder kept to the end: no file of a case takes the place of an earlier one.
    std::vector<std::unique_ptr<QTemporaryDir>> shares;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.script) + (c.read ? " after connecting" : ""));
        ProgramFolderFixture own;
        shares.push_back(std::make_unique<QTemporaryDir>());
        sharedContest(*shares.back(), {});
        const QString path = ProgramFolder::fileIn(shares.back()->path(), QString::fromLatin1(c.file));
        // The two markers are replaced by name and not with arg, because each text holds only one
        // of them.
        const QString told = QString::fromUtf8(c.told)
                                 .replace(QStringLiteral("%1"), QString::fromLatin1(c.table))
                                 .replace(QStringLiteral("%2"), QFileInfo(path).absoluteFilePath());
        if (!c.read)
            alterElsewhere(path, QString::fromUtf8(c.script));
        // This stands outside the try, so connecting itself must not throw: the refusal is
        // expected when the database is opened, or at the read.
        ProgramFolder::connectTo(shares.back()->path());
        try {
            const Database db = Database::open(QString::fromLatin1(c.file));
            if (c.read) {
                alterElsewhere(path, QString::fromUtf8(c.script));
                (void)db.select(QString::fromUtf8(c.read));
            }
            ADD_FAILURE() << "taken";
        } catch (const DbError& e) {
            // Only the refusal on connecting begins with the path and a colon. The one on reading
            // has the path inside its sentence, which the next line checks.
            EXPECT_TRUE(e.message().startsWith(QFileInfo(path).absoluteFilePath() + ": ") || c.read)
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(told)) << e.message().toStdString();
        }
        Database::closeAll();
        ProgramFolder::connectTo({});
    }
}

// It has to be global because SQLite takes the function below as a plain C pointer, which leaves a
// lambda no room to capture a counter.
std::atomic<int> checksRun{0};

// A function a CHECK of another program's table may call, one the engine
// allows in a file's schema: it counts its calls.
int withCountedCheck(sqlite3* db, char**, const sqlite3_api_routines*)
{
    return sqlite3_create_function(
        db, "kx_counted", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
        [](sqlite3_context* context, int, sqlite3_value**) {
            // The result is 1 for any argument, so the CHECK lets the rows in and the only trace
            // of a call is the count.
            ++checksRun;
            sqlite3_result_int(context, 1);
        },
        nullptr, nullptr);
}

// A table another program added to the shared log, with a CHECK on each of
// its 15,000 rows: connecting to the folder, its pages checked, runs none.
TEST(OutsideFiles, APeerTablesCheckNeverRunsAtConnecting)
{
    ProgramFolderFixture own;
    QTemporaryDir share;
    const QString path = sharedContest(share, {});
    // From here on SQLite runs withCountedCheck on each connection this process opens, so it must
    // come before openFile; otherwise the CHECK would name an unknown function. The cast is there
    // because the call takes a pointer to a function without parameters.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(withCountedCheck));
    {
        const Database db = Database::openFile(path);
        db.transaction([&] {
            db.exec("CREATE TABLE [Their notes] ([n] INTEGER CHECK (kx_counted([n])))");
            db.exec("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 15000) "
                    "INSERT INTO [Their notes] SELECT i FROM k");
        });
    }
    Database::closeAll();
    // Shows that the counter works, with one call for each inserted row. Without this, the zero
    // expected below could simply mean that the function was never attached.
    ASSERT_EQ(checksRun.load(), 15000);
    checksRun = 0;
    ProgramFolder::connectTo(share.path());
    try {
        // The refusal is caught and reported here so that the lines after it still run and take
        // the function off again.
        const Database db = Database::open("Contest.mdb");
        EXPECT_EQ(db.scalar("SELECT count(*) FROM [QSO]").toInt(), 20);
    } catch (const DbError& e) {
        ADD_FAILURE() << e.message().toStdString();
    }
    // SQLite's integrity_check and quick_check evaluate CHECK constraints as they walk a table's
    // rows, so running either over this table would show up here as calls.
    EXPECT_EQ(checksRun.load(), 0);
    Database::closeAll();
    ProgramFolder::connectTo({});
    // Later tests in the same process open connections too, and must not get the counting
    // function.
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(withCountedCheck));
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
    // This key is kept for the comparisons below, and it is also the one SQLite would go on
    // reporting after an insert that stored nothing.
    const qint64 kept = db.lastInsertId();
    // RAISE(IGNORE) abandons the row without an error: to SQLite the statement has succeeded and
    // merely changed no rows. The database layer has to notice that by itself, for inserts and,
    // with the next trigger, for updates.
    db.exec("CREATE TRIGGER [keep.out] BEFORE INSERT ON [Dades generals] BEGIN SELECT RAISE(IGNORE); END");
    db.exec("CREATE TRIGGER [keep.still] BEFORE UPDATE ON [Dades generals] BEGIN SELECT RAISE(IGNORE); END");
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"an insert, then its key", [&] {
             // Either of the two calls may throw. If neither did, the key returned would be that
             // of the row named Kept, and later writes would go to the wrong contest.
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
             // The table holds one row, so the recordset's current row is the one named Kept; the
             // update trigger then ignores the change.
             Recordset rs = db.query("SELECT * FROM [Dades generals]");
             rs.edit();
             rs.setValue("DENOMINACIO", "Changed");
             rs.update();
         }},
    };
    for (const auto& [what, write] : cases) {
        SCOPED_TRACE(what);
        EXPECT_THROW(write(), DbError);
        // The error alone is not enough: the table must still hold its one row, with the name it
        // had.
        EXPECT_EQ(db.scalar("SELECT count(*) FROM [Dades generals]").toInt(), 1);
        EXPECT_EQ(db.scalar("SELECT [DENOMINACIO] FROM [Dades generals] WHERE [NUM CONTEST] = ?", {kept}).toString(),
                  "Kept");
    }
    // A stored row gives its key again.
    db.exec("DROP TRIGGER [keep.out]");
    // Only the insert trigger has been dropped, which is enough for a new row. The key must now
    // lead to this row, so the earlier error has not spoilt the connection for later writes.
    db.exec("INSERT INTO [Dades generals] ([DENOMINACIO]) VALUES ('Stored')");
    EXPECT_EQ(db.scalar("SELECT [DENOMINACIO] FROM [Dades generals] WHERE [NUM CONTEST] = ?", {db.lastInsertId()})
                  .toString(),
              "Stored");
    Database::closeAll();
    ProgramFolder::setPath({});
}

}  // namespace
