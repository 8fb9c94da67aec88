/*
 * Checks the figures drawn from a list's distances, squares and countries: the best DX, the
 * average distance and the counts of different squares and countries. The first test logs small
 * lists and compares the four figures with values worked out by hand, once with the indexes on
 * squares and countries and once without. The second measures the database steps that reading the
 * best DX takes in a short and a long list, and expects nearly the same number. Annulled and
 * duplicate QSOs count for none of the figures.
 */
#include "scoring/DistanceFigures.h"

#include "support/ContestBuilder.h"
#include "support/StatementLog.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::Qso;

namespace {

class DistanceFiguresTest : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
};

TEST_F(DistanceFiguresTest, FiguresOfTheValidQsos)
{
    struct Case {
        const char* name;
        // Fills the list whose id it is given. It gets the builder as well, so that a case can log
        // into a second list of the same contest.
        std::function<void(ContestBuilder&, int)> log;
        // Stays empty when no valid QSO has a distance; 0 and NULL both stand for none.
        std::optional<BestDx> best;
        double average;
        int squares;
        int countries;
    };
    // In the case of the longest, the NULL distance is left out of the divisor: 2568 / 3 = 856,
    // not 2568 / 4. JN03AA and jn03BB are one square and F and f one country, so both counts are
    // 2. In the callsign case, the backslash in the expected text keeps the compiler from reading
    // a trigraph where its characters meet.
    const std::vector<Case> cases = {
        {"empty list", [](ContestBuilder&, int) {}, std::nullopt, 0, 0, 0},
        {"no distances, no locators",
         [](ContestBuilder& b, int l) {
             b.qso(l, Qso().locator("").qrb(0)), b.qso(l, Qso().locator("").qrb(0));
         },
         std::nullopt, 0, 0, 0},
        {"the longest, first of equals, average of those with a distance",
         [](ContestBuilder& b, int l) {
             b.qso(l, Qso().call("EA3AAA").locator("JN11CK").qrb(100).dxcc("EA"));
             b.qso(l, Qso().call("F6ABC").locator("JN03AA").qrb(1234).dxcc("F"));
             b.qso(l, Qso().call("F6XYZ").locator("jn03BB").qrb(1234).dxcc("f"));
             b.qso(l, Qso().call("EA3BBB").locator("").qrb(QVariant()).dxcc(""));
         },
         BestDx{"F6ABC", "JN03AA", 1234}, (100 + 1234 + 1234) / 3.0, 2, 2},
        {"duplicates and annulled QSOs never count",
         [](ContestBuilder& b, int l) {
             b.qso(l, Qso().call("EA3AAA").locator("JN11CK").qrb(100).dxcc("EA"));
             b.qso(l, Qso().call("G4ABC").locator("IO91AA").qrb(1500).dxcc("G").duplicate());
             b.qso(l, Qso().call("DL1ABC").locator("JO50AA").qrb(1600).dxcc("DL").annulled());
         },
         BestDx{"EA3AAA", "JN11CK", 100}, 100, 1, 1},
        {"squares and countries only of duplicates or annulled QSOs, between and among counted ones",
         [](ContestBuilder& b, int l) {
             b.qso(l, Qso().call("EA3AAA").locator("JN01AA").qrb(10).dxcc("EA"));
             // JN02 and EA6 occur only here, on a duplicate, so counting either would make 3
             // instead of 2. The annulled jn03aa falls in with the valid JN03AB and must neither
             // add a square nor hide the valid one.
             b.qso(l, Qso().call("EA3AAA").locator("JN02AA").qrb(20).dxcc("EA6").duplicate());
             b.qso(l, Qso().call("F6ABC").locator("jn03aa").qrb(30).dxcc("f").annulled());
             b.qso(l, Qso().call("F6ABD").locator("JN03AB").qrb(40).dxcc("F"));
             b.qso(l, Qso().call("F6ABE").locator("JN04AA").qrb(50).dxcc("F").annulled());
             // Goes into another list with a distance above the expected 40, so a read that forgot
             // to filter by list would show it as the best.
             b.qso(b.list(), Qso().call("G4ABC").locator("IO91AA").qrb(60).dxcc("G"));
         },
         BestDx{"F6ABD", "JN03AB", 40}, 25, 2, 2},
        {"a best DX without a callsign",
         [](ContestBuilder& b, int l) { b.qso(l, Qso().set("INDICATIU", QVariant()).locator("JN11CK").qrb(5)); },
         BestDx{"<?\?>", "JN11CK", 5}, 5, 1, 0},
        {"a best DX with an empty callsign",
         [](ContestBuilder& b, int l) { b.qso(l, Qso().call("").locator("JN11CK").qrb(5)); },
         BestDx{"", "JN11CK", 5}, 5, 1, 0},
    };
    // Counted alike in a file of an earlier build, still without the
    // indexes the counts seek by.
    for (const bool indexed : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(indexed ? "indexed" : "without the indexes");
            ContestBuilder b;
            // The brackets make the dot part of the index name; bare, SQLite would take QSO for a
            // database name. IF EXISTS lets the drop be repeated for each case.
            if (!indexed)
                b.db().execScript(QStringLiteral("DROP INDEX IF EXISTS [QSO.ix_list_grid]; "
                                                 "DROP INDEX IF EXISTS [QSO.ix_list_country];"));
            const int l = b.list();
            c.log(b, l);
            const DistanceFigures f(b.db(), l);
            EXPECT_EQ(f.MillorDX(), c.best);
            EXPECT_DOUBLE_EQ(f.MitjaQSO(), c.average);
            EXPECT_EQ(f.QuinsQTHs(), c.squares);
            EXPECT_EQ(f.QuinsDXCC(), c.countries);
        }
}

// A listening station reads the best DX at every refresh: the read goes
// through the QSOs of the longest distance only, never through those that
// have none (a list logged without locators has all of them so).
TEST_F(DistanceFiguresTest, TheBestDxIsReadAtTheSameCostWhateverTheQsosWithoutDistance)
{
    struct Case {
        const char* name;
        QVariant longest;  // of one QSO among the others
        std::optional<BestDx> best;
    };
    const std::vector<Case> cases = {
        {"no QSO with a distance", 0, std::nullopt},
        {"one QSO with a distance", 250, BestDx{"DL1ABC", "JO50AA", 250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Slot 0 is for the list of 10 QSOs, slot 1 for the one of 300.
        qint64 steps[2] = {};
        for (const int withoutDistance : {10, 300}) {
            ContestBuilder b;
            const int l = b.list();
            b.qso(l, Qso().call("EA3AAA").locator("").qrb(0));
            // With a longest of 0 this QSO has no distance either, which gives the first case its
            // list without a best DX.
            b.qso(l, Qso().call("DL1ABC").locator("JO50AA").qrb(c.longest));
            // Starts at 2 because two QSOs are already in, so the list ends up with exactly 10 or
            // 300.
            for (int n = 2; n < withoutDistance; ++n)
                b.qso(l, Qso().call(QStringLiteral("EA3A%1").arg(n)).locator("").qrb(0));
            // Made after the list is filled, so that the inserts, which do grow with the list,
            // stay out of the count.
            const test::StatementLog read(b.db());
            EXPECT_EQ(DistanceFigures(b.db(), l).MillorDX(), c.best);
            steps[withoutDistance == 10 ? 0 : 1] = read.steps();
        }
        // Guards the next check: a log that counted nothing would give 0 and 0 and pass it.
        EXPECT_GT(steps[0], 0);
        // The margin of 10 allows for small differences; stepping through the 290 further QSOs
        // would go far beyond it.
        EXPECT_LE(steps[1], steps[0] + 10) << "of 10 QSOs " << steps[0] << ", of 300 " << steps[1];
    }
}

}  // namespace
