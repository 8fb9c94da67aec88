// The log's grid reads its rows by key in blocks as they are shown, into a
// small cache: lists larger than the cache, rows read long after the keys,
// writes far from the rows held and other stations writing meanwhile.

#include "log/LogSession.h"
#include "log/QsoGridModel.h"
#include "LogWindowFixture.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"
#include "support/ChildProcess.h"
#include "support/QtPrinting.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QScrollBar>
#include <QSignalSpy>
#include <QProcess>
#include <QSqlRecord>
#include <QTableView>
#include <QTime>
#include <gtest/gtest.h>

namespace kx::test {
namespace {

// More rows than the grid keeps read at once.
constexpr int kQsos = 1500;

const char* const kStationFile = "KX_GRID_STATION_FILE";

QString callOf(int i)
{
    return QStringLiteral("EA%1X%2").arg(i % 10).arg(QChar(u'A' + i % 26)) + QString::number(i);
}

// QSOs whose log order (date and time) is not their keys' order.
void fill(ContestBuilder& contest, int list, int n)
{
    contest.db().transaction([&] {
        for (int i = 0; i < n; ++i) {
            const int place = (i * 7919) % n;
            // Three QSOs a moment: a search, ordered by moment alone, keeps
            // the order the query gives equal rows.
            const QTime at = QTime(12, 0).addSecs(2 * (place / 3));
            contest.qso(list, Qso()
                                  .call(callOf(i))
                                  .serial(place + 1)
                                  .at(QStringLiteral("2026-07-04"), at.toString(QStringLiteral("HH:mm:ss")))
                                  .sent(QString::number(i + 1))
                                  .locator(i % 2 ? QStringLiteral("JN11CK") : QStringLiteral("IN80DO"))
                                  .qrb(i)
                                  .points(i % 7));
        }
    });
}

// Every stored row of the model, read from its last to its first, against
// the same query read whole.
void expectRowsAsStored(const QsoGridModel& model, const Database& db, const QString& sql, const QVariantList& params)
{
    const QList<QSqlRecord> expected = db.select(sql, params);
    ASSERT_EQ(model.count(), expected.size());
    for (int r = model.count() - 1; r >= 0; --r) {
        const QSqlRecord& e = expected.at(r);
        for (int f = 0; f < e.count(); ++f) {
            SCOPED_TRACE("row " + std::to_string(r) + " " + e.fieldName(f).toStdString());
            ASSERT_EQ(model.value(r, e.fieldName(f)).toString(), e.value(f).toString());
        }
    }
}

class QsoGridPagingTest : public ::testing::Test {
protected:
    ProgramFolderFixture folder;
    ContestBuilder contest;
    int list = contest.list();
    QsoGridModel model;

    const LogSession session{contest.contest(), list};
    QString logSql() const { return session.logSql(); }
    QVariantList logParams() const { return session.logParams(); }
    void open() { model.setSource(contest.db(), logSql(), logParams(), false); }
};

TEST_F(QsoGridPagingTest, EveryRowOfAListLargerThanTheCacheIsTheStoredOne)
{
    fill(contest, list, kQsos);
    struct Case {
        const char* name;
        QString sql;
        QVariantList params;
        bool readOnly;
    };
    QsoFilter everything;
    const std::vector<Case> cases = {
        {"log", logSql(), logParams(), false},
        {"search", LogSession::searchSql(everything), {}, true},
        {"any other query",
         QStringLiteral("SELECT [INDICATIU], [HORA], [ID] FROM [LLIBRE] WHERE [ID LLISTA] = ? ORDER BY [INDICATIU] DESC"),
         {list},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.setSource(contest.db(), c.sql, c.params, c.readOnly);
        expectRowsAsStored(model, contest.db(), c.sql, c.params);
        // A record of one row is built on demand with the query's columns.
        const QSqlRecord first = contest.db().select(c.sql, c.params).first();
        const QSqlRecord built = model.record(0);
        ASSERT_EQ(built.count(), first.count());
        for (int f = 0; f < first.count(); ++f)
            EXPECT_EQ(built.value(first.fieldName(f)).toString(), first.value(f).toString()) << first.fieldName(f).toStdString();
    }
}

TEST_F(QsoGridPagingTest, AWriteFarFromTheRowsReadKeepsEveryRowInItsPlace)
{
    fill(contest, list, kQsos);
    open();
    const int last = model.count() - 1;
    ASSERT_FALSE(model.text(last, "INDICATIU").isEmpty());  // the end is read, the start is not

    // A call typed on an early row, and a serial and time that would order
    // the first row last: both rows stay where they were until the list is
    // read again.
    const qint64 early = model.id(7);
    model.setValue(7, QStringLiteral("INDICATIU"), QStringLiteral("EA9ZZZ"));
    EXPECT_EQ(model.storeRow(), 7);
    const qint64 moved = model.id(0);
    model.setValue(0, QStringLiteral("HORA"), QStringLiteral("23:59"));
    model.setValue(0, QStringLiteral("NUM QSO"), kQsos + 100);
    EXPECT_EQ(model.storeRow(), 0);
    EXPECT_EQ(contest.qsoField(early, "INDICATIU"), "EA9ZZZ");
    EXPECT_EQ(model.text(7, "INDICATIU"), "EA9ZZZ");
    EXPECT_EQ(model.rowOfId(moved), 0);
    EXPECT_EQ(model.text(0, "HORA"), "23:59:00");

    // A row added directly goes last, after the row read last.
    const int added = model.addRecord({{"ID LLISTA", list}, {"DATA", "2026-07-04"}, {"HORA", "11:00:00"},
                                       {"NUM QSO", 0}, {"INDICATIU", "EA8AAA"}});
    EXPECT_EQ(added, last + 1);
    EXPECT_EQ(model.text(added, "INDICATIU"), "EA8AAA");
    EXPECT_EQ(model.text(last, "INDICATIU"), contest.qsoField(model.id(last), "INDICATIU").toString());
    EXPECT_EQ(model.text(7, "INDICATIU"), "EA9ZZZ");

    // Deleting a row moves every later one up by one.
    const qint64 next = model.id(501);
    model.removeRecord(500);
    EXPECT_EQ(model.id(500), next);
    EXPECT_EQ(model.text(500, "INDICATIU"), contest.qsoField(next, "INDICATIU").toString());

    model.requery();
    expectRowsAsStored(model, contest.db(), logSql(), logParams());
    EXPECT_EQ(model.rowOfId(moved), model.count() - 1);
    EXPECT_EQ(model.text(0, "INDICATIU"), "EA8AAA");
}

// Another station's log: adds QSOs in between this station's and deletes one.
KX_CHILD(::testing::Test, GridStationWriter)
{
    const QString file = qEnvironmentVariable(kStationFile);
    const Database db = Database::openFile(file);
    const int list = qEnvironmentVariableIntValue("KX_GRID_LIST");
    QsoGridModel log;
    log.setSource(db, qEnvironmentVariable("KX_GRID_SQL"), {list}, false);
    for (int i = 0; i < 40; ++i) {
        const QTime at = QTime(12, 0).addSecs(75 * i + 1);
        log.addRecord({{"ID LLISTA", list},
                       {"DATA", "2026-07-04"},
                       {"HORA", at.toString(QStringLiteral("HH:mm:ss"))},
                       {"NUM QSO", 37 * i + 1},
                       {"INDICATIU", QStringLiteral("EA7S%1").arg(i)},
                       {"INDICATIU NET", QStringLiteral("EA7S%1").arg(i)},
                       {"PERIODE", 1}});
        std::printf("STORED %lld\n", static_cast<long long>(log.lastInserted()));
    }
    log.removeRecord(log.rowOfId(qEnvironmentVariableIntValue("KX_GRID_DELETE")));
    std::printf("DONE\n");
    std::fflush(stdout);
}

TEST_F(QsoGridPagingTest, AnotherStationsQsosShowAfterTheListIsReadAgainInItsOrder)
{
    fill(contest, list, kQsos);
    open();
    const int count = model.count();
    ASSERT_FALSE(model.text(count - 1, "INDICATIU").isEmpty());
    const qint64 gone = model.id(900);  // a row not read yet

    QProcess station;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kStationFile), contest.db().path());
    env.insert(QStringLiteral("KX_GRID_LIST"), QString::number(list));
    env.insert(QStringLiteral("KX_GRID_SQL"), logSql());
    env.insert(QStringLiteral("KX_GRID_DELETE"), QString::number(gone));
    test::startChild(station, QStringLiteral("GridStationWriter"), env);
    ASSERT_TRUE(station.waitForFinished(60000));
    const QString out = QString::fromUtf8(station.readAllStandardOutput());
    ASSERT_TRUE(out.contains(QStringLiteral("DONE"))) << out.toStdString();
    QList<qint64> told;
    for (const QString& line : out.split(u'\n'))
        if (line.startsWith(QStringLiteral("STORED ")))
            told << line.mid(7).toLongLong();
    ASSERT_EQ(told.size(), 40);

    // Until read again the list keeps its rows and their places; the QSO
    // deleted meanwhile keeps its line, with its key alone.
    EXPECT_EQ(model.count(), count);
    EXPECT_EQ(model.rowOfId(gone), 900);
    EXPECT_TRUE(model.value(900, "INDICATIU").isNull());
    EXPECT_EQ(model.value(900, "ID").toLongLong(), gone);
    EXPECT_EQ(model.text(899, "INDICATIU"), contest.qsoField(model.id(899), "INDICATIU").toString());

    model.requery();
    expectRowsAsStored(model, contest.db(), logSql(), logParams());
    EXPECT_EQ(model.count(), count + 40 - 1);
    EXPECT_EQ(model.rowOfId(gone), -1);
    for (qint64 id : told)
        EXPECT_GE(model.rowOfId(id), 0) << id;
    EXPECT_EQ(contest.db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), "ok");
}

std::vector<qint64> keysOf(const QsoGridModel& model)
{
    std::vector<qint64> keys;
    for (int r = 0; r < model.count(); ++r)
        keys.push_back(model.id(r));
    return keys;
}

// Each row's QSO number as the grid holds it read, asking the file nothing:
// what names a QSO never read while another station holds the file.
std::vector<std::optional<qint64>> numbersOf(const QsoGridModel& model)
{
    std::vector<std::optional<qint64>> numbers;
    for (int r = 0; r < model.count(); ++r)
        numbers.push_back(model.numberAsRead(r));
    return numbers;
}

// Qt's checker of what a model tells its views: every signal consistent
// with the rows before and after it. Its findings come as warnings,
// gathered here while the model is watched.
class ModelChecks {
public:
    explicit ModelChecks(QAbstractItemModel& model)
    {
        found().clear();
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (text.contains(QStringLiteral("FAIL!")))
                found() << text;
        });
        tester_ = std::make_unique<QAbstractItemModelTester>(&model,
                                                             QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~ModelChecks()
    {
        tester_.reset();
        qInstallMessageHandler(previous_);
    }
    static QStringList& found()
    {
        static QStringList messages;
        return messages;
    }

private:
    QtMessageHandler previous_ = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

// A listening station reads in only the QSOs changed since it last read:
// after each kind of change it shows the rows, in the order, that reading
// the whole list gives. It takes them in row by row, never by a reset
// (which would lose the operator's cursor), telling its views each row
// added, gone or moved: a view's hold on a row stays on that row's QSO.
TEST_F(QsoGridPagingTest, ReadingInTheChangesAloneGivesTheRowsOfAWholeRead)
{
    fill(contest, list, kQsos);
    const int otherList = contest.list();
    const qint64 elsewhere = contest.qso(otherList, Qso().call("OK1MOV").serial(3).at("2026-07-04", "12:10:01"));
    open();
    const Database& db = contest.db();
    const ModelChecks checks(model);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    const auto at = [&](const char* time, int serial, const char* call) {
        return contest.qso(list, Qso().call(QString::fromLatin1(call)).serial(serial).at("2026-07-04", time));
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        // Read in whole, as a reset: too many changes to take one by one.
        bool whole = false;
        // QSOs deleted and stored again under their keys: other rows.
        bool keysAgain = false;
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}},
        {"a QSO added last", [&] { at("23:00:00", kQsos + 1, "EA1END"); }},
        // One QSO alone, as most refreshes bring: read by its key.
        {"one QSO added among the others", [&] { at("12:20:01", 6, "EA1ONE"); }},
        {"one QSO's time moved earlier, past hundreds of rows",
         [&] { db.exec(QStringLiteral("UPDATE [QSO] SET [HORA] = '11:40:00' WHERE [ID] = ?"), {model.id(900)}); }},
        {"one QSO's time moved after the last",
         [&] { db.exec(QStringLiteral("UPDATE [QSO] SET [HORA] = '23:50:00' WHERE [ID] = ?"), {model.id(5)}); }},
        {"one QSO's serial cleared, which places it first",
         [&] { db.exec(QStringLiteral("UPDATE [QSO] SET [NUM QSO] = NULL WHERE [ID] = ?"), {model.id(300)}); }},
        {"one QSO deleted among the others",
         [&] { db.exec(QStringLiteral("DELETE FROM [QSO] WHERE [ID] = ?"), {model.id(640)}); }},
        {"the last QSO deleted alone",
         [&] { db.exec(QStringLiteral("DELETE FROM [QSO] WHERE [ID] = ?"), {model.id(model.count() - 1)}); }},
        {"one QSO moved out to another list",
         [&] { db.exec(QStringLiteral("UPDATE [QSO] SET [ID LLISTA] = ? WHERE [ID] = ?"), {otherList, model.id(77)}); }},
        {"one QSO moved in from another list, among the others",
         [&] {
             const qint64 id = model.id(78);
             db.exec(QStringLiteral("UPDATE [QSO] SET [ID LLISTA] = ? WHERE [ID] = ?"), {otherList, id});
             model.readChanges();
             db.exec(QStringLiteral("UPDATE [QSO] SET [ID LLISTA] = ?, [HORA] = '12:31:00' WHERE [ID] = ?"),
                     {list, id});
         }},
        {"one QSO of another list changed alone",
         [&] { db.exec(QStringLiteral("UPDATE [QSO] SET [INDICATIU] = 'OK1ALN' WHERE [ID] = ?"), {elsewhere}); }},
        {"QSOs added among the others, one at a moment already worked",
         [&] {
             at("12:20:00", 5, "EA1MID");
             at("12:00:00", 1, "EA1TIE");
             at("11:00:00", 1, "EA1TOP");
         }},
        {"a QSO's time moved earlier, another's later",
         [&] {
             db.exec(QStringLiteral("UPDATE [QSO] SET [HORA] = '11:30:00' WHERE [ID] = ?"), {model.id(700)});
             db.exec(QStringLiteral("UPDATE [QSO] SET [HORA] = '23:30:00' WHERE [ID] = ?"), {model.id(3)});
         }},
        {"two neighbours' times swapped, one moved past the other",
         [&] {
             const QString first = contest.qsoField(model.id(400), "HORA").toString();
             const QString second = contest.qsoField(model.id(401), "HORA").toString();
             db.exec(QStringLiteral("UPDATE [QSO] SET [HORA] = ? WHERE [ID] = ?"), {second, model.id(400)});
             db.exec(QStringLiteral("UPDATE [QSO] SET [HORA] = ? WHERE [ID] = ?"), {first, model.id(401)});
             db.exec(QStringLiteral("UPDATE [QSO] SET [HORA] = '12:00:00' WHERE [ID] = ?"), {model.id(900)});
         }},
        {"a QSO's serial alone changed, at an equal moment",
         [&] { db.exec(QStringLiteral("UPDATE [QSO] SET [NUM QSO] = 0 WHERE [ID] = ?"), {model.id(301)}); }},
        {"a callsign changed in case only, a QSO annulled",
         [&] {
             db.exec(QStringLiteral("UPDATE [QSO] SET [INDICATIU] = lower([INDICATIU]) WHERE [ID] = ?"),
                     {model.id(10)});
             db.exec(QStringLiteral("UPDATE [QSO] SET [NUL] = 1, [PUNTS] = 0 WHERE [ID] = ?"), {model.id(11)});
         }},
        {"QSOs deleted, the last among them",
         [&] {
             db.exec(QStringLiteral("DELETE FROM [QSO] WHERE [ID] IN (?, ?)"),
                     {model.id(0), model.id(model.count() - 1)});
         }},
        {"a QSO moved in from another list, one moved out",
         [&] {
             db.exec(QStringLiteral("UPDATE [QSO] SET [ID LLISTA] = ? WHERE [ID] = ?"), {list, elsewhere});
             db.exec(QStringLiteral("UPDATE [QSO] SET [ID LLISTA] = ? WHERE [ID] = ?"), {otherList, model.id(50)});
         }},
        {"a QSO of another list changed", [&] {
             db.exec(QStringLiteral("UPDATE [QSO] SET [INDICATIU] = 'OK1OUT' WHERE [ID] = ?"), {model.id(60)});
             db.exec(QStringLiteral("UPDATE [QSO] SET [ID LLISTA] = ? WHERE [ID] = ?"), {otherList, model.id(60)});
             model.readChanges();
             db.exec(QStringLiteral("UPDATE [QSO] SET [INDICATIU] = 'OK1OTH' WHERE [ID LLISTA] = ?"), {otherList});
         }},
        {"QSOs written here, which went last, and one stored elsewhere after them",
         [&] {
             model.addRecord({{"ID LLISTA", list}, {"DATA", "2026-07-04"}, {"HORA", "12:05:00"}, {"NUM QSO", 2},
                              {"INDICATIU", "EA2OWN"}});
             model.setValue(20, QStringLiteral("HORA"), QStringLiteral("10:00"));
             model.storeRow();
             at("12:05:00", 2, "EA2PEER");
         }},
        {"QSOs stored again under the keys of ones deleted before, the highest among them",
         [&] {
             const qint64 low = model.id(400);
             const qint64 high = db.scalar(QStringLiteral("SELECT max([ID]) FROM [QSO]")).toLongLong();
             db.exec(QStringLiteral("DELETE FROM [QSO] WHERE [ID] IN (?, ?)"), {low, high});
             model.readChanges();
             for (const qint64 id : {low, high})
                 db.exec(QStringLiteral("INSERT INTO [QSO] ([ID], [ID LLISTA], [NUM QSO], [DATA], [HORA], "
                                        "[INDICATIU]) VALUES (?, ?, 4, '2026-07-04', '12:02:00', 'EA4BACK')"),
                         {id, list});
         },
         false, true},
        {"every QSO changed (a recount)",
         [&] {
             db.exec(QStringLiteral("UPDATE [QSO] SET [PUNTS] = [PUNTS] + 1 WHERE [ID LLISTA] = ?"), {list});
         },
         true},
        {"a QSO changed after the recount", [&] { at("12:07:00", 9, "EA3LAST"); }},
    };
    // Every cell of some rows as the grid shows them, the last screen included.
    const auto rowsShown = [](const QsoGridModel& m) {
        std::vector<int> rows = {0, 10, 11, 20, 399, 400, 401, 700};
        for (int r = std::max(0, m.count() - 70); r <= m.count(); ++r)
            rows.push_back(r);
        return rows;
    };
    const auto cells = [](const QsoGridModel& m, const std::vector<int>& rows) {
        QStringList shown;
        for (const int r : rows)
            for (int c = 0; c < m.columnCount(); ++c)
                shown << QStringLiteral("%1/%2 %3").arg(r).arg(c).arg(m.index(r, c).data().toString());
        return shown;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Painted before the change, as a grid on screen is: what is shown
        // after it is read again where the file changed.
        cells(model, rowsShown(model));
        // A view's hold on every 25th row, and on the rows read last.
        std::vector<std::pair<QPersistentModelIndex, qint64>> held;
        for (int r = 0; r < model.count(); r += 25)
            held.emplace_back(model.index(r, 0), model.id(r));
        held.emplace_back(model.index(model.count() - 1, 0), model.id(model.count() - 1));
        resets.clear();
        c.change();
        model.readChanges();
        QsoGridModel whole;
        whole.setSource(db, logSql(), logParams(), false);
        ASSERT_EQ(keysOf(model), keysOf(whole));
        EXPECT_EQ(numbersOf(model), numbersOf(whole));
        for (const int r : {0, 10, 11, 20, 399, 400, 401, 700, model.count() - 1})
            EXPECT_EQ(model.text(r, "INDICATIU") + model.text(r, "NUL") + model.text(r, "PUNTS") + model.text(r, "HORA"),
                      whole.text(r, "INDICATIU") + whole.text(r, "NUL") + whole.text(r, "PUNTS") + whole.text(r, "HORA"))
                << r;
        const std::vector<int> rows = rowsShown(whole);
        EXPECT_EQ(cells(model, rows), cells(whole, rows));
        EXPECT_EQ(resets.size(), c.whole ? 1 : 0);
        if (c.whole)
            continue;
        for (const auto& [index, id] : held) {
            if (index.isValid()) {
                EXPECT_EQ(model.id(index.row()), id) << "row " << index.row();
            } else if (!c.keysAgain) {
                EXPECT_EQ(model.rowOfId(id), -1) << "QSO " << id << " lost its row, though still listed";
            }
        }
    }
    expectRowsAsStored(model, db, logSql(), logParams());
    EXPECT_TRUE(ModelChecks::found().isEmpty()) << ModelChecks::found().join(u'\n').toStdString();
}

// Where one block of rows read ends and the next begins (the grid reads 64
// rows at a time), and the last row: a value typed into the row the
// operator stands on is written to the QSO shown there, after rows above it
// came or went since its block was read, and the last row can go.
TEST_F(QsoGridPagingTest, AWriteAtABlocksEdgeGoesToTheQsoShownThereAfterRowsAboveItMoved)
{
    fill(contest, list, kQsos);
    open();
    const Database& db = contest.db();
    const ModelChecks checks(model);
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    int peer = 0;
    const std::vector<Change> changes = {
        {"another station's QSO stored above every row",
         [&] {
             contest.qso(list, Qso().call(QStringLiteral("EA5UP%1").arg(++peer)).serial(1).at("2026-07-04", "11:00:00"));
             model.readChanges();
         }},
        {"the first QSO deleted by another station",
         [&] {
             db.exec(QStringLiteral("DELETE FROM [QSO] WHERE [ID] = ?"), {model.id(0)});
             model.readChanges();
         }},
        {"the first QSO deleted here", [&] { model.removeRecord(0); }},
    };
    int typed = 0;
    for (const Change& change : changes) {
        for (const int edge : {63, 64, 127, 128, -1}) {
            const int row = edge < 0 ? model.count() - 1 : edge;
            SCOPED_TRACE(std::string(change.what) + ", row " + std::to_string(row));
            // The rows around the edge painted, so that their blocks are held.
            for (int r = std::max(0, row - 2); r <= std::min(model.count() - 1, row + 2); ++r)
                model.text(r, "INDICATIU");
            const QPersistentModelIndex standing = model.index(row, 0);
            const qint64 id = model.id(row);
            change.make();
            ASSERT_TRUE(standing.isValid());
            ASSERT_EQ(model.id(standing.row()), id);
            const QString call = QStringLiteral("EA6E%1").arg(++typed);
            model.setValue(standing.row(), QStringLiteral("INDICATIU"), call);
            model.storeRow();
            EXPECT_EQ(contest.qsoField(id, "INDICATIU").toString(), call);
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM [QSO] WHERE [INDICATIU] = ?"), {call}).toInt(), 1);
            EXPECT_EQ(model.text(standing.row(), "INDICATIU"), call);
        }
    }

    // The last row deleted: the row before it is the last, shown as stored,
    // with the new-row line after it, as a whole read has them.
    const int last = model.count() - 1;
    const qint64 before = model.id(last - 1);
    model.text(last, "INDICATIU");
    model.removeRecord(last);
    EXPECT_EQ(model.count(), last);
    EXPECT_EQ(model.rowCount(), last + 1);
    EXPECT_TRUE(model.isNewRowLine(last));
    EXPECT_EQ(model.id(last - 1), before);
    EXPECT_EQ(model.text(last - 1, "INDICATIU"), contest.qsoField(before, "INDICATIU").toString());
    model.readChanges();
    QsoGridModel whole;
    whole.setSource(db, logSql(), logParams(), false);
    EXPECT_EQ(keysOf(model), keysOf(whole));
    expectRowsAsStored(model, db, logSql(), logParams());
    EXPECT_TRUE(ModelChecks::found().isEmpty()) << ModelChecks::found().join(u'\n').toStdString();
}

class GridPagingWindowTest : public LogWindowFixture {
protected:
    GridPagingWindowTest()
    {
        list = contest.list();
        fill(contest, list, kQsos);
    }

    // Every cell on screen against the stored row of its place in the list.
    void expectShownAsStored(const QList<QSqlRecord>& expected)
    {
        QTableView* grid = w->grid();
        const QsoGridModel* qsos = w->qsos();
        const int top = grid->rowAt(0);
        int bottom = grid->rowAt(grid->viewport()->height() - 1);
        if (bottom < 0)
            bottom = qsos->rowCount() - 1;
        ASSERT_GE(top, 0);
        int cells = 0;
        for (int r = top; r <= bottom && r < qsos->count(); ++r)
            for (int c = 0; c < qsos->columnCount(); ++c) {
                const GridColumn& column = qsos->column(c);
                if (grid->isColumnHidden(c) || column.dataField.isEmpty())
                    continue;
                SCOPED_TRACE("row " + std::to_string(r) + " " + column.dataField.toStdString());
                const QString want =
                    QsoGridModel::display(expected.at(r).value(column.dataField), column.dataField, column.numberFormat);
                ASSERT_EQ(qsos->index(r, c).data().toString(), want);
                ++cells;
            }
        EXPECT_GT(cells, 0);
    }
};

TEST_F(GridPagingWindowTest, EveryCellShownFromTheEndToTheStartIsTheStoredOne)
{
    open(true);
    const LogSession session(contest.contest(), list);
    const QList<QSqlRecord> expected = contest.db().select(session.logSql(), session.logParams());
    QTableView* grid = w->grid();
    ASSERT_EQ(w->qsos()->count(), expected.size());

    grid->setFocus();
    press(grid, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(grid->currentIndex().row(), kQsos - 1);
    expectShownAsStored(expected);
    int pages = 0;
    while (grid->currentIndex().row() > 0 && pages < kQsos) {
        press(grid, Qt::Key_PageUp);
        QApplication::processEvents();
        expectShownAsStored(expected);
        if (HasFatalFailure())
            return;
        ++pages;
    }
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_GT(pages, 10);

    press(grid, Qt::Key_End, Qt::ControlModifier);
    press(grid, Qt::Key_Home, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(grid->currentIndex().row(), 0);
    expectShownAsStored(expected);
}

// Another station's QSOs read in while the operator stands on a QSO leave
// him on it, and on the next QSO's line he stays there, in sight, however
// many come in above it; a QSO deleted under him leaves him on that line.
TEST_F(GridPagingWindowTest, OtherStationsChangesLeaveTheCursorOnItsQsoOrOnTheNextQsoInSight)
{
    open(true);
    QTableView* grid = w->grid();
    QsoGridModel* qsos = w->qsos();
    const Database& db = contest.db();
    const int call = qsos->columnOf(QStringLiteral("INDICATIU"));
    const auto inSight = [&] { return grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex())); };
    grid->setFocus();
    grid->setCurrentIndex(qsos->index(700, call));
    QApplication::processEvents();
    const qint64 on = qsos->id(700);

    contest.qso(list, Qso().call("EA1EARLY").serial(1).at("2026-07-04", "11:00:00"));
    contest.qso(list, Qso().call("EA1LATE").serial(kQsos + 1).at("2026-07-04", "23:00:00"));
    db.exec(QStringLiteral("DELETE FROM [QSO] WHERE [ID] = ?"), {qsos->id(10)});
    db.exec(QStringLiteral("UPDATE [QSO] SET [RST REBUT] = '57' WHERE [ID] = ?"), {on});
    qsos->readChanges();
    QApplication::processEvents();
    EXPECT_EQ(qsos->id(grid->currentIndex().row()), on);
    EXPECT_EQ(grid->currentIndex().column(), call);
    EXPECT_EQ(qsos->text(grid->currentIndex().row(), QStringLiteral("RST REBUT")), "57");
    EXPECT_TRUE(inSight());

    grid->setCurrentIndex(qsos->index(qsos->count(), call));
    QApplication::processEvents();
    ASSERT_TRUE(inSight());
    db.transaction([&] {
        for (int i = 0; i < 60; ++i)
            contest.qso(list, Qso()
                                  .call(QStringLiteral("DL%1NEW").arg(i))
                                  .serial(kQsos + 2 + i)
                                  .at("2026-07-04", QTime(23, 1).addSecs(i).toString(QStringLiteral("HH:mm:ss"))));
    });
    qsos->readChanges();
    QApplication::processEvents();
    EXPECT_TRUE(qsos->isNewRowLine(grid->currentIndex().row()));
    EXPECT_EQ(grid->currentIndex().column(), call);
    EXPECT_TRUE(inSight());

    grid->setCurrentIndex(qsos->index(qsos->count() - 30, call));
    QApplication::processEvents();
    db.exec(QStringLiteral("DELETE FROM [QSO] WHERE [ID] = ?"), {qsos->id(grid->currentIndex().row())});
    qsos->readChanges();
    QApplication::processEvents();
    EXPECT_TRUE(qsos->isNewRowLine(grid->currentIndex().row()));
    EXPECT_TRUE(inSight());
}

// Another station's correction of a QSO where it stands moves no row: the
// grid stays scrolled where the operator left it, away from his cursor, and
// shows the correction; a QSO taken in brings his cursor back in sight.
TEST_F(GridPagingWindowTest, ACorrectionReadInLeavesTheGridScrolledWhereTheOperatorLeftIt)
{
    open(true);
    QTableView* grid = w->grid();
    QsoGridModel* qsos = w->qsos();
    const int call = qsos->columnOf(QStringLiteral("INDICATIU"));
    const int rst = qsos->columnOf(QStringLiteral("RST REBUT"));
    ASSERT_GE(rst, 0);
    // The file was filled outside the program: its first reading in is whole.
    contest.qso(list, Qso().call("EA1LATE").serial(kQsos + 1).at("2026-07-04", "23:00:00"));
    qsos->readChanges();
    grid->setFocus();
    grid->setCurrentIndex(qsos->index(700, call));
    QApplication::processEvents();
    const qint64 on = qsos->id(700);
    grid->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    ASSERT_EQ(grid->rowAt(0), 0);

    contest.db().exec(QStringLiteral("UPDATE [QSO] SET [RST REBUT] = '57' WHERE [ID] = ?"), {qsos->id(3)});
    qsos->readChanges();
    QApplication::processEvents();
    EXPECT_EQ(grid->rowAt(0), 0);
    EXPECT_EQ(qsos->index(3, rst).data().toString(), "57");
    EXPECT_EQ(qsos->id(grid->currentIndex().row()), on);

    contest.qso(list, Qso().call("EA1EARLY").serial(1).at("2026-07-04", "11:00:00"));
    qsos->readChanges();
    QApplication::processEvents();
    EXPECT_EQ(qsos->id(grid->currentIndex().row()), on);
    EXPECT_TRUE(grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex())));
}

}  // namespace
}  // namespace kx::test
