/*
 * Checks how TACLog band logs are read and imported into Contest.mdb, from a single key line up to
 * logs damaged at random. Small helpers build a log as bytes and write it as a .DAT, with or
 * without an .SSI, in the folder layout the scan expects. The scan turns such a folder into
 * TacContest values; the import tests pass values like these, scanned or filled by hand, to
 * importTacContest and read the rows back. A bad log is refused with an ImportError naming its
 * file, and the tables must then be as before. One pair of databases serves a whole import test,
 * so loops give each case its own log name and look rows up by the numbers the import returned.
 */
#include "importers/TacLog.h"
#include "schema/Database.h"
#include "shell/Callsigns.h"
#include "support/NotAFile.h"
#include "support/PeakMemory.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kx;

namespace {

using kx::test::writeFile;

// One band log: folder <root>/<bandDir>/<log>/ with <log>.DAT and <log>.SSI.
QString bandLog(const QString& root, const QString& bandDir, const QString& log, const QByteArray& dat,
                const QByteArray& ssi)
{
    const QString folder = root + u'/' + bandDir + u'/' + log + u'/';
    writeFile(folder + log + QStringLiteral(".DAT"), dat);
    // A null array means no .SSI file at all, while "" writes an empty one; callers use both, as
    // the import has to cope with either.
    if (!ssi.isNull())
        writeFile(folder + log + QStringLiteral(".SSI"), ssi);
    return folder + log + QStringLiteral(".DAT");
}

// The section line is put straight after `settings`, so these must end with a line break of their
// own. An empty record becomes a blank line inside the section, and an empty list gives a log with
// a section and no QSOs.
QByteArray datFile(const QByteArray& settings, const QList<QByteArray>& records)
{
    QByteArray b = settings + "[QSORECORDS]\r\n";
    for (const QByteArray& r : records)
        b += r + "\r\n";
    return b;
}

// A record of 19 fields: date;time;call;mode;rst;nr;rst;nr;exchange;locator;...;status
QByteArray qso(const char* date, const char* time, const char* call, const char* mode, const char* nrSent,
               const char* nrRcvd, const char* locator, const char* status = "", const char* exchange = "")
{
    // Nine semicolons after the locator, the tenth field, make `status` the nineteenth. `exchange`
    // is the ninth field although it is the last parameter. The reports are fixed at 599 and 579
    // whatever the mode, so the import has to shorten them where the mode calls for it.
    return QByteArray(date) + ';' + time + ';' + call + ';' + mode + ";599;" + nrSent + ";579;" + nrRcvd + ';'
           + exchange + ';' + locator + ";;;;;;;;;" + status;
}

// A stored value as the test tables write it; null reads as "(null)".
std::string shown(const QVariant& v)
{
    // Without this a null and an empty text would compare as equal, since toString() gives "" for
    // both.
    return v.isNull() ? std::string("(null)") : v.toString().toStdString();
}

}  // namespace

TEST(TacLogFiles, KeysAreTheTextBeforeTheEqualsSign)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("T.SSI");
    // One file with a trap for most rows of the table: a key in lower case, a letter outside
    // ASCII, a lone carriage return as line end, a repeated key and a value of 600 characters.
    writeFile(path, "pcontestname=Concurso de Oto\xf1o\r\nRNAME=\r\nRCITY=SANT CUGAT\rSANT=Yagi\r\n"
                    "RADDRL1=A\r\nRADDRL1=B\r\nIREM0=" + QByteArray(600, 'x') + "\r\n");
    struct Case {
        const char* key;
        QString value;
    };
    // Only the whole text before the equals sign may match: SANT also begins RCITY's value, and
    // NAME ends PCONTESTNAME. Of two equal keys the first counts, and a value is cut at 500
    // characters. An empty value and an absent key both come back as an empty text.
    const QList<Case> cases = {
        {"PCONTESTNAME", QString::fromUtf8("Concurso de Otoño")},
        {"RNAME", ""},
        {"SANT", "Yagi"},
        {"RCITY", "SANT CUGAT"},
        {"RADDRL1", "A"},
        {"IREM0", QString(500, u'x')},
        {"NAME", ""},
        {"RCOUNTRY", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(LlegirPart(c.key, path), c.value);
    }
    // A file that does not exist reads like one without the key, so a band log needs no .SSI
    // beside it.
    EXPECT_EQ(LlegirPart("RNAME", dir.filePath("NONE.SSI")), "");
}

TEST(TacLogFiles, QsoSectionLineIsMatchedWhole)
{
    QTemporaryDir dir;
    struct Case {
        const char* section;
        bool found;
    };
    // Case is ignored but one trailing blank is enough to miss the section, and then the record
    // below it is not read as a QSO either.
    for (const Case& c : QList<Case>{{"[QSORECORDS]", true}, {"[QsoRecords]", true}, {"[QSORECORDS] ", false}}) {
        SCOPED_TRACE(c.section);
        const QString path = dir.filePath("A.DAT");
        writeFile(path, QByteArray("OWNCALL=EA3XX\r\n") + c.section + "\r\n" + qso("20040501", "905", "F5AB", "2", "7", "12", "JN03AA", "D") + "\r\n");
        const TacLogFile f = readTacLog(path);
        EXPECT_EQ(f.hasSection, c.found);
        EXPECT_EQ(f.records.size(), c.found ? 1 : 0);
    }
    // The number at the start is taken and the rest dropped; text without a number gives 0, so a
    // caller cannot tell it from a written zero.
    EXPECT_NEAR(tacNumber("12.5 km"), 12.5, 1e-9);
    EXPECT_EQ(tacNumber("abc"), 0.0);
    EXPECT_EQ(tacNumber(""), 0.0);
    EXPECT_EQ(tacNumber(QString(400, u'9')), 0.0);   // beyond any double: no number
}

// Some versions save their logs as UTF-16, with a byte-order mark or without.
TEST(TacLogFiles, ReadsUtf16AsWellAsTheCodePage)
{
    const QByteArray text = datFile("OWNCALL=EA3\xd1X\r\nCOMMENT=Oto\xf1o\r\n",
                                    {qso("20040501", "905", "F5AB", "2", "7", "12", "JN03AA")});
    const auto utf16 = [&text](bool bigEndian, bool mark) {
        QByteArray out = mark ? QByteArray(bigEndian ? "\xFE\xFF" : "\xFF\xFE") : QByteArray();
        for (const char c : text) {
            // Each byte becomes one UTF-16 unit by adding a zero byte. This works because the
            // letters used have the same number in Windows-1252 and in Unicode: F1 becomes F1 00
            // in little-endian order and 00 F1 in big-endian.
            const char pair[2] = {bigEndian ? '\0' : c, bigEndian ? c : '\0'};
            out.append(pair, 2);
        }
        return out;
    };
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"Windows-1252", text},
        {"UTF-16LE with a mark", utf16(false, true)},
        {"UTF-16BE with a mark", utf16(true, true)},
        {"UTF-16LE without a mark", utf16(false, false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        bandLog(root.path(), "TL_C_144", "TL040501", c.bytes, QByteArray());
        const QList<TacContest> found = scanTacFolder(root.path());
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].calls, QStringList{QString::fromUtf8("EA3ÑX")});
        // No .SSI was written, so the contest's name is taken from COMMENT in the .DAT, which also
        // shows that the accented letter was decoded.
        EXPECT_EQ(found[0].denominacio, QString::fromUtf8("Otoño"));
        const TacLogFile dat = readTacLog(found[0].paths.first());
        ASSERT_EQ(dat.records.size(), 1);
        EXPECT_EQ(dat.records.first().value(2), "F5AB");
    }
}

// A band log that is no file of its own is named in a message; the other
// contests of the folder are still listed.
TEST(TacLogScan, NamesABandLogThatIsNotAFileAndListsTheOthers)
{
    for (const test::NotAFileCase& c : test::notAFileCases()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        bandLog(root.path(), "TL_C_144", "TL040315", datFile("OWNCALL=EA3XX\r\n", {}), QByteArray());
        // The log's folder has to exist beforehand and look right to the scan, so that the thing
        // put in the place of the .DAT is its sole defect.
        QDir().mkpath(root.filePath("TL_E_432/TL040417"));
        test::placeNotAFile(root.filePath("TL_E_432/TL040417/TL040417.DAT"), c.kind);
        QStringList unread;
        const QList<TacContest> found = scanTacFolder(root.path(), &unread);
        ASSERT_EQ(found.size(), 1);
        // The id is the log's name without its leading TL, and contests are told apart by it.
        EXPECT_EQ(found[0].id, "040315");
        ASSERT_EQ(unread.size(), 1);
        EXPECT_TRUE(unread.first().contains("TL040417.DAT")) << unread.first().toStdString();
    }
}

TEST(TacLogScan, GathersBandLogsOfOneContest)
{
    QTemporaryDir root;
    const QByteArray ssi = "PCONTESTNAME=Marconi\r\n";
    // The same log name under two band folders makes one contest with two bands, the band being
    // the number that ends the folder's name. The second folder is in lower case and must be found
    // all the same.
    const QString d144 = bandLog(root.path(), "TL_C_144", "TL040315", datFile("OWNCALL=EA3XX\r\n", {}), ssi);
    const QString d432 = bandLog(root.path(), "tl_e_432", "TL040315", datFile("OWNCALL=EA3YY\r\nCOMMENT=Otro\r\n", {}), "");
    // Without OWNCALL a band log is not taken up, so 1296 is missing from the bands below.
    bandLog(root.path(), "TL_G_1296", "TL040315", datFile("COMMENT=sin indicativo\r\n", {}), ssi);
    // Of the four logs named TL040417 just the one under TL_C_144 has no .SSI. The folders spelt
    // differently hold logs naming the contest Marconi, so the name Abril below tells which log it
    // was taken from.
    bandLog(root.path(), "TLC144", "TL040417", datFile("OWNCALL=EA3ZZ\r\n", {}), ssi);
    bandLog(root.path(), "TL_C144", "TL040417", datFile("OWNCALL=EA3ZZ\r\n", {}), ssi);
    bandLog(root.path(), "TL_C_144", "TL040417", datFile("OWNCALL=EA3ZZ\r\nCOMMENT=Abril\r\n", {}), QByteArray());
    bandLog(root.path(), "TL_Z_1", "TL040417", datFile("OWNCALL=EA3ZZ\r\n", {}), ssi);

    const QList<TacContest> found = scanTacFolder(root.path());
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].id, "040315");
    // The second band's log says "Otro" in its COMMENT, but the contest keeps the name found with
    // its first band.
    EXPECT_EQ(found[0].denominacio, "Marconi");
    EXPECT_EQ(found[0].bands, QStringList({"144", "432"}));
    EXPECT_EQ(found[0].paths, QStringList({d144, d432}));
    EXPECT_EQ(found[0].calls, QStringList({"EA3XX", "EA3YY"}));
    EXPECT_EQ(found[1].denominacio, "Abril");
    EXPECT_EQ(tacListEntry(found[0], 0), "2004 MAR 15    Marconi - EA3XX en 144 Mhz., EA3YY en 432 Mhz.");
    EXPECT_EQ(tacListEntry(found[1], 0).left(16), "2004 ABR 17    A");
    EXPECT_EQ(tacListEntry(found[1], 1).left(11), "2004 ABR 17");
    // A band folder given as the root holds logs but no band folders, so nothing is found: the
    // scan wants the folder one level above.
    EXPECT_TRUE(scanTacFolder(root.filePath("TL_C_144")).isEmpty());

    test::ProgramFolderFixture folder;
    const Database extres = Database::open("Extres.mdb");
    storeTacContests(extres, found);
    const QList<TacContest> back = readTacContests(extres);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].paths, found[0].paths);
    EXPECT_EQ(back[1].calls, found[1].calls);
    // Storing replaces the earlier list instead of adding to it, so an empty list leaves the table
    // empty.
    storeTacContests(extres, {});
    EXPECT_TRUE(readTacContests(extres).isEmpty());
}

// Gives each import test a program folder, a place for band logs and the two databases. The order
// of the members matters: the program folder is set up before the databases are opened by bare
// name, and is destroyed after them.
class TacImport : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
    QTemporaryDir root;
    Database db = Database::open("Contest.mdb");
    Database extres = Database::open("Extres.mdb");

    // The message of an import that must be refused; the test fails where it is not.
    QString refusal(const TacContest& tac)
    {
        // ImportError alone counts as a refusal. Another exception passes through and fails the
        // test, and an import that succeeds is recorded as a failure, after which the empty text
        // returned also fails the caller's check for the file name.
        int last = 0;
        try {
            importTacContest(db, extres, tac, &last);
        } catch (const ImportError& e) {
            return e.message();
        }
        ADD_FAILURE() << "imported";
        return {};
    }

    // For queries that must give exactly one row. Another number is recorded as a failure without
    // stopping the test; with no rows value(0) gives an empty record, whose fields then read as
    // null.
    QSqlRecord row(const QString& sql, const QVariantList& params)
    {
        const auto rows = db.select(sql, params);
        EXPECT_EQ(rows.size(), 1) << sql.toStdString();
        return rows.value(0);
    }
};

// Follows one contest of two bands into each table it touches. The first log has four QSOs that
// differ in mode, report and status; the second has none and no .SSI, which shows what the import
// falls back on.
TEST_F(TacImport, WritesTheContestItsListsPartsAndQsosAndRecountsThem)
{
    const QByteArray ssi = "PCONTESTNAME=Marconi\r\nPSECTION=MULTI\r\nRNAME=Radio Club\r\nRADDRL1=Carrer 1\r\n"
                           "RADDRL2=Baixos\r\nRPOSTAL=08001\r\nRCITY=Barcelona\r\nRCOUNTRY=Spain\r\nRHOMEBBS=rc@x.es\r\n"
                           "IREM2=a\r\nIREM5=b\r\nSTXEQ=IC-275\r\nSRXEQ=IC-275\r\nSANT=Yagi\r\nSASL=350\r\n"
                           "MOPL1=EA3AA;EA3BB\r\nMOPL2=EA3CC\r\n";
    const QByteArray settings = "QSOUSED=1\r\nQSOCALCMETHOD=2\r\nQSOPOINTSMULTIPLIER=3\r\nWWLMULTIPLIER=1\r\n"
                                "OPTIONALEXCHANGEMULTIPLIER=0\r\nDXCCMULTIPLIER=0\r\n";
    TacContest tac;
    tac.id = "040501";
    tac.denominacio = "Marconi";
    // Calls, bands and paths run in parallel: the first entry of each belongs to the 144 log, the
    // second to the 432 one. The lists are written in that order.
    tac.calls = {"EA3XX/P", "EA3XX"};
    tac.bands = {"144", "432"};
    tac.paths = {bandLog(root.path(), "TL_C_144", "TL040501",
                         datFile("OWNWWL=JN11CK\r\n" + settings,
                                 {qso("20040501", "1400", "F5AB", "2", "7", "12", "JN03AA"),
                                  qso("20040501", "905", "ea3zz", "1", "8", "3", "JN11DK", "D"),
                                  qso("20040502", "1352", "EA5ZZ", "6", "9", "44", "IM99AA", "E"),
                                  qso("20040502", "1000", "EA6AA", "9", "10", "2", "JM19AA", "d")}),
                         ssi),
                 bandLog(root.path(), "TL_E_432", "TL040501", datFile("OWNWWL=JN11CL\r\n", {}), QByteArray())};
    int lastList = 0;
    // Returns the number of the new contest and leaves the id of the last list written in
    // lastList, here that of the 432 band.
    const int num = importTacContest(db, extres, tac, &lastList);

    const QSqlRecord c = row("SELECT * FROM [Dades generals] WHERE [NUM CONTEST] = ?", {num});
    EXPECT_EQ(c.value("DENOMINACIO").toString(), "Marconi (TACLog) - 01/05/2004");
    EXPECT_EQ(c.value("CODI PREDEFINIT").toInt(), 999);
    EXPECT_EQ(c.value("CATEGORIA").toString(), "MULTI");
    EXPECT_EQ(c.value("NOM").toString(), "Radio Club");
    EXPECT_EQ(c.value("DIRECCIO").toString(), "Carrer 1 Baixos");
    EXPECT_EQ(c.value("POBLACIO").toString(), "08001 Barcelona");
    EXPECT_EQ(c.value("E-MAIL").toString(), "rc@x.es");
    EXPECT_EQ(c.value("TIPUS DE CONTROLS").toInt(), 1);
    EXPECT_TRUE(c.value("MATRICULA").isNull());
    EXPECT_EQ(c.value("METODE PUNTUACIO").toInt(), 2);
    // Under scoring method 2 QSOPOINTSMULTIPLIER is the worth of a QSO and a kilometre counts
    // nothing; method 1 turns this round, as the settings test further down shows.
    EXPECT_EQ(c.value("PUNTS/QSO").toDouble(), 3.0);
    EXPECT_EQ(c.value("PUNTS/KM").toDouble(), 0.0);
    EXPECT_EQ(c.value("TIPUS MULTIPLICADORS").toInt(), 1);
    // Each remark found is put on a new line, so the text begins with a line break. The missing
    // numbers between IREM2 and IREM5 leave no blank lines.
    EXPECT_EQ(c.value("COMENTARIS").toString(), "\r\na\r\nb");

    const auto lists = db.select("SELECT * FROM [Llistes] WHERE [NUM CONTEST] = ? ORDER BY [ID LLISTA]", {num});
    ASSERT_EQ(lists.size(), 2);
    EXPECT_EQ(lists[0].value("TITOL DE LA LLISTA").toString(), "EA3XX/P - 144 Mhz.");
    // The callsign without its "/P"; the title above keeps the callsign as it was used.
    EXPECT_EQ(lists[0].value("INDICATIU NET").toString(), "EA3XX");
    EXPECT_EQ(lists[0].value("TX/RX").toString(), "IC-275, IC-275");
    EXPECT_EQ(lists[0].value("ANTENA").toString(), "Yagi");
    // Duplicates and void QSOs are included in this count; they drop out of the points and
    // multipliers checked further down.
    EXPECT_EQ(lists[0].value("QSOS").toInt(), 4);
    EXPECT_EQ(lists[1].value("BANDA").toInt(), 432);
    EXPECT_EQ(lastList, lists[1].value("ID LLISTA").toInt());

    // Parts: header dates absent, so from the QSOs (Saturday 14:00 to Sunday 14:00);
    // the second band log has no QSOs, so the contest's day.
    const QSqlRecord p1 = row("SELECT * FROM [Periodes] WHERE [NUM LLISTA] = ?", {lists[0].value("ID LLISTA")});
    EXPECT_EQ(p1.value("DATA INICI").toString(), "2004-05-01");
    EXPECT_EQ(p1.value("HORA INICI").toString(), "14:00:00");
    EXPECT_EQ(p1.value("DATA FINAL").toString(), "2004-05-02");
    EXPECT_EQ(p1.value("HORA FINAL").toString(), "14:00:00");
    // The first four characters of the station's own locator, JN11CK.
    EXPECT_EQ(p1.value("GRID").toString(), "JN11");
    EXPECT_EQ(p1.value("ALTITUD").toInt(), 350);
    const QSqlRecord p2 = row("SELECT * FROM [Periodes] WHERE [NUM LLISTA] = ?", {lists[1].value("ID LLISTA")});
    EXPECT_EQ(p2.value("DATA INICI").toString(), "2004-05-01");
    EXPECT_EQ(p2.value("HORA FINAL").toString(), "23:59:59");

    // Numbered in the order of the file, not by time: the record of 14:00 stays ahead of the one
    // of 09:05 on the same day.
    const auto qsos = db.select("SELECT * FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [NUM QSO]", {lists[0].value("ID LLISTA")});
    ASSERT_EQ(qsos.size(), 4);
    EXPECT_EQ(qsos[0].value("MODE").toString(), "CW");
    // Serial numbers are padded to three figures, so 7 is stored as 007 and 12 as 012.
    EXPECT_EQ(qsos[0].value("CONTROL ENVIAT").toString(), "007");
    EXPECT_EQ(qsos[0].value("CONTROL REBUT").toString(), "012");
    EXPECT_EQ(qsos[0].value("ID MULTIPLICADOR").toString(), "JN03");
    EXPECT_EQ(qsos[0].value("DXCC").toString(), QuinPais("F5AB", extres));
    EXPECT_EQ(qsos[0].value("PUNTS").toInt(), 3);
    EXPECT_GT(qsos[0].value("QRB").toInt(), 0);
    EXPECT_EQ(qsos[1].value("HORA").toString(), "09:05:00");
    EXPECT_EQ(qsos[1].value("INDICATIU").toString(), "EA3ZZ");
    // Status "D" marks the duplicate, which keeps its row but gets no multiplier.
    EXPECT_EQ(qsos[1].value("REPETIT").toInt(), 1);
    // The record says 599. For mode codes 1 and 6 the third figure, the tone, is dropped, as voice
    // reports have none.
    EXPECT_EQ(qsos[1].value("RST ENVIAT").toString(), "59");
    EXPECT_TRUE(qsos[1].value("ID MULTIPLICADOR").isNull());
    EXPECT_EQ(qsos[2].value("MODE").toString(), "FM");
    // Status "E" makes the QSO void while leaving it in the list.
    EXPECT_EQ(qsos[2].value("NUL").toInt(), 1);
    EXPECT_EQ(qsos[2].value("RST REBUT").toString(), "59");
    // Mode code 9 is stored as SSB, yet its report keeps its three figures, so the shortening goes
    // by the code in the record and not by the mode stored.
    EXPECT_EQ(qsos[3].value("MODE").toString(), "SSB");
    // The status here is a small "d", which does not mark a duplicate: the letter has to be a
    // capital.
    EXPECT_EQ(qsos[3].value("REPETIT").toInt(), 0);
    EXPECT_EQ(qsos[3].value("RST ENVIAT").toString(), "599");
    // Two valid QSOs of 3 points on two squares.
    EXPECT_EQ(lists[0].value("QSOS").toInt(), 4);
    // The first and the fourth record count, the second being a duplicate and the third void: 2 x
    // 3 = 6 points, and the squares JN03 and JM19.
    const QSqlRecord totals = row("SELECT * FROM [Llistes] WHERE [ID LLISTA] = ?", {lists[0].value("ID LLISTA")});
    EXPECT_EQ(totals.value("SUMAPUNTS").toInt(), 6);
    EXPECT_EQ(totals.value("MULTIPLICADORS").toInt(), 2);

    const auto modes = db.select("SELECT [MODE], [LLETRA] FROM [Modes per concurs] WHERE [NUM CONTEST] = ? ORDER BY rowid", {num});
    ASSERT_EQ(modes.size(), 3);
    EXPECT_EQ(modes[2].value(0).toString(), "FM");
    EXPECT_EQ(modes[2].value(1).toString(), "F");
    const auto ops = db.select("SELECT [INDICATIU] FROM [Altres operadors] WHERE [NUM CONTEST] = ? ORDER BY rowid", {num});
    // MOPL1 holds two callsigns separated by a semicolon and MOPL2 a third; each gets a row of its
    // own, in the order written.
    ASSERT_EQ(ops.size(), 3);
    EXPECT_EQ(ops[2].value(0).toString(), "EA3CC");
}

// Checks how a list's start and end are found when the log does not give them, through a table of
// logs that differ in header dates and QSO times.
TEST_F(TacImport, WorksOutThePartFromTheQsosOrTheHeader)
{
    struct Case {
        const char* what;
        QByteArray ssi;
        QList<QByteArray> records;
        const char* from;
        const char* to;
    };
    // Valid header dates win over the QSOs and span whole days. Without them the QSOs decide:
    // 09:05 on a Tuesday starts the part at 09:00, and QSOs on Sunday alone still start it on
    // Saturday at 14:00. One bad header date, month 13 here, discards the good one beside it as
    // well, and the QSOs are used.
    const QList<Case> cases = {
        {"header dates", "PDATEBEGIN=20040501\r\nPDATEEND=20040502\r\n", {qso("20040504", "0905", "F5AB", "1", "1", "1", "JN03AA")},
         "2004-05-01 00:00:00", "2004-05-02 23:59:00"},
        {"weekend", "", {qso("20040501", "1400", "F5AB", "1", "1", "1", "JN03AA"), qso("20040502", "1352", "F5AC", "1", "1", "1", "JN03AA")},
         "2004-05-01 14:00:00", "2004-05-02 14:00:00"},
        {"late start", "", {qso("20040501", "1405", "F5AB", "1", "1", "1", "JN03AA"), qso("20040502", "0010", "F5AC", "1", "1", "1", "JN03AA")},
         "2004-05-01 14:00:00", "2004-05-02 15:00:00"},
        {"sunday only", "", {qso("20040502", "0830", "F5AB", "1", "1", "1", "JN03AA"), qso("20040502", "1245", "F5AC", "1", "1", "1", "JN03AA")},
         "2004-05-01 14:00:00", "2004-05-02 14:00:00"},
        {"tuesday morning", "", {qso("20040504", "905", "F5AB", "1", "1", "1", "JN03AA"), qso("20040504", "1200", "F5AC", "1", "1", "1", "JN03AA")},
         "2004-05-04 09:00:00", "2004-05-04 14:00:00"},
        {"tuesday evening", "", {qso("20040504", "1800", "F5AB", "1", "1", "1", "JN03AA"), qso("20040504", "2200", "F5AC", "1", "1", "1", "JN03AA")},
         "2004-05-04 14:00:00", "2004-05-04 19:00:00"},
        {"past eleven", "", {qso("20040503", "1800", "F5AB", "1", "1", "1", "JN03AA"), qso("20040504", "2330", "F5AC", "1", "1", "1", "JN03AA")},
         "2004-05-03 14:00:00", "2004-05-04 23:59:00"},
        {"bad header date", "PDATEBEGIN=20041301\r\nPDATEEND=20040502\r\n", {qso("20040504", "905", "F5AB", "1", "1", "1", "JN03AA")},
         "2004-05-04 09:00:00", "2004-05-04 14:00:00"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter gives each case its own log, TL040501, TL040502 and so on, all of them real
        // days, because the name is read as the contest's date.
        const QString log = QStringLiteral("TL0405%1").arg(++n, 2, 10, QLatin1Char('0'));
        // Filled by position: id, name, bands, paths, calls. The paths stay empty until the log is
        // written on the next line.
        TacContest tac{log.mid(2), "x", {"144"}, {}, {"EA3XX"}};
        tac.paths = {bandLog(root.path(), "TL_C_144", log, datFile("QSOUSED=0\r\nQSOCALCMETHOD=1\r\n", c.records), c.ssi)};
        int last = 0;
        importTacContest(db, extres, tac, &last);
        // Date and time are joined in the query so that one comparison covers both.
        const QSqlRecord p = row("SELECT [DATA INICI] || ' ' || [HORA INICI], [DATA FINAL] || ' ' || [HORA FINAL] "
                                 "FROM [Periodes] WHERE [NUM LLISTA] = ?", {last});
        EXPECT_EQ(p.value(0).toString().toStdString(), c.from);
        EXPECT_EQ(p.value(1).toString().toStdString(), c.to);
    }
}

// Each case is a set of settings with the columns it must lead to. The record is the same
// throughout, so a difference in the stored QSO comes from the settings alone.
TEST_F(TacImport, ChoosesExchangeScoringAndMultipliersFromTheSettings)
{
    struct Case {
        const char* what;
        QByteArray settings;
        int controls, method, multipliers;
        QVariant perKm, perQso, matricula, sent, rcvd;
    };
    // Numbers are off in all three cases, so the control received is the record's exchange, BCN.
    // An own exchange gives control type 2 and is sent with the QSO; without one the type is 3 and
    // nothing is sent. Multipliers become 3 for locators with countries, 2 for the exchange and 4
    // for none. A points multiplier of zero or none counts as 1, and method 3 leaves both rates
    // null.
    const QList<Case> cases = {
        {"fixed exchange", "QSOUSED=0\r\nOWNOPTIONALEXCHANGE=B\r\nQSOCALCMETHOD=1\r\nQSOPOINTSMULTIPLIER=0\r\nWWLMULTIPLIER=1\r\nDXCCMULTIPLIER=1\r\n",
         2, 1, 3, 1.0, 0.0, "B", "B", "BCN"},
        {"no exchange", "QSOUSED=0\r\nQSOCALCMETHOD=3\r\nOPTIONALEXCHANGEMULTIPLIER=2\r\n", 3, 3, 2, QVariant(), QVariant(), QVariant(), QVariant(), "BCN"},
        {"nothing counts", "QSOUSED=0\r\nQSOCALCMETHOD=2\r\n", 3, 2, 4, 0.0, 1.0, QVariant(), QVariant(), "BCN"},
    };
    int n = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString log = QStringLiteral("TL0405%1").arg(++n);
        TacContest tac{log.mid(2), "x", {"144"}, {}, {"EA3XX"}};
        tac.paths = {bandLog(root.path(), "TL_C_144", log, datFile(c.settings, {qso("20040504", "905", "F5AB", "1", "7", "8", "JN03AA", "", "BCN")}), "")};
        int last = 0;
        const int num = importTacContest(db, extres, tac, &last);
        const QSqlRecord g = row("SELECT * FROM [Dades generals] WHERE [NUM CONTEST] = ?", {num});
        // The "x" given in the TacContest is not used: the name is looked up again beside the log,
        // where the .SSI is empty. The day is that of the log's name, 21 for the first case, and
        // not the 4 May of its QSO.
        EXPECT_EQ(g.value("DENOMINACIO").toString(), QStringLiteral("<Desconocido> (TACLog) - %1/05/2004").arg(n));
        EXPECT_EQ(g.value("TIPUS DE CONTROLS").toInt(), c.controls);
        EXPECT_EQ(g.value("METODE PUNTUACIO").toInt(), c.method);
        EXPECT_EQ(g.value("TIPUS MULTIPLICADORS").toInt(), c.multipliers);
        EXPECT_EQ(shown(g.value("PUNTS/KM")), shown(c.perKm));
        EXPECT_EQ(shown(g.value("PUNTS/QSO")), shown(c.perQso));
        EXPECT_EQ(shown(g.value("MATRICULA")), shown(c.matricula));
        const QSqlRecord q = row("SELECT * FROM [QSO] WHERE [ID LLISTA] = ?", {last});
        EXPECT_EQ(shown(q.value("CONTROL ENVIAT")), shown(c.sent));
        EXPECT_EQ(shown(q.value("CONTROL REBUT")), shown(c.rcvd));
    }
}

TEST_F(TacImport, NumbersTooLargeForTheirFieldsAreKeptAsWrittenOrIgnored)
{
    // Ninety digits overflow every integer type but still fit a double; the 400 nines given as
    // altitude below go beyond a double too. Both kinds of overflow are met in one log.
    const QByteArray huge(90, '2');
    const QByteArray settings = "QSOUSED=1\r\nQSOCALCMETHOD=" + huge + "\r\nWWLMULTIPLIER=1\r\n";
    const QByteArray ssi = "SASL=" + QByteArray(400, '9') + "\r\n";
    TacContest tac{"040509", "x", {"144"}, {}, {"EA3XX"}};
    tac.paths = {bandLog(root.path(), "TL_C_144", "TL040509",
                         datFile(settings, {qso("20040509", "1400", "F5AB", "2", "7", huge.constData(), "JN03AA")}), ssi)};
    int last = 0;
    const int num = importTacContest(db, extres, tac, &last);
    // A method that fits no integer does not refuse the log but is stored as 3. The altitude
    // likewise becomes 0.
    EXPECT_EQ(row("SELECT [METODE PUNTUACIO] FROM [Dades generals] WHERE [NUM CONTEST] = ?", {num}).value(0).toInt(), 3);
    EXPECT_EQ(row("SELECT [ALTITUD] FROM [Periodes] WHERE [NUM LLISTA] = ?", {last}).value(0).toInt(), 0);
    const QSqlRecord q = row("SELECT * FROM [QSO] WHERE [ID LLISTA] = ?", {last});
    EXPECT_EQ(q.value("CONTROL ENVIAT").toString(), "007");
    // The received number cannot be padded as a number, so its text is stored unchanged, while the
    // normal one sent beside it still becomes 007.
    EXPECT_EQ(q.value("CONTROL REBUT").toString(), QString::fromLatin1(huge));
}

TEST_F(TacImport, RefusesDamagedBandLogsNamingTheFileAndWritesNothing)
{
    // Settings that are accepted by themselves, so that each case fails for the one defect it
    // names.
    const QByteArray ok = "QSOUSED=0\r\nQSOCALCMETHOD=1\r\n";
    struct Case {
        const char* what;
        QByteArray dat;
    };
    // The short record has ten fields of nineteen, 20040231 has the right shape but is no day, and
    // 2461 is no time. A log without a scoring method is refused even though it has no QSOs. The
    // null array in the last row stands for a file that is not written at all.
    const QList<Case> cases = {
        {"short record", datFile(ok, {"20040501;1400;F5AB;1;59;1;59;1;;JN03AA"})},
        {"empty line", datFile(ok, {qso("20040501", "1400", "F5AB", "1", "1", "1", "JN03AA"), ""})},
        {"bad date", datFile(ok, {qso("2004051", "1400", "F5AB", "1", "1", "1", "JN03AA")})},
        {"impossible date", datFile(ok, {qso("20040231", "1400", "F5AB", "1", "1", "1", "JN03AA")})},
        {"bad time", datFile(ok, {qso("20040501", "2461", "F5AB", "1", "1", "1", "JN03AA")})},
        {"letters for a time", datFile(ok, {qso("20040501", "1a00", "F5AB", "1", "1", "1", "JN03AA")})},
        {"no scoring method", datFile("QSOUSED=0\r\n", {})},
        {"missing file", QByteArray()},
    };
    const qint64 before = db.scalar("SELECT COUNT(*) FROM [Dades generals]").toLongLong();
    int n = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString log = QStringLiteral("TL0405%1").arg(++n);
        TacContest tac{log.mid(2), "x", {"144"}, {}, {"EA3XX"}};
        tac.paths = {c.dat.isNull() ? root.filePath(log + ".DAT") : bandLog(root.path(), "TL_C_144", log, c.dat, "")};
        const QString message = refusal(tac);
        EXPECT_TRUE(message.contains(log + ".DAT")) << message.toStdString();
    }
    // Contests are compared with the count taken before the loop, while QSOs must be none at all:
    // a refusal in the middle of a log may not leave the records before it.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [Dades generals]").toLongLong(), before);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [QSO]").toLongLong(), 0);
}

// A band log of millions of short lines, blank, of keys or of records, is refused
// naming it, as it is listed and as it is imported, without holding its
// lines: a few times its size at most.
TEST_F(TacImport, RefusesABandLogOfMillionsOfShortLinesInBoundedMemory)
{
    // 32 MiB of filler, which makes about 33.5 million blank lines, 6.7 million key lines or 1.7
    // million records.
    const qsizetype size = qsizetype(32) << 20;
    const QByteArray settings = "OWNCALL=EA3XX\r\nQSOUSED=0\r\nQSOCALCMETHOD=1\r\n";
    // Each filler meets a different limit. The first blank line already counts as QSO 2 and is too
    // short. The key lines pass 4096 before the section is reached. The last kind has eighteen
    // semicolons and so nineteen fields, enough to pass the field count, which leaves the limit of
    // 50000 QSOs to stop it.
    const struct {
        const char* what;
        QByteArray dat;
        const char* why;
    } cases[] = {
        {"blank lines", datFile(settings, {qso("20040501", "1400", "F5AB", "1", "1", "1", "JN03AA")}) + QByteArray(size, '\n'),
         "el QSO 2 tiene menos de 19 campos"},
        {"key lines", settings + QByteArray("K=V\r\n").repeated(size / 5) + datFile({}, {}), "tiene más de 4096 líneas de claves"},
        {"short records", datFile(settings, {}) + QByteArray(";;;;;;;;;;;;;;;;;;\r\n").repeated(size / 20),
         "tiene más de 50000 QSOs"},
    };
    int n = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString log = QStringLiteral("TL0405%1").arg(++n);
        TacContest tac{log.mid(2), "x", {"144"}, {}, {"EA3XX"}};
        tac.paths = {bandLog(root.path(), "TL_C_144", log, c.dat, "")};
        // Created once the log is on disk, so that the growth measured is that of the scan and the
        // import and not of building the bytes.
        const test::PeakMemory memory;
        QStringList unread;
        scanTacFolder(root.path(), &unread);
        const QString message = refusal(tac);
        EXPECT_TRUE(message.contains(log + ".DAT") && message.contains(QString::fromUtf8(c.why))) << message.toStdString();
        // Four times the filler's size, 128 MB: room for a few copies of the file, but not for
        // millions of separate line objects.
        EXPECT_LT(memory.growthMb(), 4 * (size >> 20));
        // The next case scans the same root, and would read this log again along with its own.
        QDir(root.filePath("TL_C_144")).removeRecursively();
    }
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [QSO]").toLongLong(), 0);
}

// Band logs as other programs and copies leave them: a folder copied from
// Windows onto a stick that spells every name in lower case, lines ended the
// Unix way; a file a DOS editor saved, closed by Ctrl-Z. The band log is
// found, and its header and every QSO come over as written.
TEST_F(TacImport, ReadsBandLogsAsOtherProgramsLeaveThem)
{
    struct Case {
        const char* what;
        const char* log;   // the log folder's name and the files' base name
        const char* end;   // each line's end
        const char* tail;  // after the last line
    };
    const Case cases[] = {
        {"names in lower case", "tl040501", "\n", ""},
        {"closed by Ctrl-Z", "TL040502", "\r\n", "\x1a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QTemporaryDir top;
        const QString log = QString::fromLatin1(c.log);
        // A log name beginning with a small t puts the band folder and both extensions in lower
        // case too, so nothing in the path keeps the usual spelling.
        const QString folder = top.filePath((log.startsWith('t') ? "tl_c_144/" : "TL_C_144/") + log);
        const QByteArray end(c.end);
        const QByteArray ext = log.startsWith('t') ? "dat" : "DAT";
        // The tail comes after the last line's end, so Ctrl-Z stands alone on a line of its own
        // inside the QSO section. It must not be taken for a record with too few fields.
        writeFile(folder + '/' + log + '.' + ext,
                  "OWNCALL=EA3XX" + end + "QSOUSED=1" + end + "QSOCALCMETHOD=1" + end + "[QSORECORDS]" + end
                      + qso("20040501", "1400", "F5AB", "2", "7", "12", "JN03AA") + end
                      + qso("20040501", "1405", "EA3ZZ", "1", "8", "3", "JN11DK") + end + c.tail);
        writeFile(folder + '/' + log + (log.startsWith('t') ? ".ssi" : ".SSI"),
                  "PCONTESTNAME=Marconi" + end + "RNAME=Radio Club" + end + c.tail);

        const QList<TacContest> found = scanTacFolder(top.path());
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].denominacio, "Marconi");
        EXPECT_EQ(found[0].calls, QStringList{"EA3XX"});
        int last = 0;
        // The scanned contest is handed on as it is, so the path found under the unusual spelling
        // must also serve the import.
        const int num = importTacContest(db, extres, found[0], &last);
        const QSqlRecord contest = row("SELECT * FROM [Dades generals] WHERE [NUM CONTEST] = ?", {num});
        EXPECT_EQ(contest.value("NOM").toString(), "Radio Club");
        QStringList qsos;
        for (const QSqlRecord& q :
             db.select("SELECT [INDICATIU], [HORA], [CONTROL ENVIAT], [CONTROL REBUT], [QTH LOCATOR] "
                       "FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [ID]",
                       {last}))
            qsos << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toString(), q.value(4).toString()}
                        .join(' ');
        EXPECT_EQ(qsos, QStringList({"F5AB 14:00:00 007 012 JN03AA", "EA3ZZ 14:05:00 008 003 JN11DK"}));
    }
}

// The recount belongs to the import: refused, nothing of the contest stays.
TEST_F(TacImport, ARefusedRecountLeavesNothingImported)
{
    TacContest tac{"040501", "x", {"144"}, {}, {"EA3XX"}};
    tac.paths = {bandLog(root.path(), "TL_C_144", "TL040501",
                         datFile("QSOUSED=0\r\nQSOCALCMETHOD=1\r\n",
                                 {qso("20040501", "1400", "F5AB", "1", "1", "1", "JN03AA")}),
                         "")};
    const qint64 contests = db.scalar("SELECT COUNT(*) FROM [Dades generals]").toLongLong();
    // The import inserts its QSOs first and updates them in the recount. The trigger lets inserts
    // pass and aborts the first update, so the failure comes when the contest's rows are already
    // written and have to be rolled back.
    db.exec("CREATE TRIGGER refuse BEFORE UPDATE ON [QSO] BEGIN SELECT RAISE(ABORT, 'refused'); END");
    int last = 0;
    // A DbError and not an ImportError: the database refused here, and the band log is sound.
    EXPECT_THROW(importTacContest(db, extres, tac, &last), DbError);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [Dades generals]").toLongLong(), contests);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [QSO]").toLongLong(), 0);
}

// A band log damaged at random is refused with its file named and nothing
// written, or taken whole: one QSO for each of its records, and each record
// the damage left alone stored as the undamaged log stores it.
TEST_F(TacImport, SurvivesRandomDamage)
{
    const QList<QByteArray> records = {qso("20040501", "1400", "F5AB", "2", "7", "12", "JN03AA"),
                                       qso("20040502", "905", "EA3ZZ", "6", "8", "3", "JN11DK", "D")};
    const QByteArray good = datFile("OWNWWL=JN11CK\r\nQSOUSED=1\r\nQSOCALCMETHOD=1\r\n", records);
    // Gives a contest's QSOs as one text each, in the order they were stored. Points and distance
    // are left out, because damage to a setting such as OWNWWL may change them for a record that
    // is itself intact.
    const auto qsosOf = [&](int contest) {
        QStringList out;
        for (const QSqlRecord& r : db.select(
                 "SELECT q.[DATA], q.[HORA], q.[INDICATIU], q.[RST ENVIAT], q.[CONTROL ENVIAT], q.[RST REBUT], "
                 "q.[CONTROL REBUT], q.[QTH LOCATOR] FROM [QSO] q JOIN [Llistes] l ON l.[ID LLISTA] = q.[ID LLISTA] "
                 "WHERE l.[NUM CONTEST] = ? ORDER BY q.[ID]",
                 {contest})) {
            QStringList fields;
            for (int i = 0; i < r.count(); ++i)
                fields << r.value(i).toString();
            out << fields.join(u' ');
        }
        return out;
    };
    // What the undamaged log gives, record by record.
    int last = 0;
    // 31 December lies outside the days used by the rounds below, so this log is not overwritten
    // by them.
    TacContest undamaged{"041231", "x", {"144"}, {}, {"EA3XX"}};
    undamaged.paths = {bandLog(root.path(), "TL_C_144", "TL041231", good, "")};
    const QStringList taken = qsosOf(importTacContest(db, extres, undamaged, &last));
    ASSERT_EQ(taken.size(), records.size());

    // The fixed seed makes the same damage on each run, so a failing round can be repeated.
    QRandomGenerator rng(515);
    int refused = 0;
    // Months have 28 days here, so each round gets a date that exists: round 30 becomes TL040203
    // and round 149, the last, TL040610.
    for (int round = 0; round < 150; ++round) {
        QByteArray b = good;
        // One to five bytes are overwritten. Two changes may hit the same place, or write the
        // value already there, so a round can leave the log as it was.
        for (int i = 0, changes = 1 + int(rng.bounded(5)); i < changes; ++i)
            b[int(rng.bounded(b.size()))] = char(rng.bounded(256));
        // A folder named for a day of 2004, one for each round.
        const QString log = QStringLiteral("TL04%1%2")
                                .arg(1 + round / 28, 2, 10, QLatin1Char('0'))
                                .arg(1 + round % 28, 2, 10, QLatin1Char('0'));
        SCOPED_TRACE(log.toStdString() + ": " + b.toPercentEncoding(" ;=\r\n").toStdString());
        TacContest tac{log.mid(2), "x", {"144"}, {}, {"EA3XX"}};
        tac.paths = {bandLog(root.path(), "TL_C_144", log, b, "")};
        // Counted afresh in each round, since the logs accepted earlier stay in the tables.
        const qint64 contests = db.scalar("SELECT COUNT(*) FROM [Dades generals]").toLongLong();
        const qint64 qsos = db.scalar("SELECT COUNT(*) FROM [QSO]").toLongLong();
        int contest = 0;
        try {
            contest = importTacContest(db, extres, tac, &last);
        } catch (const ImportError& e) {
            ++refused;
            EXPECT_TRUE(e.message().contains(log + ".DAT")) << e.message().toStdString();
            EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [Dades generals]").toLongLong(), contests);
            EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [QSO]").toLongLong(), qsos);
            continue;
        }
        // The records of the damaged log: the lines after its QSO section's.
        const QList<QByteArray> lines = b.replace("\r\n", "\n").replace('\r', '\n').split('\n');
        // The expected records are worked out here without the reader under test. A carriage
        // return, a line feed or both end a line, and the pair is replaced first so as not to
        // count twice. If the damage hit the section line, -1 stays and no QSOs are expected.
        qsizetype section = -1;
        for (qsizetype i = 0; i < lines.size() && section < 0; ++i)
            if (lines.at(i).toUpper() == "[QSORECORDS]")
                section = i;
        QList<QByteArray> left = section < 0 ? QList<QByteArray>() : lines.mid(section + 1);
        // Empty lines at the end are not records. One between records would be, and a log with
        // such a line is refused.
        while (!left.isEmpty() && left.last().isEmpty())
            left.removeLast();
        const QStringList stored = qsosOf(contest);
        ASSERT_EQ(stored.size(), left.size()) << stored.join(" | ").toStdString();
        // A line equal byte for byte to an original record must be stored as that record was from
        // the undamaged log. Lines the damage changed are counted above but not compared.
        for (qsizetype i = 0; i < left.size(); ++i)
            if (const qsizetype was = records.indexOf(left.at(i)); was >= 0) {
                EXPECT_EQ(stored.at(i).toStdString(), taken.at(was).toStdString()) << "record " << i;
            }
    }
    // Both outcomes were met.
    EXPECT_GT(refused, 0);
    // Were all rounds refused, the comparison of stored records would never have run; were none
    // refused, neither would the checks in the catch block.
    EXPECT_LT(refused, 150);
}
