/*
 * Puts edits of a contest's definition through the change list and checks what becomes of the
 * stored QSOs. Numeric codes name the rules that changed; ChangeList applies a list of codes to
 * one contest as a whole, and ChangeListWindow puts that behind its "Ok" button. The tests write
 * contests, lists and QSOs with ContestBuilder, apply codes, then read the same rows back with
 * SQL. Message boxes land in a recording sink, and the language comes from the program-wide
 * state().Idioma, which has to be set before the texts under test are asked for.
 */
#include "contest/ChangeList.h"

#include "contest/ChangeListWindow.h"
#include "log/Parts.h"
#include "results/Driving.h"
#include "scoring/FreshEntry.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"
#include "support/FailingDisk.h"
#include "support/TempFolder.h"
#include "support/Waiting.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::List;
using kx::test::Qso;
using kx::test::RuleSet;

namespace {

using kx::test::settle;

// Spanish wording, expected while Idioma is 0; the Catalan pair is spelled out among the cases of
// the end messages.
const QString kOutside = QStringLiteral("Hay QSOs fuera del horario del concurso. Verifique horarios");
const QString kDone = QStringLiteral("Proceso de recuento finalizado");

class ChangeListTest : public ::testing::Test {
protected:
    // The language is shared by the whole program, so it is put back on both sides of a test.
    // TearDown also runs after a failed ASSERT, so a test that switched to Catalan cannot hand
    // that on to the next one.
    void SetUp() override { state().Idioma = 0; }
    void TearDown() override { state().Idioma = 0; }

    // Keeps order and repeats, so comparing its result with a case's codes also checks the order
    // in which the changes are found.
    static QList<int> codesOf(const QList<DefinitionChange>& changes)
    {
        QList<int> codes;
        for (DefinitionChange c : changes)
            codes << changeCode(c);
        return codes;
    }

    // The order of these members matters: the folder is set up before db opens a file by its bare
    // name, and it is torn down after db is gone.
    test::ProgramFolderFixture folder;
    Database db = Database::open(QStringLiteral("Contest.mdb"));
    // Takes the message boxes that would otherwise wait for a person; the window tests count them
    // and read their text and icon here.
    RecordingMessageSink sink;
};

// Code 15 stands for two different changes with two different texts, so a line can't be worked out
// from its code alone. That is why changeItem() takes the enum value; its second argument is the
// language, 0 for Spanish and 1 for Catalan.
TEST_F(ChangeListTest, DescribesEachChangeInBothLanguages)
{
    struct Case {
        DefinitionChange change;
        int code;
        // UTF-8 bytes: the accents survive only because the comparison goes through
        // QString::fromUtf8.
        const char* es;
        const char* ca;
    };
    const std::vector<Case> cases = {
        {DefinitionChange::ExchangeKind, 10, "Cambio de tipo de control", "Canvi de tipus de control"},
        {DefinitionChange::ModeFactors, 15, "Cambio de puntuación según modo de transmisión",
         "Canvi de puntuació segons mode de transmissió"},
        {DefinitionChange::ModeMultipliers, 15, "Cambio de multiplicadores según QSOs por modo de transmisión",
         "Canvi de multiplicadors segons QSOs per mode de transmissió"},
        {DefinitionChange::PartSchedule, 17, "Cambios en horario del concurso", "Canvis en l'horario del concurs"},
        {DefinitionChange::DuplicateRule, 19, "Cambio en control de duplicados", "Canvi en control de duplicats"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(changeItem(c.change, 0), (ChangeItem{c.code, QString::fromUtf8(c.es)}));
        EXPECT_EQ(changeItem(c.change, 1), (ChangeItem{c.code, QString::fromUtf8(c.ca)}));
    }
}

// Every rule an edit of the definition can change: the changes found between
// the definition before and after, applied and recounted, give the log that
// typing it afresh under the new rules gives.
TEST_F(ChangeListTest, AppliedChangesGiveTheLogTypedUnderTheNewRules)
{
    // `before` and `after` each edit a default RuleSet, so a case names just the rules that
    // differ. `codes` serves twice, as the expected result of the comparison and as the input of
    // apply().
    struct Case {
        const char* name;
        std::function<void(RuleSet&)> before, after;
        QList<int> codes;
        bool outside;
    };
    const auto nothing = [](RuleSet&) {};
    // Two parts that meet at 07:30:00 on the second day. Under these hours some QSO of the test
    // log falls outside both, which is why the cases that use them expect `outside` to be true.
    const auto newHours = [](RuleSet& r) {
        r.part1 = {"2026-07-04", "14:00:00", "2026-07-05", "07:30:00"};
        r.part2 = {"2026-07-05", "07:30:00", "2026-07-05", "10:30:00"};
    };
    // The last case changes three things at once and expects 14, 19, 17: the order is the one in
    // which the comparison finds them, not a numeric one.
    const std::vector<Case> cases = {
        {"serial to fixed exchange", nothing, [](RuleSet& r) { r.exchange = 2; }, {10}, false},
        {"fixed exchange to serial", [](RuleSet& r) { r.exchange = 2; }, nothing, {10}, false},
        {"no exchange", nothing, [](RuleSet& r) { r.exchange = 3; }, {10}, false},
        {"scoring method", nothing, [](RuleSet& r) { r.method = 2; }, {12}, false},
        {"points per km", nothing, [](RuleSet& r) { r.perKm = 3.0; }, {12}, false},
        {"mode factors", nothing, [](RuleSet& r) { r.cwFactor = 5.0; }, {15}, false},
        {"mode multipliers", nothing, [](RuleSet& r) { r.cwThreshold = 2; }, {15}, false},
        {"multiplier kind", nothing, [](RuleSet& r) { r.multipliers = 2; }, {14}, false},
        {"multiplier repetition", nothing, [](RuleSet& r) { r.repeatMultipliers = 1; }, {14}, false},
        {"no multipliers", nothing, [](RuleSet& r) { r.multipliers = 4; }, {14}, false},
        {"duplicates", nothing, [](RuleSet& r) { r.repeatQsos = true; }, {19}, false},
        {"own locator", nothing, [](RuleSet& r) { r.locator = QStringLiteral("IN80DE"); }, {11}, false},
        {"special station", nothing, [](RuleSet& r) { r.special = QStringLiteral("EA3BBB"); }, {16}, false},
        {"hours", nothing, newHours, {17}, true},
        {"hours of a contest scoring each part",
         [](RuleSet& r) {
             // Set the same way in `before` and `after`, so these rules are in force during the
             // change without being reported; only 17 is expected.
             r.repeatQsos = true;
             r.repeatMultipliers = 1;
         },
         [&](RuleSet& r) {
             r.repeatQsos = true;
             r.repeatMultipliers = 1;
             newHours(r);
         },
         {17},
         true},
        {"hours with duplicates and multipliers",
         nothing,
         [&](RuleSet& r) {
             r.repeatQsos = true;
             r.multipliers = 2;
             r.repeatMultipliers = 1;
             newHours(r);
         },
         {14, 19, 17},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleSet before, after;
        c.before(before);
        c.after(after);
        test::expectSameAsTypedAfresh(db, before, after, [&](int contest, const QList<int>& lists) {
            // The wizard compares the definition as it was with the one stored.
            ContestBuilder probe(db);
            test::buildContest(probe, before);
            // Taken before rewriteRules() overwrites the stored rules; the second snapshot, taken
            // afterwards, supplies the other side of the comparison. The probe is a contest of its
            // own, apart from the one the changes are applied to.
            const DefinitionSnapshot was = DefinitionSnapshot::take(db, probe.contest());
            test::rewriteRules(db, probe.contest(), after);
            EXPECT_EQ(codesOf(changesBetween(was, DefinitionSnapshot::take(db, probe.contest()))), c.codes);

            // Only asks that progress is reported at all; how many steps there are is left open.
            int steps = 0;
            // Gets the codes of the case, not those just found on the probe, so a wrong comparison
            // fails its own expectation and does not blur the check of apply().
            const ChangeOutcome outcome = ChangeList(db, contest, c.codes).apply([&](int, int) { ++steps; });
            EXPECT_TRUE(outcome.applied);
            EXPECT_EQ(outcome.outsideHours, c.outside);
            EXPECT_GT(steps, 0);
            (void)lists;
        });
    }
}

// The schedule held in memory for the batch answers as the log window's
// lookup does, at every edge of a part.
TEST_F(ChangeListTest, FindsTheSamePartsAsTheLogWindow)
{
    using kx::test::Part;
    // The parts are chosen for their edges. `first` and `adjoining` share 12:00:00, `inner` lies
    // within `wide`, and `twin` starts together with `first` but ends sooner, so in these
    // schedules one moment can belong to two parts.
    const Part first = Part(1).from("2026-07-04", "08:00:00").to("2026-07-04", "12:00:00");
    const Part second = Part(2).from("2026-07-04", "14:00:00").to("2026-07-04", "20:00:00");
    const Part adjoining = Part(2).from("2026-07-04", "12:00:00").to("2026-07-04", "18:00:00");
    const Part wide = Part(1).from("2026-07-04", "10:00:00").to("2026-07-04", "14:00:00");
    const Part inner = Part(2).from("2026-07-04", "12:00:00").to("2026-07-04", "13:00:00");
    // Starts and ends at the same time of day on different dates. 2026-07-05 09:00:00 lies inside
    // it although 09:00 is earlier in the day than the 14:00 start.
    const Part overnight = Part(1).from("2026-07-04", "14:00:00").to("2026-07-05", "14:00:00");
    // A Null end date here and a Null start time in the next one: fields left blank must be read
    // alike by both lookups.
    const Part openEnded = Part(1).from("2026-07-04", "08:00:00").set("DATA FINAL", QVariant());
    const Part noStartTime = Part(3).from("2026-07-04", "").set("HORA INICI", QVariant());
    const Part twin = Part(4).from("2026-07-04", "08:00:00").to("2026-07-04", "09:00:00");
    const QList<QList<Part>> schedules = {{first, second}, {first, adjoining}, {wide, inner}, {overnight},
                                          {openEnded},     {},                  {noStartTime, second},
                                          {first, twin}};
    // Moments on an edge, a second to either side of one, and well inside or outside. The last, a
    // lone space, splits into two empty texts and so gives an invalid date and time.
    const QStringList moments = {"2026-07-04 07:59:59", "2026-07-04 08:00:00", "2026-07-04 08:30:00",
                                 "2026-07-04 12:00:00", "2026-07-04 12:01:00", "2026-07-04 13:30:00",
                                 "2026-07-04 19:59:59", "2026-07-04 20:00:01", "2026-07-05 09:00:00",
                                 "2026-07-05 14:00:01", "2026-07-03 23:00:00", " "};
    ContestBuilder b;
    for (const QList<Part>& parts : schedules) {
        const int list = b.list();
        // Clears the parts the list may already have, so that its schedule is exactly the one of
        // the case; for the empty schedule nothing is added back.
        db.exec(QStringLiteral("DELETE FROM [Periodes] WHERE [NUM LLISTA] = ?"), {list});
        for (const Part& p : parts)
            b.addPart(list, p);
        // Built once the parts are stored, because it answers all the moments below from memory.
        const ListSchedule schedule(db, list);
        for (const QString& m : moments) {
            SCOPED_TRACE(QStringLiteral("list %1 at %2").arg(list).arg(m).toStdString());
            const QDate day = QDate::fromString(m.section(' ', 0, 0), Qt::ISODate);
            const QTime time = QTime::fromString(m.section(' ', 1, 1), Qt::ISODate);
            // The expected value is the other lookup's answer, so no part number is written out. A
            // change to the rule for shared edges has to be made in both places or this fails.
            EXPECT_EQ(schedule.partAt(day, time), QuinPeriode(db, list, day, time));
        }
    }
}

// Serials follow the time of the QSOs and, at equal times, their ID. The first list is typed at
// 16:00, 15:00 and 16:00, so in typing order it expects 002, 001, 003. Annulled and duplicate QSOs
// take a number too, and the second list starts again at 001. Exchange 2 gives the fixed text "B",
// exchange 3 none.
TEST_F(ChangeListTest, RenumbersTheSentExchangeOfEachList)
{
    struct Case {
        int exchange;
        QStringList first, second;
    };
    const std::vector<Case> cases = {
        {1, {"002", "001", "003"}, {"001"}},
        {2, {"B", "B", "B"}, {"B"}},
        {3, {"", "", ""}, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exchange);
        ContestBuilder b;
        b.exchange(c.exchange).matricula(QStringLiteral("B"));
        const int first = b.list();
        const int second = b.list(List().band(432));
        // "999" is expected by none of the cases, so a QSO that was passed over shows up.
        const auto at = [](const char* time) { return Qso().at(QStringLiteral("2026-07-04"), QLatin1String(time)).sent("999"); };
        b.qso(first, at("16:00:00"));
        b.qso(first, at("15:00:00").call(QStringLiteral("EA3X")).annulled());
        b.qso(first, at("16:00:00").call(QStringLiteral("EA3Y")).duplicate());
        b.qso(second, at("18:00:00"));
        ChangeList(db, b.contest(), {10}).apply();
        for (const auto& [list, expected] : {std::pair{first, c.first}, std::pair{second, c.second}}) {
            QStringList sent;
            for (const QSqlRecord& r : db.select(QStringLiteral("SELECT [CONTROL ENVIAT] FROM [QSO] WHERE [ID LLISTA] = ? "
                                                                "ORDER BY [ID]"),
                                                 {list}))
                sent << r.value(0).toString();
            EXPECT_EQ(sent, expected);
        }
        // toString() above reads Null and an empty text alike. This query tells them apart: in SQL
        // a Null never equals '', so it finds only rows that hold an empty text.
        EXPECT_TRUE(db.select(QStringLiteral("SELECT 1 FROM [QSO] WHERE [CONTROL ENVIAT] = ''")).isEmpty());
    }
}

// Parts, serials and keys are rebuilt and the contest recounted as one
// whole: refused at the very end, nothing of it is kept.
TEST_F(ChangeListTest, ARefusedChangeLeavesTheWholeContestAsItWas)
{
    ContestBuilder b;
    b.exchange(1).repeatQsos(true);
    const int first = b.list();
    const int second = b.list(List().band(432));
    for (int list : {first, second}) {
        // The exchange "999" and the key "old" are stale on purpose: a successful run has
        // something to replace, and an unfinished one would leave a visible trace.
        b.qso(list,
              Qso().at(QStringLiteral("2026-07-04"), QStringLiteral("16:00:00")).sent("999").key(QStringLiteral("old")));
        b.qso(list, Qso().at(QStringLiteral("2026-07-05"), QStringLiteral("15:00:00")).sent("999").part(2));
    }
    // Reads both tables in full as text, with Null marked apart from an empty value, so a
    // difference in any column counts.
    const auto contents = [&] {
        QStringList out;
        for (const char* sql : {"SELECT * FROM [QSO] ORDER BY [ID]", "SELECT * FROM [Llistes] ORDER BY [ID LLISTA]"}) {
            for (const QSqlRecord& r : db.select(QString::fromLatin1(sql))) {
                QStringList fields;
                for (int i = 0; i < r.count(); ++i)
                    fields << (r.isNull(i) ? QStringLiteral("<null>") : r.value(i).toString());
                out << fields.join(u'|');
            }
        }
        return out;
    };
    const QStringList before = contents();
    const QList<int> codes = {17, 10, 19, 14, 12};
    // The last list's totals are the last thing written.
    db.exec("CREATE TRIGGER refuse BEFORE UPDATE ON [Llistes] WHEN OLD.[ID LLISTA] = " + QString::number(second)
            + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // RAISE(ABORT) undoes only the statement that met the trigger. The trigger spares the first
    // list, so work done before it comes back only if the whole run is one transaction that is
    // rolled back.
    EXPECT_THROW(ChangeList(db, b.contest(), codes).apply(), DbError);
    EXPECT_EQ(contents(), before);
    db.exec(QStringLiteral("DROP TRIGGER refuse"));
    // The same codes go through once the trigger is gone, so it was the trigger that stopped them
    // and the failed run left the database writable.
    EXPECT_TRUE(ChangeList(db, b.contest(), codes).apply().applied);
    EXPECT_NE(contents(), before);
}

// While a RecountLock is held, apply() neither waits nor throws: it returns with `applied` false,
// which callers have to check. The lock lasts until `held` goes out of scope.
TEST_F(ChangeListTest, RefusesWhileARecountRuns)
{
    ContestBuilder b;
    b.list();
    const RecountLock held;
    EXPECT_FALSE(ChangeList(db, b.contest(), {12}).apply().applied);
}

TEST_F(ChangeListTest, EndsWithTheWarningAndTheEndMessage)
{
    struct Case {
        // In the braces below, `applied` comes first and `outsideHours` second; the second one
        // adds the warning box before the end message, and its single beep.
        ChangeOutcome outcome;
        int idioma;
        QStringList texts;
        QStringList titles;
        int beeps;
    };
    const std::vector<Case> cases = {
        {{true, false}, 0, {kDone}, {"Ok"}, 0},
        {{true, true}, 0, {kOutside, kDone}, {"!!!!!!!", "Ok"}, 1},
        {{true, true},
         1,
         {"Hi ha QSOs fora d'horari. Verifiqui horaris", QString::fromUtf8("Procés de recompte finalitzat!")},
         {"!!!!!!!", "Ok"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts.join('|').toStdString());
        // A sink for this case alone, set up while the fixture's own exists, so the boxes and
        // beeps counted start from none.
        RecordingMessageSink shown;
        // reportChangesApplied() has no language argument, so the language must be in place before
        // the call.
        state().Idioma = c.idioma;
        reportChangesApplied(nullptr, c.outcome);
        QStringList texts, titles;
        for (const auto& s : shown.shown) {
            texts << s.box.text;
            titles << s.box.title;
        }
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(shown.beeps, c.beeps);
        if (c.outcome.outsideHours) {
            EXPECT_EQ(shown.shown.first().box.icon, MsgIcon::Exclamation);
            EXPECT_TRUE(shown.shown.first().beeped);
        }
        EXPECT_EQ(shown.shown.last().box.icon, MsgIcon::Information);
    }
}

class ChangeListWindowTest : public ChangeListTest {
protected:
    // Walks the control array "Label3" upwards from 0 and stops at the first index without a
    // label. Index 0 is the heading and the change lines follow, so a window with two changes
    // gives three lines.
    QStringList lines(const QWidget& w) const
    {
        QStringList out;
        for (int i = 0;; ++i) {
            auto* l = arrayMember<QLabel>(&w, QStringLiteral("Label3"), i);
            if (!l)
                return out;
            out << l->text();
        }
    }
};

TEST_F(ChangeListWindowTest, ListsTheChangesAndAppliesThemWithItsButton)
{
    ContestBuilder b;
    b.pointsPerKm(1.0);
    const int list = b.list();
    // The points start at 9 and must end at 0 with part 0, which shows that a QSO outside the
    // hours is really cleared and was not at 0 before.
    const qint64 outside = b.qso(list, Qso().at(QStringLiteral("2026-07-06"), QStringLiteral("10:00:00")).points(9));
    const qint64 inside = b.qso(list, Qso().call(QStringLiteral("EA3X")));
    // Changed behind the stored QSOs, as an edit of the definition would do it; the window is
    // opened afterwards to bring them into line.
    b.set(QStringLiteral("PUNTS/KM"), 2.0);

    ChangeListWindow w(b.contest(), {changeItem(DefinitionChange::QsoScoring, 0), changeItem(DefinitionChange::PartSchedule, 0)});
    w.show();
    settle();
    EXPECT_EQ(w.windowTitle(), "Cambios realizados al concurso");
    EXPECT_EQ(lines(w), (QStringList{QStringLiteral("De este concurso ha modificado los siguientes conceptos:"),
                                     QString::fromUtf8("*  Cambio de método de puntuación de los QSOs"),
                                     QStringLiteral("*  Cambios en horario del concurso")}));
    // Nothing closes it before the changes are applied.
    w.close();
    settle();
    EXPECT_TRUE(w.isVisible());

    w.findChild<QPushButton*>(QStringLiteral("Command3"))->click();
    settle();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.applied());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // The two at() calls below need both entries, hence ASSERT. The warning about the hours comes
    // before the end message.
    ASSERT_EQ(sink.shown.size(), 2);
    EXPECT_EQ(sink.shown.at(0).box.text, kOutside);
    EXPECT_EQ(sink.shown.at(1).box.text, kDone);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT [PERIODE] FROM [QSO] WHERE [ID] = ?"), {outside}).toInt(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT [PUNTS] FROM [QSO] WHERE [ID] = ?"), {outside}).toInt(), 0);
    // The distance is computed, not written out. With 2.0 points per km the QSO must hold 2 * km,
    // where the former rate of 1.0 would give km.
    const int km = CalculaQRB(QStringLiteral("JN11CK"), QStringLiteral("JN01AA"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT [PUNTS] FROM [QSO] WHERE [ID] = ?"), {inside}).toInt(), 2 * km);
    auto* bar = w.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
    EXPECT_EQ(bar->maximum(), 2);
    EXPECT_EQ(bar->value(), 2);
}

// Enter on the focused "Ok" applies the changes, as a click does.
TEST_F(ChangeListWindowTest, EnterOnOkAppliesTheChanges)
{
    ContestBuilder b;
    b.pointsPerKm(1.0);
    const int list = b.list();
    const qint64 inside = b.qso(list, Qso().call(QStringLiteral("EA3X")));
    b.set(QStringLiteral("PUNTS/KM"), 2.0);

    ChangeListWindow w(b.contest(), {changeItem(DefinitionChange::QsoScoring, 0)});
    w.show();
    // Qt names a focus widget only in the active window, so the window is activated and the events
    // are let through before the button gets the focus.
    w.activateWindow();
    settle();
    auto* ok = w.findChild<QPushButton*>(QStringLiteral("Command3"));
    ok->setFocus(Qt::TabFocusReason);
    settle();
    // Without the focus on the button, the key press would not show what Enter does for the
    // operator.
    ASSERT_EQ(QApplication::focusWidget(), ok);
    test::pressKey(ok, Qt::Key_Return);
    settle();
    EXPECT_TRUE(w.applied());
    EXPECT_FALSE(w.isVisible());
    const int km = CalculaQRB(QStringLiteral("JN11CK"), QStringLiteral("JN01AA"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT [PUNTS] FROM [QSO] WHERE [ID] = ?"), {inside}).toInt(), 2 * km);
}

// A refused write is shown as one critical box, and the window stays open with its button enabled.
// The same window then finishes the job once the cause is gone, so a failure must not leave it
// half closed or marked as applied.
TEST_F(ChangeListWindowTest, AFailureLeavesTheButtonForAnotherTry)
{
    ContestBuilder b;
    b.list();
    // Has no WHEN clause, so the update of whichever list comes first is refused.
    db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON [Llistes] BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    ChangeListWindow w(b.contest(), {changeItem(DefinitionChange::QsoScoring, 0)});
    w.show();
    auto* ok = w.findChild<QPushButton*>(QStringLiteral("Command3"));
    ok->click();
    settle();
    ASSERT_EQ(sink.shown.size(), 1);
    EXPECT_EQ(sink.shown.first().box.icon, MsgIcon::Critical);
    EXPECT_TRUE(sink.shown.first().box.text.startsWith(QStringLiteral("La base de datos Contest.mdb no admite")))
        << sink.shown.first().box.text.toStdString();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(ok->isEnabled());

    db.exec(QStringLiteral("DROP TRIGGER refuse"));
    ok->click();
    settle();
    EXPECT_TRUE(w.applied());
    EXPECT_EQ(sink.shown.last().box.text, kDone);
}

// The disk fills up or fails while the changes are applied: the window
// says so in the interface language, the contest keeps its figures, and
// the button stays for another try once the disk is sound.
TEST_F(ChangeListWindowTest, AFailingDiskIsShownAsItselfAndChangesNothing)
{
    test::forEachDiskFailure([&](test::FailingDisk& disk, const test::DiskFailure& c) {
        // The logging file opened again, on the disk that can fail.
        db = Database();
        // db was given an empty Database just before, so the fixture holds no handle to the old
        // file while everything is closed.
        Database::closeAll();
        db = Database::open(QStringLiteral("Contest.mdb"));
        // The fixture lives through all the disk failures, so the boxes of the previous round are
        // dropped before this one is counted.
        sink.shown.clear();
        ContestBuilder b;
        b.pointsPerKm(1.0);
        const int list = b.list();
        const qint64 qso = b.qso(list, Qso().points(9));
        b.set(QStringLiteral("PUNTS/KM"), 2.0);

        ChangeListWindow w(b.contest(), {changeItem(DefinitionChange::QsoScoring, 0)});
        w.show();
        settle();
        auto* ok = w.findChild<QPushButton*>(QStringLiteral("Command3"));
        // The disk starts to fail only now, because building the contest and opening the window
        // need it sound. It is healed before the points are read back and before the second click.
        disk.fail(c.code);
        ok->click();
        settle();
        disk.heal();
        ASSERT_EQ(sink.shown.size(), 1);
        EXPECT_EQ(sink.shown.first().box.icon, MsgIcon::Critical);
        EXPECT_EQ(sink.shown.first().box.text, QString::fromUtf8(c.message));
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(ok->isEnabled());
        // Still the 9 it was stored with, so no new score was kept from the failed try.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT [PUNTS] FROM [QSO] WHERE [ID] = ?"), {qso}).toInt(), 9);

        ok->click();
        settle();
        EXPECT_TRUE(w.applied());
        EXPECT_NE(db.scalar(QStringLiteral("SELECT [PUNTS] FROM [QSO] WHERE [ID] = ?"), {qso}).toInt(), 9);
    });
}

TEST_F(ChangeListWindowTest, CatalanCaptionsLeaveTheChangeLinesAlone)
{
    // Leaves the two rows added below as the only captions, so the texts expected do not depend on
    // what the table ships with.
    kx::test::emptyCaptionTable();
    ContestBuilder b;
    b.list();
    const Database extres = Database::open(QStringLiteral("Extres.mdb"));
    const QString row = QStringLiteral("INSERT INTO [Retols] ([IDIOMA], [FORMULARI], [CONTROL], [INDEX], [COLUMNA], "
                                       "[PROPIETAT], [RETOL], [traduir]) VALUES (1, 'QuinsCanvis', ?, -1, '0', 'CAPTION', ?, 1)");
    extres.exec(row, {QStringLiteral("Label3"), QStringLiteral("D'aquest concurs ha modificat els conceptes següents:")});
    extres.exec(row, {QStringLiteral("QuinsCanvis"), QStringLiteral("Canvis fets al concurs")});
    // The captions are checked straight after construction, without show(), so the language has to
    // be set before the window is made. The row for "Label3" changes the heading; the change line
    // keeps the text it came with from changeItem().
    state().Idioma = 1;
    ChangeListWindow w(b.contest(), {changeItem(DefinitionChange::OwnLocator, 1)});
    EXPECT_EQ(w.windowTitle(), "Canvis fets al concurs");
    EXPECT_EQ(lines(w), (QStringList{QStringLiteral("D'aquest concurs ha modificat els conceptes següents:"),
                                     QStringLiteral("*  Canvi de QTH Locator")}));
}

}  // namespace
