/*
 * Runs four station processes against one program folder at the same time, then checks that no QSO
 * was lost and that the databases are still sound. The parent builds the folder and one list per
 * station, and hands each child its folder, name, contest and list through environment variables.
 * Each child opens a log window and writes its QSOs under callsigns that start with its own name,
 * which lets the parent count them per station afterwards. The parent reads the results only after
 * all the children have ended.
 */
#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "station/ChatPanel.h"
#include "station/NetworkConnection.h"
#include "station/Operators.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"
#include "support/ChildProcess.h"

#include <QApplication>
#include <QProcess>
#include <gtest/gtest.h>

namespace kx::test {
namespace {

// Shared by parent and child, so both sides use the same spelling of the variable.
const char* const kFolder = "KX_NET_FOLDER";
// With four writers this makes 2000 QSOs in one table.
constexpr int kQsos = 500;
constexpr int kWriters = 4;

// One station: opens its log window on its list and logs QSOs as fast as it
// can, flagging the others, polling and chatting as it goes, then closes.
KX_CHILD(::testing::Test, NetworkWriter)
{
    const QString where = qEnvironmentVariable(kFolder);
    RecordingMessageSink messages;
    // Connections are closed before the folder changes, so that the bare file names used below
    // open the shared databases.
    Database::closeAll();
    ProgramFolder::setPath(where);
    registerNetwork();
    ProgramState& s = state();
    const QString name = qEnvironmentVariable("KX_NET_NAME");
    s.UsuariXarxa = name;
    s.ModeVista.clear();
    s.ConcursActual = qEnvironmentVariableIntValue("KX_NET_CONTEST");
    s.LlistaActual = qEnvironmentVariableIntValue("KX_NET_LIST");
    LogWindow w;
    w.load();
    w.show();
    w.finishOpening();
    // From here on any box counts as a failure, since the child expects this record to be empty at
    // the end.
    messages.shown.clear();  // the log's own notices (no map picture here)
    auto* chat = w.findChild<ChatPanel*>(QStringLiteral("ChatPanel"));
    ASSERT_NE(chat, nullptr);
    const Database extres = Database::open(QStringLiteral("Extres.mdb"));
    for (int i = 0; i < kQsos; ++i) {
        QVariantMap values = w.session()->firstQsoValues();
        // Station OP2 logs OP2-0 to OP2-499, so no two QSOs of the run share a callsign.
        values.insert(QStringLiteral("INDICATIU"), QStringLiteral("%1-%2").arg(name).arg(i));
        w.qsos()->addRecord(values);
        extres.exec(QStringLiteral("UPDATE [Usuaris] SET [ActualitzarLlista] = 1 WHERE [Usuari] <> ? AND "
                                   "[IDLlista] = ?"),
                    {name, s.LlistaActual});
        // True for i = 0, 25, 50 and so on up to 475, which is 20 rounds among the 500 QSOs.
        if (i % 25 == 0) {
            chat->poll();
            chat->heartbeat();
            station::Operators::send(name, QStringLiteral("QSO %1").arg(i));
            w.refreshTotals();
            // The loop never returns to the event loop by itself; this lets timers and repaints
            // run between the writes.
            QApplication::processEvents();
        }
    }
    // Closing is part of what is tested: the parent later expects the operators' and chat tables
    // to be empty.
    w.close();
    QStringList shown;
    for (const RecordingMessageSink::Shown& m : messages.shown)
        shown << m.box.text;
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
}

TEST(NetworkConcurrency, FourStationsLogIntoOneFolderAtOnce)
{
    ProgramFolderFixture folder;
    ContestBuilder contest;
    QList<int> lists;
    for (int i = 0; i < kWriters; ++i)
        lists << contest.list();
    // The parent lets go of the files before the children start, and opens them again only for the
    // final checks.
    Database::closeAll();

    // All the children are started before any is waited for; waiting inside this loop would run
    // them one after another and test no concurrency.
    QList<QProcess*> writers;
    for (int i = 0; i < kWriters; ++i) {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kFolder), folder.path());
        env.insert(QStringLiteral("KX_NET_NAME"), QStringLiteral("OP%1").arg(i));
        env.insert(QStringLiteral("KX_NET_CONTEST"), QString::number(contest.contest()));
        env.insert(QStringLiteral("KX_NET_LIST"), QString::number(lists[i]));
        // Lets the child show its window on a machine without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessChannelMode(QProcess::MergedChannels);
        startChild(*p, QStringLiteral("NetworkWriter"), env);
        writers << p;
    }
    for (int i = 0; i < kWriters; ++i) {
        SCOPED_TRACE(i);
        QProcess* p = writers[i];
        // Up to 240 s, four minutes, for each child. Time spent waiting for the first also counts
        // for the others, as they run side by side.
        ASSERT_TRUE(p->waitForFinished(240000));
        const QString out = QString::fromUtf8(p->readAll());
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << out.right(3000).toStdString();
        // GoogleTest also exits with 0 when its filter matches no test, so the exit code alone
        // would not show that the child's test ran.
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.right(3000).toStdString();
        delete p;
    }

    for (const char* file : {"Contest.mdb", "Extres.mdb", "Predefinidos.mdb"}) {
        SCOPED_TRACE(file);
        // SQLite answers with the single row "ok" when it finds no damage.
        EXPECT_EQ(Database::open(QString::fromLatin1(file)).scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                  QStringLiteral("ok"));
    }
    const Database db = Database::open(QStringLiteral("Contest.mdb"));
    for (int i = 0; i < kWriters; ++i) {
        SCOPED_TRACE(i);
        // For station 0 the pattern is 'OP0-%'. DISTINCT keeps a repeated row from making up for a
        // lost one: one missing callsign gives 499.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(DISTINCT [INDICATIU]) FROM [QSO] WHERE [ID LLISTA] = ? AND "
                                           "[INDICATIU] LIKE ?"),
                            {lists[i], QStringLiteral("OP%1-%").arg(i)})
                      .toInt(),
                  kQsos);
        // The number of QSOs stored with the list must agree with the rows actually there, which
        // shows that no concurrent update of the counter was lost.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT [QSOS] FROM [Llistes] WHERE [ID LLISTA] = ?"), {lists[i]}).toInt(),
                  db.scalar(QStringLiteral("SELECT count(*) FROM [QSO] WHERE [ID LLISTA] = ?"), {lists[i]}).toInt());
    }
    const Database extres = Database::open(QStringLiteral("Extres.mdb"));
    // Every station left: its presence and its messages went with it.
    EXPECT_EQ(extres.scalar(QStringLiteral("SELECT count(*) FROM [Usuaris]")).toInt(), 0);
    EXPECT_EQ(extres.scalar(QStringLiteral("SELECT count(*) FROM [Chat]")).toInt(), 0);
}

}  // namespace
}  // namespace kx::test
