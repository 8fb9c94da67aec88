// The figures each list's QSOs add up to, kept in the file by every write
// of a QSO: after any kind of write they are what a whole count of the list
// gives, kept by the write itself where it came from this build, counted
// again where a station of an earlier build wrote.
#include "scoring/ListFigures.h"
#include "scoring/ListTotals.h"
#include "scoring/Recount.h"
#include "schema/Schema.h"

#include "support/ChildProcess.h"
#include "support/ContestBuilder.h"
#include "support/OtherMachines.h"
#include "support/StatementLog.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QProcess>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stdexcept>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::List;
using kx::test::Qso;

namespace {

// The names under which the parent hands its child the file's path and the statement to run. Both
// sides read them from here, so they can't drift apart.
const char* const kPeerFile = "KX_FIGURES_FILE";
const char* const kPeerSql = "KX_FIGURES_SQL";

// The count of commits in the file's header.
qint64 headerCommits(const QString& path)
{
    // Reads the file itself rather than asking through a connection, to have a number that doesn't
    // depend on the data layer under test. The -1 for a file that can't be read or is too short
    // matches no stored commit count.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray h = f.read(28);
    if (h.size() < 28)
        return -1;
    // SQLite keeps its change counter in bytes 24 to 27, highest byte first: 00 00 01 02 is 258.
    // The cast to quint8 keeps a byte from 0x80 up from turning negative where char is signed, and
    // widening before the shift keeps the top byte out of the sign bit of an int.
    return (qint64(quint8(h[24])) << 24) | (qint64(quint8(h[25])) << 16) | (qint64(quint8(h[26])) << 8)
           | qint64(quint8(h[27]));
}

// Another station of this build: one write of `sql` through the data layer.
KX_CHILD(::testing::Test, FiguresPeerWriter)
{
    // The child is a process of its own, so what the fixture switched on in the parent doesn't
    // reach it; it has to do so itself before it writes.
    keepListFigures();
    const Database db = Database::openFile(qEnvironmentVariable(kPeerFile));
    db.transaction([&] { db.exec(qEnvironmentVariable(kPeerSql)); });
    // Reached only if the transaction went through. The parent looks for this word, since the end
    // of the process alone doesn't tell whether the write was made.
    std::printf("WRITTEN\n");
    std::fflush(stdout);
}

class ListFiguresTest : public ::testing::Test {
protected:
    ListFiguresTest()
    {
        // Comes before the lists and QSOs below are stored, so those writes already run with the
        // keeping of figures switched on.
        keepListFigures();
        a = b.list(List().band(432));
        c = b.list(List().band(1296));
        // List a gets squares JN10, JN11 and JN12 twice each, countries F and EA three times each
        // and points 100 to 105. As every value is shared, taking one QSO away must lower a
        // value's count without dropping the value. List c gets six QSOs that share points,
        // distance and key. The inserts alternate between the lists, so ids given in turn
        // alternate too.
        for (int i = 0; i < 6; ++i) {
            const QString sq = QStringLiteral("JN%1").arg(10 + i % 3);
            b.qso(a, Qso()
                         .call(QStringLiteral("EA3A%1").arg(QChar(u'A' + i)))
                         .locator(sq + QStringLiteral("AA"))
                         .points(100 + i)
                         .qrb(200 + 10 * i)
                         .dxcc(i % 2 ? "EA" : "F")
                         .key(sq)
                         .part(1 + i % 2));
            b.qso(c, Qso().call(QStringLiteral("F5B%1").arg(QChar(u'A' + i))).points(7).qrb(70).key("IN80"));
        }
    }

    Database db() const { return b.db(); }

    // The file's figures are the ones this build kept at its last write.
    bool keptAtLastCommit(int list) const
    {
        // The row for list 0 holds the header's commit count as of the last write that kept the
        // figures. If it says 41 and the header 42, somebody has written since without keeping
        // them. The list itself also needs its row with the empty figure name, which marks it as
        // kept; either sign alone isn't enough.
        const QVariant stamp =
            db().scalar("SELECT [AMOUNT] FROM [ListFigures] WHERE [ID LLISTA] = 0 AND [FIGURE] = 'commits'");
        return !stamp.isNull() && stamp.toLongLong() == headerCommits(db().path())
               && !db().scalar("SELECT 1 FROM [ListFigures] WHERE [ID LLISTA] = ? AND [FIGURE] = ''", {list}).isNull();
    }

    void expectKeptAsCounted(int list) const
    {
        SCOPED_TRACE(list);
        // Counted from the QSOs, to compare with what listFigures gives. A count above 0 is asked
        // for first, so that two empty sets can't pass as equal.
        const Database::ListFigureSet counted = db().countListFigures(list);
        EXPECT_GT(counted.amount(figure::kQsos), 0);
        const Database::ListFigureSet kept = db().listFigures(list, {QString()});
        EXPECT_TRUE(kept == counted) << describe(kept) << "\ncounted:\n" << describe(counted);
    }

    static std::string describe(const Database::ListFigureSet& f)
    {
        // Builds the text shown when a comparison fails. The lines are sorted so that the kept and
        // the counted figures can be read side by side.
        QStringList lines;
        for (auto it = f.amounts.cbegin(); it != f.amounts.cend(); ++it)
            lines << it.key() + " = " + QString::number(it.value());
        for (auto it = f.values.cbegin(); it != f.values.cend(); ++it)
            for (const auto& [v, n] : it.value())
                lines << it.key() + " " + v + " : " + QString::number(n);
        lines.sort();
        return lines.join(u'\n').toStdString();
    }

    test::ProgramFolderFixture folder;
    ContestBuilder b;
    int a = 0;
    int c = 0;
};

TEST_F(ListFiguresTest, EveryKindOfWriteLeavesTheFiguresAWholeCountGives)
{
    // Looked up anew at each call, because cases delete and move the first QSO. With ids
    // alternating between the lists, first(a) + 2 is the next QSO of a, while first(a) + 1 belongs
    // to c.
    const auto first = [&](int list) {
        return db().scalar("SELECT min([ID]) FROM [QSO] WHERE [ID LLISTA] = ?", {list}).toLongLong();
    };
    // Tells the loop who carries out the write: the case itself, a child process that keeps
    // figures, or a writer that keeps none.
    enum class By { ThisStation, AnotherStation, EarlierBuild };
    struct Case {
        const char* what;
        By by;
        std::function<QString()> write;  // for another station: the statement it runs
    };
    // Returns an empty text only to fit the type of write; the loop uses the returned text just
    // for the other two kinds of writer.
    const auto run = [&](const QString& sql, const QVariantList& params = {}) {
        db().exec(sql, params);
        return QString();
    };
    // The cases share one file and run in order, each starting from what the one before left. The
    // restored QSO is the one annulled just before it, so moving or inserting a case changes which
    // rows later ones meet.
    const std::vector<Case> cases = {
        {"a QSO stored", By::ThisStation,
         [&] {
             b.qso(a, Qso().call("EA1XYZ").locator("IN80AA").points(300).qrb(500).dxcc("EA").key("IN80").part(2));
             return QString();
         }},
        {"a QSO corrected", By::ThisStation,
         [&] {
             return run("UPDATE [QSO] SET [GRID] = 'JN99', [ID MULTIPLICADOR] = 'JN99', [PUNTS] = [PUNTS] + 5, "
                        "[QRB] = 999, [DXCC] = 'I' WHERE [ID] = ?",
                        {first(a)});
         }},
        {"a key retyped in another case", By::ThisStation,
         [&] { return run("UPDATE [QSO] SET [ID MULTIPLICADOR] = lower([ID MULTIPLICADOR]) WHERE [ID LLISTA] = ?", {a}); }},
        {"a QSO annulled", By::ThisStation,
         [&] { return run("UPDATE [QSO] SET [NUL] = 1 WHERE [ID] = ?", {first(a) + 2}); }},
        {"a QSO restored", By::ThisStation,
         [&] { return run("UPDATE [QSO] SET [NUL] = 0 WHERE [ID] = ?", {first(a) + 2}); }},
        {"a QSO marked a duplicate", By::ThisStation,
         [&] { return run("UPDATE [QSO] SET [REPETIT] = 1, [PUNTS] = 0 WHERE [ID] = ?", {first(a) + 4}); }},
        {"a QSO deleted", By::ThisStation, [&] { return run("DELETE FROM [QSO] WHERE [ID] = ?", {first(a)}); }},
        {"a QSO moved to the other list", By::ThisStation,
         [&] { return run("UPDATE [QSO] SET [ID LLISTA] = ? WHERE [ID] = ?", {c, first(a)}); }},
        {"an import of many QSOs in one transaction", By::ThisStation,
         [&] {
             // One transaction changes both lists many times over, so the differences of 40 QSOs
             // have to add up per list before the single commit.
             db().transaction([&] {
                 for (int i = 0; i < 40; ++i)
                     b.qso(i % 2 ? a : c, Qso()
                                             .call(QStringLiteral("DL%1ABC").arg(i % 10))
                                             .locator(QStringLiteral("JO%1AA").arg(40 + i % 7))
                                             .points(i)
                                             .qrb(i * 3)
                                             .dxcc("DL")
                                             .key(QStringLiteral("JO%1").arg(40 + i % 7)));
             });
             return QString();
         }},
        {"a write undone", By::ThisStation,
         [&] {
             // The exception leaves the transaction and undoes it. Nothing is committed, so stamp
             // and header must still agree afterwards, and the figures must show no trace of AA00.
             try {
                 db().transaction([&] {
                     db().exec("UPDATE [QSO] SET [GRID] = 'AA00', [PUNTS] = 1 WHERE [ID LLISTA] = ?", {a});
                     throw std::runtime_error("undone");
                 });
             } catch (const std::runtime_error&) {
             }
             return QString();
         }},
        {"part of a write undone", By::ThisStation,
         [&] {
             // The inner level is undone while the outer one commits. The change to OK must reach
             // the figures and the changes to HB must not, so what an inner level has pending has
             // to be dropped without losing what came before it.
             db().transaction([&] {
                 db().exec("UPDATE [QSO] SET [DXCC] = 'OK' WHERE [ID] = ?", {first(c)});
                 try {
                     db().transaction([&] {
                         db().exec("UPDATE [QSO] SET [DXCC] = 'HB' WHERE [ID LLISTA] = ?", {c});
                         throw std::runtime_error("undone");
                     });
                 } catch (const std::runtime_error&) {
                 }
             });
             return QString();
         }},
        {"writes nested three deep, the figures read inside, an inner level undone", By::ThisStation,
         [&] {
             db().transaction([&] {
                 db().exec("UPDATE [QSO] SET [PUNTS] = [PUNTS] + 7, [GRID] = 'JN50' WHERE [ID] = ?", {first(a)});
                 db().transaction([&] {
                     db().exec("UPDATE [QSO] SET [DXCC] = 'HB' WHERE [ID] = ?", {first(a) + 1});
                     try {
                         db().transaction([&] {
                             db().exec("UPDATE [QSO] SET [QRB] = 5000, [DXCC] = 'OH' WHERE [ID LLISTA] = ?", {a});
                             // Read inside: what is pending is kept within this level, and undone with it.
                             EXPECT_TRUE(db().listFigures(a, {QString()}) == db().countListFigures(a));
                             // This level ends normally, but the one around it is then undone, so
                             // its QSO must vanish from the figures as well.
                             db().transaction([&] { b.qso(a, Qso().call("OH1ZZZ").points(50).qrb(900).dxcc("OH")); });
                             throw std::runtime_error("undone");
                         });
                     } catch (const std::runtime_error&) {
                     }
                     // Written after the undone level, to show that pending changes are still
                     // gathered properly once an inner level has been dropped.
                     db().exec("UPDATE [QSO] SET [NUL] = 1 WHERE [ID] = ?", {first(a) + 2});
                 });
             });
             return QString();
         }},
        {"a QSO stored, corrected and deleted in nested levels", By::ThisStation,
         [&] {
             db().transaction([&] {
                 // Stored with 40 points, corrected to 41 and deleted before the commit, so DL9ZZ
                 // must leave nothing behind: neither points nor a count for JO50. Only DL8ZZ adds
                 // to the list.
                 const qint64 id = b.qso(c, Qso().call("DL9ZZ").points(40).qrb(400).dxcc("DL").key("JO50"));
                 db().transaction([&] { db().exec("UPDATE [QSO] SET [PUNTS] = 41 WHERE [ID] = ?", {id}); });
                 db().transaction([&] { db().exec("DELETE FROM [QSO] WHERE [ID] = ?", {id}); });
                 b.qso(c, Qso().call("DL8ZZ").points(30).qrb(300).dxcc("DL").key("JO51"));
             });
             return QString();
         }},
        {"a write of another station", By::AnotherStation,
         [&] {
             return QStringLiteral("UPDATE [QSO] SET [GRID] = 'IM77', [ID MULTIPLICADOR] = 'IM77', [PUNTS] = 3 "
                                   "WHERE [ID LLISTA] = %1 AND [ID] % 2 = 0")
                 .arg(a);
         }},
        {"a write of a station of an earlier build", By::EarlierBuild,
         [&] {
             // Touches both lists, a by an update and c by a deletion, so neither may pass as kept
             // afterwards.
             return QStringLiteral("UPDATE [QSO] SET [GRID] = 'KM72', [DXCC] = 'SV', [PUNTS] = 9 WHERE [ID LLISTA] = %1;"
                                   "DELETE FROM [QSO] WHERE [ID] = (SELECT max([ID]) FROM [QSO] WHERE [ID LLISTA] = %2);")
                 .arg(a)
                 .arg(c);
         }},
    };
    // Each list read once, so that both are kept from here on.
    expectKeptAsCounted(a);
    expectKeptAsCounted(c);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const QString sql = k.write();
        if (k.by == By::AnotherStation) {
            QProcess peer;
            // The child starts from the whole environment of this process, with the two names
            // added.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kPeerFile), db().path());
            env.insert(QString::fromLatin1(kPeerSql), sql);
            test::startChild(peer, QStringLiteral("FiguresPeerWriter"), env);
            ASSERT_TRUE(peer.waitForFinished(60000));
            ASSERT_TRUE(peer.readAllStandardOutput().contains("WRITTEN"));
        } else if (k.by == By::EarlierBuild) {
            test::alterElsewhere(db().path(), sql);
        }
        // The check of the commit comes first because the read after it counts stale figures again
        // and stamps them. After a writer of an earlier build, reading a brings the stamp level
        // with the header, yet c must still show as not kept. That works only if its own marker
        // row is gone as well, so one list's recount can't vouch for another.
        for (int list : {a, c}) {
            // Kept by the write itself, except where the writer keeps none.
            EXPECT_EQ(keptAtLastCommit(list), k.by != By::EarlierBuild) << list;
            expectKeptAsCounted(list);
            // Counted again by the read: kept from then on.
            EXPECT_TRUE(keptAtLastCommit(list)) << list;
        }
    }
}

// A list made in a write, filled in the same write (as an import fills
// it), has the figures a whole count gives, whenever they are first read.
TEST_F(ListFiguresTest, AListMadeAndFilledInOneWriteHasTheFiguresAWholeCountGives)
{
    // Squares go round JO60 to JO63 and every third QSO is OM: numbers 0 to 11 give three QSOs per
    // square, 4 of OM and 8 of OK. Ranges that don't overlap give callsigns not used before.
    const auto fill = [&](int list, int from, int to) {
        for (int i = from; i < to; ++i)
            b.qso(list, Qso()
                            .call(QStringLiteral("OK%1XY").arg(i))
                            .locator(QStringLiteral("JO%1AA").arg(60 + i % 4))
                            .points(10 + i)
                            .qrb(100 + i)
                            .dxcc(i % 3 ? "OK" : "OM")
                            .key(QStringLiteral("JO%1").arg(60 + i % 4)));
    };
    struct Case {
        const char* what;
        std::function<int()> write;  // gives the list made
    };
    const std::vector<Case> cases = {
        {"filled, read after the write", [&] {
             int list = 0;
             db().transaction([&] {
                 list = b.list(List().band(2320));
                 fill(list, 0, 12);
             });
             return list;
         }},
        {"filled, read inside, filled again", [&] {
             int list = 0;
             db().transaction([&] {
                 list = b.list(List().band(2320));
                 fill(list, 0, 6);
                 // Reading in the middle of the write has to take in the six QSOs so far. The
                 // later ones must then be added on top, neither lost nor counted twice.
                 EXPECT_TRUE(db().listFigures(list, {QString()}) == db().countListFigures(list));
                 fill(list, 6, 12);
                 db().exec("UPDATE [QSO] SET [NUL] = 1 WHERE [ID] = (SELECT min([ID]) FROM [QSO] WHERE [ID LLISTA] = ?)",
                           {list});
             });
             return list;
         }},
        {"read while still empty, then filled", [&] {
             int list = 0;
             db().transaction([&] {
                 list = b.list(List().band(2320));
                 // A list read while empty has figures of nothing, and these must not stand as its
                 // figures once the QSOs follow in the same transaction.
                 EXPECT_EQ(db().listFigures(list, {QString()}).amount(figure::kQsos), 0);
                 fill(list, 0, 12);
             });
             return list;
         }},
        {"made in a level undone, made again and filled", [&] {
             int list = 0;
             db().transaction([&] {
                 try {
                     db().transaction([&] {
                         // The list made after the undo may be given the same id as this one.
                         // Figures left over from here would then count 15 QSOs instead of 12.
                         const int gone = b.list(List().band(2320));
                         fill(gone, 0, 3);
                         EXPECT_TRUE(db().listFigures(gone, {QString()}) == db().countListFigures(gone));
                         throw std::runtime_error("undone");
                     });
                 } catch (const std::runtime_error&) {
                 }
                 list = b.list(List().band(2320));
                 fill(list, 0, 12);
             });
             return list;
         }},
        {"a QSO moved into it from a kept list", [&] {
             // List a has to be kept beforehand, so that the move takes a QSO off figures already
             // stored while it adds one to a list just made.
             expectKeptAsCounted(a);
             int list = 0;
             db().transaction([&] {
                 list = b.list(List().band(2320));
                 fill(list, 0, 4);
                 db().exec("UPDATE [QSO] SET [ID LLISTA] = ? WHERE [ID] = (SELECT min([ID]) FROM [QSO] WHERE [ID LLISTA] = ?)",
                           {list, a});
             });
             expectKeptAsCounted(a);
             return list;
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const int list = k.write();
        expectKeptAsCounted(list);
        EXPECT_TRUE(keptAtLastCommit(list));
        // Kept from then on by each write.
        fill(list, 20, 23);
        // Asked before the next read, which would itself count and keep the figures; so it is the
        // three single writes that must have kept them.
        EXPECT_TRUE(keptAtLastCommit(list));
        expectKeptAsCounted(list);
        // False means that nothing had to be corrected.
        EXPECT_FALSE(db().putListFiguresRight(list));
    }
}

// A write nested in levels keeps the figures as the outermost level
// commits, once, as the same writes made in one level do.
TEST_F(ListFiguresTest, NestedWritesKeepTheFiguresOnceAsTheOutermostCommits)
{
    expectKeptAsCounted(a);
    // Remembers points and squares so that the second run can start from the same rows as the
    // first.
    const QList<QSqlRecord> before =
        db().select("SELECT [ID], [PUNTS], [GRID] FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [ID]", {a});
    QList<qint64> ids;
    for (const QSqlRecord& r : before)
        ids << r.value(0).toLongLong();
    ASSERT_EQ(ids.size(), 6);
    // Without this the second run would write the squares the first had already set. Its figures
    // would change less, and the two numbers of writes couldn't be compared.
    const auto putBack = [&] {
        db().transaction([&] {
            for (const QSqlRecord& r : before)
                db().exec("UPDATE [QSO] SET [PUNTS] = ?, [GRID] = ? WHERE [ID] = ?", {r.value(1), r.value(2), r.value(0)});
        });
    };
    // Makes the same six corrections, either directly in one transaction or each in a level of its
    // own within it, and gives the number of statements that wrote figures.
    const auto corrections = [&](bool nested) {
        const test::StatementLog log(db());
        db().transaction([&] {
            for (int i = 0; i < ids.size(); ++i) {
                const auto write = [&] {
                    db().exec("UPDATE [QSO] SET [PUNTS] = [PUNTS] + 1, [GRID] = ? WHERE [ID] = ?",
                              {QString::fromLatin1(i % 2 ? "JN10" : "JN11"), ids.at(i)});
                };
                if (nested)
                    db().transaction(write);
                else
                    write();
            }
        });
        // Only inserts and deletes on the two figure tables count; reads of them are passed over.
        // The condition is a bool, so it adds 1 or 0.
        int figureWrites = 0;
        for (const QString& sql : log.started())
            if (sql.contains(QLatin1String("[ListFigures]")) || sql.contains(QLatin1String("[ListValues]")))
                figureWrites += sql.startsWith(QLatin1String("INSERT")) || sql.startsWith(QLatin1String("DELETE"));
        return figureWrites;
    };
    // Has to be above 0, or the equality below would also hold when no figures are written at all.
    const int flat = corrections(false);
    EXPECT_GT(flat, 0);
    putBack();
    EXPECT_EQ(corrections(true), flat);
    expectKeptAsCounted(a);
}

TEST_F(ListFiguresTest, TheFiguresOfADeletedListGoWithIt)
{
    // Makes sure that the list has stored figures to lose; otherwise the zero counts at the end
    // would prove nothing.
    expectKeptAsCounted(c);
    db().exec("DELETE FROM [Llistes] WHERE [ID LLISTA] = ?", {c});
    expectKeptAsCounted(a);
    EXPECT_EQ(db().scalar("SELECT count(*) FROM [ListFigures] WHERE [ID LLISTA] = ?", {c}).toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT count(*) FROM [ListValues] WHERE [ID LLISTA] = ?", {c}).toInt(), 0);
}

// Figures gone wrong in the file (whatever made them so) are put right by
// the recount of the contest.
TEST_F(ListFiguresTest, TheRecountPutsWrongFiguresRight)
{
    struct Case {
        const char* what;
        const char* damage;
    };
    // The damage names no list, so it strikes a and c alike. None of the statements touches the
    // commits row or the marker rows, so the figures still pass as kept.
    const std::vector<Case> cases = {
        {"a sum", "UPDATE [ListFigures] SET [AMOUNT] = [AMOUNT] + 1000 WHERE [FIGURE] = 'punts'"},
        {"a count of values", "UPDATE [ListFigures] SET [AMOUNT] = 0 WHERE [FIGURE] = 'grid'"},
        {"a value's QSOs", "UPDATE [ListValues] SET [QSOS] = [QSOS] + 3 WHERE [FIGURE] = 'dxcc'"},
        {"a value missing", "DELETE FROM [ListValues] WHERE [FIGURE] = 'mult1'"},
        {"a figure missing", "DELETE FROM [ListFigures] WHERE [FIGURE] = 'qsos'"},
    };
    // Points as the rules give them, so that a recount changes no QSO.
    ASSERT_TRUE(RecalcularConcurs(db(), b.contest()));
    // Set up after the first recount, when the points already follow the rules, so the totals
    // below can serve as the right answer for every case.
    const ListTotals totals(db(), ContestRules::load(db(), b.contest()), ListRecord::load(db(), a), false);
    const LiveTotals right = totals.compute();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        expectKeptAsCounted(a);
        db().exec(k.damage);
        // Confirms that the damage took hold. It also shows that a read believes figures marked as
        // kept and doesn't check them against the QSOs, which is why the recount has to.
        ASSERT_FALSE(db().listFigures(a, {QString()}) == db().countListFigures(a));
        ASSERT_TRUE(RecalcularConcurs(db(), b.contest()));
        expectKeptAsCounted(a);
        expectKeptAsCounted(c);
        // Totals are compared as well as figures.
        EXPECT_EQ(totals.compute(), right);
    }
    // Kept figures as counted are left as they are.
    EXPECT_FALSE(db().putListFiguresRight(a));
}

// A file whose figures were kept in tables without a rowid gets them made
// again at start-up: every whole table reads in rowid order, and the figures
// are what a whole count gives.
TEST_F(ListFiguresTest, FiguresKeptWithoutARowidAreMadeAgainAtStartUp)
{
    expectKeptAsCounted(a);
    // Puts the older shape in place of both tables in one transaction, so no read meets a file
    // with one table missing.
    db().transaction([&] {
        db().exec("DROP TABLE [ListFigures]");
        db().exec("DROP TABLE [ListValues]");
        db().exec("CREATE TABLE [ListFigures] ([ID LLISTA] INTEGER NOT NULL, [FIGURE] TEXT NOT NULL, "
                  "[AMOUNT] NOT NULL, PRIMARY KEY ([ID LLISTA], [FIGURE])) WITHOUT ROWID");
        db().exec("CREATE TABLE [ListValues] ([ID LLISTA] INTEGER NOT NULL, [FIGURE] TEXT NOT NULL, "
                  "[VALUE] TEXT NOT NULL COLLATE NOCASE, [QSOS] INTEGER NOT NULL, "
                  "PRIMARY KEY ([ID LLISTA], [FIGURE], [VALUE])) WITHOUT ROWID");
        // Marks a as kept but with 99 QSOs where it has 6. Rows carried over from the old tables
        // as they stand would show up in the comparison below.
        db().exec("INSERT INTO [ListFigures] VALUES (?, '', 1), (?, 'qsos', 99)", {a, a});
    });
    Schema::addListFigures(db());
    for (const char* table : {"ListFigures", "ListValues"}) {
        SCOPED_TRACE(table);
        // A table without a rowid has no such column, so this select would throw on the old shape.
        EXPECT_NO_THROW(db().select(QStringLiteral("SELECT rowid, * FROM [%1] ORDER BY rowid").arg(table)));
    }
    expectKeptAsCounted(a);
    expectKeptAsCounted(c);
    // A file of today's shape is left as it is.
    const QString stampSql =
        QStringLiteral("SELECT [AMOUNT] FROM [ListFigures] WHERE [ID LLISTA] = 0 AND [FIGURE] = 'commits'");
    // Taken after the reads above have counted and stamped the figures, so that a second pass
    // making the tables again would show as a changed stamp.
    const QVariant stamp = db().scalar(stampSql);
    Schema::addListFigures(db());
    EXPECT_EQ(db().scalar(stampSql), stamp);
    EXPECT_TRUE(keptAtLastCommit(a));
}

}  // namespace
