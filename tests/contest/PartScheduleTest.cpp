/*
 * Checks the dates and times given to the parts of a contest from its template code, month,
 * weekend number and number of parts. One table lists requests that succeed with the exact start
 * and end of each part, another lists requests that are refused with a message in Spanish and
 * Catalan. The year comes from the date passed in as today, so results do not depend on the day
 * the tests run. Expected times are written as text, and a small helper turns the computed values
 * into the same form.
 */
#include "contest/PartSchedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace kx {
namespace {

// A part as "YYYY-MM-DD HH:MM:SS" texts; numPeriode 0 for an undated part.
struct Part {
    int num;
    QString start;
    QString end;
};

// Gives whole seconds, as Qt's ISO format leaves out milliseconds. Invalid values become empty
// text, so an undated part would give a lone space; that is why such parts are checked separately.
QString text(const QDate& d, const QTime& t)
{
    return d.toString(Qt::ISODate) + ' ' + t.toString(Qt::ISODate);
}

// The default day lies in June 2025, so the May cases also show that a month already past stays in
// the current year and is not moved to the next one.
ScheduleRequest request(int codi, int mes, int n, int p, const QString& mode = {}, QDate today = QDate(2025, 6, 15))
{
    ScheduleRequest r;
    r.codi = codi;
    r.mes = mes;
    r.capDeSetmana = n;
    r.periodes = p;
    r.mode = mode;
    r.today = today;
    return r;
}

// Number 0 tells the loop to expect a part with no number and no dates instead of comparing texts.
Part undated()
{
    return {0, {}, {}};
}

// May 2025 begins on a Thursday: Saturdays 3, 10, 17, 24, 31, Sundays 4 to 25.
// June 2025 begins on a Sunday: the first Sunday is the 1st, the first Saturday the 7th.
TEST(PartSchedule, GivesEachTemplateCodeItsTimes)
{
    struct Case {
        const char* what;
        ScheduleRequest request;
        std::vector<Part> parts;
    };
    // When more parts are asked for than a code has times for, the outcome depends on the code.
    // Codes 10, 15 and 106 leave the third part undated, 45 and 27 repeat the first part's times,
    // 39 and 6 with FM repeat the second's, and 6 with another mode returns one part for two
    // asked. Closing times differ as well: 10 and 22 end the Saturday at 23:59:00, while 6, 39, 47
    // and 49 use 23:59:59.
    const std::vector<Case> cases = {
        {"63 to 70 on Sunday", request(63, 5, 1, 1), {{1, "2025-05-04 08:00:00", "2025-05-04 16:00:00"}}},
        {"70", request(70, 5, 2, 1), {{1, "2025-05-11 08:00:00", "2025-05-11 16:00:00"}}},
        {"45 repeats its part",
         request(45, 5, 1, 2),
         {{1, "2025-05-03 14:00:00", "2025-05-03 23:00:00"}, {2, "2025-05-03 14:00:00", "2025-05-03 23:00:00"}}},
        {"46", request(46, 5, 1, 1), {{1, "2025-05-03 12:00:00", "2025-05-03 20:00:00"}}},
        {"47", request(47, 5, 1, 1), {{1, "2025-05-04 08:00:00", "2025-05-04 23:59:59"}}},
        {"48 Saturday to Sunday", request(48, 5, 1, 1), {{1, "2025-05-03 12:00:00", "2025-05-04 20:00:00"}}},
        {"49", request(49, 5, 1, 1), {{1, "2025-05-03 12:00:00", "2025-05-03 23:59:59"}}},
        {"10 with one part", request(10, 5, 1, 1), {{1, "2025-05-03 18:00:00", "2025-05-03 23:59:00"}}},
        {"10 with three parts",
         request(10, 5, 1, 3),
         {{1, "2025-05-03 18:00:00", "2025-05-03 23:59:00"}, {2, "2025-05-04 08:00:00", "2025-05-04 14:00:00"},
          undated()}},
        {"22",
         request(22, 5, 2, 2),
         {{1, "2025-05-10 18:00:00", "2025-05-10 23:59:00"}, {2, "2025-05-11 08:00:00", "2025-05-11 14:00:00"}}},
        {"80",
         request(80, 5, 1, 2),
         {{1, "2025-05-03 14:00:00", "2025-05-03 20:00:00"}, {2, "2025-05-04 06:00:00", "2025-05-04 12:00:00"}}},
        {"80 in 2016 a weekend later",
         request(80, 5, 1, 2, {}, QDate(2016, 2, 1)),
         {{1, "2016-05-14 14:00:00", "2016-05-14 20:00:00"}, {2, "2016-05-15 06:00:00", "2016-05-15 12:00:00"}}},
        {"105 in 2016 as in any year",
         request(105, 5, 1, 1, {}, QDate(2016, 2, 1)),
         {{1, "2016-05-07 14:00:00", "2016-05-07 20:00:00"}}},
        {"106 with three parts",
         request(106, 5, 1, 3),
         {{1, "2025-05-03 14:00:00", "2025-05-03 20:00:00"}, {2, "2025-05-04 06:00:00", "2025-05-04 12:00:00"},
          undated()}},
        {"6 FM",
         request(6, 5, 1, 2, "FM"),
         {{1, "2025-05-03 14:00:00", "2025-05-03 23:59:59"}, {2, "2025-05-04 00:00:00", "2025-05-04 14:00:00"}}},
        {"6 FM third part on Sunday again",
         request(6, 5, 1, 3, "FM"),
         {{1, "2025-05-03 14:00:00", "2025-05-03 23:59:59"}, {2, "2025-05-04 00:00:00", "2025-05-04 14:00:00"},
          {3, "2025-05-04 00:00:00", "2025-05-04 14:00:00"}}},
        {"6 SSB has one part", request(6, 5, 1, 2, "SSB"), {{1, "2025-05-03 14:00:00", "2025-05-04 14:00:00"}}},
        {"6 fm in small letters is not FM",
         request(6, 5, 1, 2, "fm"),
         {{1, "2025-05-03 14:00:00", "2025-05-04 14:00:00"}}},
        {"6 list of every mode", request(6, 5, 1, 2, ""), {{1, "2025-05-03 14:00:00", "2025-05-04 14:00:00"}}},
        {"15",
         request(15, 5, 1, 3),
         {{1, "2025-05-03 16:00:00", "2025-05-03 21:00:00"}, {2, "2025-05-04 09:00:00", "2025-05-04 13:00:00"},
          undated()}},
        {"16",
         request(16, 5, 1, 2),
         {{1, "2025-05-03 16:00:00", "2025-05-03 19:00:00"}, {2, "2025-05-04 10:00:00", "2025-05-04 13:00:00"}}},
        {"27 into the next evening",
         request(27, 5, 1, 2),
         {{1, "2025-05-03 18:00:00", "2025-05-04 21:00:00"}, {2, "2025-05-03 18:00:00", "2025-05-04 21:00:00"}}},
        {"39",
         request(39, 5, 1, 3),
         {{1, "2025-05-03 14:00:00", "2025-05-03 23:59:59"}, {2, "2025-05-04 00:00:00", "2025-05-04 14:00:00"},
          {3, "2025-05-04 00:00:00", "2025-05-04 14:00:00"}}},
        {"any other code", request(2, 5, 1, 1), {{1, "2025-05-03 14:00:00", "2025-05-04 14:00:00"}}},
        {"1 moves each part a weekend on",
         request(1, 5, 1, 3),
         {{1, "2025-05-03 14:00:00", "2025-05-04 14:00:00"}, {2, "2025-05-10 14:00:00", "2025-05-11 14:00:00"},
          {3, "2025-05-17 14:00:00", "2025-05-18 14:00:00"}}},
        {"1 up to the month's last Saturday",
         request(1, 5, 4, 2),
         {{1, "2025-05-24 14:00:00", "2025-05-25 14:00:00"}, {2, "2025-05-31 14:00:00", "2025-06-01 14:00:00"}}},
        {"weekend 0 is the first", request(2, 5, 0, 1), {{1, "2025-05-03 14:00:00", "2025-05-04 14:00:00"}}},
        {"January created in December, already past",
         request(2, 1, 1, 1, {}, QDate(2025, 12, 20)),
         {{1, "2025-01-04 14:00:00", "2025-01-05 14:00:00"}}},
        {"month 0 is this month", request(2, 0, 1, 1), {{1, "2025-06-07 14:00:00", "2025-06-08 14:00:00"}}},
        {"Sunday codes need no Saturday",
         request(63, 6, 5, 1),
         {{1, "2025-06-29 08:00:00", "2025-06-29 16:00:00"}}},
        {"no parts", request(2, 5, 1, 0), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PartSchedule s = scheduleParts(c.request);
        ASSERT_TRUE(s.ok()) << s.error[0].toStdString();
        // Must stop the test on a mismatch, because the loop below indexes the computed parts by
        // the expected count.
        ASSERT_EQ(s.parts.size(), qsizetype(c.parts.size()));
        for (size_t i = 0; i < c.parts.size(); ++i) {
            SCOPED_TRACE(i + 1);
            const ScheduledPart& got = s.parts[qsizetype(i)];
            const Part& want = c.parts[i];
            // An undated part still takes its place in the list, so the count matches the request
            // while its number and dates stay unset.
            if (want.num == 0) {
                EXPECT_FALSE(got.numPeriode.has_value());
                EXPECT_FALSE(got.dated());
                EXPECT_FALSE(got.dataFinal.isValid());
                continue;
            }
            // A missing number becomes 0, which cannot equal the expected one here, so it is
            // reported as a mismatch instead of reading an empty value.
            EXPECT_EQ(got.numPeriode.value_or(0), want.num);
            EXPECT_EQ(text(got.dataInici, got.horaInici), want.start);
            EXPECT_EQ(text(got.dataFinal, got.horaFinal), want.end);
        }
    }
}

TEST(PartSchedule, RefusesWhatCannotBeScheduled)
{
    struct Case {
        const char* what;
        ScheduleRequest request;
        // Both texts are fragments that the message must contain, not the whole message. The
        // negative weekend row pins just the word for Saturdays.
        QString spanish;
        QString catalan;
    };
    // Saturdays and Sundays are counted separately for code 48. In June 2025 the first Sunday is
    // the 1st and the first Saturday the 7th, so the part would end before it starts and is
    // refused. Code 2 has no such trouble in the table above: it ends on the day after its
    // Saturday, the 8th.
    const std::vector<Case> cases = {
        {"no fifth Saturday", request(2, 6, 5, 1), "no tiene 5 sábados", "no té 5 dissabtes"},
        {"code 1 runs out of weekends", request(1, 5, 4, 3), "no tiene 6 sábados", "no té 6 dissabtes"},
        {"no fifth Sunday", request(63, 5, 5, 1), "no tiene 5 domingos", "no té 5 diumenges"},
        {"code 48 needs the Sunday too", request(48, 5, 5, 1), "no tiene 5 domingos", "no té 5 diumenges"},
        {"negative weekend", request(2, 5, -1, 1), "sábados", "dissabtes"},
        {"the n-th Sunday before the n-th Saturday",
         request(48, 6, 1, 1),
         "acabaría el 01/06/25 a las 20:00, antes de empezar el 07/06/25 a las 12:00",
         "acabaria el 01/06/25 a les 20:00, abans de començar el 07/06/25 a les 12:00"},
        {"month 13", request(2, 13, 1, 1), "el mes 13, que no existe", "el mes 13, que no existeix"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PartSchedule s = scheduleParts(c.request);
        EXPECT_FALSE(s.ok());
        // A refusal leaves no partial result. Code 1 from weekend 4 with three parts could place
        // the 24th and 31st of May, but the third part needs a sixth Saturday, so even the first
        // two are withheld.
        EXPECT_TRUE(s.parts.isEmpty());
        EXPECT_TRUE(s.error[0].contains(c.spanish)) << s.error[0].toStdString();
        EXPECT_TRUE(s.error[1].contains(c.catalan)) << s.error[1].toStdString();
    }
}

TEST(PartSchedule, Code80In2016FallsOneWeekendLater)
{
    // The two requests differ just in the year. May 2016 begins on a Sunday, so its first Saturday
    // is the 7th, and the expected 14th is a week after it.
    const PartSchedule in2016 = scheduleParts(request(80, 5, 1, 1, {}, QDate(2016, 1, 1)));
    const PartSchedule in2017 = scheduleParts(request(80, 5, 1, 1, {}, QDate(2017, 1, 1)));
    // Checked before parts[0] is read, since a refused request has an empty list.
    ASSERT_TRUE(in2016.ok());
    ASSERT_TRUE(in2017.ok());
    EXPECT_EQ(in2016.parts[0].dataInici, QDate(2016, 5, 14));  // second Saturday of May 2016
    EXPECT_EQ(in2017.parts[0].dataInici, QDate(2017, 5, 6));   // first Saturday of May 2017
}

}  // namespace
}  // namespace kx
