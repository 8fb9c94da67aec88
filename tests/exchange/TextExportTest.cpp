/*
 * Checks the plain text export from its smallest pieces up to a whole file. A TextLayout holds the
 * order of the fields, their ticks, the separator and the date and time patterns; each test
 * changes one and compares the exact text, padding included. The QSO lines, date and time texts
 * and header lines are checked apart, and one test then joins header and QSO lines through
 * textFile against a golden file. Rows come from a contest laid in a database, so the expected
 * figures follow the fixture's QSOs.
 */
#include "exchange/TextExport.h"

#include "ExchangeFixture.h"

namespace kx {
namespace {

using test::ContestBuilder;
using test::FixtureContest;
using test::List;
using test::Qso;

// Every expected line in QsoLines is this one QSO, so a change to the order or values of the
// fixture's 144 list breaks them all.
QSqlRecord firstQso(const FixtureContest& f)
{
    return f.source().qsos(f.l144).first();
}

TEST(TextExport, QsoLines)
{
    FixtureContest f;
    const QSqlRecord q = firstQso(f);
    // Builds each case from a fresh default layout, so no change leaks from one case into the
    // next.
    const auto layout = [](auto change) {
        TextLayout l;
        change(l);
        return l;
    };
    const struct {
        const char* what;
        TextLayout layout;
        const char* line;
    } cases[] = {
        {"first layout", TextLayout(), "04/07/2614:05F6ABC       59 001  57 012  JN23MKSSB   144   "},
        {"separated", layout([](TextLayout& l) { l.separated = true; }),
         "04/07/26;14:05;F6ABC       ;59 ;001  ;57 ;012  ;JN23MK;SSB   ;144   "},
        {"empty separator", layout([](TextLayout& l) { l.separated = true; l.separator.clear(); }),
         "04/07/2614:05F6ABC       59 001  57 012  JN23MKSSB   144   "},
        {"last field unticked",
         layout([](TextLayout& l) { l.separated = true; l.separator = " | "; l.ticked[9] = false; }),
         "04/07/26 | 14:05 | F6ABC        | 59  | 001   | 57  | 012   | JN23MK | SSB   "},
        {"nothing ticked", layout([](TextLayout& l) { l.ticked = QList<bool>(10, false); }), ""},
        {"call first, other patterns", layout([](TextLayout& l) {
             // The call starts at index 2: the first move takes it to 1, the second to 0, giving
             // call, date, time. The three ticks set below are by position, so they pick those
             // three: 12 characters of call, then 20260704 and 1405.
             l.moveUp(2);
             l.moveUp(1);
             l.datePattern = "YYYYMMDD";
             l.timePattern = "HHMM";
             l.ticked = {true, true, true, false, false, false, false, false, false, false};
         }),
         "F6ABC       202607041405"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(textQsoLine(q, c.layout), c.line);
    }
}

TEST(TextExport, DateAndTimePatterns)
{
    const QDate d(2026, 7, 4);
    const struct {
        const char* pattern;
        const char* text;
    } dates[] = {{"DD/MM/YY", "04/07/26"}, {"DD/MM/YYYY", "04/07/2026"}, {"DDMMYY", "040726"},
                 {"DDMMYYYY", "04072026"}, {"YYYYMMDD", "20260704"}};
    for (const auto& c : dates) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(textDate(d, c.pattern), c.text);
    }
    EXPECT_EQ(textTime(QTime(9, 5), "HH:MM"), "09:05");
    EXPECT_EQ(textTime(QTime(21, 5), "HHMM"), "2105");
    // An invalid date gives empty text, not blanks as wide as the pattern.
    EXPECT_EQ(textDate(QDate(), "DDMMYY"), "");
}

// Ticks belong to positions, not to fields: after fields 0 and 1 swap, position 0 is still
// unticked though it now holds field 1. Moves past either end return false.
TEST(TextExport, MovingFieldsKeepsTheTicksInPlace)
{
    TextLayout l;
    l.ticked[0] = false;
    EXPECT_FALSE(l.moveUp(0));
    EXPECT_FALSE(l.moveDown(9));
    EXPECT_TRUE(l.moveDown(0));
    EXPECT_EQ(l.fields.mid(0, 3), QList<int>({1, 0, 2}));
    EXPECT_FALSE(l.ticked[0]);
    EXPECT_TRUE(l.ticked[1]);
}

TEST(TextExport, HeaderLines)
{
    FixtureContest f;
    TextLayout l;
    l.header = QList<bool>(9, true);
    const QSqlRecord list = f.source().activeLists().first();
    const QStringList lines = textHeader(f.source(), list, l);
    // The claimed score is points times multipliers: 1373 x 3 = 4119. The summary is wrapped
    // between words, with the label repeated on each line.
    const QStringList expected = {"Callsign : EA3XYZ/P",
                                  "Name : Radio Club Osona",
                                  "Address : C/ Major, 12",
                                  "City : Vic",
                                  QString::fromUtf8("Country : España"),
                                  "Section : Multi-operador",
                                  "OwnQTH : JN11CK",
                                  "QSOs: 4",
                                  "Dupes: 1",
                                  "Points QSOs: 1373",
                                  "Multipliers: 3",
                                  "Claimed score: 4119",
                                  QString::fromUtf8("Soapbox: Buenas condiciones el sábado por la tarde, con"),
                                  "Soapbox: aperturas hacia el norte de Italia y el sur de",
                                  "Soapbox: Francia.",
                                  QString::fromUtf8("Soapbox: 73 y hasta el próximo")};
    EXPECT_EQ(lines, expected);

    // Without periods the OwnQTH label stays with nothing after it, while a null summary drops its
    // Soapbox lines altogether.
    f.b.db().exec("DELETE FROM Periodes");
    f.b.set("COMENTARIS FULL RESUM", QVariant());
    const QStringList bare = textHeader(f.source(), list, l);
    EXPECT_TRUE(bare.contains("OwnQTH : "));
    EXPECT_TRUE(bare.filter("Soapbox").isEmpty());
}

TEST(TextExport, FileAsTheGoldenFile)
{
    FixtureContest f;
    TextLayout l;
    l.header[0] = l.header[7] = true;
    l.separated = true;
    const QString path = f.out.filePath("EA3XYZ.txt");
    writeLines(path, textFile(f.source(), f.source().activeLists().at(1), l));
    test::crlfLines(test::readBytes(path));
    test::expectGolden(path, "EA3XYZ-432.txt");
}

TEST(TextExport, BlankFieldsKeepTheirWidth)
{
    // Declared before the builder so that it is destroyed after it.
    test::ProgramFolderFixture folder;
    ContestBuilder b;
    const int l = b.list(List());
    b.qso(l, Qso().call("").set("RST ENVIAT", QVariant()).mode("").at("", ""));
    TextLayout layout;
    layout.separated = true;
    // A blank date and time take no width, hence the two separators at the start; a blank call,
    // report, serial or mode is still padded, the call to 12 characters.
    EXPECT_EQ(textQsoLine(ExportSource(b.db(), b.contest()).qsos(l).first(), layout),
              ";;            ;   ;     ;59 ;     ;JN01AA;      ;144   ");
}

}  // namespace
}  // namespace kx
