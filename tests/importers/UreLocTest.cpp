/*
 * Builds dBASE contest files in memory, saves them to a temporary folder and checks what listing
 * or importing that folder yields. participant and qsoFile supply the two column layouts, so a
 * test adds just the records it is about. The import tests open the database while a
 * ProgramFolderFixture is alive, import by contest number, and follow the returned number to the
 * contest's lists and QSOs. The refusal tests check which error is raised and, where a database is
 * open, that no contest stays in it.
 */
#include "DbaseBuilder.h"

#include "exchange/EdiImport.h"
#include "importers/UreLoc.h"
#include "schema/Database.h"
#include "shell/Locators.h"
#include "support/NotAFile.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kx;
using kx::test::DbaseBuilder;

namespace {

// ASSERT_TRUE needs a function returning void, and its failure leaves save alone: the calling test
// goes on without the file. The QFile closes when it goes out of scope, so the bytes are written
// out by the time save returns.
void save(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

DbaseBuilder participant(const QByteArray& call, const QByteArray& others = "")
{
    DbaseBuilder b;
    b.field("INDICATIVO", 'C', 12).field("FECHA", 'D', 8).field("NOMBRE", 'C', 30).field("DIRECCION", 'C', 30)
        .field("CATEGORIA", 'C', 10).field("OBSERVAC", 'C', 40).field("OBSERVAC2", 'C', 40).field("OBSERVAC3", 'C', 40)
        .field("OTROS_OPER", 'C', 40).field("ESTACION", 'C', 30).field("ANTENA", 'C', 30).field("LOCATOR", 'C', 6)
        .field("ALTITUD", 'C', 6);
    // The thirteen values stand in the order of the columns above. The blank second remark and the
    // lower-case locator matter to the import test, which expects an empty line between the
    // remarks and JN11CK in capitals.
    b.record({call, "20050507", "Radio Club", "Carrer 1", "MULTI", "uno", "", "tres", others, "IC-275", "Yagi", "jn11ck", "350"});
    return b;
}

// Gives columns without a record. A caller adds its QSOs, or saves the result as it is to stand
// for a band with no contacts.
DbaseBuilder qsoFile()
{
    DbaseBuilder b;
    b.field("C_FECHA", 'D', 8).field("C_HORA", 'N', 4).field("C_INDI", 'C', 12).field("C_CONT_ENV", 'C', 3)
        .field("C_NUM_ENV", 'N', 4).field("C_CONT_REC", 'C', 3).field("C_NUM_REC", 'N', 4).field("C_MODO", 'C', 3)
        .field("C_LOCATOR", 'C', 6).field("C_CONTROL", 'C', 1);
    return b;
}

}  // namespace

TEST(UreLoc, ListsTheContestsWhoseParticipantFileHoldsARecord)
{
    QTemporaryDir dir;
    save(dir.filePath("TACPART.DBF"), participant("EA7XX").bytes());
    // Columns but no record: this participant file is left out, so two files give one entry.
    save(dir.filePath("nacpart.dbf"), DbaseBuilder().field("INDICATIVO", 'C', 10).bytes());
    const QList<UreFound> found = listUreFolder(dir.path());
    ASSERT_EQ(found.size(), 1);
    // The entry is the number importUreContest takes: the tests below import TACPART.DBF with 2.
    EXPECT_EQ(found[0].entry, 2);
    EXPECT_EQ(found[0].line, "Tacita de Plata - EA7XX - 07/05/2005");
}

TEST(UreLoc, ImportsPartsQsosAndTotals)
{
    test::ProgramFolderFixture folder;
    QTemporaryDir dir;
    save(dir.filePath("MEMPAR.DBF"), participant("EA3XX/P", "EA3AA EA3BB").bytes());
    DbaseBuilder vhf = qsoFile();
    // Year 1905 must be stored as 2005, the time 905 must become 09:05:00 with its missing zero,
    // and the sent number 7 is padded to 007.
    vhf.record({"19050508", "905", "F5AB", "59", "7", "57", "1", "SSB", "JN03AA", ""});
    vhf.record({"20050507", "1435", "EA3ZZ", "59", "8", "59", "1234", "SSB", "jn03ab", "r"});
    vhf.record({"20050507", "1500", "EA5AA", "59", "9", "59", "3", "SSB", "IM99AA", ""});
    // A capital R marks a repeated QSO: it keeps its distance but earns no points and its square
    // JM19 does not count.
    vhf.record({"20050507", "1510", "EA6AA", "59", "10", "59", "4", "SSB", "JM19AA", "R"});
    vhf.record({"20050508", "1000", "EA1AA", "59", "11", "59", "5", "SSB", "", ""});
    save(dir.filePath("MEMVHFFO.DBF"), vhf.bytes());
    save(dir.filePath("MEM50.DBF"), qsoFile().bytes());

    const Database db = Database::open("Contest.mdb");
    const int num = importUreContest(db, dir.path(), 3);
    // value(0) gives an empty record when the query found nothing, so a missing contest fails the
    // checks below instead of reading past the end of the list.
    const auto c = db.select("SELECT * FROM [Dades generals] WHERE [NUM CONTEST] = ?", {num}).value(0);
    EXPECT_EQ(c.value("DENOMINACIO").toString(), "Memorial XQ2JPH");
    // The stored code is one above the number passed in: 3 gives 4 here, and the refusal test
    // looks for 3 after trying contest 2.
    EXPECT_EQ(c.value("CODI PREDEFINIT").toInt(), 4);
    EXPECT_EQ(c.value("COMENTARIS").toString(), "uno\r\n\r\ntres");
    EXPECT_EQ(c.value("TIPUS MULTIPLICADORS").toInt(), 1);
    EXPECT_EQ(db.scalar("SELECT [NOM] FROM [Altres operadors] WHERE [NUM CONTEST] = ?", {num}).toString(), "EA3AA EA3BB");

    const auto lists = db.select("SELECT * FROM [Llistes] WHERE [NUM CONTEST] = ? ORDER BY [ID LLISTA]", {num});
    ASSERT_EQ(lists.size(), 2);
    EXPECT_EQ(lists[0].value("TITOL DE LA LLISTA").toString(), "EA3XX/P - 144 Mhz.");
    // The net call drops the portable suffix, while the title above keeps it.
    EXPECT_EQ(lists[0].value("INDICATIU NET").toString(), "EA3XX");
    // MEM50.DBF holds no QSO and still gets its list, inactive and without a call.
    EXPECT_EQ(lists[1].value("BANDA").toInt(), 50);
    EXPECT_EQ(lists[1].value("ACTIVA").toInt(), 0);
    EXPECT_EQ(lists[1].value("INDICATIU").toString(), "");

    const int id = lists[0].value("ID LLISTA").toInt();
    const auto p = db.select("SELECT * FROM [Periodes] WHERE [NUM LLISTA] = ?", {id}).value(0);
    EXPECT_EQ(p.value("QTH LOCATOR").toString(), "JN11CK");
    EXPECT_EQ(p.value("NOM QTH").toString(), "350");
    EXPECT_EQ(p.value("DATA INICI").toString(), "2005-05-07");   // the last QSO is on Sunday 8 May 2005
    EXPECT_EQ(p.value("DATA FINAL").toString(), "2005-05-08");
    EXPECT_EQ(p.value("HORA INICI").toString(), "14:00:00");

    const auto q = db.select("SELECT * FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [NUM QSO]", {id});
    ASSERT_EQ(q.size(), 5);
    EXPECT_EQ(q[0].value("DATA").toString(), "2005-05-08");
    EXPECT_EQ(q[0].value("HORA").toString(), "09:05:00");
    EXPECT_EQ(q[0].value("CONTROL ENVIAT").toString(), "007");
    EXPECT_EQ(q[1].value("CONTROL REBUT").toString(), "1234");
    EXPECT_EQ(q[1].value("REPETIT").toInt(), 0);   // lower-case r is a valid QSO
    EXPECT_EQ(q[3].value("REPETIT").toInt(), 1);
    EXPECT_EQ(q[3].value("PUNTS").toInt(), 0);
    EXPECT_EQ(q[3].value("QRB").toInt(), CalculaQRB("JN11CK", "JM19AA"));
    // Without a locator there is no distance, and the QSO adds neither points nor a square. It
    // still counts among the five QSOs of the list.
    EXPECT_EQ(q[4].value("QRB").toInt(), 0);
    // Valid QSOs score one point per km; squares JN03 (twice, any case) and IM99.
    const int sum = CalculaQRB("JN11CK", "JN03AA") + CalculaQRB("JN11CK", "jn03ab") + CalculaQRB("JN11CK", "IM99AA");
    const auto totals = db.select("SELECT * FROM [Llistes] WHERE [ID LLISTA] = ?", {id}).value(0);
    EXPECT_EQ(totals.value("QSOS").toInt(), 5);
    EXPECT_EQ(totals.value("SUMAPUNTS").toInt(), sum);
    // Five QSOs leave two squares: JN03 is shared by two of them, JM19 belongs to the repeat and
    // the last has no locator. The final score is the sum of points times these two.
    EXPECT_EQ(totals.value("MULTIPLICADORS").toInt(), 2);
    EXPECT_EQ(totals.value("PUNTUACIO FINAL").toInt(), sum * 2);
}

TEST(UreLoc, BlankTimesAndNumbersTooLargeForTheirFieldsGiveNoTimeAndKeepTheirText)
{
    test::ProgramFolderFixture folder;
    QTemporaryDir dir;
    save(dir.filePath("TACPART.DBF"), participant("EA7XX").bytes());
    DbaseBuilder qsos;
    // The numeric columns are 20 wide here, so that the twenty nines below fit; the width of 4 in
    // qsoFile could not hold them.
    qsos.field("C_FECHA", 'D', 8).field("C_HORA", 'N', 20).field("C_INDI", 'C', 12).field("C_CONT_ENV", 'C', 3)
        .field("C_NUM_ENV", 'N', 20).field("C_CONT_REC", 'C', 3).field("C_NUM_REC", 'N', 20).field("C_MODO", 'C', 3)
        .field("C_LOCATOR", 'C', 6).field("C_CONTROL", 'C', 1);
    qsos.record({"20050507", "99999999999999999999", "EA3ZZ", "59", "7", "59", "99999999999999999999", "SSB", "JN03AB", ""});
    // A time left blank, or that no number stands in, is no midnight.
    qsos.record({"20050507", "", "EA3YY", "59", "8", "59", "9", "SSB", "JN03AB", ""});
    qsos.record({"20050507", "*****", "EA3WW", "59", "9", "59", "10", "SSB", "JN03AB", ""});
    save(dir.filePath("TACVHFFO.DBF"), qsos.bytes());
    const Database db = Database::open("Contest.mdb");
    const int num = importUreContest(db, dir.path(), 2);
    const auto rows = db.select("SELECT q.* FROM [QSO] q JOIN [Llistes] l ON q.[ID LLISTA] = l.[ID LLISTA] "
                                "WHERE l.[NUM CONTEST] = ? ORDER BY q.[NUM QSO]", {num});
    ASSERT_EQ(rows.size(), 3);
    for (const QSqlRecord& r : rows)
        EXPECT_TRUE(r.value("HORA").isNull()) << r.value("INDICATIU").toString().toStdString() << " "
                                              << r.value("HORA").toString().toStdString();
    EXPECT_EQ(rows[0].value("CONTROL ENVIAT").toString(), "007");
    // Twenty nines are beyond a 64-bit integer. As a floating-point number they round to 1e20, and
    // that is the text kept.
    EXPECT_EQ(rows[0].value("CONTROL REBUT").toString(), "1e+20");
}

TEST(UreLoc, RefusesDamagedFilesNamingThem)
{
    test::ProgramFolderFixture folder;
    QTemporaryDir dir;
    save(dir.filePath("TACPART.DBF"), participant("EA7XX").bytes());
    // A well-formed file with a date column and nothing else: the other QSO columns are absent, so
    // the import must refuse it by name.
    save(dir.filePath("TACVHFFO.DBF"), DbaseBuilder().field("C_FECHA", 'D', 8).record({"20050507"}).bytes());
    const Database db = Database::open("Contest.mdb");
    try {
        importUreContest(db, dir.path(), 2);
        ADD_FAILURE() << "imported";
    } catch (const ImportError& e) {
        EXPECT_TRUE(e.message().contains("TACVHFFO.DBF")) << e.message().toStdString();
    }
    // A dBASE header takes 32 bytes and each column descriptor 32 more, so 40 bytes end inside the
    // first descriptor.
    save(dir.filePath("TACVHFFO.DBF"), qsoFile().bytes().left(40));
    EXPECT_THROW(importUreContest(db, dir.path(), 2), ImportError);
    // Covers both refusals at once: neither attempt may leave a contest row.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [Dades generals] WHERE [CODI PREDEFINIT] = 3").toInt(), 0);
}

TEST(UreLoc, RefusesAParticipantFileThatIsNotAFileNamingIt)
{
    for (const test::NotAFileCase& c : test::notAFileCases()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        save(dir.filePath("TACPART.DBF"), participant("EA7XX").bytes());
        // TACPART.DBF beside it is good, yet the whole listing must fail: an unreadable
        // participant file is reported, not skipped like one without records.
        test::placeNotAFile(dir.filePath("MARPART.DBF"), c.kind);
        try {
            listUreFolder(dir.path());
            ADD_FAILURE() << "listed";
        } catch (const ImportError& e) {
            EXPECT_TRUE(e.message().contains("MARPART.DBF")) << e.message().toStdString();
        }
    }
}

// The recount belongs to the import: refused, nothing of the contest stays.
TEST(UreLoc, ARefusedRecountLeavesNothingImported)
{
    test::ProgramFolderFixture folder;
    QTemporaryDir dir;
    save(dir.filePath("TACPART.DBF"), participant("EA7XX").bytes());
    DbaseBuilder vhf = qsoFile();
    // One QSO is needed, as the trigger below fires per updated row and an empty list would give
    // it nothing to refuse.
    vhf.record({"20050507", "1500", "EA5AA", "59", "9", "59", "3", "SSB", "IM99AA", ""});
    save(dir.filePath("TACVHFFO.DBF"), vhf.bytes());
    const Database db = Database::open("Contest.mdb");
    const qint64 contests = db.scalar("SELECT COUNT(*) FROM [Dades generals]").toLongLong();
    // Inserts still pass and updates of QSO rows abort, so the import fails after its rows have
    // gone in. The two counts below then show that those rows were rolled back.
    db.exec("CREATE TRIGGER refuse BEFORE UPDATE ON [QSO] BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(importUreContest(db, dir.path(), 2), DbError);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [Dades generals]").toLongLong(), contests);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [QSO]").toLongLong(), 0);
}
