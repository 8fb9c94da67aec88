/*
 * Checks that a stored copy of a contest definition can undo edits to the database, and that
 * comparing two copies names the kinds of change between them. Each test starts from a freshly
 * built contest, takes a snapshot, edits the tables with plain SQL, then either restores or
 * compares. The comparison test relies on restore to get back to its starting point between rows,
 * so a failure in restore can show up there too. The last test needs no database content and pins
 * the number that belongs to each change kind.
 */
#include "contest/DefinitionSnapshot.h"

#include "contest/WizardFixtures.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kx;
using namespace kx::test;

namespace {

class DefinitionSnapshotTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the folder comes first because the
    // database is opened by bare file name, and the contest last because it is built after the
    // database is open.
    ProgramFolderFixture folder;
    Database db = Database::open(QStringLiteral("Contest.mdb"));
    RichContest c = buildRichContest();

    void exec(const char* sql, const QVariantList& params = {}) { db.exec(QString::fromUtf8(sql), params); }
};

TEST_F(DefinitionSnapshotTest, RestorePutsTheWholeDefinitionBack)
{
    // The comparison uses a dump of the rows and not changesBetween, which reports nothing when
    // just the name differs and so would miss a name that was not restored.
    const QStringList before = dumpContest(db, c.contest);
    const DefinitionSnapshot s = DefinitionSnapshot::take(db, c.contest);

    // Everything the wizard's tabs write at once, and the contest row.
    exec("UPDATE [Dades generals] SET [DENOMINACIO] = 'Altre', [PUNTS/KM] = 1 WHERE [NUM CONTEST] = ?", {c.contest});
    exec("UPDATE [Llistes] SET [ACTIVA] = 0, [INDICATIU] = '', [QSOS] = 0 WHERE [ID LLISTA] = ?", {c.list144});
    // The edits mix updates, deletes and inserts, so restore has to bring back removed rows and
    // also take away added ones, such as part 3 below.
    exec("DELETE FROM [Periodes] WHERE [NUM LLISTA] = ? AND [NUM PERIODE] = 1", {c.list432});
    exec("UPDATE [Periodes] SET [QTH LOCATOR] = 'IN80AA', [GRID] = 'IN80'");
    exec("INSERT INTO [Periodes] ([NUM CONTEST],[NUM LLISTA],[NUM PERIODE]) VALUES (?,?,3)", {c.contest, c.list144});
    exec("UPDATE [Modes per concurs] SET [FACTOR MULTIPLICADOR] = 3 WHERE [MODE] = 'CW'");
    exec("DELETE FROM [Modes per concurs] WHERE [MODE] = 'SSB'");
    exec("INSERT INTO [Estacions especials] ([NUM CONTEST],[INDICATIU],[PUNTS]) VALUES (?,'ED3X',5)", {c.contest});
    exec("DELETE FROM [Altres operadors]");
    // Proves that the edits reached the database; without it the last check could pass with
    // nothing to restore.
    ASSERT_NE(dumpContest(db, c.contest), before);

    s.restore(db);
    EXPECT_EQ(dumpContest(db, c.contest), before);
}

TEST_F(DefinitionSnapshotTest, RestoreOfAContestDeletedMeanwhileDoesNothing)
{
    const DefinitionSnapshot s = DefinitionSnapshot::take(db, c.contest);
    // The snapshot still holds the contest row, so a restore that inserted blindly would bring the
    // contest back and the count would not be 0.
    exec("DELETE FROM [Dades generals] WHERE [NUM CONTEST] = ?", {c.contest});
    s.restore(db);
    EXPECT_EQ(rowsOfContest(db, c.contest), 0);
}

TEST_F(DefinitionSnapshotTest, ChangesAreToldByValue)
{
    using Change = DefinitionChange;
    struct Row {
        const char* what;
        std::function<void()> edit;
        // Compared as a list, so order counts: ExchangeKind has to come before FinalScore in the
        // row that changes both.
        QList<Change> changes;
    };
    const QList<Row> rows = {
        {"nothing", [] {}, {}},
        {"name only", [&] { exec("UPDATE [Dades generals] SET [DENOMINACIO] = 'X'"); }, {}},
        {"points per km 1.4 to 1", [&] { exec("UPDATE [Dades generals] SET [PUNTS/KM] = 1"); }, {Change::QsoScoring}},
        {"exchange and final score",
         [&] { exec("UPDATE [Dades generals] SET [TIPUS DE CONTROLS] = 2, [TIPUS PUNTUACIO TOTAL] = 3"); },
         {Change::ExchangeKind, Change::FinalScore}},
        {"multiplier repetition", [&] { exec("UPDATE [Dades generals] SET [REPETIR MULTIPLICADORS] = 1"); },
         {Change::MultiplierKind}},
        {"duplicates", [&] { exec("UPDATE [Dades generals] SET [REPETIR QSOS] = 1"); }, {Change::DuplicateRule}},
        {"own locator of one part",
         [&] { exec("UPDATE [Periodes] SET [QTH LOCATOR] = 'JN11CL' WHERE [NUM LLISTA] = ? AND [NUM PERIODE] = 2", {c.list432}); },
         {Change::OwnLocator}},
        {"mode factor", [&] { exec("UPDATE [Modes per concurs] SET [FACTOR MULTIPLICADOR] = 1.5 WHERE [MODE] = 'SSB'"); },
         {Change::ModeFactors}},
        {"mode multipliers",
         [&] { exec("UPDATE [Modes per concurs] SET [QSOS PER MULTIPLICADOR] = 4 WHERE [MODE] = 'CW'"); },
         {Change::ModeMultipliers}},
        {"per-mode repetition", [&] { exec("UPDATE [Dades generals] SET [REPETIR MULTIPLICADORS PER MODE] = 1"); },
         {Change::ModeMultipliers}},
        {"modes reordered",
         [&] {
             // Deletes the row and inserts it again with the values it had, so the content is
             // equal although the row was written anew. The comparison must not depend on the
             // order of rows.
             exec("DELETE FROM [Modes per concurs] WHERE [MODE] = 'SSB'");
             exec("INSERT INTO [Modes per concurs] ([NUM CONTEST],[MODE],[LLETRA],[FACTOR MULTIPLICADOR],"
                  "[QSOS PER MULTIPLICADOR]) VALUES (?,'SSB','S',1,0)",
                  {c.contest});
         },
         {}},
        {"special station points",
         [&] { exec("UPDATE [Estacions especials] SET [PUNTS] = 10"); },
         {Change::SpecialStations}},
        {"schedule", [&] { exec("UPDATE [Periodes] SET [HORA FINAL] = '15:00:00' WHERE [NUM PERIODE] = 1"); },
         {Change::PartSchedule}},
        {"a part added",
         [&] { exec("INSERT INTO [Periodes] ([NUM CONTEST],[NUM LLISTA],[NUM PERIODE]) VALUES (?,?,3)", {c.contest, c.list144}); },
         {Change::PartSchedule}},
    };
    // Taken once and used for the whole table, both as the left side of each comparison and as the
    // state to return to.
    const DefinitionSnapshot before = DefinitionSnapshot::take(db, c.contest);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.edit();
        EXPECT_EQ(changesBetween(before, DefinitionSnapshot::take(db, c.contest)), row.changes);
        // Without this the edits would pile up, and a row would also report the changes of the
        // rows before it.
        before.restore(db);
    }
}

TEST_F(DefinitionSnapshotTest, ChangeCodesOfTheListOfChanges)
{
    // ModeFactors and ModeMultipliers share 15, so a code cannot be turned back into a single
    // change.
    const QList<std::pair<DefinitionChange, int>> rows = {
        {DefinitionChange::ExchangeKind, 10},    {DefinitionChange::OwnLocator, 11},
        {DefinitionChange::QsoScoring, 12},      {DefinitionChange::FinalScore, 13},
        {DefinitionChange::MultiplierKind, 14},  {DefinitionChange::ModeFactors, 15},
        {DefinitionChange::ModeMultipliers, 15}, {DefinitionChange::SpecialStations, 16},
        {DefinitionChange::PartSchedule, 17},    {DefinitionChange::DuplicateRule, 19},
    };
    for (const auto& [change, code] : rows) {
        SCOPED_TRACE(code);
        EXPECT_EQ(changeCode(change), code);
    }
}

}  // namespace
