#include "shell/Calendar.h"

#include "schema/Database.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace kx {
namespace {

TEST(DissabteDelMes, FindsTheNthSaturdayAndSundayOfTheMonth)
{
    // September 2024 begins on a Sunday; February 2025 has four Saturdays
    // and four Sundays; March 2025 has five Saturdays and five Sundays.
    const QDate inYear2024(2024, 6, 15);
    const QDate inYear2025(2025, 6, 15);
    struct Case {
        QDate today;
        int mes;
        int n;
        QDate saturday;
        QDate sunday;
    };
    const std::vector<Case> cases = {
        {inYear2024, 9, 1, QDate(2024, 9, 7), QDate(2024, 9, 1)},  // the first Sunday comes first
        {inYear2024, 9, 2, QDate(2024, 9, 14), QDate(2024, 9, 8)},
        {inYear2024, 9, 0, QDate(2024, 9, 7), QDate(2024, 9, 1)},  // 0 is the first
        {inYear2024, 9, 5, QDate(), QDate(2024, 9, 29)},
        {inYear2025, 2, 4, QDate(2025, 2, 22), QDate(2025, 2, 23)},
        {inYear2025, 2, 5, QDate(), QDate()},                       // no 30th or 31st to stumble on
        {inYear2025, 3, 5, QDate(2025, 3, 29), QDate(2025, 3, 30)},
        {inYear2025, 3, -1, QDate(), QDate()},
        {inYear2025, 13, 1, QDate(), QDate()},
        {QDate(2025, 12, 20), 1, 1, QDate(2025, 1, 4), QDate(2025, 1, 5)},  // January of this year, already past
        {QDate(2025, 3, 2), 0, 1, QDate(2025, 3, 1), QDate(2025, 3, 2)},    // 0 is today's month
        {QDate(2024, 2, 1), 2, 5, QDate(), QDate()},                        // leap February, four Saturdays
        {QDate(2020, 2, 1), 2, 5, QDate(2020, 2, 29), QDate()},             // five in 2020
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 month %2 n %3").arg(c.today.toString(Qt::ISODate)).arg(c.mes).arg(c.n).toStdString());
        EXPECT_EQ(DissabteDelMes(c.mes, c.n, c.today), c.saturday);
        EXPECT_EQ(DiumengeDelMes(c.mes, c.n, c.today), c.sunday);
    }
}

class FirstQso : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_ = Database::open("Contest.mdb");
        db_.exec("INSERT INTO [Dades generals] ([NUM CONTEST], [DENOMINACIO]) VALUES (1, 'Test')");
        db_.exec("INSERT INTO [Llistes] ([ID LLISTA], [NUM CONTEST]) VALUES (7, 1)");
        db_.exec("INSERT INTO [Llistes] ([ID LLISTA], [NUM CONTEST]) VALUES (8, 1)");
    }
    void addQso(int list, const QVariant& date, const QVariant& time, bool annulled = false)
    {
        db_.exec("INSERT INTO [QSO] ([ID LLISTA], [DATA], [HORA], [NUL]) VALUES (?, ?, ?, ?)",
                 {list, date, time, annulled});
    }

    test::ProgramFolderFixture folder_;
    Database db_;
};

TEST_F(FirstQso, JudgesTheRealTimeElapsedSinceTheListsFirstQso)
{
    // The first QSO of list 7 is the earliest by date and time, annulled or
    // not, whatever the order of entry.
    addQso(7, "2024-05-04", "16:00:00");
    addQso(7, "2024-05-04", "14:00:00", true);
    addQso(7, "2024-05-05", "09:00:00");
    addQso(8, "2024-05-01", "00:00:00");

    struct Case {
        QDate date;
        QTime time;
        bool late;
    };
    const std::vector<Case> cases = {
        {QDate(2024, 5, 4), QTime(14, 0), false},
        {QDate(2024, 5, 4), QTime(19, 59), false},      // 5 h 59 min
        {QDate(2024, 5, 4), QTime(19, 59, 59), false},
        {QDate(2024, 5, 4), QTime(20, 0), true},        // exactly six hours
        {QDate(2024, 5, 5), QTime(2, 0), true},         // 12 hours, across midnight
        {QDate(2024, 5, 5), QTime(14, 30), true},       // 24 h 30 min: not hour 0
        {QDate(2024, 5, 5), QTime(15, 0), true},        // 25 hours: not hour 1
        {QDate(2024, 5, 11), QTime(14, 0), true},       // a week
        {QDate(2024, 5, 11), QTime(16, 0), true},       // a week and two hours
        {QDate(2024, 5, 4), QTime(8, 0), true},         // six hours before counts as after
        {QDate(2024, 5, 4), QTime(8, 1), false},
        {QDate(2024, 5, 3), QTime(15, 0), true},        // 23 hours before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.date.toString(Qt::ISODate) + " " + c.time.toString()).toStdString());
        EXPECT_EQ(HoraPrimerQSO(db_, 7, c.date, c.time), c.late);
    }
}

TEST_F(FirstQso, ListWithoutQsosIsNeverLate)
{
    EXPECT_FALSE(HoraPrimerQSO(db_, 7, QDate(2030, 1, 1), QTime(12, 0)));
    EXPECT_FALSE(HoraPrimerQSO(db_, 99, QDate(2030, 1, 1), QTime(12, 0)));
}

TEST_F(FirstQso, RowsWithoutADateAreNoFirstQso)
{
    addQso(7, QVariant(), "10:00:00");
    addQso(7, "", "");
    EXPECT_FALSE(HoraPrimerQSO(db_, 7, QDate(2024, 5, 4), QTime(20, 0)));

    addQso(7, "2024-05-04", QVariant());  // a date without a time is the day's start
    EXPECT_FALSE(HoraPrimerQSO(db_, 7, QDate(2024, 5, 4), QTime(5, 59)));
    EXPECT_TRUE(HoraPrimerQSO(db_, 7, QDate(2024, 5, 4), QTime(6, 0)));
}

TEST_F(FirstQso, UnreadableFirstQsoReachesTheCaller)
{
    addQso(7, "2024-13-45", "10:00:00");
    EXPECT_THROW(HoraPrimerQSO(db_, 7, QDate(2024, 5, 4), QTime(20, 0)), DbError);
}

TEST_F(FirstQso, ReadsTheDatabaseItIsGiven)
{
    addQso(7, "2024-05-04", "14:00:00");
    // Another station's logging database, as over the network.
    test::ProgramFolderFixture remote;
    const Database other = Database::open("Contest.mdb");
    other.exec("INSERT INTO [Dades generals] ([NUM CONTEST], [DENOMINACIO]) VALUES (1, 'Remote')");
    other.exec("INSERT INTO [Llistes] ([ID LLISTA], [NUM CONTEST]) VALUES (7, 1)");
    other.exec("INSERT INTO [QSO] ([ID LLISTA], [DATA], [HORA]) VALUES (7, '2024-05-04', '18:00:00')");

    EXPECT_TRUE(HoraPrimerQSO(db_, 7, QDate(2024, 5, 4), QTime(21, 0)));
    EXPECT_FALSE(HoraPrimerQSO(other, 7, QDate(2024, 5, 4), QTime(21, 0)));
}

}  // namespace
}  // namespace kx
