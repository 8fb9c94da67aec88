/*
 * Checks the ADIF export in three ways: whole files against golden files, exported text read back
 * by a small parser, and header and record lines against literal text. The parser gathers format
 * errors rather than aborting, so a wrong length is reported beside the value comparisons. Some
 * tests use the prepared fixture contest, others build a small one to reach a short locator, an
 * empty mode or a null band. Tests that need a contest create their own, so changes made in one do
 * not reach another.
 */
#include "exchange/AdifWriter.h"

#include "ExchangeFixture.h"

#include <QHash>

namespace kx {
namespace {

using test::ContestBuilder;
using test::FixtureContest;
using test::List;
using test::Qso;

// An ADI file read by the published rules: a file that does not start with
// "<" has a header up to <EOH>; a field is <NAME:LENGTH[:TYPE]> followed by
// exactly LENGTH characters; a record ends at <EOR>; text between fields is
// ignored.
struct AdiFile {
    bool hasHeader = false;
    QHash<QString, QString> header;
    // In file order, keyed by upper-case field name; a field repeated within one record keeps its
    // last value.
    QList<QHash<QString, QString>> records;
    QStringList errors;
};

// Finds the end of a field by its declared length, not by the next tag. After <CALL:6>EA3AAA the
// scan resumes 6 characters past the ">". A length that is too long takes in the following tag and
// is reported; one that is too short leaves characters that are skipped as text between fields.
AdiFile parseAdi(const QString& text)
{
    AdiFile f;
    qsizetype i = 0;
    bool inHeader = !text.startsWith('<');
    f.hasHeader = inHeader;
    QHash<QString, QString> current;
    while (true) {
        const qsizetype open = text.indexOf('<', i);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf('>', open);
        if (close < 0) {
            f.errors << "unclosed tag";
            break;
        }
        const QStringList spec = text.mid(open + 1, close - open - 1).split(':');
        const QString name = spec.at(0).toUpper();
        i = close + 1;
        if (name == "EOH") {
            inHeader = false;
            continue;
        }
        if (name == "EOR") {
            if (inHeader)
                f.errors << "EOR in header";
            f.records << current;
            current.clear();
            continue;
        }
        bool ok = false;
        // A missing length reads as an empty string, which toInt rejects. EOH and EOR carry no
        // length, so they have to be handled before this point.
        const int length = spec.value(1).toInt(&ok);
        if (!ok) {
            f.errors << "bad length in " + name;
            continue;
        }
        const QString data = text.mid(i, length);
        // The data exported here is taken to hold no "<", so finding one means the length ran into
        // the next tag.
        if (data.contains('<'))
            f.errors << "field " + name + " swallows a tag: " + data;
        // Length 0 stores an empty value, so contains() can still tell an empty field from an
        // absent one.
        i += length;
        (inHeader ? f.header : current).insert(name, data);
    }
    // Only EOR moves fields into records, so leftovers here would otherwise be lost without a
    // message.
    if (!current.isEmpty())
        f.errors << "record without EOR";
    return f;
}

TEST(AdifWriter, OneFileForTheContestAsTheGoldenFile)
{
    FixtureContest f;
    const ExportOutcome o = exportAdif(f.source(), f.base(), AdifExtendedVersion, false, {});
    ASSERT_EQ(o.written, QStringList{f.base() + ".adi"});
    test::crlfLines(test::readBytes(o.written.first()));
    test::expectGolden(o.written.first(), "log.adi");
}

TEST(AdifWriter, OneFilePerListAsTheGoldenFiles)
{
    FixtureContest f;
    const ExportOutcome o = exportAdif(f.source(), f.base(), AdifPlainVersion, true, {});
    ASSERT_EQ(o.written.size(), 3);
    for (const QString& path : o.written) {
        SCOPED_TRACE(path.toStdString());
        test::crlfLines(test::readBytes(path));
        // The golden file is looked up by the exported file's own name, which ties each list to
        // its expected content.
        test::expectGolden(path, QFileInfo(path).fileName());
    }
    EXPECT_EQ(QFileInfo(o.written.at(1)).fileName(), "log-EA3XYZ432CW.adi");
}

TEST(AdifWriter, ReadersGetEveryQsoBack)
{
    for (const QString& version : {AdifPlainVersion, AdifExtendedVersion}) {
        SCOPED_TRACE(version.toStdString());
        FixtureContest f;
        const ExportOutcome o = exportAdif(f.source(), f.base(), version, false, {});
        // Lengths are counted in characters after decoding. Windows-1252 uses one byte per
        // character, so they equal the byte counts in the file.
        const AdiFile adi = parseAdi(fromWindows1252(test::readBytes(o.written.first())));
        EXPECT_TRUE(adi.errors.isEmpty()) << adi.errors.join('\n').toStdString();
        EXPECT_TRUE(adi.hasHeader);
        EXPECT_EQ(adi.header.value("ADIF_VER"), version);
        // Records are matched by position, so the stored QSOs are joined in export order, 144
        // before 432. Equal sizes also show that the third active list adds no records.
        QList<QSqlRecord> stored = f.source().qsos(f.l144) + f.source().qsos(f.l432);
        ASSERT_EQ(adi.records.size(), stored.size());
        for (int i = 0; i < stored.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& r = adi.records.at(i);
            const QSqlRecord& q = stored.at(i);
            EXPECT_EQ(r.value("CALL"), q.value("INDICATIU").toString());
            EXPECT_EQ(r.value("QSO_DATE"), dateFromDb(q.value("DATA")).toString("yyyyMMdd"));
            EXPECT_EQ(r.value("TIME_ON"), timeFromDb(q.value("HORA")).toString("HHmm"));
            EXPECT_EQ(r.value("MODE"), q.value("MODE").toString());
            EXPECT_EQ(r.value("GRIDSQUARE"), q.value("QTH LOCATOR").toString());
            EXPECT_EQ(r.value("STX"), q.value("CONTROL ENVIAT").toString());
            EXPECT_EQ(r.value("SRX"), q.value("CONTROL REBUT").toString());
            EXPECT_EQ(r.value("RST_SENT"), q.value("RST ENVIAT").toString());
            EXPECT_EQ(r.value("OPERATOR"), "EA3XYZ");
            EXPECT_EQ(r.value("BAND"), q.value("BANDA").toInt() == 144 ? "2M" : "70CM");
            EXPECT_EQ(r.value("FREQ"), q.value("BANDA").toString() + ".000");
            // Tested with contains() because value() gives an empty string for an absent field
            // too.
            EXPECT_EQ(r.contains("OWN_GRIDSQ"), version != AdifPlainVersion);
            if (version != AdifPlainVersion) {
                EXPECT_EQ(r.value("OWN_GRIDSQ"), "JN11CK");
            }
        }
    }
}

TEST(AdifWriter, ShortOwnLocatorDeclaresItsOwnLength)
{
    test::ProgramFolderFixture folder;
    QTemporaryDir out;
    ContestBuilder b;
    b.part(test::Part().locator("JN11"));
    const int l = b.list(List());
    b.qso(l, Qso().call("EA3AAA").sent("001").received("002"));
    b.qso(l, Qso().call("EA3BBB").sent("002").received("003"));
    const QStringList lines = adifRecords(ExportSource(b.db(), b.contest()), b.db().select("SELECT * FROM Llistes").first(),
                                          AdifExtendedVersion);
    EXPECT_TRUE(lines.contains("<OWN_GRIDSQ:4>JN11 "));
    // The "x" makes the parser start in header mode, and <EOH> then switches it to records.
    const AdiFile adi = parseAdi("x<EOH>" + lines.join("\r\n"));
    EXPECT_TRUE(adi.errors.isEmpty()) << adi.errors.join('\n').toStdString();
    EXPECT_EQ(adi.records.size(), 2);

    // With no Periodes row there is no locator to write, yet the field stays, with length 0 and
    // its trailing space.
    b.db().exec("DELETE FROM Periodes");
    const QStringList none = adifRecords(ExportSource(b.db(), b.contest()), b.db().select("SELECT * FROM Llistes").first(),
                                         AdifExtendedVersion);
    EXPECT_TRUE(none.contains("<OWN_GRIDSQ:0> "));
}

TEST(AdifWriter, BandNamesAreAdifsEnumeration)
{
    // 2300 and 2320 must share a name, as must 10000 and 10368, and 145.5 shows that a frequency
    // inside a band counts too. 100 and 0 match no band and give an empty name.
    const struct {
        double mhz;
        const char* name;
    } cases[] = {{50, "6M"},      {70, "4M"},      {144, "2M"},    {220, "1.25M"},  {432, "70CM"},
                 {902, "33CM"},   {1296, "23CM"},  {2300, "13CM"}, {2320, "13CM"},  {3400, "9CM"},
                 {5760, "6CM"},   {10000, "3CM"},  {10368, "3CM"}, {24000, "1.25CM"}, {24048, "1.25CM"},
                 {47000, "6MM"},  {76000, "4MM"},  {145.5, "2M"},  {100, ""},       {0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mhz);
        EXPECT_EQ(adifBand(c.mhz), c.name);
    }
}

TEST(AdifWriter, RecordLayouts)
{
    test::ProgramFolderFixture folder;
    ContestBuilder b;
    b.exchange(3);
    const int l = b.list(List().set("INDICATIU NET", "EA3XYZ"));
    b.qso(l, Qso().call("EA3AAA").locator("JN01AA").mode("").received("B"));
    b.qso(l, Qso().call("EA3BBB").set("BANDA", QVariant()));
    const QStringList lines = adifRecords(ExportSource(b.db(), b.contest()), b.db().select("SELECT * FROM Llistes").first(),
                                          AdifPlainVersion);
    // Whole lines are compared, which also fixes field order and the space after each value that
    // the length leaves out. The empty mode becomes <MODE:0>, and the null band empties FREQ as
    // well instead of leaving ".000". Under this exchange setting neither STX nor SRX appears,
    // although the first QSO received "B".
    const QStringList expected = {
        "<CALL:6>EA3AAA <QSO_DATE:8>20260704 <TIME_ON:4>1500 <TIME_OFF:4>1500 <MODE:0> ",
        "<BAND:2>2M <FREQ:7>144.000 <RST_SENT:2>59 <RST_RCVD:2>59 <GRIDSQUARE:6>JN01AA ",
        "<OPERATOR:6>EA3XYZ ",
        "<EOR>",
        "<CALL:6>EA3BBB <QSO_DATE:8>20260704 <TIME_ON:4>1500 <TIME_OFF:4>1500 <MODE:3>SSB ",
        "<BAND:0> <FREQ:0> <RST_SENT:2>59 <RST_RCVD:2>59 <GRIDSQUARE:6>JN01AA ",
        "<OPERATOR:6>EA3XYZ ",
        "<EOR>"};
    EXPECT_EQ(lines, expected);
}

TEST(AdifWriter, HeaderLines)
{
    FixtureContest f;
    // Empty values are treated differently by line: the country line disappears, while the name
    // line stays with nothing after its colon.
    f.b.set("PAIS", "").set("NOM", QVariant());
    // Changes only this column, so the second callsign line follows it while the rig line below
    // still says EA3XYZ.
    f.b.db().exec("UPDATE Llistes SET [INDICATIU] = 'EA3QQQ' WHERE [ID LLISTA] = ?", {f.l432});
    const ExportSource src = f.source();
    const QStringList one = adifHeader(src, src.activeLists(), false, AdifPlainVersion);
    EXPECT_EQ(one.first(), "ADIF Export from Kestrelog by XQ9KZV");
    EXPECT_EQ(one.at(1), "<ADIF_VER:3>1.1");
    EXPECT_TRUE(one.contains("Callsign 1 : EA3XYZ/P"));
    EXPECT_TRUE(one.contains("Callsign 2 : EA3QQQ"));
    EXPECT_TRUE(one.contains("Callsign 3 : EA3XYZ/P"));
    EXPECT_TRUE(one.contains("Name : "));
    EXPECT_FALSE(one.filter("Country").size());
    EXPECT_TRUE(one.contains("Operators : EA3AAB, EA3CCD"));
    EXPECT_TRUE(one.contains("Rig of EA3XYZ 144 : IC-9700 - Antenna : 2 x 9 el."));
    EXPECT_TRUE(one.contains("Rig of EA3XYZ 432 CW : IC-9700"));
    // Three lists but two rig lines: one list gets none.
    EXPECT_EQ(one.filter("Rig of").size(), 2);
    EXPECT_EQ(one.last(), "<EOH>");
    const QStringList per = adifHeader(src, {src.activeLists().at(1)}, true, AdifPlainVersion);
    EXPECT_TRUE(per.contains("Callsign : EA3QQQ"));
}

TEST(AdifWriter, StopsWhenTheUserKeepsAnExistingFile)
{
    FixtureContest f;
    // Must be exactly the name the export builds for the second list, or there would be no clash
    // to refuse.
    QFile existing(f.base() + "-EA3XYZ432CW.adi");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    // Refusing ends the whole export, not just one file: 144 is already written and stays, and
    // 1296 is not started.
    const ExportOutcome o = exportAdif(f.source(), f.base(), AdifPlainVersion, true, [](const QString&) { return false; });
    EXPECT_TRUE(o.refused);
    EXPECT_EQ(o.written, QStringList{f.base() + "-EA3XYZ144.adi"});
    EXPECT_FALSE(QFile::exists(f.base() + "-EA3XYZ1296.adi"));
}

}  // namespace
}  // namespace kx
