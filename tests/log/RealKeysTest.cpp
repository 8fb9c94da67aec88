// The operator's keys as the window system delivers them: a station process
// on a virtual X server, keys pressed through XTest at 15 and 5 ms a key,
// with and without another station holding the file, and afterwards the
// database read QSO by QSO.
#include "RealKeys.h"

#include "BurstTyping.h"
#include "support/Rows.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTime>

#include <algorithm>
#include <ostream>
#include <cstdio>
#include <string>

namespace kx::test {
namespace {

struct Pace {
    int msPerKey;
    bool locks;
    bool managed = false;  // a window manager runs
};
// Each pace costs the suite seconds. A case types its keys twice: bare and
// under a window manager as an operator has one, once at each speed, with
// another station locking in the bare run (and at 15 ms under the manager);
// which speed goes bare alternates from case to case, so that the cases
// together type at four of the six paces. KX_TYPING_ALL_PACES
// (scripts/typing-sweep sets it) types every case at all six.
QList<Pace> paces()
{
    const QList<Pace> all = {{15, false}, {15, true}, {5, false}, {5, true}, {15, true, true}, {5, false, true}};
    if (qEnvironmentVariableIntValue("KX_TYPING_ALL_PACES") != 0)
        return all;
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    int sum = 0;
    for (const char c : name)
        sum += static_cast<unsigned char>(c);
    if (sum % 2 == 0)
        return {{5, true}, {15, true, true}};
    return {{15, true}, {5, false, true}};
}

std::string traceOf(const Pace& p)
{
    return paceOf(p.msPerKey, p.managed) + (p.locks ? ", another station locking" : "");
}

struct Expect {
    bool quickEntry = true;
    bool anyOrder = false;  // lines typed at a box may come back later
    int boxes = -1;         // how many boxes come up; -1: not counted
    // A line left standing at the end corrects the QSO of this call, and
    // stands on it; else it stands on the new-QSO line.
    const char* corrects = nullptr;
};

// How many times a case is typed again where the machine held the test up
// (RealKeysStation::heldUpInABurst).
constexpr int kTypedAgain = 4;

// Types `script` into a fresh station at pace `p`, blind but at each ⏸,
// where the operator waits for the box his keys raise and reads it before
// typing on, and at each ⏳, where he waits for it to show and types on at
// once without reading it; at ⋯ he hesitates, less than he would to look up,
// until a box that showed as he typed on could have been read. Then he sends what stands in the line at the end as it stands, as the
// operator would once he looks up (it must stand on the new-QSO line, or on
// the QSO it corrects), and reads the 144 MHz list. Where the machine held
// the test up in a burst, so that the keys' stamps tell of an operator who
// looked up or read a box he typed through, nothing is checked and
// `heldUp` tells what.
void typedAtPace(const QString& script, const QStringList& expected, const Expect& e, const Pace& p,
                 QString* heldUp)
{
    const auto inOrder = [&e](QStringList l) {
        if (e.anyOrder)
            std::sort(l.begin(), l.end());
        return l.join(" | ").toStdString();
    };
    const QStringList before{"EA3AAA 59 001 JN11AA 15:00", "EA3BBB 59 001 JN11AA 15:00"};
    RealKeysStation station;
    ASSERT_TRUE(station.start(e.quickEntry, p.managed)) << station.failure.toStdString();
    if (p.locks)
        station.holdLocks();
    const qsizetype from = station.keysTyped();
    // The first key after each hesitation, and after each box he typed on
    // at once as it showed.
    QList<qsizetype> hesitated;
    QList<qsizetype> typedOnAtShow;
    QString keys;
    for (const QChar k : script) {
        if (!QStringLiteral("⏸⏳⋯").contains(k)) {
            keys += k;
            continue;
        }
        station.type(keys, p.msPerKey);
        if (k == u'⋯')
            hesitated << station.keysTyped();
        else if (k == u'⏳')
            typedOnAtShow << station.keysTyped();
        if (k == u'⋯') {
            // By the X server's clock, as the program counts it: a sleep
            // of the same length, stretched by a busy machine, would make
            // his hesitation a look-up.
            station.untilBoxShownFor(kCountedReadMs);
            keys.clear();
            continue;
        }
        ASSERT_FALSE(station.waitForBox().isEmpty()) << "no box after \"" << keys.toStdString() << "\"";
        keys.clear();
        if (k == u'⏸')
            station.untilBoxShownFor(kReadingMs);
    }
    station.type(keys, p.msPerKey);
    // Looking up, he reads a box his keys typed before he could read it
    // left waiting, and answers it.
    const auto caughtOrBox = [](const auto& s) { return s.value("caught") == "1" || !s.value("box").isEmpty(); };
    if (e.quickEntry && !station.lookUntil(caughtOrBox).value("box").isEmpty())
        station.lookUpAndSendWhatCameBack(p.msPerKey, {}, e.corrects == nullptr);
    EXPECT_TRUE(station.settle()) << "box: " << station.look().value("box").toStdString();
    *heldUp = station.heldUpInABurst(from);
    // A wait of the test's own stretched by the machine: his hesitation
    // made a look-up, or he typed on at a box once he could read it.
    for (const qsizetype at : std::as_const(hesitated)) {
        if (heldUp->isEmpty() && at < station.keysTyped())
            *heldUp = station.heldUp(at - 1, at + 1);
        // He hesitates until a box he typed on at could be read: where his
        // keys before it ran past that time, he was typing seeing it.
        if (const int after = station.keyAfterBox(at - 1).value_or(0); heldUp->isEmpty() && after >= kCountedReadMs)
            *heldUp = QStringLiteral("keys before his hesitation typed %1 ms after the box showed").arg(after);
    }
    for (const qsizetype at : std::as_const(typedOnAtShow))
        if (const int after = station.keyAfterBox(at).value_or(0); heldUp->isEmpty() && after >= kCountedReadMs)
            *heldUp = QStringLiteral("typed on %1 ms after the box showed").arg(after);
    if (!heldUp->isEmpty())
        return;
    const QMap<QString, QString> seen = station.look();
    if (!seen.value("line").isEmpty()) {
        EXPECT_EQ(seen.value("new").toStdString(), e.corrects ? "0" : "1")
            << "\"" << seen.value("line").toStdString() << "\" stands on " << seen.value("row").toStdString();
        if (e.corrects) {
            EXPECT_EQ(seen.value("row").toStdString(), e.corrects);
        }
        station.type(QStringLiteral("⏎"), p.msPerKey);
        EXPECT_TRUE(station.settle());
    }
    EXPECT_EQ(inOrder(station.stored(station.vhf)), inOrder(before + expected));
    if (e.boxes >= 0) {
        EXPECT_EQ(station.boxes.size(), e.boxes) << station.boxes.join(" | ").toStdString();
    }
}

// typedAtPace at every pace, typed again where held up.
void expectStoredAtEveryPace(const QString& script, const QStringList& expected, const Expect& e = {})
{
    for (const Pace& p : paces()) {
        SCOPED_TRACE(traceOf(p));
        QString heldUp;
        for (int attempt = 0; attempt < kTypedAgain && (attempt == 0 || !heldUp.isEmpty()); ++attempt) {
            ASSERT_NO_FATAL_FAILURE(typedAtPace(script, expected, e, p, &heldUp));
            if (!heldUp.isEmpty())
                std::fprintf(stderr, "%s held up, %s\n", traceOf(p).c_str(), qPrintable(heldUp));
        }
        // A case never typed as meant checked nothing: that is no pass.
        EXPECT_TRUE(heldUp.isEmpty()) << "held up " << kTypedAgain << " times, last " << heldUp.toStdString();
    }
}

TEST(RealKeysTest, KeysTypedAtABoxMeanWhatTheyMeanWithoutIt)
{
    // The second line typed at the box without Down corrects the QSO the
    // box was raised for, as it would with no box, whether typed before the
    // box could be read (it waits for the operator's answer) or after (its
    // Enter answers the box); each line begun with Down is a QSO of its own.
    expectStoredAtEveryPace(
        QStringLiteral("ea3aaa 59002 jn11ab 15.05⏎⏎↓ea5new 59003 jn11ac 15.06⏎↓ea6nnn 59004 jn11ad 15.07⏎"
                       "↓ea3bbb 59005 jn11ae 15.08⏎ea5nxx 59006 jn11af 15.09⏎"),
        {"EA3AAA 59 002 JN11AB 15:05", "EA5NEW 59 003 JN11AC 15:06", "EA6NNN 59 004 JN11AD 15:07",
         "EA5NXX 59 006 JN11AF 15:09"},
        {.anyOrder = true, .corrects = "EA3BBB"});
}

TEST(RealKeysTest, AnAnswerTypedRightAfterTheKeyThatRaisedTheBoxAnswersIt)
{
    // A duplicate answered by its second Enter; the latest QSO deleted and
    // the next one annulled, each answered by Alt+S at once.
    expectStoredAtEveryPace(QStringLiteral("ea3bbb 59005 jn11ae 15.08⏎⏎↓ea7xyz 59006 jn11af 15.09⏎"
                                           "↓↓↑⌦ⓢ↓ea8abc 59007 jn11ag 15.10⏎"
                                           "↓↓↑⊘ⓢ↓ea8abd 59008 jn11ah 15.11⏎"),
                            {"EA3BBB 59 005 JN11AE 15:08", "EA8ABC 59 007 JN11AG 15:10 NUL",
                             "EA8ABD 59 008 JN11AH 15:11"},
                            {.boxes = 3});
}

// The same answers given once the operator has read each box: the next
// line follows the answer at once.
TEST(RealKeysTest, AnAnswerGivenOnceTheBoxIsReadAnswersItAndTheNextLineIsLogged)
{
    expectStoredAtEveryPace(QStringLiteral("ea3bbb 59005 jn11ae 15.08⏎⏸⏎↓ea7xyz 59006 jn11af 15.09⏎"
                                           "↓↓↑⌦⏸ⓢ↓ea8abc 59007 jn11ag 15.10⏎"
                                           "↓↓↑⊘⏸ⓢ↓ea8abd 59008 jn11ah 15.11⏎"),
                            {"EA3BBB 59 005 JN11AE 15:08", "EA8ABC 59 007 JN11AG 15:10 NUL",
                             "EA8ABD 59 008 JN11AH 15:11"},
                            {.boxes = 3});
}

TEST(RealKeysTest, AltWithALetterThatAnswersNothingTypesNothing)
{
    expectStoredAtEveryPace(
        QStringLiteral("ⓢ↓ea2kt 59302 jn11ab 16.12⏎ⓝ↓ea2ku 59303 jn11ac 16.13⏎↓ea2kvⓢ 59304 jn11ad 16.14⏎"),
        {"EA2KT 59 302 JN11AB 16:12", "EA2KU 59 303 JN11AC 16:13", "EA2KV 59 304 JN11AD 16:14"});
}

TEST(RealKeysTest, KeysTypedAfterTabGoToTheLine)
{
    // Tab from the line rests on the "Mapa / Puntuación" tab bar.
    expectStoredAtEveryPace(
        QStringLiteral("ea9aaa 59010 jn11ag 15.10⏎⇥↓ea9tab 59011 jn11ah 15.11⏎⇥↓ea9tac 59012 jn11ai 15.12⏎"),
        {"EA9AAA 59 010 JN11AG 15:10", "EA9TAB 59 011 JN11AH 15:11", "EA9TAC 59 012 JN11AI 15:12"});
}

// A key typed at a box just before its Enter closed it can reach the
// station after the box's window is gone: it goes to the line with the keys
// typed after it, in order.
TEST(RealKeysTest, AKeyForAWindowAlreadyGoneGoesToTheLine)
{
    RealKeysStation station;
    ASSERT_TRUE(station.start(true)) << station.failure.toStdString();
    station.typeAtAGoneWindow(QStringLiteral("ea5"));
    station.type(QStringLiteral("new 59003 jn11ac 15.06⏎"), 15);
    EXPECT_TRUE(station.settle());
    EXPECT_EQ(station.stored(station.vhf).join(" | ").toStdString(),
              "EA3AAA 59 001 JN11AA 15:00 | EA3BBB 59 001 JN11AA 15:00 | EA5NEW 59 003 JN11AC 15:06");
}

// Rounds typed without a pause, and what each stores.
struct Rounds {
    QString script;
    QStringList expected;
};

// Cell by cell in the grid: time ⏎ callsign ⏎ ⇥⇥⇥ serial ⏎ locator ⏎ ⇥⇥,
// and ⏎ in the points column to the next QSO's time; a minute apart from
// `first`.
Rounds gridQsos(int count, QTime first)
{
    Rounds r;
    for (int i = 0; i < count; ++i) {
        const QTime at = first.addSecs(i * 60);
        const QString call = QStringLiteral("EA%1%2XZ").arg(1 + i % 9).arg(QChar(u'A' + i));
        const QString serial = QStringLiteral("%1").arg(i + 2, 3, 10, QChar(u'0'));
        const QString locator = QStringLiteral("JN%1%2AB").arg(i % 10).arg((i * 7) % 10);
        r.script += at.toString("hhmm") + "⏎" + call.toLower() + "⏎⇥⇥⇥" + serial + "⏎" + locator.toLower() + "⏎⇥⇥⏎";
        r.expected << QStringList{call, "59", serial, locator, at.toString("hh:mm")}.join(u' ');
    }
    return r;
}

TEST(RealKeysTest, EveryKeyTypedInTheGridLandsInItsCell)
{
    const Rounds r = gridQsos(12, QTime(15, 1));
    expectStoredAtEveryPace(r.script, r.expected, {.quickEntry = false, .boxes = 0});
}

// The same cells typed blind with every time out of the contest's hours
// (its part starts at 14:00): each time raises "QSO fuera de horario", and
// the callsign and its Enter land at the box. Every QSO is still stored
// whole, each in its own row, the one that raised the box included. The
// first callsign he types on as the box shows, hesitating before its Enter
// until the box could have been read: typed in the same burst, never
// looking up, that Enter is still the callsign's.
TEST(RealKeysTest, OutOfHoursQsosTypedBlindInTheGridLandInTheirCells)
{
    Rounds r = gridQsos(6, QTime(13, 1));
    r.script.replace(QStringLiteral("1301⏎ea1axz⏎"), QStringLiteral("1301⏎⏳ea1axz⋯⏎"));
    expectStoredAtEveryPace(r.script, r.expected, {.quickEntry = false, .boxes = 6});
}

// The same with the second QSO a duplicate of EA3AAA: the keys typed at its
// box from the report on go on into their cells too.
TEST(RealKeysTest, ADuplicateTypedBlindInTheGridLandsInItsCells)
{
    Rounds r = gridQsos(4, QTime(15, 1));
    r.script.replace(QStringLiteral("ea2bxz"), QStringLiteral("ea3aaa"));
    r.expected[1].replace(QStringLiteral("EA2BXZ"), QStringLiteral("EA3AAA"));
    expectStoredAtEveryPace(r.script, r.expected, {.quickEntry = false, .boxes = 1});
}

// Rounds of a new QSO, its duplicate answered by the second Enter, and the
// next QSO at once.
// With `tab`, Tab goes before the third line's keys: it rests on the tab
// bar, and the line's first key is the first no control takes. The lines'
// times run from the start of `hour`.
Rounds duplicateRounds(int count, bool tab = false, int hour = 17)
{
    Rounds r;
    int minute = 0;
    for (int round = 0; round < count; ++round) {
        for (int line = 0; line < 3; ++line) {
            const QString call = QStringLiteral("XQ%1R%2").arg(line == 2 ? 8 : 7).arg(round);
            const QString serial = QStringLiteral("%1").arg(++minute, 3, 10, QChar(u'0'));
            const QString at = QStringLiteral("%1.%2").arg(hour).arg(minute, 2, 10, QChar(u'0'));
            r.script += QString::fromUtf8(line == 2 && tab ? "↓⇥" : "↓") + call.toLower() + " 59" + serial + " jn11ab " + at + (line == 1 ? "⏎⏎" : "⏎");
            r.expected << QStringList{call, "59", serial, "JN11AB", QString(at).replace(u'.', u':')}.join(u' ');
        }
    }
    return r;
}

// Every line of every round stored, each on a row of its own: none lost as
// the box's window goes, none written over the duplicate for want of the
// Down that went with it.
TEST(RealKeysTest, ADuplicateAnsweredAtOnceKeepsEveryLineOfTheRound)
{
    const Rounds rounds = duplicateRounds(12);
    expectStoredAtEveryPace(rounds.script, rounds.expected, {.boxes = 12});
}

// Just after a box the log window is not active again yet: the first key
// after Tab still reaches the line.
TEST(RealKeysTest, TheFirstKeyAfterTabRightAfterABoxGoesToTheLine)
{
    const Rounds tabbed = duplicateRounds(5, true);
    expectStoredAtEveryPace(tabbed.script, tabbed.expected, {.boxes = 5});
}

// A line typed at a duplicate's box once read, its Enter the box's answer,
// comes back unrun; the next line he types, Down first, is a QSO of its own
// and the line that came back is not lost.
TEST(RealKeysTest, ALineThatCameBackIsNeverGluedToTheNextOne)
{
    for (const Pace& p : paces()) {
        SCOPED_TRACE(traceOf(p));
        RealKeysStation station;
        ASSERT_TRUE(station.start(true, p.managed)) << station.failure.toStdString();
        if (p.locks)
            station.holdLocks();
        station.type(QStringLiteral("↓xq9ra 59001 jn11aa 18.11⏎"), p.msPerKey);
        ASSERT_TRUE(station.settle());
        station.type(QStringLiteral("↓xq9ra 59002 jn11ab 18.12⏎"), p.msPerKey);
        ASSERT_FALSE(station.readBox().isEmpty());
        station.type(QStringLiteral("↓xq9rb 59003 jn11ac 18.13⏎"), p.msPerKey);
        EXPECT_TRUE(station.settle());
        EXPECT_EQ(station.look().value("line").toStdString(), "xq9rb 59003 jn11ac 18.13");
        station.type(QStringLiteral("↓xq9rc 59004 jn11ad 18.14⏎"), p.msPerKey);
        EXPECT_TRUE(station.settle());
        const QMap<QString, QString> seen = station.look();
        EXPECT_EQ(seen.value("line").toStdString(), "xq9rb 59003 jn11ac 18.13");
        EXPECT_EQ(seen.value("new").toStdString(), "1");
        station.type(QStringLiteral("⏎"), p.msPerKey);
        EXPECT_TRUE(station.settle());
        EXPECT_EQ(station.stored(station.vhf).mid(2).join(" | ").toStdString(),
                  "XQ9RA 59 001 JN11AA 18:11 | XQ9RA 59 002 JN11AB 18:12 | XQ9RC 59 004 JN11AD 18:14 | "
                  "XQ9RB 59 003 JN11AC 18:13");
    }
}


// Rounds as above with every line out of the contest's hours: each line
// raises "QSO fuera de horario" and the keys typed on land at its box. Once
// the operator looks up he answers what is up and sends each line that comes
// back; every line typed is then a QSO of its own, and the QSOs that raised
// the boxes stand as typed.
TEST(RealKeysTest, OutOfHoursLinesTypedBlindAreEachLoggedOnce)
{
    // The contest's part starts at 14:00.
    const Rounds r = duplicateRounds(4, false, 13);
    const QStringList before{"EA3AAA 59 001 JN11AA 15:00", "EA3BBB 59 001 JN11AA 15:00"};
    for (const Pace& p : paces()) {
        SCOPED_TRACE(traceOf(p));
        RealKeysStation station;
        ASSERT_TRUE(station.start(true, p.managed)) << station.failure.toStdString();
        if (p.locks)
            station.holdLocks();
        station.type(r.script, p.msPerKey);
        station.lookUpAndSendWhatCameBack(p.msPerKey);
        QStringList stored = station.stored(station.vhf);
        QStringList expected = before + r.expected;
        std::sort(stored.begin(), stored.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(stored.join(" | ").toStdString(), expected.join(" | ").toStdString());
    }
}

// Blind, as the operator types when a box takes him by surprise: at both
// paces, one bare and one under a window manager.
QList<Pace> blindPaces()
{
    return {{15, false}, {5, false, true}};
}

// A line dated after the contest makes every later line take its date and
// raise "QSO fuera de horario"; the line typed at that box comes back. A
// delete or an annul typed blind behind it, Down Down Up to the QSO just
// logged, acts on that QSO once its line is stored, never on the one before.
TEST(RealKeysTest, ACommandTypedBehindALineThatCameBackActsOnTheQsoMeant)
{
    for (const Pace& p : blindPaces()) {
        SCOPED_TRACE(traceOf(p));
        RealKeysStation station;
        ASSERT_TRUE(station.start(true, p.managed)) << station.failure.toStdString();
        station.type(QStringLiteral("↓ea7qag 59106 jn62gs 20260706⏎⏎"
                                    "↓ea8qah 59107 jn79lf 16.07⏎↓ea9qai 59108 jn86qq 16.08⏎↓↓↑⌦ⓢ"
                                    "↓ea1qaj 59109 jn11aa 16.09⏎↓ea2qak 59110 jn11ab 16.10⏎↓↓↑⊘ⓢ"),
                     p.msPerKey);
        station.lookUpAndSendWhatCameBack(p.msPerKey);
        EXPECT_EQ(station.stored(station.vhf).mid(2).join(" | ").toStdString(),
                  "EA7QAG 59 106 JN62GS 15:00 | EA8QAH 59 107 JN79LF 16:07 | EA1QAJ 59 109 JN11AA 16:09 | "
                  "EA2QAK 59 110 JN11AB 16:10 NUL");
    }
}

// A new QSO's line typed at a duplicate's box once read, its Enter
// answering the box, comes back; the next line, typed without Down once the
// operator has looked up, is a QSO of its own, and
// the line that came back comes back again, whole, to be edited and sent.
// (Typed on right behind the box's answer, keys join the line typed at it.)
TEST(RealKeysTest, ALineTypedOnALineThatCameBackIsALineOfItsOwn)
{
    for (const Pace& p : blindPaces()) {
        SCOPED_TRACE(traceOf(p));
        RealKeysStation station;
        ASSERT_TRUE(station.start(true, p.managed)) << station.failure.toStdString();
        station.type(QStringLiteral("↓xq1aaa 59106 jn01ab⏎"), p.msPerKey);
        ASSERT_TRUE(station.settle());
        station.type(QStringLiteral("↓xq1aaa 59107 jn01ab⏎"), p.msPerKey);
        ASSERT_FALSE(station.readBox().isEmpty());
        station.type(QStringLiteral("↓xq1ggg 59108 jn01ah⏎"), p.msPerKey);
        ASSERT_TRUE(station.settle());
        const QMap<QString, QString> back = station.look();
        EXPECT_EQ(back.value("line").toStdString(), "xq1ggg 59108 jn01ah");
        EXPECT_EQ(back.value("new").toStdString(), "1");
        QThread::msleep(2 * kReadingMs);
        station.type(QStringLiteral("xq1hhh 59109 jn01ai⏎"), p.msPerKey);
        EXPECT_TRUE(station.settle());
        EXPECT_EQ(station.look().value("line").toStdString(), "xq1ggg 59108 jn01ah");
        // Its last letter typed over, then Down: edited, it stays where it
        // is. Looked at as soon as the keys are handled: a line put aside
        // would come back only at the operator's pause.
        station.type(QStringLiteral("⌫i↓"), p.msPerKey);
        QMap<QString, QString> seen;
        for (int looks = 0; looks < 200; ++looks) {
            seen = station.look();
            const QString line = seen.value("line");
            if (seen.value("caught") == "1" && (line.isEmpty() || line.endsWith(u'i')))
                break;
        }
        EXPECT_EQ(seen.value("held").toStdString(), "0");
        EXPECT_EQ(seen.value("line").toStdString(), "xq1ggg 59108 jn01ai");
        station.type(QStringLiteral("⏎"), p.msPerKey);
        EXPECT_TRUE(station.settle());
        EXPECT_EQ(station.stored(station.vhf).mid(2).join(" | ").toStdString(),
                  "XQ1AAA 59 106 JN01AB 15:00 | XQ1AAA 59 107 JN01AB 15:00 | XQ1HHH 59 109 JN01AI 15:00 | "
                  "XQ1GGG 59 108 JN01AI 15:00");
    }
}

// The disk full: the line whose write failed, the line typed at the box
// telling so and the line typed after it each come back once the operator
// looks up, and once there is room each is a QSO of its own.
TEST(RealKeysTest, LinesTypedWhileTheDiskIsFullAreEachLoggedOnceThereIsRoom)
{
    for (const Pace& p : blindPaces()) {
        SCOPED_TRACE(traceOf(p));
        RealKeysStation station;
        ASSERT_TRUE(station.start(true, p.managed)) << station.failure.toStdString();
        station.fillDisk(true);
        station.type(QStringLiteral("↓xq9daa 59001 jn55ab⏎↓xq9dbb 59002 jn55ac⏎↓xq9dcc 59003 jn55ad⏎"), p.msPerKey);
        // All three lines aside, the last one's box up.
        QElapsedTimer waited;
        waited.start();
        QMap<QString, QString> seen;
        while (waited.elapsed() < 20000) {
            seen = station.look();
            if (!seen.value("box").isEmpty() && seen.value("held") == "3")
                break;
            QThread::msleep(50);
        }
        EXPECT_TRUE(seen.value("box").startsWith("No se ha podido guardar el QSO.")) << seen.value("box").toStdString();
        EXPECT_EQ(seen.value("held").toStdString(), "3");
        station.fillDisk(false);
        station.lookUpAndSendWhatCameBack(p.msPerKey);
        EXPECT_EQ(station.stored(station.vhf).mid(2).join(" | ").toStdString(),
                  "XQ9DAA 59 001 JN55AB 15:00 | XQ9DBB 59 002 JN55AC 15:00 | XQ9DCC 59 003 JN55AD 15:00");
    }
}

// A correction typed without Down right behind a line typed at a box before
// it could be read (the disk full, the line put aside): the disk keeps it as
// a correction of that line's QSO, never as a new QSO's line (after a crash
// it would come back as a QSO holding only a locator), and it waits for that
// line, to be made on its QSO, not stored as a QSO of its own.
TEST(RealKeysTest, ACorrectionTypedAtABoxBehindALineTypedUnreadIsKeptForThatLinesQso)
{
    for (const Pace& p : blindPaces()) {
        SCOPED_TRACE(traceOf(p));
        RealKeysStation station;
        ASSERT_TRUE(station.start(true, p.managed)) << station.failure.toStdString();
        station.fillDisk(true);
        station.type(QStringLiteral("↓xq2kil 59102 jn11ab 15.02⏎↓xq3kil 59103 jn11ab 15.03⏎jn22bb⏎"), p.msPerKey);
        QByteArray asLine;
        bool asCorrection = false;
        const QMap<QString, QString> seen = station.lookUntil([&](const QMap<QString, QString>& now) {
            QFile f(station.folder.file(QStringLiteral("Pendents.txt")));
            const QByteArray kept = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            if (kept.contains("\njn22bb"))
                asLine = kept;
            asCorrection = asCorrection || kept.contains("\tjn22bb\t");
            return now.value("caught") == "1" && asCorrection;
        });
        EXPECT_TRUE(asCorrection) << seen.value("line").toStdString();
        EXPECT_TRUE(asLine.isEmpty()) << asLine.toStdString();
        station.fillDisk(false);
        station.lookUpAndSendWhatCameBack(p.msPerKey, {}, false);
        ASSERT_TRUE(station.settle());
        EXPECT_EQ(station.stored(station.vhf).mid(2).join(" | ").toStdString(),
                  "XQ2KIL 59 102 JN11AB 15:02 | XQ3KIL 59 103 JN22BB 15:03");
    }
}

// The same line typed once the operator has read the box telling that the
// line before it was not saved: that line is no QSO to correct, and his line
// is one of its own, never stored over it.
TEST(RealKeysTest, ALineTypedAtABoxOnceReadIsALineOfItsOwn)
{
    for (const Pace& p : blindPaces()) {
        SCOPED_TRACE(traceOf(p));
        RealKeysStation station;
        ASSERT_TRUE(station.start(true, p.managed)) << station.failure.toStdString();
        station.fillDisk(true);
        station.type(QStringLiteral("↓xq2kil 59102 jn11ab 15.02⏎"), p.msPerKey);
        ASSERT_TRUE(station.waitForBox().startsWith("No se ha podido guardar el QSO."));
        station.untilBoxShownFor(kReadingMs);
        station.type(QStringLiteral("xq2kim 59103 jn11ac 15.03⏎"), p.msPerKey);
        station.fillDisk(false);
        station.lookUpAndSendWhatCameBack(p.msPerKey);
        ASSERT_TRUE(station.settle());
        EXPECT_EQ(station.stored(station.vhf).mid(2).join(" | ").toStdString(),
                  "XQ2KIL 59 102 JN11AB 15:02 | XQ2KIM 59 103 JN11AC 15:03");
    }
}

// The disk full for one line, the machine busy: the box telling it was not
// saved shows only once he has typed the next line but for its Enter, which
// he types once the box could be read; it answers the box, the line still
// open at it. A correction follows right behind without Down. The box showed
// before he ended that line, so it told him of the line before: the
// correction is made on that line's QSO once it is stored, never stored as a
// QSO of its own (the sweep's XQ6YAF, out of hours, kept JN86XN beside a QSO
// " 59 59 JN91JC"), and the next QSO keeps its number.
TEST(RealKeysTest, ACorrectionBehindALineEndedAtAnEarlierLinesBoxCorrectsThatLine)
{
    struct Case {
        const char* what;
        Pace pace;
        const char* time;    // the line's, typed at the box
        const char* listed;  // the QSOs after the list's two, by number
    };
    const std::vector<Case> cases = {
        {"in the contest's hours", {15, false}, "15.38",
         "XQ5PAS 59 240 JN43GA 15:21 | XQ6YAF 59 431 JN91JC 15:38 | XQ7LAP 59 101 JN11AB 15:40"},
        {"out of its hours", {5, false, true}, "13.38",
         "XQ5PAS 59 240 JN43GA 15:21 | XQ6YAF 59 431 JN91JC 13:38 | XQ7LAP 59 101 JN11AB 15:40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(traceOf(c.pace) + ", " + c.what);
        RealKeysStation station;
        ASSERT_TRUE(station.start(true, c.pace.managed)) << station.failure.toStdString();
        station.fillDisk(true);
        station.fallBehind(true);
        station.type(QStringLiteral("↓xq5pas 59240 jn43ga 15.21⏎↓xq6yaf 59431 jn86xn ") + QString::fromUtf8(c.time),
                     c.pace.msPerKey);
        station.fallBehind(false);
        ASSERT_TRUE(station.waitForBox().startsWith("No se ha podido guardar el QSO."))
            << station.boxes.join(" | ").toStdString();
        station.fillDisk(false);
        // The line's Enter once the box could be read, before he looks up.
        station.untilBoxShownFor(kCountedReadMs + 50);
        station.type(QStringLiteral("⏎jn91jc⏎↓xq7lap 59101 jn11ab 15.40⏎"), c.pace.msPerKey);
        station.lookUpAndSendWhatCameBack(c.pace.msPerKey, RealKeysStation::answerWhenMeant, false);
        EXPECT_EQ(station.listed(station.vhf).mid(2).join(" | ").toStdString(), c.listed)
            << station.boxes.join(" | ").toStdString();
    }
}

// Starts the station in quick entry at pace `p`: the serial it shows before
// the first key; 0 when it did not come up.
qint64 startShowingTheFirstSerial(RealKeysStation& station, const Pace& p)
{
    if (!station.start(true, p.managed)) {
        ADD_FAILURE() << station.failure.toStdString();
        return 0;
    }
    return station.text(QStringLiteral("Label20")).toLongLong();
}

// The QSOs the test logged, by number: numbered on from `first`, the serial
// shown before the first key, in the order given ("CALL HH:MM [REPETIT]").
void expectNumberedFrom(RealKeysStation& station, qint64 first, const QStringList& qsos)
{
    QStringList expected;
    for (int i = 0; i < qsos.size(); ++i)
        expected << QStringLiteral("%1 %2 %3").arg(first + i).arg(first + i, 3, 10, QChar(u'0')).arg(qsos.at(i));
    EXPECT_EQ(station.numbered(station.vhf).mid(2).join(" | ").toStdString(), expected.join(" | ").toStdString());
}

// Waits until the box is answered and the station has caught up with the
// keys typed meanwhile.
void waitForTheBoxAnswered(RealKeysStation& station)
{
    const QMap<QString, QString> answered = station.lookUntil([](const QMap<QString, QString>& seen) {
        return seen.value("box").isEmpty() && seen.value("caught") == "1";
    });
    ASSERT_TRUE(answered.value("box").isEmpty()) << answered.value("box").toStdString();
}

// Kills the station while another station holds the file, lets go of it and
// starts the station again with its recovery taken.
void killHeldAndStartAgain(RealKeysStation& station, const Pace& p)
{
    station.kill();
    station.letGoOfFile();
    station.recovering = true;
    ASSERT_TRUE(station.start(false, p.managed)) << station.failure.toStdString();
}

// Once `line` comes back unsent after a restart, the operator sends it and
// answers what it raises and what waited behind it, each box once read.
void sendWhenItComesBack(RealKeysStation& station, const QString& line, const Pace& p)
{
    const QMap<QString, QString> back = station.lookUntil([&line](const QMap<QString, QString>& seen) {
        return seen.value("caught") == "1" && seen.value("line") == line;
    });
    ASSERT_EQ(back.value("line").toStdString(), line.toStdString());
    station.type(QStringLiteral("⏎"), p.msPerKey);
    ASSERT_TRUE(station.settleOnWhatCameBack(p.msPerKey, RealKeysStation::answerWhenMeant));
}

// Every line dated out of the contest's hours, typed blind: each raises
// "QSO fuera de horario" and the line typed at it comes back later, after
// lines typed behind it were stored. Each line still keeps the serial shown
// as it was typed, so the QSOs' numbers run in the order worked, and of two
// QSOs with one station the one worked first is not the duplicate.
TEST(RealKeysTest, LinesThatCameBackKeepTheSerialsShownAsTheyWereTyped)
{
    QString script;
    QStringList calls;
    for (int i = 1; i <= 8; ++i) {
        // The fifth works again the station of the second.
        const QString call = QStringLiteral("XQ%1SRL").arg(i == 5 ? 2 : i);
        calls << QStringLiteral("%1 13:%2%3").arg(call).arg(i, 2, 10, QChar(u'0')).arg(i == 5 ? " REPETIT" : "");
        script += QStringLiteral("↓%1 59%2 jn11ab 13.%3⏎")
                      .arg(call.toLower())
                      .arg(100 + i)
                      .arg(i, 2, 10, QChar(u'0'));
    }
    for (const Pace& p : blindPaces()) {
        SCOPED_TRACE(traceOf(p));
        RealKeysStation station;
        const qint64 first = startShowingTheFirstSerial(station, p);
        ASSERT_GT(first, 0);
        station.type(script, p.msPerKey);
        station.lookUpAndSendWhatCameBack(p.msPerKey);
        expectNumberedFrom(station, first, calls);
    }
}

// A line that came back keeps its number when the operator corrects it
// before sending it; erased instead, it gives its number back to the next
// line, as nothing was stored after it.
TEST(RealKeysTest, ALineThatCameBackKeepsItsNumberWhenCorrectedAndGivesItBackWhenErased)
{
    const QString retime = QString(5, QChar(u'⌫')) + QStringLiteral("15.02⏎");
    const QString erase = QString(QStringLiteral("xq5era 59105 jn11ab 15.05").size(), QChar(u'⌫'));
    for (const Pace& p : blindPaces()) {
        SCOPED_TRACE(traceOf(p));
        RealKeysStation station;
        const qint64 first = startShowingTheFirstSerial(station, p);
        ASSERT_GT(first, 0);
        // Out of hours: the second line is typed at the first one's box,
        // once read, its Enter answering it.
        for (const QString& lines : {QStringLiteral("↓xq1era 59101 jn11ab 13.01⏎↓xq2era 59102 jn11ab 13.02⏎"
                                                    "↓xq3era 59103 jn11ab 15.03⏎"),
                                     QStringLiteral("↓xq4era 59104 jn11ab 13.04⏎↓xq5era 59105 jn11ab 15.05⏎")}) {
            const qsizetype second = lines.indexOf(u'⏎') + 1;
            station.type(lines.left(second), p.msPerKey);
            ASSERT_FALSE(station.readBox().isEmpty());
            station.type(lines.mid(second), p.msPerKey);
            ASSERT_TRUE(station.settle());
            const QString back = station.look().value("line");
            ASSERT_TRUE(back.startsWith("xq2era") || back.startsWith("xq5era")) << back.toStdString();
            station.type(back.startsWith("xq2era") ? retime : erase, p.msPerKey);
            ASSERT_TRUE(station.settle());
        }
        station.type(QStringLiteral("xq6era 59106 jn11ab 15.06⏎"), p.msPerKey);
        ASSERT_TRUE(station.settle());
        expectNumberedFrom(station, first,
                           {"XQ1ERA 13:01", "XQ2ERA 15:02", "XQ3ERA 15:03", "XQ4ERA 13:04", "XQ6ERA 15:06"});
    }
}

// The disk full: the line whose write failed and the line typed at the box
// telling so keep the serials shown as they were typed, though room comes
// only after the box is answered and a line typed then is stored first.
TEST(RealKeysTest, LinesPutAsideWhileTheDiskIsFullKeepTheSerialsShownAsTheyWereTyped)
{
    for (const Pace& p : blindPaces()) {
        SCOPED_TRACE(traceOf(p));
        RealKeysStation station;
        const qint64 first = startShowingTheFirstSerial(station, p);
        ASSERT_GT(first, 0);
        station.fillDisk(true);
        station.type(QStringLiteral("↓xq9eaa 59001 jn55ab⏎"), p.msPerKey);
        ASSERT_TRUE(station.waitForBox().startsWith("No se ha podido guardar el QSO."));
        station.type(QStringLiteral("↓xq9ebb 59002 jn55ac⏎"), p.msPerKey);
        // The box answered, its writes done while the disk is still full.
        ASSERT_NO_FATAL_FAILURE(waitForTheBoxAnswered(station));
        station.fillDisk(false);
        station.type(QStringLiteral("↓xq9ecc 59003 jn55ad⏎"), p.msPerKey);
        station.lookUpAndSendWhatCameBack(p.msPerKey);
        expectNumberedFrom(station, first, {"XQ9EAA 15:00", "XQ9EBB 15:00", "XQ9ECC 15:00"});
    }
}

// The disk full as a line is sent, and the box answered while it still is:
// that line comes back beside the serial shown as it was typed, and keeps
// it. Room comes back and the operator types the next line before sending
// the first: it shows the serial after that one, and is stored with it.
TEST(RealKeysTest, ALineTypedOnceThereIsRoomShowsTheSerialAfterTheLinePutAside)
{
    for (const Pace& p : blindPaces()) {
        SCOPED_TRACE(traceOf(p));
        RealKeysStation station;
        const qint64 first = startShowingTheFirstSerial(station, p);
        ASSERT_GT(first, 0);
        station.fillDisk(true);
        station.type(QStringLiteral("↓xq9faa 59001 jn55ab⏎"), p.msPerKey);
        ASSERT_TRUE(station.waitForBox().startsWith("No se ha podido guardar el QSO."));
        station.type(QStringLiteral("⏎"), p.msPerKey);
        ASSERT_NO_FATAL_FAILURE(waitForTheBoxAnswered(station));
        // Back in the line, its number not yet kept on the full disk, it shows
        // the one it gets: the station's held one.
        const QMap<QString, QString> back = station.lookUntil([](const QMap<QString, QString>& seen) {
            return seen.value("caught") == "1" && !seen.value("line").isEmpty();
        });
        ASSERT_EQ(back.value("line").toStdString(), "xq9faa 59 001 jn55ab");
        EXPECT_EQ(station.text(QStringLiteral("Label20")).toLongLong(), first);
        station.fillDisk(false);
        station.type(QStringLiteral("↓xq9fbb 59002 jn55ac"), p.msPerKey);
        // The first line waits to come back behind the one being typed.
        const QMap<QString, QString> typing = station.lookUntil([](const QMap<QString, QString>& seen) {
            return seen.value("caught") == "1" && seen.value("line") == "xq9fbb 59002 jn55ac";
        });
        ASSERT_EQ(typing.value("line").toStdString(), "xq9fbb 59002 jn55ac");
        EXPECT_EQ(station.text(QStringLiteral("Label20")).toLongLong(), first + 1);
        station.type(QStringLiteral("⏎"), p.msPerKey);
        station.lookUpAndSendWhatCameBack(p.msPerKey);
        expectNumberedFrom(station, first, {"XQ9FAA 15:00", "XQ9FBB 15:00"});
    }
}

// A line sent while the disk is full, its box answered once there is room
// again with Down typed right behind the answer: the line comes back only
// after that Down, on the new QSO's line he left empty. An Enter he types
// there before he could see it (his answer to a box already gone, a
// habit) was typed on an empty line: it must not send the line that came
// back meanwhile, for the next line, typed after Down as a new QSO, would
// then correct that QSO and overwrite it.
TEST(RealKeysTest, AnEnterTypedBlindBehindDownNeverSendsALineThatCameBackMeanwhile)
{
    for (const Pace& p : blindPaces()) {
        SCOPED_TRACE(traceOf(p));
        RealKeysStation station;
        ASSERT_TRUE(station.start(true, p.managed)) << station.failure.toStdString();
        station.fillDisk(true);
        station.type(QStringLiteral("↓xq4oay 59550 jn09bm 16.20⏎"), p.msPerKey);
        ASSERT_TRUE(station.waitForBox().startsWith("No se ha podido guardar el QSO."));
        station.fillDisk(false);
        station.untilBoxShownFor(kReadingMs);
        // Answer and Down reach the station together, as on a busy machine:
        // the Down is handled on the empty line before the line comes back.
        station.fallBehind(true);
        station.type(QStringLiteral("⏎↓"), p.msPerKey);
        station.fallBehind(false);
        QThread::msleep(30);
        station.type(QStringLiteral("⏎xq6yad 59050 jn43jf 20.47⏎"), p.msPerKey);
        station.lookUpAndSendWhatCameBack(p.msPerKey);
        EXPECT_EQ(station.listed(station.vhf).mid(2).join(" | ").toStdString(),
                  "XQ4OAY 59 550 JN09BM 16:20 | XQ6YAD 59 050 JN43JF 20:47");
    }
}

// The disk full as a line is sent; the next line typed at the box telling
// so, blind or once read (its Enter answering the box). The first comes
// back, the second is still to come back behind it: what the operator types
// over the first, seeing it, means what it means on the new QSO's line where
// it stands. An edit is that line's; a line begun there is a new QSO's
// line, and the line given back waits for his next pause. Neither corrects
// the QSO the second line is to be stored as, nor is kept so on disk across
// a kill.
TEST(RealKeysTest, WhatIsTypedOverALineGivenBackNeverCorrectsALineStillToComeBack)
{
    struct Case {
        const char* what;
        bool readFirst;      // the line typed at the box once read, its Enter answering the box
        const char* over;    // typed over the line given back, seeing it
        bool kill;           // killed once `over` is sent, then started again
        QStringList stored;  // in any order, beyond the first two
    };
    const QStringList three{"XQ1AAA 59 101 JN01AB 15:00", "XQ2BBB 59 102 JN01AC 15:00", "XQ3CCC 59 103 JN01AD 15:00"};
    const std::vector<Case> cases = {
        {"typed blind at the box, a line begun over it", false, "xq3ccc 59103 jn01ad⏎", false, three},
        {"typed once read, a line begun over it", true, "xq3ccc 59103 jn01ad⏎", false, three},
        {"typed blind at the box, its last letter edited", false, "⌫d⏎", false,
         {"XQ1AAA 59 101 JN01AD 15:00", "XQ2BBB 59 102 JN01AC 15:00"}},
        {"typed blind at the box, a line begun over it, killed", false, "xq3ccc 59103 jn01ad⏎", true, three},
        {"typed once read, a line begun over it, killed", true, "xq3ccc 59103 jn01ad⏎", true, three},
    };
    const QStringList before{"EA3AAA 59 001 JN11AA 15:00", "EA3BBB 59 001 JN11AA 15:00"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (qEnvironmentVariableIsSet("KX_CASE") && qEnvironmentVariable("KX_CASE") != QString::fromUtf8(c.what)) continue;
        for (const Pace& p : blindPaces()) {
            SCOPED_TRACE(traceOf(p));
            RealKeysStation station;
            ASSERT_TRUE(station.start(true, p.managed)) << station.failure.toStdString();
            station.fillDisk(true);
            station.type(QStringLiteral("↓xq1aaa 59101 jn01ab⏎"), p.msPerKey);
            ASSERT_TRUE(station.waitForBox().startsWith("No se ha podido guardar el QSO."));
            if (c.readFirst) {
                station.untilBoxShownFor(kReadingMs);
                station.fillDisk(false);
                station.type(QStringLiteral("↓xq2bbb 59102 jn01ac⏎"), p.msPerKey);
            } else {
                station.type(QStringLiteral("↓xq2bbb 59102 jn01ac⏎"), p.msPerKey);
                station.fillDisk(false);
                if (!station.look().value("box").isEmpty()) {
                    station.untilBoxShownFor(kReadingMs);
                    station.type(QStringLiteral("⏎"), p.msPerKey);
                }
            }
            // At his pause the first line comes back; the second waits behind it.
            const QMap<QString, QString> back = station.lookUntil([](const QMap<QString, QString>& seen) {
                return seen.value("caught") == "1" && seen.value("box").isEmpty()
                       && seen.value("line").startsWith("xq1aaa") && seen.value("held") == "1";
            });
            ASSERT_TRUE(back.value("line").startsWith("xq1aaa")) << back.value("line").toStdString();
            ASSERT_EQ(back.value("held").toStdString(), "1");
            EXPECT_EQ(back.value("new").toStdString(), "1");
            // He reads it, then types over it.
            QThread::msleep(kLookUpMs + kReadMarginMs);
            station.type(QString::fromUtf8(c.over), p.msPerKey);
            if (c.kill) {
                // Once it is stored the disk keeps the two lines still to
                // come back, as new QSOs' lines: no correction.
                const QMap<QString, QString> sent = station.lookUntil([](const QMap<QString, QString>& seen) {
                    return seen.value("caught") == "1" && seen.value("line").isEmpty();
                });
                ASSERT_TRUE(sent.value("line").isEmpty()) << sent.value("line").toStdString();
                const QByteArray keptNow{"1\r\nxq1aaa 59 101 jn01ab\t3\r\nxq2bbb 59102 jn01ac\t4\r\n"};
                QByteArray kept;
                QElapsedTimer waited;
                waited.start();
                while (kept != keptNow && waited.elapsed() < 10000) {
                    QThread::msleep(20);
                    QFile f(station.folder.file(QStringLiteral("Pendents.txt")));
                    if (f.open(QIODevice::ReadOnly))
                        kept = f.readAll();
                }
                EXPECT_EQ(kept.toStdString(), keptNow.toStdString());
                station.kill();
                station.recovering = true;
                ASSERT_TRUE(station.start(false, p.managed)) << station.failure.toStdString();
                EXPECT_TRUE(station.recoveryQuestion.contains(
                    QStringLiteral("Se han conservado 2 líneas tecleadas y aún no guardadas (XQ1AAA, XQ2BBB):")))
                    << station.recoveryQuestion.toStdString();
                EXPECT_FALSE(station.recoveryQuestion.contains(QStringLiteral("corrección")))
                    << station.recoveryQuestion.toStdString();
            }
            station.lookUpAndSendWhatCameBack(p.msPerKey);
            QStringList stored = station.stored(station.vhf);
            QStringList expected = before + c.stored;
            std::sort(stored.begin(), stored.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(stored.join(" | ").toStdString(), expected.join(" | ").toStdString());
        }
    }
}

// A line the operator has not seen yet: typed at a box, or put aside as the
// disk was full and given back once the box is answered. What he types on
// blind, for the next QSO, never lands on it.
struct BehindALine {
    const char* what;
    bool diskFull;       // full until the box the script waits for (⏸) is up
    // ⏸: the operator waits for a box (the disk has room again as it
    // shows); ⏳: the same, the disk as it is; ⌚: the same, and he reads it
    // before typing on at it; ⌛: he looks up; ⛁: the disk
    // fills once the keys before are handled; ⏏: it has room again, now;
    // ⛔: another station holds the file whole for three seconds, from then on;
    // ⏱: he hesitates in the middle of what he types (kHesitationMs)
    const char* script;
    QStringList vhf;     // each list's QSOs afterwards, beyond the first two (which stand as they were)
    QStringList uhf;
    QStringList uhfNumbered = {};  // when given, 432 MHz by number ("NUM SERIAL CALL HH:MM")
};

// The operator hesitating in a line: longer than the pause after which he
// counts as looking up.
constexpr int kHesitationMs = 600;

void expectEachLineOnItsList(const std::vector<BehindALine>& cases, bool quickEntry = true)
{
    for (const BehindALine& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Pace& p : blindPaces()) {
            SCOPED_TRACE(traceOf(p));
            RealKeysStation station;
            ASSERT_TRUE(station.start(quickEntry, p.managed)) << station.failure.toStdString();
            station.fillDisk(c.diskFull);
            QString keys;
            for (const QChar k : QString::fromUtf8(c.script)) {
                if (!QStringLiteral("⏸⏳⌚⌛⛁⏏⛔⏱").contains(k)) {
                    keys += k;
                    continue;
                }
                station.type(std::exchange(keys, {}), p.msPerKey);
                if (k == u'⏱') {
                    QThread::msleep(kHesitationMs);
                } else if (k == u'⛔') {
                    station.holdFile(3000);
                } else if (k == u'⛁') {
                    ASSERT_TRUE(station.settle());
                    station.fillDisk(true);
                } else if (k == u'⏏') {
                    station.fillDisk(false);
                } else if (k == u'⏸' || k == u'⏳' || k == u'⌚') {
                    ASSERT_FALSE(station.waitForBox().isEmpty());
                    if (k == u'⏸')
                        station.fillDisk(false);
                    if (k == u'⌚')
                        station.untilBoxShownFor(kReadingMs);
                } else {
                    ASSERT_TRUE(station.settle());
                }
            }
            station.type(keys, p.msPerKey);
            station.lookUpAndSendWhatCameBack(p.msPerKey);
            // The QSOs logged before stand as they were.
            EXPECT_EQ(station.stored(station.vhf).join(" | ").toStdString(),
                      (QStringList{"EA3AAA 59 001 JN11AA 15:00", "EA3BBB 59 001 JN11AA 15:00"} + c.vhf)
                          .join(" | ")
                          .toStdString());
            EXPECT_EQ(station.stored(station.uhf).join(" | ").toStdString(),
                      (QStringList{"DL1ABC 59 001 JN11AA 15:00", "DL1ABD 59 001 JN11AA 15:00"} + c.uhf)
                          .join(" | ")
                          .toStdString());
            if (!c.uhfNumbered.isEmpty()) {
                EXPECT_EQ(station.numbered(station.uhf).mid(2).join(" | ").toStdString(),
                          c.uhfNumbered.join(" | ").toStdString());
            }
            EXPECT_EQ(station.contest.db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), "ok");
        }
    }
}

// Alt+2 typed blind behind it: the line stays on the list it was typed for,
// and the line typed after the switch goes to 432 MHz, even when he paused
// in the middle of it (as a busy machine's typing does too).
TEST(RealKeysTest, AListSwitchTypedBehindALineNotYetSeenWaitsForIt)
{
    expectEachLineOnItsList({
        {"typed at a duplicate's box", false,
         "↓ea3aaa 59002 jn11ab 18.12⏎↓xq9rb 59003 jn11ac 18.13⏎②↓dl9xyz 59001 jo30aa 18.14⏎",
         {"EA3AAA 59 002 JN11AB 18:12", "XQ9RB 59 003 JN11AC 18:13"},
         {"DL9XYZ 59 001 JO30AA 18:14"}},
        {"put aside, the disk full", true, "↓xq9eaa 59001 jn55ab⏎⏸⏎②↓dl9dxx 59001 jo30ab⏎",
         {"XQ9EAA 59 001 JN55AB 15:00"},
         {"DL9DXX 59 001 JO30AB 15:00"}},
        {"put aside, the disk full, a pause in the line after the switch", true,
         "↓xq9eaa 59001 jn55ab⏎⏸⏎②↓dl9dx⏱x 59001 jo30ab⏎",
         {"XQ9EAA 59 001 JN55AB 15:00"},
         {"DL9DXX 59 001 JO30AB 15:00"}},
    });
}

// Alt+2 typed while the box is still up: it acts as typed once the box is
// answered and the lines before it are stored, and what is typed at the box
// after it goes to 432 MHz, numbered there. An Enter typed behind it before
// the box could be read (typed while another station held the file) ends
// the line after it, and never answers the box.
TEST(RealKeysTest, AListSwitchTypedAtABoxActsInTheOrderTyped)
{
    expectEachLineOnItsList({
        {"at a duplicate's box", false, "↓ea3aaa 59002 jn11ab 18.12⏎②↓dl9xyz 59001 jo30aa 18.14⏎",
         {"EA3AAA 59 002 JN11AB 18:12"},
         {"DL9XYZ 59 001 JO30AA 18:14"},
         {"3 003 DL9XYZ 18:14"}},
        {"behind a line typed at a duplicate's box", false,
         "↓ea3aaa 59002 jn11ab 18.12⏎↓xq9rb 59003 jn11ac 18.13②↓dl9xyz 59001 jo30aa 18.14⏎",
         {"EA3AAA 59 002 JN11AB 18:12", "XQ9RB 59 003 JN11AC 18:13"},
         {"DL9XYZ 59 001 JO30AA 18:14"},
         {"3 003 DL9XYZ 18:14"}},
        {"at the box of a line put aside, the disk full", true, "↓xq9eaa 59001 jn55ab⏎⏸②↓dl9dxx 59001 jo30ab⏎",
         {"XQ9EAA 59 001 JN55AB 15:00"},
         {"DL9DXX 59 001 JO30AB 15:00"},
         {"3 003 DL9DXX 15:00"}},
        {"typed while the file was held, at the box of a line put aside, the disk full", true,
         "⛔↓xq9eaa 59001 jn55ab⏎②↓dl9dxx 59001 jo30ab⏎↓dl9dyy 59002 jo30ab⏎⏳⏏",
         {"XQ9EAA 59 001 JN55AB 15:00"},
         {"DL9DXX 59 001 JO30AB 15:00", "DL9DYY 59 002 JO30AB 15:00"},
         {"3 003 DL9DXX 15:00", "4 004 DL9DYY 15:00"}},
    });
}

// The same cell by cell in the grid, from the new-QSO line's time: Alt+2
// typed at the box, or just after it while what was typed at it is still to
// come back, acts once the cells typed before it are stored on 144 MHz, and
// the QSO typed after it goes to 432 MHz, numbered there.
TEST(RealKeysTest, AListSwitchTypedInTheGridAtABoxActsInTheOrderTyped)
{
    expectEachLineOnItsList(
        {
            {"at a duplicate's box", false, "1512⏎ea3aaa⏎②dl9xyz⏎⇥⇥⇥001⏎jo30aa⏎⇥⇥⏎",
             {"EA3AAA 59   15:12"},
             {"DL9XYZ 59 001 JO30AA 15:00"},
             {"3 003 DL9XYZ 15:00"}},
            {"just after a duplicate's box", false,
             "1512⏎ea3aaa⏎⇥⇥⇥002⏎jn11ab⏎⇥⇥⏎②dl9xyz⏎⇥⇥⇥001⏎jo30aa⏎⇥⇥⏎",
             {"EA3AAA 59 002 JN11AB 15:12"},
             {"DL9XYZ 59 001 JO30AA 15:00"},
             {"3 003 DL9XYZ 15:00"}},
            {"at the box of a write that failed, the disk full", false,
             "1512⏎xq9eaa⏎⇥⇥⇥001⏎jn55ab⛁⏎⏸②dl9dxx⏎⇥⇥⇥001⏎jo30ab⏎⇥⇥⏎",
             {"XQ9EAA 59 001 JN55AB 15:12"},
             {"DL9DXX 59 001 JO30AB 15:00"},
             {"3 003 DL9DXX 15:00"}},
        },
        false);
}

// A cell's write fails in the grid (the disk full) and the operator types
// on blind, at the box telling so and after it: once there is room the cell
// goes in again as he typed it, and every cell typed after it lands in its
// place, so each QSO is stored whole.
TEST(RealKeysTest, CellsTypedOnBlindAfterAWriteFailedInTheGridAreEachStoredInTheirPlace)
{
    expectEachLineOnItsList(
        {
            {"the disk full at the last cell", false,
             "1512⏎xq9eaa⏎⇥⇥⇥001⏎jn55ab⛁⏎⏸⇥⇥⏎1514⏎xq9ebb⏎⇥⇥⇥002⏎jn55ac⏎⇥⇥⏎",
             {"XQ9EAA 59 001 JN55AB 15:12", "XQ9EBB 59 002 JN55AC 15:14"},
             {}},
            {"the disk full at a time", false,
             "1512⏎xq9eaa⏎⇥⇥⇥001⏎jn55ab⏎⇥⇥⏎1514⛁⏎⏸xq9ebb⏎⇥⇥⇥002⏎jn55ac⏎⇥⇥⏎1516⏎xq9ecc⏎⇥⇥⇥003⏎jn55ad⏎⇥⇥⏎",
             {"XQ9EAA 59 001 JN55AB 15:12", "XQ9EBB 59 002 JN55AC 15:14", "XQ9ECC 59 003 JN55AD 15:16"},
             {}},
        },
        false);
}

// The same with the disk still full as the value goes in again: it stays
// in its cell, and what the operator typed on blind waits behind it until
// he has stored it, then lands in its place; a delete or an annul typed
// blind behind it acts on the QSO meant.
TEST(RealKeysTest, CellsTypedOnBlindBehindAValueWhoseWriteFailedAgainWaitForIt)
{
    expectEachLineOnItsList(
        {
            {"the disk full at the last cell", false,
             "1512⏎xq9eaa⏎⇥⇥⇥001⏎jn55ab⛁⏎⏳⇥⇥⏎1514⏎xq9ebb⏎⇥⇥⇥002⏎jn55ac⏎⇥⇥⏎⏏",
             {"XQ9EAA 59 001 JN55AB 15:12", "XQ9EBB 59 002 JN55AC 15:14"},
             {}},
            {"the disk full at a time, an annul behind", false,
             "1512⏎xq9eaa⏎⇥⇥⇥001⏎jn55ab⏎⇥⇥⏎1514⛁⏎⏳xq9ebb⏎⇥⇥⇥002⏎jn55ac⏎⇥⇥⏎↑⊘ⓢ⏏",
             {"XQ9EAA 59 001 JN55AB 15:12", "XQ9EBB 59 002 JN55AC 15:14 NUL"},
             {}},
            {"the disk full at a time only while the box is up, a delete behind", false,
             "1512⏎xq9eaa⏎⇥⇥⇥001⏎jn55ab⏎⇥⇥⏎1514⛁⏎⏸xq9ebb⏎⇥⇥⇥002⏎jn55ac⏎⇥⇥⏎↑⌦ⓢ1516⏎xq9ecc⏎⇥⇥⇥003⏎jn55ad⏎⇥⇥⏎",
             {"XQ9EAA 59 001 JN55AB 15:12", "XQ9ECC 59 003 JN55AD 15:16"},
             {}},
        },
        false);
}

// The same with Up, an annul and its answer typed blind at the box telling
// that the value failed again, before it could be read: they wait behind
// the value with the cells typed before them, the operator's Enter, once he
// has read that box, answers it alone, and the annul acts on the QSO meant
// once the value is stored.
TEST(RealKeysTest, AnAnnulTypedAtTheBoxOfAValueWhoseWriteFailedAgainWaitsForItWithItsAnswer)
{
    for (const Pace& p : blindPaces()) {
        SCOPED_TRACE(traceOf(p));
        RealKeysStation station;
        ASSERT_TRUE(station.start(false, p.managed)) << station.failure.toStdString();
        station.type(QStringLiteral("1512⏎xq9eaa⏎⇥⇥⇥001⏎jn55ab⏎⇥⇥⏎1514"), p.msPerKey);
        ASSERT_TRUE(station.settle());
        station.fillDisk(true);
        station.type(QStringLiteral("⏎"), p.msPerKey);
        ASSERT_FALSE(station.waitForBox().isEmpty());
        station.type(QStringLiteral("xq9ebb⏎"), p.msPerKey);
        // The value goes in again as that Enter took it, and fails again.
        const QMap<QString, QString> again = station.lookUntil(
            [&](const QMap<QString, QString>& seen) { return station.boxes.size() == 2 && !seen.value("box").isEmpty(); });
        ASSERT_TRUE(again.value("box").startsWith("No se ha podido guardar el QSO.")) << station.boxes.join(" | ").toStdString();
        station.type(QStringLiteral("↑⊘ⓢ"), p.msPerKey);
        station.fillDisk(false);
        station.lookUpAndSendWhatCameBack(p.msPerKey);
        EXPECT_EQ(station.stored(station.vhf).mid(2).join(" | ").toStdString(),
                  "XQ9EAA 59 001 JN55AB 15:12 NUL | XQ9EBB 59   15:14");
    }
}

// Another station holds the file for three seconds while the operator types
// on in the grid: the rows, an earlier row's time changed, and the QSO typed
// after a list switch are each stored once, as typed, on their own list.
TEST(RealKeysTest, CellsTypedInTheGridWhileAnotherStationHoldsTheFileAreEachStoredOnce)
{
    expectEachLineOnItsList(
        {
            {"rows, an edit and a switch", false,
             "1512⏎xq9laa⏎⇥⇥⇥001⏎⛔jn55ab⏎⇥⇥⏎1514⏎xq9lbb⏎⇥⇥⇥002⏎jn55ac⏎⇥⇥⏎↑↑1513⏎↓↓②xq9lcc⏎⇥⇥⇥001⏎jo30ac⏎⇥⇥⏎",
             {"XQ9LAA 59 001 JN55AB 15:13", "XQ9LBB 59 002 JN55AC 15:14"},
             {"XQ9LCC 59 001 JO30AC 15:00"},
             {"3 003 XQ9LCC 15:00"}},
        },
        false);
}

// A value refused in the grid, the operator typing it again at the box and
// moving up to an earlier QSO blind, or typing on to the next QSO: what he
// typed comes back into the cell it was typed for, the move waits for it
// and the Tabs and Enters typed after it follow it; no other QSO changes.
TEST(RealKeysTest, CellsTypedAtABoxInTheGridComeBackIntoTheirOwnCell)
{
    expectEachLineOnItsList(
        {
            {"a wrong locator typed again, then Up", false, "1512⏎xq9eaa⏎⇥⇥⇥001⏎jn5⏎⏸jn55ab⏎↑↑",
             {"XQ9EAA 59 001 JN55AB 15:12"},
             {}},
            {"a wrong locator typed again, then Tab, Enter and the next QSO", false,
             "1512⏎xq9eaa⏎⇥⇥⇥001⏎jn5⏎⏸jn55ab⏎⇥⇥⏎1514⏎xq9ebb⏎⇥⇥⇥002⏎jn55ac⏎⇥⇥⏎",
             {"XQ9EAA 59 001 JN55AB 15:12", "XQ9EBB 59 002 JN55AC 15:14"},
             {}},
        },
        false);
}

// The next line typed in capitals (a line typed at a box once read, its
// Enter answering it, came back), or after a key that leaves the line as it
// stands (Tab on to the tab bar, Esc, F10 that calls): the Shift before its
// first letter, or that key, leaves the line given back as it is, and the
// keys after it make a line of their own.
TEST(RealKeysTest, ALineTypedAfterAKeyThatEditsNothingOnALineGivenBackIsALineOfItsOwn)
{
    const QStringList atTheBox{"EA3AAA 59 002 JN11AB 18:12", "XQ9RC 59 004 JN11AD 18:14", "XQ9RB 59 003 JN11AC 18:13"};
    const QStringList diskFull{"DL9DXX 59 002 JO30AB 15:00", "XQ9EAA 59 001 JN55AB 15:00"};
    expectEachLineOnItsList({
        {"typed at a duplicate's box, capitals", false,
         "↓ea3aaa 59002 jn11ab 18.12⏎⌚↓xq9rb 59003 jn11ac 18.13⏎⌛XQ9RC 59004 JN11AD 18.14⏎", atTheBox, {}},
        {"typed at a duplicate's box, Tab", false,
         "↓ea3aaa 59002 jn11ab 18.12⏎⌚↓xq9rb 59003 jn11ac 18.13⏎⌛⇥↓xq9rc 59004 jn11ad 18.14⏎", atTheBox, {}},
        {"put aside, the disk full, capitals", true, "↓xq9eaa 59001 jn55ab⏎⏸⏎DL9DXX 59002 JO30AB⏎", diskFull, {}},
        {"put aside, the disk full, Esc", true, "↓xq9eaa 59001 jn55ab⏎⏸⏎⎋↓dl9dxx 59002 jo30ab⏎", diskFull, {}},
        {"put aside, the disk full, F10", true, "↓xq9eaa 59001 jn55ab⏎⏸⏎⒑dl9dxx 59002 jo30ab⏎", diskFull, {}},
    });
}

// The station is killed while a line typed and not yet stored waits: typed
// at a box, come back and standing unsent, or sent and waiting for another
// station's write; or typed behind a list switch or a move that waits for
// such a line, or while that write waits. Started again, its recovery question tells those lines, which
// come back in quick entry with the numbers kept for them (none is lost to
// the next QSO), a line typed for the other list once that list is chosen,
// a correction of an older QSO typed while that write waited on that QSO
// once they are stored, and what was stored before stays as it was. Killed
// with nothing waiting, it goes on in quick entry too, where it was.
enum class Waits {
    AtABox,
    AtABoxUnread,
    CameBack,
    ForAnotherStation,
    CorrectionSent,
    BehindASwitch,
    BehindAMoveUp,
    WholeFileHeld,       // two lines sent while another station holds the whole file
    Nothing
};
struct KillCase {
    const char* what;
    Waits waits;
    Pace pace;
    QString line;          // what comes back
    int after;             // its serial, after the first one shown
    QStringList numbered;  // the QSOs stored in the end, in number order
    QString more = {};     // a line that comes back after it
    QString uhfLine = {};  // one that comes back once 432 MHz is chosen
    QString correction = {};  // typed while the write waits, after its line; or sent
    QStringList cut = {};     // those of the lines that come back cut short, their Enter never typed
    int killAfterMs = 0;      // once everything is kept, the station lives this much longer
};

// Whether the station's file of lines still to be stored comes to hold
// `text` within 30 s.
bool keptInTime(const RealKeysStation& station, const QByteArray& text)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QFile f(station.folder.file(QStringLiteral("Pendents.txt")));
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text))
            return true;
        if (waited.elapsed() > 30000)
            return false;
        QThread::msleep(20);
    }
}

// Types the case's keys into a fresh station, kills it where the case
// waits, starts it again with its recovery taken and checks what comes back.
void expectBroughtBackAfterKill(const KillCase& c)
{
    SCOPED_TRACE(std::string(c.what) + ", " + traceOf(c.pace));
    const Pace& p = c.pace;
    RealKeysStation station;
    const qint64 first = startShowingTheFirstSerial(station, p);
    ASSERT_GT(first, 0);
    station.type(QStringLiteral("↓xq1kil 59101 jn11ab 15.01⏎"), p.msPerKey);
    ASSERT_TRUE(station.settle());
    // Kept on disk as it waits (`whole`: to its last key).
    const auto keptOnDisk = [&](const QString& line, bool whole = false) {
        return keptInTime(station, whole ? line.toUtf8() : line.section(u' ', 0, 0).toUtf8());
    };
    if (c.waits == Waits::ForAnotherStation) {
        station.holdWrites();
        station.type(QStringLiteral("↓xq2kil 59102 jn11ab 15.02⏎"), p.msPerKey);
        ASSERT_TRUE(keptOnDisk(c.line)) << "the line sent never waited";
        if (!c.correction.isEmpty()) {
            station.type(c.correction, p.msPerKey);
            ASSERT_TRUE(keptOnDisk(QStringLiteral("15.09"), true)) << "the correction was never kept";
        }
        if (!c.more.isEmpty()) {
            station.type(QStringLiteral("↓") + c.more, p.msPerKey);
            ASSERT_TRUE(keptOnDisk(c.more, true)) << "the line typed while the write waited was never kept";
        }
    } else if (c.waits == Waits::WholeFileHeld) {
        station.holdFile(kUntilLetGo);
        station.type(QStringLiteral("↓") + c.line + QStringLiteral("⏎↓") + c.more + QStringLiteral("⏎"), p.msPerKey);
        ASSERT_TRUE(keptOnDisk(c.line)) << "the first line sent never waited";
        // Its Enter in, no longer cut short, with the number shown for it:
        // the one after the first's.
        ASSERT_TRUE(keptOnDisk(c.more + QStringLiteral("\t%1\r\n").arg(first + 2), true))
            << "the second line sent never waited with its number";
    } else if (c.waits == Waits::CorrectionSent) {
        station.holdWrites();
        station.type(c.correction, p.msPerKey);
        ASSERT_TRUE(keptOnDisk(QStringLiteral("15.09"), true)) << "the correction sent never waited";
    } else if (c.waits == Waits::AtABoxUnread) {
        // Out of hours, the next line typed on in the same burst, before
        // the box could be read: killed before it is answered.
        station.type(QStringLiteral("↓xq2kil 59102 jn11ab 13.02⏎↓xq3kil 59103 jn11ab 15.03"), p.msPerKey);
        ASSERT_TRUE(keptOnDisk(c.line)) << "the line typed at the box was never kept";
        ASSERT_FALSE(station.look().value("box").isEmpty());
    } else if (c.waits != Waits::Nothing) {
        // Out of hours: the next line is typed at the box once read.
        station.type(QStringLiteral("↓xq2kil 59102 jn11ab 13.02⏎"), p.msPerKey);
        ASSERT_FALSE(station.readBox().isEmpty());
        if (c.waits == Waits::AtABox || c.waits == Waits::BehindASwitch) {
            // Killed before the box is answered.
            station.type(QStringLiteral("↓xq3kil 59103 jn11ab 15.03"), p.msPerKey);
            const auto atTheBox = [](const QMap<QString, QString>& seen) {
                return seen.value("held") == "1" && !seen.value("box").isEmpty();
            };
            ASSERT_TRUE(atTheBox(station.lookUntil(atTheBox))) << "the line typed at the box never waited behind it";
            // Still being typed, it reaches the disk at the operator's pause.
            if (c.waits == Waits::AtABox) {
                ASSERT_TRUE(keptOnDisk(QStringLiteral("xq3kil 59103 jn11ab 15.03"), true))
                    << "the line typed at the box was never kept";
            }
            if (c.waits == Waits::BehindASwitch) {
                station.type(QStringLiteral("②↓") + c.uhfLine, p.msPerKey);
                ASSERT_TRUE(keptOnDisk(c.uhfLine, true)) << "the line typed behind the switch was never kept";
            }
        } else {
            // Come back once the box is answered, and not sent.
            station.type(QStringLiteral("↓xq3kil 59103 jn11ab 15.03⏎"), p.msPerKey);
            ASSERT_TRUE(station.settle());
            ASSERT_EQ(station.look().value("line").toStdString(), c.line.toStdString());
            if (c.waits == Waits::BehindAMoveUp) {
                station.type(QStringLiteral("↑↓") + c.more, p.msPerKey);
                ASSERT_TRUE(keptOnDisk(c.more, true)) << "the line typed behind the move was never kept";
            }
        }
    }
    // The moment of the crash, whatever the station does meanwhile.
    if (c.killAfterMs > 0)
        QThread::msleep(c.killAfterMs);
    station.kill();
    station.letGoOfFile();
    station.recovering = true;
    ASSERT_TRUE(station.start(false, p.managed)) << station.failure.toStdString();
    // The question names each line by its call, and a line cut short as it stands.
    QStringList calls;
    int lines = 0;
    for (const QString& line : {c.line, c.more, c.uhfLine}) {
        if (line.isEmpty())
            continue;
        ++lines;
        if (c.cut.contains(line)) {
            EXPECT_TRUE(station.recoveryQuestion.contains(QStringLiteral("La línea «%1» quedó cortada").arg(line)))
                << station.recoveryQuestion.toStdString();
        } else {
            calls << line.section(u' ', 0, 0).toUpper();
        }
    }
    const QString named = calls.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(calls.join(QStringLiteral(", ")));
    const QString told = lines == 1 ? QStringLiteral("Se ha conservado 1 línea tecleada y aún no guardada%1:").arg(named)
                                    : QStringLiteral("Se han conservado %1 líneas tecleadas y aún no guardadas%2:")
                                          .arg(lines)
                                          .arg(named);
    EXPECT_EQ(station.recoveryQuestion.contains(told), lines > 0) << station.recoveryQuestion.toStdString();
    EXPECT_EQ(station.recoveryQuestion.contains(
                  QStringLiteral("Se ha conservado 1 corrección de un QSO anterior: se hará al abrir su log.")),
              !c.correction.isEmpty())
        << station.recoveryQuestion.toStdString();
    const QMap<QString, QString> back = station.lookUntil([&c](const QMap<QString, QString>& seen) {
        return seen.value("caught") == "1" && seen.value("line") == c.line && seen.value("focus") == "Text3";
    });
    EXPECT_EQ(back.value("line").toStdString(), c.line.toStdString());
    EXPECT_EQ(back.value("new").toStdString(), "1");
    EXPECT_EQ(back.value("focus").toStdString(), "Text3");
    EXPECT_EQ(station.text(QStringLiteral("Label20")).toLongLong(), first + c.after);
    // Each line that comes back is sent as it stands.
    const auto sendWhenBack = [&](const QString& line, qint64 shown = 0) {
        const QMap<QString, QString> seen = station.lookUntil([&line](const QMap<QString, QString>& now) {
            return now.value("caught") == "1" && now.value("line") == line;
        });
        ASSERT_EQ(seen.value("line").toStdString(), line.toStdString());
        if (shown > 0) {
            EXPECT_EQ(station.text(QStringLiteral("Label20")).toLongLong(), shown);
        }
        station.type(QStringLiteral("⏎"), p.msPerKey);
        ASSERT_TRUE(station.settle());
    };
    if (!c.more.isEmpty()) {
        station.type(QStringLiteral("⏎"), p.msPerKey);
        // Typed behind a held file, it comes back with the number it showed then.
        const bool held = c.waits == Waits::WholeFileHeld || c.waits == Waits::ForAnotherStation;
        sendWhenBack(c.more, held ? first + 2 : 0);
    }
    station.type((c.line.isEmpty() || !c.more.isEmpty() ? QString() : QStringLiteral("⏎"))
                     + QStringLiteral("↓xq4kil 59104 jn11ab 15.04⏎"),
                 p.msPerKey);
    ASSERT_TRUE(station.settle());
    expectNumberedFrom(station, first, c.numbered);
    if (!c.uhfLine.isEmpty()) {
        // Its list chosen, the line typed for it comes back there.
        station.type(QStringLiteral("②"), p.msPerKey);
        sendWhenBack(c.uhfLine);
        EXPECT_EQ(station.stored(station.uhf).mid(2).join(" | ").toStdString(), "DL9KIL 59 001 JO30AA 15:05");
    }
}

// Typed once the box could be read, its Enter not yet typed: it comes back
// cut short, and the operator sends it.
TEST(RealKeysTest, AStationKilledWithALineAtABoxBringsItBackWithItsNumberWhenStartedAgain)
{
    expectBroughtBackAfterKill({"at a box", Waits::AtABox, blindPaces().at(0), "xq3kil 59103 jn11ab 15.03", 2,
                                {"XQ1KIL 15:01", "XQ2KIL 13:02", "XQ3KIL 15:03", "XQ4KIL 15:04"}, {}, {}, {},
                                {"xq3kil 59103 jn11ab 15.03"}});
}

TEST(RealKeysTest, AStationKilledWithALineAtABoxTypedAtTheOtherPaceBringsItBackWithItsNumberWhenStartedAgain)
{
    expectBroughtBackAfterKill({"at a box", Waits::AtABox, blindPaces().at(1), "xq3kil 59103 jn11ab 15.03", 2,
                                {"XQ1KIL 15:01", "XQ2KIL 13:02", "XQ3KIL 15:03", "XQ4KIL 15:04"}, {}, {}, {},
                                {"xq3kil 59103 jn11ab 15.03"}});
}

// Two lines sent while another station holds the whole file, killed as
// soon as both are kept and again once the station has waited a while:
// both come back, in the order sent, the first with the number it showed.
TEST(RealKeysTest, AStationKilledWhileTheFileIsHeldBringsBackEveryLineSentWhenStartedAgain)
{
    expectBroughtBackAfterKill({"two lines sent, the file held", Waits::WholeFileHeld, blindPaces().at(1),
                                "xq2kil 59102 jn11ab 15.02", 1,
                                {"XQ1KIL 15:01", "XQ2KIL 15:02", "XQ3KIL 15:03", "XQ4KIL 15:04"},
                                "xq3kil 59103 jn11ab 15.03"});
}

TEST(RealKeysTest, AStationKilledLongAfterTheFileWasHeldBringsBackEveryLineSentWhenStartedAgain)
{
    expectBroughtBackAfterKill({"two lines sent, the file held 1.5 s", Waits::WholeFileHeld, blindPaces().at(0),
                                "xq2kil 59102 jn11ab 15.02", 1,
                                {"XQ1KIL 15:01", "XQ2KIL 15:02", "XQ3KIL 15:03", "XQ4KIL 15:04"},
                                "xq3kil 59103 jn11ab 15.03", {}, {}, {}, 1500});
}

TEST(RealKeysTest, AStationKilledWithALineAtABoxNotYetReadBringsItBackWithItsNumberWhenStartedAgain)
{
    expectBroughtBackAfterKill({"at a box not yet read", Waits::AtABoxUnread, blindPaces().at(0),
                                "xq3kil 59103 jn11ab 15.03", 2,
                                {"XQ1KIL 15:01", "XQ2KIL 13:02", "XQ3KIL 15:03", "XQ4KIL 15:04"}, {}, {}, {},
                                {"xq3kil 59103 jn11ab 15.03"}});
}

TEST(RealKeysTest, AStationKilledWithALineComeBackUnsentBringsItBackWithItsNumberWhenStartedAgain)
{
    expectBroughtBackAfterKill({"come back", Waits::CameBack, blindPaces().at(0), "xq3kil 59103 jn11ab 15.03", 2,
                                {"XQ1KIL 15:01", "XQ2KIL 13:02", "XQ3KIL 15:03", "XQ4KIL 15:04"}});
}

TEST(RealKeysTest, AStationKilledWithALineWaitingForAnotherStationsWriteBringsItBackWhenStartedAgain)
{
    expectBroughtBackAfterKill({"for another station's write", Waits::ForAnotherStation, blindPaces().at(1),
                                "xq2kil 59102 jn11ab 15.02", 1, {"XQ1KIL 15:01", "XQ2KIL 15:02", "XQ4KIL 15:04"}});
}

// The next line typed on, without its Enter, while that write waits: it
// comes back cut short, and the operator sends it.
TEST(RealKeysTest, AStationKilledWithALineTypedBehindAnotherStationsWriteBringsBothBackWhenStartedAgain)
{
    expectBroughtBackAfterKill({"behind another station's write", Waits::ForAnotherStation, blindPaces().at(1),
                                "xq2kil 59102 jn11ab 15.02", 1,
                                {"XQ1KIL 15:01", "XQ2KIL 15:02", "XQ3KIL 15:03", "XQ4KIL 15:04"},
                                "xq3kil 59103 jn11ab 15.03", {}, {}, {"xq3kil 59103 jn11ab 15.03"}});
}

// Up from the QSO that line is stored as, and the time of the one above it.
TEST(RealKeysTest, AStationKilledWithACorrectionBehindAnotherStationsWriteMakesItOnceTheLineIsStored)
{
    expectBroughtBackAfterKill({"a correction behind another station's write", Waits::ForAnotherStation,
                                blindPaces().at(1), "xq2kil 59102 jn11ab 15.02", 1,
                                {"XQ1KIL 15:09", "XQ2KIL 15:02", "XQ4KIL 15:04"}, {}, {}, "↑15.09⏎"});
}

// The time of the QSO just stored, sent while another station's write
// waits: no line of a new QSO.
TEST(RealKeysTest, AStationKilledWithACorrectionSentWhileAnotherStationWritesMakesItWhenStartedAgain)
{
    expectBroughtBackAfterKill({"a correction sent", Waits::CorrectionSent, blindPaces().at(1), "", 1,
                                {"XQ1KIL 15:09", "XQ4KIL 15:04"}, {}, {}, "15.09⏎"});
}

TEST(RealKeysTest, AStationKilledWithNothingWaitingGoesOnInQuickEntryWhenStartedAgain)
{
    expectBroughtBackAfterKill(
        {"nothing waiting", Waits::Nothing, blindPaces().at(0), "", 1, {"XQ1KIL 15:01", "XQ4KIL 15:04"}});
}

// Alt+2 and a line for 432 MHz typed at the box, waiting for it.
TEST(RealKeysTest, AStationKilledWithALineTypedBehindAListSwitchBringsItBackOnItsListWhenStartedAgain)
{
    expectBroughtBackAfterKill({"behind a list switch", Waits::BehindASwitch, blindPaces().at(0),
                                "xq3kil 59103 jn11ab 15.03", 2,
                                {"XQ1KIL 15:01", "XQ2KIL 13:02", "XQ3KIL 15:03", "XQ4KIL 15:04"}, {},
                                "dl9kil 59001 jo30aa 15.05", {},
                                {"xq3kil 59103 jn11ab 15.03", "dl9kil 59001 jo30aa 15.05"}});
}

// A duplicate's box, a list switch and a whole line for 432 MHz typed blind
// at it, killed 0.2 s after it has the last key, wherever it is by then:
// started again, the line is stored once on 432 MHz, with the number its
// list shows for it, brought back by the question where it was not stored
// yet; the duplicate stays stored once on 144 MHz.
TEST(RealKeysTest, AStationKilledRightAfterALineTypedBehindAListSwitchAtABoxBringsItBackOnItsList)
{
    const QString uhfLine = QStringLiteral("xa1ada 59102 jn11ac 15.31");
    for (const Pace& p : blindPaces()) {
        SCOPED_TRACE(traceOf(p));
        RealKeysStation station;
        const qint64 first = startShowingTheFirstSerial(station, p);
        ASSERT_GT(first, 0);
        station.type(QStringLiteral("↓ea3aaa 59101 jn11ab 15.30⏎②↓") + uhfLine + QStringLiteral("⏎"), p.msPerKey);
        // Killed 0.2 s after the station has the last key: keys the window
        // system never handed it are no one's to keep.
        station.look();
        QThread::msleep(200);
        station.kill();
        const bool storedBefore = station.stored(station.uhf).size() == 3;
        station.recovering = true;
        ASSERT_TRUE(station.start(false, p.managed)) << station.failure.toStdString();
        EXPECT_EQ(station.recoveryQuestion.contains(
                      QStringLiteral("Se ha conservado 1 línea tecleada y aún no guardada (XA1ADA):")),
                  !storedBefore)
            << station.recoveryQuestion.toStdString();
        ASSERT_TRUE(station.settle());
        if (!station.text(QStringLiteral("Label64")).startsWith(QStringLiteral("432")))
            station.type(QStringLiteral("②"), p.msPerKey);
        if (!storedBefore) {
            const QMap<QString, QString> back = station.lookUntil([&](const QMap<QString, QString>& seen) {
                return seen.value("caught") == "1" && seen.value("line") == uhfLine;
            });
            ASSERT_EQ(back.value("line").toStdString(), uhfLine.toStdString());
            EXPECT_EQ(back.value("new").toStdString(), "1");
            EXPECT_EQ(station.text(QStringLiteral("Label20")).toStdString(), "003");
            station.type(QStringLiteral("⏎"), p.msPerKey);
        }
        ASSERT_TRUE(station.settle());
        EXPECT_EQ(station.numbered(station.uhf).mid(2).join(" | ").toStdString(), "3 003 XA1ADA 15:31");
        EXPECT_EQ(station.numbered(station.vhf).mid(2).join(" | ").toStdString(),
                  QStringLiteral("%1 %2 EA3AAA 15:30 REPETIT").arg(first).arg(first, 3, 10, QChar(u'0')).toStdString());
    }
}

// Alt+2 typed while another station holds the whole file: the switch waits
// for it, and the keys typed behind it wait with it. Killed there, the line
// typed behind it comes back on 432 MHz, the list it was typed for, never on
// 144 MHz still shown: sent whole, it is sent as it stands; cut short, it
// stands unsent and he types the rest. Nothing of it reaches 144 MHz.
TEST(RealKeysTest, AStationKilledWithALineBehindAListSwitchWaitingForTheFileBringsItBackOnItsList)
{
    struct Case {
        const char* what;
        QString typed;  // behind the switch
        bool cut;
    };
    const QString uhfLine = QStringLiteral("xa1ada 59102 jn11ac 15.31");
    const std::vector<Case> cases{{"sent", uhfLine + QStringLiteral("⏎"), false},
                                  {"cut short", QStringLiteral("xa1ada 59102 jn1"), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (qEnvironmentVariableIsSet("KX_CASE") && qEnvironmentVariable("KX_CASE") != QString::fromUtf8(c.what)) continue;
        for (const Pace& p : blindPaces()) {
            SCOPED_TRACE(traceOf(p));
            RealKeysStation station;
            const qint64 first = startShowingTheFirstSerial(station, p);
            ASSERT_GT(first, 0);
            station.type(QStringLiteral("↓ea3kil 59101 jn11ab 15.30⏎"), p.msPerKey);
            ASSERT_TRUE(station.settle());
            station.holdFile(kUntilLetGo);
            station.type(QStringLiteral("②↓") + c.typed, p.msPerKey);
            // Kept on disk as it waits: the line cut short at his pause.
            const QByteArray line = c.typed.chopped(c.cut ? 0 : 1).toUtf8();
            ASSERT_TRUE(keptInTime(station, line)) << "the line typed behind the switch was never kept";
            ASSERT_FALSE(station.text(QStringLiteral("Label64")).startsWith(QStringLiteral("432")))
                << "the switch did not wait for the file";
            station.kill();
            station.letGoOfFile();
            station.recovering = true;
            ASSERT_TRUE(station.start(false, p.managed)) << station.failure.toStdString();
            EXPECT_TRUE(station.recoveryQuestion.contains(
                c.cut ? QStringLiteral("La línea «%1» quedó cortada").arg(QString::fromUtf8(line))
                      : QStringLiteral("Se ha conservado 1 línea tecleada y aún no guardada (XA1ADA):")))
                << station.recoveryQuestion.toStdString();
            ASSERT_TRUE(station.settle());
            EXPECT_EQ(station.look().value("line").toStdString(), "") << "a line came back on 144 MHz";
            if (!station.text(QStringLiteral("Label64")).startsWith(QStringLiteral("432")))
                station.type(QStringLiteral("②"), p.msPerKey);
            const QMap<QString, QString> back = station.lookUntil([&](const QMap<QString, QString>& seen) {
                return seen.value("caught") == "1" && seen.value("line") == QString::fromUtf8(line);
            });
            ASSERT_EQ(back.value("line").toStdString(), line.toStdString());
            EXPECT_EQ(back.value("new").toStdString(), "1");
            EXPECT_EQ(station.text(QStringLiteral("Label20")).toStdString(), "003");
            // What came back of a line cut short: he reads it, and types the rest.
            if (c.cut)
                QThread::msleep(kLookUpMs + kReadMarginMs);
            station.type(c.cut ? uhfLine.mid(line.size()) + QStringLiteral("⏎") : QStringLiteral("⏎"), p.msPerKey);
            ASSERT_TRUE(station.settle());
            EXPECT_EQ(station.numbered(station.uhf).mid(2).join(" | ").toStdString(), "3 003 XA1ADA 15:31");
            EXPECT_EQ(station.numbered(station.vhf).mid(2).join(" | ").toStdString(),
                      QStringLiteral("%1 %2 EA3KIL 15:30").arg(first).arg(first, 3, 10, QChar(u'0')).toStdString());
        }
    }
}

// A line typed behind a list switch that waits for the file, the list left
// numbered further on than the list chosen: while it waits, "Siguiente nº"
// never shows the list left's next number, which the line will not get;
// it shows the number it is stored with, or nothing while that is unknown.
// Once the file is free the line is stored on the list chosen as shown,
// and the number shown is that list's next, never its count of QSOs.
TEST(RealKeysTest, TheSerialShownBehindAListSwitchWaitingForTheFileIsNeverTheListLefts)
{
    const QString uhfLine = QStringLiteral("xq4swn 59001 jo30aa 15.04");
    for (const bool sent : {false, true}) {
        SCOPED_TRACE(sent ? "sent" : "being typed");
        for (const Pace& p : blindPaces()) {
            SCOPED_TRACE(traceOf(p));
            RealKeysStation station;
            const qint64 first = startShowingTheFirstSerial(station, p);
            ASSERT_GT(first, 0);
            station.type(QStringLiteral("↓xq1swn 59101 jn11ab 15.01⏎↓xq2swn 59102 jn11ab 15.02⏎↓"), p.msPerKey);
            ASSERT_TRUE(station.settle());
            const QString listLefts = station.text(QStringLiteral("Label20"));
            ASSERT_EQ(listLefts.toLongLong(), first + 2);
            station.holdFile(kUntilLetGo);
            station.type(QStringLiteral("②↓") + uhfLine + (sent ? QStringLiteral("⏎") : QString()), p.msPerKey);
            ASSERT_TRUE(keptInTime(station, uhfLine.toUtf8())) << "the line typed behind the switch was never kept";
            ASSERT_FALSE(station.text(QStringLiteral("Label64")).startsWith(QStringLiteral("432")))
                << "the switch did not wait for the file";
            const QString shown = station.text(QStringLiteral("Label20"));
            EXPECT_TRUE(shown.isEmpty() || shown == QStringLiteral("003")) << shown.toStdString();
            station.letGoOfFile();
            if (!sent) {
                const QMap<QString, QString> standing = station.lookUntil([&](const QMap<QString, QString>& seen) {
                    return seen.value("caught") == "1" && seen.value("line") == uhfLine;
                });
                ASSERT_EQ(standing.value("line").toStdString(), uhfLine.toStdString());
                // The switch done, the line standing: the number it is stored with.
                EXPECT_EQ(station.text(QStringLiteral("Label20")).toStdString(), "003");
                station.type(QStringLiteral("⏎"), p.msPerKey);
            }
            ASSERT_TRUE(station.settle());
            EXPECT_EQ(station.numbered(station.uhf).mid(2).join(" | ").toStdString(), "3 003 XQ4SWN 15:04");
            EXPECT_EQ(station.text(QStringLiteral("Label20")).toStdString(), "004");
            station.type(QStringLiteral("↓"), p.msPerKey);
            ASSERT_TRUE(station.settle());
            EXPECT_EQ(station.text(QStringLiteral("Label20")).toStdString(), "004");
        }
    }
}

// The operator picks 432 MHz from the list chooser with the mouse while
// another station holds the file, with nothing typed before or with a line
// sent whose write waits for the file, and types a line behind the pick.
// Once the file is free the line typed before is on 144 MHz, the one typed
// behind the pick on 432 MHz, stored with the number shown as it was typed.
TEST(RealKeysTest, ALineTypedBehindAListPickedWithTheMouseWhileTheFileIsHeldIsStoredOnTheListPicked)
{
    struct Case {
        const char* what;
        const char* before;  // typed before the pick, the file held
        const char* vhf;     // 144 MHz's QSOs typed, by number
    };
    const std::vector<Case> cases = {
        {"nothing typed before", "", ""},
        {"a line sent before", "↓xq1pik 59101 jn11ab 15.01⏎", "3 003 XQ1PIK 15:01"},
    };
    const QString uhfLine = QStringLiteral("↓xq4pik 59001 jo30aa 15.04⏎");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Pace& p : blindPaces()) {
            SCOPED_TRACE(traceOf(p));
            RealKeysStation station;
            ASSERT_TRUE(station.start(true, p.managed)) << station.failure.toStdString();
            station.holdFile(kUntilLetGo);
            station.type(QString::fromUtf8(c.before), p.msPerKey);
            const QByteArray typedBefore = QByteArray(c.before).mid(QByteArray("↓").size()).chopped(QByteArray("⏎").size());
            ASSERT_TRUE(*c.before == 0 || keptInTime(station, typedBefore)) << "the line sent before was never kept";
            ASSERT_TRUE(station.pickListWithTheMouse(1)) << "the chooser or its entry was not on the screen";
            station.lookUntil([](const QMap<QString, QString>& seen) { return seen.value("focus") == "Text3"; });
            station.type(uhfLine, p.msPerKey);
            ASSERT_TRUE(keptInTime(station, "xq4pik 59001 jo30aa 15.04"))
                << "the line typed behind the pick was never kept";
            const QString shown = station.text(QStringLiteral("Label20"));
            station.letGoOfFile();
            station.lookUpAndSendWhatCameBack(p.msPerKey);
            EXPECT_TRUE(shown.isEmpty() || shown == QStringLiteral("003")) << shown.toStdString();
            EXPECT_EQ(station.numbered(station.vhf).mid(2).join(" | ").toStdString(), c.vhf);
            EXPECT_EQ(station.numbered(station.uhf).mid(2).join(" | ").toStdString(), "3 003 XQ4PIK 15:04");
            EXPECT_TRUE(station.text(QStringLiteral("Label64")).startsWith(QStringLiteral("432")))
                << station.text(QStringLiteral("Label64")).toStdString();
        }
    }
}

// The line typed behind a list switch at a box stands on the list chosen
// once that box is answered; sent, it is stored and raises a duplicate's
// box of its own. Killed with that box up, the station has nothing kept:
// the line stored is neither brought back nor told of again.
TEST(RealKeysTest, AStationKilledAtTheBoxOfALineTypedBehindAListSwitchKeepsNothingOfItStored)
{
    const QString uhfLine = QStringLiteral("dl1abc 59102 jn11ac 15.31");
    for (const Pace& p : blindPaces()) {
        SCOPED_TRACE(traceOf(p));
        RealKeysStation station;
        ASSERT_GT(startShowingTheFirstSerial(station, p), 0);
        station.type(QStringLiteral("↓ea3aaa 59101 jn11ab 15.30⏎②↓") + uhfLine + QStringLiteral("⏎"), p.msPerKey);
        // Where that Enter did not answer the first box, he reads it and does.
        const auto standsOrAsks = [&](const QMap<QString, QString>& seen) {
            return seen.value("caught") == "1" && (!seen.value("box").isEmpty() || seen.value("line") == uhfLine);
        };
        if (!station.lookUntil(standsOrAsks).value("box").isEmpty()) {
            station.untilBoxShownFor(kReadingMs);
            station.type(QStringLiteral("⏎"), p.msPerKey);
        }
        const QMap<QString, QString> standing = station.lookUntil([&](const QMap<QString, QString>& seen) {
            return standsOrAsks(seen) && !seen.value("box").contains(QStringLiteral("EA3AAA"));
        });
        if (standing.value("box").isEmpty()) {
            ASSERT_EQ(standing.value("line").toStdString(), uhfLine.toStdString());
            station.type(QStringLiteral("⏎"), p.msPerKey);
        }
        ASSERT_TRUE(station.waitForBox().contains(QStringLiteral("DL1ABC")));
        station.kill();
        ASSERT_EQ(station.stored(station.uhf).size(), 3);
        station.recovering = true;
        ASSERT_TRUE(station.start(false, p.managed)) << station.failure.toStdString();
        EXPECT_FALSE(station.recoveryQuestion.contains(QStringLiteral("DL1ABC")))
            << station.recoveryQuestion.toStdString();
        ASSERT_TRUE(station.settleOnWhatCameBack(p.msPerKey, RealKeysStation::answerWhenMeant));
        if (!station.text(QStringLiteral("Label64")).startsWith(QStringLiteral("432")))
            station.type(QStringLiteral("②"), p.msPerKey);
        ASSERT_TRUE(station.settle());
        EXPECT_EQ(station.look().value("line").toStdString(), "");
        EXPECT_EQ(station.stored(station.uhf).mid(2).join(" | ").toStdString(), "DL1ABC 59 102 JN11AC 15:31");
    }
}

// A duplicate's box, and Down Down Up Delete typed blind at it for the QSO
// just stored: the delete reaches the disk before its question could be
// asked. Killed there and started again, the question comes back naming
// that QSO, and Yes deletes it, not the earlier QSO of the same call.
TEST(RealKeysTest, AStationKilledWithADeleteTypedAtADuplicatesBoxAsksItAgainWhenStartedAgain)
{
    for (const Pace& p : blindPaces()) {
        SCOPED_TRACE(traceOf(p));
        RealKeysStation station;
        const qint64 first = startShowingTheFirstSerial(station, p);
        ASSERT_GT(first, 0);
        station.type(QStringLiteral("↓ea3aaa 59101 jn11ab 15.30⏎↓↓↑⌦"), p.msPerKey);
        const auto deleteKept = [&] {
            QFile f(station.folder.file(QStringLiteral("Pendents.txt")));
            return f.open(QIODevice::ReadOnly)
                   && f.readAll().contains(QStringLiteral("\t%1\t").arg(first).toUtf8() + "\t\tM_BorrarQSO");
        };
        const QMap<QString, QString> whileDone = station.lookUntil([&](const QMap<QString, QString>& seen) {
            return seen.value("caught") == "1" && deleteKept();
        });
        ASSERT_TRUE(deleteKept()) << "the delete typed at the box was never kept; box: "
                                  << whileDone.value("box").toStdString();
        station.kill();
        station.recovering = true;
        ASSERT_TRUE(station.start(false, p.managed)) << station.failure.toStdString();
        EXPECT_TRUE(station.recoveryQuestion.contains(QStringLiteral("Se ha conservado 1 orden de borrar o anular un QSO")))
            << station.recoveryQuestion.toStdString();
        ASSERT_TRUE(station.settleOnWhatCameBack(p.msPerKey, RealKeysStation::answerWhenMeant));
        EXPECT_TRUE(station.boxes.contains(QStringLiteral("¿ Desea borrar el QSO con EA3AAA ?")))
            << station.boxes.join(" | ").toStdString();
        EXPECT_EQ(station.numbered(station.vhf).mid(2).join(" | ").toStdString(), "");
        EXPECT_EQ(station.stored(station.vhf).join(" | ").toStdString(),
                  "EA3AAA 59 001 JN11AA 15:00 | EA3BBB 59 001 JN11AA 15:00");
    }
}

// While another station holds the file, a line sent, then Down Down Up
// Delete Yes on it, and Down Down Up Annul Yes: on the QSO above it, the
// last once that line's QSO is gone. Killed with both kept and started
// again: the delete asks about the line's QSO and the annul about the one
// above, each once (the annul used to be aimed at the QSO deleted, and told
// as not done).
TEST(RealKeysTest, AStationKilledWithAnAnnulTypedBehindADeleteAnnulsTheQsoLeftAbove)
{
    for (const Pace& p : blindPaces()) {
        SCOPED_TRACE(traceOf(p));
        RealKeysStation station;
        const qint64 first = startShowingTheFirstSerial(station, p);
        ASSERT_GT(first, 0);
        station.type(QStringLiteral("↓xq1del 59101 jn11ab 15.01⏎"), p.msPerKey);
        ASSERT_TRUE(station.settle());
        station.holdFile(kUntilLetGo);
        station.type(QStringLiteral("↓xq2del 59102 jn11ab 15.02⏎↓↓↑⌦ⓢ↓↓↑⊘ⓢ"), p.msPerKey);
        const auto bothKept = [&] {
            QFile f(station.folder.file(QStringLiteral("Pendents.txt")));
            return f.open(QIODevice::ReadOnly) && f.readAll().contains("\tM_AnularQSO\t");
        };
        station.lookUntil([&](const QMap<QString, QString>&) { return bothKept(); });
        ASSERT_TRUE(bothKept()) << "the commands typed behind the line were never kept";
        const qsizetype before = station.boxes.size();
        killHeldAndStartAgain(station, p);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        // The line comes back unsent; what was typed behind it waits until he sends it.
        sendWhenItComesBack(station, QStringLiteral("xq2del 59102 jn11ab 15.02"), p);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        EXPECT_EQ(station.boxes.mid(before).join(" | ").toStdString(),
                  "¿ Desea borrar el QSO con XQ2DEL ? | ¿ Desea anular el QSO con XQ1DEL ?");
        EXPECT_EQ(station.stored(station.vhf).join(" | ").toStdString(),
                  "EA3AAA 59 001 JN11AA 15:00 | EA3BBB 59 001 JN11AA 15:00 | XQ1DEL 59 101 JN11AB 15:01 NUL");
    }
}

// While another station holds the file, a line sent and commands typed
// behind it on the QSOs it leaves: F7 (the next mode), an annul, a delete,
// a list switch, a line. Killed with them all kept and started again, the
// question names each as what it does (an F7 used to be told as an order to
// delete or annul a QSO), and once the line is sent each runs in the order
// typed on the QSO it was aimed at, behind any box the line raises.
struct CommandsBehind {
    const char* what;
    const char* behind;  // typed behind the line, on the QSOs it leaves
    int commands;        // the deletes and annuls the question tells
    int modes;           // the F7s it tells
    const char* boxes;   // asked once the line is sent
    const char* vhf;     // the QSOs typed, "CALL MODE [NUL]"
    const char* uhf;     // 432 MHz's, once chosen; null: not chosen
    const char* line = "xq2f7k 59102 jn11ab 15.02";  // the line sent
};

// Types each case's commands behind a line sent while another station holds
// the file, kills the station with them all kept and starts it again.
void expectCommandsRunAfterKill(const std::vector<CommandsBehind>& cases)
{
    const QString fields = QStringLiteral("[INDICATIU] || ' ' || coalesce([MODE], '') "
                                          "|| CASE WHEN [NUL] <> 0 THEN ' NUL' ELSE '' END");
    // What the question says of `n` of them, one or several.
    const auto said = [](int n, const char* one, const char* many) {
        return n == 1 ? QString::fromUtf8(one) : QString::fromUtf8(many).arg(n);
    };
    for (const Pace& p : blindPaces())
        for (const CommandsBehind& c : cases) {
            SCOPED_TRACE(traceOf(p) + ": " + c.what);
            RealKeysStation station;
            station.contest.mode(QStringLiteral("SSB"), QStringLiteral("S"))
                .mode(QStringLiteral("CW"), QStringLiteral("C"))
                .mode(QStringLiteral("FM"), QStringLiteral("F"));
            const qint64 first = startShowingTheFirstSerial(station, p);
            ASSERT_GT(first, 0);
            station.type(QStringLiteral("↓xq1f7k 59101 jn11ab 15.01⏎"), p.msPerKey);
            ASSERT_TRUE(station.settle());
            station.holdFile(kUntilLetGo);
            const QString behind = QString::fromUtf8(c.behind);
            station.type(u'↓' + QString::fromUtf8(c.line) + u'⏎' + behind, p.msPerKey);
            // Every F7 typed, kept.
            const qsizetype steps = behind.count(u'⒎');
            const auto allKept = [&] {
                QFile f(station.folder.file(QStringLiteral("Pendents.txt")));
                return f.open(QIODevice::ReadOnly) && f.readAll().count("\tF7\t") == steps;
            };
            station.lookUntil(
                [&](const QMap<QString, QString>& seen) { return seen.value("caught") == "1" && allKept(); });
            ASSERT_TRUE(allKept()) << "the commands typed behind the line were never all kept";
            const qsizetype before = station.boxes.size();
            killHeldAndStartAgain(station, p);
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            // Each named as what it does: an F7 is no delete or annul.
            const QString& asked = station.recoveryQuestion;
            EXPECT_TRUE(asked.contains(said(c.modes, "Se ha conservado 1 cambio de modo (F7) de un QSO",
                                            "Se han conservado %1 cambios de modo (F7) de QSO")))
                << asked.toStdString();
            EXPECT_EQ(asked.contains(QStringLiteral("de borrar o anular")), c.commands > 0) << asked.toStdString();
            if (c.commands > 0) {
                EXPECT_TRUE(asked.contains(said(c.commands, "Se ha conservado 1 orden de borrar o anular un QSO",
                                                "Se han conservado %1 órdenes de borrar o anular un QSO")))
                    << asked.toStdString();
            }
            // The line comes back unsent; what was typed behind it waits until he sends it.
            sendWhenItComesBack(station, QString::fromUtf8(c.line), p);
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            // A line typed behind the commands comes back once they are done.
            if (const qsizetype at = behind.indexOf(QStringLiteral("↓↓xq3")); at >= 0) {
                sendWhenItComesBack(station, behind.mid(at + 2).chopped(1), p);
                ASSERT_FALSE(::testing::Test::HasFatalFailure());
            }
            if (c.uhf) {
                station.type(QStringLiteral("②"), p.msPerKey);
                ASSERT_TRUE(station.settleOnWhatCameBack(p.msPerKey, RealKeysStation::answerWhenMeant));
                EXPECT_EQ(qsoLines(station.contest.db(), station.uhf, fields).join(" | ").toStdString(), c.uhf);
            }
            EXPECT_EQ(station.boxes.mid(before).join(" | ").toStdString(), c.boxes);
            EXPECT_EQ(qsoLines(station.contest.db(), station.vhf, fields).mid(2).join(" | ").toStdString(), c.vhf);
        }
}

// F7s on the line's QSO, and on the other list's last QSO behind a switch.
TEST(RealKeysTest, AStationKilledWithF7sTypedBehindALineStepsTheModeOfEachQsoMeant)
{
    expectCommandsRunAfterKill({
        {"F7 alone", "↓↓↑⒎", 0, 1, "", "XQ1F7K SSB | XQ2F7K CW", nullptr},
        {"F7 twice", "↓↓↑⒎⒎", 0, 2, "", "XQ1F7K SSB | XQ2F7K FM", nullptr},
        {"F7, a list switch and F7 on the other list's last QSO", "↓↓↑⒎②↓↓↑⒎", 0, 2, "", "XQ1F7K SSB | XQ2F7K CW",
         "DL1ABC SSB | DL1ABD CW"},
    });
}

// An F7 behind an annul, or behind a delete and an annul of the QSO left above.
TEST(RealKeysTest, AStationKilledWithAnF7TypedBehindADeleteOrAnAnnulStepsTheModeOfTheQsoMeant)
{
    expectCommandsRunAfterKill({
        {"an annul then F7", "↓↓↑⊘ⓢ⒎", 1, 1, "¿ Desea anular el QSO con XQ2F7K ?", "XQ1F7K SSB | XQ2F7K CW NUL",
         nullptr},
        {"a delete, an annul and F7 on the QSO left above", "↓↓↑⌦ⓢ↓↓↑⊘ⓢ⒎", 2, 1,
         "¿ Desea borrar el QSO con XQ2F7K ? | ¿ Desea anular el QSO con XQ1F7K ?", "XQ1F7K CW NUL", nullptr},
        {"a delete, an annul and F7 with moves between, then a line",
         "↓↓↑⌦ⓢ↓↓↑⊘ⓢ↓↓↓↑⒎↓↓xq3f7k 59103 jn11ab 15.03⏎", 2, 1,
         "¿ Desea borrar el QSO con XQ2F7K ? | ¿ Desea anular el QSO con XQ1F7K ?", "XQ1F7K CW NUL | XQ3F7K CW",
         nullptr},
    });
}

// The line sent out of hours raises its box first; a line typed behind the
// F7 takes the mode it set.
TEST(RealKeysTest, AStationKilledWithAnF7TypedBehindALineStepsItsModeBehindWhatTheLineRaises)
{
    expectCommandsRunAfterKill({
        {"F7, then a line that takes its mode", "↓↓↑⒎↓↓xq3f7k 59103 jn11ab 15.03⏎", 0, 1, "",
         "XQ1F7K SSB | XQ2F7K CW | XQ3F7K CW", nullptr},
        {"F7 behind a line out of hours", "↓↓↑⒎", 0, 1, "QSO fuera de horario", "XQ1F7K SSB | XQ2F7K CW", nullptr,
         "xq2f7k 59102 jn11ab 13.02"},
        {"an annul and F7 behind a line out of hours", "↓↓↑⊘ⓢ⒎", 1, 1,
         "QSO fuera de horario | ¿ Desea anular el QSO con XQ2F7K ?", "XQ1F7K SSB | XQ2F7K CW NUL", nullptr,
         "xq2f7k 59102 jn11ab 13.02"},
    });
}

// The same delete once its question is up: the operator read the
// duplicate's box and answered it, the delete's question showed, and the
// station was killed with it up. Started again, it asks again, and Yes
// deletes the duplicate alone.
TEST(RealKeysTest, AStationKilledWithADeletesQuestionUpAsksItAgainWhenStartedAgain)
{
    const QString question = QStringLiteral("¿ Desea borrar el QSO con EA3AAA ?");
    for (const Pace& p : blindPaces()) {
        SCOPED_TRACE(traceOf(p));
        RealKeysStation station;
        const qint64 first = startShowingTheFirstSerial(station, p);
        ASSERT_GT(first, 0);
        station.type(QStringLiteral("↓ea3aaa 59101 jn11ab 15.30⏎↓↓↑⌦"), p.msPerKey);
        ASSERT_TRUE(station.readBox().contains(QStringLiteral("EA3AAA")));
        station.type(QStringLiteral("⏎"), p.msPerKey);
        const QMap<QString, QString> asking =
            station.lookUntil([&](const QMap<QString, QString>& seen) { return seen.value("box") == question; });
        ASSERT_EQ(asking.value("box").toStdString(), question.toStdString());
        station.kill();
        const qsizetype before = station.boxes.size();
        station.recovering = true;
        ASSERT_TRUE(station.start(false, p.managed)) << station.failure.toStdString();
        EXPECT_TRUE(station.recoveryQuestion.contains(QStringLiteral("Se ha conservado 1 orden de borrar o anular un QSO")))
            << station.recoveryQuestion.toStdString();
        ASSERT_TRUE(station.settleOnWhatCameBack(p.msPerKey, RealKeysStation::answerWhenMeant));
        EXPECT_EQ(station.boxes.mid(before).count(question), 1) << station.boxes.join(" | ").toStdString();
        EXPECT_EQ(station.numbered(station.vhf).mid(2).join(" | ").toStdString(), "");
        EXPECT_EQ(station.stored(station.vhf).join(" | ").toStdString(),
                  "EA3AAA 59 001 JN11AA 15:00 | EA3BBB 59 001 JN11AA 15:00");
    }
}

// In the grid a value typed into a cell of a stored QSO, the cell still
// open, then Shift+F1 or Shift+F2: the value is taken into the QSO and the
// question names the QSO as it is now. It is asked once, and Yes deletes or
// annuls it (the question's box, taking the focus, used to write the cell
// behind the QSO read for it: the command then found it changed and asked
// again, and the sweep's operator, answering No to a second asking, had his
// Yes do nothing). A value the cell refuses (a time, a locator) has its box
// first, and his Return answers it, the value going back to the QSO's own;
// then the question, about the QSO as it stands, takes his Yes (the cell's
// box used to come over the question, and take the answer typed for it).
TEST(RealKeysTest, ACommandTypedWithACellOpenAsksOnceAboutTheQsoAsTyped)
{
    const struct {
        const char* keys;
        const char* cellBox;  // the cell's own box, answered first; none where null
        const char* question;
        const char* stored;
    } cases[] = {
        {"↑⇱→→xq9zz⌦", nullptr, "¿ Desea borrar el QSO con XQ9ZZ ?", "EA3AAA 59 001 JN11AA 15:00"},
        {"↑1601⌦", nullptr, "¿ Desea borrar el QSO con EA3BBB ?", "EA3AAA 59 001 JN11AA 15:00"},
        {"↑⇱→→xq9zz⊘", nullptr, "¿ Desea anular el QSO con XQ9ZZ ?",
         "EA3AAA 59 001 JN11AA 15:00 | XQ9ZZ 59 001 JN11AA 15:00 NUL"},
        {"↑16⌦", "Fecha / Hora errónea", "¿ Desea borrar el QSO con EA3BBB ?", "EA3AAA 59 001 JN11AA 15:00"},
        {"↑16⊘", "Fecha / Hora errónea", "¿ Desea anular el QSO con EA3BBB ?",
         "EA3AAA 59 001 JN11AA 15:00 | EA3BBB 59 001 JN11AA 15:00 NUL"},
        {"↑⇱→→→→→→→jn1⌦", "QTH Locator erróneo", "¿ Desea borrar el QSO con EA3BBB ?",
         "EA3AAA 59 001 JN11AA 15:00"},
        {"↑⇱→→→→→→→jn1⊘", "QTH Locator erróneo", "¿ Desea anular el QSO con EA3BBB ?",
         "EA3AAA 59 001 JN11AA 15:00 | EA3BBB 59 001 JN11AA 15:00 NUL"},
    };
    for (const Pace& p : blindPaces())
        for (const auto& c : cases) {
            SCOPED_TRACE(traceOf(p) + ": " + c.keys);
            RealKeysStation station;
            ASSERT_TRUE(station.start(false, p.managed)) << station.failure.toStdString();
            station.type(QString::fromUtf8(c.keys), p.msPerKey);
            std::string boxes = c.question;
            if (c.cellBox) {
                EXPECT_EQ(station.readBox().toStdString(), c.cellBox);
                station.type(QStringLiteral("⏎"), p.msPerKey);
                station.lookUntil([](const QMap<QString, QString>& seen) { return seen.value("box").startsWith(u'¿'); },
                                  5000);
                boxes = std::string(c.cellBox) + " | " + boxes;
            }
            EXPECT_EQ(station.readBox().toStdString(), c.question);
            station.type(QStringLiteral("ⓢ"), p.msPerKey);
            // Asked again, he says No, as the operator who meant one delete.
            if (station.waitForBox(2000).startsWith(u'¿')) {
                station.untilBoxShownFor(kReadingMs);
                station.type(QStringLiteral("ⓝ"), p.msPerKey);
            }
            EXPECT_TRUE(station.settle(20000)) << station.look().value("box").toStdString();
            EXPECT_EQ(station.boxes.join(" | ").toStdString(), boxes);
            EXPECT_EQ(station.stored(station.vhf).join(" | ").toStdString(), c.stored);
        }
}

// Up and Down again typed behind a line that came back, and a new line,
// paused in before its Enter: the keys wait for that line.
TEST(RealKeysTest, AStationKilledWithALineTypedBehindAMoveUpBringsItBackWhenStartedAgain)
{
    expectBroughtBackAfterKill({"behind a move up", Waits::BehindAMoveUp, blindPaces().at(0),
                                "xq3kil 59103 jn11ab 15.03", 2,
                                {"XQ1KIL 15:01", "XQ2KIL 13:02", "XQ3KIL 15:03", "XQ5KIL 15:05", "XQ4KIL 15:04"},
                                "xq5kil 59105 jn11ab 15.05", {}, {}, {"xq5kil 59105 jn11ab 15.05"}});
}
// Another station holds the whole file longer than the station waits for
// it, while the operator types QSOs blind in the grid: the station stays up
// through every key, and once the file is free each QSO is stored once, as
// typed.
TEST(RealKeysTest, QsosTypedInTheGridWhileAnotherStationHoldsTheFileLongAreAllStored)
{
    QString script;
    QStringList expected;
    for (int i = 1; i <= 4; ++i) {
        script += QStringLiteral("↓⇱→→xq%1lng⏎⏎⏎59⏎%2⏎jn11ab⏎").arg(i).arg(100 + i);
        expected << QStringLiteral("XQ%1LNG 59 %2 JN11AB 15:00").arg(i).arg(100 + i);
    }
    for (const Pace& p : blindPaces()) {
        SCOPED_TRACE(traceOf(p));
        RealKeysStation station;
        ASSERT_TRUE(station.start(false, p.managed)) << station.failure.toStdString();
        station.holdFile(6500);
        station.type(script, p.msPerKey);
        EXPECT_TRUE(station.settle(90000)) << "box: " << station.look().value("box").toStdString();
        EXPECT_EQ(station.stored(station.vhf).mid(2).join(" | ").toStdString(), expected.join(" | ").toStdString());
    }
}

// In the grid the QSO is stored as its callsign's Enter is typed, and the
// cursor stays on it for the rest of its cells: "Siguiente nº" shows at once
// the number the next QSO is stored with, not the one just taken; a row
// started by its time alone is still the QSO about to be worked. In quick
// entry likewise before Down.
TEST(RealKeysTest, TheSerialShownOnceAQsoIsStoredIsTheNextQsos)
{
    struct Step {
        const char* keys;
        qint64 shown;  // after the keys, counted from the serial shown first
    };
    const std::vector<Step> grid = {{"1501⏎", 0}, {"xq1shw⏎", 1}, {"⇥⇥⇥101⏎jn11ab⏎⇥⇥⏎", 1}, {"1502⏎xq2shw⏎", 2}};
    const std::vector<Step> quick = {{"↓xq1shw 59101 jn11ab 15.01⏎", 1}, {"↓", 1}, {"xq2shw 59102 jn11ab 15.02⏎", 2}};
    for (const bool quickEntry : {false, true}) {
        SCOPED_TRACE(quickEntry ? "quick entry" : "grid");
        const Pace p{15, false, true};
        RealKeysStation station;
        ASSERT_TRUE(station.start(quickEntry, p.managed)) << station.failure.toStdString();
        const qint64 first = station.text(QStringLiteral("Label20")).toLongLong();
        ASSERT_GT(first, 0);
        for (const Step& step : quickEntry ? quick : grid) {
            SCOPED_TRACE(step.keys);
            station.type(QString::fromUtf8(step.keys), p.msPerKey);
            ASSERT_TRUE(station.settle());
            EXPECT_EQ(station.text(QStringLiteral("Label20")).toLongLong(), first + step.shown);
        }
        expectNumberedFrom(station, first, {"XQ1SHW 15:01", "XQ2SHW 15:02"});
    }
}

// Quick entry typed blind while another station holds the whole file longer
// than the station waits: new lines, an earlier QSO's time changed, a list
// switch and a line for the list chosen. Once the file is free each QSO is
// stored once, on its list, numbered as shown, and the serial shown next is
// the one the list stores next.
TEST(RealKeysTest, LinesTypedWhileTheFileIsHeldLongWithAnEditAndAListSwitchAreEachStoredOnceOnTheirList)
{
    for (const Pace& p : blindPaces()) {
        SCOPED_TRACE(traceOf(p));
        RealKeysStation station;
        const qint64 first = startShowingTheFirstSerial(station, p);
        ASSERT_GT(first, 0);
        station.type(QStringLiteral("↓xq1qlk 59001 jn11ab 15.01⏎"), p.msPerKey);
        ASSERT_TRUE(station.settle());
        station.holdFile(6500);
        station.type(QStringLiteral("↓xq2qlk 59002 jn11ac 15.02⏎↓xq3qlk 59003 jn11ad 15.03⏎↑15.12⏎↓↓"
                                    "②↓xq4qlk 59001 jo30aa 15.04⏎"),
                     p.msPerKey);
        station.lookUpAndSendWhatCameBack(p.msPerKey);
        expectNumberedFrom(station, first, {"XQ1QLK 15:01", "XQ2QLK 15:12", "XQ3QLK 15:03"});
        EXPECT_EQ(station.numbered(station.uhf).mid(2).join(" | ").toStdString(), "3 003 XQ4QLK 15:04");
        // On the new QSO's line, where the operator reads it.
        station.type(QStringLiteral("↓"), p.msPerKey);
        ASSERT_TRUE(station.settle());
        EXPECT_EQ(station.text(QStringLiteral("Label20")).toStdString(), "004");
    }
}

// Another station holds the whole file from before the station starts, for
// longer than the station waits: the log opens once the file is free, and
// the first QSOs typed, in quick entry and in the grid, are stored as typed.
TEST(RealKeysTest, TheFirstQsosAfterStartingWhileTheFileIsHeldLongAreStored)
{
    for (const bool quickEntry : {true, false}) {
        SCOPED_TRACE(quickEntry ? "quick entry" : "the grid");
        for (const Pace& p : blindPaces()) {
            SCOPED_TRACE(traceOf(p));
            RealKeysStation station;
            station.holdFile(6500);
            ASSERT_TRUE(station.start(quickEntry, p.managed)) << station.failure.toStdString();
            station.type(quickEntry ? QStringLiteral("↓xq1fst 59001 jn11ab 15.01⏎↓xq2fst 59002 jn11ac 15.02⏎")
                                    : QStringLiteral("1501⏎xq1fst⏎⇥⇥⇥001⏎jn11ab⏎⇥⇥⏎1502⏎xq2fst⏎⇥⇥⇥002⏎jn11ac⏎⇥⇥⏎"),
                         p.msPerKey);
            ASSERT_TRUE(station.settle());
            EXPECT_EQ(station.numbered(station.vhf).mid(2).join(" | ").toStdString(),
                      "3 003 XQ1FST 15:01 | 4 004 XQ2FST 15:02");
            EXPECT_EQ(station.boxes.join(" | ").toStdString(), "");
        }
    }
}

// Another station holds the whole file longer than the station waits, from
// before the Down to the next QSO or from just after it, while the operator
// types QSOs blind in the grid after one stored: neither the row change nor
// the row's start raises a box, whose answer the keys typed blind would take,
// leaving the cells after it out of place. Once the file is free each QSO is
// stored whole, as typed, and no QSO stored before changes.
TEST(RealKeysTest, QsosTypedInTheGridWhileTheFileIsHeldFromTheRowChangeOnAreStoredWhole)
{
    const QString qsos = QStringLiteral("xq1lng⏎⏎⏎59⏎101⏎jn11ab⏎"
                                        "↓⇱→→xq2lng⏎⏎⏎59⏎102⏎jn11ab⏎↓⇱→→xq3lng⏎⏎⏎59⏎103⏎jn11ab⏎");
    const struct {
        const char* what;
        QString beforeTheHold;
    } cases[] = {{"held from before the Down", ""}, {"held once the new row is current", "↓⇱→→"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Pace& p : blindPaces()) {
            SCOPED_TRACE(traceOf(p));
            RealKeysStation station;
            ASSERT_TRUE(station.start(false, p.managed)) << station.failure.toStdString();
            station.type(QStringLiteral("⇱→→xq0lng⏎⏎⏎59⏎100⏎jn11ab⏎") + c.beforeTheHold, p.msPerKey);
            ASSERT_TRUE(station.settle());
            station.holdFile(6500);
            station.type(c.beforeTheHold.isEmpty() ? QStringLiteral("↓⇱→→") + qsos : qsos, p.msPerKey);
            EXPECT_TRUE(station.settle(90000)) << "box: " << station.look().value("box").toStdString();
            EXPECT_EQ(station.stored(station.vhf).join(" | ").toStdString(),
                      "EA3AAA 59 001 JN11AA 15:00 | EA3BBB 59 001 JN11AA 15:00 | XQ0LNG 59 100 JN11AB 15:00 | "
                      "XQ1LNG 59 101 JN11AB 15:00 | XQ2LNG 59 102 JN11AB 15:00 | XQ3LNG 59 103 JN11AB 15:00");
            EXPECT_EQ(station.boxes.join(" | ").toStdString(), "");
        }
    }
}

// A wrong mode typed in the grid, and text typed blind at its box: given
// back into the mode cell, it raises the box once more, not once a key, and
// the rest stands untaken in the locator cell; so too while another station
// holds the file as it comes back, the letter judged only once the file is
// free. Each box is answered once, and the QSO stays as stored.
TEST(RealKeysTest, TextTypedAtAWrongModesBoxRaisesItOnceMoreNotOnceAKey)
{
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "another station holding the file" : "the file free");
        for (const Pace& p : blindPaces()) {
            SCOPED_TRACE(traceOf(p));
            RealKeysStation station;
            ASSERT_TRUE(station.start(false, p.managed)) << station.failure.toStdString();
            station.type(QStringLiteral("⇱→→xq0lng⏎⏎⏎59⏎100⏎jn11ab⏎"), p.msPerKey);
            ASSERT_TRUE(station.settle());
            station.type(QStringLiteral("x"), p.msPerKey);
            ASSERT_EQ(station.waitForBox(), "Modo de transmisión inexistente");
            if (held)
                station.holdFile(2500);
            station.type(QStringLiteral("qz9⏎"), p.msPerKey);
            ASSERT_EQ(station.waitForBox(), "Modo de transmisión inexistente");
            station.type(QStringLiteral("⏎"), p.msPerKey);
            ASSERT_TRUE(station.settle(20000)) << station.boxes.join(" | ").toStdString();
            EXPECT_EQ(station.boxes.size(), 2) << station.boxes.join(" | ").toStdString();
            EXPECT_EQ(station.look().value("cell").toStdString(), "z9");
            EXPECT_TRUE(station.stored(station.vhf).contains("XQ0LNG 59 100 JN11AB 15:00"))
                << station.stored(station.vhf).join(" | ").toStdString();
        }
    }
}

// Down from the last row's mode cell begins a new row in the mode column;
// a letter no mode of the contest has, typed there and its box let go with
// Esc, leaves it without one; the QSO then typed into that row, and the
// next one, are stored with a mode all the same.
TEST(RealKeysTest, AQsoBegunInTheModeColumnIsStoredWithAMode)
{
    for (const bool managed : {false, true}) {
        SCOPED_TRACE(managed ? "under a window manager" : "on bare X");
        RealKeysStation station;
        ASSERT_TRUE(station.start(false, managed)) << station.failure.toStdString();
        station.type(QStringLiteral("↑"), 15);
        QMap<QString, QString> seen = station.look();
        for (int i = 0; i < 20 && seen.value("column").compare("MODE", Qt::CaseInsensitive) != 0; ++i) {
            station.type(QStringLiteral("→"), 15);
            seen = station.look();
        }
        ASSERT_EQ(seen.value("column").toUpper().toStdString(), "MODE");
        ASSERT_EQ(seen.value("row").toStdString(), "EA3BBB");
        station.type(QStringLiteral("↓x"), 15);
        ASSERT_EQ(station.waitForBox().toStdString(), "Modo de transmisión inexistente");
        station.type(QStringLiteral("⎋"), 15);
        ASSERT_TRUE(station.settle()) << station.boxes.join(" | ").toStdString();
        station.type(QStringLiteral("⇱→→xq1ddd⏎⏎⏎59⏎101⏎jn11ab⏎↓⇱→→xq1eee⏎⏎⏎59⏎102⏎jn11ac⏎"), 15);
        station.waitForKeysHandled(15, [](const QString&) { return QStringLiteral("⏎"); });
        ASSERT_TRUE(station.settle()) << station.boxes.join(" | ").toStdString();
        const QStringList stored = station.stored(station.vhf);
        EXPECT_TRUE(stored.contains("XQ1DDD 59 101 JN11AB 15:00") && stored.contains("XQ1EEE 59 102 JN11AC 15:00"))
            << stored.join(" | ").toStdString();
        const QString withoutMode =
            station.contest.db()
                .scalar("SELECT group_concat(coalesce([INDICATIU], '?'), ' ') FROM [QSO] WHERE [ID LLISTA] = ? "
                        "AND coalesce(trim([MODE]), '') = ''",
                        {station.vhf})
                .toString();
        EXPECT_EQ(withoutMode.toStdString(), "") << "stored without a mode";
    }
}


// A long list, 3,000 QSOs more than the rows a station keeps read, and
// another station holding the whole file. The operator goes up from the
// new QSO's line past the rows read, puts right an old QSO's locator, goes
// down again and logs a new QSO, in quick entry or in the grid. The keys
// that reach a QSO never read wait for the file; meanwhile, in quick entry,
// what he typed is on disk, the correction named by its QSO's number.
// Freed, each lands once on the QSO meant. Killed during the hold and
// started again, the line and the correction come back, named in the
// question, and land as meant (the disk kept nothing typed on a QSO never
// read until the file was free).
// Starts `station` on its 144 MHz list with `more` QSOs added by SQL after
// its two (numbered 3 on, "XQ<n>H", JN11AA), its figures counted.
void startOnAListOf(RealKeysStation& station, int more, bool quickEntry, bool managed)
{
    station.contest.db().exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "INSERT INTO [QSO] ([ID LLISTA], [NUM QSO], [INDICATIU], [INDICATIU NET], [DATA], "
                       "[HORA], [RST ENVIAT], [CONTROL ENVIAT], [RST REBUT], [CONTROL REBUT], "
                       "[QTH LOCATOR], [GRID], [MODE], [PUNTS], [NUL], [REPETIT]) "
                       "SELECT ?, i, 'XQ' || i || 'H', 'XQ' || i || 'H', '2026-07-04', '15:00:00', '59', "
                       "printf('%03d', i), '59', '001', 'JN11AA', 'JN11', 'SSB', 1, 0, 0 FROM n"),
        {more + 2, station.vhf});
    ASSERT_TRUE(station.start(quickEntry, managed)) << station.failure.toStdString();
    // The list's figures counted first: the count would wait for the file too.
    QElapsedTimer counting;
    counting.start();
    while (station.text(QStringLiteral("Label2")).endsWith(u'…') && counting.elapsed() < 30000)
        QThread::msleep(50);
    ASSERT_TRUE(station.settle());
}

// "CALL LOCATOR" of the 144 MHz list's QSO numbered `number`, "" for none.
std::string callAndLocator(const RealKeysStation& station, qint64 number)
{
    return station.contest.db()
        .scalar(QStringLiteral("SELECT [INDICATIU] || ' ' || [QTH LOCATOR] FROM [QSO] "
                               "WHERE [ID LLISTA] = ? AND [NUM QSO] = ?"),
                {station.vhf, number})
        .toString()
        .toStdString();
}

// How many QSOs of the 144 MHz list hold `where`.
int qsosWhere(const RealKeysStation& station, const QString& where)
{
    return station.contest.db()
        .scalar(QStringLiteral("SELECT count(*) FROM [QSO] WHERE [ID LLISTA] = ? AND (%1)").arg(where), {station.vhf})
        .toInt();
}

TEST(RealKeysTest, KeysTypedOnQsosNeverReadWhileTheFileIsHeldLandOnTheQsosMeant)
{
    constexpr int kMore = 3000;
    constexpr int kUp = 80;  // past the rows read at the foot, within those followed
    struct Case {
        const char* what;
        bool quickEntry;
        bool killed;
    };
    const std::vector<Case> cases{
        {"quick entry, freed", true, false}, {"quick entry, killed", true, true}, {"grid, freed", false, false}};
    const QString up(kUp, u'↑');
    const QString down(kUp, u'↓');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (qEnvironmentVariableIsSet("KX_CASE") && qEnvironmentVariable("KX_CASE") != QString::fromUtf8(c.what)) continue;
        for (const Pace& p : blindPaces()) {
            SCOPED_TRACE(traceOf(p));
            RealKeysStation station;
            ASSERT_NO_FATAL_FAILURE(startOnAListOf(station, kMore, c.quickEntry, p.managed));
            const qint64 meant = kMore + 3 - kUp;  // the QSO kUp rows above the new QSO's line
            const auto storedNow = [&](qint64 number) { return callAndLocator(station, number); };
            station.holdFile(kUntilLetGo);
            if (c.quickEntry)
                station.type(up + QStringLiteral("jn22bb⏎") + down + QStringLiteral("xq9hld 59101 jn11ab 15.01⏎"),
                             p.msPerKey);
            else
                station.type(up + QStringLiteral("⇱→→→→→→→jn22bb⏎") + down
                                 + QStringLiteral("⇱→→xq9hld⏎⏎⏎59⏎101⏎jn11ab⏎"),
                             p.msPerKey);
            if (c.quickEntry) {
                const auto onDisk = [&] {
                    QFile f(station.folder.file(QStringLiteral("Pendents.txt")));
                    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("(no file)");
                };
                EXPECT_TRUE(keptInTime(station, "xq9hld 59101 jn11ab 15.01")) << "the line was never kept: " << onDisk();
                EXPECT_TRUE(keptInTime(station, QStringLiteral("\t%1\tjn22bb").arg(meant).toUtf8()))
                    << "the correction was never kept for its QSO: " << onDisk();
            }
            if (c.killed) {
                station.kill();
                station.letGoOfFile();
                station.waitForFileFree();
                EXPECT_EQ(storedNow(meant), QStringLiteral("XQ%1H JN11AA").arg(meant).toStdString());
                station.recovering = true;
                ASSERT_TRUE(station.start(false, p.managed)) << station.failure.toStdString();
                EXPECT_TRUE(station.recoveryQuestion.contains(
                    QStringLiteral("Se ha conservado 1 línea tecleada y aún no guardada (XQ9HLD):")))
                    << station.recoveryQuestion.toStdString();
                EXPECT_TRUE(station.recoveryQuestion.contains(
                    QStringLiteral("Se ha conservado 1 corrección de un QSO anterior: se hará al abrir su log.")))
                    << station.recoveryQuestion.toStdString();
                const QMap<QString, QString> back = station.lookUntil([](const QMap<QString, QString>& seen) {
                    return seen.value("caught") == "1" && seen.value("line") == "xq9hld 59101 jn11ab 15.01";
                });
                ASSERT_EQ(back.value("line").toStdString(), "xq9hld 59101 jn11ab 15.01");
                station.type(QStringLiteral("⏎"), p.msPerKey);
            } else {
                station.letGoOfFile();
            }
            ASSERT_TRUE(station.settleOnWhatCameBack(p.msPerKey, RealKeysStation::answerWhenMeant, 90000))
                << station.boxes.join(" | ").toStdString();
            EXPECT_EQ(station.boxes.join(" | ").toStdString(), "");
            EXPECT_EQ(storedNow(meant), QStringLiteral("XQ%1H JN22BB").arg(meant).toStdString());
            EXPECT_EQ(storedNow(meant - 1), QStringLiteral("XQ%1H JN11AA").arg(meant - 1).toStdString());
            EXPECT_EQ(storedNow(meant + 1), QStringLiteral("XQ%1H JN11AA").arg(meant + 1).toStdString());
            EXPECT_EQ(storedNow(kMore + 3), "XQ9HLD JN11AB");
            EXPECT_EQ(qsosWhere(station, QStringLiteral("1")), kMore + 3);
            EXPECT_EQ(qsosWhere(station, QStringLiteral("[QTH LOCATOR] = 'JN22BB'")), 1);
            EXPECT_FALSE(QFile::exists(station.folder.file(QStringLiteral("Pendents.txt"))));
        }
    }
}

// The grid, the whole file held by another station: the operator corrects
// a QSO read before and one far up never read, deletes a third and logs a
// new QSO, all waiting for the file, and the station is killed. Started
// again, the question tells what was kept; once the file is free each value
// lands on the QSO it was typed on, once, and the delete is done. The QSO
// read before the crash is checked as read then: changed by another station
// meanwhile, the write is refused and told, as any grid write on it is.
// Deleted meanwhile, the keys typed from it are not done, and that is told.
// Killed instead once the file is free, while the keys held run and the new
// QSO's call (a duplicate) has raised its box, the keys behind that box are
// done once, before the kill or after the restart, on the cells meant.
TEST(RealKeysTest, CellsTypedInTheGridWhileTheFileIsHeldOutliveAKill)
{
    constexpr int kMore = 3000;
    constexpr int kUp = 80;  // past the rows read at the foot
    // What another station does to the QSO read, while the station is dead.
    enum class Meanwhile { Nothing, Changed, Deleted };
    // When the station is killed: during the hold, or once the file is
    // free, while the keys held are being done.
    enum class Kill { WhileHeld, WhileDone };
    struct Case {
        const char* what;
        Meanwhile meanwhile;
        Kill kill;
    };
    const std::vector<Case> cases{
        {"nothing changed meanwhile", Meanwhile::Nothing, Kill::WhileHeld},
        {"the QSO read changed meanwhile", Meanwhile::Changed, Kill::WhileHeld},
        {"the QSO read deleted meanwhile", Meanwhile::Deleted, Kill::WhileHeld},
        {"killed once the file is free, the keys held being done", Meanwhile::Nothing, Kill::WhileDone}};
    const qint64 read = kMore + 1;  // two rows above the new QSO's line
    const qint64 far = read - kUp;
    const qint64 deleted = kMore;  // three rows above
    const qint64 logged = kMore + 3;
    // ↑↑ onto QSO `read`, its locator; 80 ↑ more onto `far`, its locator;
    // back down to `deleted`, deleted, the question answered (Alt+S); down
    // to the new QSO's line and a QSO there, its "b⏎" the last typed.
    const auto keysLogging = [&](const QString& call) {
        return QStringLiteral("↑↑⇱→→→→→→→jn33cc⏎") + QString(kUp, u'↑') + QStringLiteral("⇱→→→→→→→jn22bc⏎")
               + QString(kUp - 1, u'↓') + QStringLiteral("⌦ⓢ↓↓↓⇱→→") + call + QStringLiteral("⏎⏎⏎59⏎101⏎jn11ab⏎");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (qEnvironmentVariableIsSet("KX_CASE") && qEnvironmentVariable("KX_CASE") != QString::fromUtf8(c.what))
            continue;
        const bool whileDone = c.kill == Kill::WhileDone;
        // Done once the file is free, the new QSO, a duplicate, raises its box.
        const QString call = whileDone ? QStringLiteral("EA3AAA") : QStringLiteral("XQ9HLD");
        const QString keys = keysLogging(call.toLower());
        for (const Pace& p : blindPaces()) {
            SCOPED_TRACE(traceOf(p));
            RealKeysStation station;
            ASSERT_NO_FATAL_FAILURE(startOnAListOf(station, kMore, false, p.managed));
            station.holdFile(kUntilLetGo);
            station.type(keys, p.msPerKey);
            const auto onDisk = [&] {
                QFile f(station.folder.file(QStringLiteral("Pendents.txt")));
                return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("(no file)");
            };
            // The last keys typed (b, Enter) kept behind all the others.
            EXPECT_TRUE(keptInTime(station, "66:0:62 16777220:0:0d\r\n")) << onDisk();
            if (whileDone) {
                // Killed as soon as the disk follows the file freed: the keys
                // held are still being done.
                const std::string held = onDisk();
                station.letGoOfFile();
                QElapsedTimer freed;
                freed.start();
                while (onDisk() == held && freed.elapsed() < 60000)
                    QThread::msleep(1);
            }
            const bool keptAtKill = onDisk().find("\t\tgridkeys\t") != std::string::npos;
            station.kill();
            if (!whileDone)
                station.letGoOfFile();
            station.waitForFileFree();
            if (!whileDone) {
                EXPECT_EQ(callAndLocator(station, read), QStringLiteral("XQ%1H JN11AA").arg(read).toStdString());
            }
            if (c.meanwhile == Meanwhile::Changed)
                station.contest.db().exec(QStringLiteral("UPDATE [QSO] SET [QTH LOCATOR] = 'JN44DD' "
                                                         "WHERE [ID LLISTA] = ? AND [NUM QSO] = ?"),
                                          {station.vhf, read});
            if (c.meanwhile == Meanwhile::Deleted)
                station.contest.db().exec(QStringLiteral("DELETE FROM [QSO] WHERE [ID LLISTA] = ? AND [NUM QSO] = ?"),
                                          {station.vhf, read});
            const qsizetype before = station.boxes.size();
            station.recovering = true;
            ASSERT_TRUE(station.start(false, p.managed)) << station.failure.toStdString();
            // What was left of the keys at the kill is told.
            EXPECT_EQ(station.recoveryQuestion.contains(
                          QStringLiteral("Se ha conservado lo tecleado en la tabla mientras otro puesto escribía en el log")),
                      keptAtKill)
                << station.recoveryQuestion.toStdString();
            if (!whileDone) {
                EXPECT_TRUE(
                    station.recoveryQuestion.contains(QStringLiteral("Se ha conservado 1 orden de borrar o anular un QSO")))
                    << station.recoveryQuestion.toStdString();
            }
            ASSERT_TRUE(station.settleOnWhatCameBack(p.msPerKey, RealKeysStation::answerWhenMeant, 90000))
                << station.boxes.join(" | ").toStdString();
            const std::string boxes = station.boxes.mid(before).join(" | ").toStdString();
            // Refused as read before the crash and told, read again, the
            // value typed goes in again on the QSO as it now stands, as the
            // grid takes a value typed on past a refusal.
            const std::string deleteAsked = "¿ Desea borrar el QSO con XQ3000H ?";
            if (c.meanwhile == Meanwhile::Deleted) {
                EXPECT_EQ(boxes, QStringLiteral("El QSO %1, donde se tecleó en la tabla mientras otro puesto escribía "
                                                "en el log, ya no está: no se ha hecho nada de lo tecleado.")
                                     .arg(read)
                                     .toStdString());
                EXPECT_EQ(callAndLocator(station, far), QStringLiteral("XQ%1H JN11AA").arg(far).toStdString());
                EXPECT_EQ(callAndLocator(station, deleted), QStringLiteral("XQ%1H JN11AA").arg(deleted).toStdString());
                EXPECT_EQ(qsosWhere(station, QStringLiteral("1")), kMore + 1);
                EXPECT_FALSE(QFile::exists(station.folder.file(QStringLiteral("Pendents.txt"))));
                continue;
            }
            if (c.meanwhile == Meanwhile::Changed)
                EXPECT_EQ(boxes,
                          "No se ha podido guardar el QSO. Otro puesto ha cambiado o borrado este QSO; se muestra como "
                          "está ahora. | "
                              + deleteAsked);
            else if (!whileDone)
                EXPECT_EQ(boxes, deleteAsked);
            else  // what was not yet done before the kill asks or tells again
                for (const QString& box : station.boxes.mid(before))
                    EXPECT_TRUE(box.toStdString() == deleteAsked || box.startsWith("QSO REPETIDO")) << boxes;
            EXPECT_EQ(callAndLocator(station, read), QStringLiteral("XQ%1H JN33CC").arg(read).toStdString());
            EXPECT_EQ(callAndLocator(station, far), QStringLiteral("XQ%1H JN22BC").arg(far).toStdString()) << boxes;
            EXPECT_EQ(callAndLocator(station, far + 1), QStringLiteral("XQ%1H JN11AA").arg(far + 1).toStdString());
            EXPECT_EQ(callAndLocator(station, deleted), "") << boxes;
            EXPECT_EQ(callAndLocator(station, logged), call.toStdString() + " JN11AB") << boxes;
            EXPECT_EQ(station.contest.db()
                          .scalar(QStringLiteral("SELECT [CONTROL REBUT] FROM [QSO] WHERE [ID LLISTA] = ? AND [NUM QSO] = ?"),
                                  {station.vhf, logged})
                          .toString()
                          .toStdString(),
                      "101")
                << boxes;
            EXPECT_EQ(qsosWhere(station, QStringLiteral("1")), kMore + 2);
            EXPECT_EQ(qsosWhere(station, QStringLiteral("[QTH LOCATOR] IN ('JN22BC', 'JN33CC') OR [INDICATIU] = '%1'")
                                             .arg(call)),
                      whileDone ? 4 : 3);
            EXPECT_FALSE(QFile::exists(station.folder.file(QStringLiteral("Pendents.txt"))));
        }
    }
}

// A fresh station whose 144 MHz list the operator empties, Up Delete Yes on
// each of its QSOs, the file free; then, while another station holds the
// file, a line sent, Down Down Up Delete Yes on it, `command` typed the same
// way on the QSO above it, none by then, and a line.
void deleteEveryQsoThenTypeHeld(RealKeysStation& station, const Pace& p, const QString& command)
{
    ASSERT_TRUE(station.start(true, p.managed)) << station.failure.toStdString();
    for (const char* call : {"EA3BBB", "EA3AAA"}) {
        station.type(QStringLiteral("↑⌦"), p.msPerKey);
        ASSERT_EQ(station.readBox().toStdString(), std::string("¿ Desea borrar el QSO con ") + call + " ?");
        station.type(QStringLiteral("ⓢ"), p.msPerKey);
        ASSERT_TRUE(station.settle());
    }
    ASSERT_EQ(station.stored(station.vhf).join(" | ").toStdString(), "");
    station.holdFile(kUntilLetGo);
    station.type(QStringLiteral("↓xq1del 59101 jn11ab 15.01⏎↓↓↑⌦ⓢ") + command
                     + QStringLiteral("↓xq2new 59102 jn11ac 15.02⏎"),
                 p.msPerKey);
}

// The list emptied, and while another station holds the file a line sent,
// Down Down Up Delete Yes on it, then a command typed the same way on the
// QSO above it, none by then, and a line. Up leaves the cursor on the new
// QSO's line, the list's first QSO not yet worked: a delete or an annul
// finds no QSO there, as on any new QSO's line (it used to ask about that
// blank QSO, and the annul then stood on the QSO typed next). Killed with
// the command and the line kept on disk and started again, the line comes
// back and is sent: the delete asks again and deletes it; the command,
// aimed at the QSO Up reached once that one was gone, finds none and he is
// told what was not done (it used to go silently). The line typed behind
// it is stored either way.
//
// Each case a test of its own: one types at two paces and is killed and
// started again, and all of them in one took about the test's whole time
// limit on a loaded machine.
struct CommandBehindADelete {
    const char* name;
    const char* what;
    const char* command;  // typed on the QSO above the one deleted
    const char* kept;     // killed once the disk holds this of it; null: not killed
    const char* told;     // how the message that it was not done begins, once killed
};
const CommandBehindADelete kCommandsBehindADelete[] = {
    {"AnAnnul", "an annul", "↓↓↑⊘ⓢ", nullptr, nullptr},
    {"ADelete", "a delete", "↓↓↑⌦ⓢ", nullptr, nullptr},
    {"AnAnnulKept", "an annul kept", "↓↓↑⊘ⓢ", "\tM_AnularQSO\t", "No se ha anulado ni recuperado el QSO"},
    {"TheNextModeKept", "the next mode kept", "↓↓↑⒎", "\tF7\t", "No se ha cambiado el modo del QSO"},
    {"ADeleteKept", "a delete kept", "↓↓↑⌦ⓢ", "\tM_BorrarQSO\t", "No se ha borrado el QSO"},
};

void PrintTo(const CommandBehindADelete& c, std::ostream* os)
{
    *os << c.what;
}

class ACommandTypedBehindTheDeleteOfAListsLastQso : public ::testing::TestWithParam<CommandBehindADelete> {};

TEST_P(ACommandTypedBehindTheDeleteOfAListsLastQso, ActsOnNoQsoAndLosesNothingBehindIt)
{
    const CommandBehindADelete& c = GetParam();
    SCOPED_TRACE(c.what);
    for (const Pace& p : blindPaces()) {
        SCOPED_TRACE(traceOf(p));
        RealKeysStation station;
        deleteEveryQsoThenTypeHeld(station, p, QString::fromUtf8(c.command));
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        const qsizetype before = 2;  // the questions of the deletes that emptied the list
        if (!c.kept) {
            station.lookUntil([](const QMap<QString, QString>& seen) { return seen.value("caught") == "1"; });
            station.letGoOfFile();
        } else {
            const auto allKept = [&] {
                QFile f(station.folder.file(QStringLiteral("Pendents.txt")));
                const QByteArray kept = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                // The delete of the line's QSO is kept too.
                return kept.count(c.kept) >= (QByteArray(c.kept) == "\tM_BorrarQSO\t" ? 2 : 1)
                       && kept.contains("xq2new 59102 jn11ac 15.02");
            };
            station.lookUntil([&](const QMap<QString, QString>&) { return allKept(); });
            ASSERT_TRUE(allKept()) << "what was typed behind the line was never kept";
            killHeldAndStartAgain(station, p);
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            sendWhenItComesBack(station, QStringLiteral("xq1del 59101 jn11ab 15.01"), p);
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
        }
        station.lookUpAndSendWhatCameBack(p.msPerKey);
        const QStringList shown = station.boxes.mid(before);
        EXPECT_EQ(shown.value(0).toStdString(), "¿ Desea borrar el QSO con XQ1DEL ?") << shown.join(" | ").toStdString();
        EXPECT_EQ(shown.size(), c.told ? 2 : 1) << shown.join(" | ").toStdString();
        if (c.told) {
            EXPECT_TRUE(shown.value(1).startsWith(QString::fromUtf8(c.told))) << shown.join(" | ").toStdString();
        }
        EXPECT_EQ(station.stored(station.vhf).join(" | ").toStdString(), "XQ2NEW 59 102 JN11AC 15:02");
    }
}

INSTANTIATE_TEST_SUITE_P(RealKeysTest, ACommandTypedBehindTheDeleteOfAListsLastQso,
                         ::testing::ValuesIn(kCommandsBehindADelete),
                         [](const ::testing::TestParamInfo<CommandBehindADelete>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kx::test
