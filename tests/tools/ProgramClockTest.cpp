/*
 * Checks the program clock, which is the computer's clock less an offset in days, and the window
 * in which a user sets it. A positive offset puts the program behind the computer, a negative one
 * ahead, and a missing one counts as zero. The first tests work on fixed times without a database;
 * those on the fixture store the offset in the DIF field of the Dates table of a temporary program
 * folder. The window is handed a function that returns the computer's time, so a test decides what
 * it reads when it opens and when Ok is clicked.
 */
#include "tools/ClockOffsetWindow.h"
#include "tools/ProgramClock.h"

#include "shell/MainCommands.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/StartUp.h"
#include "support/TempFolder.h"

#include <QLineEdit>
#include <QPushButton>
#include <QCoreApplication>
#include <QFocusEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace kx;

namespace {

// Times are built in UTC so that no change to summer time can shift the sums.
QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// Opened by name at each call, so it goes to the program folder in use at that moment.
Database contest()
{
    return Database::open(QStringLiteral("Contest.mdb"));
}

// The offset is subtracted: 00:30:15 on 1 March less 1/24 of a day is 23:30:15 on 28 February, so
// the date has to follow the time across midnight.
TEST(ProgramClockRules, TheClockIsTheComputersLessTheOffset)
{
    struct Case {
        const char* name;
        std::optional<double> offset;
        QDateTime expected;
    };
    const QDateTime computer = utc(2027, 3, 1, 0, 30, 15);
    const std::vector<Case> cases = {
        {"no offset", std::nullopt, computer},
        {"zero", 0.0, computer},
        {"an hour behind, across midnight", 1.0 / 24, utc(2027, 2, 28, 23, 30, 15)},
        {"an hour ahead", -1.0 / 24, utc(2027, 3, 1, 1, 30, 15)},
        {"two days behind", 2.0, utc(2027, 2, 27, 0, 30, 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison is exact although 1/24 has no exact binary form, so the result may not be
        // even a millisecond off.
        EXPECT_EQ(ProgramClock::at(computer, c.offset), c.expected);
    }
}

// The status bar makes its texts by a function of its own, so they are compared with
// ProgramClock::at to keep the two from drifting apart. With -0.75, 18:05:30 becomes 12:05 on the
// next day, which tests the date as well.
TEST(ProgramClockRules, TheStatusBarShowsTheSameClock)
{
    const QDateTime computer = utc(2027, 3, 6, 18, 5, 30);
    for (const std::optional<double> offset : {std::optional<double>(), std::optional<double>(0.0),
                                               std::optional<double>(1.0 / 24), std::optional<double>(-0.75)}) {
        // -99 only marks the case without an offset in the failure trace.
        SCOPED_TRACE(offset ? *offset : -99);
        const QDateTime clock = ProgramClock::at(computer, offset);
        // clockTexts takes the offset as a database value, so a missing one is passed as a null
        // QVariant.
        const startup::ClockTexts shown = startup::clockTexts(computer, offset ? QVariant(*offset) : QVariant());
        EXPECT_EQ(shown.date, clock.toString(QStringLiteral("dd/MM/yy")));
        EXPECT_EQ(shown.time, clock.toString(QStringLiteral("HH:mm")));
    }
}

// Typed seconds are replaced by the computer's, so the offset comes out in whole minutes. At
// 16:30:40, typing 15:28 means 15:28:40, which is 62 minutes or 3720 seconds behind, and 3720 /
// 86400 is about 0.0431 days.
TEST(ProgramClockRules, TheOffsetMakesTheClockReadWhatWasTyped)
{
    struct Case {
        const char* name;
        QDateTime computer;
        QDate date;
        QTime time;
        double days;
    };
    const QDateTime computer = utc(2007, 3, 5, 16, 30, 40);
    const std::vector<Case> cases = {
        {"one hour two minutes behind", computer, QDate(2007, 3, 5), QTime(15, 28), (62.0 * 60) / 86400},
        {"the shown values, same minute", computer, QDate(2007, 3, 5), QTime(16, 30), 0.0},
        {"typed seconds are the computer's", computer, QDate(2007, 3, 5), QTime(16, 30, 5), 0.0},
        {"one day ahead", computer, QDate(2007, 3, 6), QTime(16, 30), -1.0},
        {"milliseconds of the computer play no part", computer.addMSecs(900), QDate(2007, 3, 5), QTime(16, 30), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double days = ProgramClock::offsetFor(c.computer, c.date, c.time);
        // In days, 1e-12 is less than a ten-thousandth of a millisecond, so this allows for
        // rounding and nothing else.
        EXPECT_NEAR(days, c.days, 1e-12);
        const QDateTime clock = ProgramClock::at(c.computer, days);
        EXPECT_EQ(clock.date(), c.date);
        EXPECT_EQ(clock.time().hour(), c.time.hour());
        EXPECT_EQ(clock.time().minute(), c.time.minute());
        // The second must be the computer's own, whatever was typed.
        EXPECT_EQ(clock.time().second(), c.computer.time().second());
    }
}

// Ok on the values shown keeps the clock as it ran, whenever it comes: the
// minute may have turned since the window opened.
TEST(ProgramClockRules, OkOnTheValuesShownKeepsTheOffset)
{
    struct Case {
        const char* name;
        std::optional<double> read;
        QDateTime computer;  // at Ok; the window opened at 06:23:55 by the computer
        QDate date;
        QTime time;
        double stored;
    };
    // One minute in days, the unit of the offset.
    const double minute = 1.0 / (24 * 60);
    const QDateTime opened = utc(2026, 7, 4, 6, 23, 55);
    const std::vector<Case> cases = {
        {"no offset, Ok the next minute", std::nullopt, utc(2026, 7, 4, 6, 24, 5), QDate(2026, 7, 4), QTime(6, 23), 0.0},
        {"no offset, Ok the same minute", std::nullopt, utc(2026, 7, 4, 6, 23, 58), QDate(2026, 7, 4), QTime(6, 23), 0.0},
        {"an hour behind, Ok the next minute", 60 * minute, utc(2026, 7, 4, 6, 24, 5), QDate(2026, 7, 4), QTime(5, 23),
         60 * minute},
        {"a day ahead, Ok an hour later", -1.0, utc(2026, 7, 4, 7, 30, 0), QDate(2026, 7, 5), QTime(6, 23), -1.0},
        {"the minute typed anew", std::nullopt, utc(2026, 7, 4, 6, 24, 5), QDate(2026, 7, 4), QTime(6, 24), 0.0},
        {"another hour typed", std::nullopt, utc(2026, 7, 4, 6, 24, 5), QDate(2026, 7, 4), QTime(5, 24), 60 * minute},
        {"another day typed", std::nullopt, utc(2026, 7, 4, 6, 24, 5), QDate(2026, 7, 3), QTime(6, 23), 1.0 + minute},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What the window showed is worked out from the time it opened, not from the time of Ok.
        // If the typed values still match it to the minute, the old offset is kept. If either box
        // differs, both are measured against the computer at Ok: 06:23 on 3 July, typed at
        // 06:24:05 on 4 July, gives one day and one minute.
        const QDateTime shown = ProgramClock::at(opened, c.read);
        EXPECT_NEAR(ProgramClock::offsetToStore(c.read, shown, c.computer, c.date, c.time), c.stored, 1e-12);
    }
}

class ProgramClockTest : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
    RecordingMessageSink messages;

    ProgramClockTest() { state().Idioma = 0; }
    // Reads the raw field without going through ProgramClock::offset, so that a null can be told
    // from a stored zero.
    QVariant dif() const { return contest().scalar(QStringLiteral("SELECT [DIF] FROM [Dates]")); }
};

// Values must come back exactly as stored, with no rounding. "none" comes last, after real values,
// so it also shows that storing no offset clears the field to null.
TEST_F(ProgramClockTest, TheOffsetRoundTripsThroughTheDatabase)
{
    struct Case {
        const char* name;
        std::optional<double> stored;
    };
    const std::vector<Case> cases = {
        {"an hour", 1.0 / 24},
        {"a negative day and a bit", -1.000694},
        {"zero", 0.0},
        {"none", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramClock::setOffset(contest(), c.stored);
        // Storing again must change the one row and not add another.
        EXPECT_EQ(contest().scalar(QStringLiteral("SELECT count(*) FROM [Dates]")).toInt(), 1);
        EXPECT_EQ(ProgramClock::offset(contest()), c.stored);
        EXPECT_EQ(dif().isNull(), !c.stored);
    }
    // With the table empty, an update alone would touch no row and lose the value, so setOffset
    // has to create the row.
    contest().exec(QStringLiteral("DELETE FROM [Dates]"));
    ProgramClock::setOffset(contest(), 0.5);
    EXPECT_EQ(ProgramClock::offset(contest()), 0.5);
}

// The real clock moves during the test, so no exact time can be expected. One reading before and
// one after enclose it, each a day back for the offset of 1.0.
TEST_F(ProgramClockTest, NowFollowsTheStoredOffset)
{
    ProgramClock::setOffset(contest(), 1.0);
    const QDateTime before = ProgramClock::computerNow();
    const QDateTime clock = ProgramClock::now();
    const QDateTime after = ProgramClock::computerNow();
    EXPECT_LE(before.addDays(-1), clock);
    EXPECT_LE(clock, after.addDays(-1));
}

TEST_F(ProgramClockTest, TheWindowShowsTheProgramClock)
{
    struct Case {
        const char* name;
        QVariant dif;
        const char *time, *date;
    };
    const std::vector<Case> cases = {
        {"no offset: the computer's clock", QVariant(), "16:30", "05/03/07"},
        {"an hour and two minutes behind", (62.0 * 60) / 86400, "15:28", "05/03/07"},
        {"a day ahead", -1.0, "16:30", "06/03/07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        contest().exec(QStringLiteral("UPDATE [Dates] SET [DIF] = ?"), {c.dif});
        // DIF is written before the window is built, and the boxes are read without showing it, so
        // the constructor itself must have filled them. With 62 minutes of offset, 16:30:40 gives
        // 15:28.
        ClockOffsetWindow w(nullptr, [] { return utc(2007, 3, 5, 16, 30, 40); });
        EXPECT_EQ(w.objectName(), "HoraUTC");
        EXPECT_EQ(w.windowTitle(), "Hora");
        EXPECT_TRUE(w.isModal());
        EXPECT_EQ(w.timeBox()->text(), c.time);
        EXPECT_EQ(w.dateBox()->text(), c.date);
    }
}

// Good values close the window and store the offset; a bad one gives a single message, keeps the
// window open and stores nothing. Seconds typed are dropped here too: 16:29:59 counts as 16:29:40
// and gives one minute.
TEST_F(ProgramClockTest, OkStoresTheDifferenceOrRefusesABox)
{
    struct Case {
        const char* name;
        const char *time, *date;
        QVariant stored;        // Null: nothing stored
        const char* message;    // nullptr: none
    };
    const double minute = 1.0 / (24 * 60);
    const std::vector<Case> cases = {
        {"the values shown", "16:30", "05/03/07", 0.0, nullptr},
        {"an hour behind", "15:30", "05/03/07", 60 * minute, nullptr},
        {"a day ahead", "16:30", "06/03/07", -1.0, nullptr},
        {"typed with seconds", "16:29:59", "5/3/2007", minute, nullptr},
        {"a time that is no time", "25:00", "05/03/07", QVariant(), "Introduzca una hora correcta"},
        {"a date that is no date", "16:30", "31/02/07", QVariant(), "Introduzca una fecha correcta"},
        {"the time is judged first", "hora", "fecha", QVariant(), "Introduzca una hora correcta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that a value left by the one before cannot pass for a newly
        // stored one.
        contest().exec(QStringLiteral("UPDATE [Dates] SET [DIF] = NULL"));
        // A sink for each case starts empty, so the count of one message needs no clearing.
        RecordingMessageSink sink;
        ClockOffsetWindow w(nullptr, [] { return utc(2007, 3, 5, 16, 30, 40); });
        w.show();
        w.timeBox()->setText(QString::fromUtf8(c.time));
        w.dateBox()->setText(QString::fromUtf8(c.date));
        w.okButton()->click();
        // When both boxes are wrong only the time is complained about, hence exactly one message.
        if (c.message) {
            ASSERT_EQ(sink.shown.size(), 1);
            EXPECT_EQ(sink.shown.first().box.text, QString::fromUtf8(c.message));
            EXPECT_EQ(sink.shown.first().box.title, "Error");
            EXPECT_TRUE(sink.shown.first().beeped);
            EXPECT_TRUE(w.isVisible());
            EXPECT_TRUE(dif().isNull());
        } else {
            EXPECT_TRUE(sink.shown.isEmpty());
            EXPECT_EQ(w.result(), QDialog::Accepted);
            EXPECT_FALSE(w.isVisible());
            // The values as shown store 0.0, not null, so after Ok the field is filled even when
            // there was no offset before.
            ASSERT_FALSE(dif().isNull());
            EXPECT_NEAR(dif().toDouble(), c.stored.toDouble(), 1e-9);
        }
    }
}

// "Hora" opened at 06:23:55 shows 06:23; Ok at the next minute on the
// boxes as shown leaves the clock and every real-time QSO as they were.
TEST_F(ProgramClockTest, OkOnTheValuesShownAMinuteLaterKeepsTheOffset)
{
    const double minute = 1.0 / (24 * 60);
    for (const QVariant& before : {QVariant(), QVariant(60 * minute)}) {
        SCOPED_TRACE(before.isNull() ? "no offset" : "an hour behind");
        contest().exec(QStringLiteral("UPDATE [Dates] SET [DIF] = ?"), {before});
        QDateTime computer = utc(2026, 7, 4, 6, 23, 55);
        // The time is captured by reference, so assigning to `computer` below moves the clock that
        // the open window reads.
        ClockOffsetWindow w(nullptr, [&computer] { return computer; });
        w.show();
        const QString shownTime = w.timeBox()->text();
        EXPECT_EQ(shownTime, before.isNull() ? "06:23" : "05:23");
        computer = utc(2026, 7, 4, 6, 24, 5);
        // Leaving the boxes rewrites them as they stand.
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(w.timeBox(), &out);
        w.okButton()->click();
        EXPECT_EQ(w.result(), QDialog::Accepted);
        ASSERT_FALSE(dif().isNull());
        EXPECT_NEAR(dif().toDouble(), before.toDouble(), 1e-9);
    }
}

// Text that can be read as a time or date is rewritten as HH:mm or dd/MM/yy when the box loses the
// focus. Other text stays as typed, so that the user can correct it.
TEST_F(ProgramClockTest, LeavingABoxRewritesItInItsOwnForm)
{
    struct Case {
        const char* name;
        bool timeBox;
        const char *typed, *shown;
    };
    const std::vector<Case> cases = {
        {"a time with seconds loses them", true, "9:05:33", "09:05"},
        {"a time that is no time stays", true, "9h05", "9h05"},
        {"a date with a long year", false, "5/3/2007", "05/03/07"},
        {"a date that is no date stays", false, "5-3-07", "5-3-07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockOffsetWindow w(nullptr, [] { return utc(2007, 3, 5, 16, 30, 40); });
        w.show();
        QLineEdit* box = c.timeBox ? w.timeBox() : w.dateBox();
        box->setText(QString::fromUtf8(c.typed));
        QFocusEvent out(QEvent::FocusOut);
        // sendEvent delivers the event before it returns, so the text can be checked at once.
        QCoreApplication::sendEvent(box, &out);
        EXPECT_EQ(box->text(), QString::fromUtf8(c.shown));
    }
}

// The name must match the window's object name, HoraUTC, which another test checks.
TEST_F(ProgramClockTest, TheWindowIsRegisteredAsTheRealTimeSwitchsDialog)
{
    registerClockOffsetWindow();
    EXPECT_TRUE(hasDialog(QStringLiteral("HoraUTC")));
}

TEST_F(ProgramClockTest, CatalanMessagesAndNothingStoredWhenClosedOtherwise)
{
    state().Idioma = 1;
    ClockOffsetWindow w(nullptr, [] { return utc(2007, 3, 5, 16, 30, 40); });
    w.show();
    w.dateBox()->setText(QStringLiteral("no"));
    w.okButton()->click();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().box.text, "Introdeixi una data correcta");
    // Leaving by reject() after a refused Ok must not store anything either.
    w.reject();
    EXPECT_TRUE(dif().isNull());
    // The language belongs to the whole process, so it is put back for tests that do not use this
    // fixture.
    state().Idioma = 0;
}

}  // namespace
