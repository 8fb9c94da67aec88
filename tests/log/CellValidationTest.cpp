/*
 * Checks how a value typed into a grid cell is cleaned, judged and carried over to the fields that
 * depend on it. A builder stores a contest and its QSOs in a database, a session supplies the
 * query, and the grid model loads its rows through it. The typed value goes into the model first;
 * the validation then works on that model and returns notices and flags. The table-driven test
 * stores the row afterwards and reads it back, so grid and database answer to one expectation. Two
 * further tests cover mode letters and a callsign's history.
 */
#include "log/CellValidation.h"

#include "log/LogSession.h"
#include "log/QsoGridModel.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

#include <functional>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::Part;
using kx::test::Qso;

namespace {

// One value typed into a cell of the grid's row `row`.
struct Edit {
    // Counted from 0 in the order of the session's query: with QSOs at 14:00 and 15:00, row 1 is
    // the one at 15:00.
    int row;
    const char* field;
    QVariant typed;
    // When true, the edit counts as live logging, and the clock may replace the QSO's own date and
    // time.
    bool realTime = false;
};

// One row of the table: the contest is set up by `rules`, filled by `qsos`, changed by `edits` in
// order, and then compared with the remaining members.
struct Case {
    const char* name;
    // May be null, which leaves the builder's default contest as it is.
    std::function<void(ContestBuilder&)> rules;
    // Must be set, since the loop calls it without a check. It gets the builder and the id of the
    // list to fill.
    std::function<void(ContestBuilder&, int)> qsos;
    std::vector<Edit> edits;
    int row;                 // the QSO checked, by its row in the log
    // A null QVariant demands NULL in the database, which is not the same as empty text. Fields
    // left out of the map are not checked.
    QVariantMap expected;    // stored fields, compared as text
    QStringList notices;     // texts shown, in Spanish
    // False also stands for a refused edit: the loop expects `refused` to be the opposite of this.
    bool advance = true;     // the last edit moves on to the next column
};

// The clock real-time edits read.
const QDateTime kClock(QDate(2026, 7, 4), QTime(18, 20, 33), Qt::UTC);

// Covers the whole of July, so that moving a QSO from the 4th to the 5th, or to 09:05, stays
// inside the part and raises no out-of-hours notice.
void longPart(ContestBuilder& c)
{
    c.part(Part(1).from("2026-07-01", "00:00:00").to("2026-07-31", "23:59:00"));
}

// The cases go through the columns one after another: date, time, callsign, reports and exchanges,
// locator, points, part, and last the real-time clock. A refused value must leave the stored field
// as it was: "310226" shows a notice and DATA stays 2026-07-04.
TEST(CellValidationTest, EachTypedValueIsCheckedAndWhatHangsOnItFollows)
{
    // Turns one QSO into the function a case needs. The inner lambda holds its own copy of the
    // QSO, because the argument is often a temporary that is gone by the time the case runs.
    const auto one = [](const Qso& q) { return [q](ContestBuilder& c, int l) { c.qso(l, q); }; };
    // Under the default rules a QSO scores its distance, so QRB and points are both 186, and the
    // multiplier key is the first four characters of the locator. Cases that change neither place
    // nor rules can expect 186 again.
    const Qso base = Qso().call("EA3AAA").at("2026-07-04", "15:00:00").locator("JN01AB").qrb(186).points(186).key("JN01");
    // Several limits show up in the numbers. A callsign is cut to 15 characters and its net form
    // to 12; a serial is padded to three digits (7 becomes 007) and cut to five (1234567 becomes
    // 12345). A four-character square is accepted where QSOs score alike, but refused where
    // distance scores. In contest 22 a foreign station's key is its country with the part, F*2,
    // whereas a Spanish station's key is its exchange alone, such as B or PM.
    const std::vector<Case> cases = {
        {"six digits of a date", longPart, one(base), {{0, "DATA", "050726"}}, 0, {{"DATA", "2026-07-05"}}, {}},
        {"eight digits of a date", longPart, one(base), {{0, "DATA", "05072026"}}, 0, {{"DATA", "2026-07-05"}}, {}},
        {"dots in a date", longPart, one(base), {{0, "DATA", "5.7.26"}}, 0, {{"DATA", "2026-07-05"}}, {}},
        {"hyphens in a date", longPart, one(base), {{0, "DATA", "05-07-26"}}, 0, {{"DATA", "2026-07-05"}}, {}},
        {"the 31st of February", longPart, one(base), {{0, "DATA", "310226"}}, 0, {{"DATA", "2026-07-04"}},
         {"Fecha / Hora errónea"}, false},
        {"four digits of a time", longPart, one(base), {{0, "HORA", "1530"}}, 0, {{"HORA", "15:30:00"}}, {}},
        {"three digits of a time", longPart, one(base), {{0, "HORA", "930"}}, 0, {{"HORA", "09:30:00"}}, {}},
        {"a dot in a time", longPart, one(base), {{0, "HORA", "9.5"}}, 0, {{"HORA", "09:05:00"}}, {}},
        {"minute 61", longPart, one(base), {{0, "HORA", "2561"}}, 0, {{"HORA", "15:00:00"}}, {"Fecha / Hora errónea"},
         false},
        {"a time before the part", nullptr, one(base), {{0, "HORA", "1300"}}, 0, {{"HORA", "13:00:00"}, {"PERIODE", 1}},
         {"QSO fuera de horario"}},
        {"a time that moves the QSO to part 2, where the station is a duplicate",
         [](ContestBuilder& c) {
             // Stations and multipliers may be worked again in each part, hence the keys ending in
             // *1 and *2. The parts meet at 20:00 and part 2 has a locator of its own, so a change
             // of part also changes the distance.
             c.exchange(2).repeatQsos(true).multipliers(1).repeatMultipliers(1);
             c.part(Part(1).to("2026-07-04", "20:00:00")).part(Part(2).from("2026-07-04", "20:00:00").locator("JN01AA"));
         },
         [](ContestBuilder& c, int l) {
             // Typing 2130 takes this QSO past 20:00 into part 2. Its distance to JN11DL goes from
             // 8 to 195, measured from JN01AA, and both keys change their ending to *2.
             c.qso(l, Qso().call("EA3AAA").at("2026-07-04", "15:00:00").locator("JN11DL").qrb(8).points(8)
                          .key("JN11*1").set("ID REPETICIO", "EA3AAA*1"));
             // Already holds EA3AAA*2 at 21:00, half an hour before the edited QSO's new time. The
             // edited one therefore becomes the duplicate: 0 points, although its QRB of 195 is
             // kept.
             c.qso(l, Qso().call("EA3AAA").at("2026-07-04", "21:00:00").part(2).locator("JN11DL").qrb(195)
                          .points(195).key("JN11*2").set("ID REPETICIO", "EA3AAA*2"));
         },
         {{0, "HORA", "2130"}}, 0,
         {{"PERIODE", 2}, {"QRB", 195}, {"PUNTS", 0}, {"REPETIT", 1}, {"ID MULTIPLICADOR", "JN11*2"},
          {"ID REPETICIO", "EA3AAA*2"}},
         {"QSO REPETIDO!! Se contactó con EA3AAA el 04/07/26 a las 21:00\r\rControl enviado :  - Control recibido : "}},
        {"six hours after the first QSO",
         [](ContestBuilder& c) { c.category("6HORAS"); },
         [&](ContestBuilder& c, int l) {
             // Starts the six hours at 14:00, so they end at 20:00 and the 20:01 typed into the
             // other QSO is outside. That QSO is annulled and loses its points and both multiplier
             // keys.
             c.qso(l, Qso().call("EA3FST").at("2026-07-04", "14:00:00"));
             c.qso(l, base);
         },
         {{1, "HORA", "2001"}}, 1,
         {{"NUL", 1}, {"PUNTS", 0}, {"ID MULTIPLICADOR", QVariant()}, {"ID MULTIPLICADOR 2", QVariant()}}, {}},
        {"back inside the six hours",
         [](ContestBuilder& c) { c.category("6HORAS"); },
         [&](ContestBuilder& c, int l) {
             // The same start as above, but the second QSO begins annulled, with no points and no
             // key. At 19:30 it is five and a half hours in, so the annulment must be lifted and
             // the 186 points and JN01 worked out anew.
             c.qso(l, Qso().call("EA3FST").at("2026-07-04", "14:00:00"));
             c.qso(l, Qso(base).at("2026-07-04", "20:01:00").annulled().points(0).key(""));
         },
         {{1, "HORA", "1930"}}, 1, {{"NUL", 0}, {"PUNTS", 186}, {"ID MULTIPLICADOR", "JN01"}}, {}},
        {"a day and a minute after the first QSO is past six hours",
         [](ContestBuilder& c) {
             // The part runs over two days, so the new date stays inside it and the six-hour limit
             // is the one reason left for annulling the QSO.
             c.category("6HORAS").part(Part(1).from("2026-07-04", "14:00:00").to("2026-07-06", "14:00:00"));
         },
         [&](ContestBuilder& c, int l) {
             // The second QSO is one minute after this one by the time of day. Once its date is
             // the 5th the gap is 24 hours and 1 minute, so a comparison of times without dates
             // would wrongly keep it.
             c.qso(l, Qso().call("EA3FST").at("2026-07-04", "14:00:00"));
             c.qso(l, Qso(base).at("2026-07-04", "14:01:00"));
         },
         {{1, "DATA", "050726"}}, 1, {{"NUL", 1}, {"PUNTS", 0}}, {}},
        {"a callsign cleaned", nullptr, one(base), {{0, "INDICATIU", "ea3xyz-p"}}, 0,
         {{"INDICATIU", "EA3XYZ/P"}, {"INDICATIU NET", "EA3XYZ"}, {"ID REPETICIO", "EA3XYZ"}, {"DXCC", "EA"},
          {"PUNTS", 186}},
         {}},
        {"a long callsign cut", nullptr, one(base), {{0, "INDICATIU", "EA3ABCDEFGHIJKLMNOP"}}, 0,
         {{"INDICATIU", "EA3ABCDEFGHIJKL"}, {"INDICATIU NET", "EA3ABCDEFGHI"}}, {}},
        {"quotes and letters beyond ASCII kept", nullptr, one(base), {{0, "INDICATIU", "ea3'ñ;x"}}, 0,
         {{"INDICATIU", "EA3'ÑX"}, {"ID REPETICIO", "EA3'ÑX"}}, {}},
        {"a foreign station in contest 22: its country key, and no exchange",
         [](ContestBuilder& c) { c.code(22).exchange(2).multipliers(2).method(2).pointsPerQso(1); },
         one(Qso().call("EA3AAA").at("2026-07-04", "15:00:00").part(2)),
         {{0, "INDICATIU", "f6abc"}, {0, "CONTROL REBUT", "b"}}, 0,
         {{"DXCC", "F"}, {"ID MULTIPLICADOR", "F*2"}, {"CONTROL REBUT", QVariant()}},
         {"Las estaciones no-EA no pasan matrícula!"}},
        {"a foreign callsign corrected to a Spanish one takes its exchange's key again",
         [](ContestBuilder& c) { c.code(22).exchange(2).multipliers(2).method(2).pointsPerQso(1); },
         one(Qso().call("F6ABC").dxcc("F").key("F*1").received("B").at("2026-07-04", "15:00:00")),
         {{0, "INDICATIU", "ea3xyz"}}, 0, {{"DXCC", "EA"}, {"ID MULTIPLICADOR", "B"}}, {}},
        {"an EA6 station in contest 22 passes its exchange",
         [](ContestBuilder& c) { c.code(22).exchange(2).multipliers(2).method(2).pointsPerQso(1); },
         one(Qso().call("EA3AAA").at("2026-07-04", "15:00:00")),
         {{0, "INDICATIU", "ea6xx"}, {0, "CONTROL REBUT", "pm"}}, 0,
         {{"DXCC", "EA6"}, {"ID MULTIPLICADOR", "PM"}, {"CONTROL REBUT", "PM"}}, {}},
        {"a received report keeps three characters", nullptr, one(base), {{0, "RST REBUT", "5999"}}, 0,
         {{"RST REBUT", "599"}}, {}},
        {"a serial gets leading zeros", nullptr, one(base), {{0, "CONTROL REBUT", "7"}}, 0,
         {{"CONTROL REBUT", "007"}}, {}},
        {"a long serial keeps five digits", nullptr, one(base), {{0, "CONTROL REBUT", "1234567"}}, 0,
         {{"CONTROL REBUT", "12345"}}, {}},
        {"a square where QSOs score alike",
         [](ContestBuilder& c) { c.method(2).pointsPerQso(2); },
         one(base), {{0, "QTH LOCATOR", "jn12"}}, 0,
         {{"QTH LOCATOR", "JN12"}, {"GRID", "JN12"}, {"QRB", 131}, {"ID MULTIPLICADOR", "JN12"}, {"PUNTS", 2}}, {}},
        {"a square where distance scores", nullptr, one(base), {{0, "QTH LOCATOR", "jn12"}}, 0,
         {{"QTH LOCATOR", "JN01AB"}, {"GRID", "JN01"}}, {"QTH Locator erróneo"}, false},
        {"a sub-square beyond X", nullptr, one(base), {{0, "QTH LOCATOR", "JN12AY"}}, 0,
         {{"QTH LOCATOR", "JN01AB"}, {"QRB", 186}}, {"QTH Locator erróneo"}, false},
        {"no locator", nullptr, one(base), {{0, "QTH LOCATOR", ""}}, 0,
         {{"QTH LOCATOR", QVariant()}, {"GRID", QVariant()}, {"ID MULTIPLICADOR", QVariant()}, {"PUNTS", 0}}, {}},
        {"contest 16: an exchange equal to the one sent",
         [](ContestBuilder& c) { c.code(16).exchange(2).method(2).multipliers(2).repeatMultipliers(1); },
         one(Qso(base).sent("B")), {{0, "CONTROL REBUT", "b"}, {0, "QTH LOCATOR", "jn12ab"}}, 0,
         {{"PUNTS", 1}, {"ID MULTIPLICADOR", "B*1"}, {"ID MULTIPLICADOR 2", "JN12AB*1"}}, {}},
        {"points typed by hand that are no number",
         [](ContestBuilder& c) { c.method(3); }, one(base), {{0, "PUNTS", "abc"}}, 0, {{"PUNTS", 0}},
         {"Debe entrar un número"}},
        {"a part that is no number", nullptr, one(base), {{0, "PERIODE", "x"}}, 0, {{"PERIODE", 1}},
         {"Debe introducir un número"}, false},
        {"real time: the latest QSO complete takes the clock",
         [](ContestBuilder& c) { c.exchange(1); },
         [](ContestBuilder& c, int l) {
             // The edited QSO at 15:30 is the later of the two and has its exchange and locator,
             // so it takes the clock. 18:20:33 is stored as 18:20:00, without the seconds.
             c.qso(l, Qso().call("EA3OLD").at("2026-07-04", "15:00:00").received("001"));
             c.qso(l, Qso().call("EA3AAA").at("2026-07-04", "15:30:00").received("002"));
         },
         {{1, "INDICATIU", "EA3BBB", true}}, 1, {{"DATA", "2026-07-04"}, {"HORA", "18:20:00"}}, {}},
        {"real time: an older QSO keeps its time",
         [](ContestBuilder& c) { c.exchange(1); },
         [](ContestBuilder& c, int l) {
             // Here the edit goes to the 15:00 QSO while one at 15:30 exists. Correcting an old
             // entry must not move it to the present, so it keeps 15:00.
             c.qso(l, Qso().call("EA3OLD").at("2026-07-04", "15:00:00").received("001"));
             c.qso(l, Qso().call("EA3AAA").at("2026-07-04", "15:30:00").received("002"));
         },
         {{0, "INDICATIU", "EA3BBB", true}}, 0, {{"HORA", "15:00:00"}}, {}},
        {"real time: a QSO without its locator yet keeps its time",
         [](ContestBuilder& c) { c.exchange(1); },
         one(Qso().call("EA3AAA").at("2026-07-04", "15:30:00").locator("")),
         {{0, "CONTROL REBUT", "5", true}}, 0, {{"HORA", "15:30:00"}, {"CONTROL REBUT", "005"}}, {}},
    };
    // Every case gets a new folder, database, session and model. The folder is declared first, so
    // it is destroyed last, after the objects built within it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProgramFolderFixture folder;
        ContestBuilder builder;
        // Calling an empty std::function throws, and many cases pass nullptr here.
        if (c.rules)
            c.rules(builder);
        const int list = builder.list();
        c.qsos(builder, list);
        // Built after the rules and the QSOs are in, so that the session and the model's query see
        // the finished contest.
        const LogSession session(builder.contest(), list);
        QsoGridModel model;
        model.setSource(builder.db(), session.logSql(), session.logParams(), false);

        EditOutcome out;
        QStringList notices;
        for (const Edit& e : c.edits) {
            const QString field = QString::fromLatin1(e.field);
            EditContext context;
            // The cell's text before the edit. It has to be read before setValue, which overwrites
            // it.
            context.tag = model.text(e.row, field);
            context.realTime = e.realTime;
            context.partColumnVisible = true;
            // A fixed moment in place of the system time, so that the real-time cases can expect
            // an exact hour.
            context.clock = kClock;
            // ValidarCamp is given a row and a column but no value, so the typed value must be in
            // the model before the call.
            model.setValue(e.row, field, e.typed);
            // The outcome is replaced at each edit while the notices add up: the flags below
            // describe the last edit, the notices all of them.
            out = CellValidation(session, model).ValidarCamp(e.row, model.columnOf(field), context);
            for (const Notice& n : out.notices)
                notices << n.es;
        }
        // Must come before the two reads below, which compare the row in the grid with the row in
        // the database.
        model.storeRow();
        const QSqlRecord stored = model.record(c.row);
        // Found by the ID the grid shows, not by position, so the comparison holds whatever order
        // the table has.
        const QSqlRecord inDb = builder.db()
                                    .select(QStringLiteral("SELECT * FROM [QSO] WHERE [ID] = ?"),
                                            {stored.value("ID")})
                                    .first();
        for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            // Checked apart from the text, because a null QVariant also turns into an empty string
            // and the two would look equal.
            EXPECT_EQ(inDb.value(it.key()).isNull(), it.value().isNull());
            if (!it.value().isNull()) {
                // Text lets an expected 186 match whichever numeric type the database column
                // returns.
                EXPECT_EQ(inDb.value(it.key()).toString(), it.value().toString());
            }
            EXPECT_EQ(stored.value(it.key()), inDb.value(it.key()));  // the grid shows what is stored
        }
        // Compares the whole list, so an extra notice, a missing one or a different order fails
        // the case.
        EXPECT_EQ(notices, c.notices);
        EXPECT_EQ(out.advance, c.advance);
        EXPECT_EQ(out.refused, !c.advance);
    }
}

// A letter is matched without regard to case, and the mode's factor is applied to the points: 10
// per QSO times 3.0 for CW gives 30. An unknown letter is refused and the mode stays CW.
TEST(CellValidationTest, ModeLettersPickTheContestsModes)
{
    test::ProgramFolderFixture folder;
    ContestBuilder builder;
    builder.method(2).pointsPerQso(10).mode("SSB", "S", 1.0).mode("CW", "C", 3.0);
    const int list = builder.list();
    builder.qso(list, Qso().call("EA3AAA").points(10));
    const LogSession session(builder.contest(), list);
    QsoGridModel model;
    model.setSource(builder.db(), session.logSql(), session.logParams(), false);

    EditOutcome out = CellValidation(session, model).modeLetter(0, "c");
    EXPECT_FALSE(out.refused);
    // The points went from 10 to 30, so the outcome has to ask for new totals.
    EXPECT_TRUE(out.totals);
    EXPECT_EQ(model.text(0, "MODE"), "CW");
    EXPECT_EQ(model.value(0, "PUNTS").toInt(), 30);

    out = CellValidation(session, model).modeLetter(0, "x");
    EXPECT_TRUE(out.refused);
    // Stops the test here if the list is empty, since first() needs an element.
    ASSERT_EQ(out.notices.size(), 1);
    EXPECT_EQ(out.notices.first().es, "Modo de transmisión inexistente");
    EXPECT_EQ(out.notices.first().ca, "Mode de transmissió inexistent");
    EXPECT_EQ(model.text(0, "MODE"), "CW");
}

// Changes the second QSO of the list to a station worked before, once in this list and once in
// another on 432, and expects the history to draw on both.
TEST(CellValidationTest, TheHistoryListsTheStationsEarlierBandsAndLocators)
{
    test::ProgramFolderFixture folder;
    ContestBuilder builder;
    const int list = builder.list();
    const int uhf = builder.list(kx::test::List().band(432));
    // The band is set on the QSO as well as on its list; the expected "432, 144" joins it with the
    // band of the edited list.
    builder.qso(uhf, Qso().call("EA3AAA").locator("JN01AB").set("BANDA", 432));
    builder.qso(list, Qso().call("EA3AAA").locator("JN01AB"));
    // The QSO to be edited. Its own JN12DE must not turn up among the station's earlier locators.
    builder.qso(list, Qso().call("EA3BBB").locator("JN12DE"));
    // The source of the name "Anna" expected in the history.
    builder.db().exec(QStringLiteral("INSERT INTO [Indicatius] ([Indicatiu], [Nom]) VALUES ('EA3AAA', 'Anna')"));
    const LogSession session(builder.contest(), list);
    QsoGridModel model;
    model.setSource(builder.db(), session.logSql(), session.logParams(), false);

    EditContext context;
    context.history = true;
    context.tag = model.text(1, "INDICATIU");
    model.setValue(1, "INDICATIU", "ea3aaa");
    const EditOutcome out = CellValidation(session, model).ValidarCamp(1, model.columnOf("INDICATIU"), context);
    // The history is present just when it was asked for and found, so this must hold before the
    // members are reached through it.
    ASSERT_TRUE(out.history);
    EXPECT_EQ(out.history->nom, "Anna");
    EXPECT_EQ(out.history->indicatiuNet, "EA3AAA");
    EXPECT_TRUE(out.history->earlierQsos);
    EXPECT_EQ(out.history->bands, "432, 144");
    // JN01AB was logged in two QSOs but is listed once.
    EXPECT_EQ(out.history->locators, "JN01AB (258º)");
}

}  // namespace
