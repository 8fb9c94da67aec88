/*
 * Checks the Cabrillo export, which works in two steps: one log with a file name and lines is
 * built in memory for each active list, then the logs are written to a folder. Written files are
 * compared with golden files or read back by column, while most naming and header rules are
 * checked on the logs in memory. Many checks address header lines by fixed index, so adding or
 * moving a header line shifts them. The naming tests cover how band, mode and callsign enter the
 * name and how clashes between lists are resolved.
 */
#include "exchange/CabrilloLog.h"

#include "ExchangeFixture.h"

#include <QSet>

#include <vector>

namespace kx {
namespace {

using test::ContestBuilder;
using test::FixtureContest;
using test::List;
using test::Qso;

// A Cabrillo 2.0 file read by the published rules: "TAG: value" lines
// between START-OF-LOG and END-OF-LOG; QSO lines in the columns of the
// VHF template (freq, mode, date, time, call, rst, exch, grid, then the
// same three for the worked station).
struct CabrilloFile {
    QStringList tags;
    // A list for each tag because ADDRESS and SOAPBOX repeat; the values keep file order. QSO
    // lines are kept apart in qsos.
    QHash<QString, QStringList> values;
    QList<QStringList> qsos;
    bool ended = false;
};

// Splits header lines at the first colon and cuts QSO lines at fixed positions. Lines without a
// colon are skipped, and END-OF-LOG is noted wherever it occurs, not only at the end.
CabrilloFile parseCabrillo(const QStringList& lines)
{
    CabrilloFile f;
    for (const QString& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QString tag = line.left(colon);
        f.tags << tag;
        if (tag == "END-OF-LOG")
            f.ended = true;
        if (tag == "QSO") {
            // Both ends are zero-based and inclusive, so col(5, 9) covers five characters. Cutting
            // by position instead of splitting at spaces keeps an empty exchange from shifting the
            // fields after it.
            const auto col = [&line](int from, int to) { return line.mid(from, to - from + 1).trimmed(); };
            // Indexes 0 to 3 are frequency, mode, date and time, 4 to 7 the own station, 8 to 11
            // the worked one.
            f.qsos << QStringList{col(5, 9),   col(11, 12), col(14, 23), col(25, 28), col(30, 42), col(44, 46),
                                  col(48, 51), col(53, 58), col(60, 72), col(74, 76), col(78, 81), col(83, 88)};
            continue;
        }
        // Skips the colon and the one space after it; a tag with nothing behind it gives an empty
        // value.
        f.values[tag] << line.mid(colon + 2);
    }
    return f;
}

TEST(CabrilloLog, OneLogPerActiveListAsTheGoldenFiles)
{
    FixtureContest f;
    const QList<CabrilloLog> logs = cabrilloLogs(f.source());
    ASSERT_EQ(logs.size(), 3);
    const QStringList written = writeCabrilloLogs(f.out.path(), logs);
    ASSERT_EQ(written.size(), 3);
    // The "/" of the callsign becomes "_", and 1296 is shortened to 12 in the name.
    EXPECT_EQ(QFileInfo(written.at(0)).fileName(), "EA3XYZ_P-144.log");
    EXPECT_EQ(QFileInfo(written.at(2)).fileName(), "EA3XYZ_P-12.log");
    for (const QString& path : written) {
        SCOPED_TRACE(path.toStdString());
        test::crlfLines(test::readBytes(path));
        test::expectGolden(path, QFileInfo(path).fileName());
    }
}

TEST(CabrilloLog, ReadersGetEveryQsoBack)
{
    FixtureContest f;
    const QList<CabrilloLog> logs = cabrilloLogs(f.source());
    const QStringList written = writeCabrilloLogs(f.out.path(), logs);
    const CabrilloFile c = parseCabrillo(test::crlfLines(test::readBytes(written.at(0))));
    EXPECT_EQ(c.tags.first(), "START-OF-LOG");
    EXPECT_TRUE(c.ended);
    EXPECT_EQ(c.values.value("CALLSIGN"), QStringList{"EA3XYZ/P"});
    EXPECT_EQ(c.values.value("CLAIMED-SCORE"), QStringList{"4119"});
    EXPECT_EQ(c.values.value("OPERATORS"), QStringList{"EA3AAB,EA3CCD"});
    // The country is the third ADDRESS line, and its Ñ also checks that the text survives writing
    // and reading.
    EXPECT_EQ(c.values.value("ADDRESS").value(2), QString::fromUtf8("ESPAÑA"));
    EXPECT_EQ(c.values.value("SOAPBOX").size(), 3);
    const QList<QSqlRecord> stored = f.source().qsos(f.l144);
    // Stops here on a mismatch, since the loop pairs both lists by index.
    ASSERT_EQ(c.qsos.size(), stored.size());
    for (int i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(i);
        const QStringList& q = c.qsos.at(i);
        const QSqlRecord& r = stored.at(i);
        EXPECT_EQ(q.at(0), "144");
        EXPECT_EQ(q.at(1), r.value("MODE").toString() == "CW" ? "CW" : "PH");
        // The stored date is compared as it is, without conversion, unlike the time, which is
        // reduced to hours and minutes.
        EXPECT_EQ(q.at(2), r.value("DATA").toString());
        EXPECT_EQ(q.at(3), timeFromDb(r.value("HORA")).toString("HHmm"));
        EXPECT_EQ(q.at(4), "EA3XYZ/P");
        EXPECT_EQ(q.at(6), r.value("CONTROL ENVIAT").toString());
        EXPECT_EQ(q.at(7), "JN11CK");
        EXPECT_EQ(q.at(8), r.value("INDICATIU").toString());
        EXPECT_EQ(q.at(9), r.value("RST REBUT").toString());
        EXPECT_EQ(q.at(10), r.value("CONTROL REBUT").toString());
        EXPECT_EQ(q.at(11), r.value("QTH LOCATOR").toString());
    }
    // An empty exchange keeps the columns of the locator after it.
    const CabrilloFile cw = parseCabrillo(test::crlfLines(test::readBytes(written.at(1))));
    // The second QSO is indexed below, so a shorter list has to stop the test here.
    ASSERT_EQ(cw.qsos.size(), 2);
    EXPECT_EQ(cw.qsos.at(1).at(10), "");
    EXPECT_EQ(cw.qsos.at(1).at(11), "JN12");
}

TEST(CabrilloLog, Modes)
{
    // The result is padded to three characters. FSK gives RY but FSK441 gives DG, so a test on the
    // start of the name would be wrong. An empty mode counts as phone.
    const struct {
        const char* stored;
        const char* cabrillo;
    } cases[] = {{"CW", "CW "},  {"FM", "FM "},  {"SSB", "PH "},    {"AM", "PH "},  {"", "PH "},
                 {"RTTY", "RY "}, {"FSK", "RY "}, {"PSK31", "DG "}, {"JT44", "DG "}, {"FT8", "DG "},
                 {"FSK441", "DG "}, {"MSK144", "DG "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(cabrilloMode(QString::fromLatin1(c.stored)), c.cabrillo);
    }
}

TEST(CabrilloLog, EveryActiveListGetsItsLog)
{
    test::ProgramFolderFixture folder;
    ContestBuilder b;
    // The position in this list is the index of the log below: 1296 is at 4 and becomes 12, while
    // 10000 at 7 is written out in full.
    for (int band : {50, 70, 144, 432, 1296, 2300, 5700, 10000})
        b.list(List().band(band).set("INDICATIU", "EA3XYZ"));
    const QList<CabrilloLog> logs = cabrilloLogs(ExportSource(b.db(), b.contest()));
    ASSERT_EQ(logs.size(), 8);
    EXPECT_EQ(logs.at(7).fileName, "EA3XYZ-10000.log");
    EXPECT_EQ(logs.at(4).fileName, "EA3XYZ-12.log");
    // The list has no QSOs, so indexes 0 to 14 are header lines and 15 is END-OF-LOG.
    EXPECT_EQ(logs.at(0).lines.size(), 16);  // header lines and END-OF-LOG
}

TEST(CabrilloLog, ContestNamesScoresAndFileNames)
{
    test::ProgramFolderFixture folder;
    // Codes 20 and 4 add "50Mhz" to the contest name on 50, and codes 999, 77 and 39 fall back to
    // the contest's own name. Code 6 on 144 FM claims both scores, 100 + 30 = 130, but on 1296 SSB
    // only the first. Codes 6 and 39 put the mode in the file name and the band in the extension.
    const struct {
        int code;
        int band;
        const char* mode;
        const char* contest;
        const char* score;
        const char* file;
    } cases[] = {{20, 50, "", "Costa del Sol 50Mhz", "100", "EA3X_P_A-50.log"},
                 {20, 144, "", "Costa del Sol", "100", "EA3X_P_A-144.log"},
                 {4, 50, "", "Memorial XQ2JPH 50Mhz", "100", "EA3X_P_A-50.log"},
                 {999, 144, "", "Own name", "100", "EA3X_P_A-144.log"},
                 {77, 144, "", "Own name", "100", "EA3X_P_A-144.log"},
                 {6, 144, "FM", "Sant Sadurní Capital del País del Cava", "130", "EA3X_P_A-FM.144"},
                 {6, 1296, "SSB", "Sant Sadurní Capital del País del Cava", "100", "EA3X_P_A-SSB.12"},
                 {39, 432, "CW", "Own name", "100", "EA3X_P_A-CW.432"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ContestBuilder b;
        b.code(c.code).set("DENOMINACIO", "Own name");
        List l = List().band(c.band).set("INDICATIU", "EA3X/P/A").set("PUNTUACIO FINAL", 100).set("PUNTUACIO FINAL2", 30);
        // An empty mode in the table leaves the list's default mode untouched.
        if (*c.mode)
            l.mode(QString::fromLatin1(c.mode));
        b.list(l);
        const CabrilloLog log = cabrilloLogs(ExportSource(b.db(), b.contest())).first();
        EXPECT_EQ(log.lines.at(1), "CONTEST: " + QString::fromUtf8(c.contest));
        EXPECT_EQ(log.lines.at(4), "CLAIMED-SCORE: " + QString::fromLatin1(c.score));
        EXPECT_EQ(log.lines.at(2), "CALLSIGN: EA3X/P/A");
        EXPECT_EQ(log.fileName, c.file);
    }
}

// A log's file name made from the list's call is one a memory stick takes
// and shows: nothing a FAT volume refuses, and no leading dot that hides it.
TEST(CabrilloLog, FileNamesFromTheCallSuitAnyStick)
{
    test::ProgramFolderFixture folder;
    // Each refused character becomes its own "_", so runs are not merged: "?<" turns into "__".
    // Only the leading dot is replaced, which is why ".." becomes "_.". The mode is treated the
    // same way where it is part of the name.
    const struct {
        const char* call;
        const char* mode;
        int code;
        const char* file;
    } cases[] = {{"..", "", 8, "_.-144.log"},
                 {".EA3X", "", 8, "_EA3X-144.log"},
                 {"EA3X:1", "", 8, "EA3X_1-144.log"},
                 {"EA\"3*X?<P>|", "", 8, "EA_3_X__P__-144.log"},
                 {"EA3X", "F:M", 6, "EA3X-F_M.144"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        ContestBuilder b;
        b.code(c.code);
        b.list(List().band(144).mode(QString::fromLatin1(c.mode)).set("INDICATIU", QString::fromLatin1(c.call)));
        const QList<CabrilloLog> logs = cabrilloLogs(ExportSource(b.db(), b.contest()));
        ASSERT_EQ(logs.size(), 1);
        EXPECT_EQ(logs.first().fileName, c.file);
        // The replacement is for the file name only; the log itself carries the callsign as
        // stored.
        EXPECT_EQ(logs.first().lines.at(2), QStringLiteral("CALLSIGN: ") + QString::fromLatin1(c.call));
    }
}

TEST(CabrilloLog, ListsThatWouldShareAFileEachGetTheirOwn)
{
    test::ProgramFolderFixture folder;
    struct Entry {
        const char* call;
        int band;
        const char* mode;
        const char* file;
    };
    // Lists that clash on the plain name all get their mode added, and the others stay plain, like
    // 144 in the first case. If the mode does not separate them, the later one gets "-2", placed
    // before the extension. Names differing only in case also count as a clash, because a
    // case-insensitive volume would hold them as one file.
    const struct {
        const char* name;
        int code;
        std::vector<Entry> lists;
    } cases[] = {
        {"two modes on one band", 8,
         {{"EA3XYZ/P", 432, "SSB", "EA3XYZ_P-432SSB.log"},
          {"EA3XYZ/P", 144, "SSB", "EA3XYZ_P-144.log"},
          {"EA3XYZ/P", 432, "CW", "EA3XYZ_P-432CW.log"}}},
        {"one mode twice on one band", 8,
         {{"EA3XYZ", 432, "CW", "EA3XYZ-432CW.log"}, {"EA3XYZ", 432, "CW", "EA3XYZ-432CW-2.log"}}},
        {"callsigns that differ in case only", 8,
         {{"EA3XYZ", 144, "SSB", "EA3XYZ-144SSB.log"}, {"ea3xyz", 144, "CW", "ea3xyz-144CW.log"}}},
        {"other callsigns keep the plain names", 8,
         {{"EA3XYZ", 432, "SSB", "EA3XYZ-432.log"}, {"EA3ABC", 432, "CW", "EA3ABC-432.log"}}},
        {"names with the mode already", 6,
         {{"EA3XYZ", 432, "FM", "EA3XYZ-FM.432"}, {"EA3XYZ", 432, "FM", "EA3XYZ-FM-2.432"},
          {"EA3XYZ", 432, "SSB", "EA3XYZ-SSB.432"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ContestBuilder b;
        b.code(c.code);
        for (const Entry& e : c.lists)
            b.list(List().band(e.band).mode(QString::fromLatin1(e.mode)).set("INDICATIU", QString::fromLatin1(e.call)));
        const QList<CabrilloLog> logs = cabrilloLogs(ExportSource(b.db(), b.contest()));
        ASSERT_EQ(logs.size(), qsizetype(c.lists.size()));
        // Logs come in the order the lists were added, so each entry is compared at its own index.
        for (size_t i = 0; i < c.lists.size(); ++i)
            EXPECT_EQ(logs.at(qsizetype(i)).fileName, c.lists[i].file);

        QTemporaryDir out;
        const QStringList written = writeCabrilloLogs(out.path(), logs);
        // Counts the files really on disk: two logs sharing a name would overwrite each other and
        // leave fewer files than lists.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), qsizetype(c.lists.size()));
        EXPECT_EQ(QSet<QString>(written.begin(), written.end()).size(), qsizetype(c.lists.size()));
    }
}

TEST(CabrilloLog, SoapboxKeepsTheFirst150Characters)
{
    test::ProgramFolderFixture folder;
    ContestBuilder b;
    // 48 + 2 + 60 + 1 + 60 = 171 characters, cut to 150 and split into three lines of 50. CR, LF
    // and tab each become one space, so the first line ends in two spaces, and the third holds 10
    // b, a space and 39 c; the last 21 c are dropped.
    b.set("COMENTARIS FULL RESUM", QString(48, 'a') + "\r\n" + QString(60, 'b') + "\t" + QString(60, 'c'));
    b.list(List());
    const QStringList lines = cabrilloLogs(ExportSource(b.db(), b.contest())).first().lines;
    EXPECT_EQ(lines.at(11), "SOAPBOX: " + QString(48, 'a') + "  ");
    EXPECT_EQ(lines.at(12), "SOAPBOX: " + QString(50, 'b'));
    EXPECT_EQ(lines.at(13), "SOAPBOX: " + QString(10, 'b') + " " + QString(39, 'c'));

    ContestBuilder none;
    none.list(List());
    const QStringList empty = cabrilloLogs(ExportSource(none.db(), none.contest())).first().lines;
    // The three SOAPBOX lines are written even without a comment, which keeps the indexes of later
    // lines constant.
    EXPECT_EQ(empty.mid(11, 3), QStringList(3, "SOAPBOX: "));
    EXPECT_EQ(empty.at(10), "OPERATORS: ");
    EXPECT_EQ(empty.at(14), "CREATED-BY: Kestrelog 2.17");
}

TEST(CabrilloLog, EditedNameAndAddressLines)
{
    QStringList lines(16, "x");
    // The line number is counted from the name line at index 6, so 0 changes the name and 3 the
    // last address line at index 9. The text is put in upper case, including ñ.
    setCabrilloNameLine(lines, 0, QString::fromUtf8("Joan Muñoz"));
    setCabrilloNameLine(lines, 3, "");
    EXPECT_EQ(lines.at(6), QString::fromUtf8("NAME: JOAN MUÑOZ"));
    EXPECT_EQ(lines.at(9), "ADDRESS: ");
    EXPECT_EQ(lines.at(7), "x");
    QStringList empty;
    // A log without those lines is left as it is; the call neither adds lines nor writes past the
    // end.
    setCabrilloNameLine(empty, 1, "a");
    EXPECT_TRUE(empty.isEmpty());
}

}  // namespace
}  // namespace kx
