/*
 * Checks the EDI export at three depths: exportEdi writing files to a temporary folder, ediLines
 * building the text lines for one list record, and small helpers that format a single value. Data
 * comes either from the ready-made FixtureContest or from a ContestBuilder database that a test
 * fills itself. Tests that build their own contest fill the band tables before they ask for lines
 * or files. Results are compared with golden files, with expected key lines and record fields, or
 * with the stored rows after reading the log back through readEdi or readEdiFile.
 */
#include "exchange/EdiReader.h"
#include "exchange/EdiWriter.h"
#include "scoring/Recount.h"

#include "ExchangeFixture.h"

namespace kx {
namespace {

using test::ContestBuilder;
using test::FixtureContest;
using test::List;
using test::Part;
using test::Qso;

// The expected order is 144, 432, 1296, and only the 432 list carries a mode suffix in its name.
// The empty third argument means no callback is there to ask about existing files.
TEST(EdiWriter, WritesOneFilePerActiveListAsTheGoldenFiles)
{
    FixtureContest f;
    const ExportOutcome o = exportEdi(f.source(), f.base(), {});
    ASSERT_FALSE(o.refused);
    // Asserted rather than expected, because the at() calls below need three entries.
    ASSERT_EQ(o.written.size(), 3);
    EXPECT_EQ(QFileInfo(o.written.at(0)).fileName(), "log-EA3XYZ144.edi");
    EXPECT_EQ(QFileInfo(o.written.at(1)).fileName(), "log-EA3XYZ432CW.edi");
    EXPECT_EQ(QFileInfo(o.written.at(2)).fileName(), "log-EA3XYZ1296.edi");
    for (const QString& path : o.written) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(f.out.path()).absoluteFilePath());
        test::crlfLines(test::readBytes(path));
        test::expectGolden(path, QFileInfo(path).fileName());
    }
}

// Round trip: the first exported file is parsed again, its header checked against literals and its
// records against the database rows they came from.
TEST(EdiWriter, ReadsBackEveryQsoAndTheHeader)
{
    FixtureContest f;
    const ExportOutcome o = exportEdi(f.source(), f.base(), {});
    const EdiLog log = readEdiFile(o.written.at(0));
    EXPECT_EQ(log.format, "REG1TEST;1");
    EXPECT_TRUE(log.problems.isEmpty()) << log.problems.join('\n').toStdString();
    EXPECT_EQ(log.value("PCall"), "EA3XYZ/P");
    EXPECT_EQ(log.value("PWWLo"), "JN11CK");
    EXPECT_EQ(log.value("PBand"), "144 MHz");
    EXPECT_EQ(log.value("TDate"), "20260704;20260705");
    EXPECT_EQ(log.value("RCall"), "EA3AAB");
    EXPECT_EQ(log.value("MOpe1"), "EA3AAB;EA3CCD");
    EXPECT_EQ(log.value("RCoun"), QString::fromUtf8("España"));
    // Four QSOs are claimed although the section holds five records, so the claim and the record
    // count are checked apart.
    EXPECT_EQ(log.value("CQSOs"), "4;1");
    EXPECT_EQ(log.value("CToSc"), "4119");
    EXPECT_EQ(log.value("CWWLs"), "3;0;1");  // the annulled QSO's square is left out
    EXPECT_EQ(log.value("CDXCs"), "3;0;1");
    EXPECT_EQ(log.value("CODXC"), "I1XYZ;JN35TA;938");  // not the annulled 1200 km
    // The blank before 10 is part of the expected value, so the reader has to hand values back
    // untrimmed.
    EXPECT_EQ(log.value("SAntH"), " 10;1706");
    EXPECT_EQ(log.remarks.size(), 3);
    for (const QString& r : log.remarks)
        EXPECT_LE(r.size(), 69);

    // Both sizes are asserted because the loop indexes five records; a short log would otherwise
    // be read past its end.
    ASSERT_EQ(log.declaredQsos, 5);
    ASSERT_EQ(log.qsos.size(), 5);
    // Rows are paired with records by position, so this query has to return QSOs in the order the
    // writer emits them.
    const QList<QSqlRecord> stored = f.source().qsos(f.l144);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const EdiQso& q = log.qsos.at(i);
        const QSqlRecord& r = stored.at(i);
        EXPECT_EQ(q.call, r.value("INDICATIU").toString());
        EXPECT_EQ(q.date, dateFromDb(r.value("DATA")));
        // Records hold hours and minutes only, so the stored seconds are taken off before
        // comparing: 14:03:27 is expected back as 14:03:00.
        EXPECT_EQ(q.time, timeFromDb(r.value("HORA")).addSecs(-timeFromDb(r.value("HORA")).second()));
        EXPECT_EQ(q.locator, r.value("QTH LOCATOR").toString());
        // Compared as numbers because the writer pads serials with zeros; the padded width of four
        // is checked separately below.
        EXPECT_EQ(q.sentNumber.toInt(), r.value("CONTROL ENVIAT").toInt());
        EXPECT_EQ(q.rcvdNumber.toInt(), r.value("CONTROL REBUT").toInt());
        EXPECT_EQ(q.sentNumber.size(), 4);
        EXPECT_EQ(q.points, r.value("PUNTS").toString());
        EXPECT_EQ(q.modeCode, ediModeCode(r.value("MODE").toString()));
        EXPECT_EQ(q.duplicate, r.value("REPETIT").toBool());
    }
}

// Each record carries marks for a new exchange, square and country, followed by the duplicate
// mark. Six QSOs show that a mark goes to the first QSO that counts, not to the first one in time.
TEST(EdiWriter, MarksFirstSquaresAndCountriesOnlyForQsosThatCount)
{
    test::ProgramFolderFixture folder;
    ContestBuilder b;
    startup::buildBandTables(state());
    // Template 16 counts both exchanges and squares.
    b.code(16).multipliers(2).exchange(2).matricula("B");
    const int l = b.list(List());
    // In written order: a duplicate and an annulled QSO open new squares
    // that the robots must not credit; a QSO without a square earns nothing.
    b.qso(l, Qso().call("EA1AAA").locator("IN52AA").at("2026-07-04", "14:01:00").received("Z").dxcc("EA").duplicate());
    b.qso(l, Qso().call("EA2AAA").locator("IN83AA").at("2026-07-04", "14:02:00").received("BI").dxcc("EA").annulled());
    // Same station, square and exchange as the duplicate at 14:01, yet this one earns all three
    // marks, since the duplicate must not use them up.
    b.qso(l, Qso().call("EA1AAA").locator("IN52AA").at("2026-07-04", "14:03:00").received("Z").dxcc("EA"));
    // IN83 and BI are new here because the 14:02 QSO was annulled, but EA was already credited at
    // 14:03, so the country mark stays blank.
    b.qso(l, Qso().call("EA2AAA").locator("IN83AA").at("2026-07-04", "14:04:00").received("BI").dxcc("EA"));
    b.qso(l, Qso().call("EA5AAA").locator("").at("2026-07-04", "14:05:00").received("").dxcc(""));
    // IN52BB lies in the same four-character square as IN52AA, and Z and EA are already credited,
    // so nothing is new.
    b.qso(l, Qso().call("EA1BBB").locator("IN52BB").at("2026-07-04", "14:06:00").received("Z").dxcc("EA"));
    const QStringList lines = ediLines(ExportSource(b.db(), b.contest()), b.db().select("SELECT * FROM Llistes").first());
    const qsizetype at = lines.indexOf("[QSORecords;6]");
    ASSERT_GE(at, 0);
    // One row per record in written order; a blank means the field is present but empty.
    const struct {
        const char* exchange;
        const char* square;
        const char* country;
        const char* dupe;
    } expected[] = {{"", "", "", "D"}, {"", "", "", ""}, {"N", "N", "N", ""},
                    {"N", "N", "", ""}, {"", "", "", ""},  {"", "", "", ""}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const QStringList f = lines.at(at + 1 + i).split(';');
        // split keeps empty parts, so a record ending in blank marks still gives 15 fields, and
        // the marks sit at 11 to 14.
        ASSERT_EQ(f.size(), 15);
        EXPECT_EQ(f.at(11), expected[i].exchange);
        EXPECT_EQ(f.at(12), expected[i].square);
        EXPECT_EQ(f.at(13), expected[i].country);
        EXPECT_EQ(f.at(14), expected[i].dupe);
        EXPECT_TRUE(f.at(5).isEmpty());  // no serials in a fixed-exchange contest
    }
    EXPECT_TRUE(lines.contains("PExch=B"));
    // Z and BI make two. The repeated Z and the empty exchange add nothing, nor do the duplicate
    // and the annulled QSO.
    EXPECT_TRUE(lines.contains("CExcs=2;0;1"));
}

// The square and country marks appear under every setting, while the exchange mark depends on how
// the contest is set up.
TEST(EdiWriter, MarksNewSquaresInEveryContestAndNewExchangesWhereTheyCount)
{
    test::ProgramFolderFixture folder;
    startup::buildBandTables(state());
    // Among these cases the exchange mark needs multiplier type 2 together with exchange kind 2.
    // The "none passed" case differs from "exchanges" only in the kind, 3 instead of 2, and loses
    // the mark.
    const struct {
        const char* name;
        int code, multiplierType, exchangeKind;
        const char* exchange;
        const char* square;
    } cases[] = {
        {"squares", 0, 1, 2, "", "N"},
        {"exchanges", 0, 2, 2, "N", "N"},
        {"provinces and locators", 16, 2, 2, "N", "N"},
        {"no multipliers", 0, 4, 2, "", "N"},
        {"exchanges, none passed", 0, 2, 3, "", "N"},
        {"multipliers by hand", 0, 3, 1, "", "N"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ContestBuilder b;
        b.code(c.code).multipliers(c.multiplierType).exchange(c.exchangeKind).matricula("B");
        const int l = b.list(List());
        b.qso(l, Qso().call("EA1AAA").locator("IN52AA").received("Z").dxcc("EA"));
        const QStringList lines = ediLines(ExportSource(b.db(), b.contest()),
                                           b.db().select("SELECT * FROM Llistes WHERE [ID LLISTA] = ?", {l}).first());
        // The list has a single QSO and records close the output, so the last line is its record.
        const QStringList f = lines.last().split(';');
        ASSERT_EQ(f.size(), 15);
        EXPECT_EQ(f.at(11), c.exchange);
        EXPECT_EQ(f.at(12), c.square);
        EXPECT_EQ(f.at(13), "N");
    }
}

// The claimed squares, exchanges and countries are those the score counts:
// a duplicate's or an annulled QSO's square, exchange or country is none.
TEST(EdiWriter, ClaimsTheSquaresExchangesAndCountriesTheScoreCounts)
{
    test::ProgramFolderFixture folder;
    startup::buildBandTables(state());
    ContestBuilder b;
    b.exchange(2).matricula("B").multipliers(1);
    const int l = b.list(List());
    b.qso(l, Qso().call("EA1AAA").locator("IN52AA").received("Z").dxcc("EA").key("IN52").at("2026-07-04", "14:01:00"));
    b.qso(l, Qso().call("F6ABC").locator("JN23MK").received("F").dxcc("F").key("JN23").at("2026-07-04", "14:02:00"));
    // The same stations again: a duplicate from another square, country and
    // exchange, and an annulled QSO from yet another.
    b.qso(l, Qso().call("EA1AAA").locator("IN80AA").received("M").dxcc("EA6").duplicate().at("2026-07-04", "14:03:00"));
    b.qso(l, Qso().call("I1XYZ").locator("JN35TA").received("TO").dxcc("I").annulled().at("2026-07-04", "14:04:00"));
    // Rescoring has to come before the list row is selected, as the row is a copy and the
    // multiplier total is read from it.
    ASSERT_TRUE(RecalcularConcurs(b.db(), b.contest()));
    const QSqlRecord list = b.db().select("SELECT * FROM Llistes WHERE [ID LLISTA] = ?", {l}).first();
    ASSERT_EQ(list.value("MULTIPLICADORS").toInt(), 2);
    const QStringList lines = ediLines(ExportSource(b.db(), b.contest()), list);
    EXPECT_TRUE(lines.contains("CWWLs=2;0;1")) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("CExcs=2;0;1"));
    EXPECT_TRUE(lines.contains("CDXCs=2;0;1"));
}

// A remark never reads as a section line, whatever blanks stand before its "[".
TEST(EdiWriter, NoRemarkOpensASection)
{
    test::ProgramFolderFixture folder;
    startup::buildBandTables(state());
    ContestBuilder b;
    // Five remark lines: section look-alikes behind a tab, spaces, a no-break space and nothing at
    // all, then ordinary text that has to survive too.
    b.set("COMENTARIS FULL RESUM",
          QStringLiteral("\t[END]\r\n  [QSORecords;5]\r\n\u00a0[Remarks]\r\n[END; x]\r\nplain words"));
    const int l = b.list(List());
    b.qso(l, Qso().call("F6ABC"));
    const QStringList lines = ediLines(ExportSource(b.db(), b.contest()), b.db().select("SELECT * FROM Llistes").first());
    const qsizetype remarks = lines.indexOf("[Remarks]"), records = lines.indexOf("[QSORecords;1]");
    ASSERT_GE(remarks, 0);
    // The five remarks fill the lines between the two headers, so none is dropped, split or
    // merged.
    ASSERT_EQ(records, remarks + 6) << lines.join('\n').toStdString();
    for (qsizetype i = remarks + 1; i < records; ++i) {
        SCOPED_TRACE(lines.at(i).toStdString());
        // trimmed() also strips the no-break space, so this catches a bracket behind any of the
        // blanks used above.
        EXPECT_FALSE(lines.at(i).trimmed().startsWith('['));
    }
    const EdiLog log = readEdi(joinLines(lines));
    // Had the remark "[END]" been taken for a section, the reader would report the log as ended;
    // had "[QSORecords;5]" been, the declared count below would be 5 rather than 1.
    EXPECT_FALSE(log.ended);
    EXPECT_EQ(log.remarks.size(), 5);
    EXPECT_EQ(log.declaredQsos, 1);
    EXPECT_EQ(log.qsos.size(), 1);
}

// A band held as text, with blanks of any kind around it, names its band.
TEST(EdiWriter, ABandHeldAsTextKeepsItsLabelAndFileName)
{
    test::ProgramFolderFixture folder;
    QTemporaryDir out;
    startup::buildBandTables(state());
    // The file name keeps the band number where the label may change unit: 1296 gives "1.3 GHz"
    // but a name ending in 1296.
    const struct {
        QVariant stored;
        const char* label;
        const char* file;
    } cases[] = {
        {144, "144 MHz", "log-EA3XYZ144.edi"},
        {QStringLiteral("\u00a0" "432"), "432 MHz", "log-EA3XYZ432.edi"},
        {QStringLiteral("1296\u00a0"), "1.3 GHz", "log-EA3XYZ1296.edi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ContestBuilder b;
        const int id = b.list(List().set("INDICATIU NET", "EA3XYZ"));
        // Written by plain SQL so that the column receives the text with its blanks; the row must
        // be selected after this.
        b.db().exec("UPDATE [Llistes] SET [BANDA] = ? WHERE [ID LLISTA] = ?", {c.stored, id});
        const QSqlRecord list = b.db().select("SELECT * FROM Llistes WHERE [ID LLISTA] = ?", {id}).first();
        EXPECT_TRUE(ediLines(ExportSource(b.db(), b.contest()), list).contains(QStringLiteral("PBand=") + c.label));
        EXPECT_EQ(QFileInfo(ediFileName(basePath(out.path(), "log"), list)).fileName(), c.file);
    }
}

// The fixture's third list has no QSOs. Its file still ends with a section header declaring zero
// records.
TEST(EdiWriter, KeepsTheQsoSectionOfAnEmptyList)
{
    FixtureContest f;
    const QStringList lines = test::crlfLines(test::readBytes(exportEdi(f.source(), f.base(), {}).written.at(2)));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), "[QSORecords;0]");
    EXPECT_TRUE(lines.contains("CODXC="));
    EXPECT_TRUE(lines.contains("CDXCs="));
    EXPECT_TRUE(lines.contains("CWWLs=0;0;1"));
    // A different base name keeps this second export away from the files of the first, as there is
    // no callback to approve replacing them.
    EXPECT_EQ(readEdiFile(exportEdi(f.source(), f.base("again"), {}).written.at(2)).declaredQsos, 0);
}

TEST(EdiWriter, BandLabels)
{
    test::ProgramFolderFixture folder;
    startup::buildBandTables(state());
    // Band 145 stands for a number without a label: its PBand line must be left out, not written
    // with an empty value.
    const struct {
        int band;
        const char* label;  // "" for no PBand line
    } cases[] = {{50, "50 MHz"},   {144, "144 MHz"}, {432, "432 MHz"},  {902, "902 Mhz"}, {1296, "1.3 GHz"},
                 {2300, "2.3 GHz"}, {10000, "10 GHz"}, {47000, "47 GHz"}, {76000, "76 GHz"}, {145, ""}};
    ContestBuilder b;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.band);
        const int id = b.list(List().band(c.band));
        const QSqlRecord list = b.db().select("SELECT * FROM Llistes WHERE [ID LLISTA] = ?", {id}).first();
        const QStringList lines = ediLines(ExportSource(b.db(), b.contest()), list);
        const QString want = QString::fromLatin1(c.label);
        EXPECT_EQ(lines.contains("PBand=" + want), !want.isEmpty());
        // Counting by prefix also catches a PBand line with a wrong label or a second one, which
        // the exact match above would miss.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const QString& s) { return s.startsWith("PBand="); }),
                  want.isEmpty() ? 0 : 1);
    }
}

// Sorted as text, 1000 would come before 101 and 999. The QSOs are entered in descending order, so
// insertion order fails as well.
TEST(EdiWriter, OrdersSerialsAsNumbers)
{
    test::ProgramFolderFixture folder;
    ContestBuilder b;
    startup::buildBandTables(state());
    const int l = b.list(List());
    for (const char* s : {"1000", "999", "101", "002"})
        b.qso(l, Qso().sent(QString::fromLatin1(s)).received("1"));
    const QStringList lines = ediLines(ExportSource(b.db(), b.contest()), b.db().select("SELECT * FROM Llistes").first());
    QStringList sent;
    // Field 5 of a record is the sent serial, already padded to four digits.
    for (const QString& line : lines.mid(lines.indexOf("[QSORecords;4]") + 1))
        sent << line.section(';', 5, 5);
    EXPECT_EQ(sent, QStringList({"0002", "0101", "0999", "1000"}));
}

TEST(EdiWriter, RecordFields)
{
    // Numbers are padded to four digits, longer ones are kept whole, and empty or non-numeric text
    // passes unchanged.
    const struct {
        const char* stored;
        const char* serial;
    } serials[] = {{"1", "0001"}, {"023", "0023"}, {"12345", "12345"}, {"", ""}, {"A12", "A12"}};
    for (const auto& c : serials) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(ediSerial(QString::fromLatin1(c.stored)), c.serial);
    }
    // Matching is case-sensitive, so "cw" gets 0 like any mode without a code here, and so does an
    // empty mode.
    const struct {
        const char* mode;
        int code;
    } modes[] = {{"SSB", 1}, {"CW", 2}, {"FM", 6}, {"RTTY", 7}, {"AM", 0}, {"", 0}, {"cw", 0}};
    for (const auto& c : modes) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(ediModeCode(QString::fromLatin1(c.mode)), c.code);
    }
}

// A refusal ends the export at that file: those written before it stay, the refused one is
// untouched and later ones are not started.
TEST(EdiWriter, StopsWhenTheUserKeepsAnExistingFile)
{
    FixtureContest f;
    // Placed under the second list's name, so there is one file before the refusal and one after
    // it to check.
    QFile existing(f.base() + "-EA3XYZ432CW.edi");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();
    QStringList asked;
    const ExportOutcome o = exportEdi(f.source(), f.base(), [&asked](const QString& p) {
        asked << p;
        return false;
    });
    EXPECT_TRUE(o.refused);
    EXPECT_EQ(o.written, QStringList{f.base() + "-EA3XYZ144.edi"});
    // The callback was asked once, for the file that existed; new names are written without a
    // question.
    EXPECT_EQ(asked, QStringList{f.base() + "-EA3XYZ432CW.edi"});
    EXPECT_EQ(test::readBytes(f.base() + "-EA3XYZ432CW.edi"), "keep me");
    EXPECT_FALSE(QFile::exists(f.base() + "-EA3XYZ1296.edi"));

    // This time the 144 file from the first run exists too, and agreeing to each question lets all
    // three lists be written.
    const ExportOutcome yes = exportEdi(f.source(), f.base(), [](const QString&) { return true; });
    EXPECT_FALSE(yes.refused);
    EXPECT_EQ(yes.written.size(), 3);
    EXPECT_TRUE(test::readBytes(f.base() + "-EA3XYZ432CW.edi").startsWith("[REG1TEST;1]\r\n"));
}

// Slashes in the base name, callsign and mode each become an underscore while dots stay, so
// "../../EA3X/P" turns into ".._.._EA3X_P" and cannot lead to another folder.
TEST(EdiWriter, KeepsFileNamesInTheChosenFolder)
{
    test::ProgramFolderFixture folder;
    QTemporaryDir out;
    startup::buildBandTables(state());
    ContestBuilder b;
    b.list(List().set("INDICATIU NET", "../../EA3X/P").mode("../x"));
    const ExportOutcome o = exportEdi(ExportSource(b.db(), b.contest()), basePath(out.path(), "a/b"), {});
    ASSERT_EQ(o.written.size(), 1);
    EXPECT_EQ(QFileInfo(o.written.first()).absolutePath(), QFileInfo(out.path()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(o.written.first()).fileName(), "a_b-.._.._EA3X_P144.._x.edi");
}

TEST(EdiWriter, WritesWindows1252)
{
    // The literal is split after \xf1 because a hex escape takes in every hex digit that follows,
    // and the "a" would become part of it.
    EXPECT_EQ(toWindows1252(QString::fromUtf8("España €ñ")), QByteArray("Espa\xf1" "a \x80\xf1"));
    // Omega has no code in Windows-1252 and is replaced by a question mark.
    EXPECT_EQ(toWindows1252(QString::fromUtf8("Ω")), "?");
    // The bytes 0x80 and 0x9f are control codes in Latin-1, so they tell the two encodings apart.
    EXPECT_EQ(fromWindows1252("\x80\xf1\x9f"), QString::fromUtf8("€ñŸ"));
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// The parts are entered latest first, so the earliest start and latest end must come from
// comparing dates, while the locator follows the order of entry.
TEST(EdiWriter, DatesAndPlaceFromTheListsParts)
{
    test::ProgramFolderFixture folder;
    startup::buildBandTables(state());
    ContestBuilder b;
    b.part(Part(1).from("2026-07-05", "00:00:00").to("2026-07-06", "14:00:00").locator("JN02AB"));
    b.part(Part(2).from("2026-07-04", "14:00:00").to("2026-07-05", "00:00:00").locator("JN11CK"));
    const int two = b.list(List());
    const QSqlRecord list = b.db().select("SELECT * FROM Llistes WHERE [ID LLISTA] = ?", {two}).first();
    const QStringList lines = ediLines(ExportSource(b.db(), b.contest()), list);
    EXPECT_TRUE(lines.contains("TDate=20260704;20260706"));
    EXPECT_TRUE(lines.contains("PWWLo=JN02AB"));  // the first part entered
    EXPECT_TRUE(lines.contains("RCall="));  // no other operators, no callsign on the list
    EXPECT_TRUE(lines.contains("MOpe1="));

    // With the parts gone the keys are still written, only with empty values. The list record
    // fetched earlier is a copy and can be used again.
    b.db().exec("DELETE FROM Periodes");
    const QStringList bare = ediLines(ExportSource(b.db(), b.contest()), list);
    EXPECT_TRUE(bare.contains("TDate="));
    EXPECT_TRUE(bare.contains("PWWLo="));
    EXPECT_TRUE(bare.contains("PAdr1="));
    EXPECT_TRUE(bare.contains("SAntH= 10;"));
}

}  // namespace
}  // namespace kx
