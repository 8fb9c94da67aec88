// The operator who reads each box and answers it about 250 ms after it
// shows, his fingers going on with the next line meanwhile, at 15 (and 5) ms a key.
#include "RealKeys.h"
#include "support/Rows.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kx::test {
namespace {

// An out-of-hours line, a correction of the QSO before the last by Up, a
// delete and an annul of the QSO just logged, each box answered once read:
// every line is stored as typed, the correction lands on the QSO meant, the
// delete and the annul act on theirs, and each QSO takes the number it
// would have taken with no box (the deleted one's goes to the next).
TEST(TypingOnAtBoxesTest, BoxesAnsweredOnceReadLoseNothingAndMisdirectNothing)
{
    constexpr int msPerKey = 15;
    for (const bool managed : {false, true}) {
        SCOPED_TRACE(screenOf(managed));
        RealKeysStation station;
        ASSERT_TRUE(station.start(true, managed)) << station.failure.toStdString();
        station.type(QStringLiteral("↓xq1aaa 59101 jn11ab 15.01⏎"), msPerKey);
        ASSERT_TRUE(station.settle());
        station.typeReacting(QStringLiteral("↓xq1bbb 59102 jn11ab 13.02⏎↓xq1ccc 59103 jn11ab 15.03⏎"
                                            "↓xq1ddd 59104 jn11ab 15.04⏎↑15.09⏎↓↓xq1eee 59105 jn11ab 15.05⏎⌦"
                                            "↓xq1fff 59106 jn11ab 15.06⏎⊘↓xq1ggg 59107 jn11ab 15.07⏎"),
                             msPerKey);
        // On a busy machine his answer may come only after a Return of the
        // script typed once the box could be read, which then answered it
        // (see typeReacting): the line it ended came back, and the keys
        // typed on behind it wait for him to look up and send it.
        station.lookUpAndSendWhatCameBack(msPerKey, RealKeysStation::answerWhenMeant);
        const QMap<QString, QString> seen = station.look();
        EXPECT_EQ(seen.value("line").toStdString(), "");
        EXPECT_EQ(station.listed(station.vhf).mid(2).join(" | ").toStdString(),
                  "XQ1AAA 59 101 JN11AB 15:01 | XQ1BBB 59 102 JN11AB 13:02 | XQ1CCC 59 103 JN11AB 15:09 | "
                  "XQ1DDD 59 104 JN11AB 15:04 | XQ1FFF 59 106 JN11AB 15:06 NUL | XQ1GGG 59 107 JN11AB 15:07")
            << station.boxes.join(" | ").toStdString();
        EXPECT_EQ(station.numbered(station.vhf).mid(2).join(" | ").toStdString(),
                  "3 003 XQ1AAA 15:01 | 4 004 XQ1BBB 13:02 | 5 005 XQ1CCC 15:09 | 6 006 XQ1DDD 15:04 | "
                  "7 007 XQ1FFF 15:06 | 8 008 XQ1GGG 15:07");
    }
}

// A line typed on at a box with no Down before it corrects the QSO the box
// was raised for, as it would with no box: the box's answer, falling before,
// in or after that line, moves nothing. The next line, after Down, is a QSO
// of its own. At 15 and 5 ms a key, bare X; `logged`: the QSOs after the two
// of the list, "CALL LOCATOR DATE HH:MM".
void expectTheQsoJustStoredCorrected(const char* script, const char* logged)
{
    for (const int msPerKey : {15, 5}) {
        SCOPED_TRACE(std::to_string(msPerKey) + " ms a key");
        RealKeysStation station;
        ASSERT_TRUE(station.start(true, false)) << station.failure.toStdString();
        station.typeReacting(QString::fromUtf8(script), msPerKey);
        station.lookUpAndSendWhatCameBack(msPerKey);
        const QStringList stored =
            qsoLines(station.contest.db(), station.vhf,
                     "[INDICATIU], [QTH LOCATOR], substr([DATA], 1, 10), substr([HORA], 1, 5)", "[NUM QSO], [ID]");
        EXPECT_EQ(stored.mid(2).join(" | ").toStdString(), logged) << station.boxes.join(" | ").toStdString();
    }
}

TEST(TypingOnAtBoxesTest, ALineTypedOnAtAnOutOfHoursBoxWithoutDownCorrectsTheQsoJustStored)
{
    expectTheQsoJustStoredCorrected("↓xa1aaa 59101 jn11ab 13.30⏎jn22bb⏎↓xa1aab 59102 jn11ac 15.31⏎",
                                    "XA1AAA JN22BB 2026-07-04 13:30 | XA1AAB JN11AC 2026-07-04 15:31");
}

TEST(TypingOnAtBoxesTest, ALineTypedOnAtADuplicatesBoxWithoutDownCorrectsTheQsoJustStored)
{
    expectTheQsoJustStoredCorrected("↓ea3aaa 59101 jn11ab 15.30⏎jn22bb⏎↓xa1aab 59102 jn11ac 15.31⏎",
                                    "EA3AAA JN22BB 2026-07-04 15:30 | XA1AAB JN11AC 2026-07-04 15:31");
}

// The date typo put right: the next QSO copies the date put right.
TEST(TypingOnAtBoxesTest, ADateTypedOnAtTheBoxOfADateTypoCorrectsTheQsoJustStored)
{
    expectTheQsoJustStoredCorrected("↓xa1aaa 59101 jn11ab 15.30 20260714⏎20260704⏎↓xa1aab 59102 jn11ac 15.31⏎",
                                    "XA1AAA JN11AB 2026-07-04 15:30 | XA1AAB JN11AC 2026-07-04 15:31");
}

// A line typed at a box once read, its Enter answering the box, comes back
// to the quick-entry line holding its number; the operator leaves it by
// Down for the next QSO. "Siguiente nº" beside that next line shows the
// number it is stored with, not the held line's.
TEST(TypingOnAtBoxesTest, TheSerialShownBesideTheLineAfterALineHeldAtABoxIsItsOwn)
{
    for (const int msPerKey : {15, 5}) {
        SCOPED_TRACE(std::to_string(msPerKey) + " ms a key");
        RealKeysStation station;
        ASSERT_TRUE(station.start(true, false)) << station.failure.toStdString();
        station.type(QStringLiteral("↓xs0aaa 59101 jn11ab 13.01⏎"), msPerKey);
        ASSERT_EQ(station.readBox().toStdString(), "QSO fuera de horario");  // he types on at it once read
        station.type(QStringLiteral("↓xs1rdl 59102 jn11ab 15.01⏎"), msPerKey);
        ASSERT_TRUE(station.settle());
        ASSERT_EQ(station.look().value("line").toStdString(), "xs1rdl 59102 jn11ab 15.01");
        const QString held = station.text(QStringLiteral("Label20"));
        station.type(QStringLiteral("↓xs2qgb 59103 jn11ab 15.02"), msPerKey);
        // The held line waits for the place he types in to be empty again.
        const QMap<QString, QString> seen = station.lookUntil([](const QMap<QString, QString>& s) {
            return s.value("caught") == "1" && s.value("line") == QStringLiteral("xs2qgb 59103 jn11ab 15.02");
        });
        ASSERT_EQ(seen.value("line").toStdString(), "xs2qgb 59103 jn11ab 15.02");
        const QString shown = station.text(QStringLiteral("Label20"));
        station.type(QStringLiteral("⏎"), msPerKey);
        station.lookUpAndSendWhatCameBack(msPerKey);
        const auto sent = [&](const char* call) {
            return station.contest.db()
                .scalar("SELECT [CONTROL ENVIAT] FROM [QSO] WHERE [ID LLISTA] = ? AND [INDICATIU] = ?",
                        {station.vhf, QString::fromUtf8(call)})
                .toString()
                .toStdString();
        };
        EXPECT_EQ(held.toStdString(), sent("XS1RDL"));
        EXPECT_EQ(shown.toStdString(), sent("XS2QGB"));
    }
}

// He answers an out-of-hours box once read with the Enter of the line he
// typed at it, and types on at 5 ms a key: the next line raises a box of its
// own, and the Enter of the line he types at that box comes so soon after his
// answer that it may be his own answer to the first box, on its way. The Down
// behind it tells it ended its line: that line ends there, even where the box
// (the disk full) keeps it to come back, and the next line, typed at the box
// too, is a QSO of its own, never joined to it.
struct RightAfterAnAnswer {
    const char* what;
    bool diskFull;  // full from his answer on, until he looks up
    const char* typedOn;
    const char* stored;  // "CALL SERIAL LOCATOR", by call
};

TEST(TypingOnAtBoxesTest, AnEnterRightAfterAnAnswerEndsTheLineTypedAtTheNextBox)
{
    constexpr int msPerKey = 5;
    const std::vector<RightAfterAnAnswer> cases = {
        {"the disk full", true, "↓xq4oay 59550⏎↓xq5rat 59777 jn67jt⏎↓xq6yad 59050 jn43jf⏎",
         "EA3AAA 001 JN11AA | EA3BBB 001 JN11AA | XQ4OAY 550  | XQ5RAT 777 JN67JT | XQ6YAD 050 JN43JF | "
         "XS0AAA 101 JN11AB | XS1RDL 102 JN11AB"},
        {"an out-of-hours box", false, "↓xq4oay 59550 13.20⏎↓xq5rat 59777 jn67jt⏎↓xq6yad 59050 jn43jf⏎",
         "EA3AAA 001 JN11AA | EA3BBB 001 JN11AA | XQ4OAY 550  | XQ5RAT 777 JN67JT | XQ6YAD 050 JN43JF | "
         "XS0AAA 101 JN11AB | XS1RDL 102 JN11AB"},
        {"a duplicate's box", false, "↓ea3aaa 59550⏎↓xq5rat 59777 jn67jt⏎↓xq6yad 59050 jn43jf⏎",
         "EA3AAA 001 JN11AA | EA3AAA 550  | EA3BBB 001 JN11AA | XQ5RAT 777 JN67JT | XQ6YAD 050 JN43JF | "
         "XS0AAA 101 JN11AB | XS1RDL 102 JN11AB"},
    };
    for (const RightAfterAnAnswer& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool managed : {false, true}) {
            SCOPED_TRACE(screenOf(managed));
            RealKeysStation station;
            ASSERT_TRUE(station.start(true, managed)) << station.failure.toStdString();
            station.type(QStringLiteral("↓xs0aaa 59101 jn11ab 13.01⏎"), msPerKey);
            ASSERT_EQ(station.readBox().toStdString(), "QSO fuera de horario");
            station.type(QStringLiteral("↓xs1rdl 59102 jn11ab 15.01⏎"), msPerKey);
            station.fillDisk(c.diskFull);
            station.type(QString::fromUtf8(c.typedOn), msPerKey);
            // Every key handled, he looks up: the disk has room again.
            station.lookUntil([](const QMap<QString, QString>& seen) { return seen.value("caught") == "1"; });
            station.fillDisk(false);
            station.lookUpAndSendWhatCameBack(msPerKey);
            const QStringList stored = qsoLines(station.contest.db(), station.vhf,
                                                "[INDICATIU], [CONTROL REBUT], [QTH LOCATOR]", "[INDICATIU], [ID]");
            EXPECT_EQ(stored.join(" | ").toStdString(), c.stored) << station.boxes.join(" | ").toStdString();
        }
    }
}

}  // namespace
}  // namespace kx::test
