// Opening and closing the log while another station holds one of the shared
// files: the writes wait for it as a QSO's write does, and what cannot be
// written is told in the operator's language, never as the engine's text.
#include "log/LogEntry.h"
#include "log/LogWindow.h"
#include "log/WaitingWrites.h"
#include "shell/MainWindow.h"
#include "log/QsoGridModel.h"
#include "log/StationTables.h"
#include "BurstTyping.h"
#include "LogWindowFixture.h"
#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "shell/Messages.h"
#include "station/ChatPanel.h"
#include "station/Operators.h"
#include "support/HeldFile.h"
#include "support/Waiting.h"

#include <QAction>
#include <QDate>
#include <QDateTime>
#include <QLabel>
#include <QHeaderView>
#include <QProcess>
#include <QSqlRecord>
#include <QTableView>
#include <gtest/gtest.h>

#include <memory>

namespace kx::test {
namespace {

class LogLockTest : public LogWindowFixture {
protected:
    Database extres = Database::open(QStringLiteral("Extres.mdb"));

    LogLockTest()
    {
        list = contest.list();
        // A second of patience per try keeps the waits short; the tries are
        // the program's own.
        for (const Database& db : {extres, contest.db()})
            db.scalar(QStringLiteral("PRAGMA busy_timeout = 1000"));
    }

    // Another station in the middle of a write transaction on `file` for
    // `ms`; returns once it holds it.
    std::unique_ptr<QProcess> hold(const char* file, int ms)
    {
        return startLockHolder({.file = folder.file(QString::fromLatin1(file)), .turns = {{Lock::Write, ms}}});
    }

    // Another operator and messages to and from this one.
    void chatWithBob()
    {
        station::registerOperator(QStringLiteral("Bob"), list);
        station::Operators::send(QStringLiteral("Local"), QStringLiteral("hola"));
        station::Operators::send(QStringLiteral("Bob"), QStringLiteral("hi"));
    }
    int count(const char* sql)
    {
        return extres.scalar(QString::fromLatin1(sql)).toInt();
    }
    int storedWidth(const char* field)
    {
        return contest.db()
            .scalar(QStringLiteral("SELECT [WIDTH] FROM [ConfigColumns] WHERE [DATAFIELD] = ?"), {QString::fromLatin1(field)})
            .toInt();
    }
    // The operator drags the callsign column wider; the width goes to the
    // layout when the log closes.
    int widenCallsign()
    {
        QHeaderView* header = w->grid()->horizontalHeader();
        const int c = w->qsos()->columnOf(QStringLiteral("INDICATIU"));
        header->resizeSection(c, header->sectionSize(c) + 37);
        return storedWidth("INDICATIU");
    }
    void press(const char* key) const { MainWindow::button(main.logToolBar(), QString::fromLatin1(key))->trigger(); }
    bool pressed(const char* key) const
    {
        return MainWindow::button(main.logToolBar(), QString::fromLatin1(key))->isChecked();
    }
    void goTo(int row) const
    {
        w->grid()->setCurrentIndex(w->qsos()->index(row, w->qsos()->columnOf(QStringLiteral("INDICATIU"))));
    }
    // The list's QSO count as stored in its record, and as logged.
    int storedCount() const
    {
        return contest.db().scalar(QStringLiteral("SELECT [QSOS] FROM [Llistes] WHERE [ID LLISTA] = ?"), {list}).toInt();
    }
    int logged() const
    {
        return contest.db().scalar(QStringLiteral("SELECT count(*) FROM [QSO] WHERE [ID LLISTA] = ?"), {list}).toInt();
    }
    // Another station logs on the list and flags this one to read it again.
    qint64 peerLogs(const char* call)
    {
        const qint64 id = contest.qso(list, Qso().call(QString::fromLatin1(call)));
        extres.exec(QStringLiteral("UPDATE [Usuaris] SET [ActualitzarLlista] = 1 WHERE [Usuari] = 'Local'"));
        return id;
    }
    // The boxes shown since the last call, one a line.
    std::string shown()
    {
        QStringList out;
        for (const RecordingMessageSink::Shown& s : messages.shown)
            out << s.box.text;
        messages.shown.clear();
        return out.join(u'\n').toStdString();
    }
};

TEST_F(LogLockTest, AHoldLongerThanOneWaitIsWaitedOutQuietly)
{
    for (const char* file : {"Extres.mdb", "Contest.mdb"}) {
        SCOPED_TRACE(file);
        open();
        chatWithBob();
        const int before = widenCallsign();
        shown();
        const auto holder = hold(file, 2500);
        w->close();
        w.reset();
        EXPECT_EQ(shown(), "");
        EXPECT_EQ(count("SELECT count(*) FROM [Usuaris] WHERE [Usuari] = 'Local'"), 0);
        EXPECT_EQ(count("SELECT count(*) FROM [Chat] WHERE [UsuariRemitent] = 'LOCAL' OR [UsuariDestinatari] = 'Local'"),
                  0);
        EXPECT_EQ(count("SELECT count(*) FROM [Chat] WHERE [UsuariRemitent] = 'BOB' AND [UsuariDestinatari] = 'Bob'"), 1);
        EXPECT_GT(storedWidth("INDICATIU"), before);
        EXPECT_TRUE(holder->waitForFinished(20000));
        station::leave(QStringLiteral("Bob"), std::nullopt);
    }
}

TEST_F(LogLockTest, AFileHeldThroughoutIsToldInTheInterfaceLanguage)
{
    const QString busyCa = QStringLiteral(" Un altre lloc està fent servir la base de dades; torneu-ho a provar.");
    const QString busyEs = QStringLiteral(" Otro puesto está usando la base de datos; inténtelo de nuevo.");
    struct Case {
        const char* file;
        int idioma;
        QStringList opening;
        QStringList closing;
    };
    const Case cases[] = {
        {"Extres.mdb", 1,
         {"No s'ha pogut registrar l'operador a la xarxa ni esborrar els seus missatges del xat." + busyCa},
         {"No s'ha pogut donar de baixa l'operador a la xarxa ni desar la demora del manipulador de veu." + busyCa}},
        {"Contest.mdb", 0, {},
         // The log's first QSO, started empty when the log opened, stays.
         {"No se ha podido borrar la fila vacía del final del log." + busyEs,
          "No se ha podido guardar la disposición de las columnas del log." + busyEs,
          "No se ha podido guardar la puntuación de la lista." + busyEs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        state().Idioma = c.idioma;
        // A first opening records the window's captions, as on any station.
        open();
        w->close();
        w.reset();
        shown();
        const bool extresHeld = c.file == std::string("Extres.mdb");

        chatWithBob();
        std::unique_ptr<QProcess> holder;
        if (extresHeld)
            holder = hold(c.file, 60000);
        open();
        EXPECT_EQ(shown(), c.opening.join(u'\n').toStdString());
        EXPECT_TRUE(w->grid()->isVisibleTo(w.get()));
        const int before = widenCallsign();
        if (!extresHeld)
            holder = hold(c.file, 60000);
        w->close();
        w.reset();
        EXPECT_EQ(shown(), c.closing.join(u'\n').toStdString());
        holder->kill();
        holder->waitForFinished();

        // What the held file kept from going is still there; the other file got its writes.
        EXPECT_EQ(storedWidth("INDICATIU") > before, extresHeld);
        EXPECT_EQ(count("SELECT count(*) FROM [Chat] WHERE [UsuariRemitent] = 'LOCAL'") > 0, extresHeld);
        station::leave(QStringLiteral("Bob"), std::nullopt);
        station::leave(QStringLiteral("Local"), std::nullopt);
    }
    state().Idioma = 0;
}

// A new QSO's row started while another station holds the whole file gets
// none of its starting values then, and no box (keys typed blind would
// answer it); typed on and stored once the file is free, it is stored on the
// list, numbered and dated as any other row.
TEST_F(LogLockTest, ARowStartedWhileTheFileIsHeldIsStoredOnItsListNumberedAndDated)
{
    contest.qso(list, Qso().call("EA3AAA").received("001").locator("JN11AA").at("2026-07-04", "15:00:00"));
    open();
    QsoGridModel* m = w->qsos();
    shown();
    const auto holder = startLockHolder(
        {.file = folder.file(QStringLiteral("Contest.mdb")), .turns = {{Lock::Whole, 60000}}});
    ASSERT_TRUE(m->startNewRow());
    holder->kill();
    holder->waitForFinished();
    EXPECT_EQ(shown(), "");
    const int row = m->count();
    m->setValue(row, QStringLiteral("INDICATIU"), QStringLiteral("XQC060"));
    m->setValue(row, QStringLiteral("CONTROL REBUT"), QStringLiteral("X"));
    m->setValue(row, QStringLiteral("QTH LOCATOR"), QStringLiteral("JN01A"));
    m->storeRow();
    const QList<QSqlRecord> stored = contest.db().select(
        QStringLiteral("SELECT [ID LLISTA], [NUM QSO], [DATA], [HORA], [CONTROL REBUT] FROM [QSO] "
                       "WHERE [INDICATIU] = 'XQC060'"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().value(0).toInt(), list);
    EXPECT_EQ(stored.first().value(1).toLongLong(), 2);
    EXPECT_EQ(stored.first().value(2).toDate(), QDate(2026, 7, 4));
    EXPECT_EQ(stored.first().value(3).toString().left(5), "15:00");
    EXPECT_EQ(stored.first().value(4).toString(), "X");
}

// Another station's QSO is read in at a poll while a third holds the file
// past the wait: the grid shows it, and the list's totals, which cannot be
// stored then, are stored at the next reading.
TEST_F(LogLockTest, APeersQsoReadInWhileTheFileIsHeldLeavesTheTotalsForTheNextReading)
{
    open();
    auto* chat = new ChatPanel(*w, w->tabs()->widget(3));
    peerLogs("EA3PEA");
    const auto holder = hold("Contest.mdb", kUntilLetGo);
    EXPECT_NO_THROW(chat->poll());
    letGo(*holder);
    EXPECT_TRUE(holder->waitForFinished(60000));
    EXPECT_GE(w->qsos()->rowOfId(contest.db().scalar(QStringLiteral("SELECT max([ID]) FROM [QSO]")).toLongLong()), 0);
    peerLogs("EA3PEB");
    chat->poll();
    EXPECT_EQ(storedCount(), logged());
}

// The clock's tick each second while another station holds the whole
// file: the program clock keeps the offset last read, it never falls back to
// the system's time, and the offset is read again once the file is free.
TEST_F(LogLockTest, TheClockKeepsTheProgramClocksOffsetWhileAnotherStationHoldsTheFile)
{
    const auto today = [] { return QDateTime::currentDateTimeUtc().toString(QStringLiteral("dd/MM/yy")); };
    contest.db().exec(QStringLiteral("DELETE FROM [Dates]"));
    contest.db().exec(QStringLiteral("INSERT INTO [Dates] ([DIF]) VALUES (3)"));
    main.clockTick();
    ASSERT_NE(main.statusPanel(8)->text(), today());
    {
        const HeldFile held(folder.file(QStringLiteral("Contest.mdb")), true);
        ASSERT_TRUE(held.held());
        main.clockTick();
        EXPECT_NE(main.statusPanel(8)->text(), today());
    }
    contest.db().exec(QStringLiteral("UPDATE [Dates] SET [DIF] = 0"));
    main.clockTick();
    EXPECT_EQ(main.statusPanel(8)->text(), today());
}

// The list to be read again at a poll while another station holds the whole
// file past the wait: the rows shown stay, and the next poll reads it,
// though the flag that asked for it was taken.
TEST_F(LogLockTest, AListTheHeldFileKeepsFromBeingReadIsReadAtTheNextPoll)
{
    open();
    auto* chat = new ChatPanel(*w, w->tabs()->widget(3));
    const qint64 id = peerLogs("EA3PEA");
    const auto holder =
        startLockHolder({.file = folder.file(QStringLiteral("Contest.mdb")), .turns = {{Lock::Whole, kUntilLetGo}}});
    EXPECT_NO_THROW(chat->poll());
    letGo(*holder);
    EXPECT_TRUE(holder->waitForFinished(60000));
    EXPECT_NO_THROW(chat->poll());
    EXPECT_GE(w->qsos()->rowOfId(id), 0);
    EXPECT_EQ(storedCount(), logged());
}

// Another station takes the file the moment a QSO is deleted, and holds it
// past the wait: the QSO stays deleted and nothing says otherwise, its
// duplicate counts in its place, the other operators are flagged, the panel
// shows the totals and the list's record takes them at the next refresh.
TEST_F(LogLockTest, AQsoDeletedJustBeforeTheFileIsHeldStaysDeletedAndIsToldToTheOthers)
{
    contest.method(2).pointsPerQso(10).multipliers(1).repeatMultipliers(1);
    contest.qso(list, Qso().call("EA3AAA").at("2026-07-04", "15:00:00").points(10).key("JN11*1"));
    const qint64 id = contest.qso(list, Qso().call("EA3BBB").at("2026-07-04", "16:00:00").points(10).key("JN01*1"));
    const qint64 again =
        contest.qso(list, Qso().call("EA3BBB").at("2026-07-04", "17:00:00").points(0).key("JN01*1").duplicate());
    chatWithBob();
    open();
    goTo(1);
    std::unique_ptr<QProcess> holder;
    const QMetaObject::Connection taken = QObject::connect(
        w->qsos(), &QAbstractItemModel::rowsRemoved, w.get(), [&] { holder = hold("Contest.mdb", kUntilLetGo); });
    shown();
    messages.answers = {MsgAnswer::Yes};
    press("BORRAR");
    QObject::disconnect(taken);
    ASSERT_TRUE(holder);
    EXPECT_EQ(shown(), "¿ Desea borrar el QSO con EA3BBB ?");
    EXPECT_EQ(contest.db().scalar(QStringLiteral("SELECT count(*) FROM [QSO] WHERE [ID] = ?"), {id}).toInt(), 0);
    EXPECT_FALSE(contest.qsoField(again, "REPETIT").toBool());
    EXPECT_EQ(contest.qsoField(again, "PUNTS").toInt(), 10);
    EXPECT_EQ(w->label(2)->text(), "20");
    EXPECT_EQ(count("SELECT [ActualitzarLlista] FROM [Usuaris] WHERE [Usuari] = 'Bob'"), 1);
    letGo(*holder);
    EXPECT_TRUE(holder->waitForFinished(60000));
    w->refreshTotals();
    EXPECT_EQ(storedCount(), 2);
    station::leave(QStringLiteral("Bob"), std::nullopt);
}

// An annul the held file refuses is told as not done, and the grid and the
// button show the QSO as it is stored: pressed again once the file is free,
// the button annuls it (it does not offer to restore it).
TEST_F(LogLockTest, AnAnnulTheHeldFileRefusesIsToldAndPressingAgainAnnuls)
{
    const qint64 id = contest.qso(list, Qso().call("EA3AAA").points(10));
    open();
    goTo(0);
    const auto holder = hold("Contest.mdb", kUntilLetGo);
    shown();
    messages.answers = {MsgAnswer::Yes};
    press("ANULAR");
    const QStringList told = QString::fromStdString(shown()).split(u'\n');
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told.at(0), "¿ Desea anular el QSO con EA3AAA ?");
    EXPECT_TRUE(told.at(1).contains(QStringLiteral("Otro puesto está usando la base de datos"))) << told.at(1).toStdString();
    EXPECT_FALSE(w->qsos()->value(0, QStringLiteral("NUL")).toBool());
    EXPECT_FALSE(pressed("ANULAR"));
    letGo(*holder);
    EXPECT_TRUE(holder->waitForFinished(60000));

    messages.answers = {MsgAnswer::Yes};
    press("ANULAR");
    EXPECT_EQ(shown(), "¿ Desea anular el QSO con EA3AAA ?");
    EXPECT_TRUE(contest.qsoField(id, "NUL").toBool());
    EXPECT_TRUE(pressed("ANULAR"));
}

// A write that waited for the file and fails once its turn comes, run from
// the wait's timer, is told and ends there: its transaction is undone, the
// station goes on, and the writes asked for after it still run.
TEST_F(LogLockTest, AWriteFailingInItsTurnIsToldAndTheNextStillRuns)
{
    contest.qso(list, Qso().call("EA3AAA").at("2026-07-04", "15:00:00"));
    open();
    WaitingWrites* writes = LogEntry::of(*w)->writes();
    ASSERT_NE(writes, nullptr);
    bool next = false;
    {
        const HeldFile other(folder.file(QStringLiteral("Contest.mdb")), true);
        ASSERT_TRUE(other.held());
        writes->run([this] {
            contest.db().exec(QStringLiteral("UPDATE [QSO] SET [INDICATIU] = 'XX0XX'"));
            throw DbError(QStringLiteral("Disco lleno."), QStringLiteral("Disc ple."));
        });
        writes->run([&] { next = true; });
        ASSERT_TRUE(writes->waiting());
    }
    ASSERT_TRUE(waitFor([&] { return !writes->waiting(); }));
    EXPECT_TRUE(next);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown.first().box.text.startsWith("No se ha podido completar la operación en el log."))
        << messages.shown.first().box.text.toStdString();
    EXPECT_EQ(contest.db().scalar(QStringLiteral("SELECT count(*) FROM [QSO] WHERE [INDICATIU] = 'XX0XX'")).toInt(), 0);
}

}  // namespace
}  // namespace kx::test
