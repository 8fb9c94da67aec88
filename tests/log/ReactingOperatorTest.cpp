// The operator who answers a box once he has read it, about 250 ms after it
// shows, while his fingers go on with what comes next: keys through the
// window system into a station, the QSO table read row by row afterwards.
#include "RealKeys.h"
#include "support/Waiting.h"

#include <QElapsedTimer>
#include <QSqlRecord>
#include <QThread>
#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <tuple>
#include <vector>
#include <utility>

namespace kx::test {
namespace {

struct Pace {
    int msPerKey;
    bool managed;
};

// How many times a case is typed again where the machine's load held the
// test up so that the keys' stamps tell of another operator than the one
// meant (RealKeysStation::heldUpAtABox).
constexpr int kTypedAgain = 4;

// Every pace, bare and under a window manager; and two of them, for cases
// whose cost in the suite's time the other two would not repay.
const QList<Pace> kTwoPaces = {{15, false}, {5, true}};

// The QSOs the test logged on 144 MHz, by number ("CALL HH:MM [REPETIT]"),
// each number after the one before and sent as its serial: numbered in the
// order typed, none repeated.
QStringList numberedInOrder(const RealKeysStation& station)
{
    QStringList out;
    qint64 last = 0;
    for (const QString& row : station.numbered(station.vhf).mid(2)) {
        const QStringList f = row.split(u' ');
        QString flag;
        if (f.at(0).toLongLong() <= last)
            flag += QStringLiteral("[numbered %1 after %2] ").arg(f.at(0)).arg(last);
        if (f.at(1) != QStringLiteral("%1").arg(f.at(0).toLongLong(), 3, 10, QChar(u'0')))
            flag += QStringLiteral("[sent %1 as %2] ").arg(f.at(1), f.at(0));
        last = f.at(0).toLongLong();
        out << flag + f.mid(2).join(u' ');
    }
    return out;
}

// The burst: after a pause, a line out of hours, an earlier QSO's
// time corrected after Up, the latest QSO deleted and the next one annulled
// by Shift+F1 and Shift+F2 right after their lines. Each box is answered
// when read (Enter, Alt+S at a question) while the next line is typed on.
void answerEachBoxOnceRead(const QList<Pace>& paces)
{
    for (const Pace& p : paces) {
        SCOPED_TRACE(paceOf(p.msPerKey, p.managed));
        RealKeysStation station;
        ASSERT_TRUE(station.start(true, p.managed)) << station.failure.toStdString();
        station.type(QStringLiteral("↓xq1aaa 59101 jn11ab 15.01⏎"), p.msPerKey);
        ASSERT_TRUE(station.settle());
        station.typeReacting(QStringLiteral("↓xq1bbb 59102 jn11ab 13.02⏎↓xq1ccc 59103 jn11ab 15.03⏎"
                                            "↓xq1ddd 59104 jn11ab 15.04⏎↑15.09⏎↓↓xq1eee 59105 jn11ab 15.05⏎⌦"
                                            "↓xq1fff 59106 jn11ab 15.06⏎⊘↓xq1ggg 59107 jn11ab 15.07⏎"),
                             p.msPerKey);
        station.lookUpAndSendWhatCameBack(p.msPerKey, RealKeysStation::answerWhenMeant);
        EXPECT_EQ(station.listed(station.vhf).mid(2).join(" | ").toStdString(),
                  "XQ1AAA 59 101 JN11AB 15:01 | XQ1BBB 59 102 JN11AB 13:02 | XQ1CCC 59 103 JN11AB 15:09 | "
                  "XQ1DDD 59 104 JN11AB 15:04 | XQ1FFF 59 106 JN11AB 15:06 NUL | XQ1GGG 59 107 JN11AB 15:07");
        EXPECT_EQ(numberedInOrder(station).join(" | ").toStdString(),
                  "XQ1AAA 15:01 | XQ1BBB 13:02 | XQ1CCC 15:09 | XQ1DDD 15:04 | XQ1FFF 15:06 | XQ1GGG 15:07");
        EXPECT_EQ(station.boxes.join(" | ").toStdString(),
                  "QSO fuera de horario | ¿ Desea borrar el QSO con XQ1EEE ? | ¿ Desea anular el QSO con XQ1FFF ?");
    }
}

TEST(ReactingOperatorTest, EachBoxAnsweredOnceReadActsOnTheQsoItWasRaisedFor)
{
    answerEachBoxOnceRead({{15, false}, {15, true}});
}

// At 5 ms a key the whole next line, its Enter too, is typed before the box
// could be read: that Enter is the line's, not the box's answer.
TEST(ReactingOperatorTest, EachBoxAnsweredOnceReadAtFiveMsAKeyActsOnTheQsoItWasRaisedFor)
{
    answerEachBoxOnceRead({{5, false}, {5, true}});
}

// His fingers go on past a delete's question, unread, with the next line, an
// annul of that QSO and a Down to the new QSO's line; the annul and the Down
// come once the question could be read, right behind the keys before them,
// before he has read it. They were typed for after it: the Down reaches the
// log, and the line typed after it is a QSO of its own, not a correction
// of the QSO annulled.
TEST(ReactingOperatorTest, ADownTypedOnPastAQuestionUnreadReachesTheLog)
{
    for (const bool managed : {false, true}) {
        SCOPED_TRACE(managed ? "under a window manager" : "bare X");
        RealKeysStation station;
        ASSERT_TRUE(station.start(true, managed)) << station.failure.toStdString();
        station.type(QStringLiteral("↓xq1aaa 59101 jn11ab 15.01⏎"), 15);
        ASSERT_TRUE(station.settle());
        station.type(QStringLiteral("↓xq1eee 59105 jn11ab 15.05⏎⌦↓xq1fff 59106 jn11ab 15.06⏎"), 15);
        // Past the time the question counts as read, in the same burst.
        station.untilBoxShownFor(kCountedReadMs + 10);
        station.type(QStringLiteral("⊘↓xq1ggg 59107 jn11ab 15.07⏎"), 15);
        station.lookUpAndSendWhatCameBack(15, RealKeysStation::answerWhenMeant);
        EXPECT_EQ(station.listed(station.vhf).mid(2).join(" | ").toStdString(),
                  "XQ1AAA 59 101 JN11AB 15:01 | XQ1FFF 59 106 JN11AB 15:06 NUL | XQ1GGG 59 107 JN11AB 15:07");
        EXPECT_EQ(station.boxes.join(" | ").toStdString(),
                  "¿ Desea borrar el QSO con XQ1EEE ? | ¿ Desea anular el QSO con XQ1FFF ?");
    }
}

// His fingers go on past a delete's question with Down, Up and an annul of
// the QSO left last; he glances at the question and types Alt+S 140 ms after
// it showed, before it counts as read, right behind the annul. He saw that
// question, and the annul's did not exist yet: the Alt+S is the delete's.
// The annul's question shows next and takes his Alt+S once read.
TEST(ReactingOperatorTest, AnAnswerAtAGlanceRightBehindACommandTypedOnAnswersTheQuestionHeSaw)
{
    for (const Pace& p : kTwoPaces) {
        SCOPED_TRACE(paceOf(p.msPerKey, p.managed));
        RealKeysStation station;
        ASSERT_TRUE(station.start(true, p.managed)) << station.failure.toStdString();
        station.type(QStringLiteral("↓xq1aaa 59101 jn11ab 15.01⏎↓xq1eee 59105 jn11ab 15.05⏎"
                                    "↓xq1fff 59106 jn11ab 15.06⏎"),
                     p.msPerKey);
        ASSERT_TRUE(station.settle());
        station.type(QStringLiteral("↓↓↑⌦↓↓↓↑⊘"), p.msPerKey);
        EXPECT_EQ(station.waitForBox().toStdString(), "¿ Desea borrar el QSO con XQ1FFF ?");
        station.untilBoxShownFor(140);
        station.type(QStringLiteral("ⓢ"), p.msPerKey);
        const QString annul = QStringLiteral("¿ Desea anular el QSO con XQ1EEE ?");
        const QString box = station.lookUntil([&annul](const QMap<QString, QString>& look) {
            return look.value(QStringLiteral("box")) == annul;
        }).value(QStringLiteral("box"));
        EXPECT_EQ(box.toStdString(), annul.toStdString());
        if (box == annul) {
            station.untilBoxShownFor(kCountedReadMs + 50);
            station.type(QStringLiteral("ⓢ"), p.msPerKey);
        }
        const bool settled = station.settle(15000);
        EXPECT_TRUE(settled) << "a question left up: " << station.look().value(QStringLiteral("box")).toStdString();
        for (int no = 0; no < 4 && !station.look().value(QStringLiteral("box")).isEmpty(); ++no) {
            station.type(QStringLiteral("ⓝ"), p.msPerKey);
            station.settle(5000);
        }
        EXPECT_EQ(station.boxes.join(" | ").toStdString(),
                  "¿ Desea borrar el QSO con XQ1FFF ? | ¿ Desea anular el QSO con XQ1EEE ?");
        EXPECT_EQ(station.listed(station.vhf).mid(2).join(" | ").toStdString(),
                  "XQ1AAA 59 101 JN11AB 15:01 | XQ1EEE 59 105 JN11AB 15:05 NUL");
    }
}

// At the annul question for EA3BBB he reads it and, after a pause (a busy
// machine's gap, or his own), types Down, then his No and the next QSO: a
// question's buttons take no Down, so it was typed for the log and reaches
// it once the question is answered. The line after it is a QSO of its own,
// never a correction of the QSO the cursor stood on. So with nothing typed
// at the question before the Down, and behind a line typed on at it blind,
// the Down 400 ms after that line's Enter (the sweep's XQ8RAC).
TEST(ReactingOperatorTest, ADownTypedAtAQuestionOnceReadReachesTheLogWhateverTheGapBeforeIt)
{
    struct Case {
        const char* what;
        const char* typedOn;  // typed on blind, right behind the annul
        const char* logged;   // the QSOs after the list's two
    };
    const std::vector<Case> cases = {
        {"nothing typed at the question before", "", "XQ9KAN 59 207 JN31LF 15:24"},
        {"behind a line typed on at it blind", "↓xq8rac 59855 jn22sd 15.10⏎",
         "XQ8RAC 59 855 JN22SD 15:10 | XQ9KAN 59 207 JN31LF 15:24"},
    };
    for (const Pace& p : kTwoPaces) {
        for (const Case& c : cases) {
            SCOPED_TRACE(paceOf(p.msPerKey, p.managed) + ", " + c.what);
            RealKeysStation station;
            ASSERT_TRUE(station.start(true, p.managed)) << station.failure.toStdString();
            const QStringList before = station.listed(station.vhf);
            station.type(QStringLiteral("↓↓↑⊘") + QString::fromUtf8(c.typedOn), p.msPerKey);
            ASSERT_TRUE(station.waitForBox().startsWith(QStringLiteral("¿ Desea anular el QSO con EA3BBB")))
                << station.boxes.join(" | ").toStdString();
            // He reads it, and looks up from the keys before.
            station.untilBoxShownFor(kReadingMs);
            QThread::msleep(kLookUpMs + 100);
            station.type(QStringLiteral("↓ⓝxq9kan 59207 jn31lf 15.24⏎"), p.msPerKey);
            station.lookUpAndSendWhatCameBack(p.msPerKey, RealKeysStation::answerWhenMeant);
            EXPECT_EQ(station.listed(station.vhf).join(" | ").toStdString(),
                      (before + QStringList{QString::fromUtf8(c.logged)}).join(" | ").toStdString());
            EXPECT_EQ(station.boxes.join(" | ").toStdString(), "¿ Desea anular el QSO con EA3BBB ?");
        }
    }
}

// His lines typed blind past a box, the next QSO after them; his Return,
// once he has read the box, falls inside that QSO's serial ("5913|3"), and
// his fingers go on after a pause (his own, or a busy machine's). The
// Return answered the box: it ends no line, and the line, cut in the middle
// of a token or right behind the blank after one no line ends in (the
// serial), is his to finish whether it came back meanwhile or not. With a
// delete of the duplicate typed after Up before it, the delete's question
// comes after the box and he answers Yes there: the duplicate is deleted.
// With the disk full, the line whose write failed raised the box, and both
// lines come back once there is room. Every way the next QSO is stored
// whole, serial 133, and no other.
TEST(ReactingOperatorTest, AnAnswerInTheMiddleOfALineEndsNoLineWhateverTheGapAfterIt)
{
    struct Case {
        const char* what;
        const char* typed;   // the line raising the box and the keys after it, up to the next QSO's call
        const char* box;     // how it begins
        QStringList logged;  // after the list's QSOs
        QStringList boxes;   // after it
        const char* cut = "xq2rbl 5913";  // the next QSO's keys his answer falls behind
        bool diskFull = false;
    };
    const std::vector<Case> cases = {
        {"a duplicate, a delete of it typed before", "↓ea3aaa 59101 jn11ab 15.30⏎↓↓↑⌦↓↓", "QSO REPETIDO!!",
         {QStringLiteral("XQ2RBL 59 133 JN88HB 16:17")}, {QStringLiteral("¿ Desea borrar el QSO con EA3AAA ?")}},
        {"a duplicate", "↓ea3aaa 59101 jn11ab 15.30⏎↓", "QSO REPETIDO!!",
         {QStringLiteral("EA3AAA 59 101 JN11AB 15:30"), QStringLiteral("XQ2RBL 59 133 JN88HB 16:17")}, {}},
        {"a line out of hours", "↓xq1bbb 59102 jn11ab 13.02⏎↓", "QSO fuera de horario",
         {QStringLiteral("XQ1BBB 59 102 JN11AB 13:02"), QStringLiteral("XQ2RBL 59 133 JN88HB 16:17")}, {}},
        {"a duplicate, cut behind a blank", "↓ea3aaa 59101 jn11ab 15.30⏎↓", "QSO REPETIDO!!",
         {QStringLiteral("EA3AAA 59 101 JN11AB 15:30"), QStringLiteral("XQ2RBL 59 133 JN88HB 16:17")}, {},
         "xq2rbl 59133 "},
        {"a failed write, cut behind a blank", "↓xq1bbb 59102 jn11ab 15.30⏎↓", "No se ha podido guardar",
         {QStringLiteral("XQ1BBB 59 102 JN11AB 15:30"), QStringLiteral("XQ2RBL 59 133 JN88HB 16:17")}, {},
         "xq2rbl 59133 ", true},
    };
    for (const Pace& p : kTwoPaces) {
        for (const Case& c : cases) {
            SCOPED_TRACE(paceOf(p.msPerKey, p.managed) + ", " + c.what);
            RealKeysStation station;
            ASSERT_TRUE(station.start(true, p.managed)) << station.failure.toStdString();
            const QStringList before = station.listed(station.vhf);
            station.fillDisk(c.diskFull);
            const QString cut = QString::fromUtf8(c.cut);
            station.type(QString::fromUtf8(c.typed) + cut, p.msPerKey);
            ASSERT_TRUE(station.waitForBox().startsWith(QString::fromUtf8(c.box)))
                << station.boxes.join(" | ").toStdString();
            station.untilBoxShownFor(kReadingMs);
            station.type(QStringLiteral("⏎"), p.msPerKey);
            QThread::msleep(kLookUpMs + 100);
            station.type(QStringLiteral("xq2rbl 59133 jn88hb 16.17⏎").mid(cut.size()), p.msPerKey);
            if (c.diskFull) {
                station.waitForKeysHandled(p.msPerKey, RealKeysStation::answerWhenMeant);
                station.fillDisk(false);
            }
            station.lookUpAndSendWhatCameBack(p.msPerKey, RealKeysStation::answerWhenMeant);
            EXPECT_EQ(station.listed(station.vhf).join(" | ").toStdString(),
                      (before + c.logged).join(" | ").toStdString());
            // With the disk full, a line that came back and was sent before
            // there was room told so again.
            QStringList later = station.boxes.mid(1);
            if (c.diskFull)
                later.removeIf([&c](const QString& box) { return box.startsWith(QString::fromUtf8(c.box)); });
            EXPECT_EQ(later.size(), c.boxes.size()) << station.boxes.join(" | ").toStdString();
            EXPECT_EQ(later.join(" | ").toStdString(), c.boxes.join(" | ").toStdString());
        }
    }
}

// In the grid a duplicate's box comes up at the callsign's Enter; the three
// Enters typed on move to the received serial, the first of them too, and
// the serial and the locator land in their cells, whether the box is
// answered once read or only once the operator looks up.
TEST(ReactingOperatorTest, CellsTypedOnAtADuplicatesBoxInTheGridLandInTheirCells)
{
    for (const bool reading : {true, false}) {
        SCOPED_TRACE(reading ? "the box answered once read" : "the box answered once he looks up");
        for (const Pace& p : kTwoPaces) {
            SCOPED_TRACE(paceOf(p.msPerKey, p.managed));
            RealKeysStation station;
            station.contest.qso(station.vhf, Qso().call("CT1KD").received("007").locator("IN51MD").at("2026-07-04",
                                                                                                      "15:05:00"));
            ASSERT_TRUE(station.start(false, p.managed)) << station.failure.toStdString();
            const QString keys = QStringLiteral("1512⏎ct1kd⏎⏎⏎⏎140⏎jn33sm⏎");
            station.typeReacting(keys, p.msPerKey,
                                 reading ? RealKeysStation::Answer(RealKeysStation::answerWhenMeant)
                                         : [](const QString&) { return QString(); });
            station.lookUpAndSendWhatCameBack(p.msPerKey);
            EXPECT_EQ(station.stored(station.vhf).mid(3).join(" | ").toStdString(), "CT1KD 59 140 JN33SM 15:12");
            EXPECT_EQ(station.numbered(station.vhf).mid(3).join(" | ").toStdString(), "4 004 CT1KD 15:12 REPETIT");
            EXPECT_TRUE(station.boxes.value(0).startsWith("QSO REPETIDO!!")) << station.boxes.join(" | ").toStdString();
        }
    }
}

// The same box answered once read while the operator tabs on from cell to
// cell and on to the next QSOs, no Enter among the keys typed at it, or
// only once he looks up: they were typed for their cells and go on into
// them after it, in the order typed; the answer itself moves nothing.
TEST(ReactingOperatorTest, CellsTabbedOnAtADuplicatesBoxAnsweredOnceReadLandInTheirCells)
{
    // Reading at one pace and looking up only at the other; both at each
    // of the four in the typing sweep.
    QList<std::pair<Pace, bool>> runs = {{kTwoPaces.at(0), true}, {kTwoPaces.at(1), false}};
    if (qEnvironmentVariableIntValue("KX_TYPING_ALL_PACES") != 0) {
        runs.clear();
        for (const Pace& p : {Pace{15, false}, Pace{15, true}, Pace{5, false}, Pace{5, true}})
            runs << std::pair{p, true} << std::pair{p, false};
    }
    for (const auto& [p, reading] : runs) {
        SCOPED_TRACE(paceOf(p.msPerKey, p.managed)
                     + (reading ? ", the box answered once read" : ", the box answered once he looks up"));
        RealKeysStation station;
        station.contest.qso(station.vhf, Qso().call("CT1KD").received("007").locator("IN51MD").at("2026-07-04",
                                                                                                  "15:05:00"));
        ASSERT_TRUE(station.start(false, p.managed)) << station.failure.toStdString();
        station.typeReacting(QStringLiteral("1512⏎ct1kd⇥⇥⇥⇥140⇥jn33sm⇥⇥⇥⇥⇥⇥1513⇥xq1tab⇥⇥⇥⇥141⇥jn33sn⇥⇥⇥⇥⇥⇥"
                                            "1514⇥xq2tab⇥⇥⇥⇥142⇥jn33so⇥⇥⇥⇥⇥⇥"),
                             p.msPerKey,
                             reading ? RealKeysStation::Answer(RealKeysStation::answerWhenMeant)
                                     : [](const QString&) { return QString(); });
        station.lookUpAndSendWhatCameBack(p.msPerKey);
        EXPECT_EQ(station.stored(station.vhf).mid(3).join(" | ").toStdString(),
                  "CT1KD 59 140 JN33SM 15:12 | XQ1TAB 59 141 JN33SN 15:13 | XQ2TAB 59 142 JN33SO 15:14");
        EXPECT_EQ(station.numbered(station.vhf).mid(3).join(" | ").toStdString(),
                  "4 004 CT1KD 15:12 REPETIT | 5 005 XQ1TAB 15:13 | 6 006 XQ2TAB 15:14");
        EXPECT_EQ(station.boxes.size(), 1) << station.boxes.join(" | ").toStdString();
        EXPECT_TRUE(station.boxes.value(0).startsWith("QSO REPETIDO!!")) << station.boxes.value(0).toStdString();
    }
}

// A pair of keys handed over together at a duplicate's box, after a look-up,
// `together` holding the Return: what the QSOs after the list's own are
// stored as.
struct HandedOver {
    const char* what;
    bool quickEntry;
    const char* blind;     // typed on as the box shows
    const char* typedOn;   // after his look-up, at his pace
    const char* together;  // the key before the Return, and the Return
    const char* after;
    const char* logged;  // the QSOs after the list's own
    // How far apart the server may stamp the pair (XKeyboard::typeTogether).
    int withinMs = XKeyboard::kTogetherMs;
};

void handOver(const std::vector<HandedOver>& cases)
{
    QList<Pace> paces = kTwoPaces;
    if (qEnvironmentVariableIntValue("KX_TYPING_ALL_PACES") != 0)
        paces = {{15, false}, {15, true}, {5, false}, {5, true}};
    for (const Pace& p : paces) {
        for (const HandedOver& c : cases) {
            SCOPED_TRACE(paceOf(p.msPerKey, p.managed) + ", " + c.what);
            // A busy machine may stop the X server between the two keys, so
            // that it stamps them further apart than the case wants, as typed
            // at a pace: then again.
            bool handedOver = false;
            for (int attempt = 1; attempt <= 12 && !handedOver; ++attempt) {
                RealKeysStation station;
                station.contest.qso(station.vhf, Qso().call("CT1KD").received("007").locator("IN51MD").at(
                                                     "2026-07-04", "15:05:00"));
                ASSERT_TRUE(station.start(c.quickEntry, p.managed)) << station.failure.toStdString();
                const QStringList before = station.listed(station.vhf);
                station.type(QString::fromUtf8(c.blind), p.msPerKey);
                ASSERT_TRUE(station.waitForBox().startsWith(QStringLiteral("QSO REPETIDO!!")))
                    << station.boxes.join(" | ").toStdString();
                // He reads it, and looks up from the keys before.
                station.untilBoxShownFor(kReadingMs);
                QThread::msleep(kLookUpMs + 100);
                station.type(QString::fromUtf8(c.typedOn), p.msPerKey);
                handedOver = station.typeTogether(QString::fromUtf8(c.together), c.withinMs);
                station.type(QString::fromUtf8(c.after), p.msPerKey);
                station.lookUpAndSendWhatCameBack(p.msPerKey);
                if (!handedOver)
                    continue;
                EXPECT_EQ(station.listed(station.vhf).join(" | ").toStdString(),
                          (before + QString::fromUtf8(c.logged).split(QStringLiteral(" | "))).join(" | ").toStdString());
                EXPECT_EQ(station.boxes.size(), 1) << station.boxes.join(" | ").toStdString();
            }
            EXPECT_TRUE(handedOver) << "the X server never stamped " << c.together << " " << c.withinMs
                                    << " ms apart at most";
        }
    }
}

// He reads a duplicate's box while his fingers go on, looks up, types on
// and answers it with Return right behind a key: the two reach the X server
// together, stamped in the same millisecond or the next (as keys a program
// typing late hands over). The Return was typed seeing the box: it answers
// it alone, and every key typed at it lands where it was typed for. In the
// grid, tabbing from cell to cell ("xq2" and the Return of the sweep, which
// stored XQ2 and moved the later cells one on); in quick entry, in the
// middle of the next line's serial.
TEST(ReactingOperatorTest, AnAnswerHandedOverWithTheKeyBeforeItAnswersTheBoxAlone)
{
    handOver({
        {"the grid, tabbing on", false, "1512⏎ct1kd⇥⇥⇥⇥140⇥jn33sm⇥⇥⇥⇥⇥⇥1513⇥xq1tab⇥⇥⇥⇥141⇥jn33sn⇥⇥⇥⇥⇥⇥1514⇥", "xq",
         "2⏎", "tab⇥⇥⇥⇥142⇥jn33so⇥⇥⇥⇥⇥⇥",
         "CT1KD 59 140 JN33SM 15:12 | XQ1TAB 59 141 JN33SN 15:13 | XQ2TAB 59 142 JN33SO 15:14"},
        {"quick entry, in the middle of a line", true, "↓ct1kd 59140 jn33sm 15.12⏎↓xq2rbl 59", "1", "3⏎",
         "3 jn88hb 16.17⏎", "CT1KD 59 140 JN33SM 15:12 | XQ2RBL 59 133 JN88HB 16:17"},
    });
}

// The same pair handed over right behind cells typed blind at the box, with
// nothing typed between: a stalled server hands over the keys queued
// meanwhile, stamped as it goes, so they were typed right behind the blind
// ones. The Return goes on with the cells (and closes the box), and the
// cells typed after it land where they were typed for. Stamped in the same
// millisecond the pair was once taken for a Return typed alone seeing the
// box: it answered the box only, and the locator went on in the serial's
// cell ("140JN", the rest lost).
TEST(ReactingOperatorTest, APairHandedOverRightBehindCellsTypedBlindGoesOnWithThem)
{
    handOver({
        {"the grid, a pair queued behind cells typed blind", false, "1512⏎ct1kd⇥⇥⇥⇥14", "", "0⏎", "jn33sm⏎",
         "CT1KD 59 140 JN33SM 15:12", 0},
    });
}

// On a bare X server the box's window takes the keys while it is up, and
// the operator's Enter for it lands in the middle of the next line: no
// letter of that line is lost, each line is a QSO of its own, and the
// QSOs are numbered in the order typed.
TEST(ReactingOperatorTest, NoLetterIsLostWhenTheBoxsEnterLandsInTheMiddleOfTheNextLine)
{
    QString keys;
    QStringList expected;
    QStringList inOrder;
    for (int round = 1; round <= 6; ++round) {
        // Out of hours, then a line typed on while its box is up.
        for (const int hour : {13, 15}) {
            const QString call = QStringLiteral("XQ%1%2LT").arg(round).arg(QChar(hour == 13 ? u'C' : u'D'));
            const QString serial = QStringLiteral("1%1%2").arg(round).arg(hour == 13 ? 1 : 2);
            const QString at = QStringLiteral("%1:%2").arg(hour).arg(round, 2, 10, QChar(u'0'));
            keys += QStringLiteral("↓%1 59%2 jn11ab %3⏎").arg(call.toLower(), serial, QString(at).replace(u':', u'.'));
            expected << QStringLiteral("%1 59 %2 JN11AB %3").arg(call, serial, at);
            inOrder << call + u' ' + at;
        }
    }
    std::sort(expected.begin(), expected.end());
    for (const int msPerKey : {15, 5}) {
        SCOPED_TRACE(std::to_string(msPerKey) + " ms a key, bare X");
        RealKeysStation station;
        ASSERT_TRUE(station.start(true, false)) << station.failure.toStdString();
        station.typeReacting(keys, msPerKey);
        station.lookUpAndSendWhatCameBack(msPerKey);
        QStringList stored = station.stored(station.vhf).mid(2);
        std::sort(stored.begin(), stored.end());
        EXPECT_EQ(stored.join(" | ").toStdString(), expected.join(" | ").toStdString());
        EXPECT_EQ(numberedInOrder(station).join(" | ").toStdString(), inOrder.join(" | ").toStdString());
        EXPECT_EQ(station.boxes.size(), 6) << station.boxes.join(" | ").toStdString();
    }
}

// He reads a box in his own time, from a glance to a long look, his fingers
// going on with the lines after it: his answer lands wherever they are by
// then, in the middle of a line or between two. It answered the box: every
// key lands in the line it was typed in, each line a QSO of its own.
void answerReadIn(const QList<std::pair<int, Pace>>& runs)
{
    for (const auto& [readingMs, p] : runs) {
        SCOPED_TRACE(paceOf(p.msPerKey, p.managed) + ", the box read in " + std::to_string(readingMs) + " ms");
        RealKeysStation station;
        ASSERT_TRUE(station.start(true, p.managed)) << station.failure.toStdString();
        station.readingMs = readingMs;
        station.typeReacting(QStringLiteral("↓xq1sl 59101 jn11ab 13.01⏎↓xq2sl 59102 jn11ab 15.02⏎"
                                            "↓xq3sl 59103 jn11ab 15.03⏎↓xq4sl 59104 jn11ab 15.04⏎"),
                             p.msPerKey);
        station.lookUpAndSendWhatCameBack(p.msPerKey);
        EXPECT_EQ(station.listed(station.vhf).mid(2).join(" | ").toStdString(),
                  "XQ1SL 59 101 JN11AB 13:01 | XQ2SL 59 102 JN11AB 15:02 | XQ3SL 59 103 JN11AB 15:03 | "
                  "XQ4SL 59 104 JN11AB 15:04");
        EXPECT_EQ(numberedInOrder(station).join(" | ").toStdString(),
                  "XQ1SL 13:01 | XQ2SL 15:02 | XQ3SL 15:03 | XQ4SL 15:04");
        EXPECT_EQ(station.boxes.join(" | ").toStdString(), "QSO fuera de horario");
    }
}

TEST(ReactingOperatorTest, AnAnswerReadInHisOwnTimeLandsInNoLine)
{
    answerReadIn({{400, kTwoPaces.at(0)}, {700, kTwoPaces.at(1)}});
}

// At a glance, before the program counts the box as read: his answer falls
// in the middle of a line, its keys going on with it right after; it
// splits no line.
TEST(ReactingOperatorTest, AnAnswerReadAtAGlanceLandsInNoLine)
{
    answerReadIn({{120, kTwoPaces.at(0)}, {120, kTwoPaces.at(1)}});
}

// He reads each box at a glance, 150 ms after it shows, before the program
// counts it as read, while his fingers go on with the next line. An annul's
// question takes his Alt+S, though keys typed on came before it: none of
// them raises a question it could have been meant for. The box telling
// that the disk is full takes his Enter in the middle of the next line, and
// the keys typed right after it go on with that line, which comes back
// whole.
TEST(ReactingOperatorTest, AnAnswerAtAGlanceToAQuestionOrAFailedWriteIsTheBoxsAndSplitsNoLine)
{
    for (const Pace& p : kTwoPaces) {
        SCOPED_TRACE(paceOf(p.msPerKey, p.managed));
        RealKeysStation station;
        ASSERT_TRUE(station.start(true, p.managed)) << station.failure.toStdString();
        station.readingMs = 150;
        // He answers a question once: still up after that, it took no Yes.
        QStringList asked;
        const auto once = [&asked](const QString& box) {
            if (!box.startsWith(u'¿'))
                return QStringLiteral("⏎");
            asked << box;
            return asked.count(box) == 1 ? QStringLiteral("ⓢ") : QStringLiteral("ⓝ");
        };
        station.type(QStringLiteral("↓xq1aaa 59101 jn11ab 15.01⏎"), p.msPerKey);
        ASSERT_TRUE(station.settle());
        station.typeReacting(QStringLiteral("⊘↓xq1bbb 59102 jn11ab 15.02⏎"), p.msPerKey, once);
        station.lookUpAndSendWhatCameBack(p.msPerKey, once);
        station.fillDisk(true);
        station.typeReacting(QStringLiteral("↓xq1ccc 59103 jn11ab 15.03⏎↓xq1ddd 59104 jn11ab 15.04⏎"), p.msPerKey,
                             once);
        station.waitForKeysHandled(p.msPerKey, once);
        station.fillDisk(false);
        station.lookUpAndSendWhatCameBack(p.msPerKey, once);
        EXPECT_EQ(station.listed(station.vhf).mid(2).join(" | ").toStdString(),
                  "XQ1AAA 59 101 JN11AB 15:01 NUL | XQ1BBB 59 102 JN11AB 15:02 | XQ1CCC 59 103 JN11AB 15:03 | "
                  "XQ1DDD 59 104 JN11AB 15:04");
        EXPECT_EQ(numberedInOrder(station).join(" | ").toStdString(),
                  "XQ1AAA 15:01 | XQ1BBB 15:02 | XQ1CCC 15:03 | XQ1DDD 15:04");
        EXPECT_EQ(station.boxes.value(0).toStdString(), "¿ Desea anular el QSO con XQ1AAA ?");
    }
}

// The disk full, XQ1AAA's write fails; the station behind, XQ1BBB's line
// is typed before the box telling so shows (but for its last key where
// `lastKeyAtBox`, left to be typed at it). The station catches up until
// that box has the keyboard, and falls behind again.
void failedLineTypedOnBlind(RealKeysStation& station, const Pace& p, bool lastKeyAtBox = false)
{
    ASSERT_TRUE(station.start(true, p.managed)) << station.failure.toStdString();
    station.fillDisk(true);
    station.type(QStringLiteral("↓xq1aaa 59101 jn11ab 15.01"), p.msPerKey);
    station.fallBehind(true);
    const QString line = QStringLiteral("⏎↓xq1bbb 59102 jn11ab 15.02");
    station.type(lastKeyAtBox ? line.chopped(1) : line, p.msPerKey);
    station.catchUpToABox();
}

// A machine busy with other work keeps the station behind the operator's
// fingers: the box telling that a line could not be stored is still on
// screen once the Enter of the line he typed on blind has answered it, and
// he types two more lines on at it. `reacting`: he answers it as he reads
// it, typing on, and that answer was the box's: it lands in no line after
// it. Else he never answers it (he sees it gone when he looks): the Enter of
// each line typed once it could be read is that line's own.
void typeOnAtABoxTheStationClosedBehindHisFingers(bool reacting, int msPerKey)
{
    for (const bool managed : {false, true}) {
        const Pace p{msPerKey, managed};
        SCOPED_TRACE(paceOf(p.msPerKey, p.managed));
        RealKeysStation station;
        ASSERT_NO_FATAL_FAILURE(failedLineTypedOnBlind(station, p));
        const QString typedOn = QStringLiteral("⏎↓xq1ccc 59103 jn11ab 15.03⏎↓xq1ddd 59104 jn11ab 15.04⏎");
        if (reacting)
            station.typeReacting(typedOn, p.msPerKey);
        else
            station.type(typedOn, p.msPerKey);
        station.fallBehind(false);
        station.fillDisk(false);
        station.lookUpAndSendWhatCameBack(p.msPerKey);
        // The lines put aside are stored once they come back, after the
        // lines typed on: numbered in the order typed all the same.
        QStringList stored = station.stored(station.vhf).mid(2);
        std::sort(stored.begin(), stored.end());
        EXPECT_EQ(stored.join(" | ").toStdString(),
                  "XQ1AAA 59 101 JN11AB 15:01 | XQ1BBB 59 102 JN11AB 15:02 | XQ1CCC 59 103 JN11AB 15:03 | "
                  "XQ1DDD 59 104 JN11AB 15:04");
        EXPECT_EQ(numberedInOrder(station).join(" | ").toStdString(),
                  "XQ1AAA 15:01 | XQ1BBB 15:02 | XQ1CCC 15:03 | XQ1DDD 15:04");
        EXPECT_TRUE(station.boxes.value(0).startsWith(QStringLiteral("No se ha podido guardar")))
            << station.boxes.join(" | ").toStdString();
    }
}

TEST(ReactingOperatorTest, AnAnswerToABoxTheStationClosedBehindHisFingersLandsInNoLine)
{
    // His answer falls in the middle of the first line.
    typeOnAtABoxTheStationClosedBehindHisFingers(true, 15);
}

TEST(ReactingOperatorTest, TheEnterOfALineTypedOnAtABoxTheStationClosedEndsThatLine)
{
    // Slow enough that the first line's Enter is typed once it could be read.
    typeOnAtABoxTheStationClosedBehindHisFingers(false, 15);
}

// Room again, he looks up: XQ1AAA, XQ1BBB and XQ1CCC stored whole, each
// with the number it was typed with.
void expectThreeLinesWholeOnceThereIsRoom(RealKeysStation& station, const Pace& p)
{
    station.fillDisk(false);
    station.lookUpAndSendWhatCameBack(p.msPerKey);
    QStringList stored = station.stored(station.vhf).mid(2);
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored.join(" | ").toStdString(),
              "XQ1AAA 59 101 JN11AB 15:01 | XQ1BBB 59 102 JN11AB 15:02 | XQ1CCC 59 103 JN11AB 15:03");
    EXPECT_EQ(numberedInOrder(station).join(" | ").toStdString(), "XQ1AAA 15:01 | XQ1BBB 15:02 | XQ1CCC 15:03");
}

// The box telling that a line could not be stored is answered by the
// Enter of the next line, which his fingers typed as it showed; he saw it,
// and his own Return, on its way as it went, falls in the middle of the line
// after, once the box has gone and the keys go to the log window again. It
// answered that box: it splits no line, and no letter of that line is lost.
TEST(ReactingOperatorTest, AnAnswerToABoxAKeyTypedBlindClosedLandsInNoLine)
{
    for (const Pace& p : kTwoPaces) {
        SCOPED_TRACE(paceOf(p.msPerKey, p.managed));
        // The keys of the next line at his pace, and his Return once he
        // has read the box and before he looks up from it; where the
        // machine's load held the test up past that, the stamps tell of
        // another operator: typed again.
        QString heldUp;
        for (int attempt = 0; attempt < kTypedAgain && (attempt == 0 || !heldUp.isEmpty()); ++attempt) {
            RealKeysStation station;
            ASSERT_NO_FATAL_FAILURE(failedLineTypedOnBlind(station, p));
            // XQ1BBB's Enter as the box shows: it answers it.
            station.type(QStringLiteral("⏎"), p.msPerKey);
            station.fallBehind(false);
            // His Return about 300 ms after the box showed, eleven keys into
            // the next line.
            const QString next = QStringLiteral("↓xq1ccc 591");
            station.untilBoxShownFor(300 - int(next.size()) * p.msPerKey);
            const qsizetype from = station.keysTyped();
            station.type(next, p.msPerKey);
            station.untilBoxShownFor(300);
            const qsizetype answer = station.keysTyped();
            station.type(QStringLiteral("⏎03 jn11ab 15.03⏎"), p.msPerKey);
            const int answerAt = station.keyAfterBox(answer).value_or(-1);
            heldUp = station.heldUp(from, station.keysTyped());
            if (heldUp.isEmpty() && (answerAt < kCountedReadMs || answerAt >= kCountedReadMs + kLookUpMs))
                heldUp = QStringLiteral("his Return taken %1 ms after the box showed").arg(answerAt);
            if (!heldUp.isEmpty()) {
                std::fprintf(stderr, "%s typed again: held up, %s\n", paceOf(p.msPerKey, p.managed).c_str(),
                             qPrintable(heldUp));
                continue;
            }
            expectThreeLinesWholeOnceThereIsRoom(station, p);
            EXPECT_TRUE(station.boxes.value(0).startsWith(QStringLiteral("No se ha podido guardar")))
                << station.boxes.join(" | ").toStdString();
        }
        // A case never typed as meant checked nothing: that is no pass.
        EXPECT_TRUE(heldUp.isEmpty()) << "held up " << kTypedAgain << " times, last " << heldUp.toStdString();
    }
}

// The same, XQ1BBB's last key typed as the box shows and its Enter slow
// behind it: stamped once the box could be read, but with no look-up
// between the two. His fingers ended the line with it; his own Return, as
// he reads the box, falls in the middle of the line after: it splits none.
// (The case the machine's load made of the test above: XQ1CCC stored with
// 591, the rest typed left standing on it.)
TEST(ReactingOperatorTest, AnAnswerToABoxClosedByAnEnterSlowBehindItsLineLandsInNoLine)
{
    for (const Pace& p : kTwoPaces) {
        SCOPED_TRACE(paceOf(p.msPerKey, p.managed));
        // Where the test is held up past the times meant, the stamps tell of
        // another operator: typed again.
        QString heldUp;
        for (int attempt = 0; attempt < kTypedAgain && (attempt == 0 || !heldUp.isEmpty()); ++attempt) {
            RealKeysStation station;
            ASSERT_NO_FATAL_FAILURE(failedLineTypedOnBlind(station, p, true));
            station.untilBoxShownFor(kCountedReadMs - 80);
            const qsizetype lastKey = station.keysTyped();
            station.type(QStringLiteral("2"), p.msPerKey);
            station.untilBoxShownFor(kCountedReadMs + 40);
            station.type(QStringLiteral("⏎"), p.msPerKey);
            station.fallBehind(false);
            const QString next = QStringLiteral("↓xq1ccc 591");
            station.untilBoxShownFor(300 - int(next.size()) * p.msPerKey);
            station.type(next, p.msPerKey);
            station.untilBoxShownFor(300);
            const qsizetype answer = station.keysTyped();
            station.type(QStringLiteral("⏎03 jn11ab 15.03⏎"), p.msPerKey);
            // "2" unread, the Enter right behind it; his Return before he
            // looks up from the box, the line going on right behind it.
            const int lastKeyAt = station.keyAfterBox(lastKey).value_or(-1);
            const int enterAt = station.keyAfterBox(lastKey + 1).value_or(-1);
            const int answerAt = station.keyAfterBox(answer).value_or(-1);
            heldUp = station.heldUp(answer, answer + 2);
            if (heldUp.isEmpty() && (lastKeyAt < 0 || lastKeyAt >= kCountedReadMs || enterAt < kCountedReadMs
                                     || enterAt - lastKeyAt >= kLookUpMs || answerAt < kCountedReadMs
                                     || answerAt >= kCountedReadMs + kLookUpMs))
                heldUp = QStringLiteral("keys taken %1, %2 and %3 ms after the box showed")
                             .arg(lastKeyAt)
                             .arg(enterAt)
                             .arg(answerAt);
            if (!heldUp.isEmpty()) {
                std::fprintf(stderr, "%s typed again: held up, %s\n", paceOf(p.msPerKey, p.managed).c_str(),
                             qPrintable(heldUp));
                continue;
            }
            expectThreeLinesWholeOnceThereIsRoom(station, p);
        }
        // A case never typed as meant checked nothing: that is no pass.
        EXPECT_TRUE(heldUp.isEmpty()) << "held up " << kTypedAgain << " times, last " << heldUp.toStdString();
    }
}

// A line out of hours, the next typed on at its box comes back once he
// answers it, and goes back as he types a new QSO over it, whose write
// fails: the disk is full. At that box he types a line once he has read it,
// its Enter his answer too; the line put back first (begun with Down) comes
// back at once, and he types a correction right behind, without Down. It
// corrects the QSO of the line he typed last: the Down of the line that
// came back was typed long before, with that line, and left nothing.
TEST(ReactingOperatorTest, ACorrectionTypedRightBehindALineAtABoxCorrectsItWhicheverLineCameBackMeanwhile)
{
    for (const Pace& p : kTwoPaces) {
        SCOPED_TRACE(paceOf(p.msPerKey, p.managed));
        // Where the test is held up past the times meant, the stamps tell of
        // another operator: typed again.
        QString heldUp;
        for (int attempt = 0; attempt < kTypedAgain && (attempt == 0 || !heldUp.isEmpty()); ++attempt) {
            RealKeysStation station;
            ASSERT_TRUE(station.start(true, p.managed)) << station.failure.toStdString();
            const QStringList before = station.listed(station.vhf);
            station.type(QStringLiteral("↓xq1aaa 59101 jn11ab 13.01⏎↓xq1bbb 59102 jn11ab 15.02"), p.msPerKey);
            station.untilBoxShownFor(kReadingMs);
            station.type(QStringLiteral("⏎"), p.msPerKey);
            ASSERT_TRUE(station.boxes.value(0).startsWith(QStringLiteral("QSO fuera de horario")))
                << station.boxes.join(" | ").toStdString();
            const QString bbb = QStringLiteral("xq1bbb 59102 jn11ab 15.02");
            ASSERT_EQ(station.lookUntil([&bbb](const QMap<QString, QString>& look) {
                                  return look.value("line") == bbb;
                              }).value("line").toStdString(),
                      bbb.toStdString());
            station.fillDisk(true);
            station.type(QStringLiteral("↓xq1ccc 59103 jn11ab 15.03⏎"), p.msPerKey);
            ASSERT_TRUE(station.waitForBox().startsWith(QStringLiteral("No se ha podido guardar")))
                << station.boxes.join(" | ").toStdString();
            station.fillDisk(false);
            station.untilBoxShownFor(kReadingMs);
            const qsizetype from = station.keysTyped();
            station.type(QStringLiteral("↓xq1ddd 59104 jn11ab 15.04⏎"), p.msPerKey);
            const qsizetype enter = station.keysTyped() - 1;
            // XQ1BBB back before the correction's first key is handled.
            ASSERT_EQ(station.lookUntil([&bbb](const QMap<QString, QString>& look) {
                                  return look.value("line") == bbb;
                              }).value("line").toStdString(),
                      bbb.toStdString());
            station.type(QStringLiteral("jn22bb⏎"), p.msPerKey);
            const int enterAt = station.keyAfterBox(enter).value_or(-1);
            const int correctionAt = station.keyAfterBox(enter + 1).value_or(-1);
            heldUp = station.heldUp(from, enter + 1);
            if (heldUp.isEmpty() && (enterAt < 0 || correctionAt < 0 || correctionAt - enterAt >= kLookUpMs))
                heldUp = QStringLiteral("the correction taken %1 ms after the Enter").arg(correctionAt - enterAt);
            if (!heldUp.isEmpty()) {
                std::fprintf(stderr, "%s typed again: held up, %s\n", paceOf(p.msPerKey, p.managed).c_str(),
                             qPrintable(heldUp));
                continue;
            }
            station.lookUpAndSendWhatCameBack(p.msPerKey, RealKeysStation::answerWhenMeant);
            EXPECT_EQ(station.listed(station.vhf).join(" | ").toStdString(),
                      (before + QStringList{QStringLiteral("XQ1AAA 59 101 JN11AB 13:01"),
                                            QStringLiteral("XQ1BBB 59 102 JN11AB 15:02"),
                                            QStringLiteral("XQ1CCC 59 103 JN11AB 15:03"),
                                            QStringLiteral("XQ1DDD 59 104 JN22BB 15:04")})
                          .join(" | ")
                          .toStdString());
        }
        if (!heldUp.isEmpty())
            std::fprintf(stderr, "%s not checked: held up %d times, last %s\n", paceOf(p.msPerKey, p.managed).c_str(),
                         kTypedAgain, qPrintable(heldUp));
    }
}

// Two lines put aside on a full disk, the second typed at the box the
// first raised, its Enter answering it. His own answer, typed as he read
// the box, reaches the first line as it comes back and sends it, the
// second still to come back; then he deletes his latest QSO blind
// (↓↓↑⌦, whether or not the second line stands back by then): the line he
// typed last goes, not the one his answer sent.
TEST(ReactingOperatorTest, ADeleteTypedBlindBehindLinesPutAsideTakesTheLineTypedLast)
{
    for (const Pace& p : kTwoPaces) {
        SCOPED_TRACE(paceOf(p.msPerKey, p.managed));
        RealKeysStation station;
        ASSERT_NO_FATAL_FAILURE(failedLineTypedOnBlind(station, p));
        station.fallBehind(false);
        station.fillDisk(false);
        station.fallBehind(true);
        // XQ1BBB's Enter before the box could be read; his answer as he reads it.
        station.untilBoxShownFor(kCountedReadMs - kReadMarginMs / 2);
        station.type(QStringLiteral("⏎"), p.msPerKey);
        station.untilBoxShownFor(kReadingMs);
        station.type(QStringLiteral("⏎"), p.msPerKey);
        station.fallBehind(false);
        // The station catches up: XQ1AAA comes back, his answer sends it
        // (on a busy machine his fingers' Enter may count as read, and his
        // answer then as the box's alone: XQ1AAA stands back unsent).
        ASSERT_TRUE(waitFor([&station] {
            return station.stored(station.vhf).mid(2).size() == 1
                   || station.look().value("line").startsWith(QStringLiteral("xq1aaa"));
        }));
        station.type(QStringLiteral("↓↓↑⌦ⓢ"), p.msPerKey);
        station.lookUpAndSendWhatCameBack(p.msPerKey, RealKeysStation::answerWhenMeant);
        EXPECT_EQ(station.listed(station.vhf).mid(2).join(" | ").toStdString(), "XQ1AAA 59 101 JN11AB 15:01");
        EXPECT_TRUE(station.boxes.contains(QStringLiteral("¿ Desea borrar el QSO con XQ1BBB ?")))
            << station.boxes.join(" | ").toStdString();
    }
}

// XQ1RA out of hours, XQ2RA and XQ3RA: each stored once, whole, numbered
// in the order typed.
void expectRaLinesAsMeant(const RealKeysStation& station)
{
    QStringList stored = station.stored(station.vhf).mid(2);
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored.join(" | ").toStdString(),
              "XQ1RA 59 101 JN11AB 13:01 | XQ2RA 59 102 JN11AB 15:02 | XQ3RA 59 103 JN11AB 15:03");
    EXPECT_EQ(numberedInOrder(station).join(" | ").toStdString(), "XQ1RA 13:01 | XQ2RA 15:02 | XQ3RA 15:03");
}

// Starts the station and types `lines`, the last out of hours, until its
// box has been up `ms`.
void untilOutOfHoursShownFor(RealKeysStation& station, const Pace& p, const QString& lines, int ms)
{
    ASSERT_TRUE(station.start(true, p.managed)) << station.failure.toStdString();
    station.type(lines, p.msPerKey);
    ASSERT_EQ(station.waitForBox().toStdString(), "QSO fuera de horario");
    station.untilBoxShownFor(ms);
}

// He reads a box and answers it, but the Enter of the line his fingers
// typed on at it meanwhile, typed once the box could be read, answered it
// first: his own Return falls among the keys of the next line, after the box
// has gone. It answered that box: it splits no line.
TEST(ReactingOperatorTest, AnAnswerTheLinesOwnEnterBeatLandsInNoLine)
{
    for (const Pace& p : kTwoPaces) {
        SCOPED_TRACE(paceOf(p.msPerKey, p.managed));
        RealKeysStation station;
        ASSERT_NO_FATAL_FAILURE(untilOutOfHoursShownFor(station, p, QStringLiteral("↓xq1ra 59101 jn11ab 13.01⏎"),
                                                        kReadingMs - kReadMarginMs));
        station.type(QStringLiteral("↓xq2ra 59102 jn11ab 15.02⏎↓xq3ra 591⏎03 jn11ab 15.03⏎"), p.msPerKey);
        // The line his fingers' Enter took for the answer came back: he sends it.
        station.lookUpAndSendWhatCameBack(p.msPerKey);
        expectRaLinesAsMeant(station);
    }
}

// XQ1RA out of hours; then, the station behind his fingers, XQ2RA out of
// hours and a correction of its time after Up, typed before XQ1RA's box
// could be read. That box takes the keyboard, and he has read it: the keys
// typed next go to it, the station still behind.
void atTheFirstOfTwoBoxesOnceRead(RealKeysStation& station, const Pace& p)
{
    ASSERT_TRUE(station.start(true, p.managed)) << station.failure.toStdString();
    station.type(QStringLiteral("↓xq1ra 59101 jn11ab 13.01"), p.msPerKey);
    station.fallBehind(true);
    station.type(QStringLiteral("⏎↓xq2ra 59102 jn11ab 13.02⏎↓↑15.02"), p.msPerKey);
    station.catchUpToABox();
    station.untilBoxShownFor(kReadingMs);
}

// As above, but the keys his fingers typed before the box could be read
// end in a line of their own out of hours, which raises the next box as soon
// as they go on: his own Return, typed as he read the first box and before
// the next one showed, falls among the keys waiting at that one. It answered
// the first box: it splits no line there either.
TEST(ReactingOperatorTest, AnAnswerTheLinesOwnEnterBeatLandsInNoLineAtTheNextBox)
{
    for (const Pace& p : kTwoPaces) {
        SCOPED_TRACE(paceOf(p.msPerKey, p.managed));
        RealKeysStation station;
        ASSERT_NO_FATAL_FAILURE(atTheFirstOfTwoBoxesOnceRead(station, p));
        // The correction's Enter, his Return five keys into the next line.
        station.type(QStringLiteral("⏎↓xq3r⏎a 59103 jn11ab 15.03⏎"), p.msPerKey);
        station.fallBehind(false);
        station.lookUpAndSendWhatCameBack(p.msPerKey);
        expectRaLinesAsMeant(station);
    }
}

// As above, but his fingers go on from the correction with an annul of
// XQ2RA, and his own Return for the first box falls right behind it, before
// the question it raises shows (typed blind at the next box, with the annul).
// It answered that box, not the question: the question waits for the answer
// he gives once he reads it, and XQ2RA is annulled.
TEST(ReactingOperatorTest, AnAnswerOnItsWayBehindAnAnnulAnswersNotTheQuestionItRaises)
{
    for (const Pace& p : kTwoPaces) {
        SCOPED_TRACE(paceOf(p.msPerKey, p.managed));
        RealKeysStation station;
        ASSERT_NO_FATAL_FAILURE(atTheFirstOfTwoBoxesOnceRead(station, p));
        station.type(QStringLiteral("⏎↓↓↑⊘⏎↓↓xq3ra 59103 jn11ab 15.03⏎"), p.msPerKey);
        station.fallBehind(false);
        station.lookUpAndSendWhatCameBack(p.msPerKey, RealKeysStation::answerWhenMeant);
        EXPECT_EQ(station.listed(station.vhf).mid(2).join(" | ").toStdString(),
                  "XQ1RA 59 101 JN11AB 13:01 | XQ2RA 59 102 JN11AB 15:02 NUL | XQ3RA 59 103 JN11AB 15:03");
        EXPECT_EQ(numberedInOrder(station).join(" | ").toStdString(), "XQ1RA 13:01 | XQ2RA 15:02 | XQ3RA 15:03");
    }
}

// XQ2DE out of hours; he reads the box and types XQ3DE's line at it, its
// Enter answering it, and a delete of XQ3DE behind, the station behind his
// fingers. The delete's question takes the keyboard; he begins XQ4DE's line
// at it, answers Alt+S once he has glanced at it, and ends the line with
// Enter right behind, within a look-up of XQ3DE's Enter: that Enter might
// have been his own answer to the first box, but behind the answer letter
// the line stands open, and it ends that line (taken for the answer, XQ4DE's
// line was joined to the next one).
TEST(ReactingOperatorTest, TheEnterRightBehindAQuestionsAnswerEndsTheLineTheAnswerFollowed)
{
    for (const Pace& p : kTwoPaces) {
        SCOPED_TRACE(paceOf(p.msPerKey, p.managed));
        RealKeysStation station;
        ASSERT_NO_FATAL_FAILURE(untilOutOfHoursShownFor(
            station, p, QStringLiteral("↓xq1de 59101 jn11ab 15.01⏎↓xq2de 59102 jn11ab 13.02⏎"), kReadingMs));
        station.fallBehind(true);
        station.type(QStringLiteral("↓xq3de 59103 jn11ab 15.03⏎↓↓↑⌦"), p.msPerKey);
        station.catchUpToABox();
        station.type(QStringLiteral("↓↓xq4de"), p.msPerKey);
        station.untilBoxShownFor(kCountedReadMs / 2 + 10);
        station.type(QStringLiteral("ⓢ⏎↓xq5de 59105 jn11ab 15.05⏎"), p.msPerKey);
        station.fallBehind(false);
        station.lookUpAndSendWhatCameBack(p.msPerKey, RealKeysStation::answerWhenMeant);
        // XQ4DE's line holds its call alone, as typed.
        const QStringList listed = station.listed(station.vhf).mid(2);
        QStringList calls;
        for (const QString& row : listed)
            calls << row.section(u' ', 0, 0);
        EXPECT_EQ(calls.join(" | ").toStdString(), "XQ1DE | XQ2DE | XQ4DE | XQ5DE") << listed.join(" | ").toStdString();
        EXPECT_EQ(listed.value(3).toStdString(), "XQ5DE 59 105 JN11AB 15:05");
        EXPECT_EQ(station.boxes.join(" | ").toStdString(),
                  "QSO fuera de horario | ¿ Desea borrar el QSO con XQ3DE ?");
    }
}

// A duplicate's box, the station behind his fingers: two lines typed at it
// before it could be read. The second line's Enter, typed once it could be
// read, answers it, and that line comes back to stand on the line; his
// fingers go on with keys that wait behind it, and his own Return for the
// box falls among them. He looks up and sends the line standing before the
// keys waiting are let go: his Return, typed long before that Enter,
// answered the box and splits nothing.
// Each case a test of its own: each types at two paces.
struct BehindALineThatCameBack {
    const char* name;
    const char* what;
    const char* typedOn;  // after the second line's Enter, his Return among them
    const char* vhf;
    const char* uhf;
    const char* boxAfter = nullptr;  // the box the keys typed on raise
};

void PrintTo(const BehindALineThatCameBack& c, std::ostream* os)
{
    *os << c.what;
}

const BehindALineThatCameBack kBehindALineThatCameBack[] = {
    {"ACorrectionOfTheQsoBefore", "a correction of the QSO before", "↓↓↑↑15.3⏎1⏎",
     "EA3AAA 59 101 JN11AB 15:01 | XQ1RA 59 102 JN11AB 15:31 | XQ2RA 59 103 JN11AB 15:03", ""},
    {"ACorrectionOutOfHoursAfterUpAlone", "a correction out of hours after Up alone", "↑13.5⏎9⏎",
     "EA3AAA 59 101 JN11AB 15:01 | XQ1RA 59 102 JN11AB 13:59 | XQ2RA 59 103 JN11AB 15:03", "",
     "QSO fuera de horario"},
    {"ALineAfterAListSwitch", "a line after a list switch", "②↓dl9x⏎yz 59001 jo30aa 15.04⏎",
     "EA3AAA 59 101 JN11AB 15:01 | XQ1RA 59 102 JN11AB 15:02 | XQ2RA 59 103 JN11AB 15:03",
     "DL9XYZ 59 001 JO30AA 15:04"},
};

class AnAnswerWaitingBehindALineThatCameBack : public ::testing::TestWithParam<BehindALineThatCameBack> {};

TEST_P(AnAnswerWaitingBehindALineThatCameBack, SplitsNothing)
{
    const BehindALineThatCameBack& c = GetParam();
    for (const Pace& p : kTwoPaces) {
        SCOPED_TRACE(std::string(c.what) + ", " + paceOf(p.msPerKey, p.managed));
        RealKeysStation station;
        ASSERT_TRUE(station.start(true, p.managed)) << station.failure.toStdString();
        station.type(QStringLiteral("↓ea3aaa 59101 jn11ab 15.01"), p.msPerKey);
        station.fallBehind(true);
        station.type(QStringLiteral("⏎↓xq1ra 59102 jn11ab 15.02⏎↓xq2ra 59103 jn11ab 15.03"), p.msPerKey);
        station.catchUpToABox();
        station.untilBoxShownFor(kReadingMs);
        station.type(QStringLiteral("⏎") + QString::fromUtf8(c.typedOn), p.msPerKey);
        station.fallBehind(false);
        station.lookUpAndSendWhatCameBack(p.msPerKey);
        EXPECT_EQ(station.listed(station.vhf).mid(2).join(" | ").toStdString(), c.vhf);
        EXPECT_EQ(station.listed(station.uhf).mid(2).join(" | ").toStdString(), c.uhf);
        ASSERT_EQ(station.boxes.size(), c.boxAfter ? 2 : 1) << station.boxes.join(" | ").toStdString();
        EXPECT_TRUE(station.boxes.first().startsWith(QStringLiteral("QSO REPETIDO!!")));
        if (c.boxAfter) {
            EXPECT_EQ(station.boxes.last().toStdString(), c.boxAfter);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ReactingOperatorTest, AnAnswerWaitingBehindALineThatCameBack,
                         ::testing::ValuesIn(kBehindALineThatCameBack),
                         [](const ::testing::TestParamInfo<BehindALineThatCameBack>& info) {
                             return std::string(info.param.name);
                         });

// The disk full in the grid: QSOs typed cell by cell, a pause after each,
// blind or answering each box once read. The first value's write fails and
// says so; it stands in its cell, and the cells typed after it, after the
// pauses too, wait behind it rather than join it. Once there is room and
// the operator takes it, every QSO is stored whole, each value in its cell.
TEST(ReactingOperatorTest, QsosTypedInTheGridAfterPausesWhileTheDiskIsFullAreStoredInTheirCells)
{
    for (const auto& [p, reading] : {std::pair{Pace{15, false}, false}, std::pair{Pace{5, true}, true}}) {
        SCOPED_TRACE(paceOf(p.msPerKey, p.managed) + (reading ? ", each box answered once read" : ", typing blind"));
        RealKeysStation station;
        ASSERT_TRUE(station.start(false, p.managed)) << station.failure.toStdString();
        station.fillDisk(true);
        QStringList expected;
        for (const auto& [at, call, serial, locator] :
             {std::tuple{"1510", "xq9daa", "001", "jn55aa"}, std::tuple{"1511", "xq9dbb", "002", "jn55ab"}}) {
            const QString keys = QStringLiteral("%1⏎%2⏎⇥⇥⇥%3⏎%4⏎⇥⇥⏎").arg(at, call, serial, locator);
            if (reading)
                station.typeReacting(keys, p.msPerKey);
            else
                station.type(keys, p.msPerKey);
            // He looks away, then types the next QSO.
            QThread::msleep(1000);
            expected << QStringLiteral("%1 59 %2 %3 %4:%5")
                            .arg(QString::fromLatin1(call).toUpper(), serial, QString::fromLatin1(locator).toUpper(),
                                 QString::fromLatin1(at).left(2), QString::fromLatin1(at).mid(2));
        }
        EXPECT_EQ(station.stored(station.vhf).mid(2).join(" | ").toStdString(), "");
        station.fillDisk(false);
        station.lookUpAndSendWhatCameBack(p.msPerKey);
        EXPECT_EQ(station.stored(station.vhf).mid(2).join(" | ").toStdString(), expected.join(" | ").toStdString());
        ASSERT_FALSE(station.boxes.isEmpty());
        for (const QString& box : std::as_const(station.boxes))
            EXPECT_TRUE(box.startsWith("No se ha podido guardar el QSO.")) << box.toStdString();
    }
}

// QSO after QSO typed into the grid's cells, a duplicate and a QSO out of
// hours among them: each box is answered once read while his fingers go on
// with the next QSO's cells. Every QSO is stored whole, each value in its
// cell, and nothing is left waiting. scripts/typing-sweep runs it at every
// pace (KX_TYPING_ALL_PACES) under busy loops.
TEST(ReactingOperatorTest, QsosTypedInTheGridWithEachBoxAnsweredOnceReadAreStoredInTheirCells)
{
    QList<Pace> paces = {{15, true}, {5, false}};
    if (qEnvironmentVariableIntValue("KX_TYPING_ALL_PACES") != 0)
        paces = {{15, false}, {15, true}, {5, false}, {5, true}};
    for (const Pace& p : paces) {
        SCOPED_TRACE(paceOf(p.msPerKey, p.managed));
        QString keys;
        QStringList expected;
        for (int i = 0; i < 12; ++i) {
            // Every fourth a duplicate of EA3BBB, every fifth out of hours.
            const QString call =
                i % 4 == 3 ? QStringLiteral("ea3bbb") : QStringLiteral("xq%1gr").arg(QChar(u'a' + i));
            const int hour = i % 5 == 4 ? 13 : 15;
            const QString at = QStringLiteral("%1%2").arg(hour).arg(10 + i);
            const QString serial = QStringLiteral("%1").arg(101 + i, 3, 10, QChar(u'0'));
            const QString locator = QStringLiteral("jn55a%1").arg(QChar(u'a' + i));
            keys += QStringLiteral("%1⏎%2⏎⇥⇥⇥%3⏎%4⏎⇥⇥⏎").arg(at, call, serial, locator);
            expected << QStringLiteral("%1 59 %2 %3 %4:%5")
                            .arg(call.toUpper(), serial, locator.toUpper())
                            .arg(hour)
                            .arg(10 + i);
        }
        // Where the machine's load held the test up at a box, the stamps
        // tell of another operator than the one meant: typed again.
        QString heldUp;
        for (int attempt = 0; attempt < kTypedAgain && (attempt == 0 || !heldUp.isEmpty()); ++attempt) {
            RealKeysStation station;
            ASSERT_TRUE(station.start(false, p.managed)) << station.failure.toStdString();
            const qsizetype from = station.keysTyped();
            station.typeReacting(keys, p.msPerKey);
            station.lookUpAndSendWhatCameBack(p.msPerKey);
            heldUp = station.heldUpAtABox(from, p.msPerKey);
            if (!heldUp.isEmpty()) {
                std::fprintf(stderr, "%s typed again: held up, %s\n", paceOf(p.msPerKey, p.managed).c_str(),
                             qPrintable(heldUp));
                continue;
            }
            EXPECT_EQ(station.stored(station.vhf).mid(2).join(" | ").toStdString(),
                      expected.join(" | ").toStdString());
            EXPECT_EQ(station.look().value("waiting").toStdString(), "0");
        }
        // A case never typed as meant checked nothing: that is no pass.
        EXPECT_TRUE(heldUp.isEmpty()) << "held up " << kTypedAgain << " times, last " << heldUp.toStdString();
    }
}

// The station falls behind as a box shows in the grid, and catches up only
// once the keys below are typed: the Enter of the cells typed on at it,
// before he could read it, closes it, though it stood on his screen all
// along. One operator stops to read it and answers it: his answer moves no
// cell. The blind one types on without a stop: the Enters of his cells,
// typed at the box's window once it could have been read, are the cells'
// all the same. Each value lands in its cell either way.
TEST(ReactingOperatorTest, CellsTypedAtAGridBoxTheStationClosedLateLandInTheirCellsAnsweredOrNot)
{
    const QString cells = QStringLiteral("⇥⇥⇥105⏎jn55ae⏎⇥⇥⏎1515⏎xqfgr⏎⇥⇥⇥106⏎jn55af⏎⇥⇥⏎");
    for (const bool reading : {true, false}) {
        for (const Pace& p : kTwoPaces) {
            SCOPED_TRACE(paceOf(p.msPerKey, p.managed) + (reading ? ", answered once read" : ", typed blind"));
            // The callsign's Enter must be typed before the box could be
            // read; where the machine's load held the test up past that, the
            // case proves nothing and is typed again.
            bool typedAsItShowed = false;
            for (int attempt = 0; attempt < 3 && !typedAsItShowed; ++attempt) {
                RealKeysStation station;
                ASSERT_TRUE(station.start(false, p.managed)) << station.failure.toStdString();
                station.fallBehind(true);
                station.type(QStringLiteral("1314⏎"), p.msPerKey);
                station.catchUpToABox();
                station.type(QStringLiteral("xqegr⏎"), p.msPerKey);
                const int closedAt = station.lastReturnAfterBox().value_or(kCountedReadMs);
                typedAsItShowed = closedAt < kCountedReadMs;
                // He stops to read it: a look-up after that Enter.
                if (reading)
                    station.untilBoxShownFor(std::max(closedAt, 0) + kLookUpMs + kReadMarginMs);
                station.type(reading ? QStringLiteral("⏎") + cells : cells, p.msPerKey);
                station.fallBehind(false);
                station.lookUpAndSendWhatCameBack(p.msPerKey);
                if (!typedAsItShowed)
                    continue;
                EXPECT_EQ(station.stored(station.vhf).mid(2).join(" | ").toStdString(),
                          "XQEGR 59 105 JN55AE 13:14 | XQFGR 59 106 JN55AF 15:15");
                EXPECT_EQ(station.boxes.join(" | ").toStdString(), "QSO fuera de horario");
            }
            EXPECT_TRUE(typedAsItShowed) << "the test was held up past the box's reading time three times";
        }
    }
}

// A line out of hours (XQ1<suffix>), then, once its box is read, the next
// line (XQ2<suffix>) typed at it, its Enter answering the box: that line
// comes back to the quick-entry line, unsent, as a new QSO's.
void lineBackAtABoxRead(RealKeysStation& station, const Pace& p, const QString& suffix)
{
    ASSERT_TRUE(station.start(true, p.managed)) << station.failure.toStdString();
    station.type(QStringLiteral("↓xq1%1 59101 jn11ab 13.01⏎").arg(suffix), p.msPerKey);
    ASSERT_EQ(station.readBox().toStdString(), "QSO fuera de horario");  // he reads it, and types on at it
    station.type(QStringLiteral("↓xq2%1 59102 jn11ab 15.02⏎").arg(suffix), p.msPerKey);
    ASSERT_TRUE(station.settle());
    const QMap<QString, QString> back = station.look();
    ASSERT_EQ(back.value("line").toStdString(), QStringLiteral("xq2%1 59102 jn11ab 15.02").arg(suffix).toStdString());
    ASSERT_EQ(back.value("new").toStdString(), "1");
}

// A line typed at a box once read, its Enter answering the box, comes
// back to the quick-entry line: "Siguiente nº" beside it shows the number
// it is then stored with.
TEST(ReactingOperatorTest, TheSerialShownBesideALineThatCameBackIsTheOneItIsStoredWith)
{
    for (const Pace& p : kTwoPaces) {
        SCOPED_TRACE(paceOf(p.msPerKey, p.managed));
        RealKeysStation station;
        ASSERT_NO_FATAL_FAILURE(lineBackAtABoxRead(station, p, QStringLiteral("sn")));
        const QString shown = station.text(QStringLiteral("Label20"));
        station.type(QStringLiteral("⏎"), p.msPerKey);
        ASSERT_TRUE(station.settle());
        const QStringList numbered = station.numbered(station.vhf).mid(2);
        ASSERT_EQ(numbered.size(), 2) << numbered.join(" | ").toStdString();
        EXPECT_EQ(numbered.at(1).section(u' ', 1, 2).toStdString(), (shown + " XQ2SN").toStdString());
    }
}

// A line typed at a box once read comes back to the quick-entry line; the
// operator starts the next QSO instead, typed for another day, and that one
// is stored first. Sent later, the line still takes the day (and mode) of
// the QSOs typed before it, as it would have stored as typed, not the day
// of the QSO typed after it.
TEST(ReactingOperatorTest, ALineThatCameBackTakesTheDayOfTheQsosTypedBeforeIt)
{
    for (const Pace& p : kTwoPaces) {
        SCOPED_TRACE(paceOf(p.msPerKey, p.managed));
        RealKeysStation station;
        ASSERT_NO_FATAL_FAILURE(lineBackAtABoxRead(station, p, QStringLiteral("dy")));
        station.typeReacting(QStringLiteral("↓xq3dy 59103 jn11ab 20260706 15.03⏎"), p.msPerKey);
        station.lookUpAndSendWhatCameBack(p.msPerKey);
        QStringList days;
        for (const QSqlRecord& r : station.contest.db().select(
                 QStringLiteral("SELECT [INDICATIU], [DATA], [MODE] FROM [QSO] WHERE [ID LLISTA] = ? "
                                "AND [INDICATIU] LIKE 'XQ_DY' ORDER BY [NUM QSO]"),
                 {station.vhf}))
            days << r.value(0).toString() + u' ' + r.value(1).toString().left(10) + u' ' + r.value(2).toString();
        EXPECT_EQ(days.join(" | ").toStdString(),
                  "XQ1DY 2026-07-04 SSB | XQ2DY 2026-07-04 SSB | XQ3DY 2026-07-06 SSB");
    }
}

}  // namespace
}  // namespace kx::test
