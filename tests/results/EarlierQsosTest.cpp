/*
 * Checks the window that lists the stored QSOs with a callsign. The fixture puts five QSOs into
 * three lists of two contests and keeps the ID of one as the current QSO. Two tests build the
 * window straight from a callsign and that ID, then read its grid back through column(). The last
 * goes the long way round, from the log window's current row through the toolbar to the modal
 * window.
 */
#include "results/EarlierQsosWindow.h"

#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "results/Driving.h"
#include "results/ResultsWindows.h"
#include "results/Selection.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::Qso;

namespace {

class EarlierQsosTest : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
    RecordingMessageSink messages;
    ContestBuilder first;
    ContestBuilder second;
    // Members are initialised in the order they are declared, so both builders have to stand above
    // the lists they make.
    int list = first.list();
    int otherList = first.list();
    int otherContest = second.list();
    qint64 current = 0;

    EarlierQsosTest()
    {
        state().Idioma = 0;
        first.qso(list, Qso().call("EA3AAA").locator("JN11AA").at("2026-07-04", "15:00:00"));
        current = first.qso(list, Qso().call("EA3AAA/P").locator("JN11BB").at("2026-07-05", "09:00:00"));
        first.qso(list, Qso().call("F6ABC").at("2026-07-05", "10:00:00"));
        // Annulled, in another list and on the same date as the JN11AA QSO: it must still be
        // listed, and only its time, 09:00 against 15:00, puts it lower.
        first.qso(otherList, Qso().call("EA3AAA").locator("JN11CC").at("2026-07-04", "09:00:00").annulled());
        second.qso(otherContest, Qso().call("EA3AAA").locator("JN11DD").at("2025-05-01", "12:00:00"));
    }
    static QStringList column(const QWidget& w, int c)
    {
        QStringList out;
        QAbstractItemModel* m = w.findChild<QTableView*>("DBGrid1")->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, c).data().toString();
        return out;
    }
};

TEST_F(EarlierQsosTest, ListsEveryOtherQsoWithTheCallsignNewestFirst)
{
    EarlierQsosWindow w("EA3AAA", current);
    // The current QSO is left out by its ID, not by its time of day: the QSO
    // of another list at 09:00 on another date stays.
    EXPECT_EQ(column(w, 4), (QStringList{"JN11AA", "JN11CC", "JN11DD"}));
    EXPECT_EQ(column(w, 0), (QStringList{"04/07/26", "04/07/26", "01/05/25"}));
    EXPECT_EQ(column(w, 1), (QStringList{"15:00", "09:00", "12:00"}));
    EXPECT_EQ(w.findChild<QLineEdit*>("Text1")->text(), "EA3AAA");
}

TEST_F(EarlierQsosTest, EnterListsATypedCallsignInItsStoredForm)
{
    EarlierQsosWindow w("EA3AAA", current);
    w.show();
    auto* text1 = w.findChild<QLineEdit*>("Text1");
    struct Case {
        const char* typed;
        QStringList locators;
    };
    // Letter case is ignored and a prefix or suffix dropped, so ea3aaa/p and EA8/EA3AAA both find
    // what EA3AAA finds. JN11BB is missing from them because the current QSO stays left out of
    // typed lookups too. The last text would match rows if it were pasted into the SQL.
    const std::vector<Case> cases = {
        {"f6abc", {"JN01AA"}},
        {"ea3aaa/p", {"JN11AA", "JN11CC", "JN11DD"}},
        {"EA8/EA3AAA", {"JN11AA", "JN11CC", "JN11DD"}},
        {"x' OR '1'='1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        text1->setText(QString::fromLatin1(c.typed));
        test::pressKey(text1, Qt::Key_Return);
        EXPECT_EQ(column(w, 4), c.locators);
        EXPECT_EQ(text1->text(), QString::fromLatin1(c.typed));  // the box keeps what was typed
    }
}

TEST_F(EarlierQsosTest, TheLogToolbarOpensItOnTheCurrentRow)
{
    MainWindow main;
    registerLogWindow();
    registerResultsWindows();
    main.show();
    state().ConcursActual = first.contest();
    selection::selectList(state(), list);
    state().LlistaActual = list;
    LogWindow* log = openLogWindow();
    ASSERT_NE(log, nullptr);
    log->finishOpening();
    log->grid()->setCurrentIndex(log->qsos()->index(1, 0));
    QStringList shown;
    // Set before the trigger, which does not return while the modal window is open: that window's
    // event loop runs this, which reads the grid and presses Escape to end it. With no such window
    // `shown` stays empty and the comparison fails.
    QTimer::singleShot(0, [&shown] {
        auto* info = qobject_cast<EarlierQsosWindow*>(QApplication::activeModalWidget());
        if (!info)
            return;
        shown = column(*info, 4);
        test::pressKey(info->findChild<QLineEdit*>("Text1"), Qt::Key_Escape);
    });
    MainWindow::button(main.logToolBar(), "INFO")->trigger();
    EXPECT_EQ(shown, (QStringList{"JN11AA", "JN11CC", "JN11DD"}));
    main.mdiArea()->closeAllSubWindows();
    selection::clear(state());
}

}  // namespace
