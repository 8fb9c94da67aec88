/*
 * Checks the import of EDI contest logs by writing log files, importing them and reading back the
 * rows that land in the database. The usual path is edi(), which builds a file's bytes, then
 * importAll(), which scans the files into contests and stores them, then queries on Contest.mdb.
 * Faults surface in two places: on the scanned file itself, or among the errors of the import's
 * outcome. Databases are opened by bare name, so a program folder fixture must exist before a
 * test's first import. Several tests run many cases in one folder, so they filter by contest
 * number or compare counts before and after.
 */
#include "exchange/EdiImport.h"
#include "exchange/EdiReader.h"
#include "exchange/EdiWriter.h"
#include "scoring/Recount.h"
#include "shell/Locators.h"

#include "ExchangeFixture.h"
#include "support/NotAFile.h"
#include "support/PeakMemory.h"
#include "support/StatementLog.h"
#include "scoring/ListFigures.h"

#include <QDirIterator>
#include <QSqlDriver>

#include <sqlite3.h>

namespace kx {
namespace {

using test::ContestBuilder;
using test::FixtureContest;
using test::List;
using test::ProgramFolderFixture;
using test::Qso;
using test::writeFile;

QByteArray edi(const QString& tname, const QString& tdate, const QString& band, const QStringList& records,
               const QString& extraHeader = {})
{
    QStringList lines{QStringLiteral("[REG1TEST;1]"), QStringLiteral("TName=") + tname};
    // An empty date leaves the whole TDate line out instead of writing an empty key, so that the
    // import has to take the contest's date from the first record. The lines after it then move up
    // by one.
    if (!tdate.isEmpty())
        lines << QStringLiteral("TDate=") + tdate;
    lines << QStringLiteral("PCall=EA3XYZ/P") << QStringLiteral("PWWLo=JN11CK") << QStringLiteral("PSect=SINGLE")
          << QStringLiteral("PBand=") + band << QStringLiteral("RName=Radio Club") << QStringLiteral("MOpe1=EA3AAB, EA3CCD");
    // Goes in as it stands, so one string can carry several keys when they are joined by CRLF, as
    // the tests of claimed scores do with CQSOP and CToSc.
    if (!extraHeader.isEmpty())
        lines << extraHeader;
    // The announced count is taken from the records given, so it is right by construction. Tests
    // that need a wrong count replace this line in the finished bytes, which is why its exact text
    // must stay as it is.
    lines << QStringLiteral("[QSORecords;%1]").arg(records.size()) << records;
    // Tests cut and patch the result on the footing that lines end in CRLF, the last one too:
    // chopped(2) takes off the final line end, and replace("\r\n", ...) changes the others.
    return joinLines(lines);
}

// Counts the contests of the whole database, not of one import. Where cases share a folder the
// number keeps growing, so it is of use as a difference between before and after.
int contestCount(const Database& db)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM [Dades generals]")).toInt();
}

// Keeps the scan beside the outcome because a test may need both: a file refused at the scan has
// its message in scan.files, while a fault found when its contest is imported is in out.errors.
struct Imported {
    EdiScan scan;
    EdiImportOutcome out;
};

// Asserts nothing about errors, so a caller has to look at out.errors, or at the rows stored,
// before trusting the result. It can be called repeatedly in one folder; contests of earlier calls
// stay in the database.
Imported importAll(const QStringList& paths)
{
    Imported i;
    i.scan = scanEdiFiles(paths);
    // Passing the scan's own entries as the choice imports every contest found. A test that wants
    // only some of them calls importEdiContests itself with a shorter list.
    i.out = importEdiContests(Database::open(QStringLiteral("Contest.mdb")), Database::open(QStringLiteral("Extres.mdb")),
                              i.scan, i.scan.entries);
    return i;
}

// Exports the fixture's contest, one file per list, and imports the files into the same database.
// Original and copy then stand side by side, told apart by their list numbers, and can be compared
// column by column.
TEST(EdiImport, ExportedContestComesBackWithTheSameQsosPointsAndTotals)
{
    FixtureContest f;
    const ExportOutcome o = exportEdi(f.source(), f.base(), {});
    ASSERT_EQ(o.written.size(), 3);
    const Imported i = importAll(o.written);
    ASSERT_EQ(i.scan.entries, QStringList{"2026/07/04 --- CONCURSO DE PRUEBA V-UHF"});
    ASSERT_EQ(i.out.errors, QStringList());
    ASSERT_EQ(i.out.contests.size(), 1);
    const int c = i.out.contests.first();
    const Database db = f.b.db();
    EXPECT_EQ(db.scalar("SELECT [DENOMINACIO] FROM [Dades generals] WHERE [NUM CONTEST] = ?", {c}).toString(),
              "CONCURSO DE PRUEBA V-UHF (REG1TEST)");
    EXPECT_EQ(db.scalar("SELECT [CODI PREDEFINIT] FROM [Dades generals] WHERE [NUM CONTEST] = ?", {c}).toInt(), 999);

    // Ordering by list number pairs the nth imported list with the nth original. This relies on
    // the files being exported in the order 144, 432, 1296 and on lists being created in the order
    // of the files.
    const QList<QSqlRecord> lists =
        db.select("SELECT * FROM [Llistes] WHERE [NUM CONTEST] = ? ORDER BY [ID LLISTA]", {c});
    const QList<int> originals{f.l144, f.l432, f.l1296};
    ASSERT_EQ(lists.size(), 3);
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        const QSqlRecord orig = db.select("SELECT * FROM [Llistes] WHERE [ID LLISTA] = ?", {originals.at(n)}).first();
        const QSqlRecord back = lists.at(n);
        EXPECT_EQ(back.value("BANDA").toInt(), orig.value("BANDA").toInt());
        // These are the figures that have to match exactly. QSOS is left out of the loop because
        // it differs by the annulled QSO and is compared below with a count of the original's
        // rows.
        for (const char* field : {"REPETITS", "SUMAPUNTS", "MULTIPLICADORS", "PUNTUACIO FINAL"})
            EXPECT_EQ(back.value(field).toLongLong(), orig.value(field).toLongLong()) << field;
        // EDI has no annulment: the annulled QSO comes back as one more QSO of no points.
        EXPECT_EQ(back.value("QSOS").toInt(),
                  db.scalar("SELECT count(*) FROM [QSO] WHERE [ID LLISTA] = ?", {originals.at(n)}).toInt());

        // The two serial columns are cast to integers because an export may pad them differently:
        // \"001\" and \"0001\" are the same serial but not the same text. The order by [ID] is the
        // order of storing, which pairs the QSOs up.
        const auto qsos = [&db](int list) {
            return db.select("SELECT [INDICATIU], [DATA], [HORA], [MODE], [QTH LOCATOR], [PUNTS], [REPETIT], "
                             "[RST ENVIAT], [RST REBUT], CAST([CONTROL ENVIAT] AS INTEGER), "
                             "CAST([CONTROL REBUT] AS INTEGER) FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [ID]",
                             {list});
        };
        const QList<QSqlRecord> a = qsos(originals.at(n)), b = qsos(back.value("ID LLISTA").toInt());
        // Has to stop the test: the loop below indexes both lists by the positions of the first,
        // and a shorter second list would be read past its end.
        ASSERT_EQ(a.size(), b.size());
        for (int q = 0; q < a.size(); ++q) {
            SCOPED_TRACE(q);
            for (int k = 0; k < a.at(q).count(); ++k) {
                EXPECT_EQ(b.at(q).value(k).toString(), a.at(q).value(k).toString()) << a.at(q).fieldName(k).toStdString();
            }
        }
    }
}

// Two files belong to one contest when name and date agree, the name compared without regard to
// case. Eight files give seven entries here, since only a.edi (\"Test\") and b.edi (\"TEST\") fall
// together; the trailing blank in d.edi is enough to make a contest of its own.
TEST(EdiImport, GroupsFilesByContestNameAndDate)
{
    ProgramFolderFixture folder;
    QTemporaryDir dir;
    // Field order of a record, as the tests use it: date, time, call, mode, sent report, sent
    // serial, received report, received serial, received exchange, locator, points, new exchange,
    // new square, one more mark, duplicate. Messages of the import number these fields from 1, so
    // the points are field 11.
    const QStringList rec{QStringLiteral("260704;1405;F6ABC;1;59;001;57;012;;JN23MK;412;;N;;")};
    // The files without a TDate also pin the century of a two-digit year: 51 is read as 1951 and
    // 50 as 2050. Only a Sunday is moved back a day: 2 June 2019 becomes 1 June, while 2 June
    // 1951, a Saturday, and 2 June 2050, a Thursday, stay.
    const QStringList paths{
        writeFile(dir.filePath("a.edi"), edi("Test", "20260704;20260705", "144 MHz", rec)),
        writeFile(dir.filePath("b.edi"), edi("TEST", "20260704;20260705", "432 MHz", rec)),
        writeFile(dir.filePath("c.edi"), edi("TEST", "20260711;20260712", "144 MHz", rec)),
        writeFile(dir.filePath("d.edi"), edi("TEST ", "20260704;20260705", "1.3 GHz", rec)),
        // No TDate: the first record of Sunday 2 June 2019 counts as Saturday.
        writeFile(dir.filePath("e.edi"), edi("TEST", QString(), "144 MHz", {"190602;1405;F6ABC;1;59;001;57;012;;JN23MK;412;;;;"})),
        writeFile(dir.filePath("f.edi"), edi("OLD", QString(), "144 MHz", {"510602;1405;F6ABC;1;59;001;57;012;;JN23MK;4;;;;"})),
        writeFile(dir.filePath("g.edi"), edi("NEW", QString(), "144 MHz", {"500602;1405;F6ABC;1;59;001;57;012;;JN23MK;4;;;;"})),
        // Keys only count at the start of a line, blanks around "=" allowed.
        writeFile(dir.filePath("h.edi"), joinLines({"[REG1TEST;1]", "XTName=WRONG", "TName = SPACED", "TDate= 20260704;20260705",
                                                  "PBand=144 MHz", "[Remarks]", "TName=REMARK", "[QSORecords;0]"})),
    };
    const EdiScan scan = scanEdiFiles(paths);
    // Entries stand in the order in which their first file was given, not sorted by date. The
    // choice of first and last entry below depends on that order.
    EXPECT_EQ(scan.entries, (QStringList{"2026/07/04 --- TEST", "2026/07/11 --- TEST", "2026/07/04 --- TEST ",
                                         "2019/06/01 --- TEST", "1951/06/02 --- OLD", "2050/06/02 --- NEW",
                                         "2026/07/04 --- SPACED"}));
    // Chooses two of the seven entries, TEST with its two files and SPACED with no records. Two
    // contests in the outcome therefore also show that entries not chosen are left alone.
    const EdiImportOutcome out = importEdiContests(Database::open("Contest.mdb"), Database::open("Extres.mdb"), scan,
                                                   {scan.entries.first(), scan.entries.last()});
    ASSERT_EQ(out.errors, QStringList());
    ASSERT_EQ(out.contests.size(), 2);
    const Database db = Database::open("Contest.mdb");
    // a.edi and b.edi each make a list of the one contest.
    EXPECT_EQ(db.select("SELECT [TITOL DE LA LLISTA] FROM [Llistes] WHERE [NUM CONTEST] = ? ORDER BY [ID LLISTA]",
                        {out.contests.first()}).size(), 2);
    // The two dates are the two halves of TDate. The hour is not in the header, and the only
    // record is at 14:05, so 14:00:00 is a start the import supplies itself and does not take from
    // the first QSO.
    const QSqlRecord part = db.select("SELECT * FROM [Periodes] WHERE [NUM CONTEST] = ?", {out.contests.first()}).first();
    EXPECT_EQ(part.value("DATA INICI").toString(), "2026-07-04");
    EXPECT_EQ(part.value("DATA FINAL").toString(), "2026-07-05");
    EXPECT_EQ(part.value("HORA INICI").toString(), "14:00:00");
    // Both files name the same two operators in MOpe1, separated by a comma and a blank. Two rows
    // mean that the line was split and that the second file did not add them again.
    EXPECT_EQ(db.select("SELECT [INDICATIU] FROM [Altres operadors] WHERE [NUM CONTEST] = ?", {out.contests.first()}).size(), 2);
    // A log that announces no records and holds none is no error: its contest is created with no
    // QSOs.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM [QSO] q JOIN [Llistes] l ON q.[ID LLISTA] = l.[ID LLISTA] "
                        "WHERE l.[NUM CONTEST] = ?", {out.contests.last()}).toInt(), 0);
}

// The row stored for a code that means nothing to the import depends on the record before it, so
// the records form a sequence and cannot be shuffled or checked one at a time.
TEST(EdiImport, MapsEveryModeCodeAndKeepsTheLastOneForUnknownCodes)
{
    ProgramFolderFixture folder;
    QTemporaryDir dir;
    // Starts with 2 and ends with the two codes that have no mode. The 9 before them gives ATV, so
    // 0 and X must both come back as ATV; after another code they would give another mode.
    const QStringList codes{"2", "1", "3", "4", "5", "6", "7", "8", "9", "0", "X"};
    QStringList recs;
    for (const QString& c : codes)
        recs << QStringLiteral("260704;1405;F6ABC;%1;59;001;57;012;;JN23MK;1;;;;").arg(c);
    // The outcome is dropped; a refused file shows up as a wrong number of rows in the assertion
    // below.
    importAll({writeFile(dir.filePath("m.edi"), edi("MODES", "20260704;20260705", "144 MHz", recs))});
    const QList<QSqlRecord> rows = Database::open("Contest.mdb").select("SELECT [MODE] FROM [QSO] ORDER BY [ID]");
    const QStringList expected{"CW", "SSB", "SSB", "CW", "AM", "FM", "RTTY", "SSTV", "ATV", "ATV", "ATV"};
    ASSERT_EQ(rows.size(), expected.size());
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(codes.at(i).toStdString());
        EXPECT_EQ(rows.at(i).value(0).toString(), expected.at(i));
    }
}

// With a fixed exchange the sent text is not in the records but once in the header, under PExch.
// The import has to copy it into the sent control of the QSO, while the received one comes from
// the record's field 9.
TEST(EdiImport, ReadsTheFixedExchangeBack)
{
    ProgramFolderFixture folder;
    QTemporaryDir dir;
    // Both serial fields, 6 and 8, are empty in this record, so the controls read back below can
    // only come from PExch and from field 9.
    const Imported i = importAll({writeFile(dir.filePath("x.edi"),
                                            edi("FIXED", "20260704;20260705", "144 MHz",
                                                {"260704;1405;F6ABC;1;59;;57;;B;JN23MK;1;;;;"}, "PExch=BARCELONA"))});
    ASSERT_EQ(i.out.contests.size(), 1);
    const Database db = Database::open("Contest.mdb");
    // The queries name no contest because this folder receives a single one. A second import in
    // the same test would make them ambiguous.
    EXPECT_EQ(db.scalar("SELECT [TIPUS DE CONTROLS] FROM [Dades generals]").toInt(), 2);
    EXPECT_EQ(db.scalar("SELECT [MATRICULA] FROM [Dades generals]").toString(), "BARCELONA");
    EXPECT_EQ(db.scalar("SELECT [CONTROL ENVIAT] FROM [QSO]").toString(), "BARCELONA");
    EXPECT_EQ(db.scalar("SELECT [CONTROL REBUT] FROM [QSO]").toString(), "B");
}

// A log of more than 9,999 QSOs numbers them with five and six digits, sent
// and received: each comes in as it stands.
TEST(EdiImport, TakesSerialsOfFiveAndSixDigits)
{
    ProgramFolderFixture folder;
    QTemporaryDir dir;
    // The pairs cross the limit of four digits on one side at a time and on both, and go up to six
    // digits, the most a serial may have; a serial of seven is refused in the test of damaged
    // files.
    const struct {
        const char* sent;
        const char* received;
    } cases[] = {{"9999", "0001"}, {"10000", "12345"}, {"123456", "999999"}, {"001", "100000"}};
    QStringList recs;
    for (const auto& c : cases)
        recs << QStringLiteral("260704;1405;F6ABC;1;59;%1;57;%2;;JN23MK;1;;;;").arg(c.sent, c.received);
    const Imported i = importAll({writeFile(dir.filePath("long.edi"), edi("LONG", "20260704;20260705", "144 MHz", recs))});
    ASSERT_TRUE(i.out.errors.isEmpty()) << i.out.errors.join(" | ").toStdString();
    const QList<QSqlRecord> rows =
        Database::open("Contest.mdb").select("SELECT [CONTROL ENVIAT], [CONTROL REBUT] FROM [QSO] ORDER BY [ID]");
    ASSERT_EQ(rows.size(), int(std::size(cases)));
    for (int k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(cases[k].sent);
        // Compared as text, not as numbers, so the padding counts too: \"001\" must not become
        // \"0001\" or \"1\".
        EXPECT_EQ(rows.at(k).value(0).toString(), cases[k].sent);
        EXPECT_EQ(rows.at(k).value(1).toString(), cases[k].received);
    }
}

// Only one of the two files marks new squares, and the files are imported in both orders. What the
// import decides for the whole contest must come from the files together, not from whichever is
// read first.
TEST(EdiImport, TotalsDoNotDependOnTheOrderOfTheFiles)
{
    ProgramFolderFixture folder;
    QTemporaryDir dir;
    // The second record carries the duplicate mark D but still has 412 points. Both are added up,
    // which gives the 824 expected below.
    const QString plain = writeFile(dir.filePath("p.edi"),
                                    edi("ORDER", "20260704;20260705", "144 MHz",
                                        {"260704;1405;F6ABC;1;59;001;57;012;;JN23MK;412;;;;",
                                         "260704;1406;F6ABD;1;59;002;57;013;;JN23MK;412;;;;D"}));
    // The third record has the word DUP in place of its points and no D in the last field. It has
    // to count as a duplicate of no points, so the list has three QSOs, one duplicate and 400 +
    // 1900 = 2300 points.
    const QString marked = writeFile(dir.filePath("q.edi"),
                                     edi("ORDER", "20260704;20260705", "432 MHz",
                                         {"260704;1405;F6ABC;1;59;001;57;012;;JN23MK;400;;N;;",
                                          "260704;1406;I1ABC;1;59;002;57;013;;JN35TA;1900;;N;;",
                                          "260704;1407;I1ABD;1;59;003;57;014;;JN35TA;DUP;;;;"}));
    QList<QList<qint64>> results;
    // The second round adds another contest of the same name to the same folder, so the figures
    // are fetched by the contest number that each import returned.
    for (const QStringList& order : {QStringList{plain, marked}, QStringList{marked, plain}}) {
        const Imported i = importAll(order);
        ASSERT_EQ(i.out.contests.size(), 1);
        QList<qint64> r;
        // Ordering by band puts the 144 list first in both rounds. Ordered by list number the rows
        // would follow the order of the files, and the two results would differ for that reason
        // alone.
        for (const QSqlRecord& l : Database::open("Contest.mdb")
                                       .select("SELECT * FROM [Llistes] WHERE [NUM CONTEST] = ? ORDER BY [BANDA]",
                                               {i.out.contests.first()})) {
            for (const char* field : {"QSOS", "REPETITS", "SUMAPUNTS", "MULTIPLICADORS", "PUNTUACIO FINAL",
                                      "FactorMultiplicador"})
                r << l.value(field).toLongLong();
        }
        results << r;
    }
    // The first comparison shows that the order makes no difference, the second that the figures
    // are right. Each list gives six numbers, in the order of the fields above, so the last six
    // belong to 432.
    EXPECT_EQ(results.first(), results.last());
    // 144: two QSOs, one a duplicate that keeps its points; no square marked,
    // so no score in a contest of squares. 432: 2300 points times 2 squares;
    // the factor from the last valid QSO (1900 points over some 600 km).
    EXPECT_EQ(results.first(), (QList<qint64>{2, 1, 824, 0, 0, 1, 3, 1, 2300, 2, 4600, 3}));
}

// Runs each damaged file beside a sound one and checks three things: the message starts with file
// and place, the contest they share is refused as a whole, and the database holds no trace of it.
TEST(EdiImport, RefusesDamagedFilesNamingFileAndLineAndImportsNothingOfTheirContest)
{
    ProgramFolderFixture folder;
    QTemporaryDir dir;
    // The cases damage this record by replacing a piece together with its semicolons, such as
    // \";412;\", so that the replacement hits the one field meant. A change to its values has to
    // be carried over to those replacements.
    const QString good = QStringLiteral("260704;1405;F6ABC;1;59;001;57;012;;JN23MK;412;;N;;");
    const QByteArray whole = edi("DAMAGED", "20260704;20260705", "144 MHz", {good, good});
    const struct {
        const char* name;
        // Bytes that contain NULs need their length given, 10 for binary.edi and 6 for utf16.edi.
        // Without it the array would end at the first NUL and the case would test another file.
        QByteArray bytes;
        // The start of the expected message, not the whole of it. It goes as far as the case
        // needs: the file alone, the file and line, or also the field and the reason. Line numbers
        // count from 1 and include the header.
        const char* where;
    } cases[] = {
        {"empty.edi", QByteArray(), "empty.edi: "},
        {"binary.edi", QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0", 10), "binary.edi, línea 1"},
        {"utf16.edi", QByteArray("\xFF\xFE[\0R\0", 6), "utf16.edi: "},
        {"truncated.edi", whole.left(whole.size() - 30),
         "truncated.edi, línea 12: el fichero se acaba antes de tiempo: el último QSO está cortado"},
        // Cut right after its records line: not one of the records promised is there.
        {"cut.edi", whole.left(whole.indexOf(good.toLatin1())),
         "cut.edi, línea 11: el fichero se acaba antes de tiempo: faltan 2 de los 2"},
        {"noheader.edi", whole.left(whole.indexOf("[QSORecords")), "noheader.edi: "},
        {"date.edi", edi("DAMAGED", "20261304;20260705", "144 MHz", {good}), "date.edi, línea 3"},
        {"points41x.edi", edi("DAMAGED", "20260704;20260705", "144 MHz", {good, QString(good).replace(";412;", ";41x;")}),
         "points41x.edi, línea 12"},
        {"time.edi", edi("DAMAGED", "20260704;20260705", "144 MHz", {QString(good).replace(";1405;", ";2561;")}),
         "time.edi, línea 11"},
        {"text.edi", QByteArray("just some words\r\nand more\r\n"), "text.edi: "},
        // Fields longer than the format allows, the line named.
        {"longcall.edi",
         edi("DAMAGED", "20260704;20260705", "144 MHz", {good, QString(good).replace("F6ABC", QString(1 << 20, 'X'))}),
         "longcall.edi, línea 12: el campo 3 tiene 1048576 caracteres; el formato admite 14"},
        // A fixed exchange longer than any header value, which every QSO would carry.
        {"exchange1m.edi", edi("DAMAGED", "20260704;20260705", "144 MHz", {good, good}, "PExch=" + QString(1 << 20, 'B')),
         "exchange1m.edi, línea 10: el intercambio PExch tiene 1048576 caracteres; se admiten 255"},
        {"call15.edi", edi("DAMAGED", "20260704;20260705", "144 MHz", {QString(good).replace("F6ABC", "EA3XYZ/P/MM/ABC")}),
         "call15.edi, línea 11: el campo 3 tiene 15"},
        {"mode.edi", edi("DAMAGED", "20260704;20260705", "144 MHz", {QString(good).replace(";F6ABC;1;", ";F6ABC;12;")}),
         "mode.edi, línea 11: el campo 4"},
        {"rst.edi", edi("DAMAGED", "20260704;20260705", "144 MHz", {QString(good).replace(";59;", ";5999;")}),
         "rst.edi, línea 11: el campo 5"},
        {"serial.edi", edi("DAMAGED", "20260704;20260705", "144 MHz", {QString(good).replace(";001;", ";1234567;")}),
         "serial.edi, línea 11: el campo 6"},
        {"exchange.edi", edi("DAMAGED", "20260704;20260705", "144 MHz", {QString(good).replace(";012;;", ";012;BARCELONA;")}),
         "exchange.edi, línea 11: el campo 9"},
        {"locator.edi", edi("DAMAGED", "20260704;20260705", "144 MHz", {QString(good).replace(";JN23MK;", ";JN23MK12;")}),
         "locator.edi, línea 11: el campo 10"},
        {"points.edi", edi("DAMAGED", "20260704;20260705", "144 MHz", {QString(good).replace(";412;", ";4120000;")}),
         "points.edi, línea 11: el campo 11"},
        {"mark.edi", edi("DAMAGED", "20260704;20260705", "144 MHz", {QString(good).replace(";N;;", ";NEW;;")}),
         "mark.edi, línea 11: el campo 13"},
        // An unreadable line is named before an earlier record at fault.
        {"both.edi",
         edi("DAMAGED", "20260704;20260705", "144 MHz",
             {QString(good).replace(";1405;", ";2561;"), good, good.left(good.indexOf(";57;"))}),
         "both.edi, línea 13: el fichero se acaba antes de tiempo"},
        // Ctrl-Z ends a DOS file only where nothing follows it: records after one are not left out.
        {"ctrlzmiddle.edi", edi("DAMAGED", "20260704;20260705", "144 MHz", {good, good + "\x1A", good}),
         "ctrlzmiddle.edi, línea 12: no es un fichero de texto EDI"},
        // A line that cannot be read before the last one is no cut.
        {"middle.edi",
         edi("DAMAGED", "20260704;20260705", "144 MHz", {good, good.left(good.indexOf(";57;")), good}),
         "middle.edi, línea 12: línea incorrecta"},
        // A record cut short stays a fault when mail added text after it,
        // or wrapped it over two lines.
        {"cutsigned.edi",
         edi("DAMAGED", "20260704;20260705", "144 MHz", {good, good.left(good.indexOf(";57;"))}) + "-- \r\nJosep\r\n",
         "cutsigned.edi, línea 12: línea incorrecta"},
        {"wrapped.edi",
         edi("DAMAGED", "20260704;20260705", "144 MHz", {good, good.left(good.indexOf(";57;")), good.mid(good.indexOf(";57;") + 1)}),
         "wrapped.edi, línea 12: línea incorrecta"},
        // Digits alone after the records where the count promised one more:
        // a record cut after its first characters.
        {"cutdate.edi",
         edi("DAMAGED", "20260704;20260705", "144 MHz", {good, good}).replace("[QSORecords;2]", "[QSORecords;3]") + "2607\r\n",
         "cutdate.edi, línea 13: el fichero se acaba antes de tiempo: el último QSO está cortado"},
    };
    const Database db = Database::open("Contest.mdb");
    for (const auto& c : cases) {
        // The trace prints the name of the case when an assertion fails; with this many cases in
        // one test the line number of the assertion alone would not tell which file was at fault.
        SCOPED_TRACE(c.name);
        // Each damaged file comes with a sound file of the same contest.
        QTemporaryDir one;
        const QString bad = writeFile(one.filePath(QString::fromLatin1(c.name)), c.bytes);
        const QString sound = writeFile(one.filePath("sound.edi"), edi("DAMAGED", "20260704;20260705", "432 MHz", {good}));
        // The sound file comes first, so a refusal caused by the second file has to undo or hold
        // back what the first one brought. The scan keeps the order of the paths, which the
        // indexes 0 and 1 below rely on.
        const EdiScan scan = scanEdiFiles({sound, bad});
        const EdiScanned& b = scan.files.at(1);
        // Contests and QSOs that came in with earlier cases are still in the database, so both
        // counts are taken anew for each case.
        const int before = contestCount(db);
        const int qsosBefore = db.scalar("SELECT count(*) FROM [QSO]").toInt();
        // The import works on db itself. Temporary tables can be seen only on the connection that
        // made them, so the last check of this loop depends on looking through the same one.
        const EdiImportOutcome out = importEdiContests(db, Database::open("Extres.mdb"), scan, scan.entries);
        // A file whose header cannot be read is no part of any contest.
        QString message = b.error;
        // A damaged file is reported either at the scan or at the import, not in both places. When
        // the scan has already reported it, the outcome must be free of errors; otherwise it holds
        // exactly one, even though the contest has two files.
        if (message.isEmpty()) {
            ASSERT_EQ(out.errors.size(), 1);
            message = out.errors.first();
        } else {
            EXPECT_TRUE(out.errors.isEmpty());
        }
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.where))) << message.toStdString();
        // The sound file's contest comes in only when the damaged file is not part of it.
        const int sound1 = b.entry == scan.files.at(0).entry ? 0 : 1;
        // The sound file has one contest and one QSO, so the same 0 or 1 serves for both counts.
        // time.edi, whose header is whole, shares its contest and gives 0; empty.edi has no
        // contest at all, so the sound file comes in alone and gives 1.
        EXPECT_EQ(out.contests.size(), sound1);
        EXPECT_EQ(contestCount(db), before + sound1);
        EXPECT_EQ(db.scalar("SELECT count(*) FROM [QSO]").toInt(), qsosBefore + sound1);
        // Nor are the QSOs read before the damage left waiting to be stored.
        EXPECT_EQ(db.scalar("SELECT count(*) FROM [temp].[sqlite_master]").toInt(), 0);
    }
}

// Says nothing about which files are good. A file may pass or be refused with an ImportError whose
// message starts with its name; any other exception leaves the test body and fails the test.
TEST(EdiImport, EveryFileOfTheDamagedCorpusIsReadWithoutHarm)
{
    ProgramFolderFixture folder;
    // The corpus folder is found from the place of the golden files, as their sibling; the name
    // \"x\" only serves to get a path inside that folder and need not exist.
    const QString corpus = QFileInfo(test::goldenPath("x")).dir().filePath("../corpus/edi");
    QDirIterator it(corpus, QDir::Files);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        ++files;
        try {
            checkEdiFile(path, test::readBytes(path));
        } catch (const ImportError& e) {
            EXPECT_TRUE(e.message().startsWith(QFileInfo(path).fileName())) << e.message().toStdString();
        }
    }
    // Without this a moved or empty corpus folder would let the test pass with no file read.
    EXPECT_GT(files, 0);
}

// Checks the reading of labels by itself first, then what a label does to the list that is made
// from the file.
TEST(EdiImport, ReadsTheBandLabelsOfTheHandbookAndOtherPrograms)
{
    // Labels of one band lead to one nominal value: 2320 MHz and 2,3 GHz both give 2300. Case and
    // the blank before the unit do not matter, comma and point both serve as decimal sign, and a
    // bare number such as 24048 is taken as MHz. 0 stands for no band.
    const struct {
        const char* text;
        int mhz;
    } cases[] = {
        {"50 MHz", 50},      {"70 MHz", 70},         {"145 MHz", 144},   {"144 MHz", 144},  {"144", 144},
        {"144 mhz", 144},    {"220 MHz", 220},       {"435 MHz", 432},   {"430 MHz", 432},  {"432", 432},
        {"432MHz", 432},     {"902 Mhz", 902},       {"1,3 GHz", 1296},  {"1.3 GHZ", 1296}, {"1296 MHz", 1296},
        {"1,2GHz", 1296},    {"2,3 GHz", 2300},      {"2320 MHz", 2300}, {"3.4 GHz", 3400}, {"5,7 GHz", 5700},
        {"5760 MHz", 5700},  {"10 GHz", 10000},      {"10368 MHz", 10000}, {"24 GHz", 24000}, {"24048", 24000},
        {"47 GHz", 47000},   {"76 GHz", 76000},
        // Bands the program has no list for, and no band at all.
        {"122 GHz", 0},      {"28 MHz", 0},          {"2m", 0},          {"", 0},           {"MHz", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ediBandMhz(QString::fromLatin1(c.text)), c.mhz);
    }

    // A band the table does not know, or none given, makes a list without a band.
    ProgramFolderFixture folder;
    QTemporaryDir dir;
    const QStringList rec{QStringLiteral("260704;1405;F6ABC;1;59;001;57;012;;JN23MK;412;;N;;")};
    // edi() always writes a PBand line, so the line is given a value that is easy to find and then
    // removed. The case is a header without the key, which is not the same as a key with an
    // unknown value.
    QByteArray noBand = edi("BANDS", "20260704;20260705", "x", rec);
    noBand.replace("PBand=x\r\n", "");
    const Imported i = importAll({writeFile(dir.filePath("a.edi"), edi("BANDS", "20260704;20260705", "145 MHz", rec)),
                                  writeFile(dir.filePath("b.edi"), edi("BANDS", "20260704;20260705", "122 GHz", rec)),
                                  writeFile(dir.filePath("c.edi"), noBand)});
    ASSERT_EQ(i.out.errors, QStringList());
    ASSERT_EQ(i.out.contests.size(), 1);
    const Database db = Database::open("Contest.mdb");
    // The inner count takes only QSOs whose band agrees with that of their list. In SQL a null is
    // not equal to a null, so both sides turn null into 0; otherwise the lists without a band
    // would count none of their QSOs.
    const QList<QSqlRecord> lists = db.select(
        "SELECT l.[BANDA], l.[TITOL DE LA LLISTA], l.[SUMAPUNTS], (SELECT count(*) FROM [QSO] q WHERE "
        "q.[ID LLISTA] = l.[ID LLISTA] AND coalesce(q.[BANDA], 0) = coalesce(l.[BANDA], 0)) "
        "FROM [Llistes] l WHERE l.[NUM CONTEST] = ? ORDER BY l.[ID LLISTA]", {i.out.contests.first()});
    ASSERT_EQ(lists.size(), 3);
    EXPECT_EQ(lists.at(0).value(0).toInt(), 144);
    // The title keeps the label as the file gives it, in capitals, while [BANDA] holds the nominal
    // 144. The two are not meant to agree.
    EXPECT_EQ(lists.at(0).value(1).toString(), "EA3XYZ/P - 145 MHZ");
    // A missing band is stored as null, not as the 0 that ediBandMhz returns. toInt() would give 0
    // for both, so null is asked for explicitly.
    EXPECT_TRUE(lists.at(1).value(0).isNull());
    EXPECT_TRUE(lists.at(2).value(0).isNull());
    for (const QSqlRecord& l : lists) {
        EXPECT_EQ(l.value(2).toInt(), 412);
        EXPECT_EQ(l.value(3).toInt(), 1);
    }
}

// One log is written in six forms that differ only in encoding and line ends, and must give the
// same rows. The accented town name shows whether the encoding was recognised, the number of QSOs
// whether the lines were.
TEST(EdiImport, ReadsUtf8WithAByteOrderMarkAndEveryKindOfLineEnd)
{
    ProgramFolderFixture folder;
    QTemporaryDir dir;
    const QStringList recs{QStringLiteral("260704;1405;F6ABC;1;59;001;57;012;;JN23MK;412;;N;;"),
                           QStringLiteral("260704;1410;I1XYZ;2;599;002;579;101;;JN35TA;700;;N;;")};
    const QByteArray crlf = edi("ENDS", "20260704;20260705", "144 MHz", recs, QStringLiteral("RCity=Sant Cugat del Vallès"));
    // Takes the CR off each line and ends the lines with CR and LF in turn. The log has 13 lines,
    // so the last record ends in CR, and the empty piece that split() leaves after the final LF
    // adds an LF: the file closes with a CRLF and holds all three kinds of line end.
    QByteArray mixed;
    int n = 0;
    for (const QByteArray& line : crlf.split('\n'))
        mixed += line.chopped(line.endsWith('\r') ? 1 : 0) + (n++ % 2 ? "\n" : "\r");
    // crlf is in Windows-1252, so the UTF-8 cases are decoded and encoded again. utf8.edi has no
    // byte order mark, and its encoding has to be recognised from the text itself.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"crlf.edi", crlf},
        {"bom.edi", "\xEF\xBB\xBF" + fromWindows1252(crlf).toUtf8()},
        {"lf.edi", QByteArray(crlf).replace("\r\n", "\n")},
        {"cr.edi", QByteArray(crlf).replace("\r\n", "\r")},
        {"mixed.edi", mixed},
        {"utf8.edi", fromWindows1252(crlf).toUtf8()},
    };
    const Database db = Database::open("Contest.mdb");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(dir.filePath(QString::fromLatin1(c.name)), c.bytes);
        // The reader is called on the bytes first, with no database involved. If these two lines
        // fail the fault is in reading; if only the later ones fail it is in storing.
        EXPECT_EQ(readEdi(c.bytes).qsos.size(), 2);
        EXPECT_EQ(readEdi(c.bytes).value("RCity"), "Sant Cugat del Vallès");
        const Imported i = importAll({path});
        ASSERT_EQ(i.out.errors, QStringList());
        ASSERT_EQ(i.out.contests.size(), 1);
        const int c0 = i.out.contests.first();
        // The town is stored in capitals, and the è has to be raised to È with the rest, which
        // works only if the text was decoded correctly.
        EXPECT_EQ(db.scalar("SELECT [POBLACIO] FROM [Dades generals] WHERE [NUM CONTEST] = ?", {c0}).toString(),
                  "SANT CUGAT DEL VALLÈS");
        const QSqlRecord list = db.select("SELECT * FROM [Llistes] WHERE [NUM CONTEST] = ?", {c0}).first();
        EXPECT_EQ(list.value("BANDA").toInt(), 144);
        EXPECT_EQ(list.value("QSOS").toInt(), 2);
        // 412 and 700 points of the two records.
        EXPECT_EQ(list.value("SUMAPUNTS").toInt(), 1112);
    }
}

// Writes a Windows-1252 text as UTF-16 in either byte order, with or without a byte order mark. An
// opening bracket, U+005B, becomes 5B 00 in little endian and 00 5B in big endian.
QByteArray utf16(const QByteArray& windows1252, bool bigEndian, bool mark)
{
    const QString text = fromWindows1252(windows1252);
    QByteArray out;
    if (mark)
        out += bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        // Each byte is added with its length of 1. For the Latin text used here the high byte is
        // 0, and taken as a C string it would be empty and drop out.
        out += bigEndian ? QByteArray{&hi, 1} + QByteArray{&lo, 1} : QByteArray{&lo, 1} + QByteArray{&hi, 1};
    }
    return out;
}

// Logs as other contest programs write them: closed by their END line but
// announcing a record more than they hold, mail lines before the header,
// UTF-16 text. Each is taken with the records it holds.
TEST(EdiImport, TakesTheLogsOfOtherProgramsWithTheRecordsTheyHold)
{
    ProgramFolderFixture folder;
    QTemporaryDir dir;
    const QStringList recs{QStringLiteral("260704;1405;F6ABC;1;59;001;57;012;;JN23MK;412;;N;;"),
                           QStringLiteral("260704;1410;I1XYZ;2;599;002;579;101;;JN35TA;700;;N;;")};
    const QByteArray plain = edi("OTHERS", "20260704;20260705", "144 MHz", recs);
    QByteArray ended = plain;
    // Announces three records over two. In this file the END line that follows shows the log to be
    // complete, so the difference is worth a notice and not a refusal.
    ended.replace("[QSORecords;2]", "[QSORecords;3]");
    ended += "[END; TACLog 5.2]\r\n";
    // Gives the plain log with another announced count and nothing else changed. The count is put
    // in as text, which allows values that are no number the import can hold, such as one of
    // twenty digits.
    const auto counted = [&plain](const char* count) {
        return QByteArray(plain).replace("[QSORecords;2]", QByteArray("[QSORecords;") + count + "]");
    };
    // Each file must be imported whole; the cases differ in whether something is said about it. A
    // wrong count with a whole last record gives a notice, whereas the files in the test of
    // damaged logs, whose last record is cut or whose records are missing altogether, are refused.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* notice;  // what the import says of the file, "" for nothing
    } cases[] = {
        {"ended.edi", ended, "ended.edi: el fichero anuncia 3 QSO y contiene 2; se han importado los 2"},
        {"mail.edi", "# EMAIL : ea3xyz@example.org\r\n# SUBJECT : log 144\r\n\r\n" + plain, ""},
        // Without its format line the file is read from its first line.
        {"noformat.edi", plain.mid(plain.indexOf("\r\n") + 2), ""},
        {"utf16le.edi", utf16(plain, false, true), ""},
        {"utf16be.edi", utf16(plain, true, true), ""},
        {"utf16plain.edi", utf16(plain, false, false), ""},
        {"utf16ended.edi", utf16(ended, false, true),
         "utf16ended.edi: el fichero anuncia 3 QSO y contiene 2; se han importado los 2"},
        // No END line, its last record whole: one more announced, or one
        // fewer, than written; the last line's end missing too.
        {"onemore.edi", counted("3"), "onemore.edi: el fichero anuncia 3 QSO y contiene 2; se han importado los 2"},
        {"onefewer.edi", counted("1"), "onefewer.edi: el fichero anuncia 1 QSO y contiene 2; se han importado los 2"},
        {"noend.edi", counted("3").chopped(2), "noend.edi: el fichero anuncia 3 QSO y contiene 2; se han importado los 2"},
        // DOS programs' end-of-file mark, after the last line's end or in its place.
        {"ctrlz.edi", plain + "\x1A", ""},
        {"ctrlzlast.edi", plain.chopped(2) + "\x1A\x1A\r\n", ""},
        // Counts that are no plain number in range.
        {"hugecount.edi", counted("99999999999999999999"),
         "hugecount.edi: el número de QSO anunciado \"99999999999999999999\" no es un número válido; se han importado "
         "los 2 que contiene"},
        {"negative.edi", counted("-5"),
         "negative.edi: el número de QSO anunciado \"-5\" no es un número válido; se han importado los 2 que contiene"},
    };
    const Database db = Database::open("Contest.mdb");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir one;
        const QString path = writeFile(one.filePath(QString::fromLatin1(c.name)), c.bytes);
        const Imported i = importAll({path});
        // The scan and the import are checked separately, because a file refused at the scan would
        // leave the list of import errors empty.
        EXPECT_EQ(i.scan.files.first().error, QString());
        ASSERT_EQ(i.out.errors, QStringList());
        ASSERT_EQ(i.out.contests.size(), 1);
        // Looks at the first character of the C string: an empty notice means that the whole list
        // has to be empty, so an unexpected remark about a sound file fails the case.
        EXPECT_EQ(i.out.notices, c.notice[0] ? QStringList{QString::fromUtf8(c.notice)} : QStringList());
        const int contest = i.out.contests.first();
        // The suffix is the same for noformat.edi, which has lost its [REG1TEST;1] line. The name
        // therefore does not depend on that line being there.
        EXPECT_EQ(db.scalar("SELECT [DENOMINACIO] FROM [Dades generals] WHERE [NUM CONTEST] = ?", {contest}).toString(),
                  "OTHERS (REG1TEST)");
        const QList<QSqlRecord> qsos = db.select(
            "SELECT [QSO].[INDICATIU] FROM [QSO] JOIN [Llistes] USING ([ID LLISTA]) WHERE [NUM CONTEST] = ? ORDER BY [HORA]",
            {contest});
        // Two QSOs for each form, whatever number was announced. The order by hour, 14:05 before
        // 14:10, fixes which row is which.
        ASSERT_EQ(qsos.size(), 2);
        EXPECT_EQ(qsos.at(0).value(0).toString(), "F6ABC");
        EXPECT_EQ(qsos.at(1).value(0).toString(), "I1XYZ");
    }
}

// Logs come by mail, which adds a signature, blank lines or a footer after
// the last record: the log is every record, each once, and the text after
// them is told of, never taken for a record cut short.
TEST(EdiImport, TakesALogThatMailEndedWithASignatureOrAFooter)
{
    ProgramFolderFixture folder;
    const QByteArray plain = edi("SIGNED", "20260704;20260705", "144 MHz",
                                 {"260704;1405;F6ABC;1;59;001;57;012;;JN23MK;412;;N;;",
                                  "260704;1410;I1XYZ;2;599;002;579;101;;JN35TA;700;;N;;"});
    // Builds the notice expected for text that starts at the given line, without the file name,
    // which the comparison below puts in front.
    const auto after = [](int line) {
        return QStringLiteral("el texto que sigue al último QSO, desde la línea %1, no es ningún QSO y no se ha importado").arg(line);
    };
    const struct {
        const char* name;
        QByteArray bytes;
        // Blank lines do not count as text: three of them move the start from 13 to 16 in
        // blanks.edi, and one moves it to 14 in footer.edi. afterend.edi has 0 because text behind
        // an END line is passed over without a notice.
        int textLine;  // where the text after the records starts, 0 for none told of
    } cases[] = {
        {"signature.edi", plain + "-- \r\nJosep Vil\xE0, EA3XYZ\r\n73\r\n", 13},
        {"blanks.edi", plain + "\r\n\r\n\r\nEnviado desde mi m\xF3vil\r\n", 16},
        // All the records announced are there: "73" is no record cut short.
        {"seventythree.edi", plain + "73\r\n\r\n", 13},
        {"greeting.edi", plain + "73 de EA3XYZ\r\n", 13},
        {"footer.edi",
         plain + "\r\n________________\r\nEste mensaje es confidencial; si lo ha recibido por error, b\xF3rrelo.\r\n", 14},
        {"unixfooter.edi", QByteArray(plain).replace("\r\n", "\n") + "--\nsent by mail\n\x1A", 13},
        {"afterend.edi", plain + "[END; Kestrelog]\r\n-- \r\nJosep\r\n", 0},
    };
    const Database db = Database::open("Contest.mdb");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir one;
        const Imported i = importAll({writeFile(one.filePath(QString::fromLatin1(c.name)), c.bytes)});
        ASSERT_EQ(i.out.errors, QStringList());
        ASSERT_EQ(i.out.contests.size(), 1);
        // Compares the whole list, so one notice is the most a file may give, however many lines
        // its footer has.
        EXPECT_EQ(i.out.notices,
                  c.textLine ? QStringList{QString::fromLatin1(c.name) + QStringLiteral(": ") + after(c.textLine)} : QStringList());
        const QList<QSqlRecord> qsos =
            db.select("SELECT q.[INDICATIU], q.[CONTROL REBUT], q.[QTH LOCATOR], q.[PUNTS] FROM [QSO] q JOIN [Llistes] l "
                      "USING ([ID LLISTA]) WHERE l.[NUM CONTEST] = ? ORDER BY q.[HORA]",
                      {i.out.contests.first()});
        ASSERT_EQ(qsos.size(), 2);
        // Call, received serial and locator are joined into one string, so a value that slipped
        // into the neighbouring field shows up in a single comparison.
        EXPECT_EQ(qsos.at(0).value(0).toString() + qsos.at(0).value(1).toString() + qsos.at(0).value(2).toString(),
                  "F6ABC012JN23MK");
        EXPECT_EQ(qsos.at(1).value(0).toString() + qsos.at(1).value(1).toString() + qsos.at(1).value(2).toString(),
                  "I1XYZ101JN35TA");
        // 412 + 700. A record taken twice or cut short would change the sum or the number of rows
        // above.
        EXPECT_EQ(qsos.at(0).value(3).toInt() + qsos.at(1).value(3).toInt(), 1112);
    }
}

// A file of tens of millions of short lines is read in place: its lines
// cost no memory of their own, nor their faults.
TEST(EdiImport, RefusesAHugeFileOfShortLinesInBoundedMemory)
{
    ProgramFolderFixture folder;
    const QString good = QStringLiteral("260704;1405;F6ABC;1;59;001;57;012;;JN23MK;412;;N;;");
    // 32 MB, which stays under the 64 MB above which a file is refused for its size alone. A
    // larger value would be turned away before its lines are looked at, and the memory check would
    // measure nothing.
    const qsizetype size = qsizetype(32) << 20;
    const struct {
        const char* name;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"blank.edi", QByteArray(size, '\n'), "blank.edi: falta la línea \"[QSORecords\""},
        {"junk.edi",
         edi("HUGE", "20260704;20260705", "144 MHz", {good}) + QByteArray("x\r\n").repeated(size / 3) + good.toLatin1(),
         "junk.edi, línea 12: línea incorrecta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir one;
        const QString path = writeFile(one.filePath(QString::fromLatin1(c.name)), c.bytes);
        // Starts measuring after the case's bytes have been built and written, so the growth is
        // that of the scan and the import. The limit below works out at 4 * 32 = 128 MB.
        const test::PeakMemory memory;
        const Imported i = importAll({path});
        // Takes the message from wherever the fault was reported. value(0) gives an empty string
        // when there are no errors, so a file wrongly accepted fails the comparison instead of
        // stopping the program at an index out of range.
        const QString error = i.scan.files.first().error.isEmpty() ? i.out.errors.value(0) : i.scan.files.first().error;
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.message))) << error.toStdString();
        EXPECT_TRUE(i.out.contests.isEmpty());
        // The file's bytes and their text, a few times its size at most.
        EXPECT_LT(memory.growthMb(), 4 * (size >> 20));
    }
}

// An import of many records tells how far it has come as it goes, file by
// file and within each file, up to the whole.
TEST(EdiImport, TellsHowFarALongImportHasCome)
{
    ProgramFolderFixture folder;
    QTemporaryDir dir;
    QStringList records;
    // Minutes run from 1400 to 1459 and start again, which keeps the times valid; serials run from
    // 000 to 999. Repeated times, serials and calls are no obstacle, since only the number of
    // records matters here.
    for (int i = 0; i < 10000; ++i)
        records << QStringLiteral("260704;%1;F6ABC;1;59;%2;57;012;;JN23MK;412;;;;").arg(1400 + i % 60).arg(i % 1000, 3, 10, QChar(u'0'));
    const QStringList paths{writeFile(dir.filePath("144.edi"), edi("LONG", "20260704;20260705", "144 MHz", records)),
                            writeFile(dir.filePath("432.edi"), edi("LONG", "20260704;20260705", "432 MHz", records))};
    // The scan is made apart because the progress function goes to importEdiContests as an extra
    // argument, which importAll does not pass.
    const EdiScan scan = scanEdiFiles(paths);
    QList<double> told;
    const EdiImportOutcome out = importEdiContests(Database::open("Contest.mdb"), Database::open("Extres.mdb"), scan,
                                                   scan.entries, [&told](double done) { told << done; });
    ASSERT_EQ(out.errors, QStringList());
    ASSERT_GE(told.size(), 6);
    // The reported share may stand still but must not go back, also not when the import moves on
    // to the second file.
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_GT(told.first(), 0);
    // The two files are the same size, so 0.5 is the end of the first one. A first report between
    // 0 and 0.5 means that word came while the first file was still being handled; the check for a
    // value between 0.5 and 1 does the same for the second.
    EXPECT_LT(told.first(), 0.5);
    EXPECT_DOUBLE_EQ(told.last(), 1.0);
    // Within each file too, not only at its end.
    EXPECT_TRUE(std::any_of(told.begin(), told.end(), [](double d) { return d > 0.5 && d < 1; }));
}

// A log as VHF loggers write it: lower-case keys and locators, empty
// optional keys, remarks, empty record fields, four- and six-character
// locators, an END line. Every record comes over once with its values as
// written, whatever the text's encoding, line ends and end of file.
TEST(EdiImport, EveryRecordOfAnotherLoggersFileComesOverAsWritten)
{
    ProgramFolderFixture folder;
    // The third record has empty mode and report fields, no locator and 0 points; the fourth has a
    // D mark. PExch is present but empty and must not turn the log into one with a fixed exchange.
    // The blank line before [QSORecords] belongs to the remarks.
    const QStringList lines{
        "[REG1TEST;1]", "tname=Activitat V-UHF", "tdate=20260704;20260705", "pcall=EA3XYZ/P", "pwwlo=jn11ck",
        "PExch=", "PAdr1=", "PSect=SO", "PBand=145 MHz", "RName=Josep Maria Vilà", "RCity=Sant Cugat del Vallès",
        "MOpe1=", "CQSOP=1112", "CToSc=", "[Remarks]", "Treballat des del Montseny", "",
        "[QSORecords;4]",
        "260704;1405;F6ABC;1;59;001;57;012;;jn23mk;412;;N;N;",
        "260704;1410;I1XYZ;2;599;002;579;101;;JN35;700;;N;N;",
        "260704;1415;EA3BBB;;;003;;044;;;0;;;;",
        "260704;1420;F6ABC;1;59;004;59;020;;jn23mk;0;;;;D",
        "[END; Other logger 1.0]"};
    const QByteArray crlf = joinLines(lines);
    const QByteArray lf = QByteArray(crlf).replace("\r\n", "\n");
    // The variants change the bytes around the records, not the records: line ends, encoding, a
    // missing last line end, blank lines or Ctrl-Z after END. One table of expected values
    // therefore serves for all of them.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"crlf.edi", crlf},
        {"lf-utf8.edi", fromWindows1252(lf).toUtf8()},
        {"bom.edi", "\xEF\xBB\xBF" + fromWindows1252(crlf).toUtf8()},
        {"noend.edi", crlf.chopped(2)},
        {"blank.edi", crlf + "\r\n\r\n  \r\n"},
        {"ctrlz.edi", crlf + "\x1A"},
    };
    // Mode code 1 is stored as SSB and 2 as CW. The third record has no code and takes over CW
    // from the second. Locators keep the case and the length they have in the file, \"jn23mk\" and
    // \"JN35\".
    const struct {
        const char *call, *time, *mode, *sentRst, *sent, *rcvdRst, *rcvd, *locator;
        int points;
        bool duplicate;
    } expected[] = {
        {"F6ABC", "14:05", "SSB", "59", "001", "57", "012", "jn23mk", 412, false},
        {"I1XYZ", "14:10", "CW", "599", "002", "579", "101", "JN35", 700, false},
        {"EA3BBB", "14:15", "CW", "", "003", "", "044", "", 0, false},
        {"F6ABC", "14:20", "SSB", "59", "004", "59", "020", "jn23mk", 0, true},
    };
    const Database db = Database::open("Contest.mdb");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const Imported i = importAll({writeFile(dir.filePath(QString::fromLatin1(c.name)), c.bytes)});
        ASSERT_EQ(i.out.errors, QStringList());
        ASSERT_EQ(i.out.contests.size(), 1);
        // The contest name is put in capitals, as are the operator's name and town below, while
        // the values of the records are left as written.
        EXPECT_EQ(i.scan.entries, QStringList{"2026/07/04 --- ACTIVITAT V-UHF"});
        const int contest = i.out.contests.first();
        const QSqlRecord general = db.select("SELECT * FROM [Dades generals] WHERE [NUM CONTEST] = ?", {contest}).first();
        EXPECT_EQ(general.value("NOM").toString(), "JOSEP MARIA VILÀ");
        EXPECT_EQ(general.value("POBLACIO").toString(), "SANT CUGAT DEL VALLÈS");
        const QSqlRecord list = db.select("SELECT * FROM [Llistes] WHERE [NUM CONTEST] = ?", {contest}).first();
        EXPECT_EQ(list.value("BANDA").toInt(), 144);
        // 412 + 700 + 0 + 0, which is also what the file claims in CQSOP.
        EXPECT_EQ(list.value("SUMAPUNTS").toInt(), 1112);
        const QList<QSqlRecord> qsos =
            db.select("SELECT * FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [NUM QSO]", {list.value("ID LLISTA")});
        // Stops the case when the number differs, because the loop uses its index on the table of
        // expected values too.
        ASSERT_EQ(qsos.size(), int(std::size(expected)));
        for (int n = 0; n < qsos.size(); ++n) {
            SCOPED_TRACE(n);
            const QSqlRecord& q = qsos.at(n);
            const auto& e = expected[n];
            EXPECT_EQ(q.value("DATA").toDate(), QDate(2026, 7, 4));
            EXPECT_EQ(q.value("HORA").toTime().toString("HH:mm"), e.time);
            EXPECT_EQ(q.value("INDICATIU").toString(), e.call);
            EXPECT_EQ(q.value("MODE").toString(), e.mode);
            EXPECT_EQ(q.value("RST ENVIAT").toString(), e.sentRst);
            EXPECT_EQ(q.value("CONTROL ENVIAT").toString(), e.sent);
            EXPECT_EQ(q.value("RST REBUT").toString(), e.rcvdRst);
            EXPECT_EQ(q.value("CONTROL REBUT").toString(), e.rcvd);
            EXPECT_EQ(q.value("QTH LOCATOR").toString(), e.locator);
            EXPECT_EQ(q.value("PUNTS").toInt(), e.points);
            EXPECT_EQ(q.value("REPETIT").toBool(), e.duplicate);
            // The distance is not in the file; the import works it out from the station's own
            // locator, here jn11ck in lower case, and that of the record. Without a locator there
            // is nothing to work out and 0 is stored.
            EXPECT_EQ(q.value("QRB").toInt(), e.locator[0] ? workedDistance("JN11CK", e.locator) : 0);
        }
    }
}

// Something that is no readable log stands under the name log.edi, beside a sound file. The scan
// has to report the first and go on to the second, so that one bad path does not spoil the whole
// choice.
TEST(EdiImport, RefusesWhatIsNotAFileWithAMessageAndReadsTheOtherFiles)
{
    ProgramFolderFixture folder;
    const QString good = QStringLiteral("260704;1405;F6ABC;1;59;001;57;012;;JN23MK;412;;N;;");
    for (const test::NotAFileCase& c : test::notAFileCases()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString sound = writeFile(dir.filePath("sound.edi"), edi("ENDLESS", "20260704;20260705", "432 MHz", {good}));
        const QString bad = dir.filePath("log.edi");
        test::placeNotAFile(bad, c.kind);
        // The bad path comes first, so the sound file is read only if the scan carries on after
        // the fault.
        const Imported i = importAll({bad, sound});
        ASSERT_EQ(i.scan.files.size(), 2);
        EXPECT_TRUE(i.scan.files.at(0).error.startsWith("log.edi: ")) << i.scan.files.at(0).error.toStdString();
        // Size has a message of its own; the other kinds share the one about not being a normal
        // file.
        EXPECT_TRUE(i.scan.files.at(0).error.contains(c.kind == test::NotAFile::TooLarge ? "pasa de 64 MB"
                                                                                       : "no es un fichero normal"));
        EXPECT_EQ(i.scan.entries, QStringList{"2026/07/04 --- ENDLESS"});
        EXPECT_EQ(i.out.errors, QStringList());
        EXPECT_EQ(i.out.contests.size(), 1);
        // Called directly, the reader throws an ExportError, where the scan turned the same fault
        // into a message on the file. A caller of readEdiFile has to catch it.
        EXPECT_THROW(readEdiFile(bad), ExportError);
    }
}

// Every contest marks its first QSO in each square; the claimed score tells
// whether the squares are multipliers. A file that claims no score is read
// as one whose marks count.
TEST(EdiImport, TakesNewSquaresAsMultipliersOnlyWhereTheClaimedScoreCountsThem)
{
    // Points add up to 1000. All three records are marked as a new square, but the last is a
    // duplicate, so two squares count and the score with multipliers is 2 * 1000 = 2000.
    const QStringList recs{QStringLiteral("260704;1405;F6ABC;1;59;001;57;012;;JN23MK;400;;N;;"),
                           QStringLiteral("260704;1410;I1XYZ;1;59;002;57;013;;JN35TA;600;;N;;"),
                           QStringLiteral("260704;1415;I1XYZ;1;59;003;57;014;;JN45TA;0;;N;;D")};
    const struct {
        const char* name;
        // Passed on as the extra header of edi(), which is why two keys are joined by CRLF here.
        // An empty text adds no line, so the file makes no claim.
        const char* claims;
        int multiplierType;
        qint64 multipliers, finalScore;
    } cases[] = {
        {"no claim", "", 1, 2, 2000},
        {"points alone", "CQSOP=1000\r\nCToSc=1000", 4, 0, 1000},
        {"points times the squares", "CQSOP=1000\r\nCToSc=2000", 1, 2, 2000},
        {"a claim of another making", "CQSOP=1000\r\nCToSc=1500", 1, 2, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so the queries below need no contest number: there is one
        // contest and one list.
        ProgramFolderFixture folder;
        QTemporaryDir dir;
        const Imported i = importAll({writeFile(dir.filePath("k.edi"),
                                                edi("CLAIMS", "20260704;20260705", "144 MHz", recs,
                                                    QString::fromLatin1(c.claims)))});
        ASSERT_EQ(i.out.errors, QStringList());
        ASSERT_EQ(i.out.contests.size(), 1);
        const Database db = Database::open("Contest.mdb");
        // Type 4 goes with a claimed score equal to the points alone, and the marks are then not
        // counted. The claim of 1500 fits neither 1000 nor 2000, and in that case the marks count
        // as they do with no claim.
        EXPECT_EQ(db.scalar("SELECT [TIPUS MULTIPLICADORS] FROM [Dades generals]").toInt(), c.multiplierType);
        const QSqlRecord l = db.select("SELECT * FROM [Llistes]").first();
        EXPECT_EQ(l.value("SUMAPUNTS").toLongLong(), 1000);
        EXPECT_EQ(l.value("MULTIPLICADORS").toLongLong(), c.multipliers);
        EXPECT_EQ(l.value("PUNTUACIO FINAL").toLongLong(), c.finalScore);
    }
}

// A list's figures are kept from its first QSO, as each is stored: right
// at the import's commit, squares taken back from the QSOs or not, and
// never counted by reading its QSOs again.
TEST(EdiImport, KeepsEachListsFiguresAsItsQsosAreStoredWithoutReadingThemAgain)
{
    // Squares are marked in the first three records, the third a duplicate; new exchanges in the
    // first and the fourth. Points are 400 + 600 + 0 + 900 = 1900.
    const QStringList recs{QStringLiteral("260704;1405;F6ABC;1;59;001;57;012;;JN23MK;400;N;N;;"),
                           QStringLiteral("260704;1410;I1XYZ;2;59;002;57;013;;JN35TA;600;;N;;"),
                           QStringLiteral("260704;1415;I1XYZ;1;59;003;57;014;;JN45TA;0;;N;;D"),
                           QStringLiteral("260704;1420;DL1AAA;1;59;004;57;015;;JO50AA;900;N;;;")};
    const struct {
        const char* name;
        // 3800 is 1900 times the two new exchanges. With the two valid squares added there would
        // be four multipliers and 7600, so the claim says that the squares do not count, and those
        // already counted have to be taken back.
        const char* claims;
    } cases[] = {
        {"squares that count", ""},
        {"squares marked only as firsts", "CQSOP=1900\r\nCToSc=3800"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolderFixture folder;
        QTemporaryDir dir;
        const Database db = Database::open("Contest.mdb");
        QStringList reads;
        Imported i;
        {
            // Lives in its own block so that it covers the import and nothing else. The count made
            // for comparison further down reads the QSOs itself and would otherwise be open to
            // being logged.
            const test::StatementLog log(db);
            i = importAll({writeFile(dir.filePath("k.edi"), edi("FIGURES", "20260704;20260705", "144 MHz", recs,
                                                                   QString::fromLatin1(c.claims)))});
            // Picks out statements that select a list's QSOs by list number, which is the form a
            // fresh count would take. The pattern goes by the text of the SQL, so a differently
            // written query would not be caught by it.
            reads = log.distinct().filter(QRegularExpression(QStringLiteral("FROM \\[QSO\\] WHERE \\[ID LLISTA\\]")));
        }
        ASSERT_EQ(i.out.errors, QStringList());
        EXPECT_EQ(reads, QStringList());
        const int list = db.scalar("SELECT [ID LLISTA] FROM [Llistes]").toInt();
        const std::optional<Database::ListFigureSet> kept = db.keptListFigures(list, {QString()});
        // Has to stop the case when no figures were kept, since the next line dereferences the
        // optional.
        ASSERT_TRUE(kept.has_value());
        // The kept figures are compared as a set with figures counted afresh from the rows, so no
        // expected values have to be written out for the two cases.
        EXPECT_TRUE(*kept == db.countListFigures(list));
        // Four with the duplicate: it counts as a QSO of the list though it brings no points.
        EXPECT_EQ(kept->amount(figure::kQsos), 4);
    }
}

// The points of a list after a recount, by QSO in file order.
QList<int> pointsAfterRecount(const Database& db, int contest)
{
    // The recount writes to the database, so after this helper the contest's stored points are the
    // recounted ones, no longer those of the file.
    EXPECT_TRUE(RecalcularConcurs(db, contest));
    QList<int> points;
    for (const QSqlRecord& r : db.select("SELECT q.[PUNTS] FROM [QSO] q JOIN [Llistes] l ON q.[ID LLISTA] = l.[ID LLISTA] "
                                         "WHERE l.[NUM CONTEST] = ? ORDER BY q.[ID]", {contest}))
        points << r.value(0).toInt();
    return points;
}

// The import finds the factor, points per kilometre, by comparing a QSO's points with its
// distance. A QSO of 0 points at a real distance would give a factor of 0 and the next recount
// would wipe out the scores.
TEST(EdiImport, TakesThePointsFactorOnlyFromAQsoThatScored)
{
    ProgramFolderFixture folder;
    QTemporaryDir dir;
    // The distances are computed by the program's own function, and the records are given twice as
    // many points, so the factor must be exactly 2 whatever the distances are.
    const int d1 = CalculaQRB("JN11CK", "JN23MK"), d2 = CalculaQRB("JN11CK", "JN35TA");
    // The last QSO is an annulled one as our own export writes it: a distance and 0 points.
    const Imported i = importAll({writeFile(dir.filePath("f.edi"),
        edi("FACTOR", "20260704;20260705", "144 MHz",
            {QStringLiteral("260704;1405;F6ABC;1;59;001;57;012;;JN23MK;%1;;N;;").arg(2 * d1),
             QStringLiteral("260704;1410;I1XYZ;1;59;002;57;101;;JN35TA;%1;;N;;").arg(2 * d2),
             QStringLiteral("260705;0912;EA3ZZZ;1;59;003;57;003;;JN02AA;0;;N;;")}))});
    ASSERT_EQ(i.out.contests.size(), 1);
    const Database db = Database::open("Contest.mdb");
    const int c = i.out.contests.first();
    EXPECT_EQ(db.scalar("SELECT [FactorMultiplicador] FROM [Llistes] WHERE [NUM CONTEST] = ?", {c}).toInt(), 2);
    // The recount replaces the points of the file by distance times factor. Getting the file's
    // points back shows that the stored factor is the one the log was scored with.
    const QList<int> points = pointsAfterRecount(db, c);
    ASSERT_EQ(points.size(), 3);
    EXPECT_EQ(points.at(0), 2 * d1);
    EXPECT_EQ(points.at(1), 2 * d2);
}

// JN12 has no last pair, so a position inside the square has to be assumed. The test takes JN12LL
// as the centre and expects the distance to it.
TEST(EdiImport, GivesAFourCharacterLocatorTheDistanceToItsSquaresCentre)
{
    ProgramFolderFixture folder;
    QTemporaryDir dir;
    // Points in the file are set equal to these distances, one point per kilometre, so that any
    // other reading of JN12 would show in the factor or in the recount.
    const int square = CalculaQRB("JN11CK", "JN12LL"), far = CalculaQRB("JN11CK", "JN35TA");
    // Makes sure that the numbers can tell right from wrong: with a distance of 0 or 1, or with
    // two equal ones, the checks below could hold by chance.
    ASSERT_GT(square, 1);
    ASSERT_GT(far, square);
    const Imported i = importAll({writeFile(dir.filePath("s.edi"),
        edi("SQUARE", "20260704;20260705", "432 MHz",
            {QStringLiteral("260704;1405;I1XYZ;2;599;001;599;007;;JN35TA;%1;;N;;").arg(far),
             QStringLiteral("260704;1430;F1ZZZ/P;2;599;002;599;;;JN12;%1;;N;;").arg(square)}))});
    ASSERT_EQ(i.out.contests.size(), 1);
    const Database db = Database::open("Contest.mdb");
    const int c = i.out.contests.first();
    const QList<QSqlRecord> qsos = db.select("SELECT q.[QRB], q.[QTH LOCATOR] FROM [QSO] q JOIN [Llistes] l ON "
                                             "q.[ID LLISTA] = l.[ID LLISTA] WHERE l.[NUM CONTEST] = ? ORDER BY q.[ID]",
                                             {c});
    ASSERT_EQ(qsos.size(), 2);
    EXPECT_EQ(qsos.at(1).value(0).toInt(), square);
    // The added pair is used for the distance alone; the locator is stored in four characters as
    // it came.
    EXPECT_EQ(qsos.at(1).value(1).toString(), "JN12");
    // The short locator is in the last QSO that scored, the one the factor is taken from. A wrong
    // distance there would spoil the recounted points of the first QSO as well.
    EXPECT_EQ(db.scalar("SELECT [FactorMultiplicador] FROM [Llistes] WHERE [NUM CONTEST] = ?", {c}).toInt(), 1);
    EXPECT_EQ(pointsAfterRecount(db, c), (QList<int>{far, square}));
    EXPECT_EQ(db.scalar("SELECT [SUMAPUNTS] FROM [Llistes] WHERE [NUM CONTEST] = ?", {c}).toInt(), far + square);
}

// New exchanges stand in field 12 and new squares in field 13. Records 1 and 2 open an exchange,
// records 1 and 3 a square, which makes four multipliers; the first record counts for two.
TEST(EdiImport, CountsNewExchangesBesideNewSquares)
{
    ProgramFolderFixture folder;
    QTemporaryDir dir;
    // Two new squares and two new exchanges, one QSO opening both; a
    // duplicate and a QSO that opens nothing.
    const Imported i = importAll({writeFile(dir.filePath("e.edi"),
        edi("PROVINCES", "20260704;20260705", "144 MHz",
            {QStringLiteral("260704;1405;EA1AAA;1;59;;59;;Z;IN52AA;2;N;N;N;"),
             QStringLiteral("260704;1410;EA2AAA;1;59;;59;;BI;IN52AB;2;N;;;"),
             QStringLiteral("260704;1415;EA4AAA;1;59;;59;;Z;IN80AA;2;;N;;"),
             QStringLiteral("260704;1420;EA1BBB;1;59;;59;;BI;IN80AB;2;;;;"),
             QStringLiteral("260704;1425;EA1AAA;1;59;;59;;Z;IN52AA;0;;;;D")},
            QStringLiteral("PExch=B")))});
    ASSERT_EQ(i.out.contests.size(), 1);
    const Database db = Database::open("Contest.mdb");
    const int c = i.out.contests.first();
    // Reads the list anew at each call, so the same lambda serves before and after the recount.
    const auto totals = [&] {
        const QSqlRecord l = db.select("SELECT * FROM [Llistes] WHERE [NUM CONTEST] = ?", {c}).first();
        return QList<qint64>{l.value("SUMAPUNTS").toLongLong(), l.value("MULTIPLICADORS").toLongLong(),
                             l.value("PUNTUACIO FINAL").toLongLong()};
    };
    // Four QSOs of 2 points make 8, the duplicate adds 0, and 8 * 4 = 32.
    EXPECT_EQ(totals(), (QList<qint64>{8, 4, 32}));
    // A recount scores the QSOs afresh but keeps the multipliers the file gave.
    ASSERT_TRUE(RecalcularConcurs(db, c));
    EXPECT_EQ(totals().at(1), 4);
}

// Builds a contest for each scoring arrangement, recounts it, exports it and imports the files
// again into the same database. What the log format can say about exchanges and multipliers has to
// be enough to reach the same totals.
TEST(EdiImport, EveryKindOfExchangeComesBackWithTheSameQsosPointsAndTotals)
{
    const struct {
        const char* name;
        // For exchangeKind the loop below gives serials at 1, a text at 2 and nothing at 3. For
        // multiplierType the key is the square at 1 and the exchange at 2, with the locator as a
        // second key when code is 16; at 4 no key is set.
        int code, exchangeKind, method, multiplierType;
    } kinds[] = {
        {"serials, squares", 0, 1, 1, 1},
        {"provinces and locators", 16, 2, 2, 2},
        {"regional exchange, squares", 0, 2, 1, 1},
        {"exchanges", 0, 2, 2, 2},
        {"no multipliers", 0, 3, 1, 4},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        ProgramFolderFixture folder;
        QTemporaryDir out;
        startup::buildBandTables(state());
        ContestBuilder b;
        b.set("DENOMINACIO", QString::fromLatin1(k.name)).code(k.code).exchange(k.exchangeKind).method(k.method)
            .multipliers(k.multiplierType).matricula(k.exchangeKind == 2 ? QStringLiteral("B") : QString());
        const int l144 = b.list(List().band(144)), l432 = b.list(List().band(432).mode("CW"));
        const struct {
            int list;
            const char* call;
            const char* locator;
            const char* time;
            const char* exchange;
            bool duplicate;
        } qsos[] = {
            {l144, "F6ABC", "JN23MK", "14:05:00", "B", false},  {l144, "EA3BBB", "JN11DK", "14:20:00", "GI", false},
            {l144, "I1XYZ", "JN35TA", "16:40:00", "T", false},  {l144, "EA1AAA", "IN52AA", "17:00:00", "GI", false},
            {l144, "F6ABC", "JN23MK", "18:00:00", "B", true},   {l432, "EA3BBB", "JN11DK", "15:00:00", "GI", false},
            {l432, "F1ZZZ/P", "JN12", "15:30:00", "L", false},
        };
        // Runs on over both lists, so the second list starts with serial 006 and not with 001.
        int serial = 0;
        for (const auto& q : qsos) {
            const QString exchange = k.exchangeKind == 1   ? QStringLiteral("%1").arg(++serial, 3, 10, QLatin1Char('0'))
                                     : k.exchangeKind == 2 ? QString::fromLatin1(q.exchange)
                                                           : QString();
            const QString locator = QString::fromLatin1(q.locator);
            // With a fixed exchange the station sends its own \"B\" in every QSO. In the other
            // kinds the received value is used for the sent one as well, which is the serial or
            // nothing.
            Qso qso = Qso().call(q.call).locator(locator).at("2026-07-04", q.time).received(exchange)
                          .sent(k.exchangeKind == 2 ? QStringLiteral("B") : exchange).duplicate(q.duplicate);
            // A duplicate gets no multiplier key, so it cannot open a square or an exchange. For
            // squares the key is the first four characters: JN23MK gives JN23.
            if (!q.duplicate) {
                if (k.multiplierType == 1)
                    qso.key(locator.left(4));
                else if (k.multiplierType == 2)
                    qso.key(exchange).key2(k.code == 16 ? locator : QString());
            }
            b.qso(q.list, qso);
        }
        const Database db = b.db();
        // The builder's QSOs have no totals to compare with yet. The recount gives the original
        // its points and figures, and it has to come before the export, which writes them to the
        // files.
        ASSERT_TRUE(RecalcularConcurs(db, b.contest()));
        const ExportOutcome o = exportEdi(ExportSource(db, b.contest()), basePath(out.path(), "log"), {});
        ASSERT_EQ(o.written.size(), 2);
        const Imported i = importAll(o.written);
        ASSERT_EQ(i.out.errors, QStringList());
        ASSERT_EQ(i.out.contests.size(), 1);

        const QList<QSqlRecord> lists =
            db.select("SELECT * FROM [Llistes] WHERE [NUM CONTEST] = ? ORDER BY [ID LLISTA]", {i.out.contests.first()});
        ASSERT_EQ(lists.size(), 2);
        const QList<int> originals{l144, l432};
        // Pairs the lists by position, as in the first round-trip test: imported lists by their
        // number, originals in the order in which they were created and exported.
        for (int n = 0; n < 2; ++n) {
            SCOPED_TRACE(n);
            const QSqlRecord orig = db.select("SELECT * FROM [Llistes] WHERE [ID LLISTA] = ?", {originals.at(n)}).first();
            for (const char* field : {"BANDA", "QSOS", "REPETITS", "SUMAPUNTS", "MULTIPLICADORS", "PUNTUACIO FINAL"})
                EXPECT_EQ(lists.at(n).value(field).toLongLong(), orig.value(field).toLongLong()) << field;
            // Two totals of 0 would be equal too, so the original is required to have a score.
            EXPECT_GT(orig.value("PUNTUACIO FINAL").toLongLong(), 0);
            // Turns each QSO into one line of text, so that lists of different length can be
            // compared without indexing and a failure prints the whole rows.
            const auto rows = [&db](const QVariant& list) {
                QStringList text;
                for (const QSqlRecord& r : db.select("SELECT [INDICATIU], [DATA], [HORA], [MODE], [QTH LOCATOR], [QRB], "
                                                     "[PUNTS], [REPETIT], [CONTROL ENVIAT], [CONTROL REBUT] FROM [QSO] "
                                                     "WHERE [ID LLISTA] = ? ORDER BY [ID]", {list})) {
                    QStringList values;
                    for (int f = 0; f < r.count(); ++f) {
                        // Serials come back as EDI writes them, in four digits.
                        bool number = false;
                        // Columns 8 and 9 are the sent and the received control. There \"001\" and
                        // \"0001\" both become \"1\", while an exchange such as \"GI\" is no
                        // number and stays as it is. The other columns are compared as they stand.
                        const int v = r.value(f).toString().toInt(&number);
                        values << (number && f >= 8 ? QString::number(v) : r.value(f).toString());
                    }
                    text << values.join('|');
                }
                return text;
            };
            EXPECT_EQ(rows(lists.at(n).value("ID LLISTA")), rows(originals.at(n)));
        }
    }
}

// What one import asked of the engine, counted as it ran: the statements
// and the engine's own steps, which grow with every row a statement visits.
struct ImportCost {
    // Statements finished, counted one by one as the callback is called; a prepared statement run
    // a thousand times counts a thousand times.
    qint64 statements = 0;
    qint64 steps = 0;
    int spills = 0;  // pages the engine had to write out of a full cache before the commit
};

// Called by SQLite with the signature of its trace functions. The second argument is the pointer
// given when the trace was set up, here the ImportCost, and for a profile event the third is the
// statement that has just finished.
int countStatement(unsigned, void* cost, void* statement, void*)
{
    auto* c = static_cast<ImportCost*>(cost);
    ++c->statements;
    // The last argument sets the statement's counter back to zero once it is read. Without that a
    // prepared statement used again would report its earlier steps too, and the sum would grow far
    // faster than the work done.
    c->steps += sqlite3_stmt_status(static_cast<sqlite3_stmt*>(statement), SQLITE_STMTSTATUS_VM_STEP, 1);
    return 0;
}

// Imports one contest of two files of `qsos` QSOs each into a fresh folder.
ImportCost importCost(int qsos)
{
    // A fresh folder for each size, so that no measurement pays for rows left by the one before.
    ProgramFolderFixture folder;
    QTemporaryDir dir;
    QStringList paths;
    for (const char* band : {"144 MHz", "432 MHz"}) {
        QStringList records;
        // Makes valid records that differ: i = 123 gives call EA3B00123, serial 0124 and locator
        // JN23LL. Time goes on by a minute for each QSO and wraps after a day, the date staying
        // the same. Every 50th record is marked as a new square and every 97th as a duplicate.
        for (int i = 0; i < qsos; ++i)
            records << QStringLiteral("260704;%1;EA%2B%3;1;59;%4;59;%5;;JN%6LL;%7;;%8;;%9")
                           .arg(QTime(14, 0).addSecs(i * 60 % 86400).toString(QStringLiteral("HHmm")))
                           .arg(i % 10)
                           .arg(i, 5, 10, QChar(u'0'))
                           .arg(i + 1, 4, 10, QChar(u'0'))
                           .arg(i % 900 + 1, 4, 10, QChar(u'0'))
                           .arg(i % 100, 2, 10, QChar(u'0'))
                           .arg(i % 1200)
                           .arg(i % 50 == 0 ? "N" : "")
                           .arg(i % 97 == 0 ? "D" : "");
        paths << writeFile(dir.filePath(QString::fromLatin1(band) + QStringLiteral(".edi")),
                           edi("COST", "20260704;20260705", QString::fromLatin1(band), records));
    }
    const Database db = Database::open(QStringLiteral("Contest.mdb"));
    // Qt's driver hands out its native handle in a QVariant; constData() points to the stored
    // sqlite3 pointer, hence the extra dereference. Tracing and counters belong to this one
    // connection, so they show what the import runs through it.
    sqlite3* handle = *static_cast<sqlite3* const*>(db.qt().driver()->handle().constData());
    ImportCost cost;
    int current = 0, highest = 0;
    // Read here only for its last argument, which sets the spill counter back to zero, so that the
    // reading after the import holds the pages spilled during it.
    sqlite3_db_status(handle, SQLITE_DBSTATUS_CACHE_SPILL, &current, &highest, 1);
    sqlite3_trace_v2(handle, SQLITE_TRACE_PROFILE, countStatement, &cost);
    const Imported i = importAll(paths);
    // Takes the trace off before anything else is run, so that the check of the row count is not
    // added to the cost. The connection must not keep the address of cost either, as that is a
    // local variable.
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    sqlite3_db_status(handle, SQLITE_DBSTATUS_CACHE_SPILL, &cost.spills, &highest, 1);
    EXPECT_EQ(i.out.errors, QStringList());
    // Confirms that the whole work was done: two files of qsos records each. A refused import
    // would be cheap and its figures would mean nothing.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM [QSO]").toInt(), 2 * qsos);
    return cost;
}

TEST(EdiImport, CostsTheSamePerQsoAtAnySize)
{
    // Each QSO more costs what the ones before cost: no look-up or total
    // that grows with the QSOs already written.
    const ImportCost small = importCost(100), middle = importCost(200), large = importCost(400);
    // Takes the difference of two sizes, so that the fixed cost of an import drops out. The sizes
    // are per file and there are two files: going from 100 to 200 adds 200 QSOs, and from 200 to
    // 400 adds 400, hence the two divisors.
    const auto perQso = [](qint64 from, qint64 to, int qsos) { return double(to - from) / qsos; };
    // Allows a difference of 0.05 statements per QSO, which is one in twenty QSOs. A single extra
    // statement for each QSO would be far outside it.
    EXPECT_NEAR(perQso(middle.statements, large.statements, 400), perQso(small.statements, middle.statements, 200), 0.05);
    const double steps = perQso(small.steps, middle.steps, 200);
    // Steps show what the count of statements hides: a look-up that reads through the rows already
    // written is still one statement, but takes more steps the more rows there are. The allowance
    // is five per cent of the smaller sizes' cost per QSO.
    EXPECT_NEAR(perQso(middle.steps, large.steps, 400), steps, steps * 0.05);

    // Twelve thousand QSOs are written without the engine's page cache
    // filling up midway: a full cache writes pages out and reads them back
    // for every QSO more, at a cost that grows with the file.
    EXPECT_EQ(importCost(6000).spills, 0);
}

}  // namespace
}  // namespace kx
