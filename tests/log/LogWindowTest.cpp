/*
 * Drives a LogWindow against a small contest built for each test and checks what the operator
 * would see, what reaches the database and what the window leaves in the shared program state. A
 * fixture resets that state and its open() puts the contest and list into it, builds the window,
 * loads it and finishes its set-up, an order the window depends on. Larger tests run a table of
 * cases, and nearly every such case has its own folder and builder, assigned to the fixture's
 * contest so that open() and the database helpers follow it. Closing is part of the behaviour
 * under test: it stores totals and layout and clears the search state, so windows are closed
 * explicitly.
 */
#include "log/LogWindow.h"

#include "log/CrashMarker.h"
#include "log/QsoGridModel.h"
#include "log/LogSession.h"
#include "log/SerialHolds.h"
#include "log/StationTables.h"
#include "shell/Formats.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "support/ContestBuilder.h"
#include "support/HeldFile.h"
#include "support/OtherMachines.h"
#include "support/StatementLog.h"
#include "support/TempFolder.h"
#include "support/Waiting.h"
#include "support/WindowCheck.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSqlRecord>
#include <QTabBar>
#include <QTabWidget>
#include <QMouseEvent>
#include <QTableView>
#include <QToolBar>
#include <gtest/gtest.h>

#include <functional>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::List;
using kx::test::Part;
using kx::test::Qso;

namespace {

// The smallest GIF: one white pixel.
const QByteArray kTinyGif = QByteArray::fromHex(
    "47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");

// Shared ground for the tests. ProgramState is reached through the global state(), so a value left
// by one test would be seen by the next window; the constructor therefore puts back the fields
// these tests depend on, while open() fills in the contest and list.
class LogWindowTest : public ::testing::Test {
protected:
    // Declared ahead of contest, so it is constructed before the builder and destroyed after it.
    // The table cases keep the same order with their local caseFolder and builder.
    test::ProgramFolderFixture folder;
    RecordingMessageSink messages;
    // Table tests assign each case's own builder here. Without that, open(), db() and
    // layoutField() would go on working with the contest made for the test as a whole.
    ContestBuilder contest;

    LogWindowTest()
    {
        // An empty ModeVista means a normal log and "Consulta" a search, so a leftover value would
        // open the wrong kind of view. LlistaRecuperada must be 0, or the window would try to
        // switch to a remembered list.
        ProgramState& s = state();
        s.ModeVista.clear();
        s.FiltreQSOs = QsoFilter();
        s.DescripcioFiltre.clear();
        s.LlistaRecuperada = 0;
        s.UsuariXarxa = QStringLiteral("Local");
        s.Idioma = 0;
        s.GravarRetols = true;
        s.GridPropi.clear();
    }

    // Opens the log of a list as the contest hub does, set-up included.
    std::unique_ptr<LogWindow> open(int list)
    {
        // The window's constructor takes no arguments: it finds its contest and list in the shared
        // state, so both are set first. ModeVista is left as the caller set it, which lets a
        // search be opened this way too.
        ProgramState& s = state();
        s.ConcursActual = contest.contest();
        s.LlistaActual = list;
        auto w = std::make_unique<LogWindow>();
        w->load();
        w->finishOpening();
        return w;
    }

    // Asks contest at each call and keeps no copy, so after a case has assigned its builder the
    // answer comes from that builder's file.
    Database db() const { return contest.db(); }
    // Reads one stored property of a grid column, the row being picked by its DATAFIELD. Table and
    // field names cannot be bound in SQL and go into the text in brackets, while the datafield is
    // bound as a value. An invalid QVariant means that there is no such row.
    QVariant layoutField(const char* table, const char* datafield, const char* field) const
    {
        return db().scalar("SELECT " + bracket(QString::fromLatin1(field)) + " FROM " + bracket(QString::fromLatin1(table))
                               + " WHERE [DATAFIELD] = ?",
                           {QString::fromLatin1(datafield)});
    }
    static QString text(const LogWindow& w, int label) { return w.label(label)->text(); }
    // Reads one column from top to bottom as the text the model displays, so points come with
    // separators, as in "1,234". It runs to count(), which leaves out the line for a new QSO;
    // rowCount() would take that line in.
    static QStringList column(const LogWindow& w, const char* field)
    {
        QStringList out;
        const int c = w.qsos()->columnOf(QString::fromLatin1(field));
        for (int r = 0; r < w.qsos()->count(); ++r)
            out << w.qsos()->data(w.qsos()->index(r, c)).toString();
        return out;
    }
    // The folder is a parameter because table cases have their own. ASSERT_TRUE in a helper
    // returns from the helper alone: the failure is recorded, but the calling test carries on.
    static void addMap(const test::ProgramFolderFixture& f, const QString& name = QStringLiteral("QTHS.GIF"))
    {
        QFile gif(f.file(name));
        ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
        gif.write(kTinyGif);
    }
};

TEST_F(LogWindowTest, OpeningShowsTheListsTotalsByItsScoringRules)
{
    struct Case {
        const char* name;
        // Sets the scoring rules, logs the QSOs and returns the number of the list to open. It is
        // a function because the builder it works on does not exist until the case runs.
        std::function<int(ContestBuilder&)> make;  // the list
        QStringList points;                         // the grid's points column
        const char *label2, *label3, *label4;
        const char *label10, *label9, *label8;      // nullptr: no second panel
    };
    const std::vector<Case> cases = {
        {"distance, one multiplier per square",
         [](ContestBuilder& c) {
             // Points are 1234 + 200 + 300 + 0 = 1,734. JN01 counts once although worked twice,
             // and the duplicate's JN03 does not count, so there are 2 multipliers and 1,734 x 2 =
             // 3,468.
             c.method(1).multipliers(1).repeatMultipliers(2);
             const int l = c.list();
             c.qso(l, Qso().call("EA3AAA").points(1234).key("JN01"));
             c.qso(l, Qso().call("EA3BBB").points(200).key("JN02"));
             c.qso(l, Qso().call("EA3CCC").points(300).key("JN01"));
             c.qso(l, Qso().call("EA3DDD").points(0).key("JN03").duplicate());
             return l;
         },
         {"1,234", "200", "300", "0"}, "1,734", "2", "3,468", nullptr, nullptr, nullptr},
        {"points per QSO, no multipliers",
         [](ContestBuilder& c) {
             // With multipliers(4) the multiplier label reads 0, yet the final score is the points
             // alone, 2 + 0 + 2 = 4, and not 4 x 0.
             c.method(2).pointsPerQso(2).multipliers(4);
             const int l = c.list();
             c.qso(l, Qso().call("EA3AAA").points(2));
             c.qso(l, Qso().call("EA3BBB").points(0).annulled());
             c.qso(l, Qso().call("EA3CCC").points(2));
             return l;
         },
         {"2", "0", "2"}, "4", "0", "4", nullptr, nullptr, nullptr},
        {"points and multipliers by hand",
         [](ContestBuilder& c) {
             // Both columns are added up before they are multiplied: (10 + 20) x (1 + 2) = 90, not
             // 10 x 1 + 20 x 2 = 50.
             c.method(3).multipliers(3);
             const int l = c.list();
             c.qso(l, Qso().call("EA3AAA").points(10).multipliers(1));
             c.qso(l, Qso().call("EA3BBB").points(20).multipliers(2));
             return l;
         },
         {"10", "20"}, "30", "3", "90", nullptr, nullptr, nullptr},
        {"squares worked in a contest with multipliers, none logged",
         [](ContestBuilder& c) {
             // The QSO has points but no key. Unlike the contest without multipliers, a count of 0
             // here does multiply, so 50 x 0 gives a final score of 0.
             c.method(1).multipliers(1);
             const int l = c.list();
             c.qso(l, Qso().call("EA3AAA").points(50));
             return l;
         },
         {"50"}, "50", "0", "0", nullptr, nullptr, nullptr},
        {"regional second score of contest 10",
         [](ContestBuilder& c) {
             c.code(10).exchange(2).matricula("B").method(2).pointsPerQso(1).multipliers(2).repeatMultipliers(2);
             const int l = c.list();
             // The third QSO is worth 0 in the main score and 1 in the regional one. That makes 1
             // + 1 + 0 = 2 points x 4 = 8 in the first panel, and 1 + 1 + 1 = 3 points x 3 = 9 in
             // the second.
             c.qso(l, Qso().call("EA3AAA").points(1).points2(1).key("B").key2("BCN").received("BCN"));
             c.qso(l, Qso().call("EA3BBB").points(1).points2(1).key("L").key2("SEG").received("SEG"));
             c.qso(l, Qso().call("EA5CCC").points(0).points2(1).key("V").received("V"));
             return l;
         },
         // Three exchange keys and, in contest 10, one for the mode worked; the
         // regional count has two county keys and the mode.
         {"1", "1", "0"}, "2", "4", "8", "3", "3", "9"},
        {"two-part FM list shows its stored panels",
         [](ContestBuilder& c) {
             c.code(6).method(2).pointsPerQso(1).multipliers(4);
             const int l = c.list(List().mode("FM"));
             // The one QSO is worth 1 point, so the 12, 3 and 36 expected below can come only from
             // the record written by the UPDATE, not from adding up the list.
             c.qso(l, Qso().call("EA3AAA").points(1).mode("FM"));
             c.db().exec(QStringLiteral("UPDATE [Llistes] SET [SUMAPUNTS] = 12, [MULTIPLICADORS] = 3, "
                                        "[PUNTUACIO FINAL] = 36, [SUMAPUNTS2] = 1500, [MULTIPLICADORS2] = 2, "
                                        "[PUNTUACIO FINAL2] = 3000 WHERE [ID LLISTA] = ?"),
                         {l});
             return l;
         },
         {"1"}, "12", "3", "36", "1,500", "2", "3,000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProgramFolderFixture caseFolder;
        ContestBuilder builder;
        // Assigned before make() runs, so that open() and the final check of the list record use
        // this case's contest.
        contest = builder;
        const int list = c.make(builder);
        const auto w = open(list);
        EXPECT_EQ(column(*w, "PUNTS"), c.points);
        EXPECT_EQ(text(*w, 2), c.label2);
        EXPECT_EQ(text(*w, 3), c.label3);
        EXPECT_EQ(text(*w, 4), c.label4);
        // isHidden() tells whether the label itself has been hidden. isVisible() would also be
        // false for a shown label while its window is not on screen, and this test never calls
        // show().
        EXPECT_EQ(!w->label(10)->isHidden(), c.label10 != nullptr);
        if (c.label10) {
            EXPECT_EQ(text(*w, 10), c.label10);
            EXPECT_EQ(text(*w, 9), c.label9);
            EXPECT_EQ(text(*w, 8), c.label8);
        }
        // The list record holds the final score shown.
        EXPECT_EQ(contest.listField(list, "PUNTUACIO FINAL").toString(), QString::fromLatin1(c.label4).remove(u','));
        // Destroying a QWidget does not send it a close event, so letting the pointer go out of
        // scope would skip all that closing does.
        w->close();
    }
}

// Kept figures gone wrong are found by the check that follows the opening.
// It counts on a thread and a connection of its own: the window's
// connection runs nothing for it, even while another station holds the
// whole file, and the totals shown are put right once the count is made.
TEST_F(LogWindowTest, TheOpeningsCheckPutsWrongFiguresRightOffTheWindowsThread)
{
    // At 2 points each, the 4500 QSOs below make 9,000. Adding 1000 to the kept amount turns that
    // into 10,000, so the label tells which of the two figures the window is using.
    contest.method(2).pointsPerQso(2).multipliers(4);
    const int l = contest.list();
    // More QSOs than one turn of the count reads.
    db().exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4500) "
                             "INSERT INTO [QSO] ([ID LLISTA], [NUM QSO], [INDICATIU], [INDICATIU NET], [DATA], [HORA], "
                             "[PUNTS], [NUL], [REPETIT]) "
                             "SELECT ?, i, 'EA3' || i, 'EA3' || i, '2026-07-04', '14:00:00', 2, 0, 0 FROM n"),
              {l});
    auto w = open(l);
    // Filled by plain SQL: counted behind the window first.
    ASSERT_TRUE(test::waitFor([&] { return !w->countingFigures(); }));
    ASSERT_EQ(text(*w, 2), "9,000");
    db().exec(QStringLiteral("UPDATE [ListFigures] SET [AMOUNT] = [AMOUNT] + 1000 WHERE [ID LLISTA] = ? "
                             "AND [FIGURE] = 'punts'"),
              {l});
    // refreshTotals() takes the kept figures as they are. It shows the wrong 10,000 here, which
    // proves that the later correction comes from checkKeptFigures() and not from an ordinary
    // refresh.
    w->refreshTotals();
    ASSERT_EQ(text(*w, 2), "10,000") << "the figures as kept, gone wrong";
    {
        // The hold lasts until the end of this block. checkKeptFigures() has to return while the
        // file is still held, and the corrected total is waited for after the release.
        const test::HeldFile other(db().path(), true);
        ASSERT_TRUE(other.held());
        // Set up after the figures were altered and the file was taken, right before the call, so
        // that the statements recorded are those run during checkKeptFigures().
        const test::StatementLog windows(db());
        w->checkKeptFigures();
        EXPECT_TRUE(windows.started().isEmpty()) << windows.started().join(u'\n').toStdString();
    }
    // The label changes some time after the call has returned, so it is polled. Reading it
    // straight away could still give 10,000.
    EXPECT_TRUE(test::waitFor([&] { return text(*w, 2) == QLatin1String("9,000"); })) << text(*w, 2).toStdString();
    // The right label alone would not show that the file was mended, so the kept figures are also
    // compared with a fresh count of the list.
    EXPECT_TRUE(db().listFigures(l, {QString()}) == db().countListFigures(l));
}

TEST_F(LogWindowTest, GridListsTheQsosInTheContestsOrder)
{
    struct Case {
        const char* name;
        int exchange;
        QStringList serials;
        QStringList times;
    };
    // Ordered as numbers the serials run 2, 999, 1000; ordered as text they would run 1000, 2,
    // 999. The times are listed beside them to show that whole rows move and not just the serial
    // column.
    const std::vector<Case> cases = {
        {"serial numbers compare as numbers", 1, {"2", "999", "1000"}, {"15:00", "16:00", "14:30"}},
        {"others by date and time", 3, {"1000", "2", "999"}, {"14:30", "15:00", "16:00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProgramFolderFixture caseFolder;
        ContestBuilder builder;
        contest = builder;
        builder.exchange(c.exchange);
        const int list = builder.list();
        // Logged as 999, 1000, 2, an order that neither case expects, so a grid that simply showed
        // the QSOs as they were entered would fail both.
        builder.qso(list, Qso().serial(999).at("2026-07-04", "16:00:00"));
        builder.qso(list, Qso().serial(1000).at("2026-07-04", "14:30:00"));
        builder.qso(list, Qso().serial(2).at("2026-07-04", "15:00:00"));
        const auto w = open(list);
        EXPECT_EQ(column(*w, "NUM QSO"), c.serials);
        EXPECT_EQ(column(*w, "HORA"), c.times);
        w->close();
    }
}

// The rows' headings are measured by their first and last row only: as wide
// as the view's own measure of them all would make them, on a short list and
// on one longer than the rows that measure samples, with and without the new
// QSO's mark, and again once a QSO is added.
TEST_F(LogWindowTest, TheRowHeadingsAreAsWideAsTheViewsOwnMeasureOfThem)
{
    // Asks a plain QHeaderView for its size hint over the same model. Font and default section
    // size are copied from the grid's header because the hint depends on them; with different ones
    // the two sizes could not be compared.
    const auto ownMeasure = [](const QTableView& grid) {
        QHeaderView plain(Qt::Vertical);
        plain.setFont(grid.verticalHeader()->font());
        plain.setDefaultSectionSize(grid.verticalHeader()->defaultSectionSize());
        plain.setModel(grid.model());
        return plain.sizeHint();
    };
    // 3 rows are few enough for the plain header to measure them all, while with 450 it leaves out
    // rows in the middle. Both lengths have to agree with the window's shorter way of measuring.
    for (const int qsos : {3, 450}) {
        SCOPED_TRACE(qsos);
        test::ProgramFolderFixture caseFolder;
        ContestBuilder builder;
        contest = builder;
        const int list = builder.list();
        for (int n = 1; n <= qsos; ++n)
            builder.qso(list, Qso().call(QStringLiteral("EA3%1").arg(n)).serial(n));
        // The log comes first and the search second. The search state set in the second pass does
        // not reach the log pass of the next length, because closing the window empties ModeVista;
        // the assertion on isSearchView() guards this.
        for (const bool search : {false, true}) {
            SCOPED_TRACE(search ? "search" : "log");
            ProgramState& s = state();
            if (search) {
                s.ModeVista = QStringLiteral("Consulta");
                s.FiltreQSOs = {QStringLiteral("[qso].[id] > 0 AND [id llista] = ?"), {list}};
                s.DescripcioFiltre = QStringLiteral("de la lista");
            }
            const auto w = open(list);
            ASSERT_EQ(w->isSearchView(), search);
            EXPECT_EQ(w->grid()->verticalHeader()->sizeHint(), ownMeasure(*w->grid()));
            if (!search) {
                // Rows count from 0, so with 3 QSOs the new one is row 3, the value of qsos
                // itself. The steps are to start the row, fill it and store it; count() then has
                // to be one higher before the heading is measured again. A search is read-only and
                // skips this.
                w->qsos()->startNewRow();
                w->qsos()->setValue(qsos, QStringLiteral("INDICATIU"), QStringLiteral("EA3ZZZ"));
                w->qsos()->storeRow();
                ASSERT_EQ(w->qsos()->count(), qsos + 1);
                EXPECT_EQ(w->grid()->verticalHeader()->sizeHint(), ownMeasure(*w->grid()));
            }
            w->close();
        }
    }
}

// The highest serial logged is 41, so a serial contest shows 42 padded to three digits, "042".
// With the other exchange the frame is hidden and its label is empty too, although the same
// serials are stored.
TEST_F(LogWindowTest, NextSerialIsShownOnlyInSerialContests)
{
    struct Case {
        int exchange;
        bool shown;
        const char* next;
    };
    for (const Case& c : std::vector<Case>{{1, true, "042"}, {2, false, ""}}) {
        SCOPED_TRACE(c.exchange);
        test::ProgramFolderFixture caseFolder;
        ContestBuilder builder;
        contest = builder;
        builder.exchange(c.exchange);
        const int list = builder.list();
        // The serial is given twice because a QSO keeps it in two forms: the text sent, "040", and
        // the number, 40.
        builder.qso(list, Qso().sent("040").serial(40));
        builder.qso(list, Qso().sent("041").serial(41));
        const auto w = open(list);
        EXPECT_EQ(!w->findChild<QGroupBox*>("Frame2")->isHidden(), c.shown);
        EXPECT_EQ(text(*w, 20), c.next);
        w->close();
    }
}

// Opening a list without QSOs creates one at once, so count() is 1 and not 0. It is filled in as
// far as the list allows: serial 1, "001" as the exchange sent and the list's own mode. Left
// untouched, it must not survive the close.
TEST_F(LogWindowTest, AnEmptyListGetsAFirstQsoThatClosingDropsAgain)
{
    contest.exchange(1);
    const int list = contest.list(List().mode("CW"));
    auto w = open(list);
    ASSERT_EQ(w->qsos()->count(), 1);
    // A copy of the row's values. The row itself is gone from the table after close().
    const QSqlRecord first = w->qsos()->record(0);
    EXPECT_EQ(first.value("NUM QSO").toInt(), 1);
    EXPECT_EQ(first.value("CONTROL ENVIAT").toString(), "001");
    EXPECT_EQ(first.value("MODE").toString(), "CW");
    EXPECT_EQ(first.value("DATA").toString(), "2026-07-04");
    w->close();
    // Counts the whole table and not just this list. As the contest has one list, 0 means that
    // nothing was left under any list number.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM [QSO]")).toInt(), 0);
    EXPECT_EQ(contest.listField(list, "QSOS").toInt(), 0);
}

TEST_F(LogWindowTest, TheGridWritesAnEditedRowWhenTheOperatorLeavesIt)
{
    const int list = contest.list();
    const qint64 first = contest.qso(list, Qso().call("EA3AAA").at("2026-07-04", "15:00:00"));
    contest.qso(list, Qso().call("EA3BBB").at("2026-07-04", "16:00:00"));
    const auto w = open(list);
    QTableView* grid = w->grid();
    QsoGridModel* m = w->qsos();
    const int call = m->columnOf("INDICATIU");
    // The sent report: a column whose validation stores nothing by itself.
    const int sent = m->columnOf("RST ENVIAT");
    // Reads the value from the database and not from the model, which would show the edited text
    // whether or not it had been stored.
    auto stored = [&](qint64 id) {
        return db().scalar(QStringLiteral("SELECT [RST ENVIAT] FROM [QSO] WHERE [ID] = ?"), {id}).toString();
    };
    QList<int> moves;
    // Collects the row given by each signal and ignores the column. The moves below stay within
    // row 0 at first and then go on to row 1.
    QObject::connect(w.get(), &LogWindow::currentCellChanged, [&](int row, int) { moves << row; });

    // Even a value whose validation stores nothing by itself is on disk at
    // once: a crash before the operator leaves the row keeps it.
    grid->setCurrentIndex(m->index(0, sent));
    // No move away from the row comes between this edit and the next check, so finding "57" in the
    // database shows that setData() itself wrote it.
    ASSERT_TRUE(m->setData(m->index(0, sent), QStringLiteral("57")));
    EXPECT_EQ(stored(first), "57");
    grid->setCurrentIndex(m->index(0, call));  // another column of the same row
    grid->setCurrentIndex(m->index(1, call));
    EXPECT_EQ(stored(first), "57");
    // The signal reports the cell being left, not the one entered: going from row 0 to row 1 gives
    // 0.
    EXPECT_EQ(moves.last(), 0);

    // Typing on the new-row line through the grid's editor adds a QSO.
    const QModelIndex line = m->index(2, call);
    // The two QSOs are rows 0 and 1. Row 2 is the extra line that the model offers for a new QSO;
    // it has a valid index but is not part of count() until a QSO is stored from it.
    ASSERT_TRUE(m->isNewRowLine(2));
    grid->setCurrentIndex(line);
    grid->edit(line);
    // Item views make their editors children of the viewport, so the open editor is found there by
    // its type. If none had opened, the pointer would be null and setText() would crash, hence the
    // assertion.
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(m->editingNewRow());
    editor->setText(QStringLiteral("EA5CCC"));
    // Sent straight to the editor, so the key arrives whether or not the window has the keyboard
    // focus. The move to row 0 that follows leaves the new line, and the checks come after it: one
    // stored EA5CCC, and 3 QSOs in the model.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    grid->setCurrentIndex(m->index(0, call));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM [QSO] WHERE [INDICATIU] = 'EA5CCC'")).toInt(), 1);
    EXPECT_EQ(m->count(), 3);
    w->close();
}

// Everything that closing must write or remove is put in place first: a crash marker, chat
// messages, a changed column width and emptied counts. Each check after close() then depends on
// something the window did and not on a value that was already right.
TEST_F(LogWindowTest, ClosingStoresTotalsAndLayoutAndLeavesNoTrace)
{
    const int list = contest.list();
    contest.qso(list, Qso().call("EA3AAA").points(100).key("JN01"));
    contest.qso(list, Qso().call("EA3BBB").points(0).key("JN02").annulled());
    CrashMarker::write(list);
    const Database extres = Database::open(QStringLiteral("Extres.mdb"));
    const QString chat = QStringLiteral("INSERT INTO [Chat] ([UsuariRemitent], [UsuariDestinatari]) VALUES (?, ?)");
    // The user is "Local". These two rows name him in different letter case, once as sender and
    // once as recipient, and the third is between two others. One row left after opening means
    // that both sides are matched regardless of case.
    extres.exec(chat, {"LOCAL", "EA3X"});
    extres.exec(chat, {"EA3X", "Local"});
    extres.exec(chat, {"EA3X", "EA3Y"});

    auto w = open(list);
    EXPECT_EQ(extres.scalar(QStringLiteral("SELECT [IDLlista] FROM [Usuaris] WHERE [Usuari] = 'Local'")).toInt(), list);
    EXPECT_EQ(extres.scalar(QStringLiteral("SELECT count(*) FROM [Chat]")).toInt(), 1);
    // Written while the log is open, so it can be removed only by the close. The count after
    // closing is 1 again, the message between the two other stations.
    extres.exec(chat, {"Local", "EA3X"});
    const int call = w->qsos()->columnOf("INDICATIU");
    // The view works in pixels and the stored width is 15 times that, so 150 is found later as
    // 2250.
    w->grid()->setColumnWidth(call, 150);
    // Emptied behind the window's back, so the 2 and 1 read after closing must have been written
    // by close(). The annulled QSO counts in both: it is one of the 2 QSOs and the 1 annulled.
    db().exec(QStringLiteral("UPDATE [Llistes] SET [QSOS] = NULL, [NULS] = NULL WHERE [ID LLISTA] = ?"), {list});

    w->close();
    EXPECT_EQ(contest.listField(list, "QSOS").toInt(), 2);
    EXPECT_EQ(contest.listField(list, "NULS").toInt(), 1);
    EXPECT_EQ(contest.listField(list, "SUMAPUNTS").toInt(), 100);
    EXPECT_EQ(contest.listField(list, "PUNTUACIO FINAL").toInt(), 100);
    EXPECT_EQ(layoutField("ConfigColumns", "INDICATIU", "WIDTH").toInt(), 150 * 15);
    EXPECT_FALSE(CrashMarker::exists());
    EXPECT_EQ(extres.scalar(QStringLiteral("SELECT count(*) FROM [Usuaris]")).toInt(), 0);
    EXPECT_EQ(extres.scalar(QStringLiteral("SELECT count(*) FROM [Chat]")).toInt(), 1);
    EXPECT_TRUE(state().ModeVista.isEmpty());
}

TEST_F(LogWindowTest, TheLayoutSurvivesCloseAndReopenExceptInContest10)
{
    struct Case {
        int code;
        int expectedWidth;
        bool hidden;
    };
    // The 150 pixels set below are kept as 150 x 15 = 2250. In contest 10 the width is 1335 again
    // on reopening, 89 pixels, and the hidden column is back in sight.
    for (const Case& c : std::vector<Case>{{0, 2250, true}, {10, 1335, false}}) {
        SCOPED_TRACE(c.code);
        test::ProgramFolderFixture caseFolder;
        ContestBuilder builder;
        contest = builder;
        builder.code(c.code);
        const int list = builder.list();
        builder.qso(list, Qso());
        auto w = open(list);
        const int call = w->qsos()->columnOf("INDICATIU");
        const int mode = w->qsos()->columnOf("MODE");
        w->grid()->setColumnWidth(call, 150);
        // The model takes a column's properties as a whole, so they are read, changed in one place
        // and handed back; the others keep their values.
        GridColumn hidden = w->qsos()->column(mode);
        hidden.visible = false;
        w->qsos()->setColumn(mode, hidden);
        w->close();
        // Destroys the first window before the second is built, so that the reopened one has to
        // take its layout from what was stored.
        w.reset();

        w = open(list);
        EXPECT_EQ(w->qsos()->column(call).width, c.expectedWidth);
        EXPECT_EQ(w->grid()->columnWidth(call), c.expectedWidth / 15);
        EXPECT_EQ(w->grid()->isColumnHidden(mode), c.hidden);
        w->close();
    }
}

TEST_F(LogWindowTest, TheLayoutFollowsTheContestsRules)
{
    struct Case {
        const char* name;
        int method, multipliers;
        bool pointsLocked, multipliersShown;
    };
    // Each rule moves one thing. Method 3, points by hand, unlocks the points column, and
    // multipliers 3 brings the multipliers column into sight; the first case has neither and shows
    // the usual state of both.
    const std::vector<Case> cases = {
        {"distance and squares", 1, 1, true, false},
        {"points by hand", 3, 1, false, false},
        {"multipliers by hand", 1, 3, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProgramFolderFixture caseFolder;
        ContestBuilder builder;
        contest = builder;
        builder.method(c.method).multipliers(c.multipliers);
        const int list = builder.list();
        builder.qso(list, Qso());
        const auto w = open(list);
        const int points = w->qsos()->columnOf("PUNTS");
        const int mult = w->qsos()->columnOf("MULTIPLICADORS");
        EXPECT_EQ(w->qsos()->column(points).locked, c.pointsLocked);
        // The lock is checked a second time through the item flags, because those are what a view
        // asks before it opens an editor. Row 0 exists thanks to the QSO logged above.
        EXPECT_EQ(!(w->qsos()->flags(w->qsos()->index(0, points)) & Qt::ItemIsEditable), c.pointsLocked);
        EXPECT_EQ(!w->grid()->isColumnHidden(mult), c.multipliersShown);
        // The country column's row is there for the layout to use.
        EXPECT_EQ(layoutField("ConfigColumns", "DXCC", "CODI").toInt(), 31);
        EXPECT_EQ(w->CodisColumna().at(4), 4);
        w->close();
    }
}

TEST_F(LogWindowTest, TitleBandAndPartColumnFollowTheListsParts)
{
    struct Case {
        const char* name;
        QList<Part> parts;
        int band;
        const char* title;
        const char* bandText;
        bool partColumn;
    };
    // The second case is on 10368 and has a part at JN01AA, yet its title still says 144 and
    // JN11CK: the title follows neither the list's band nor the second part. GridPropi is the
    // first four characters of that locator. The part column appears once there are two parts.
    const std::vector<Case> cases = {
        {"one part", {Part(1)}, 144, "Test contest 2026 - Log de EA3TST 144 - JN11CK", "144 MHz.", false},
        {"two parts", {Part(1), Part(2).locator("JN01AA")}, 10368,
         "Test contest 2026 - Log de EA3TST 144 - JN11CK", "10 GHz", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProgramFolderFixture caseFolder;
        ContestBuilder builder;
        contest = builder;
        for (const Part& p : c.parts)
            builder.part(p);
        const int list = builder.list(List().band(c.band));
        builder.qso(list, Qso().part(1));
        const auto w = open(list);
        EXPECT_EQ(text(*w, 1), c.title);
        EXPECT_EQ(text(*w, 64), c.bandText);
        EXPECT_EQ(state().GridPropi, "JN11");
        EXPECT_EQ(!w->grid()->isColumnHidden(w->qsos()->columnOf("PERIODE")), c.partColumn);
        w->close();
    }
}

TEST_F(LogWindowTest, TheScoreStaysInSightWhateverTabIsChosen)
{
    struct Case {
        const char* name;
        std::function<int(ContestBuilder&)> make;
        std::vector<int> shown;  // the values and headings in sight
        QSize size;
    };
    const auto onePart = [](ContestBuilder& c) { return c.list(); };
    // Contest code 6 with an FM list is what brings up the second score panel, so the list of
    // labels for this case is the longer one.
    const auto twoParts = [](ContestBuilder& c) {
        c.code(6).method(2).pointsPerQso(1).multipliers(4);
        return c.list(List().mode("FM"));
    };
    const std::vector<Case> cases = {
        {"one score, designed size", onePart, {2, 3, 4, 5, 6, 7}, {1008, 740}},
        {"one score, big window", onePart, {2, 3, 4, 5, 6, 7}, {1600, 1100}},
        {"two parts, designed size", twoParts, {2, 3, 4, 5, 6, 7, 8, 9, 10, 22, 23, 39, 40, 41}, {1008, 740}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProgramFolderFixture caseFolder;
        ContestBuilder builder;
        contest = builder;
        const int list = c.make(builder);
        builder.qso(list, Qso().call("EA3AAA").points(12));
        const auto w = open(list);
        // isVisible() is true only for a widget whose window is shown too, so the window must be
        // on screen before the labels are checked.
        w->show();
        w->resize(c.size);
        QTabBar* bar = w->tabs()->tabBar();
        for (int tab = 0; tab < w->tabs()->count(); ++tab) {
            SCOPED_TRACE(tab);
            // Each tab is chosen by a press and a release in its middle, the way an operator does
            // it, and not by setCurrentIndex(). The assertion after the release makes sure that
            // the click took effect before any position is judged.
            const QPoint at = bar->tabRect(tab).center();
            QMouseEvent down(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(bar, &down);
            QMouseEvent up(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                           Qt::NoModifier);
            QApplication::sendEvent(bar, &up);
            ASSERT_EQ(w->tabs()->currentIndex(), tab);
            // The tabs, the grid and the labels can have different parents, and their own
            // positions are relative to those. Mapping each one to the window puts the rectangles
            // in the same coordinates, without which contains() and intersects() would mean
            // nothing.
            const QRect tabs(w->tabs()->mapTo(w.get(), QPoint()), w->tabs()->size());
            const QRect grid(w->grid()->mapTo(w.get(), QPoint()), w->grid()->size());
            for (int n : c.shown) {
                SCOPED_TRACE(n);
                const QLabel* l = w->label(n);
                const QRect r(l->mapTo(w.get(), QPoint()), l->size());
                EXPECT_TRUE(l->isVisible());
                EXPECT_TRUE(w->rect().contains(r));
                EXPECT_FALSE(r.intersects(tabs));
                EXPECT_FALSE(r.intersects(grid));
            }
        }
        EXPECT_FALSE(text(*w, 4).isEmpty());
        w->close();
    }
}

// Totals of a list are stored as 32-bit numbers: every figure label holds
// ten digits whole, at the designed size, and the average distance the
// longest one on Earth.
TEST_F(LogWindowTest, EveryFigureShowsTheLargestTotalWhole)
{
    struct Case {
        const char* name;
        std::function<int(ContestBuilder&)> make;
        std::vector<std::pair<int, const char*>> shown;  // label, text
    };
    const std::vector<Case> cases = {
        {"a score of fifty million",
         [](ContestBuilder& c) {
             // 1,703,768 + 24,765,677 = 26,469,445 points, and two squares double that to
             // 52,938,890.
             c.method(1).multipliers(1).repeatMultipliers(2);
             const int l = c.list();
             c.qso(l, Qso().call("EA3AAA").points(1703768).key("JN01").locator("JN01AA").qrb(1703));
             c.qso(l, Qso().call("EA3BBB").points(24765677).key("JN02").locator("JN02AA").qrb(20));
             return l;
         },
         {{2, "26,469,445"}, {3, "2"}, {4, "52,938,890"}}},
        {"the largest totals and distances",
         [](ContestBuilder& c) {
             c.method(1).multipliers(1).repeatMultipliers(2);
             const int l = c.list();
             // The values are too large for a 32-bit int, hence the qint64. Together they make
             // 9,999,999,999; both QSOs are in one square, so the final score is the same number.
             // With both at 20038 the average distance is 20,038 as well.
             c.qso(l, Qso().call("EA3AAA").points(qint64(4999999999)).key("RR99").locator("RR99XX").qrb(20038));
             c.qso(l, Qso().call("EA3BBB").points(qint64(5000000000)).key("RR99").locator("RR99XX").qrb(20038));
             return l;
         },
         {{2, "9,999,999,999"}, {4, "9,999,999,999"}, {16, "20,038"}, {19, "RR99XX, 20,038 Kms."}}},
        {"both panels of a two-part list",
         [](ContestBuilder& c) {
             // The figures come from the list record here too, since the single QSO is worth 1
             // point. Points and scores are shown with separators, but the multiplier labels 3 and
             // 9 give the bare digits.
             c.code(6).method(2).pointsPerQso(1).multipliers(4);
             const int l = c.list(List().mode("FM"));
             c.qso(l, Qso().call("EA3AAA").points(1).mode("FM"));
             c.db().exec(QStringLiteral("UPDATE [Llistes] SET [SUMAPUNTS] = 2147483647, [MULTIPLICADORS] = 2147483647, "
                                        "[PUNTUACIO FINAL] = 2147483647, [SUMAPUNTS2] = 9999999999, "
                                        "[MULTIPLICADORS2] = 9999999999, [PUNTUACIO FINAL2] = 9999999999 "
                                        "WHERE [ID LLISTA] = ?"),
                         {l});
             return l;
         },
         {{2, "2,147,483,647"}, {3, "2147483647"}, {4, "2,147,483,647"}, {10, "9,999,999,999"},
          {9, "9999999999"}, {8, "9,999,999,999"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProgramFolderFixture caseFolder;
        ContestBuilder builder;
        contest = builder;
        const int list = c.make(builder);
        const auto w = open(list);
        w->resize(1008, 740);
        w->show();
        // Lets pending layout and show events run, so that the sizes and positions read below are
        // the final ones.
        QApplication::processEvents();
        for (const auto& [n, shown] : c.shown) {
            SCOPED_TRACE(n);
            EXPECT_EQ(text(*w, n).toStdString(), shown);
            EXPECT_TRUE(w->label(n)->isVisible());
        }
        // Nothing of either panel is cut, nor runs into its neighbour.
        for (QWidget* panel : {w->label(2)->parentWidget(), w->label(16)->parentWidget()}) {
            const QStringList clipped = test::clippedTexts(panel);
            EXPECT_TRUE(clipped.isEmpty()) << clipped.join(u'\n').toStdString();
            // Compares each visible label with those that start at the same height, which are its
            // neighbours in a row. Labels at different heights are not compared.
            const QList<QLabel*> labels = panel->findChildren<QLabel*>();
            for (const QLabel* a : labels)
                for (const QLabel* b : labels)
                    if (a != b && a->isVisible() && b->isVisible() && a->y() == b->y()) {
                        EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                            << a->objectName().toStdString() << " over " << b->objectName().toStdString();
                    }
        }
        w->close();
    }
}

// A listening station's refresh after each change another station makes:
// its score and statistics panels show what a whole count of the list
// gives, whether the figures were kept by the writer or must be counted
// again (a station that keeps none wrote).
TEST_F(LogWindowTest, TheRefreshAfterAnotherStationsChangeShowsThePanelsOfAWholeCount)
{
    contest.method(1).multipliers(1).repeatMultipliers(2);
    const int l = contest.list();
    contest.qso(l, Qso().call("EA3AAA").points(100).key("JN01").locator("JN01AA").qrb(100).dxcc("EA"));
    contest.qso(l, Qso().call("F6BBB").points(500).key("JN12").locator("JN12AA").qrb(500).dxcc("F"));
    const auto w = open(l);
    const Database& file = contest.db();
    const auto exec = [&](const char* sql) { file.exec(QString::fromLatin1(sql)); };
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* best;  // the best DX's callsign shown
    };
    // The window stays open and the changes add up, so the order of the cases matters. It starts
    // at 600 points in two squares; DL1CCC makes that 1,500 in three, a score of 4,500. A later
    // case can annul or delete a QSO only because an earlier step logged it.
    const std::vector<Case> cases = {
        {"nothing", [] {}, "F6BBB"},
        {"a QSO logged, the longest, in a new square and country",
         [&] {
             contest.qso(l, Qso().call("DL1CCC").points(900).key("JO40").locator("JO40AA").qrb(900).dxcc("DL"));
         },
         "DL1CCC"},
        {"a QSO's points changed, the best DX annulled",
         [&] {
             // Two updates, one refresh. With DL1CCC at 900 annulled, the best DX has to fall back
             // to F6BBB at 500, so a remembered longest distance is not enough.
             exec("UPDATE [QSO] SET [PUNTS] = 200 WHERE [INDICATIU] = 'EA3AAA'");
             exec("UPDATE [QSO] SET [NUL] = 1, [PUNTS] = 0 WHERE [INDICATIU] = 'DL1CCC'");
         },
         "F6BBB"},
        {"a QSO deleted", [&] { exec("DELETE FROM [QSO] WHERE [INDICATIU] = 'F6BBB'"); }, "EA3AAA"},
        {"a QSO logged by a station that keeps no figures",
         [&] {
             // Inserts the QSO from outside the program, with no kept figures brought up to date,
             // so the refresh has to notice and count again. At 700 it is the longest QSO still
             // valid. The timeout makes the command wait for a busy file instead of failing at
             // once.
             test::alterElsewhere(file.path(),
                                  QStringLiteral(".timeout 20000\n"
                                                 "INSERT INTO [QSO] ([ID LLISTA], [NUM QSO], [DATA], [HORA], [INDICATIU], "
                                                 "[INDICATIU NET], [ID REPETICIO], [QTH LOCATOR], [GRID], [QRB], [PUNTS], "
                                                 "[ID MULTIPLICADOR], [DXCC], [NUL], [REPETIT]) VALUES (%1, 9, "
                                                 "'2026-07-04', '12:30:00', 'OK2DDD', 'OK2DDD', 'OK2DDD', 'JN79AA', "
                                                 "'JN79', 700, 700, 'JN79', 'OK', 0, 0);")
                                      .arg(l));
         },
         "OK2DDD"},
        {"a QSO logged after it", [&] { contest.qso(l, Qso().call("EA3EEE").points(50).key("JN01").locator("JN01BB").qrb(50).dxcc("EA")); },
         "OK2DDD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        ASSERT_TRUE(w->refreshTotalsAndFigures());
        // What a station that counts the whole list shows.
        LogSession counting(contest.contest(), l);
        // Counted anew from the QSOs and not read from the kept figures. Totals and distances are
        // both derived from this one set, so all the expected texts describe the same moment of
        // the list.
        const Database::ListFigureSet whole = file.countListFigures(l);
        const LiveTotals totals = counting.totals().fromFigures(whole);
        const DistanceFigures figures(file, l, whole);
        // The best DX can be absent, and the lines below dereference it.
        ASSERT_TRUE(figures.MillorDX());
        // Pins the whole count itself to a name written in the table. If the count and the window
        // were wrong in the same way, comparing them with each other would not show it.
        EXPECT_EQ(figures.MillorDX()->indicatiu.toStdString(), c.best);
        // Each value is formatted as its label shows it: points, score and distances with
        // separators, multipliers and the counts of squares and countries as plain digits.
        const std::vector<std::pair<int, QString>> shown = {
            {2, formatNumber(double(totals.main.points), u"#,##0")},
            {3, QString::number(totals.main.multipliers)},
            {4, formatNumber(double(totals.main.finalScore), u"#,##0")},
            {16, formatNumber(figures.MitjaQSO(), u"#,##0")},
            {17, figures.MillorDX()->indicatiu},
            {19, figures.MillorDX()->qthLocator + QStringLiteral(", ")
                     + formatNumber(double(figures.MillorDX()->qrb), u"#,##0") + QStringLiteral(" Kms.")},
            {18, QString::number(figures.QuinsQTHs())},
            {26, QString::number(figures.QuinsDXCC())},
        };
        for (const auto& [label, want] : shown)
            EXPECT_EQ(text(*w, label).toStdString(), want.toStdString()) << "Label" << label;
        // The list's record holds the totals shown.
        EXPECT_EQ(file.scalar(QStringLiteral("SELECT [PUNTUACIO FINAL] FROM [Llistes] WHERE [ID LLISTA] = ?"), {l})
                      .toLongLong(),
                  totals.main.finalScore);
    }
}

TEST_F(LogWindowTest, TheMapIsLoadedAndScrolledByTheContestsGroup)
{
    struct Case {
        const char* name;
        bool file;
        int code;
        int h, v;
        bool warned;
    };
    // The scroll position depends on the contest's code, with 0, 0 where there is no template.
    // Without a map file it stays at 0, 0 even for code 1, and one message is shown.
    const std::vector<Case> cases = {
        {"no map file", false, 1, 0, 0, true},
        {"template of group 1", true, 1, 11, 17, false},
        {"template of another group", true, 9, 13, 15, false},
        {"no template", true, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProgramFolderFixture caseFolder;
        // A sink for each case, so that the number of messages checked below is this case's own
        // and does not include those of earlier ones.
        RecordingMessageSink sink;
        ContestBuilder builder;
        contest = builder;
        builder.code(c.code);
        // The file is written in lower case while the message names QTHS.GIF: the window has to
        // find the map whatever the letter case, also where file names are case-sensitive.
        if (c.file)
            addMap(caseFolder, QStringLiteral("qths.gif"));
        const int list = builder.list();
        builder.qso(list, Qso());
        const auto w = open(list);
        EXPECT_EQ(w->findChild<QScrollBar*>("HScroll1")->value(), c.h);
        EXPECT_EQ(w->findChild<QScrollBar*>("VScroll1")->value(), c.v);
        EXPECT_EQ(w->cleanMap().isNull(), !c.file);
        // An assertion and not an expectation, because at(0) below must not be reached with an
        // empty list.
        ASSERT_EQ(sink.shown.size(), c.warned ? 1 : 0);
        if (c.warned) {
            EXPECT_EQ(sink.shown.at(0).box.text, "Falta el archivo QTHS.GIF. No se mostrará el mapa");
            EXPECT_EQ(sink.shown.at(0).box.title, "!!!!!!!!!");
        }
        w->close();
    }
}

TEST_F(LogWindowTest, RealTimeIsOfferedWhileTheContestRuns)
{
    // Dates are taken relative to the day of the run, so a contest meant to be running is running
    // whenever the tests are started.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate);
    const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
    struct Case {
        const char* name;
        QString from, to;
        MsgAnswer answer;
        bool asked, ticked;
    };
    // A contest ending today still counts as running. In the last case the answer on hand is Yes,
    // so an unticked box shows that the question was not asked, not that it was refused.
    const std::vector<Case> cases = {
        {"running, yes", yesterday, tomorrow, MsgAnswer::Yes, true, true},
        {"last day, no", yesterday, today, MsgAnswer::No, true, false},
        {"over", "2026-07-04", yesterday, MsgAnswer::Yes, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProgramFolderFixture caseFolder;
        RecordingMessageSink sink;
        sink.answers = {c.answer};
        // Without the map the window would also show its missing-file message while opening.
        addMap(caseFolder);
        ContestBuilder builder;
        contest = builder;
        builder.part(Part(1).from(c.from, "00:00:00").to(c.to, "23:00:00"));
        const int list = builder.list();
        builder.qso(list, Qso());
        const auto w = open(list);
        int asked = 0;
        // Other messages are passed over: a match needs both the text of the question and its
        // Yes/No buttons, and adds 1. Asking twice would therefore fail as surely as not asking.
        for (const RecordingMessageSink::Shown& m : sink.shown)
            asked += m.box.text == QStringLiteral("¿Trabajar en tiempo real?") && m.box.buttons == MsgButtons::YesNo;
        EXPECT_EQ(asked, c.asked ? 1 : 0);
        EXPECT_EQ(w->findChild<QCheckBox*>("Check1")->isChecked(), c.ticked);
        w->close();
    }
}

// Records what "Siguiente nº" shows while the real-time question is up.
class SerialAtTheQuestion : public RecordingMessageSink {
public:
    // Hides the base class's list of the same name. It stays empty if the question never comes, so
    // the comparison with "005" fails in that case too.
    QString shown;
    // Runs while the window is still waiting for its answer. The label is therefore read before
    // the base class replies, and a serial corrected only after the question would be caught.
    MsgAnswer show(QWidget* parent, const MessageBoxSpec& box) override
    {
        if (const auto* w = qobject_cast<const LogWindow*>(parent); w && box.text == QStringLiteral("¿Trabajar en tiempo real?"))
            shown = w->label(20)->text();
        return RecordingMessageSink::show(parent, box);
    }
};

// The operator reads the next serial on air while the log asks whether to
// work in real time: it is the number his next QSO is stored with, after
// the number another station logging the list holds, not the list's
// highest plus one.
TEST_F(LogWindowTest, TheSerialShownWhileTheRealTimeQuestionIsUpIsTheStationsOwn)
{
    SerialAtTheQuestion sink;
    sink.answers = {MsgAnswer::No};
    addMap(folder);
    contest.exchange(1);
    // From yesterday to tomorrow, so that the contest is running and the question is really asked.
    contest.part(Part(1).from(QDate::currentDate().addDays(-1).toString(Qt::ISODate), "00:00:00")
                     .to(QDate::currentDate().addDays(1).toString(Qt::ISODate), "23:00:00"));
    const int list = contest.list();
    // Serials 1 to 3 are logged, so the list's highest plus one is 4. The other station holds that
    // number, which leaves 5 for this one.
    for (int n = 1; n <= 3; ++n)
        contest.qso(list, Qso().call(QStringLiteral("EA3AA%1").arg(n)).sent(QStringLiteral("00%1").arg(n)).serial(n));
    station::registerOperator(QStringLiteral("Other"), list);
    // The hold is made before the log opens and must be 4 for the rest to mean anything. An ASSERT
    // inside the lambda leaves the lambda alone; the test goes on after the transaction.
    db().transaction([&] { ASSERT_EQ(serialholds::hold(db(), list, QStringLiteral("Other")), 4); });
    const auto w = open(list);
    EXPECT_EQ(sink.shown.toStdString(), "005");
    // The same number once opening is over: the one read on air during the question has not
    // changed afterwards.
    EXPECT_EQ(text(*w, 20).toStdString(), "005");
    w->close();
}

TEST_F(LogWindowTest, TheMainWindowShowsTheLogToolbarWhileTheLogIsOpen)
{
    // Built before the log, so that it is there to swap its toolbars and menus when the log opens.
    // Both sides of the swap are checked each time, as showing one bar without hiding the other
    // would leave the two in sight.
    MainWindow main;
    const int list = contest.list();
    contest.qso(list, Qso());
    auto w = open(list);
    EXPECT_FALSE(main.logToolBar()->isHidden());
    EXPECT_TRUE(main.mainToolBar()->isHidden());
    EXPECT_TRUE(main.menu("M_Log")->menuAction()->isEnabled());
    EXPECT_FALSE(main.menu("M_Archivo")->menuAction()->isEnabled());
    w->close();
    EXPECT_TRUE(main.logToolBar()->isHidden());
    EXPECT_FALSE(main.mainToolBar()->isHidden());
    // No hub behind the log: nothing else is left to give the toolbar back.
    EXPECT_TRUE(main.mainToolBar()->isEnabled());
    EXPECT_TRUE(main.menu("M_Archivo")->menuAction()->isEnabled());
    EXPECT_FALSE(main.menu("M_Log")->menuAction()->isEnabled());
}

TEST_F(LogWindowTest, AfterACrashTheRememberedListIsChosen)
{
    MainWindow main;
    const int first = contest.list(List().title("144"));
    const int second = contest.list(List().title("432"));
    contest.qso(first, Qso());
    contest.qso(second, Qso());
    // Filled by hand with the list's number as each item's data. The window has to find the
    // remembered list by that number, not by its title or position.
    QComboBox* chooser = main.logChooser();
    chooser->addItem(QStringLiteral("144"), first);
    chooser->addItem(QStringLiteral("432"), second);
    QList<int> chosen;
    // Qt emits activated for a choice by the operator and not when a program merely sets the
    // current index. A list recorded here was thus chosen in the way that sets off whatever is
    // connected to that signal.
    QObject::connect(chooser, &QComboBox::activated, [&](int i) { chosen << chooser->itemData(i).toInt(); });

    struct Case {
        const char* name;
        int remembered;
        QList<int> expected;
    };
    // Three outcomes: a different list on offer is chosen once, while the list already being
    // opened and a number missing from the chooser choose nothing. The remembered number goes back
    // to 0 in all three, so it cannot act on a later opening.
    const std::vector<Case> cases = {
        {"another list of the contest", second, {second}},
        {"the list being opened", first, {}},
        {"a list that is not offered", 9999, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chosen.clear();
        state().LlistaRecuperada = c.remembered;
        const auto w = open(first);
        EXPECT_EQ(chosen, c.expected);
        EXPECT_EQ(state().LlistaRecuperada, 0);
        w->close();
    }
}

TEST_F(LogWindowTest, ASearchShowsItsQsosReadOnlyAndStoresItsOwnLayout)
{
    const int list = contest.list();
    contest.qso(list, Qso().call("EA3AAA").at("2026-07-04", "16:00:00"));
    contest.qso(list, Qso().call("EA3BBB").at("2026-07-04", "15:00:00"));
    const int other = contest.list();
    contest.qso(other, Qso().call("EA3CCC"));
    ProgramState& s = state();
    s.ModeVista = QStringLiteral("Consulta");
    // The question mark is bound to the list's number. EA3CCC, logged in the other list, also
    // satisfies the first condition and is kept out only by this second one.
    s.FiltreQSOs = {QStringLiteral("[qso].[id] > 0 AND [id llista] = ?"), {list}};
    s.DescripcioFiltre = QStringLiteral("de la lista");
    auto w = std::make_unique<LogWindow>();
    w->load();
    w->finishOpening();

    EXPECT_TRUE(w->isSearchView());
    // By time, EA3BBB at 15:00 comes before EA3AAA at 16:00, although they were logged the other
    // way round.
    EXPECT_EQ(column(*w, "INDICATIU"), QStringList({"EA3BBB", "EA3AAA"}));
    // rowCount() and not count(): 2 shows that a search has no extra line for a new QSO.
    EXPECT_EQ(w->qsos()->rowCount(), 2);
    EXPECT_FALSE(w->qsos()->flags(w->qsos()->index(0, w->qsos()->columnOf("INDICATIU"))) & Qt::ItemIsEditable);
    EXPECT_EQ(text(*w, 1), "QSOs de la lista");
    EXPECT_TRUE(w->findChild<QCheckBox*>("Check1")->isHidden());
    // Moving to another row must not leave a crash marker, which is for a log being worked on and
    // not for a search.
    w->grid()->setCurrentIndex(w->qsos()->index(1, 0));
    EXPECT_FALSE(CrashMarker::exists());

    const int call = w->qsos()->columnOf("INDICATIU");
    w->grid()->setColumnWidth(call, 120);
    w->close();
    // 120 x 15 = 1800 goes to the search's own table, while the log's table keeps its 1335.
    // Otherwise a search would change the columns of the next log opened.
    EXPECT_EQ(layoutField("CONFIGCONSULT", "INDICATIU", "WIDTH").toInt(), 1800);
    EXPECT_EQ(layoutField("ConfigColumns", "INDICATIU", "WIDTH").toInt(), 1335);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM [QSO]")).toInt(), 3);
    EXPECT_TRUE(s.ModeVista.isEmpty());
    EXPECT_TRUE(s.FiltreQSOs.isEmpty());
}

// Here load() runs but finishOpening() does not, which is why open() is not used. Until the set-up
// has run, the grid does not hold the user's layout, and storing it on closing would overwrite the
// good one.
TEST_F(LogWindowTest, AWindowClosedBeforeItsSetUpKeepsTheStoredLayout)
{
    const int list = contest.list();
    contest.qso(list, Qso());
    state().ConcursActual = contest.contest();
    state().LlistaActual = list;
    auto w = std::make_unique<LogWindow>();
    w->load();
    w->close();
    EXPECT_EQ(layoutField("ConfigColumns", "INDICATIU", "COLUMNA").toInt(), 4);
    EXPECT_EQ(layoutField("ConfigColumns", "Id llista", "CAPTION").toString(), "Id llista");
    // An invalid value means that no row exists for this column: closing early must not add rows
    // to the table either.
    EXPECT_FALSE(layoutField("ConfigColumns", "ID OFF", "COLUMNA").isValid());
}

}  // namespace
