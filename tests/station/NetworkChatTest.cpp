/*
 * Plays the other stations of a network by writing their rows straight into Extres.mdb, and checks
 * how the open window answers. A test opens the window, adds operators, messages or refresh flags,
 * and lets a poll carry them to the operators' list, the QSO grid and the chat page. The checks
 * then read both what was drawn and what the tables hold. Polls are mostly run by hand, so the
 * results don't depend on timing; one test waits for the window's own timer instead.
 */
#include "log/QsoGridModel.h"
#include "station/ChatPanel.h"
#include "station/NetworkConnection.h"
#include "station/StationTestKit.h"
#include "support/OtherMachines.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QTableView>
#include <QTimer>

namespace kx::test {
namespace {

class NetworkChatTest : public StationWindowTest {
protected:
    // Done in the constructor, so the registration comes before any test body calls open().
    NetworkChatTest() { registerNetwork(); }
    Database extres() const { return Database::open(QStringLiteral("Extres.mdb")); }
    // An operator whose last sign of life was `secondsAgo` on the stations' clock.
    void addOperator(const QString& name, int idLlista, int secondsAgo = 0)
    {
        // The age is counted back from the clock the stations share, not from this process's own
        // time: 60 gives a sign of life one minute old. Connection time and last sign of life get
        // the same value.
        const QVariant at = toDb(station::Operators::signOfLifeClock().addSecs(-secondsAgo));
        extres().exec(QStringLiteral("INSERT INTO [Usuaris] ([Usuari], [HoraConnexio], [Control], [IDLlista]) "
                                     "VALUES (?, ?, ?, ?)"),
                      {name, at, at, idLlista});
    }
    // Runs one poll at once instead of waiting up to 3 s for Timer4. It goes through w and the
    // panel without a check, so open() has to come first.
    void poll() { w->findChild<ChatPanel*>(QStringLiteral("ChatPanel"))->poll(); }
};

TEST_F(NetworkChatTest, TheTimersRunFromTheWindowsLoad)
{
    open();
    // Intervals are in milliseconds: 3 seconds and one minute. The timers are found by object
    // name, so renaming one fails the test here.
    const struct {
        const char* name;
        int interval;
    } timers[] = {{"Timer4", 3000}, {"Timer6", 60000}};
    for (const auto& t : timers) {
        SCOPED_TRACE(t.name);
        auto* timer = w->findChild<QTimer*>(QString::fromLatin1(t.name));
        ASSERT_NE(timer, nullptr);
        EXPECT_TRUE(timer->isActive());
        EXPECT_EQ(timer->interval(), t.interval);
    }
}

TEST_F(NetworkChatTest, AQsoLoggedByAnotherStationShowsAfterThePollKeepingTheRow)
{
    // Logged before the window opens, so that there is a row 0 for the cursor to stand on.
    contest.qso(list, Qso().call(QStringLiteral("EA3AAA")));
    open();
    addOperator(QStringLiteral("Bob"), list);
    QTableView* grid = ctl<QTableView>("DBGrid1");
    const int before = w->qsos()->count();
    // Column 2 rather than 0, so that a reload that puts the cursor back at the start of the row
    // would be noticed.
    grid->setCurrentIndex(w->qsos()->index(0, 2));
    grid->setFocus();

    // Bob logs a QSO and flags the other operators of the list.
    contest.qso(list, Qso().call(QStringLiteral("EA3BBB")));
    // The condition leaves Bob's own row alone and marks the row of this station, 'Local', on the
    // same list.
    extres().exec(QStringLiteral("UPDATE [Usuaris] SET [ActualitzarLlista] = 1 WHERE [Usuari] <> ? AND [IDLlista] = ?"),
                  {QStringLiteral("Bob"), list});
    poll();
    EXPECT_EQ(w->qsos()->count(), before + 1);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(grid->currentIndex().column(), 2);
    // The poll has to take its flag down after reloading; a flag left standing would keep
    // announcing a change already shown.
    EXPECT_FALSE(extres()
                     .scalar(QStringLiteral("SELECT [ActualitzarLlista] FROM [Usuaris] WHERE [Usuari] = 'Local'"))
                     .toBool());
    // The list holds this station and Bob, and having someone to write to is what enables the send
    // button.
    EXPECT_EQ(ctl<QListWidget>("DBList1")->count(), 2);
    EXPECT_TRUE(ctl<QPushButton>("Command10")->isEnabled());
}

// A poll that finds nothing changed leaves the operators' list as drawn;
// a station registering from another process shows at the next poll.
TEST_F(NetworkChatTest, AnIdlePollLeavesTheOperatorsAsDrawnAndAnotherStationShowsAtTheNext)
{
    open();
    // The first poll does the initial drawing, so the next one really has nothing new to show.
    poll();
    auto* operators = ctl<QListWidget>("DBList1");
    ASSERT_EQ(operators->count(), 1);
    // Attached after the first filling. It would also catch a list that is cleared and refilled
    // with the same names, which a count of items could not tell from an untouched one.
    const QSignalSpy filled(operators->model(), &QAbstractItemModel::rowsInserted);
    poll();
    EXPECT_EQ(filled.count(), 0);
    EXPECT_FALSE(ctl<QPushButton>("Command10")->isEnabled());

    const QString now = toDb(station::Operators::signOfLifeClock()).toString();
    // The SQL runs in another process as plain text, so the values are put into the script itself.
    // The first arg() fills both places marked %1, the second fills the list number.
    alterElsewhere(folder.file(QStringLiteral("Extres.mdb")),
                   QStringLiteral("INSERT INTO Usuaris (Usuari, HoraConnexio, Control, IDLlista) "
                                  "VALUES ('Bob', '%1', '%1', %2);")
                       .arg(now)
                       .arg(list));
    poll();
    ASSERT_EQ(operators->count(), 2);
    EXPECT_EQ(operators->item(1)->text(), QStringLiteral("Bob"));
    EXPECT_TRUE(ctl<QPushButton>("Command10")->isEnabled());
}

// "Enviar" and Enter in the message box send alike.
TEST_F(NetworkChatTest, AMessageTypedAndSentComesBackToTheSenderAndWaitsForTheOther)
{
    open();
    addOperator(QStringLiteral("Bob"), list);
    // The two lambdas have different types; std::function lets them share one array and one loop
    // body.
    const std::function<void()> ways[] = {[this] { click(ctl("Command10")); },
                                          [this] { press(ctl("Text9"), Qt::Key_Return, Qt::NoModifier, "\r"); }};
    int n = 0;
    for (const auto& send : ways) {
        SCOPED_TRACE(n);
        // Each round has its own text, "hola bob 1" and then "hola bob 2", so the second round
        // can't pass on the message left by the first.
        const QString text = QStringLiteral("hola bob %1").arg(++n);
        w->tabs()->setCurrentIndex(3);
        ctl("Text9")->setFocus();
        typeText(ctl("Text9"), text);
        send();
        EXPECT_TRUE(ctl<QLineEdit>("Text9")->text().isEmpty());
        // Leaves the chat page before polling; otherwise the return to page 3 would prove nothing.
        w->tabs()->setCurrentIndex(0);
        poll();
        EXPECT_EQ(w->tabs()->currentIndex(), 3);
        EXPECT_TRUE(ctl<QPlainTextEdit>("Text10")->toPlainText().contains(" LOCAL     : " + text))
            << ctl<QPlainTextEdit>("Text10")->toPlainText().toStdString();
        // After the sender's poll the row addressed to Bob is still stored, waiting for his
        // station to fetch it.
        EXPECT_EQ(extres().scalar(QStringLiteral("SELECT [UsuariDestinatari] FROM [Chat] WHERE [Missatge] = ?"), {text})
                      .toString(),
                  QStringLiteral("Bob"));
    }
}

// Bob's program was killed 10.5 minutes ago, Cy's heartbeat came a minute
// ago: the window's own poll drops Bob, and a message then goes to Cy only.
TEST_F(NetworkChatTest, AStationThatDiedLeavesAtTheFirstPollAndGetsNoMoreMessages)
{
    open();
    // 10 * 60 + 33 is 633 seconds, a little over ten and a half minutes.
    addOperator(QStringLiteral("Bob"), list, 10 * 60 + 33);
    addOperator(QStringLiteral("Cy"), list, 60);
    auto* operators = ctl<QListWidget>("DBList1");
    // No call to poll() here: the list must fill from the running timer. The 10 s limit leaves
    // room for a slow machine.
    ASSERT_TRUE(waitFor([&] { return operators->count() > 0; }, 10000));  // Timer4, within 3 s
    QStringList listed;
    for (int i = 0; i < operators->count(); ++i)
        listed << operators->item(i)->text();
    EXPECT_EQ(listed, (QStringList{"Local", "Cy"}));

    w->tabs()->setCurrentIndex(3);
    typeText(ctl("Text9"), "qrv 23 cm");
    press(ctl("Text9"), Qt::Key_Return, Qt::NoModifier, "\r");
    QStringList copies;
    // Rowid order is the order of insertion. A message is stored as one row for each operator it
    // goes to, the sender included.
    for (const QSqlRecord& r : extres().select(QStringLiteral("SELECT [UsuariDestinatari] FROM [Chat] ORDER BY rowid")))
        copies << r.value(0).toString();
    EXPECT_EQ(copies, (QStringList{"Local", "Cy"}));
    // Bob is gone from the table itself, not merely left out of the drawn list.
    EXPECT_EQ(extres().scalar(QStringLiteral("SELECT count(*) FROM [Usuaris] WHERE [Usuari] = 'Bob'")).toInt(), 0);
}

TEST_F(NetworkChatTest, OnlyAMessageForThisStationTakesTheTabs)
{
    open();
    addOperator(QStringLiteral("Bob"), list);
    // The message for Bob comes first and must leave the operator on page 1; the one for Local
    // must then bring up page 3.
    const struct {
        const char* to;
        int tabAfter;
    } cases[] = {{"Bob", 1}, {"Local", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        extres().exec(QStringLiteral("INSERT INTO [Chat] ([DataHora], [UsuariRemitent], [UsuariDestinatari], "
                                     "[Missatge]) VALUES ('2026-01-01 10:00:00', 'BOB', ?, 'qrv 23 cm')"),
                      {QString::fromLatin1(c.to)});
        w->tabs()->setCurrentIndex(1);  // the cluster page
        poll();
        EXPECT_EQ(w->tabs()->currentIndex(), c.tabAfter);
    }
}

TEST_F(NetworkChatTest, AnOperatorAloneCannotSend)
{
    open();
    // With only this station registered, the poll finds nobody to write to and the button stays
    // disabled.
    poll();
    EXPECT_FALSE(ctl<QPushButton>("Command10")->isEnabled());
}

}  // namespace
}  // namespace kx::test
