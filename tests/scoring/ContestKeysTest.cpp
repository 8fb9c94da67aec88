/*
 * Checks the keys by which a contest finds duplicate QSOs and counts multipliers. The first test
 * feeds the key functions tables of input and expected text. The others store small logs through
 * ContestBuilder, run PosarIDsRepeticio or PosarMs over their lists and read the rows back in the
 * order they were stored. The batches must also be all or nothing and, followed by a recount, give
 * the log that typing it afresh gives. Duplicate marks have to be made before multiplier keys,
 * because a QSO marked a duplicate gets no multiplier key.
 */
#include "scoring/ContestKeys.h"

#include "scoring/FreshEntry.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::List;
using kx::test::Qso;
using kx::test::RuleSet;

namespace {

TEST(ContestKeyRules, DuplicateAndMultiplierKeys)
{
    struct Case {
        const char* name;
        // Picks the source of the key: 1 takes the square, 2 the received exchange; 3 and 4 give
        // an empty key whatever the QSO holds.
        int tipus;
        // With 1 the part goes behind a star, so JN01 in part 2 gives JN01*2 and can count again
        // there; with 2 the key stays JN01 in both parts.
        int repetir;
        QString grid, exchange;
        int part;
        // An empty string is a result, a QSO that brings no multiplier, while nullopt says that
        // the rules give no key and the stored one is to stay. Comparing the optionals keeps the
        // two apart.
        std::optional<QString> expected;
    };
    const std::vector<Case> cases = {
        {"square once", 1, 2, "JN01", "B", 2, QString("JN01")},
        {"square in each part", 1, 1, "JN01", "B", 2, QString("JN01*2")},
        {"exchange in each part", 2, 1, "JN01", "GI", 12, QString("GI*12")},
        {"exchange once", 2, 2, "JN01", "GI", 1, QString("GI")},
        {"no square, no multiplier", 1, 1, "", "B", 1, QString("")},
        {"no exchange, no multiplier", 2, 1, "JN01", "", 1, QString("")},
        {"by hand", 3, 1, "JN01", "B", 1, QString("")},
        {"none", 4, 1, "JN01", "B", 1, QString("")},
        {"unknown type keeps the key", 0, 1, "JN01", "B", 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContestRules rules;
        rules.tipusMultiplicadors = c.tipus;
        rules.repetirMultiplicadors = c.repetir;
        EXPECT_EQ(multiplierKey(rules, c.grid, c.exchange, c.part), c.expected);
    }
    // The last argument says whether a station counts again in each part. Without it the part is
    // ignored, so the same call in parts 1 and 2 gives one key.
    EXPECT_EQ(duplicateKey(QStringLiteral("EA3AAA"), 2, true), QStringLiteral("EA3AAA*2"));
    EXPECT_EQ(duplicateKey(QStringLiteral("EA3AAA"), 2, false), QStringLiteral("EA3AAA"));

    struct Move {
        QString key;
        int from, to;
        QString expected;
    };
    // The number behind the star has to match as a whole: JN01*11 belongs to part 11 and stays as
    // it is when part 1 moves. A key without a star belongs to no part and stays too, while a key
    // of nothing but its part, *1, still moves.
    const std::vector<Move> moves = {
        {"JN01*1", 1, 2, "JN01*2"}, {"JN01*11", 1, 2, "JN01*11"}, {"JN01", 1, 2, "JN01"},
        {"EA3*2", 2, 0, "EA3*0"},   {"*1", 1, 3, "*3"},           {"JN01*1", 1, 1, "JN01*1"},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.key.toStdString());
        EXPECT_EQ(movedToPart(m.key, m.from, m.to), m.expected);
    }
}

class ContestKeysTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared and destroyed in reverse, so the folder
    // stands before the database is opened by its bare name and outlasts the handle.
    test::ProgramFolderFixture folder;
    Database db = Database::open(QStringLiteral("Contest.mdb"));

    // Gives one row of texts per QSO, ordered by ID and so as stored, not by time: an expected
    // table lines up with the order in which a case lists its QSOs.
    QList<QVariantList> rows(int list, const QStringList& fields) const
    {
        QStringList cols;
        // Field names such as ID REPETICIO hold spaces, so they need brackets in the SQL.
        for (const QString& f : fields)
            cols << bracket(f);
        QList<QVariantList> out;
        for (const QSqlRecord& r : db.select("SELECT " + cols.join(", ") + " FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [ID]",
                                             {list})) {
            QVariantList v;
            // As text, a NULL and an empty field both compare equal to "", and a mark reads as "0"
            // or "1" whatever type the column gives.
            for (int i = 0; i < r.count(); ++i)
                v << r.value(i).toString();
            out << v;
        }
        return out;
    }
};

TEST_F(ContestKeysTest, MarksAllButTheFirstOfEachGroup)
{
    struct Case {
        const char* name;
        bool repeatQsos;
        int exchange;
        std::function<QList<Qso>()> log;
        QList<QVariantList> expected;  // ID REPETICIO, REPETIT per QSO
    };
    // The QSOs share a day and differ by time. Unless a case sets them, the callsign is EA3AAA and
    // the part is 1, as the expected keys show.
    const auto at = [](const char* time) { return Qso().at(QStringLiteral("2026-07-04"), QLatin1String(time)); };
    // Within a key the first QSO keeps mark 0 and the later ones get 1. With exchange kind 2,
    // first means by date, time and serial; with kind 1 the serial is left out and equal moments
    // go by storing order. So 16:00 stored ahead of 15:00 gets the 1. Serials 1000 and 999 at one
    // moment put 999 first, where comparing them as text would put 1000 first. An annulled QSO
    // keeps its key and mark, yet still takes its place in the group of that key.
    const std::vector<Case> cases = {
        {"once per list, by time", false, 2,
         [&] { return QList<Qso>{at("16:00:00"), at("15:00:00").part(2), at("17:00:00").call("EA3B").duplicate()}; },
         {{"EA3AAA", "1"}, {"EA3AAA", "0"}, {"EA3B", "0"}}},
        {"again in each part", true, 2,
         [&] { return QList<Qso>{at("15:00:00"), at("16:00:00").part(2), at("17:00:00").part(2)}; },
         {{"EA3AAA*1", "0"}, {"EA3AAA*2", "0"}, {"EA3AAA*2", "1"}}},
        {"serials compare as numbers", false, 2,
         [&] { return QList<Qso>{at("15:00:00").serial(1000), at("15:00:00").serial(999)}; },
         {{"EA3AAA", "1"}, {"EA3AAA", "0"}}},
        {"equal moments go by serial", false, 2,
         [&] { return QList<Qso>{at("15:00:00").serial(2), at("15:00:00").serial(1)}; },
         {{"EA3AAA", "1"}, {"EA3AAA", "0"}}},
        // As the log marks them: a serial is the number held as the QSO began.
        {"serial contest: the earlier QSO counts whatever its serial", false, 1,
         [&] { return QList<Qso>{at("06:41:00").serial(11), at("06:40:00").serial(18)}; },
         {{"EA3AAA", "1"}, {"EA3AAA", "0"}}},
        {"serial contest, equal moments: the one stored first counts", false, 1,
         [&] { return QList<Qso>{at("06:40:00").serial(18), at("06:40:00").serial(11)}; },
         {{"EA3AAA", "0"}, {"EA3AAA", "1"}}},
        {"an annulled QSO keeps its key: the valid one is no duplicate of it", true, 2,
         [&] { return QList<Qso>{at("07:00:00").annulled().set("ID REPETICIO", "EA3AAA"), at("08:00:00")}; },
         {{"EA3AAA", "0"}, {"EA3AAA*1", "0"}}},
        {"an annulled QSO keyed like a later valid one still comes first", true, 2,
         [&] { return QList<Qso>{at("07:00:00").annulled().set("ID REPETICIO", "EA3AAA*1"), at("08:00:00")}; },
         {{"EA3AAA*1", "0"}, {"EA3AAA*1", "1"}}},
        {"an annulled QSO keeps its mark", false, 2,
         [&] { return QList<Qso>{at("07:00:00").annulled().duplicate().set("ID REPETICIO", "X")}; },
         {{"X", "1"}}},
        {"callsigns compare without regard to case", false, 2,
         [&] { return QList<Qso>{at("15:00:00"), at("16:00:00").set("INDICATIU NET", "ea3aaa")}; },
         {{"EA3AAA", "0"}, {"ea3aaa", "1"}}},
        {"a valid QSO without a key gets one", false, 2,
         [&] { return QList<Qso>{at("15:00:00").set("ID REPETICIO", QVariant()), at("16:00:00").set("ID REPETICIO", "")}; },
         {{"EA3AAA", "0"}, {"EA3AAA", "1"}}},
        {"a valid QSO with no serial, date, time or part is still valid", false, 2,
         [&] {
             // The stale key X and the duplicate mark make a skipped QSO show: left alone it would
             // read X and 1 instead of EA3AAA and 0.
             return QList<Qso>{Qso().set("NUM QSO", QVariant()).set("DATA", QVariant()).set("HORA", QVariant())
                                   .set("PERIODE", QVariant()).set("ID REPETICIO", "X").duplicate()};
         },
         {{"EA3AAA", "0"}}},
        {"an empty annul mark is no annulment: the key is made again, the mark taken off", false, 2,
         [&] { return QList<Qso>{at("07:00:00").set("NUL", "").set("ID REPETICIO", "X").duplicate()}; },
         {{"EA3AAA", "0"}}},
        {"no callsign is nobody's duplicate", false, 2,
         [&] { return QList<Qso>{at("15:00:00").call(""), at("16:00:00").call("")}; },
         {{"", "0"}, {"", "0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a contest and a list of its own, and rows() filters by list, so QSOs of
        // earlier cases can't join its groups.
        ContestBuilder b;
        b.repeatQsos(c.repeatQsos).exchange(c.exchange);
        const int list = b.list();
        for (const Qso& q : c.log())
            b.qso(list, q);
        // Progress has to be reported once per QSO, annulled ones included, so the number of calls
        // equals the number of expected rows.
        QList<std::pair<int, int>> steps;
        PosarIDsRepeticio(db, ContestRules::load(db, b.contest()), {list},
                          [&](int done, int total) { steps << std::pair{done, total}; });
        EXPECT_EQ(rows(list, {"ID REPETICIO", "REPETIT"}), c.expected);
        EXPECT_EQ(steps.size(), c.expected.size());
    }
}

TEST_F(ContestKeysTest, GivesValidQsosTheirMultiplierKeyAndOthersNone)
{
    ContestBuilder b;
    // Multipliers are received exchanges that count again in each part, so GI received in part 2
    // becomes GI*2.
    b.multipliers(2).repeatMultipliers(1);
    const int list = b.list();
    const int empty = b.list(List().band(432));
    // The second and third keys start filled to show that the batch empties them as well as
    // replacing the first.
    b.qso(list, Qso().received(QStringLiteral("GI")).part(2).key(QStringLiteral("old")).key2(QStringLiteral("x")).key3(QStringLiteral("y")));
    // This key is just what the rules would give a valid QSO, so finding it empty afterwards shows
    // that the duplicate mark took it away. The annulled QSO below is set up likewise.
    b.qso(list, Qso().received(QStringLiteral("B")).duplicate().key(QStringLiteral("B*1")));
    b.qso(list, Qso().received(QStringLiteral("T")).annulled().key(QStringLiteral("T*1")));
    b.qso(list, Qso().received(QVariant()).key(QStringLiteral("*1")));
    const ContestRules rules = ContestRules::load(db, b.contest());
    PosarMs(db, rules, {list, empty});
    const QList<QVariantList> expected = {
        {"GI*2", "", ""}, {"", "", ""}, {"", "", ""}, {"", "", ""}};
    EXPECT_EQ(rows(list, {"ID MULTIPLICADOR", "ID MULTIPLICADOR 2", "ID MULTIPLICADOR 3"}), expected);

    // Hand-entered multipliers start again from nothing, lists without QSOs too.
    db.exec(QStringLiteral("UPDATE [Llistes] SET [MULTIPLICADORS] = 4, [PUNTUACIO FINAL] = 400"));
    // Only this copy of the rules changes; the stored definition keeps type 2. The batch has to go
    // by the rules it is handed.
    ContestRules manual = rules;
    manual.tipusMultiplicadors = 3;
    PosarMs(db, manual, {list, empty});
    // The list without QSOs is looked at too: a reset that went by way of the QSOs would pass it
    // over and leave its 4 and 400.
    for (int id : {list, empty}) {
        const QSqlRecord r = db.select(QStringLiteral("SELECT * FROM [Llistes] WHERE [ID LLISTA] = ?"), {id}).value(0);
        EXPECT_EQ(r.value("MULTIPLICADORS").toInt(), 0);
        EXPECT_EQ(r.value("PUNTUACIO FINAL").toInt(), 0);
    }
}

// A batch over a contest's lists is all or nothing: one refused write in the
// last list leaves the first as it was.
TEST_F(ContestKeysTest, ABatchRefusedInOneListChangesNone)
{
    struct Case {
        const char* name;
        std::function<void(const ContestRules&, const QList<int>&)> batch;
    };
    const std::vector<Case> cases = {
        {"duplicate keys", [&](const ContestRules& r, const QList<int>& lists) { PosarIDsRepeticio(db, r, lists); }},
        {"multiplier keys", [&](const ContestRules& r, const QList<int>& lists) { PosarMs(db, r, lists); }},
    };
    // Takes in the fields of both batches, so one snapshot serves either case.
    const QStringList fields = {"ID REPETICIO", "REPETIT", "ID MULTIPLICADOR", "ID MULTIPLICADOR 2"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContestBuilder b;
        const int first = b.list();
        // The list to be refused is handed over second, after the one whose rows must come back
        // unchanged.
        const int second = b.list(List().band(432));
        for (int list : {first, second}) {
            for (int i = 0; i < 2; ++i)
                b.qso(list, Qso().key(QStringLiteral("old")).key2(QStringLiteral("old")).set("ID REPETICIO", "old"));
        }
        const QList<QVariantList> before = rows(first, fields);
        // RAISE(ABORT) undoes just the refused statement and leaves earlier ones of the
        // transaction standing, so the first list is restored only if the batch rolls back as a
        // whole. SQLite takes no bound parameters inside a trigger, hence the list number written
        // into the text.
        db.exec("CREATE TRIGGER refuse BEFORE UPDATE ON [QSO] WHEN OLD.[ID LLISTA] = " + QString::number(second)
                + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        EXPECT_THROW(c.batch(ContestRules::load(db, b.contest()), {first, second}), DbError);
        // The trigger goes before the batch is run again, and before the next case creates one of
        // the same name.
        db.exec(QStringLiteral("DROP TRIGGER refuse"));
        EXPECT_EQ(rows(first, fields), before);
        // The same batch without the trigger has to change the first list. Otherwise the equality
        // above would also hold for a batch that had nothing to write there.
        c.batch(ContestRules::load(db, b.contest()), {first, second});
        EXPECT_NE(rows(first, fields), before);
    }
}

// Rebuilding the keys and recounting gives the log typed afresh under the
// new duplicate and multiplier rules.
TEST_F(ContestKeysTest, RebuiltKeysEqualThoseOfALogTypedUnderTheNewRules)
{
    struct Case {
        const char* name;
        std::function<void(RuleSet&)> before, after;
    };
    // Leaves the RuleSet defaults: squares as multipliers, counted once, and stations counted
    // once.
    const auto nothing = [](RuleSet&) {};
    const std::vector<Case> cases = {
        {"squares to exchanges", nothing, [](RuleSet& r) { r.multipliers = 2; }},
        {"exchanges to squares", [](RuleSet& r) { r.multipliers = 2; }, [](RuleSet& r) { r.multipliers = 1; }},
        {"squares again in each part", nothing, [](RuleSet& r) { r.repeatMultipliers = 1; }},
        {"squares once", [](RuleSet& r) { r.repeatMultipliers = 1; }, nothing},
        {"no multipliers", nothing, [](RuleSet& r) { r.multipliers = 4; }},
        {"stations again in each part", nothing, [](RuleSet& r) { r.repeatQsos = true; }},
        {"stations once", [](RuleSet& r) { r.repeatQsos = true; }, nothing},
        {"both at once", nothing,
         [](RuleSet& r) {
             r.repeatQsos = true;
             r.multipliers = 2;
             r.repeatMultipliers = 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleSet before, after;
        c.before(before);
        c.after(after);
        test::expectSameAsTypedAfresh(db, before, after, [&](int contest, const QList<int>& lists) {
            // Loaded inside the callback because the new definition is written over the old one
            // just before it is called; rules loaded earlier would be the old ones.
            const ContestRules rules = ContestRules::load(db, contest);
            // The marks come first. When stations start to count again in each part, EA3AAA in
            // part 2 stops being a duplicate and needs a multiplier key; keys made before the
            // marks would leave it blank. The recount comes last, since points and totals rest on
            // both.
            PosarIDsRepeticio(db, rules, lists);
            PosarMs(db, rules, lists);
            // A failure here leaves just the lambda, so the comparison with the fresh log still
            // runs and reports its differences.
            ASSERT_TRUE(RecalcularConcurs(db, contest));
        });
    }
}

}  // namespace
