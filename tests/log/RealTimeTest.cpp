/*
 * Clicks the log window's Check1 and Check4 boxes and checks what follows: the clock window
 * opening, the notice, the other box's state and the history labels. The fixture registers a
 * counting function under the clock window's name and records messages, so both effects can be
 * read back as plain values. Each window comes from open(), which points the shared program state
 * at a new list before loading and drops the messages raised on the way, so what a test finds
 * afterwards comes from its own clicks.
 */
#include "log/LogWindow.h"
#include "log/RealTime.h"

#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"

#include <QCheckBox>
#include <QLabel>
#include <gtest/gtest.h>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::Qso;

namespace {

// Counts the program-clock window's openings instead of waiting for an operator.
int clockOpened = 0;

class RealTimeTest : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
    RecordingMessageSink messages;
    MainWindow main;
    ContestBuilder contest;

    RealTimeTest()
    {
        ProgramState& s = state();
        s.ModeVista.clear();
        s.LlistaRecuperada = 0;
        s.Idioma = 0;
        clockOpened = 0;
        // The registered function only counts and ignores its parent widget, so no real window has
        // to be closed before the click returns.
        registerDialog(QString::fromLatin1(realtime::ClockWindow), [](QWidget*) { ++clockOpened; });
    }

    // The state must name the contest and the list before load(). Messages are cleared last, so a
    // notice raised while opening is not taken for one raised by a click. Repeated calls add lists
    // to the same contest and set its code again.
    std::unique_ptr<LogWindow> open(int code)
    {
        contest.code(code);
        const int list = contest.list();
        contest.qso(list, Qso());
        state().ConcursActual = contest.contest();
        state().LlistaActual = list;
        auto w = std::make_unique<LogWindow>();
        w->load();
        w->finishOpening();
        messages.shown.clear();
        return w;
    }
    static QCheckBox* check(const LogWindow& w, const char* name) { return w.findChild<QCheckBox*>(name); }
};

TEST_F(RealTimeTest, TickingRealTimeOpensTheClockAndSwitchesTheHistoryOn)
{
    struct Case {
        const char* name;
        int code;              // template 63 belongs to the group logged in local time
        int idioma;
        bool historyBefore;
        const char* notice;    // nullptr: none
        const char* title;
    };
    const std::vector<Case> cases = {
        {"local-time group, Spanish", 63, 0, false, "En este concurso el horario es EA y no UTC", "¡Atención!"},
        {"local-time group, Catalan", 63, 1, true, "En aquest concurs l'horari és EA i no UTC", "Atenció!"},
        {"another group", 10, 0, false, nullptr, nullptr},
        {"no template", 0, 0, true, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clockOpened = 0;
        state().Idioma = c.idioma;
        auto w = open(c.code);
        // setChecked() emits no clicked(), unlike the click() below, so this prepares the starting
        // state without acting as the operator.
        check(*w, "Check4")->setChecked(c.historyBefore);
        w->label(32)->setText(QStringLiteral("Ana"));
        check(*w, "Check1")->click();
        if (c.notice) {
            // ASSERT rather than EXPECT, because first() below needs a non-empty list.
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(messages.shown.first().box.text, QString::fromUtf8(c.notice));
            EXPECT_EQ(messages.shown.first().box.title, QString::fromUtf8(c.title));
            EXPECT_EQ(messages.shown.first().box.icon, MsgIcon::Information);
        } else {
            EXPECT_TRUE(messages.shown.isEmpty());
        }
        EXPECT_EQ(clockOpened, 1);
        EXPECT_TRUE(check(*w, "Check4")->isChecked());
        EXPECT_EQ(w->label(32)->text(), "Ana");
        w->close();
    }
    state().Idioma = 0;
}

TEST_F(RealTimeTest, UntickingRealTimeOpensNothing)
{
    for (const bool history : {false, true}) {
        SCOPED_TRACE(history);
        clockOpened = 0;
        // Code 63 is the one that brings up the notice on ticking, so silence here belongs to the
        // unticking and not to the contest.
        auto w = open(63);
        check(*w, "Check1")->setChecked(true);
        check(*w, "Check4")->setChecked(history);
        check(*w, "Check1")->click();
        EXPECT_FALSE(check(*w, "Check1")->isChecked());
        EXPECT_EQ(clockOpened, 0);
        EXPECT_TRUE(messages.shown.isEmpty());
        EXPECT_EQ(check(*w, "Check4")->isChecked(), history);
        w->close();
    }
}

TEST_F(RealTimeTest, UntickingTheHistoryEmptiesItsLabels)
{
    auto w = open(0);
    check(*w, "Check4")->setChecked(true);
    const int labels[] = {32, 31, 30};
    for (int n : labels)
        w->label(n)->setText(QStringLiteral("something"));
    check(*w, "Check4")->click();
    for (int n : labels)
        EXPECT_TRUE(w->label(n)->text().isEmpty()) << n;
    // Ticking again does not bring the old texts back: the labels stay empty.
    check(*w, "Check4")->click();
    EXPECT_TRUE(check(*w, "Check4")->isChecked());
    for (int n : labels)
        EXPECT_TRUE(w->label(n)->text().isEmpty()) << n;
}

}  // namespace
