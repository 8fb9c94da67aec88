/*
 * Tests the checker that judges the QSOs of a list against the others logged, writes its verdict
 * as 1 or 0 in [QSO].[Marca] and its reasoning as rows of [Corrector] in Extres.mdb. The functions
 * that build similar callsigns and locators come first. The other tests work on real database
 * files: history() logs earlier contests, the test logs a list, checkerOrder() supplies the sort
 * order for checkList(), and marca() and steps() read the outcome. Later tests cover an early
 * stop, refused writes that must leave the previous check whole, mixed text encodings and the use
 * of indexes.
 */
#include "tools/LogChecker.h"

#include "shell/ProgramState.h"
#include "support/ContestBuilder.h"
#include "support/OtherMachines.h"
#include "support/StatementLog.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <vector>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::List;
using kx::test::Qso;

namespace {

TEST(CheckerCandidates, Callsigns)
{
    struct Case {
        const char* call;
        QStringList expected;
    };
    // The order is part of the contract, as the checker settles on the first candidate that fits.
    // The prefix comes first: EA and EB swap, ED becomes EA, EC has no partner. Then the digit
    // gives way to each of the other nine, from 0 up. Last come letters mistaken for one another,
    // so EA4QHU ends with U to V, Q to K and H to O.
    const std::vector<Case> cases = {
        {"EA4QHU",
         {"EB4QHU", "EA0QHU", "EA1QHU", "EA2QHU", "EA3QHU", "EA5QHU", "EA6QHU", "EA7QHU", "EA8QHU", "EA9QHU", "EA4QHV",
          "EA4KHU", "EA4QOU"}},
        {"EB3X", {"EA3X", "EB0X", "EB1X", "EB2X", "EB4X", "EB5X", "EB6X", "EB7X", "EB8X", "EB9X", "ER3X"}},
        {"ED1Z", {"EA1Z", "ED0Z", "ED2Z", "ED3Z", "ED4Z", "ED5Z", "ED6Z", "ED7Z", "ED8Z", "ED9Z"}},
        {"EC1Z", {"EC0Z", "EC2Z", "EC3Z", "EC4Z", "EC5Z", "EC6Z", "EC7Z", "EC8Z", "EC9Z"}},
        {"EXAMPLE", {}},
        {"", {}},
        // Each occurrence of a letter gives its own candidate.
        {"UU", {"VU", "UV"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(callsignCandidates(QString::fromLatin1(c.call)), c.expected);
    }
}

TEST(CheckerCandidates, ACallsignWithManyDigitsKeepsTheFirstThirty)
{
    // EA1234 has 37 possible candidates, 1 from the prefix and 9 for each of its four digits. The
    // list stops at 30, so of the nine replacements for the 4 just 0 and 1 remain.
    const QStringList got = callsignCandidates(QStringLiteral("EA1234"));
    ASSERT_EQ(got.size(), 30);
    EXPECT_EQ(got.first(), QStringLiteral("EB1234"));
    EXPECT_EQ(got.at(1), QStringLiteral("EA0234"));
    // 1 prefix + 9 + 9 + 9 fills 28 slots; the fourth digit gets two.
    EXPECT_EQ(got.at(28), QStringLiteral("EA1230"));
    EXPECT_EQ(got.at(29), QStringLiteral("EA1231"));
}

TEST(CheckerCandidates, Locators)
{
    struct Case {
        const char* locator;
        QStringList expected;
    };
    // Each digit of the square is tried one lower and then one higher, wrapping between 9 and 0:
    // IN80HO gives 7 and 9 for the 8, then 9 and 1 for the 0. Similar letters follow, changed one
    // at a time: H and O, K and Q, B and R, U to V. The digits' four slots are filled even for
    // malformed input, so a candidate need not be a valid locator.
    const std::vector<Case> cases = {
        {"IN80HO", {"IN70HO", "IN90HO", "IN89HO", "IN81HO", "IN80OO", "IN80HH"}},
        {"JN09AA", {"JN99AA", "JN19AA", "JN08AA", "JN00AA"}},
        {"JN11BR", {"JN01BR", "JN21BR", "JN10BR", "JN12BR", "JN11RR", "JN11BB"}},
        {"QQ55KU", {"QQ45KU", "QQ65KU", "QQ54KU", "QQ56KU", "QQ55KV", "QQ55QU", "KQ55KU", "QK55KU"}},
        // Characters that are no digits count as 0; an empty locator still fills four slots.
        {"JNAB", {"JN9B", "JN1B", "JNA9", "JNA1", "JNAR"}},
        {"", {"9", "1", "9", "1"}},
        // Eight characters give six-character candidates in the first four slots.
        {"JN11AA22", {"JN01AA", "JN21AA", "JN10AA", "JN12AA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locator);
        EXPECT_EQ(locatorCandidates(QString::fromLatin1(c.locator)), c.expected);
    }
}

TEST(CheckerCandidates, OtherLocatorsLine)
{
    EXPECT_EQ(otherLocatorsLine(QStringLiteral("EA3AAA"), {}), QString());
    EXPECT_EQ(otherLocatorsLine(QStringLiteral("EA3AAA"), {{"JN11CK", false, 3}, {"JN01AA", false, 1}}),
              QStringLiteral("QTHs de EA3AAA: JN11CK (3), JN01AA (1)"));
}

// A logbook of earlier contests, and a list with errors planted in it.
class LogCheckerTest : public ::testing::Test {
protected:
    // folder is declared first because members are built in this order and destroyed in reverse:
    // the two databases are opened by bare file name inside the program folder, and are gone
    // before it is.
    test::ProgramFolderFixture folder;
    Database contest = Database::open(QStringLiteral("Contest.mdb"));
    Database extres = Database::open(QStringLiteral("Extres.mdb"));

    struct Expected {
        const char* name;
        qint64 id;
        bool marca;
        std::vector<CheckerStep> steps;
    };

    // Earlier contests: what the checker compares against.
    void history()
    {
        // The counts matter to the tests. EA3AAA is at JN11CK twice, once in each list, which
        // shows that the search crosses lists and bands. EA3XYZ has two QSOs at IN83AA and EB2XYZ
        // one, so a choice by number of QSOs would not give the EB2XYZ expected for EA2XYZ.
        ContestBuilder past;
        const int a = past.list();
        const int b = past.list(List().band(432));
        for (int i = 0; i < 2; ++i)
            past.qso(i ? a : b, Qso().call("EA3AAA").locator("JN11CK"));
        past.qso(a, Qso().call("EA3AAA").locator("JN01AA"));
        past.qso(a, Qso().call("F6KOB").locator("JN19DQ"));
        past.qso(a, Qso().call("G4ABC").locator("IO91VM"));
        past.qso(a, Qso().call("EB4QHU").locator("IN80HO"));
        past.qso(b, Qso().call("EB2XYZ").locator("IN83AA"));
        past.qso(b, Qso().call("EA3XYZ").locator("IN83AA"));
        past.qso(b, Qso().call("EA3XYZ").locator("IN83AA"));
    }

    // One QSO for each verdict, in the list `now` makes.
    struct Planted {
        // Tests unpack Planted by position in a structured binding, so the order of these members
        // must match the names there, list first.
        int list = 0;
        qint64 good = 0, badLocator = 0, unknownLocator = 0, badCall = 0, newCall = 0;
    };
    static Planted plant(ContestBuilder& now)
    {
        // Each QSO is built against history(). JN18DQ has JN19DQ among its neighbours, where F6KOB
        // was logged. JN00AA has JN01AA as a neighbour, but that one was logged with EA3AAA and
        // not with G4ABC, so it must not count. EA4QHU becomes the logged EB4QHU by its prefix,
        // and no candidate of ZZ1ZZ was logged.
        Planted p;
        p.list = now.list();
        p.good = now.qso(p.list, Qso().call("EA3AAA").locator("JN11CK"));
        p.badLocator = now.qso(p.list, Qso().call("F6KOB").locator("JN18DQ"));
        p.unknownLocator = now.qso(p.list, Qso().call("G4ABC").locator("JN00AA"));
        p.badCall = now.qso(p.list, Qso().call("EA4QHU").locator("IN80HO"));
        p.newCall = now.qso(p.list, Qso().call("ZZ1ZZ").locator("JN11AA"));
        return p;
    }

    // A list checked before (one QSO, not confirmed) and then a list of `n`
    // QSOs that earlier contests confirm, with their ids.
    struct TwoLists {
        // Also unpacked by position. The helper just logs the QSOs; running the check on the
        // earlier list is left to the test.
        int earlier = 0;
        int list = 0;
        QList<qint64> ids;
    };
    TwoLists listAfterAnother(ContestBuilder& now, int n)
    {
        // history() is called here, so a test that uses this helper must not call it again: the
        // QSOs would be logged twice and the counts in the rows would change.
        history();
        TwoLists t;
        t.earlier = now.list(List().band(432));
        now.qso(t.earlier, Qso().call("ZZ1ZZ").locator("JN11AA"));
        t.list = now.list();
        for (int i = 0; i < n; ++i)
            t.ids << now.qso(t.list, Qso().call("EA3AAA").locator("JN11CK"));
        return t;
    }

    static CheckerStep step(qint64 id, const QString& p, const QString& r, const QString& c) { return {id, p, r, c}; }

    qint64 marca(qint64 id) const
    {
        return contest.scalar(QStringLiteral("SELECT [Marca] FROM [QSO] WHERE [ID] = ?"), {id}).toLongLong();
    }
};

TEST_F(LogCheckerTest, VerdictsOnAListWithPlantedErrors)
{
    history();
    ContestBuilder now;
    const auto [l, good, badLocator, unknownLocator, badCall, newCall] = plant(now);
    // This callsign and locator are not in history(). Each of the two finds the other and not
    // itself, which is why the rows below say 1 QSO and not 2.
    const qint64 twinA = now.qso(l, Qso().call("EA7NEW").locator("IM87AA"));
    const qint64 twinB = now.qso(l, Qso().call("EA7NEW").locator("IM87AA"));
    const qint64 prefixFirst = now.qso(l, Qso().call("EA2XYZ").locator("IN83AA"));
    // Marks left over from an earlier check do not survive.
    contest.exec(QStringLiteral("UPDATE [QSO] SET [Marca] = 1"));

    // Listed in the order the QSOs are logged, since the order of judging is compared too. A count
    // leaves out the QSO being judged: good finds the 2 of history(), not 3. A QSO that gets a
    // suggested callsign or locator is still marked 0, because the checker proposes a correction
    // without confirming the QSO.
    const std::vector<Expected> expected = {
        {"the callsign logged by others at the same locator",
         good,
         true,
         {step(good, "Buscando QSOs con EA3AAA en JN11CK", "Se han encontrado 2 QSOs con EA3AAA en JN11CK",
               "El QSO parece ser correcto")}},
        {"a locator with a square digit one off",
         badLocator,
         false,
         {step(badLocator, "Buscando QSOs con F6KOB en JN19DQ", "Se han encontrado 1 QSOs con F6KOB en JN19DQ",
               "El QTH locator correcto parece ser JN19DQ")}},
        {"a locator like none where the callsign was logged",
         unknownLocator,
         false,
         {step(unknownLocator, "Buscando QSOs de G4ABC en JN00AA", "No hay ningún QSO",
               "Se buscan QSOs en QTHs locator parecidos"),
          step(unknownLocator, "Buscando QSOs de G4ABC en QTHs parecidos a JN00AA", "No hay ningún QSO",
               "No se puede determinar si el locator es correcto")}},
        {"a callsign nobody logged, its prefix swapped logged at the locator",
         badCall,
         false,
         {step(badCall, "Buscando QSOs con EA4QHU", "No hay ningún QSO registrado de EA4QHU",
               "Puede ser que EA4QHU no sea correcto"),
          step(badCall, "Buscando QSOs con EB4QHU en IN80HO", "Se han encontrado 1 QSOs con EB4QHU en IN80HO",
               "El indicativo correcto es EB4QHU")}},
        {"a callsign like none logged",
         newCall,
         false,
         {step(newCall, "Buscando QSOs con ZZ1ZZ", "No hay ningún QSO registrado de ZZ1ZZ",
               "Puede ser que ZZ1ZZ no sea correcto"),
          step(newCall, "Se han buscado QSOs con indicativos parecidos a ZZ1ZZ en JN11AA",
               "No se ha encontrado ningún QSO", "Puede ser que ZZ1ZZ no sea correcto")}},
        {"two QSOs of the list confirm each other (first)",
         twinA,
         true,
         {step(twinA, "Buscando QSOs con EA7NEW en IM87AA", "Se han encontrado 1 QSOs con EA7NEW en IM87AA",
               "El QSO parece ser correcto")}},
        {"two QSOs of the list confirm each other (second)",
         twinB,
         true,
         {step(twinB, "Buscando QSOs con EA7NEW en IM87AA", "Se han encontrado 1 QSOs con EA7NEW en IM87AA",
               "El QSO parece ser correcto")}},
        {"the prefix swap wins over a digit",
         prefixFirst,
         false,
         {step(prefixFirst, "Buscando QSOs con EA2XYZ", "No hay ningún QSO registrado de EA2XYZ",
               "Puede ser que EA2XYZ no sea correcto"),
          step(prefixFirst, "Buscando QSOs con EB2XYZ en IN83AA", "Se han encontrado 1 QSOs con EB2XYZ en IN83AA",
               "El indicativo correcto es EB2XYZ")}},
    };

    LogChecker checker(contest, extres, 0);
    QList<qint64> seen;
    const int judged = checker.checkList(l, checkerOrder(contest, now.contest()), [&](int index, const CheckedQso& q) {
        EXPECT_EQ(index, seen.size());
        seen.append(q.id);
        return true;
    });
    EXPECT_EQ(judged, int(expected.size()));

    QList<CheckerStep> all;
    QList<qint64> order;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        order.append(e.id);
        EXPECT_EQ(marca(e.id), e.marca ? 1 : 0);
        const QList<CheckerStep> rows = LogChecker::steps(extres, e.id);
        EXPECT_EQ(std::vector<CheckerStep>(rows.begin(), rows.end()), e.steps);
        all.append(QList<CheckerStep>(e.steps.begin(), e.steps.end()));
    }
    EXPECT_EQ(seen, order);
    // The table holds the rows in the order they were taken, QSO after QSO.
    EXPECT_EQ(LogChecker::steps(extres), all);
}

TEST_F(LogCheckerTest, TheRowsAreWrittenInCatalan)
{
    history();
    ContestBuilder now;
    const auto [l, good, badLocator, unknownLocator, badCall, newCall] = plant(now);

    // The third argument is the language, 1 for Catalan. The decisions match those of the Spanish
    // test; the wording alone changes.
    LogChecker(contest, extres, 1).checkList(l, checkerOrder(contest, now.contest()));

    const QList<CheckerStep> expected = {
        step(good, "Buscant QSOs amb EA3AAA a JN11CK", "S'han trobat 2 QSOs amb EA3AAA a JN11CK",
             "El QSO sembla correcte"),
        step(badLocator, "Buscant QSOs amb F6KOB a JN19DQ", "S'han trobat 1 QSOs amb F6KOB a JN19DQ",
             "El QTH correcte sembla ser JN19DQ"),
        step(unknownLocator, "Buscant QSOs de G4ABC a JN00AA", "No hi ha cap QSO",
             "Es busquen QSOs en QTHs locator semblants"),
        step(unknownLocator, "Buscant QSOs de G4ABC en QTHs semblants a JN00AA", "No hi ha cap QSO",
             "No es pot determinar si el locator és correcte"),
        step(badCall, "Buscant QSOs amb EA4QHU", "No hi ha cap QSO registrat de EA4QHU",
             "Pot ser que EA4QHU no sigui correcte"),
        step(badCall, "Buscant QSOs amb EB4QHU a IN80HO", "S'han trobat 1 QSOs amb EB4QHU a IN80HO",
             "L'indicatiu correcte és EB4QHU"),
        step(newCall, "Buscant QSOs amb ZZ1ZZ", "No hi ha cap QSO registrat de ZZ1ZZ",
             "Pot ser que ZZ1ZZ no sigui correcte"),
        step(newCall, "S'han buscat QSOs amb indicatius semblants a ZZ1ZZ a JN11AA", "No s'ha trobat cap QSO",
             "Pot ser que ZZ1ZZ no sigui correcte"),
    };
    EXPECT_EQ(LogChecker::steps(extres), expected);
}

TEST_F(LogCheckerTest, EachCheckReplacesTheRowsButNotTheOtherListsMarks)
{
    history();
    ContestBuilder now;
    const int a = now.list();
    const int b = now.list(List().band(432));
    const qint64 inA = now.qso(a, Qso().call("EA3AAA").locator("JN11CK"));
    const qint64 inB = now.qso(b, Qso().call("ZZ1ZZ").locator("JN11AA"));
    const QString order = checkerOrder(contest, now.contest());
    // One checker serves both lists. Checking b empties [Corrector] of a's rows, but the marks are
    // reset just for the QSOs of the list at hand, so inA keeps its 1.
    LogChecker checker(contest, extres, 0);

    checker.checkList(a, order);
    checker.checkList(b, order);
    EXPECT_EQ(marca(inA), 1);
    EXPECT_EQ(marca(inB), 0);
    const QList<CheckerStep> rows = LogChecker::steps(extres);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).idQso, inB);
    EXPECT_EQ(rows.at(1).idQso, inB);

    // A list without QSOs changes nothing.
    const int empty = now.list(List().band(1296));
    // With nothing to judge, the rows of b's check stay instead of being cleared for an empty
    // result.
    EXPECT_EQ(checker.checkList(empty, order), 0);
    EXPECT_EQ(LogChecker::steps(extres).size(), 2);
    EXPECT_EQ(marca(inA), 1);
}

TEST_F(LogCheckerTest, StoppingEarlyLeavesTheRestUnconfirmed)
{
    history();
    ContestBuilder now;
    const int l = now.list();
    const qint64 first = now.qso(l, Qso().call("EA3AAA").locator("JN11CK"));
    const qint64 second = now.qso(l, Qso().call("EA3AAA").locator("JN11CK"));
    contest.exec(QStringLiteral("UPDATE [QSO] SET [Marca] = 1"));
    // The callback runs before each QSO is judged: true for index 0, so first is judged, then
    // false for index 1, which stops the check. second had its mark set to 1 above, so its 0 shows
    // that the marks of the list are cleared even for the QSOs the check does not reach.
    const int judged = LogChecker(contest, extres, 0)
                           .checkList(l, checkerOrder(contest, now.contest()),
                                      [](int index, const CheckedQso&) { return index < 1; });
    EXPECT_EQ(judged, 1);
    EXPECT_EQ(marca(first), 1);
    EXPECT_EQ(marca(second), 0);
    EXPECT_EQ(LogChecker::steps(extres, second).size(), 0);
}

// The verdicts of a long list are written as one: refused at its last QSO,
// the check leaves the marks and rows of the check before it.
TEST_F(LogCheckerTest, ARefusedVerdictLeavesTheLastCheckWhole)
{
    ContestBuilder now;
    const auto [earlier, l, ids] = listAfterAnother(now, 100);
    const QString order = checkerOrder(contest, now.contest());
    LogChecker checker(contest, extres, 0);
    checker.checkList(earlier, order);
    const QList<CheckerStep> rows = LogChecker::steps(extres);

    // The condition on NEW.[Marca] = 1 lets a reset to 0 through, so it is the verdict of the last
    // QSO that is refused, not the clearing of the marks.
    contest.exec("CREATE TRIGGER refuse BEFORE UPDATE OF [Marca] ON [QSO] WHEN NEW.[Marca] = 1 AND NEW.[ID] = "
                 + QString::number(ids.last()) + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(checker.checkList(l, order), DbError);
    for (qint64 id : ids)
        EXPECT_EQ(marca(id), 0) << id;
    EXPECT_EQ(LogChecker::steps(extres), rows);

    contest.exec(QStringLiteral("DROP TRIGGER refuse"));
    EXPECT_EQ(checker.checkList(l, order), 100);
    for (qint64 id : ids)
        EXPECT_EQ(marca(id), 1) << id;
}

// A copy of `db` in `dir`, laid out in text encoding `encoding` as another
// program may leave it.
Database laidOut(const Database& db, const QTemporaryDir& dir, const QString& encoding)
{
    const QString to = dir.filePath(QFileInfo(db.path()).fileName());
    test::copyLaidOut(db.path(), to, "PRAGMA encoding = '" + encoding + "'");
    const Database copy = Database::openFile(to);
    // SQLite ignores a change of encoding once a database has content, so it is read back to make
    // sure the copy really has the encoding under test.
    EXPECT_EQ(copy.scalar(QStringLiteral("PRAGMA encoding")).toString(), encoding);
    return copy;
}

// A log or an Extres.mdb in UTF-16, beside one of the other encoding or
// not, gets the marks and rows two files of this program get.
TEST_F(LogCheckerTest, FilesOfAnyTextEncodingGetTheSameVerdicts)
{
    history();
    ContestBuilder now;
    const Planted p = plant(now);
    const QList<qint64> ids = {p.good, p.badLocator, p.unknownLocator, p.badCall, p.newCall};
    // Marks of an earlier check, which this one replaces.
    contest.exec(QStringLiteral("UPDATE [QSO] SET [Marca] = 1"));
    const QString order = checkerOrder(contest, now.contest());
    // SQLite refuses to attach a database of another text encoding. Pairs that match can be
    // written through one connection with the other file attached; the mixed ones, the two UTF-16
    // byte orders included, need another way, and both must give the same outcome. The UTF-8 pair
    // stands first because its results are the reference for the rest.
    const struct {
        const char* contest;
        const char* extres;
    } cases[] = {
        {"UTF-8", "UTF-8"},    {"UTF-16le", "UTF-8"},    {"UTF-16be", "UTF-8"},
        {"UTF-8", "UTF-16le"}, {"UTF-16be", "UTF-16le"}, {"UTF-16le", "UTF-16le"},
    };
    QList<qint64> firstMarks;
    QList<CheckerStep> firstRows;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("Contest.mdb ") + c.contest + ", Extres.mdb " + c.extres);
        QTemporaryDir dir;
        const Database log = laidOut(contest, dir, c.contest);
        const Database steps = laidOut(extres, dir, c.extres);
        try {
            EXPECT_EQ(LogChecker(log, steps, 0).checkList(p.list, order), ids.size());
        } catch (const DbError& e) {
            ADD_FAILURE() << e.message().toStdString();
            continue;
        }
        QList<qint64> marks;
        for (qint64 id : ids)
            marks << log.scalar(QStringLiteral("SELECT [Marca] FROM [QSO] WHERE [ID] = ?"), {id}).toLongLong();
        const QList<CheckerStep> rows = LogChecker::steps(steps);
        if (firstRows.isEmpty()) {
            // Two files of this program's: what every other case must give.
            EXPECT_EQ(marks, (QList<qint64>{1, 0, 0, 0, 0}));
            // One step each for good and badLocator and two each for the other three make 8.
            EXPECT_EQ(rows.size(), 8);
            firstMarks = marks;
            firstRows = rows;
            continue;
        }
        EXPECT_EQ(marks, firstMarks);
        EXPECT_EQ(rows, firstRows);
    }
}

// Another station reading a file: its read lock stays until it goes.
class Reader {
public:
    explicit Reader(const QString& path)
    {
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &h_, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        // BEGIN alone takes no lock in SQLite. The SELECT takes the shared lock and the open
        // transaction holds on to it, which is what stops the commits in the test below.
        EXPECT_EQ(sqlite3_exec(h_, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~Reader()
    {
        sqlite3_exec(h_, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(h_);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

private:
    sqlite3* h_ = nullptr;
};

// Where the two files cannot be attached, a check whose verdicts fail
// half-way, in either file or at either commit, leaves the check before it
// whole in both; once the failure is gone the check goes through.
TEST_F(LogCheckerTest, AFailedWriteAcrossTwoEncodingsLeavesTheLastCheckWhole)
{
    ContestBuilder now;
    const auto [earlier, l, ids] = listAfterAnother(now, 20);
    const QString order = checkerOrder(contest, now.contest());
    QTemporaryDir dir;
    // Different encodings rule out attaching one file to the other, so each is written and
    // committed on its own connection.
    const Database log = laidOut(contest, dir, QStringLiteral("UTF-16le"));
    const Database steps = laidOut(extres, dir, QStringLiteral("UTF-8"));
    // Another station holding a file gives up the commit soon.
    log.scalar(QStringLiteral("PRAGMA busy_timeout = 20"));
    steps.scalar(QStringLiteral("PRAGMA busy_timeout = 20"));
    LogChecker checker(log, steps, 0);
    const auto marks = [&] {
        QList<qint64> out;
        for (const QSqlRecord& r : log.select(QStringLiteral("SELECT [Marca] FROM [QSO] ORDER BY [ID]")))
            out << r.value(0).toLongLong();
        return out;
    };
    const QString last = QString::number(ids.last());
    const struct {
        const char* what;
        // Makes the failure; what it returns ends it.
        std::function<std::function<void()>()> fail;
    } cases[] = {
        {"a mark refused",
         [&]() -> std::function<void()> {
             // This trigger has no condition on the new value, so it would refuse a reset to 0 as
             // well; the UPDATE in the loop therefore runs before the trigger is made.
             log.exec("CREATE TRIGGER refuse BEFORE UPDATE OF [Marca] ON [QSO] WHEN NEW.[ID] = " + last
                      + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
             return [&] { log.exec(QStringLiteral("DROP TRIGGER refuse")); };
         }},
        // Triggers do not run on Extres.mdb, whose schema has none: an index
        // that takes one conclusion of the last two QSOs refuses the last.
        {"the last QSO's step refused after every mark is written",
         [&]() -> std::function<void()> {
             // The QSOs of the list are alike and reach the same conclusion, so the last one
             // repeats that of the one before it and breaks the index. The condition on [IDQSO]
             // keeps the other rows out, among them the two of the earlier list, which share a
             // conclusion too.
             steps.exec("CREATE UNIQUE INDEX refuse ON [Corrector] ([Conclusio]) WHERE [IDQSO] >= "
                        + QString::number(ids.at(ids.size() - 2)));
             return [&] { steps.exec(QStringLiteral("DROP INDEX refuse")); };
         }},
        {"Extres.mdb held by another station at its commit",
         [&]() -> std::function<void()> {
             // std::function needs something it can copy and Reader cannot be copied, hence the
             // shared_ptr. The closure keeps the lock alive until end() resets it.
             auto held = std::make_shared<Reader>(steps.path());
             return [held]() mutable { held.reset(); };
         }},
        {"the log held by another station at its commit, after the steps'",
         [&]() -> std::function<void()> {
             // With two separate commits, one file may be written already when the other is
             // refused; rolling back the log alone would leave the new steps in Extres.mdb.
             auto held = std::make_shared<Reader>(log.path());
             return [held]() mutable { held.reset(); };
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The check before: the other list's, with this list's marks left at 0.
        checker.checkList(earlier, order);
        // The check that succeeded in the case before left this list's marks at 1. Back at 0, they
        // would show a mark that a failed check wrote and did not undo.
        log.exec(QStringLiteral("UPDATE [QSO] SET [Marca] = 0 WHERE [ID LLISTA] = ?"), {l});
        const QList<qint64> marksBefore = marks();
        const QList<CheckerStep> rowsBefore = LogChecker::steps(steps);
        ASSERT_EQ(rowsBefore.size(), 2);

        std::function<void()> end = c.fail();
        EXPECT_THROW(checker.checkList(l, order), DbError);
        end();
        EXPECT_EQ(marks(), marksBefore);
        EXPECT_EQ(LogChecker::steps(steps), rowsBefore);

        // The same checker and connections are used again, so a transaction left open by the
        // failure would show here.
        EXPECT_EQ(checker.checkList(l, order), ids.size());
        for (qint64 id : ids)
            EXPECT_EQ(log.scalar(QStringLiteral("SELECT [Marca] FROM [QSO] WHERE [ID] = ?"), {id}).toLongLong(), 1);
        EXPECT_EQ(LogChecker::steps(steps).size(), ids.size());
    }
}

TEST_F(LogCheckerTest, QuotesAndMissingValuesAreLookedUpAsTheyStand)
{
    ContestBuilder past;
    const int p = past.list();
    // The apostrophe would end a text literal if the values were put into the SQL as they are.
    past.qso(p, Qso().call("EA3'Q").locator("JN11'K"));
    past.qso(p, Qso().call("EA3NUL").set("QTH LOCATOR", QVariant()));
    ContestBuilder now;
    const int l = now.list();
    const qint64 quoted = now.qso(l, Qso().call("EA3'Q").locator("JN11'K"));
    const qint64 noLocator = now.qso(l, Qso().call("EA3NUL").set("QTH LOCATOR", QVariant()));
    // Both callsign columns are null. The checker still judges the QSO and writes two rows, as it
    // does for a callsign nobody logged.
    const qint64 noCall = now.qso(l, Qso().set("INDICATIU", QVariant()).set("INDICATIU NET", QVariant()));

    LogChecker(contest, extres, 0).checkList(l, checkerOrder(contest, now.contest()));
    EXPECT_EQ(marca(quoted), 1);
    // A locator that is missing matches no other missing one.
    EXPECT_EQ(marca(noLocator), 0);
    const QList<CheckerStep> rows = LogChecker::steps(extres, noLocator);
    // EA3NUL was logged before, so the callsign itself is known; the search then fails at the
    // locator, since in SQL a null equals nothing, not even another null.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).conclusio, QStringLiteral("Se buscan QSOs en QTHs locator parecidos"));
    EXPECT_EQ(marca(noCall), 0);
    EXPECT_EQ(LogChecker::steps(extres, noCall).size(), 2);
}

TEST_F(LogCheckerTest, TheOrderFollowsTheExchange)
{
    ContestBuilder serials;
    serials.exchange(1);
    ContestBuilder other;
    other.exchange(2);
    EXPECT_EQ(checkerOrder(contest, serials.contest()), QStringLiteral("[NUM QSO]"));
    EXPECT_EQ(checkerOrder(contest, other.contest()), QStringLiteral("[DATA], [HORA], [NUM QSO]"));

    const int l = other.list();
    // Serial 1 is given to the later QSO, so sorting by number alone would put the two the other
    // way round.
    const qint64 late = other.qso(l, Qso().call("EA3AAA").at("2026-07-04", "18:00:00").serial(1));
    const qint64 early = other.qso(l, Qso().call("EA3BBB").at("2026-07-04", "15:00:00").serial(2));
    const QList<QSqlRecord> rows = checkerQsos(contest, l, checkerOrder(contest, other.contest()));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).value(QStringLiteral("ID")).toLongLong(), early);
    EXPECT_EQ(rows.at(1).value(QStringLiteral("ID")).toLongLong(), late);
}

// A file made before the look-ups had their indexes: the check finds every
// row it looks up through an index, never by reading a whole table.
TEST_F(LogCheckerTest, EveryLookUpSearchesAnIndexInAnOlderFile)
{
    history();
    ContestBuilder now;
    const Planted p = plant(now);
    contest.exec(QStringLiteral("DROP INDEX [QSO.ix_call_locator]"));
    extres.exec(QStringLiteral("DROP INDEX [Corrector.ix_qso]"));
    // Closed and opened again after the indexes are dropped, so that the checker meets an older
    // file the way the program would, with whatever opening does to it.
    Database::closeAll();
    contest = Database::open(QStringLiteral("Contest.mdb"));
    extres = Database::open(QStringLiteral("Extres.mdb"));

    QList<std::pair<QString, QStringList>> plans;
    {
        const test::StatementLog contestLog(contest);
        const test::StatementLog extresLog(extres);
        LogChecker(contest, extres, 0).checkList(p.list, checkerOrder(contest, now.contest()));
        LogChecker::steps(extres, p.good);
        otherLocators(contest, QStringLiteral("EA3AAA"), p.good);
        // The verdicts reach Extres.mdb through the logging file's connection,
        // which has it attached while it writes them.
        contest.exec(QStringLiteral("ATTACH DATABASE ? AS [Extres]"), {extres.path()});
        // Statements that name Extres cannot be explained while that file is not attached, so the
        // plans are taken between ATTACH and DETACH.
        plans = contestLog.plans() + extresLog.plans();
        contest.exec(QStringLiteral("DETACH DATABASE [Extres]"));
    }
    int lookUps = 0;
    for (const auto& [sql, lines] : plans) {
        SCOPED_TRACE(sql.toStdString());
        // The engine's own catalog is small and has no index to search.
        if (!sql.contains(QLatin1String("WHERE")) || sql.contains(QLatin1String("sqlite_master")))
            continue;
        // The lists' kept figures, a few rows a list, are marked to be counted
        // again in one pass when another build wrote the file last.
        if (sql.startsWith(QLatin1String("DELETE FROM [ListFigures] WHERE [FIGURE] = ''")))
            continue;
        ++lookUps;
        EXPECT_FALSE(lines.isEmpty());
        for (const QString& line : lines) {
            // A list of bound values is walked, not a table; nor is a row of constants or its subqueries.
            if (line.startsWith(QLatin1String("USE TEMP B-TREE")) || line.startsWith(QLatin1String("LIST SUBQUERY"))
                || line.startsWith(QLatin1String("SCAN json_each")) || line == QLatin1String("SCAN CONSTANT ROW")
                || line.startsWith(QLatin1String("SCALAR SUBQUERY")))
                continue;
            // In SQLite's query plan SEARCH means that rows are found through an index or key,
            // while SCAN reads them one after another.
            EXPECT_TRUE(line.startsWith(QLatin1String("SEARCH ")) && line.contains(QLatin1String(" USING ")))
                << line.toStdString();
        }
    }
    // Guards against a run where the filters above skip the statements and nothing is checked.
    EXPECT_GE(lookUps, 4);
}

}  // namespace
