// The operator who reads each box and answers it about 250 ms after it
// shows, his fingers going on with the next line meanwhile, at 15 ms a key.
#include "RealKeys.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

std::string traceOf(bool managed)
{
    return managed ? "under a window manager" : "bare X";
}

// An out-of-hours line, a correction of the QSO before the last by Up, a
// delete and an annul of the QSO just logged, each box answered once read:
// every line is stored as typed, the correction lands on the QSO meant, the
// delete and the annul act on theirs, and each QSO takes the number it
// would have taken with no box (the deleted one's goes to the next).
TEST(TypingOnAtBoxesTest, BoxesAnsweredOnceReadLoseNothingAndMisdirectNothing)
{
    constexpr int msPerKey = 15;
    for (const bool managed : {false, true}) {
        SCOPED_TRACE(traceOf(managed));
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

}  // namespace
}  // namespace kx::test
