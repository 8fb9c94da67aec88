/*
 * Follows the points of a QSO through three stages: PuntsQSO works them out from values in memory,
 * pointFields decides which of the columns PUNTS and PUNTS2 receive them, and QsoScorer finds the
 * rules in the database and stores the result. The first two are tested with plain tables and no
 * database, the last with a contest built in a temporary folder. An empty optional and a zero mean
 * different things at every stage: no points at all against a score of 0, or a column left alone
 * against one overwritten.
 */
#include "scoring/Points.h"

#include "shell/Locators.h"
#include "shell/ProgramState.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::List;
using kx::test::Part;
using kx::test::Qso;

namespace {

// The inputs of one scoring, each row of a table changing what it needs.
struct Inputs {
    ContestRules contest;
    QsoValues qso;
    // Reset to empty, this stands for a QSO outside every part, which scores 0.
    std::optional<PartRow> part = PartRow{1, 1, QStringLiteral("JN11CK")};
    std::optional<ModeRow> mode;
    std::optional<SpecialStation> special;
    RegionalFlags regional;
    double factor = 1.0;

    // The starting point of every row: both locators are equal, which counts as 1 km, so method 1
    // gives 1 * 2.0 = 2.0 points. An expected 2.0 in the table therefore means that the row's
    // change had no effect on the points.
    Inputs()
    {
        contest.metodePuntuacio = 1;
        contest.puntsKm = 2.0;
        contest.puntsQso = 3.0;
        qso.periode = 1;
        qso.qthLocator = QStringLiteral("JN11CK");
        qso.mode = QStringLiteral("SSB");
        qso.indicatiuNet = QStringLiteral("EA3AAA");
    }
};

// The factor multiplies the points of the QSO: 1.5 turns the usual 2.0 into 3.0. An empty factor
// is not read as 1 but leaves the QSO without points.
ModeRow modeRow(std::optional<double> factor)
{
    return ModeRow{QStringLiteral("FM"), QStringLiteral("F"), factor, 0};
}

// Only values above zero act. Fixed points replace those of the method and the mode factor, then
// the station's factor multiplies: (5, 2) gives 10 even with no locator, (0, 3) gives 2.0 * 3 = 6,
// and (0, 0) or (-4, -1) leave 2.0.
SpecialStation station(std::optional<double> points, std::optional<double> factor)
{
    return SpecialStation{QStringLiteral("EA3AAA"), false, points, factor};
}

// Whole numbers as plain ints and Null as an empty QVariant, for comparing.
QVariant plain(const QVariant& v)
{
    // Whatever numeric type the variant holds, the result is an int, so stored figures compare
    // equal to the literals in the tables. The Null test comes first because toInt would turn Null
    // into 0 and hide the difference.
    return v.isNull() ? QVariant() : QVariant(v.toInt());
}

TEST(PuntsQSO, EveryRuleOfThePointsOfOneQso)
{
    using Change = std::function<void(Inputs&)>;
    // In points, an empty value demands that PuntsQSO returns no points, which is not the same as
    // 0.0. In punts2 it demands that no second score is given, as in the rows outside contest 10
    // that are not cut short with a zero.
    struct Case {
        const char* name;
        Change change;
        std::optional<double> points;
        std::optional<int> punts2;
    };
    // Expected distances come from the same function the scoring relies on, so the table checks
    // how a distance is used, not how it is measured. They must exceed 1 km, or they could not be
    // told from the distance of equal locators.
    const int km = CalculaQRB(QStringLiteral("JN11CK"), QStringLiteral("IN80DO"));
    ASSERT_GT(km, 1);
    // IN80LL stands for the centre of the square IN80; the row that gives only the four characters
    // must score this distance.
    const int square = CalculaQRB(QStringLiteral("JN11CK"), QStringLiteral("IN80LL"));
    ASSERT_GT(square, 1);
    // The first four rows end the scoring early: duplicate, annulled or outside every part gives
    // 0.0 and a second score of 0, even with a special station worth 5 points. Further down, a
    // missing or invalid locator also gives 0.0, whereas a missing rate gives no points.
    const std::vector<Case> cases = {
        {"duplicate scores 0", [](Inputs& i) { i.qso.repetit = true; }, 0.0, 0},
        {"annulled scores 0", [](Inputs& i) { i.qso.nul = true; }, 0.0, 0},
        {"outside every part scores 0", [](Inputs& i) { i.part.reset(); }, 0.0, 0},
        {"duplicate with a special station still 0",
         [](Inputs& i) { i.qso.repetit = true, i.special = station(5.0, 2.0); }, 0.0, 0},
        // Method 1: distance from the part's own locator times the rate.
        {"per km, equal locators are 1 km", [](Inputs&) {}, 2.0, std::nullopt},
        {"per km, distance from the part's locator",
         [](Inputs& i) { i.qso.qthLocator = QStringLiteral("IN80DO"); }, 2.0 * km, std::nullopt},
        {"per km, no locator", [](Inputs& i) { i.qso.qthLocator.clear(); }, 0.0, std::nullopt},
        {"per km, invalid locator", [](Inputs& i) { i.qso.qthLocator = QStringLiteral("JN1ACK"); }, 0.0,
         std::nullopt},
        // A square alone, as REG1TEST logs may give it, scores from its centre.
        {"per km, a square", [](Inputs& i) { i.qso.qthLocator = QStringLiteral("IN80"); }, 2.0 * square,
         std::nullopt},
        {"per km, no rate gives no points", [](Inputs& i) { i.contest.puntsKm.reset(); }, std::nullopt,
         std::nullopt},
        // Method 2.
        {"per QSO", [](Inputs& i) { i.contest.metodePuntuacio = 2; }, 3.0, std::nullopt},
        {"contest 16, equal exchanges",
         [](Inputs& i) {
             // Code 16 replaces the contest's 3.0 points per QSO by 1 for equal exchanges and 2
             // for different ones.
             i.contest.metodePuntuacio = 2, i.contest.codiPredefinit = 16;
             i.qso.controlEnviat = QStringLiteral("B"), i.qso.controlRebut = QStringLiteral("B");
         },
         1.0, std::nullopt},
        {"contest 16, different exchanges",
         [](Inputs& i) {
             i.contest.metodePuntuacio = 2, i.contest.codiPredefinit = 16;
             i.qso.controlEnviat = QStringLiteral("B"), i.qso.controlRebut = QStringLiteral("T");
         },
         2.0, std::nullopt},
        {"contest 16, exchanges differing in case",
         [](Inputs& i) {
             // The comparison is exact, so B and b are different exchanges and score 2.
             i.contest.metodePuntuacio = 2, i.contest.codiPredefinit = 16;
             i.qso.controlEnviat = QStringLiteral("B"), i.qso.controlRebut = QStringLiteral("b");
         },
         2.0, std::nullopt},
        {"contest 16, a missing exchange",
         [](Inputs& i) {
             i.contest.metodePuntuacio = 2, i.contest.codiPredefinit = 16;
             // Only the sent exchange is filled in; the empty received one counts as different.
             i.qso.controlEnviat = QStringLiteral("B");
         },
         2.0, std::nullopt},
        // Method 3 and others.
        {"by hand", [](Inputs& i) { i.contest.metodePuntuacio = 3, i.qso.punts = 7.0; }, 7.0, std::nullopt},
        {"by hand, nothing entered", [](Inputs& i) { i.contest.metodePuntuacio = 3; }, std::nullopt,
         std::nullopt},
        {"unknown method", [](Inputs& i) { i.contest.metodePuntuacio = 4; }, 0.0, std::nullopt},
        // Mode factor.
        {"mode factor", [](Inputs& i) { i.mode = modeRow(1.5); }, 3.0, std::nullopt},
        {"mode factor without value", [](Inputs& i) { i.mode = modeRow(std::nullopt); }, std::nullopt,
         std::nullopt},
        // Special stations.
        {"special station: fixed points times its factor, not the mode's",
         [](Inputs& i) { i.qso.qthLocator.clear(), i.mode = modeRow(3.0), i.special = station(5.0, 2.0); }, 10.0,
         std::nullopt},
        {"special station: factor only", [](Inputs& i) { i.special = station(0.0, 3.0); }, 6.0, std::nullopt},
        {"special station: nothing set", [](Inputs& i) { i.special = station(0.0, 0.0); }, 2.0, std::nullopt},
        {"special station: negative values change nothing",
         [](Inputs& i) { i.special = station(-4.0, -1.0); }, 2.0, std::nullopt},
        {"contest 6: station factor skips an SSB QSO",
         [](Inputs& i) { i.contest.codiPredefinit = 6, i.special = station(0.0, 3.0); }, 2.0, std::nullopt},
        {"contest 6: station factor applies to FM",
         [](Inputs& i) {
             // In FM the station's factor applies, 2.0 * 3.0 = 6.0; in the row before, the same
             // station left the default SSB QSO at 2.0. Fixed points do not look at the mode, but
             // in SSB the factor is still skipped, hence 5.0 and not 15.0 in the next row.
             i.contest.codiPredefinit = 6, i.qso.mode = QStringLiteral("FM"), i.special = station(0.0, 3.0);
         },
         6.0, std::nullopt},
        {"contest 6: fixed points apply to every mode",
         [](Inputs& i) { i.contest.codiPredefinit = 6, i.special = station(5.0, 3.0); }, 5.0, std::nullopt},
        // List factor.
        {"list factor", [](Inputs& i) { i.factor = 1.5; }, 3.0, std::nullopt},
        // Contest 10: the regional score, before the list factor.
        {"contest 10: regional station, a half to the even neighbour up",
         [](Inputs& i) {
             // 7.5 lies halfway between 7 and 8 and goes to the even 8. The list factor of 2
             // touches only the full points, 7.5 * 2 = 15.0; applied to the second score as well
             // it would give 15 there.
             i.contest.codiPredefinit = 10, i.contest.metodePuntuacio = 2, i.contest.puntsQso = 7.5;
             i.regional.estacioCatalana = true, i.factor = 2.0;
         },
         15.0, 8},
        {"contest 10: regional station, a half to the even neighbour down",
         [](Inputs& i) {
             // Together with the 7.5 above this pins the rounding to even: rounding halves up
             // would give 7 here instead of 6.
             i.contest.codiPredefinit = 10, i.contest.metodePuntuacio = 2, i.contest.puntsQso = 6.5;
             i.regional.estacioCatalana = true;
         },
         6.5, 6},
        {"contest 10: regional exchange received",
         [](Inputs& i) {
             // With the station itself not regional, the received exchange decides: the 2.0 points
             // count as 2 here and as 0 in the two rows that follow, while the full points stay
             // 2.0 in all three.
             i.contest.codiPredefinit = 10, i.qso.controlRebut = QStringLiteral("ACA");
             i.regional.receivedIsCata = true;
         },
         2.0, 2},
        {"contest 10: other exchange received",
         [](Inputs& i) { i.contest.codiPredefinit = 10, i.qso.controlRebut = QStringLiteral("A"); }, 2.0, 0},
        {"contest 10: no exchange received", [](Inputs& i) { i.contest.codiPredefinit = 10; }, 2.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row, so that a change made by one row cannot leak into the next.
        Inputs in;
        c.change(in);
        const QsoPoints p = PuntsQSO(in.contest, in.qso, in.part, in.mode, in.special, in.regional, in.factor);
        // Stops the test on a mismatch, because the lines below read both values and an empty
        // optional must not be dereferenced.
        ASSERT_EQ(p.points.has_value(), c.points.has_value());
        if (c.points) {
            EXPECT_DOUBLE_EQ(*p.points, *c.points);
        }
        EXPECT_EQ(p.punts2, c.punts2);
    }
}

// The optional around punts2 says whether the column is written at all; the variant inside is the
// value to write. An ordinary contest leaves PUNTS2 alone even when PuntsQSO returned a zero for
// it.
TEST(PuntsQSO, OneRuleDecidesTheFieldsOfEveryWriter)
{
    ContestRules ordinary;
    ContestRules regional;
    regional.codiPredefinit = 10;
    struct Case {
        const char* name;
        // A reference, so the two rule sets are declared before the table and have to outlive it.
        const ContestRules& contest;
        QsoPoints points;
        PointFields expected;
    };
    // In contest 10 the two scores change places: from 15.0 full points and a regional 8, PUNTS
    // gets the 8 and PUNTS2 the 15. Elsewhere the points are rounded to a whole number, halves to
    // the even side: 2.5 to 2 and 3.5 to 4.
    const std::vector<Case> cases = {
        {"points go to PUNTS, PUNTS2 untouched", ordinary, {12.0, std::nullopt}, {12, std::nullopt}},
        {"a half rounds to even, down", ordinary, {2.5, std::nullopt}, {2, std::nullopt}},
        {"a half rounds to even, up", ordinary, {3.5, std::nullopt}, {4, std::nullopt}},
        {"zero exit keeps PUNTS2", ordinary, {0.0, 0}, {0, std::nullopt}},
        {"no points stay Null", ordinary, {std::nullopt, std::nullopt}, {QVariant(), std::nullopt}},
        {"contest 10: regional score in PUNTS, full points in PUNTS2", regional, {15.0, 8}, {8, QVariant(15)}},
        {"contest 10: zero exit clears both", regional, {0.0, 0}, {0, QVariant(0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PointFields f = pointFields(c.contest, c.points);
        EXPECT_EQ(plain(f.punts), c.expected.punts);
        // Checks first whether the column is to be written, then its value, since the value may
        // only be read when there is one.
        EXPECT_EQ(f.punts2.has_value(), c.expected.punts2.has_value());
        if (f.punts2) {
            EXPECT_EQ(plain(*f.punts2), *c.expected.punts2);
        }
    }
}

class QsoScorerTest : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
    // Declared after folder because members are built in order, and the folder must be in place
    // before the builder.
    ContestBuilder contest;

    // Gives the scorer a QSO as it is stored in LLIBRE, read after the insert. The id must exist,
    // as first() needs at least one row.
    QsoValues row(qint64 id) const
    {
        return QsoValues::fromRecord(
            contest.db().select(QStringLiteral("SELECT * FROM [LLIBRE] WHERE [ID] = ?"), {id}).first());
    }
    // Reads the columns back from QSO rather than trusting values in memory, PUNTS first, in the
    // order of the tables' expected lists.
    QVariantList stored(qint64 id) const
    {
        const QSqlRecord r =
            contest.db().select(QStringLiteral("SELECT [PUNTS], [PUNTS2] FROM [QSO] WHERE [ID] = ?"), {id}).first();
        return {plain(r.value(0)), plain(r.value(1))};
    }
};

TEST_F(QsoScorerTest, FindsTheRowsOfTheQsoAndStoresItsPoints)
{
    // At 1 point per km, equal locators give 1 point before the mode factor: 2 in SSB, 1 in FM.
    // The special station has fixed points of 50 and a factor of 0, which changes nothing.
    contest.method(1).pointsPerKm(1.0).mode("SSB", "S", 2.0).mode("FM", "F", 1.0).special("EA3SPC", true, 50, 0);
    const int first = contest.list();
    const int other = contest.list();
    // The second list is worked from another site in its part 1.
    contest.db().exec(QStringLiteral("UPDATE [Periodes] SET [QTH LOCATOR] = 'IN80DO' WHERE [NUM LLISTA] = ?"),
                      {other});
    const int km = CalculaQRB(QStringLiteral("IN80DO"), QStringLiteral("JN11CK"));

    struct Case {
        const char* name;
        int list;
        Qso qso;
        QVariantList expected;  // PUNTS, PUNTS2
    };
    // The first row stores 9 in PUNTS2 beforehand and expects it to survive, since an ordinary
    // contest does not write that column. The second row has the same locator as the first but
    // scores the whole distance, because its list's part has another site.
    const std::vector<Case> cases = {
        {"own list's locator, mode by first letter", first, Qso().locator("JN11CK").mode("SSB").points2(9),
         {2, 9}},
        {"another list's locator", other, Qso().locator("JN11CK").mode("FM"), {km, QVariant()}},
        {"mode letter in any case", first, Qso().locator("JN11CK").mode("ssb"), {2, QVariant()}},
        {"special station by cleaned callsign", first, Qso().call("ea3spc/p").locator("JN11CK"), {50, QVariant()}},
        {"part 0 scores nothing", first, Qso().part(0), {0, QVariant()}},
    };
    // One scorer serves the QSOs of both lists, so it has to pick the part by the list of each QSO
    // it is given. It is made after the locator of the second list was changed.
    const QsoScorer scorer(contest.db(), ContestRules::load(contest.db(), contest.contest()), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = contest.qso(c.list, c.qso);
        scorer.scoreAndStore(row(id), 1.0);
        EXPECT_EQ(stored(id), c.expected);
    }
}

TEST_F(QsoScorerTest, Contest10KeepsTheRegionalScoreInPunts)
{
    contest.code(10).method(2).pointsPerQso(4.0);
    const int list = contest.list();
    struct Case {
        const char* name;
        bool estacioCatalana;
        Qso qso;
        QVariantList expected;
    };
    // The 4 points of a QSO stay in PUNTS2, and PUNTS holds them only if the exchange or the
    // station is regional. The duplicate row starts with 4 in both columns, so that its zeros must
    // have been written by the scorer.
    const std::vector<Case> cases = {
        {"regional exchange received", false, Qso().received("ACA"), {4, 4}},
        {"other exchange received", false, Qso().received("A"), {0, 4}},
        {"regional station scores every QSO", true, Qso().received("A"), {4, 4}},
        {"duplicate clears both", false, Qso().received("ACA").duplicate().points(4).points2(4), {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made for each row because the regional flag is fixed when the scorer is constructed.
        const QsoScorer scorer(contest.db(), ContestRules::load(contest.db(), contest.contest()), c.estacioCatalana);
        const qint64 id = contest.qso(list, c.qso);
        scorer.scoreAndStore(row(id), 1.0);
        EXPECT_EQ(stored(id), c.expected);
        // The shared program state must follow the regional score, which in this contest is what
        // PUNTS holds, the first of the two expected values.
        EXPECT_EQ(state().Punts2QSO, c.expected.first().toInt());
    }
}

TEST_F(QsoScorerTest, PartsWithoutAListAreFoundByContest)
{
    const int list = contest.list();
    // Takes the list number from every part, so only the contest can lead to it. No WHERE is
    // needed, as this test has a single contest.
    contest.db().exec(QStringLiteral("UPDATE [Periodes] SET [NUM LLISTA] = NULL, [QTH LOCATOR] = 'JN11CK'"));
    const QsoScorer scorer(contest.db(), ContestRules::load(contest.db(), contest.contest()), false);
    const qint64 id = contest.qso(list, Qso().locator("JN11CK"));
    // A score of 1 proves that the part was found, for without one the QSO would score 0. fields()
    // returns the values to write, so the result is checked here without reading the row back.
    EXPECT_EQ(plain(scorer.fields(row(id), 1.0).punts), QVariant(1));
}

}  // namespace
