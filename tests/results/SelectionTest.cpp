/*
 * Checks the functions that build QSO filters and those that store one in the program state. The
 * first test runs the SQL made from each filter against a small contest, on both views, and
 * compares the keys found. The second passes one state through the writers in turn, so its checks
 * depend on the order of the calls: each step starts from what the one before left.
 */
#include "results/Selection.h"

#include "support/ContestBuilder.h"
#include "support/TempFolder.h"

#include <QSqlRecord>

#include <gtest/gtest.h>

#include <algorithm>

namespace kx {
namespace {

using test::ContestBuilder;
using test::List;
using test::Qso;

class SelectionTest : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
};

TEST_F(SelectionTest, EveryConditionWorksOnBothViews)
{
    ContestBuilder b;
    const int l1 = b.list();
    // A second list in the same contest, so that a filter which ignored the list would find QSOs
    // of the wrong one.
    const int l2 = b.list(List().band(432));
    const qint64 a = b.qso(l1, Qso().call("EA3AAA").at("2026-07-04", "15:00:00"));
    const qint64 c = b.qso(l1, Qso().call("EA3CCC").at("2026-07-05", "09:00:00"));
    const qint64 d = b.qso(l2, Qso().call("EA3DDD").at("2026-07-04", "16:00:00"));
    struct Case {
        // Names the case in the trace of a failure.
        const char* name;
        QsoFilter filter;
        QList<qint64> ids;
    };
    const std::vector<Case> cases = {
        {"one list as the log shows it", selection::listFilter(l1), {a, c}},
        {"one list for the dossier", selection::dossierFilter(l2), {d}},
        {"column names in any case", {"[ID LLISTA] = ? AND QSO.[INDICATIU] = ?", {l1, "EA3CCC"}}, {c}},
        {"a search's days", selection::dateFilter(QDate(2026, 7, 4), QDate(2026, 7, 4)), {a, d}},
        {"a search narrowed by a clause",
         selection::narrowed(selection::dateFilter(QDate(2026, 7, 1), QDate(2026, 7, 31)), "[indicatiu] LIKE ?",
                             {"EA3C%"}),
         {c}},
        {"a clause cannot widen the rest", selection::narrowed(selection::listFilter(l2), "1 OR 1"), {d}},
        {"no selection is the whole view", QsoFilter(), {a, c, d}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The log's view and the search's view must give the same keys for the same filter, since
        // a filter may be used with either.
        for (const QString& view : {selection::viewFor(""), selection::viewFor("Consulta")}) {
            SCOPED_TRACE(view.toStdString());
            QList<qint64> ids;
            const QString sql = selection::selectSql(view, k.filter, "[qso].[ID]");
            for (const QSqlRecord& r : b.db().select(sql, k.filter.params))
                ids << r.value(0).toLongLong();
            // The filters set no order, so the keys are sorted before they are compared with the
            // expected ones, written in ascending order.
            std::sort(ids.begin(), ids.end());
            EXPECT_EQ(ids, k.ids);
        }
    }
}

TEST_F(SelectionTest, WritersReplaceTheSelectionAsAWhole)
{
    ProgramState s;
    s.ModeVista = "Consulta";
    s.FiltreQSOs = {"[DATA] >= ?", {QDate(2026, 1, 1)}};
    s.DescripcioFiltre = "del 01/01/26";
    s.GridPropi = "JN11";

    // Choosing a list clears the search's mode and description but leaves GridPropi, which still
    // holds JN11 afterwards.
    selection::selectList(s, 57);
    EXPECT_EQ(s.ModeVista, "");
    EXPECT_EQ(s.FiltreQSOs.where, "[qso].[id] > 0 AND [id llista] = ?");
    EXPECT_EQ(s.FiltreQSOs.params, QVariantList{57});
    EXPECT_EQ(s.DescripcioFiltre, "");
    EXPECT_EQ(s.GridPropi, "JN11");

    selection::selectSearch(s, selection::dateFilter(QDate(2026, 7, 4), QDate(2026, 7, 5)), "del 04/07/26 al 05/07/26",
                            "JN01AB");
    EXPECT_EQ(s.ModeVista, "Consulta");
    EXPECT_EQ(s.DescripcioFiltre, "del 04/07/26 al 05/07/26");
    // Six characters are cut to four, JN01AB to JN01; the empty locator of the next search empties
    // the field.
    EXPECT_EQ(s.GridPropi, "JN01");
    selection::selectSearch(s, QsoFilter(), "del", "");
    EXPECT_EQ(s.GridPropi, "");

    selection::selectForDossier(s, 12);
    EXPECT_EQ(s.ModeVista, "DOSSIER");
    EXPECT_EQ(s.LlistaActual, 12);
    EXPECT_EQ(s.FiltreQSOs.where, "[ID LLISTA] = ?");
    EXPECT_EQ(s.DescripcioFiltre, "del");  // the dossier leaves it

    // Ending the dossier resets the mode but keeps a filter in place; clear() is what empties it.
    selection::endDossier(s);
    EXPECT_EQ(s.ModeVista, "");
    EXPECT_FALSE(s.FiltreQSOs.isEmpty());

    selection::clear(s);
    EXPECT_EQ(s.ModeVista, "");
    EXPECT_TRUE(s.FiltreQSOs.isEmpty());
    EXPECT_EQ(s.DescripcioFiltre, "");
}

}  // namespace
}  // namespace kx
