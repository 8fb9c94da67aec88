/*
 * Tests how search criteria become a database filter and a Spanish sentence describing it. The
 * first test checks the output of buildSearch alone: the description and the bound values, in the
 * order of their clauses. The second runs the filter through selection::selectSql over the QSOs of
 * two contests and compares the callsigns found. Typed text must travel as bound values and never
 * as SQL or wildcards, and both tests hold cases for that.
 */
#include "results/QsoSearch.h"

#include "log/SearchView.h"
#include "results/Selection.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::Part;
using kx::test::Qso;

namespace {

TEST(QsoSearchRules, EachCriterionAddsItsClauseAndItsDescription)
{
    const QDate first(2026, 1, 1);
    const QDate last(2026, 7, 31);
    struct Case {
        const char* name;
        std::function<void(SearchCriteria&)> set;
        QString description;
        QVariantList extraParams;
    };
    // Each case lists only the values that follow the two dates. An empty own callsign or a
    // locator of three characters counts as not given and adds nothing. The square is bound in
    // capitals but described as typed, typed wildcards are escaped inside the surrounding percent
    // signs, and the distance text is bound as a number.
    const std::vector<Case> cases = {
        {"dates only", [](SearchCriteria&) {}, "del 01/01/26 al 31/07/26", {}},
        {"own callsign", [](SearchCriteria& c) { c.ownCall = "EA3XYZ"; }, "del 01/01/26 al 31/07/26, de EA3XYZ",
         {"EA3XYZ"}},
        {"own callsign left empty", [](SearchCriteria& c) { c.ownCall = ""; }, "del 01/01/26 al 31/07/26", {}},
        {"own square", [](SearchCriteria& c) { c.ownLocator = "JN11"; }, "del 01/01/26 al 31/07/26, desde JN11",
         {"JN11"}},
        {"own locator", [](SearchCriteria& c) { c.ownLocator = "JN11AB"; },
         "del 01/01/26 al 31/07/26, desde JN11AB", {"JN11AB"}},
        {"own locator of three characters", [](SearchCriteria& c) { c.ownLocator = "JN1"; },
         "del 01/01/26 al 31/07/26", {}},
        {"part of a callsign", [](SearchCriteria& c) { c.callPart = "KZ"; }, "del 01/01/26 al 31/07/26 con KZ",
         {"%KZ%"}},
        {"wildcards typed", [](SearchCriteria& c) { c.callPart = "A%_"; }, "del 01/01/26 al 31/07/26 con A%_",
         {"%A\\%\\_%"}},
        {"square", [](SearchCriteria& c) { c.square = "jn01"; }, "del 01/01/26 al 31/07/26 con jn01", {"JN01"}},
        {"band", [](SearchCriteria& c) { c.bandMhz = 144; c.bandText = "144 MHz"; },
         "del 01/01/26 al 31/07/26 en 144 MHz", {144}},
        {"mode", [](SearchCriteria& c) { c.mode = "FM"; }, "del 01/01/26 al 31/07/26 en FM", {"FM"}},
        {"distance", [](SearchCriteria& c) { c.minDistance = "150"; },
         "del 01/01/26 al 31/07/26 de más de 150 Kms.", {150.0}},
        {"all in order", [](SearchCriteria& c) { c.ownCall = "EA3XYZ"; c.square = "JN11"; c.mode = "SSB"; },
         "del 01/01/26 al 31/07/26, de EA3XYZ con JN11 en SSB", {"EA3XYZ", "JN11", "SSB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchCriteria criteria;
        criteria.first = first;
        criteria.last = last;
        c.set(criteria);
        const SearchResult r = buildSearch(criteria);
        EXPECT_EQ(r.description, c.description);
        // The two dates are bound in every search and come first. The order matters, because each
        // value is matched to its placeholder by position.
        EXPECT_EQ(r.filter.params, (QVariantList{first, last} + c.extraParams));
        EXPECT_TRUE(searchview::wellFormed(r.filter)) << r.filter.where.toStdString();
    }
}

// Two contests with differing dates, bands, modes and own locators, so that most criteria can tell
// them apart. Both builders write to the same database, in the folder declared first.
class QsoSearchTest : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
    ContestBuilder first;
    ContestBuilder second;

    QsoSearchTest()
    {
        const int a = first.list();
        first.qso(a, Qso().call("EA3KZA").locator("JN11AA").qrb(100).at("2026-07-04", "15:00:00"));
        first.qso(a, Qso().call("F6ABC").locator("JN12AA").qrb(300).at("2026-07-04", "16:00:00"));
        // The percent sign in this callsign is what the wildcard cases look for.
        first.qso(a, Qso().call("EA3A%B").locator("JN01AA").qrb(50).at("2026-07-04", "17:00:00"));
        // The own locator belongs to the contest part, so the QSO below is tied to part 1 to be
        // found by JN01.
        second.part(Part().from("2026-08-01", "14:00:00").to("2026-08-02", "14:00:00").locator("JN01XX"));
        const int b = second.list(test::List().band(432));
        second.qso(b, Qso().call("EB5KZ").locator("IN80AA").qrb(400).mode("CW").part(1).at("2026-08-01", "18:00:00"));
    }
    // Returns the callsigns a search finds. The dates cover all of 2026 unless the callback
    // narrows them.
    QStringList found(const std::function<void(SearchCriteria&)>& set) const
    {
        SearchCriteria c;
        c.first = QDate(2026, 1, 1);
        c.last = QDate(2026, 12, 31);
        set(c);
        const SearchResult r = buildSearch(c);
        QStringList calls;
        // Asking through the first contest's connection still reaches the second contest's QSOs.
        // Sorting by date and time makes the result comparable as an ordered list.
        for (const QSqlRecord& row :
             first.db().select(selection::selectSql("[LLIBRE CONSULTA]", r.filter, "[INDICATIU]")
                                   + " ORDER BY [DATA], [HORA]",
                               r.filter.params))
            calls << row.value(0).toString();
        return calls;
    }
};

TEST_F(QsoSearchTest, SelectsQsosOfEveryContestByTheCriteria)
{
    struct Case {
        const char* name;
        std::function<void(SearchCriteria&)> set;
        QStringList calls;
    };
    // Were wildcards not escaped, "A%" would also find EA3KZA and F6ABC, and "3_" would find
    // EA3KZA and EA3A%B. The quote case would return every QSO if its text became part of the SQL.
    // Both limits are inclusive: the single day 1 August finds EB5KZ, and a distance of 300 finds
    // F6ABC at exactly 300.
    const std::vector<Case> cases = {
        {"the whole year", [](SearchCriteria&) {}, {"EA3KZA", "F6ABC", "EA3A%B", "EB5KZ"}},
        {"dates inclusive", [](SearchCriteria& c) { c.first = c.last = QDate(2026, 8, 1); }, {"EB5KZ"}},
        {"first after last", [](SearchCriteria& c) { c.first = QDate(2026, 9, 1); c.last = QDate(2026, 8, 1); }, {}},
        {"a part of a callsign anywhere", [](SearchCriteria& c) { c.callPart = "KZ"; }, {"EA3KZA", "EB5KZ"}},
        {"an empty part matches all", [](SearchCriteria& c) { c.callPart = ""; },
         {"EA3KZA", "F6ABC", "EA3A%B", "EB5KZ"}},
        {"a percent sign matches itself", [](SearchCriteria& c) { c.callPart = "A%"; }, {"EA3A%B"}},
        {"an underscore matches itself", [](SearchCriteria& c) { c.callPart = "3_"; }, {}},
        {"a quote is a value", [](SearchCriteria& c) { c.callPart = "' OR '1'='1"; }, {}},
        {"own square", [](SearchCriteria& c) { c.ownLocator = "JN01"; }, {"EB5KZ"}},
        {"own locator", [](SearchCriteria& c) { c.ownLocator = "JN11CK"; }, {"EA3KZA", "F6ABC", "EA3A%B"}},
        {"correspondent square", [](SearchCriteria& c) { c.square = "JN12"; }, {"F6ABC"}},
        {"band", [](SearchCriteria& c) { c.bandMhz = 432; c.bandText = "432 MHz"; }, {"EB5KZ"}},
        {"mode", [](SearchCriteria& c) { c.mode = "CW"; }, {"EB5KZ"}},
        {"distance from", [](SearchCriteria& c) { c.minDistance = "300"; }, {"F6ABC", "EB5KZ"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(found(c.set), c.calls);
    }
}

}  // namespace
