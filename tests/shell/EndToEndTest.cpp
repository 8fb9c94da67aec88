// A new user's first contest, window by window, from a fresh program folder:
// the main window, a contest made from a template and defined in the wizard,
// the hub, the log with a few QSOs typed; then the program dies with the log
// open and the next start brings the user back to the same list.
#include "contest/ContestSelectorWindow.h"
#include "contest/NewContestWindow.h"
#include "contest/WizardWindow.h"
#include "log/CrashMarker.h"
#include "log/LogSession.h"
#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "results/ContestHub.h"
#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "shell/CrashRecovery.h"
#include "shell/KeySender.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"
#include "support/Keys.h"
#include "support/QtPrinting.h"
#include "support/TempFolder.h"
#include "tools/ClockOffsetWindow.h"
#include "support/Waiting.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace kx {
namespace {

using kx::test::settle;
using kx::test::waitFor;

using test::press;

// A control of a window by objectName, or "Name(i)" for a control-array member.
template <class T = QWidget>
T* ctl(const QWidget* w, const QString& name)
{
    const qsizetype open = name.indexOf('(');
    if (open > 0)
        return arrayMember<T>(w, name.left(open), name.mid(open + 1, name.size() - open - 2).toInt());
    return w->findChild<T*>(name);
}

// A mouse click takes the focus to the button before it acts.
void click(const QWidget* w, const QString& name)
{
    auto* b = ctl<QAbstractButton>(w, name);
    ASSERT_NE(b, nullptr) << name.toStdString();
    b->setFocus();
    settle();
    b->click();
    settle();
}

// Types into a box and leaves it for another control, as a user does.
void typeInto(const QWidget* w, const QString& name, const QString& text, const QString& next)
{
    QWidget* c = ctl(w, name);
    ASSERT_NE(c, nullptr) << name.toStdString();
    c->setFocus();
    if (auto* e = qobject_cast<QLineEdit*>(c))
        e->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(c))
        combo->setEditText(text);
    ctl(w, next)->setFocus();
    settle();
}

bool markerExists(const QString& folder)
{
    return !QDir(folder).entryList({"ultim.txt"}, QDir::Files).isEmpty();
}

// The main window as the program starts it, with the start-up's own crash
// offer run.
std::unique_ptr<MainWindow> startProgram()
{
    auto main = std::make_unique<MainWindow>();
    main->startUp();
    main->resize(1280, 1000);
    main->show();
    main->activateWindow();
    const QTimer* offer = main->findChild<QTimer*>(QStringLiteral("Timer1"));
    waitFor([&] { return offer && !offer->isActive(); });
    settle();
    return main;
}

struct StoredQso {
    const char* indicatiu;
    const char* received;
    const char* sent;
    const char* locator;
    int punts;
    const char* key;
};

class EndToEndTest : public ::testing::Test {
protected:
    EndToEndTest()
    {
        cwd_ = QDir::currentPath();
        registerNewContestWindow();
        registerContestWindows();
        registerLogWindow();
        registerClockOffsetWindow();
        registerContestHub();
        ProgramState& s = state();
        s.LlistaRecuperada = 0;
        s.ModeTACLog = false;
        s.ModeVista.clear();
    }
    ~EndToEndTest() override
    {
        state().ModeTACLog = false;
        if (main_) {
            messages.answers = {MsgAnswer::Yes, MsgAnswer::Yes, MsgAnswer::Yes};
            endProgram(*main_);
            main_.reset();
        }
        settle();
        QDir::setCurrent(cwd_);
        // The real windows stay registered for the life of the test program;
        // plain stand-ins keep the other shell tests as they expect to run.
        for (const QString& name : {QStringLiteral("SelPre"), QStringLiteral("SelContest"),
                                    QStringLiteral("BorraContest"), QStringLiteral("DGen"), LogWindow::Name,
                                    ContestHubName})
            MainWindow::registerWindow(name, [name] {
                auto* w = new QWidget;
                w->setObjectName(name);
                return w;
            });
    }

    test::ProgramFolderFixture folder;
    QTemporaryDir crashed;  // the program folder as the crash left it
    QString cwd_;
    RecordingMessageSink messages;
    RecordingKeySink keys;
    std::unique_ptr<MainWindow> main_;
};

TEST_F(EndToEndTest, ANewContestLoggedThenRecoveredAfterACrash)
{
    main_ = startProgram();
    EXPECT_TRUE(messages.shown.isEmpty());  // a fresh folder has no marker
    EXPECT_FALSE(markerExists(folder.path()));
    const Database db = Database::open(QStringLiteral("Contest.mdb"));

    // The map the log window shows comes with the program.
    QImage map(774, 508, QImage::Format_RGB32);
    map.fill(Qt::white);
    ASSERT_TRUE(map.save(folder.file(QStringLiteral("QTHS.GIF")), "PNG"));

    // "Concurso nuevo": a template of the regional group, worked on 144 and 432.
    QAction* nou = MainWindow::button(main_->mainToolBar(), QStringLiteral("NOU"));
    ASSERT_NE(nou, nullptr);
    nou->trigger();
    auto* selector = qobject_cast<NewContestWindow*>(main_->openWindow(QStringLiteral("SelPre")));
    ASSERT_NE(selector, nullptr);
    ASSERT_TRUE(waitFor([&] { return selector->isVisible(); }));
    selector->setToday([] { return QDate(2026, 5, 1); });
    auto* templates = ctl<QListWidget>(selector, QStringLiteral("DBList1"));
    ASSERT_NE(templates, nullptr);
    ASSERT_GT(templates->count(), 0);
    EXPECT_FALSE(ctl(selector, QStringLiteral("Command3"))->isEnabled());
    auto* groups = ctl<QComboBox>(selector, QStringLiteral("DBCombo1"));
    const int regional = groups->findText(QStringLiteral("Concursos regionales"));
    ASSERT_GE(regional, 0);
    groups->setCurrentIndex(regional);
    emit groups->activated(regional);
    const QList<QListWidgetItem*> found =
        templates->findItems(QStringLiteral("Concurso de Estaciones Conmemorativas"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    templates->setCurrentItem(found.at(0));
    emit templates->itemClicked(found.at(0));
    EXPECT_EQ(selector->chosenTemplate(), 13);
    click(selector, QStringLiteral("Command3"));
    ASSERT_TRUE(waitFor([&] { return main_->openWindow(QStringLiteral("SelPre")) == nullptr; }));
    const int contest = state().ConcursActual;
    ASSERT_GT(contest, 0);
    EXPECT_EQ(state().ModeConcurs, "ALTA");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM [Dades generals] WHERE [NUM CONTEST] = ?", {contest}).toInt(), 1);

    // The wizard: general data, one list, then on to "Finalizar".
    auto* wizard = qobject_cast<WizardWindow*>(main_->openWindow(QStringLiteral("DGen")));
    ASSERT_NE(wizard, nullptr);
    ASSERT_TRUE(waitFor([&] { return wizard->isVisible(); }));
    int seen = messages.shown.size();
    typeInto(wizard, "Text2(0)", "Prova de principiant", "Text2(1)");
    typeInto(wizard, "Text2(1)", "Joan Garcia", "Text2(2)");
    typeInto(wizard, "Text2(2)", "Carrer Major 1", "Text2(3)");
    typeInto(wizard, "Text2(3)", "08001 Barcelona", "Text2(4)");
    typeInto(wizard, "Text2(5)", "jn11ck", "Text2(6)");
    EXPECT_EQ(ctl<QLineEdit>(wizard, "Text2(5)")->text(), "JN11CK");
    ctl<QComboBox>(wizard, "Combo3")->setEditText("MONOOPERADOR");
    click(wizard, "Command6");
    ASSERT_EQ(wizard->pasActual(), 1);
    click(wizard, "Check1(1)");
    EXPECT_EQ(ctl<QCheckBox>(wizard, "Check1(1)")->text(), "144 MHz");
    typeInto(wizard, "Text1(0)", "ea3qq", "Text1(1)");
    click(wizard, "Command11");
    ASSERT_EQ(wizard->pasActual(), 2);
    click(wizard, "Command15");
    click(wizard, "Command19");
    click(wizard, "Command23");
    ASSERT_EQ(wizard->pasActual(), 5);
    ASSERT_EQ(ctl<QPushButton>(wizard, "Command25")->text(), "Finalizar");
    click(wizard, "Command25");
    QStringList said;
    for (int i = seen; i < messages.shown.size(); ++i)
        said << messages.shown.at(i).box.text;
    EXPECT_TRUE(said.isEmpty()) << said.join(" | ").toStdString();
    ASSERT_TRUE(waitFor([&] { return main_->openWindow(QStringLiteral("DGen")) == nullptr; }));
    EXPECT_EQ(state().ModeConcurs, "FINAL");
    EXPECT_EQ(db.scalar("SELECT [DENOMINACIO] || '|' || [CATEGORIA] FROM [Dades generals] WHERE [NUM CONTEST] = ?",
                        {contest})
                  .toString(),
              "Prova de principiant|MONOOPERADOR");
    const QList<QSqlRecord> active = db.select(
        QStringLiteral("SELECT [ID LLISTA], [BANDA], [INDICATIU] FROM [Llistes] WHERE [NUM CONTEST] = ? AND [ACTIVA] <> 0"),
        {contest});
    ASSERT_EQ(active.size(), 1);
    const int list = active.at(0).value("ID LLISTA").toInt();
    EXPECT_EQ(active.at(0).value("BANDA").toInt(), 144);
    EXPECT_EQ(active.at(0).value("INDICATIU").toString(), "EA3QQ");

    // The wizard's finish opens the hub; "LOGS" opens the log of the one list.
    auto* hub = qobject_cast<ContestHub*>(main_->openWindow(ContestHubName));
    ASSERT_NE(hub, nullptr);
    ASSERT_TRUE(waitFor([&] { return hub->isVisible(); }));
    EXPECT_EQ(hub->contest(), contest);
    hub->button(QStringLiteral("LOGS"))->trigger();
    ASSERT_TRUE(waitFor([&] {
        const auto* open = qobject_cast<LogWindow*>(main_->openWindow(LogWindow::Name));
        return open && open->session() && CrashMarker::read() == list;
    }));
    auto* log = qobject_cast<LogWindow*>(main_->openWindow(LogWindow::Name));
    ASSERT_NE(log, nullptr);
    ASSERT_NE(log->session(), nullptr);
    EXPECT_EQ(log->session()->idLlista(), list);

    // Two QSOs through the grid's cells, two through the quick-entry line.
    QsoGridModel* m = log->qsos();
    ASSERT_EQ(m->count(), 1);  // the empty list's first QSO to type into
    const auto type = [&](int row, const char* field, const QString& text) {
        const QModelIndex cell = m->index(row, m->columnOf(QString::fromLatin1(field)));
        log->grid()->setCurrentIndex(cell);
        EXPECT_TRUE(m->setData(cell, text)) << field;
    };
    seen = messages.shown.size();
    type(0, "INDICATIU", "ea3aaa");
    type(0, "CONTROL REBUT", "5");
    type(0, "QTH LOCATOR", "jn01ab");
    type(1, "INDICATIU", "f6abc");
    type(1, "CONTROL REBUT", "12");
    type(1, "QTH LOCATOR", "JN12DE");
    state().ModeTACLog = true;
    auto* text3 = log->findChild<QLineEdit*>(QStringLiteral("Text3"));
    ASSERT_NE(text3, nullptr);
    for (const char* line : {"dl1xyz 59 003 jo50aa", "ea5xyz 57 011 in80aa"}) {
        SCOPED_TRACE(line);
        log->grid()->setCurrentIndex(m->index(m->count() - 1, 0));
        press(text3, Qt::Key_Down);
        EXPECT_TRUE(m->isNewRowLine(log->currentRow()));
        text3->setText(QString::fromLatin1(line));
        press(text3, Qt::Key_Return);
        EXPECT_TRUE(text3->text().isEmpty());
    }
    settle();
    said.clear();
    for (int i = seen; i < messages.shown.size(); ++i)
        said << messages.shown.at(i).box.text;
    EXPECT_TRUE(said.isEmpty()) << said.join(" | ").toStdString();

    const std::vector<StoredQso> expected = {
        {"EA3AAA", "005", "001", "JN01AB", 186, "JN01"},
        {"F6ABC", "012", "002", "JN12DE", 84, "JN12"},
        {"DL1XYZ", "003", "003", "JO50AA", 1130, "JO50"},
        {"EA5XYZ", "011", "004", "IN80AA", 543, "IN80"},
    };
    const auto checkStored = [&](const Database& d, const char* when) {
        SCOPED_TRACE(when);
        const QList<QSqlRecord> rows =
            d.select(QStringLiteral("SELECT * FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [NUM QSO]"), {list});
        ASSERT_EQ(rows.size(), qsizetype(expected.size()));
        qint64 points = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            const StoredQso& e = expected[i];
            const QSqlRecord& r = rows.at(qsizetype(i));
            SCOPED_TRACE(e.indicatiu);
            EXPECT_EQ(r.value("NUM QSO").toInt(), int(i) + 1);
            EXPECT_EQ(r.value("INDICATIU").toString(), e.indicatiu);
            EXPECT_EQ(r.value("CONTROL REBUT").toString(), e.received);
            EXPECT_EQ(r.value("CONTROL ENVIAT").toString(), e.sent);
            EXPECT_EQ(r.value("QTH LOCATOR").toString(), e.locator);
            EXPECT_EQ(r.value("BANDA").toInt(), 144);
            EXPECT_EQ(r.value("REPETIT").toInt(), 0);
            EXPECT_EQ(r.value("NUL").toInt(), 0);
            // The first part of the contest made on 1 May 2026, in the default mode.
            EXPECT_EQ(r.value("DATA").toString(), "2026-05-16");
            EXPECT_EQ(r.value("PERIODE").toInt(), 1);
            EXPECT_EQ(r.value("MODE").toString(), "SSB");
            EXPECT_EQ(r.value("PUNTS").toInt(), e.punts);
            EXPECT_EQ(r.value("ID MULTIPLICADOR").toString(), e.key);
            points += r.value("PUNTS").toLongLong();
        }
        const QSqlRecord l =
            d.select(QStringLiteral("SELECT * FROM [Llistes] WHERE [ID LLISTA] = ?"), {list}).value(0);
        EXPECT_EQ(l.value("QSOS").toInt(), 4);
        EXPECT_EQ(l.value("SUMAPUNTS").toLongLong(), points);
        EXPECT_EQ(points, 1943);
        EXPECT_EQ(l.value("MULTIPLICADORS").toInt(), 4);
        EXPECT_EQ(l.value("PUNTUACIO FINAL").toLongLong(), 1943 * 4);
    };
    checkStored(db, "typed");

    // The crash: the program folder as it is while the log is open.
    ASSERT_TRUE(markerExists(folder.path()));
    for (const QString& f : QDir(folder.path()).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(folder.file(f), QDir(crashed.path()).filePath(f))) << f.toStdString();
    {
        const QStringList marker = QDir(crashed.path()).entryList({"ultim.txt"}, QDir::Files);
        ASSERT_EQ(marker.size(), 1);
        QFile f(QDir(crashed.path()).filePath(marker.at(0)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readLine().trimmed().toInt(), list);
    }
    // The first run is put away; only the copy left by the crash goes on.
    messages.answers = {MsgAnswer::Yes, MsgAnswer::Yes, MsgAnswer::Yes};
    endProgram(*main_);
    main_.reset();
    settle();
    EXPECT_FALSE(markerExists(folder.path()));
    Database::closeAll();
    ProgramFolder::setPath(crashed.path());

    // The next start offers the list, and on Yes the hub and its log reopen.
    messages.shown.clear();
    messages.answers = {MsgAnswer::Yes};
    main_ = startProgram();
    // The log has opened once it has taken the waiting list up.
    ASSERT_TRUE(waitFor([&] {
        const auto* open = qobject_cast<LogWindow*>(main_->openWindow(LogWindow::Name));
        return open && open->session() && state().LlistaRecuperada == 0;
    }));
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.at(0).box.title, "Continuar...");
    EXPECT_EQ(messages.shown.at(0).box.buttons, MsgButtons::YesNo);
    EXPECT_EQ(state().ConcursActual, contest);
    EXPECT_EQ(state().LlistaActual, list);
    hub = qobject_cast<ContestHub*>(main_->openWindow(ContestHubName));
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->contest(), contest);
    log = qobject_cast<LogWindow*>(main_->openWindow(LogWindow::Name));
    ASSERT_NE(log, nullptr);
    ASSERT_NE(log->session(), nullptr);
    EXPECT_EQ(log->session()->idLlista(), list);
    m = log->qsos();
    ASSERT_GE(m->count(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(m->text(int(i), "INDICATIU"), expected[i].indicatiu);
    checkStored(Database::open(QStringLiteral("Contest.mdb")), "recovered");
}

}  // namespace
}  // namespace kx
