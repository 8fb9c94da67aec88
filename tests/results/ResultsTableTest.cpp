/*
 * Tests the step from a contest's lists to the table of results shown to the reader. A template
 * code picks one of four layouts, and each layout function turns HubList values into rows and a
 * totals row according to the total score rule. These tests need no database: they build lists by
 * hand and compare the text of every cell, with hidden cells marked. The last test covers the
 * other end, reading the contest and its active lists from the database and reading them again
 * after changes.
 */
#include "results/BandGroupResults.h"
#include "results/CountyResults.h"
#include "results/ResultsTable.h"
#include "results/TwoPartResults.h"

#include "support/ContestBuilder.h"
#include "support/QtPrinting.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kx {
namespace {

using test::ContestBuilder;
using test::List;

using Totals = std::optional<qint64>;

// Builds a list with only its first set of totals. An empty optional stands for a total never
// written, which differs from zero, and the fields of the second part stay unset for the tests
// that need them to fill in.
HubList list(const QString& title, Totals qsos, Totals points, Totals mults, Totals final, qint64 band = 144,
             const QString& mode = QString())
{
    HubList l;
    l.titol = title;
    l.indicatiu = QStringLiteral("EA3TST");
    l.banda = band;
    l.mode = mode;
    l.qsos = qsos;
    l.sumaPunts = points;
    l.multiplicadors = mults;
    l.puntuacioFinal = final;
    return l;
}

// A row as the reader sees it: "*" before a group total's title, "" for an
// empty spacer row, "~" for a hidden cell.
QStringList seen(const ResultRow& r)
{
    // Hidden cells get a mark of their own, because a hidden cell and a visible empty one would
    // otherwise compare equal.
    QStringList out;
    for (const ResultCell* c : {&r.title, &r.qsos, &r.points, &r.multipliers, &r.finalScore})
        out << (c->visible ? c->text : QStringLiteral("~"));
    if (r.style == ResultRow::Style::GroupTotal)
        out[0].prepend(QLatin1Char('*'));
    return out;
}

// Leaves out the totals row, which the table keeps apart from its rows and the tests compare
// separately.
QList<QStringList> seenRows(const ResultsTable& t)
{
    QList<QStringList> out;
    for (const ResultRow& r : t.rows)
        out << seen(r);
    return out;
}

TEST(ResultsDisplay, ChosenByTemplateCode)
{
    // The special layouts belong to single codes, so neighbours such as 9, 90 and 97 are included
    // to catch a comparison by range.
    const std::vector<std::pair<int, ResultsDisplay>> cases = {
        {10, ResultsDisplay::Counties},   {6, ResultsDisplay::TwoPart},     {39, ResultsDisplay::TwoPart},
        {91, ResultsDisplay::BandGroups}, {93, ResultsDisplay::BandGroups}, {96, ResultsDisplay::BandGroups},
        {0, ResultsDisplay::Generic},     {1, ResultsDisplay::Generic},     {9, ResultsDisplay::Generic},
        {12, ResultsDisplay::Generic},    {90, ResultsDisplay::Generic},    {97, ResultsDisplay::Generic},
        {99, ResultsDisplay::Generic},
    };
    for (const auto& [code, display] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(displayFor(code), display);
    }
}

TEST(GenericResults, RowsAndTotalsByTheTotalScoreRule)
{
    // Each final score is points by multipliers, 1200 * 12 = 14400 and 800 * 8 = 6400, so the two
    // ways of totalling give different results.
    const QList<HubList> two = {list("EA3TST 144", 100, 1200, 12, 14400), list("EA3TST 432", 50, 800, 8, 6400)};
    struct Case {
        const char* name;
        QList<HubList> lists;
        int rule;
        QList<QStringList> rows;
        QStringList totals;
    };
    // Rule 2 gives (1200 + 800) * (12 + 8) = 40,000, while rule 3 gives 14400 + 6400 = 20,800 and
    // hides the two sums that do not lead to it. Unwritten totals count as zero, so rule 2 still
    // gives (0 + 10) * (0 + 1) = 10. With no lists the multipliers are hidden even under rule 2.
    const std::vector<Case> cases = {
        {"rule 2 multiplies the sums", two, 2,
         {{"EA3TST 144", "100", "1,200", "12", "14,400"}, {"EA3TST 432", "50", "800", "8", "6,400"}},
         {"TOTAL", "150", "2,000", "20", "40,000"}},
        {"rule 3 adds the final scores", two, 3,
         {{"EA3TST 144", "100", "1,200", "12", "14,400"}, {"EA3TST 432", "50", "800", "8", "6,400"}},
         {"TOTAL", "150", "~", "~", "20,800"}},
        {"rule 1 has no totals", two, 1,
         {{"EA3TST 144", "100", "1,200", "12", "14,400"}, {"EA3TST 432", "50", "800", "8", "6,400"}},
         {"~", "~", "~", "~", "~"}},
        {"any other rule shows the sums without multipliers", two, 0,
         {{"EA3TST 144", "100", "1,200", "12", "14,400"}, {"EA3TST 432", "50", "800", "8", "6,400"}},
         {"TOTAL", "150", "2,000", "~", "20,800"}},
        {"thousands grouped only in points and scores", {list("EA3TST 1296", 12345, 2000, 1500, 12345)}, 3,
         {{"EA3TST 1296", "12345", "2,000", "1500", "12,345"}},
         {"TOTAL", "12345", "~", "~", "12,345"}},
        {"totals never written show and add 0",
         {list("EA3TST 144", std::nullopt, std::nullopt, std::nullopt, std::nullopt), list("B", 5, 10, 1, 10)}, 2,
         {{"EA3TST 144", "0", "0", "0", "0"}, {"B", "5", "10", "1", "10"}},
         {"TOTAL", "5", "10", "1", "10"}},
        {"no list: four zeros and no rule", {}, 2, {}, {"TOTAL", "0", "0", "~", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flags checked below do not depend on the rule: the line above the totals stays even
        // under rule 1, where the whole totals row is hidden.
        const ResultsTable t = PosarPunts(c.lists, c.rule);
        EXPECT_EQ(seenRows(t), c.rows);
        EXPECT_EQ(seen(t.totals), c.totals);
        EXPECT_TRUE(t.totalsLine);
        EXPECT_TRUE(t.pointsHeadings);
        EXPECT_FALSE(t.totalsNote);
        EXPECT_FALSE(t.currentList.has_value());
    }
}

// Guards against a fixed number of rows. Each list scores 1 and rule 3 adds them, so a total of
// 150 also shows that no list was skipped in the sum.
TEST(GenericResults, AsManyRowsAsLists)
{
    QList<HubList> lists;
    for (int i = 0; i < 150; ++i)
        lists << list(QStringLiteral("L%1").arg(i), 1, 1, 1, 1);
    const ResultsTable t = PosarPunts(lists, 3);
    ASSERT_EQ(t.rows.size(), 150);
    EXPECT_EQ(t.rows.at(99).title.text, "L99");
    EXPECT_EQ(t.rows.at(149).title.text, "L149");
    EXPECT_EQ(t.totals.finalScore.text, "150");
}

TEST(BandGroupResults, BandsFallIntoThreeGroups)
{
    // The borders are inclusive on the lower side: 70 is still in A and 1300 still in B. A band of
    // zero or one never written falls into A.
    const std::vector<std::pair<Totals, char>> cases = {
        {50, 'A'},   {70, 'A'},   {71, 'B'},    {144, 'B'},        {1296, 'B'},
        {1300, 'B'}, {1301, 'C'}, {2000, 'C'},  {2300, 'C'},       {10368, 'C'},
        {0, 'A'},    {std::nullopt, 'A'},
    };
    for (const auto& [band, group] : cases) {
        // A missing band appears as -1 in a failure message, and the function itself still
        // receives the empty value.
        SCOPED_TRACE(band.value_or(-1));
        EXPECT_EQ(bandGroup(band), QLatin1Char(group));
    }
}

TEST(BandGroupResults, GroupsWithTheirTotals)
{
    // The bands are mixed on purpose. The table must bring the groups into order but keep the
    // given order inside each, so 432 stays before 144.
    const QList<HubList> four = {
        list("EA3TST 432", 700, 300, 5, 1500, 432),  list("EA3TST 50", 800, 1200, 1000, 90000, 50),
        list("EA3TST 10G", 800, 1200, 10, 12000, 10368), list("EA3TST 144", 800, 1500, 1000, 1500000, 144),
        list("EA3TST 24G", 700, 300, 5, 1500, 24000),
    };
    const QStringList blank = {"", "", "", "", ""};
    struct Case {
        const char* name;
        QList<HubList> lists;
        int rule;
        QList<QStringList> rows;
    };
    // The rule changes only the middle group: 1800 * 1005 = 1,809,000 under rule 2, 1500 + 1500000
    // = 1,501,500 under rule 3, and neither total nor blank row under rule 1. The outer groups
    // multiply their sums under each rule, 1200 * 1000 = 1,200,000 and 1500 * 15 = 22,500. Texts
    // must match to the separator, and the groups differ there: a thousand multipliers read 1000
    // in the first and 1,000 in the middle one.
    const std::vector<Case> cases = {
        {"rule 2: every group totalled, product of the sums", four, 2,
         {{"EA3TST 50", "800", "1,200", "1000", "90,000"},
          {"*Total 50/70 MHz", "800", "1,200", "1000", "1,200,000"},
          blank,
          {"EA3TST 432", "700", "300", "5", "1,500"},
          {"EA3TST 144", "800", "1,500", "1,000", "1,500,000"},
          {"*Total 144/432/1296 MHz", "1500", "1,800", "1,005", "1,809,000"},
          blank,
          {"EA3TST 10G", "800", "1,200", "10", "12,000"},
          {"EA3TST 24G", "700", "300", "5", "1,500"},
          {"*Total BANDAS ALTAS", "1,500", "1,500", "15", "22,500"}}},
        {"rule 3: the middle group adds its final scores", four, 3,
         {{"EA3TST 50", "800", "1,200", "1000", "90,000"},
          {"*Total 50/70 MHz", "800", "1,200", "1000", "1,200,000"},
          blank,
          {"EA3TST 432", "700", "300", "5", "1,500"},
          {"EA3TST 144", "800", "1,500", "1,000", "1,500,000"},
          {"*Total 144/432/1296 MHz", "1500", "~", "~", "1,501,500"},
          blank,
          {"EA3TST 10G", "800", "1,200", "10", "12,000"},
          {"EA3TST 24G", "700", "300", "5", "1,500"},
          {"*Total BANDAS ALTAS", "1,500", "1,500", "15", "22,500"}}},
        {"rule 1: the middle group runs straight into the next", four, 1,
         {{"EA3TST 50", "800", "1,200", "1000", "90,000"},
          {"*Total 50/70 MHz", "800", "1,200", "1000", "1,200,000"},
          blank,
          {"EA3TST 432", "700", "300", "5", "1,500"},
          {"EA3TST 144", "800", "1,500", "1,000", "1,500,000"},
          {"EA3TST 10G", "800", "1,200", "10", "12,000"},
          {"EA3TST 24G", "700", "300", "5", "1,500"},
          {"*Total BANDAS ALTAS", "1,500", "1,500", "15", "22,500"}}},
        {"a group without lists writes nothing",
         {list("EA3TST 144", 10, 100, 2, 200, 144), list("EA3TST 432", 5, 50, 1, 50, 432)}, 2,
         {{"EA3TST 144", "10", "100", "2", "200"},
          {"EA3TST 432", "5", "50", "1", "50"},
          {"*Total 144/432/1296 MHz", "15", "150", "3", "450"},
          blank}},
        {"no list, no row", {}, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The groups carry their own totals, so the overall totals row is hidden in each case,
        // with its line.
        const ResultsTable t = PosarPuntsMAF2018(c.lists, c.rule);
        EXPECT_EQ(seenRows(t), c.rows);
        EXPECT_EQ(seen(t.totals), (QStringList{"~", "~", "~", "~", "~"}));
        EXPECT_FALSE(t.totalsLine);
    }
}

TEST(TwoPartResults, TheFmListShowsBothParts)
{
    // The first part's final score is deliberately not 900 * 9, so a layout that worked it out
    // again instead of showing the stored value would fail.
    HubList fm = list("EA3TST FM", 60, 900, 9, 2500, 144, "FM");
    fm.sumaPunts2 = 600;
    fm.multiplicadors2 = 3;
    fm.puntuacioFinal2 = 1800;
    const HubList ssb = list("EA3TST SSB", 120, 1200, 15, 18000, 144, "SSB");
    // The mode is compared with its case, so this list must be laid out as one with a single part.
    const HubList fmLower = list("EA3TST fm", 1, 10, 1, 10, 144, "fm");
    // An FM row uses the points and multipliers cells for the final scores of its two parts, and
    // the last cell for their sum, 2500 + 1800 = 4,300.
    const QStringList fmRow = {"EA3TST FM", "60", "2,500 (1ª) +", "1,800 (2ª)", "4,300"};
    const QStringList ssbRow = {"EA3TST SSB", "120", "1,200 x", "15", "18,000"};
    struct Case {
        const char* name;
        QList<HubList> lists;
        int rule;
        int idioma;
        QList<QStringList> rows;
        QStringList totals;
    };
    // Rule 2 counts the second part as well: (900 + 600 + 1200) * (9 + 3 + 15) = 2700 * 27 =
    // 72,900. Rule 3 adds 4300 + 18000 = 22,300. Rule 1 has no common score, so a sentence in the
    // chosen language takes the place of the final score.
    const std::vector<Case> cases = {
        {"rule 1 in Spanish", {fm, ssb}, 1, 0, {fmRow, ssbRow},
         {"TOTAL", "180", "0", "~", "Cada lista puntúa por separado"}},
        {"rule 1 in Catalan", {fm, ssb}, 1, 1, {fmRow, ssbRow},
         {"TOTAL", "180", "0", "~", "Cada llista puntua por separat"}},
        {"rule 2 multiplies the points and multipliers of every part", {fm, ssb}, 2, 0, {fmRow, ssbRow},
         {"TOTAL", "180", "2,700", "27", "72,900"}},
        {"rule 3 adds the final scores, both parts included", {fm, ssb}, 3, 0, {fmRow, ssbRow},
         {"TOTAL", "180", "~", "~", "22,300"}},
        {"only a mode of exactly FM has two parts", {fmLower}, 1, 0, {{"EA3TST fm", "1", "10 x", "1", "10"}},
         {"TOTAL", "1", "0", "~", "Cada lista puntúa por separado"}},
        {"no list", {}, 1, 0, {}, {"TOTAL", "0", "0", "~", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both functions must give the same table for the same input, so a change to one has to be
        // made in the other too.
        for (const ResultsTable& t :
             {PosarSSadurni(c.lists, c.rule, c.idioma), PosarSSadurniNou(c.lists, c.rule, c.idioma)}) {
            EXPECT_EQ(seenRows(t), c.rows);
            EXPECT_EQ(seen(t.totals), c.totals);
            EXPECT_FALSE(t.pointsHeadings);
            // The note flag tells that the last total holds a sentence instead of a number, which
            // happens under rule 1 and only when there are lists.
            EXPECT_EQ(t.totalsNote, c.rule == 1 && !c.lists.isEmpty());
        }
    }
}

TEST(CountyResults, TheFirstListInTwoScores)
{
    // One list scored twice over the same 240 points: 240 * 18 = 4320 for the first score and 240
    // * 5 = 1200 for the second.
    HubList first = list("EA3TST 144", 120, 240, 18, 4320);
    first.idLlista = 7;
    first.qsos2 = 120;
    first.sumaPunts2 = 240;
    first.multiplicadors2 = 5;
    first.puntuacioFinal2 = 1200;
    HubList empty = list("EA3TST 144", 3, 30, 2, 60);
    empty.idLlista = 8;
    // Given after the first list only to show that it adds neither a row nor anything to the
    // totals.
    HubList second = list("EA3ZZZ 432", 99, 99, 99, 99);
    second.indicatiu = QStringLiteral("EA3ZZZ");
    second.idLlista = 9;
    struct Case {
        const char* name;
        QList<HubList> lists;
        int idioma;
        QList<QStringList> rows;
        QStringList totals;
        std::optional<int> current;
    };
    // The row titles are built from the callsign and not from the list's title. The current list
    // is the id of the first list, 7 or 8 here, and stays empty when there is none. A second score
    // never written still gets its row, filled with zeros.
    const std::vector<Case> cases = {
        {"both scores, Spanish", {first, second}, 0,
         {{"EA3TST - Comarques Catalanes", "120", "240", "18", "4,320"},
          {"EA3TST - Comunidades", "120", "240", "5", "1,200"}},
         {"TOTAL", "~", "0", "~", "Cada lista puntúa por separado"}, 7},
        {"Catalan", {first}, 1,
         {{"EA3TST - Comarques Catalanes", "120", "240", "18", "4,320"},
          {"EA3TST - Comunidades", "120", "240", "5", "1,200"}},
         {"TOTAL", "~", "0", "~", "Cada llista puntua per separat"}, 7},
        {"second score never written", {empty}, 0,
         {{"EA3TST - Comarques Catalanes", "3", "30", "2", "60"}, {"EA3TST - Comunidades", "0", "0", "0", "0"}},
         {"TOTAL", "~", "0", "~", "Cada lista puntúa por separado"}, 8},
        {"no list: zeros, no current list", {}, 0, {}, {"TOTAL", "0", "0", "~", "0"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ResultsTable t = PosarComarques(c.lists, c.idioma);
        EXPECT_EQ(seenRows(t), c.rows);
        EXPECT_EQ(seen(t.totals), c.totals);
        EXPECT_EQ(t.currentList, c.current);
    }
}

class HubListsTest : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
};

TEST_F(HubListsTest, ActiveListsOfTheContestInIdOrder)
{
    // A list in another contest, which must not turn up among those read below.
    ContestBuilder other;
    other.list(List().title("OTHER"));
    ContestBuilder b;
    b.code(93).totalScore(3).set("DENOMINACIO", "Multibanda");
    const int l1 = b.list(List().title("A 144").band(144).set("QSOS", 10).set("SUMAPUNTS", 100)
                              .set("MULTIPLICADORS", 2).set("PUNTUACIO FINAL", 200).set("FactorMultiplicador", 2));
    b.list(List().title("INACTIVE").active(false));
    // This list has no multiplier factor and no first totals. The factor is read back as 1.0, so
    // it has no effect on a product, while the totals stay empty.
    const int l3 = b.list(List().title("B 50").band(50).mode("FM").set("QSOS2", 4).set("PUNTUACIO FINAL2", 40)
                              .factor(QVariant()));

    const HubContest c = HubContest::load(b.db(), b.contest());
    EXPECT_EQ(c.denominacio, "Multibanda");
    EXPECT_EQ(c.codiPredefinit, 93);
    EXPECT_EQ(c.tipusPuntuacioTotal, 3);
    // A contest that does not exist raises an error and does not come back as an empty one.
    EXPECT_THROW(HubContest::load(b.db(), 9999), DbError);

    const QList<HubList> lists = activeLists(b.db(), b.contest());
    ASSERT_EQ(lists.size(), 2);
    EXPECT_EQ(lists.at(0).idLlista, l1);
    EXPECT_EQ(lists.at(0).titol, "A 144");
    EXPECT_EQ(lists.at(0).banda, 144);
    EXPECT_EQ(lists.at(0).factorMultiplicador, 2.0);
    EXPECT_EQ(lists.at(0).qsos, 10);
    EXPECT_EQ(lists.at(0).puntuacioFinal, 200);
    // A total never written is read as empty and not as zero. It is the layout functions that turn
    // it into a 0 for the reader.
    EXPECT_FALSE(lists.at(0).qsos2.has_value());
    EXPECT_EQ(lists.at(1).idLlista, l3);
    EXPECT_EQ(lists.at(1).mode, "FM");
    EXPECT_EQ(lists.at(1).factorMultiplicador, 1.0);
    EXPECT_EQ(lists.at(1).qsos2, 4);
    EXPECT_EQ(lists.at(1).puntuacioFinal2, 40);
    EXPECT_FALSE(lists.at(1).qsos.has_value());

    // Read again: new totals, same lists in the same order, a deleted one gone.
    b.db().exec("UPDATE [Llistes] SET [QSOS] = 11, [ACTIVA] = 0 WHERE [ID LLISTA] = ?", {l1});
    b.db().exec("DELETE FROM [Llistes] WHERE [ID LLISTA] = ?", {l3});
    // The first list was also made inactive above and must still come back, because reading again
    // goes by the lists it is given and not by their active flag. Only the deleted one drops out.
    const QList<HubList> again = readAgain(b.db(), lists);
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again.at(0).idLlista, l1);
    EXPECT_EQ(again.at(0).qsos, 11);
}

}  // namespace
}  // namespace kx
