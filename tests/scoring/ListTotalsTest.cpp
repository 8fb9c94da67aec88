/*
 * Tests of how a contest list is counted and scored. Small tables check the pure functions that
 * read a shown number, round points and multiply them. The other tests write QSOs to a database
 * with a ContestBuilder, load the contest rules and the list into a ListTotals, and compare what
 * it returns or what it has stored in the list record. The later ones depend on order: a refresh
 * sets the totals against which the next one looks for changes, so QSOs and direct SQL updates are
 * placed between refreshes on purpose.
 */
#include "scoring/ListTotals.h"

#include "support/ContestBuilder.h"
#include "support/HeldFile.h"
#include "support/TempFolder.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

#include <functional>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::List;
using kx::test::Part;
using kx::test::Qso;

namespace {

// Points and commas are both read as grouping marks and never as a decimal mark, so "14,820" is
// 14820 and not 14.82. Blanks inside the number are skipped, text after it is ignored, and text
// without a number gives 0.
TEST(ValorNumeric, ReadsTheNumberOfAShownTotal)
{
    struct Case {
        QString text;
        double expected;
    };
    // In the last case the text has 61 nines around one separator: the 9 before it stays and 50 of
    // the 60 after it are kept, which makes the 51 nines of the expected value.
    const std::vector<Case> cases = {
        {"1.234.567", 1234567},
        {"1,234,567", 1234567},
        {"14,820", 14820},
        {"", 0},
        {"abc", 0},
        {" 1 2 ", 12},
        {"-5", -5},
        {"12 Kms.", 12},
        // Each dropped separator keeps at most 50 characters of what followed.
        {"9." + QString(60, u'9'), ValorNumeric(QString(51, u'9'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_DOUBLE_EQ(ValorNumeric(c.text), c.expected);
    }
}

// The two scores differ only when there are no multipliers. The final score is then 0 unless the
// contest type has no multipliers (4 here), while the second final score falls back to the points
// themselves.
TEST(ListTotalsRules, ShownPointsAndFinalScores)
{
    struct Case {
        const char* name;
        double points;
        qint64 multipliers;
        int tipus;
        qint64 final1;
        qint64 final2;
    };
    const std::vector<Case> cases = {
        {"points times multipliers", 1234.6, 12, 1, 14820, 14820},
        {"a half rounds up", 2.5, 1, 1, 3, 3},
        {"no multiplier, none in the contest", 1234.4, 0, 4, 1234, 1234},
        {"no multiplier in a contest with them", 1234.4, 0, 1, 0, 1234},
        {"no multiplier, hand-entered ones", 50, 0, 3, 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Points are rounded before they are multiplied, so that the score agrees with the points
        // on show: 1234.6 becomes 1235, and 1235 x 12 is 14820. Multiplying first would give
        // 14815.2.
        const qint64 shown = shownWhole(c.points);
        EXPECT_EQ(finalScore(shown, c.multipliers, c.tipus), c.final1);
        EXPECT_EQ(secondFinalScore(shown, c.multipliers), c.final2);
    }
    // Halves go away from zero, so a negative half goes down to -3 and not up to -2.
    EXPECT_EQ(shownWhole(-2.5), -3);
}

class ListTotalsTest : public ::testing::Test {
protected:
    // As a member of the fixture, the folder exists before the builder in a test body is made and
    // is still there when that builder is destroyed.
    test::ProgramFolderFixture folder;

    // Rules and list record are loaded at the moment of the call, so the contest's code, parts and
    // multipliers and the list's mode must be set on the builder before it. QSOs may be added
    // later, as the refresh tests do.
    static ListTotals totalsOf(const ContestBuilder& b, int list, bool estacioCatalana = false)
    {
        return ListTotals(b.db(), ContestRules::load(b.db(), b.contest()), ListRecord::load(b.db(), list),
                          estacioCatalana);
    }
    // Loads the record anew at each call, so a test sees what is stored in the database and not
    // what a ListTotals remembers.
    static ListRecord record(const ContestBuilder& b, int list) { return ListRecord::load(b.db(), list); }
};

// Twelve squares and 1234.6 points: 1,235 points shown, 14,820 final.
int twelveSquares(ContestBuilder& b)
{
    const int l = b.list();
    // Squares JN10 to JN20, eleven new multipliers and 1100 points.
    for (int i = 0; i < 11; ++i)
        b.qso(l, Qso().key(QStringLiteral("JN%1").arg(10 + i)).points(100));
    // The twelfth square brings the sum to 1234.6, a fraction that shows whether rounding happens
    // before the multiplication.
    b.qso(l, Qso().key("IN80").points(134.6));
    // The duplicate carries a square not worked before: it raises the QSO count to 13, but the
    // multipliers have to stay at 12.
    b.qso(l, Qso().key("IN81").points(0).duplicate());
    return l;
}

TEST_F(ListTotalsTest, LiveTotalsOfEachKindOfList)
{
    // build fills a contest and returns the ID of the list to total. The expected values are the
    // QSO count, then points, multipliers and final score of the main panel, then the second panel
    // and the second count, both without a value where the contest has none.
    struct Case {
        const char* name;
        std::function<int(ContestBuilder&)> build;
        LiveTotals expected;
        bool estacioCatalana = false;
    };
    const std::vector<Case> cases = {
        {"empty list", [](ContestBuilder& b) { return b.list(); }, {0, {0, 0, 0}, std::nullopt, std::nullopt}},
        {"empty list, no multipliers", [](ContestBuilder& b) { return b.multipliers(4).list(); },
         {0, {0, 0, 0}, std::nullopt, std::nullopt}},
        {"points and squares", twelveSquares, {13, {1235, 12, 14820}, std::nullopt, std::nullopt}},
        {"no multiplier yet", [](ContestBuilder& b) {
             const int l = b.list();
             // Without a key the QSO brings no multiplier, and in a contest that has them the
             // score is 40 x 0 = 0.
             b.qso(l, Qso().points(40));
             return l;
         },
         {1, {40, 0, 0}, std::nullopt, std::nullopt}},
        {"no multipliers in the contest", [](ContestBuilder& b) {
             const int l = b.multipliers(4).list();
             b.qso(l, Qso().points(40)), b.qso(l, Qso().points(2));
             return l;
         },
         {2, {42, 0, 42}, std::nullopt, std::nullopt}},
        {"two-part list: part 1 and part 2", [](ContestBuilder& b) {
             // With this code and mode FM the parts are scored apart: the main panel takes 10 + 20
             // points times 2 squares, and the second takes the 5 points of part 2. The count of 3
             // covers both parts.
             b.code(6).part(Part(1)).part(Part(2).from("2026-07-05", "15:00:00").to("2026-07-05", "20:00:00"));
             const int l = b.list(List().mode("FM"));
             b.qso(l, Qso().points(10).key("JN11")), b.qso(l, Qso().points(20).key("JN12"));
             b.qso(l, Qso().points(5).part(2));
             return l;
         },
         {3, {30, 2, 60}, ScorePanel{5, 0, 5}, std::nullopt}},
        {"contest 6, another mode: one panel", [](ContestBuilder& b) {
             const int l = b.code(6).list(List().mode("SSB"));
             // In SSB the part is disregarded and the points go into one sum, 10 + 5 = 15, times
             // one square.
             b.qso(l, Qso().points(10).key("JN11")), b.qso(l, Qso().points(5).part(2));
             return l;
         },
         {2, {15, 1, 15}, std::nullopt, std::nullopt}},
        {"contest 10: regional score and full points", [](ContestBuilder& b) {
             const int l = b.code(10).multipliers(4).list();
             // The main count leaves out a QSO that scores only second points, so it is 2: this
             // QSO and the duplicate. The second count takes all 3. The second panel has 4 + 6
             // points times 3 multipliers, which are B, CAT and the mode.
             b.qso(l, Qso().points(4).points2(4).key2("B").received("B"));
             b.qso(l, Qso().points(0).points2(6).key3("CAT").received("A"));
             b.qso(l, Qso().points(0).points2(0).duplicate());
             return l;
         },
         {2, {4, 0, 4}, ScorePanel{10, 3, 30}, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A builder for each case, because the build functions change the contest's code, parts
        // and multipliers.
        ContestBuilder b;
        const int l = c.build(b);
        const LiveTotals t = totalsOf(b, l, c.estacioCatalana).compute();
        EXPECT_EQ(t.qsos, c.expected.qsos);
        EXPECT_EQ(t.main, c.expected.main);
        EXPECT_EQ(t.second, c.expected.second);
        EXPECT_EQ(t.qsos2, c.expected.qsos2);
    }
}

TEST_F(ListTotalsTest, SumsOfAList)
{
    ContestBuilder b;
    b.code(39).part(Part(1)).part(Part(2).from("2026-07-05", "15:00:00").to("2026-07-05", "20:00:00"));
    const int fm = b.list(List().mode("FM"));
    const int ssb = b.list(List().mode("SSB"));
    // Both lists get the same QSOs, so the mode alone explains the difference: SumaPunts gives 10
    // for FM, which is part 1 only, and 17 for SSB, which is both parts.
    for (int l : {fm, ssb}) {
        b.qso(l, Qso().points(10).points2(1)), b.qso(l, Qso().points(0).annulled());
        b.qso(l, Qso().points(7).points2(2).part(2));
    }
    const int empty = b.list();
    EXPECT_DOUBLE_EQ(totalsOf(b, fm).SumaPunts(), 10);
    EXPECT_DOUBLE_EQ(totalsOf(b, fm).SumaPuntsSSadurni(2), 7);
    EXPECT_DOUBLE_EQ(totalsOf(b, ssb).SumaPunts(), 17);
    EXPECT_DOUBLE_EQ(totalsOf(b, ssb).SumaPunts2(), 3);
    // A list without QSOs has to sum to 0, although an SQL sum over no rows is null.
    EXPECT_DOUBLE_EQ(totalsOf(b, empty).SumaPunts(), 0);
    EXPECT_DOUBLE_EQ(totalsOf(b, empty).SumaPunts2(), 0);
    EXPECT_DOUBLE_EQ(totalsOf(b, empty).SumaPuntsSSadurni(1), 0);
}

TEST_F(ListTotalsTest, EveryChangeOfTheFinalScoreOrTheCountIsStoredAtOnce)
{
    ContestBuilder b;
    const int l = twelveSquares(b);
    ListTotals totals = totalsOf(b, l);
    // The first refresh stores the totals and is the baseline for the ones below.
    totals.refresh();
    ListRecord r = record(b, l);
    EXPECT_EQ(r.qsos, 13);
    EXPECT_EQ(r.sumaPunts, 1235);
    EXPECT_EQ(r.multiplicadors, 12);
    EXPECT_EQ(r.puntuacioFinal, 14820);
    EXPECT_EQ(r.sumaPunts2, std::nullopt);

    // A refresh that changes nothing does not write the record.
    b.db().exec(QStringLiteral("UPDATE [Llistes] SET [QSOS] = 999 WHERE [ID LLISTA] = ?"), {l});
    totals.refresh();
    // The 999 survives because refresh compares with the totals it found last time. Had it
    // compared with the record, it would have put 13 back.
    EXPECT_EQ(record(b, l).qsos, 999);

    // A QSO that leaves the final score as it was (a duplicate) writes the count.
    b.qso(l, Qso().key("JN10").points(0).duplicate());
    totals.refresh();
    r = record(b, l);
    EXPECT_EQ(r.qsos, 14);
    EXPECT_EQ(r.puntuacioFinal, 14820);

    // One that changes it writes count, points, multipliers and score together.
    const qint64 id = b.qso(l, Qso().key("JO20").points(5));
    // 1234.6 + 5 is 1239.6, shown as 1240, and JO20 is the thirteenth square.
    EXPECT_EQ(totals.refresh().main.finalScore, 13 * 1240);
    r = record(b, l);
    EXPECT_EQ(r.qsos, 15);
    EXPECT_EQ(r.sumaPunts, 1240);
    EXPECT_EQ(r.multiplicadors, 13);
    EXPECT_EQ(r.puntuacioFinal, 13 * 1240);

    // Annulling it brings the score back, and that is a change too.
    b.db().exec(QStringLiteral("UPDATE [QSO] SET [NUL] = 1, [PUNTS] = 0 WHERE [ID] = ?"), {id});
    // The update clears the points along with setting the mark, since points left on an annulled
    // QSO still count in the sum. The square has to go as well for the score to return to 1235 x
    // 12.
    totals.refresh();
    EXPECT_EQ(record(b, l).puntuacioFinal, 14820);
}

// Two stations on one list count the same totals after a QSO: the one that
// reads them after the other stored them leaves the file alone, and so
// refreshes while a third station writes.
TEST_F(ListTotalsTest, TotalsAnotherStationStoredAlreadyAreNotWrittenAgain)
{
    ContestBuilder b;
    const int l = twelveSquares(b);
    ListTotals writing = totalsOf(b, l);
    ListTotals listening = totalsOf(b, l);
    // Both refresh before the new QSO, so that each remembers the old totals and sees a change
    // afterwards. Otherwise the listening one would have no reason to consider a write.
    writing.refresh();
    listening.refresh();
    b.qso(l, Qso().key("JO20").points(5));
    EXPECT_EQ(writing.refresh().main.finalScore, 13 * 1240);
    {
        const test::HeldFile third(folder.file(QStringLiteral("Contest.mdb")));
        // Stops the test here if the file is not held, because a refresh that did write would then
        // pass unnoticed.
        ASSERT_TRUE(third.held());
        // A write attempt now fails after 50 milliseconds instead of waiting for the lock, so a
        // needless write shows up as an exception in the next refresh.
        b.db().scalar(QStringLiteral("PRAGMA busy_timeout = 50"));
        LiveTotals shown;
        EXPECT_NO_THROW(shown = listening.refresh());
        EXPECT_EQ(shown.main.finalScore, 13 * 1240);
        EXPECT_EQ(shown.qsos, 14);
    }
    // A record that differs is still written.
    b.db().exec(QStringLiteral("UPDATE [Llistes] SET [SUMAPUNTS] = 0 WHERE [ID LLISTA] = ?"), {l});
    b.qso(l, Qso().key("JO21").points(10));
    // This time the record does not hold the new totals, so the listening station writes them:
    // 1249.6 points shown as 1250, and 13 + 2 QSOs.
    listening.refresh();
    EXPECT_EQ(record(b, l).sumaPunts, 1250);
    EXPECT_EQ(record(b, l).qsos, 15);
}

TEST_F(ListTotalsTest, SecondScoresAreStoredWithTheMainOne)
{
    ContestBuilder b;
    b.code(10).multipliers(4);
    const int l = b.list();
    b.qso(l, Qso().points(4).points2(4).key2("B"));
    // Having second points only, this QSO is in QSOS2 but not in QSOS.
    b.qso(l, Qso().points(0).points2(6));
    ListTotals totals = totalsOf(b, l);
    totals.refresh();
    const ListRecord r = record(b, l);
    EXPECT_EQ(r.qsos, 1);
    EXPECT_EQ(r.qsos2, 2);
    EXPECT_EQ(r.sumaPunts2, 10);
    EXPECT_EQ(r.multiplicadors2, 2);  // the second key and the mode worked
    EXPECT_EQ(r.puntuacioFinal2, 20);

    // A change of the second score alone is stored too.
    b.qso(l, Qso().points(0).points2(3).key2("C"));
    totals.refresh();
    // The main score is still 4. The second has 10 + 3 points and the new key C as third
    // multiplier, 13 x 3 = 39.
    EXPECT_EQ(record(b, l).puntuacioFinal2, 39);
}

TEST_F(ListTotalsTest, GravarPuntsLlistaStoresTheCompleteSet)
{
    struct Case {
        const char* name;
        std::function<int(ContestBuilder&)> build;
        // QSOS, NULS, REPETITS, SUMAPUNTS, PUNTUACIO FINAL, QSOS2, SUMAPUNTS2
        QList<std::optional<qint64>> expected;
    };
    const std::vector<Case> cases = {
        {"empty list", [](ContestBuilder& b) { return b.list(); }, {0, 0, 0, 0, 0, std::nullopt, std::nullopt}},
        {"empty last QSO is dropped first", [](ContestBuilder& b) {
             const int l = b.multipliers(4).list();
             // The annulled QSO keeps its 3 points and they are summed, hence 3 + 3 = 6 in the
             // expected set.
             b.qso(l, Qso().points(3).annulled()), b.qso(l, Qso().points(3).at("2026-07-04", "16:00:00"));
             b.qso(l, Qso().points(0).duplicate().at("2026-07-04", "17:00:00"));
             // The latest QSO by time, with neither callsign nor locator. It is removed before
             // counting, so 3 of the 4 remain.
             b.qso(l, Qso().call("").locator("").at("2026-07-04", "18:00:00"));
             return l;
         },
         {3, 1, 1, 6, 6, std::nullopt, std::nullopt}},
        {"a last QSO with a callsign stays", [](ContestBuilder& b) {
             const int l = b.multipliers(4).list();
             // The QSO without a callsign is the earlier one. Only the last is considered for
             // dropping, so both stay.
             b.qso(l, Qso().call("").at("2026-07-04", "16:00:00")), b.qso(l, Qso().at("2026-07-04", "17:00:00"));
             return l;
         },
         {2, 0, 0, 0, 0, std::nullopt, std::nullopt}},
        {"contest 10: scoring QSOs, and all in QSOS2", [](ContestBuilder& b) {
             const int l = b.code(10).multipliers(4).list();
             // Four QSOs score in both sets and four in the second alone. QSOS is 4 plus the
             // duplicate and the annulled one, 6, while QSOS2 has all 10. The points are 4 x 2 = 8
             // and 8 + 4 x 3 = 20.
             for (int i = 0; i < 4; ++i)
                 b.qso(l, Qso().points(2).points2(2));
             for (int i = 0; i < 4; ++i)
                 b.qso(l, Qso().points(0).points2(3));
             b.qso(l, Qso().points(0).points2(0).duplicate()), b.qso(l, Qso().points(0).points2(0).annulled());
             return l;
         },
         {6, 1, 1, 8, 8, 10, 20}},
        {"contest 6, SSB: no second set", [](ContestBuilder& b) {
             const int l = b.code(6).multipliers(4).list(List().mode("SSB"));
             b.qso(l, Qso().points(9));
             return l;
         },
         {1, 0, 0, 9, 9, std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContestBuilder b;
        const int l = c.build(b);
        totalsOf(b, l).GravarPuntsLlista();
        const ListRecord r = record(b, l);
        const QList<std::optional<qint64>> stored = {r.qsos,           r.nuls,  r.repetits, r.sumaPunts,
                                                     r.puntuacioFinal, r.qsos2, r.sumaPunts2};
        EXPECT_EQ(stored, c.expected);
    }
}

// Which QSO is last depends on the contest's exchange: with 1 the serial number decides, with 2
// the time.
TEST_F(ListTotalsTest, TheLastQsoIsTheLastInTheLogsOrder)
{
    ContestBuilder b;
    b.exchange(1);
    const int serials = b.list();
    // Serial 1000 comes after 999, whatever its time.
    b.qso(serials, Qso().serial(1000).call("").locator("").at("2026-07-04", "15:00:00"));
    // Serials have to be compared as numbers; as text, "999" would come after "1000" and the empty
    // QSO would not be last.
    b.qso(serials, Qso().serial(999).at("2026-07-04", "16:00:00"));
    EXPECT_TRUE(dropEmptyLastQso(b.db(), ContestRules::load(b.db(), b.contest()), serials));
    // After the drop, 999 is the last QSO. It has a callsign, so a second call removes nothing.
    EXPECT_FALSE(dropEmptyLastQso(b.db(), ContestRules::load(b.db(), b.contest()), serials));

    b.exchange(2);
    const int timed = b.list();
    b.qso(timed, Qso().serial(2).call("").locator("").at("2026-07-04", "15:00:00"));
    b.qso(timed, Qso().serial(1).at("2026-07-04", "16:00:00"));
    // By time the last QSO is serial 1, which is filled in. The empty one with the higher serial
    // comes earlier and stays.
    EXPECT_FALSE(dropEmptyLastQso(b.db(), ContestRules::load(b.db(), b.contest()), timed));
}

// A station drops only a last QSO it allows (one it made itself), and only
// while nothing of a QSO is in it: another station may have stored a
// callsign, an exchange or just a locator in it.
TEST_F(ListTotalsTest, OnlyAnEmptyLastQsoTheStationAllowsIsDropped)
{
    struct Case {
        const char* what;
        Qso last;
        bool allowed;
        bool dropped;
    };
    const std::vector<Case> cases = {
        {"empty, made here", Qso().call("").locator(""), true, true},
        {"empty, another station's", Qso().call("").locator(""), false, false},
        {"only a locator", Qso().call("").locator("JN11AA"), true, false},
        {"only an exchange", Qso().call("").locator("").received("123"), true, false},
        {"only blanks", Qso().call("  ").locator(" ").received(" "), true, true},
    };
    ContestBuilder b;
    b.exchange(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int l = b.list();
        b.qso(l, Qso().serial(1));
        // Works on a copy, as the case is const. Serial 2 puts the QSO after the filled one, since
        // exchange 1 orders by serial.
        const qint64 last = b.qso(l, Qso(c.last).serial(2));
        qint64 asked = 0;
        EXPECT_EQ(dropEmptyLastQso(b.db(), ContestRules::load(b.db(), b.contest()), l,
                                   [&](qint64 id) {
                                       asked = id;
                                       return c.allowed;
                                   }),
                  c.dropped);
        // The station is asked about the last QSO in every case, even where its contents alone
        // would keep it. The 0 set before would remain if it were not asked.
        EXPECT_EQ(asked, last);
        EXPECT_EQ(b.db().scalar("SELECT count(*) FROM [QSO] WHERE [ID LLISTA] = ?", {l}).toInt(), c.dropped ? 1 : 2);
    }
}

}  // namespace
