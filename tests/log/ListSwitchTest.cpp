/*
 * Switches an open log from one list to another through the main window's chooser and checks what
 * is then on screen, in the shared program state and in the database. A test builds its contest
 * with ContestBuilder, calls open() on one list and choose() on another, then compares the labels,
 * the grid and the lists' records with expected values. QSOs added after open() go straight into
 * the database, so the window's labels are out of date until a switch counts again. Lists must
 * exist before open() fills the chooser; a later one is added by hand.
 */
#include "log/ListSwitch.h"
#include "log/LogMap.h"
#include "log/LogWindow.h"
#include "log/QsoGridModel.h"

#include "scoring/ListTotals.h"
#include "scoring/RegionalPanels.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "support/ContestBuilder.h"
#include "support/HeldFile.h"
#include "support/TempFolder.h"

#include <QComboBox>
#include <QLabel>
#include <QTableView>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <ranges>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::List;
using kx::test::Part;
using kx::test::Qso;

namespace {

class ListSwitchTest : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
    RecordingMessageSink messages;
    MainWindow main;
    ContestBuilder contest;

    ListSwitchTest()
    {
        // state() is shared by the whole process, so values an earlier test left, such as a filter
        // or a list factor of 2.0, are cleared before each test.
        ProgramState& s = state();
        s.ModeVista.clear();
        s.FiltreQSOs = QsoFilter();
        s.LlistaRecuperada = 0;
        s.UsuariXarxa = QStringLiteral("Local");
        s.Idioma = 0;
        s.FactorLlista = 1.0f;
    }

    std::unique_ptr<LogWindow> open(int list)
    {
        // Neither LogWindow nor load() is given a list, so the contest and the list must be
        // current in the shared state first.
        state().ConcursActual = contest.contest();
        state().LlistaActual = list;
        QComboBox* chooser = main.logChooser();
        chooser->clear();
        for (int id : contest.db().select(QStringLiteral("SELECT [ID LLISTA] FROM [Llistes] WHERE [NUM CONTEST] = ?"),
                                          {contest.contest()}) | std::views::transform([](const QSqlRecord& r) {
                                              return r.value(0).toInt();
                                          }))
            chooser->addItem(QString::number(id), id);
        auto w = std::make_unique<LogWindow>();
        w->load();
        w->finishOpening();
        // Boxes shown while opening are dropped, so a test that counts messages sees only those
        // its own steps caused.
        messages.shown.clear();
        return w;
    }
    // The operator picks the list in the main window's chooser.
    void choose(int list) const
    {
        QComboBox* chooser = main.logChooser();
        // findData gives -1 for an id the chooser does not hold, and no list would then be picked;
        // a list made after open() needs addItem first.
        const int entry = chooser->findData(list);
        chooser->setCurrentIndex(entry);
        // Qt emits activated when a user picks an entry, not on setCurrentIndex, so the signal is
        // raised by hand, once the index already names the new list.
        emit chooser->activated(entry);
    }
    // What a list's record holds: QSOS, SUMAPUNTS, MULTIPLICADORS, PUNTUACIO FINAL, NULS, REPETITS.
    QList<qint64> mainRecord(int list) const
    {
        QList<qint64> out;
        // The order is fixed: the tests compare by position, and mid(0, 4) cuts off NULS and
        // REPETITS.
        for (const char* f : {"QSOS", "SUMAPUNTS", "MULTIPLICADORS", "PUNTUACIO FINAL", "NULS", "REPETITS"})
            out << contest.listField(list, f).toLongLong();
        return out;
    }
    QList<qint64> secondRecord(int list) const
    {
        QList<qint64> out;
        for (const char* f : {"QSOS2", "SUMAPUNTS2", "MULTIPLICADORS2", "PUNTUACIO FINAL2"})
            out << contest.listField(list, f).toLongLong();
        return out;
    }
    // The totals a log opened afresh on the list counts.
    LiveTotals trueTotals(int list) const
    {
        // Rules and list record are read from the database at each call and the window is not
        // asked, so the result cannot repeat a stale figure of the window under test.
        const ContestRules rules = ContestRules::load(contest.db(), contest.contest());
        return ListTotals(contest.db(), rules, ListRecord::load(contest.db(), list), EstacioCatalana(rules.matricula))
            .compute();
    }
    static QStringList shown(const ScorePanel& p)
    {
        // Points, multipliers, final score: the order of labels 2, 3, 4 in the main panel and 10,
        // 9, 8 in the second.
        return {QString::number(p.points), QString::number(p.multipliers), QString::number(p.finalScore)};
    }
    static QStringList labels(const LogWindow& w, std::initializer_list<int> ns)
    {
        QStringList out;
        for (int n : ns)
            out << w.label(n)->text();
        return out;
    }
};

TEST_F(ListSwitchTest, SwitchingThereAndBackLeavesBothListsWithTheirTrueTotals)
{
    contest.method(2).pointsPerQso(10).multipliers(1).repeatMultipliers(2);
    const int a = contest.list(List().title("144"));
    const int b = contest.list(List().title("432").band(432).factor(2.0));
    contest.qso(a, Qso().call("EA3AAA").locator("JN01AA").points(10).key("JN01"));
    contest.qso(a, Qso().call("EA3BBB").locator("JN11AA").points(10).key("JN11"));
    contest.qso(a, Qso().call("EA3CCC").locator("JN11AA").points(0).key("JN11").annulled());
    contest.qso(b, Qso().call("EA3DDD").locator("JN02AA").points(20).key("JN02"));
    auto w = open(a);

    // Another station adds a QSO to A behind the window's back: the labels lag.
    contest.qso(a, Qso().call("EA3EEE").locator("JN12AA").points(10).key("JN12"));
    struct Step {
        const char* name;
        int to;
        QStringList shown;  // Label2, Label3, Label4 after the switch
        QList<qint64> a, b; // the records after the switch
    };
    // A has four QSOs, one of them annulled: 3 x 10 = 30 points, times the squares JN01, JN11 and
    // JN12 gives 90. B has one QSO stored with 20 points and one square, so 20 x 1 = 20; its
    // factor of 2.0 is not applied again. Both records must be right after the first switch and
    // stay so.
    const std::vector<Step> steps = {
        {"to B", b, {"20", "1", "20"}, {4, 30, 3, 90, 1, 0}, {1, 20, 1, 20, 0, 0}},
        {"back to A", a, {"30", "3", "90"}, {4, 30, 3, 90, 1, 0}, {1, 20, 1, 20, 0, 0}},
        {"to B again", b, {"20", "1", "20"}, {4, 30, 3, 90, 1, 0}, {1, 20, 1, 20, 0, 0}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        choose(s.to);
        EXPECT_EQ(state().LlistaActual, s.to);
        EXPECT_EQ(labels(*w, {2, 3, 4}), s.shown);
        EXPECT_EQ(mainRecord(a), s.a);
        EXPECT_EQ(mainRecord(b), s.b);
    }
    EXPECT_FLOAT_EQ(state().FactorLlista, 2.0f);
    EXPECT_EQ(state().FiltreQSOs.params, QVariantList{b});
    EXPECT_TRUE(state().DescripcioFiltre.isEmpty());
    // The grid shows B's QSO and waits on the new-QSO line.
    ASSERT_EQ(w->qsos()->count(), 1);
    EXPECT_EQ(w->qsos()->text(0, QStringLiteral("INDICATIU")), "EA3DDD");
    EXPECT_EQ(w->currentRow(), 1);
    EXPECT_TRUE(w->qsos()->isNewRowLine(w->currentRow()));
    // No number sent on B yet: the one its next QSO is stored with, never B's count.
    EXPECT_EQ(w->label(20)->text(), "002");
    EXPECT_TRUE(w->label(1)->text().contains(QStringLiteral("Log de 432")));
    EXPECT_EQ(w->label(64)->text(), "432 MHz.");
}

TEST_F(ListSwitchTest, TheRegionalScoreOfBothListsIsCountedAfresh)
{
    contest.code(10).method(2).pointsPerQso(10).multipliers(2).repeatMultipliers(2);
    const int a = contest.list();
    const int b = contest.list();
    contest.qso(a, Qso().call("EA3AAA").received("BN").points(10).points2(10).key("BN").key2("BN"));
    contest.qso(a, Qso().call("EA3BBB").received("GI").points(10).points2(10).key("GI").key2("GI"));
    contest.qso(b, Qso().call("EA3CCC").received("BN").points(0).points2(10).key("BN"));
    auto w = open(a);
    contest.qso(a, Qso().call("EA3DDD").received("L").points(0).points2(10).key("L").key2("L"));
    const LiveTotals trueA = trueTotals(a);
    const LiveTotals trueB = trueTotals(b);
    // Both lists need a second score, and the two must differ, or a panel left over from the other
    // list would pass unnoticed.
    ASSERT_TRUE(trueA.second && trueB.second);
    EXPECT_NE(shown(*trueA.second), shown(*trueB.second));

    struct Step {
        const char* name;
        int to;
        const LiveTotals& expected;
    };
    const std::vector<Step> steps = {{"to B", b, trueB}, {"back to A", a, trueA}, {"to B again", b, trueB}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        choose(s.to);
        EXPECT_EQ(labels(*w, {2, 3, 4}), shown(s.expected.main));
        // The chosen list's own second panel, not the one the other list left on screen.
        EXPECT_EQ(labels(*w, {10, 9, 8}), shown(*s.expected.second));
        // Both records are checked after every step, not only the chosen list's, so a switch that
        // wrote one list's totals over the other's would show.
        for (const auto& [list, t] : {std::pair{a, trueA}, std::pair{b, trueB}}) {
            EXPECT_EQ(mainRecord(list).mid(0, 4),
                      QList<qint64>({t.qsos, t.main.points, t.main.multipliers, t.main.finalScore}));
            EXPECT_EQ(secondRecord(list), QList<qint64>({*t.qsos2, t.second->points, t.second->multipliers,
                                                         t.second->finalScore}));
        }
    }
}

TEST_F(ListSwitchTest, ATwoPartListShowsItsOwnPanelsAndStoresThemFresh)
{
    contest.code(39).method(2).pointsPerQso(10).multipliers(1).repeatMultipliers(1);
    contest.part(Part(1)).part(Part(2).from("2026-07-05", "08:00:00").to("2026-07-05", "14:00:00"));
    const int fm = contest.list(List().mode("FM"));
    const int ssb = contest.list(List().mode("SSB"));
    // FM gets one QSO in each part and SSB a single one; EA3BBB's time of 09:00 falls inside part
    // 2, which runs from 08:00 to 14:00.
    contest.qso(fm, Qso().call("EA3AAA").points(10).key("JN01*1"));
    contest.qso(fm, Qso().call("EA3BBB").part(2).at("2026-07-05", "09:00:00").points(10).key("JN01*2"));
    contest.qso(ssb, Qso().call("EA3CCC").points(10).key("JN01*1"));
    auto w = open(ssb);
    EXPECT_TRUE(w->label(8)->isHidden());

    choose(fm);
    EXPECT_FALSE(w->label(8)->isHidden());
    EXPECT_FALSE(w->label(22)->isHidden());
    // The QSOs were put straight into the table and nothing has counted FM yet, so its record
    // still reads zero in both panels.
    EXPECT_EQ(labels(*w, {2, 3, 10, 9}), QStringList({"0", "0", "0", "0"}));  // as its record stood

    choose(ssb);
    EXPECT_TRUE(w->label(8)->isHidden());
    EXPECT_EQ(labels(*w, {2, 3, 4}), QStringList({"10", "1", "10"}));
    // Once the log has moved on, FM's record holds both QSOs but 10 points and one multiplier for
    // each part: 10 x 1 = 10 twice, not a joined 20.
    EXPECT_EQ(mainRecord(fm), QList<qint64>({2, 10, 1, 10, 0, 0}));
    EXPECT_EQ(secondRecord(fm).mid(1), QList<qint64>({10, 1, 10}));
}

TEST_F(ListSwitchTest, TheMapShowsTheChosenListsSquares)
{
    const int a = contest.list();
    const int b = contest.list();
    contest.qso(a, Qso().locator("JN01AA"));
    contest.qso(b, Qso().locator("IN80AA"));
    contest.qso(b, Qso().call("EA3ZZZ").locator("JN11AA").annulled());
    auto w = open(a);
    // Both images start as the same white picture, so any difference inside a square is a mark
    // painted for a worked grid.
    QImage blank(1200, 800, QImage::Format_RGB32);
    blank.fill(Qt::white);
    w->cleanMap() = blank;
    w->shownMap() = blank;
    logmap::MarcarGrids(w->shownMap(), w->cleanMap(), contest.db(), a);
    const auto marked = [&w](const char* grid) {
        const QRect square(*logmap::squareCorner(QString::fromLatin1(grid)),
                           QSize(logmap::kSquareWidth, logmap::kSquareHeight));
        return w->shownMap().copy(square) != w->cleanMap().copy(square);
    };
    // A's square must be marked first, or the check that JN01 is gone after the switch would prove
    // nothing.
    ASSERT_TRUE(marked("JN01"));
    choose(b);
    EXPECT_FALSE(marked("JN01"));
    EXPECT_TRUE(marked("IN80"));
    // JN11 was worked only in an annulled QSO, which leaves no mark.
    EXPECT_FALSE(marked("JN11"));
    const int c = contest.list();
    main.logChooser()->addItem(QStringLiteral("empty"), c);
    choose(c);
    EXPECT_EQ(w->shownMap(), w->cleanMap());
}

TEST_F(ListSwitchTest, AnEmptyListShowsNothingWorked)
{
    const int a = contest.list();
    const int b = contest.list();
    // 1234 points stand out: left on a label, or missing from A's record after the switch, they
    // show that a total was not reset or not stored.
    contest.qso(a, Qso().points(1234).key("JN01"));
    auto w = open(a);
    choose(b);
    EXPECT_EQ(labels(*w, {2, 3, 4, 20}), QStringList({"0", "0", "0", "001"}));
    EXPECT_EQ(w->qsos()->count(), 0);
    EXPECT_TRUE(w->label(17)->text().isEmpty());
    EXPECT_EQ(mainRecord(a).mid(0, 2), QList<qint64>({1, 1234}));
}

TEST_F(ListSwitchTest, ChoosingTheOpenListChangesNothing)
{
    const int a = contest.list();
    contest.qso(a, Qso().points(10).key("JN01"));
    auto w = open(a);
    // 777 is a marker that a count of this list would not give, its one QSO being worth 10. If
    // choosing the open list stored totals again, it would be overwritten.
    contest.db().exec(QStringLiteral("UPDATE [Llistes] SET [SUMAPUNTS] = 777 WHERE [ID LLISTA] = ?"), {a});
    choose(a);
    EXPECT_EQ(contest.listField(a, "SUMAPUNTS").toInt(), 777);
    EXPECT_FALSE(listswitch::switchList(*w, a));
}

// Another window may make another list current while the log is open (the
// contest's results window, brought forward, names its first list): the
// chooser still switches by the list the log shows.
TEST_F(ListSwitchTest, TheListShownDecidesWhatAChoiceSwitches)
{
    const int a = contest.list();
    const int b = contest.list();
    contest.qso(a, Qso().call("EA3AAA"));
    contest.qso(b, Qso().call("EA3BBB"));
    auto w = open(a);
    // From here the shared state already names B while the window shows A. A switch that compared
    // the pick with LlistaActual would find nothing to do and leave A's QSOs on screen.
    state().LlistaActual = b;
    choose(b);
    EXPECT_EQ(w->session()->idLlista(), b);
    EXPECT_EQ(state().LlistaActual, b);
    EXPECT_EQ(w->qsos()->text(0, QStringLiteral("INDICATIU")), QStringLiteral("EA3BBB"));
}

TEST_F(ListSwitchTest, TheOperatorsRowNamesTheChosenList)
{
    const int a = contest.list();
    const int b = contest.list();
    contest.qso(a, Qso());
    auto w = open(a);
    const Database extres = Database::open(QStringLiteral("Extres.mdb"));
    const QString row = QStringLiteral("SELECT [IDLlista] FROM [Usuaris] WHERE [Usuari] = 'Local'");
    // Opening the log has put A in the row, so B can only come from the switch.
    EXPECT_EQ(extres.scalar(row).toInt(), a);
    choose(b);
    EXPECT_EQ(extres.scalar(row).toInt(), b);
}

// The window looked at the file while another station held it whole, just
// after a write was undone (its tables to be read again): once the file is
// free, the list picked is read whole and its QSOs are written.
TEST_F(ListSwitchTest, AListPickedOnceTheFileHeldAtALookIsFreeIsReadAndWritten)
{
    const int a = contest.list();
    const int b = contest.list();
    contest.qso(a, Qso().call("EA3AAA").received("001"));
    const qint64 other = contest.qso(b, Qso().call("EA3BBB").received("002"));
    auto w = open(a);
    contest.db().begin();
    contest.db().rollback();
    {
        // The hold and the short patience end with this block, before choose(b) needs the file.
        const test::HeldFile held(folder.file(QStringLiteral("Contest.mdb")), true);
        ASSERT_TRUE(held.held());
        const Database::Patience once(contest.db(), Database::kOneLookMs);
        try {
            // This look may fail or not; if it throws, the error must say that another holds the
            // file, and a different database error fails the test.
            w->showNextSerial();
        } catch (const DbError& e) {
            EXPECT_TRUE(e.heldByAnother()) << e.what();
        }
    }
    choose(b);
    EXPECT_EQ(messages.shown.size(), 0) << messages.shown.value(0).box.text.toStdString();
    EXPECT_EQ(state().LlistaActual, b);
    ASSERT_EQ(w->qsos()->count(), 1);
    w->qsos()->setValue(0, QStringLiteral("CONTROL REBUT"), QStringLiteral("123"));
    EXPECT_EQ(w->qsos()->storeRow(), 0);
    EXPECT_EQ(contest.qsoField(other, "CONTROL REBUT").toString(), "123");
}

TEST_F(ListSwitchTest, AListThatIsGoneChangesNothing)
{
    const int a = contest.list();
    contest.qso(a, Qso().points(10).key("JN01"));
    auto w = open(a);
    // The entry has an id with no record behind it, as when a list is removed after the chooser
    // was filled.
    main.logChooser()->addItem(QStringLiteral("gone"), 9999);
    choose(9999);
    EXPECT_EQ(state().LlistaActual, a);
    EXPECT_EQ(w->qsos()->count(), 1);
    // The chooser names the list the log stays on, where its lines go.
    EXPECT_EQ(main.logChooser()->currentData().toInt(), a);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().box.icon, MsgIcon::Critical);
}

}  // namespace
