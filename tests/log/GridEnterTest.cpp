// A QSO typed into the grid's new row cell by cell, each value closed by
// Enter, as an operator without a mouse goes along the row.
#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "schema/Database.h"
#include "BurstTyping.h"
#include "LogWindowFixture.h"
#include "support/ContestBuilder.h"

#include <QApplication>
#include <QLabel>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QTableView>
#include <gtest/gtest.h>

using namespace kx;

namespace {

class GridEnterTest : public test::LogWindowFixture {
protected:
    GridEnterTest() { list = test::serialContestOfOneQso(contest); }

};

// Enter after each value goes on to the next cell, whether the value was
// typed, typed again over the row's default, or left as it stood.
TEST_F(GridEnterTest, EnterAfterEachValueGoesOnToTheNextCell)
{
    struct Case {
        const char* what;
        const char* script;  // from the new row's callsign
    };
    const std::vector<Case> cases = {
        {"every value typed, defaults typed again", "ea3gra⏎59⏎002⏎59⏎012⏎jn01ab⏎"},
        {"defaults kept by Enter alone", "ea3gra⏎⏎⏎⏎012⏎jn01ab⏎"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        contest.db().exec("DELETE FROM [QSO] WHERE [INDICATIU] = 'EA3GRA'");
        open(true);
        QTableView* grid = w->grid();
        grid->setFocus();
        const int newRow = m()->count();
        grid->setCurrentIndex(cell(newRow, "INDICATIU"));
        test::BurstTypist typist(test::seedOfRun());
        typist.type(QString::fromUtf8(c.script), 15);
        ASSERT_FALSE(typist.unanswered);
        EXPECT_EQ(typist.boxes.join(" | ").toStdString(), "");

        const QList<QSqlRecord> rows = contest.db().select(
            "SELECT [RST ENVIAT], [CONTROL ENVIAT], [RST REBUT], [CONTROL REBUT], [QTH LOCATOR] FROM [QSO] "
            "WHERE [INDICATIU] = 'EA3GRA'");
        ASSERT_EQ(rows.size(), 1);
        const QSqlRecord& r = rows.first();
        EXPECT_EQ(r.value(0).toString(), "59");
        EXPECT_EQ(r.value(1).toString(), "002");
        EXPECT_EQ(r.value(2).toString(), "59");
        EXPECT_EQ(r.value(3).toString(), "012");
        EXPECT_EQ(r.value(4).toString(), "JN01AB");
        // The cursor went on past the locator.
        EXPECT_EQ(grid->currentIndex().row(), newRow);
        EXPECT_GT(grid->currentIndex().column(), m()->columnOf("QTH LOCATOR"));
        w->close();
        w.reset();
    }
}

// The statistics panel follows each value of a QSO typed in the grid as
// it is written, and the list's other operators are told of it then: not
// only once the operator leaves the QSO.
TEST_F(GridEnterTest, TheStatisticsFollowEachValueTypedInTheGrid)
{
    open(true);
    const Database extres = Database::open(QStringLiteral("Extres.mdb"));
    const QString flag = QStringLiteral("SELECT [ActualitzarLlista] FROM [Usuaris] WHERE [Usuari] = 'Op2'");
    const QString squares = w->label(18)->text();
    QTableView* grid = w->grid();
    grid->setFocus();
    const int newRow = m()->count();
    grid->setCurrentIndex(cell(newRow, "INDICATIU"));
    test::BurstTypist typist(test::seedOfRun());
    typist.type(QStringLiteral("ea3gra⏎59⏎002⏎59⏎012⏎"), 15);
    ASSERT_FALSE(typist.unanswered);
    EXPECT_EQ(w->label(18)->text(), squares);
    // Another operator joins the list with his rows read: the locator's
    // cell alone is news to him.
    extres.exec(QStringLiteral("INSERT OR REPLACE INTO [Usuaris] ([Usuari], [IDLlista], [ActualitzarLlista]) "
                               "VALUES ('Op2', ?, 0)"),
                {list});
    typist.type(QStringLiteral("jn01ab⏎"), 15);
    ASSERT_FALSE(typist.unanswered);
    EXPECT_EQ(grid->currentIndex().row(), newRow);
    EXPECT_EQ(w->label(18)->text(), QString::number(squares.toInt() + 1));
    EXPECT_EQ(extres.scalar(flag).toInt(), 1);
}

// A QSO is typed into the grid, and another station's QSO, numbered after
// it, is read in below it. Each key that leads on to the next row (Down,
// Enter in the points, Tab past the last column) leads from that QSO to the
// next new one: the callsign typed there is a QSO of its own, and the other
// station's stays as it was.
TEST_F(GridEnterTest, LeavingTheQsoBeingLoggedPastAnotherStationsLeadsToTheNextQso)
{
    struct Case {
        const char* what;
        const char* from;  // the column the key is typed in
        const char* key;
    };
    const std::vector<Case> cases = {
        {"Down", "MODE", "↓"},
        {"Enter in the points", "PUNTS", "⏎"},
        {"Tab past the last column", nullptr, "⇥"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        contest.db().exec("DELETE FROM [QSO] WHERE [INDICATIU] IS NULL OR [INDICATIU] <> 'F6XYZ'");
        open(true);
        QTableView* grid = w->grid();
        grid->setFocus();
        grid->setCurrentIndex(cell(m()->count(), "INDICATIU"));
        test::BurstTypist typist(test::seedOfRun());
        typist.type(QString::fromUtf8("ea3gra⏎⏎⏎⏎012⏎jn01ab⏎"), 15);
        const qint64 other = contest.qso(
            list, test::Qso().call("EA2OTH").sent("003").serial(3).received("033").at("2026-07-04", "14:30:00"));
        m()->requery();
        const int row = grid->currentIndex().row();
        ASSERT_EQ(m()->text(row, "INDICATIU"), "EA3GRA");
        ASSERT_EQ(m()->rowOfId(other), row + 1);
        int from = c.from ? m()->columnOf(c.from) : -1;
        if (!c.from)
            for (int col = 0; col < m()->columnCount(); ++col)
                if (!grid->isColumnHidden(col))
                    from = col;
        grid->setCurrentIndex(m()->index(row, from));
        typist.type(QString::fromUtf8(c.key), 15);
        EXPECT_TRUE(w->isNewQsoRow(grid->currentIndex().row())) << grid->currentIndex().row();
        grid->setCurrentIndex(cell(grid->currentIndex().row(), "INDICATIU"));
        typist.type(QString::fromUtf8("ea3zzz⏎"), 15);
        ASSERT_FALSE(typist.unanswered);
        EXPECT_EQ(contest.db().scalar("SELECT [INDICATIU] FROM [QSO] WHERE [ID] = ?", {other}).toString(), "EA2OTH");
        EXPECT_EQ(contest.db().scalar("SELECT count(*) FROM [QSO] WHERE [INDICATIU] IN ('EA3GRA', 'EA3ZZZ')").toInt(), 2);
        w->close();
        w.reset();
    }
}

}  // namespace
