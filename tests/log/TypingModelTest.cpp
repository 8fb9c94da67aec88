// Key scripts made from a seed, typed through the window system into a
// station as an operator who answers every box blind in the same burst and
// as one who answers each box once he has read it, typing on meanwhile;
// bare and under a window manager. The QSO table afterwards, field by
// field, against what the operator meant: the same script applied to plain
// lists of QSOs, with no box and no waiting.
#include "BurstTyping.h"
#include "OperatorModel.h"
#include "RealKeys.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlRecord>
#include <QThread>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kx::test {
namespace {

struct Typist {
    bool reacting;
    bool managed;
    int msPerKey;
    // Reacting, he answers every box he saw, gone or answered meanwhile too
    // (RealKeysStation::answersEveryBoxSeen).
    bool everyBoxSeen = false;
    // Reacting, he takes from 120 to 700 ms to read a box, drawn anew for
    // each from the seed (RealKeysStation::lookUpVaries).
    bool lookUpVaries = false;
};

// A pause this long is the operator looking up, as the program counts it.
constexpr int kLookingUpMs = 600;

std::string traceOf(quint32 seed, const Typist& t)
{
    return "seed " + std::to_string(seed) +
           (t.everyBoxSeen   ? ", answering every box he saw"
            : t.lookUpVaries ? ", reading each box in his own time"
            : t.reacting     ? ", reading each box"
                             : ", blind") +
           ", " + paceOf(t.msPerKey, t.managed);
}

// The QSOs of the station's lists as stored, each list by NUM QSO: the
// serial sent must be that number, and the numbers must not repeat.
QList<MeantQso> storedQsos(const RealKeysStation& station)
{
    QList<MeantQso> out;
    for (const QSqlRecord& r : station.contest.db().select(
             "SELECT [ID LLISTA], [NUM QSO], [INDICATIU], [RST ENVIAT], [RST REBUT], [CONTROL ENVIAT], "
             "[CONTROL REBUT], [QTH LOCATOR], [DATA], [HORA], [MODE], [NUL], [REPETIT] FROM [QSO] "
             "ORDER BY [ID LLISTA], [NUM QSO], [ID]")) {
        MeantQso q;
        q.list = r.value(0).toInt();
        q.num = r.value(1).toInt();
        q.call = r.value(2).toString();
        q.sentReport = r.value(3).toString();
        q.report = r.value(4).toString();
        q.sent = r.value(5).toString();
        q.serial = r.value(6).toString();
        q.locator = r.value(7).toString();
        q.date = r.value(8).toString().left(10);
        q.time = r.value(9).toString().left(5);
        q.mode = r.value(10).toString();
        q.annulled = r.value(11).toInt() != 0;
        q.duplicate = r.value(12).toInt() != 0;
        out << q;
    }
    return out;
}

// A list's QSOs as rows, in order, with the serial sent checked against
// the number and then left out: a line may be numbered after a QSO
// deleted while its question was up, as long as the numbers run in the
// order typed.
QStringList rowsOf(const QList<MeantQso>& qsos, int list, bool stored)
{
    QStringList out;
    int last = 0;
    for (const MeantQso& q : qsos) {
        if (q.list != list)
            continue;
        QString row;
        if (stored && q.num <= last)
            row += QStringLiteral("[number %1 after %2] ").arg(q.num).arg(last);
        if (stored && !q.call.isEmpty() && q.num > 2 && q.sent != QStringLiteral("%1").arg(q.num, 3, 10, QChar(u'0')))
            row += QStringLiteral("[sent %1 as number %2] ").arg(q.sent).arg(q.num);
        last = q.num;
        out << row + q.row();
    }
    return out;
}

// Types `script` as `t` does, what happens around him at its marks;
// another station takes the whole file, until let go, before key `heldFrom`.
void typeScript(RealKeysStation& station, const Typist& t, const QString& script,
                const RealKeysStation::Answer& answer, qsizetype heldFrom = -1)
{
    QString keys;
    const auto typeKeys = [&] {
        station.typeReacting(t.reacting ? keysWithoutAnswers(keys) : blindKeys(keys), t.msPerKey, answer);
        keys.clear();
    };
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar k = script.at(i);
        if (i == heldFrom) {
            typeKeys();
            station.holdFile(kUntilLetGo, true);
        }
        if (k != u'⛔' && k != u'⌛' && k != u'⛁' && k != u'⏏') {
            keys += k;
            continue;
        }
        typeKeys();
        // The disk fills once what was typed before is done, as the model has it.
        if (k == u'⛁')
            station.waitForKeysHandled(t.msPerKey, answer);
        // Another station holding the file makes him wait for nothing: his
        // fingers go on as it starts, unless the script has him pause (⌛)
        // until it holds the file, long enough to look up.
        if (k == u'⛔') {
            station.holdFile(3000, true);
        } else if (k == u'⌛') {
            QElapsedTimer pause;
            pause.start();
            station.waitUntilFileHeld();
            QThread::msleep(qMax(0, kLookingUpMs - int(pause.elapsed())));
        } else {
            station.fillDisk(k == u'⛁');
        }
    }
    typeKeys();
}

// The QSO table, list by list, against what the operator meant.
void expectStoredAsMeant(RealKeysStation& station, const OperatorModel& model)
{
    const QList<MeantQso> stored = storedQsos(station);
    for (const int list : {station.vhf, station.uhf}) {
        SCOPED_TRACE(list == station.vhf ? "144 MHz" : "432 MHz");
        const QStringList want = rowsOf(model.qsos(list), list, false);
        const QStringList have = rowsOf(stored, list, true);
        EXPECT_EQ(have.size(), want.size());
        for (qsizetype i = 0; i < qMax(have.size(), want.size()); ++i)
            EXPECT_EQ(have.value(i).toStdString(), want.value(i).toStdString()) << "QSO " << i + 1;
    }
    EXPECT_EQ(station.contest.db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), "ok");
}

// The answer he means for each box, at whichever time it comes up: to a
// question, the script maker's for its text, or a fixed script's in the
// order its questions come up; Enter to a box that only tells.
RealKeysStation::Answer meantAnswers(const QMap<QString, QStringList>& questions, const QString& fixed)
{
    QStringList inOrder;
    for (qsizetype i = 1; i < fixed.size(); ++i)
        if (fixed.at(i - 1) == u'◆' && (fixed.at(i) == u'ⓢ' || fixed.at(i) == u'ⓝ'))
            inOrder << fixed.at(i);
    auto left = std::make_shared<std::pair<QMap<QString, QStringList>, QStringList>>(questions, inOrder);
    const bool byText = fixed.isEmpty();
    return [left, byText](const QString& box) {
        if (!box.startsWith(u'¿'))
            return QStringLiteral("⏎");
        QStringList& answers = byText ? left->first[box] : left->second;
        return answers.isEmpty() ? QStringLiteral("ⓝ") : answers.takeFirst();
    };
}

// What `t` types at a box as his fingers go on: the blind operator gave his
// answers in the burst, and reads only the boxes he did not expect.
RealKeysStation::Answer answerOf(const Typist& t, const RealKeysStation::Answer& meant)
{
    return [t, meant](const QString& box) {
        if (t.reacting || box.startsWith(QStringLiteral("No se ha podido guardar")))
            return meant(box);
        return QString();
    };
}

// Types the script made from `seed`, or `fixed`; another station takes the
// whole file before key `heldFrom` of it (typeScript) and lets go once the
// station has every key typed.
void typeAndCompare(quint32 seed, const Typist& t, int steps, const QString& fixed = {}, qsizetype heldFrom = -1)
{
    SCOPED_TRACE(traceOf(seed, t));
    RealKeysStation station;
    const QStringList modes{QStringLiteral("SSB"), QStringLiteral("CW"), QStringLiteral("FM")};
    station.contest.mode(modes.at(0), QStringLiteral("S")).mode(modes.at(1), QStringLiteral("C"));
    station.contest.mode(modes.at(2), QStringLiteral("F"));
    ASSERT_TRUE(station.start(true, t.managed)) << station.failure.toStdString();
    station.answersEveryBoxSeen = t.everyBoxSeen;
    if (t.lookUpVaries)
        station.lookUpVaries(seed);

    OperatorModel model({station.vhf, station.uhf}, storedQsos(station), modes);
    // The sweep's scripts take the step variants CI's seeds do not hold yet
    // (KX_TYPING_WIDE): lines corrected at their box without Down, dates
    // put right without Up.
    ScriptMaker maker(seed, model, qEnvironmentVariableIntValue("KX_TYPING_WIDE") != 0);
    const QString script = fixed.isEmpty() ? maker.make(steps) : fixed;
    model.type(script);
    SCOPED_TRACE("script: " + script.toStdString());

    const RealKeysStation::Answer meant = meantAnswers(maker.answers, fixed);
    typeScript(station, t, script, answerOf(t, meant), heldFrom);
    if (heldFrom >= 0) {
        ASSERT_FALSE(station.look().isEmpty()) << "the station has not taken the keys typed";
        station.letGoOfFile();
    }
    // Whatever line he finds standing he sends where it stands: the
    // table tells whether that was where he typed it.
    station.lookUpAndSendWhatCameBack(t.msPerKey, meant, false);

    expectStoredAsMeant(station, model);
}

// CI types a few seeds, short, each bare or under a window manager in
// turn (43, 9 and 11 between them hold every kind of step). scripts/typing-sweep
// types many (KX_TYPING_SEED), longer (KX_TYPING_STEPS), each both ways,
// under busy loops.
void typeEverySeed(bool reacting, const QList<quint32>& seeds, bool everyBoxSeen = false, bool lookUpVaries = false)
{
    const int steps =
        qEnvironmentVariableIsSet("KX_TYPING_STEPS") ? qEnvironmentVariableIntValue("KX_TYPING_STEPS") : 10;
    const Typist bare{reacting, false, 15, everyBoxSeen, lookUpVaries};
    const Typist managed{reacting, true, 5, everyBoxSeen, lookUpVaries};
    if (qEnvironmentVariableIsSet("KX_TYPING_SEED")) {
        for (const Typist& t : {bare, managed})
            typeAndCompare(quint32(qEnvironmentVariableIntValue("KX_TYPING_SEED")), t, steps);
        return;
    }
    for (qsizetype i = 0; i < seeds.size(); ++i)
        typeAndCompare(seeds.at(i), (i + (reacting ? 1 : 0)) % 2 ? managed : bare, steps);
}

TEST(TypingModelTest, TheBlindOperatorsQsosAreStoredAsHeMeantThem)
{
    typeEverySeed(false, {43, 11});
}

TEST(TypingModelTest, TheQsosOfTheOperatorWhoReadsEachBoxAreStoredAsHeMeantThem)
{
    typeEverySeed(true, {43, 11});
}

// His Return on its way as he reads a box, he answers it even where it has
// gone, or his fingers' Enter has answered it, meanwhile.
TEST(TypingModelTest, TheQsosOfTheOperatorWhoAnswersEveryBoxHeSawAreStoredAsHeMeantThem)
{
    typeEverySeed(true, {11, 43}, true);
}

// He reads one box at a glance and another slowly: his answer lands wherever
// his fingers are by then, in the middle of a line or between two.
TEST(TypingModelTest, TheQsosOfTheOperatorWhoseLookUpVariesAreStoredAsHeMeantThem)
{
    typeEverySeed(true, {43, 11}, false, true);
}

// The operator who reads each box types on at it, his answer landing in the
// middle of the line after: the correction of a wrong date while its two
// boxes show, a list switch right behind a duplicate's line, a line typed
// behind a move up that waits for a line that came back, lines sent while
// the disk is full, a line begun at a box while an annul typed before it
// waits for lines put aside, an annul of a QSO stored with a wrong date, a
// line typed after a pause behind keys that wait for lines put aside, a
// line's own Enter read as the answer to a box a list switch was typed at, a
// list switch waiting for lines put aside that he sends once he has read them.
// Each case a test of its own: a station types each for a good while.
struct AtBoxes {
    const char* name;
    const char* what;
    Typist typist;
    std::u16string script;
};

void PrintTo(const AtBoxes& c, std::ostream* os)
{
    *os << c.what;
}

std::vector<AtBoxes> atBoxes()
{
    // Each line sent while the disk is full is put aside, its box answered
    // in the middle of the next line.
    const std::u16string diskFull =
        u"↓xq1aaa 59101 jn11ab 15.01⏎⛁↓xq1bbb 59102 jn11ab 15.02⏎↓xq1ccc 59103 jn11ab 15.03⏎"
        u"↓xq1ddd 59104 jn11ab 15.04⏎⏏↓xq1eee 59105 jn11ab 15.05⏎↓xq1fff 59106 jn11ab 15.06⏎";
    // Lines put aside on a full disk, an annul typed blind behind them and a
    // line behind that; he pauses as another station holds the file, one of
    // those lines coming back meanwhile, then types on: the next line over
    // it, or after sending it.
    const std::u16string behindAnnul =
        u"↓xq1aaa 59101 jn11ab 15.01⏎⛁↓xq1bbb 59102 jn11ab 15.02⏎↓xq1ccc 59103 jn11ab 15.03⏎⏏"
        u"↓↓↑⊘◆ⓝ↓↓xq1ddd 59104 jn11ab 15.04⏎⛔⌛";
    // Two lines put aside on a full disk; the disk has room again and
    // another station takes the file as he switches lists there and back
    // and types on: a wrong date put right, corrections two lines up. The
    // second line typed at the first line's box, or sent once it was
    // answered and put aside in turn, the switch typed at its box.
    const std::u16string behindHeldSwitch =
        u"↓xq8kan 59976 jn25qx 21.57⏎⛁↓xq9lap 59031 jn22jc 15.13⏎↓xq0ubn 59725 jn93ps 20.19⏎⏏⛔②①"
        u"↓xq1sbo 59150 jn04ua 20260706 20.47⏎◆⏎◆⏎↓↑20260704⏎↓↓xq2jbk 59281 jn30ix 16.19⏎↓↓↑↑15.40⏎"
        u"↓↓↓↓↑↑21.56⏎↓↓↓xq3nbm 59172 jn49xi 16.00⏎";
    std::u16string atTheSecondBox = behindHeldSwitch;
    atTheSecondBox.replace(atTheSecondBox.find(u"↓xq0ubn"), 1, u"⛁↓");
    return {
        {"AWrongDatePutRight", "a wrong date put right", {true, false, 15},
         u"↓xq1aaa 59101 jn11ab 20260706 15.01⏎◆⏎◆⏎↓↑20260704⏎↓↓xq1bbb 59102 jn11ab 15.02⏎"
         u"↓xq1ccc 59103 jn11ab 15.03⏎"},
        {"AWrongDatePutRightWithoutUpBlind", "a wrong date put right on the QSO still current, blind",
         {false, true, 5}, u"↓xq1aaa 59101 jn11ab 15.01⏎↓xq3gay 59001 jn80sg 20260706 15.05⏎◆⏎◆⏎20260704⏎"},
        {"AWrongDatePutRightWithoutUpOnceRead", "a wrong date put right on the QSO still current, each box read",
         {true, false, 15}, u"↓xq1aaa 59101 jn11ab 15.01⏎↓xq3gay 59001 jn80sg 20260706 15.05⏎◆⏎◆⏎20260704⏎"},
        // The line, his answers to its two boxes and the correction all
        // wait behind an annul that waits for the lines put aside: its
        // Enters come in one burst, each typed as a box gone (the disk's)
        // could be read. One of them may be his answer to it, not three.
        {"AWrongDatePutRightBehindAnAnnulWaitingForLinesPutAside",
         "a wrong date put right on the QSO still current, behind an annul waiting for lines put aside, blind",
         {false, true, 5},
         u"②①②⛁↓xq1can 59876 jn84da 15.07⏎↓xq2pan 59613 jn30am 16.24⏎⏏↓↓↑⊘◆ⓝ"
         u"↓↓xq3gay 59001 jn80sg 20260706 15.05⏎◆⏎◆⏎20260704⏎①"},
        {"AListSwitchBehindADuplicate", "a list switch behind a duplicate", {true, true, 5},
         u"↓ea3aaa 59101 jn11ab 15.01⏎◆⏎②①↓xq1bbb 59102 jn11ab 15.02⏎↓ea3bbb 59103 jn11ab 15.03⏎◆⏎"
         u"②↓xq1ccc 59104 jn11ab 15.04⏎↓xq1ddd 59105 jn11ab 15.05⏎"},
        {"ALineBehindAMoveUpWaitingForALineThatCameBack",
         "a line behind a move up waiting for a line that came back", {true, true, 5},
         u"↓xq1aaa 59101 jn11ab 13.01⏎◆⏎↓xq1bbb 59102 jn11ab 15.02⏎↓xq1ccc 59103 jn11ab 15.03⏎"
         u"↓xq1ddd 59104 jn11ab 15.04⏎↓xq1eee 59105 jn11ab 13.05⏎◆⏎↓↓↑⒎↓↓xq1fff 59106 jn11ab 15.06⏎"
         u"↓xq1ggg 59107 jn11ab 15.07⏎↓xq1hhh 59108 jn11ab 15.08⏎↓xq1iii 59109 jn11ab 15.09⏎"},
        {"LinesPutAsideOnAFullDiskBare", "lines put aside on a full disk, bare", {true, false, 15}, diskFull},
        {"LinesPutAsideOnAFullDiskUnderAWindowManager", "lines put aside on a full disk, under a window manager",
         {true, true, 15}, diskFull},
        {"ALineBegunAtABoxBehindAnAnnulWaitingForLinesPutAside",
         "a line begun at a box, behind an annul that waits for lines put aside", {true, false, 15},
         u"↓xq1aaa 59101 jn11ab 15.01⏎⛁↓xq1bbb 59102 jn11ab 15.02⏎↓xq1ccc 59103 jn11ab 15.03⏎⏏"
         u"↓xq1ddd 59104 jn11ab 13.04⏎◆⏎↓xq1eee 59105 jn11ab 15.05⏎↓↓↑⊘◆ⓝ↓↓xq1fff 59106 jn11ab 15.06⏎"},
        {"AnAnnulTypedAfterAWrongDateAnswered", "an annul typed after a wrong date answered", {true, false, 15},
         u"↓xq1aaa 59101 jn11ab 15.01⏎↓xq6fav 59318 jn38bu 20260615 20.38⏎◆⏎◆⏎↓↓↑⊘◆ⓢ"
         u"↓↓xq7sao 59082 jn86pk 20.27⏎"},
        {"ALineTypedAfterAPauseOverALineThatCameBack",
         "a line typed after a pause over a line that came back, behind an annul waiting for it", {false, false, 15},
         behindAnnul + u"↓xq1eee 59105 jn11ab 15.05⏎"},
        {"ALineTypedAfterAPauseAndAfterSendingALineThatCameBack",
         "a line typed after a pause and after sending a line that came back, behind an annul waiting for it",
         {false, false, 15}, behindAnnul + u"⏎↓xq1eee 59105 jn11ab 15.05⏎"},
        // The box shows later on a busy machine: a few keys kept at it before
        // the switch put the Enter of one of the lines behind it where the
        // operator has read the box, with less load or more.
        {"TheLinesOwnEnterReadAsTheAnswerToABoxAListSwitchWasTypedAt",
         "the line's own Enter read as the answer to a box a list switch was typed at, behind keys kept there",
         {true, true, 5},
         u"↓xq1aaa 59101 jn11ab 13.01⏎◆⏎↓↓↓↓↓↓↓↓↓↓↓↓②↓xq1bbb 59102 jn11ab 15.02⏎↓xq1ccc 59103 jn11ab 15.03⏎"
         u"↓xq1ddd 59104 jn11ab 15.04⏎"},
        {"TheSameMoreKeysKeptAtTheBox", "the same, more keys kept at the box", {true, true, 5},
         u"↓xq1aaa 59101 jn11ab 13.01⏎◆⏎↓↓↓↓↓↓↓↓↓↓↓↓↓↓↓↓↓↓↓↓↓↓↓↓②↓xq1bbb 59102 jn11ab 15.02⏎"
         u"↓xq1ccc 59103 jn11ab 15.03⏎↓xq1ddd 59104 jn11ab 15.04⏎"},
        {"TheFirstLineSentOnAFullDiskTheNextOnceItHasRoom",
         "the first line sent on a full disk, the next typed on once it has room, blind", {false, false, 15},
         u"⛁↓xq7bah 59890 jn14lw 22.16⏎⏏↓xq8yah 59879 jn87cb 22.50⏎"},
        // The line typed on at the first box of a wrong date ends while the
        // second shows: the correction typed right behind it without Down,
        // no blank between, is a line of its own on that QSO.
        {"ACorrectionTypedWithoutDownRightBehindALineEndedAtABox",
         "a correction typed without Down right behind a line ended at a box, each box read", {true, false, 15},
         u"↓xq1ead 59988 jn79er 19.01⏎↓xq2kau 59757 jn23gm 20260602 22.08⏎◆⏎◆⏎↓ea3aaa 59732 jn37so 22.51⏎◆⏎jn33sh⏎"
         u"↓xq3qaf 59407 jn66xf 15.40⏎"},
        // He answers each duplicate's box as he sees it, 250 ms after it
        // shows, the station behind: the Enter of the line typed on at the
        // first reaches it once it could be read and answers it, and his own
        // Return follows among the keys of the correction typed without Down
        // and of the next line. It is his answer, landing in neither:
        // "jn45mb" and "xq2aas" were split by it.
        {"ACorrectionTypedWithoutDownAtADuplicateWhoseEveryBoxHeSawHeAnswers",
         "a correction typed without Down at a duplicate, every box he saw answered", {true, true, 5, true},
         u"↓ea3aaa 59430 jn67nk 21.14⏎◆⏎↓xq1bap 59278 jn93be 19.58⏎↓ea3aaa 59675 jn46ho 15.13⏎◆⏎jn45mb⏎"
         u"↓xq2aas 59845 jn76hq 13.31⏎◆⏎↓xq3mae 59828 jn13dt 19.12⏎"},
        {"AListSwitchTypedBlindBehindTwoLinesPutAside",
         "a list switch typed blind behind two lines put aside on a full disk, blind", {false, false, 15},
         u"⛁↓xq2rab 59296 jn96wh 21.00⏎↓xq3zay 59890 jn32tq 19.06⏎⏏②①"},
        {"AListSwitchThereAndBackTypedBlindWhileHeldBehindLinesPutAside",
         "a list switch there and back typed blind while the file is held, behind lines put aside, bare",
         {false, false, 15}, behindHeldSwitch},
        {"AListSwitchThereAndBackTypedBlindWhileHeldAtTheBoxOfTheSecondLinePutAside",
         "the same, typed at the box of the second line put aside, under a window manager", {false, true, 5},
         atTheSecondBox},
    };
}

class LinesTypedOnAtBoxesOnceRead : public ::testing::TestWithParam<AtBoxes> {};

TEST_P(LinesTypedOnAtBoxesOnceRead, AreStoredAsMeant)
{
    SCOPED_TRACE(GetParam().what);
    typeAndCompare(0, GetParam().typist, 0, QString::fromStdU16String(GetParam().script));
}

INSTANTIATE_TEST_SUITE_P(TypingModelTest, LinesTypedOnAtBoxesOnceRead, ::testing::ValuesIn(atBoxes()),
                         [](const ::testing::TestParamInfo<AtBoxes>& info) { return std::string(info.param.name); });

// Two duplicates, each line's locator corrected at its box without Down,
// the box answered once read, at 250 ms or in a time drawn from the seed.
// Under load the correction's Enter, typed as the box could be glanced at
// and right behind the line's time, was taken for his answer: "17.00jn89nj"
// made one line, its time and the correction lost.
TEST(TypingModelTest, TheLinesCorrectedWithoutDownAtADuplicatesBoxAreStoredAsMeant)
{
    const QString script =
        QStringLiteral("↓ea3bbb 59933 jn71mb 22.00⏎◆⏎jn46gb⏎↓ea3bbb 59812 jn45iv 17.00⏎◆⏎jn89nj⏎");
    typeAndCompare(0, {true, false, 15}, 0, script);
    for (const quint32 seed : {3u, 8u})
        typeAndCompare(seed, {true, seed % 2 == 0, seed % 2 == 0 ? 5 : 15, false, true}, 0, script);
}

// The station behind at 5 ms a key under a window manager: the Enter of a
// line typed on at a duplicate's box, reaching it once the box could be
// read, answers it; the correction typed right behind, without Down, made
// one line with it ("13.38jn20md"), the time and the correction lost.
TEST(TypingModelTest, ALineWhoseEnterAnsweredABoxEndsBeforeTheCorrectionTypedBehindIt)
{
    typeAndCompare(1, {true, true, 5, false, true}, 0,
                   QStringLiteral("↓ea3aaa 59755 jn31fx 18.24⏎◆⏎↓xq1wal 59671 jn02jc 15.09⏎↓xq2sas 59718 jn64uf 21.33⏎"
                                  "↓xq3aat 59349 jn73xg 13.38⏎◆⏎jn20md⏎↓↓↑⒎↓↓xq4pat 59118 jn58jr 20.29⏎"
                                  "↓xq5wau 59928 jn31cj 20260706 19.45⏎◆⏎◆⏎↓↑20260704⏎↓↓xq6zao 59436 jn31le 21.19⏎"
                                  "↓ea3aaa 59720 jn28fd 16.23⏎◆⏎jn53gl⏎②①↓xq7tan 59142 jn91kj 15.32⏎"));
}

// Seed 9 under a window manager at 5 ms a key, blind and read box by box:
// on a busy machine of two cores it shifted lines onto the QSO before them
// and lost one, the Enter for a box landing in a line typed on behind it.
TEST(TypingModelTest, SeedNineUnderAWindowManagerAtFiveMsAKeyIsStoredAsMeant)
{
    for (const bool reacting : {false, true})
        typeAndCompare(9, {reacting, true, 5}, 10);
}

// He reads each box in his own time (seed 31's), 5 ms a key under a window
// manager: his Return to a duplicate's box, 136 ms after it showed, fell in
// the middle of the line he typed behind the list switch he typed at it,
// and ended that line there ("xq2bae 5923", then "2 jn18dm 15.11" correcting
// it; a date typo's correction stored as serials), wherever his fingers were.
TEST(TypingModelTest, HisAnswerAtAGlanceInALineTypedBehindAListSwitchAtTheBoxEndsNoLine)
{
    typeAndCompare(31, {true, true, 5, false, true}, 0,
                   QStringLiteral("↓xq1uai 59517 jn42en 22.00⏎↓ea3aaa 59270 jn20so 19.30⏎◆⏎jn89ig⏎"
                                  "②↓dl1abc 59553 jn09es 22.11⏎◆⏎↓↓↑⌦◆ⓢ↓①↓↓↑⒎↓②①↓xq2bae 59232 jn18dm 15.11⏎"
                                  "↓xq3iao 59500 jn99rr 20260706 22.48⏎◆⏎◆⏎↓↑20260704⏎↓↓xq4gai 59900 jn45ob 13.26⏎◆⏎"
                                  "↓xq5jax 59409 jn56at 16.22⏎"));
}

// A correction typed without Down behind a line kept at a box: XQ4ZAF,
// sent on a full disk, is put aside, and XQ6YAF's line is typed at its box;
// he reads the box as another station takes the file, and his answer falls
// in the middle of that line, its last figure and Enter right behind, the
// locator 5 ms later. The file held, the correction waits behind some 300
// keys typed on before it is handled: it still corrects XQ6YAF once the
// line is stored. It used to lose the keys it is judged by and store a QSO
// holding only JN91JC, XQ6YAF keeping JN86XN.
TEST(TypingModelTest, ACorrectionTypedBehindALineKeptAtABoxCorrectsItThoughHandledHundredsOfKeysLater)
{
    QString script = QStringLiteral("↓xq1aaa 59101 jn11ab 15.01⏎⛁↓xq4zaf 59856 jn36nm 15.16⏎"
                                    "↓xq6yaf 59431 jn86xn 15.3⌛8⏎jn91jc⏎");
    for (int i = 0; i < 11; ++i)
        script += QStringLiteral("↓xq%1b%2x 59%3 jn%4ab 16.%5⏎")
                      .arg(i % 10)
                      .arg(QChar(u'a' + i))
                      .arg(200 + i)
                      .arg(10 + i * 7)
                      .arg(10 + i);
    script += u'⏏';
    // The other station takes the file as he stops to read the box.
    for (const Typist& t : {Typist{true, false, 15}, Typist{true, true, 5}})
        typeAndCompare(0, t, 0, script, script.indexOf(u'⌛'));
}

// Seed 36's lines, the operator reading each box in his own time: behind a
// duplicate's box he types an annul and XQ8KAJ's line blind, another
// station takes the file for 3 s, and XQ9BAX's Enter answers the box at a
// glance. The annul and XQ8KAJ wait for a line kept at an earlier box; the
// file held, he looks up meanwhile. XQ9BAX's line, split off by that
// answer, was named at once and stored with 011 ahead of XQ8KAJ, which
// took 012 (2 of 16 runs at 5 ms a key under a window manager, load 30).
TEST(TypingModelTest, ALineAnsweringABoxAtAGlanceWaitsBehindTheKeysBeforeItAcrossAHold)
{
    const QString script = QStringLiteral(
        "↓xq1uad 59045 jn46jv 20260706 17.54⏎◆⏎◆⏎↓↑20260704⏎↓↓xq2qar 59280 jn60ox 21.36⏎↓xq3waq 59193 jn82lt 13.05⏎◆⏎"
        "↓xq4nat 59626 jn10ow 16.14⏎↓xq5bac 59132 jn91qc 16.40⏎↓xq6xam 59402 jn46mt 22.51⏎↓xq7raw 59244 jn49oe 16.57⏎"
        "↓xq3waq 59019 jn96is 22.04⏎◆⏎↓↓↑⊘◆ⓢ↓↓xq8kaj 59018 jn33po 17.00⏎⛔↓xq9bax 59605 jn34rv 21.39⏎"
        "↓xq0ibb 59969 jn03mh 15.50⏎↓xq1yby 59598 jn80ew 16.16⏎");
    for (const bool managed : {false, true})
        typeAndCompare(36, {true, managed, managed ? 5 : 15, false, true}, 0, script);
}

// Killed at a point drawn from the seed: right after the Enter of a new
// QSO's line, in the middle of one, or with another station holding the
// whole file while the last lines are typed; 0 to 400 ms after the last key,
// wherever the station is by then. Started again, the recovery answered
// yes, the operator sends what came back on each list, finishes the line he
// was typing (what came back of it, or all of it anew) and answers every box
// as he meant. Each line sent with Enter is then stored once, with the
// number it was shown with; a line the kill cut is never stored as whole.
struct KillPoint {
    enum class Kind { AfterEnter, MidLine, FileHeld };
    Kind kind = Kind::AfterEnter;
    qsizetype heldFrom = -1;  // FileHeld: where the other station takes the file
    qsizetype cut = 0;        // the keys typed before the kill
    qsizetype lineFrom = 0;   // MidLine: the first key of the line cut
    qsizetype lineEnd = 0;    // MidLine: its Enter
    int afterMs = 0;
};

// The new QSOs' lines of a script, each as the index of its first key
// (after its Down) and of its Enter, with no box to answer after it.
QList<std::pair<qsizetype, qsizetype>> newQsoLines(const QString& script)
{
    const auto inLine = [](QChar c) {
        return (c.isLetterOrNumber() && c.unicode() < 0x80) || c == u' ' || c == u'.' || c == u':';
    };
    QList<std::pair<qsizetype, qsizetype>> lines;
    for (qsizetype end = 0; end < script.size(); ++end) {
        if (script.at(end) != u'⏎' || (end + 1 < script.size() && script.at(end + 1) == u'◆'))
            continue;
        qsizetype from = end;
        while (from > 0 && inLine(script.at(from - 1)))
            --from;
        if (from > 0 && from + 2 < end && script.at(from - 1) == u'↓' && script.at(from).isLetter())
            lines.append({from, end});
    }
    return lines;
}

KillPoint killPointOf(quint32 seed, const QString& script)
{
    std::mt19937 rng(seed * 7919u + 17u);
    const QList<std::pair<qsizetype, qsizetype>> lines = newQsoLines(script);
    KillPoint k;
    if (lines.isEmpty())
        return k;
    const auto [from, end] = lines.at(qsizetype(rng() % quint32(lines.size())));
    k.kind = KillPoint::Kind(rng() % 3);
    k.afterMs = std::array{0, 10, 80, 250, 400}.at(rng() % 5);
    k.cut = end + 1;
    if (k.kind == KillPoint::Kind::MidLine) {
        k.lineFrom = from;
        k.lineEnd = end;
        k.cut = from + 1 + qsizetype(rng() % quint32(end - from - 1));
    } else if (k.kind == KillPoint::Kind::FileHeld) {
        k.heldFrom = from - 1;
    }
    return k;
}

// `fixed`: that script instead of the seed's, killed right after its last key.
void killAndCompare(quint32 seed, const Typist& t, int steps, const QString& fixed = {})
{
    SCOPED_TRACE(traceOf(seed, t) + ", killed");
    RealKeysStation station;
    const QStringList modes{QStringLiteral("SSB"), QStringLiteral("CW"), QStringLiteral("FM")};
    station.contest.mode(modes.at(0), QStringLiteral("S")).mode(modes.at(1), QStringLiteral("C"));
    station.contest.mode(modes.at(2), QStringLiteral("F"));
    ASSERT_TRUE(station.start(true, t.managed)) << station.failure.toStdString();
    OperatorModel model({station.vhf, station.uhf}, storedQsos(station), modes);
    ScriptMaker maker(seed, model);
    const QString script = fixed.isEmpty() ? maker.make(steps) : fixed;
    const KillPoint k = fixed.isEmpty() ? killPointOf(seed, script)
                                        : KillPoint{KillPoint::Kind::AfterEnter, -1, script.size()};
    ASSERT_GT(k.cut, 0) << "no line to be killed in: " << script.toStdString();
    SCOPED_TRACE("script: " + script.toStdString());
    SCOPED_TRACE("killed " + std::to_string(k.afterMs) + " ms after key " + std::to_string(k.cut)
                 + (k.kind == KillPoint::Kind::MidLine   ? ", in the middle of a line"
                    : k.kind == KillPoint::Kind::FileHeld ? ", another station holding the file"
                                                          : ", after a line's Enter"));
    // What he meant: the keys typed, the line cut short finished.
    const QString meantKeys = script.left(k.kind == KillPoint::Kind::MidLine ? k.lineEnd + 1 : k.cut);
    model.type(meantKeys);
    const RealKeysStation::Answer meant = meantAnswers(maker.answers, fixed);
    typeScript(station, t, script.left(k.cut), answerOf(t, meant), k.heldFrom);
    // Killed that long after the station has the last key: keys the window
    // system never handed it are no one's to keep. A station that has not
    // taken them within a look's minute is stuck, not killed mid-line.
    ASSERT_FALSE(station.look().isEmpty()) << "the station has not taken the keys typed";
    QThread::msleep(k.afterMs);
    station.kill();
    // What the killed station kept, for the trace of a failure.
    QByteArray keptAtKill;
    for (QDirIterator found(station.folder.path(), {QStringLiteral("Pendents.txt")}, QDir::Files,
                            QDirIterator::Subdirectories);
         found.hasNext();) {
        QFile file(found.next());
        if (file.open(QIODevice::ReadOnly))
            keptAtKill += file.readAll();
    }
    SCOPED_TRACE("kept at the kill: " + keptAtKill.replace("\r\n", " | ").toStdString());
    station.letGoOfFile();
    station.fillDisk(false);
    station.recovering = true;
    ASSERT_TRUE(station.start(false, t.managed)) << station.failure.toStdString();
    ASSERT_TRUE(station.settleOnWhatCameBack(t.msPerKey, meant));

    // On the list he was logging, he finishes the line the kill cut.
    const auto onList = [&](int index) {
        if (!station.text(QStringLiteral("Label64")).startsWith(index == 0 ? QStringLiteral("144") : QStringLiteral("432"))) {
            station.typeReacting(index == 0 ? QStringLiteral("①") : QStringLiteral("②"), t.msPerKey, meant);
            ASSERT_TRUE(station.settleOnWhatCameBack(t.msPerKey, meant));
        }
    };
    onList(model.currentIndex());
    if (k.kind == KillPoint::Kind::MidLine) {
        const QString whole = script.mid(k.lineFrom, k.lineEnd - k.lineFrom);
        bool finished = false;
        for (int round = 0; round < 30 && !finished; ++round) {
            // A line sent before the one cut may raise a box: he answers it.
            ASSERT_TRUE(station.settleOnWhatCameBack(t.msPerKey, meant));
            const QString standing = station.look().value("line");
            if (standing.isEmpty())
                break;
            // What came back of it stands unsent: he reads it, and types the rest.
            if (whole.startsWith(standing, Qt::CaseInsensitive) && standing.size() < whole.size()
                && standing.size() <= k.cut - k.lineFrom) {
                QThread::msleep(kLookUpMs + kReadMarginMs);
                station.typeReacting(whole.mid(standing.size()) + u'⏎', t.msPerKey, meant);
                finished = true;
            } else {
                station.typeReacting(QStringLiteral("⏎"), t.msPerKey, meant);
            }
        }
        if (!finished) {
            ASSERT_TRUE(station.settleOnWhatCameBack(t.msPerKey, meant));
            station.typeReacting(u'↓' + whole + u'⏎', t.msPerKey, meant);
        }
    }
    station.lookUpAndSendWhatCameBack(t.msPerKey, meant, false);
    // Lines kept for the other list come back once its log shows it.
    onList(1 - model.currentIndex());
    station.lookUpAndSendWhatCameBack(t.msPerKey, meant, false);
    ASSERT_TRUE(station.settle());

    expectStoredAsMeant(station, model);
}

// CI kills a few seeds, each at its own point; scripts/typing-sweep kills
// many (KX_TYPING_SEED), bare and under a window manager.
TEST(TypingModelTest, AStationKilledAtAPointDrawnFromTheScriptBringsBackWhatWasSent)
{
    const int steps =
        qEnvironmentVariableIsSet("KX_TYPING_STEPS") ? qEnvironmentVariableIntValue("KX_TYPING_STEPS") : 8;
    if (qEnvironmentVariableIsSet("KX_TYPING_SEED")) {
        for (const bool managed : {false, true})
            killAndCompare(quint32(qEnvironmentVariableIntValue("KX_TYPING_SEED")), {false, managed, managed ? 5 : 15},
                           steps);
        return;
    }
    for (const quint32 seed : {3u, 7u, 12u})
        killAndCompare(seed, {false, seed % 2 == 0, seed % 2 == 0 ? 5 : 15}, steps);
}

// Two kills CI keeps: seed 8 cuts a line typed right after the disk was
// freed, the two lines put aside while it was full coming back to stand
// unsent; seed 24 falls after a station worked again at an earlier time,
// whose first QSO by time is the one that counts.
TEST(TypingModelTest, LinesPutAsideAndAStationWorkedAgainEarlierComeBackAsMeantAfterAKill)
{
    if (qEnvironmentVariableIsSet("KX_TYPING_SEED"))
        GTEST_SKIP() << "the sweep kills its own seeds";
    killAndCompare(8, {false, false, 15}, 8);
    killAndCompare(24, {false, true, 5}, 8);
}

// Lines put aside while the disk was full wait, with their numbers, for the
// operator to look up; a line typed after them is stored meanwhile, its date
// mistyped and put right with Up behind them, and the station is killed.
// Each line that comes back copies the date of the QSOs typed before it,
// never the mistyped one of the QSO stored after it.
TEST(TypingModelTest, LinesPutAsideComeBackAfterAKillWithTheDateOfTheQsosTypedBeforeThem)
{
    const QString script = QStringLiteral(
        "↓xq4wao 59715 jn05xf 17.13⏎⛁↓xq5aaq 59216 jn99hx 17.08⏎↓xq6paa 59222 jn91sn 16.46⏎⏏"
        "↓xq1abz 59255 jn94lw 20260706 20.18⏎◆⏎◆⏎↓↑20260704⏎↓↓xq2uby 59690 jn86fq 21.17⏎");
    for (const bool managed : {false, true})
        killAndCompare(0, {false, managed, managed ? 5 : 15}, 0, script);
}

}  // namespace
}  // namespace kx::test
