#include "log/StationTables.h"
#include "schema/Database.h"
#include "station/Operators.h"
#include "support/OtherMachines.h"
#include "support/StatementLog.h"
#include "support/TempFolder.h"
#include "tools/ProgramClock.h"

#include <QSqlRecord>

#include <gtest/gtest.h>

#include <functional>

namespace kx::test {
namespace {

using station::Operators;

Database extres()
{
    return Database::open(QStringLiteral("Extres.mdb"));
}

QVariant control(const QString& usuari)
{
    return extres().scalar(QStringLiteral("SELECT [Control] FROM [Usuaris] WHERE [Usuari] = ?"), {usuari});
}

void setControl(const QString& usuari, const QString& value)
{
    extres().exec(QStringLiteral("UPDATE [Usuaris] SET [Control] = ? WHERE [Usuari] = ?"), {value, usuari});
}

QString stamp(const QDateTime& at)
{
    return toDb(at).toString();
}

void flagList(const QString& by, int idLlista)
{
    extres().exec(QStringLiteral("UPDATE [Usuaris] SET [ActualitzarLlista] = 1 WHERE [Usuari] <> ? AND "
                                 "[IDLlista] = ?"),
                  {by, idLlista});
}

TEST(Operators, TheSignOfLifeRenewsTheOperatorsRowOnly)
{
    ProgramFolderFixture folder;
    station::registerOperator(QStringLiteral("Ann"), 1);
    setControl(QStringLiteral("Ann"), QStringLiteral("2000-01-01 00:00:00"));
    EXPECT_TRUE(Operators::heartbeat(QStringLiteral("Ann"), 2));
    EXPECT_NE(control(QStringLiteral("Ann")).toString(), QStringLiteral("2000-01-01 00:00:00"));
    EXPECT_EQ(extres().scalar(QStringLiteral("SELECT [IDLlista] FROM [Usuaris]")).toInt(), 2);
    EXPECT_FALSE(Operators::heartbeat(QStringLiteral("Bob"), 2));
    EXPECT_EQ(extres().scalar(QStringLiteral("SELECT count(*) FROM [Usuaris]")).toInt(), 1);
    // A log whose row was purged comes back; one whose row is there adds none.
    EXPECT_FALSE(Operators::comeBack(QStringLiteral("Ann"), 2));
    EXPECT_TRUE(Operators::comeBack(QStringLiteral("Bob"), 3));
    EXPECT_TRUE(Operators::heartbeat(QStringLiteral("Bob"), 3));
    EXPECT_EQ(extres().scalar(QStringLiteral("SELECT count(*) FROM [Usuaris]")).toInt(), 2);
}

TEST(Operators, AFlaggedListIsReadAgainOnlyWhenNoEditIsInProgress)
{
    ProgramFolderFixture folder;
    qint64 clock = 0;
    station::registerOperator(QStringLiteral("Ann"), 1);
    station::registerOperator(QStringLiteral("Bob"), 1);
    station::registerOperator(QStringLiteral("Cy"), 2);
    flagList(QStringLiteral("Bob"), 1);

    const struct {
        const char* who;
        bool canRefresh;
        bool refresh;
        bool flagAfter;
    } cases[] = {{"Ann", false, false, true},  // postponed during an edit
                 {"Ann", true, true, false},   // read again, flag cleared first
                 {"Ann", true, false, false},  // nothing more to read
                 {"Bob", true, false, false},  // the writer is not flagged
                 {"Cy", true, false, false}};  // nor another list
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        const QString who = QString::fromLatin1(c.who);
        Operators op([&] { return clock; });
        EXPECT_EQ(op.poll(who, c.canRefresh).refresh, c.refresh);
        EXPECT_EQ(extres()
                      .scalar(QStringLiteral("SELECT [ActualitzarLlista] FROM [Usuaris] WHERE [Usuari] = ?"), {who})
                      .toBool(),
                  c.flagAfter);
    }
}

// Another station's clock runs a year ahead of this one, whose clock could not
// be set from the server: only a change of its Control counts.
TEST(Operators, AStationAheadIsGoneWhenItsSignOfLifeStandsStillForFiveMinutesHere)
{
    ProgramFolderFixture folder;
    qint64 clock = 0;
    Operators ann([&] { return clock; });
    station::registerOperator(QStringLiteral("Ann"), 1);
    station::registerOperator(QStringLiteral("Bob"), 1);
    const QDateTime start = Operators::signOfLifeClock();
    setControl(QStringLiteral("Bob"), stamp(start.addYears(1)));
    EXPECT_EQ(ann.poll(QStringLiteral("Ann"), true).count, 2);

    const struct {
        qint64 at;
        QStringList left;
    } cases[] = {{60000, {"Ann", "Bob"}},
                 {Operators::kGoneAfterMs, {"Ann", "Bob"}},
                 {Operators::kGoneAfterMs + 1, {"Ann"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        clock = c.at;
        setControl(QStringLiteral("Ann"), stamp(start.addMSecs(c.at)));
        const Operators::Poll p = ann.poll(QStringLiteral("Ann"), true);
        EXPECT_EQ(p.operators, c.left);
        EXPECT_EQ(p.count, c.left.size());
    }
}

// A station that died: the first poll of a station after 0.0035 day
// (302.4 s) since its last sign of life drops it, however recently the
// polling station started watching, and no chat copy goes to it after.
TEST(Operators, TheFirstPollAfterTheAgeLimitDropsAStationThatDied)
{
    const struct {
        int secondsAgo;          // Bob's last sign of life, on the stations' clock
        double programOffset;    // `DIF` of the program clock, in days
        bool bobStays;
    } cases[] = {{0, 0, true},
                 {290, 0, true},
                 {310, 0, false},
                 {10 * 60 + 33, 0, false},    // 07:53:29 to 08:04:02
                 {366 * 86400, 0, false},
                 {0, -0.05, true},            // the program clock set 72 minutes on
                 {290, 0.05, true},
                 {310, -0.05, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.secondsAgo << " s, offset " << c.programOffset);
        ProgramFolderFixture folder;
        ProgramClock::setOffset(Database::open(QStringLiteral("Contest.mdb")), c.programOffset);
        station::registerOperator(QStringLiteral("Ann"), 1);
        station::registerOperator(QStringLiteral("Bob"), 1);
        setControl(QStringLiteral("Bob"), stamp(Operators::signOfLifeClock().addSecs(-c.secondsAgo)));

        // Ann's window has just opened: its poll never saw Bob before.
        Operators ann;
        const Operators::Poll p = ann.poll(QStringLiteral("Ann"), true);
        const QStringList left = c.bobStays ? QStringList{"Ann", "Bob"} : QStringList{"Ann"};
        EXPECT_EQ(p.operators, left);
        EXPECT_EQ(p.count, left.size());
        EXPECT_EQ(extres().scalar(QStringLiteral("SELECT count(*) FROM [Usuaris]")).toInt(), left.size());

        ASSERT_TRUE(Operators::send(QStringLiteral("Ann"), QStringLiteral("QRV?")));
        QStringList copies;
        for (const QSqlRecord& r :
             extres().select(QStringLiteral("SELECT [UsuariDestinatari] FROM [Chat] ORDER BY rowid")))
            copies << r.value(0).toString();
        EXPECT_EQ(copies, left);
    }
}

// Ann's and Bob's runs died an hour ago, with the folder's other stations;
// Ann's log opens again over the row hers left: she is alive, to her own
// poll and to another's, and her row still says when she first connected.
TEST(Operators, AStationRegisteringAgainOverTheRowOfARunThatDiedIsNotGone)
{
    ProgramFolderFixture folder;
    station::registerOperator(QStringLiteral("Ann"), 1);
    station::registerOperator(QStringLiteral("Bob"), 1);
    const QString hourAgo = stamp(Operators::signOfLifeClock().addSecs(-3600));
    for (const QString& who : {QStringLiteral("Ann"), QStringLiteral("Bob")})
        extres().exec(QStringLiteral("UPDATE [Usuaris] SET [HoraConnexio] = ?, [Control] = ? WHERE [Usuari] = ?"),
                      {hourAgo, hourAgo, who});
    station::registerOperator(QStringLiteral("Ann"), 2);
    Operators ann;
    EXPECT_EQ(ann.poll(QStringLiteral("Ann"), true).operators, QStringList{"Ann"});  // Bob's run is still dead
    Operators cy;  // a station joining a minute later
    EXPECT_EQ(cy.poll(QStringLiteral("Cy"), true).operators, QStringList{"Ann"});
    EXPECT_EQ(extres().scalar(QStringLiteral("SELECT [HoraConnexio] FROM [Usuaris]")).toString(), hourAgo);
    EXPECT_EQ(extres().scalar(QStringLiteral("SELECT [IDLlista] FROM [Usuaris]")).toInt(), 2);
}

TEST(Operators, AMessageReachesEveryOperatorTheSenderIncluded)
{
    ProgramFolderFixture folder;
    const QString ann = QStringLiteral("O'Neil");
    station::registerOperator(ann, 1);
    station::registerOperator(QStringLiteral("Bob"), 3);
    EXPECT_FALSE(Operators::send(ann, QString()));
    ASSERT_TRUE(Operators::send(ann, QStringLiteral("QSY 7050'); DROP TABLE Chat; --")));
    EXPECT_EQ(extres().scalar(QStringLiteral("SELECT count(*) FROM [Chat]")).toInt(), 2);

    Operators annPoll;
    const Operators::Poll p = annPoll.poll(ann, true);
    ASSERT_EQ(p.received.size(), 1);
    EXPECT_TRUE(p.received.first().endsWith(QStringLiteral(" O'NEIL    : QSY 7050'); DROP TABLE Chat; --")))
        << p.received.first().toStdString();
    EXPECT_EQ(p.received.first().mid(2, 1), QStringLiteral(":"));

    // Bob's copy waits for Bob.
    EXPECT_TRUE(Operators().poll(ann, true).received.isEmpty());
    EXPECT_EQ(Operators().poll(QStringLiteral("Bob"), true).received.size(), 1);
    EXPECT_EQ(extres().scalar(QStringLiteral("SELECT count(*) FROM [Chat]")).toInt(), 0);
}

TEST(Operators, AGoneOperatorsUnreadMessagesGoWithTheOperator)
{
    ProgramFolderFixture folder;
    qint64 clock = 0;
    Operators ann([&] { return clock; });
    station::registerOperator(QStringLiteral("Ann"), 1);
    station::registerOperator(QStringLiteral("Bob"), 1);
    ASSERT_TRUE(Operators::send(QStringLiteral("Bob"), QStringLiteral("back in five")));
    ASSERT_TRUE(Operators::send(QStringLiteral("Ann"), QStringLiteral("ok")));
    ann.poll(QStringLiteral("Ann"), true);  // Ann reads hers; Bob's two wait

    // Bob's program ends without closing its log.
    clock = Operators::kGoneAfterMs + 1;
    setControl(QStringLiteral("Ann"), stamp(Operators::signOfLifeClock().addSecs(300)));
    const Operators::Poll p = ann.poll(QStringLiteral("Ann"), true);
    EXPECT_EQ(p.operators, QStringList{"Ann"});
    EXPECT_TRUE(p.received.isEmpty());
    EXPECT_EQ(extres().scalar(QStringLiteral("SELECT count(*) FROM [Chat]")).toInt(), 0);
}

// Every station polls every 3 s, and most polls find the file as the last
// one left it: such a poll reads no table. What another process changes,
// what this one writes, and a station standing still past the age limit
// with nothing written at all, each show at the very next poll.
TEST(Operators, APollReadsTheTablesOnlyAfterAChangeOrWhenAStationMayBeGone)
{
    ProgramFolderFixture folder;
    qint64 clock = 0;
    station::registerOperator(QStringLiteral("Ann"), 1);
    station::registerOperator(QStringLiteral("Bob"), 1);
    const Database db = extres();  // the one connection the polls use, watched below
    const QString path = folder.file(QStringLiteral("Extres.mdb"));
    const auto elsewhere = [&path](const QString& sql) { return [&path, sql] { alterElsewhere(path, sql); }; };
    const QString ann = QStringLiteral("Ann");
    Operators polls([&] { return clock; });
    polls.poll(ann, true);

    const struct {
        const char* what;
        std::function<void()> change;
        bool canRefresh;
        QStringList operators;
        bool refresh;
        QStringList received;  // the messages' ends
    } cases[] = {
        {"nothing", [] {}, true, {"Ann", "Bob"}, false, {}},
        {"Cy registers elsewhere",
         elsewhere(QStringLiteral("INSERT INTO Usuaris (Usuari, HoraConnexio, Control, IDLlista) "
                                  "VALUES ('Cy', '%1', '%1', 2);")
                       .arg(stamp(Operators::signOfLifeClock()))),
         true, {"Ann", "Bob", "Cy"}, false, {}},
        {"Bob writes to Ann elsewhere",
         elsewhere(QStringLiteral("INSERT INTO Chat (DataHora, UsuariRemitent, UsuariDestinatari, Missatge) "
                                  "VALUES ('2026-07-05 13:59:00', 'BOB', 'Ann', 'qsy 432.2');")),
         true, {"Ann", "Bob", "Cy"}, false, {": qsy 432.2"}},
        {"Bob flags Ann's list while she edits",
         elsewhere(QStringLiteral("UPDATE Usuaris SET ActualitzarLlista = 1 WHERE Usuari = 'Ann';")), false,
         {"Ann", "Bob", "Cy"}, false, {}},
        {"the edit ends", [] {}, true, {"Ann", "Bob", "Cy"}, true, {}},
        {"Ann writes to all", [] { ASSERT_TRUE(Operators::send(QStringLiteral("Ann"), QStringLiteral("cq 23cm"))); },
         true, {"Ann", "Bob", "Cy"}, false, {": cq 23cm"}},
        {"Ann and Bob live on, Cy stands still",
         [&] {
             // A Control other than the one registered, whatever second this runs in.
             clock = 60000;
             elsewhere(QStringLiteral("UPDATE Usuaris SET Control = '%1' WHERE Usuari <> 'Cy';")
                           .arg(stamp(Operators::signOfLifeClock().addSecs(-120))))();
         },
         true, {"Ann", "Bob", "Cy"}, false, {}},
        {"Cy's five minutes pass, nothing written", [&] { clock = Operators::kGoneAfterMs + 1; }, true,
         {"Ann", "Bob"}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        const Operators::Poll p = polls.poll(ann, c.canRefresh);
        EXPECT_EQ(p.operators, c.operators);
        EXPECT_EQ(p.count, c.operators.size());
        EXPECT_EQ(p.refresh, c.refresh);
        ASSERT_EQ(p.received.size(), c.received.size());
        for (qsizetype i = 0; i < p.received.size(); ++i)
            EXPECT_TRUE(p.received.at(i).endsWith(c.received.at(i))) << p.received.at(i).toStdString();
        // The poll's own writes (a flag cleared, a message taken) count as a
        // change once; after them the file stands still.
        polls.poll(ann, c.canRefresh);
        const StatementLog log(db);
        const Operators::Poll still = polls.poll(ann, c.canRefresh);
        EXPECT_EQ(still.operators, c.operators);
        EXPECT_EQ(still.count, c.operators.size());
        EXPECT_FALSE(still.refresh);
        EXPECT_TRUE(still.received.isEmpty());
        for (const QString& sql : log.started())
            EXPECT_FALSE(sql.contains(QStringLiteral("[Usuaris]")) || sql.contains(QStringLiteral("[Chat]")))
                << sql.toStdString();
    }
}

TEST(Operators, NobodyRegisteredMeansNothingIsSent)
{
    ProgramFolderFixture folder;
    EXPECT_FALSE(Operators::send(QStringLiteral("Ann"), QStringLiteral("hello")));
}

TEST(Operators, ReceivedLinesShowTimeSenderPaddedAndText)
{
    const struct {
        const char* at;
        const char* from;
        const char* text;
        const char* shown;
    } cases[] = {{"2026-12-12 21:05:33", "ANN", "hi", "21:05 ANN       : hi"},
                 {"2026-12-12 08:00:00", "LONGERNAME12", "x", "08:00 LONGERNAME12: x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(Operators::line(QString::fromLatin1(c.at), QString::fromLatin1(c.from), QString::fromLatin1(c.text)),
                  QString::fromLatin1(c.shown));
    }
}

}  // namespace
}  // namespace kx::test
