// The model of what the operator means by his keys, and the scripts made
// from a seed that the real-key test types through it.
#include "OperatorModel.h"

#include <gtest/gtest.h>

#include <QSet>

namespace kx::test {
namespace {

// Two lists as the real-key station has them, 144 and 432 MHz, two QSOs each.
OperatorModel twoLists()
{
    QList<MeantQso> qsos;
    int num = 0;
    // Only the first pair names its type; the braces after it convert to the same pair of int and
    // const char*.
    for (const auto& [list, call] : {std::pair{1, "EA3AAA"}, {1, "EA3BBB"}, {2, "DL1ABC"}, {2, "DL1ABD"}}) {
        MeantQso q;
        q.list = list;
        // The running count 1, 2, 3, 4 gives the numbers 1, 2, 1, 2, so each list counts its own
        // QSOs from 1.
        q.num = ++num % 2 ? 1 : 2;
        q.call = QString::fromLatin1(call);
        q.serial = QStringLiteral("001");
        q.locator = QStringLiteral("JN11AA");
        q.date = QStringLiteral("2026-07-04");
        q.time = QStringLiteral("15:00");
        q.mode = QStringLiteral("SSB");
        qsos << q;
    }
    return OperatorModel({1, 2}, qsos, {QStringLiteral("SSB"), QStringLiteral("CW"), QStringLiteral("FM")});
}

// A list's QSOs after the two it had: "NUM CALL SERIAL DATE TIME MODE [NUL] [REPETIT]".
QString logged(const OperatorModel& m, int list)
{
    QStringList out;
    // The first two by number are the QSOs from twoLists(), so a script that changes one of those
    // shows nothing here.
    for (const MeantQso& q : m.qsos(list).mid(2)) {
        // The day alone stands for the date: "2026-07-04" gives "04". Received report and locator
        // are left out, so no case checks them.
        QStringList f{QString::number(q.num), q.call, q.serial, q.date.mid(8), q.time, q.mode};
        if (q.annulled)
            f << QStringLiteral("NUL");
        if (q.duplicate)
            f << QStringLiteral("REPETIT");
        // The serial sent is printed only when it differs from the QSO's number padded to three
        // digits, 3 giving "003". Every expected text without "sent" therefore also checks that
        // serial.
        if (q.sent != QStringLiteral("%1").arg(q.num, 3, 10, QChar(u'0')))
            f << QStringLiteral("sent ") + q.sent;
        out << f.join(u' ');
    }
    return out.join(QStringLiteral(" | "));
}

TEST(OperatorModelTest, AScriptMeansWhatItsKeysDoWithNoBoxAndNoWait)
{
    // `vhf` is what list 1 must hold after its first two QSOs, `uhf` the same for list 2. In the
    // first case ↑ after XQ1DDD (6) goes back to XQ1CCC (5), whose time becomes 15:09; XQ1EEE is
    // deleted, so XQ1FFF takes number 7.
    const struct {
        const char* what;
        const char* script;
        const char* vhf;
        const char* uhf;
    } cases[] = {
        {"the quick-entry burst: a time corrected after Up, a delete and an annul said yes to",
         "↓xq1aaa 59101 jn11ab 15.01⏎↓xq1bbb 59102 jn11ab 13.02⏎◆⏎↓xq1ccc 59103 jn11ab 15.03⏎"
         "↓xq1ddd 59104 jn11ab 15.04⏎↑15.09⏎↓↓xq1eee 59105 jn11ab 15.05⏎⌦◆ⓢ↓xq1fff 59106 jn11ab 15.06⏎⊘◆ⓢ"
         "↓xq1ggg 59107 jn11ab 15.07⏎",
         "3 XQ1AAA 101 04 15:01 SSB | 4 XQ1BBB 102 04 13:02 SSB | 5 XQ1CCC 103 04 15:09 SSB | "
         "6 XQ1DDD 104 04 15:04 SSB | 7 XQ1FFF 106 04 15:06 SSB NUL | 8 XQ1GGG 107 04 15:07 SSB",
         ""},
        {"a delete and an annul said no to, an annul said yes to twice",
         "↓xq1aaa 59101 jn11ab 15.01⏎↓↓↑⌦◆ⓝ↓↓↑⊘◆ⓝ↓↓↑⊘◆ⓢ↓↓↑⊘◆ⓢ↓", "3 XQ1AAA 101 04 15:01 SSB", ""},
        {"a date after the contest: the lines after it take it",
         "↓xq1aaa 59101 jn11ab 20260706 15.01⏎◆⏎↓xq1bbb 59102 jn11ab 15.02⏎◆⏎",
         "3 XQ1AAA 101 06 15:01 SSB | 4 XQ1BBB 102 06 15:02 SSB", ""},
        {"the same date put right on its QSO at once, after Up",
         "↓xq1aaa 59101 jn11ab 20260706 15.01⏎◆⏎↓↑20260704⏎↓xq1bbb 59102 jn11ab 15.02⏎",
         "3 XQ1AAA 101 04 15:01 SSB | 4 XQ1BBB 102 04 15:02 SSB", ""},
        {"a line with no time takes the latest QSO's, by date and time, not the last typed",
         "↓xq1aaa 59101 jn11ab 15.30⏎↓xq1bbb 59102 jn11ab 15.10⏎↓xq1ccc 59103 jn11ab⏎",
         "3 XQ1AAA 101 04 15:30 SSB | 4 XQ1BBB 102 04 15:10 SSB | 5 XQ1CCC 103 04 15:30 SSB", ""},
        {"duplicates: the later by number, the earlier kept",
         "↓ea3aaa 59101 jn11ab 15.01⏎◆⏎↓xq1aaa 59102 jn11ab 15.02⏎↓xq1aaa 59103 jn11ab 15.03⏎◆⏎",
         "3 EA3AAA 101 04 15:01 SSB REPETIT | 4 XQ1AAA 102 04 15:02 SSB | 5 XQ1AAA 103 04 15:03 SSB REPETIT", ""},
        {"F7 steps the mode, and the next QSO takes the latest one's",
         "↓xq1aaa 59101 jn11ab 15.01⏎⒎⒎↓xq1bbb 59102 jn11ab 15.02⏎⒎↓⒎",
         "3 XQ1AAA 101 04 15:01 FM | 4 XQ1BBB 102 04 15:02 SSB", ""},
        {"a list switch: the next line on the other list, numbered there; the marks change nothing",
         "↓xq1aaa 59101 jn11ab 15.01⏎⛔②⛁↓xq2aaa 59001 jo30aa 15.02⏎⏏①↓xq3aaa 59102 jn11ab 15.03⏎",
         "3 XQ1AAA 101 04 15:01 SSB | 4 XQ3AAA 102 04 15:03 SSB", "3 XQ2AAA 001 04 15:02 SSB"},
        {"a deleted latest QSO gives its number to the next",
         "↓xq1aaa 59101 jn11ab 15.01⏎↓xq1bbb 59102 jn11ab 15.02⏎↓↓↑⌦◆ⓢ↓xq1ccc 59103 jn11ab 15.03⏎",
         "3 XQ1AAA 101 04 15:01 SSB | 4 XQ1CCC 103 04 15:03 SSB", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh model, because the cursor, the current list and the QSOs
        // all carry over from one type() to the next.
        OperatorModel m = twoLists();
        m.type(QString::fromUtf8(c.script));
        EXPECT_EQ(logged(m, 1).toStdString(), c.vhf);
        EXPECT_EQ(logged(m, 2).toStdString(), c.uhf);
    }
}

TEST(OperatorModelTest, TheBlindOperatorTypesTheAnswersAndTheOneWhoReactsLeavesThemForTheBoxes)
{
    // Two boxes are answered here, one with ⏎ and one with ⓢ. The first function drops just the ◆,
    // the second drops ◆ and the key after it; ⛁ stays in both.
    const QString script = QStringLiteral("↓xq1bbb 59102 jn11ab 13.02⏎◆⏎↓↓↑⌦◆ⓢ↓⛁");
    EXPECT_EQ(blindKeys(script).toStdString(), "↓xq1bbb 59102 jn11ab 13.02⏎⏎↓↓↑⌦ⓢ↓⛁");
    EXPECT_EQ(keysWithoutAnswers(script).toStdString(), "↓xq1bbb 59102 jn11ab 13.02⏎↓↓↑⌦↓⛁");
}

TEST(ScriptMakerTest, ASeedMakesOneScriptOfEveryKindOfStepTheKeyboardCanType)
{
    // Every symbol is a single QChar, which lets the loops below go through a script one unit at a
    // time. A new key in the scripts has to be added here, and to the list at the end if it must
    // turn up.
    const QString typeable = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789 .⏎↓↑⌦⊘ⓢⓝ①②⒎◆⛔⛁⏏");
    // Gathered over all the seeds, since one script of 30 steps need not hold every kind of key.
    QSet<QChar> seen;
    for (quint32 seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        ScriptMaker maker(seed, twoLists());
        const QString script = maker.make(30);
        // A second maker is built for the comparison, as calling make() again on the first would
        // go on from its advanced generators and its changed model.
        EXPECT_EQ(script, ScriptMaker(seed, twoLists()).make(30));
        // Seeds 1001 to 1040 never meet 1 to 40, so the two scripts always come from different
        // seeds.
        EXPECT_NE(script, ScriptMaker(seed + 1000, twoLists()).make(30));
        for (const QChar k : script) {
            EXPECT_TRUE(typeable.contains(k)) << QString(k).toStdString();
            seen.insert(k);
        }
        // Each question with the answer meant, each disk that fills with room again.
        int questions = 0;
        for (qsizetype i = 0; i < script.size(); ++i)
            if (script.at(i) == u'⌦' || script.at(i) == u'⊘') {
                ++questions;
                // An assertion that ends the test, because the two reads below would go past the
                // end of a script that stops at its question.
                ASSERT_LT(i + 2, script.size());
                EXPECT_EQ(script.at(i + 1), u'◆');
                EXPECT_TRUE(script.at(i + 2) == u'ⓢ' || script.at(i + 2) == u'ⓝ');
            }
        // The same question can be asked more than once, so the lengths of the answer lists are
        // added up instead of counting the map's entries. Boxes answered with ◆⏎ alone are not
        // counted on either side.
        int answers = 0;
        for (const QStringList& a : std::as_const(maker.answers))
            answers += int(a.size());
        EXPECT_EQ(answers, questions);
        EXPECT_EQ(script.count(u'⛁'), script.count(u'⏏'));
        EXPECT_LE(script.count(u'⛔'), 1);
    }
    // Letters, digits, space and point are not required to appear; each of these keys must come up
    // at least once in the 40 scripts.
    for (const QChar k : QStringLiteral("⏎↓↑⌦⊘ⓢⓝ①②⒎◆⛔⛁⏏"))
        EXPECT_TRUE(seen.contains(k)) << "never made: " << QString(k).toStdString();
}

}  // namespace
}  // namespace kx::test
