/*
 * Checks how callsigns are cleaned, how a country is found for them and whether a regional code
 * belongs to the Catalan set. A country is found in two steps: countryLookup turns the call into
 * either a fixed id or a text to seek, and QuinPais then shortens that text from the right until
 * the prefix table knows it. Tables are kept in memory between calls, so tests that change or
 * replace a database depend on when forgetReferenceTables runs. Some tests use a small table of
 * their own, others the one in the program folder.
 */
#include "shell/Callsigns.h"

#include "schema/Database.h"
#include "support/TempFolder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace kx {
namespace {

TEST(IndicatiuNet, CleansAndReducesCallsigns)
{
    // The plain form is the result with false as second argument, the reduced form the result with
    // true.
    struct Case {
        QString typed;
        QString plain;
        QString reduced;
    };
    // The reduced form is the longest part between slashes: "G/EA3QQ/P" has parts of 1, 5 and 1
    // characters and gives "EA3QQ". In "EA3QQ-P-P" the first "-P" becomes "/P" and the other
    // hyphen is dropped like any separator, which leaves "/PP". The limit of 12 after "/" applies
    // to the reduced form alone; the plain form keeps all 16 digits.
    const std::vector<Case> cases = {
        {"ea3qq", "EA3QQ", "EA3QQ"},
        {"EA3QQ-P", "EA3QQ/P", "EA3QQ"},
        {"ea3qq-p", "EA3QQ/P", "EA3QQ"},          // upper case first, then "-P"
        {"EA3QQ/P3", "EA3QQ/3", "EA3QQ"},
        {"EA3 QQ", "EA3QQ", "EA3QQ"},
        {"F/EA3QQ", "F/EA3QQ", "EA3QQ"},
        {"G/EA3QQ/P", "G/EA3QQ/P", "EA3QQ"},
        {"AB1/CD2", "AB1/CD2", "CD2"},           // a tie keeps the part after "/"
        {"EA3/QQZ", "EA3/QQZ", "QQZ"},
        {"A.123456789012345", "A123456789012", "A123456789012"},  // 12 characters after a separator
        {"EA3QQ-P-P", "EA3QQ/PP", "EA3QQ"},      // only the first "-P" becomes "/P"
        {"EA3,QQ;X:Y", "EA3QQXY", "EA3QQXY"},
        {"EA3.QQ/P", "EA3QQ/P", "EA3QQ"},
        {"EA3QQ/P3/P5", "EA3QQ/3/5", "EA3QQ"},
        {"A/1234567890123456", "A/1234567890123456", "123456789012"},  // 12 characters after "/"
        {"", "", ""},
        {QString(), "", ""},
        {"   ", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(IndicatiuNet(c.typed, false), c.plain);
        EXPECT_EQ(IndicatiuNet(c.typed, true), c.reduced);
    }
}

TEST(IndicatiuNet, WritesTheCleanFormBack)
{
    // The pointer overload stores what it returns. The second call therefore starts from the
    // cleaned "G/EA3QQ/P", and afterwards the country prefix and the portable mark are gone from
    // the cell.
    QString cell = "g/ea3qq-p";
    EXPECT_EQ(IndicatiuNet(&cell, false), "G/EA3QQ/P");
    EXPECT_EQ(cell, "G/EA3QQ/P");
    EXPECT_EQ(IndicatiuNet(&cell, true), "EA3QQ");
    EXPECT_EQ(cell, "EA3QQ");
}

TEST(QuinPais, KnowsWhatToSeekForACallsign)
{
    // At most one of the two results is filled. Both stay empty when there is nothing to look for.
    struct Case {
        QString call;
        QString fixedId;
        QString searchText;
    };
    // For "EA3QQ/8" the text before the last digit, "EA", gets the 8 and becomes "EA8"; for
    // "S51QQ/P" the last digit is the 1, so "S5" remains. With three parts a number is appended to
    // the whole first part, hence "EA67", while a closing country prefix wins over the first one,
    // as in "F/EA3QQ/G".
    const std::vector<Case> cases = {
        {"EA3QQ", "EA", ""},
        {"EB3QQ", "EA", ""},
        {"EA6QQ", "EA6", ""},
        {"EB6QQ", "EA6", ""},
        {"EB8QQ", "EA8", ""},
        {"EA9QQ", "EA9", ""},
        {"DL1QQ", "", "DL1QQ"},
        {"EA3QQ/P", "", "EA"},       // the fixed ids hold only without "/"
        {"EA8QQ/P", "", "EA"},
        {"EA3QQ/8", "", "EA8"},      // a number replaces the district digit
        {"EA3QQ/MM", "", "EA"},
        {"F/EA3QQ", "", "F"},
        {"EA3QQ/F", "", "F"},
        {"M/EA3QQ", "", "G"},        // "M" in front is the United Kingdom
        {"M/G4QQ", "", "G"},
        {"G4QQ/M", "", "G"},         // behind, the mobile mark
        {"S51QQ/P", "", "S5"},       // up to the last digit
        {"EA6/EA3QQ/P", "", "EA6"},  // three parts: the first is the prefix
        {"EA6/EA3QQ/7", "", "EA67"},
        {"F/EA3QQ/G", "", "G"},
        {"QRP/P", "", ""},           // no digit, nothing sought
        {"A/B/C/D", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call.toStdString());
        const CountryLookup l = countryLookup(c.call);
        EXPECT_EQ(l.fixedId, c.fixedId);
        EXPECT_EQ(l.searchText, c.searchText);
    }
}

// A prefix table of our own, so every step of the longest-prefix search shows.
class SmallPrefixTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its folder.
        ASSERT_TRUE(dir_.isValid());
        db_ = Database::create(dir_.filePath("Extres.mdb"));
        db_.execScript(R"(
            CREATE TABLE [DXCC] ([PREFIX] TEXT COLLATE NOCASE PRIMARY KEY, [IDPais] TEXT, [NomPais] TEXT);
            CREATE TABLE [Multiplicadors Comunidades] ([MATRICULA] TEXT COLLATE NOCASE PRIMARY KEY,
                                                      [ID Multiplicador 3] TEXT);
        )");
        // Ids such as "EX" and "SX" differ from their prefixes to show which row answered. There
        // is no row for "EA", so a result of "EA" can come only from the fixed ids.
        for (const auto& [prefix, id] : std::vector<std::pair<QString, QString>>{
                 {"DL", "DL"}, {"E", "EX"}, {"EA8", "EA8"}, {"F", "F"}, {"G", "G"}, {"S", "SX"}, {"S5", "S5"},
                 {"EA6", "EA6"}})
            db_.exec("INSERT INTO [DXCC] VALUES (?, ?, '')", {prefix, id});
        for (const auto& [code, set] : std::vector<std::pair<QString, QString>>{
                 {"BCN", "CATA"}, {"MAD", "MADR"}, {"LOW", "cata"}, {"NUL", ""}})
            db_.exec("INSERT INTO [Multiplicadors Comunidades] VALUES (?, ?)", {code, set});
    }
    void TearDown() override
    {
        // The handle is given up before all connections are closed. Forgetting the tables last
        // keeps these few rows from answering in a later test.
        db_ = {};
        Database::closeAll();
        forgetReferenceTables();
    }

    // Declared before db_ and so destroyed after it: the folder is removed once the handle is
    // gone.
    QTemporaryDir dir_;
    Database db_;
};

TEST_F(SmallPrefixTable, QuinPaisTakesTheLongestPrefixFound)
{
    struct Case {
        QString call;
        QString id;
    };
    // "S21QQ" is cut to S21Q, S21, S2 and finally S, which gives "SX". "ZZ1ZZ" runs out of letters
    // without a match and gives an empty id.
    const std::vector<Case> cases = {
        {"DL1QQ", "DL"},        // DL1QQ, DL1Q, DL1 not found, DL is
        {"dl1qq", "DL"},        // prefixes are sought without regard to case
        {"EA3QQ", "EA"},        // fixed, the table is not asked
        {"EB8QQ", "EA8"},
        {"EA3QQ/P", "EX"},      // EA not found, E is
        {"EA8QQ/P", "EX"},
        {"EA3QQ/8", "EA8"},
        {"F/EA3QQ", "F"},
        {"EA3QQ/F", "F"},
        {"M/EA3QQ", "G"},
        {"G4QQ/M", "G"},
        {"S51QQ/P", "S5"},
        {"S21QQ", "SX"},
        {"EA6/EA3QQ/P", "EA6"},
        {"QRP/P", ""},
        {"A/B/C/D", ""},
        {"ZZ1ZZ", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call.toStdString());
        EXPECT_EQ(QuinPais(c.call, db_), c.id);
    }
}

TEST_F(SmallPrefixTable, EsMultiCataKnowsOnlyTheCatalanSetSpelledExactly)
{
    struct Case {
        QString code;
        bool catalan;
    };
    // Two comparisons with different rules meet here: the code is matched in either case, but its
    // set must be exactly "CATA", so LOW with "cata" is refused.
    const std::vector<Case> cases = {
        {"BCN", true},
        {"bcn", true},   // codes are sought without regard to case
        {"MAD", false},  // another set
        {"LOW", false},  // the set's name in small letters
        {"NUL", false},  // no set
        {"XYZ", false},  // not in the table
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        EXPECT_EQ(EsMultiCata(c.code, db_), c.catalan);
    }
}

TEST_F(SmallPrefixTable, AnotherDatabaseIsReadAfresh)
{
    // This call loads the first table into memory; without it the next database would be a first
    // read and prove nothing about replacement.
    EXPECT_EQ(QuinPais("DL1QQ", db_), "DL");

    QTemporaryDir other;
    Database db = Database::create(other.filePath("Extres.mdb"));
    db.execScript(R"(
        CREATE TABLE [DXCC] ([PREFIX] TEXT COLLATE NOCASE PRIMARY KEY, [IDPais] TEXT, [NomPais] TEXT);
        INSERT INTO [DXCC] VALUES ('DL1', 'D1', '');
    )");
    EXPECT_EQ(QuinPais("DL1QQ", db), "D1");
    // Going back must not find the rows of the second database, where DL1 would give "D1".
    EXPECT_EQ(QuinPais("DL1QQ", db_), "DL");
}

TEST(QuinPais, FindsCountriesInTheShippedPrefixTable)
{
    test::ProgramFolderFixture folder;
    struct Case {
        QString call;
        QString id;
    };
    // Without a database argument QuinPais reads the table in the program folder, so the fixture
    // has to exist first. This table knows "EA", so "EA8QQ/P" ends there instead of falling back
    // to "E" as in the small table.
    const std::vector<Case> cases = {
        {"EA3QQ", "EA"},   {"EB8QQ", "EA8"}, {"EA8QQ/P", "EA"}, {"EA3QQ/8", "EA8"}, {"EA3QQ/6", "EA6"},
        {"DL1QQ", "DL"},   {"F/EA3QQ", "F"}, {"EA3QQ/F", "F"},  {"M/EA3QQ", "G"},   {"G4QQ/M", "G"},
        {"S51QQ/P", "S5"}, {"I2QQ", "I"},    {"CT1QQ", "CT"},   {"OK1QQ", "OK"},    {"QRP/P", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call.toStdString());
        EXPECT_EQ(QuinPais(c.call), c.id);
    }
}

TEST(QuinPais, FollowsTheProgramFolder)
{
    // Kept outside the block because it is compared again after the first program folder is gone.
    QString first;
    {
        test::ProgramFolderFixture folder;
        first = QuinPais("DL1QQ");
        Database::open("Extres.mdb").exec("UPDATE [DXCC] SET [IDPais] = 'XX' WHERE [PREFIX] = 'DL'");
        // The table in memory was read before the change and is kept.
        EXPECT_EQ(QuinPais("DL1QQ"), first);
        // Only after this call does the changed row count; until then the answer comes from
        // memory.
        forgetReferenceTables();
        EXPECT_EQ(QuinPais("DL1QQ"), "XX");
    }
    test::ProgramFolderFixture another;
    // Neither the "XX" held in memory nor the changed file of the first folder carries over to the
    // new one.
    EXPECT_EQ(QuinPais("DL1QQ"), first);
}

TEST(EsMultiCata, KnowsTheShippedCatalanCodes)
{
    test::ProgramFolderFixture folder;
    const Database extres = Database::open("Extres.mdb");
    // The codes are taken from the table itself, so the test does not depend on particular
    // entries.
    const QString catalan =
        extres.scalar("SELECT [MATRICULA] FROM [Multiplicadors Comunidades] WHERE [ID Multiplicador 3] = 'CATA'")
            .toString();
    const QString other =
        extres.scalar("SELECT [MATRICULA] FROM [Multiplicadors Comunidades] WHERE [ID Multiplicador 3] <> 'CATA'")
            .toString();
    // An empty code is never Catalan, so without these checks a query that finds nothing would let
    // the test of the other code pass for the wrong reason.
    ASSERT_FALSE(catalan.isEmpty());
    ASSERT_FALSE(other.isEmpty());
    EXPECT_TRUE(EsMultiCata(catalan));
    EXPECT_TRUE(EsMultiCata(catalan.toLower()));
    EXPECT_FALSE(EsMultiCata(other));
    EXPECT_FALSE(EsMultiCata("NOT A CODE"));
}

}  // namespace
}  // namespace kx
