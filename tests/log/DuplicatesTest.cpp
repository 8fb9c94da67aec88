/*
 * Checks which QSO of a group of equal stations counts and which are marked as duplicates without
 * points. Each scenario stores its QSOs, runs one operation on the groups and then reads the marks
 * and points back from the database, together with the titles of the notices returned. The
 * operations are judging an edited QSO, judging a group by its key and judging the group of a
 * given QSO. A last test checks the full text of the warning.
 */
#include "log/Duplicates.h"

#include "log/LogSession.h"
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

// What a QSO of a group looks like afterwards.
struct Mark {
    // The REPETIT field. An annulled QSO can have this false and still score 0.
    bool repetit;
    int punts;
    bool operator==(const Mark&) const = default;
};

// Lets a failed comparison print marks in a readable form, such as "ok/10" or "dup/0", instead of
// raw bytes.
std::ostream& operator<<(std::ostream& os, const Mark& m)
{
    return os << (m.repetit ? "dup/" : "ok/") << m.punts;
}

// Ten points a valid QSO.
class DuplicatesTest : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
};

// One row of the table: what kind of contest it is, the QSOs stored, the operation run, and what
// must be found afterwards.
struct Scenario {
    const char* name;
    // Selects the contest that exchanges serial numbers. There, QSOs at the same moment are ranked
    // by the order stored, not by serial.
    bool serialOrder = false;
    // Gives the contest two parts and the QSOs keys that end in their part, so a station counts
    // once in each.
    bool repeatPerPart = false;
    QList<Qso> qsos;  // stored in this order; ids 1, 2, 3... within the list
    // Runs the operation on the list; returns it.
    std::function<DuplicateGroups::Result(DuplicateGroups&, const Database&, const QList<qint64>&)> run;
    // Compared as a whole, so a QSO that should have been left alone is checked too.
    QList<Mark> expected;       // by QSO, in the order stored (a deleted one left out)
    QStringList noticeTitles;
    bool any = true;
};

// Within a group the earliest QSO gets the 10 points and the rest get 0. The notices depend on the
// edited QSO: one title if it is a duplicate itself, another for each later QSO that it turns into
// one. QSOs that were duplicates already are not announced again.
TEST_F(DuplicatesTest, TheFirstQsoOfAGroupCountsAndTheLaterOnesScoreNothing)
{
    // Judges the QSO at index `n`, counted from 0, as though it had just been edited. The two
    // texts are the callsign and the key it had before; empty ones mean that it left no group
    // behind.
    const auto edited = [](int n, const char* previous, const char* previousKey) {
        return [=](DuplicateGroups& g, const Database&, const QList<qint64>& ids) {
            return g.ProcesRepetits(ids.at(n), QString::fromUtf8(previous), QString::fromUtf8(previousKey));
        };
    };
    // Starts at 0 points, so a 10 found afterwards was written by the operation and not by the
    // setup.
    const auto at = [](const char* call, const char* time) {
        return Qso().call(call).at("2026-07-04", time).points(0);
    };
    // Equal times need a second rule. Without serial exchange, serials 5 and 4 at 15:00 make the
    // QSO with 4 count; with it, serials 18 and 11 at 06:40 make the one stored first count. An
    // annulled QSO still leads its group, so the later one gets no points either. A QSO without a
    // callsign belongs to no group and is valid.
    const std::vector<Scenario> scenarios = {
        {"a QSO alone stays valid", false, false, {at("EA3AAA", "15:00:00")}, edited(0, "", ""),
         {{false, 10}}, {}},
        {"the edited QSO is the second of three", false, false,
         {at("EA3AAA", "15:00:00"), at("EA3AAA", "16:00:00"), at("EA3AAA", "17:00:00")}, edited(1, "", ""),
         {{false, 10}, {true, 0}, {true, 0}}, {"¡QSO repetido!", "QSO repetido más adelante"}},
        {"the edited QSO is the third: no note on the second", false, false,
         {at("EA3AAA", "15:00:00"), at("EA3AAA", "16:00:00").duplicate(), at("EA3AAA", "17:00:00")},
         edited(2, "", ""), {{false, 10}, {true, 0}, {true, 0}}, {"¡QSO repetido!"}},
        {"the edited QSO is the first: each later one is noted", false, false,
         {at("EA3AAA", "15:00:00"), at("EA3AAA", "16:00:00").points(10), at("EA3AAA", "17:00:00").points(10)},
         edited(0, "", ""), {{false, 10}, {true, 0}, {true, 0}},
         {"QSO repetido más adelante", "QSO repetido más adelante"}},
        {"a QSO leaving its group gives the next one its points back", false, false,
         {at("EA3AAA", "15:00:00"), at("EA3AAA", "16:00:00").duplicate(), at("EA3BBB", "14:30:00")},
         [](DuplicateGroups& g, const Database& db, const QList<qint64>& ids) {
             // Does what the edit itself would have done: callsign, net callsign and key must all
             // be changed in the table before the groups are judged.
             db.exec(QStringLiteral("UPDATE [QSO] SET [INDICATIU] = 'EA3BBB', [INDICATIU NET] = 'EA3BBB', "
                                    "[ID REPETICIO] = 'EA3BBB' WHERE [ID] = ?"),
                     {ids.at(0)});
             // The old callsign and key lead to the group left behind, where the 16:00 QSO is now
             // first and gets its 10 points. In the new group the edited QSO at 15:00 comes after
             // the one at 14:30 and becomes the duplicate.
             return g.ProcesRepetits(ids.at(0), "EA3AAA", "EA3AAA");
         },
         {{true, 0}, {false, 10}, {false, 10}}, {"¡QSO repetido!"}},
        {"equal moments: the lower serial counts", false, false,
         {at("EA3AAA", "15:00:00").serial(5), at("EA3AAA", "15:00:00").serial(4)}, edited(0, "", ""),
         {{true, 0}, {false, 10}}, {"¡QSO repetido!"}},
        // A station's serial is the number it held as its operator began
        // the QSO: another station may store a higher one before it.
        {"serial contest: the earlier QSO counts whatever its serial", true, false,
         {at("EA3AAA", "15:00:00").serial(9), at("EA3AAA", "16:00:00").serial(2)}, edited(1, "", ""),
         {{false, 10}, {true, 0}}, {"¡QSO repetido!"}},
        {"serial contest: a number held since before an earlier QSO makes the later one the duplicate", true, false,
         {at("EA3AAA", "06:40:00").serial(18), at("EA3AAA", "06:41:00").serial(11)}, edited(1, "", ""),
         {{false, 10}, {true, 0}}, {"¡QSO repetido!"}},
        {"serial contest, equal moments: the one stored first counts whatever its serial", true, false,
         {at("EA3AAA", "06:40:00").serial(18), at("EA3AAA", "06:40:00").serial(11)}, edited(1, "", ""),
         {{false, 10}, {true, 0}}, {"¡QSO repetido!"}},
        {"serial contest, the earlier QSO edited: the later one with a lower serial is noted", true, false,
         {at("EA3AAA", "06:41:00").serial(11).points(10), at("EA3AAA", "06:40:00").serial(18)}, edited(1, "", ""),
         {{true, 0}, {false, 10}}, {"QSO repetido más adelante"}},
        {"an annulled first QSO still makes the later one a duplicate", false, false,
         {at("EA3AAA", "15:00:00").annulled(), at("EA3AAA", "16:00:00")}, edited(1, "", ""),
         {{false, 0}, {true, 0}}, {"¡QSO repetido!"}},
        {"stations worked again in each part", false, true,
         {at("EA3AAA", "15:00:00").part(1), at("EA3AAA", "16:00:00").part(2), at("EA3AAA", "17:00:00").part(2)},
         edited(2, "", ""), {{false, 0}, {false, 10}, {true, 0}}, {"¡QSO repetido!"}},  // part 1 untouched
        {"deleting the first gives the next one its points back", false, false,
         {at("EA3AAA", "15:00:00"), at("EA3AAA", "16:00:00").duplicate(), at("EA3AAA", "17:00:00").duplicate()},
         [](DuplicateGroups& g, const Database& db, const QList<qint64>& ids) {
             // The QSO has to be gone before the group is judged, or it would still count as the
             // first.
             db.exec(QStringLiteral("DELETE FROM [QSO] WHERE [ID] = ?"), {ids.at(0)});
             // The deleted QSO has no id to go by any more, so the group is named by its key. The
             // 16:00 QSO gets 10 points and the 17:00 one stays a duplicate.
             return g.rejudge("EA3AAA");
         },
         {{false, 10}, {true, 0}}, {}},
        {"restoring an annulled duplicate leaves it a duplicate", false, false,
         {at("EA3AAA", "15:00:00").points(10), at("EA3AAA", "16:00:00").points(10)},
         [](DuplicateGroups& g, const Database&, const QList<qint64>& ids) { return g.rejudgeGroupOf(ids.at(1)); },
         {{false, 10}, {true, 0}}, {}},
        {"a QSO without a callsign is nobody's duplicate", false, false,
         {at("EA3AAA", "15:00:00"), Qso().at("2026-07-04", "16:00:00").set("INDICATIU NET", "").set("ID REPETICIO", QVariant()).duplicate()},
         edited(1, "EA3AAA", "EA3AAA"),
         {{false, 10}, {false, 10}}, {}},
    };
    // Each scenario runs in a folder and database of its own, so the ids and the final query cover
    // its QSOs alone.
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        test::ProgramFolderFixture caseFolder;
        ContestBuilder builder;
        // Fixed points per QSO keep distance out of the results: a valid QSO scores exactly 10.
        builder.method(2).pointsPerQso(10).exchange(s.serialOrder ? 1 : 2).repeatQsos(s.repeatPerPart);
        if (s.repeatPerPart)
            builder.part(Part(1).to("2026-07-04", "15:30:00")).part(Part(2).from("2026-07-04", "15:30:00"));
        const int list = builder.list();
        QList<qint64> ids;
        // Taken by copy because the key may be changed below, while the scenario is const.
        for (Qso q : s.qsos) {
            // Builds keys such as EA3AAA*1 and EA3AAA*2 from callsign and part. In the scenario
            // with parts, the 15:00 QSO is therefore outside the edited group and keeps its 0
            // points.
            if (s.repeatPerPart)
                q.set("ID REPETICIO", q.fields.value("INDICATIU NET").toString() + "*"
                                          + q.fields.value("PERIODE").toString());
            ids << builder.qso(list, q);
        }
        // Created once the rules and QSOs are stored; the groups work through this session.
        const LogSession session(builder.contest(), list);
        DuplicateGroups groups(session);
        const DuplicateGroups::Result result = s.run(groups, builder.db(), ids);

        QList<Mark> marks;
        // The ids grow in the order of storing, which puts the marks in the same order as
        // `expected`.
        for (const QSqlRecord& r :
             builder.db().select(QStringLiteral("SELECT [REPETIT], [PUNTS] FROM [QSO] ORDER BY [ID]")))
            marks << Mark{r.value(0).toInt() != 0, r.value(1).toInt()};
        EXPECT_EQ(marks, s.expected);
        QStringList titles;
        // Titles alone are compared here, including their number and order; the last test covers
        // the text itself.
        for (const Notice& n : result.notices)
            titles << n.titleEs;
        EXPECT_EQ(titles, s.noticeTitles);
        EXPECT_EQ(result.any, s.any);
    }
}

// The warning mixes two QSOs: the callsign is that of the edited one, as typed, whereas the date,
// time and both exchanges come from the first QSO of the group.
TEST_F(DuplicatesTest, TheWarningNamesTheFirstQsoOfTheGroup)
{
    ContestBuilder builder;
    builder.method(2).pointsPerQso(10);
    const int list = builder.list();
    builder.qso(list, Qso().call("EA3AAA").at("2026-07-04", "15:07:00").sent("012").received("034"));
    // Written in lower case and with /p, yet it joins the group of EA3AAA, because the suffix does
    // not make it another station.
    const qint64 second = builder.qso(list, Qso().call("ea3aaa/p").at("2026-07-04", "16:00:00"));
    const LogSession session(builder.contest(), list);
    DuplicateGroups groups(session);
    const DuplicateGroups::Result r = groups.ProcesRepetits(second, "", "");
    // Has to hold before first() is used, and also shows that one duplicate gives one warning.
    ASSERT_EQ(r.notices.size(), 1);
    // The time is shown without seconds, 15:07, and the date with a two-digit year.
    EXPECT_EQ(r.notices.first().es, "QSO REPETIDO!! Se contactó con ea3aaa/p el 04/07/26 a las 15:07\r\r"
                                    "Control enviado : 012 - Control recibido : 034");
    EXPECT_EQ(r.notices.first().ca, "QSO REPETIT!! Es va contactar amb ea3aaa/p el 04/07/26 a les 15:07\r\r"
                                    "Control enviat : 012 - Control rebut : 034");
    EXPECT_EQ(r.notices.first().icon, MsgIcon::Exclamation);
    EXPECT_TRUE(r.notices.first().beep);
}

}  // namespace
