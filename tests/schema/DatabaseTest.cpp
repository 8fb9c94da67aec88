/*
 * Checks the SQLite layer that the program reads and writes through: opening by name, recordsets,
 * cursors, nested transactions, locks held by other connections, disk failures and the errors told
 * to the user. Most tests use a small database made from kScript in a temporary program folder,
 * and compare what the layer reports with what plain SQL finds in the file. Other stations are
 * played by raw sqlite3 connections to the same file. Several tests take the connection's own
 * handle to count or trace its statements, so they depend on the SQL text being run.
 */
#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "schema/Recordset.h"
#include "shell/ProgramState.h"
#include "support/FailingDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QSqlDriver>
#include <QSqlRecord>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

using namespace kx;

namespace {

// A small database in the shape of the logging tables, independent of the
// shipped schema, to pin down the layer's own behaviour.
const char* kScript = R"(
CREATE TABLE [Dades generals] ([NUM CONTEST] INTEGER PRIMARY KEY AUTOINCREMENT, [DENOMINACIO] TEXT COLLATE NOCASE);
CREATE TABLE [Llistes] ([ID LLISTA] INTEGER PRIMARY KEY AUTOINCREMENT,
  [NUM CONTEST] INTEGER REFERENCES [Dades generals]([NUM CONTEST]) ON DELETE CASCADE, [ACTIVA] INTEGER NOT NULL DEFAULT 0);
CREATE TABLE [Periodes] ([NUM CONTEST] INTEGER REFERENCES [Dades generals]([NUM CONTEST]) ON DELETE CASCADE,
  [NUM LLISTA] INTEGER, [NUM PERIODE] INTEGER, [DATA INICI] TEXT, [HORA INICI] TEXT);
CREATE INDEX [Periodes.Buscar] ON [Periodes] ([NUM LLISTA],[DATA INICI],[HORA INICI]);
CREATE TABLE [QSO] ([ID] INTEGER PRIMARY KEY AUTOINCREMENT,
  [ID LLISTA] INTEGER REFERENCES [Llistes]([ID LLISTA]) ON DELETE CASCADE, [INDICATIU NET] TEXT COLLATE NOCASE,
  [DATA] TEXT, [NUL] INTEGER NOT NULL DEFAULT 0);
)";

// Gives each test a new Contest.mdb in its own program folder. Tests that need the record of QSO
// changes create its table themselves, as kScript leaves it out.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is set first, because Database::open() is later given bare names such as
        // CONTEST.MDB and has to find them there.
        ProgramFolder::setPath(dir.path());
        db = Database::create(dir.filePath("Contest.mdb"));
        db.execScript(kScript);
    }
    void TearDown() override
    {
        // The handle is dropped and the connections closed before the temporary folder is removed
        // with the fixture, so no open file stands in the way and no connection passes to the next
        // test.
        db = Database();
        Database::closeAll();
        ProgramFolder::setPath({});
    }
    // Adds a contest through a recordset and returns its key, which lastModified() gives after
    // update(). The key is an autoincrement, so the first contest of a test has key 1; some tests
    // rely on that.
    qint64 addContest(const QString& name)
    {
        Recordset rs = db.table("dades generals");
        rs.addNew();
        rs.setValue("DENOMINACIO", name);
        rs.update();
        return rs.lastModified();
    }
    QTemporaryDir dir;
    Database db;
};

TEST_F(DatabaseTest, OpensByNameInAnyCaseAndSharesTheConnection)
{
    Database again = Database::open("CONTEST.MDB");
    addContest("IARU VHF");
    // The row was added through the first handle and is seen through the second, with the table
    // name in another case as well.
    EXPECT_EQ(again.scalar("SELECT count(*) FROM [DADES GENERALS]").toInt(), 1);
    EXPECT_EQ(again.path(), db.path());
}

TEST_F(DatabaseTest, MissingOrForeignFileIsAClearErrorNotANewDatabase)
{
    // SQLite creates a file by default when asked to open one that is not there, so the test
    // checks both that the error comes and that no file was made.
    EXPECT_THROW(Database::open("Extres.mdb"), DbError);
    EXPECT_FALSE(QFile::exists(dir.filePath("Extres.mdb")));

    // A file that exists but holds plain text must be refused on opening, not at the first query.
    QFile junk(dir.filePath("Predefinidos.mdb"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is not a database at all, just some text that fills a page");
    junk.close();
    EXPECT_THROW(Database::open("predefinidos.mdb"), DbError);
}

TEST_F(DatabaseTest, AddEditDeleteAndLastModified)
{
    const qint64 id = addContest("Trofeo");
    Recordset rs = db.table("Dades generals");
    // No index has been set, so the key is looked up in the table's primary key.
    ASSERT_TRUE(rs.seek("=", {id}));
    rs.edit();
    rs.setValue("denominacio", "Trofeo 2026");
    // The new value is read back from the recordset before update(), and under the field name in
    // another case.
    EXPECT_EQ(rs.text("DENOMINACIO"), "Trofeo 2026");  // pending value shows while editing
    rs.update();
    EXPECT_EQ(db.scalar("SELECT [DENOMINACIO] FROM [Dades generals]").toString(), "Trofeo 2026");
    rs.remove();
    EXPECT_EQ(db.scalar("SELECT count(*) FROM [Dades generals]").toInt(), 0);
    // After remove() there is no row being edited, so setting a field is an error rather than a
    // write to some other row.
    EXPECT_THROW(rs.setValue("DENOMINACIO", "x"), DbError);
}

TEST_F(DatabaseTest, SeekOnANamedIndex)
{
    const qint64 c = addContest("C");
    // Three rows in the order of the index: list 7 on 7 March at 14:00, list 7 on 8 March at 8:00,
    // then list 9 on 7 March at 14:00.
    db.exec("INSERT INTO [Periodes] VALUES (?,?,?,?,?)", {c, 7, 1, QDate(2026, 3, 7), QTime(14, 0)});
    db.exec("INSERT INTO [Periodes] VALUES (?,?,?,?,?)", {c, 7, 2, QDate(2026, 3, 8), QTime(8, 0)});
    db.exec("INSERT INTO [Periodes] VALUES (?,?,?,?,?)", {c, 9, 1, QDate(2026, 3, 7), QTime(14, 0)});
    Recordset parts = db.table("PERIODES");
    // The index is called Periodes.Buscar in the file; the recordset is given the part after the
    // table's name.
    parts.setIndex("Buscar");
    struct Case {
        QString op;
        QVariantList key;
        bool found;
        int list;
        int part;
    };
    // With <= the last row not after the key is taken: 8 March at 9:30 gives part 2, begun at
    // 8:00, and 7 March at 23:59 gives part 1. A key may give only the first fields of the index,
    // as {9} does. The row found can belong to another list, so a caller must compare the list
    // itself.
    const std::vector<Case> cases = {
        {"<=", {7, QDate(2026, 3, 8), QTime(9, 30)}, true, 7, 2},
        {"<=", {7, QDate(2026, 3, 8), QTime(8, 0)}, true, 7, 2},
        {"<=", {7, QDate(2026, 3, 7), QTime(23, 59)}, true, 7, 1},
        {"<=", {9, QDate(2026, 3, 6), QTime(12, 0)}, true, 7, 2},  // earlier than list 9: another list's row
        {"=", {9}, true, 9, 1},
        {"=", {8}, false, 0, 0},
        {">=", {8}, true, 9, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.op.toStdString() + " " + QVariant(k.key).toStringList().join(' ').toStdString());
        EXPECT_EQ(parts.seek(k.op, k.key), k.found);
        EXPECT_EQ(parts.noMatch(), !k.found);
        // The fields are read only after a match, as a failed seek leaves no row to compare.
        if (k.found) {
            EXPECT_EQ(parts.integer("NUM LLISTA"), k.list);
            EXPECT_EQ(parts.integer("NUM PERIODE"), k.part);
        }
    }
    EXPECT_THROW(parts.setIndex("Nowhere"), DbError);
}

TEST_F(DatabaseTest, TextIgnoresCaseAndQuotesAreJustText)
{
    const qint64 c = addContest("c");
    // The second list key is not assumed: lastInsertId() gives it to the QSOs that follow.
    db.exec("INSERT INTO [Llistes] ([NUM CONTEST]) VALUES (?)", {c});
    const qint64 list = db.lastInsertId();
    // Two of the texts hold a quote, and one goes on as if it were SQL. Bound as values, they are
    // stored whole, and the count of three rows shows that the table is still there.
    for (const QString call : {"EA3/O'BRIEN", "ea3xyz", "EA3XYZ'; DROP TABLE QSO; --"})
        db.exec("INSERT INTO QSO ([ID LLISTA],[INDICATIU NET]) VALUES (?,?)", {list, call});
    // Found in lower case because the column is declared COLLATE NOCASE; the comparison needs no
    // function in the query.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM QSO WHERE [INDICATIU NET] = ?", {"ea3/o'brien"}).toInt(), 1);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM QSO WHERE [INDICATIU NET] = ?", {"EA3XYZ"}).toInt(), 1);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM qso").toInt(), 3);
    Recordset rs = db.query("SELECT * FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [ID]", {list});
    EXPECT_EQ(rs.count(), 3);
    // The recordset stands on its first row as soon as it is opened.
    EXPECT_EQ(rs.text("indicatiu net"), "EA3/O'BRIEN");
}

TEST_F(DatabaseTest, DeletingAContestCascades)
{
    const qint64 c = addContest("gone");
    db.exec("INSERT INTO [Llistes] ([NUM CONTEST]) VALUES (?)", {c});
    const qint64 list = db.lastInsertId();
    db.exec("INSERT INTO QSO ([ID LLISTA]) VALUES (?)", {list});
    db.exec("INSERT INTO [Periodes] ([NUM CONTEST]) VALUES (?)", {c});
    // The lists and periods refer to the contest and go with it; the QSOs refer only to the list,
    // so they go at the second step.
    db.exec("DELETE FROM [Dades generals] WHERE [NUM CONTEST] = ?", {c});
    for (const char* t : {"Llistes", "QSO", "Periodes"})
        EXPECT_EQ(db.scalar(QString("SELECT count(*) FROM [%1]").arg(t)).toInt(), 0) << t;
    // No contest has the key c + 100, so the insert fails. This shows that foreign keys are
    // enforced on the connection, which SQLite leaves off unless asked or built otherwise.
    EXPECT_THROW(db.exec("INSERT INTO [Llistes] ([NUM CONTEST]) VALUES (?)", {c + 100}), DbError);
}

TEST_F(DatabaseTest, QueryRecordsetsWithoutIntegerKeyEditByRowid)
{
    const qint64 c = addContest("c");
    // Two rows of one contest that differ in the period alone. The table has no integer primary
    // key, so the recordset must tell them apart by rowid.
    db.exec("INSERT INTO [Periodes] ([NUM CONTEST],[NUM PERIODE]) VALUES (?,1),(?,2)", {c, c});
    Recordset rs = db.query("SELECT * FROM [PERIODES] WHERE [NUM CONTEST] = ? ORDER BY [NUM PERIODE]", {c});
    // Moves to period 2, so that an update made on the first row, or on both, would show in the
    // last two checks.
    rs.moveNext();
    rs.edit();
    rs.setValue("HORA INICI", QTime(12, 30));
    rs.update();
    EXPECT_EQ(rs.time("HORA INICI"), QTime(12, 30));
    // The time is stored as text with its seconds, 12:30:00, although it was given without them;
    // period 1 keeps its Null.
    EXPECT_EQ(db.scalar("SELECT [HORA INICI] FROM Periodes WHERE [NUM PERIODE] = 2").toString(), "12:30:00");
    EXPECT_EQ(db.scalar("SELECT [HORA INICI] FROM Periodes WHERE [NUM PERIODE] = 1").toString(), "");
}

TEST_F(DatabaseTest, TransactionsNestAndRollBackOnThrow)
{
    // The inner transaction has ended well when the outer one throws, yet its contest must go too:
    // the nested commit is not final until the outermost one is.
    EXPECT_THROW(db.transaction([&] {
        addContest("kept?");
        db.transaction([&] { addContest("inner"); });
        throw DbError("boom");
    }),
                 DbError);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM [Dades generals]").toInt(), 0);
    // Here the inner failure is caught inside the outer transaction, so only the inner contest is
    // undone and the count is 1.
    db.transaction([&] {
        addContest("outer");
        try {
            db.transaction([&] {
                addContest("inner");
                throw DbError("inner fails");
            });
        } catch (const DbError&) {
        }
    });
    EXPECT_EQ(db.scalar("SELECT count(*) FROM [Dades generals]").toInt(), 1);
}

// Every write of a QSO records, in its own transaction, the QSOs it
// changed, deleted or stored under a key below another's, whatever
// statement or recordset writes them; a QSO written as it was, or added
// after the others (read by its key), is no change, and a write undone
// leaves no record. The write's own key stays the one it stored.
TEST_F(DatabaseTest, EachWriteOfAQsoRecordsTheQsosItChanged)
{
    // The layer records changes when the file has this table. VERSIO grows with each entry, so it
    // gives the order in which changes were recorded.
    db.execScript("CREATE TABLE [QSO canvis] ([VERSIO] INTEGER PRIMARY KEY AUTOINCREMENT, [ID] INTEGER NOT NULL);");
    // Makes a step that runs one statement later, when its case is reached. It keeps the pointer
    // and not a copy, so it must be given text that lasts, as literals do.
    const auto sql = [&](const char* text) { return [&db = db, text] { db.exec(QString::fromUtf8(text)); }; };
    struct Case {
        const char* what;
        std::function<void()> write;
        const char* recorded;  // the keys, in the record's order
    };
    const std::vector<Case> cases = {
        {"a field corrected", sql("UPDATE [QSO] SET [INDICATIU NET] = 'EA3ZZZ' WHERE [ID] = 2"), "2"},
        {"written as it was", sql("UPDATE [QSO] SET [INDICATIU NET] = [INDICATIU NET], [NUL] = [NUL]"), ""},
        {"deleted", sql("DELETE FROM [QSO] WHERE [ID] = 3"), "3"},
        {"several in one statement", sql("UPDATE [QSO] SET [NUL] = 1 WHERE [ID] IN (5, 1)"), "1,5"},
        {"added after the others", sql("INSERT INTO [QSO] ([ID LLISTA]) VALUES (1)"), ""},
        {"stored under a key below another's", sql("INSERT INTO [QSO] ([ID], [ID LLISTA]) VALUES (4, 1)"), "4"},
        {"moved to another key", sql("UPDATE [QSO] SET [ID] = 9 WHERE [ID] = 1"), "1,9"},
        {"changed twice in one transaction",
         [&] {
             // QSO 2 is changed before and after QSO 1. It is recorded once, at its latest change,
             // so the order is 1,2 and not 2,1.
             db.transaction([&] {
                 db.exec("UPDATE [QSO] SET [NUL] = 1 WHERE [ID] = 2");
                 db.exec("UPDATE [QSO] SET [NUL] = 1 WHERE [ID] = 1");
                 db.exec("UPDATE [QSO] SET [DATA] = '2026-07-04' WHERE [ID] = 2");
             });
         },
         "1,2"},
        // A transaction records its writes as it commits: a savepoint
        // undone forgets its own writes, never those made before it.
        {"a nested write undone, the writes around it kept",
         [&] {
             db.transaction([&] {
                 db.exec("UPDATE [QSO] SET [NUL] = 1 WHERE [ID] = 2");
                 // The expectation is inside the outer transaction, so the inner throw ends there
                 // and the outer one goes on to commit.
                 EXPECT_THROW(db.transaction([&] {
                     db.exec("UPDATE [QSO] SET [NUL] = 1 WHERE [ID] = 1");
                     throw DbError("undone");
                 }),
                              DbError);
                 db.exec("UPDATE [QSO] SET [NUL] = 1 WHERE [ID] = 5");
             });
         },
         "2,5"},
        {"a nested write kept",
         [&] {
             // The inner savepoint changes QSO 1 and the outer transaction then changes QSO 2;
             // both are recorded at the one commit, in that order.
             db.transaction([&] {
                 db.transaction([&] { db.exec("UPDATE [QSO] SET [NUL] = 1 WHERE [ID] = 1"); });
                 db.exec("UPDATE [QSO] SET [NUL] = 1 WHERE [ID] = 2");
             });
         },
         "1,2"},
        {"many added in one transaction, one under a key below another's",
         [&] {
             // The three QSOs added first take keys above those in use and are not recorded. A
             // reader that looks for higher keys would miss the one stored as 4, so that one is.
             db.transaction([&] {
                 for (int i = 0; i < 3; ++i)
                     db.exec("INSERT INTO [QSO] ([ID LLISTA]) VALUES (1)");
                 db.exec("INSERT INTO [QSO] ([ID], [ID LLISTA]) VALUES (4, 1)");
             });
         },
         "4"},
        {"through a recordset",
         [&] {
             // The recordset writes its own SQL, and its change must reach the record like that of
             // a plain statement.
             Recordset rs = db.query("SELECT * FROM [QSO] WHERE [ID] = 5");
             rs.edit();
             rs.setValue("INDICATIU NET", "EA3YYY");
             rs.update();
         },
         "5"},
        {"a list deleted with its QSOs", sql("DELETE FROM [Llistes]"), "1,2,3,5"},
        {"undone with its transaction",
         [&] {
             EXPECT_THROW(db.transaction([&] {
                 db.exec("DELETE FROM [QSO] WHERE [ID] = 2");
                 throw DbError("undone");
             }),
                          DbError);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from QSOs 1, 2, 3 and 5, with a gap at 4 for those that store a key
        // below another's.
        db.transaction([&] {
            db.exec("DELETE FROM [QSO]");
            db.exec("DELETE FROM [Llistes]");
            db.exec("INSERT INTO [Llistes] ([ID LLISTA]) VALUES (1)");
            db.exec("INSERT INTO [QSO] ([ID], [ID LLISTA]) VALUES (1, 1), (2, 1), (3, 1), (5, 1)");
        });
        // Read after the rows are set up, since that deletes and inserts QSOs and may be recorded
        // as well. An empty record gives Null, which reads as 0.
        const qint64 before = db.scalar("SELECT max([VERSIO]) FROM [QSO canvis]").toLongLong();
        const QString rows = db.scalar("SELECT group_concat([ID]) FROM [QSO]").toString();
        c.write();
        // Takes only the entries later than that mark, in the order of the record; with none,
        // coalesce turns the Null into an empty text.
        EXPECT_EQ(db.scalar("SELECT coalesce(group_concat([ID]), '') FROM (SELECT [ID] FROM [QSO canvis] "
                            "WHERE [VERSIO] > ? ORDER BY [VERSIO])",
                            {before})
                      .toString()
                      .toStdString(),
                  c.recorded);
        // Each QSO once in the record, at its latest change.
        EXPECT_EQ(db.scalar("SELECT count(*) - count(DISTINCT [ID]) FROM [QSO canvis]").toInt(), 0);
        // Applies to the case whose whole transaction is undone: the rows must be as they were,
        // besides nothing being recorded.
        if (QString::fromUtf8(c.what).startsWith(QLatin1String("undone"))) {
            EXPECT_EQ(db.scalar("SELECT group_concat([ID]) FROM [QSO]").toString(), rows);
        }
    }
    // The key of the row stored is the QSO's, not the record's.
    db.exec("INSERT INTO [QSO] ([ID], [ID LLISTA]) VALUES (7, 1)");
    db.exec("INSERT INTO [QSO] ([ID], [ID LLISTA]) VALUES (6, 1)");
    EXPECT_EQ(db.lastInsertId(), 6);
}

// A station of a build that keeps no record writes the file without one:
// the file's count of commits then differs from the one the last recording
// write left, and the next recording write records that any QSO may have
// changed. A transaction that writes nothing leaves both as they were.
TEST_F(DatabaseTest, AWriteWithoutTheRecordIsToldByTheCountOfCommits)
{
    db.execScript("CREATE TABLE [QSO canvis] ([VERSIO] INTEGER PRIMARY KEY AUTOINCREMENT, [ID] INTEGER NOT NULL);");
    db.exec("INSERT INTO [Llistes] ([ID LLISTA]) VALUES (1)");
    db.exec("INSERT INTO [QSO] ([ID], [ID LLISTA]) VALUES (1, 1), (2, 1)");
    // The stamp holds two figures: the file's count of commits, and the count left by the last
    // write that kept the record. While they agree, no one has written without it.
    const Database::CommitStamp recorded = db.commitStamp();
    EXPECT_GE(recorded.commits, 0);
    EXPECT_EQ(recorded.commits, recorded.recorded);
    // A transaction that only reads commits nothing to the file, so the count must not move.
    db.transaction([&] { db.scalar("SELECT count(*) FROM [QSO]"); });
    EXPECT_EQ(db.commitStamp().commits, recorded.commits);

    // The other build's write, on a connection of its own.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dir.filePath("Contest.mdb")).constData(), &other,
                              SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    // Written through the raw connection, which knows nothing of the record; SQLite itself counts
    // the commit in the file.
    EXPECT_EQ(sqlite3_exec(other, "DELETE FROM [QSO] WHERE [ID] = 1", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    const Database::CommitStamp unrecorded = db.commitStamp();
    // The commits are now one ahead of the recorded figure, which is how the next write can tell.
    EXPECT_EQ(unrecorded.commits, recorded.commits + 1);
    EXPECT_EQ(unrecorded.recorded, recorded.recorded);

    const qint64 before = db.scalar("SELECT max([VERSIO]) FROM [QSO canvis]").toLongLong();
    // The write changes QSO 2 alone, but the record must also receive kEveryQsoChanged, as QSO 1
    // went unrecorded. In key order that entry comes before 2.
    db.exec("UPDATE [QSO] SET [NUL] = 1 WHERE [ID] = 2");
    EXPECT_EQ(db.scalar("SELECT group_concat([ID]) FROM (SELECT [ID] FROM [QSO canvis] WHERE [VERSIO] > ? "
                        "ORDER BY [ID])",
                        {before})
                  .toString()
                  .toStdString(),
              QStringLiteral("%1,2").arg(Database::kEveryQsoChanged).toStdString());
    const Database::CommitStamp again = db.commitStamp();
    // One more commit, and the two figures agree again: the write that made good the gap also
    // brought the recorded count up to date.
    EXPECT_EQ(again.commits, unrecorded.commits + 1);
    EXPECT_EQ(again.commits, again.recorded);
}

// Whether the file keeps the record of changes is asked of it once in each
// write transaction, however many statements it runs, and again in the
// next: a record another station made or dropped between two writes is
// taken as the file has it.
TEST_F(DatabaseTest, TheRecordOfChangesIsSoughtOnceInEachWrite)
{
    db.exec("INSERT INTO [Llistes] ([ID LLISTA]) VALUES (1)");
    db.exec("INSERT INTO [QSO] ([ID], [ID LLISTA]) VALUES (1, 1), (2, 1), (3, 1)");
    // The driver's handle is a QVariant that holds a sqlite3 pointer; this reads the pointer out
    // of it, so the test can trace the very connection that the layer uses.
    sqlite3* h = *static_cast<sqlite3* const*>(db.qt().driver()->handle().constData());
    int sought = 0;
    // Counts the statements that look for the record, while on.
    const auto watch = [&](bool on) {
        // Called with a mask of 0 the same function stops the trace.
        sqlite3_trace_v2(
            h, on ? SQLITE_TRACE_STMT : 0,
            [](unsigned, void* count, void* st, void*) {
                // The look-up names the table as a text in single quotes, while statements that
                // read or write it use brackets, so the quotes tell them apart.
                if (QByteArray(sqlite3_sql(static_cast<sqlite3_stmt*>(st))).contains("'QSO canvis'"))
                    ++*static_cast<int*>(count);
                return 0;
            },
            &sought);
    };
    // Runs one statement on a connection of its own and closes it, so the layer's connection
    // learns of the change only from the file.
    const auto other = [&](const char* sql) {
        sqlite3* o = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dir.filePath("Contest.mdb")).constData(), &o,
                                  SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(o, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(o);
        sqlite3_close(o);
    };
    // Lists the QSOs recorded, or says that there is no record. Keys of 0 or less are left out:
    // they stand for no single QSO.
    const auto recorded = [&] {
        return db.scalar("SELECT count(*) FROM sqlite_master WHERE name = 'QSO canvis'").toBool()
                   ? db.scalar("SELECT coalesce(group_concat([ID]), '') FROM [QSO canvis] WHERE [ID] > 0").toString()
                   : QStringLiteral("no record");
    };
    struct Case {
        const char* what;
        const char* before;  // another station's change of the schema first, if any
        std::function<void()> write;
        const char* recorded;
    };
    // The cases run in order on one file and build on each other: no record, one made by another
    // station, three statements in a transaction, and the record dropped again.
    const std::vector<Case> cases = {
        {"a lone statement, no record kept", nullptr, [&] { db.exec("UPDATE [QSO] SET [NUL] = 1 WHERE [ID] = 1"); },
         "no record"},
        {"the record made by another station", "CREATE TABLE [QSO canvis] ([VERSIO] INTEGER PRIMARY KEY "
                                               "AUTOINCREMENT, [ID] INTEGER NOT NULL)",
         [&] { db.exec("UPDATE [QSO] SET [NUL] = 1 WHERE [ID] = 2"); }, "2"},
        {"three statements in one transaction", nullptr,
         [&] {
             db.transaction([&] {
                 db.exec("UPDATE [QSO] SET [NUL] = 0 WHERE [ID] = 1");
                 db.exec("UPDATE [QSO] SET [NUL] = 0 WHERE [ID] = 2");
                 db.exec("DELETE FROM [QSO] WHERE [ID] = 3");
             });
         },
         "1,2,3"},
        {"the record dropped by another station", "DROP TABLE [QSO canvis]",
         [&] { db.exec("UPDATE [QSO] SET [NUL] = 1 WHERE [ID] = 1"); }, "no record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.before)
            other(c.before);
        // Set to zero after the other station's change and just before our write, so the count
        // belongs to that write alone.
        sought = 0;
        watch(true);
        EXPECT_NO_THROW(c.write());
        // Stopped before recorded() is called, as its query holds the quoted name and would be
        // counted too.
        watch(false);
        // One look-up for a lone statement and one for a transaction of three: not none, which
        // would trust a stale answer, and not one for each statement.
        EXPECT_EQ(sought, 1);
        EXPECT_EQ(recorded().toStdString(), c.recorded);
    }
}

// Another station holding the file past one busy timeout delays a write; it
// never loses it nor leaves the transaction open.
TEST_F(DatabaseTest, AWriteWaitsOutAnotherStationsLongLock)
{
    struct Case {
        const char* what;
        const char* hold;     // what the other station starts and keeps open
        const char* retried;  // our statement that waits for it
    };
    // A writer blocks us at BEGIN IMMEDIATE, which asks for the write lock. A reader lets us begin
    // and write, and stops us only at COMMIT, when the file itself has to change.
    const Case cases[] = {
        {"a writer holds the file at our BEGIN", "BEGIN IMMEDIATE", "BEGIN IMMEDIATE"},
        {"a reader holds the file at our COMMIT", "BEGIN; SELECT count(*) FROM [QSO]", "COMMIT"},
    };
    // Our statements as they start, to tell when one is tried again: the
    // first try has then waited out its whole busy timeout.
    struct Starts {
        std::mutex m;
        std::condition_variable changed;
        QList<QByteArray> sql;
    } starts;
    sqlite3* h = *static_cast<sqlite3* const*>(db.qt().driver()->handle().constData());
    sqlite3_trace_v2(
        h, SQLITE_TRACE_STMT,
        [](unsigned, void* context, void*, void* sql) {
            // For this kind of trace SQLite passes the statement's text as the last argument,
            // valid during the call, so it is copied into the list.
            auto* s = static_cast<Starts*>(context);
            const std::lock_guard lock(s->m);
            s->sql << QByteArray(static_cast<const char*>(sql));
            s->changed.notify_all();
            return 0;
        },
        &starts);
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(dir.filePath("Contest.mdb").toUtf8().constData(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, c.hold, nullptr, nullptr, nullptr), SQLITE_OK);
        {
            const std::lock_guard lock(starts.m);
            // Statements traced in the case before, or in the second transaction after it, would
            // count as retries and release the lock too soon.
            starts.sql.clear();
        }
        // The other station lets go from a thread of its own, because this one is blocked inside
        // the transaction until the lock is gone.
        std::thread release([other, &starts, &c] {
            std::unique_lock lock(starts.m);
            // Let go once our statement is tried a second time (a minute at most: a write that gave up).
            starts.changed.wait_for(lock, std::chrono::minutes(1),
                                    [&] { return starts.sql.count(QByteArray(c.retried)) >= 2; });
            // Unlocked before the other connection commits, so that a statement of ours starting
            // meanwhile can enter the trace callback without waiting for that commit.
            lock.unlock();
            sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        });
        EXPECT_NO_THROW(db.transaction([&] { addContest(c.what); }));
        // Joined before the checks, so the other connection is closed and nothing else touches the
        // list.
        release.join();
        {
            const std::lock_guard lock(starts.m);
            EXPECT_GE(starts.sql.count(QByteArray(c.retried)), 2) << "the write did not wait out a busy timeout";
        }
        ++expected;
        // Exactly one more contest: the write was neither lost nor stored twice by being tried
        // again.
        EXPECT_EQ(db.scalar("SELECT count(*) FROM [Dades generals]").toInt(), expected);
        // A transaction that starts at once shows that the delayed one did not stay open on the
        // connection.
        EXPECT_NO_THROW(db.transaction([&] { addContest("next"); }));
        ++expected;
    }
    // The trace points at a local of this test, while the connection lives on until TearDown, so
    // it is removed here.
    sqlite3_trace_v2(h, 0, nullptr, nullptr);
}

namespace {
// Statements alive on a connection's handle.
int liveStatements(const Database& db)
{
    sqlite3* h = *static_cast<sqlite3* const*>(db.qt().driver()->handle().constData());
    int n = 0;
    // Given null, sqlite3_next_stmt returns the first statement of the connection, and after the
    // last one it returns null, which ends the loop.
    for (sqlite3_stmt* st = sqlite3_next_stmt(h, nullptr); st; st = sqlite3_next_stmt(h, st))
        ++n;
    return n;
}

// How many times the statement of this text on the handle has run, or -1
// when the handle holds none.
int runsOf(const Database& db, const QString& sql)
{
    sqlite3* h = *static_cast<sqlite3* const*>(db.qt().driver()->handle().constData());
    // Compares the whole text, so the caller must pass the SQL exactly as it was prepared.
    for (sqlite3_stmt* st = sqlite3_next_stmt(h, nullptr); st; st = sqlite3_next_stmt(h, st))
        if (QString::fromUtf8(sqlite3_sql(st)) == sql)
            return sqlite3_stmt_status(st, SQLITE_STMTSTATUS_RUN, 0);
    return -1;
}

// Whether another station could take the file for writing right now.
bool anotherStationCanWrite(const QString& path)
{
    sqlite3* other = nullptr;
    sqlite3_open(path.toUtf8().constData(), &other);
    // An exclusive transaction is refused while another connection holds even a read lock on the
    // file, so this also shows reads left unfinished.
    const bool ok = sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    // Run whatever the answer: after a success it gives the file back, and after a refusal there
    // is nothing to undo, so its result is not looked at.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    return ok;
}
}  // namespace

// A statement run in a loop is prepared once, and none of the ways a read
// can end (to its end, cut short, a failure) leaves the file held.
TEST_F(DatabaseTest, AStatementIsPreparedOnceAndNoReadKeepsTheFile)
{
    const qint64 contest = addContest("EA3XYZ");
    db.exec("INSERT INTO [Llistes] ([NUM CONTEST]) VALUES (?)", {contest});
    // Fifty QSOs, EA0 to EA49, written by one statement text with a different value each time.
    db.transaction([&] {
        for (int i = 0; i < 50; ++i)
            db.exec("INSERT INTO [QSO] ([ID LLISTA], [INDICATIU NET]) VALUES (1, ?)", {QStringLiteral("EA%1").arg(i)});
    });
    const QString lookUp = QStringLiteral("SELECT count(*) FROM [QSO] WHERE [INDICATIU NET] = ?");
    // Run once before counting, so that the prepared look-up is already among the live statements
    // and the loop should add none.
    db.scalar(lookUp, {"EA1"});
    const int before = liveStatements(db);
    // Two hundred look-ups, of which the first fifty find a QSO, in lower case thanks to NOCASE.
    // With the one before the loop, the statement has run 201 times.
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(db.scalar(lookUp, {QStringLiteral("ea%1").arg(i)}).toInt(), i < 50 ? 1 : 0);
    EXPECT_EQ(liveStatements(db), before);
    EXPECT_EQ(runsOf(db, lookUp), 201);

    const QString path = dir.filePath("Contest.mdb");
    struct Case {
        const char* what;
        std::function<void()> read;
    };
    const QString all = QStringLiteral("SELECT [ID], [INDICATIU NET] FROM [QSO] ORDER BY [ID]");
    const Case cases[] = {
        {"read to the end", [&] {
             Cursor c = db.cursor(all);
             int n = 0;
             while (c.next())
                 ++n;
             EXPECT_EQ(n, 50);
         }},
        {"cut short", [&] {
             // The cursor goes out of scope with most rows unread. While it lives the file is held
             // against a writer; the check after the case shows that its end lets go.
             Cursor c = db.cursor(all);
             ASSERT_TRUE(c.next());
             ASSERT_TRUE(c.next());
             EXPECT_FALSE(anotherStationCanWrite(path));
         }},
        {"a failing write", [&] {
             // Key 1 is taken, so the statement fails as it runs; the failure must not leave it,
             // or a transaction, open.
             EXPECT_THROW(db.exec("INSERT INTO [QSO] ([ID], [ID LLISTA]) VALUES (1, 1)"), DbError);
         }},
        {"wrong number of values", [&] { EXPECT_THROW(db.scalar(lookUp, {"EA1", "EA2"}), DbError); }},
        {"two statements in one call", [&] {
             // Refused as a whole: if the first DELETE had run before the second was noticed, the
             // count below would be 49.
             EXPECT_THROW(db.exec("DELETE FROM [QSO] WHERE [ID] = 1; DELETE FROM [QSO]"), DbError);
             // A semicolon and spaces after a single statement are not taken for a second one.
             EXPECT_EQ(db.scalar("SELECT count(*) FROM [QSO];  ").toInt(), 50);
         }},
        {"a select", [&] { EXPECT_EQ(db.select(all).size(), 50); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.read();
        // The three checks follow each case: another connection can take the file, VACUUM runs,
        // which SQLite refuses while a statement or transaction is open, and the kept look-up
        // still works.
        EXPECT_TRUE(anotherStationCanWrite(path));
        EXPECT_NO_THROW(db.vacuum());
        EXPECT_EQ(db.scalar(lookUp, {"EA7"}).toInt(), 1);
    }
}

// A look-up inside a loop over the rows of the same statement gets its own.
TEST_F(DatabaseTest, TheSameStatementNestedInItsOwnLoop)
{
    const qint64 contest = addContest("A");
    addContest("B");
    const QString byId = QStringLiteral("SELECT [NUM CONTEST], [DENOMINACIO] FROM [Dades generals] WHERE [NUM CONTEST] >= ? ORDER BY 1");
    QStringList seen;
    // Both cursors use the same text while both are open. If they shared one prepared statement,
    // binding and running the inner one would disturb the place of the outer one.
    Cursor outer = db.cursor(byId, {contest});
    while (outer.next()) {
        Cursor inner = db.cursor(byId, {outer.integer(0)});
        while (inner.next())
            seen << outer.text(1) + inner.text(1);
    }
    // For A the inner loop gives A and B; for B, whose key is higher, it gives B alone.
    EXPECT_EQ(seen, QStringList({"AA", "AB", "BB"}));
}

// Values go in and come out as they always have: a null text is Null, an
// empty one is empty, numbers keep their kind; a cursor reads by position
// what select reads by name.
TEST_F(DatabaseTest, ValuesBindAndReadTheSameThroughEveryReader)
{
    // One column of each declared type; the column names, k, t, n, r, d and b, are used by the
    // queries below.
    db.execScript("CREATE TABLE [V] ([k] INTEGER PRIMARY KEY, [t] TEXT, [n] INTEGER, [r] REAL, [d] TEXT, [b] BLOB);");
    struct Case {
        const char* what;
        QVariant in;
        bool null;
        QString text;
    };
    const Case cases[] = {
        {"null text", QVariant(QString()), true, ""},
        {"empty text", QVariant(QString("")), false, ""},
        {"accented text", QVariant(QString::fromUtf8("Lleida – Ràdio")), false, QString::fromUtf8("Lleida – Ràdio")},
        {"invalid variant", QVariant(), true, ""},
        {"integer", QVariant(qint64(1) << 40), false, "1099511627776"},
        {"flag", QVariant(true), false, "1"},
        {"real", QVariant(12.5), false, "12.5"},
        {"date", QVariant(QDate(2026, 7, 4)), false, "2026-07-04"},
        {"time", QVariant(QTime(0, 5, 9)), false, "00:05:09"},
        {"moment", QVariant(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58))), false, "2026-12-31 23:59:58"},
        {"a year of three digits", QVariant(QDate(987, 3, 1)), false, "0987-03-01"},
        {"invalid date", QVariant(QDate()), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.exec("DELETE FROM [V]");
        // Everything goes into a TEXT column, so numbers are stored as text: true reads back as 1
        // and 12.5 as 12.5.
        db.exec("INSERT INTO [V] ([k], [t]) VALUES (1, ?)", {c.in});
        // Asked of the engine itself, so that Null and empty are told apart in the file and not by
        // the reader under test.
        EXPECT_EQ(db.scalar("SELECT [t] IS NULL FROM [V]").toInt(), c.null ? 1 : 0);
        const QList<QSqlRecord> rows = db.select("SELECT [t] AS [Texto], [k] FROM [V]");
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.first().fieldName(0), "Texto");
        EXPECT_EQ(rows.first().value("texto").isNull(), c.null);
        EXPECT_EQ(rows.first().value("Texto").toString(), c.text);
        // The columns are in the opposite order to the select above, so the value at position 1
        // here must equal the one at position 0 there.
        Cursor cur = db.cursor("SELECT [k], [t] AS [Texto] FROM [V]");
        ASSERT_TRUE(cur.next());
        EXPECT_EQ(cur.column("TEXTO"), 1);
        // An unknown name gives -1 instead of an error, so callers must check it before they use
        // it as a position.
        EXPECT_EQ(cur.column("missing"), -1);
        EXPECT_EQ(cur.isNull(1), c.null);
        EXPECT_EQ(cur.text(1), c.text);
        EXPECT_EQ(cur.value(1), rows.first().value(0));
        EXPECT_FALSE(cur.next());
    }
    // The length is given because the bytes start with a zero, at which a plain C string would
    // end.
    db.exec("INSERT INTO [V] VALUES (2, 'x', 7, 2.25, '2026-07-04 23:59:58', ?)", {QByteArray("\0\1", 2)});
    Cursor cur = db.cursor("SELECT [n], [r], [d], [b], [t] FROM [V] WHERE [k] = ?", {2});
    ASSERT_TRUE(cur.next());
    // Integers come back as 64-bit values and reals as doubles, whatever their size.
    EXPECT_EQ(cur.value(0).typeId(), QMetaType::LongLong);
    EXPECT_EQ(cur.integer(0), 7);
    EXPECT_EQ(cur.value(1).typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(cur.real(1), 2.25);
    // Date and time are both read from one stored moment, the first from its start and the second
    // from its end.
    EXPECT_EQ(cur.date(2), QDate(2026, 7, 4));
    EXPECT_EQ(cur.time(2), QTime(23, 59, 58));
    EXPECT_EQ(cur.value(3).toByteArray(), QByteArray("\0\1", 2));
    // A text that is no number reads as 0, as the engine converts it; it is not an error.
    EXPECT_EQ(cur.integer(4), 0);
    EXPECT_TRUE(cur.flag(0));
}

// A value bound is stored as the same text, byte for byte, whatever it
// holds and whatever the file's encoding: the variant's own text, its
// numbers written as the engine writes them.
TEST_F(DatabaseTest, TextsAndNumbersBoundAreStoredByteForByteInEitherEncoding)
{
    // The length is given because the text holds a NUL in the middle, which would otherwise end it
    // after EA.
    const QString nul = QString::fromUtf16(u"EA\u0000X", 4);
    // Half of a surrogate pair, followed by an ordinary letter: it stands for no character, so it
    // has no proper UTF-8 form and is tested apart from the table.
    const QString lone = QString::fromUtf16(u"EA\xd800X", 4);
    const struct {
        const char* what;
        QVariant in;
        const char* type;  // as stored in a field without type
        QString text;      // its text as stored
    } cases[] = {
        {"ASCII text", QVariant(QString("EA3XYZ/P")), "text", "EA3XYZ/P"},
        {"the last ASCII character", QVariant(QString("a\x7f")), "text", QString("a\x7f")},
        {"ASCII text 256 long", QVariant(QString(256, u'x')), "text", QString(256, u'x')},
        {"ASCII text 257 long", QVariant(QString(257, u'y')), "text", QString(257, u'y')},
        {"accented text", QVariant(QString::fromUtf8("Ràdio")), "text", QString::fromUtf8("Ràdio")},
        {"letters past the basic plane", QVariant(QString::fromUtf8("EA \xF0\x9F\x98\x80")), "text",
         QString::fromUtf8("EA \xF0\x9F\x98\x80")},
        {"text holding NUL", QVariant(nul), "text", nul},
        {"empty text", QVariant(QString("")), "text", ""},
        {"null text", QVariant(QString()), "null", ""},
        {"an int", QVariant(int(-7)), "integer", "-7"},
        {"a long long", QVariant(qint64(1) << 40), "integer", "1099511627776"},
        {"a flag", QVariant(true), "integer", "1"},
        {"a real", QVariant(2.25), "real", "2.25"},
    };
    for (const char* encoding : {"UTF-8", "UTF-16le", "UTF-16be"}) {
        SCOPED_TRACE(encoding);
        const QString path = dir.filePath(QStringLiteral("bound-%1.db").arg(encoding));
        const Database f = Database::create(path);
        // Set before the first table is created, since SQLite fixes the encoding when the file
        // gets its first content and ignores a later change.
        f.exec(QStringLiteral("PRAGMA encoding = '%1'").arg(encoding));
        // The column v has no type, so the engine converts nothing and typeof() tells what kind of
        // value was really bound.
        f.exec("CREATE TABLE [V] ([k] INTEGER PRIMARY KEY, [v])");
        ASSERT_EQ(f.encoding(), encoding);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            f.exec("DELETE FROM [V]");
            f.exec("INSERT INTO [V] ([k], [v]) VALUES (1, ?)", {c.in});
            // Cast to a blob, the text shows its bytes as stored, without a conversion on the way
            // out; a number is first written as text by the engine.
            Cursor row = f.cursor("SELECT typeof([v]), hex(CAST([v] AS BLOB)) FROM [V]");
            ASSERT_TRUE(row.next());
            EXPECT_EQ(row.text(0).toStdString(), c.type);
            // A Null has no bytes, and hex() would give an empty text for it, so its type is all
            // there is to check.
            if (QString(c.type) != "null") {
                // As the file holds it: the text in the file's own encoding.
                QByteArray bytes;
                if (QString(encoding) == "UTF-8")
                    bytes = c.text.toUtf8();
                else
                    for (const QChar ch : c.text) {
                        // Each UTF-16 unit is split into its two bytes: E is 0x0045, stored as 45
                        // 00 in UTF-16le and as 00 45 in UTF-16be. A letter past the basic plane
                        // simply gives two units.
                        const char16_t u = ch.unicode();
                        const char lo = char(u & 0xff), hi = char(u >> 8);
                        bytes += QString(encoding) == "UTF-16le" ? QByteArray{&lo, 1} + QByteArray{&hi, 1}
                                                                : QByteArray{&hi, 1} + QByteArray{&lo, 1};
                    }
                // SQLite's hex() writes capitals, and Qt's toHex() small letters, hence the change
                // of case.
                EXPECT_EQ(row.text(1).toStdString(), bytes.toHex().toUpper().toStdString());
            }
        }
        // A lone surrogate goes as it always went: the engine's own conversion.
        f.exec("DELETE FROM [V]");
        f.exec("INSERT INTO [V] ([k], [v]) VALUES (1, ?)", {QVariant(lone)});
        // Prepared on the raw handle, so that the text to compare with is bound by SQLite's own
        // UTF-16 call and not by the layer under test.
        sqlite3_stmt* st = nullptr;
        sqlite3* h = *static_cast<sqlite3* const*>(f.qt().driver()->handle().constData());
        ASSERT_EQ(sqlite3_prepare_v2(h, "SELECT hex(CAST(?1 AS BLOB)) = hex(CAST([v] AS BLOB)) FROM [V]", -1, &st, nullptr),
                  SQLITE_OK);
        // The size is in bytes, two for each unit. SQLITE_TRANSIENT makes the engine take its own
        // copy.
        sqlite3_bind_text16(st, 1, lone.utf16(), int(lone.size() * 2), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(st, 0), 1);
        // Finalized before the file is closed, because a statement still alive would keep the
        // connection from closing.
        sqlite3_finalize(st);
        Database::closeFile(path);
    }
}

// Another connection (the upgrade, another station) adds a column to a
// table: a statement this connection keeps prepared gives the new column
// and every old one under its own name, whatever reads it.
TEST_F(DatabaseTest, ColumnsAreNamedAsTheStatementRunsAfterAnotherConnectionAddsOne)
{
    // The view takes all the columns of the table and puts Status after them, so a column added to
    // the table moves Status one place on.
    db.execScript("CREATE VIEW [Consulta] AS SELECT [Dades generals].*, 'Ok' AS [Status] FROM [Dades generals];");
    addContest("Marconi");
    const QString sql = QStringLiteral("SELECT * FROM [Consulta] WHERE [NUM CONTEST] > ?");
    struct Reader {
        const char* what;
        std::function<QVariant(const QString& field)> read;  // the field of the first row
    };
    const std::vector<Reader> readers = {
        {"select", [&](const QString& f) { return db.select(sql, {0}).value(0).value(f); }},
        {"cursor, names asked first",
         [&](const QString& f) {
             // Asks for the position before the first row is read; the name must match the columns
             // that the statement will really give when it runs.
             Cursor c = db.cursor(sql, {0});
             const int at = c.column(f);
             return at >= 0 && c.next() ? c.value(at) : QVariant();
         }},
        {"query", [&](const QString& f) { return db.query(sql, {0}).value(f); }},
    };
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.what);
        // This first round makes each reader prepare its statement while the table still has two
        // columns, so the second round meets a kept one.
        EXPECT_EQ(r.read("Status").toString(), "Ok");  // prepared and kept before the change
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.filePath("Contest.mdb").toUtf8().constData(), &other), SQLITE_OK);
    // The default gives the row already stored a value in the new column, which lets the readers
    // check its content and not just its name.
    ASSERT_EQ(sqlite3_exec(other, "ALTER TABLE [Dades generals] ADD COLUMN [NOU] TEXT DEFAULT 'nou'", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.what);
        // If names were kept from the first preparation, Status would read what now stands at
        // position 2, the new column's text nou.
        EXPECT_EQ(r.read("Status").toString(), "Ok");
        EXPECT_EQ(r.read("NOU").toString(), "nou");
        EXPECT_EQ(r.read("DENOMINACIO").toString(), "Marconi");
    }
    // A query without rows still names its columns.
    Cursor none = db.cursor(sql, {1000});
    // The order is now NUM CONTEST, DENOMINACIO, NOU and Status, counted from 0. No contest has a
    // key above 1000, so no row is needed to learn it.
    EXPECT_EQ(none.column("NOU"), 2);
    EXPECT_EQ(none.column("Status"), 3);
    EXPECT_FALSE(none.next());
}

// The file's tables read while another station holds the whole file: the
// names not yet read (a write was undone since), or only a table's columns.
// What could not be read is a file held, asked again once it is free, never
// a file without that table or a table without columns.
TEST_F(DatabaseTest, TablesReadWhileAnotherStationHoldsTheFileAreAHeldFileNeverNone)
{
    struct Reader {
        const char* what;
        // Tells the readers apart that need more than the names: with the names already read,
        // these still have to ask the file.
        bool columns;  // reads the table's columns
        std::function<QString()> read;
        const char* expected;
    };
    const std::vector<Reader> readers = {
        {"fields", true, [&] { return db.fields("qso").join(','); }, "ID,ID LLISTA,INDICATIU NET,DATA,NUL"},
        {"primary key", true, [&] { return db.primaryKey("QSO").join(','); }, "ID"},
        {"the table's recordset", true, [&] { return db.table("QSO").count() >= 0 ? "found" : "?"; }, "found"},
        {"has the table", false, [&] { return QString::number(db.hasTable("QSO")); }, "1"},
        {"every table", false, [&] { return QString::number(db.tables().contains("QSO")); }, "1"},
    };
    const QString file = dir.filePath("Contest.mdb");
    // Two starting points for each reader: the names not read since the rollback, and the names
    // read again by hasTable().
    for (const bool namesRead : {false, true}) {
        for (const Reader& r : readers) {
            SCOPED_TRACE(std::string(r.what) + (namesRead ? ", the names read before" : ", nothing read before"));
            // Undone, a write leaves the connection to read the names again.
            db.begin();
            db.rollback();
            if (namesRead) {
                ASSERT_TRUE(db.hasTable("Llistes"));
            }
            sqlite3* other = nullptr;
            ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &other), SQLITE_OK);
            // An exclusive lock keeps other connections from reading as well as writing, so a
            // reader that needs the file must fail.
            ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
            {
                // Lives just for the block in which the file is held; the last read, after the
                // release, is made without it.
                const Database::Patience once(db, 50);
                if (namesRead && !r.columns) {
                    // The names are already known, so the answer is given without touching the
                    // held file.
                    EXPECT_EQ(r.read().toStdString(), r.expected) << "what was read stands";
                } else {
                    try {
                        // The read runs while the failure's message is being put together. When it
                        // throws, as it should, the message is not finished and no failure is
                        // noted; when it returns, what it read is reported.
                        ADD_FAILURE() << "read from a held file: " << r.read().toStdString();
                    } catch (const DbError& e) {
                        EXPECT_TRUE(e.heldByAnother()) << e.what();
                    }
                }
            }
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
            // The same read after the release gives the true answer, so the refused one was not
            // remembered as an empty result.
            EXPECT_EQ(r.read().toStdString(), r.expected);
        }
    }
}

// A full or failing disk mid-transaction: the engine has rolled everything
// back already. The failure reported is the disk's, in the interface
// language and without the statement, and nothing of the transaction stays.
TEST(DatabaseDiskTest, AFailingDiskIsReportedAsItselfAndLeavesNothingWritten)
{
    // The codes are SQLite's own, for a full disk and for an error on writing; idioma picks the
    // language of the expected message.
    struct Case {
        const char* what;
        int code;
        int idioma;
        bool nested;  // the failing write inside a savepoint
        const char* message;
    };
    const std::vector<Case> cases = {
        {"disk full", SQLITE_FULL, 0, false, "No queda espacio en el disco: no se ha podido guardar en Contest.mdb."},
        {"disk full inside a savepoint", SQLITE_FULL, 0, true,
         "No queda espacio en el disco: no se ha podido guardar en Contest.mdb."},
        {"disk full, in Catalan", SQLITE_FULL, 1, true, "No queda espai al disc: no s'ha pogut desar a Contest.mdb."},
        {"write error", SQLITE_IOERR_WRITE, 0, true, "Error de lectura o escritura del disco en Contest.mdb."},
        {"write error, in Catalan", SQLITE_IOERR_WRITE, 1, false,
         "Error de lectura o escriptura del disc a Contest.mdb."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder and the disk are made for each case and outlive the connection, which
        // closeAll() closes at the end of the loop's body.
        QTemporaryDir dir;
        test::FailingDisk disk;
        state().Idioma = c.idioma;
        {
            const Database db = Database::create(dir.filePath("Contest.mdb"));
            db.execScript(kScript);
            // A table of its own has pages that the first insert does not touch, so writing to it
            // later needs the journal again.
            db.execScript("CREATE TABLE [Spare] ([x] INTEGER)");
            db.exec("INSERT INTO [Dades generals] ([DENOMINACIO]) VALUES ('before')");
            // A page not yet in the transaction's journal: writing it writes the journal.
            const auto write = [&] {
                // The disk starts to fail here, after the transaction has already made one write;
                // that write is the one that must not survive.
                disk.fail(c.code);
                db.exec("INSERT INTO [Spare] VALUES (1)");
            };
            try {
                db.transaction([&] {
                    db.exec("INSERT INTO [Dades generals] ([DENOMINACIO]) VALUES ('new')");
                    if (c.nested)
                        db.transaction(write);
                    else
                        write();
                });
                ADD_FAILURE() << "no failure reported";
            } catch (const DbError& e) {
                // The disk's message must come through, not that of a rollback attempted
                // afterwards on a transaction that is gone.
                EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
                EXPECT_FALSE(e.message().contains("INSERT"));
                // A disk failure does not pass for a locked file, for which a caller would wait
                // and try again.
                EXPECT_FALSE(e.heldByAnother());
            }
            disk.heal();
            QStringList names;
            for (const QSqlRecord& r : db.select("SELECT [DENOMINACIO] FROM [Dades generals]"))
                names << r.value(0).toString();
            // Read from the file once the disk works again: the row stored before the transaction
            // is there, the new one is not.
            EXPECT_EQ(names, QStringList({"before"}));
            EXPECT_EQ(db.scalar("SELECT count(*) FROM [Spare]").toInt(), 0);
            // The connection is whole again: the next transaction commits.
            EXPECT_NO_THROW(db.transaction([&] { db.exec("UPDATE [Dades generals] SET [DENOMINACIO] = 'later'"); }));
            EXPECT_EQ(db.scalar("SELECT [DENOMINACIO] FROM [Dades generals]").toString(), "later");
        }
        Database::closeAll();
    }
    // The language is shared state, so it is put back once all the cases are done.
    state().Idioma = 0;
}

// Only a file another connection holds is "held by another": a table this
// connection is still reading, dropped meanwhile, is a failure of its own
// that waiting would not cure.
TEST(DatabaseLockTest, OnlyAnotherConnectionsLockIsHeldByAnother)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Contest.mdb");
    {
        const Database db = Database::create(file);
        db.execScript(kScript);
        db.execScript("CREATE TABLE [Spare] ([x] INTEGER); INSERT INTO [Spare] VALUES (1), (2)");
        // Runs a step and hands back the error it threw, or nothing, so that the checks can be
        // made outside the catch.
        const auto failure = [](const std::function<void()>& step) -> std::optional<DbError> {
            try {
                step();
            } catch (const DbError& e) {
                return e;
            }
            return std::nullopt;
        };

        {
            Cursor reading = db.cursor("SELECT [x] FROM [Spare]");
            ASSERT_TRUE(reading.next());
            // The cursor on Spare is still on its first row, so the engine refuses to drop the
            // table on this same connection.
            const std::optional<DbError> own = failure([&] { db.exec("DROP TABLE [Spare]"); });
            ASSERT_TRUE(own);
            // The low byte is SQLite's primary result code; the higher bits may carry an extended
            // one and are masked off.
            EXPECT_EQ(own->code() & 0xff, SQLITE_LOCKED) << own->what();
            EXPECT_FALSE(own->heldByAnother());
        }

        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        // Shortens the wait of this connection, so the refused insert fails soon instead of
        // waiting out the usual timeout.
        db.scalar("PRAGMA busy_timeout = 50");
        const std::optional<DbError> another =
            failure([&] { db.exec("INSERT INTO [Dades generals] ([DENOMINACIO]) VALUES ('x')"); });
        // The other station lets go before the assertion, which returns from the test when it
        // fails and would leave the file locked.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        ASSERT_TRUE(another);
        EXPECT_TRUE(another->heldByAnother()) << another->what();
    }
    Database::closeAll();

    // A failure that is not the engine's may name a folder: its name is
    // no word of the engine's.
    const struct {
        const char* message;
        bool held;
    } told[] = {
        {"The new row was not stored in /home/ea3/busy/Contest.mdb", false},
        {"The new row was not stored in /media/Blocked/Contest.mdb", false},
        {"Statement failed: database table is locked", false},
        {"Cannot open database /home/ea3/Contest.mdb: database is locked", true},
    };
    // These errors are made from a text alone. Words such as busy or Blocked in a path must not
    // count, and "table is locked" is a conflict of one's own; just the engine's phrase "database
    // is locked" is a held file.
    for (const auto& t : told)
        EXPECT_EQ(DbError(QString::fromUtf8(t.message)).heldByAnother(), t.held) << t.message;
}

// What the engine refuses is told in the interface language, never in the
// engine's English, which stays in what() for whoever looks into it.
TEST_F(DatabaseTest, EngineFailuresAreToldInBothLanguages)
{
    // Checked has a rule of its own, so a value of -1 breaks a CHECK and not a key or a NOT NULL.
    db.execScript("CREATE TABLE [Spare] ([x] INTEGER); INSERT INTO [Spare] VALUES (1), (2);"
                  "CREATE TABLE [Checked] ([n] INTEGER CHECK ([n] >= 0))");
    // Takes key 1, which the second case then tries to store again.
    addContest("Trofeo");
    const struct {
        const char* what;
        std::function<void()> step;
        const char* es;
        const char* ca;
    } cases[] = {
        {"a table this connection still reads, dropped",
         [&] {
             // The cursor must stay alive until the DROP, as it is what keeps the table in use.
             Cursor reading = db.cursor("SELECT [x] FROM [Spare]");
             reading.next();
             db.exec("DROP TABLE [Spare]");
         },
         "Una tabla de la base de datos Contest.mdb está en uso por otra operación de este puesto.",
         "Una taula de la base de dades Contest.mdb està en ús per una altra operació d'aquest lloc."},
        {"a key stored twice", [&] { db.exec("INSERT INTO [Dades generals] ([NUM CONTEST]) VALUES (1)"); },
         "La base de datos Contest.mdb ya tiene ese valor en Dades generals.NUM CONTEST.",
         "La base de dades Contest.mdb ja té aquest valor a Dades generals.NUM CONTEST."},
        {"a value missing", [&] { db.exec("INSERT INTO [Llistes] ([ACTIVA]) VALUES (NULL)"); },
         "La base de datos Contest.mdb necesita un valor en Llistes.ACTIVA.",
         "La base de dades Contest.mdb necessita un valor a Llistes.ACTIVA."},
        {"a rule of its own broken", [&] { db.exec("INSERT INTO [Checked] ([n]) VALUES (-1)"); },
         "La base de datos Contest.mdb no admite el dato: está repetido, vacío o fuera de sus reglas.",
         "La base de dades Contest.mdb no admet la dada: és repetida, buida o fora de les seves regles."},
        {"a table that is not there", [&] { db.scalar("SELECT count(*) FROM [Nowhere]"); },
         "Error 1 en la base de datos Contest.mdb.", "Error 1 a la base de dades Contest.mdb."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.step();
            ADD_FAILURE() << "no failure";
        } catch (const DbError& e) {
            // The language is passed as an argument, so both texts are checked from one error
            // without changing the program state.
            EXPECT_EQ(e.message(0), QString::fromUtf8(c.es)) << e.what();
            EXPECT_EQ(e.message(1), QString::fromUtf8(c.ca)) << e.what();
            // what() keeps the engine's own text and so must differ from the message shown to the
            // user.
            EXPECT_NE(QString::fromUtf8(e.what()), e.message(0));
        }
    }
}

TEST(ProgramFolderTest, FindsFilesWhateverTheirCase)
{
    QTemporaryDir dir;
    QFile f(QDir(dir.path()).filePath("Ultim.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ProgramFolder::setPath(dir.path());
    EXPECT_TRUE(ProgramFolder::exists("ULTIM.TXT"));
    // The path has the name as it is on the disk, Ultim.txt, and not as it was asked for.
    EXPECT_EQ(ProgramFolder::file("ultim.TXT"), f.fileName());
    // A file that does not exist gets the name as given, so that it can be created under it.
    EXPECT_EQ(ProgramFolder::file("Nou.txt"), QDir(dir.path()).filePath("Nou.txt"));
    EXPECT_TRUE(ProgramFolder::remove("ULTIM.TXT"));
    EXPECT_FALSE(QFile::exists(f.fileName()));
    // The folder's path is shared by the whole process, and this one is about to be deleted.
    ProgramFolder::setPath({});
}

}  // namespace

// Stored dates and times read back as the format parser reads them, in the
// file's own form and in every other text alike.
TEST(StoredMoments, DatesAndTimesReadAsTheFormatReadsThem)
{
    // Besides well-formed dates there are days that do not exist, such as 30 February, other
    // separators, short fields and full-width digits. Where the format parser finds no date,
    // dateFromDb() must find none either.
    for (const char* text : {"2026-07-04", "2026-07-04 13:59:00", "2024-02-29", "2026-02-30", "2026-13-01",
                             "2026-00-10", "0000-01-01", "0999-12-31", "2026-7-04", "2026/07/04", "26-07-04",
                             "2026-07-0x", "", "２０２６-07-04"}) {
        const QString s = QString::fromUtf8(text);
        // Just the first ten characters count, so 2026-07-04 13:59:00 gives its date.
        EXPECT_EQ(dateFromDb(s), QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"))) << text;
    }
    for (const char* text : {"13:59:00", "2026-07-04 23:59:59", "00:00:00", "24:00:00", "12:60:00", "12:00:60",
                             "1:59:00", "13.59.00", "13:59", "", "1३:59:00"}) {
        const QString s = QString::fromUtf8(text);
        // Just the last eight characters count: 2026-07-04 23:59:59 gives 23:59:59. Hours, minutes
        // and seconds one past their range are there to check the limits.
        EXPECT_EQ(timeFromDb(s), QTime::fromString(s.right(8), QStringLiteral("HH:mm:ss"))) << text;
    }
    // A variant that already holds a date or a time is given back as it is, without passing
    // through text.
    EXPECT_EQ(dateFromDb(QDate(2026, 7, 4)), QDate(2026, 7, 4));
    EXPECT_EQ(timeFromDb(QTime(13, 59)), QTime(13, 59));
}
