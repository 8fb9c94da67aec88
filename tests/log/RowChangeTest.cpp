/*
 * Checks the row rules of the log: which fields are locked for a contest number, how the QSO
 * commands are captioned and enabled, and which serial comes next. The first two are asked with
 * plain values and need no database. The serial is read from stored QSOs, so each of its cases
 * writes its rows into a list of its own first.
 */
#include "log/RowChange.h"

#include "support/ContestBuilder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::Qso;

namespace {

TEST(RowChangeTest, TheDistanceIsLockedExceptInContest10)
{
    // The lists are compared element by element, so the order of the names counts too.
    EXPECT_EQ(rowchange::lockedFields(0), QStringList({"QRB", "CONTROL ENVIAT", "STATUS"}));
    EXPECT_EQ(rowchange::lockedFields(10), QStringList({"CONTROL ENVIAT", "STATUS"}));
}

TEST(RowChangeTest, TheLogCommandsNameTheCurrentCallsign)
{
    struct Case {
        const char* name;
        bool nul, moment;
        rowchange::RowCommands expected;
    };
    // The annulled flag turns "Anular" into "Recuperar" and sets the second value; a missing date
    // and time clears the first value and leaves the captions alone.
    const std::vector<Case> cases = {
        {"a valid QSO", false, true,
         {true, false, "Borrar QSO con EA3AAA", "Anular QSO con EA3AAA", "Info. sobre EA3AAA"}},
        {"an annulled QSO", true, true,
         {true, true, "Borrar QSO con EA3AAA", "Recuperar QSO con EA3AAA", "Info. sobre EA3AAA"}},
        {"a row without date and time", false, false,
         {false, false, "Borrar QSO con EA3AAA", "Anular QSO con EA3AAA", "Info. sobre EA3AAA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rowchange::rowCommands("EA3AAA", c.nul, c.moment), c.expected);
    }
}

TEST(RowChangeTest, TheNextSerialFollowsTheHighestNumberSent)
{
    struct Case {
        const char* name;
        QList<Qso> qsos;
        std::optional<QString> expected;
        std::optional<qint64> held = std::nullopt;  // the number the station holds
        bool onNextQso = false;                      // the cursor on the station's own next QSO
    };
    // Texts are compared by the number they begin with: as text "999" would beat "1000", but as
    // numbers 1000 wins and gives 1001. "12A" counts as 12, so the answer is 013, padded to three
    // digits. With 041 highest, a held 44 replaces the 042 that would follow. When the highest row
    // is still empty there is no answer, even with a number held, unless the cursor is on the
    // station's own next QSO: then the held 42 gives 042.
    const std::vector<Case> cases = {
        {"numbers, not texts", {Qso().sent("999"), Qso().sent("1000")}, QString("1001")},
        {"41 then 42", {Qso().sent("040"), Qso().sent("041")}, QString("042")},
        {"the highest row still empty",
         {Qso().sent("041"), Qso().sent("042").call("").locator("").set("INDICATIU", QVariant())}, std::nullopt},
        {"the number a text begins with", {Qso().sent("12A"), Qso().sent(" 9"), Qso().sent("ABC")}, QString("013")},
        {"of equal numbers, a QSO with data over an empty row",
         {Qso().sent("7"), Qso().sent("007").call("").locator("").set("INDICATIU", QVariant()),
          Qso().sent("006")},
         QString("008")},
        {"no QSO", {}, std::nullopt},
        {"held", {Qso().sent("040"), Qso().sent("041")}, QString("044"), 44},
        {"held, the highest row still empty",
         {Qso().sent("041"), Qso().sent("042").call("").locator("").set("INDICATIU", QVariant())}, std::nullopt, 44},
        {"held, the highest row still empty and the station's own",
         {Qso().sent("041"), Qso().sent("042").call("").locator("").set("INDICATIU", QVariant())}, QString("042"), 42,
         true},
        {"not held, on a blank next QSO",
         {Qso().sent("041"), Qso().sent("042").call("").locator("").set("INDICATIU", QVariant())}, std::nullopt,
         std::nullopt, true},
        {"none sent, held, on the station's own next QSO",
         {Qso().set("CONTROL ENVIAT", QVariant()), Qso().set("CONTROL ENVIAT", QVariant())}, QString("003"), 3, true},
        {"none sent, held, elsewhere",
         {Qso().set("CONTROL ENVIAT", QVariant()), Qso().set("CONTROL ENVIAT", QVariant())}, std::nullopt, 3},
        {"none sent, not held, on a blank next QSO", {Qso().set("CONTROL ENVIAT", QVariant())}, std::nullopt,
         std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Folder and builder are made anew for each case, so no QSO of an earlier case can be the
        // highest. The folder is declared first and therefore outlives the builder.
        test::ProgramFolderFixture folder;
        ContestBuilder builder;
        const int list = builder.list();
        for (const Qso& q : c.qsos)
            builder.qso(list, q);
        EXPECT_EQ(rowchange::nextSerial(builder.db(), list, c.held, c.onNextQso), c.expected);
    }
}

}  // namespace
