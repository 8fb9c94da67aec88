/*
 * Checks that a recount brings stored QSOs and list totals in line with the contest's stored
 * rules, and that it does so wholly or not at all. The first tests store QSOs under one set of
 * rules or with stale figures, run RecalcularConcurs (or RecalcularMultiplicadors for the credits
 * of one list) and read the rows back. The later ones interrupt the recount by a nested call, a
 * refused update, a failing disk or a killed child process, and compare the stored figures before
 * and after as lines of text. RecountLock must be free again after each ending, good or bad.
 */
#include "scoring/Recount.h"

#include "schema/ProgramFolder.h"
#include "scoring/FreshEntry.h"
#include "shell/ProgramState.h"
#include "support/FailingDisk.h"
#include "support/Rows.h"
#include "support/TempFolder.h"
#include "support/ChildProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::List;
using kx::test::Part;
using kx::test::Qso;
using kx::test::RuleSet;

namespace {

class RecountTest : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
    // Opened after folder is built, since members are initialised in the order they are declared.
    Database db = Database::open(QStringLiteral("Contest.mdb"));

    // Ordered by id, which is the order of insertion, so positions match the QSOs of a case. A
    // Null credit reads as 0 here; the test on spoiled figures is the one that tells the two
    // apart.
    QList<qint64> credits(int list) const
    {
        QList<qint64> out;
        for (const QSqlRecord& r :
             db.select(QStringLiteral("SELECT [Multiplicadors] FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [ID]"), {list}))
            out << r.value(0).toLongLong();
        return out;
    }
    // value(0) yields an empty record when no row matches, so a wrong id shows up as zeros in the
    // comparisons, not as a crash.
    QSqlRecord qso(qint64 id) const
    {
        return db.select(QStringLiteral("SELECT * FROM [QSO] WHERE [ID] = ?"), {id}).value(0);
    }
    QSqlRecord listRow(int list) const
    {
        return db.select(QStringLiteral("SELECT * FROM [Llistes] WHERE [ID LLISTA] = ?"), {list}).value(0);
    }
};

// Changes that need no key rebuilt: after the recount the log holds what
// typing it afresh under the new rules would have stored.
TEST_F(RecountTest, ARecountedLogEqualsOneTypedUnderTheNewRules)
{
    // A change sets only what differs from a default RuleSet, which is what the contest had
    // before.
    struct Case {
        const char* name;
        std::function<void(RuleSet&)> change;
    };
    const std::vector<Case> cases = {
        {"points per km", [](RuleSet& r) { r.perKm = 2.5; }},
        {"points per QSO instead of per km", [](RuleSet& r) { r.method = 2; }},
        {"points per QSO changed", [](RuleSet& r) { r.method = 2; r.perQso = 3.0; }},
        {"mode factors", [](RuleSet& r) { r.ssbFactor = 3.0; r.cwFactor = 1.0; }},
        {"own locator", [](RuleSet& r) { r.locator = QStringLiteral("IN80DE"); }},
        {"mode threshold", [](RuleSet& r) { r.cwThreshold = 2; }},
        {"mode threshold per part", [](RuleSet& r) { r.cwThreshold = 1; r.repeatModeMultipliers = 1; }},
        {"special station added", [](RuleSet& r) { r.special = QStringLiteral("EA5DDD"); }},
        {"no rate at all", [](RuleSet& r) { r.perKm = QVariant(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleSet after;
        c.change(after);
        // The recount runs as a callback because the helper decides when the old rules have given
        // way to the new. A failed ASSERT inside it leaves only the callback, not the loop.
        test::expectSameAsTypedAfresh(db, RuleSet(), after, [&](int contest, const QList<int>&) {
            ASSERT_TRUE(RecalcularConcurs(db, contest));
        });
    }
}

TEST_F(RecountTest, CreditsTheQsoThatEarnsEachMultiplier)
{
    // The credits are listed in the order in which the QSOs are inserted, not in the order of
    // their times.
    struct Case {
        const char* name;
        std::function<void(ContestBuilder&)> rules;
        std::function<QList<Qso>()> log;
        QList<qint64> credits;
    };
    const auto at = [](const char* time) { return Qso().at(QStringLiteral("2026-07-04"), QLatin1String(time)); };
    const std::vector<Case> cases = {
        {"the lowest id of each key, valid QSOs only",
         [](ContestBuilder&) {},
         [&] {
             // The key JN01 goes to the first QSO inserted although the second was worked an hour
             // earlier. For JN02 the duplicate is passed over and the next valid QSO gets the
             // credit; JN03 is only in an annulled QSO and the last key is empty.
             return QList<Qso>{at("16:00:00").key("JN01"), at("15:00:00").key("jn01"),
                               at("15:30:00").call("EA3X").key("JN02").duplicate(),
                               at("15:40:00").call("EA3Y").key("JN02"), at("15:50:00").call("EA3Z").key("JN03").annulled(),
                               at("15:55:00").call("EA3W").key("")};
         },
         {1, 0, 0, 1, 0, 0}},
        {"contest 16 also credits the second key",
         [](ContestBuilder& b) { b.code(16); },
         [&] {
             // The first QSO brings a new B and a new JN01AA and earns 2. The second repeats B, so
             // only its second key is new.
             return QList<Qso>{at("15:00:00").key("B").key2("JN01AA"), at("15:10:00").call("EA3X").key("B").key2("JN02AA")};
         },
         {2, 1}},
        {"the N-th valid QSO of a mode in time order",
         [](ContestBuilder& b) { b.mode("CW", "C", 1.0, 2); },
         [&] {
             // Valid CW QSOs in time order are 15:10, 15:30 and 15:40. The threshold of 2 is
             // reached at 15:30, the QSO inserted first, and the annulled one at 15:00 does not
             // count on the way.
             return QList<Qso>{at("15:30:00").mode("CW"), at("15:00:00").call("EA3X").mode("CW").annulled(),
                               at("15:10:00").call("EA3Y").mode("CW"), at("15:40:00").call("EA3Z").mode("CW")};
         },
         {1, 0, 0, 0}},
        {"equal moments go by id",
         [](ContestBuilder& b) { b.mode("CW", "C", 1.0, 2); },
         [&] {
             // With three QSOs at the same moment the id breaks the tie, so the second one
             // inserted reaches the threshold of 2.
             return QList<Qso>{at("15:00:00").mode("CW"), at("15:00:00").call("EA3X").mode("CW"),
                               at("15:00:00").call("EA3Y").mode("CW")};
         },
         {0, 1, 0}},
        {"every valid QSO with a special station",
         [](ContestBuilder& b) { b.repeatQsos(true).multipliers(4).special("EA3SP", true); },
         [&] {
             // Unlike a key, a station credits each valid QSO with it, here one in each part. The
             // duplicate and the callsign that is not on the contest's list get nothing.
             return QList<Qso>{at("15:00:00").call("EA3SP"), at("16:00:00").call("EA3SP").part(2),
                               at("17:00:00").call("EA3SP").duplicate(), at("18:00:00").call("EA3NO")};
         },
         {1, 1, 0, 0}},
        {"no multiplier keys counted with type 4",
         [](ContestBuilder& b) { b.multipliers(4); },
         [&] { return QList<Qso>{at("15:00:00").key("JN01").multipliers(5)}; },
         {0}},
        {"counts entered by hand are kept",
         [](ContestBuilder& b) { b.multipliers(3); },
         [&] { return QList<Qso>{at("15:00:00").key("JN01").multipliers(3), at("15:10:00").call("EA3X").multipliers(2)}; },
         {3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A contest for each case in the shared database; the rules are set before its list and
        // QSOs are stored.
        ContestBuilder b;
        c.rules(b);
        const int list = b.list();
        for (const Qso& q : c.log())
            b.qso(list, q);
        // Works on this list alone. The marks for annulled and duplicate QSOs are taken as the
        // case stored them.
        RecalcularMultiplicadors(db, list);
        EXPECT_EQ(credits(list), c.credits);
    }
}

// Both lists have one QSO with the same station and key. The key gives 1 in each, and only the FM
// list adds 1 for the station.
TEST_F(RecountTest, ContestSixSsbListCreditsNoSpecialStation)
{
    ContestBuilder b;
    b.code(6).special(QStringLiteral("EA3SP"), true);
    const int ssb = b.list(List().mode(QStringLiteral("SSB")));
    const int fm = b.list(List().mode(QStringLiteral("FM")));
    b.qso(ssb, Qso().call(QStringLiteral("EA3SP")).key(QStringLiteral("JN01")));
    b.qso(fm, Qso().call(QStringLiteral("EA3SP")).mode(QStringLiteral("FM")).key(QStringLiteral("JN01")));
    ASSERT_TRUE(RecalcularConcurs(db, b.contest()));
    EXPECT_EQ(credits(ssb), QList<qint64>{1});
    EXPECT_EQ(credits(fm), QList<qint64>{2});
}

TEST_F(RecountTest, ScoresQsosFromTheStoredRules)
{
    ContestBuilder b;
    b.category(QStringLiteral("6HORAS")).pointsPerKm(2.0);
    // A part of 24 hours, so that the QSO at 20:00 is annulled by the six-hour rule and not for
    // lying outside the part.
    b.part(Part(1).from(QStringLiteral("2026-07-04"), QStringLiteral("14:00:00")).to(QStringLiteral("2026-07-05"),
                                                                                     QStringLiteral("14:00:00")));
    const int list = b.list();
    const int empty = b.list(List().band(432));
    // Starts annulled, and yet its time has to open the six hours: the recount must not skip it
    // when it looks for the first QSO.
    const qint64 first = b.qso(list, Qso().at(QStringLiteral("2026-07-04"), QStringLiteral("14:00:00")).annulled());
    // One second inside the limit, while the next QSO lies exactly on it: 14:00:00 plus six hours
    // is 20:00:00, which is already too late.
    const qint64 within = b.qso(list, Qso().call(QStringLiteral("EA3X")).at(QStringLiteral("2026-07-04"),
                                                                             QStringLiteral("19:59:59")));
    const qint64 late = b.qso(list, Qso().call(QStringLiteral("EA3Y")).at(QStringLiteral("2026-07-04"),
                                                                           QStringLiteral("20:00:00")));
    // Holds a distance and points that the rules would not give. The recount must keep the 77 and
    // replace the 500 by 0.
    const qint64 outside = b.qso(list, Qso().call(QStringLiteral("EA3Z")).part(0).qrb(77).points(500));

    ASSERT_TRUE(RecalcularConcurs(db, b.contest()));
    const int km = CalculaQRB(QStringLiteral("JN11CK"), QStringLiteral("JN01AA"));
    struct Case {
        qint64 id;
        int nul;
        int qrb;
        qint64 points;
    };
    // The six-hour rule annuls from six hours after the first QSO on and
    // makes valid again what lies before; a QSO outside every part keeps
    // its distance and scores nothing.
    const std::vector<Case> cases = {
        {first, 0, km, 2 * km}, {within, 0, km, 2 * km}, {late, 1, km, 0}, {outside, 0, 77, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const QSqlRecord r = qso(c.id);
        EXPECT_EQ(r.value("NUL").toInt(), c.nul);
        EXPECT_EQ(r.value("QRB").toInt(), c.qrb);
        EXPECT_EQ(r.value("PUNTS").toLongLong(), c.points);
    }
    const QSqlRecord totals = listRow(list);
    // The annulled QSO and the one outside every part are both in this number.
    EXPECT_EQ(totals.value("QSOS").toInt(), 4);
    EXPECT_EQ(totals.value("NULS").toInt(), 1);
    // Two QSOs score 2 points per km each, so the sum is 2 * km + 2 * km.
    EXPECT_EQ(totals.value("SUMAPUNTS").toLongLong(), 4 * km);
    EXPECT_EQ(totals.value("MULTIPLICADORS").toInt(), 0);  // no keys: type 1 scores 0
    EXPECT_EQ(totals.value("PUNTUACIO FINAL").toLongLong(), 0);
    const QSqlRecord none = listRow(empty);
    // Compared as text because a Null would also read as 0 through toInt; the empty list must have
    // real zeros stored.
    for (const char* f : {"QSOS", "SUMAPUNTS", "MULTIPLICADORS", "PUNTUACIO FINAL"})
        EXPECT_EQ(none.value(f).toString(), QStringLiteral("0")) << f;
}

TEST_F(RecountTest, ContestTenStoresTheRegionalScoreInPoints)
{
    ContestBuilder b;
    // Under these rules a received B is a regional exchange and a V is not, which the two QSOs
    // below rely on.
    b.code(10).matricula(QStringLiteral("V")).method(2).pointsPerQso(3.0).multipliers(4);
    const int list = b.list(List().factor(2.0));
    const qint64 regional = b.qso(list, Qso().received(QStringLiteral("B")));
    const qint64 other = b.qso(list, Qso().call(QStringLiteral("EA5X")).received(QStringLiteral("V")));
    ASSERT_TRUE(RecalcularConcurs(db, b.contest()));
    // The regional score is taken before the list factor, 3, and the full points after it, 3 * 2.0
    // = 6. The other QSO has the same 6 but a regional score of 0.
    EXPECT_EQ(qso(regional).value("PUNTS").toInt(), 3);
    EXPECT_EQ(qso(regional).value("PUNTS2").toInt(), 6);
    EXPECT_EQ(qso(other).value("PUNTS").toInt(), 0);
    EXPECT_EQ(qso(other).value("PUNTS2").toInt(), 6);
    // Sums the full points of both QSOs, 6 + 6, including the one whose regional score is 0.
    EXPECT_EQ(listRow(list).value("SUMAPUNTS2").toInt(), 12);
}

// Lists longer than the recount writes at once: every QSO gets its points.
TEST_F(RecountTest, EveryQsoOfALongListIsScored)
{
    constexpr int kQsos = 137;
    {
        SCOPED_TRACE("points per km");
        ContestBuilder b;
        const int list = b.list();
        QList<std::pair<qint64, QString>> qsos;
        for (int i = 0; i < kQsos; ++i) {
            // The two digits come from i, units first: 37 gives JN73AA. Neighbouring QSOs thus lie
            // at different distances, and figures written to the wrong row would show. From 100 on
            // the squares repeat.
            const QString locator = QStringLiteral("JN%1%2AA").arg(i % 10).arg(i / 10 % 10);
            const Qso q = Qso().call(QStringLiteral("EA3K%1").arg(i)).locator(locator).points(1);
            qsos << std::pair{b.qso(list, q), locator};
        }
        // The rate is changed after the QSOs are stored with 1 point and takes effect only through
        // the recount.
        b.pointsPerKm(3.0);
        ASSERT_TRUE(RecalcularConcurs(db, b.contest()));
        for (const auto& [id, locator] : qsos) {
            const int km = CalculaQRB(QStringLiteral("JN11CK"), locator);
            EXPECT_EQ(qso(id).value("QRB").toInt(), km) << locator.toStdString();
            EXPECT_EQ(qso(id).value("PUNTS").toLongLong(), 3 * km) << locator.toStdString();
        }
    }
    {
        SCOPED_TRACE("the regional score beside the main one");
        ContestBuilder b;
        b.code(10).matricula(QStringLiteral("V")).method(2).pointsPerQso(3.0).multipliers(4);
        const int list = b.list(List().factor(2.0));
        QList<qint64> ids;
        for (int i = 0; i < kQsos; ++i)
            ids << b.qso(list, Qso().call(QStringLiteral("EA3K%1").arg(i)).received(QStringLiteral("B")));
        ASSERT_TRUE(RecalcularConcurs(db, b.contest()));
        // The first recount has filled both columns with 3 and 6. The new rate then forces a
        // change of both in every row, to 5 and 5 * 2.0 = 10.
        b.pointsPerQso(5.0);
        ASSERT_TRUE(RecalcularConcurs(db, b.contest()));
        for (qint64 id : ids) {
            EXPECT_EQ(qso(id).value("PUNTS").toInt(), 5) << id;
            EXPECT_EQ(qso(id).value("PUNTS2").toInt(), 10) << id;
        }
    }
}

TEST_F(RecountTest, RefusesToStartWhileOneRuns)
{
    ContestBuilder b;
    const int list = b.list();
    for (int i = 0; i < 3; ++i)
        b.qso(list, Qso().call(QStringLiteral("EA3A%1").arg(i)));
    QList<std::pair<int, int>> steps;
    // Starts as true so that a false afterwards proves the nested call was made and refused.
    bool again = true;
    // The callback is called once for each QSO, with the number done and the total, while the
    // recount still holds its lock.
    ASSERT_TRUE(RecalcularConcurs(db, b.contest(), [&](int done, int total) {
        steps << std::pair{done, total};
        // Must return false at once; waiting for the lock here would block for good, since the
        // outer recount cannot go on until the callback returns.
        again = RecalcularConcurs(db, b.contest());  // a button pressed while events run
    }));
    EXPECT_FALSE(again);
    EXPECT_EQ(steps, (QList<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_FALSE(RecountLock::busy());
    {
        // Holds the lock for the length of this block only, so the recount after it must succeed.
        const RecountLock held;
        EXPECT_FALSE(RecalcularConcurs(db, b.contest()));
    }
    EXPECT_TRUE(RecalcularConcurs(db, b.contest()));
}

TEST_F(RecountTest, AFailingListIsLeftAsItWas)
{
    ContestBuilder b;
    b.pointsPerKm(3.0);
    const int list = b.list();
    const qint64 id = b.qso(list, Qso().points(7));
    // A trigger stands in for a database that refuses the list's record.
    db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON [Llistes] BEGIN SELECT RAISE(ABORT, 'no'); END"));
    // The QSO is due for new points at 3 per km, but the list's totals cannot be written. The
    // error must reach the caller, and the 7 must be back or untouched.
    EXPECT_THROW(RecalcularConcurs(db, b.contest()), DbError);
    EXPECT_EQ(qso(id).value("PUNTS").toInt(), 7);
    // An exception has to free the lock too, or no later recount could start.
    EXPECT_FALSE(RecountLock::busy());
}

// ---------------------------------------------------------------------------
// A recount killed at any moment: the contest is found either wholly as it
// was or wholly recounted, never with some lists done and others not.

const char* const kKillFolder = "KX_RECOUNT_FOLDER";
// 12 lists of 40 QSOs make 480 progress steps, enough for kills to land within a list as well as
// between lists.
constexpr int kKillLists = 12;
constexpr int kKillQsosPerList = 40;
constexpr int kPausedKills = 20;
constexpr int kTimedKills = 4;

// The child: recounts the contest; with KX_RECOUNT_PAUSE = n it says so at
// the n-th QSO and waits there to be killed.
KX_CHILD(::testing::Test, RecountKilled)
{
    const QString where = qEnvironmentVariable(kKillFolder);
    // The folder must be switched before the database is opened, since the file is found by its
    // bare name, and no database opened earlier may stay in use.
    Database::closeAll();
    ProgramFolder::setPath(where);
    const Database db = Database::open(QStringLiteral("Contest.mdb"));
    // Gives 0 when the variable is not a number or is missing. As seen is raised before it is
    // compared, 0 matches no QSO and the recount runs to its end.
    const int pauseAt = qEnvironmentVariableIntValue("KX_RECOUNT_PAUSE");
    int seen = 0;
    std::puts("recount begins");
    // Output to a pipe is buffered; without the flush the parent would wait for words that are
    // still in this process.
    std::fflush(stdout);
    ASSERT_TRUE(RecalcularConcurs(db, qEnvironmentVariableIntValue("KX_RECOUNT_CONTEST"), [&](int, int) {
        if (++seen != pauseAt)
            return;
        std::puts("recount paused");
        std::fflush(stdout);
        // Does not return, so the recount stays open in the middle of its work until the parent
        // kills the process.
        for (;;)
            QThread::sleep(1);
    }));
}

QStringList listFigures(const Database& db)
{
    return test::linesOf(test::rowsOf(db, QStringLiteral("Llistes")));
}

// Every stored figure the recount may change, row by row.
QStringList contestFigures(const Database& db)
{
    // Two such lists are equal only if every row of both tables is, so a single comparison shows
    // whether the contest is in one given state.
    return test::linesOf(test::rowsOf(db, QStringLiteral("QSO"))) + listFigures(db);
}

TEST(RecountKilled, LeavesTheContestWhollyAsItWasOrWhollyRecounted)
{
    test::ProgramFolderFixture folder;
    ContestBuilder b;
    b.mode(QStringLiteral("CW"), QStringLiteral("C"), 2.0, 3);
    // One transaction for all 480 inserts, which saves a commit for each of them.
    b.db().transaction([&] {
        for (int l = 0; l < kKillLists; ++l) {
            // Gives each list a band number of its own, from 144 to 155.
            const int list = b.list(List().band(144 + l));
            for (int i = 0; i < kKillQsosPerList; ++i) {
                // The second digit also depends on the list: QSO 12 is in JN25 for list 3 and in
                // JN26 for list 4.
                const QString locator = QStringLiteral("JN%1%2AA").arg(i % 10).arg((i + l) % 10);
                b.qso(list, Qso()
                                .call(QStringLiteral("EA3K%1").arg(i))
                                .locator(locator)
                                .mode(i % 2 ? QStringLiteral("CW") : QStringLiteral("SSB"))
                                .key(locator.left(4))
                                .qrb(1)
                                .points(1));
            }
        }
    });
    // New rules since the QSOs were scored: every list changes.
    b.pointsPerKm(3.0);
    const Database db = b.db();
    // Read before the databases are closed. This is the first of the two states that a killed
    // recount may leave.
    const QStringList before = contestFigures(db);
    const QStringList listsBefore = listFigures(db);
    const QString file = folder.file(QStringLiteral("Contest.mdb"));
    const QString pristine = file + QStringLiteral(".pristine");
    // Closed before copying, so that the copy is made from a file no connection is still using.
    Database::closeAll();
    ASSERT_TRUE(QFile::copy(file, pristine));
    // Closes first, as the file is about to be replaced, and removes it because QFile::copy does
    // not overwrite. A failed ASSERT in here ends only the lambda.
    const auto restore = [&] {
        Database::closeAll();
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(pristine, file));
    };

    // Times a complete recount in this process; the timed kills further down are spread over that
    // duration.
    QElapsedTimer took;
    took.start();
    ASSERT_TRUE(RecalcularConcurs(Database::open(QStringLiteral("Contest.mdb")), b.contest()));
    const qint64 recountMs = took.elapsed();
    // The second allowed state, taken from a recount that nobody interrupted.
    const QStringList after = contestFigures(Database::open(QStringLiteral("Contest.mdb")));
    const QStringList listsAfter = listFigures(Database::open(QStringLiteral("Contest.mdb")));
    ASSERT_EQ(listsAfter.size(), kKillLists);
    // Each list has to differ between the two states. If one did not, a recount stopped before or
    // after it could pass for a whole one.
    for (int l = 0; l < kKillLists; ++l)
        EXPECT_NE(listsBefore.at(l), listsAfter.at(l)) << l;

    const int total = kKillLists * kKillQsosPerList;
    int partly = 0;
    for (int k = 0; k < kPausedKills + kTimedKills; ++k) {
        SCOPED_TRACE(k);
        restore();
        const bool paused = k < kPausedKills;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kKillFolder), folder.path());
        env.insert(QStringLiteral("KX_RECOUNT_CONTEST"), QString::number(b.contest()));
        // Pauses are spaced evenly over the 480 QSOs: 1 + k * 480 / 20 gives 1, 25, 49 and so on
        // up to 457, which lies in the last list. Timed rounds pass 0, which means no pause.
        env.insert(QStringLiteral("KX_RECOUNT_PAUSE"), QString::number(paused ? 1 + k * total / kPausedKills : 0));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessChannelMode(QProcess::MergedChannels);
        test::startChild(child, QStringLiteral("RecountKilled"), env);
        // Paused kills land between two QSOs of any list; timed ones anywhere,
        // the totals and the commit included.
        const QByteArray awaited = paused ? "recount paused" : "recount begins";
        QByteArray out;
        // The kill may only follow once the child has reported; before that it may not have
        // reached the recount at all.
        ASSERT_TRUE(test::hear(child, out, awaited)) << out.toStdString();
        // The four timed kills wait 0, 1/4, 1/2 and 3/4 of the measured time, in microseconds.
        if (!paused)
            QThread::usleep(quint64(recountMs * 1000 * (k - kPausedKills) / kTimedKills));
        // A timed kill may come after the child is done: that is a whole recount too.
        if (child.state() != QProcess::NotRunning) {
            // Gives the child no chance to roll back or close its files, which leaves any recovery
            // to the next opening of the database.
            child.kill();
            // The process must be gone before the file is opened here and, in the next round,
            // replaced.
            ASSERT_TRUE(child.waitForFinished(10000));
        }

        const Database found = Database::open(QStringLiteral("Contest.mdb"));
        EXPECT_EQ(found.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        const QStringList figures = contestFigures(found);
        // Counted rather than asserted, so that all the kills are tried and the message can say
        // how many of them failed.
        if (figures != before && figures != after)
            ++partly;
    }
    EXPECT_EQ(partly, 0) << "of " << kPausedKills + kTimedKills << " kills left the contest partly recounted";
}

// The disk fills up or fails in the middle of a recount: the failure
// reported is the disk's, in the interface language, and the contest keeps
// every figure it had; once the disk is sound the recount goes through.
TEST(RecountOnAFailingDisk, ReportsTheDiskAndLeavesTheFiguresAsTheyWere)
{
    test::forEachDiskFailure([](test::FailingDisk& disk, const test::DiskFailure& c) {
        {
            // A new folder for each kind of failure, inside a block of its own so that it is gone
            // before the next one begins.
            test::ProgramFolderFixture folder;
            ContestBuilder b;
            b.pointsPerKm(2.0);
            const int list = b.list();
            for (int i = 0; i < 3; ++i)
                b.qso(list, Qso().call(QStringLiteral("EA3K%1").arg(i)).key(QStringLiteral("JN01")).points(1).qrb(1));
            const Database db = b.db();
            const QStringList before = contestFigures(db);
            // Set only now: building the contest and reading its figures need a working disk.
            disk.fail(c.code);
            try {
                RecalcularConcurs(db, b.contest());
                // Reached only if the recount did not throw, which would mean that the failure
                // went unnoticed.
                ADD_FAILURE() << "no failure reported";
            } catch (const DbError& e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
            }
            // Comes before the figures are read again, so that the comparison is not made on a
            // failing disk.
            disk.heal();
            EXPECT_EQ(contestFigures(db), before);
            ASSERT_TRUE(RecalcularConcurs(db, b.contest()));
            // Shows that the recount had something to write, since the QSOs were stored with 1
            // point and 1 km. Otherwise unchanged figures after the failure would prove nothing.
            EXPECT_NE(contestFigures(db), before);
            // Done before folder goes out of scope, so that no database is open when the folder is
            // torn down.
            Database::closeAll();
        }
    });
}

// A recount writes only what differs from the rules: whichever figure of a
// recounted QSO is spoiled, the next recount puts it back.
TEST(RecountSpoiled, TheNextRecountRestoresEveryFigure)
{
    struct Case {
        const char* name;
        const char* field;
        // The spoiled value, made from the figure the recount stored.
        std::function<QVariant(const QVariant& recounted)> spoil;
        // Some figures are recounted only under certain rules, so a case brings the rules that
        // make its field matter.
        std::function<void(ContestBuilder&)> rules;
    };
    // Builds a spoiler that ignores the recounted value and writes a fixed one, here also Null and
    // empty text.
    const auto to = [](QVariant v) { return [v](const QVariant&) { return v; }; };
    // A quarter is lost when the figure is rounded to a whole number: 2.25 reads as 2. The recount
    // must still notice the difference and write 2 again.
    const auto withFraction = [](const QVariant& right) { return QVariant(right.toDouble() + 0.25); };
    const auto plain = [](ContestBuilder&) {};
    // Under this rule the recount decides itself whether a QSO is annulled, so a 1 set on a QSO
    // within the six hours must go back to 0.
    const auto sixHours = [](ContestBuilder& b) { b.category(QStringLiteral("6HORAS")); };
    // Code 10 makes the recount write PUNTS2, so these rules are needed for the cases that spoil
    // the second score.
    const auto regional = [](ContestBuilder& b) {
        b.code(10).matricula(QStringLiteral("V")).method(2).pointsPerQso(3.0).multipliers(4);
    };
    const std::vector<Case> cases = {
        {"points", "PUNTS", to(999), plain},
        {"no points", "PUNTS", to(QVariant()), plain},
        {"points with a fraction", "PUNTS", withFraction, plain},
        {"distance", "QRB", to(1), plain},
        {"distance with a fraction", "QRB", withFraction, plain},
        {"no distance", "QRB", to(QVariant()), plain},
        {"credits", "Multiplicadors", to(5), plain},
        {"no credits", "Multiplicadors", to(QVariant()), plain},
        {"annulled within six hours", "NUL", to(1), sixHours},
        {"an empty annul mark where 0 is due", "NUL", to(QString("")), plain},
        {"second score", "PUNTS2", to(999), regional},
        {"no second score", "PUNTS2", to(QVariant()), regional},
        {"second score with a fraction", "PUNTS2", withFraction, regional},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProgramFolderFixture folder;
        ContestBuilder b;
        b.pointsPerKm(2.0);
        // Applied after the rate per km, so that the regional rules can switch the contest to
        // points per QSO.
        c.rules(b);
        const int list = b.list();
        // The exchange B is regional, which gives this QSO a score in both columns under the
        // regional rules. It is the row that gets spoiled; the one after it stays right and must
        // not change either.
        const qint64 first = b.qso(list, Qso().key(QStringLiteral("JN01")).received(QStringLiteral("B")));
        b.qso(list, Qso().call(QStringLiteral("EA3X")).locator(QStringLiteral("JN12AA")).key(QStringLiteral("JN12")));
        const Database db = b.db();
        ASSERT_TRUE(RecalcularConcurs(db, b.contest()));
        const QStringList recounted = contestFigures(db);
        // A column name cannot be bound as a parameter, so it goes into the SQL text in brackets.
        const QString field = bracket(QString::fromLatin1(c.field));
        const QVariant right = db.scalar("SELECT " + field + " FROM [QSO] WHERE [ID] = ?", {first});
        db.exec("UPDATE [QSO] SET " + field + " = ? WHERE [ID] = ?", {c.spoil(right), first});
        // Makes sure the spoiled value is visible in the figures. If it were not, the comparison
        // at the end would succeed without a repair.
        ASSERT_NE(contestFigures(db), recounted);
        ASSERT_TRUE(RecalcularConcurs(db, b.contest()));
        EXPECT_EQ(contestFigures(db), recounted);
    }
}

}  // namespace
