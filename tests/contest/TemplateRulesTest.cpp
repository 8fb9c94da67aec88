/*
 * Checks which wizard controls a template code fixes, how the category changes the final score
 * method, and when the repetition frames can be used. The rules are plain functions from input
 * values to results, so the tests need no window or database: controls are just names looked up in
 * the result. Each test is a table of inputs and expected outputs.
 */
#include "contest/TemplateRules.h"

#include <gtest/gtest.h>

using namespace kx;

namespace {

// A contest with every group chosen: serial exchange, points per km, each
// list on its own, locator squares, once, per-mode once.
RuleInputs chosen(int codi)
{
    // Values are assigned by position: the code first, then the six groups in the order given
    // above. Reordering fields of the same type in RuleInputs would still compile but change what
    // the tests ask.
    return {codi, 1, 1, 1, 1, 2, 2};
}

TEST(TemplateRulesTest, FixControlsByTemplateCode)
{
    struct Row {
        RuleInputs in;
        // Both lists are samples; a control named in neither is not checked for that row.
        QStringList disabled;  // must be fixed
        QStringList free;      // must stay editable
        bool partLocators;
        bool greyLabel;
    };
    // In a group with a choice, the chosen option stays free and the others are fixed. With
    // exchange 1, code 1 keeps Option15 and fixes Option16 and Option17; with exchange 2, code 9
    // keeps Option16 together with its Text9 and fixes Option15 and Option17.
    const QList<Row> rows = {
        // An imported contest: everything stays editable.
        {chosen(999), {}, {"Text30", "Check3", "Option16", "DBGrid3", "DBGrid4", "Command1", "Option5"}, false, false},
        // Per-part locators, template special stations fixed.
        {chosen(1),
         {"Text30", "Check3", "Option16", "Text9", "Option17", "Text20", "Option2", "Text5", "Option3", "Option18",
          "Option19", "DBGrid3", "Option6", "Option7", "Option8", "Option9", "DBGrid4", "Option11", "Command1",
          "Command2", "Command3", "Command4", "Frame16", "Check4", "Option13", "Option14", "Text7", "Text8"},
         {"Option15", "Option1", "Option4", "Option5", "Option10", "Option12", "Combo1", "Combo2"},
         true,
         true},
        // Band and mode of a list fixed; special stations free.
        {chosen(6), {"Combo1", "Combo2", "DBGrid3", "DBGrid4"}, {"Command1", "Frame16", "Option13"}, false, false},
        // Per-mode grids stay editable.
        {chosen(10), {"Option2", "Option6", "Command1"}, {"DBGrid3", "DBGrid4"}, false, true},
        {chosen(13), {"Text30", "DBGrid3"}, {"Command1", "Check4", "Text7"}, false, false},
        {chosen(22), {"Text30", "DBGrid3", "DBGrid4", "Command1"}, {"Option15", "Combo2"}, false, true},
        // Matrícula exchange keeps its box.
        {{9, 2, 2, 2, 4, 1, 1}, {"Option15", "Option17", "Option1", "Text20", "Text5", "Option3", "Option12"},
         {"Option16", "Text9", "Option2", "Option18", "Option8", "Option9", "Option11"}, false, true},
        // No exchange chosen: all three stay.
        {{9, 0, 0, 0, 0, 0, 1}, {"Text30", "Option12"},
         {"Option15", "Option16", "Option17", "Text9", "Option1", "Option4", "Option5", "Option9"}, false, true},
    };
    for (const Row& row : rows) {
        // Two rows have code 9 and print the same trace, so the control name in the message tells
        // them apart.
        SCOPED_TRACE(row.in.codi);
        const ControlRules r = templateRules(row.in);
        for (const QString& name : row.disabled)
            EXPECT_TRUE(r.isDisabled(name)) << name.toStdString();
        for (const QString& name : row.free)
            EXPECT_FALSE(r.isDisabled(name)) << name.toStdString();
        EXPECT_EQ(r.partLocatorColumn, row.partLocators);
        // Shares its expected value with the line above: the locator column and the read-only
        // station fields go together, here for code 1.
        EXPECT_EQ(r.stationFieldsReadOnly, row.partLocators);
        EXPECT_EQ(r.label12Grey, row.greyLabel);
    }
}

TEST(TemplateRulesTest, FinalScoreFollowsCategory)
{
    struct Row {
        int group;
        QString category;
        int templateMethod;
        int chosen;
    };
    // In group 1, MULTI-PORTABLE and 6horas give method 2 whatever the template says, and letter
    // case does not matter. PORTABLE alone is no match, and group 2 keeps its template method 3
    // even for MULTI-PORTABLE.
    const QList<Row> rows = {
        {1, "MULTI-PORTABLE", 1, 2}, {1, "6horas", 3, 2},      {1, "Multi-Portable", 1, 2},
        {1, "MONO-OPERADOR", 1, 1},  {2, "MULTI-PORTABLE", 3, 3}, {1, "PORTABLE", 0, 0},
        {0, "", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.category.toStdString());
        EXPECT_EQ(finalScoreByCategory(row.group, row.category, row.templateMethod).chosen, row.chosen);
    }
}

TEST(TemplateRulesTest, RepetitionOnlyForSquaresAndExchanges)
{
    // Kind 0 leaves the frames enabled, so the rule has to exclude 3 and 4, not accept just 1 and
    // 2.
    const QList<std::pair<int, bool>> rows = {{1, true}, {2, true}, {3, false}, {4, false}, {0, true}};
    for (const auto& [kind, enabled] : rows) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(repetitionFramesEnabled(kind), enabled);
    }
}

}  // namespace
