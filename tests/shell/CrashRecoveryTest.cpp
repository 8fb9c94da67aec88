/*
 * Runs the crash offer and the shutdown of a main window against a temporary program folder, with
 * message boxes answered from a preset list and recorded. A typical test writes the marker
 * Ultim.txt, loads messages.answers, calls offerCrashRecovery or close(), then checks the global
 * state, the marker file and the open windows. The answers must be loaded before the call, because
 * the box is answered inside it. state(), ProgramFolder and the open databases are shared by the
 * whole process, so a test that moves to another folder has to move back before it ends. SmallHost
 * repeats the main path through the RecoveryHost interface, without MainWindow.
 */
#include "shell/CrashRecovery.h"

#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "schema/Recordset.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "support/ContestBuilder.h"
#include "support/QtPrinting.h"
#include "support/TempFolder.h"
#include "support/Waiting.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

#include <ostream>

namespace kx {
namespace {
using kx::test::settle;

using test::ContestBuilder;

// A child window that may refuse to close, and tells when it closed.
class Child : public QWidget {
public:
    // May be changed while the child is open. The closing test sets it back to false so that its
    // own clean-up can close the window.
    bool refuse = false;
    // Counts close attempts, not successes: closeEvent adds one before it looks at refuse, so a
    // refused close counts too.
    int closings = 0;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        ++closings;
        if (refuse)
            e->ignore();
        else
            e->accept();
    }
};

// Stands in for the contest hub: the shell only needs a window of that name.
QWidget* fakeHub()
{
    // Returned without a parent, so the caller has to take ownership of it.
    auto* w = new QWidget;
    w->setObjectName(ContestHubName);
    return w;
}

// A main window of its own that offers the recovery only what it asks for.
class SmallHost : public QMainWindow, public RecoveryHost {
public:
    // The widgets come from the member initialisers below, which have run before this body starts.
    // The list table is handed over with its PrimaryKey index already chosen, so lists() needs no
    // further set-up.
    SmallHost()
    {
        setCentralWidget(area_);
        addToolBar(bar_);
        lists_ = Database::open(QStringLiteral("Contest.mdb")).table(QStringLiteral("Llistes"));
        lists_.setIndex(QStringLiteral("PrimaryKey"));
    }
    QWidget* hostWidget() override { return this; }
    QMdiArea* mdiArea() const override { return area_; }
    QWidget* background() const override { return picture_; }
    QToolBar* mainToolBar() const override { return bar_; }
    Recordset& lists() override { return lists_; }
    // Reports success without making a window, so a test checks the count in hubs instead of
    // looking for an open hub.
    bool openContestHub() override
    {
        ++hubs;
        return true;
    }

    int hubs = 0;

private:
    QMdiArea* area_ = new QMdiArea(this);
    // Takes area_ as its parent, so area_ must stay declared above it: members are initialised in
    // declaration order.
    QWidget* picture_ = new QWidget(area_);
    QToolBar* bar_ = new QToolBar(this);
    Recordset lists_;
};

// Gives a test its own program folder and a visible main window whose start-up offer is already
// over, so the marker a test writes is met only by the offer or the close that the test itself
// starts.
class CrashRecoveryTest : public ::testing::Test {
protected:
    CrashRecoveryTest()
    {
        cwd_ = QDir::currentPath();
        // Saved before startUp() so that the picture is already in the folder when the main window
        // starts. Later tests check whether the background is visible.
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        picture.save(folder.file("KXFondo.jpg"));
        main_.startUp();
        installMainCommands(main_);
        installShutdown(main_);
        // Registered before a test accepts an offer, so that opening the hub gives the plain
        // widget from fakeHub.
        MainWindow::registerWindow(ContestHubName, fakeHub);
        main_.resize(1000, 760);
        main_.show();
        // Start-up's own offer runs first, on a folder without a marker.
        QElapsedTimer started;
        // An inactive Timer1 is the sign that the start-up offer has fired. The loop handles
        // events in slices of up to 10 ms, and the limit of 10 seconds keeps a timer that never
        // stops from hanging the run.
        started.start();
        const QTimer* offer = main_.findChild<QTimer*>(QStringLiteral("Timer1"));
        while ((!offer || offer->isActive()) && started.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        settle();
        ProgramState& s = state();
        // Reset only after the start-up offer has finished, since an offer writes to this state
        // too, and values from an earlier test would otherwise remain. Idioma 0 selects the
        // Spanish texts and 1 the Catalan ones, as the expected strings below show.
        s.Idioma = 0;
        s.LlistaRecuperada = 0;
        s.ConcursActual = 0;
        s.LlistaActual = 0;
        s.ModeConcurs.clear();
    }
    ~CrashRecoveryTest() override
    {
        QDir::setCurrent(cwd_);
    }

    // Replaces an earlier marker completely, as WriteOnly truncates the file. The ASSERT leaves
    // only this helper when the file cannot be opened; the calling test carries on with its
    // failure recorded.
    void writeMarker(const QByteArray& text, const QString& name = QStringLiteral("Ultim.txt")) const
    {
        QFile f(folder.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Name filters of QDir ignore case unless QDir::CaseSensitive is given, so this finds
    // Ultim.txt and ULTIM.TXT alike, also on a file system that tells them apart.
    bool markerExists() const { return !QDir(folder.path()).entryList({"ultim.txt"}, QDir::Files).isEmpty(); }

    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse, so main_ starts with the folder and the message sink in place and is gone before
    // either of them.
    test::ProgramFolderFixture folder;
    QString cwd_;
    RecordingMessageSink messages;
    MainWindow main_;
};

TEST_F(CrashRecoveryTest, TheMarkersNumber)
{
    // Spaces and line ends around the number are dropped, and leading digits count even with text
    // after them: "12abc" gives 12. No digits, a negative number, or one beyond the int range such
    // as 99999999999 gives 0, the same result as having no marker at all.
    const std::vector<std::pair<QByteArray, int>> cases = {
        {" 37 \r\n", 37}, {"37", 37}, {"12abc", 12}, {"", 0}, {"abc", 0}, {"-5", 0}, {"99999999999", 0},
    };
    for (const auto& [text, id] : cases) {
        SCOPED_TRACE(text.toStdString());
        writeMarker(text);
        EXPECT_EQ(crashMarkerList(), id);
    }
    QFile::remove(folder.file("Ultim.txt"));
    EXPECT_EQ(crashMarkerList(), 0);
}

TEST_F(CrashRecoveryTest, AcceptedItOpensTheHubOnTheList)
{
    // The list to recover belongs to the second builder and is the second list of that builder, so
    // code that simply took the first contest or the first list would fail the checks on
    // ConcursActual and LlistaActual.
    ContestBuilder other;
    other.list();
    ContestBuilder b;
    b.list();
    const int l = b.list();
    // The name is in capitals on purpose: the marker must be found, and later removed, whatever
    // the case of its file name.
    writeMarker(QByteArray::number(l) + "\r\n", "ULTIM.TXT");
    messages.answers = {MsgAnswer::Yes};
    offerCrashRecovery(main_);
    settle();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.at(0).box.title, "Continuar...");
    EXPECT_EQ(messages.shown.at(0).box.buttons, MsgButtons::YesNo);
    EXPECT_EQ(messages.shown.at(0).box.icon, MsgIcon::Question);
    EXPECT_TRUE(messages.shown.at(0).box.text.startsWith("Kestrelog se ha 'colgado' en su última ejecución."));
    const ProgramState& s = state();
    // Still set after the offer, because this value waits for the log window to take it up and
    // fakeHub opens no log.
    EXPECT_EQ(s.LlistaRecuperada, l);
    EXPECT_EQ(s.ConcursActual, b.contest());
    EXPECT_EQ(s.LlistaActual, l);
    EXPECT_EQ(s.ModeConcurs, "MODIF");
    EXPECT_FALSE(markerExists());
    EXPECT_NE(main_.openWindow(ContestHubName), nullptr);
    EXPECT_FALSE(main_.background()->isVisible());
    EXPECT_FALSE(main_.mainToolBar()->isEnabled());
}

TEST_F(CrashRecoveryTest, DeclinedTheMarkerStaysUntilTheEnd)
{
    ContestBuilder b;
    writeMarker(QByteArray::number(b.list()));
    state().Idioma = 1;
    messages.answers = {MsgAnswer::No};
    offerCrashRecovery(main_);
    settle();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown.at(0).box.text.startsWith("Kestrelog s'ha 'penjat' en la darrera execució."));
    EXPECT_EQ(state().LlistaRecuperada, 0);
    EXPECT_TRUE(markerExists());
    EXPECT_EQ(main_.openWindow(ContestHubName), nullptr);
    EXPECT_TRUE(main_.mainToolBar()->isEnabled());
    EXPECT_TRUE(main_.background()->isVisible());

    // No child window is open, so closing raises no question, and the No loaded above cannot stop
    // it. It is this orderly close that removes the marker, not the declined offer.
    EXPECT_TRUE(main_.close());
    EXPECT_FALSE(markerExists());
}

// The question tells the typed lines the last run kept, which come back
// once their log opens: how many, and their callsigns, in either language;
// a line cut short as it stands.
TEST_F(CrashRecoveryTest, TheQuestionTellsTheTypedLinesThatWillComeBack)
{
    struct Case {
        const char* what;
        // Filled by position in the cases: number of typed lines, callsigns, corrections, lines
        // cut short, delete or void commands, F7 mode changes. The number of lines is given on its
        // own and not counted from the callsigns, so {1, {}} is one line told without brackets.
        KeptTyping kept;
        int language;
        const char* said;  // between the first sentence and the question
    };
    // A line cut short is also part of the line count: {2, {"XQ2KIL"}, 0, {"xq3kil 59103 jn1"}}
    // says 2 lines, names the one callsign, then quotes the cut line in a paragraph of its own.
    // Singular and plural have separate wordings in both languages, and kinds with a count of 0
    // are not mentioned.
    const std::vector<Case> cases = {
        {"none", {}, 0, ""},
        {"one", {1, {"XQ2KIL"}}, 0,
         "Se ha conservado 1 línea tecleada y aún no guardada (XQ2KIL): volverá como línea pendiente al abrir su "
         "log.\n\n"},
        {"two", {2, {"XQ2KIL", "XQ3KIL"}}, 0,
         "Se han conservado 2 líneas tecleadas y aún no guardadas (XQ2KIL, XQ3KIL): volverán como líneas pendientes "
         "al abrir su log.\n\n"},
        {"one without a callsign", {1, {}}, 1,
         "S'ha conservat 1 línia teclejada i encara no desada: tornarà com a línia pendent en obrir el seu log.\n\n"},
        {"two in Catalan", {2, {"XQ2KIL", "XQ3KIL"}}, 1,
         "S'han conservat 2 línies teclejades i encara no desades (XQ2KIL, XQ3KIL): tornaran com a línies pendents "
         "en obrir el seu log.\n\n"},
        {"a correction alone", {0, {}, 1}, 0,
         "Se ha conservado 1 corrección de un QSO anterior: se hará al abrir su log.\n\n"},
        {"a line and two corrections", {1, {"XQ2KIL"}, 2}, 0,
         "Se ha conservado 1 línea tecleada y aún no guardada (XQ2KIL): volverá como línea pendiente al abrir su "
         "log.\n\nSe han conservado 2 correcciones de QSO anteriores: se harán al abrir su log.\n\n"},
        {"a correction in Catalan", {0, {}, 1}, 1,
         "S'ha conservat 1 correcció d'un QSO anterior: es farà en obrir el seu log.\n\n"},
        {"lines and corrections in Catalan", {2, {}, 3}, 1,
         "S'han conservat 2 línies teclejades i encara no desades: tornaran com a línies pendents en obrir el seu "
         "log.\n\nS'han conservat 3 correccions de QSO anteriors: es faran en obrir el seu log.\n\n"},
        {"a line and one cut short", {2, {"XQ2KIL"}, 0, {"xq3kil 59103 jn1"}}, 0,
         "Se han conservado 2 líneas tecleadas y aún no guardadas (XQ2KIL): volverán como líneas pendientes al "
         "abrir su log.\n\nLa línea «xq3kil 59103 jn1» quedó cortada, sin su Intro: volverá sin enviar, para "
         "completarla.\n\n"},
        {"a delete", {0, {}, 0, {}, 1}, 0,
         "Se ha conservado 1 orden de borrar o anular un QSO, tecleada y aún sin hacer: se dará de nuevo al abrir "
         "su log.\n\n"},
        {"two commands in Catalan", {0, {}, 0, {}, 2}, 1,
         "S'han conservat 2 ordres d'esborrar o anul·lar un QSO, teclejades i encara no fetes: es tornaran a "
         "donar en obrir el seu log.\n\n"},
        {"an F7, told as the mode it changes, not as a delete", {0, {}, 0, {}, 0, 1}, 0,
         "Se ha conservado 1 cambio de modo (F7) de un QSO, tecleado y aún sin hacer: se hará al abrir su log.\n\n"},
        {"a delete and two F7s in Catalan", {0, {}, 0, {}, 1, 2}, 1,
         "S'ha conservat 1 ordre d'esborrar o anul·lar un QSO, teclejada i encara no feta: es tornarà a donar en "
         "obrir el seu log.\n\nS'han conservat 2 canvis de mode (F7) de QSO, teclejats i encara no fets: es "
         "faran en obrir el seu log.\n\n"},
        {"one cut short in Catalan", {1, {}, 0, {"xq3kil 59"}}, 1,
         "S'ha conservat 1 línia teclejada i encara no desada: tornarà com a línia pendent en obrir el seu log.\n\n"
         "La línia «xq3kil 59» va quedar tallada, sense el seu Intro: tornarà sense enviar, per completar-la.\n\n"},
    };
    ContestBuilder b;
    const int l = b.list();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reader holds c by reference, so it must not outlive the cases. The next round
        // replaces it, and the call after the loop clears the last one.
        setKeptTypingReader([&c] { return c.kept; });
        writeMarker(QByteArray::number(l));
        state().Idioma = c.language;
        messages.shown.clear();
        messages.answers = {MsgAnswer::No};
        offerCrashRecovery(main_);
        ASSERT_EQ(messages.shown.size(), 1);
        // %1 takes the paragraphs about kept typing. They end in a blank line themselves, so with
        // nothing kept the first sentence and the question stay one blank line apart.
        const QString expected =
            c.language == 0 ? QStringLiteral("Kestrelog se ha 'colgado' en su última ejecución.\n\n%1¿Desea continuar "
                                             "en el mismo punto donde estaba antes?")
                            : QStringLiteral("Kestrelog s'ha 'penjat' en la darrera execució.\n\n%1Vol continuar en "
                                             "el mateix punt on estava abans?");
        EXPECT_EQ(messages.shown.at(0).box.text.toStdString(), expected.arg(QString::fromUtf8(c.said)).toStdString());
    }
    setKeptTypingReader({});
}

TEST_F(CrashRecoveryTest, AMarkerOfNoListIsRemovedAndNothingChanges)
{
    // Covers both ways of naming no list: 4242 is a valid number but no list was built for it,
    // while the other two read as 0. With Yes loaded, a recovery that went ahead by mistake would
    // show in the checks on the state and the windows.
    for (const QByteArray& text : {QByteArray("4242"), QByteArray("garbage"), QByteArray("")}) {
        SCOPED_TRACE(text.toStdString());
        writeMarker(text);
        messages.answers = {MsgAnswer::Yes};
        offerCrashRecovery(main_);
        settle();
        EXPECT_EQ(state().LlistaRecuperada, 0);
        EXPECT_FALSE(markerExists());
        EXPECT_EQ(main_.openWindow(ContestHubName), nullptr);
        EXPECT_TRUE(main_.mainToolBar()->isEnabled());
        EXPECT_TRUE(main_.background()->isVisible());
    }
}

TEST_F(CrashRecoveryTest, NoMarkerNoQuestion)
{
    // A leftover value other than 0, so that the last check proves the offer resets it even when
    // there is no marker, and not merely that it was never set.
    state().LlistaRecuperada = 9;
    scheduleCrashRecovery(main_);
    auto* timer = main_.findChild<QTimer*>(QStringLiteral("Timer1"), Qt::FindDirectChildrenOnly);
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(test::waitFor([&] { return !timer->isActive(); }));
    settle();
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(state().LlistaRecuperada, 0);
}

TEST_F(CrashRecoveryTest, ClosingAsksOnlyWithWindowsOpen)
{
    struct Case {
        const char* name;
        bool child;
        bool refuses;
        MsgAnswer answer;
        bool closes;
        int questions;
    };
    // The number of questions depends on whether a child window is open, not on the answer.
    // Closing needs both a Yes and a child that agrees, so the last case is asked once, answered
    // Yes, and still stays open.
    const std::vector<Case> cases = {
        {"only the main window", false, false, MsgAnswer::Yes, true, 0},
        {"a window open, No", true, false, MsgAnswer::No, false, 1},
        {"a window open, Yes", true, false, MsgAnswer::Yes, true, 1},
        {"a window that refuses to close", true, true, MsgAnswer::Yes, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.shown.clear();
        messages.beeps = 0;
        messages.answers = {c.answer};
        // A successful close in the round before has hidden the window and removed the marker, so
        // both are put back before the next case.
        main_.show();
        writeMarker("7");
        Child* child = nullptr;
        if (c.child) {
            child = new Child;
            child->refuse = c.refuses;
            // addSubWindow wraps the child in a QMdiSubWindow, which becomes its parent. That
            // wrapper is what the next line hides.
            main_.mdiArea()->addSubWindow(child)->show();
            child->parentWidget()->hide();  // loaded but hidden counts too
        }
        EXPECT_EQ(main_.close(), c.closes);
        ASSERT_EQ(messages.shown.size(), c.questions);
        if (c.questions) {
            const MessageBoxSpec& box = messages.shown.at(0).box;
            EXPECT_TRUE(messages.shown.at(0).beeped);
            EXPECT_EQ(box.title, "¿Salir?");
            EXPECT_EQ(box.defaultButton, MsgAnswer::No);
            EXPECT_TRUE(box.text.endsWith("¿Desea salir de Kestrelog?"));
        }
        if (child) {
            // A No ends the matter before the child is asked, so it gets no close event. A Yes
            // sends it exactly one, also when it refuses.
            EXPECT_EQ(child->closings, c.answer == MsgAnswer::Yes ? 1 : 0);
        }
        // The marker goes only when the program really closes. After a Yes that a child then
        // blocks, the program is still running and its marker must remain.
        EXPECT_EQ(markerExists(), !c.closes);
        // Without this the child would refuse the clean-up below as well and would still be open
        // in the shared main window afterwards.
        if (child && c.refuses)
            child->refuse = false;
        main_.mdiArea()->closeAllSubWindows();
        settle();
    }
}

TEST_F(CrashRecoveryTest, AnyHostWithWhatItNeedsRecoversAndCloses)
{
    ContestBuilder b;
    b.list();
    const int l = b.list();
    writeMarker(QByteArray::number(l));
    SmallHost host;
    host.show();
    messages.answers = {MsgAnswer::Yes};
    offerCrashRecovery(host);
    EXPECT_EQ(host.hubs, 1);
    EXPECT_EQ(state().LlistaActual, l);
    EXPECT_EQ(state().ConcursActual, b.contest());
    EXPECT_FALSE(host.mainToolBar()->isEnabled());
    EXPECT_FALSE(markerExists());

    // Installed only now, as the recovery above does not depend on it. From here on, closing the
    // host with a child open raises the question.
    installShutdown(host);
    host.mdiArea()->addSubWindow(new QWidget)->show();
    // The recovery question is already in the record, so the checks below compare with this count
    // instead of a fixed number.
    const qsizetype asked = messages.shown.size();
    messages.answers = {MsgAnswer::No};
    EXPECT_FALSE(host.close());
    EXPECT_EQ(messages.shown.size(), asked + 1);
    // endProgram closes the child and the host without asking: the count stays at asked + 1 even
    // though a window was open and the last answer was No.
    EXPECT_TRUE(endProgram(host));
    EXPECT_EQ(messages.shown.size(), asked + 1);
    EXPECT_TRUE(host.mdiArea()->subWindowList().isEmpty());
}


// A station that logged into another station's folder finds its marker in
// its own folder, naming that folder and its network name: accepted, it
// goes back there as joined and opens the hub on the list of that folder.
TEST_F(CrashRecoveryTest, AJoinedStationGoesBackToTheFolderItLoggedInto)
{
    ContestBuilder b;
    const int l = b.list();
    QTemporaryDir remote;
    ASSERT_NO_FATAL_FAILURE(folder.copyDatabasesTo(remote.path()));
    // Done after the copy, so the list now exists only in the remote folder. Finding it again
    // proves that the recovery changed folder before it looked the list up.
    Database::open(QStringLiteral("Contest.mdb")).exec(QStringLiteral("DELETE FROM [Llistes]"));
    // This recordset was opened before the rows were deleted, so it is read again to match the
    // emptied table.
    main_.lists().requery();
    // The marker of a joined station has three lines: the list number, the folder it logged into,
    // and its network name. One left by a station working in its own folder has just the first.
    writeMarker(" " + QByteArray::number(l) + " \r\n" + remote.path().toUtf8() + "\r\nAnn Smith\r\n");
    messages.answers = {MsgAnswer::Yes};
    offerCrashRecovery(main_);
    settle();
    const ProgramState& s = state();
    EXPECT_EQ(s.LlistaActual, l);
    EXPECT_EQ(s.ConcursActual, b.contest());
    EXPECT_EQ(s.UsuariXarxa, "Ann Smith");
    EXPECT_EQ(ProgramFolder::path(), QDir(remote.path()).absolutePath());
    EXPECT_EQ(main_.windowTitle(), "Kestrelog de XQ9KZV. Ver. 2.17 - Conectado a " + remote.path());
    EXPECT_NE(main_.openWindow(ContestHubName), nullptr);
    EXPECT_FALSE(markerExists());
    // Undoes the join for the tests that follow: own folder, own user name, and no database left
    // open on the remote folder when it is deleted at the end of the test.
    ProgramFolder::connectTo({});
    state().UsuariXarxa = QStringLiteral("Local");
    Database::closeAll();
}

// A station joined to another's folder keeps its marker in its own folder:
// closing, it removes its own, and the folder's station keeps the one it
// left there.
TEST_F(CrashRecoveryTest, AJoinedStationClosingRemovesOnlyItsOwnMarker)
{
    QTemporaryDir remote;
    ASSERT_NO_FATAL_FAILURE(folder.copyDatabasesTo(remote.path()));
    // The two markers hold different lists, 3 here and 5 in the station's own folder, and lie in
    // different folders. ProgramFolder points at the remote one while closing, so a removal that
    // followed the current folder would take the wrong file.
    const QString theirs = ProgramFolder::fileIn(remote.path(), QStringLiteral("Ultim.txt"));
    test::writeFile(theirs, " 3 \r\n");
    writeMarker(" 5 \r\n" + remote.path().toUtf8() + "\r\nAnn Smith\r\n");
    ProgramFolder::connectTo(remote.path());
    // A guard, so the folder is switched back even if the test leaves early. Declared after
    // remote, it runs before that folder is deleted.
    const auto back = qScopeGuard([] {
        ProgramFolder::connectTo({});
        Database::closeAll();
    });
    EXPECT_TRUE(main_.close());
    EXPECT_FALSE(markerExists());
    EXPECT_TRUE(QFile::exists(theirs));
}

// The run that left the marker is known dead as the program starts again:
// its presence row and the messages waiting for it go from the folder it
// logged into, whatever the answer; other operators' stay. A folder no
// longer there changes nothing.
TEST_F(CrashRecoveryTest, TheKilledRunsPresenceGoesWhateverTheAnswer)
{
    const struct {
        const char* what;
        bool joined;
        MsgAnswer answer;
        bool folderGone = false;
    } cases[] = {
        {"own folder, going back", false, MsgAnswer::Yes},
        {"own folder, declined", false, MsgAnswer::No},
        {"joined, going back", true, MsgAnswer::Yes},
        {"joined, declined", true, MsgAnswer::No},
        {"joined, its folder gone", true, MsgAnswer::No, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ContestBuilder b;
        const int l = b.list();
        QTemporaryDir remote;
        ASSERT_NO_FATAL_FAILURE(folder.copyDatabasesTo(remote.path()));
        const QString killed = c.joined ? QStringLiteral("Ann Smith") : QStringLiteral("Local");
        const QString extres = c.joined ? remote.filePath(QStringLiteral("Extres.mdb")) : folder.file("Extres.mdb");
        // Lists the users present, then the recipients of waiting messages, each sorted: "Ann
        // Smith,Bea,Ann Smith,Bea" before the offer in a joined case. The databases are closed
        // after reading, so nothing holds the file open when the folder is renamed.
        const auto rows = [&extres] {
            const Database db = Database::openFile(extres);
            QStringList out;
            for (const char* sql : {"SELECT [Usuari] FROM [Usuaris] ORDER BY [Usuari]",
                                    "SELECT [UsuariDestinatari] FROM [Chat] ORDER BY [UsuariDestinatari]"})
                for (const QSqlRecord& r : db.select(QString::fromLatin1(sql)))
                    out << r.value(0).toString();
            Database::closeAll();
            return out.join(u',').toStdString();
        };
        {
            const Database db = Database::openFile(extres);
            // The cases in the own folder share one Extres.mdb, and Bea's rows from an earlier
            // case would still be there, so both tables start empty.
            db.exec(QStringLiteral("DELETE FROM [Usuaris]"));
            db.exec(QStringLiteral("DELETE FROM [Chat]"));
            for (const QString& name : {killed, QStringLiteral("Bea")}) {
                db.exec(QStringLiteral("INSERT INTO [Usuaris] ([Usuari], [HoraConnexio], [Control], [IDLlista]) "
                                       "VALUES (?, '2026-07-04 14:00:00', '2026-07-04 14:00:00', ?)"),
                        {name, l});
                // The sender is the same in both messages, so only the recipient can decide which
                // one is removed.
                db.exec(QStringLiteral("INSERT INTO [Chat] ([DataHora], [UsuariRemitent], [UsuariDestinatari], "
                                       "[Missatge]) VALUES ('2026-07-04 14:01:00', 'CARL', ?, 'qrv 432?')"),
                        {name});
            }
            Database::closeAll();
        }
        const std::string before = rows();
        writeMarker(" " + QByteArray::number(l) + " \r\n"
                    + (c.joined ? remote.path().toUtf8() + "\r\n" + killed.toUtf8() + "\r\n" : QByteArray()));
        QString gone;
        if (c.folderGone) {
            // Moving the folder away makes the path in the marker lead nowhere, while its contents
            // are kept for comparison afterwards.
            gone = remote.path() + QStringLiteral(".away");
            ASSERT_TRUE(QDir().rename(remote.path(), gone));
        }
        messages.shown.clear();
        messages.answers = {c.answer};
        offerCrashRecovery(main_);
        settle();
        // The question comes once in all the cases, including the one whose folder cannot be
        // found.
        EXPECT_EQ(messages.shown.size(), 1);
        ProgramFolder::connectTo({});
        state().UsuariXarxa = QStringLiteral("Local");
        Database::closeAll();
        if (c.folderGone) {
            // Moved back so that rows() can read it again and the temporary folder is deleted
            // under its own name.
            ASSERT_TRUE(QDir().rename(gone, remote.path()));
        }
        // Normally just Bea is left in both tables, hence "Bea,Bea". With the folder gone nothing
        // could be removed, so the text must equal the one taken before the offer.
        EXPECT_EQ(rows(), c.folderGone ? before : "Bea,Bea");
        // A declined offer leaves the marker in place, so it is removed by hand before the next
        // case.
        QFile::remove(folder.file("Ultim.txt"));
    }
}

}  // namespace
}  // namespace kx
