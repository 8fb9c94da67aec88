/*
 * Checks what a log session works out when a log is opened: captions and serials, the reading
 * order, the first QSO's values, the title, and what the opening writes or leaves alone. Tests
 * that need data build a contest in a temporary program folder, open a session on its contest and
 * list numbers, and compare the answers or the stored rows. The folder fixture is declared ahead
 * of the builder, so it is destroyed after it. The last tests hold the file from elsewhere, so an
 * opening that tried to write would show itself.
 */
#include "log/LogSession.h"

#include "scoring/ListFigures.h"
#include "support/ContestBuilder.h"
#include "support/HeldFile.h"
#include "support/TempFolder.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::List;
using kx::test::Part;
using kx::test::Qso;

namespace {

// Gigahertz are rounded to one decimal below 9000 (2320 gives 2.3, 5760 gives 5.8) and to none
// above it (10368 gives 10). Both edges stay in megahertz: 1500, and 9000 although 5760 below it
// is already in gigahertz.
TEST(LogSessionTest, BandCaptionInMegahertzUpTo9000AndGigahertzAbove1500)
{
    struct Case {
        qint64 band;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {50, "50 MHz."},     {144, "144 MHz."},  {1296, "1296 MHz."}, {1500, "1500 MHz."}, {2320, "2.3 GHz"},
        {5760, "5.8 GHz"},   {9000, "9000 MHz."}, {10368, "10 GHz"},  {24048, "24 GHz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.band);
        EXPECT_EQ(LogSession::bandCaption(c.band), QString::fromUtf8(c.expected));
    }
}

// Three digits are the least width, not a limit: 999 goes on to 1000. Leading digits are enough,
// so "12A" counts as 12 and gives "013", and blanks around the number are ignored. Text without a
// leading number, empty text and null give no serial at all.
TEST(LogSessionTest, NextSerialIsOneMoreAsThreeDigits)
{
    struct Case {
        QVariant sent;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases = {
        {"041", "042"}, {"1", "002"}, {"999", "1000"}, {"1000", "1001"}, {41, "042"},
        {" 7 ", "008"}, {"12A", "013"}, {"", std::nullopt}, {QVariant(), std::nullopt}, {"ABC", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent.toString().toStdString());
        EXPECT_EQ(LogSession::nextSerial(c.sent), c.expected);
    }
}

TEST(LogSessionTest, LogIsReadInTheContestsOrderWithSerialsAsNumbers)
{
    struct Case {
        const char* name;
        int exchange;
        QList<int> expectedSerials;
    };
    // The QSOs go in as 999, 1000, 2, an order none of the cases expects, so insertion order
    // cannot pass. As text, 1000 would sort before 999; the first case holds only if serials
    // compare as numbers.
    const std::vector<Case> cases = {
        {"serial numbers: by serial", 1, {2, 999, 1000}},
        {"fixed exchange: by date and time", 2, {1000, 2, 999}},
        {"no exchange: by date and time", 3, {1000, 2, 999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProgramFolderFixture folder;
        ContestBuilder contest;
        contest.exchange(c.exchange);
        const int list = contest.list();
        contest.qso(list, Qso().serial(999).at("2026-07-04", "16:00:00"));
        contest.qso(list, Qso().serial(1000).at("2026-07-04", "14:30:00"));
        contest.qso(list, Qso().serial(2).at("2026-07-04", "15:00:00"));
        const LogSession session(contest.contest(), list);
        QList<int> serials;
        for (const QSqlRecord& r : session.db().select(session.logSql(), session.logParams()))
            serials << r.value(QStringLiteral("NUM QSO")).toInt();
        EXPECT_EQ(serials, c.expectedSerials);
    }
}

TEST(LogSessionTest, FirstQsoStartsTheListsEarliestPartWithTheExchangeItAsks)
{
    struct Case {
        const char* name;
        int exchange;
        const char* listMode;
        QVariant sent;
        const char* mode;
    };
    // The middle case also leaves the list's mode empty, which is answered with SSB; a list with a
    // mode passes its own on.
    const std::vector<Case> cases = {
        {"serial", 1, "FM", "001", "FM"},
        {"fixed exchange", 2, "", "B", "SSB"},
        {"no exchange", 3, "CW", QVariant(), "CW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProgramFolderFixture folder;
        ContestBuilder contest;
        // The fixed exchange "B" is set in all three cases, so the test also shows that it is sent
        // only when the contest asks for it.
        contest.exchange(c.exchange).matricula(QStringLiteral("B"));
        const int other = contest.list(test::List().band(432));
        contest.db().exec(QStringLiteral("UPDATE [Periodes] SET [DATA INICI] = '2026-07-04', [HORA INICI] = "
                                         "'10:00:00' WHERE [NUM LLISTA] = ?"),
                          {other});
        // Another band's part starting earlier plays no part.
        const int list = contest.list(test::List().mode(QString::fromLatin1(c.listMode)).band(144));
        // Renumbering the list's own part to 2 tells a part number read from the table apart from
        // a constant 1.
        contest.db().exec(QStringLiteral("UPDATE [Periodes] SET [NUM PERIODE] = 2 WHERE [NUM LLISTA] = ?"), {list});
        contest.addPart(list, test::Part(3).from("2026-07-05", "08:00:00").to("2026-07-05", "10:00:00"));
        const QVariantMap v = LogSession(contest.contest(), list).firstQsoValues();
        EXPECT_EQ(v.value("ID LLISTA").toInt(), list);
        EXPECT_EQ(v.value("DATA").toString(), "2026-07-04");
        EXPECT_EQ(v.value("HORA").toString(), "14:00:00");
        EXPECT_EQ(v.value("PERIODE").toInt(), 2);
        EXPECT_EQ(v.value("NUM QSO").toInt(), 1);
        EXPECT_EQ(v.value("RST ENVIAT").toString(), "59");
        EXPECT_EQ(v.value("RST REBUT").toString(), "59");
        EXPECT_EQ(v.value("MODE").toString(), QString::fromLatin1(c.mode));
        // A missing key reads as an invalid QVariant, so the case without exchange passes whether
        // the entry is absent or present without a value.
        EXPECT_EQ(v.value("CONTROL ENVIAT"), c.sent);
        EXPECT_EQ(v.value("BANDA").toInt(), 144);
    }
}

// The part of the QSO chooses the locator, and the grid is that locator's first four characters:
// part 2 has JN01AA, hence JN01. A part the contest lacks, or a null one, gives no title rather
// than one with a blank locator.
TEST(LogSessionTest, TitleNamesContestListAndTheOwnLocatorOfThePart)
{
    test::ProgramFolderFixture folder;
    ContestBuilder contest;
    contest.part(Part(1).locator(QStringLiteral("JN11CK"))).part(Part(2).locator(QStringLiteral("JN01AA")));
    const int list = contest.list(test::List().title(QStringLiteral("EA3TST 2320")).band(2320));
    const LogSession session(contest.contest(), list);

    struct Case {
        QVariant part;
        std::optional<QString> title;
        QString grid;
    };
    const std::vector<Case> cases = {
        {1, "Test contest 2026 - Log de EA3TST 2320 - JN11CK", "JN11"},
        {2, "Test contest 2026 - Log de EA3TST 2320 - JN01AA", "JN01"},
        {3, std::nullopt, ""},
        {QVariant(), std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part.toString().toStdString());
        const std::optional<LogSession::Title> t = session.title(c.part);
        // Asserted before the title is dereferenced: a mismatch ends the test here, and the cases
        // expecting none skip the remaining checks.
        ASSERT_EQ(t.has_value(), c.title.has_value());
        if (!t)
            continue;
        EXPECT_EQ(t->text, *c.title);
        EXPECT_EQ(t->band, "2.3 GHz");
        EXPECT_EQ(t->gridPropi, c.grid);
    }
    EXPECT_EQ(session.partCount(), 2);
}

TEST(LogSessionTest, OpeningClearsMultiplierCreditsUnlessEnteredByHand)
{
    struct Case {
        int multipliers;
        int expected;
    };
    // Only kind 3 keeps the 4 credited to the QSO; the others bring it down to 0. The return value
    // tells whether anything was cleared, so it is true exactly where 0 is expected.
    for (const Case& c : std::vector<Case>{{1, 0}, {2, 0}, {3, 4}, {4, 0}}) {
        SCOPED_TRACE(c.multipliers);
        test::ProgramFolderFixture folder;
        ContestBuilder contest;
        contest.multipliers(c.multipliers);
        const int list = contest.list();
        contest.qso(list, Qso().multipliers(4));
        EXPECT_EQ(LogSession(contest.contest(), list).clearAutomaticMultipliers(), c.expected == 0);
        EXPECT_EQ(contest.db().scalar(QStringLiteral("SELECT [Multiplicadors] FROM [QSO]")).toInt(), c.expected);
    }
}

// Clearing the credits writes the list's QSOs like any other write: the
// figures it changes are kept in its own commit, which the stamp then names,
// and the next reader takes them as kept rather than counting the list again.
TEST(LogSessionTest, CreditsClearedAtOpeningLeaveTheFiguresStampedAtTheirCommit)
{
    test::ProgramFolderFixture folder;
    keepListFigures();
    ContestBuilder contest;
    contest.multipliers(1);
    const int list = contest.list();
    contest.qso(list, Qso().key("JN11").multipliers(4));
    contest.qso(list, Qso().key("JN12").multipliers(0));
    LogSession session(contest.contest(), list);
    const Database db = session.db();
    EXPECT_EQ(db.listFigures(list).amount(figure::kManual), 4);
    const QString stamp =
        QStringLiteral("SELECT [AMOUNT] FROM [ListFigures] WHERE [ID LLISTA] = 0 AND [FIGURE] = 'commits'");
    // The starting point has to be up to date, or the same comparison after the clearing would
    // prove nothing about it.
    ASSERT_EQ(db.scalar(stamp).toLongLong(), db.commitStamp().commits);
    ASSERT_TRUE(session.clearAutomaticMultipliers());
    // The clearing has added a commit of its own, so a stamp still naming the earlier one would
    // now lag behind the count.
    EXPECT_EQ(db.scalar(stamp).toLongLong(), db.commitStamp().commits);
    // Read through the kept figures alone, so that a set no longer held as current fails here
    // instead of being counted afresh.
    const std::optional<Database::ListFigureSet> kept = db.keptListFigures(list);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->amount(figure::kManual), 0);
    EXPECT_EQ(kept->amount(figure::kQsos), 2);
}

// A station reads the kept figures of whichever list it shows, list after
// list on one connection, each with figures of its own names (parts, keys,
// squares): each read gives that list's own amounts.
TEST(LogSessionTest, KeptFiguresReadListAfterListAreEachListsOwn)
{
    test::ProgramFolderFixture folder;
    keepListFigures();
    ContestBuilder contest;
    contest.multipliers(1);
    const int parts = contest.list();
    const int plain = contest.list(List().band(432));
    const int empty = contest.list(List().band(1296));
    contest.qso(parts, Qso().call("EA3AAA").key("JN11").part(1).points(10).qrb(300).locator("JN11CK"));
    contest.qso(parts, Qso().call("EA3BBB").key("JN12").part(2).points(7).qrb(120).locator("JN12AA").mode("CW"));
    contest.qso(parts, Qso().call("EA3CCC").key("JN12").part(2).annulled());
    contest.qso(plain, Qso().call("F6AAA").key("JN03").points(3).qrb(900).locator("JN03AA").dxcc("F"));
    contest.qso(plain, Qso().call("F6BBB").duplicate());
    const Database db = contest.db();
    for (const int list : {parts, plain, empty})
        db.listFigures(list);
    // This order, repeated, puts each of the three lists directly after each of the others; the
    // step from plain to parts comes where one turn meets the next. Figures left over from the
    // list read before would therefore show up.
    for (int turn = 0; turn < 3; ++turn)
        for (const int list : {parts, plain, empty, parts, empty, plain}) {
            SCOPED_TRACE(testing::Message() << "turn " << turn << " list " << list);
            const std::optional<Database::ListFigureSet> kept = db.keptListFigures(list);
            ASSERT_TRUE(kept.has_value());
            // The whole set is compared with a fresh count, so a name too many or too few fails as
            // well as a wrong amount.
            EXPECT_EQ(kept->amounts, db.countListFigures(list).amounts);
        }
}

// Most openings find no credit to clear: they only read, so a station
// writing the file meanwhile is neither waited for nor kept waiting.
TEST(LogSessionTest, OpeningWithNoCreditToClearNeverWaitsForTheFile)
{
    test::ProgramFolderFixture folder;
    ContestBuilder contest;
    // A kind whose credits are cleared at opening; with kind 3 the test would pass without looking
    // for any.
    contest.multipliers(1);
    const int list = contest.list();
    contest.qso(list, Qso().multipliers(0));
    contest.qso(list, Qso().multipliers(0));
    // A credit in another list of the same file: the search for something to clear has to be
    // limited to the session's list.
    contest.qso(contest.list(List().band(432)), Qso().multipliers(2));
    LogSession session(contest.contest(), list);
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writing-station"));
        other.setDatabaseName(folder.file(QStringLiteral("Contest.mdb")));
        ASSERT_TRUE(other.open());
        QSqlQuery hold(other);
        // BEGIN IMMEDIATE takes SQLite's write lock at once, without changing anything; other
        // connections can still read but not write.
        ASSERT_TRUE(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
        // With the wait cut to 50 milliseconds, an attempted write fails quickly instead of
        // holding up the test.
        session.db().scalar(QStringLiteral("PRAGMA busy_timeout = 50"));
        // Starts as true so that the check below passes only if the call really returned false.
        bool cleared = true;
        EXPECT_NO_THROW(cleared = session.clearAutomaticMultipliers());
        EXPECT_FALSE(cleared);
        hold.exec(QStringLiteral("ROLLBACK"));
        hold.finish();
        other.close();
    }
    // Qt wants no connection or query object still in use when a connection is removed, which is
    // why both live in the inner block.
    QSqlDatabase::removeDatabase(QStringLiteral("writing-station"));
}

// The totals an opening shows are in the list's record already when the
// log was open before (or another station logs the list): the opening
// leaves the record alone, and so opens while another station writes.
TEST(LogSessionTest, OpeningALogWhoseRecordHoldsItsTotalsNeverWaitsForTheFile)
{
    test::ProgramFolderFixture folder;
    ContestBuilder contest;
    const int list = contest.list();
    contest.qso(list, Qso().key("JN11").points(120));
    contest.qso(list, Qso().key("JN12").points(0).annulled());
    // This first opening leaves the totals in the list's record; the second session below finds
    // them there.
    EXPECT_EQ(LogSession(contest.contest(), list).openingTotals().main.points, 120);
    LogSession again(contest.contest(), list);
    const test::HeldFile other(folder.file(QStringLiteral("Contest.mdb")));
    ASSERT_TRUE(other.held());
    again.db().scalar(QStringLiteral("PRAGMA busy_timeout = 50"));
    LiveTotals shown;
    EXPECT_NO_THROW(shown = again.openingTotals());
    EXPECT_EQ(shown.main.points, 120);
    // The annulled QSO adds no points but still counts as one of the two.
    EXPECT_EQ(shown.qsos, 2);
}

}  // namespace
