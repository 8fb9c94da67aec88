// Windows opened and closed by the operator's keys as the window system
// delivers them, under a window manager as on a desktop: wherever a window
// or a box closes, the keys go on to the window he came from.
#include "RealKeys.h"

#include "tools/Bearing.h"
#include "tools/ProgramClock.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include <functional>

namespace kx::test {
namespace {

using Look = QMap<QString, QString>;

// The keys reach the station's main window, Qt and the X server agree, and
// the window manager (where one runs) calls it active.
bool keysReachMain(const Look& l, bool managed)
{
    return l.value("modal").isEmpty() && l.value("active") == "Menu" && l.value("xfocus") == "Menu"
        && (!managed || l.value("wm") == "Menu");
}

// The X server sends the keys to the window: the operator sees it up front
// and types at it.
bool keysReach(const QString& window, const Look& l)
{
    return l.value("xfocus") == window;
}

std::string traceOf(const Look& l)
{
    QStringList fields;
    for (const char* key : {"active", "modal", "sub", "focus", "xfocus", "wm", "box"})
        fields << QString::fromLatin1(key) + "=" + l.value(key);
    return fields.join(' ').toStdString();
}

// A square typed in the wizard, its changes confirmed and the recount's
// last box answered, all by Return: the contest hub opens and takes the keys.
void confirmTheWizardIntoTheHub(RealKeysStation& station, Look& seen)
{
    const auto focusOn = [&station](const QString& name) {
        station.focus(name);
        const Look l = station.lookUntil([&name](const Look& l) { return l.value("focus") == name; });
        ASSERT_EQ(l.value("focus"), name) << traceOf(l);
    };
    ASSERT_NO_FATAL_FAILURE(focusOn("Text2_5"));
    station.type("jn11ab", 15);
    ASSERT_EQ(
        station.lookUntil([&station](const Look&) { return station.text("Text2_5") == "jn11ab"; }).value("focus"),
        "Text2_5");
    ASSERT_EQ(station.text("Text2_5").toStdString(), "jn11ab");
    ASSERT_NO_FATAL_FAILURE(focusOn("Command5"));
    station.type("⏎", 15);
    seen = station.lookUntil([](const Look& l) { return keysReach("QuinsCanvis", l); });
    ASSERT_TRUE(keysReach("QuinsCanvis", seen)) << traceOf(seen) << station.boxes.join(" | ").toStdString();
    station.type("⏎", 15);
    seen = station.lookUntil([](const Look& l) { return keysReach("QMessageBox", l); });
    ASSERT_TRUE(keysReach("QMessageBox", seen) && seen.value("box").contains("recuento finalizado"))
        << traceOf(seen) << station.boxes.join(" | ").toStdString();
    station.type("⏎", 15);
    seen = station.lookUntil([](const Look& l) { return l.value("sub") == "SELLLISTA" && keysReachMain(l, true); });
    ASSERT_EQ(seen.value("sub").toStdString(), "SELLLISTA") << traceOf(seen);
    ASSERT_TRUE(keysReachMain(seen, true)) << traceOf(seen);
}

class WindowKeysTest : public ::testing::Test {
protected:
    // `round` on a station of its own with its log open, first on bare X,
    // then under a window manager; `prepare` readies the station's folder
    // before it starts.
    static void onBareXAndManaged(const std::function<void(RealKeysStation&, bool managed)>& round,
                                  const std::function<void(RealKeysStation&)>& prepare = {})
    {
        for (const bool managed : {false, true}) {
            SCOPED_TRACE(managed ? "under a window manager" : "on bare X");
            RealKeysStation station;
            if (prepare)
                prepare(station);
            ASSERT_TRUE(station.start(true, managed)) << station.failure.toStdString();
            round(station, managed);
            if (HasFatalFailure())
                return;
        }
    }

    // A station started under a window manager with no log, on the windows
    // `opening` names, its contest's club filled in for the wizard.
    static void startOnTheWizard(RealKeysStation& station, const QStringList& opening)
    {
        station.opening = opening;
        station.withLog = false;
        station.contest.set("NOM", "Club").set("DIRECCIO", "Calle 1").set("POBLACIO", "08001 Barcelona");
        ASSERT_TRUE(station.start(false, true)) << station.failure.toStdString();
    }
};

// The wizard finishing an edited contest: the list of changes, its Ok, the
// recount's last box, and then the contest hub takes the keys.
TEST_F(WindowKeysTest, AfterARecountTheKeysGoToTheContestHub)
{
    // The window manager's part is a race: a few rounds, each a contest
    // weekend's own.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        RealKeysStation station;
        ASSERT_NO_FATAL_FAILURE(startOnTheWizard(station, {"DGen"}));
        Look seen;
        ASSERT_NO_FATAL_FAILURE(confirmTheWizardIntoTheHub(station, seen));
        // And Tab moves on in the hub.
        const QString before = seen.value("focus");
        station.type("⇥", 15);
        seen = station.lookUntil([&before](const Look& l) { return l.value("focus") != before; });
        EXPECT_NE(seen.value("focus").toStdString(), before.toStdString()) << traceOf(seen);
    }
}

// The square map, opened from the log with Shift+F7 over the contest hub:
// a line typed at it, behind a pan key, stores nothing and leaves the map
// up; closed by Esc or by Ctrl+F4, it gives the keys back to the log at
// once, and the line typed on blind is logged.
TEST_F(WindowKeysTest, TheMapGivesTheKeysBackToTheLogOnlyOnceClosed)
{
    struct Case {
        bool managed;
        QString close;
        bool typedAtTheMap;  // a line typed at the map first
    };
    for (const Case& c : {Case{true, "⎋", true}, Case{true, "⌧", false}, Case{false, "⎋", false}}) {
        SCOPED_TRACE(c.close.toStdString() + (c.managed ? " under a window manager" : " on bare X")
                     + (c.typedAtTheMap ? ", a line typed at the map first" : ""));
        RealKeysStation station;
        station.opening = QStringList{"SELLLISTA"};
        ASSERT_TRUE(station.start(true, c.managed)) << station.failure.toStdString();
        const QStringList before = station.stored(station.vhf);
        station.type("⑺", 15);
        Look seen = station.lookUntil([](const Look& l) { return l.value("sub") == "VerMapa"; });
        ASSERT_EQ(seen.value("sub").toStdString(), "VerMapa") << traceOf(seen);
        if (c.typedAtTheMap) {
            station.type("↑xq2aaj 59010 jn11ak 14.16⏎", 15);
            EXPECT_TRUE(station.settle());
            EXPECT_EQ(station.look().value("sub").toStdString(), "VerMapa");
            EXPECT_EQ(station.stored(station.vhf).join(" | ").toStdString(), before.join(" | ").toStdString());
        }
        station.type(c.close + "↓ea1ma 59600 jn11ab 16.30⏎", 15);
        EXPECT_TRUE(station.settle());
        const QStringList after = station.stored(station.vhf);
        EXPECT_TRUE(after.size() == before.size() + 1 && after.mid(0, before.size()) == before
                    && after.contains("EA1MA 59 600 JN11AB 16:30"))
            << after.join(" | ").toStdString();
        seen = station.lookUntil([&c](const Look& l) { return l.value("sub") == "LogQSOs" && keysReachMain(l, c.managed); });
        EXPECT_EQ(seen.value("sub").toStdString(), "LogQSOs") << traceOf(seen);
        EXPECT_TRUE(keysReachMain(seen, c.managed)) << traceOf(seen);
        EXPECT_EQ(seen.value("focus").toStdString(), "Text3") << traceOf(seen);
    }
}

// The square map keeps the keyboard: whatever keys went before (Shift+Tab,
// Tab and Space, the arrows), none leaves the map, changes it or reaches
// the log behind it, and Esc or Ctrl+F4 then closes it and gives the keys
// back to the log.
TEST_F(WindowKeysTest, TheMapKeepsTheKeyboardUntilEscOrCtrlF4ClosesIt)
{
    struct Round {
        QString typed;  // at the map
        QString close;
    };
    const QList<Round> rounds = {{"", "⎋"}, {"⇤", "⎋"}, {"⇤", "⌧"}, {"⇥ ", "⎋"}, {"↑↓←→", "⌧"}, {"⇤⇤⇥ ↓→⏎⇤", "⎋"}};
    onBareXAndManaged([&](RealKeysStation& station, bool managed) {
        const QStringList before = station.stored(station.vhf);
        const QString panel = station.look().value("panel");
        for (const Round& r : rounds) {
            SCOPED_TRACE("typed at the map: " + r.typed.toStdString() + ", then " + r.close.toStdString());
            station.type("⑺", 15);
            Look seen = station.lookUntil([](const Look& l) { return l.value("holder") == "VerMapa"; });
            ASSERT_EQ(seen.value("holder").toStdString(), "VerMapa") << traceOf(seen);
            const QString keys = seen.value("mapkeys");
            const QString marked = seen.value("marked");
            EXPECT_FALSE(marked.isEmpty());
            station.type(r.typed, 15);
            ASSERT_TRUE(station.settle());
            seen = station.look();
            EXPECT_EQ(seen.value("holder").toStdString(), "VerMapa") << traceOf(seen);
            EXPECT_EQ(seen.value("mapkeys").toStdString(), keys.toStdString());
            EXPECT_EQ(seen.value("marked").toStdString(), marked.toStdString());
            EXPECT_EQ(seen.value("panel").toStdString(), panel.toStdString());
            station.type(r.close, 15);
            seen = station.lookUntil([managed](const Look& l) { return l.value("sub") == "LogQSOs" && keysReachMain(l, managed); });
            EXPECT_EQ(seen.value("sub").toStdString(), "LogQSOs") << traceOf(seen);
            EXPECT_EQ(seen.value("focus").toStdString(), "Text3") << traceOf(seen);
            EXPECT_EQ(seen.value("panel").toStdString(), panel.toStdString());
            if (seen.value("sub") != "LogQSOs")
                break;
        }
        EXPECT_TRUE(station.boxes.isEmpty()) << station.boxes.join(" | ").toStdString();
        EXPECT_EQ(station.stored(station.vhf).join(" | ").toStdString(), before.join(" | ").toStdString());
    });
}

// The log's Tab chain goes round the log window alone: from its lower
// panel, Tab and Shift+Tab never reach the frame's toolbar, where Return
// would press the delete key, and every Return typed on the way leaves
// the QSOs as they stand.
TEST_F(WindowKeysTest, TheLogsTabChainStaysInTheLog)
{
    onBareXAndManaged([&](RealKeysStation& station, bool) {
        const QStringList before = station.stored(station.vhf);
        for (const QString& tab : {QStringLiteral("⇥"), QStringLiteral("⇤")}) {
            SCOPED_TRACE(tab == "⇥" ? "Tab" : "Shift+Tab");
            station.focus("SSTab1");
            Look seen = station.lookUntil([](const Look& l) { return l.value("focus") != "Text3"; });
            const QString start = seen.value("focus");
            ASSERT_NE(start.toStdString(), "Text3") << traceOf(seen);
            // Tab once round the log, the grid's cells included, back where
            // it began; Shift+Tab as far, into the grid's cells.
            const bool forward = tab == "⇥";
            for (int i = 0; i < (forward ? 300 : 60); ++i) {
                station.type(tab, 15);
                seen = station.look();
                ASSERT_EQ(seen.value("holder").toStdString(), "LogQSOs") << "Tab " << i + 1 << ": " << traceOf(seen);
                if (seen.value("focus") == start)
                    break;
            }
            if (forward) {
                EXPECT_EQ(seen.value("focus").toStdString(), start.toStdString());
            }
        }
        EXPECT_TRUE(station.boxes.isEmpty()) << station.boxes.join(" | ").toStdString();
        EXPECT_EQ(station.stored(station.vhf).join(" | ").toStdString(), before.join(" | ").toStdString());
    });
}

// Tab and Right typed at the annul question once read move within it: the
// box keeps its No, and once answered the keys are gone, not given on to
// the log, whose lower panel stays on its page and whose line still takes
// the next QSO.
TEST_F(WindowKeysTest, KeysThatMoveWithinAQuestionStayThere)
{
    onBareXAndManaged([&](RealKeysStation& station, bool) {
        const QStringList before = station.stored(station.vhf);
        const QString panel = station.look().value("panel");
        for (const QString& moves : {QStringLiteral("⇥→"), QStringLiteral("⇤←")}) {
            SCOPED_TRACE(moves.toStdString());
            station.type("↓↓↑⊘", 15);
            ASSERT_TRUE(station.waitForBox().startsWith("¿ Desea anular")) << station.boxes.join(" | ").toStdString();
            // He reads it, then moves within it, then answers No.
            station.untilBoxShownFor(kReadingMs);
            station.type(moves, 15);
            QThread::msleep(kReadingMs);
            station.type("ⓝ", 15);
            ASSERT_TRUE(station.settle()) << station.boxes.join(" | ").toStdString();
            const Look seen = station.look();
            EXPECT_EQ(seen.value("panel").toStdString(), panel.toStdString()) << traceOf(seen);
            EXPECT_EQ(seen.value("focus").toStdString(), "Text3") << traceOf(seen);
            EXPECT_EQ(seen.value("line").toStdString(), "");
        }
        station.type("↓ea1ma 59600 jn11ab 16.30⏎", 15);
        ASSERT_TRUE(station.settle());
        EXPECT_EQ(station.stored(station.vhf).join(" | ").toStdString(),
                  (before + QStringList{"EA1MA 59 600 JN11AB 16:30"}).join(" | ").toStdString());
        EXPECT_EQ(station.look().value("panel").toStdString(), panel.toStdString());
    });
}

// Ticking real time opens "Hora" on the program clock; Ok on the boxes as
// they showed, once the clock's minute has turned, leaves the offset as it
// was: the clock does not fall a minute behind.
TEST_F(WindowKeysTest, OkOnTheClockAsShownAMinuteLaterKeepsTheOffset)
{
    onBareXAndManaged([&](RealKeysStation& station, bool) {
        // The program clock a few seconds short of the next minute as the
        // window opens.
        const int behind = (ProgramClock::computerNow().time().second() - 54 + 60) % 60;
        const double offset = behind / 86400.0;
        ProgramClock::setOffset(station.contest.db(), offset);
        station.focus("Check1");
        ASSERT_EQ(station.lookUntil([](const Look& l) { return l.value("focus") == "Check1"; }).value("focus").toStdString(),
                  "Check1");
        station.type(" ", 15);
        Look seen = station.lookUntil([](const Look& l) { return keysReach("HoraUTC", l); });
        ASSERT_TRUE(keysReach("HoraUTC", seen)) << traceOf(seen) << station.boxes.join(" | ").toStdString();
        const QString shown = station.text("Text1");
        ASSERT_FALSE(shown.isEmpty());
        // He reads the boxes, and confirms them once the minute has turned.
        QElapsedTimer waited;
        waited.start();
        while (ProgramClock::at(ProgramClock::computerNow(), offset).toString("HH:mm") == shown && waited.elapsed() < 70000)
            QThread::msleep(50);
        station.type("⏎", 15);
        seen = station.lookUntil([](const Look& l) { return !keysReach("HoraUTC", l) && l.value("modal").isEmpty(); });
        ASSERT_FALSE(keysReach("HoraUTC", seen)) << traceOf(seen);
        const std::optional<double> stored = ProgramClock::offset(station.contest.db());
        ASSERT_TRUE(stored.has_value());
        EXPECT_NEAR(*stored * 86400.0, behind, 1e-3) << "shown " << shown.toStdString();
    });
}

// The map names the list of the log it is opened from, and marks that
// list's squares alone: also after Alt+2, with the contest hub's "Logs"
// pressed meanwhile, which makes its first list the current one while the
// log stays on the list it shows.
TEST_F(WindowKeysTest, TheMapMarksTheSquaresOfTheListItNames)
{
    const auto prepare = [](RealKeysStation& station) {
        station.opening = QStringList{"SELLLISTA"};
        station.contest.qso(station.vhf, Qso().call("EA3CCC").received("002").locator("IN80AA").at("2026-07-04", "15:01:00"));
        station.contest.qso(station.uhf, Qso().call("DL1ABE").received("003").locator("JO40AA").at("2026-07-04", "15:01:00"));
    };
    onBareXAndManaged([&](RealKeysStation& station, bool) {
        const auto mapOf = [&station]() {
            station.type("⑺", 15);
            const Look seen = station.lookUntil([](const Look& l) { return l.value("holder") == "VerMapa"; });
            EXPECT_EQ(seen.value("holder").toStdString(), "VerMapa") << traceOf(seen);
            const QString marked = seen.value("marked");
            station.type("⎋", 15);
            station.lookUntil([](const Look& l) { return l.value("sub") == "LogQSOs"; });
            return marked.toStdString();
        };
        EXPECT_EQ(mapOf(), "IN80 JN11");
        station.type("②", 15);
        ASSERT_TRUE(station.settle());
        station.type("xq1aaa 59101 jo50ab 15.10⏎", 15);
        ASSERT_TRUE(station.settle());
        EXPECT_EQ(mapOf(), "JN11 JO40 JO50");
        // The hub's "Logs", pressed while the log stays on 432 MHz.
        station.pressHubButton("LOGS");
        const Look back = station.lookUntil([](const Look& l) { return l.value("holder") == "LogQSOs"; });
        ASSERT_EQ(back.value("holder").toStdString(), "LogQSOs") << traceOf(back);
        ASSERT_TRUE(station.settle());
        EXPECT_EQ(mapOf(), "JN11 JO40 JO50");
    }, prepare);
}

// Shift+F5's bearing calculator: Return in the second box computes, a
// locator typed over clears the result until it is computed again, and Esc
// gives the keys back to the log.
TEST_F(WindowKeysTest, TheBearingShownIsAlwaysThatOfTheLocatorsShown)
{
    RealKeysStation station;
    ASSERT_TRUE(station.start(true, true)) << station.failure.toStdString();
    station.type("⑸", 15);
    Look seen = station.lookUntil([](const Look& l) { return keysReach("Rumbo", l); });
    ASSERT_TRUE(keysReach("Rumbo", seen)) << traceOf(seen);
    // What the label or box shows once it shows `text`, or at the end of
    // the wait.
    const auto shows = [&station](const QString& name, const QString& text) {
        QElapsedTimer waited;
        waited.start();
        QString now = station.text(name);
        while (now != text && waited.elapsed() < 10000) {
            QThread::msleep(20);
            now = station.text(name);
        }
        return now.toStdString();
    };
    station.type("in80dk⇥jn11ck⏎", 15);
    const QString first = *bearingText("IN80DK", "JN11CK");
    EXPECT_EQ(shows("Label4", first), first.toStdString()) << traceOf(station.look()) << " boxes: " << station.boxes.join(" | ").toStdString();
    station.type("⇤io91", 15);
    ASSERT_EQ(shows("Text1_1", "io91"), "io91");
    EXPECT_EQ(station.text("Label4").toStdString(), "");
    station.type("wm⏎", 15);
    const QString second = *bearingText("IN80DK", "IO91WM");
    EXPECT_EQ(shows("Label4", second), second.toStdString());
    station.type("⎋", 15);
    seen = station.lookUntil([](const Look& l) { return l.value("sub") == "LogQSOs" && keysReachMain(l, true); });
    EXPECT_TRUE(keysReachMain(seen, true)) << traceOf(seen);
    EXPECT_EQ(seen.value("focus").toStdString(), "Text3") << traceOf(seen);
}

// The new-contest selector hides the background picture; the contest it
// leads to ends in the hub, and once the hub is closed by Esc the main
// window shows the picture again rather than staying grey.
TEST_F(WindowKeysTest, ClosingTheHubByEscShowsTheBackgroundPictureAgain)
{
    RealKeysStation station;
    QImage picture(584, 349, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(station.folder.file(QStringLiteral("KXFondo.jpg")), "JPG"));
    ASSERT_NO_FATAL_FAILURE(startOnTheWizard(station, {"DGen", "SelPre"}));
    Look seen = station.lookUntil([](const Look& l) { return l.value("picture") == "0"; });
    ASSERT_EQ(seen.value("picture").toStdString(), "0") << traceOf(seen);
    // The selector closed, as it closes once its contest is made: the wizard
    // stands.
    station.type("⎋", 15);
    seen = station.lookUntil([](const Look& l) { return l.value("sub") == "DGen"; });
    ASSERT_EQ(seen.value("sub").toStdString(), "DGen") << traceOf(seen);
    ASSERT_NO_FATAL_FAILURE(confirmTheWizardIntoTheHub(station, seen));
    station.type("⎋", 15);
    seen = station.lookUntil([](const Look& l) { return l.value("sub") != "SELLLISTA" && l.value("picture") == "1"; });
    EXPECT_NE(seen.value("sub").toStdString(), "SELLLISTA") << traceOf(seen);
    EXPECT_EQ(seen.value("picture").toStdString(), "1") << traceOf(seen);
}

}  // namespace
}  // namespace kx::test
